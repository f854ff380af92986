/*
 * Collision tests run on a plain CollisionSubject record: a cheap bounding-box test first, then
 * the sprite's rotated box, then the skeleton or the sprite's own per-pixel tests. The CInstance
 * entry points at the end first recompute a dirty bounding box, then copy the instance's fields
 * into a subject and delegate to it. That order matters: the subject is a snapshot, so a box
 * recomputed after SubjectOf would not be seen. The file also has the rotated-box and ellipse
 * geometry the tests share, and builds a physics fixture from the object's shape.
 */
#include "Object/Instance_Collision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Object/Instance.h"
#include "Object/Instance_Geometry.h"
#include "Object/Object_Class.h"
#include "Physics/Physics_Fixture.h"
#include "Room/Room_Class.h"
#include "Run/Run_Collision.h"
#include "Services/ErrorReport.h"
#include "Services/ProfileHook.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

namespace {

constexpr float kScaleTolerance = 0.0001f;

// The collision sprite, when it has frames.
CSprite* UsableSprite(const CollisionSubject& s) {
    // A sprite with no frames counts as no sprite, and every caller then answers no collision.
    CSprite* sprite = s.CollisionSprite();
    return (sprite != nullptr && sprite->frameCount > 0) ? sprite : nullptr;
}

// Truncates the image index to a frame number, so 2.9 gives frame 2.
int Frame(const CollisionSubject& s) { return Instance_TruncToInt32(s.image_index); }

// Half-open box rejection of an axis-aligned extent [minX, maxX] x [minY, maxY].
bool BoxMisses(const CollisionSubject& s, double minX, double minY, double maxX, double maxY) {
    // The box is [left, right + 1), but the tested extent is closed. With bbox_right 10, minX 11
    // misses and minX 10.5 hits, while maxX equal to bbox_left still hits. The sums are done in
    // double so right + 1 cannot overflow.
    return static_cast<double>(s.bbox_right) + 1.0 <= minX || s.bbox_left > maxX ||
           static_cast<double>(s.bbox_bottom) + 1.0 <= minY || s.bbox_top > maxY;
}

bool BoxesOverlap(const CollisionSubject& a, const CollisionSubject& b) {
    // The sums are widened to 64 bits so right + 1 cannot overflow at the int32 limit. With
    // a.bbox_right 10 and b.bbox_left 11 the test is 11 < 11, so boxes that only touch are apart.
    return static_cast<int64_t>(b.bbox_left) < static_cast<int64_t>(a.bbox_right) + 1 &&
           static_cast<int64_t>(a.bbox_left) < static_cast<int64_t>(b.bbox_right) + 1 &&
           static_cast<int64_t>(b.bbox_top) < static_cast<int64_t>(a.bbox_bottom) + 1 &&
           static_cast<int64_t>(a.bbox_top) < static_cast<int64_t>(b.bbox_bottom) + 1;
}

// Where a subject's skeleton is posed for a test.
CSprite::SkeletonPlace PlaceOf(const CollisionSubject& s) {
    // The frame is truncated, but the position, scales and angle go to the skeleton unrounded.
    return {Frame(s), s.x, s.y, s.image_xscale, s.image_yscale, s.image_angle};
}

// Two instances of which the first has a skeleton (the second may): the other's skeleton polygons,
// else its sprite's mask over its box, against this skeleton's polygons.
bool SkeletonPairCollide(const CollisionSubject& self, const CollisionSubject& other, bool precise) {
    // Boxes first. Without precision the overlapping boxes decide, but an other with no usable
    // sprite never collides. Self's precise flag comes from its sprite_index sprite, not its mask.
    if (!BoxesOverlap(self, other)) return false;
    CSprite* otherSprite = UsableSprite(other);
    if (otherSprite == nullptr) return false;
    const CSprite* selfSprite = Sprite_Find(self.sprite_index);
    const bool anyPrecise = (selfSprite != nullptr && selfSprite->precise) || otherSprite->precise;
    if (!(precise && anyPrecise)) return true;
    if (other.skeleton != nullptr)
        return CSprite::SkeletonCollideSkeleton(self.skeleton, PlaceOf(self), other.skeleton, PlaceOf(other));
    // Without a skeleton on the other side, the other's mask is placed over its current bounding
    // box.
    const IntRect box = {other.bbox_left, other.bbox_top, other.bbox_right, other.bbox_bottom};
    return CSprite::SkeletonCollideSprite(self.skeleton, PlaceOf(self), *otherSprite, box, PlaceOf(other));
}

// Projection of the four corners on a unit axis, in single precision.
void Project(const RotatedBox& box, double nx, double ny, float* lo, float* hi) {
    *lo = *hi = static_cast<float>(box.cx[0] * nx + box.cy[0] * ny);
    // Starts from corner 0's projection and widens lo and hi over the other three corners.
    for (int k = 1; k < 4; ++k) {
        const float p = static_cast<float>(box.cx[k] * nx + box.cy[k] * ny);
        *lo = std::min(*lo, p);
        *hi = std::max(*hi, p);
    }
}

// The unit normal (-dy, dx) / length. An edge of length 0 (corners that rounded together) has no
// direction: it gets the zero normal, which marks an axis that decides nothing (IsAxis).
void UnitNormal(double dx, double dy, double* nx, double* ny) {
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len > 0.0) {
        *nx = -dy / len;
        *ny = dx / len;
    } else {
        *nx = *ny = 0.0;
    }
}

// A zero normal would project everything to 0 and call any two shapes separate; it is skipped, so a
// thin or squashed box is judged by the axes it has.
bool IsAxis(double nx, double ny) { return nx != 0.0 || ny != 0.0; }

}  // namespace

// Picks the sprite through Instance_CollisionSprite, so every test and RotatedBox_Make use the
// same mask-or-sprite choice.
CSprite* CollisionSubject::CollisionSprite() const { return Instance_CollisionSprite(mask_index, sprite_index); }

// ---- Geometry ---------------------------------------------------------------------------------

RotatedBox RotatedBox_Make(const CollisionSubject& s) {
    // Without a collision sprite the extents stay zero. All four corners then round to the
    // position, and both normals become zero axes.
    SpriteExtents e = {0.0f, 0.0f, 0.0f, 0.0f};
    if (const CSprite* sp = s.CollisionSprite()) e = SpriteExtents_Make(*sp, s.image_xscale, s.image_yscale);
    const double r = Instance_Radians(s.image_angle);
    const double c = std::cos(r);
    const double sn = std::sin(r);
    const float us[4] = {e.a0, e.a1, e.a1, e.a0};
    const float vs[4] = {e.b0, e.b0, e.b1, e.b1};
    RotatedBox box;
    for (int k = 0; k < 4; ++k) {
        // Each corner is the position plus the local extent turned by the angle: (c·u + s·v, c·v −
        // s·u). At angle 0, at (100, 100), with extents −8..8 by −4..4, the corners are (92, 96),
        // (108, 96), (108, 104) and (92, 104). nearbyint rounds in the current rounding mode.
        box.cx[k] = std::nearbyint(s.x + c * us[k] + sn * vs[k]);
        box.cy[k] = std::nearbyint(s.y + c * vs[k] - sn * us[k]);
    }
    // Only two normals are kept because opposite edges are parallel. In the example above, edge
    // 0→1 has dx 16 and dy 0, so its normal is (0, 1).
    UnitNormal(box.cx[1] - box.cx[0], box.cy[1] - box.cy[0], &box.nx[0], &box.ny[0]);
    UnitNormal(box.cx[2] - box.cx[1], box.cy[2] - box.cy[1], &box.nx[1], &box.ny[1]);
    return box;
}

// Tries up to four axes, two from each box. The first axis whose projections do not overlap proves
// the boxes separate, and `>=` makes touching projections count as separate.
bool RotatedBox_Overlap(const RotatedBox& a, const RotatedBox& b) {
    const RotatedBox* owners[2] = {&a, &b};
    for (const RotatedBox* owner : owners) {
        for (int k = 0; k < 2; ++k) {
            if (!IsAxis(owner->nx[k], owner->ny[k])) continue;
            float aLo, aHi, bLo, bHi;
            Project(a, owner->nx[k], owner->ny[k], &aLo, &aHi);
            Project(b, owner->nx[k], owner->ny[k], &bLo, &bHi);
            if (bLo >= aHi || aLo >= bHi) return false;
        }
    }
    return true;
}

// Projects the segment onto the box's two axes, then projects the box onto the segment's normal.
// Along that normal the whole segment projects to one value.
bool RotatedBox_CrossesSegment(const RotatedBox& a, double x1, double y1, double x2, double y2) {
    for (int k = 0; k < 2; ++k) {
        if (!IsAxis(a.nx[k], a.ny[k])) continue;
        float aLo, aHi;
        Project(a, a.nx[k], a.ny[k], &aLo, &aHi);
        const float p1 = static_cast<float>(x1 * a.nx[k] + y1 * a.ny[k]);
        const float p2 = static_cast<float>(x2 * a.nx[k] + y2 * a.ny[k]);
        if (std::min(p1, p2) >= aHi || aLo >= std::max(p1, p2)) return false;
    }
    // The segment's own normal; a segment of one point has none and the box axes decide.
    double nx, ny;
    UnitNormal(x2 - x1, y2 - y1, &nx, &ny);
    if (IsAxis(nx, ny)) {
        float aLo, aHi;
        Project(a, nx, ny, &aLo, &aHi);
        const float v = static_cast<float>(x1 * nx + y1 * ny);
        // A segment lying exactly on the box's edge along its own normal counts as outside.
        if (v >= aHi || aLo >= v) return false;
    }
    return true;
}

bool Ellipse_ContainsPoint(const IntRect& rect, int px, int py) {
    // Integer division truncates. A rectangle from 0 to 9 gives centre 4 and half size 4, and one
    // from 0 to 1 gives half size 0, which contains nothing.
    const int64_t cx = (static_cast<int64_t>(rect.right) + rect.left) / 2;
    const int64_t hw = (static_cast<int64_t>(rect.right) - rect.left) / 2;
    const int64_t cy = (static_cast<int64_t>(rect.bottom) + rect.top) / 2;
    const int64_t hh = (static_cast<int64_t>(rect.bottom) - rect.top) / 2;
    if (hw == 0 || hh == 0) return false;
    const double u = static_cast<double>(px - cx) / static_cast<double>(hw);
    const double v = static_cast<double>(py - cy) / static_cast<double>(hh);
    return u * u + v * v <= 1.0;
}

// ---- The five tests ---------------------------------------------------------------------------

bool CollisionSubject::CollisionPoint(float px, float py, bool precise) const {
    // The bounding box is half-open here too: px equal to right + 1 misses, px equal to left hits.
    // A marked instance never collides.
    if (px >= static_cast<double>(bbox_right) + 1.0 || px < bbox_left || py >= static_cast<double>(bbox_bottom) + 1.0 ||
        py < bbox_top || marked)
        return false;
    CSprite* sprite = UsableSprite(*this);
    if (sprite == nullptr) return false;
    // The point test asks the sprite itself whether it is precise, not `preciseCollision`.
    if (!(precise && sprite->precise)) return true;
    if (skeleton != nullptr) return CSprite::SkeletonCollidePoint(skeleton, PlaceOf(*this), px, py);
    // The position and the point are rounded to whole pixels before the sprite mask is asked.
    return sprite->CollidePoint(Frame(*this), Box(), Instance_RoundToInt32(x), Instance_RoundToInt32(y), image_xscale, image_yscale,
                                image_angle, Instance_RoundToInt32(px), Instance_RoundToInt32(py));
}

bool CollisionSubject::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) const {
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (BoxMisses(*this, minX, minY, maxX, maxY) || marked) return false;
    // Unlike the point test, this asks the instance's preciseCollision. Without precision the box
    // alone answers, before any usable sprite is required.
    if (!(precise && preciseCollision)) return true;
    CSprite* sprite = UsableSprite(*this);
    if (sprite == nullptr) return false;
    if (skeleton != nullptr) return CSprite::SkeletonCollideRect(skeleton, PlaceOf(*this), minX, minY, maxX, maxY);
    const IntRect rect = {Instance_RoundToInt32(minX), Instance_RoundToInt32(minY), Instance_RoundToInt32(maxX), Instance_RoundToInt32(maxY)};
    return sprite->CollideRect(Frame(*this), Box(), Instance_RoundToInt32(x), Instance_RoundToInt32(y), image_xscale, image_yscale,
                               image_angle, rect);
}

bool CollisionSubject::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) const {
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (BoxMisses(*this, minX, minY, maxX, maxY) || marked) return false;
    // When the rounded corners share a column or a row (x1 3.2 and x2 2.9 both give 3), the
    // ellipse would have a zero half size. The rectangle test answers instead.
    if (Instance_RoundToInt32(x1) == Instance_RoundToInt32(x2) || Instance_RoundToInt32(y1) == Instance_RoundToInt32(y2))
        return CollisionRectangle(x1, y1, x2, y2, precise);
    const IntRect e = {Instance_RoundToInt32(minX), Instance_RoundToInt32(minY), Instance_RoundToInt32(maxX), Instance_RoundToInt32(maxY)};
    const double centreX = (static_cast<double>(x1) + x2) / 2.0;
    const double centreY = (static_cast<double>(y1) + y2) / 2.0;
    // A coarse hit is the ellipse's centre lying within the box's column span or row span, or any
    // box corner lying inside the ellipse.
    const bool coarse = (centreX >= bbox_left && centreX <= bbox_right) ||
                        (centreY >= bbox_top && centreY <= bbox_bottom) ||
                        Ellipse_ContainsPoint(e, bbox_left, bbox_top) || Ellipse_ContainsPoint(e, bbox_left, bbox_bottom) ||
                        Ellipse_ContainsPoint(e, bbox_right, bbox_top) || Ellipse_ContainsPoint(e, bbox_right, bbox_bottom);
    if (!coarse) return false;
    if (!(precise && preciseCollision)) return true;
    // Here a skeleton answers before a usable sprite is required.
    if (skeleton != nullptr) return CSprite::SkeletonCollideEllipse(skeleton, PlaceOf(*this), e.left, e.top, e.right, e.bottom);
    CSprite* sprite = UsableSprite(*this);
    if (sprite == nullptr) return false;
    return sprite->CollideEllipse(Frame(*this), Box(), Instance_RoundToInt32(x), Instance_RoundToInt32(y), image_xscale, image_yscale,
                                  image_angle, e);
}

bool CollisionSubject::CollisionLine(float x1, float y1, float x2, float y2, bool precise) const {
    if (BoxMisses(*this, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)) || marked)
        return false;
    // Orders the ends by x so the clipping below can treat x1 as the left end.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // Clip to the box's columns with the slope of the pixels the segment covers, (dy + 1) / (dx + 1).
    const float left = static_cast<float>(bbox_left);
    const float rightEdge = static_cast<float>(static_cast<double>(bbox_right) + 1.0);
    if (left > x1) {
        // For (0, 0) to (19, 19) with bbox_left 5, the slope is 20/20, so y1 becomes 5 at x1 5.
        // The right clip then uses these updated values: with rightEdge 10, y2 = 1 · (10 − 19) +
        // 19 = 10.
        y1 = (y2 - y1 + 1.0f) / (x2 - x1 + 1.0f) * (left - x1) + y1;
        x1 = left;
    }
    if (rightEdge < x2) {
        y2 = (y2 - y1 + 1.0f) / (x2 - x1 + 1.0f) * (rightEdge - x2) + y2;
        x2 = rightEdge;
    }
    const double bottomEdge = static_cast<double>(bbox_bottom) + 1.0;
    // The segment misses when both ends lie above the top, or both lie at or below bottom + 1.
    if ((y1 < bbox_top && y2 < bbox_top) || (y1 >= bottomEdge && y2 >= bottomEdge)) return false;
    CSprite* sprite = UsableSprite(*this);
    if (sprite == nullptr) return false;
    // The rotated box is only consulted for a precise sprite or one flagged rotatedBox. For any
    // other sprite the axis-aligned box has already decided.
    if ((sprite->precise || sprite->rotatedBox) && !RotatedBox_CrossesSegment(RotatedBox_Make(*this), x1, y1, x2, y2))
        return false;
    if (!(precise && preciseCollision)) return true;
    if (skeleton != nullptr) return CSprite::SkeletonCollideLine(skeleton, PlaceOf(*this), x1, y1, x2, y2);
    return sprite->CollideLine(Frame(*this), Box(), Instance_RoundToInt32(x), Instance_RoundToInt32(y), image_xscale, image_yscale,
                               image_angle, Instance_RoundToInt32(x1), Instance_RoundToInt32(y1), Instance_RoundToInt32(x2), Instance_RoundToInt32(y2));
}

bool CollisionSubject::CollisionInstance(const CollisionSubject& other, bool precise, bool truncatePositions) const {
    // Rejects a subject tested against itself, whether it is the same record or a copy of the same
    // instance, and any pair with a marked side.
    if (&other == this || (instance != nullptr && other.instance == instance) || marked || other.marked) return false;
    if (skeleton != nullptr) return SkeletonPairCollide(*this, other, precise);
    // Swaps the pair so the skeleton side always comes first in SkeletonPairCollide.
    if (other.skeleton != nullptr) return SkeletonPairCollide(other, *this, precise);
    if (!BoxesOverlap(*this, other)) return false;
    CSprite* sprite = UsableSprite(*this);
    CSprite* otherSprite = UsableSprite(other);
    if (sprite == nullptr || otherSprite == nullptr) return false;
    // Only when either sprite is precise or flagged rotatedBox must the rotated boxes overlap as
    // well.
    if ((sprite->precise || sprite->rotatedBox || otherSprite->precise || otherSprite->rotatedBox) &&
        !RotatedBox_Overlap(RotatedBox_Make(*this), RotatedBox_Make(other)))
        return false;
    // Precision needs the caller's request and a precise flag on either sprite; preciseCollision
    // is not read here.
    if (!(precise && (sprite->precise || otherSprite->precise))) return true;
    // With truncation, a position of 10.7 places the sprite at 10; with rounding it places it at
    // 11.
    int32_t (*place)(double) = truncatePositions ? Instance_TruncToInt32 : Instance_RoundToInt32;
    return sprite->CollideSprite(Frame(*this), Box(), place(x), place(y), image_xscale, image_yscale, image_angle,
                                 otherSprite, Frame(other), other.Box(), place(other.x), place(other.y),
                                 other.image_xscale, other.image_yscale, other.image_angle);
}

// ---- Physics fixture --------------------------------------------------------------------------

void CollisionSubject::BuildPhysicsFixture(const CObject* object, CPhysicsWorld* world) const {
    // The sprite must exist under sprite_index; the mask plays no part here.
    if (object == nullptr || !object->usesPhysics || !Sprite_Exists(sprite_index) || world == nullptr) return;
    CPhysicsFixture* fixture = world->FixtureCreate();
    if (fixture == nullptr) return;
    const float m = world->PixelToMetreScale();
    const char* name = object->name != nullptr ? object->name : "(null)";
    // A negative count, or a missing point array, is treated as no points.
    const int32_t count = object->physicsPoints != nullptr ? std::max(object->physicsPointCount, 0) : 0;
    const PhysicsPoint* points = object->physicsPoints;
    char message[512];
    float offsetX = 0.0f, offsetY = 0.0f;

    switch (object->physicsShape) {
    case PHYSICS_SHAPE_CIRCLE: {
        // A circle reads point 0 as its offset and point 1 as its radius, so fewer than two points
        // would read past the array.
        if (count < 2) {
            // A circle needs its offset and its radius point: without them it is a point at the
            // origin rather than a read past the points.
            std::snprintf(message, sizeof message, "Corrupt shape data for %s\n", name);
            Error_Show(message, false);
            fixture->SetCircleShape(0.0f);
            break;
        }
        float scale = image_xscale;
        // With scales 2 and 2.5 the message is shown and the circle is built at scale 1.
        if (std::fabs(image_xscale - image_yscale) >= kScaleTolerance) {
            std::snprintf(message, sizeof message,
                          "Image scale for physics object using circle collision should not vary across axes: %s\n",
                          name);
            Error_Show(message, false);
            scale = 1.0f;
        }
        // The radius is converted to metres by m, while the offsets stay in scaled pixels.
        fixture->SetCircleShape(points[1].x * m * scale);
        offsetX = -points[0].x * scale;
        offsetY = -points[0].y * scale;
        break;
    }
    case PHYSICS_SHAPE_BOX:
    case PHYSICS_SHAPE_POLYGON: {
        fixture->SetPolygonShape();
        // A mirrored shape is added backwards so that it keeps its winding.
        const bool mirrored = image_xscale * image_yscale < 0.0f;
        for (int32_t k = 0; k < count; ++k) {
            const PhysicsPoint& p = points[mirrored ? count - 1 - k : k];
            fixture->AddPoint(p.x * m * image_xscale, p.y * m * image_yscale);
        }
        break;
    }
    default:
        break;
    }

    // The material and body settings come from the object whatever shape was set, including the
    // empty circle of corrupt data.
    fixture->density = object->physicsDensity;
    fixture->restitution = object->physicsRestitution;
    fixture->collisionGroup = object->physicsGroup;
    fixture->linearDamping = object->physicsLinearDamping;
    fixture->angularDamping = object->physicsAngularDamping;
    fixture->friction = object->physicsFriction;
    fixture->sensor = object->physicsSensor;
    fixture->awake = object->physicsAwake;
    // Kinematic is only ever switched on here, never cleared.
    if (object->physicsKinematic) fixture->kinematic = true;
    world->BindFixture(fixture, instance, offsetX, offsetY);
    // The fixture is deleted by its id right after binding, so every field must be set before
    // BindFixture.
    world->FixtureDelete(fixture->id);
}

// ---- The instance's entry points --------------------------------------------------------------

namespace {

// Brings the box up to date for a test (a skeleton's box comes from its posed polygons).
void PrepareBox(CInstance* i) {
    // A dirty box is recomputed with its collision tree entry updated. A clean box is left as it
    // is.
    if (i->bboxDirty) i->ComputeBoundingBox(true);
}

// The same test as BoxesOverlap, run on the instances directly so that far-apart pairs cost no
// subject copies.
bool InstanceBoxesOverlap(const CInstance* a, const CInstance* b) {
    return static_cast<int64_t>(b->bbox_left) < static_cast<int64_t>(a->bbox_right) + 1 &&
           static_cast<int64_t>(a->bbox_left) < static_cast<int64_t>(b->bbox_right) + 1 &&
           static_cast<int64_t>(b->bbox_top) < static_cast<int64_t>(a->bbox_bottom) + 1 &&
           static_cast<int64_t>(a->bbox_top) < static_cast<int64_t>(b->bbox_bottom) + 1;
}

// A snapshot of the instance at this moment; a later change to the instance does not reach a
// subject already made.
CollisionSubject SubjectOf(CInstance* i) {
    CollisionSubject s;
    s.instance = i;
    s.x = i->x;
    s.y = i->y;
    s.image_xscale = i->image_xscale;
    s.image_yscale = i->image_yscale;
    s.image_angle = i->image_angle;
    s.image_index = i->image_index;
    s.sprite_index = i->sprite_index;
    s.mask_index = i->mask_index;
    s.bbox_left = i->bbox_left;
    s.bbox_top = i->bbox_top;
    s.bbox_right = i->bbox_right;
    s.bbox_bottom = i->bbox_bottom;
    s.preciseCollision = i->preciseCollision;
    s.marked = i->marked;
    s.skeleton = i->GetSkeleton();
    return s;
}

}  // namespace

// Each of these wrappers refreshes the box before taking the snapshot the test reads.
bool CInstance::CollisionPoint(float px, float py, bool precise) {
    PrepareBox(this);
    return SubjectOf(this).CollisionPoint(px, py, precise);
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) {
    PrepareBox(this);
    return SubjectOf(this).CollisionRectangle(x1, y1, x2, y2, precise);
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) {
    PrepareBox(this);
    return SubjectOf(this).CollisionEllipse(x1, y1, x2, y2, precise);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise) {
    PrepareBox(this);
    return SubjectOf(this).CollisionLine(x1, y1, x2, y2, precise);
}

// A skeleton answers for itself whatever the boxes say.
bool CInstance::MayPoseSkeleton() const {
    // A sprite of skeleton kind counts even before the instance holds a skeleton.
    if (skeleton != nullptr) return true;
    const CSprite* sprite = Sprite_Find(sprite_index);
    return sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON;
}

bool CInstance::CollisionInstance(CInstance* other, bool precise) {
    ProfileHookScope section(6, 1);
    // A pair that cannot collide is answered before any box is recomputed.
    if (other == nullptr || other == this || marked || other->marked) return false;
    // The other's box is brought up to date before this one's.
    PrepareBox(other);
    PrepareBox(this);
    // Most pairs a collision step tries are far apart: without a skeleton the answer is then the
    // subjects' own box test, given here before two subjects are made.
    if (!InstanceBoxesOverlap(this, other) && !MayPoseSkeleton() && !other->MayPoseSkeleton()) return false;
    // Collision_TruncatesPositions decides whether the per-pixel pair test truncates or rounds the
    // positions.
    return SubjectOf(this).CollisionInstance(SubjectOf(other), precise, Collision_TruncatesPositions());
}

void CInstance::FreePhysicsObject() {
    // Calls Free before the delete, and clears the pointer afterwards so a second call does
    // nothing.
    if (!physicsObject) return;
    physicsObject->Free();
    delete physicsObject;
    physicsObject = nullptr;
}

void CInstance::BuildPhysicsFixture(CRoom* room) {
    // With no room the world passed on is null, and no fixture is built.
    SubjectOf(this).BuildPhysicsFixture(objectDef, room != nullptr ? room->physicsWorldObject : nullptr);
}
