// The palette windows: each opens from the toolbar as a window of the base (its frame, title and
// close button) and closes with its buttons; the fixed button keeps the button's Create and end step
// and draws at its own room position.
#include "EditorRig.h"

namespace ZK_UNITY_ID {

using editortest::EditorTest;

TEST_F(EditorTest, EachPaletteOpensAsATitledWindowWithItsCloseButtonAndClosesWithIt) {
    struct Palette {
        int tool;
        int object;
        const char* title;
        int frame, tabs;
        size_t buttons;   // the close button, the tabs and the entries shown
    };
    const Palette palettes[] = {{0, R::obj_ewindow_control, "CONTROL", 0, 0, 9}, {1, R::obj_ewindow_tile, "TILES", 5, 2, 3},
                                {2, R::obj_ewindow_item, "ITEM", 2, 5, 37},       {3, R::obj_ewindow_block, "BLOCK", 2, 0, 39},
                                {4, R::obj_ewindow_enemy, "ENEMY", 2, 6, 49}};
    Level();
    OpenSettled();
    for (const Palette& p : palettes) {
        SCOPED_TRACE(p.title);
        rig.LogCalls({"draw_sprite_ext", "draw_text"});
        Tool(p.tool);
        rig.MovePointer(200, 150);
        rig.Step();
        const std::vector<CInstance*> open = All(R::obj_editor_window);
        ASSERT_EQ(open.size(), 1u);
        CInstance* w = open[0];
        EXPECT_EQ(w->object_index, p.object);
        EXPECT_EQ(w->depth, 1);
        EXPECT_EQ(w->sprite_index, R::spr_editor_window);
        EXPECT_EQ(Text(w, "text"), p.title);
        // The base's Draw first: the frame at view (10, 36), the strip at (13, 39), the title at (20, 46).
        const std::vector<std::string> drawn = LinesAt(rig.StepNumber(), "call draw_");
        const std::string by = std::string(") ") + Object_Lookup(p.object)->name;
        const std::vector<std::string> expect = {
            "call draw_sprite_ext(" + std::to_string(R::spr_editor_window) + ", " + std::to_string(p.frame) + ", 10, 36, 1, 1, 0, 1.67772e+07, 0.7" + by,
            "call draw_sprite_ext(" + std::to_string(R::spr_editor_window_top) + ", " + std::to_string(p.tabs) + ", 13, 39, 1, 1, 0, 1.67772e+07, 0.7" + by,
            "call draw_text(20, 46, \"" + std::string(p.title) + "\"" + by};
        std::vector<std::string> mine;
        for (const std::string& l : drawn)
            if (l.size() > by.size() && l.compare(l.size() - by.size(), by.size(), by) == 0) mine.push_back(l);
        if (mine.size() > expect.size()) mine.resize(expect.size());
        EXPECT_EQ(mine, expect);
        // The close button first; the tabs and entries after it.
        const std::vector<CInstance*> own = ButtonsOf(w);
        ASSERT_EQ(own.size(), p.buttons);
        EXPECT_EQ(own[0]->x, 349);
        EXPECT_EQ(own[0]->y, 39);
        const int step = Click(360, 50);
        EXPECT_EQ(Count(SoundsAt(step), "play snd_correct"), 1);
        EXPECT_TRUE(All(R::obj_editor_window).empty());
        EXPECT_EQ(All(R::obj_button).size(), 15u);
    }
}

TEST_F(EditorTest, TheFixedButtonClicksLikeAButtonAndDrawsAtItsOwnPosition) {
    Level();
    rig.MovePointer(50, 150);
    Open();
    ToStep(2);
    SetView(400, 0);
    CInstance* owner = rig.Create(R::obj_editor_window, 0, 0);
    CInstance* b = rig.Create(R::obj_button_fixed, 100, 100);
    EXPECT_EQ(rig.Num(b, "image"), -1) << "the button's Create";
    rig.Set(b, "notifyto", owner->id);
    rig.Set(b, "notify", kit::Value("GO"));
    rig.Set(b, "image", R::spr_editor_top_icons);
    rig.LogCalls({"draw_sprite_ext"});
    // The pointer in view coordinates, as the controller keeps it: the button's end step is the
    // button's, so it lights and clicks where the view puts the pointer.
    const int step = Click(105, 105);
    EXPECT_EQ(Count(SoundsAt(step), "play snd_correct"), 1);
    EXPECT_EQ(Text(owner, "note"), "GO");
    std::vector<std::string> drawn;
    for (const std::string& l : LinesAt(step, "call draw_sprite_ext("))
        if (l.find(") obj_button_fixed") != std::string::npos) drawn.push_back(l);
    // No view offset and no icon.
    EXPECT_EQ(drawn, std::vector<std::string>{"call draw_sprite_ext(" + std::to_string(R::spr_button) +
                                              ", 1, 100, 100, 1, 1, 0, 1.67772e+07, 0.7) obj_button_fixed"});
}

}  // namespace
