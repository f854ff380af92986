// The placement cursor, placing and erasing: the cursor's wait for the release of the choosing
// click, placing with the left button (one cell per step, never over an entry, never outside the
// section, tile blocks stamped column by column), erasing everything on a cell without a cursor and
// only the cursor's kind with one, and the preview on the recording device. A cell is targeted by
// putting the pointer on it a step before the button acts: the cursor takes the controller's cell in
// its end step, after the mouse events.
#include "EditorRig.h"
#include "level/Level_Names.h"

namespace {

using builtin::N;
using builtin::S;
using editortest::EditorTest;

class Placing : public EditorTest {
public:
    // The editor on the level, the pointer resting in the middle of the level, in step 2.
    void OpenOn(const std::string& json = "", double vx = 0, double vy = 0) {
        Level(json);
        rig.MovePointer(200, 150);
        Open(kit::Value("MAIN"), vx, vy);
        ToStep(2);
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
        EXPECT_EQ(Num(c, name), value) << name;
    EXPECT_EQ(Text(c, "o_name"), "");
    EXPECT_EQ(Num(c, "alarm", 0), 5);
    rig.Step(4);
    EXPECT_EQ(Num(c, "ready"), 1) << "four steps after its making";
    rig.Step();
    EXPECT_EQ(Num(c, "ready"), 0) << "the fifth, the button up";

    // A press that made the choice and is held for two seconds: the wait goes on one step at a time,
    // and the first step with the button up arms it.
    kit::Call(B::instance_destroy, c, c);
    CInstance* held = Cursor(0, "VORLO");
    rig.PressButton(1);
    rig.Step(120);
    EXPECT_EQ(Num(held, "ready"), 1);
    EXPECT_EQ(Entries("OBJECTS"), 0) << "nothing placed while the choosing press is held";
    rig.ReleaseButton(1);
    rig.Step();
    EXPECT_EQ(Num(held, "ready"), 0);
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
    EXPECT_EQ(Num(rig.Instances(R::obj_editor_object)[0], "x_offset"), Num(c, "x_offset")) << "dressed in the look";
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
        ASSERT_EQ(Num(Ed(), "ready"), 0) << "the cell is on the level, not under the strip";
        const int t = Hold(1);
        const std::string key = std::to_string(k.column) + "," + std::to_string(k.row);
        EXPECT_EQ(Entry("OBJECTS", key.c_str()), k.taken ? "CHECKPOINT" : "<none>");
        EXPECT_EQ(StandingAt(R::obj_editor_object, k.column * 16, k.row * 16), k.taken ? 1 : 0);
        EXPECT_EQ(LinesFrom(t, "play ").size(), k.taken ? 1u : 0u);
        for (CInstance* s : rig.Instances(R::obj_editor_sticky)) kit::Call(B::instance_destroy, s, s);
        rig.Step();
    }
}

}  // namespace
