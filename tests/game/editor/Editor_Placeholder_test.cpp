// The placeholders on the recording device: their Create defaults, the main sprite with its
// offsets and mirroring under its unmirrored parts, the outline of a look without a sprite, and a
// modifier's text under the pointer (with the message box) or its icon otherwise.
#include "EditorRig.h"

namespace ZK_UNITY_ID {

using editortest::EditorTest;

class Placeholders : public EditorTest {
public:
    void SetUp() override {
        EditorTest::SetUp();
        Level();
        OpenSettled();
    }
    // The draw calls one instance's object made in the last step.
    std::vector<std::string> Drawn(const char* object) const {
        std::vector<std::string> out;
        const std::string by = std::string(") ") + object;
        for (const std::string& l : LinesAt(rig.StepNumber(), "call draw_"))
            if (l.size() > by.size() && l.compare(l.size() - by.size(), by.size(), by) == 0)
                out.push_back(l.substr(0, l.size() - by.size() + 1));
        return out;
    }
    static std::string Sprite(int s, const char* rest) { return "call draw_sprite_ext(" + std::to_string(s) + ", " + rest; }
};

TEST_F(Placeholders, CreateSetsTheLookDefaultsAndAModifiersTextComesFirst) {
    for (int object : {R::obj_editor_object, R::obj_editor_marker, R::obj_editor_modifier}) {
        CInstance* p = rig.Create(object, 32, 48);
        EXPECT_EQ(p->depth, object == R::obj_editor_object ? 8 : object == R::obj_editor_marker ? 7 : 6);
        for (const char* v : {"image_speed", "x_offset", "y_offset", "a_l"}) EXPECT_EQ(rig.Num(p, v), 0) << v;
        for (const char* v : {"x_direct", "y_direct"}) EXPECT_EQ(rig.Num(p, v), 1) << v;
        EXPECT_EQ(p->sprite_index, -1);
        if (object == R::obj_editor_modifier) { EXPECT_EQ(Text(p, "cc_text"), ""); }
        // The mask covers the cell and no other.
        EXPECT_EQ(builtin::Number("instance_position", {builtin::N(47), builtin::N(63), builtin::N(object)}), p->id);
        EXPECT_EQ(builtin::Number("instance_position", {builtin::N(48), builtin::N(63), builtin::N(object)}), -4);
    }
}

TEST_F(Placeholders, TheMainSpriteMirrorsAboutItsOriginAndThePartsKeepTheirOffsets) {
    rig.LogCalls({"draw_sprite_ext", "draw_rectangle", "draw_set_colour"});
    CInstance* p = rig.Create(R::obj_editor_object, 32, 48);
    rig.Set(p, "sprite_index", R::spr_button);
    rig.Set(p, "image_index", 2);
    rig.Set(p, "x_offset", 8);
    rig.Set(p, "y_offset", -4);
    rig.Set(p, "x_direct", -1);
    rig.Set(p, "image_alpha", 0.5);
    rig.Set(p, "a_l", 2);
    const double parts[2][5] = {{static_cast<double>(R::spr_button_m), 1, 16, 0, 0.8},
                                {static_cast<double>(R::spr_editor_top_icons), 14, -4, 12, 1}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 5; ++j) rig.Set(p, "a_s", parts[i][j], i * 32000 + j);
    // A third row past a_l is never drawn.
    rig.Set(p, "a_s", R::spr_button_l, 2 * 32000);
    rig.Step();
    EXPECT_EQ(Drawn("obj_editor_object"),
              (std::vector<std::string>{Sprite(R::spr_button, "2, 40, 44, -1, 1, 0, 1.67772e+07, 0.5)"),
                                        Sprite(R::spr_button_m, "1, 48, 48, 1, 1, 0, 1.67772e+07, 0.8)"),
                                        Sprite(R::spr_editor_top_icons, "14, 28, 60, 1, 1, 0, 1.67772e+07, 1)")}));
    // a_l 0: the main sprite alone, a_s never read.
    CInstance* plain = rig.Create(R::obj_editor_marker, 64, 48);
    rig.Set(plain, "sprite_index", R::spr_button);
    rig.Step();
    EXPECT_EQ(Drawn("obj_editor_marker"), std::vector<std::string>{Sprite(R::spr_button, "0, 64, 48, 1, 1, 0, 1.67772e+07, 1)")});
}

TEST_F(Placeholders, ALookWithoutASpriteShowsARedOutlineAndDrawsNoMissingSprite) {
    rig.LogCalls({"draw_sprite_ext", "draw_rectangle", "draw_set_colour", "draw_get_colour"});
    CInstance* p = rig.Create(R::obj_editor_object, 32, 48);
    rig.Set(p, "a_l", 1);
    rig.Set(p, "a_s", 99999, 0);   // a part naming no sprite is skipped
    for (int j = 1; j < 5; ++j) rig.Set(p, "a_s", 0, j);
    const size_t lines = rig.ConsoleLines().size();
    rig.Step();
    EXPECT_EQ(Drawn("obj_editor_object"),
              (std::vector<std::string>{"call draw_get_colour()", "call draw_set_colour(255)",
                                        "call draw_rectangle(32, 48, 47, 63, 1)", "call draw_set_colour(1.67772e+07)"}));
    EXPECT_EQ(rig.ConsoleLines().size(), lines);
}

TEST_F(Placeholders, AModifiersTextShowsUnderThePointerOnlyAndLeavesWhiteAtFullAlpha) {
    rig.LogCalls({"draw_sprite_ext", "draw_rectangle", "draw_set_colour", "draw_set_alpha", "draw_text", "draw_set_font"});
    CInstance* m = rig.Create(R::obj_editor_modifier, 160, 96);
    rig.Set(m, "sprite_index", R::spr_button);
    rig.Set(m, "cc_text", kit::Value("HI"));
    rig.Set(m, "cc_font", kit::GetGlobal(V::font));
    rig.Set(m, "image_blend", 16304216);
    // The icon in its blend colour.
    const std::string icon = Sprite(R::spr_button, "0, 160, 96, 1, 1, 0, 1.63042e+07, 1)");
    // Elsewhere: the icon.
    rig.Step();
    EXPECT_EQ(Drawn("obj_editor_modifier"), std::vector<std::string>{icon});
    // On its cell: the text in its colour, no box, then white.
    rig.MovePointer(170, 100);
    rig.Step();
    const std::string font = std::to_string(static_cast<int>(kit::GetGlobal(V::font).Real()));
    EXPECT_EQ(Drawn("obj_editor_modifier"),
              (std::vector<std::string>{"call draw_set_colour(1.63042e+07)", "call draw_set_font(" + font + ")",
                                        "call draw_text(160, 96, \"HI\")", "call draw_set_colour(1.67772e+07)"}));
    // A message: the half-dark box first, the alpha back to 1.
    const kit::Value messagefont = kit::GetGlobal(V::messagefont);
    ASSERT_TRUE(messagefont.IsNumber());
    ASSERT_NE(messagefont.Real(), kit::GetGlobal(V::font).Real());
    rig.Set(m, "cc_font", messagefont);
    rig.Step();
    const std::vector<std::string> drawn = Drawn("obj_editor_modifier");
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(drawn.begin(), drawn.begin() + 4),
              (std::vector<std::string>{"call draw_set_colour(0)", "call draw_set_alpha(0.5)",
                                        "call draw_rectangle(160, 96, 432, 176, 0)", "call draw_set_alpha(1)"}));
    EXPECT_EQ(drawn.back(), "call draw_set_colour(1.67772e+07)");
    // An empty text, or a window open, shows the icon under the pointer too.
    rig.Set(m, "cc_text", kit::Value(""));
    rig.Step();
    EXPECT_EQ(Drawn("obj_editor_modifier"), std::vector<std::string>{icon});
    rig.Set(m, "cc_text", kit::Value("HI"));
    rig.Create(R::obj_editor_window, 0, 0);
    rig.Step();
    EXPECT_EQ(Drawn("obj_editor_modifier"), std::vector<std::string>{icon});
}

}  // namespace
