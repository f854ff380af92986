// The fuzz entry points over the seeds and damaged copies of them: nothing may crash, read out of
// bounds or leak (the sanitizers watch).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "Files/Graphics/ImageFixtures.h"
#include "images/ImageSamples.h"

extern "C" int Fuzz_LoadGameData(const uint8_t* data, size_t size);
extern "C" int Fuzz_TextureImage(const uint8_t* data, size_t size);
extern "C" int Fuzz_ImageDecode(const uint8_t* data, size_t size);
extern "C" int Fuzz_UrlImage(const uint8_t* data, size_t size);
extern "C" int Fuzz_ResourceEntry(const uint8_t* data, size_t size);
extern "C" int Fuzz_FontChunk(const uint8_t* data, size_t size);
extern "C" int Fuzz_FontFile(const uint8_t* data, size_t size);

namespace {

TEST(FuzzCorpus, TextureImagesFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = zkimage::SampleImages();
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_TextureImage(input.data(), input.size()), 0);
}

TEST(FuzzCorpus, GameDataWithTexturesFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = {zkimage::SampleGameWithTextures()};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_LoadGameData(input.data(), input.size()), 0);
}

// Seeds for the decoders: a JPEG of each component count, GIFs with and without transparency and one
// smaller than its screen, 8- and 24-bit BMPs, and the PNG samples.
std::vector<std::vector<uint8_t>> DecoderSeeds() {
    std::vector<std::vector<uint8_t>> seeds = zkimage::SampleImages();
    seeds.push_back(fixtures::Jpeg(9, 7, 1, {0x40}));
    seeds.push_back(fixtures::Jpeg(9, 7, 3, {0x40, 0x80, 0xC0}));
    seeds.push_back(fixtures::Jpeg(9, 7, 4, {0x40, 0x80, 0xC0, 0xFF}));
    fixtures::GifSpec gif{5, 4, 1, 1, 3, 2, {0, 1, 2, 3, 0, 1}, {0x000000u, 0xFF0000u, 0x00FF00u, 0xFFFFFFu}};
    seeds.push_back(fixtures::Gif(gif));
    gif.transparentIndex = 2;
    seeds.push_back(fixtures::Gif(gif));
    seeds.push_back(fixtures::Bmp(3, 2, 8, {0, 1, 2, 2, 1, 0}, {0x00FF0000u, 0x0000FF00u}));
    seeds.push_back(fixtures::Bmp(3, 2, 24, std::vector<uint8_t>(18, 0x7F)));
    return seeds;
}

TEST(FuzzCorpus, ImageDecodersFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = DecoderSeeds();
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_ImageDecode(input.data(), input.size()), 0);
}

TEST(FuzzCorpus, DownloadedImageBytesFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = DecoderSeeds();
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_UrlImage(input.data(), input.size()), 0);
}

// A plain SPRT entry (frame entries, packed masks), an extended one, and a BGND entry with a tile
// set, all in one block read from offset 0.
std::vector<uint8_t> EntrySeed(std::initializer_list<int32_t> words, size_t extra) {
    std::vector<uint8_t> out;
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
    out.resize(out.size() + extra, 0xA5);
    return out;
}

TEST(FuzzCorpus, SpriteAndBackgroundEntriesFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = {
        EntrySeed({0, 9, 2, 0, 8, 1, 0, 1, 0, 1, 0, 1, 0, 0, 2, 0, 0, 2}, 8),
        EntrySeed({0, 4, 4, 0, 3, 3, 0, 1, 0, 1, 0, 1, 1, 1, -1, 1, 0, 0x41F00000, 0, 3, 0, 0, 0, 1}, 4),
        EntrySeed({0, 1, 0, 1, 0, 2, 16, 16, 1, 1, 4, 2, 3, 0, 0, 0, 1, 2, 3, 4, 5, 6}, 0),
    };
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_ResourceEntry(input.data(), input.size()), 0);
}

// A FONT chunk body of one font with two glyphs (the second with a kerning pair), no texture entry.
std::vector<uint8_t> FontChunk() {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    u32(1);
    u32(8);
    for (uint32_t w : {0u, 0u, 12u, 0u, 0u, 65u, 90u, 0u, 0x3F800000u, 0x3F800000u, 2u}) u32(w);
    u32(60);
    u32(76);
    for (uint16_t w : {65, 0, 0, 6, 9, 7, 0, 0}) u16(w);
    for (uint16_t w : {66, 6, 0, 6, 9, 7, 0, 1, 65, 0xFFFF}) u16(w);
    return b;
}

TEST(FuzzCorpus, FontChunksFromDamagedData) {
    std::vector<std::vector<uint8_t>> corpus = {FontChunk()};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_FontChunk(input.data(), input.size()), 0);
}

TEST(FuzzCorpus, FontFilesFromDamagedData) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    std::vector<uint8_t> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(face.empty()) << "DejaVu Sans Mono is missing: install fonts-dejavu-core";
    std::vector<std::vector<uint8_t>> corpus = {face};
    for (const std::vector<uint8_t>& d : zkimage::Damaged(corpus)) corpus.push_back(d);
    corpus.push_back({});
    for (const std::vector<uint8_t>& input : corpus) EXPECT_EQ(Fuzz_FontFile(input.data(), input.size()), 0);
}

}  // namespace
