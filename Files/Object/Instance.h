#pragma once
// One live instance of a game object: a script object whose slots hold the game's instance
// variables, plus the built-in fields the built-in instance variables read and write (position,
// motion, sprite and image, bounding box, alarms, path, timeline, depth, layer) and the links into
// the room's depth-ordered list and the intrusive lists of the collision system and `with`.
//
// Run-wide state kept here: the instance-id table (a CHash of 512 buckets from id to instance).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Code/Code_ObjectBase.h"
#include "Object/Instance_Link.h"
#include "Platform/Hash.h"

class CObject;
class CCode;
class CRoom;
class IBuffer;
class CSkeletonInstance;
class CPhysicsObject;
struct InstanceList;

constexpr int kInstanceAlarmCount = 12;

// Path end actions.
enum : int32_t { PATH_END_STOP = 0, PATH_END_RESTART = 1, PATH_END_CONTINUE = 2, PATH_END_REVERSE = 3 };

class CInstance final : public ZKObjectBase {
public:
    // Registers the instance in the object table and takes its object's defaults (joining the
    // object's instance lists when asked). Runs no event and enters no room, id table or tree.
    CInstance(float x, float y, int id, int objectIndex, bool joinObjectLists);
    // Runs DestroyBody, then the object base's destruction.
    ~CInstance() override;

    // Instances are records of the run-wide instance pool (Instance_Pool.h), zeroed like the
    // memory manager's blocks, rather than tracked blocks on the C heap.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Leaves the deferred lists, the object's instance lists, the object table and the collision
    // system. Not the room list nor the instance-id table: the caller takes it out of those.
    void DestroyBody();
    // Deletes the physics body, its joints and the physics object.
    void FreePhysicsObject();

    // The full copy of instance_copy and of carried persistent instances (pathOriginX/Y excepted).
    void CopyFrom(const CInstance* source, bool joinObjectLists);

    // Object, sprite and mask.
    void SetObjectIndex(int index, bool joinObjectLists);
    void ChangeObject(int index);        // deferred: the lists follow in ApplyObjectChange
    void ApplyObjectChange();
    void SetSpriteIndex(int index);
    void SetMaskIndex(int index);
    CSkeletonInstance* GetSkeleton();
    int GetImageNumber();
    void RebuildPhysics(CRoom* room);

    // Geometry setters: nothing when the value is unchanged, else the box is dirty and the collision
    // system hears of the move.
    void SetPosition(float newX, float newY);
    void SetImageXScale(float value);
    void SetImageYScale(float value);
    void SetImageAngle(float value);

    // Places the box from the collision sprite (the mask, else the sprite); with updateTree the
    // collision tree entry follows.
    void ComputeBoundingBox(bool updateTree);

    void SetDeactivated(bool flag);

    // Collision tests (Instance_Collision.cpp), true for a collision; `precise` asks for per-pixel
    // accuracy. A dirty bounding box is recomputed first (both boxes for a pair, the other's first).
    bool CollisionPoint(float px, float py, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionInstance(CInstance* other, bool precise);
    // Whether the instance's shape may come from a skeleton: then CollisionInstance asks the posed
    // shape even when the boxes are apart. Otherwise a pair whose boxes (both current) are apart is
    // answered false by the boxes alone, with nothing else done.
    bool MayPoseSkeleton() const;
    // Builds the fixture of the object's physics shape in the room's physics world and binds it to
    // this instance; nothing without a room, a world or an object that uses physics.
    void BuildPhysicsFixture(CRoom* room);

    // Motion: the setters keep speed, direction, hspeed and vspeed consistent.
    void SetHSpeed(float v);
    void SetVSpeed(float v);
    void SetSpeed(float v);
    void SetDirection(float d);
    void AddMotion(float dir, float amount);
    void ApplyFrictionGravity();
    void UpdateDirectionAndSpeed();
    void UpdateComponents();

    int GetAlarm(int n) const;
    void SetAlarm(int n, int value);

    // Path following.
    void StartPath(int path, float pathSpeed, float scale, float orientation, bool relative, int endAction);
    // One step along the path; true when an end was reached this step while path_speed is not 0.
    bool AdvancePath();
    void SetPathPosition(float v);
    void SetPathPositionPrevious(float v);
    void SetPathSpeed(float v) { path_speed = v; }

    // The saved state: 64 fixed four-byte values, then (when the game has instance variables) the
    // variable count and the stored values.
    void WriteState(IBuffer* buffer);
    // Fills a blank instance from a saved state. False, with reading stopped, when the record is cut
    // short or its variable count is negative or larger than the remaining bytes can hold.
    bool ReadState(IBuffer* buffer, bool joinObjectLists);

    bool bboxDirty = false;
    bool visible = false;
    bool solid = false;
    bool persistent = false;
    bool marked = false;
    bool deactivated = false;
    bool destroyEventsDone = false;
    bool carriedOver = false;
    bool created = false;
    uint64_t creationSerial = 0;
    int32_t id = 0;
    int32_t object_index = 0;
    CObject* objectDef = nullptr;
    CPhysicsObject* physicsObject = nullptr;   // the body; null without physics
    CSkeletonInstance* skeleton = nullptr;
    int32_t sprite_index = 0;
    float image_index = 0;
    float image_speed = 0;
    float image_xscale = 0;
    float image_yscale = 0;
    float image_angle = 0;
    float image_alpha = 0;
    uint32_t image_blend = 0;
    int32_t mask_index = 0;
    bool preciseCollision = false;
    float x = 0, y = 0;
    float xstart = 0, ystart = 0;
    float xprevious = 0, yprevious = 0;
    float direction = 0;
    float speed = 0;
    float friction = 0;
    float gravity_direction = 0;
    float gravity = 0;
    float hspeed = 0, vspeed = 0;
    int32_t bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
    int32_t alarm[kInstanceAlarmCount] = {};
    int32_t path_index = 0;
    float path_position = 0;
    float path_positionprevious = 0;
    float path_speed = 0;
    float path_scale = 0;
    float path_orientation = 0;
    int32_t path_endaction = 0;
    float pathOriginX = 0, pathOriginY = 0;
    int32_t timeline_index = 0;
    float timelinePositionPrevious = 0;
    float timeline_position = 0;
    float timeline_speed = 0;
    bool timeline_running = false;
    bool timeline_loop = false;
    // Mouse enter and leave: bits 0-1 the state at the last evaluation (1 over, 2 not over), bits
    // 2-3 the change it made. 0 for a new instance.
    uint32_t mouseOver = 0;
    bool wasOutside = false;
    CCode* creationCode = nullptr;
    CCode* preCreateCode = nullptr;
    CObject* previousObjectDef = nullptr;
    int32_t layerId = 0;
    bool onLayer = false;
    CInstance* next = nullptr;
    CInstance* prev = nullptr;
    InstanceList* roomList = nullptr;  // the room list next and prev link into, or null
    int32_t packedSlot = -1;           // its entry in the packed copy of a list (InstanceList_Packed)
    float depth = 0;
    float listDepth = 0;
    int32_t collisionPass = -1;
    InstanceLink checkLink;
    InstanceLink updateLink;
    InstanceLink withLink;
};

// The instance's box may have changed (or is about to change hands): advances the collision epoch
// of the object it belongs to and of the one an object change still pending leaves. Every writer of
// the box, of `bboxDirty` and of the instance's object calls it (most through Collision_MarkMoved).
void Instance_NoteBoxChange(CInstance* instance);

// The room's instance list, in ascending listDepth. Inserting places the instance after the last one,
// walking back from the end, whose listDepth is at most its depth (equal depths go after), then sets
// its listDepth to its depth.
void InstanceList_InsertByDepth(InstanceList* list, CInstance* instance);
// Links the instance at the end whatever its listDepth (the deactivated list's order).
void InstanceList_Append(InstanceList* list, CInstance* instance);
// Unlinks the instance (nothing when it is not in that very list) and clears its next and prev.
void InstanceList_Remove(InstanceList* list, CInstance* instance);
// The same, then mode 1 deletes the instance and mode 2 releases its memory.
void InstanceList_RemoveWith(InstanceList* list, CInstance* instance, int mode);

// One list's instances in list order, packed for walks that look at many instances and touch few
// (the sleeping instances a region activation tests). An entry holds the instance, null once it has
// left the list, and a rectangle its user may fill and mark known; a change of the instance's box
// (Instance_NoteBoxChange) marks it unknown again. Appends and removals keep the copy current;
// any other change, or packing another list, makes it again at the next ask. The instance's
// packedSlot is its entry's index, so sorting by it sorts by list order.
struct PackedInstance {
    CInstance* instance;
    float left, top, right, bottom;
    bool known;
};
std::vector<PackedInstance>& InstanceList_Packed(InstanceList* list);
// Marks the instance's packed entry unknown (from Instance_NoteBoxChange).
void InstanceList_NoteBoxChange(CInstance* instance);

// Every instance of the current room (active or deactivated) and the carried persistent ones, by id.
extern CHash<CInstance>* g_InstanceIdTable;
constexpr int32_t kInstanceIdTableBuckets = 512;

// The instance with the id, or null for a negative id or one the table does not hold.
CInstance* Instance_FindById(int id);
// Shut-down: deletes every instance the table holds and empties it.
void Instance_DeleteAll();

void Instance_Init();
void Instance_Release();
