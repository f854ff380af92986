// The scripts many objects share, each over a table of cases.
#include <string>

#include "LevelBuild.h"

using builtin::N;
using builtin::S;

namespace {

using SharedTest = leveltest::BuildTest;

std::string Text(const kit::Value& v) { return v.IsString() ? v.Text() : "(not a string)"; }

TEST_F(SharedTest, OutsideViewNeedsMoreThanSixteenPixelsOfClearance) {
    // A 16 x 16 box (spr_square, origin at its corner) against a view at (320, 160), 384 x 216.
    CInstance* box = rig.Create(R::obj_solid, 0, 0);
    rig.Set(box, "view_xview", kit::Value(320), 0);
    rig.Set(box, "view_yview", kit::Value(160), 0);
    rig.Set(box, "view_wview", kit::Value(384), 0);
    rig.Set(box, "view_hview", kit::Value(216), 0);
    struct Case {
        const char* side;
        double x, y;
        int outside;
    };
    const Case cases[] = {
        {"left, right edge exactly 16 px off", 320 - 16 - 15, 200, 0}, {"left, one more", 320 - 17 - 15, 200, 1},
        {"right, left edge exactly 16 px off", 320 + 384 + 16, 200, 0}, {"right, one more", 320 + 384 + 17, 200, 1},
        {"top, bottom edge exactly 16 px off", 400, 160 - 16 - 15, 0}, {"top, one more", 400, 160 - 17 - 15, 1},
        {"bottom, top edge exactly 16 px off", 400, 160 + 216 + 16, 0}, {"bottom, one more", 400, 160 + 216 + 17, 1},
        {"inside", 400, 200, 0}};
    for (const Case& c : cases) {
        rig.Set(box, "x", kit::Value(c.x));
        rig.Set(box, "y", kit::Value(c.y));
        EXPECT_EQ(kit::CallScript(qvl_Script_outside_view, box, box).Real(), c.outside) << c.side;
    }
}

TEST_F(SharedTest, AddZerosFillsTheFieldWithZeros) {
    struct Case {
        double number, width;
        const char* text;
    };
    const Case cases[] = {{42, 5, "00042"}, {1234, 7, "0001234"}, {-42, 5, "00-42"}, {123456, 3, "123456"}, {0, 7, "0000000"}};
    for (const Case& c : cases) EXPECT_EQ(Text(Script(qvl_Script_string_add_zeros, c.number, c.width)), c.text) << c.number;
}

TEST_F(SharedTest, MakeWidthBreaksBeforeEveryWordOnceTheTextIsTooWide) {
    // A font of 8 px per character, the space included.
    const double font = builtin::Number("font_add_sprite_ext",
                                        {N(R::spr_messagefont), S("!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"), N(0), N(0)});
    builtin::Number("draw_set_font", {N(font)});
    ASSERT_EQ(builtin::Number("string_width", {S("AB CD")}), 40);
    struct Case {
        kit::Value text;
        double width;
        const char* out;
    };
    const Case cases[] = {{kit::Value(""), 64, " "},
                          {kit::Value(7), 64, " "},
                          {kit::Value("AB CD EF GH"), 64, "AB CD #EF #GH "},
                          {kit::Value("ABCDEFGHIJ KL"), 64, "#ABCDEFGHIJ #KL "},
                          {kit::Value("A  B"), 64, "A  B "},
                          {kit::Value("AB CD"), 48, "AB CD "}};
    for (const Case& c : cases) EXPECT_EQ(Text(Script(qvl_Script_string_make_width, c.text, c.width)), c.out) << Text(c.text);
}

TEST_F(SharedTest, TurnTowardsDirectionStepsTheShorterWay) {
    struct Case {
        double direction, target, step, after;
    };
    const Case cases[] = {{10, 350, 5, 5}, {350, 10, 5, 355}, {90, 92, 5, 92}, {90, 40, 5, 85}, {90, 180, 5, 95}, {200, 200, 5, 200}};
    for (const Case& c : cases) {
        rig.Set(self, "direction", kit::Value(c.direction));
        EXPECT_EQ(Script(qvl_Script_turn_towards_direction, c.target, c.step).Real(), 0);
        EXPECT_NEAR(Num(self, "direction"), c.after, 1e-9) << c.direction << " toward " << c.target;
    }
}

TEST_F(SharedTest, ExplodeReadsOneNumberOfAPair) {
    struct Case {
        const char* text;
        double part, number;
    };
    const Case cases[] = {{"12,7", 1, 12}, {"12,7", 0, 7}, {"5", 1, 0}, {"5", 0, 5}, {"-3.5,20", 1, -3.5}};
    for (const Case& c : cases) EXPECT_EQ(Script(qvl_Script_string_explode, c.text, c.part).Real(), c.number) << c.text << " " << c.part;
}

TEST_F(SharedTest, CopyImprovedTakesCharactersFirstThroughLast) {
    struct Case {
        double first, last;
        const char* out;
    };
    const Case cases[] = {{3, 1, ""}, {0, 1, "aa"}, {2, 9, "bc"}, {1, 3, "abc"}, {-1, 2, "aaab"}, {4, 6, ""}, {2, 2, "b"}};
    for (const Case& c : cases)
        EXPECT_EQ(Text(Script(qvl_Script_string_copy_improved, "abc", c.first, c.last)), c.out) << c.first << ".." << c.last;
    EXPECT_EQ(Text(Script(qvl_Script_string_copy_improved, "TEXT:é!", 6, 7)), "é!");
}

}  // namespace
