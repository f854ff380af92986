// The section load into the editor's room: size, music, background and its animator, the tiles and
// one placeholder per entry in each map's own order; and what it makes sound of a level from
// outside: sizes that are not sizes, entry maps that are not maps, settings missing or of the wrong
// kind, keys that give no place and values that are not sheet cells.
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "EditorRig.h"

extern "C" int Fuzz_EditorLoad(const uint8_t* data, size_t size);

namespace ZK_UNITY_ID {

using builtin::N;
using builtin::S;
using editortest::EditorTest;

// Keys in a map's own order, as the load walks them.
std::vector<std::string> Keys(int map) {
    std::vector<std::string> out;
    builtin::Args first{N(map)};
    RValue key = builtin::Result("ds_map_find_first", first);
    while (RValue_Kind(&key) != VALUE_UNDEFINED) {
        out.push_back(RValue_GetCString(&key) ? RValue_GetCString(&key) : "?");
        builtin::Args next{N(map), key};
        key = builtin::Result("ds_map_find_next", next);
    }
    return out;
}

TEST_F(EditorTest, TheLoadLaysTilesAndOnePlaceholderPerEntryInTheMapsOwnOrder) {
    gamerig::LevelSection s;
    s.rows = {"  g  d", "", "##  m", "bb g"};
    s.legend = {{'#', "TILES=8,1"}, {'b', "TILES_BG=3,2"}, {'g', "OBJECTS=GOOMBA"}, {'d', "MARKERS=DOOR"},
                {'m', "MODIFIERS=TEXT:HI"}};
    s.keys = {{"SNOW", "-"}, {"DAREDEVIL", "-"}, {"BACKGROUND", "\"STARRY NIGHT\""}};
    Level(gamerig::LevelText({s}));
    rig.MovePointer(100, 100);
    Open();
    // The slot before the animator's first step.
    EXPECT_EQ(rig.Num(Ed(), "background_index", 0), R::bg_starrynight_0);
    ToStep(1);
    EXPECT_GE(TileAt(9, 1, 33), 0);
    EXPECT_GE(TileAt(9, 17, 47), 0);
    EXPECT_LT(TileAt(9, 33, 33), 0);
    EXPECT_GE(TileAt(12, 1, 49), 0);
    EXPECT_LT(TileAt(9, 1, 49), 0) << "background tiles at their own depth";
    const std::vector<CInstance*> objects = rig.Instances(R::obj_editor_object);
    ASSERT_EQ(objects.size(), 2u);
    // Created in the map's own order: ids rise along the walk.
    const std::vector<std::string> keys = Keys(SubMap("OBJECTS"));
    ASSERT_EQ(keys.size(), 2u);
    std::vector<std::string> byId;
    std::vector<CInstance*> sorted = objects;
    std::sort(sorted.begin(), sorted.end(), [](CInstance* a, CInstance* b) { return a->id < b->id; });
    for (CInstance* o : sorted) byId.push_back(std::to_string(static_cast<int>(o->x) / 16) + "," + std::to_string(static_cast<int>(o->y) / 16));
    EXPECT_EQ(byId, keys);
    ASSERT_EQ(rig.Instances(R::obj_editor_marker).size(), 1u);
    EXPECT_EQ(rig.Instances(R::obj_editor_marker)[0]->x, 80);
    ASSERT_EQ(rig.Instances(R::obj_editor_modifier).size(), 1u);
    EXPECT_EQ(rig.Instances(R::obj_editor_modifier)[0]->y, 32);
    // The starry night animates: one animator; the missing options are added and kept.
    EXPECT_EQ(rig.Instances(R::obj_bganimator).size(), 1u);
    EXPECT_NE(LevelJson().find("\"SNOW\": 0.000000"), std::string::npos);
    EXPECT_NE(LevelJson().find("\"DAREDEVIL\": 0.000000"), std::string::npos);
    // A restart (a section switch) builds it once again, with one animator.
    builtin::Number("room_restart", {});
    rig.Step(2);
    EXPECT_EQ(rig.Instances(R::obj_bganimator).size(), 1u);
    EXPECT_EQ(rig.Instances(R::obj_editor_object).size(), 2u);
}

TEST_F(EditorTest, SizesThatAreNotSizesAreReplacedAndOthersKept) {
    struct Case {
        const char* width;
        double expect;
        bool said;
    };
    const Case cases[] = {{"\"x\"", 192, true}, {"1e400", 192, true}, {"-5", 192, true}, {"0", 192, true},
                          {"2097152", 192, true}, {"-", 192, true}, {"24.5", 24.5, false}, {"24", 24, false}, {"1048576", 1048576, false},
                          {"[ 24 ]", 192, true}, {"{ \"a\": 24 }", 192, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        gamerig::LevelSection s;
        s.rows = {"", ""};
        s.keys = {{"WIDTH", c.width}, {"HEIGHT", c.width}};
        Level(gamerig::LevelText({s}));
        const size_t lines = rig.ConsoleLines().size();
        rig.MovePointer(100, 100);
        Open();
        ToStep(3);
        EXPECT_EQ(rig.Num(Ed(), "width"), c.expect);
        EXPECT_EQ(rig.Num(Ed(), "height"), c.said ? 27 : c.expect);
        EXPECT_EQ(builtin::Number("ds_map_find_value", {N(SectionData()), S("WIDTH")}), c.expect) << "written back";
        EXPECT_EQ(rig.ConsoleLines().size() - lines, c.said ? 2u : 0u);
        EXPECT_TRUE(std::isfinite(ViewX()));
    }
}

// The editor keeps exactly the sizes play builds: a size it replaces on opening is one play refuses
// (back to the menu, which says why), and one it keeps is built at that size. `true` reads as 1.
TEST_F(EditorTest, TheEditorKeepsASizeExactlyWhenPlayBuildsIt) {
    struct Case {
        const char* size;
        double cells;   // what a usable size builds; 0 for one play refuses
    };
    const Case cases[] = {{"true", 1},     {"1", 1},        {"24.5", 24.5},    {"1048576", 1048576},
                          {"0.5", 0},      {"1e-300", 0},   {"0.9999", 0},     {"1048577", 0},
                          {"1e300", 0},    {"0", 0},        {"\"24\"", 0}};
    for (const Case& c : cases) {
        for (const char* key : {"WIDTH", "HEIGHT"}) {
            SCOPED_TRACE(std::string(key) + " " + c.size);
            const bool usable = c.cells > 0;
            gamerig::LevelSection s;
            s.rows = {"V"};
            s.legend = {{'V', "OBJECTS=VORLO"}};
            s.keys = {{"WIDTH", "24"}, {"HEIGHT", "14"}};
            s.keys[key] = c.size;
            const std::string text = gamerig::LevelText({s});
            Level(text);
            const size_t lines = rig.ConsoleLines().size();
            rig.MovePointer(100, 100);
            Open();
            ToStep(2);
            EXPECT_EQ(rig.ConsoleLines().size() == lines, usable) << "kept by the editor";
            EXPECT_EQ(rig.Num(Ed(), key[0] == 'W' ? "width" : "height"), usable ? c.cells : key[0] == 'W' ? 192 : 27);
            // Played from the menu, as its "play" starts a level.
            rig.LevelGlobals();
            kit::SetGlobal(V::gamemode, 1);
            rig.PutLevelData(text);
            const size_t log = rig.Log().size();
            rig.EnterLevel();
            rig.Step(2);
            bool menu = false;
            for (size_t i = log; i < rig.Log().size(); ++i) menu = menu || rig.Log()[i].find(": room rm_mainmenu") != std::string::npos;
            const std::vector<CInstance*> ctrl = rig.Instances(R::obj_levelmanager);
            EXPECT_EQ(!menu && ctrl.size() == 1, usable) << "built in play";
            if (usable && ctrl.size() == 1)
                EXPECT_EQ(rig.Num(ctrl[0], key[0] == 'W' ? "room_width" : "room_height"), std::trunc(c.cells * 16));
            kit::SetGlobal(V::gamemode, 0);
            rig.GoTo(R::rm_gameover);
        }
    }
}

// Settings a section lacks or holds as the wrong kind get their defaults and a number that is not
// finite becomes 0, in every section (a save writes them all), one console line each except for the
// settings an older level simply lacks; the level as it is then written reads back in a strict JSON
// reader with every setting of its kind.
TEST_F(EditorTest, SettingsThatAreMissingOrOfTheWrongKindAreRepairedInEverySection) {
    const std::string maps = "\"TILES\":{},\"TILES_BG\":{},\"OBJECTS\":{},\"MARKERS\":{},\"MODIFIERS\":{}";
    Level("{\"MAIN\":{\"WIDTH\":30,\"HEIGHT\":20,\"BACKGROUND\":{},\"KEEP_POWERUP\":\"yes\",\"SNOW\":[1],\"RAIN\":1e999," +
          maps + "},\"B\":{\"WIDTH\":30,\"HEIGHT\":20,\"MUSIC\":7,\"BACKGROUND\":\"ICE\",\"KEEP_POWERUP\":1e309,\"RAIN\":1,"
          "\"SNOW\":0,\"CLASSIC_SCROLL\":1,\"DAREDEVIL\":-1e400," + maps + "}}");
    const size_t lines = rig.ConsoleLines().size();
    rig.MovePointer(100, 100);
    Open();
    ToStep(3);
    std::vector<std::string> said;
    for (size_t i = lines; i < rig.ConsoleLines().size(); ++i) said.push_back(rig.ConsoleLines()[i].substr(rig.ConsoleLines()[i].find(": ") + 2));
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Editor: the section B's DAREDEVIL is not a finite number; it is now 0",
                        "Editor: the section B's KEEP_POWERUP is not a finite number; it is now 0",
                        "Editor: the section B's MUSIC is not a name; it is now LAND",
                        "Editor: the section MAIN has no CLASSIC_SCROLL; it is now 0",
                        "Editor: the section MAIN has no MUSIC; it is now LAND",
                        "Editor: the section MAIN's BACKGROUND is not a name; it is now CLASSIC",
                        "Editor: the section MAIN's KEEP_POWERUP is not a number; it is now 0",
                        "Editor: the section MAIN's RAIN is not a finite number; it is now 0",
                        "Editor: the section MAIN's SNOW is not a number; it is now 0"}));

    const std::string written = LevelJson();
    json_tokener* tok = json_tokener_new();
    json_tokener_set_flags(tok, JSON_TOKENER_STRICT);
    json_object* root = json_tokener_parse_ex(tok, written.c_str(), static_cast<int>(written.size()) + 1);
    EXPECT_EQ(json_tokener_get_error(tok), json_tokener_success) << written;
    json_tokener_free(tok);
    ASSERT_NE(root, nullptr) << written;
    struct Want {
        const char* section;
        const char* key;
        const char* text;   // a name, or null for a number
        double number;
    } wants[] = {{"MAIN", "MUSIC", "LAND", 0},    {"MAIN", "BACKGROUND", "CLASSIC", 0}, {"MAIN", "KEEP_POWERUP", nullptr, 0},
                 {"MAIN", "RAIN", nullptr, 0},    {"MAIN", "SNOW", nullptr, 0},          {"MAIN", "CLASSIC_SCROLL", nullptr, 0},
                 {"MAIN", "DAREDEVIL", nullptr, 0}, {"B", "MUSIC", "LAND", 0},           {"B", "BACKGROUND", "ICE", 0},
                 {"B", "KEEP_POWERUP", nullptr, 0}, {"B", "RAIN", nullptr, 1},           {"B", "CLASSIC_SCROLL", nullptr, 1},
                 {"B", "DAREDEVIL", nullptr, 0}};
    for (const Want& w : wants) {
        json_object *sec = nullptr, *v = nullptr;
        ASSERT_TRUE(json_object_object_get_ex(root, w.section, &sec)) << w.section;
        ASSERT_TRUE(json_object_object_get_ex(sec, w.key, &v)) << w.section << " " << w.key;
        if (w.text) {
            ASSERT_TRUE(json_object_is_type(v, json_type_string)) << w.section << " " << w.key;
            EXPECT_STREQ(json_object_get_string(v), w.text);
        } else {
            ASSERT_TRUE(json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int)) << w.section << " " << w.key;
            EXPECT_EQ(json_object_get_double(v), w.number) << w.section << " " << w.key;
        }
    }
    json_object_put(root);
}

// The tree a JSON text reads into (json-c's strict tokener), or null; json-c takes NaN and Infinity
// even when strict, so every number it read is also held to be finite, as JSON has no such numbers.
json_object* StrictJson(const std::string& text, std::string* why) {
    json_tokener* tok = json_tokener_new();
    json_tokener_set_flags(tok, JSON_TOKENER_STRICT);
    json_object* root = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()) + 1);
    if (json_tokener_get_error(tok) != json_tokener_success) *why = json_tokener_error_desc(json_tokener_get_error(tok));
    json_tokener_free(tok);
    std::vector<json_object*> todo = {root};
    while (root && !todo.empty()) {
        json_object* o = todo.back();
        todo.pop_back();
        if (json_object_is_type(o, json_type_double) && !std::isfinite(json_object_get_double(o))) *why = "a number that is not finite";
        if (json_object_is_type(o, json_type_object)) {
            json_object_object_foreach(o, k, v) {
                (void)k;
                todo.push_back(v);
            }
        }
        if (json_object_is_type(o, json_type_array))
            for (size_t i = 0; i < json_object_array_length(o); ++i) todo.push_back(json_object_array_get_idx(o, i));
    }
    if (!why->empty() && root) {
        json_object_put(root);
        return nullptr;
    }
    return root;
}

// A level opened on MAIN and saved at once: whatever the sections held (B never entered), the file
// reads in a strict JSON reader, every section has both sizes as numbers of at least one cell and all
// five entry maps as objects, what was sound is kept, and each repair said so in one console line.
TEST_F(EditorTest, EverySectionIsRepairedOnOpeningSoThatTheSaveIsStrictJson) {
    const std::string sound = "\"MUSIC\":\"LAND\",\"BACKGROUND\":\"CLASSIC\",\"KEEP_POWERUP\":0,\"RAIN\":0,\"SNOW\":0,"
                              "\"CLASSIC_SCROLL\":0,\"DAREDEVIL\":0";
    const std::string maps = "\"TILES\":{},\"TILES_BG\":{},\"MARKERS\":{},\"MODIFIERS\":{}";
    const std::string main = "\"MAIN\":{\"WIDTH\":30,\"HEIGHT\":20," + sound + "," + maps + ",\"OBJECTS\":{\"1,1\":\"COIN\"}}";
    // B with `sizes` and `rest` (its entry maps and anything else), beside a sound MAIN.
    auto level = [&](const std::string& sizes, const std::string& rest) {
        return "{" + main + ",\"B\":{" + sizes + (sizes.empty() ? "" : ",") + sound + (rest.empty() ? "" : ",") + rest + "}}";
    };
    const std::string bMaps = maps + ",\"OBJECTS\":{\"3,3\":\"COIN\"}";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> said;   // the console lines, after "Editor: "
        double bWidth, bHeight;
    };
    const Case cases[] = {
        {"B's WIDTH infinite", level("\"WIDTH\":1e999,\"HEIGHT\":20", bMaps),
         {"the section B's WIDTH inf is not a size; it is now 192"}, 192, 20},
        {"B's HEIGHT NaN", level("\"WIDTH\":40,\"HEIGHT\":NaN", bMaps),
         {"the section B's HEIGHT NaN is not a size; it is now 27"}, 40, 27},
        {"B's WIDTH missing", level("\"HEIGHT\":20", bMaps), {"the section B has no WIDTH; it is now 192"}, 192, 20},
        {"B's WIDTH a text", level("\"WIDTH\":\"wide\",\"HEIGHT\":20", bMaps),
         {"the section B's WIDTH wide is not a size; it is now 192"}, 192, 20},
        {"B's HEIGHT a map", level("\"WIDTH\":40,\"HEIGHT\":{}", bMaps),
         {"the section B's HEIGHT ? is not a size; it is now 27"}, 40, 27},
        {"B's WIDTH negative", level("\"WIDTH\":-192,\"HEIGHT\":20", bMaps),
         {"the section B's WIDTH -192 is not a size; it is now 192"}, 192, 20},
        {"B without entry maps", level("\"WIDTH\":40,\"HEIGHT\":20", ""),
         {"the section B's TILES was not a map; it is now empty", "the section B's TILES_BG was not a map; it is now empty",
          "the section B's OBJECTS was not a map; it is now empty", "the section B's MARKERS was not a map; it is now empty",
          "the section B's MODIFIERS was not a map; it is now empty"},
         40, 20},
        {"an infinite entry in the opened section",
         "{" + main.substr(0, main.size() - 1) + ",\"TILES_BG\":{\"1,1\":1e999,\"2,2\":\"8,1\"}},\"B\":{\"WIDTH\":40,\"HEIGHT\":20," +
             sound + "," + bMaps + "}}",
         {"the value at MAIN/TILES_BG/1,1 is not a finite number; it is dropped"}, 40, 20},
        {"a NaN entry in B", level("\"WIDTH\":40,\"HEIGHT\":20", maps + ",\"OBJECTS\":{\"3,3\":\"COIN\",\"4,4\":-1e999}"),
         {"the value at B/OBJECTS/4,4 is not a finite number; it is dropped"}, 40, 20},
        {"a list entry holding NaN", level("\"WIDTH\":40,\"HEIGHT\":20", bMaps.substr(0, bMaps.size() - 1) + ",\"5,5\":[1,NaN,2]}"),
         {"the value at B/OBJECTS/5,5/1 is not a finite number; it is dropped"}, 40, 20},
        {"a member of no section", "{" + main + ",\"NOTE\":1e999,\"B\":{\"WIDTH\":40,\"HEIGHT\":20," + sound + "," + bMaps + "}}",
         {"the value at NOTE is not a finite number; it is dropped"}, 40, 20},
        {"a member B does not use", level("\"WIDTH\":40,\"HEIGHT\":20", bMaps + ",\"EXTRA\":{\"x\":-1e999,\"y\":1}"),
         {"the value at B/EXTRA/x is not a finite number; it is dropped"}, 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level(c.text);
        ASSERT_GE(level::SectionMap("B"), 0) << c.text;
        const size_t lines = rig.ConsoleLines().size();
        rig.MovePointer(100, 100);
        Open();
        ToStep(3);
        std::vector<std::string> said;
        for (size_t i = lines; i < rig.ConsoleLines().size(); ++i) {
            const std::string& l = rig.ConsoleLines()[i];
            const size_t at = l.find(": Editor: ");
            said.push_back(at == std::string::npos ? l : l.substr(at + 10));
        }
        EXPECT_EQ(said, c.said);
        Tool(12);
        const std::string saved = TempFolder::Read(rig.SaveFolder() + "Level/test.json");
        std::string why;
        json_object* root = StrictJson(saved, &why);
        ASSERT_NE(root, nullptr) << why << " in " << saved;
        for (const char* name : {"MAIN", "B"}) {
            json_object *sec = nullptr, *v = nullptr;
            ASSERT_TRUE(json_object_object_get_ex(root, name, &sec)) << name;
            for (const char* key : {"WIDTH", "HEIGHT"}) {
                ASSERT_TRUE(json_object_object_get_ex(sec, key, &v)) << name << " " << key;
                EXPECT_TRUE(json_object_is_type(v, json_type_double)) << name << " " << key;
            }
            for (const char* key : {"TILES", "TILES_BG", "OBJECTS", "MARKERS", "MODIFIERS"}) {
                ASSERT_TRUE(json_object_object_get_ex(sec, key, &v)) << name << " " << key;
                EXPECT_TRUE(json_object_is_type(v, json_type_object)) << name << " " << key;
            }
        }
        json_object *b = nullptr, *v = nullptr, *objects = nullptr;
        json_object_object_get_ex(root, "B", &b);
        ASSERT_TRUE(json_object_object_get_ex(b, "WIDTH", &v));
        EXPECT_EQ(json_object_get_double(v), c.bWidth);
        ASSERT_TRUE(json_object_object_get_ex(b, "HEIGHT", &v));
        EXPECT_EQ(json_object_get_double(v), c.bHeight);
        json_object_object_get_ex(b, "OBJECTS", &objects);
        if (c.text.find("3,3") != std::string::npos) {
            EXPECT_TRUE(json_object_object_get_ex(objects, "3,3", &v)) << "kept";
        }
        json_object_object_get_ex(root, "MAIN", &b);
        json_object_object_get_ex(b, "OBJECTS", &objects);
        EXPECT_TRUE(json_object_object_get_ex(objects, "1,1", &v)) << "kept";
        json_object_put(root);
        rig.GoTo(R::rm_gameover);
    }
}

// A refused size is shown as the file has it: the shortest text that reads back as the same number,
// never rounded to two places (which shows a size below one cell as "1.00" and a tiny one as
// "0.00"); whole numbers without a fraction, words and the non-finite numbers as before.
TEST_F(EditorTest, TheRepairLineShowsTheRefusedSizeAsItWasRead) {
    const std::string rest = "\"MUSIC\":\"LAND\",\"BACKGROUND\":\"CLASSIC\",\"KEEP_POWERUP\":0,\"RAIN\":0,\"SNOW\":0,"
                             "\"CLASSIC_SCROLL\":0,\"DAREDEVIL\":0,\"TILES\":{},\"TILES_BG\":{},\"OBJECTS\":{},\"MARKERS\":{},"
                             "\"MODIFIERS\":{}";
    struct Case {
        const char* key;
        const char* written;   // the size as the file writes it
        const char* shown;     // null: a size, no line
    };
    const Case cases[] = {
        {"WIDTH", "0.9999999999999999", "0.9999999999999999"},
        {"WIDTH", "1e-300", "1e-300"},
        {"HEIGHT", "1234567890123456789012", "1234567890123456774144"},
        {"HEIGHT", "0.5", "0.5"},
        {"WIDTH", "-2.25", "-2.25"},
        {"WIDTH", "-192", "-192"},
        {"HEIGHT", "1e999", "inf"},
        {"WIDTH", "-1e999", "-inf"},
        {"WIDTH", "-0.0", "-0"},
        {"HEIGHT", "1e308", "1e+308"},
        {"HEIGHT", "5e-324", "5e-324"},
        {"WIDTH", "-2.2250738585072014e-308", "-2.2250738585072014e-308"},   // the longest shortest form
        {"WIDTH", "9007199254740993", "9007199254740992"},                   // read as the nearest double
        {"HEIGHT", "1048576.0000000002", "1048576.0000000002"},              // just over the largest size
        {"WIDTH", "1", nullptr},                                             // sizes: no line
        {"HEIGHT", "1048576", nullptr},
        {"WIDTH", "40.5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.written);
        const std::string other = std::string(c.key) == "WIDTH" ? "\"HEIGHT\":20" : "\"WIDTH\":40";
        Level("{\"MAIN\":{\"" + std::string(c.key) + "\":" + c.written + "," + other + "," + rest + "}}");
        const size_t lines = rig.ConsoleLines().size();
        rig.MovePointer(100, 100);
        Open();
        ToStep(3);
        std::vector<std::string> said;
        for (size_t i = lines; i < rig.ConsoleLines().size(); ++i) {
            const std::string& l = rig.ConsoleLines()[i];
            const size_t at = l.find(": Editor: ");
            said.push_back(at == std::string::npos ? l : l.substr(at + 10));
        }
        const char* fallback = std::string(c.key) == "WIDTH" ? "192" : "27";
        if (!c.shown) {
            EXPECT_EQ(said, std::vector<std::string>{});
        } else {
            EXPECT_EQ(said, std::vector<std::string>{"the section MAIN's " + std::string(c.key) + " " + c.shown +
                                                     " is not a size; it is now " + fallback});
            // What is shown reads back as the number the file held.
            EXPECT_EQ(std::strtod(c.shown, nullptr), std::strtod(c.written, nullptr));
        }
        rig.GoTo(R::rm_gameover);
    }
}

TEST_F(EditorTest, EntryMapsThatAreNotMapsAreMadeAnewWithoutTouchingOtherMaps) {
    struct Case {
        const char* what;
        const char* key;
        const char* value;   // "@" is the index of the other section's OBJECTS map; "-" leaves it out
    };
    const Case cases[] = {{"no TILES", "TILES", "-"},
                          {"TILES the index of another map", "TILES", "@"},
                          {"OBJECTS a list", "OBJECTS", "[]"},
                          {"MARKERS a string", "MARKERS", "\"x\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gamerig::LevelSection main, other;
        main.rows = {"    ", "    "};
        other.name = "B";
        other.rows = {"g"};
        other.legend = {{'g', "OBJECTS=GOOMBA"}};
        Level(gamerig::LevelText({main, other}));
        // The level once to learn the index B's OBJECTS map gets, then again with the stray number:
        // decoding the same text twice gives the maps the same indices.
        if (std::string(c.value) == "@") {
            main.keys = {{c.key, "0"}};
            Level(gamerig::LevelText({main, other}));
            const int others = level::NestedMap(level::SectionMap("B"), "OBJECTS");
            ASSERT_GE(others, 0);
            main.keys = {{c.key, std::to_string(others)}};
        } else {
            main.keys = {{c.key, c.value}};
        }
        Level(gamerig::LevelText({main, other}));
        const int live = level::NestedMap(level::SectionMap("B"), "OBJECTS");
        const std::string liveBefore = builtin::Text("json_encode", {N(live)});
        const size_t lines = rig.ConsoleLines().size();
        rig.MovePointer(100, 100);
        Open();
        ToStep(5);
        EXPECT_EQ(builtin::Text("json_encode", {N(live)}), liveBefore);
        EXPECT_GE(SubMap(c.key), 0);
        EXPECT_NE(SubMap(c.key), live);
        for (size_t i = lines; i < rig.ConsoleLines().size(); ++i)
            if (rig.ConsoleLines()[i].find(": Editor: ") == std::string::npos) ADD_FAILURE() << rig.ConsoleLines()[i];
        EXPECT_EQ(rig.ConsoleLines().size() - lines, 1u);
        // The next save writes all five entry maps as objects.
        Tool(12);
        const std::string saved = TempFolder::Read(rig.SaveFolder() + "Level/test.json");
        for (const char* m : {"TILES", "TILES_BG", "OBJECTS", "MARKERS", "MODIFIERS"})
            EXPECT_NE(saved.find(std::string("\"") + m + "\": {"), std::string::npos) << m << " in " << saved;
    }
}

TEST_F(EditorTest, EntriesWithoutAPlaceOrASheetCellAreLeftUnbuiltAndSaveBackUnchanged) {
    const std::string text =
        "{\"MAIN\":{\"WIDTH\":30,\"HEIGHT\":20,\"MUSIC\":\"LAND\",\"BACKGROUND\":\"CLASSIC\",\"SNOW\":0,\"DAREDEVIL\":0,"
        "\"KEEP_POWERUP\":0,\"RAIN\":0,\"CLASSIC_SCROLL\":0,"
        "\"TILES\":{\"1e400,0\":\"8,1\",\"2,2\":\"nan,0\",\"3,3\":\"99999999999,0\",\"4,4\":7,\"5,5\":\"8,1\"},"
        "\"TILES_BG\":{\"nan,3\":\"8,1\"},"
        "\"OBJECTS\":{\"-1e300,2\":\"GOOMBA\",\"1,1\":\"GOOMBA\",\"6,6\":12},"
        "\"MARKERS\":{\"nan,1\":\"DOOR\"},\"MODIFIERS\":{\"1,9e99\":\"TEXT:A\",\"2,1\":5}}}";
    Level(text);
    const std::string input = LevelJson();
    const size_t lines = rig.ConsoleLines().size();
    rig.MovePointer(100, 100);
    Open();
    ToStep(5);
    EXPECT_GE(TileAt(9, 81, 81), 0) << "the good tile";
    for (int c : {2, 3, 4}) EXPECT_LT(TileAt(9, 16 * c + 1, 16 * c + 1), 0) << c;
    EXPECT_EQ(rig.Instances(R::obj_editor_object).size(), 2u) << "the good key, and the number with no look";
    EXPECT_TRUE(rig.Instances(R::obj_editor_marker).empty());
    EXPECT_EQ(rig.Instances(R::obj_editor_modifier).size(), 1u);
    for (size_t i = lines; i < rig.ConsoleLines().size(); ++i)
        if (rig.ConsoleLines()[i].find(": Editor: ") == std::string::npos) ADD_FAILURE() << rig.ConsoleLines()[i];
    // One line per unbuilt entry: a key and three values in the tiles, one key in each other map.
    EXPECT_EQ(rig.ConsoleLines().size() - lines, 8u);
    EXPECT_EQ(LevelJson(), input);
}

TEST_F(EditorTest, KeysPlaceByTheirColumnAndRowAndTheBackgroundStartsItsAnimatorOnlyWhenItAnimates) {
    // "7" is column 7, row 0; "2,3,4" is column 2, row 34 (every later non-comma is the row's).
    Level("{\"MAIN\":{\"WIDTH\":40,\"HEIGHT\":40,\"MUSIC\":\"LAND\",\"BACKGROUND\":\"ICE\",\"KEEP_POWERUP\":0,"
          "\"RAIN\":0,\"CLASSIC_SCROLL\":0,\"SNOW\":1,\"DAREDEVIL\":1,"
          "\"TILES\":{\"9,9\":\"8,1\"},\"TILES_BG\":{\"9,9\":\"3,2\"},"
          "\"OBJECTS\":{\"7,3\":\"COIN\",\"7\":\"VORLO\",\"2,3,4\":\"BRICK\",\"9,9\":\"COIN\"},"
          "\"MARKERS\":{\"9,9\":\"DOOR\"},\"MODIFIERS\":{\"9,9\":\"MUSHROOM\"}}}");
    rig.MovePointer(100, 100);
    Open();
    std::vector<std::pair<double, double>> at;
    for (CInstance* o : rig.Instances(R::obj_editor_object)) at.push_back({o->x, o->y});
    std::sort(at.begin(), at.end());
    EXPECT_EQ(at, (std::vector<std::pair<double, double>>{{32, 544}, {112, 0}, {112, 48}, {144, 144}}));
    for (CInstance* o : rig.Instances(R::obj_editor_object))
        EXPECT_EQ(o->sprite_index, o->x == 112 && o->y == 0 ? R::spr_vorlo_big_walk : o->y == 544 ? R::spr_brick : R::spr_coin);
    // One cell with both tiles and three placeholders.
    EXPECT_GE(TileAt(9, 145, 145), 0);
    EXPECT_GE(TileAt(12, 145, 145), 0);
    EXPECT_EQ(rig.Instances(R::obj_editor_marker)[0]->sprite_index, R::spr_door);
    EXPECT_EQ(rig.Instances(R::obj_editor_modifier)[0]->sprite_index, R::spr_mushroom);
    // Options present are kept; the ice animates.
    EXPECT_NE(LevelJson().find("\"SNOW\": 1.000000"), std::string::npos);
    EXPECT_EQ(rig.Num(Ed(), "background_index", 0), R::bg_ice_0);
    const std::vector<CInstance*> animators = rig.Instances(R::obj_bganimator);
    ASSERT_EQ(animators.size(), 1u);
    EXPECT_EQ(std::make_pair(animators[0]->x, animators[0]->y), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(rig.Num(Ed(), "alarm", 1), 1);

    // A background that does not animate: none.
    for (const char* back : {"CLASSIC", "METAL"}) {
        gamerig::LevelSection plain;
        plain.rows = {"    ", "    "};
        plain.keys = {{"BACKGROUND", std::string("\"") + back + "\""}};
        Level(gamerig::LevelText({plain}));
        Open();
        EXPECT_TRUE(rig.Instances(R::obj_bganimator).empty()) << back;
        EXPECT_TRUE(All(R::obj_editor_placeparent).empty());
        EXPECT_LT(TileAt(9, 1, 1), 0);
        EXPECT_EQ(rig.Num(Ed(), "music"), R::snd_music_land);
        EXPECT_EQ(rig.Num(Ed(), "alarm", 1), 1);
    }
}

TEST_F(EditorTest, TheAnimatorStepsSlotZeroThroughItsBackgroundsFrames) {
    struct Case {
        const char* name;
        std::vector<int> frames;   // slot 0 at the open, then after step 1 (the same frame again), 8, 15, ...
    };
    const Case cases[] = {
        {"STARRY NIGHT", {1, 1, 2, 3, 2, 1}},
        {"ICE", {16, 16, 17, 18, 19, 20, 21}},
        {"WATERFALL", {24, 24, 25, 26, 27}},
        {"FOREST", {28, 28, 29, 30, 29}},
    };
    for (const Case& c : cases) {
        gamerig::LevelSection s;
        s.rows = {"    ", "    "};
        s.keys = {{"BACKGROUND", std::string("\"") + c.name + "\""}};
        Level(gamerig::LevelText({s}));
        rig.MovePointer(100, 100);
        Open();
        std::vector<int> seen = {static_cast<int>(rig.Num(Ed(), "background_index", 0))};
        for (size_t k = 1; k < c.frames.size(); ++k) {
            ToStep(1 + 7 * static_cast<int>(k - 1) - 1);
            EXPECT_EQ(rig.Num(Ed(), "background_index", 0), seen.back()) << c.name << ": not before its step";
            ToStep(1 + 7 * static_cast<int>(k - 1));
            seen.push_back(static_cast<int>(rig.Num(Ed(), "background_index", 0)));
        }
        EXPECT_EQ(seen, c.frames) << c.name;
    }
}

// What the load replaces may be a list or a map the level owns (a file may put one anywhere): it goes
// with the value, so the level, once destroyed, leaves no structure behind.
TEST_F(EditorTest, AListOrMapWhereTheLoadReplacesAValueIsDestroyedWithIt) {
    const char* cases[] = {
        "{ \"MAIN\": { \"WIDTH\": 4, \"HEIGHT\": 2 } }",   // nothing replaced: the counts stand as they are
        "{ \"MAIN\": { \"WIDTH\": 4, \"HEIGHT\": 2, \"TILES\": [ 1, [ 2 ], { \"a\": 3 } ] } }",
        "{ \"MAIN\": { \"WIDTH\": [ 4 ], \"HEIGHT\": { \"a\": [ ] } } }",
        "{ \"MAIN\": { \"WIDTH\": 4, \"HEIGHT\": 2, \"MUSIC\": [ \"LAND\" ], \"RAIN\": { } } }",
        "{ \"MAIN\": { \"WIDTH\": 4, \"HEIGHT\": 2 }, \"B\": { \"SNOW\": [ [ ] ], \"TILES\": [ ] } }",
        "{ \"MAIN\": [ { \"WIDTH\": 4 } ] }",
    };
    CInstance* any = rig.Instances(R::obj_gameover).at(0);
    // Once through, so that what the editor keeps from its first open is there before counting.
    Level(cases[0]);
    Open();
    ToStep(2);
    rig.GoTo(R::rm_gameover);
    for (const char* text : cases) {
        level::DestroyLevelData(any, any);
        const int maps = gamerig::LiveMaps(), lists = gamerig::LiveLists();
        Level(text);
        rig.MovePointer(100, 100);
        Open();
        ToStep(2);
        EXPECT_GE(SubMap("TILES"), 0) << text;
        rig.GoTo(R::rm_gameover);
        any = rig.Instances(R::obj_gameover).at(0);
        level::DestroyLevelData(any, any);
        EXPECT_EQ(gamerig::LiveMaps(), maps) << text;
        EXPECT_EQ(gamerig::LiveLists(), lists) << text;
    }
}

TEST_F(EditorTest, AnyBytesAsTheLevelOpenInTheEditorSafely) {
    gamerig::LevelSection s;
    s.rows = {"#g d", " m  "};
    s.legend = {{'#', "TILES=8,1"}, {'g', "OBJECTS=GOOMBA"}, {'d', "MARKERS=LOCKED DOOR"}, {'m', "MODIFIERS=MESSAGE:HELLO THERE"}};
    std::vector<std::string> corpus = {gamerig::LevelText({s}), "", "[", "5", "{ \"MAIN\": 3 }",
                                       "{ \"MAIN\": { \"WIDTH\": \"x\", \"TILES\": { \"1e999,0\": \"nan,1\" }, \"OBJECTS\": [ ] } }",
                                       "{ \"MAIN\": { \"OBJECTS\": { \"a,b,c\": 5, \"\": \"COIN\" }, \"MODIFIERS\": { \"1,1\": 7 } } }"};
    const size_t seeds = corpus.size();
    for (size_t i = 0; i < seeds; ++i) {
        const std::string seed = corpus[i];
        for (size_t cut = 1; cut < seed.size(); cut += 23) corpus.push_back(seed.substr(0, cut));
        for (size_t at = 0; at < seed.size(); at += 17) {
            std::string damaged = seed;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
            corpus.push_back(damaged);
        }
    }
    for (const std::string& input : corpus) {
        EXPECT_EQ(Fuzz_EditorLoad(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
        ASSERT_EQ(g_RunLoop.currentRoom, R::rm_gameover) << "the run went on to its end: " << input;
    }
    for (const std::string& line : rig.ConsoleLines())
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

}  // namespace
