// The fuzz entry points over the seeds and damaged copies of them: nothing may crash, read out of
// bounds or leak (the sanitizers watch).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "images/ImageSamples.h"

extern "C" int Fuzz_LoadGameData(const uint8_t* data, size_t size);
extern "C" int Fuzz_TextureImage(const uint8_t* data, size_t size);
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
