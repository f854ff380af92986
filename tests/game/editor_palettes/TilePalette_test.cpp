// The tile palette: a cell or a block dragged right and down on the sheet's viewport is handed to a
// tile cursor on the release, for the layer of the tab shown then; the arrows, Ctrl and the edge
// zones scroll within the sheet; the scroll outlives the window in the controller; the highlight is
// clipped to the viewport. The viewport maps pointer (px, py) to sheet pixel (px - 16 + x_offset,
// py - 66 + y_offset).
#include "EditorRig.h"

namespace ZK_UNITY_ID {

using editortest::EditorTest;

constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kCtrl = 17;

class TilePalette : public EditorTest {
public:
    void SetUp() override {
        EditorTest::SetUp();
        Level();
        OpenSettled();
    }
    CInstance* OpenTiles() {
        Tool(1);
        const std::vector<CInstance*> open = All(R::obj_ewindow_tile);
        return open.size() == 1 ? open[0] : nullptr;
    }
    // The pointer over sheet cell (c, r) of the viewport as it is scrolled now (no scroll: 0).
    static int Px(int c) { return 16 + 16 * c + 8; }
    static int Py(int r) { return 66 + 16 * r + 8; }
    void MoveTo(int px, int py) {
        rig.MovePointer(px, py);
        rig.Step();
    }
    // Press at one point, move to another, release there: answers the release's step.
    int Drag(int px, int py, int qx, int qy) {
        MoveTo(px, py);
        rig.PressButton(1);
        rig.Step();
        MoveTo(qx, qy);
        rig.ReleaseButton(1);
        rig.Step();
        return rig.StepNumber();
    }
    CInstance* OnlyCursor() const {
        const std::vector<CInstance*> c = rig.Instances(R::obj_editor_sticky);
        return c.size() == 1 ? c[0] : nullptr;
    }
    void ExpectBlock(CInstance* c, double tx, double ty, double w, double h, bool back) const {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(rig.Num(c, "mode"), 3);
        EXPECT_EQ(rig.Num(c, "tile_x"), tx);
        EXPECT_EQ(rig.Num(c, "tile_y"), ty);
        EXPECT_EQ(rig.Num(c, "mtt_x"), w);
        EXPECT_EQ(rig.Num(c, "mtt_y"), h);
        EXPECT_EQ(rig.Num(c, "tile_depth"), back ? 12 : 9);
        EXPECT_EQ(rig.Num(c, "current_map"), SubMap(back ? "TILES_BG" : "TILES"));
    }
    void DropCursor() {
        for (CInstance* c : rig.Instances(R::obj_editor_sticky)) kit::Call(B::instance_destroy, c, c);
        rig.Step();
    }
};

TEST_F(TilePalette, OpensWithTwoTabsAndItsViewportInsteadOfEntries) {
    CInstance* w = OpenTiles();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rig.Num(w, "image_index"), 5);
    EXPECT_EQ(rig.Num(w, "num_options"), 2);
    for (const auto& [name, value] : std::vector<std::pair<const char*, double>>{
             {"x_offset", 0}, {"y_offset", 0}, {"ontile", 0}, {"cell_x", 0}, {"cell_y", 0}, {"mtt_mode", 0},
             {"mtt_x", 1}, {"mtt_y", 1}, {"tab", 0}})
        EXPECT_EQ(rig.Num(w, name), value) << name;
    const std::vector<CInstance*> own = ButtonsOf(w);
    ASSERT_EQ(own.size(), 3u);
    const struct {
        const char* name;
        int x, frame;
    } tabs[] = {{"TILES", 301, 1}, {"BG TILES", 325, 0}};
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(own[k + 1]->x, tabs[k].x);
        EXPECT_EQ(own[k + 1]->y, 39);
        EXPECT_EQ(Text(own[k + 1], "notify"), tabs[k].name);
        EXPECT_EQ(rig.Num(own[k + 1], "image"), R::spr_editor_music_icons);
        EXPECT_EQ(rig.Num(own[k + 1], "frame"), tabs[k].frame);
    }
    // Its end step runs after the controller's, so it reads the pointer of the same step.
    EXPECT_GT(R::obj_ewindow_tile, R::obj_editor);
}

TEST_F(TilePalette, AReleaseOverTheSheetHandsTheCellOrTheDraggedBlockToATileCursor) {
    struct Case {
        const char* name;
        int px, py, qx, qy;   // press, release
        double tx, ty, w, h;
    };
    const Case cases[] = {
        {"a drag right over three cells", Px(2), Py(3), Px(4), Py(3), 32, 48, 3, 1},
        {"a drag right and down", Px(2), Py(3), Px(5), Py(5), 32, 48, 4, 3},
        {"a drag left and up keeps one cell", Px(2), Py(3), Px(0), Py(1), 32, 48, 1, 1},
        {"a press on a tab button, released over the sheet", 312, 50, Px(2), Py(3), 32, 48, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CInstance* w = OpenTiles();
        ASSERT_NE(w, nullptr);
        const int at = Drag(k.px, k.py, k.qx, k.qy);
        EXPECT_EQ(SoundsAt(at), std::vector<std::string>{"play snd_correct"}) << "the hand-over's, no tab click";
        EXPECT_TRUE(All(R::obj_editor_window).empty());
        ExpectBlock(OnlyCursor(), k.tx, k.ty, k.w, k.h, false);
        DropCursor();
    }
    // A drag that leaves the viewport (not into an edge zone) and comes back starts anew.
    ASSERT_NE(OpenTiles(), nullptr);
    MoveTo(Px(2), Py(3));
    rig.PressButton(1);
    rig.Step();
    MoveTo(Px(6), Py(5));
    MoveTo(200, 204);
    MoveTo(Px(4), Py(3));
    rig.ReleaseButton(1);
    rig.Step();
    ExpectBlock(OnlyCursor(), 64, 48, 1, 1, false);
}

TEST_F(TilePalette, ArrowsCtrlAndTheEdgeZonesScrollWithinTheSheet) {
    CInstance* w = OpenTiles();
    ASSERT_NE(w, nullptr);
    MoveTo(200, 204);   // below the viewport, above the lower zone
    rig.Set(w, "x_offset", 3);
    rig.Press(kKeyLeft);
    rig.Step();
    rig.Release(kKeyLeft);
    EXPECT_EQ(rig.Num(w, "x_offset"), 0) << "clamped, not -2";
    rig.Set(w, "x_offset", 460);
    rig.Press(kCtrl);
    rig.Press(kKeyRight);
    rig.Step();
    EXPECT_EQ(rig.Num(w, "x_offset"), 464);
    rig.Release(kKeyRight);
    rig.Press(kKeyUp);
    rig.Set(w, "y_offset", 100);
    rig.Step();
    EXPECT_EQ(rig.Num(w, "y_offset"), 85) << "15 with Ctrl";
    rig.Release(kKeyUp);
    rig.Release(kCtrl);
    rig.Step();
    // The edge zones wait until the pointer has been over the sheet once.
    MoveTo(200, 34);
    MoveTo(200, 34);
    EXPECT_EQ(rig.Num(w, "y_offset"), 85);
    EXPECT_EQ(rig.Num(w, "ontile"), 0);
    MoveTo(Px(3), Py(3));
    EXPECT_EQ(rig.Num(w, "ontile"), 1);
    MoveTo(200, 34);
    EXPECT_EQ(rig.Num(w, "y_offset"), 80);
    MoveTo(200, 34);
    EXPECT_EQ(rig.Num(w, "y_offset"), 75);
    // The scroll outlives the window while the editor stays.
    Click(360, 50);   // CLOSE
    EXPECT_EQ(rig.Num(Ed(), "t_x"), 464);
    EXPECT_EQ(rig.Num(Ed(), "t_y"), 75);
    w = OpenTiles();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rig.Num(w, "x_offset"), 464);
    EXPECT_EQ(rig.Num(w, "y_offset"), 75);
    EXPECT_EQ(rig.Num(w, "ontile"), 0);
    // A new editor (a section switch restarts the room) starts at the sheet's corner.
    Open();
    ToStep(2);
    w = OpenTiles();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rig.Num(w, "x_offset"), 0);
    EXPECT_EQ(rig.Num(w, "y_offset"), 0);
}

TEST_F(TilePalette, TheBackgroundTabChangesTheLayerAndTheTitleOnly) {
    CInstance* w = OpenTiles();
    ASSERT_NE(w, nullptr);
    rig.Set(w, "x_offset", 32);
    Click(336, 50);   // BG TILES
    EXPECT_EQ(rig.Num(w, "tab"), 1);
    EXPECT_EQ(Text(w, "text"), "BACKGROUND TILES");
    EXPECT_EQ(rig.Num(w, "x_offset"), 32);
    int at = Drag(Px(1), Py(0), Px(2), Py(1));
    EXPECT_EQ(Count(SoundsAt(at), "play snd_correct"), 1);
    ExpectBlock(OnlyCursor(), 48, 0, 2, 2, true);
    DropCursor();
    // And back: the tab at the release decides.
    w = OpenTiles();
    ASSERT_NE(w, nullptr);
    Click(336, 50);
    Click(312, 50);
    EXPECT_EQ(Text(w, "text"), "TILES");
    at = Drag(Px(0), Py(0), Px(0), Py(0));
    ExpectBlock(OnlyCursor(), 32, 0, 1, 1, false);
}

// With the palette's end step after the controller's, the cell of a release is the pointer's of the
// same step even when the pointer jumps onto the viewport's edge in that step: always on the sheet.
TEST_F(TilePalette, AReleaseOnTheViewportsEdgeAfterAJumpStaysOnTheSheet) {
    struct Edge {
        const char* name;
        int px, py;
        double xo, yo, tx, ty;
    };
    const Edge edges[] = {{"left", 17, 120, 0, 0, 0, 48},      {"right", 367, 120, 464, 376, 800, 416},
                          {"top", 200, 67, 0, 0, 176, 0},      {"bottom", 200, 201, 464, 376, 640, 496},
                          {"bottom right", 367, 201, 464, 376, 800, 496}};
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        CInstance* w = OpenTiles();
        ASSERT_NE(w, nullptr);
        // Pressed outside the viewport: the release hands over the cell under the pointer.
        MoveTo(200, 204);
        rig.Set(w, "x_offset", e.xo);
        rig.Set(w, "y_offset", e.yo);
        rig.PressButton(1);
        rig.Step();
        rig.ReleaseButton(1);
        rig.MovePointer(e.px, e.py);
        rig.Step();
        CInstance* c = OnlyCursor();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(rig.Num(c, "tile_x"), e.tx);
        EXPECT_EQ(rig.Num(c, "tile_y"), e.ty);
        EXPECT_LE(rig.Num(c, "tile_x") / 16, 50);
        EXPECT_LE(rig.Num(c, "tile_y") / 16, 31);
        DropCursor();
    }
}

TEST_F(TilePalette, DrawsTheSheetAtItsScrollAndTheSelectionClippedToTheViewport) {
    CInstance* w = OpenTiles();
    ASSERT_NE(w, nullptr);
    rig.Set(w, "x_offset", 5);
    rig.Set(w, "y_offset", 21);
    rig.LogCalls({"draw_background_part", "draw_rectangle", "draw_set_colour", "draw_set_alpha"});
    const auto drawn = [&] {
        std::vector<std::string> out;
        for (const std::string& l : LinesAt(rig.StepNumber(), "call draw_"))
            if (l.find(") obj_ewindow_tile") != std::string::npos) out.push_back(l.substr(0, l.find(") obj_ewindow_tile") + 1));
        return out;
    };
    const std::string sheet = "call draw_background_part(" + std::to_string(R::bg_tiles) + ", 5, 21, 352, 136, 16, 66)";
    // Pointer outside the viewport: the sheet, no highlight.
    MoveTo(200, 204);
    EXPECT_EQ(drawn(), std::vector<std::string>{sheet});
    // Over the viewport's top-left corner: the hovered first cell (0, 16) starts 5 left of and 5
    // above the viewport; a 3 x 2 drag from it.
    MoveTo(18, 68);
    rig.PressButton(1);
    rig.Step();
    MoveTo(18 + 32, 68 + 16);
    EXPECT_EQ(rig.Num(w, "cell_x"), 0);
    EXPECT_EQ(rig.Num(w, "cell_y"), 16);
    EXPECT_EQ(rig.Num(w, "mtt_x"), 3);
    EXPECT_EQ(rig.Num(w, "mtt_y"), 2);
    EXPECT_EQ(drawn(), (std::vector<std::string>{sheet, "call draw_set_colour(32768)", "call draw_set_alpha(0.4)",
                                                 "call draw_rectangle(16, 66, 58, 92, 0)", "call draw_set_alpha(1)"}));
    rig.ReleaseButton(1);
    rig.MovePointer(200, 204);
    rig.Step();
}

}  // namespace
