/*
 * Builds and draws fonts from four sources: records read in place from a data chunk, TrueType
 * files rasterised on demand through FreeType, sprite frames, and a built-in debug font over a
 * fixed 256x128 page region. Each source ends with glyph records sorted by code through
 * SortGlyphs, looked up with a direct table for codes below 128 and a binary search above. For
 * TrueType fonts GetGlyph renders a glyph into a GlyphCache cell the first time it is asked for,
 * reusing the least recently used cell, and DrawGlyphs then draws each glyph from a sprite frame,
 * a texture page entry or the font's own texture. The FreeType library is shared and counted by
 * open faces so that it outlives the faces made from it. Each loader begins with Reset, which
 * frees everything and restores the defaults.
 */
#include "Font/Font_Class.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>
#include <vector>

#include "Code/Code_DataView.h"
#include "Debug/Debug_Overlay.h"
#include "Font/Font_Main.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Text.h"

namespace {

// Code looked up in GetGlyph when a character has no record of its own.
constexpr uint16_t kMissingGlyph = 0x25AF;
constexpr uint32_t kClearPixel = 0x00FFFFFFu;   // white, alpha 0
// DrawStringExt draws unrotated when the angle's magnitude is below this, in degrees.
constexpr float kRotateThreshold = 0.001f;
constexpr float kDegToRad = 0.017453292f;

// The library lives while faces do: a release asked for while a face is still open (a font outside
// the registry) happens when the last face goes.
FT_Library g_freeType = nullptr;
// Raised in LoadTrueTypeFromMemory once a face opens, lowered in DoneFace.
int g_openFaces = 0;
bool g_releasePending = false;

// Any new user of the library cancels a deferred release; the library is created lazily and stays
// null if FreeType fails to start.
FT_Library FreeType() {
    g_releasePending = false;
    if (!g_freeType && FT_Init_FreeType(&g_freeType) != 0) g_freeType = nullptr;
    return g_freeType;
}

// Closing the last open face carries out a release that was deferred while faces were open.
void DoneFace(FT_Face face) {
    if (!face) return;
    FT_Done_Face(face);
    if (--g_openFaces == 0 && g_releasePending) Font_ReleaseFreeType();
}

// 26.6 fixed point to whole pixels, rounded up.
int Ceil26(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

// Saturates rather than wraps: 40000 becomes 32767 and -40000 becomes -32768.
int16_t Clamp16(long v) { return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }

char* CopyText(const char* s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s) + 1;
    auto* out = static_cast<char*>(MM_Alloc(n));
    std::memcpy(out, s, n);
    return out;
}

// Rows are taken as tightly packed, width pixels of 4 bytes each.
uint32_t* CellRow(DeviceTexture* t, int y) { return reinterpret_cast<uint32_t*>(t->pixels) + static_cast<size_t>(y) * t->width; }

// Alpha of pixel `col` of a FreeType bitmap row.
uint8_t Coverage(const FT_Bitmap& bm, const uint8_t* row, int col) {
    switch (bm.pixel_mode) {
        // Mono bitmaps hold one bit per pixel, most significant first: column 10 reads byte 1
        // under mask 0x20.
        case FT_PIXEL_MODE_MONO: return (row[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        case FT_PIXEL_MODE_GRAY2: return static_cast<uint8_t>(((row[col >> 2] >> (6 - 2 * (col & 3))) & 3) * 63);
        case FT_PIXEL_MODE_GRAY4: return static_cast<uint8_t>(((row[col >> 1] >> (4 - 4 * (col & 1))) & 15) * 7);
        // Gray bitmaps already hold one coverage byte per pixel.
        default: return row[col];
    }
}

}  // namespace

// With faces still open the release only marks itself pending, and DoneFace finishes it when the
// count reaches zero.
void Font_ReleaseFreeType() {
    g_releasePending = g_openFaces > 0;
    if (g_releasePending) return;
    if (g_freeType) FT_Done_FreeType(g_freeType);
    g_freeType = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Glyph cache

bool GlyphCache::Init(FT_FaceRec_* ftFace, int width, int height, int maxCells) {
    // Freeing first releases the page and cells of an earlier Init, so a cache can be
    // re-initialised.
    Free();
    face = ftFace;
    // A damaged face can give line metrics of zero or below; a cell is at least one pixel.
    cellWidth = std::max(1, Ceil26(face->size->metrics.max_advance));
    cellHeight = std::max(1, Ceil26(face->size->metrics.height));
    hspacing = vspacing = 2;
    pageWidth = width;
    pageHeight = height;
    // Cells sit on a 2-pixel border with 2-pixel gaps: a 256-pixel page with 20-pixel cells gives
    // (256 - 4) / 22 = 11 across. The product is clamped to at least 1 and at most maxCells.
    long across = (pageWidth - 4) / (cellWidth + hspacing), down = (pageHeight - 4) / (cellHeight + vspacing);
    long n = std::clamp<long>(across * down, 1, std::max(1, maxCells));
    page = GR_Texture_CreatePageEmpty(pageWidth, pageHeight, false, 0);
    texture = GR_Texture_GetObject(page);
    if (!texture || !texture->pixels) {
        if (page >= 0) GR_Texture_FreePage(page);
        page = -1;
        texture = nullptr;
        return false;
    }
    // The whole page starts as transparent white and is uploaded once before any glyph is drawn.
    for (int y = 0; y < texture->height; ++y) std::fill_n(CellRow(texture, y), texture->width, kClearPixel);
    GR_Texture_UpdateRect(texture, 0, 0, texture->width, texture->height);
    cellCount = static_cast<int>(n);
    cells = static_cast<GlyphCell*>(MM_Alloc(sizeof(GlyphCell) * static_cast<size_t>(cellCount)));
    // Cells are laid out left to right and wrap to a new row once the next x would leave no room
    // for a full cell; the list is linked in index order, so first is cell 0 and last is the final
    // cell.
    int x = 2, y = 2;
    for (int i = 0; i < cellCount; ++i) {
        // Each cell starts with no glyph and frame -1, which matches no real frame, so the first
        // reuse never forces a flush.
        cells[i] = GlyphCell{i + 1 < cellCount ? &cells[i + 1] : nullptr, i > 0 ? &cells[i - 1] : nullptr, nullptr,
                             x, y, -1};
        x += cellWidth + hspacing;
        if (x > pageWidth - cellWidth) {
            x = 2;
            y += cellHeight + vspacing;
        }
    }
    first = &cells[0];
    last = &cells[cellCount - 1];
    return true;
}

void GlyphCache::Free() {
    if (page >= 0) GR_Texture_FreePage(page);
    MM_Free(cells);
    *this = GlyphCache{};
}

uint32_t* GlyphCache::PagePixels() const { return texture ? reinterpret_cast<uint32_t*>(texture->pixels) : nullptr; }

// The list is kept most recently used first: the tail cell is taken and moved to the head, so
// after the call cache.first is the cell just filled, which GetGlyph relies on.
bool GlyphCache::Render(GlyphRecord* glyph, int64_t frame, uint32_t antiAlias) {
    if (!first || !texture) return false;
    GlyphCell* cell = last;
    if (cell != first) {
        last = cell->prev;
        last->next = nullptr;
        cell->prev = nullptr;
        cell->next = first;
        first->prev = cell;
        first = cell;
    }
    if (cell->glyph) {
        // Vertices already in the batch still read the old glyph's pixels.
        if (cell->frame == frame) GR_Draw_Flush();
        // The evicted glyph goes back to x = y = -1, which makes GetGlyph render it again the next
        // time it is asked for.
        cell->glyph->x = cell->glyph->y = -1;
    }
    cell->glyph = glyph;
    cell->frame = frame;
    glyph->x = static_cast<int16_t>(cell->x);
    glyph->y = static_cast<int16_t>(cell->y);

    // The part of the cell that lies on the page: every write stays inside both.
    const int w = std::max(0, std::min(cellWidth, std::min(pageWidth, texture->width) - cell->x));
    const int h = std::max(0, std::min(cellHeight, std::min(pageHeight, texture->height) - cell->y));
    for (int r = 0; r < h; ++r) std::fill_n(CellRow(texture, cell->y + r) + cell->x, w, kClearPixel);

    bool ok = false;
    // A character absent from the face gives index 0, and the face's own fallback glyph is
    // rendered for it.
    FT_UInt index = FT_Get_Char_Index(face, glyph->code);
    if (FT_Load_Glyph(face, index, 0) == 0 &&
        FT_Render_Glyph(face->glyph, antiAlias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
        ok = true;
        const FT_Bitmap& bm = face->glyph->bitmap;
        // Rows between the face's ascender and the glyph's top bearing are left blank so every
        // glyph shares one baseline in its cell; a negative gap is clamped to 0.
        const long top = std::max<long>(0, Ceil26(face->size->metrics.ascender - face->glyph->metrics.horiBearingY));
        const int cols = std::min<int>(static_cast<int>(bm.width), w);
        if (bm.buffer && bm.pitch > 0)
            for (long r = 0; r < static_cast<long>(bm.rows) && top + r < h; ++r) {
                const uint8_t* src = bm.buffer + r * bm.pitch;
                uint32_t* dst = CellRow(texture, cell->y + static_cast<int>(top + r)) + cell->x;
                // Coverage goes into the alpha byte over white, so drawing colour comes only from
                // vertex colours.
                for (int c = 0; c < cols; ++c) dst[c] = static_cast<uint32_t>(Coverage(bm, src, c)) << 24 | 0xFFFFFFu;
            }
    }
    // The rectangle is uploaded even when rendering failed, so the cleared cell still replaces the
    // old glyph on the device.
    GR_Texture_UpdateRect(texture, cell->x, cell->y, w, h);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// The font

CFontQV::CFontQV() { Reset(); }

// Reset releases every buffer, the face and the pages, so the destructor needs nothing more.
CFontQV::~CFontQV() { Reset(); }

void CFontQV::Reset() {
    MM_Free(faceName);
    faceName = nullptr;
    MM_Free(fontFile);
    fontFile = nullptr;
    fontFileSize = 0;
    // The face pointer is saved before cache.Free, which resets the cache's fields, and is closed
    // after the cache page is gone.
    FT_FaceRec_* face = cache.face;
    if (ownTexture == cache.page) ownTexture = -1;   // the cache frees its page
    cache.Free();
    DoneFace(face);
    MM_Free(m_records);
    m_records = nullptr;
    MM_Free(glyphs);
    glyphs = nullptr;
    glyphCount = 0;
    std::fill(std::begin(m_direct), std::end(m_direct), nullptr);
    MM_Free(glyphCells);
    glyphCells = nullptr;
    FreeTexture();
    // The built-in entry is unregistered before its memory is freed.
    if (m_builtinEntry) GR_TPE_Unregister(m_builtinEntry);
    MM_Free(m_builtinEntry);
    m_builtinEntry = nullptr;
    MM_Free(alphaBitmap);
    alphaBitmap = nullptr;
    alphaBitmapSize = 0;
    // textureEntry is only forgotten, not freed: it points into the chunk data or at the built-in
    // entry freed above.
    textureEntry = nullptr;
    textureWidth = textureHeight = 0;
    size = 12;
    bold = italic = 0;
    charset = 0;
    antiAlias = 0;
    first = 32;
    last = 128;
    xscale = yscale = 1;
    margin = 0;
    sprite = -1;
    lineHeight = 0;
}

// At least one slot is allocated even for a count of zero; the records are zeroed and glyphs maps
// them in order until SortGlyphs reorders the pointers.
void CFontQV::AllocRecords(int count) {
    glyphCount = count;
    m_records = static_cast<GlyphRecord*>(MM_Alloc(sizeof(GlyphRecord) * static_cast<size_t>(std::max(1, count))));
    std::memset(m_records, 0, sizeof(GlyphRecord) * static_cast<size_t>(std::max(1, count)));
    glyphs = static_cast<GlyphRecord**>(MM_Alloc(sizeof(GlyphRecord*) * static_cast<size_t>(std::max(1, count))));
    for (int i = 0; i < count; ++i) glyphs[i] = &m_records[i];
}

void CFontQV::SortGlyphs() {
    // A stable sort keeps duplicate codes in their loaded order.
    std::stable_sort(glyphs, glyphs + glyphCount, [](const GlyphRecord* a, const GlyphRecord* b) {
        return a->code < b->code;
    });
    std::fill(std::begin(m_direct), std::end(m_direct), nullptr);
    // Filling from the end lets the first of several records with the same code win the direct
    // slot, matching what lower_bound finds above 127.
    for (int i = glyphCount - 1; i >= 0; --i)
        if (glyphs[i]->code < 128) m_direct[glyphs[i]->code] = glyphs[i];
}

// The chunk's glyph records are not copied: glyphs points into the data view's bytes, so those
// bytes must outlive the font. m_records stays null, so GetGlyph never renders glyphs for these
// fonts.
bool CFontQV::LoadFromChunk(const DataView& v, size_t record, size_t chunkStart, size_t chunkEnd) {
    Reset();
    // The order of tests avoids overflow: once at is known to be at most chunkEnd, bytes is
    // compared with the room left rather than summed with at.
    const auto inside = [&](size_t at, size_t bytes) {
        return at >= chunkStart && at <= chunkEnd && bytes <= chunkEnd - at && v.Has(at, bytes);
    };
    const auto damaged = [&](const char* why) {
        dbg_csol->Output("Font entry at %zu is damaged: %s\n", record, why);
        Reset();
        return false;
    };
    // Fixed 44-byte header: name reference, size, bold, italic, packed first word, last character,
    // texture entry reference, two scales and the glyph count, followed by n glyph offsets.
    if (!inside(record, 44)) return damaged("the entry does not lie inside the chunk");
    uint32_t nameRef = 0, firstWord = 0, entryRef = 0;
    int32_t sz = 0, b = 0, it = 0, lastChar = 0, n = 0;
    v.U32(record + 4, &nameRef);
    v.S32(record + 8, &sz);
    v.S32(record + 12, &b);
    v.S32(record + 16, &it);
    v.U32(record + 20, &firstWord);
    v.S32(record + 24, &lastChar);
    v.U32(record + 28, &entryRef);
    v.F32(record + 32, &xscale);
    v.F32(record + 36, &yscale);
    v.S32(record + 40, &n);
    if (n < 0 || !inside(record + 44, 4 * static_cast<size_t>(n))) return damaged("the glyph list runs past the chunk");
    faceName = CopyText(v.String(nameRef));
    size = sz;
    bold = b != 0;
    italic = it != 0;
    // The first word packs the first character in bits 0 to 15, the charset in 16 to 23 and
    // antiAlias plus one in 24 to 31; zero fields keep the Reset defaults. For example 0x02010020
    // gives first 32, charset 1, antiAlias 1.
    first = static_cast<int32_t>(firstWord & 0xFFFF);
    if ((firstWord >> 16) & 0xFF) charset = static_cast<int32_t>((firstWord >> 16) & 0xFF);
    if (firstWord >> 24) antiAlias = (firstWord >> 24) - 1;
    last = lastChar;
    if (entryRef != 0) {
        textureEntry = GR_TPE_FromOffset(v, entryRef, "FONT");
        if (!textureEntry) return damaged("its texture page entry is not one of the file's entries");
        textureWidth = textureEntry->width;
        textureHeight = textureEntry->height;
    }
    // Sized for all n references, though glyphCount counts only the nonzero ones.
    glyphs = static_cast<GlyphRecord**>(MM_Alloc(sizeof(GlyphRecord*) * static_cast<size_t>(std::max(1, n))));
    for (int32_t i = 0; i < n; ++i) {
        uint32_t at = 0;
        v.U32(record + 44 + 4 * static_cast<size_t>(i), &at);
        if (at == 0) continue;
        uint16_t pairs = 0;
        // Records are read where they lie, so they must be aligned for their 16-bit fields.
        if ((reinterpret_cast<uintptr_t>(v.base + at) & 1) != 0 || !inside(at, 16) || !v.U16(at + 14, &pairs) ||
            static_cast<int16_t>(pairs) < 0 || !inside(at + 16, 4 * static_cast<size_t>(pairs)))
            return damaged("a glyph record does not lie inside the chunk");
        auto* g = reinterpret_cast<GlyphRecord*>(const_cast<uint8_t*>(v.base + at));
        glyphs[glyphCount++] = g;
        // The line height is the tallest glyph record.
        lineHeight = std::max<int32_t>(lineHeight, g->height);
    }
    SortGlyphs();
    return true;
}

// A texture is made only for a font without a sprite that has a face name and an alpha bitmap of
// at least width × height bytes.
void CFontQV::CreateTexture() {
    FreeTexture();
    if (sprite < 0 && faceName && alphaBitmap && textureWidth > 0 && textureHeight > 0 &&
        static_cast<int64_t>(textureWidth) * textureHeight <= alphaBitmapSize)
        ownTexture = GR_Texture_CreatePageFromAlpha(textureWidth, textureHeight, alphaBitmap);
}

void CFontQV::FreeTexture() {
    // The cache's page is never freed here; cache.Free owns it.
    if (ownTexture >= 0 && ownTexture != cache.page) GR_Texture_FreePage(ownTexture);
    ownTexture = -1;
}

// The result is either the entry's address or the page number, carried in the same intptr_t.
intptr_t CFontQV::GetTexture() const {
    if (textureEntry) return reinterpret_cast<intptr_t>(textureEntry);
    return ownTexture;
}

void CFontQV::CreateTrueType(const char* fileName, int pointSize, bool isBold, bool isItalic, int firstChar,
                             int lastChar) {
    Reset();
    size = pointSize;
    bold = isBold;
    italic = isItalic;
    first = std::max(0, firstChar);
    // The character range is clamped to 0 to 255.
    last = std::min(255, lastChar);
    charset = 0;
    antiAlias = Font_GetEnableAA() ? 3 : 0;
    LoadTrueType(fileName);
    if (cache.page < 0) CreateTexture();
}

// The save area is tried before the bundled files; the face name becomes the file name before the
// bytes are parsed.
bool CFontQV::LoadTrueType(const char* fileName) {
    size_t bytes = 0;
    uint8_t* data = LoadSave_ReadSaveFile(fileName, &bytes);
    if (!data) data = LoadSave_ReadBundleFile(fileName, &bytes);
    if (!data) {
        dbg_csol->Output("FreeType :: unable to find font file %s\n", fileName);
        return false;
    }
    MM_Free(faceName);
    faceName = CopyText(fileName);
    bool ok = LoadTrueTypeFromMemory(data, bytes);
    MM_Free(data);
    return ok;
}

bool CFontQV::LoadTrueTypeFromMemory(const uint8_t* data, size_t bytes) {
    FT_Library lib = FreeType();
    if (!lib || bytes > static_cast<size_t>(INT32_MAX)) return false;
    // The bytes are kept in fontFile because a FreeType memory face reads from its buffer for as
    // long as the face is open.
    MM_Free(fontFile);
    fontFileSize = static_cast<int32_t>(bytes);
    fontFile = static_cast<uint8_t*>(MM_Alloc(std::max<size_t>(1, bytes)));
    if (bytes) std::memcpy(fontFile, data, bytes);
    FT_Face face = nullptr;
    FT_Error e = FT_New_Memory_Face(lib, fontFile, static_cast<FT_Long>(bytes), 0, &face);
    if (e) {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, GetName());
        return false;
    }
    // Counted as soon as the face opens, so DoneFace on each later failure keeps the count
    // balanced.
    ++g_openFaces;
    // Character size is given in 26.6 units at 96 dpi: size 12 is passed as 768.
    if ((e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 96, 96)) != 0) {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
        DoneFace(face);
        return false;
    }
    if ((e = FT_Select_Charmap(face, FT_ENCODING_UNICODE)) != 0) {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", e, e);
        DoneFace(face);
        return false;
    }
    // Count the characters first: the space comes first, then every code of the charmap that fits
    // the 16-bit code field (codes above U+FFFF would alias onto the basic plane).
    int count = 1;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
        if (c <= 0xFFFF) ++count;
    AllocRecords(count);
    int n = 0;
    GlyphRecord& space = m_records[n++];
    // The space is always the first record; x = y = -1 marks a glyph not yet in the cache.
    space = GlyphRecord{32, -1, -1, 0, 0, 0, 0, 0};
    if (FT_Load_Char(face, 32, 0) == 0) space.advance = Clamp16(Ceil26(face->glyph->advance.x));
    long maxAdvance = space.advance;
    // n < count stops the second walk from writing past the records counted in the first.
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0 && n < count; c = FT_Get_Next_Char(face, c, &index)) {
        if (c > 0xFFFF) continue;
        GlyphRecord& g = m_records[n++];
        g = GlyphRecord{static_cast<uint16_t>(c), -1, -1, 0, 0, 0, 0, 0};
        // A glyph that fails to load keeps zero size and advance but still has a record.
        if (FT_Load_Glyph(face, index, 0) != 0) continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        g.width = Clamp16(Ceil26(m.width));
        // The height runs from the line's top (the face's ascender) to the glyph's bottom,
        // matching where Render places the bitmap in its cell.
        g.height = Clamp16(Ceil26(m.height + face->size->metrics.ascender - m.horiBearingY));
        g.advance = Clamp16(Ceil26(face->glyph->advance.x));
        g.offset = Clamp16(Ceil26(m.horiBearingX));
        maxAdvance = std::max<long>(maxAdvance, g.advance);
    }
    glyphCount = n;
    SortGlyphs();
    lineHeight = Ceil26(face->size->metrics.height);
    // One cell pointer per record, in the same index order as m_records.
    glyphCells = static_cast<GlyphCell**>(MM_Alloc(sizeof(GlyphCell*) * static_cast<size_t>(count)));
    std::memset(glyphCells, 0, sizeof(GlyphCell*) * static_cast<size_t>(count));

    // Area of one cell including its margin, the page area each cached glyph needs.
    const int64_t box = static_cast<int64_t>(lineHeight + 4) * (Ceil26(face->size->metrics.max_advance) + 4);
    int64_t g = glyphCount;
    // With a valid range the number of cells is capped by the range's size.
    if (last > first && last - first + 1 < g) g = last - first + 1;
    // The page never exceeds what the device takes, so cell positions fit the records' 16-bit fields.
    int64_t side = std::clamp<int64_t>(Font_GetTexturePageSize(), 1, std::min(GR_Texture_MaxSize(), 16384));
    while (side > 1 && box > 0 && 4 * g < side * side / box) side /= 2;
    if (!cache.Init(face, static_cast<int>(side), static_cast<int>(side), static_cast<int>(g))) {
        DoneFace(face);
        // Clearing the cache's face stops Reset from closing the face a second time.
        cache.face = nullptr;
        return false;
    }
    // ownTexture names the cache page, so FreeTexture and Reset leave its freeing to the cache.
    ownTexture = cache.page;
    textureWidth = textureHeight = static_cast<int32_t>(side);
    return true;
}

// One glyph per character of the string, each taking the sprite frame of the same position, until
// the frames run out.
void CFontQV::InitFromSprite(int spriteIndex, const char* characters, bool proportional, int separation) {
    Reset();
    CSprite* spr = Sprite_Find(spriteIndex);
    if (!spr) return;
    sprite = spriteIndex;
    const int frames = std::max(0, spr->frameCount);
    int count = 0;
    bool hasSpace = false;
    std::vector<uint16_t> codes;
    for (const char* p = characters ? characters : ""; *p && count < frames; ++count) {
        uint16_t c = UTF8_DecodeChar(p);
        hasSpace = hasSpace || c == 32;
        codes.push_back(c);
    }
    // Without a space in the string, one is appended with no frame, and its advance later becomes
    // the widest non-space advance.
    if (!hasSpace) codes.push_back(32);
    AllocRecords(static_cast<int>(codes.size()));
    int widest = 0;
    for (int j = 0; j < glyphCount; ++j) {
        GlyphRecord& g = m_records[j];
        // The frame index j goes into the field that DrawGlyphs reads as g->width and passes to
        // the sprite as the frame.
        g = GlyphRecord{codes[static_cast<size_t>(j)], 0, 0, static_cast<int16_t>(j), Clamp16(spr->height), 0, 0, 0};
        if (j >= count) continue;
        if (proportional) {
            int left = 0, right = spr->width;
            // Proportional glyphs of bitmap sprites use the frame's trimmed bounds: target_x 3,
            // width 10 and separation 2 give advance 12 and offset -3.
            if (const TexturePageEntry* e = spr->kind == SPRITE_KIND_BITMAP ? spr->FrameEntry(j) : nullptr) {
                left = e->target_x;
                right = e->target_x + e->target_width;
            }
            g.advance = Clamp16(separation + right - left);
            g.offset = Clamp16(-left);
        } else {
            g.advance = Clamp16(separation + spr->width);
        }
        if (g.code != 32) widest = std::max<int>(widest, g.advance);
    }
    if (!hasSpace) m_records[glyphCount - 1].advance = Clamp16(widest);
    SortGlyphs();
    // After sorting, first is the lowest code and last is first plus the glyph count.
    first = glyphCount > 0 ? glyphs[0]->code : 0;
    last = first + glyphCount;
    lineHeight = spr->height;
}

// rects holds four bytes per character (x, y, width, height) within a 256x128 region of the given
// page; each advance equals the glyph's width.
void CFontQV::CreateBuiltin(const uint8_t* rects, int firstChar, int lastChar, int page) {
    Reset();
    faceName = CopyText("debug");
    size = 10;
    antiAlias = 3;
    first = firstChar;
    last = lastChar;
    AllocRecords(std::max(0, lastChar - firstChar + 1));
    for (int i = 0; i < glyphCount; ++i) {
        const uint8_t* r = rects + 4 * i;
        m_records[i] = GlyphRecord{static_cast<uint16_t>(firstChar + i), r[0], r[1], r[2], r[3], r[2], 0, 0};
        lineHeight = std::max<int32_t>(lineHeight, r[3]);
    }
    SortGlyphs();
    // Half a texel of margin widens both the drawn quad and its texture rectangle in DrawGlyphs.
    margin = 0.5f;
    m_builtinEntry = static_cast<TexturePageEntry*>(MM_Alloc(sizeof(TexturePageEntry)));
    *m_builtinEntry = TexturePageEntry{0, 0, 256, 128, 0, 0, 256, 128, 256, 128, static_cast<int16_t>(page)};
    GR_TPE_Register(m_builtinEntry);
    textureEntry = m_builtinEntry;
    textureWidth = 256;
    textureHeight = 128;
}

// Codes below 128 use the direct table; others use a binary search, which relies on SortGlyphs
// having ordered glyphs by code.
GlyphRecord* CFontQV::Find(uint16_t character) const {
    if (character < 128) return m_direct[character];
    GlyphRecord** end = glyphs + glyphCount;
    GlyphRecord** it = std::lower_bound(glyphs, end, character,
                                        [](const GlyphRecord* g, uint16_t c) { return g->code < c; });
    return it != end && (*it)->code == character ? *it : nullptr;
}

// Falls back to the missing-glyph record. Only TrueType fonts, which have both a face and
// m_records, render on demand; the index into glyphCells is the record's place in m_records.
GlyphRecord* CFontQV::GetGlyph(uint16_t character) {
    if (glyphCount <= 0) return nullptr;
    GlyphRecord* g = Find(character);
    if (!g) g = Find(kMissingGlyph);
    if (!g || !cache.face || !m_records) return g;
    const int64_t frame = DebugOverlay_FrameNumber();
    const size_t i = static_cast<size_t>(g - m_records);
    if (g->x == -1 && g->y == -1) {
        cache.Render(g, frame, antiAlias);
        glyphCells[i] = cache.first;
    }
    // Stamping the cell with the current frame lets Render flush the batch only when it reuses a
    // cell already drawn from this frame.
    if (glyphCells[i]) glyphCells[i]->frame = frame;
    return g;
}

int CFontQV::GetGlyphAdvance(uint16_t character) {
    GlyphRecord* g = GetGlyph(character);
    return g ? g->advance : 0;
}

// A null text gives 0; the sum stops at the 0 terminator.
int CFontQV::GetStringWidth(const uint16_t* text) {
    int w = 0;
    for (const uint16_t* p = text; p && *p; ++p) w += GetGlyphAdvance(*p);
    return w;
}

void CFontQV::DrawGlyphs(float x, float y, const uint16_t* text, float xs, float ys, float angle, bool rotate,
                         const uint32_t* colours, uint32_t colour, float alpha) {
    if (!text || glyphCount <= 0) return;
    const uint32_t alphaByte = static_cast<uint32_t>(GR_Colour_AlphaToByte(alpha));
    const uint32_t argb = GR_Colour_ToARGBByte(colour, alphaByte);
    const float theta = angle * kDegToRad;
    // Without rotation the cosine is 1 and the sine 0, so the pen only moves along x.
    const float c = rotate ? std::cos(theta) : 1.0f, s = rotate ? std::sin(theta) : 0.0f;
    CSprite* spr = sprite >= 0 ? Sprite_Find(sprite) : nullptr;
    // A font whose sprite no longer exists draws nothing.
    if (sprite >= 0 && !spr) return;
    const TexturePage* page = textureEntry ? GR_Texture_GetPage(GR_Texture_FromPageField(
                                                 static_cast<uint16_t>(textureEntry->texture_page)))
                                           : GR_Texture_GetPage(ownTexture);
    if (!spr && !page) return;
    // The string width is needed only to spread the gradient across the text.
    const float total = colours ? static_cast<float>(GetStringWidth(text)) : 0.0f;
    float t = 0;
    float px = x, py = y;
    for (const uint16_t* p = text; *p; ++p) {
        GlyphRecord* g = GetGlyph(*p);
        if (!g) continue;
        const float ox = px + g->offset * xs * c, oy = py - g->offset * xs * s;
        if (colours) {
            // Each glyph takes the fraction of the string width at its left and right edges: total
            // 100, t 25, advance 10 give 0.25 and 0.35, blending colours 0 to 1 along the top and
            // 3 to 2 along the bottom.
            const float f0 = total != 0 ? t / total : 0, f1 = total != 0 ? (t + g->advance) / total : 0;
            const uint32_t cs[4] = {GR_Colour_Merge(colours[0], colours[1], f0), GR_Colour_Merge(colours[0], colours[1], f1),
                                    GR_Colour_Merge(colours[3], colours[2], f1), GR_Colour_Merge(colours[3], colours[2], f0)};
            if (spr) {
                // Spaces draw nothing for sprite fonts; sprite draws take the angle in degrees,
                // the texture draws below take it in radians.
                if (*p != 32)
                    spr->DrawGeneral(g->width, 0, 0, static_cast<float>(spr->width), static_cast<float>(spr->height), ox,
                                     oy, xs, ys, rotate ? angle : 0, cs[0], cs[1], cs[2], cs[3], alpha);
            } else if (textureEntry) {
                GR_TPE_DrawGeneral(textureEntry, g->x, g->y, g->width, g->height, ox, oy, xs, ys, rotate ? theta : 0,
                                   cs[0], cs[1], cs[2], cs[3], alpha);
            } else {
                GR_Texture_DrawGeneral(ownTexture, g->x, g->y, g->width, g->height, ox, oy, xs, ys, rotate ? theta : 0,
                                       cs[0], cs[1], cs[2], cs[3], alpha);
            }
            t += g->advance;
        } else if (spr) {
            if (*p != 32) spr->DrawExt(g->width, ox, oy, xs, ys, rotate ? angle : 0, colour, alpha);
        } else {
            // The quad is built around the glyph's origin, rotated by the same cosine and sine as
            // the pen, and grown outward by the margin.
            const float w = g->width * xs, h = g->height * ys, m = margin;
            float qx[4], qy[4];
            if (rotate) {
                qx[0] = ox - m;                 qy[0] = oy - m;
                qx[1] = ox + w * c - m;         qy[1] = oy - w * s - m;
                qx[2] = ox + w * c + h * s + m; qy[2] = oy - w * s + h * c + m;
                qx[3] = ox + h * s + m;         qy[3] = oy + h * c + m;
            } else {
                qx[0] = qx[3] = ox - m;
                qx[1] = qx[2] = ox + w + m;
                qy[0] = qy[1] = oy - m;
                qy[2] = qy[3] = oy + h + m;
            }
            float u0, v0, u1, v1;
            // Entry coordinates are offsets on the entry's page, so the entry's own position is
            // added.
            if (textureEntry) {
                u0 = textureEntry->x + g->x - m;
                v0 = textureEntry->y + g->y - m;
                u1 = textureEntry->x + g->x + g->width + m;
                v1 = textureEntry->y + g->y + g->height + m;
            } else {
                u0 = g->x;
                v0 = g->y;
                u1 = static_cast<float>(g->x + g->width);
                v1 = static_cast<float>(g->y + g->height);
            }
            const uint32_t cs[4] = {argb, argb, argb, argb};
            // Texture coordinates are held in pixels and scaled to the 0 to 1 range by the page's
            // texel size.
            GR_Draw_TexturedQuad(page->texture, qx, qy, u0 * page->texelWidth, v0 * page->texelHeight,
                                 u1 * page->texelWidth, v1 * page->texelHeight, cs, true);
        }
        // The pen moves by the scaled advance along the rotated baseline; y subtracts the sine
        // term, as for the glyph offset.
        px += g->advance * xs * c;
        py -= g->advance * xs * s;
    }
}

void CFontQV::DrawString(float x, float y, const uint16_t* text, uint32_t colour, float alpha) {
    // Uses the font's own scales with no rotation and a single colour.
    DrawGlyphs(x, y, text, xscale, yscale, 0, false, nullptr, colour, alpha);
}

void CFontQV::DrawStringExt(float x, float y, const uint16_t* text, float xs, float ys, float angle, uint32_t colour,
                            float alpha) {
    // Rotation is applied only when the angle's magnitude is at least kRotateThreshold.
    DrawGlyphs(x, y, text, xs, ys, angle, std::fabs(angle) >= kRotateThreshold, nullptr, colour, alpha);
}

void CFontQV::DrawStringColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                               uint32_t c4, float alpha) {
    const uint32_t cs[4] = {c1, c2, c3, c4};
    DrawGlyphs(x, y, text, xscale, yscale, 0, false, cs, 0, alpha);
}

void CFontQV::DrawStringExtColour(float x, float y, const uint16_t* text, float xs, float ys, float angle,
                                  uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    const uint32_t cs[4] = {c1, c2, c3, c4};
    DrawGlyphs(x, y, text, xs, ys, angle, std::fabs(angle) >= kRotateThreshold, cs, 0, alpha);
}
