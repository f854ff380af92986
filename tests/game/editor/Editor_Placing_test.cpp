// The placement cursor, placing and erasing: the cursor's wait for the release of the choosing
// click, placing with the left button (one cell per step, never over an entry, never outside the
// section, tile blocks stamped column by column), erasing everything on a cell without a cursor and
// only the cursor's kind with one, and the preview on the recording device. A cell is targeted by
// putting the pointer on it a step before the button acts: the cursor takes the controller's cell in
// its end step, after the mouse events.
#include <filesystem>

#include "EditorRig.h"
#include "level/Level_Names.h"

namespace ZK_UNITY_ID {

using builtin::N;
using builtin::S;
using editortest::EditorTest;

class Placing : public EditorTest {
public:
    // The editor on the level, the pointer resting in the middle of the level, in step 2.
    void OpenOn(const std::string& json = "", double vx = 0, double vy = 0) {
        Level(json);
        OpenSettled(kit::Value("MAIN"), vx, vy);
    }
    // A cursor as a palette or panel makes it: at (0, 0), its selection set at once, then its look.
    CInstance* Cursor(int mode, const char* name) {
        static const char* const maps[3] = {"OBJECTS", "MODIFIERS", "MARKERS"};
        static const CompiledScriptFn looks[3] = {qvl_Script_scr_gen_object_editor, qvl_Script_scr_gen_modifier_editor,
                                                  qvl_Script_scr_gen_marker_editor};
        CInstance* c = rig.Create(R::obj_editor_sticky, 0, 0);
        rig.Set(c, "mode", mode);
        rig.Set(c, "o_name", kit::Value(name));
        rig.Set(c, "current_map", SubMap(maps[mode]));
        kit::CallScript(looks[mode], c, c, c->id, kit::Value(name));
        return c;
    }
    // A tile block as the tile palette hands it over: sheet (tx, ty), w x h cells, front or back.
    CInstance* Tiles(double tx, double ty, int w, int h, bool back = false) {
        CInstance* c = rig.Create(R::obj_editor_sticky, 0, 0);
        rig.Set(c, "mode", 3);
        rig.Set(c, "tile_x", tx);
        rig.Set(c, "tile_y", ty);
        rig.Set(c, "mtt_x", w);
        rig.Set(c, "mtt_y", h);
        rig.Set(c, "tile_depth", back ? 12 : 9);
        rig.Set(c, "current_map", SubMap(back ? "TILES_BG" : "TILES"));
        return c;
    }
    // Five steps with the left button up arm a new cursor.
    void Arm() { rig.Step(5); }

    // The pointer on the room cell (column, row) for one step, with the view as it stands.
    void PointAt(int column, int row) {
        rig.MovePointer(static_cast<int>(column * 16 + 8 - ViewX()), static_cast<int>(row * 16 + 8 - ViewY()));
        rig.Step();
    }
    // A button held for `steps` steps, then released (seen the step after). Answers the first held step.
    int Hold(int button, int steps = 1) {
        rig.PressButton(button);
        rig.Step();
        const int first = rig.StepNumber();
        if (steps > 1) rig.Step(steps - 1);
        rig.ReleaseButton(button);
        rig.Step();
        return first;
    }
    int Sounds(int from, const char* sound) { return Count(LinesFrom(from, "play "), std::string("play ") + sound); }

    std::string Entry(const char* map, const char* key) const {
        const kit::Value v = kit::Call(B::ds_map_find_value, Ed(), Ed(), SubMap(map), key);
        return v.IsString() ? v.Text() : v.IsUndefined() ? "<none>" : "<not text>";
    }
    int Entries(const char* map) const { return static_cast<int>(builtin::Number("ds_map_size", {N(SubMap(map))})); }
    // Placeholders of exactly this object standing at (x, y).
    int StandingAt(int object, double x, double y) const {
        int n = 0;
        for (CInstance* p : rig.Instances(object)) n += p->x == x && p->y == y;
        return n;
    }
};

// A section of 24 x 14 cells holding, on cell (10, 5), one entry of every kind.
std::string FiveKinds(int width = 24, int height = 14) {
    return "{\"MAIN\":{\"WIDTH\":" + std::to_string(width) + ",\"HEIGHT\":" + std::to_string(height) +
           ",\"MUSIC\":\"NONE\",\"BACKGROUND\":\"CLASSIC\","
           "\"TILES\":{\"10,5\":\"1,1\"},\"TILES_BG\":{\"10,5\":\"2,2\",\"3,5\":\"4,4\"},"
           "\"OBJECTS\":{\"10,5\":\"FLAGPOLE\"},\"MODIFIERS\":{\"10,5\":\"" +
           std::string(level::ItemName(0)) + "\"},\"MARKERS\":{\"10,5\":\"" + std::string(level::MarkerName(0)) + "\"}}}";
}

TEST_F(Placing, ACursorStartsWithItsDefaultsAndArmsOnlyOnceTheChoosingPressIsReleased) {
    OpenOn();
    CInstance* c = rig.Create(R::obj_editor_sticky, 0, 0);
    EXPECT_EQ(c->depth, 3);
    EXPECT_EQ(c->sprite_index, -1);
    EXPECT_EQ(c->mask_index, R::spr_square);
    for (const auto& [name, value] : std::vector<std::pair<const char*, double>>{
             {"mode", 0}, {"tile_x", 0}, {"tile_y", 0}, {"tile_depth", 9}, {"mtt_x", 1}, {"mtt_y", 1}, {"x_offset", 0},
             {"y_offset", 0}, {"x_direct", 1}, {"y_direct", 1}, {"a_l", 0}, {"current_map", -4}, {"ready", 1},
             {"image_speed", 0}})
        EXPECT_EQ(rig.Num(c, name), value) << name;
    EXPECT_EQ(Text(c, "o_name"), "");
    EXPECT_EQ(rig.Num(c, "alarm", 0), 5);
    rig.Step(4);
    EXPECT_EQ(rig.Num(c, "ready"), 1) << "four steps after its making";
    rig.Step();
    EXPECT_EQ(rig.Num(c, "ready"), 0) << "the fifth, the button up";

    // A press that made the choice and is held for two seconds: the wait goes on one step at a time,
    // and the first step with the button up arms it.
    kit::Call(B::instance_destroy, c, c);
    CInstance* held = Cursor(0, "VORLO");
    rig.PressButton(1);
    rig.Step(120);
    EXPECT_EQ(rig.Num(held, "ready"), 1);
    EXPECT_EQ(Entries("OBJECTS"), 0) << "nothing placed while the choosing press is held";
    rig.ReleaseButton(1);
    rig.Step();
    EXPECT_EQ(rig.Num(held, "ready"), 0);
}

TEST_F(Placing, TheLeftButtonPlacesOnTheCellOfTheStepBeforeAndOnlyOncePerCell) {
    OpenOn();
    CInstance* c = Cursor(0, "VORLO");
    Arm();
    PointAt(10, 2);
    rig.LogCalls({"ds_map_add", "instance_create"});
    const int t = Hold(1, 11);
    EXPECT_EQ(Entry("OBJECTS", "10,2"), "VORLO");
    EXPECT_EQ(Entries("OBJECTS"), 1);
    ASSERT_EQ(StandingAt(R::obj_editor_object, 160, 32), 1);
    EXPECT_EQ(rig.Num(rig.Instances(R::obj_editor_object)[0], "x_offset"), rig.Num(c, "x_offset")) << "dressed in the look";
    EXPECT_EQ(Sounds(t, "snd_kick"), 1) << "held ten more steps on the same cell";
    // The placeholder before the entry.
    const std::vector<std::string> calls = LinesAt(t, "call ");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("call instance_create(160, 32, " + std::to_string(R::obj_editor_object) + ")", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1].rfind("call ds_map_add(", 0), 0u) << calls[1];

    // A drag one cell per step over three free cells, then back over them.
    const int from = rig.StepNumber();
    PointAt(12, 4);
    rig.PressButton(1);
    for (int column : {13, 14, 15, 14, 13, 12}) {
        rig.MovePointer(static_cast<int>(column * 16 + 8 - ViewX()), 4 * 16 + 8);
        rig.Step();
    }
    rig.ReleaseButton(1);
    rig.Step();
    EXPECT_EQ(Entries("OBJECTS"), 5) << LevelJson();
    for (const char* key : {"12,4", "13,4", "14,4", "15,4"}) EXPECT_EQ(Entry("OBJECTS", key), "VORLO") << key;
    EXPECT_EQ(Sounds(from, "snd_kick"), 4);

    // A modifier on the object's cell: both stay, in their own maps.
    rig.Step();
    Cursor(1, level::ItemName(0));
    rig.Step(5);
    PointAt(10, 2);
    Hold(1);
    EXPECT_EQ(Entry("OBJECTS", "10,2"), "VORLO");
    EXPECT_EQ(Entry("MODIFIERS", "10,2"), level::ItemName(0));
    EXPECT_EQ(StandingAt(R::obj_editor_object, 160, 32), 1);
    EXPECT_EQ(StandingAt(R::obj_editor_modifier, 160, 32), 1);
}

TEST_F(Placing, OnlyCellsInsideTheSectionTakeAnEntryAndARefusalIsSilent) {
    struct Case {
        int column, row;
        bool taken;
    };
    const Case cases[] = {{-1, 5, false}, {23, 5, true}, {24, 5, false}, {5, -1, false}, {5, 13, true}, {5, 14, false}};
    OpenOn("{\"MAIN\":{\"WIDTH\":24,\"HEIGHT\":14,\"MUSIC\":\"NONE\",\"BACKGROUND\":\"CLASSIC\"}}");
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.column) + "," + std::to_string(k.row));
        // The view where the cell stands in the middle of the window (as far as the clamp lets it).
        Settle(k.column * 16 - 180, k.row * 16 - 100);
        Cursor(0, "CHECKPOINT");
        Arm();
        PointAt(k.column, k.row);
        ASSERT_EQ(rig.Num(Ed(), "ready"), 0) << "the cell is on the level, not under the strip";
        const int t = Hold(1);
        const std::string key = std::to_string(k.column) + "," + std::to_string(k.row);
        EXPECT_EQ(Entry("OBJECTS", key.c_str()), k.taken ? "CHECKPOINT" : "<none>");
        EXPECT_EQ(StandingAt(R::obj_editor_object, k.column * 16, k.row * 16), k.taken ? 1 : 0);
        EXPECT_EQ(LinesFrom(t, "play ").size(), k.taken ? 1u : 0u);
        for (CInstance* s : rig.Instances(R::obj_editor_sticky)) kit::Call(B::instance_destroy, s, s);
        rig.Step();
    }
}

TEST_F(Placing, ATileBlockIsStampedColumnByColumnOnFreeCellsInsideTheSection) {
    struct Case {
        const char* name;
        int column;
        const char* taken;                  // a front tile already there, or null
        std::vector<std::string> added;     // "cell=sheet" in the order of the adds
    };
    const Case cases[] = {
        {"free", 4, nullptr, {"4,5=2,3", "4,6=2,4", "5,5=3,3", "5,6=3,4"}},
        {"last column", 23, nullptr, {"23,5=2,3", "23,6=2,4"}},
        {"right neighbour taken", 4, "5,5", {"4,5=2,3", "4,6=2,4", "5,6=3,4"}},
        {"top-left taken", 4, "4,5", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string tiles = k.taken ? std::string("{\"") + k.taken + "\":\"9,9\"}" : "{}";
        OpenOn("{\"MAIN\":{\"WIDTH\":24,\"HEIGHT\":14,\"MUSIC\":\"NONE\",\"BACKGROUND\":\"CLASSIC\",\"TILES\":" + tiles + "}}",
               k.column * 16 - 180, 0);
        Tiles(32, 48, 2, 2);
        Arm();
        PointAt(k.column, 5);
        rig.LogCalls({"tile_add", "ds_map_add"});
        const int t = Hold(1);
        rig.LogCalls({});
        std::vector<std::string> added;
        const std::vector<std::string> calls = LinesAt(t, "call ");
        for (size_t i = 0; i + 1 < calls.size(); i += 2) {
            // Each tile, then its entry: tile_add(bg_tiles, sx, sy, 16, 16, x, y, 9), ds_map_add(map, key, value).
            const std::string& tile = calls[i];
            const std::string& entry = calls[i + 1];
            ASSERT_EQ(tile.rfind("call tile_add(" + std::to_string(R::bg_tiles) + ", ", 0), 0u) << tile;
            ASSERT_EQ(entry.rfind("call ds_map_add(", 0), 0u) << entry;
            const size_t q = entry.find('"');
            const std::string key = entry.substr(q + 1, entry.find('"', q + 1) - q - 1);
            const size_t v = entry.find('"', entry.find('"', q + 1) + 1);
            const std::string value = entry.substr(v + 1, entry.find('"', v + 1) - v - 1);
            const int c = std::stoi(key.substr(0, key.find(','))), r = std::stoi(key.substr(key.find(',') + 1));
            const int sc = std::stoi(value.substr(0, value.find(','))), sr = std::stoi(value.substr(value.find(',') + 1));
            EXPECT_EQ(tile, "call tile_add(" + std::to_string(R::bg_tiles) + ", " + std::to_string(sc * 16) + ", " +
                                std::to_string(sr * 16) + ", 16, 16, " + std::to_string(c * 16) + ", " +
                                std::to_string(r * 16) + ", 9) obj_editor_sticky");
            EXPECT_GE(TileAt(9, c * 16, r * 16), 0) << key;
            added.push_back(key + "=" + value);
        }
        EXPECT_EQ(calls.size(), 2 * added.size());
        EXPECT_EQ(added, k.added);
        EXPECT_EQ(Entries("TILES"), static_cast<int>(k.added.size()) + (k.taken ? 1 : 0));
        if (k.taken) { EXPECT_EQ(Entry("TILES", k.taken), "9,9") << "a stamp never overwrites"; }
        EXPECT_EQ(LinesAt(t, "play ").size(), k.added.empty() ? 0u : 1u) << "one sound for the whole block";
        if (k.column == 4 && !k.taken) {
            // The map's own order, as the saved line keeps it.
            EXPECT_NE(LevelJson().find("\"TILES\": { \"5,5\": \"3,3\", \"4,5\": \"2,3\", \"4,6\": \"2,4\", \"5,6\": \"3,4\" }"),
                      std::string::npos)
                << LevelJson();
        }
    }
}

TEST_F(Placing, ABackgroundBlockGoesIntoItsOwnMapAndLayerBesideAFrontTile) {
    OpenOn();
    Tiles(0, 0, 1, 1, true);
    Arm();
    PointAt(6, 6);
    Hold(1);
    for (CInstance* s : rig.Instances(R::obj_editor_sticky)) kit::Call(B::instance_destroy, s, s);
    Tiles(16, 0, 1, 1);
    Arm();
    PointAt(6, 6);
    Hold(1);
    EXPECT_EQ(Entry("TILES_BG", "6,6"), "0,0");
    EXPECT_EQ(Entry("TILES", "6,6"), "1,0");
    EXPECT_GE(TileAt(12, 96, 96), 0);
    EXPECT_GE(TileAt(9, 96, 96), 0);
    EXPECT_NE(TileAt(12, 96, 96), TileAt(9, 96, 96));
}

TEST_F(Placing, TheRightButtonWithoutACursorTakesEverythingOnTheCellAndNothingElse) {
    OpenOn(FiveKinds());
    ASSERT_EQ(rig.Instances(R::obj_editor_object).size(), 1u);
    // With a window open, over the strip, with a cursor armed or still waiting: nothing goes.
    const std::string before = LevelJson();
    Tool(10);
    PointAt(10, 5);
    Hold(2);
    for (CInstance* w : All(R::obj_editor_window)) kit::Call(B::instance_destroy, w, w);
    rig.MovePointer(200, 20);
    rig.Step();
    Hold(2);
    for (bool armed : {false, true}) {
        CInstance* c = Cursor(2, level::MarkerName(0));
        if (armed) Arm();
        PointAt(10, 5);
        Hold(2);
        kit::Call(B::instance_destroy, c, c);
    }
    EXPECT_EQ(LevelJson(), before.substr(0, before.find("\"MARKERS\"")) + LevelJson().substr(before.find("\"MARKERS\"")))
        << "only an armed marker cursor's own kind may have gone";
    EXPECT_EQ(Entry("OBJECTS", "10,5"), "FLAGPOLE");
    EXPECT_EQ(Entry("MARKERS", "10,5"), "<none>") << "the armed cursor erased its own kind";
    // A neighbouring cell under the flagpole's look: nothing.
    PointAt(10, 4);
    int t = Hold(2);
    EXPECT_TRUE(LinesFrom(t, "play ").empty());
    EXPECT_EQ(Entry("OBJECTS", "10,5"), "FLAGPOLE");
    // The cell itself: every kind in one step, one sound each.
    PointAt(10, 5);
    t = Hold(2);
    EXPECT_EQ(Count(SoundsAt(t), "play snd_kick2"), 4);
    for (const char* map : {"TILES", "OBJECTS", "MODIFIERS", "MARKERS"}) EXPECT_EQ(Entry(map, "10,5"), "<none>") << map;
    EXPECT_EQ(Entry("TILES_BG", "10,5"), "<none>");
    EXPECT_LT(TileAt(9, 160, 80), 0);
    EXPECT_LT(TileAt(12, 160, 80), 0);
    EXPECT_EQ(StandingAt(R::obj_editor_object, 160, 80) + StandingAt(R::obj_editor_modifier, 160, 80) +
                  StandingAt(R::obj_editor_marker, 160, 80),
              0);
    // Only a back tile on the cell: it goes alone.
    PointAt(3, 5);
    t = Hold(2);
    EXPECT_EQ(SoundsAt(t), std::vector<std::string>{"play snd_kick2"});
    EXPECT_EQ(Entries("TILES_BG"), 0);
    EXPECT_LT(TileAt(12, 48, 80), 0);
}

TEST_F(Placing, AllFiveKindsGoInOneStepAndTheKeysOfTheCornersAreWholeNumbers) {
    struct Case {
        int column, row;
        double vx, vy;
    };
    for (const Case& k : {Case{0, 0, -160, -120}, Case{192, 26, 2864, 336}}) {
        const std::string key = std::to_string(k.column) + "," + std::to_string(k.row);
        SCOPED_TRACE(key);
        std::string json = FiveKinds(193, 27);
        for (size_t at; (at = json.find("10,5")) != std::string::npos;) json.replace(at, 4, key);
        OpenOn(json, k.vx, k.vy);
        ASSERT_EQ(rig.Num(Ed(), "ready"), 0);
        PointAt(k.column, k.row);
        const int t = Hold(2);
        EXPECT_EQ(Count(SoundsAt(t), "play snd_kick2"), 5);
        for (const char* map : {"TILES", "TILES_BG", "OBJECTS", "MODIFIERS", "MARKERS"})
            EXPECT_EQ(Entry(map, key.c_str()), "<none>") << map;
        EXPECT_EQ(Entry("TILES_BG", "3,5"), "4,4") << "another cell";
        EXPECT_TRUE(All(R::obj_editor_placeparent).empty());
        EXPECT_LT(TileAt(9, k.column * 16, k.row * 16), 0);
        EXPECT_LT(TileAt(12, k.column * 16, k.row * 16), 0);
    }
}

TEST_F(Placing, AnEntryWhosePictureIsMissingIsErasedAndNoOtherPictureGoes) {
    OpenOn();
    rig.AnswerDialogs(0);
    kit::Call(B::ds_map_add, Ed(), Ed(), SubMap("TILES"), "7,7", "1,1");
    kit::Call(B::ds_map_add, Ed(), Ed(), SubMap("OBJECTS"), "7,7", "VORLO");
    // Pictures of the neighbouring cells, which must stay.
    const double tile = builtin::Number("tile_add", {N(R::bg_tiles), N(16), N(16), N(16), N(16), N(128), N(96), N(9)});
    rig.Create(R::obj_editor_object, 128, 112);
    PointAt(7, 7);
    const int t = Hold(2);
    EXPECT_EQ(Count(SoundsAt(t), "play snd_kick2"), 2);
    EXPECT_EQ(Entries("TILES") + Entries("OBJECTS"), 0);
    EXPECT_EQ(TileAt(9, 128, 96), tile);
    EXPECT_EQ(StandingAt(R::obj_editor_object, 128, 112), 1);
    EXPECT_EQ(rig.Instances(R::obj_editor).size(), 1u) << "the game goes on";
}

TEST_F(Placing, TheRightButtonWithACursorTakesOnlyItsKindOneCellPerStep) {
    OpenOn(FiveKinds());
    // An object cursor: the object and its entry; the modifier stays.
    CInstance* c = Cursor(0, "VORLO");
    Arm();
    PointAt(10, 5);
    int t = Hold(2);
    EXPECT_EQ(SoundsAt(t), std::vector<std::string>{"play snd_kick2"});
    EXPECT_EQ(Entry("OBJECTS", "10,5"), "<none>");
    EXPECT_EQ(StandingAt(R::obj_editor_object, 160, 80), 0);
    EXPECT_EQ(Entry("MODIFIERS", "10,5"), level::ItemName(0));
    EXPECT_EQ(StandingAt(R::obj_editor_modifier, 160, 80), 1);
    // Both buttons on a free cell: placing only, and what it placed stays.
    PointAt(12, 5);
    rig.PressButton(1);
    rig.PressButton(2);
    rig.Step(3);
    t = rig.StepNumber() - 2;
    rig.ReleaseButton(1);
    rig.ReleaseButton(2);
    rig.Step();
    EXPECT_EQ(Entry("OBJECTS", "12,5"), "VORLO");
    EXPECT_EQ(Sounds(t, "snd_kick"), 1);
    EXPECT_EQ(Sounds(t, "snd_kick2"), 0);
    kit::Call(B::instance_destroy, c, c);
    // A front-tile cursor over a back tile only: nothing.
    c = Tiles(0, 0, 1, 1);
    Arm();
    PointAt(3, 5);
    t = Hold(2);
    EXPECT_TRUE(LinesFrom(t, "play ").empty());
    EXPECT_EQ(Entry("TILES_BG", "3,5"), "4,4");
    kit::Call(B::instance_destroy, c, c);
    // A 3 x 3 block cursor: one cell per step, its own layer only.
    for (const char* key : {"11,5", "12,5", "11,6"}) kit::Call(B::ds_map_add, Ed(), Ed(), SubMap("TILES"), key, "1,1");
    for (double x : {176.0, 192.0})
        builtin::Number("tile_add", {N(R::bg_tiles), N(16), N(16), N(16), N(16), N(x), N(80), N(9)});
    builtin::Number("tile_add", {N(R::bg_tiles), N(16), N(16), N(16), N(16), N(176), N(96), N(9)});
    c = Tiles(0, 0, 3, 3);
    Arm();
    PointAt(10, 5);
    t = Hold(2);
    EXPECT_EQ(SoundsAt(t), std::vector<std::string>{"play snd_kick2"});
    EXPECT_EQ(Entries("TILES"), 3);
    EXPECT_LT(TileAt(9, 160, 80), 0);
    EXPECT_GE(TileAt(9, 176, 80), 0);
    EXPECT_EQ(Entry("TILES_BG", "10,5"), "2,2");
    kit::Call(B::instance_destroy, c, c);
    // A cursor still waiting erases nothing, and keeps the controller from erasing.
    Cursor(0, "VORLO");
    PointAt(11, 5);
    t = Hold(2);
    EXPECT_TRUE(LinesFrom(t, "play ").empty());
    EXPECT_EQ(Entries("TILES"), 3);
}

TEST_F(Placing, ShiftWithATileBlockLeavesTheCellsToTheFloodFill) {
    OpenOn("{\"MAIN\":{\"WIDTH\":10,\"HEIGHT\":8,\"MUSIC\":\"NONE\",\"BACKGROUND\":\"CLASSIC\",\"TILES\":{},"
           "\"TILES_BG\":{},\"OBJECTS\":{},\"MODIFIERS\":{},\"MARKERS\":{}}}");
    kit::Call(B::ds_map_add, Ed(), Ed(), SubMap("TILES"), "4,4", "1,1");
    builtin::Number("tile_add", {N(R::bg_tiles), N(16), N(16), N(16), N(16), N(64), N(64), N(9)});
    Tiles(0, 0, 2, 2);
    Arm();
    rig.Press(16);
    PointAt(6, 6);
    int t = Hold(1);
    EXPECT_EQ(SoundsAt(t), (std::vector<std::string>{"play snd_kick", "play snd_magic"})) << "the sound before the fill";
    EXPECT_EQ(Entry("TILES", "7,7"), "0,0") << "the stamp does not run: the fill lays the top-left cell only";
    EXPECT_EQ(Entries("TILES"), 80);
    PointAt(4, 4);
    t = Hold(2);
    EXPECT_EQ(SoundsAt(t), (std::vector<std::string>{"play snd_kick2", "play snd_magic"}));
    EXPECT_EQ(Entry("TILES", "4,4"), "<none>") << "the fill deletes the cursor's own entry";
    EXPECT_EQ(Entries("TILES"), 79);
    EXPECT_LT(TileAt(9, 64, 64), 0);
    rig.Release(16);
    rig.Step();
}

// A cell may hold a list or a map (a file can put one anywhere): every way of erasing the cell frees
// what it held with it, and placing, which never writes over an entry, leaves it held.
TEST_F(Placing, ErasingACellThatHoldsAListOrAMapFreesItInEveryWay) {
    enum How { NoCursor, ObjectCursor, TileCursor, FillErase, Place, FillPlace };
    struct Case {
        const char* what;
        How how;
        const char* value;   // the JSON of the cell's value
        int maps, lists;     // what erasing the cell frees
    };
    const Case cases[] = {
        {"no cursor, a list in a list", NoCursor, "[1,[2]]", 0, 2},
        {"no cursor, a map in a map", NoCursor, "{\"a\":{\"b\":1}}", 2, 0},
        {"an object cursor, a list", ObjectCursor, "[\"COIN\"]", 0, 1},
        {"an object cursor, a map holding a list", ObjectCursor, "{\"a\":[1]}", 1, 1},
        {"a tile cursor, a map", TileCursor, "{\"a\":1}", 1, 0},
        {"a tile cursor, a list holding a map", TileCursor, "[{\"a\":1}]", 1, 1},
        {"the erasing fill, a list", FillErase, "[1,2]", 0, 1},
        {"the erasing fill, a map", FillErase, "{\"a\":[1]}", 1, 1},
        {"placing an object on it", Place, "[1]", 0, 0},
        {"the placing fill on it", FillPlace, "{\"a\":1}", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool tiles = c.how == TileCursor || c.how == FillErase || c.how == FillPlace;
        const char* map = tiles ? "TILES" : "OBJECTS";
        // The cell (10, 5) holds the structure; (11, 5) beside it a plain entry of the same map.
        OpenOn(std::string("{\"MAIN\":{\"WIDTH\":24,\"HEIGHT\":14,\"MUSIC\":\"NONE\",\"BACKGROUND\":\"CLASSIC\",") +
               "\"TILES\":{" + (tiles ? std::string("\"10,5\":") + c.value + ",\"11,5\":\"1,1\"" : "") + "},\"TILES_BG\":{}," +
               "\"OBJECTS\":{" + (tiles ? "" : std::string("\"10,5\":") + c.value + ",\"11,5\":\"COIN\"") + "}," +
               "\"MODIFIERS\":{},\"MARKERS\":{}}}");
        const int maps = gamerig::LiveMaps(), lists = gamerig::LiveLists();
        CInstance* cursor = nullptr;
        if (c.how == ObjectCursor || c.how == Place) cursor = Cursor(0, "COIN");
        if (tiles) cursor = Tiles(0, 0, 1, 1);
        if (cursor) Arm();
        if (c.how == FillErase || c.how == FillPlace) rig.Press(16);
        PointAt(10, 5);
        Hold(c.how == Place || c.how == FillPlace ? 1 : 2);
        if (c.how == FillErase || c.how == FillPlace) {
            rig.Release(16);
            rig.Step();
        }
        const bool erased = c.how != Place && c.how != FillPlace;
        const kit::Value held = kit::Call(B::ds_map_find_value, Ed(), Ed(), SubMap(map), "10,5");
        EXPECT_EQ(held.IsUndefined(), erased);
        EXPECT_EQ(gamerig::LiveMaps(), maps - c.maps);
        EXPECT_EQ(gamerig::LiveLists(), lists - c.lists);
        EXPECT_TRUE(kit::Cond(kit::Call(B::ds_map_exists, Ed(), Ed(), SubMap(map), "11,5"))) << "the plain neighbour stays";
        if (cursor) kit::Call(B::instance_destroy, cursor, cursor);
        rig.GoTo(R::rm_gameover);
    }
}

// A test from the editor that reaches a section that cannot be built (made so while it runs: the
// editor repairs every section it opens) goes back to the editor as any end of a test does, with the
// level in memory as it was, unsaved entries included; it says why, and the level's music stops.
TEST_F(Placing, ATestReachingASectionThatCannotBeBuiltGoesBackToTheEditorWithTheLevelKept) {
    gamerig::LevelSection main, b;
    main.rows.assign(12, "");
    main.rows[11] = "   V";
    main.rows.push_back(std::string(24, '#'));
    main.rows.push_back(std::string(24, '#'));
    main.legend = {{'#', "TILES=8,1"}, {'V', "OBJECTS=VORLO"}};
    b.name = "B";
    b.rows = main.rows;
    b.legend = main.legend;
    b.keys = {{"MUSIC", "\"NONE\""}};   // the editor on B plays nothing of its own
    OpenOn(gamerig::LevelText({main, b}));
    const kit::Value data = kit::GetGlobal(V::leveldata);
    CInstance* c = Cursor(0, "COIN");
    Arm();
    for (int column : {6, 7, 8, 9}) {
        PointAt(column, 5);
        Hold(1);
    }
    kit::Call(B::instance_destroy, c, c);
    ASSERT_EQ(Entries("OBJECTS"), 5);
    EXPECT_FALSE(std::filesystem::exists(rig.SaveFolder() + "Level/test.json"));
    Tool(13);
    rig.Step(20);
    ASSERT_FALSE(rig.Instances(R::obj_levelmanager).empty()) << "playing";
    ASSERT_TRUE(kit::Cond(kit::Call(B::audio_is_playing, Ed(), Ed(), R::snd_music_land))) << "MAIN's music";
    kit::Call(B::ds_map_replace, Ed(), Ed(), level::SectionMap("B"), "WIDTH", "x");
    const size_t log = rig.Log().size(), console = rig.ConsoleLines().size();
    // A pipe ride reaches a warp point that leads to B.
    CInstance* warp = rig.Create(R::obj_warproom, 200, 64);
    rig.Set(warp, "my_section", kit::Value("B"));
    rig.Set(warp, "my_dest", kit::Value("EXIT"));
    rig.Create(R::obj_warpvorlo, 200, 64);
    rig.Step(4);
    std::vector<std::string> rooms;
    for (size_t i = log; i < rig.Log().size(); ++i)
        if (rig.Log()[i].find(": room ") != std::string::npos) rooms.push_back(rig.Log()[i].substr(rig.Log()[i].find("room ")));
    EXPECT_EQ(rooms, std::vector<std::string>{"room rm_editor"});
    ASSERT_NE(Ed(), nullptr);
    int said = 0;
    for (size_t i = console; i < rig.ConsoleLines().size(); ++i)
        said += rig.ConsoleLines()[i].find(": level cannot be built: section B has a WIDTH that is no usable number") != std::string::npos;
    EXPECT_EQ(said, 1);
    const std::vector<std::string> played = rig.PlayedSince(log);
    EXPECT_NE(std::find(played.begin(), played.end(), "snd_wrong"), played.end());
    EXPECT_FALSE(kit::Cond(kit::Call(B::audio_is_playing, Ed(), Ed(), R::snd_music_land))) << "the level's music stopped";
    // The same tree, MAIN's unsaved coins in it; the editor is on B, whose size it repaired.
    EXPECT_EQ(kit::GetGlobal(V::leveldata).Real(), data.Real());
    const int objects = level::NestedMap(level::SectionMap("MAIN"), "OBJECTS");
    ASSERT_GE(objects, 0);
    for (const char* key : {"6,5", "7,5", "8,5", "9,5"})
        EXPECT_TRUE(kit::Eq(kit::Call(B::ds_map_find_value, Ed(), Ed(), objects, key), "COIN")) << key;
    EXPECT_EQ(SectionData(), level::SectionMap("B"));
    EXPECT_EQ(rig.Num(Ed(), "width"), 192);
    EXPECT_FALSE(std::filesystem::exists(rig.SaveFolder() + "Level/test.json"));
}

TEST_F(Placing, ThePreviewShowsTheSelectionOnThePointersCellOnlyWhileThePointerMayAct) {
    OpenOn();
    rig.LogCalls({"draw_sprite_ext", "draw_background_part", "draw_rectangle"});
    const auto drawn = [&] {
        std::vector<std::string> out;
        for (const std::string& l : LinesAt(rig.StepNumber(), "call draw_"))
            if (l.find(") obj_editor_sticky") != std::string::npos) out.push_back(l.substr(0, l.find(") obj_editor_sticky") + 1));
        return out;
    };
    // A look drawn as its placeholder draws it, while the cursor still waits.
    rig.MovePointer(10 * 16 + 8, 6 * 16 + 8);
    CInstance* c = Cursor(0, "CHECKPOINT");
    CInstance* p = rig.Create(R::obj_editor_object, 160, 96);
    kit::CallScript(qvl_Script_scr_gen_object_editor, p, p, p->id, kit::Value("CHECKPOINT"));
    rig.Step();
    ASSERT_EQ(rig.Num(c, "ready"), 1);
    std::vector<std::string> placeholder;
    for (const std::string& l : LinesAt(rig.StepNumber(), "call draw_"))
        if (l.find(") obj_editor_object") != std::string::npos) placeholder.push_back(l.substr(0, l.find(") obj_editor_object") + 1));
    ASSERT_FALSE(placeholder.empty());
    EXPECT_EQ(drawn(), placeholder);
    kit::Call(B::instance_destroy, p, p);
    // Hidden while the right button is held, over the strip and under a window; the left button
    // alone does not hide it.
    rig.PressButton(2);
    rig.Step();
    EXPECT_TRUE(drawn().empty()) << "right button";
    rig.ReleaseButton(2);
    rig.PressButton(1);
    rig.Step();
    EXPECT_FALSE(drawn().empty()) << "left button";
    rig.ReleaseButton(1);
    rig.Step();
    rig.MovePointer(200, 20);
    rig.Step(2);
    EXPECT_TRUE(drawn().empty()) << "over the strip";
    PointAt(10, 6);
    CInstance* w = rig.Create(R::obj_editor_window, 0, 0);
    rig.Step(2);
    EXPECT_TRUE(drawn().empty()) << "a window";
    kit::Call(B::instance_destroy, w, w);
    kit::Call(B::instance_destroy, c, c);

    // A look without a sprite draws nothing, and no outline.
    c = Cursor(0, "NO SUCH THING");
    rig.Step(2);
    EXPECT_TRUE(drawn().empty());
    kit::Call(B::instance_destroy, c, c);

    // A 3 x 2 block from sheet (32, 48): the whole block at the cell, its look ignored; left of the
    // section it is drawn there while placing refuses the cell.
    Settle(-160, 0);
    c = Tiles(32, 48, 3, 2);
    rig.Set(c, "x_offset", 5);
    rig.Set(c, "sprite_index", R::spr_button);
    rig.Set(c, "a_l", 1);
    Arm();
    for (const int column : {4, -1}) {
        PointAt(column, 6);
        EXPECT_EQ(drawn(), std::vector<std::string>{"call draw_background_part(" + std::to_string(R::bg_tiles) +
                                                    ", 32, 48, 48, 32, " + std::to_string(column * 16) + ", 96)"});
    }
    const int t = Hold(1);
    EXPECT_TRUE(LinesFrom(t, "play ").empty());
    EXPECT_EQ(Entries("TILES"), 0);
}

}  // namespace
