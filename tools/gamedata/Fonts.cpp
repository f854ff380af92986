#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

#include "gamedata/Draw.h"
#include "gamedata/Looks.h"

namespace gamedata {

std::vector<Image> PaintFont(const SpriteRec& s, const std::string& fontFile) {
    std::vector<Image> frames;
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType does not start");
    FT_Face face;
    if (FT_New_Face(lib, fontFile.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        throw std::runtime_error("cannot open the font face " + fontFile);
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s.height));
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
                    const int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
                    if (on && x >= 0 && y >= 0 && x < img.width && y < img.height) img.At(x, y) = 0xffffffffu;
                }
        }
        frames.push_back(std::move(img));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return frames;
}

}  // namespace gamedata
