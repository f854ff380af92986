// The skeleton runtime's first form: nothing loads and nothing draws.
#include "Animation/Animation_Skeleton.h"

bool CSkeletonSprite::LoadFromData(const char*, size_t, const char*, size_t, const uint32_t*, const uint8_t*, size_t) {
    return false;
}

bool CSkeletonSprite::LoadFromFile(const char*) { return false; }

void CSkeletonSprite::DrawFrame(int, float, float, float, float, float, uint32_t, float) {}
