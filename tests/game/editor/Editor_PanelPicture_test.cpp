// The section panel with 16 sections and a typed name, and the modifier panel's text tab with a
// message wrapped over three lines, drawn on the offscreen OpenGL device and kept as pictures for a
// person to judge. Coarse checks: the text's pixels are found by comparing with the same view
// whose text is blank.
#include <algorithm>

#include "EditorShot.h"

namespace ZK_UNITY_ID {

using editortest::EditorPicture;
using editortest::Keep;
using editortest::Shot;
using editortest::Take;

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};
// The view pixels that differ between two pictures of the same size.
Box Differing(const Shot& a, const Shot& b) {
    Box box;
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 384; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class PanelPicture : public EditorPicture {
public:
    void OpenEditor() {
        Level();
        for (int i = 1; i <= 15; ++i) Script(qvl_Script_scr_level_add_section, kit::Value(("S" + std::to_string(i)).c_str()));
        OpenSettled();
    }
    // The pointer off every button and the window, then one more frame drawn.
    Shot Settled() {
        rig.MovePointer(370, 200);
        rig.Step(2);
        return Take();
    }
    CInstance* Reader(size_t i) const { return All(R::obj_keyreader).at(i); }
};

TEST_F(PanelPicture, TheSectionPanelCentresTheTypedNameInItsBox) {
    OpenEditor();
    Tool(9);
    rig.Type("cave2");
    rig.Step();
    ASSERT_EQ(Text(Reader(0), "words"), "CAVE2");
    const Shot typed = Settled();
    Keep(typed, "editor_section_panel.png");
    rig.Set(Reader(0), "words", kit::Value(" "));
    const Shot blank = Settled();
    const Box name = Differing(typed, blank);
    ASSERT_FALSE(name.Empty());
    // Inside the name box at (98, 63), 188 x 22, and centred on x 192.
    EXPECT_GE(name.left, 98);
    EXPECT_LE(name.right, 98 + 187);
    EXPECT_GE(name.top, 63);
    EXPECT_LE(name.bottom, 63 + 21);
    EXPECT_NEAR((name.left + name.right) / 2.0, 192, 2);
}

TEST_F(PanelPicture, TheMessagePreviewStartsAtTheMessageBoxsTextLine) {
    OpenEditor();
    Tool(6);
    Click(336, 50);
    rig.Type("a message long enough to wrap over three lines of the box below it, with a few more words to spare");
    rig.Step();
    CInstance* panel = All(R::obj_ewindow_modifier).at(0);
    const std::string preview = Text(panel, "message_preview");
    ASSERT_EQ(std::count(preview.begin(), preview.end(), '#'), 2) << preview;
    const Shot wrapped = Settled();
    Keep(wrapped, "editor_modifier_text_tab.png");
    rig.Set(panel, "message_preview", kit::Value(""));
    const Shot none = Settled();
    const Box text = Differing(wrapped, none);
    ASSERT_FALSE(text.Empty());
    // Three lines of the 16-pixel message font whose cells start at y 92 (the glyphs' art leaves a
    // few rows blank at the top of a cell), inside the message box at (13, 87), 292 x 94.
    EXPECT_GE(text.top, 92);
    EXPECT_LT(text.top, 92 + 4);
    EXPECT_GE(text.left, 19);
    EXPECT_GT(text.bottom, 92 + 32);
    EXPECT_LT(text.bottom, 92 + 48);
    EXPECT_LE(text.right, 13 + 291);
}

}  // namespace
