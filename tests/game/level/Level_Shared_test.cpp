// The scripts many objects share, each over a table of cases.
#include <algorithm>
#include <string>

#include "LevelBuild.h"

using builtin::N;
using builtin::S;

namespace ZK_UNITY_ID {

using SharedTest = leveltest::BuildTest;

// Reads a result as text. A non-string comes back as a marker that no case expects, so a result of
// the wrong kind fails the comparison with a readable message.
std::string Text(const kit::Value& v) { return v.IsString() ? v.Text() : "(not a string)"; }

TEST_F(SharedTest, OutsideViewNeedsMoreThanSixteenPixelsOfClearance) {
    // A 16 x 16 box (spr_square, origin at its corner) against a view at (320, 160), 384 x 216.
    CInstance* box = rig.Create(R::obj_solid, 0, 0);
    // The view values are written at array index 0, so only view 0 is set up for the script to
    // read.
    rig.Set(box, "view_xview", kit::Value(320), 0);
    rig.Set(box, "view_yview", kit::Value(160), 0);
    rig.Set(box, "view_wview", kit::Value(384), 0);
    rig.Set(box, "view_hview", kit::Value(216), 0);
    struct Case {
        const char* side;
        double x, y;
        int outside;
    };
    // The box's right pixel is x + 15. On the left, x = 320 - 16 - 15 = 289 puts that pixel at
    // 304, which is 16 px short of the view's 320 and still counts as inside; x = 288 leaves 17 px
    // and counts as outside. The view's right edge is 320 + 384 = 704, so x = 720 is 16 px off and
    // 721 is outside. Top and bottom work the same way against 160 and 160 + 216 = 376.
    const Case cases[] = {
        {"left, right edge exactly 16 px off", 320 - 16 - 15, 200, 0}, {"left, one more", 320 - 17 - 15, 200, 1},
        {"right, left edge exactly 16 px off", 320 + 384 + 16, 200, 0}, {"right, one more", 320 + 384 + 17, 200, 1},
        {"top, bottom edge exactly 16 px off", 400, 160 - 16 - 15, 0}, {"top, one more", 400, 160 - 17 - 15, 1},
        {"bottom, top edge exactly 16 px off", 400, 160 + 216 + 16, 0}, {"bottom, one more", 400, 160 + 216 + 17, 1},
        {"inside", 400, 200, 0}};
    // One box is moved through every case and passed as both self and other, so only x and y
    // change between calls.
    for (const Case& c : cases) {
        rig.Set(box, "x", kit::Value(c.x));
        rig.Set(box, "y", kit::Value(c.y));
        EXPECT_EQ(kit::CallScript(qvl_Script_outside_view, box, box).Real(), c.outside) << c.side;
    }
}

// Zeros go in front of the whole text of the number. "-42" has 3 characters, so width 5 adds two
// zeros before the sign and gives "00-42". A number longer than the width, such as 123456 at width
// 3, comes back whole.
TEST_F(SharedTest, AddZerosFillsTheFieldWithZeros) {
    struct Case {
        double number, width;
        const char* text;
    };
    const Case cases[] = {{42, 5, "00042"}, {1234, 7, "0001234"}, {-42, 5, "00-42"}, {123456, 3, "123456"}, {0, 7, "0000000"}};
    for (const Case& c : cases) EXPECT_EQ(Text(Script(qvl_Script_string_add_zeros, c.number, c.width)), c.text) << c.number;
}

TEST_F(SharedTest, MakeWidthBreaksBeforeAWordThatMakesItsLineTooWide) {
    // A font of 8 px per character, the space included.
    const double font = builtin::Number("font_add_sprite_ext",
                                        {N(R::spr_messagefont), S("!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"), N(0), N(0)});
    builtin::Number("draw_set_font", {N(font)});
    // Checks the 8 px font before the cases rely on it: "AB CD" is 5 characters, and 5 × 8 = 40.
    ASSERT_EQ(builtin::Number("string_width", {S("AB CD")}), 40);
    struct Case {
        kit::Value text;
        double width;
        const char* out;
    };
    // Each word is written with a trailing space, so "" and the non-string 7 both give " ". In "AB
    // CD EF GH" at width 64, "AB CD EF " is 9 × 8 = 72, which is over 64, so "#" goes before EF
    // and "EF GH " (48) starts the new line. A word wider than the line still gets "#", even when
    // it comes first. "AB CD " at 48 is exactly 48 and fits, because only a width greater than the
    // limit breaks.
    const Case cases[] = {{kit::Value(""), 64, " "},
                          {kit::Value(7), 64, " "},
                          {kit::Value("AB CD EF GH"), 64, "AB CD #EF GH "},
                          {kit::Value("ABCDEFGHIJ KL"), 64, "#ABCDEFGHIJ #KL "},
                          {kit::Value("A  B"), 64, "A  B "},
                          {kit::Value("AB CD"), 48, "AB CD "}};
    for (const Case& c : cases) EXPECT_EQ(Text(Script(qvl_Script_string_make_width, c.text, c.width)), c.out) << Text(c.text);
}

// The wrap as first written: the whole text built so far is measured for every word.
std::string WholeTextWrap(const std::string& text, double width) {
    // The added space ends the last word too. Runs of spaces yield empty words, so "A  B" splits
    // into "A", "" and "B" and is rebuilt with the same spacing.
    std::string rest = text + " ", out;
    for (size_t space = rest.find(' '); space != std::string::npos; space = rest.find(' ')) {
        const std::string word = rest.substr(0, space);
        rest.erase(0, space + 1);
        // The whole output so far plus the word is measured each time, so the work grows with the
        // text. When that is over the width, the word is taken after a "#" without being measured
        // again.
        std::string line = out + word + " ";
        if (builtin::Number("string_width", {S(line.c_str())}) > width) line = out + "#" + word + " ";
        out = line;
    }
    return out;
}

// Counts the occurrences of c; used to pin how many breaks a wrap put in.
size_t Count(const std::string& text, char c) { return static_cast<size_t>(std::count(text.begin(), text.end(), c)); }

TEST_F(SharedTest, MakeWidthGivesTheWholeTextWrapMeasuringOnlyTheOpenLine) {
    // The message font: 8 px a character, the space too, "#", CR and LF ending a measured line.
    builtin::Number("draw_set_font", {N(kit::GetGlobal(V::messagefont).Real())});
    ASSERT_EQ(builtin::Number("string_width", {S("ABC")}), 24);
    // At 280 px a line holds 35 characters of 8 px. seven is 7 four-letter words, 34 characters.
    // With its trailing space that is 35 × 8 = 280, which is not over the width, so no break. "
    // cdef" adds an eighth word and one "#".
    const std::string seven = "abcd efgh ijkl mnop qrst uvwx yzab", long40(40, 'w');
    // Word i of mixed has 1 + (i·7) mod 13 copies of letter i mod 26, so word lengths run from 1
    // to 13. big grows runs of q to 4,000 characters; where the size is 3 mod 97, a "#" replaces
    // the space, so the text already holds breaks.
    std::string mixed, big;
    for (int i = 0; i < 100; ++i) mixed += std::string(1 + (i * 7) % 13, static_cast<char>('a' + i % 26)) + " ";
    while (big.size() < 4000) big += std::string(1 + big.size() % 11, 'q') + (big.size() % 97 == 3 ? "#" : " ");
    struct Case {
        const char* name;
        std::string text;
        size_t breaks;   // "#" in the result, when the row pins it (npos: only the reference)
    };
    const size_t any = std::string::npos;
    // For the 40-letter row, the word plus its space is 41 × 8 = 328, so "#" goes first. Then
    // "ab", "cd" and "ef" each break as well, because the open line holding the 40 letters is
    // already too wide, which gives 4 breaks.
    const Case cases[] = {{"empty", "", 0},
                          {"seven four-letter words fit a line", seven, 0},
                          {"the eighth starts the next", seven + " cdef", 1},
                          {"a 40-letter word first, then a line a word", long40 + " ab cd ef", 4},
                          {"a break inside a word", "Hello#World and then some more words to go past the width of one line", any},
                          {"an escaped break inside a word", "a\\#b " + seven + " " + seven, any},
                          {"CR and LF inside words", "one\r\ntwo three\nfour " + seven + "\r" + seven, any},
                          {"runs of spaces", "ab   cd" + std::string(50, ' ') + "ef  " + seven, any},
                          {"100 words of mixed length", mixed, any},
                          {"4,000 characters", big, any}};
    for (const Case& c : cases) {
        const std::string got = Text(Script(qvl_Script_string_make_width, c.text.c_str(), 280));
        // Every row must match the reference, whose cost grows with the text measured so far.
        EXPECT_EQ(got, WholeTextWrap(c.text, 280)) << c.name;
        if (c.breaks != any) { EXPECT_EQ(Count(got, '#'), c.breaks) << c.name; }
    }
    // Even as the very first word, a word too wide for a line is preceded by "#".
    EXPECT_EQ(Text(Script(qvl_Script_string_make_width, (long40 + " ab").c_str(), 280)).front(), '#');
}

// The direction moves by at most step, the shorter way round. From 10 toward 350 it turns down
// through 0 to 5; from 350 toward 10 it turns up to 355. From 90 toward 92 it stops on 92 instead
// of going past, and a direction equal to the target stays put. The script answers 0 every time.
TEST_F(SharedTest, TurnTowardsDirectionStepsTheShorterWay) {
    struct Case {
        double direction, target, step, after;
    };
    const Case cases[] = {{10, 350, 5, 5}, {350, 10, 5, 355}, {90, 92, 5, 92}, {90, 40, 5, 85}, {90, 180, 5, 95}, {200, 200, 5, 200}};
    for (const Case& c : cases) {
        rig.Set(self, "direction", kit::Value(c.direction));
        EXPECT_EQ(Script(qvl_Script_turn_towards_direction, c.target, c.step).Real(), 0);
        EXPECT_NEAR(rig.Num(self, "direction"), c.after, 1e-9) << c.direction << " toward " << c.target;
    }
}

// Part 1 reads the number before the comma and part 0 the number after it. With no comma, part 0
// gives the whole number and part 1 gives 0. A sign and decimals are kept.
TEST_F(SharedTest, ExplodeReadsOneNumberOfAPair) {
    struct Case {
        const char* text;
        double part, number;
    };
    const Case cases[] = {{"12,7", 1, 12}, {"12,7", 0, 7}, {"5", 1, 0}, {"5", 0, 5}, {"-3.5,20", 1, -3.5}};
    for (const Case& c : cases) EXPECT_EQ(Script(qvl_Script_string_explode, c.text, c.part).Real(), c.number) << c.text << " " << c.part;
}

// Positions count from 1 and both ends are included. Positions below 1 read the first character
// again, so -1..2 gives a, a, a, b. Positions past the end give nothing, and a first position past
// the last gives "".
TEST_F(SharedTest, CopyImprovedTakesCharactersFirstThroughLast) {
    struct Case {
        double first, last;
        const char* out;
    };
    const Case cases[] = {{3, 1, ""}, {0, 1, "aa"}, {2, 9, "bc"}, {1, 3, "abc"}, {-1, 2, "aaab"}, {4, 6, ""}, {2, 2, "b"}};
    for (const Case& c : cases)
        EXPECT_EQ(Text(Script(qvl_Script_string_copy_improved, "abc", c.first, c.last)), c.out) << c.first << ".." << c.last;
    // Positions count characters, not bytes: in "TEXT:é!", é is the sixth character even though it
    // takes two bytes in UTF-8, so 6..7 gives "é!".
    EXPECT_EQ(Text(Script(qvl_Script_string_copy_improved, "TEXT:é!", 6, 7)), "é!");
}

}  // namespace
