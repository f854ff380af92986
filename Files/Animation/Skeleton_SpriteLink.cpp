// The sprite's side of instances' skeleton animations: making one for an instance and the collision
// tests the instance code asks for, which reach our animation through the sprite.
#include "Animation/Skeleton_Instance.h"
#include "Sprite/Sprite_Class.h"

namespace {

// The cast gives null for any other kind of skeleton instance, and for null. Each caller below
// tests it, so a test on such an instance returns false.
SkeletonAnimationInstance* Ours(CSkeletonInstance* s) { return dynamic_cast<SkeletonAnimationInstance*>(s); }

// The braces fill Placement by position, so this order (frame, x, y, xscale, yscale, angle) must
// follow the order of Placement's members.
SkeletonAnimationInstance::Placement PlaceOf(const CSprite::SkeletonPlace& at) {
    return {at.frame, at.x, at.y, at.xscale, at.yscale, at.angle};
}

}  // namespace

// Returns null unless this sprite is a skeleton sprite whose skeleton exists and reports valid.
// The new animation is built over that shared skeleton, for the owner.
CSkeletonInstance* CSprite::CreateSkeletonInstance(CInstance* owner) {
    if (kind != SPRITE_KIND_SKELETON || skeleton == nullptr || !skeleton->IsValid()) return nullptr;
    return new SkeletonAnimationInstance(*skeleton, owner);
}

// Our animations go through Skeleton_ReleaseAnimation instead of delete. Any other instance is
// deleted directly, and delete of a null pointer does nothing.
void CSprite::DestroySkeletonInstance(CSkeletonInstance* s) {
    // An animation given up by a handler while it is posed lives until that pose's use has ended.
    if (SkeletonAnimationInstance* a = Ours(s)) Skeleton_ReleaseAnimation(a);
    else delete s;
}

// False when s is not ours. Otherwise GetBoundingBox takes the place fields one by one and decides
// both the result and what goes into out.
bool CSprite::SkeletonBox(CSkeletonInstance* s, const SkeletonPlace& at, int out[4]) {
    SkeletonAnimationInstance* a = Ours(s);
    return a != nullptr && a->GetBoundingBox(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle, out);
}

bool CSprite::SkeletonCollidePoint(CSkeletonInstance* s, const SkeletonPlace& at, float px, float py) {
    SkeletonAnimationInstance* a = Ours(s);
    return a != nullptr && a->CollidePoint(PlaceOf(at), px, py);
}

bool CSprite::SkeletonCollideLine(CSkeletonInstance* s, const SkeletonPlace& at, float x1, float y1, float x2, float y2) {
    SkeletonAnimationInstance* a = Ours(s);
    return a != nullptr && a->CollideLine(PlaceOf(at), x1, y1, x2, y2);
}

bool CSprite::SkeletonCollideRect(CSkeletonInstance* s, const SkeletonPlace& at, float x1, float y1, float x2, float y2) {
    SkeletonAnimationInstance* a = Ours(s);
    return a != nullptr && a->CollideRect(PlaceOf(at), x1, y1, x2, y2);
}

bool CSprite::SkeletonCollideEllipse(CSkeletonInstance* s, const SkeletonPlace& at, int left, int top, int right,
                                     int bottom) {
    SkeletonAnimationInstance* a = Ours(s);
    return a != nullptr && a->CollideEllipse(PlaceOf(at), left, top, right, bottom);
}

// The rectangle is passed as its four edges, and the other sprite's place is unpacked field by
// field, not turned into a Placement.
bool CSprite::SkeletonCollideSprite(CSkeletonInstance* s, const SkeletonPlace& at, CSprite& other, const IntRect& rect,
                                    const SkeletonPlace& otherAt) {
    SkeletonAnimationInstance* a = Ours(s);
    return a != nullptr && a->CollideSprite(PlaceOf(at), other, rect.left, rect.top, rect.right, rect.bottom,
                                            otherAt.frame, otherAt.x, otherAt.y, otherAt.xscale, otherAt.yscale,
                                            otherAt.angle);
}

// Both instances must be ours. A foreign or null instance on either side makes the test false
// without posing anything.
bool CSprite::SkeletonCollideSkeleton(CSkeletonInstance* s, const SkeletonPlace& at, CSkeletonInstance* other,
                                      const SkeletonPlace& otherAt) {
    SkeletonAnimationInstance* a = Ours(s);
    SkeletonAnimationInstance* b = Ours(other);
    return a != nullptr && b != nullptr && a->CollideSkeleton(PlaceOf(at), *b, PlaceOf(otherAt));
}
