// Writes the runner's built-in image table as a C++ source: 18 images, 0-14 the 64 × 64 particle
// shapes as 32-bit "RAW " images (0 unused), 15 the debug font, a 256 × 128 "RAW " image of white
// glyphs over alpha 0 rendered from DejaVu Sans Mono (two levels) into the rectangles of the debug
// font table, 16 and 17 PNG splash images of 1024 × 1024 and 1920 × 1080.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "images/ImageFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Debug/Debug_FontTable.h"

namespace {

// Alpha 0..1 of the pixel whose centre is (dx, dy) from the image centre (32, 32), in pixels.
using Shape = std::function<float(float, float)>;

std::vector<uint8_t> Particle(const Shape& shape) {
    std::vector<uint8_t> px;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = x + 0.5f - 32, dy = y + 0.5f - 32;
            const float a = std::fmin(1.0f, std::fmax(0.0f, shape(dx, dy)));
            px.insert(px.end(), {255, 255, 255, static_cast<uint8_t>(a * 255 + 0.5f)});
        }
    return zkimage::Raw(64, 64, 0, px);
}

float Clamp01(float v) { return std::fmin(1.0f, std::fmax(0.0f, v)); }

std::vector<uint8_t> Splash(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px;
    px.reserve(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // A dark field with a lighter centre band.
            bool band = y > h * 2 / 5 && y < h * 3 / 5;
            px.insert(px.end(), {static_cast<uint8_t>(band ? 200 : 24), static_cast<uint8_t>(band ? 200 : 24),
                                 static_cast<uint8_t>(band ? 210 : 32), 255});
        }
    return zkimage::Png(w, h, px);
}

constexpr const char* kMonoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr uint32_t kMissingPicture = 0x25AF;   // codes past the printable range show this

// The debug font: every character 32..136 in its table rectangle, clipped to it.
std::vector<uint8_t> DebugFont() {
    std::vector<uint8_t> px(static_cast<size_t>(kDebugFontPageWidth) * kDebugFontPageHeight * 4, 0);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType does not start");
    if (FT_New_Face(lib, kMonoFont, 0, &face))
        throw std::runtime_error(std::string("the debug font needs ") + kMonoFont + " (fonts-dejavu-core)");
    FT_Set_Pixel_Sizes(face, 0, 11);
    const int baseline = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    for (int i = 0; i < kDebugFontCount; ++i) {
        const DebugFontGlyph& g = kDebugFontGlyphs[static_cast<size_t>(i)];
        const uint32_t code = i + kDebugFontFirst < 127 ? static_cast<uint32_t>(i + kDebugFontFirst) : kMissingPicture;
        auto set = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= g.width || y >= g.height) return;
            px[(static_cast<size_t>(g.y + y) * kDebugFontPageWidth + g.x + x) * 4 + 3] = 255;
        };
        if (FT_Get_Char_Index(face, code) == 0) {
            for (int x = 1; x < g.width - 1; ++x) set(x, 2), set(x, g.height - 3);
            for (int y = 2; y < g.height - 2; ++y) set(1, y), set(g.width - 2, y);
            continue;
        }
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c)
                if (bm.buffer[r * bm.pitch + (c >> 3)] & (0x80 >> (c & 7)))
                    set(face->glyph->bitmap_left + static_cast<int>(c), baseline - face->glyph->bitmap_top + static_cast<int>(r));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return zkimage::Raw(kDebugFontPageWidth, kDebugFontPageHeight, 0, px);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    auto r = [](float x, float y) { return std::sqrt(x * x + y * y); };
    // Pixel centres sit at half-pixel offsets, so the centre pixel (32, 32) is at (0.5, 0.5).
    const Shape shapes[15] = {
        [](float, float) { return 0.0f; },   // unused
        [](float x, float y) {                // pixel: one opaque pixel, a faint 5 × 5 halo
            if (x == 0.5f && y == 0.5f) return 1.0f;
            return std::fabs(x - 0.5f) <= 2 && std::fabs(y - 0.5f) <= 2 ? 0.12f : 0.0f;
        },
        [r](float x, float y) { return Clamp01((29.5f - r(x, y)) / 1.5f); },   // disk, 58 across, soft edge
        [](float x, float y) {                                                 // square, pixels 3 to 60
            return x > -29.5f && x < 29.5f && y > -29.5f && y < 29.5f ? 1.0f : 0.0f;
        },
        [](float x, float y) {   // line: x 4 to 59, opaque about the middle rows, fading over rows 27 to 37
            if (x < -28 || x > 28) return 0.0f;
            return Clamp01((6 - std::fabs(y - 0.5f)) / 3);
        },
        [r](float x, float y) {   // star: five points, at most 0.9
            const float a = std::atan2(y, x) + 1.5707964f;
            const float reach = 12 + 17 * std::pow(std::fabs(std::cos(2.5f * a)), 3.0f);
            return 0.9f * Clamp01((reach - r(x, y)) / 1.5f);
        },
        [r](float x, float y) { return Clamp01(1.5f - std::fabs(r(x, y) - 27)); },          // circle, thin
        [r](float x, float y) { return Clamp01(1 - std::fabs(r(x, y) - 22) / 6); },          // ring, soft
        [r](float x, float y) { return Clamp01(1 - r(x, y) / 30); },                           // sphere
        [r](float x, float y) {                                                               // flare
            const float d = r(x, y);
            return d < 3 ? 1.0f : Clamp01(std::pow(Clamp01(1 - d / 45), 2.0f) + 2.5f / d);
        },
        [r](float x, float y) {                                                               // spark
            const float d = r(x, y);
            if (d < 3) return 1.0f;
            const float ray = std::fmax(std::fabs(x) < 1 ? 1 - std::fabs(y) / 14 : 0.0f,
                                        std::fabs(y) < 1 ? 1 - std::fabs(x) / 14 : 0.0f);
            return Clamp01(std::fmax(ray, 1 - d / 6));
        },
        [r](float x, float y) {                                                               // explosion
            return Clamp01((1 - r(x, y) / 32) * (0.6f + 0.4f * std::sin(x * 0.28f) * std::cos(y * 0.22f)) * 1.4f);
        },
        [r](float x, float y) {                                                               // cloud, at most 0.45
            return 0.45f * Clamp01((1 - r(x, y) / 40) * (0.75f + 0.25f * std::sin(x * 0.16f + y * 0.09f)));
        },
        [r](float x, float y) {                                                               // smoke, at most 0.85
            return 0.85f * Clamp01((1 - r(x, y) / 36) * (0.8f + 0.2f * std::sin(x * 0.2f) * std::cos(y * 0.15f)));
        },
        [r](float x, float y) { return Clamp01((31 - r(x, y)) / 6); },   // snow, opaque core 50 across
    };
    std::vector<std::vector<uint8_t>> images;
    for (const Shape& s : shapes) images.push_back(Particle(s));
    images.push_back(DebugFont());
    images.push_back(Splash(1024, 1024));
    images.push_back(Splash(1920, 1080));

    // Table: u32 count, per entry u32 size and u32 offset from the table start, then the images.
    std::vector<uint8_t> table;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) table.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(static_cast<uint32_t>(images.size()));
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(images.size());
    for (const auto& im : images) {
        put(static_cast<uint32_t>(im.size()));
        put(offset);
        offset += static_cast<uint32_t>(im.size());
    }
    for (const auto& im : images) table.insert(table.end(), im.begin(), im.end());

    std::ofstream out(argv[1]);
    out << "// Generated by make_builtin_images: the runner's built-in image table.\n"
           "#include <cstdint>\n\n#include \"Graphics_API/GR_DeviceTexture.h\"\n\nnamespace {\n"
           "alignas(16) const uint8_t kTable[] = {\n";
    for (size_t i = 0; i < table.size(); ++i) {
        out << static_cast<int>(table[i]) << ',';
        if (i % 40 == 39) out << '\n';
    }
    out << "};\n}  // namespace\n\nconst uint8_t* GR_BuiltinImageTable() { return kTable; }\n";
    return out ? 0 : 1;
}
