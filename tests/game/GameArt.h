#pragma once
// The game's data file as bytes, and a background's or a sprite frame's placeholder art decoded from
// it, for the GL checks that compare what the engine drew with the art the builder packed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "Graphics_API/GR_PNG.h"
#include "datafile/DataFileWriter.h"

namespace gameart {

// Read in one piece: the file is megabytes, and a byte-at-a-time read costs the sanitizer build
// seconds per program.
inline std::vector<uint8_t> DataFile() {
    std::ifstream in(ZK_GAMEDATA_PATH, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes;
    if (!in) return bytes;
    bytes.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

struct Art {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0xAARRGGBB
};

// The placeholder art of a background as the builder packed it: its texture-page item (backgrounds
// are not trimmed) cut out of its page, decoded from the data file's own bytes.
inline Art BackgroundArt(const std::vector<uint8_t>& b, int background) {
    Art art;
    const size_t bgnd = *zkdata::FindChunk(b, "BGND") + 8;
    const uint32_t entry = zkdata::ReadU32(b, bgnd + 4 + 4 * static_cast<size_t>(background));
    const uint32_t item = zkdata::ReadU32(b, entry + 16);
    auto field = [&](int k) { return static_cast<int16_t>(b[item + 2 * k] | b[item + 2 * k + 1] << 8); };
    const int x = field(0), y = field(1), w = field(2), h = field(3), page = field(10);
    EXPECT_EQ(field(4), 0);
    EXPECT_EQ(field(5), 0);
    const size_t txtr = *zkdata::FindChunk(b, "TXTR") + 8;
    const uint32_t png = zkdata::ReadU32(b, zkdata::ReadU32(b, txtr + 4 + 4 * static_cast<size_t>(page)) + 4);
    int pw = 0, ph = 0;
    const uint32_t* px = GR_PNG_Decode(b.data() + png, b.size() - png, &pw, &ph, false);
    if (!px) return art;
    art.width = w;
    art.height = h;
    for (int r = 0; r < h; ++r)
        art.pixels.insert(art.pixels.end(), px + static_cast<size_t>(y + r) * pw + x,
                          px + static_cast<size_t>(y + r) * pw + x + w);
    GR_PNG_Release();
    return art;
}

// A frame of a sprite as the builder packed it, at the sprite's full size: frames are trimmed on
// their page, so the kept part is placed where the texture-page item puts it and the rest stays
// clear (0).
inline Art SpriteArt(const std::vector<uint8_t>& b, int sprite, int frame) {
    Art art;
    const size_t sprt = *zkdata::FindChunk(b, "SPRT") + 8;
    const uint32_t entry = zkdata::ReadU32(b, sprt + 4 + 4 * static_cast<size_t>(sprite));
    // The name, thirteen words of geometry and flags, the frame count, then the frames' items.
    const uint32_t frames = zkdata::ReadU32(b, entry + 56);
    EXPECT_LT(static_cast<uint32_t>(frame), frames);
    if (static_cast<uint32_t>(frame) >= frames) return art;
    const uint32_t item = zkdata::ReadU32(b, entry + 60 + 4 * static_cast<size_t>(frame));
    auto field = [&](int k) { return static_cast<int16_t>(b[item + 2 * k] | b[item + 2 * k + 1] << 8); };
    const int x = field(0), y = field(1), w = field(2), h = field(3), tx = field(4), ty = field(5);
    const int bw = field(8), bh = field(9), page = field(10);
    EXPECT_EQ(field(6), w);
    EXPECT_EQ(field(7), h);
    const size_t txtr = *zkdata::FindChunk(b, "TXTR") + 8;
    const uint32_t png = zkdata::ReadU32(b, zkdata::ReadU32(b, txtr + 4 + 4 * static_cast<size_t>(page)) + 4);
    int pw = 0, ph = 0;
    const uint32_t* px = GR_PNG_Decode(b.data() + png, b.size() - png, &pw, &ph, false);
    if (!px) return art;
    art.width = bw;
    art.height = bh;
    art.pixels.assign(static_cast<size_t>(bw) * bh, 0);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            art.pixels[static_cast<size_t>(ty + r) * bw + tx + c] = px[static_cast<size_t>(y + r) * pw + x + c];
    GR_PNG_Release();
    return art;
}

// How far two colours are apart: the largest of their red, green and blue differences.
inline int Distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

// The most common opaque colour of a sprite frame's art (its placeholder fill).
inline uint32_t MainColour(const std::vector<uint8_t>& b, int sprite, int frame) {
    const Art art = SpriteArt(b, sprite, frame);
    std::map<uint32_t, int> counts;
    for (uint32_t p : art.pixels)
        if (p >> 24 == 0xFF) ++counts[p];
    uint32_t best = 0;
    int most = 0;
    for (const auto& [c, n] : counts)
        if (n > most) most = n, best = c;
    return best;
}

// ---- Drawn art read back by sprite: the frames the builder packed, for checks that lay a sprite's
// own pixels over a picture (the art is drawn, not one fill colour, so a check compares pixel by pixel).

// A pixel of a frame read back from the data file.
inline uint32_t At(const Art& art, int x, int y) { return art.pixels[static_cast<size_t>(y) * art.width + x]; }

// Every frame of a sprite as the builder packed it, each at the sprite's full size.
inline std::vector<Art> SpriteFrames(const std::vector<uint8_t>& b, int sprite, int frames) {
    std::vector<Art> all;
    for (int f = 0; f < frames; ++f) all.push_back(SpriteArt(b, sprite, f));
    return all;
}

}  // namespace gameart
