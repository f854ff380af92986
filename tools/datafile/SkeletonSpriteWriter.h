#pragma once
// SPRT records of kind 2 (skeleton sprites): the skeleton JSON and atlas texts, scrambled as the
// runner expects them, and the page image's PNG bytes with its size.
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/DataFileWriter.h"

namespace zkdata {

struct SkeletonSpriteEntry {
    std::string name;
    int32_t width = 0, height = 0, left = 0, right = 0, bottom = 0, top = 0;
    int32_t xorigin = 0, yorigin = 0;
    float speed = 30.0f;
    int32_t speedType = 0;
    std::string json, atlas;     // plain texts; written scrambled
    std::vector<uint8_t> png;    // the page image
    uint32_t textureWidth = 0, textureHeight = 0;
};

// The runner's scrambling of stored skeleton texts, applied to a copy.
std::vector<uint8_t> ScrambleSkeletonText(const std::string& text);
// "SPRT" of skeleton sprites: the chunk list, then each record.
std::vector<Label> SkeletonSpriteChunk(DataFileWriter& w, uint32_t major, const std::vector<SkeletonSpriteEntry>& sprites);

}  // namespace zkdata
