#pragma once
// Collision tests of an instance against a point, a rectangle, an ellipse, a line segment and
// another instance, and the physics fixture an instance gets from its object's shape.
//
// Each test runs the same ladder, cheapest first: the instance's bounding box (half-open:
// [left, right + 1) x [top, bottom + 1), so touching is no collision), then the rotated box of the
// sprite where the test asks for it, then the sprite's per-pixel masks when the caller asks for
// precision and the sprite has it.
#include <cstdint>

#include "Sprite/Sprite_Class.h"

class CObject;
class CPhysicsWorld;
class CSkeletonInstance;
class CSprite;

// What the tests read of an instance: CInstance fills one from itself once its bounding box is
// current (see the CInstance collision methods) and asks it. Keeping the tests on this plain record
// keeps them free of allocation and lets them be tested without building instances.
struct CollisionSubject {
    void* instance = nullptr;  // the instance described, for the self test and the physics body
    float x = 0.0f;
    float y = 0.0f;
    float image_xscale = 1.0f;
    float image_yscale = 1.0f;
    float image_angle = 0.0f;
    float image_index = 0.0f;
    int32_t sprite_index = -1;
    int32_t mask_index = -1;
    int32_t bbox_left = 0;
    int32_t bbox_top = 0;
    int32_t bbox_right = 0;
    int32_t bbox_bottom = 0;
    bool preciseCollision = false;
    bool marked = false;
    // The instance's skeleton animation for a skeleton sprite, else null.
    CSkeletonInstance* skeleton = nullptr;

    // The `mask_index` sprite when the mask index is 0 or more, else the `sprite_index` sprite.
    CSprite* CollisionSprite() const;
    IntRect Box() const { return {bbox_left, bbox_top, bbox_right, bbox_bottom}; }

    // True for a collision; `precise` asks for per-pixel accuracy.
    bool CollisionPoint(float px, float py, bool precise) const;
    // The rectangle's corners may come in any order.
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) const;
    // The ellipse inscribed in the rectangle.
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) const;
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise) const;
    // `truncatePositions`: the collision tree is on and its rounding option off, so the positions
    // given to the sprite pair test are truncated instead of rounded.
    bool CollisionInstance(const CollisionSubject& other, bool precise, bool truncatePositions) const;

    // Creates the instance's fixture from its object's physics shape and binds it to the instance
    // in the room's world. Nothing without an object that uses physics, without an existing
    // `sprite_index` sprite or without a world. A circle needs two points (offset, then radius):
    // with fewer, "Corrupt shape data for <name>" is shown and the fixture gets no shape.
    void BuildPhysicsFixture(const CObject* object, CPhysicsWorld* world) const;
};

// The instance's sprite box after scaling and rotation: corners rounded to whole pixels, in the
// order (a0, b0), (a1, b0), (a1, b1), (a0, b1) of the scaled local extents, and the unit normals of
// the edges corner 0 to 1 and corner 1 to 2.
struct RotatedBox {
    double cx[4];
    double cy[4];
    double nx[2];
    double ny[2];
};

RotatedBox RotatedBox_Make(const CollisionSubject& instance);
// Separating axes; boxes that only touch are separate.
bool RotatedBox_Overlap(const RotatedBox& a, const RotatedBox& b);
bool RotatedBox_CrossesSegment(const RotatedBox& a, double x1, double y1, double x2, double y2);
// Whether the point lies in the ellipse inscribed in the rectangle (integer centre and half sizes);
// a zero half size contains nothing.
bool Ellipse_ContainsPoint(const IntRect& rect, int px, int py);
