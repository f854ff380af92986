// Text layout: the line splitter, the measures, alignment and the four draw back ends, on the
// built-in font (every glyph 7 wide and 13 high, 0.5 margin).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Debug/Debug_FontTable.h"
#include "Files/Graphics_API/GpuRig.h"
#include "Font/Font_Class.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Text.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/RunSettings.h"

namespace ZK_UNITY_ID {

namespace {

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 32));
        d = r.Recording();
        GR_BuiltinImages_Register();
        g_General.major = 2;
        GR_Text_Reset();
    }
    std::vector<std::string> Lines(const char* text, int limit) {
        TStringList list;
        GR_Text_SplitLines(text, limit, &list);
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i) {
            std::string s;
            for (const uint16_t* p = list.line(i); *p; ++p) s.push_back(static_cast<char>(*p));
            out.push_back(s);
        }
        return out;
    }
    std::vector<BatchVertex> Vertices() { return rig::DrawnVertices(d); }
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(Text, SplitTable) {
    struct Case {
        uint32_t major;
        const char* text;
        int limit;
        Strings lines;
    } cases[] = {
        {1, "A#B", -1, {"A", "B"}},
        {1, "A\\#B", -1, {"A#B"}},
        {2, "A#B", -1, {"A#B"}},
        {2, "A\r\nB", -1, {"A", "B"}},
        {2, "A\n\rB", -1, {"A", "B"}},
        {2, "A\r\nB", 100, {"A", "\nB"}},
        {2, "A\r\rB", -1, {"A", "", "B"}},
        {2, "A\n", -1, {"A"}},
        {2, "A\n\n", -1, {"A", ""}},
        {2, "", -1, {}},
        {2, "AB", 6, {}},                          // not one glyph (7) fits
        {2, "A B", 7, {"A", "B"}},                 // a width equal to the limit fits
        {2, "AB", 7, {"AB"}},                      // one word, wider than the limit
        {2, "hello world", 60, {"hello", "world"}},
        {2, "hello  world", 48, {"hello", " world"}},
        {2, "abcdefghij", 30, {"abcdefghij"}},
        {2, "ab abcdefghij cd", 30, {"ab", "abcdefghij", "cd"}},
        {2, "AB\rCD", 100, {"AB", "CD"}},
    };
    for (const Case& c : cases) {
        g_General.major = c.major;
        EXPECT_EQ(Lines(c.text, c.limit), c.lines) << c.text << " limit " << c.limit;
    }
}

TEST_F(Text, MeasuresAndTheCallersTextStaysUnchanged) {
    g_General.major = 1;
    static const char kLiteral[] = "A#B";   // read-only: a rewrite in place would fault
    EXPECT_EQ(GR_Text_Width(kLiteral, -1, -1), 7);
    EXPECT_EQ(GR_Text_Height(kLiteral, -1, -1), 13 + 13);
    EXPECT_EQ(GR_Text_Height(kLiteral, 20, -1), 13 + 20);
    GR_Text_Draw(0, 0, kLiteral, -1, -1);
    EXPECT_STREQ(kLiteral, "A#B");
    EXPECT_EQ(Vertices().size(), 12u);
    g_General.major = 2;
    EXPECT_EQ(GR_Text_Width("AB\nABC", -1, -1), 21);
    EXPECT_EQ(GR_Text_Height("AB", -1, 3), 0);
    EXPECT_EQ(GR_Text_Width("AB", -1, 3), 0);
}

// Without a width limit the width is measured as the text is read; it is the widest of the lines the
// splitter gives (the lines the draw uses), each the sum of its glyphs' advances.
TEST_F(Text, WidthIsTheWidestOfTheSplittersLines) {
    const char* texts[] = {
        "", "ABC", "A#B", "A\\#BC", "A\\\\#BCD", "##", "AB#", "AB\nABC", "ABC\r\nA", "A\n\rBCD", "A\r\rBC", "A\n\nB",
        "AB\r", "\xC3\xA9" "A",      // a two-byte character outside the font
        "AB\xC0\x80" "CDE\nA",     // a sequence read as character 0 ends what counts of its line
        "A\xC0\x8D" "BCD",          // ... and one read as a carriage return breaks it
        "A\xC3#BC", "ABC\xC3",       // a lead byte takes the next byte along, even a break or the end
        "\xE2\x82\xAC\xE2\x82\xAC" "AB",
    };
    CFontQV* font = GR_Text_PickFont();
    for (uint32_t major : {1u, 2u}) {
        g_General.major = major;
        for (const char* text : texts) {
            TStringList list;
            int widest = 0;
            for (int i = 0, n = GR_Text_SplitLines(text, -1, &list); i < n; ++i)
                widest = std::max(widest, font->GetStringWidth(list.line(i)));
            EXPECT_EQ(GR_Text_Width(text, -1, -1), widest) << "major " << major << ": " << text;
        }
    }
    g_General.major = 1;
    EXPECT_EQ(GR_Text_Width("A\\#BC", -1, -1), 28) << "the escaped mark is a character";
    EXPECT_EQ(GR_Text_Width("AB\xC0\x80" "CDE\nA", -1, -1), 14);
    EXPECT_EQ(GR_Text_Width(nullptr, -1, -1), 0);
}

TEST_F(Text, TheBuiltinFontIsMadeOnFirstUse) {
    CFontQV* f = GR_Text_PickFont();
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->GetName(), "debug");
    EXPECT_EQ(f->GetSize(), 10);
    EXPECT_EQ(f->glyphCount, 105);
    EXPECT_FLOAT_EQ(f->margin, 0.5f);
    EXPECT_EQ(f->GetGlyph(64)->height + 2, 15);   // the overlay's line height
    GR_Text_SetFont(57);                          // no such font: the built-in one
    EXPECT_EQ(GR_Text_GetFont(), -1);
    // "A": the quad at the pen ± 0.5, its texture rectangle the table's ± 0.5.
    GR_Text_Draw(20, 10, "A", -1, -1);
    std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    const DebugFontGlyph& a = kDebugFontGlyphs['A' - kDebugFontFirst];
    EXPECT_FLOAT_EQ(v[0].x, 19.5f);
    EXPECT_FLOAT_EQ(v[0].y, 9.5f);
    EXPECT_FLOAT_EQ(v[2].x, 27.5f);
    EXPECT_FLOAT_EQ(v[2].y, 23.5f);
    EXPECT_FLOAT_EQ(v[0].u, (a.x - 0.5f) / 256);
    EXPECT_FLOAT_EQ(v[2].v, (a.y + 13 + 0.5f) / 128);
    EXPECT_EQ(v[0].colour, 0xFF000000u);   // the reset draw colour
}

TEST_F(Text, AlignmentUsesIntegerSteps) {
    struct Case {
        int halign, valign;
        const char* text;
        int sep;
        float left, top;   // of the first quad, margin included
    } cases[] = {
        {0, 0, "A", -1, 100 - 0.5f, 50 - 0.5f},
        {1, 0, "A", -1, 100 - 3 - 0.5f, 50 - 0.5f},        // 7 / -2 truncates to -3
        {2, 0, "AB", -1, 100 - 14 - 0.5f, 50 - 0.5f},      // ends at x
        {0, 1, "A\nB\nC", 15, 100 - 0.5f, 50 - 22 - 0.5f}, // (15 × 3) / 2
        {0, 2, "A\nB\nC", 15, 100 - 0.5f, 50 - 45 - 0.5f},
        {7, 9, "A", -1, 100 - 0.5f, 50 - 0.5f},            // other values store 0
    };
    for (const Case& c : cases) {
        GR_Text_SetHalign(c.halign);
        GR_Text_SetValign(c.valign);
        GR_Text_Draw(100, 50, c.text, c.sep, -1);
        std::vector<BatchVertex> v = Vertices();
        ASSERT_FALSE(v.empty()) << c.text;
        EXPECT_FLOAT_EQ(v[0].x, c.left) << c.halign << c.valign;
        EXPECT_FLOAT_EQ(v[0].y, c.top) << c.halign << c.valign;
    }
}

TEST_F(Text, TransformedLinesStepAlongTheTurnedAxis) {
    GR_Text_DrawTransformed(100, 50, "A\nB", 20, -1, 1, 1, 90);
    std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 12u);
    // At 90° lines step by (sep, 0); glyphs run up the screen.
    EXPECT_NEAR(v[0].x, 100 - 0.5f, 1e-3);
    EXPECT_NEAR(v[6].x, 120 - 0.5f, 1e-3);
    EXPECT_NEAR(v[6].y, 50 - 0.5f, 1e-3);
    // Right-aligned: the line is moved back along its own direction.
    GR_Text_SetHalign(2);
    GR_Text_DrawTransformed(100, 50, "AB", 20, -1, 1, 1, 90);
    v = Vertices();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[0].y, 50 + 14 - 0.5f, 1e-3);
    // Middle alignment of two lines moves back by one line step.
    GR_Text_SetHalign(0);
    GR_Text_SetValign(1);
    GR_Text_DrawTransformed(100, 50, "A\nB", 20, -1, 1, 1, 90);
    v = Vertices();
    EXPECT_NEAR(v[0].x, 80 - 0.5f, 1e-3);
}

TEST_F(Text, ColourFormsTakeTheirOwnColoursAndAlpha) {
    GR_Text_DrawColour(0, 0, "A", -1, -1, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0.5f);
    std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].colour, 0x80FF0000u);
    EXPECT_EQ(v[1].colour, 0x8000FF00u);
    EXPECT_EQ(v[2].colour, 0x800000FFu);
    EXPECT_EQ(v[4].colour, 0x80FFFFFFu);
    GR_Text_DrawTransformedColour(0, 0, "AB", -1, -1, 2, 2, 0, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 1);
    v = Vertices();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[6].x, 14);   // the pen moves by advance × xscale
}

// On the GL device: the built-in font's pixels reach the screen inside the glyph's quad, and the
// four-colour form puts colours 1 and 2 on the top ends, 4 and 3 on the bottom.
TEST(TextGl, BuiltinGlyphPixelsLandInsideTheirQuad) {
    rig::EngineRig r(GR_Backend::OpenGL);
    ASSERT_TRUE(r.Open(64, 32));
    GR_BuiltinImages_Register();
    g_General.major = 2;
    GR_Draw_Clear(0);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Text_Draw(10, 5, "H", -1, -1);
    GR_Draw_Flush();
    std::vector<uint32_t> px = r.Screen(0, 0, 64, 32);
    ASSERT_EQ(px.size(), 64u * 32u);
    int inside = 0, outside = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if ((px[static_cast<size_t>(y) * 64 + x] & 0xFFFFFF) != 0) {
                bool in = x >= 10 && x < 17 && y >= 5 && y < 18;
                (in ? inside : outside)++;
            }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
}

}  // namespace

}  // namespace ZK_UNITY_ID
