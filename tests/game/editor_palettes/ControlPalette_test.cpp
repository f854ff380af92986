// The control palette and the palette frame: the eight entries in one row, a pick handed to a new
// placement cursor that arms once the choosing click is released and then places, CLOSE, a press
// and release apart, notes compared as exact bytes, and the frame's positions and tab switch.
#include "EditorRig.h"
#include "editor_palettes/Palette.h"

namespace ZK_UNITY_ID {

using editortest::EditorTest;

const char* const kNames[8] = {"VORLO",    "WARP VORLO", "JUMP VORLO", "VINE VORLO",
                               "CHECKPOINT", "FLAGPOLE",  "END CASTLE", "AUTOSCROLLER"};

class ControlPalette : public EditorTest {
public:
    void SetUp() override {
        EditorTest::SetUp();
        Level();
        OpenSettled();
    }
    // The toolbar's CONTROL: the palette open, answered.
    CInstance* OpenPalette() {
        Tool(0);
        const std::vector<CInstance*> open = All(R::obj_editor_window);
        return open.size() == 1 ? open[0] : nullptr;
    }
    // Entry i's click point.
    static int EntryX(int i) { return 13 + 24 * i + 11; }
};

TEST_F(ControlPalette, ItsEightEntriesStandInOneRowUnderTheTitle) {
    CInstance* w = OpenPalette();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->object_index, R::obj_ewindow_control);
    EXPECT_EQ(rig.Num(w, "image_index"), 0);
    EXPECT_EQ(rig.Num(w, "num_options"), 0);
    EXPECT_EQ(Text(w, "text"), "CONTROL");
    const std::vector<CInstance*> own = ButtonsOf(w);
    ASSERT_EQ(own.size(), 9u);
    EXPECT_EQ(Text(own[0], "notify"), "CLOSE");
    for (int i = 0; i < 8; ++i) {
        CInstance* b = own[i + 1];
        SCOPED_TRACE(kNames[i]);
        EXPECT_EQ(b->object_index, R::obj_button);
        EXPECT_EQ(b->x, 13 + 24 * i);
        EXPECT_EQ(b->y, 63);
        EXPECT_EQ(Text(b, "text"), kNames[i]);
        EXPECT_EQ(Text(b, "notify"), kNames[i]);
        EXPECT_EQ(rig.Num(b, "image"), R::spr_editor_control_icons);
        EXPECT_EQ(rig.Num(b, "frame"), i);
    }
}

TEST_F(ControlPalette, APickBecomesACursorThatArmsOnTheReleaseAndThenPlaces) {
    // Released at once, or pressed again two steps after the pick and held two seconds.
    for (const bool pressedAgain : {false, true}) {
        SCOPED_TRACE(pressedAgain ? "pressed again" : "released at once");
        ASSERT_NE(OpenPalette(), nullptr);
        const int r = Click(EntryX(0), 74);
        EXPECT_EQ(Count(SoundsAt(r), "play snd_correct"), 1);
        EXPECT_TRUE(All(R::obj_editor_window).empty());
        const std::vector<CInstance*> cursors = rig.Instances(R::obj_editor_sticky);
        ASSERT_EQ(cursors.size(), 1u);
        CInstance* c = cursors[0];
        EXPECT_EQ(rig.Num(c, "mode"), 0);
        EXPECT_EQ(Text(c, "o_name"), "VORLO");
        EXPECT_EQ(rig.Num(c, "current_map"), SubMap("OBJECTS"));
        EXPECT_EQ(rig.Num(c, "x_offset"), 8) << "dressed in the type's look";
        EXPECT_EQ(rig.Num(c, "ready"), 1);
        const int objects = static_cast<int>(rig.Instances(R::obj_editor_object).size());
        int armed = r + 5;
        if (pressedAgain) {
            rig.Step();
            rig.MovePointer(120, 120);   // an empty cell of the level
            rig.PressButton(1);
            rig.Step(119);               // held from r + 2 to r + 120
            EXPECT_EQ(rig.Num(c, "ready"), 1);
            EXPECT_EQ(static_cast<int>(rig.Instances(R::obj_editor_object).size()), objects) << "nothing while held";
            rig.ReleaseButton(1);
            armed = r + 121;
        }
        rig.Step(armed - 1 - rig.StepNumber());
        EXPECT_EQ(rig.Num(c, "ready"), 1) << "the step before arming";
        rig.MovePointer(56, 184);
        rig.Step();
        EXPECT_EQ(rig.Num(c, "ready"), 0) << "armed in step " << armed;
        rig.PressButton(1);
        rig.Step();
        const int t = rig.StepNumber();
        rig.Step(10);
        rig.ReleaseButton(1);
        rig.Step();
        const kit::Value placed = kit::Call(B::ds_map_find_value, Ed(), Ed(), SubMap("OBJECTS"), "3,11");
        EXPECT_TRUE(placed.IsString() && std::string(placed.Text()) == "VORLO");
        int there = 0;
        for (CInstance* p : rig.Instances(R::obj_editor_object)) there += p->x == 48 && p->y == 176;
        EXPECT_EQ(there, 1);
        EXPECT_EQ(Count(SoundsAt(t), "play snd_kick"), 1) << "placed in the first held step";
        EXPECT_EQ(Count(LinesFrom(t + 1, "play "), "play snd_kick"), 0);
        // The next round starts from a clean cell.
        kit::Call(B::ds_map_delete, Ed(), Ed(), SubMap("OBJECTS"), "3,11");
        for (CInstance* p : rig.Instances(R::obj_editor_object)) kit::Call(B::instance_destroy, p, p);
        rig.MovePointer(200, 150);
        rig.Step();
    }
}

TEST_F(ControlPalette, CloseAPickOfCheckpointAndAPressReleasedElsewhere) {
    // CLOSE: one sound, no cursor, the window and its nine buttons gone.
    ASSERT_NE(OpenPalette(), nullptr);
    int step = Click(360, 50);
    EXPECT_EQ(Count(SoundsAt(step), "play snd_correct"), 1);
    EXPECT_TRUE(rig.Instances(R::obj_editor_sticky).empty());
    EXPECT_TRUE(All(R::obj_editor_window).empty());
    EXPECT_EQ(All(R::obj_button).size(), 15u);

    // A press on an entry released elsewhere: nothing.
    CInstance* w = OpenPalette();
    ASSERT_NE(w, nullptr);
    rig.MovePointer(EntryX(4), 74);
    rig.Step();
    rig.PressButton(1);
    rig.Step();
    rig.MovePointer(300, 150);
    rig.Step();
    rig.ReleaseButton(1);
    rig.Step(2);
    EXPECT_EQ(All(R::obj_editor_window).size(), 1u);
    EXPECT_TRUE(rig.Instances(R::obj_editor_sticky).empty());

    // CHECKPOINT: one cursor with the checkpoint's look, no window.
    step = Click(EntryX(4), 74);
    EXPECT_EQ(Count(SoundsAt(step), "play snd_correct"), 1);
    EXPECT_TRUE(All(R::obj_editor_window).empty());
    EXPECT_EQ(All(R::obj_button).size(), 15u);
    const std::vector<CInstance*> cursors = rig.Instances(R::obj_editor_sticky);
    ASSERT_EQ(cursors.size(), 1u);
    EXPECT_EQ(rig.Num(cursors[0], "mode"), 0);
    EXPECT_EQ(Text(cursors[0], "o_name"), "CHECKPOINT");
    EXPECT_EQ(rig.Num(cursors[0], "current_map"), SubMap("OBJECTS"));
    EXPECT_EQ(rig.Num(cursors[0], "x_offset"), 10);
    EXPECT_EQ(rig.Num(cursors[0], "y_offset"), 16);
    EXPECT_EQ(rig.Num(cursors[0], "a_l"), 1);
}

TEST_F(ControlPalette, ANoteIsComparedAsExactBytesAndEveryNoteClosesTheWindow) {
    for (const kit::Value& note : {kit::Value("checkpoint"), kit::Value("CHECKPOINT "), kit::Value(4.0), kit::Value("")}) {
        CInstance* w = OpenPalette();
        ASSERT_NE(w, nullptr);
        rig.Set(w, "note", note);
        const int before = rig.StepNumber();
        kit::EventUser(w, w, 0);
        rig.Step();
        EXPECT_TRUE(rig.Instances(R::obj_editor_sticky).empty());
        EXPECT_TRUE(All(R::obj_editor_window).empty());
        EXPECT_EQ(All(R::obj_button).size(), 15u);
        EXPECT_EQ(Count(LinesFrom(before, "play "), "play snd_correct"), 1);
    }
}

TEST_F(ControlPalette, TheFramePlacesEntriesAndTabsAndATabSwitchTakesOnlyTheEntries) {
    struct Pos {
        double x, y;
    };
    const std::pair<int, Pos> entries[] = {{0, {13, 63}}, {7, {181, 63}}, {14, {349, 63}}, {15, {13, 87}}, {31, {37, 111}}};
    for (const auto& [i, at] : entries) {
        EXPECT_EQ(palette::EntryX(i), at.x) << i;
        EXPECT_EQ(palette::EntryY(i), at.y) << i;
    }
    EXPECT_EQ(palette::TabX(0, 3), 277);
    EXPECT_EQ(palette::TabX(2, 3), 325);
    CInstance* w = OpenPalette();
    ASSERT_NE(w, nullptr);
    palette::SwitchTab(w, w, 2);
    EXPECT_EQ(rig.Num(w, "tab"), 2);
    const std::vector<CInstance*> left = ButtonsOf(w);
    ASSERT_EQ(left.size(), 1u) << "the close button stays, the entries go";
    EXPECT_EQ(Text(left[0], "notify"), "CLOSE");
    rig.Step();
    EXPECT_EQ(ButtonsOf(Ed()).size(), 15u) << "the toolbar stays";
}

// The fixed button in a scrolled view: it lights, holds and clicks as a button (its hover test at its
// own x, y against the pointer's view position) and draws its frame at its own x, y, no icon.
TEST_F(ControlPalette, TheFixedButtonInAScrolledViewLightsHoldsAndClicksAndDrawsWhereItStands) {
    Settle(100, 50);
    ASSERT_EQ(ViewX(), 100);
    ASSERT_EQ(ViewY(), 50);
    CInstance* owner = rig.Create(R::obj_editor_window, 0, 0);
    CInstance* b = rig.Create(R::obj_button_fixed, 150, 120);
    rig.Set(b, "notifyto", owner->id);
    rig.Set(b, "notify", kit::Value("GO"));
    rig.Set(b, "image", R::spr_editor_top_icons);
    rig.LogCalls({"draw_sprite_ext"});
    const auto frame = [&] { return rig.Num(b, "image_index"); };
    const auto drawn = [&] {
        std::vector<std::string> out;
        for (const std::string& l : LinesAt(rig.StepNumber(), "call draw_sprite_ext("))
            if (l.find(") obj_button_fixed") != std::string::npos) out.push_back(l);
        return out;
    };
    rig.MovePointer(300, 200);
    rig.Step();
    EXPECT_EQ(frame(), 0);
    // It runs its end step before the controller's: it sees where the pointer stood a step before.
    rig.MovePointer(155, 125);
    rig.Step();
    EXPECT_EQ(frame(), 0);
    rig.Step();
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(drawn(), std::vector<std::string>{"call draw_sprite_ext(" + std::to_string(R::spr_button) +
                                                ", 1, 150, 120, 1, 1, 0, 1.67772e+07, 0.7) obj_button_fixed"});
    rig.PressButton(1);
    rig.Step();
    EXPECT_EQ(frame(), 2);
    rig.ReleaseButton(1);
    rig.Step();
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(Text(owner, "note"), "GO");
    EXPECT_EQ(Count(SoundsAt(rig.StepNumber()), "play snd_correct"), 1);
    EXPECT_EQ(Count(LinesFrom(0, "play "), "play snd_move"), 1);
}

}  // namespace
