#include "gamedata/Art.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "gamedata/Draw.h"
#include "level/Level_CollisionMap.h"

namespace gamedata {

namespace {
uint32_t Hash(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// The family's hue from the word after the prefix, the shade from the whole name.
uint32_t NameColour(const std::string& name, int alpha) {
    size_t a = name.find('_');
    size_t b = a == std::string::npos ? std::string::npos : name.find('_', a + 1);
    std::string family = a == std::string::npos ? name : name.substr(0, b);
    double hue = (Hash(family) % 360) / 60.0;
    double light = 0.45 + (Hash(name) % 25) / 100.0;
    double c = (1 - std::fabs(2 * light - 1)) * 0.8, x = c * (1 - std::fabs(std::fmod(hue, 2.0) - 1));
    double r = 0, g = 0, bl = 0;
    switch (static_cast<int>(hue)) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, bl = x; break;
        case 3: g = x, bl = c; break;
        case 4: r = x, bl = c; break;
        default: r = c, bl = x; break;
    }
    double m = light - c / 2;
    auto ch = [&](double v) { return static_cast<int>(std::lround((v + m) * 255)); };
    return Argb(alpha, ch(r), ch(g), ch(bl));
}

// 3x5 pixel glyphs: five rows of three bits, top row first, bit 2 the left column.
const char kGlyphChars[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
const uint16_t kGlyphs[] = {
    0b010101111101101, 0b110101110101110, 0b011100100100011, 0b110101101101110, 0b111100110100111,
    0b111100110100100, 0b011100101101011, 0b101101111101101, 0b111010010010111, 0b001001001101010,
    0b101101110101101, 0b100100100100111, 0b101111111101101, 0b110101101101101, 0b010101101101010,
    0b110101110100100, 0b010101101110011, 0b110101110101101, 0b011100010001110, 0b111010010010010,
    0b101101101101111, 0b101101101101010, 0b101101111111101, 0b101101010101101, 0b101101010010010,
    0b111001010100111, 0b111101101101111, 0b010110010010111, 0b110001010100111, 0b110001010001110,
    0b101101111001001, 0b111100110001110, 0b011100111101111, 0b111001010010010, 0b111101111101111,
    0b111101111001110, 0b000000000000111};

void DrawText(Image& img, int x0, int y0, const std::string& text, uint32_t colour) {
    int x = x0;
    for (char ch : text) {
        const char* p = std::strchr(kGlyphChars, ch);
        if (p && ch) {
            uint16_t g = kGlyphs[p - kGlyphChars];
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (g >> (14 - (row * 3 + col)) & 1) {
                        int px = x + col, py = y0 + row;
                        if (px >= 0 && py >= 0 && px < img.width && py < img.height) img.At(px, py) = colour;
                    }
        }
        x += 4;
    }
}

// Whether pixel (x, y) of a box of w x h lies inside the shape.
bool InShape(const std::string& shape, int x, int y, int w, int h) {
    const double fx = (x + 0.5) / w, fy = (y + 0.5) / h;
    if (shape == "ellipse") return (fx - 0.5) * (fx - 0.5) + (fy - 0.5) * (fy - 0.5) <= 0.25;
    if (shape == "diamond") return std::fabs(fx - 0.5) + std::fabs(fy - 0.5) <= 0.5;
    if (shape == "slope_br") return fy >= 1 - fx;  // floor rising to the right
    if (shape == "slope_bl") return fy >= fx;      // floor rising to the left
    if (shape == "slope_tr") return fy <= fx;      // ceiling, solid top right
    if (shape == "slope_tl") return fy <= 1 - fx;  // ceiling, solid top left
    return true;
}

using draw::Blank;

std::string ShortName(const std::string& name) {
    size_t a = name.find('_');
    return a == std::string::npos ? name : name.substr(a + 1);
}

void RenderFont(const SpriteRec& s, const std::string& fontFile, SpriteArt& art) {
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
        Image img = Blank(s.width, s.height);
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
        art.frames.push_back(std::move(img));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
}  // namespace

SpriteArt PaintSprite(const SpriteRec& s, const std::string& fontFile) {
    SpriteArt art;
    art.box = s.box.value_or(std::array<int, 4>{0, 0, s.width - 1, s.height - 1});
    const auto [bl, bt, br, bb] = art.box;
    const int bw = br - bl + 1, bh = bb - bt + 1;
    if (!s.font.empty()) {
        RenderFont(s, fontFile, art);
    } else {
        const uint32_t solid = NameColour(s.name, 255), light = NameColour(s.name, 96);
        for (int f = 0; f < s.frames; ++f) {
            Image img = Blank(s.width, s.height);
            // The painted part of the frame: all of it, or the frame's own content size.
            const bool sized = static_cast<size_t>(f) < s.frameSizes.size();
            const int w = sized ? std::min(s.width, s.frameSizes[f][0]) : s.width;
            const int h = sized ? std::min(s.height, s.frameSizes[f][1]) : s.height;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                    const bool inBox = x >= bl && x <= br && y >= bt && y <= bb &&
                                       InShape(s.shape, x - bl, y - bt, bw, bh);
                    img.At(x, y) = inBox ? solid : edge ? (solid | 0xff000000u) : light;
                }
            // The frame marker walks along the top edge so animation shows.
            const int mx = s.frames > 1 ? (f * std::max(1, (w - 2) / s.frames)) % std::max(1, w - 1) : 0;
            for (int dx = 0; dx < 2 && mx + dx < w; ++dx)
                for (int dy = 0; dy < 2 && dy < h; ++dy) img.At(mx + dx, dy) = 0xffffffffu;
            const std::string label = ShortName(s.name);
            if (static_cast<int>(label.size()) * 4 + 1 <= w && h >= 9)
                DrawText(img, 1, h - 7 < 2 ? 2 : (h - 7) / 2 + 1, label, 0xff000000u);
            // The origin cross.
            for (int d = -2; d <= 2; ++d) {
                if (s.originX + d >= 0 && s.originX + d < w && s.originY >= 0 && s.originY < h)
                    img.At(s.originX + d, s.originY) = 0xffff00ffu;
                if (s.originY + d >= 0 && s.originY + d < h && s.originX >= 0 && s.originX < w)
                    img.At(s.originX, s.originY + d) = 0xffff00ffu;
            }
            art.frames.push_back(std::move(img));
        }
    }
    if (s.precise) {
        std::vector<uint8_t> mask(static_cast<size_t>(s.width) * s.height, 0);
        for (int y = bt; y <= bb; ++y)
            for (int x = bl; x <= br; ++x)
                if (InShape(s.shape, x - bl, y - bt, bw, bh)) mask[static_cast<size_t>(y) * s.width + x] = 1;
        art.masks.assign(static_cast<size_t>(s.frames), mask);
    }
    return art;
}

Image PaintBackground(const BackgroundRec& b) {
    Image img = Blank(b.width, b.height);
    if (b.grid > 0) {
        // An overlay: lines only, so what lies under it shows through.
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                if (x % b.grid == 0 || y % b.grid == 0) img.At(x, y) = 0x80ffffffu;
        return img;
    }
    if (b.tileSheet) {
        // Each 16x16 cell painted by its collision letter so edited levels read without art.
        for (int r = 0; r < level::kSheetRows && r * 16 < img.height; ++r)
            for (int col = 0; col < level::kSheetColumns && col * 16 < img.width; ++col) {
                const char letter = level::kCollisionMap[r * level::kSheetColumns + col];
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) {
                        uint32_t px = 0x30808080u;  // decoration: faint
                        switch (letter) {
                            case 'B': px = 0xff8b5a2bu; break;                         // solid
                            case 'C': px = y < 4 ? 0xffd2b48cu : 0x40d2b48cu; break;  // one-way top band
                            case 'D': px = (x % 5 == 1 || y % 4 == 0) ? 0xff3a7d2cu : 0x203a7d2cu; break;  // ladder
                            case 'E': px = 0x803060ffu; break;                         // water
                            case 'F': px = 0xffb0e0ffu; break;                         // ice
                            case 'G': case 'H': px = (x + y) % 4 < 2 ? 0xffff2020u : 0xff8b5a2bu; break;  // hurting
                            case 'I': if (InShape("slope_br", x, y, 16, 16)) px = 0xff8b5a2bu; break;
                            case 'J': if (InShape("slope_bl", x, y, 16, 16)) px = 0xff8b5a2bu; break;
                            case 'K': if (y >= 8 && InShape("slope_br", x, y - 8, 16, 8)) px = 0xff8b5a2bu; break;
                            case 'L': if (y >= 8 && InShape("slope_bl", x, y - 8, 16, 8)) px = 0xff8b5a2bu; break;
                            case 'M': if (InShape("slope_tr", x, y, 16, 16)) px = 0xff8b5a2bu; break;
                            case 'N': if (InShape("slope_tl", x, y, 16, 16)) px = 0xff8b5a2bu; break;
                            case 'O': if (y < 8 && InShape("slope_tr", x, y, 16, 8)) px = 0xff8b5a2bu; break;
                            case 'P': if (y < 8 && InShape("slope_tl", x, y, 16, 8)) px = 0xff8b5a2bu; break;
                            default: break;
                        }
                        img.At(col * 16 + x, r * 16 + y) = px;
                    }
            }
        return img;
    }
    // Horizontal bands in the name's colour, with the name, so a room's backdrop is recognisable.
    const uint32_t a = NameColour(b.name, 255), c = NameColour(b.name + "/", 255);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) img.At(x, y) = ((y / 16) % 2) ? a : c;
    for (int y = 8; y + 5 < b.height; y += 64)
        for (int x = 8; x + 4 * 8 < b.width; x += 160) DrawText(img, x, y, ShortName(b.name), 0xffffffffu);
    return img;
}

void Packer::NewPage() {
    pages.push_back(Blank(pageSize, pageSize));
    m_pageFill.push_back(0);
}

Placement Packer::Add(const Image& img, bool trim) {
    int l = 0, t = 0, r = img.width - 1, b = img.height - 1;
    if (trim) {
        l = img.width, t = img.height, r = -1, b = -1;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.At(x, y) >> 24) {
                    l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
                }
        if (r < 0) l = t = r = b = 0;  // nothing inked: keep one pixel
    }
    const int w = r - l + 1, h = b - t + 1, pad = 1;
    Shelf* shelf = nullptr;
    for (Shelf& s : m_shelves)
        if (h <= s.height && s.height <= h * 2 + 8 && s.x + w + pad <= pageSize) {
            shelf = &s;
            break;
        }
    if (!shelf) {
        if (pages.empty() || m_pageFill.back() + h + pad > pageSize) NewPage();
        const int page = static_cast<int>(pages.size()) - 1;
        m_shelves.push_back(Shelf{page, m_pageFill[page], h, 0});
        m_pageFill[page] += h + pad;
        shelf = &m_shelves.back();
    }
    Image& page = pages[shelf->page];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) page.At(shelf->x + x, shelf->y + y) = img.At(l + x, t + y);
    Placement p{static_cast<int16_t>(shelf->x), static_cast<int16_t>(shelf->y), static_cast<int16_t>(w), static_cast<int16_t>(h),
                static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(w), static_cast<int16_t>(h),
                static_cast<int16_t>(img.width), static_cast<int16_t>(img.height), static_cast<int16_t>(shelf->page)};
    shelf->x += w + pad;
    return p;
}

std::vector<uint8_t> EncodePng(const Image& img) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t len) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + len);
        },
        nullptr);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(img.width) * 4);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const uint32_t p = img.At(x, y);
            row[x * 4 + 0] = static_cast<uint8_t>(p >> 16);
            row[x * 4 + 1] = static_cast<uint8_t>(p >> 8);
            row[x * 4 + 2] = static_cast<uint8_t>(p);
            row[x * 4 + 3] = static_cast<uint8_t>(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace gamedata
