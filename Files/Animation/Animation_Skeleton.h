#pragma once
// Skeleton sprites: a skeleton animation drawn in place of frames. The skeleton runtime is not built
// yet: loading answers false and a frame draws nothing.
#include <cstddef>
#include <cstdint>

class CSkeletonSprite {
public:
    // The SPRT entry's skeleton body: the JSON and atlas texts, three words taken as they are, and
    // the texture data (`dataSize` bytes).
    bool LoadFromData(const char* json, size_t jsonSize, const char* atlas, size_t atlasSize, const uint32_t words[3],
                      const uint8_t* data, size_t dataSize);
    // A skeleton JSON file with its atlas beside it.
    bool LoadFromFile(const char* path);
    void DrawFrame(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
};
