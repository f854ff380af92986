// The skeleton runtime's first form: nothing loads and nothing draws.
#include "Animation/Animation_Skeleton.h"

bool CSkeletonSprite::LoadFromData(const char*, size_t, const char*, size_t, const uint32_t*, const uint8_t*, size_t) {
    return false;
}

bool CSkeletonSprite::LoadFromFile(const char*) { return false; }

void CSkeletonSprite::DrawFrame(int, float, float, float, float, float, uint32_t, float) {}

void CSkeletonSprite::Draw(const char*, const char*, float, float, float, float, float, float, uint32_t, float,
                           CInstance*) {}
void CSkeletonSprite::DrawAtTime(const char*, const char*, float, float, float, float, float, float, uint32_t, float) {}
void CSkeletonSprite::DrawInstance(CSkeletonInstance*, const char*, const char*, float, float, float, float, float,
                                   float, uint32_t, float) {}
void CSkeletonSprite::DrawCollision(const char*, float, float, float, float, float, float, uint32_t) {}
void CSkeletonSprite::ListAnimations(int) {}
void CSkeletonSprite::ListSkins(int) {}
void CSkeletonSprite::ListSlots(int) {}
