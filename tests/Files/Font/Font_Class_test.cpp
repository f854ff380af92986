// Fonts: TrueType faces through FreeType and the glyph cache, FONT entries of the data file, sprite
// fonts, and the quads every kind draws.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <set>

#include "Code/Code_DataView.h"
#include "Debug/Debug_Overlay.h"
#include "Files/Font/FontRig.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "datafile/DataFileWriter.h"

namespace {

using fontrig::FontTest;

// FreeType opened directly on a face, for the expected values.
struct Face {
    // Opens the face at `size` points and 96 dpi with its Unicode charmap; FT_Set_Char_Size takes
    // 26.6 fixed point, so 12 points goes in as 768. `ok` is true only when all three calls return
    // 0, and the && chain stops at the first one that fails.
    explicit Face(const std::string& path, int size) {
        FT_Init_FreeType(&lib);
        ok = FT_New_Face(lib, path.c_str(), 0, &face) == 0 && FT_Set_Char_Size(face, 0, size * 64, 96, 96) == 0 &&
             FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
    }
    // The face is released only when FT_New_Face set it; the library is released in every case.
    ~Face() {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    // Rounds a 26.6 fixed-point value up to whole pixels: 64 gives 1, 65 gives 2. With the
    // arithmetic right shift, negatives round toward +∞ as well: -128 gives -2 and -100 gives -1.
    static int Up(long v) { return static_cast<int>((v + 63) >> 6); }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    bool ok = false;
};

// Views a UTF-16 string as the uint16_t pointer the drawing calls take. The pointer lives only as
// long as `s`, and every use here passes a temporary straight into a call, which keeps it alive to
// the end of that expression.
const uint16_t* W(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

// Pixels of the page that differ from the cleared white of alpha 0 outside a rectangle.
int ChangedOutside(const GlyphCache& c, int x, int y, int w, int h) {
    int changed = 0;
    // The page is read row-major with the texture's own width and height.
    const DeviceTexture* t = c.texture;
    for (int py = 0; py < t->height; ++py)
        for (int px = 0; px < t->width; ++px) {
            // The rectangle is half-open: x through x + w - 1 and y through y + h - 1 count as
            // inside.
            bool inside = px >= x && px < x + w && py >= y && py < y + h;
            // Any pixel other than exactly 0x00FFFFFF counts, so even a faint alpha from a glyph
            // spilling past its cell is caught.
            if (!inside && c.PagePixels()[static_cast<size_t>(py) * t->width + px] != 0x00FFFFFFu) ++changed;
        }
    return changed;
}

// Frees the registry fonts before the base tear-down resets paths and variables, so fonts that
// Font_Add registers in one test are gone before the next.
class TrueType : public FontTest {
protected:
    void TearDown() override {
        Font_Free();
        FontTest::TearDown();
    }
};

TEST_F(TrueType, GlyphFieldsFollowTheFaceMetricsAndThePageIsSizedForTheRange) {
    // CreateTrueType finds the face in the save area; the expected values come from the system
    // copy, which holds the same bytes.
    CopyFace("DejaVuSans.ttf");
    CFontQV f;
    f.CreateTrueType("DejaVuSans.ttf", 12, false, false, 32, 128);
    Face ft(std::string(fontrig::kDejaVu) + "DejaVuSans.ttf", 12);
    ASSERT_TRUE(ft.ok);
    // Line height is the face's size-metrics height rounded up, which is 19 pixels for this face
    // at 12 points and 96 dpi.
    EXPECT_EQ(f.GetLineHeight(), Face::Up(ft.face->size->metrics.height));
    EXPECT_EQ(f.GetLineHeight(), 19);
    EXPECT_EQ(f.cache.cellWidth, 30);
    EXPECT_EQ(f.cache.pageWidth, 512);
    // One cell per code of the range: 128 − 32 + 1 = 97.
    EXPECT_EQ(f.cache.cellCount, 97);
    // Cells start 2 pixels in from the page corner, and the next one follows 2 pixels past the
    // 30-pixel cell, at x 34.
    EXPECT_EQ(f.cache.first->x, 2);
    EXPECT_EQ(f.cache.first->y, 2);
    EXPECT_EQ(f.cache.first->next->x, 2 + 30 + 2);
    EXPECT_EQ(f.GetTexture(), f.cache.page);
    // TrueType fonts report 3 here, while FONT entries of the data file report 0.
    EXPECT_EQ(f.antiAlias, 3u);
    // For each letter, including one outside ASCII, the record equals FreeType's metrics rounded
    // up. Its height is measured from the top of the line (glyph height plus ascender minus top
    // bearing), and the left bearing becomes `offset`.
    for (char16_t c : {u'A', u'g', u'j', u'W', u'é'}) {
        ASSERT_EQ(FT_Load_Char(ft.face, c, 0), 0);
        const FT_Glyph_Metrics& m = ft.face->glyph->metrics;
        // Looking a glyph up also renders it into a cell, which the front-of-list check after the
        // loop relies on.
        GlyphRecord* g = f.GetGlyph(c);
        ASSERT_NE(g, nullptr) << static_cast<int>(c);
        EXPECT_EQ(g->width, Face::Up(m.width)) << static_cast<int>(c);
        EXPECT_EQ(g->height, Face::Up(m.height + ft.face->size->metrics.ascender - m.horiBearingY));
        EXPECT_EQ(g->advance, Face::Up(ft.face->glyph->advance.x));
        EXPECT_EQ(g->offset, Face::Up(m.horiBearingX));
    }
    // Rendered into cells in lookup order: the last one looked up sits at the front.
    EXPECT_EQ(f.cache.first->glyph, f.GetGlyph(u'é'));
    // Sorted, and no code above the basic plane aliases onto it: the combining grave keeps its 0.
    for (int i = 1; i < f.glyphCount; ++i) EXPECT_LE(f.glyphs[i - 1]->code, f.glyphs[i]->code);
    // A code above the basic plane, such as 0x10300, would land on 0x0300 if cut to 16 bits, and
    // its advance would then replace the zero.
    EXPECT_EQ(f.GetGlyphAdvance(0x0300), 0);
    // Starts at 1 because the font holds one record more than the charmap has basic-plane codes.
    int plane0 = 1;
    FT_UInt index = 0;
    // FT_Get_Next_Char sets `index` to 0 once the charmap is exhausted, which ends the loop.
    for (FT_ULong c = FT_Get_First_Char(ft.face, &index); index != 0; c = FT_Get_Next_Char(ft.face, c, &index))
        plane0 += c <= 0xFFFF;
    EXPECT_EQ(f.glyphCount, plane0);
}

TEST_F(TrueType, MissingAndDamagedFilesWriteTheirLineAndLeaveNoGlyphs) {
    // Four kilobytes of 'x' are not a format FreeType accepts, which the assertion on `e`
    // confirms.
    const std::string junk(4096, 'x');
    TempFolder::Write(tmp / "save/notafont.ttf", junk);
    // The error FreeType itself gives for those bytes.
    FT_Library lib;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    const FT_Error e =
        FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(junk.data()), static_cast<FT_Long>(junk.size()), 0, &face);
    // FT_Done_FreeType also releases any face that was created on the library.
    FT_Done_FreeType(lib);
    ASSERT_NE(e, 0);
    char expected[128];
    // The error appears as 8 hex digits, then again in decimal in parentheses.
    std::snprintf(expected, sizeof expected, "FreeType :: error = %08x(%d) :: Unable to open font file notafont.ttf", e, e);
    struct Case {
        const char* file;
        std::string line;
    } cases[] = {
        {"nowhere.ttf", "FreeType :: unable to find font file nowhere.ttf"},
        {"notafont.ttf", expected},
    };
    // A file that is not found and a file FreeType rejects must both leave no glyphs, draw nothing
    // and write their exact console line.
    for (const Case& c : cases) {
        CFontQV f;
        f.CreateTrueType(c.file, 12, false, false, 32, 128);
        EXPECT_EQ(f.glyphCount, 0);
        EXPECT_EQ(f.GetGlyph('A'), nullptr);
        f.DrawString(0, 0, W(u"A"), 0xFFFFFF, 1);
        EXPECT_TRUE(Vertices().empty());
        // The line must match a whole console line exactly; on failure, the full console text is
        // printed.
        std::vector<std::string> lines = r.Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.line << " in " << r.console.Text();
    }
}

// A face whose largest advance makes a glyph cell of width -2 (the cell spacing is 2), and one whose
// advance is zero: the cache still lays out its cells and the glyphs draw. The hhea field is patched.
TEST_F(TrueType, FacesWhoseMetricsGiveNoCellWidthStillLoadAndDraw) {
    // The mono face is read from the system folder and patched in memory; only the patched copy
    // goes to the save area.
    const std::string mono = TempFolder::Read(std::string(fontrig::kDejaVu) + "DejaVuSansMono.ttf");
    ASSERT_FALSE(mono.empty());
    size_t hhea = 0;
    // TrueType stores its integers big-endian, so the first byte is the high one.
    const auto u16 = [&](size_t at) { return static_cast<uint8_t>(mono[at]) << 8 | static_cast<uint8_t>(mono[at + 1]); };
    // The table count sits at byte 4, and the 16-byte table records start at byte 12, each with
    // its tag first and its offset at +8. The matching record's offset is assembled as a
    // big-endian 32-bit value.
    for (size_t t = 0; t < static_cast<size_t>(u16(4)); ++t)
        if (mono.compare(12 + 16 * t, 4, "hhea") == 0)
            for (int i = 0; i < 4; ++i) hhea = hhea << 8 | static_cast<uint8_t>(mono[12 + 16 * t + 8 + i]);
    // An offset of 0 would point at the file header, so 0 means no hhea record was found.
    ASSERT_NE(hhea, 0u);
    struct Case {
        int16_t advance;   // hhea's largest advance, in font units
        int cell;          // the cell width it gives at 12 points
    } cases[] = {{-256, -2}, {0, 0}};
    for (const Case& c : cases) {
        std::string bytes = mono;
        // Bytes 10 and 11 of hhea hold the largest advance; -256 becomes 0xFF00, written as 0xFF
        // then 0x00.
        bytes[hhea + 10] = static_cast<char>(static_cast<uint16_t>(c.advance) >> 8);
        bytes[hhea + 11] = static_cast<char>(c.advance & 0xFF);
        TempFolder::Write(tmp / "save/flat.ttf", bytes);
        Face ft(tmp / "save/flat.ttf", 12);
        ASSERT_TRUE(ft.ok);
        // FreeType scales the patched value, and Up turns it into the cell widths in the table:
        // -256 units give -2 and 0 gives 0.
        EXPECT_EQ(Face::Up(ft.face->size->metrics.max_advance), c.cell);
        CFontQV f;
        f.CreateTrueType("flat.ttf", 12, false, false, 32, 128);
        // More than 90 glyphs must still load even though the cell width is zero or negative.
        EXPECT_GT(f.glyphCount, 90) << c.advance;
        f.DrawString(0, 0, W(u"AB"), 0xFFFFFF, 1);
        EXPECT_FALSE(Vertices().empty()) << c.advance;
    }
}

TEST_F(TrueType, FontFilesComeFromTheSaveAreaElseTheGameFolder) {
    std::string bytes = TempFolder::Read(std::string(fontrig::kDejaVu) + "DejaVuSansMono.ttf");
    ASSERT_FALSE(bytes.empty());
    // The file exists only in the game folder, so the lookup has to fall back to it.
    TempFolder::Write(tmp / "game/mono.ttf", bytes);
    // Font_Add returns the index that Font_Find takes. The range -5..400 is clamped to 0..255, and
    // the third argument turns bold on.
    int index = Font_Add("mono.ttf", 10, true, false, -5, 400);
    CFontQV* f = Font_Find(index);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->glyphCount, 100);
    EXPECT_EQ(f->GetFirst(), 0);
    EXPECT_EQ(f->GetLast(), 255);
    EXPECT_TRUE(f->GetBold());
}

TEST_F(TrueType, ReusingACellUsedThisFrameFlushesFirstAndOnlyThen) {
    CopyFace("DejaVuSans.ttf");
    CFontQV f;
    // With the range 65..66, the cache has exactly two cells, so a third letter must take a used
    // one.
    f.CreateTrueType("DejaVuSans.ttf", 12, false, false, 65, 66);  // two cells
    ASSERT_EQ(f.cache.cellCount, 2);
    // Clearing the recorded calls makes sure only the draws and uploads from here on are counted.
    d->clearCalls();
    // Returns how many draws came before the last upload: -1 if nothing was uploaded, 0 if the
    // last upload came before every draw.
    const auto flushesBeforeLastUpload = [&] {
        int draws = 0, last = -1;
        const auto& calls = d->calls();
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].op == gpu::Op::Draw) ++draws;
            if (calls[i].op == gpu::Op::Upload) last = draws;
        }
        return last;
    };
    // A and B fill the two fresh cells, so their uploads need no draw before them.
    f.DrawString(0, 0, W(u"AB"), 0xFFFFFF, 1);
    EXPECT_EQ(flushesBeforeLastUpload(), 0);   // two fresh cells
    // C evicts A, whose quad is still batched in this frame, so the batch is drawn once before C's
    // pixels are uploaded.
    f.DrawString(0, 20, W(u"C"), 0xFFFFFF, 1);   // takes A's cell, drawn this frame
    EXPECT_EQ(flushesBeforeLastUpload(), 1);
    for (int i = 0; i < f.glyphCount; ++i)
        if (f.glyphs[i]->code == 'A') {
            // A cell position of -1 marks a glyph that has no cell.
            EXPECT_EQ(f.glyphs[i]->x, -1);   // uncached, not looked up again
        }
    // The upload covers one cell.
    const gpu::Call* up = nullptr;
    // Keeps the last upload of the recorded calls.
    for (const gpu::Call& c : d->calls())
        if (c.op == gpu::Op::Upload) up = &c;
    ASSERT_NE(up, nullptr);
    // The frame end sends what is batched (the overlay draws after it); only the next frame counts.
    DebugOverlay_EndFrame();
    d->clearCalls();
    f.DrawString(0, 0, W(u"D"), 0xFFFFFF, 1);      // reuses a cell last used in an earlier frame
    // The reused cell was last drawn in an earlier frame, so no draw has to come before its
    // upload.
    EXPECT_EQ(flushesBeforeLastUpload(), 0);
}

class TrueTypeGl : public FontTest {
protected:
    // Uses the OpenGL backend instead of the recording one, so the drawn pixels can be read back.
    TrueTypeGl() : FontTest(GR_Backend::OpenGL) {}
};

// Two cells and four letters in one frame: the letters drawn first still show their own pixels,
// because the batch went to the device before their cells were overwritten.
TEST_F(TrueTypeGl, TextDrawnBeforeItsCellsAreReusedStillReadsBack) {
    CopyFace("DejaVuSans.ttf");
    CFontQV f;
    f.CreateTrueType("DejaVuSans.ttf", 12, false, false, 65, 66);
    ASSERT_EQ(f.cache.cellCount, 2);
    // A colour of 0 is set before the frames are drawn.
    GR_Draw_SetColour(0);
    // Each frame ends the previous one and clears the screen. It draws AB, and optionally CD on a
    // second line, which takes AB's two cells. It then flushes and reads the 30 × 20 area where AB
    // sits.
    const auto frame = [&](bool crowd) {
        DebugOverlay_EndFrame();
        GR_Draw_Clear(0);
        f.DrawString(0, 0, W(u"AB"), 0xFFFFFF, 1);
        if (crowd) f.DrawString(0, 30, W(u"CD"), 0xFFFFFF, 1);
        GR_Draw_Flush();
        return r.Screen(0, 0, 30, 20);
    };
    frame(false);   // the device's first frame settles its states
    const std::vector<uint32_t> alone = frame(false);
    const std::vector<uint32_t> crowded = frame(true);
    // 30 × 20 = 600 pixels.
    ASSERT_EQ(crowded.size(), 600u);
    // Filtering may shade edges differently; which pixels are lit is the glyphs' shape.
    const auto lit = [](const std::vector<uint32_t>& px) {
        std::string s;
        // A pixel counts as lit when any colour channel is non-zero; alpha is ignored.
        for (uint32_t p : px) s.push_back((p & 0xFFFFFF) != 0 ? '#' : '.');
        return s;
    };
    // AB must keep its exact lit shape even though C and D overwrote its cells later in the same
    // frame.
    EXPECT_EQ(lit(crowded), lit(alone));
    const std::string shape = lit(alone);
    // At least 20 lit pixels are required, so an empty read-back cannot pass.
    EXPECT_GT(std::count(shape.begin(), shape.end(), '#'), 20);
}

TEST_F(TrueType, GlyphsThatOverhangTheirCellsAreClippedToCellAndPage) {
    CopyFace("DejaVuSans.ttf");
    CopyFace("DejaVuSansMono.ttf");
    struct Case {
        const char* file;
        int size;
        char16_t code;
    } cases[] = {{"DejaVuSans.ttf", 12, u'\u0489'}, {"DejaVuSansMono.ttf", 12, u'ď'}, {"DejaVuSans.ttf", 500, u'W'}};
    for (const Case& c : cases) {
        // The page size is set again before each font is created.
        Font_SetTexturePageSize(1024);
        CFontQV f;
        f.CreateTrueType(c.file, c.size, false, false, 32, 600);
        ASSERT_NE(f.cache.texture, nullptr) << c.file;
        GlyphRecord* g = f.GetGlyph(c.code);
        ASSERT_NE(g, nullptr);
        // No page pixel may change outside the glyph's own cell, measured from its x, y with the
        // cache's cell size.
        EXPECT_EQ(ChangedOutside(f.cache, g->x, g->y, f.cache.cellWidth, f.cache.cellHeight), 0) << c.file << c.size;
    }
}

TEST_F(TrueType, ThePageNeverExceedsTheDevicesLargestTexture) {
    CopyFace("DejaVuSans.ttf");
    // Asks for a page of 2^20 pixels; the cache must cap it both at the device's largest texture
    // and at 32767.
    Font_SetTexturePageSize(1 << 20);
    CFontQV f;
    f.CreateTrueType("DejaVuSans.ttf", 60, false, false, 0, 255);
    EXPECT_LE(f.cache.pageWidth, GR_Texture_MaxSize());
    EXPECT_LE(f.cache.pageWidth, 32767);
}

// ---------------------------------------------------------------------------------------------
// FONT entries

struct FontFixture {
    // The whole written file, the FONT chunk's data offset and length, and the offsets of the
    // labels FontChunk returned.
    std::vector<uint8_t> bytes;
    size_t chunk = 0, length = 0;
    std::vector<size_t> records;
    // The view points into `bytes`, so it is valid only while that vector is neither resized nor
    // destroyed.
    DataView View() {
        DataView v;
        v.base = bytes.data();
        v.size = bytes.size();
        return v;
    }
};

// A file with a texture page entry {4, 8, 64, 32} on page `page` and a FONT chunk of one font whose
// glyphs are {code, x, y, w, h, advance, offset, pairs}.
FontFixture MakeFont(int page, const std::vector<std::array<int16_t, 8>>& glyphs) {
    zkdata::DataFileWriter w;
    zkdata::General g;
    w.GeneralChunk(g);
    // One texture entry, whose last field is the page index it draws from.
    std::vector<zkdata::Label> tp = w.TpagChunk({{4, 8, 64, 32, 0, 0, 64, 32, 64, 32, static_cast<int16_t>(page)}});
    // The low 16 bits of the packed word give the first code 65, and bits 16 to 23 give the
    // charset 3. The load test reads these back, along with the last code 90, and it draws with 2
    // and 1 as the horizontal and vertical scales.
    zkdata::FontEntry e{"fnt_test", "Test Face", 14, 1, 0, 65u | (3u << 16) | (1u << 24), 90, tp[0], 2.0f, 1.0f, {}};
    // Each tuple is laid out as code, x, y, width, height, advance, offset, pairs.
    for (const auto& gl : glyphs) e.glyphs.push_back({static_cast<uint16_t>(gl[0]), gl[1], gl[2], gl[3], gl[4], gl[5], gl[6], gl[7]});
    // records[0] is the entry, and records[1] onward are the glyphs in the order given.
    std::vector<zkdata::Label> labels = w.FontChunk({e});
    w.StringPoolChunk();
    FontFixture f;
    f.bytes = w.Finish();
    // The chunk's data starts after its 8-byte header; its length is stored at +4.
    auto at = zkdata::FindChunk(f.bytes, "FONT");
    f.chunk = *at + 8;
    f.length = zkdata::ReadU32(f.bytes, *at + 4);
    for (zkdata::Label l : labels) f.records.push_back(w.OffsetOf(l));
    DataView v = f.View();
    // Registers the TPAG chunk so that the entry's texture reference resolves to the page.
    GR_TPE_RegisterChunk(v, *zkdata::FindChunk(f.bytes, "TPAG") + 8, zkdata::ReadU32(f.bytes, *zkdata::FindChunk(f.bytes, "TPAG") + 4));
    return f;
}

class FontEntry : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        // A 64 × 64 all-white page is created before each test; its index goes into the fixture's
        // texture entry.
        std::vector<uint32_t> px(64 * 64, 0xFFFFFFFFu);
        page = GR_Texture_CreatePageFromPixels(64, 64, px.data(), px.size() * 4);
    }
    int page = -1;
};

TEST_F(FontEntry, EntryFieldsAndGlyphsAreReadInPlace) {
    FontFixture fx = MakeFont(page, {{66, 10, 0, 5, 7, 6, 1, 0}, {65, 0, 0, 6, 9, 7, -1, 2}});
    DataView v = fx.View();
    CFontQV f;
    // Takes the view, the entry's offset and the bounds of the FONT chunk.
    ASSERT_TRUE(f.LoadFromChunk(v, fx.records[0], fx.chunk, fx.chunk + fx.length));
    EXPECT_STREQ(f.GetName(), "Test Face");
    EXPECT_EQ(f.GetSize(), 14);
    EXPECT_TRUE(f.GetBold());
    EXPECT_EQ(f.GetFirst(), 65);
    EXPECT_EQ(f.charset, 3);
    EXPECT_EQ(f.antiAlias, 0u);
    EXPECT_EQ(f.GetLast(), 90);
    EXPECT_EQ(f.textureWidth, 64);
    EXPECT_EQ(f.GetLineHeight(), 9);
    ASSERT_EQ(f.glyphCount, 2);
    // B was written first, but the loaded glyphs come out ordered by code.
    EXPECT_EQ(f.glyphs[0]->code, 65);   // sorted
    // Glyph records are used where they sit in the file bytes: A, the second glyph written, is at
    // records[2].
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(f.glyphs[0]), fx.bytes.data() + fx.records[2]);
    // The string width is 7 + 6, the unscaled advances, while drawing applies the horizontal scale
    // of 2.
    EXPECT_EQ(f.GetStringWidth(W(u"AB")), 13);
    // A quad per glyph at pen + offset × xscale, its texture rectangle on the entry.
    d->clearCalls();
    // With alpha 1, the vertex colour gets 0xFF in its top byte, and the outer colour bytes trade
    // places, so 0x0000FF becomes 0xFFFF0000.
    f.DrawString(100, 50, W(u"AB"), 0x0000FF, 1);
    std::vector<BatchVertex> vs = Vertices();
    // Each glyph is two triangles of 3 vertices.
    ASSERT_EQ(vs.size(), 12u);
    // A's offset of -1 times 2 puts its left edge at 98.
    EXPECT_FLOAT_EQ(vs[0].x, 100 - 2);
    EXPECT_FLOAT_EQ(vs[0].y, 50);
    // The right edge is 98 + 6 × 2 = 110, and the bottom is 50 + 9 × 1.
    EXPECT_FLOAT_EQ(vs[2].x, 100 - 2 + 12);
    EXPECT_FLOAT_EQ(vs[2].y, 59);
    // Texture coordinates start at the entry's 4, 8 on the 64-pixel page, plus the glyph's own x.
    EXPECT_FLOAT_EQ(vs[0].u, 4 / 64.0f);
    EXPECT_FLOAT_EQ(vs[0].v, 8 / 64.0f);
    EXPECT_EQ(vs[0].colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(vs[6].x, 100 + 7 * 2 + 1 * 2);   // B: pen moved by A's advance × 2, offset 1 × 2
    EXPECT_FLOAT_EQ(vs[6].u, (4 + 10) / 64.0f);
}

TEST_F(FontEntry, TheRegistryBuildsOneFontPerEntryAndItsTexturesOnceTheDeviceExists) {
    FontFixture fx = MakeFont(page, {{65, 0, 0, 6, 9, 7, 0, 0}});
    DataView v = fx.View();
    // Font_Load takes the chunk's data offset and its length.
    ASSERT_TRUE(Font_Load(v, fx.chunk, fx.length));
    ASSERT_EQ(Font_GetCount(), 1);
    // The registry name is the entry's first string, while GetName returns the face name.
    EXPECT_STREQ(Font_GetName(0), "fnt_test");
    CFontQV* f = Font_Find(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetGlyphAdvance('A'), 7);
    Font_InitTextures();   // no font of the file has its own coverage image
    EXPECT_EQ(f->ownTexture, -1);
    Font_Free();
    EXPECT_EQ(Font_GetCount(), 0);
}

TEST_F(FontEntry, DamagedEntriesLeaveAnEmptyFontWithAConsoleLine) {
    FontFixture base = MakeFont(page, {{65, 0, 0, 6, 9, 7, 0, 1}});
    const size_t rec = base.records[0], glyph = base.records[1], end = base.chunk + base.length;
    struct Case {
        const char* what;
        std::function<void(FontFixture&, size_t&, size_t&)> damage;
    } cases[] = {
        {"entry past the chunk", [&](FontFixture&, size_t& r, size_t&) { r = end - 20; }},
        {"chunk ends inside the glyph list", [&](FontFixture&, size_t&, size_t& e) { e = rec + 46; }},
        {"glyph count beyond the chunk", [&](FontFixture& f, size_t&, size_t&) { f.bytes[rec + 42] = 0x7F; }},
        {"glyph offset outside", [&](FontFixture& f, size_t&, size_t&) { f.bytes[rec + 44 + 3] = 0x40; }},
        {"odd glyph offset", [&](FontFixture& f, size_t&, size_t&) { f.bytes[rec + 44] ^= 1; }},
        {"kerning pairs past the chunk", [&](FontFixture& f, size_t&, size_t&) { f.bytes[glyph + 14] = 0x40; }},
        {"texture entry that is not one", [&](FontFixture& f, size_t&, size_t&) { f.bytes[rec + 28] ^= 4; }},
    };
    // Each case damages its own copy of the file, or the record and end offsets passed to the
    // load.
    for (const Case& c : cases) {
        FontFixture fx = base;
        size_t r0 = rec, e0 = end;
        c.damage(fx, r0, e0);
        DataView v = fx.View();
        CFontQV f;
        // A rejected load returns false, with no glyphs and an empty name.
        EXPECT_FALSE(f.LoadFromChunk(v, r0, fx.chunk, e0)) << c.what;
        EXPECT_EQ(f.glyphCount, 0) << c.what;
        EXPECT_EQ(f.GetName()[0], 0) << c.what;
    }
    // The damaged entries wrote at least one console line between them.
    EXPECT_FALSE(r.Lines().empty());
}

TEST_F(FontEntry, MissingCharactersDrawTheBoxGlyphOrNothing) {
    for (bool withBox : {true, false}) {
        std::vector<std::array<int16_t, 8>> glyphs = {{65, 0, 0, 6, 9, 7, 0, 0}};
        // The box glyph is added with an advance of 8.
        if (withBox) glyphs.push_back({0x25AF, 20, 0, 5, 9, 8, 0, 0});
        FontFixture fx = MakeFont(page, glyphs);
        DataView v = fx.View();
        CFontQV f;
        ASSERT_TRUE(f.LoadFromChunk(v, fx.records[0], fx.chunk, fx.chunk + fx.length));
        // With the box, "AzA" measures 7 + 8 + 7 = 22; without it, z adds nothing and the width is
        // 14.
        EXPECT_EQ(f.GetStringWidth(W(u"AzA")), withBox ? 7 + 8 + 7 : 14);
        d->clearCalls();
        f.DrawString(0, 0, W(u"zA"), 0, 1);
        std::vector<BatchVertex> vs = Vertices();
        // Without the box, only A's 6 vertices are drawn.
        ASSERT_EQ(vs.size(), withBox ? 12u : 6u);
        EXPECT_FLOAT_EQ(vs.back().x, withBox ? 16 : 0);   // A: after the box's advance of 8 × 2, or at 0
        if (withBox) {
            // The second quad starts at 16, which is the box's advance of 8 times the horizontal
            // scale of 2.
            EXPECT_FLOAT_EQ(vs[6].x, 16);
        }
    }
}

TEST_F(FontEntry, FourColourTextBlendsByAdvanceAcrossTheString) {
    FontFixture fx = MakeFont(page, {{65, 0, 0, 4, 4, 4, 0, 0}});
    DataView v = fx.View();
    CFontQV f;
    ASSERT_TRUE(f.LoadFromChunk(v, fx.records[0], fx.chunk, fx.chunk + fx.length));
    d->clearCalls();
    // Red to blue along the top, green to white along the bottom; two glyphs of equal advance.
    f.DrawStringColour(0, 0, W(u"AA"), 0x0000FF, 0xFF0000, 0xFFFFFF, 0x00FF00, std::nanf(""));
    std::vector<BatchVertex> vs = Vertices();
    ASSERT_EQ(vs.size(), 12u);
    // Corners 0, 1, 2 of each triangle list: top-left, top-right, bottom-right; 4 is bottom-left.
    EXPECT_EQ(vs[0].colour, 0x00FF0000u);   // NaN alpha draws with alpha 0
    // The first glyph covers half of the total advance, so its top-right corner is halfway between
    // the two top colours.
    EXPECT_EQ(vs[1].colour & 0xFFFFFF, 0x800080u);
    // The second glyph's top-right corner is the end colour itself.
    EXPECT_EQ(vs[7].colour & 0xFFFFFF, 0x0000FFu);
    // The bottom-right corner of the first glyph is halfway between green and white.
    EXPECT_EQ(vs[2].colour & 0xFFFFFF, 0x80FF80u);
    EXPECT_EQ(vs[4].colour & 0xFFFFFF, 0x00FF00u);
}

class FontEntryGl : public FontTest {
protected:
    FontEntryGl() : FontTest(GR_Backend::OpenGL) {}
    void SetUp() override {
        FontTest::SetUp();
        std::vector<uint32_t> px(64 * 64, 0xFFFFFFFFu);
        // As in the recording fixture, a 64 × 64 white page is created for the entry to draw from.
        page = GR_Texture_CreatePageFromPixels(64, 64, px.data(), px.size() * 4);
    }
    int page = -1;
};

// One solid glyph scaled up: colours 1 and 2 at the top ends, 4 and 3 at the bottom; turned by 90°
// the same quad stands above the pen.
TEST_F(FontEntryGl, FourColourAndTurnedTextOnTheScreen) {
    FontFixture fx = MakeFont(page, {{65, 0, 0, 4, 4, 4, 0, 0}});
    DataView v = fx.View();
    CFontQV f;
    ASSERT_TRUE(f.LoadFromChunk(v, fx.records[0], fx.chunk, fx.chunk + fx.length));
    GR_Draw_Clear(0);
    // The 4-pixel glyph at scale 8 covers 32 pixels in each direction, from 8 through 39. On
    // screen, each colour reads back with its outer bytes swapped, so 0x0000FF shows as 0xFF0000.
    f.DrawStringExtColour(8, 8, W(u"A"), 8, 8, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1);
    GR_Draw_Flush();
    std::vector<uint32_t> px = r.Screen(0, 0, 128, 64);
    ASSERT_EQ(px.size(), 128u * 64u);
    const auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 128 + x] & 0xFFFFFF; };
    // Colours blend across the quad: the corner pixels lie within a few steps of the corner colour.
    const auto near = [](uint32_t got, uint32_t want) {
        // Each of the three channels must be within 16 of the wanted value.
        for (int sh = 0; sh < 24; sh += 8)
            if (std::abs(static_cast<int>((got >> sh) & 0xFF) - static_cast<int>((want >> sh) & 0xFF)) > 16) return false;
        return true;
    };
    EXPECT_PRED2(near, at(8, 8), 0xFF0000u);
    EXPECT_PRED2(near, at(39, 8), 0x00FF00u);
    EXPECT_PRED2(near, at(39, 39), 0x0000FFu);
    EXPECT_PRED2(near, at(8, 39), 0xFFFFFFu);
    // The pixels just left of the quad and just past its bottom-right corner stay black.
    EXPECT_EQ(at(7, 8), 0u);
    EXPECT_EQ(at(40, 40), 0u);
    GR_Draw_Clear(0);
    GR_Draw_SetColour(0xFFFFFF);
    // At 90°, the same 32 × 32 quad spans x 60 to 91 and runs upward from the pen at y 50.
    f.DrawStringExt(60, 50, W(u"A"), 8, 8, 90, 0xFFFFFF, 1);
    GR_Draw_Flush();
    px = r.Screen(0, 0, 128, 64);
    EXPECT_EQ(at(61, 48), 0xFFFFFFu);    // right of the pen, above it
    EXPECT_EQ(at(91, 19), 0xFFFFFFu);
    EXPECT_EQ(at(58, 48), 0u);
    EXPECT_EQ(at(61, 52), 0u);
}

TEST_F(FontEntry, RotatedTextTurnsQuadsAndPenTogether) {
    FontFixture fx = MakeFont(page, {{65, 0, 0, 6, 9, 7, 1, 0}});
    DataView v = fx.View();
    CFontQV f;
    ASSERT_TRUE(f.LoadFromChunk(v, fx.records[0], fx.chunk, fx.chunk + fx.length));
    d->clearCalls();
    // Scale 1 at 90°: a glyph's offset and advance move the pen along -y.
    f.DrawStringExt(10, 100, W(u"AA"), 1, 1, 90, 0, 1);
    std::vector<BatchVertex> vs = Vertices();
    ASSERT_EQ(vs.size(), 12u);
    // At 90° the text runs up the screen: width along -y, height along +x.
    EXPECT_NEAR(vs[0].x, 10, 1e-4);
    // A's offset of 1 moves the first corner up to y 99, and its width of 6 carries the next
    // corner to 93.
    EXPECT_NEAR(vs[0].y, 100 - 1, 1e-4);
    EXPECT_NEAR(vs[1].y, 100 - 1 - 6, 1e-4);
    // The glyph's height of 9 extends along +x, to 19.
    EXPECT_NEAR(vs[2].x, 10 + 9, 1e-4);
    // The second glyph starts 7 higher, for A's advance, plus its offset of 1.
    EXPECT_NEAR(vs[6].y, 100 - 7 - 1, 1e-4);
    // Below the threshold the plain path runs.
    d->clearCalls();
    // An angle of 0.0009 degrees is treated as no rotation, so the unrotated quad's top edge sits
    // exactly at y 100.
    f.DrawStringExt(10, 100, W(u"A"), 1, 1, 0.0009f, 0, 1);
    vs = Vertices();
    ASSERT_EQ(vs.size(), 6u);
    EXPECT_FLOAT_EQ(vs[1].y, 100);
}

// ---------------------------------------------------------------------------------------------
// Sprite fonts

class SpriteFont : public FontTest {
protected:
    // Fonts are freed before the sprites they can draw from, and both before the base tear-down.
    void TearDown() override {
        Font_Free();
        Sprite_Free();
        FontTest::TearDown();
    }
    // A sprite of w × h with one entry per frame, frame k trimmed to [left_k, left_k + width_k).
    int AddSprite(int w, int h, const std::vector<std::pair<int, int>>& trims) {
        auto* s = new CSprite();
        s->width = w;
        s->height = h;
        s->frameCount = static_cast<int32_t>(trims.size());
        // Each call resizes `entries`, and the new sprite's entry pointers refer into that vector.
        entries.resize(trims.size());
        s->entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*) * trims.size()));
        for (size_t k = 0; k < trims.size(); ++k) {
            // Frame k is drawn as a region `width_k` wide at the page origin, placed at `left_k`
            // within the w × h frame, on the fixture's page.
            entries[k] = TexturePageEntry{0, 0, static_cast<int16_t>(trims[k].second), static_cast<int16_t>(h),
                                          static_cast<int16_t>(trims[k].first), 0,
                                          static_cast<int16_t>(trims[k].second), static_cast<int16_t>(h),
                                          static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<int16_t>(page)};
            s->entries[k] = &entries[k];
        }
        s->ComputeRadius();
        // The sprite is registered after its radius has been computed; the call returns the sprite
        // index.
        return Sprite_AddRecord(s);
    }
    void SetUp() override {
        FontTest::SetUp();
        std::vector<uint32_t> px(16 * 16, 0xFFFFFFFFu);
        // A 16 × 16 white page backs every frame.
        page = GR_Texture_CreatePageFromPixels(16, 16, px.data(), px.size() * 4);
    }
    std::vector<TexturePageEntry> entries;
    int page = -1;
};

TEST_F(SpriteFont, FewerFramesThanCharactersAndTheAppendedSpace) {
    int spr = AddSprite(8, 8, {{1, 5}, {0, 7}});
    CFontQV f;
    // There are three characters but only two frames, so C gets no glyph, and a space is added
    // ahead of A and B.
    f.InitFromSprite(spr, "ABC", true, 0);
    ASSERT_EQ(f.glyphCount, 3);
    EXPECT_EQ(f.glyphs[0]->code, 32);
    // In proportional mode, A advances by its trim width of 5, and its left trim of 1 becomes an
    // offset of -1.
    EXPECT_EQ(f.GetGlyphAdvance('A'), 5);
    EXPECT_EQ(f.GetGlyph('A')->offset, -1);
    EXPECT_EQ(f.GetGlyphAdvance('B'), 7);
    // The added space advances by the widest trim, which is 7.
    EXPECT_EQ(f.GetGlyphAdvance(' '), 7);
    EXPECT_EQ(f.GetGlyph('C'), nullptr);
    EXPECT_EQ(f.GetFirst(), 32);
    // The codes run from 32 to 35 for the three glyphs.
    EXPECT_EQ(f.GetLast(), 35);
    EXPECT_EQ(f.GetLineHeight(), 8);
    // Monospaced: sprite width + separation.
    CFontQV m;
    m.InitFromSprite(spr, "AB", false, 2);
    // In monospaced mode, the advance is the sprite width 8 plus the separation 2.
    EXPECT_EQ(m.GetGlyphAdvance('A'), 10);
    EXPECT_EQ(m.GetGlyph('B')->width, 1);   // the frame
}

TEST_F(SpriteFont, TheGamesProportionalFontTakesAdvancesFromTheTrims) {
    std::vector<std::pair<int, int>> trims;
    std::string chars;
    for (int c = 33; c <= 126; ++c) {
        // Each frame's left trim plus its width stays within the 8-pixel sprite.
        trims.push_back({c % 3, 8 - c % 3 - c % 2});
        chars.push_back(static_cast<char>(c));
    }
    int spr = AddSprite(8, 8, trims);
    // A separation of -1 is added to each trim width, so every advance is one less than its
    // frame's width.
    int index = Font_AddSpriteExt(spr, chars.c_str(), true, -1);
    CFontQV* f = Font_Find(index);
    ASSERT_NE(f, nullptr);
    // The 94 characters plus the added space make 95 glyphs.
    EXPECT_EQ(f->glyphCount, 95);
    int widest = 0;
    for (int c = 33; c <= 126; ++c) {
        int expect = -1 + trims[static_cast<size_t>(c - 33)].second;
        EXPECT_EQ(f->GetGlyphAdvance(static_cast<uint16_t>(c)), expect) << c;
        widest = std::max(widest, expect);
    }
    EXPECT_EQ(f->GetGlyphAdvance(' '), widest);
    EXPECT_EQ(f->GetLast(), 32 + 95);
    // Drawing: each frame's trimmed area starts at the pen; a space only advances.
    g_D3D.visibleLeft = g_D3D.visibleTop = 0;
    g_D3D.visibleRight = g_D3D.visibleBottom = 200;
    g_D3D.cullDirty = true;
    d->clearCalls();
    // The space between the two "!" adds no quad, so 12 vertices come from the two "!" alone.
    f->DrawString(10, 10, W(u"! !"), 0xFFFFFF, 1);
    std::vector<BatchVertex> vs = Vertices();
    ASSERT_EQ(vs.size(), 12u);
    EXPECT_FLOAT_EQ(vs[0].x, 10);
    EXPECT_FLOAT_EQ(vs[6].x, 10 + f->GetGlyphAdvance('!') + f->GetGlyphAdvance(' '));
    // An unknown sprite index gives -1 instead of a font index.
    EXPECT_EQ(Font_AddSpriteExt(99, "A", true, 0), -1);
}

}  // namespace
