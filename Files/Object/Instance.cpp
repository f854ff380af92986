/*
 * Builds, copies, destroys and updates game instances, keeping each one's object lists, collision
 * records and bounding box in step with its fields. Records come from the instance pool through
 * the class's own new and delete. Setters of position, scale, angle, sprite and mask set bboxDirty
 * and call Collision_MarkMoved. ComputeBoundingBox later recomputes the box from the skeleton, the
 * collision sprite or the bare position, clears the flag and hands the previous box to the
 * collision tree. ChangeObject stages an object change, keeping the previous definition until
 * ApplyObjectChange takes the instance out of its lists.
 */
#include "Object/Instance.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "Code/Code_Support.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Object/Instance_Geometry.h"
#include "Object/Instance_Pool.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_Deferred.h"
#include "Services/ProfileHook.h"
#include "Services/RunSettings.h"
#include "Sprite/Sprite_Registry.h"
#include "javascript/JS_Object.h"

namespace {

// The inclusive right or bottom edge from the exclusive one, without wrapping at the lowest value.
int32_t InclusiveEdge(int32_t v) { return v == INT32_MIN ? v : v - 1; }

// Script-object mode: every built-in variable that belongs to an instance becomes an own accessor
// property over its getter and setter, so scripts reach x or sprite_index as members.
void AddBuiltInAccessors(CInstance* instance) {
    // Entries whose name Variable_IsBuiltInName accepts are skipped. Every other entry becomes an
    // enumerable accessor, its getter and setter passed as untyped pointers.
    for (int i = 0, n = Variable_BuiltIn_Count(); i < n; ++i) {
        const RVariableRoutine* v = Variable_BuiltIn_Entry(i);
        if (Variable_IsBuiltInName(v->name)) continue;
        instance->AddObjectProperty(
            v->name, JS_CreateAccessor(reinterpret_cast<void*>(v->getter), reinterpret_cast<void*>(v->setter)),
            JS_ATTR_ENUMERABLE);
    }
}
}  // namespace

// --- construction and destruction -------------------------------------------------------------------

CInstance::CInstance(float x_, float y_, int id_, int objectIndex, bool joinObjectLists)
    : ZKObjectBase(VariableNames_InstanceCount(), VALUE_UNSET) {
    // In each of the three links, the first two members point at the instance itself and the third
    // is null.
    checkLink = {this, this, nullptr};
    updateLink = {this, this, nullptr};
    withLink = {this, this, nullptr};
    collisionPass = -1;
    creationSerial = g_DispatchSerial;
    id = id_;
    // Mask, depth, the flags and the sprite come from the definition. The lines after this set
    // only other fields, so nothing taken from the definition is overwritten.
    SetObjectIndex(objectIndex, joinObjectLists);
    x = xstart = xprevious = x_;
    y = ystart = yprevious = y_;
    image_speed = 1;
    image_xscale = 1;
    image_yscale = 1;
    image_alpha = 1;
    image_blend = 0xFFFFFF;
    gravity_direction = 270;
    for (int32_t& a : alarm) a = -1;
    path_index = -1;
    path_scale = 1;
    timeline_index = -1;
    timeline_speed = 1;
    layerId = -1;
    ObjectTable_Register(this);
    objectKind = OBJECT_KIND_INSTANCE;
    if (g_ScriptObjectsInUse) AddBuiltInAccessors(this);
    // A new instance starts with neither a creation trace nor a call stack.
    std::free(createdTrace);
    std::free(createdCallStack);
    createdTrace = createdCallStack = nullptr;
}

CInstance::~CInstance() { DestroyBody(); }

// Records are taken from and given back to the instance pool. The destructor's DestroyBody runs
// before the record is given back.
void* CInstance::operator new(size_t size) { return Instance_TakeRecord(size); }
void CInstance::operator delete(void* block) { Instance_GiveRecord(block); }

void CInstance::DestroyBody() {
    Instance_RemoveFromDeferredLists(this);
    FreePhysicsObject();
    Object_RemoveInstance(objectDef, this);
    // An object change still pending leaves the instance in the old definition's lists.
    if (previousObjectDef != objectDef) Object_RemoveInstance(previousObjectDef, this);
    ObjectTable_Unregister(this);
    Collision_RemoveInstance(this);
    // The pointer is cleared so that nothing keeps the freed skeleton instance.
    CSprite::DestroySkeletonInstance(skeleton);
    skeleton = nullptr;
}

// --- copy ---------------------------------------------------------------------------------------------

void CInstance::CopyFrom(const CInstance* s, bool joinObjectLists) {
    Instance_NoteBoxChange(this);
    // The instance leaves its current object's lists. It joins the copied definition's lists only
    // when joinObjectLists is set and that definition exists.
    Object_RemoveInstance(objectDef, this);
    carriedOver = false;
    id = s->id;
    sprite_index = s->sprite_index;
    image_index = s->image_index;
    image_speed = s->image_speed;
    image_xscale = s->image_xscale;
    image_yscale = s->image_yscale;
    image_angle = s->image_angle;
    image_alpha = s->image_alpha;
    image_blend = s->image_blend;
    mask_index = s->mask_index;
    depth = s->depth;
    preciseCollision = s->preciseCollision;
    x = s->x;
    y = s->y;
    xstart = s->xstart;
    ystart = s->ystart;
    xprevious = s->xprevious;
    yprevious = s->yprevious;
    direction = s->direction;
    speed = s->speed;
    friction = s->friction;
    gravity_direction = s->gravity_direction;
    gravity = s->gravity;
    hspeed = s->hspeed;
    vspeed = s->vspeed;
    // The dirty flag is copied as it is, and a dirty box is also reported to the collision code as
    // moved.
    bboxDirty = s->bboxDirty;
    if (bboxDirty) Collision_MarkMoved(this);
    bbox_left = s->bbox_left;
    bbox_top = s->bbox_top;
    bbox_right = s->bbox_right;
    bbox_bottom = s->bbox_bottom;
    visible = s->visible;
    solid = s->solid;
    persistent = s->persistent;
    object_index = s->object_index;
    objectDef = s->objectDef;
    Instance_NoteBoxChange(this);
    if (joinObjectLists && objectDef) Object_AddInstance(objectDef, this);
    for (int i = 0; i < kInstanceAlarmCount; ++i) alarm[i] = s->alarm[i];
    // Without a source slot map, this instance keeps its own.
    if (s->slotMap) CopySlotMap(s);
    marked = s->marked;
    if (marked) ++g_RoomPendingRemovals;  // the purge looks for it
    deactivated = s->deactivated;
    path_index = s->path_index;
    path_position = s->path_position;
    path_positionprevious = s->path_positionprevious;
    path_speed = s->path_speed;
    path_scale = s->path_scale;
    path_orientation = s->path_orientation;
    path_endaction = s->path_endaction;
    timeline_index = s->timeline_index;
    timelinePositionPrevious = s->timelinePositionPrevious;
    timeline_position = s->timeline_position;
    timeline_speed = s->timeline_speed;
    timeline_running = s->timeline_running;
    timeline_loop = s->timeline_loop;
    creationCode = s->creationCode;
    preCreateCode = s->preCreateCode;
    wasOutside = s->wasOutside;
    layerId = s->layerId;
}

// --- object, sprite and mask --------------------------------------------------------------------------

void CInstance::SetObjectIndex(int index, bool joinObjectLists) {
    // Index -1 is stored as 0 in object_index, but the lookup still uses -1.
    Instance_NoteBoxChange(this);
    object_index = index;
    Object_RemoveInstance(objectDef, this);
    if (index == -1) object_index = 0;
    objectDef = Object_Lookup(index);
    // With no definition found, the instance is in no object's lists and its other fields stay as
    // they were.
    if (!objectDef) return;
    if (joinObjectLists) Object_AddInstance(objectDef, this);
    mask_index = objectDef->maskIndex;
    depth = static_cast<float>(objectDef->depth);
    solid = (objectDef->flags & OBJECT_SOLID) != 0;
    visible = (objectDef->flags & OBJECT_VISIBLE) != 0;
    persistent = (objectDef->flags & OBJECT_PERSISTENT) != 0;
    // SetSpriteIndex also resets the image index when it lies past the new sprite's frames.
    SetSpriteIndex(objectDef->spriteIndex);
    bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::ChangeObject(int index) {
    // The instance is listed once however often it changes. previousObjectDef keeps the definition
    // from before the first pending change, because those are the lists it is really in.
    ObjectChangeList->AddUnique(this);
    object_index = index;
    if (!previousObjectDef) previousObjectDef = objectDef;
    CObject* def = Object_Lookup(index);
    if (!def) return;
    objectDef = def;
    mask_index = def->maskIndex;
    solid = (def->flags & OBJECT_SOLID) != 0;
    visible = (def->flags & OBJECT_VISIBLE) != 0;
    persistent = (def->flags & OBJECT_PERSISTENT) != 0;
    // In layer mode, the depth is kept and the instance is not queued for a depth change.
    if (!g_General.layerMode) depth = static_cast<float>(def->depth);
    SetSpriteIndex(def->spriteIndex);
    if (!g_General.layerMode) DepthChangeList->AddUnique(this);
    RebuildPhysics(g_RunRoom);
    bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::ApplyObjectChange() {
    if (previousObjectDef) {
        Object_RemoveInstance(previousObjectDef, this);
        previousObjectDef = nullptr;
    }
    // A deactivated instance is in no object's lists: it joins its new object's when it is activated
    // again. One activated again in this same pass has joined them already, so it joins only once.
    if (deactivated) return;
    // Removing before adding leaves the instance in the definition's lists exactly once.
    Object_RemoveInstance(objectDef, this);
    Object_AddInstance(objectDef, this);
    // Only an instance held in the running room's active list is reinserted, at the place its
    // depth now calls for.
    if (g_RunRoom && roomList == &g_RunRoom->activeInstances) {
        InstanceList_Remove(&g_RunRoom->activeInstances, this);
        InstanceList_InsertByDepth(&g_RunRoom->activeInstances, this);
    }
}

void CInstance::SetSpriteIndex(int index) {
    sprite_index = index;
    int32_t frames = 0;
    // For a missing sprite, frames stays 0, so any image index of 0 or more is reset. With 3
    // frames, 3.7 truncates to 3 and is reset to 0, while 2.9 is kept.
    if (const CSprite* sprite = Sprite_Find(index)) {
        frames = sprite->frameCount;
        CSprite::DestroySkeletonInstance(skeleton);
        skeleton = nullptr;
        GetSkeleton();
    }
    // The integer part of the image index; NaN is left alone.
    if (std::trunc(image_index) >= static_cast<float>(frames)) image_index = 0;
    bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::SetMaskIndex(int index) {
    if (mask_index == index) return;
    mask_index = index;
    bboxDirty = true;
    Collision_MarkMoved(this);
}

CSkeletonInstance* CInstance::GetSkeleton() {
    // Made on first use for a skeleton sprite.
    if (skeleton == nullptr)
        if (CSprite* sprite = Sprite_Find(sprite_index); sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON)
            skeleton = sprite->CreateSkeletonInstance(this);
    return skeleton;
}

int CInstance::GetImageNumber() {
    const CSprite* sprite = Sprite_Find(sprite_index);
    return sprite != nullptr ? sprite->frameCount : 0;
}

// Any physics object is freed first. A new fixture is built only when the definition uses physics.
void CInstance::RebuildPhysics(CRoom* room) {
    FreePhysicsObject();
    if (objectDef != nullptr && objectDef->usesPhysics) BuildPhysicsFixture(room);
}

// --- geometry ---------------------------------------------------------------------------------------

void CInstance::SetPosition(float newX, float newY) {
    // The skeleton is made first. An instance with a skeleton marks its box even when the position
    // is unchanged.
    GetSkeleton();
    if (!skeleton && newX == x && newY == y) return;
    x = newX;
    y = newY;
    bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::SetImageXScale(float value) {
    // An equal value returns early, so the collision code hears of no move that did not happen.
    if (value == image_xscale) return;
    image_xscale = value;
    bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::SetImageYScale(float value) {
    if (value == image_yscale) return;
    image_yscale = value;
    bboxDirty = true;
    Collision_MarkMoved(this);
}

void CInstance::SetImageAngle(float value) {
    if (value == image_angle) return;
    image_angle = value;
    bboxDirty = true;
    Collision_MarkMoved(this);
}

namespace {

// The posed skeleton's box into box, when the instance's box comes from its skeleton. Out of line,
// as is the turned sprite's box below, so that the common boxes stay a short call.
[[gnu::noinline]] bool SkeletonBoxOf(const CInstance* i, int box[4]) {
    // This holds only with a skeleton and a negative mask index. The pose uses the floored image
    // index as its frame.
    return i->skeleton != nullptr && i->mask_index < 0 &&
           CSprite::SkeletonBox(i->skeleton, {static_cast<int>(std::floor(i->image_index)), i->x, i->y, i->image_xscale,
                                               i->image_yscale, i->image_angle}, box);
}

template <typename Quantise>
[[gnu::noinline]] void TurnedBox(CInstance* i, const CSprite& sprite, Quantise Q) {
    const SpriteExtents e = SpriteExtents_Make(sprite, i->image_xscale, i->image_yscale);
    const double r = Instance_Radians(i->image_angle);
    const double c = std::cos(r);
    const double s = std::sin(r);
    i->bbox_left = Q(i->x + std::fmin(c * e.a0, c * e.a1) + std::fmin(s * e.b0, s * e.b1));
    i->bbox_right = InclusiveEdge(Q(i->x + std::fmax(c * e.a0, c * e.a1) + std::fmax(s * e.b0, s * e.b1)));
    i->bbox_top = Q(i->y + std::fmin(c * e.b0, c * e.b1) - std::fmax(s * e.a0, s * e.a1));
    i->bbox_bottom = InclusiveEdge(Q(i->y + std::fmax(c * e.b0, c * e.b1) - std::fmin(s * e.a0, s * e.a1)));
}

}  // namespace

void CInstance::ComputeBoundingBox(bool updateTree) {
    ProfileHookScope section(6, 2);
    // The old box is kept for the tree update at the end.
    const int32_t previous[4] = {bbox_left, bbox_top, bbox_right, bbox_bottom};
    int posed[4];
    // A skeleton's box is its posed bounding polygons'.
    const bool skeletonBox = skeleton != nullptr && SkeletonBoxOf(this, posed);
    // Found after the pose, whose handlers may have deleted or replaced the sprite.
    const CSprite* sprite = Instance_CollisionSprite(mask_index, sprite_index);
    if (skeletonBox) {
        bbox_left = posed[0];
        bbox_top = posed[1];
        bbox_right = posed[2];
        bbox_bottom = posed[3];
    } else if (sprite == nullptr) {
        // Without a sprite, the box shrinks to the single point at the instance's truncated
        // position.
        bbox_left = bbox_right = Instance_TruncToInt32(x);
        bbox_top = bbox_bottom = Instance_TruncToInt32(y);
    } else {
        const bool truncate = Collision_TruncatesPositions();
        // Q truncates or rounds to int32, as the collision setting says.
        auto Q = [truncate](double v) { return truncate ? Instance_TruncToInt32(v) : Instance_RoundToInt32(v); };
        if (image_angle == 0) {
            // Widened so that hostile sprite values cannot overflow.
            const int64_t left = sprite->bboxLeft, top = sprite->bboxTop;
            const int64_t w = static_cast<int64_t>(sprite->bboxRight) - left + 1;
            const int64_t h = static_cast<int64_t>(sprite->bboxBottom) - top + 1;
            // Example: left 2, right 29, xorigin 16, x 100. Then w is 28, so L is 86, R is 114 and
            // bbox_right is 113. With xscale -1, L is 114 and R is 86 until the swap below.
            int32_t L = Q(static_cast<float>(left - sprite->xorigin) * image_xscale + x);
            int32_t R = Q(static_cast<float>(w) * image_xscale + static_cast<float>(L));
            // A negative scale flips the span, and the swap keeps left at or below right.
            if (L > R) std::swap(L, R);
            int32_t T = Q(static_cast<float>(top - sprite->yorigin) * image_yscale + y);
            int32_t B = Q(static_cast<float>(h) * image_yscale + static_cast<float>(T));
            if (T > B) std::swap(T, B);
            bbox_left = L;
            bbox_top = T;
            bbox_right = InclusiveEdge(R);
            bbox_bottom = InclusiveEdge(B);
        } else {
            TurnedBox(this, *sprite, Q);
        }
    }
    // preciseCollision follows the sprite found, even when the skeleton's box was used.
    preciseCollision = sprite != nullptr && sprite->precise;
    bboxDirty = false;
    Instance_NoteBoxChange(this);
    // The tree is told only when updateTree is set and a collision tree exists, and it is given
    // the previous box.
    if (updateTree && g_CollisionTree) Collision_TreeUpdateInstance(this, previous);
}

void Instance_NoteBoxChange(CInstance* instance) {
    if (instance->packedSlot >= 0) InstanceList_NoteBoxChange(instance);  // only a packed list's instance has a slot
    Object_NoteBoxChange(instance->objectDef, instance);
    // An instance with a pending change is still in the old definition's lists, so both
    // definitions are noted.
    if (instance->previousObjectDef != instance->objectDef) Object_NoteBoxChange(instance->previousObjectDef, instance);
}

void CInstance::SetDeactivated(bool flag) {
    // Only the step from deactivated to active, with a collision tree present, marks the instance
    // moved.
    if (g_CollisionTree && deactivated && !flag) Collision_MarkMoved(this);
    deactivated = flag;
    // The layer element is updated on every call, even when the flag does not change.
    Layer_UpdateInstanceElement(g_RunRoom, this);
}
