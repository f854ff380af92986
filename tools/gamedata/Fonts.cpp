#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "gamedata/Draw.h"
#include "gamedata/InterfaceText.h"
#include "gamedata/Looks.h"
#include "gamedata/Palette.h"

namespace gamedata {

namespace {

// The small pixel font: rows from the top of the capitals (row 0) to the descender (row 5), '/' between
// rows, '#' inked. Capitals and digits stand five rows, small letters four (rows 1-4) with ascenders
// in row 0 and descenders in row 5.
struct PixelGlyph {
    char code;
    int top;  // first row the pattern fills
    const char* rows;
};
constexpr PixelGlyph kPixelGlyphs[] = {
    {'A', 0, ".#./#.#/###/#.#/#.#"},          {'B', 0, "##./#.#/##./#.#/##."},
    {'C', 0, ".##/#../#../#../.##"},          {'D', 0, "##./#.#/#.#/#.#/##."},
    {'E', 0, "###/#../##./#../###"},          {'F', 0, "###/#../##./#../#.."},
    {'G', 0, ".###/#.../#.##/#..#/.###"},     {'H', 0, "#.#/#.#/###/#.#/#.#"},
    {'I', 0, "###/.#./.#./.#./###"},          {'J', 0, "..#/..#/..#/#.#/.#."},
    {'K', 0, "#.#/#.#/##./#.#/#.#"},          {'L', 0, "#../#../#../#../###"},
    {'M', 0, "#...#/##.##/#.#.#/#...#/#...#"}, {'N', 0, "#..#/##.#/#.##/#..#/#..#"},
    {'O', 0, ".##./#..#/#..#/#..#/.##."},     {'P', 0, "##./#.#/##./#../#.."},
    {'Q', 0, ".##./#..#/#..#/#.#./.#.#"},     {'R', 0, "##./#.#/##./#.#/#.#"},
    {'S', 0, ".##/#../.#./..#/##."},          {'T', 0, "###/.#./.#./.#./.#."},
    {'U', 0, "#.#/#.#/#.#/#.#/###"},          {'V', 0, "#.#/#.#/#.#/#.#/.#."},
    {'W', 0, "#...#/#...#/#.#.#/##.##/#...#"}, {'X', 0, "#.#/#.#/.#./#.#/#.#"},
    {'Y', 0, "#.#/#.#/.#./.#./.#."},          {'Z', 0, "###/..#/.#./#../###"},
    {'a', 1, "##./.##/#.#/.##"},              {'b', 0, "#../##./#.#/#.#/##."},
    {'c', 1, ".##/#../#../.##"},              {'d', 0, "..#/.##/#.#/#.#/.##"},
    {'e', 1, ".#./###/#../.##"},              {'f', 0, ".##/.#./###/.#./.#."},
    {'g', 1, ".##/#.#/.##/..#/##."},          {'h', 0, "#../##./#.#/#.#/#.#"},
    {'i', 0, "#/./#/#/#"},                    {'j', 0, ".#/../.#/.#/.#/#."},
    {'k', 0, "#../#.#/##./#.#/#.#"},          {'l', 0, "#/#/#/#/#"},
    {'m', 1, "####./#.#.#/#.#.#/#.#.#"},      {'n', 1, "##./#.#/#.#/#.#"},
    {'o', 1, ".#./#.#/#.#/.#."},              {'p', 1, "##./#.#/#.#/##./#.."},
    {'q', 1, ".##/#.#/#.#/.##/..#"},          {'r', 1, "#.#/##./#../#.."},
    {'s', 1, ".##/##./..#/##."},              {'t', 0, ".#./###/.#./.#./.##"},
    {'u', 1, "#.#/#.#/#.#/.##"},              {'v', 1, "#.#/#.#/#.#/.#."},
    {'w', 1, "#...#/#...#/#.#.#/.#.#."},      {'x', 1, "#..#/.##./.##./#..#"},
    {'y', 1, "#.#/#.#/.##/..#/##."},          {'z', 1, "####/..#./.#../####"},
    {'0', 0, "###/#.#/#.#/#.#/###"},          {'1', 0, ".#./##./.#./.#./###"},
    {'2', 0, "##./..#/.#./#../###"},          {'3', 0, "##./..#/.#./..#/##."},
    {'4', 0, "#.#/#.#/###/..#/..#"},          {'5', 0, "###/#../##./..#/##."},
    {'6', 0, ".##/#../###/#.#/###"},          {'7', 0, "###/..#/.#./.#./.#."},
    {'8', 0, "###/#.#/###/#.#/###"},          {'9', 0, "###/#.#/###/..#/##."},
    {'!', 0, "#/#/#/./#"},                    {'"', 0, "#.#/#.#"},
    {'#', 0, ".#.#./#####/.#.#./#####/.#.#."}, {'$', 0, ".#./.##/##./.##/##./.#."},
    {'%', 0, "#.#/..#/.#./#../#.#"},          {'&', 0, ".#../#.#./.#../#.#./.#.#"},
    {'\'', 0, "#/#"},                         {'(', 0, ".#/#./#./#./.#"},
    {')', 0, "#./.#/.#/.#/#."},               {'*', 1, "#.#/.#./#.#"},
    {'+', 1, ".#./###/.#."},                  {',', 4, ".#/#."},
    {'-', 2, "###"},                          {'.', 4, "#"},
    {'/', 0, "..#/..#/.#./#../#.."},          {':', 1, "#/./#"},
    {';', 1, ".#/../.#/#."},                  {'<', 0, "..#/.#./#../.#./..#"},
    {'=', 1, "###/.../###"},                  {'>', 0, "#../.#./..#/.#./#.."},
    {'?', 0, "##./..#/.#./.../.#."},          {'@', 0, ".##./#..#/#.##/#.../.###"},
    {'[', 0, "##/#./#./#./##"},               {'\\', 0, "#../#../.#./..#/..#"},
    {']', 0, "##/.#/.#/.#/##"},               {'^', 0, ".#./#.#"},
    {'_', 5, "###"},                          {'`', 0, "#./.#"},
    {'{', 0, ".##/.#./#../.#./.##"},          {'|', 0, "#/#/#/#/#/#"},
    {'}', 0, "##./.#./..#/.#./##."},          {'~', 1, ".#.#/#.#."},
};

const PixelGlyph* FindPixelGlyph(char c) {
    for (const PixelGlyph& g : kPixelGlyphs)
        if (g.code == c) return &g;
    return nullptr;
}

// Draws a glyph's pattern with its top-left at (x0, y0), each pattern column `wide` pixels wide and
// each row `tall` pixels tall; answers the pattern's width in columns.
int DrawPattern(Image& img, const PixelGlyph& g, int x0, int y0, int wide, uint32_t ink, int tall = 1) {
    int row = 0, col = 0, widest = 0;
    for (const char* p = g.rows; *p; ++p) {
        if (*p == '/') {
            ++row, col = 0;
            continue;
        }
        if (*p == '#' && ink)
            for (int k = 0; k < wide; ++k)
                for (int j = 0; j < tall; ++j) draw::Put(img, x0 + col * wide + k, y0 + (g.top + row) * tall + j, ink);
        widest = std::max(widest, ++col);
    }
    return widest;
}

// The 8-pixel fonts: the glyph at one pixel in from the left and top, a dark outline round it, so
// the letters read on any background and two neighbours drawn one column closer than their ink
// (the proportional font's spacing) share only their outlines. Digits of the HUD are drawn bold.
Image PixelGlyphFrame(const SpriteRec& s, char c) {
    Image img = draw::Blank(s.width, s.height);
    const PixelGlyph* g = FindPixelGlyph(c);
    if (!g) return img;
    const bool digits = s.font.find_first_not_of("0123456789") == std::string::npos;
    const bool gold = s.name.find("gold") != std::string::npos;
    const uint32_t ink = gold ? palette::kGold : palette::kWhite;
    DrawPattern(img, *g, 1, 1, digits ? 2 : 1, ink);
    if (gold) {
        // A lighter top edge on the gold digits.
        for (int x = 0; x < img.width; ++x)
            for (int y = 0; y < img.height; ++y)
                if (img.At(x, y) == ink) {
                    img.At(x, y) = palette::kYellow;
                    break;
                }
    }
    draw::Outline(img, palette::kInk);
    return img;
}

// Larger fonts (the message box's): the face at the largest size whose glyphs fit the cell's width,
// so fixed-pitch text never runs into its neighbour.
std::vector<Image> FaceFrames(const SpriteRec& s, const std::string& fontFile) {
    std::vector<Image> frames;
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType does not start");
    FT_Face face;
    if (FT_New_Face(lib, fontFile.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        throw std::runtime_error("cannot open the font face " + fontFile);
    }
    int size = s.height;
    for (; size > 6; --size) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        if (!FT_Load_Char(face, 'M', FT_LOAD_DEFAULT) && (face->glyph->advance.x >> 6) <= s.width - 1 &&
            ((face->size->metrics.ascender - face->size->metrics.descender) >> 6) <= s.height)
            break;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    for (int f = 0; f < s.frames; ++f) {
        Image img = draw::Blank(s.width, s.height);
        const unsigned char ch = f < static_cast<int>(s.font.size()) ? static_cast<unsigned char>(s.font[f]) : '?';
        if (!FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) {
            const FT_Bitmap& bm = face->glyph->bitmap;
            const int left = face->glyph->bitmap_left, top = ascender - face->glyph->bitmap_top;
            for (unsigned row = 0; row < bm.rows; ++row)
                for (unsigned col = 0; col < bm.width; ++col) {
                    const bool on = bm.buffer[row * bm.pitch + col / 8] & (0x80 >> (col % 8));
                    // Ink stays off the cell's last column: the gap to the next letter.
                    const int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
                    if (on && x < img.width - 1) draw::Put(img, x, y, palette::kWhite);
                }
        }
        frames.push_back(std::move(img));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return frames;
}

}  // namespace

int DrawPixelText(Image& img, int x, int y, const std::string& text, int scale, uint32_t ink) {
    const int x0 = x;
    for (char c : text) {
        const PixelGlyph* g = FindPixelGlyph(c);
        x += g ? (DrawPattern(img, *g, x, y, scale, ink, scale) + 1) * scale : 3 * scale;
    }
    return x - x0 - scale;
}

int PixelTextWidth(const std::string& text, int scale) {
    Image none = draw::Blank(0, 0);
    return DrawPixelText(none, 0, 0, text, scale, 0);
}

std::vector<Image> PaintFont(const SpriteRec& s, const std::string& fontFile) {
    if (s.height > 8) return FaceFrames(s, fontFile);
    std::vector<Image> frames;
    for (int f = 0; f < s.frames; ++f) frames.push_back(PixelGlyphFrame(s, f < static_cast<int>(s.font.size()) ? s.font[f] : '?'));
    return frames;
}

}  // namespace gamedata
