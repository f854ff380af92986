/*
 * Makes the art for sprites and backgrounds and packs it for output. PaintSprite paints every
 * frame from a font or from the painter chosen by the look's folder; if that painter is missing or
 * stops early, it uses name-coloured placeholders instead. It then builds the collision masks a
 * precise sprite needs, while PaintFrame and PaintBackground do the painting for one frame or a
 * background. Packer copies each image, trimmed to its ink on request, onto shelves of square
 * pages, keeping pages, per-page fill and shelves across calls. EncodePng turns an image into PNG
 * bytes.
 */
#include "gamedata/Art.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include "gamedata/Draw.h"
#include "gamedata/Looks.h"

namespace gamedata {

namespace {
// A 32-bit xor-then-multiply over the bytes, so a given name always gets the same colour.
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
    // The family runs up to the second underscore, so "spr_wall_big" gives "spr_wall"; a name with
    // one underscore or none is its own family, because substr with npos takes the rest.
    size_t a = name.find('_');
    size_t b = a == std::string::npos ? std::string::npos : name.find('_', a + 1);
    std::string family = a == std::string::npos ? name : name.substr(0, b);
    double hue = (Hash(family) % 360) / 60.0;
    // Hue sector from 0 to just under 6, lightness from 0.45 to 0.69 and saturation 0.8, followed
    // by the usual HSL-to-RGB steps.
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
    // Example: lightness 0.5 at hue 0 gives c 0.8, x 0 and m 0.1, so the colour is 230, 26, 26.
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
        // strchr also matches the terminating NUL, hence the ch test. Characters not in the table,
        // capitals among them, draw nothing but still take the four-pixel step.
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

using draw::InShape;
using draw::Blank;

std::string ShortName(const std::string& name) {
    size_t a = name.find('_');
    return a == std::string::npos ? name : name.substr(a + 1);
}

}  // namespace

namespace {
// A frame drawn so it is plainly a placeholder: the name's colour, the name written on it, a marker
// walking along the top edge from frame to frame and the origin's cross.
Image PlaceholderFrame(const SpriteRec& s, int f) {
    const auto [bl, bt, br, bb] = s.box.value_or(std::array<int, 4>{0, 0, s.width - 1, s.height - 1});
    const int bw = br - bl + 1, bh = bb - bt + 1;
    const uint32_t solid = NameColour(s.name, 255), light = NameColour(s.name, 96);
    Image img = Blank(s.width, s.height);
    // The painted part of the frame: all of it, or the frame's own content size.
    const bool sized = static_cast<size_t>(f) < s.frameSizes.size();
    // A frame size from frameSizes, clamped to the sprite size, limits painting to that top-left
    // area; the rest stays blank.
    const int w = sized ? std::min(s.width, s.frameSizes[f][0]) : s.width;
    const int h = sized ? std::min(s.height, s.frameSizes[f][1]) : s.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const bool inBox = x >= bl && x <= br && y >= bt && y <= bb && InShape(s.shape, x - bl, y - bt, bw, bh);
            // Pixels inside both box and shape get the solid colour, the painted area's border
            // gets full alpha, and everything else gets the alpha-96 colour.
            img.At(x, y) = inBox ? solid : edge ? (solid | 0xff000000u) : light;
        }
    // The marker steps (w - 2) / frames pixels per frame, wrapping at w - 1. With w 32 and 4
    // frames the step is 7, so frame 2 puts it at x 14; a single frame keeps it at 0.
    const int mx = s.frames > 1 ? (f * std::max(1, (w - 2) / s.frames)) % std::max(1, w - 1) : 0;
    for (int dx = 0; dx < 2 && mx + dx < w; ++dx)
        for (int dy = 0; dy < 2 && dy < h; ++dy) img.At(mx + dx, dy) = 0xffffffffu;
    const std::string label = ShortName(s.name);
    // The label needs four pixels per letter plus one, and at least 9 rows; it sits near the
    // vertical middle, at row 7 when h is 20.
    if (static_cast<int>(label.size()) * 4 + 1 <= w && h >= 9)
        DrawText(img, 1, h - 7 < 2 ? 2 : (h - 7) / 2 + 1, label, 0xff000000u);
    // A magenta cross with two-pixel arms at the origin, clipped to the painted area rather than
    // to the image.
    for (int d = -2; d <= 2; ++d) {
        if (s.originX + d >= 0 && s.originX + d < w && s.originY >= 0 && s.originY < h)
            img.At(s.originX + d, s.originY) = 0xffff00ffu;
        if (s.originY + d >= 0 && s.originY + d < h && s.originX >= 0 && s.originX < w)
            img.At(s.originX, s.originY + d) = 0xffff00ffu;
    }
    return img;
}

using Painter = bool (*)(const SpriteRec&, const LookInfo&, int, Image&);

// The painter group of a look's folder; null for a folder no group draws.
Painter PainterFor(const LookInfo& look) {
    // Folders map to three painters; any other folder gets null, and its sprites become
    // placeholders.
    static const std::map<std::string, Painter> groups = {
        {"player", PaintThing},          {"forms", PaintThing},           {"blocks", PaintThing},
        {"level", PaintThing},           {"level_runtime", PaintThing},   {"mechanisms", PaintThing},
        {"ground_enemies", PaintCreature}, {"world_enemies", PaintCreature}, {"enemy_parts", PaintCreature},
        {"bosses", PaintCreature},       {"hazards", PaintCreature},      {"editor", PaintInterface},
        {"editor_palettes", PaintInterface}, {"shell", PaintInterface},
    };
    const auto it = groups.find(look.folder);
    return it == groups.end() ? nullptr : it->second;
}
}  // namespace

SpriteArt PaintSprite(const SpriteRec& s, const std::string& fontFile, const LookInfo& given) {
    // The look is copied so the font file can be set without touching the caller's.
    LookInfo look = given;
    look.fontFile = fontFile;
    SpriteArt art;
    art.box = s.box.value_or(std::array<int, 4>{0, 0, s.width - 1, s.height - 1});
    const auto [bl, bt, br, bb] = art.box;
    const int bw = br - bl + 1, bh = bb - bt + 1;
    if (!s.font.empty()) {
        art.frames = PaintFont(s, fontFile);
    } else {
        // Every frame from the look's painter, or every frame a placeholder: never a mix.
        const Painter paint = PainterFor(look);
        for (int f = 0; f < s.frames && paint; ++f) {
            Image img = Blank(s.width, s.height);
            if (!paint(s, look, f, img)) break;
            art.frames.push_back(std::move(img));
        }
        // A short run, or no painter, discards what was painted so the sprite is all placeholders.
        // With zero frames the counts match and nothing is marked.
        if (static_cast<int>(art.frames.size()) != s.frames) {
            art.frames.clear();
            art.placeholder = true;
            for (int f = 0; f < s.frames; ++f) art.frames.push_back(PlaceholderFrame(s, f));
        }
    }
    if (s.precise && s.shape == "image") {
        // Each frame's own ink is its mask (a thing whose outline changes from frame to frame).
        for (const Image& img : art.frames) {
            // Masks span the whole frame and are zero outside the box; a pixel counts when its
            // alpha is non-zero, and there is one mask per painted frame.
            std::vector<uint8_t> mask(static_cast<size_t>(s.width) * s.height, 0);
            for (int y = bt; y <= bb; ++y)
                for (int x = bl; x <= br; ++x)
                    if (img.At(x, y) >> 24) mask[static_cast<size_t>(y) * s.width + x] = 1;
            art.masks.push_back(std::move(mask));
        }
    } else if (s.precise) {
        // The shape mask is the same in every frame, so it is built once and copied s.frames
        // times.
        std::vector<uint8_t> mask(static_cast<size_t>(s.width) * s.height, 0);
        for (int y = bt; y <= bb; ++y)
            for (int x = bl; x <= br; ++x)
                if (InShape(s.shape, x - bl, y - bt, bw, bh)) mask[static_cast<size_t>(y) * s.width + x] = 1;
        art.masks.assign(static_cast<size_t>(s.frames), mask);
    }
    return art;
}

Image PaintFrame(const SpriteRec& s, const std::string& fontFile, const LookInfo& given, int frame) {
    if (!s.font.empty()) {
        // All glyphs are painted to return one; a frame out of range gives a blank image.
        std::vector<Image> glyphs = PaintFont(s, fontFile);
        return frame >= 0 && frame < static_cast<int>(glyphs.size()) ? std::move(glyphs[static_cast<size_t>(frame)]) : Blank(s.width, s.height);
    }
    LookInfo look = given;
    look.fontFile = fontFile;
    Image img = Blank(s.width, s.height);
    const Painter paint = PainterFor(look);
    // Unlike PaintSprite, this falls back per frame, so this frame can be a placeholder while the
    // painter draws others.
    if (paint && paint(s, look, frame, img)) return img;
    return PlaceholderFrame(s, frame);
}

Image PaintBackground(const BackgroundRec& b) {
    Image img;
    if (PaintScene(b, img)) return img;
    // No scene for it: horizontal bands in the name's colour, with the name, plainly a placeholder.
    img = Blank(b.width, b.height);
    // The "/" added to the name yields a second colour, and 16-pixel bands alternate between the
    // two.
    const uint32_t a = NameColour(b.name, 255), c = NameColour(b.name + "/", 255);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) img.At(x, y) = ((y / 16) % 2) ? a : c;
    // The name is repeated every 64 rows and 160 columns wherever a 32-pixel run still fits.
    for (int y = 8; y + 5 < b.height; y += 64)
        for (int x = 8; x + 4 * 8 < b.width; x += 160) DrawText(img, x, y, ShortName(b.name), 0xffffffffu);
    return img;
}

void Packer::NewPage() {
    // pages and m_pageFill grow together, so m_pageFill[i] is the used height of page i.
    pages.push_back(Blank(pageSize, pageSize));
    m_pageFill.push_back(0);
}

Placement Packer::Add(const Image& img, bool trim) {
    int l = 0, t = 0, r = img.width - 1, b = img.height - 1;
    if (trim) {
        // Trimming starts from an empty box and grows it over every pixel with any alpha.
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
        // New shelves go only on the last page, below its used height; when h plus the gap no
        // longer fits, a new page is started.
        if (pages.empty() || m_pageFill.back() + h + pad > pageSize) NewPage();
        const int page = static_cast<int>(pages.size()) - 1;
        m_shelves.push_back(Shelf{page, m_pageFill[page], h, 0});
        m_pageFill[page] += h + pad;
        shelf = &m_shelves.back();
    }
    Image& page = pages[shelf->page];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) page.At(shelf->x + x, shelf->y + y) = img.At(l + x, t + y);
    // Position and size on the page, then the trim offset and trimmed size, then the untrimmed
    // size and the page index, each cut to 16 bits.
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
    // libpng reports errors by a longjmp back here; the structs are freed before throwing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    // Output goes through a callback that appends each block to out.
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
            // Held ARGB pixels become the R, G, B, A bytes of an RGBA row.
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
