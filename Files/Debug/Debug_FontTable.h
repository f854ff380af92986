#pragma once
// The layout of the debug font on its 256 × 128 image (entry 15 of the built-in image table): one
// rectangle {x, y, width, height} per character code 32..136, every rectangle the same size with an
// empty pixel around it, so that sampling half a texel beyond a rectangle reads nothing. The image
// builder renders the glyphs into these rectangles; the overlay and the built-in text font read them.
#include <array>
#include <cstdint>

constexpr int kDebugFontFirst = 32;
constexpr int kDebugFontLast = 136;
constexpr int kDebugFontCount = kDebugFontLast - kDebugFontFirst + 1;
constexpr int kDebugFontPageWidth = 256;
constexpr int kDebugFontPageHeight = 128;
constexpr int kDebugFontGlyphWidth = 7;
constexpr int kDebugFontGlyphHeight = 13;
constexpr int kDebugFontPerRow = kDebugFontPageWidth / (kDebugFontGlyphWidth + 1);

struct DebugFontGlyph {
    uint8_t x, y, width, height;
};

constexpr std::array<DebugFontGlyph, kDebugFontCount> DebugFont_MakeTable() {
    std::array<DebugFontGlyph, kDebugFontCount> t{};
    for (int i = 0; i < kDebugFontCount; ++i)
        t[static_cast<size_t>(i)] = {static_cast<uint8_t>(1 + (i % kDebugFontPerRow) * (kDebugFontGlyphWidth + 1)),
                                     static_cast<uint8_t>(1 + (i / kDebugFontPerRow) * (kDebugFontGlyphHeight + 1)),
                                     kDebugFontGlyphWidth, kDebugFontGlyphHeight};
    return t;
}

inline constexpr std::array<DebugFontGlyph, kDebugFontCount> kDebugFontGlyphs = DebugFont_MakeTable();
static_assert(kDebugFontGlyphs[kDebugFontCount - 1].y + kDebugFontGlyphHeight < kDebugFontPageHeight,
              "the glyphs fit the page with an empty row below");
