#pragma once
// A font resource: glyphs sorted by character code, each a rectangle on a texture with its advance
// and pen offset, drawn as textured quads. Four kinds: a FONT entry of the game data (glyphs on a
// texture page entry), a TrueType font rendered through FreeType into a glyph-cache page on demand,
// a sprite font (glyphs are sprite frames) and the built-in font over the debug font's image.
#include <cstddef>
#include <cstdint>

struct DataView;
struct TexturePageEntry;
struct FT_FaceRec_;

// One glyph, as the game data file stores it: 16 bytes, then `kerningCount` pairs {u16 preceding
// character, i16 amount} that nothing reads.
struct GlyphRecord {
    uint16_t code;
    int16_t x, y;          // on the texture; -1 while a TrueType glyph is not in the cache
    int16_t width;         // sprite fonts: the frame
    int16_t height;
    int16_t advance;
    int16_t offset;        // from the pen to the glyph's left edge
    int16_t kerningCount;
};
static_assert(sizeof(GlyphRecord) == 16, "glyph records are 16 bytes");

struct GlyphCell {
    GlyphCell* next;
    GlyphCell* prev;
    GlyphRecord* glyph;    // null when empty
    int x, y;
    int64_t frame;         // frame number of the last lookup; -1 never
};

// One texture page of fixed-size cells that TrueType glyphs are rendered into as they are drawn.
struct GlyphCache {
    GlyphCell* first = nullptr;
    GlyphCell* last = nullptr;
    struct DeviceTexture* texture = nullptr;
    int page = -1;
    int cellCount = 0;
    FT_FaceRec_* face = nullptr;
    int cellWidth = 0, cellHeight = 0;
    int pageWidth = 0, pageHeight = 0;
    int hspacing = 2, vspacing = 2;
    GlyphCell* cells = nullptr;   // the block the list lives in

    // Cells of the face's largest advance by its line height on a new white page of alpha 0; false
    // when no page could be made.
    bool Init(FT_FaceRec_* ftFace, int width, int height, int maxCells);
    // Renders the glyph into the oldest-filled cell; false when FreeType could not render it (the
    // glyph then sits in an empty cell).
    bool Render(GlyphRecord* glyph, int64_t frame, uint32_t antiAlias);
    void Free();
    // The cell's pixels in the page's pixel memory (tests and the clip checks).
    uint32_t* PagePixels() const;
};

class CFontQV {
public:
    CFontQV();
    virtual ~CFontQV();
    CFontQV(const CFontQV&) = delete;
    CFontQV& operator=(const CFontQV&) = delete;

    void Reset();
    // Reads the FONT entry at `record`; every offset must lie inside the chunk [chunkStart,
    // chunkEnd), else the font stays empty and a console line says why. True when read.
    bool LoadFromChunk(const DataView& v, size_t record, size_t chunkStart, size_t chunkEnd);
    void CreateTexture();
    // font_add: the file from the save area, else the game's folder.
    void CreateTrueType(const char* fileName, int size, bool bold, bool italic, int first, int last);
    bool LoadTrueType(const char* fileName);
    // The same from a file already in memory (the font keeps its own copy).
    bool LoadTrueTypeFromMemory(const uint8_t* data, size_t size);
    // font_add_sprite: `characters` in UTF-8.
    void InitFromSprite(int spriteIndex, const char* characters, bool proportional, int separation);
    // The built-in font: `rects` holds {x, y, width, height} per character first..last.
    void CreateBuiltin(const uint8_t* rects, int firstChar, int lastChar, int page);

    GlyphRecord* GetGlyph(uint16_t character);
    int GetGlyphAdvance(uint16_t character);
    int GetStringWidth(const uint16_t* text);

    const char* GetName() const { return faceName ? faceName : ""; }
    int GetSize() const { return size; }
    bool GetBold() const { return bold != 0; }
    bool GetItalic() const { return italic != 0; }
    int GetFirst() const { return first; }
    int GetLast() const { return last; }
    int GetLineHeight() const { return lineHeight; }
    // The texture page entry's address when there is one, else the own texture id.
    intptr_t GetTexture() const;
    void FreeTexture();

    void DrawString(float x, float y, const uint16_t* text, uint32_t colour, float alpha);
    void DrawStringExt(float x, float y, const uint16_t* text, float xs, float ys, float angle, uint32_t colour,
                       float alpha);
    void DrawStringColour(float x, float y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                          uint32_t c4, float alpha);
    void DrawStringExtColour(float x, float y, const uint16_t* text, float xs, float ys, float angle, uint32_t c1,
                             uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    char* faceName = nullptr;
    int32_t size = 12;
    uint8_t bold = 0, italic = 0;
    int32_t charset = 0;
    uint32_t antiAlias = 0;
    int32_t first = 32, last = 128;
    int32_t sprite = -1;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t lineHeight = 0;
    uint8_t* alphaBitmap = nullptr;
    int32_t alphaBitmapSize = 0;
    int32_t ownTexture = -1;
    TexturePageEntry* textureEntry = nullptr;
    int32_t glyphCount = 0;
    GlyphRecord** glyphs = nullptr;
    float xscale = 1, yscale = 1;
    float margin = 0;
    uint8_t* fontFile = nullptr;
    int32_t fontFileSize = 0;
    GlyphCache cache;
    GlyphCell** glyphCells = nullptr;

private:
    // Glyph records this font made (TrueType, sprite, built-in); data-file glyphs live in the file.
    GlyphRecord* m_records = nullptr;
    TexturePageEntry* m_builtinEntry = nullptr;
    // The glyphs of the codes below 128, so the common characters skip the search.
    GlyphRecord* m_direct[128] = {};

    GlyphRecord* Find(uint16_t character) const;
    void AllocRecords(int count);
    void SortGlyphs();
    void DrawGlyphs(float x, float y, const uint16_t* text, float xs, float ys, float angle, bool rotate,
                    const uint32_t* colours, uint32_t colour, float alpha);
};

// FreeType's library for the fonts, made on first use and released with the font registry.
void Font_ReleaseFreeType();
