// The section build at room start: the room's size, terrain merged into runs, the order of what is
// made, where the player starts, what comes back after a section change, and files of the wrong shape.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "BuiltinCall.h"
#include "LevelRuntime.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"

using gamerig::LevelSection;
using namespace runtimetest;

namespace ZK_UNITY_ID {

LevelSection Rows(std::vector<std::string> rows, std::map<char, std::string> legend = {},
                  std::map<std::string, std::string> keys = {}) {
    LevelSection s;
    s.rows = std::move(rows);
    s.legend = std::move(legend);
    s.keys = {{"WIDTH", "24"}, {"HEIGHT", "14"}};   // one size for all, so the room never restarts
    for (const auto& k : keys) s.keys[k.first] = k.second;
    return s;
}

// A section of w × h cells (rows 0 to 13 of a 24 × 14 section unless said).
LevelSection Sized(const std::string& w, const std::string& h) { return Rows({}, {}, {{"WIDTH", w}, {"HEIGHT", h}}); }

class BuildTest : public LevelTest {
protected:
    // The console lines since line `from`, without their step stamps.
    std::vector<std::string> ConsoleSince(size_t from) const {
        std::vector<std::string> out;
        for (size_t i = from; i < rig.ConsoleLines().size(); ++i) {
            const std::string& l = rig.ConsoleLines()[i];
            const size_t cut = l.find(": ");
            out.push_back(cut == std::string::npos ? l : l.substr(cut + 2));
        }
        return out;
    }
    // The level started as the menu's "play" starts it (global.gamemode 1), so that leaving it goes
    // back to the menu.
    void StartFromMenu(const std::string& text) {
        rig.LevelGlobals();
        kit::SetGlobal(V::gamemode, 1);
        rig.PutLevelData(text);
        rig.EnterLevel();
    }
    // The game's file library, which the menu lists the levels through, as the game binds it at start.
    void BindFileLibrary() {
        CInstance* self = rig.Create(R::obj_climb, -64, -64);
        ASSERT_EQ(kit::CallScript(qvl_Script_FS_init, self, self).Real(), 0);
    }
};

TEST_F(BuildTest, ASectionOfAnotherSizeRestartsTheRoomOnceAndIsBuiltAtItsSize) {
    struct Case {
        const char* w;
        const char* h;
        int restarts;
        double width, height;
    };
    const Case cases[] = {
        {"24", "14", 1, 384, 224},        {"192", "27", 1, 3072, 432},  {"192", "27", 0, 3072, 432},
        {"24.03125", "13.5", 1, 384, 216}, {"1", "14", 1, 16, 224}, {"true", "14", 0, 16, 224},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.w) + " x " + c.h);
        const int from = rig.StepNumber();
        ASSERT_NE(Start(Sized(c.w, c.h)), nullptr);
        rig.Step(10);
        EXPECT_EQ(RestartsAfter(from), c.restarts);
        EXPECT_EQ(rig.Num(ctrl, "room_width"), c.width);
        EXPECT_EQ(rig.Num(ctrl, "room_height"), c.height);
        EXPECT_EQ(All(R::obj_vorlo).size(), 1u) << "built: the fallback player";
    }
    EXPECT_EQ(Count("dialog"), 0);
}

// A section that cannot be built (no section, a size that is no plain number from one cell to 2^20
// cells) played from the menu is left as the menu leaves a level it cannot read: one console line says why, the
// wrong-answer sound plays, the level data is gone and the menu comes back showing the same reason;
// the room is never restarted again and again, and no room runs without a player.
TEST_F(BuildTest, ASectionThatCannotBeBuiltSaysWhyAndGoesBackToTheMenu) {
    BindFileLibrary();
    rig.LogCalls({"draw_text", "draw_text_ext"});
    const std::string width = "section MAIN has a WIDTH that is no usable number";
    const std::string height = "section MAIN has a HEIGHT that is no usable number";
    const std::string narrow = "section MAIN has a WIDTH below one cell", low = "section MAIN has a HEIGHT below one cell";
    const std::string wide = "section MAIN has a WIDTH above 1048576 cells", tall = "section MAIN has a HEIGHT above 1048576 cells";
    for (const auto& [w, h, why] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"\"abc\"", "14", width},
             {"1e400", "14", width},
             {"-1e400", "14", width},
             {"NaN", "14", width},
             {"1e308", "14", wide},
             {"1048577", "14", wide},
             {"24", "1048576.5", tall},
             {"0.5", "14", narrow},
             {"1e-300", "14", narrow},
             {"0.9999", "14", narrow},
             {"24", "0.5", low},
             {"\"192\"", "14", width},
             {"0", "14", width},
             {"-192", "14", width},
             {"[ 24 ]", "14", width},
             {"24", "-", "section MAIN has no HEIGHT"},
             {"24", "\"14\"", height},
             {"24", "[ 14 ]", height},
             {"24", "{ \"a\": 14 }", height},
             {"24", "-0.5", height}}) {
        SCOPED_TRACE(w + " x " + h);
        const int from = rig.StepNumber();
        const size_t log = rig.Log().size(), console = rig.ConsoleLines().size();
        const int maps = gamerig::LiveMaps();
        StartFromMenu(gamerig::LevelText({Rows({"V"}, {{'V', "OBJECTS=VORLO"}}, {{"WIDTH", w}, {"HEIGHT", h}})}));
        rig.Step(3);
        EXPECT_EQ(RestartsAfter(from), 0);
        int menus = 0;
        for (size_t i = log; i < rig.Log().size(); ++i) menus += rig.Log()[i].find(": room rm_mainmenu") != std::string::npos;
        EXPECT_EQ(menus, 1) << "back at the menu";
        const std::vector<std::string> lines = ConsoleSince(console);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "level cannot be built: " + why), 1) << testing::PrintToString(lines);
        const std::vector<std::string> played = rig.PlayedSince(log);
        EXPECT_NE(std::find(played.begin(), played.end(), "snd_wrong"), played.end()) << testing::PrintToString(played);
        EXPECT_EQ(kit::GetGlobal(V::leveldata).Real(), -1);
        EXPECT_EQ(gamerig::LiveMaps(), maps) << "the level's tree is gone whole";
        // The menu shows the reason where it shows that a file cannot be read, while the sound plays.
        const std::vector<CInstance*> menu = rig.Instances(R::obj_mainmenu);
        ASSERT_EQ(menu.size(), 1u);
        const kit::Value error = rig.Get(menu[0], "error");
        EXPECT_EQ(error.IsString() ? std::string(error.Text()) : "<not text>", why);
        EXPECT_TRUE(kit::Eq(kit::GetGlobal(V::levelerror), "")) << "shown once";
        // Drawn whole in the field between the header's buttons: one line, or two of at most 188 pixels.
        int drawn = 0;
        for (size_t i = log; i < rig.Log().size(); ++i)
            drawn += rig.Log()[i].find("call draw_text(192, 14, \"" + why + "\") obj_mainmenu") != std::string::npos ||
                     rig.Log()[i].find("call draw_text_ext(192, 10, \"" + why + "\", 10, 188) obj_mainmenu") != std::string::npos;
        EXPECT_GE(drawn, 1);
        kit::Call(B::draw_set_font, menu[0], menu[0], kit::GetGlobal(V::font));
        EXPECT_LE(kit::Call(B::string_width, menu[0], menu[0], error).Real(), 2 * 188 - 40) << "leaves room for the wrap";
        // The sounds of this case end before the next, so that one finds the voices free.
        kit::Call(B::audio_stop_all, menu[0], menu[0]);
        rig.Step(3);
    }
    EXPECT_EQ(Count("dialog"), 0);
}

// A level left from a section change that reaches a section that cannot be built stops what it
// started: the music of the section played before does not go on in the menu.
TEST_F(BuildTest, ALevelLeftForASectionThatCannotBeBuiltStopsItsMusic) {
    BindFileLibrary();
    LevelSection b = Rows({"V"}, {{'V', "OBJECTS=VORLO"}}, {{"WIDTH", "\"x\""}});
    b.name = "B";
    ASSERT_NE(Start({Rows({"", "V"}, {{'V', "OBJECTS=VORLO"}}), b}), nullptr);
    kit::SetGlobal(V::gamemode, 1);
    rig.Step(20);
    ASSERT_TRUE(kit::Cond(kit::Call(B::audio_is_playing, ctrl, ctrl, R::snd_music_land)));
    const size_t log = rig.Log().size();
    // A pipe ride reaches a warp point that leads to B.
    CInstance* w = rig.Create(R::obj_warproom, 200, 64);
    rig.Set(w, "my_section", kit::Value("B"));
    rig.Set(w, "my_dest", kit::Value("EXIT"));
    rig.Create(R::obj_warpvorlo, 200, 64);
    rig.Step(5);
    std::vector<std::string> since(rig.Log().begin() + static_cast<long>(log), rig.Log().end());
    for (std::string& l : since) l = l.substr(l.find(": ") + 2);
    EXPECT_NE(std::find(since.begin(), since.end(), "stop snd_music_land"), since.end()) << testing::PrintToString(since);
    EXPECT_NE(std::find(since.begin(), since.end(), "room rm_mainmenu"), since.end()) << testing::PrintToString(since);
    CInstance* menu = rig.Instances(R::obj_mainmenu).at(0);
    EXPECT_FALSE(kit::Cond(kit::Call(B::audio_is_playing, menu, menu, R::snd_music_land)));
}

// Files of the wrong shape: with another level's map alive to be misread, each builds only its
// valid parts and the room runs on, or, with no section or no size to build, goes back to the menu.
TEST_F(BuildTest, SectionsOfTheWrongShapeBuildOnlyTheirValidParts) {
    // Map 0, the one a number or text misread as a map index names, holds entries every builder takes.
    const int decoy = Json_Decode("{\"1,1\":\"8,1\",\"3,3\":\"COIN\",\"2,2\":\"DOOR\"}");
    ASSERT_EQ(decoy, 0);
    BindFileLibrary();
    const std::string valid = "\"HEIGHT\":14,\"KEEP_POWERUP\":0,\"MUSIC\":\"LAND\",\"BACKGROUND\":\"CLASSIC\",\"RAIN\":0,"
                              "\"CLASSIC_SCROLL\":0,\"TILES_BG\":{},\"MARKERS\":{},\"MODIFIERS\":{}";
    struct Case {
        const char* what;
        std::string text;
        size_t solids, coins;
        const char* left;   // the console line's reason when the level is left, else null
    };
    const Case cases[] = {
        {"no MAIN", "{\"OTHER\":{\"WIDTH\":24," + valid + "}}", 0, 0, "the level has no section MAIN"},
        {"an array", "[1,2]", 0, 0, "the level has no section MAIN"},
        {"MAIN a number", "{\"MAIN\":3}", 0, 0, "the level has no section MAIN"},
        {"no WIDTH", "{\"MAIN\":{" + valid + ",\"TILES\":{\"0,0\":\"8,1\"},\"OBJECTS\":{}}}", 0, 0, "section MAIN has no WIDTH"},
        {"WIDTH text", "{\"MAIN\":{\"WIDTH\":\"x\"," + valid + ",\"TILES\":{\"0,0\":\"8,1\"},\"OBJECTS\":{}}}", 0, 0,
         "section MAIN has a WIDTH that is no usable number"},
        {"TILES a number", "{\"MAIN\":{\"WIDTH\":24," + valid + ",\"TILES\":5,\"OBJECTS\":{\"3,3\":\"COIN\"}}}", 0, 1, nullptr},
        {"TILES a text", "{\"MAIN\":{\"WIDTH\":24," + valid + ",\"TILES\":\"x\",\"OBJECTS\":{\"3,3\":\"COIN\"}}}", 0, 1, nullptr},
        {"OBJECTS an array", "{\"MAIN\":{\"WIDTH\":24," + valid + ",\"TILES\":{\"0,5\":\"8,1\"},\"OBJECTS\":[]}}", 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t console = rig.ConsoleLines().size();
        StartFromMenu(c.text);
        rig.Step(5);
        EXPECT_EQ(All(R::obj_solid).size(), c.solids);
        EXPECT_EQ(All(R::obj_coin).size(), c.coins);
        EXPECT_EQ(All(R::obj_vorlo).size(), c.left ? 0u : 1u);
        const std::vector<std::string> lines = ConsoleSince(console);
        const long leaving = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("level cannot be built: ", 0) == 0; });
        EXPECT_EQ(leaving, c.left ? 1 : 0) << testing::PrintToString(lines);
        if (c.left) { EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("level cannot be built: ") + c.left), 1); }
        EXPECT_EQ(Count("dialog"), 0);
    }
    EXPECT_TRUE(DS_Exists(decoy, DS_KIND_MAP));
    DS_DestroyMap(decoy);
}

TEST_F(BuildTest, TerrainRunsMergeIntoOneInstanceEach) {
    struct Run {
        int object;
        double x, y, xscale, yscale;
    };
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<Run> runs;
    };
    const std::map<char, std::string> legend = {{'#', kSolid}, {'-', kOneWay}, {'~', kIce}, {'/', kSteepSlope}};
    const Case cases[] = {
        {"solid column, rows 2-6", {"  ", "  ", "# ", "# ", "# ", "# ", "# "}, {{R::obj_solid, 0, 32, 1, 5}}},
        {"solid column from row 0", {"#", "#", "#", "#", "#"}, {{R::obj_stopblock, 0, 0, 1, 1}, {R::obj_solid, 0, 16, 1, 4}}},
        {"one-way row", {"", "  -----"}, {{R::obj_solidtop, 32, 16, 5, 1}}},
        {"solid over ice", {"", "#", "~"}, {{R::obj_solid, 0, 16, 1, 1}, {R::obj_slippery, 0, 32, 1, 1}}},
        {"two ice cells", {"", "~", "~"}, {{R::obj_slippery, 0, 16, 1, 2}}},
        {"a slope splits a column", {"", "#", "/", "#", "#"},
         {{R::obj_solid, 0, 16, 1, 1}, {R::obj_slope_sr, 0, 32, 1, 1}, {R::obj_solid, 0, 48, 1, 2}}},
        {"two columns side by side", {"", "##", "##", "##"}, {{R::obj_solid, 0, 16, 1, 3}, {R::obj_solid, 16, 16, 1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelSection s = Rows(c.rows, legend);
        s.rows.resize(std::max<size_t>(s.rows.size(), 14));
        Start(s);
        std::vector<CInstance*> terrain;
        for (int o : {R::obj_solid, R::obj_solidtop, R::obj_stopblock, R::obj_slippery, R::obj_slope_sr})
            for (CInstance* i : All(o)) terrain.push_back(i);
        ASSERT_EQ(terrain.size(), c.runs.size());
        for (const Run& r : c.runs) {
            bool found = false;
            for (CInstance* i : terrain)
                found = found || (rig.Num(i, "object_index") == r.object && rig.Num(i, "x") == r.x && rig.Num(i, "y") == r.y &&
                                  rig.Num(i, "image_xscale") == r.xscale && rig.Num(i, "image_yscale") == r.yscale);
            EXPECT_TRUE(found) << "object " << r.object << " at " << r.x << "," << r.y << " scale " << r.xscale << " x "
                               << r.yscale;
        }
    }
}

// The merge does not depend on the order the map is walked in: the same cells under other keys
// (another bucket order) give the same runs.
TEST_F(BuildTest, TheMergeIsTheSameForEveryWalkOrder) {
    auto runs = [&](const std::string& tiles) {
        rig.StartLevel("{\"MAIN\":{\"WIDTH\":24,\"HEIGHT\":14,\"TILES\":{" + tiles + "},\"OBJECTS\":{},\"MARKERS\":{},"
                       "\"MODIFIERS\":{},\"TILES_BG\":{}}}");
        std::vector<std::string> out;
        for (CInstance* i : All(R::obj_solid))
            out.push_back(std::to_string(rig.Num(i, "x")) + "," + std::to_string(rig.Num(i, "y")) + "x" +
                          std::to_string(rig.Num(i, "image_yscale")));
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> a = runs("\"3,2\":\"8,1\",\"3,3\":\"8,1\",\"3,4\":\"8,1\",\"3,5\":\"8,1\",\"3,6\":\"8,1\"");
    const std::vector<std::string> b = runs("\"3,6\":\"8,1\",\"03,4\":\"8,1\",\"3,2\":\"8,1\",\"3.0,5\":\"8,1\",\"3,03\":\"8,1\"");
    EXPECT_EQ(a, (std::vector<std::string>{"48.000000,32.000000x5.000000"}));
    EXPECT_EQ(a, b);
}

// Objects, then markers, then modifiers: every id of one kind below every id of the next.
TEST_F(BuildTest, ObjectsComeBeforeMarkersAndMarkersBeforeModifiers) {
    Start(Rows({"", " V  C C", "#######", " D  M  ", "  K  T "},
               {{'V', "OBJECTS=VORLO"}, {'C', "OBJECTS=COIN"}, {'#', kSolid}, {'D', "MARKERS=DOOR"},
                {'M', "MODIFIERS=MUSHROOM"}, {'K', "OBJECTS=KEY"}, {'T', "MODIFIERS=DESTINATION:A"}}));
    ASSERT_NE(ctrl, nullptr);
    const CInstance* player = Only(R::obj_vorlo);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(rig.Num(const_cast<CInstance*>(player), "x"), 24);
    EXPECT_EQ(rig.Num(const_cast<CInstance*>(player), "y"), 16);
    EXPECT_EQ(All(R::obj_coin).size(), 2u);
    EXPECT_EQ(All(R::obj_key).size(), 1u);
    EXPECT_EQ(All(R::obj_solid).size(), 7u);
    CInstance* door = Only(R::obj_door);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(rig.Num(door, "x"), 16);
    EXPECT_EQ(rig.Num(door, "y"), 64);
    ASSERT_EQ(All(R::obj_cc_modifier).size(), 1u);
    ASSERT_EQ(All(R::obj_cc_dest).size(), 1u);
    double maxObject = 0, minMarker = 1e18, maxMarker = 0, minModifier = 1e18;
    for (int o : {R::obj_vorlo, R::obj_coin, R::obj_key}) for (CInstance* i : All(o)) maxObject = std::max(maxObject, Id(i));
    for (CInstance* i : All(R::obj_door)) minMarker = std::min(minMarker, Id(i)), maxMarker = std::max(maxMarker, Id(i));
    for (int o : {R::obj_cc_modifier, R::obj_cc_dest}) for (CInstance* i : All(o)) minModifier = std::min(minModifier, Id(i));
    EXPECT_LT(maxObject, minMarker);
    EXPECT_LT(maxMarker, minModifier);
    for (CInstance* i : All(R::obj_solid)) EXPECT_LT(Id(i), minMarker);
}

// Where the player starts: the section's own start, the fallback, the checkpoint, or the arrival.
TEST_F(BuildTest, ThePlayerStartsAtTheSectionsStartTheCheckpointOrTheArrival) {
    // No start in the section: the fallback at the origin, and the intro card.
    Start(Rows({"", "  #"}, {{'#', kSolid}}));
    EXPECT_EQ(rig.Num(Only(R::obj_vorlo), "x"), 0);
    EXPECT_EQ(rig.Num(Only(R::obj_vorlo), "y"), 0);
    EXPECT_EQ(All(R::obj_vorlostart).size(), 1u);

    // The first entry of an attempt with a checkpoint: there, and the card all the same.
    rig.LevelGlobals();
    kit::SetGlobal(V::checkpoint_x, 100);
    kit::SetGlobal(V::checkpoint_y, 48);
    rig.PutLevelData(gamerig::LevelText({Rows({"", " V"}, {{'V', "OBJECTS=VORLO"}})}));
    rig.GoTo(R::rm_template);
    ASSERT_EQ(All(R::obj_vorlo).size(), 1u);
    EXPECT_EQ(rig.Num(Only(R::obj_vorlo), "x"), 100);
    EXPECT_EQ(rig.Num(Only(R::obj_vorlo), "y"), 48);
    EXPECT_EQ(All(R::obj_vorlostart).size(), 1u);

    // Arrivals after a section change, by how the player came.
    LevelSection b = Rows({"", "      V"}, {{'V', "OBJECTS=VORLO"}});
    b.rows.resize(6);
    b.rows[5] = "          T";
    b.legend['T'] = "MODIFIERS=DESTINATION:A";
    struct Case {
        int postchange;
        const char* destination;
        int object;
        double x, y;
    };
    const Case cases[] = {
        {0, "A", R::obj_vorlo, 168, 80},      {1, "A", R::obj_warpvorlo, 176, 80}, {2, "A", R::obj_jumpspawn, 168, 80},
        {3, "A", R::obj_vinespawn, 168, 80}, {7, "A", R::obj_vorlo, 104, 16},     {0, "NOWHERE", R::obj_vorlo, 104, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.postchange) + " to " + c.destination);
        Start(b);   // first entry
        kit::SetGlobal(V::post_section, kit::Value(c.destination));
        kit::SetGlobal(V::postchange, c.postchange);
        rig.GoTo(R::rm_template);
        int forms = 0;
        for (int o : {R::obj_vorlo, R::obj_warpvorlo, R::obj_jumpspawn, R::obj_vinespawn}) forms += All(o).size();
        EXPECT_EQ(forms, 1);
        CInstance* p = Only(c.object);
        ASSERT_NE(p, nullptr);
        // Where it was made: the entrances from the bottom edge move themselves there at once.
        EXPECT_EQ(rig.Num(p, "xstart"), c.x);
        EXPECT_EQ(rig.Num(p, "ystart"), c.y);
        EXPECT_TRUE(kit::Eq(kit::GetGlobal(V::post_section), ""));
        EXPECT_EQ(All(R::obj_vorlostart).size(), 0u) << "a section change shows no card";
    }
}

// What the player carried comes back held; a mount takes the item's place.
TEST_F(BuildTest, ACarriedItemComesBackHeldAndAMountTakesItsPlace) {
    const LevelSection s = Rows({"", " V"}, {{'V', "OBJECTS=VORLO"}});
    Start(s);
    kit::SetGlobal(V::carrieditem, R::obj_key);
    kit::SetGlobal(V::carriedsprite, R::spr_key);
    rig.GoTo(R::rm_template);
    CInstance* key = Only(R::obj_key);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(rig.Num(key, "x"), -8);
    EXPECT_EQ(rig.Num(key, "y"), 15);
    EXPECT_EQ(rig.Num(key, "held"), 1);
    EXPECT_EQ(rig.Num(key, "sprite_index"), R::spr_key);
    EXPECT_EQ(rig.Num(Only(R::obj_vorlo), "holding"), 2);
    EXPECT_EQ(kit::GetGlobal(V::carrieditem).Real(), -4);
    EXPECT_EQ(kit::GetGlobal(V::carriedsprite).Real(), -4);
    EXPECT_EQ(kit::GetGlobal(V::shallihold).Real(), 0);

    kit::SetGlobal(V::carrieditem, R::obj_key);
    kit::SetGlobal(V::pallik, 1);
    rig.GoTo(R::rm_template);
    ASSERT_EQ(All(R::obj_pallik).size(), 1u);
    EXPECT_EQ(All(R::obj_key).size(), 0u);
    // The ridden mount takes the carried item into its mouth instead.
    EXPECT_EQ(rig.Num(All(R::obj_pallik)[0], "inmouth"), R::obj_key);
    EXPECT_EQ(kit::GetGlobal(V::carrieditem).Real(), -4);
}

// A star and a P-switch go on in the next section for what they had left, at least 30 steps; X and Z are
// mapped to the run and jump keys once the first level starts.
TEST_F(BuildTest, AStarAndAPSwitchGoOnAndTheKeysAreMapped) {
    EXPECT_EQ(builtin::Number("keyboard_get_map", {builtin::N(88)}), 88);
    Start(Rows({"", " V"}, {{'V', "OBJECTS=VORLO"}}));
    EXPECT_EQ(builtin::Number("keyboard_get_map", {builtin::N(88)}), 16);
    EXPECT_EQ(builtin::Number("keyboard_get_map", {builtin::N(90)}), 17);
    EXPECT_EQ(kit::GetGlobal(V::vorlostart).Real(), 1);
    EXPECT_EQ(rig.Num(ctrl, "alarm", 0), 2) << "the music starts two steps on";
    kit::SetGlobal(V::star, 500);
    rig.GoTo(R::rm_template);
    CInstance* star = Only(R::obj_invincibility);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(rig.Num(star, "alarm", 0), 500);
    EXPECT_EQ(kit::GetGlobal(V::star).Real(), 0);
    EXPECT_EQ(rig.Num(Only(R::obj_levelmanager), "alarm", 0), -1) << "no music start under a star";
    // The running star hands its own time left to the next section at the change.
    rig.Set(Only(R::obj_invincibility), "alarm", kit::Value(10), 0);
    rig.GoTo(R::rm_template);
    EXPECT_EQ(rig.Num(Only(R::obj_invincibility), "alarm", 0), 30);

    // A P-switch with 10 steps left at the change (kept by the Room End) goes on for 30, and the
    // section music waits for its end.
    CInstance* c = Only(R::obj_levelmanager);
    kit::EventUser(c, c, 1);
    rig.Set(c, "alarm", kit::Value(10), 10);
    rig.GoTo(R::rm_template);
    c = Only(R::obj_levelmanager);
    EXPECT_EQ(rig.Num(c, "switchon"), 1);
    EXPECT_EQ(rig.Num(c, "alarm", 10), 30);
    EXPECT_EQ(rig.Num(c, "alarm", 0), -1);
    EXPECT_EQ(kit::GetGlobal(V::pswitch).Real(), 0);
}

}  // namespace

namespace ZK_UNITY_ID {

// With the game controller: the size restart shows the card once, a section change none, and a
// new attempt (scr_clearvars) shows it again.
TEST(WithController, TheCardShowsOnceAtTheFirstStartOfAnAttempt) {
    gamerig::Options options{CompiledModule_Describe};
    options.controller = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    rig.Step(3);
    LevelSection main = Rows({}), b = Rows({});
    b.name = "B";
    rig.PutLevelData(gamerig::LevelText({main, b}));
    const auto cards = [&] {
        int n = 0;
        for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next)
            n += p->object_index == R::obj_vorlostart && !p->marked ? 1 : 0;
        return n;
    };
    const auto restarts = [&] {
        int n = 0;
        for (const std::string& l : rig.Log()) n += l.find("restart rm_template") != std::string::npos ? 1 : 0;
        return n;
    };
    rig.GoTo(R::rm_template);
    EXPECT_EQ(cards(), 0) << "the room start that asks for the restart builds nothing";
    rig.Step();
    EXPECT_EQ(restarts(), 1) << "384 x 224 after the 384 x 216 of the room's own size";
    EXPECT_EQ(g_RunRoom->height, 224);
    EXPECT_EQ(cards(), 1);
    rig.Step(100);
    EXPECT_EQ(cards(), 0);

    kit::SetGlobal(V::section, kit::Value("B"));
    rig.GoTo(R::rm_template);
    rig.Step();
    EXPECT_EQ(cards(), 0) << "a section change shows no card";

    CInstance* any = g_RunRoom->activeInstances.first;
    kit::CallScript(qvl_Script_scr_clearvars, any, any);
    kit::SetGlobal(V::section, kit::Value("MAIN"));
    rig.GoTo(R::rm_template);
    EXPECT_EQ(cards(), 1) << "a new attempt shows it again";
    EXPECT_EQ(restarts(), 3);
}

}  // namespace
