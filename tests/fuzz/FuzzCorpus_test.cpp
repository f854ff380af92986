// The fuzz entry points over the seeds and damaged copies of them: nothing may crash, read out of
// bounds or leak (the sanitizers watch).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "images/ImageSamples.h"

extern "C" int Fuzz_LoadGameData(const uint8_t* data, size_t size);
extern "C" int Fuzz_TextureImage(const uint8_t* data, size_t size);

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

}  // namespace
