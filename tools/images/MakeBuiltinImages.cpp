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

using Shape = std::function<float(float, float)>;   // coverage 0..1 at x, y in -1..1

std::vector<uint8_t> Particle(const Shape& shape) {
    std::vector<uint8_t> px;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float fx = (x + 0.5f) / 32 - 1, fy = (y + 0.5f) / 32 - 1;
            float a = std::fmin(1.0f, std::fmax(0.0f, shape(fx, fy)));
            px.insert(px.end(), {255, 255, 255, static_cast<uint8_t>(a * 255 + 0.5f)});
        }
    return zkimage::Raw(64, 64, 0, px);
}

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
    const Shape shapes[15] = {
        [](float, float) { return 0.0f; },                                             // unused
        [](float x, float y) { return std::fabs(x) < 0.05f && std::fabs(y) < 0.05f; },  // pixel
        [r](float x, float y) { return r(x, y) < 0.9f ? 1.0f : 0.0f; },                // disk
        [](float x, float y) { return std::fabs(x) < 0.8f && std::fabs(y) < 0.8f; },    // square
        [](float, float y) { return std::fabs(y) < 0.08f ? 1.0f : 0.0f; },             // line
        [r](float x, float y) {                                                         // star
            float a = std::atan2(y, x);
            return r(x, y) < 0.35f + 0.55f * std::fabs(std::cos(2.5f * a)) ? 1.0f : 0.0f;
        },
        [r](float x, float y) { return std::fabs(r(x, y) - 0.85f) < 0.06f ? 1.0f : 0.0f; },  // circle
        [r](float x, float y) { return std::fabs(r(x, y) - 0.7f) < 0.2f ? 1.0f : 0.0f; },    // ring
        [r](float x, float y) { return 1.0f - r(x, y); },                                      // sphere
        [r](float x, float y) { return std::pow(std::fmax(0.0f, 1.0f - r(x, y)), 3.0f); },    // flare
        [](float x, float y) { return std::fmax(0.0f, 1 - 8 * std::fabs(x * y)) * (1 - std::fabs(x)); },  // spark
        [r](float x, float y) { return (1 - r(x, y)) * (0.6f + 0.4f * std::sin(9 * x) * std::cos(7 * y)); },  // explosion
        [r](float x, float y) { return (1 - r(x, y)) * (0.7f + 0.3f * std::sin(5 * x + 3 * y)); },  // cloud
        [r](float x, float y) { return 0.6f * (1 - r(x, y)); },                                    // smoke
        [](float x, float y) {                                                                     // snow
            return std::fabs(x) < 0.06f || std::fabs(y) < 0.06f || std::fabs(x - y) < 0.08f || std::fabs(x + y) < 0.08f
                       ? 1.0f - std::fmax(std::fabs(x), std::fabs(y))
                       : 0.0f;
        },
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
