#pragma once
// A room's physics world over the physics library, and the fixture definitions scripts and objects
// bind to instances. The world converts between the runner's units (pixels, degrees, y down) and the
// library's (metres, radians), keeps the 32 collision categories and a stack of the contacts each
// step solved, and writes the bodies back into their instances.
//
// The library checks its arguments with assertions that end the process, so every value is
// checked here before it reaches the library.
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "Physics/PhysicsParticles.h"
#include "Physics/Physics_Object.h"

class CInstance;
class CPhysicsDebugRender;
class CPhysicsWorld;

// A point of an object's physics shape, in pixels from the instance's origin.
struct PhysicsPoint {
    float x;
    float y;
};

enum PhysicsShape : int32_t {
    PHYSICS_SHAPE_CIRCLE = 0,   // point 0 is the offset, point 1's x the radius
    PHYSICS_SHAPE_BOX = 1,
    PHYSICS_SHAPE_POLYGON = 2,
};

// The shape a fixture definition holds.
enum PhysicsFixtureShape : int32_t {
    FIXTURE_SHAPE_NONE = 0,
    FIXTURE_SHAPE_CIRCLE,
    FIXTURE_SHAPE_BOX,
    FIXTURE_SHAPE_EDGE,
    FIXTURE_SHAPE_POLYGON,
    FIXTURE_SHAPE_CHAIN,
};

// A fixture definition: one shape (metres) with its material and the settings of a body it makes.
class CPhysicsFixture {
public:
    virtual ~CPhysicsFixture() = default;

    // Each shape setter discards the previous shape and its points.
    virtual void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    virtual void SetPolygonShape();
    void SetChainShape(bool loop);
    // Polygon: up to 8 points, each checked for convexity (the game ends on a concave or
    // anti-clockwise one); chain: any number; other shapes refuse points.
    virtual bool AddPoint(float x, float y);
    bool CheckConvex() const;

    int id = -1;
    float density = 0.0f;
    float restitution = 0.0f;
    int collisionGroup = 0;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float friction = 0.2f;
    bool sensor = false;
    bool awake = true;
    bool kinematic = false;

    PhysicsFixtureShape shape = FIXTURE_SHAPE_NONE;
    float radius = 0.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    bool chainLoop = false;
    std::vector<b2Vec2> points;
};

// The fixture table: ids from 1, never given twice.
CPhysicsFixture* Physics_FixtureCreate();
CPhysicsFixture* Physics_FixtureFind(int32_t id);
bool Physics_FixtureDelete(int32_t id);

// A joint record: the library joint, the world it is in, and what the library does not keep in the
// form scripts gave it.
struct CPhysicsJoint {
    CPhysicsWorld* world = nullptr;
    b2Joint* joint = nullptr;
    int32_t id = 0;
    int32_t kind = 0;            // revolute 1, prismatic 2, distance 3, pulley 4, gear 6, wheel 7, weld 8,
                                 // friction 9, rope 10
    float frequency = 0.0f;      // distance, wheel and weld springs as given
    float dampingRatio = 0.0f;
    int32_t gearJoint1 = 0;      // a gear's component joints
    int32_t gearJoint2 = 0;

    // The value table in the runner's units; current is the current room's world, whose factor and
    // update speed convert (without one those values read 0 and are not written).
    float GetValue(int32_t value, const CPhysicsWorld* current) const;
    void SetValue(int32_t value, float v, const CPhysicsWorld* current);
    void EnableMotor(bool on);
};

enum PhysicsJointKind : int32_t {
    PHYSICS_JOINT_REVOLUTE = 1,
    PHYSICS_JOINT_PRISMATIC = 2,
    PHYSICS_JOINT_DISTANCE = 3,
    PHYSICS_JOINT_PULLEY = 4,
    PHYSICS_JOINT_GEAR = 6,
    PHYSICS_JOINT_WHEEL = 7,
    PHYSICS_JOINT_WELD = 8,
    PHYSICS_JOINT_FRICTION = 9,
    PHYSICS_JOINT_ROPE = 10,
};

CPhysicsJoint* Physics_JointFind(int32_t id);
CPhysicsJoint* Physics_JointFindByJoint(const b2Joint* joint);

// What the world needs of the run loop, installed by it when the program starts (null: skipped).
struct PhysicsHooks {
    void (*performEvent)(CInstance* instance, CInstance* other, int type, int number) = nullptr;
    void (*markMoved)(CInstance* instance) = nullptr;
};
extern PhysicsHooks g_PhysicsHooks;

// Failed checks of the physics library are reported, not fatal; installed at start-up.
void Physics_InstallAssertHandler();
void Physics_AssertHandler(bool condition, const wchar_t* expression);

// The most library sub-steps one game step runs.
constexpr int32_t kPhysicsMaxSubSteps = 1000;

// The stack of contacts solved during a step, one record per fixture pair, found again through a
// table keyed by the pair so that a pair's manifolds merge. Storage is kept between steps.
class PhysicsContactStack {
public:
    void Record(b2Contact* contact);
    bool Empty() const { return count_ == 0; }
    // The record on top, taken off the stack; valid until the next Record.
    PhysicsContact* Pop();
    void Forget(const b2Fixture* fixture);
    void Clear();
    int32_t Count() const { return count_; }

private:
    int32_t Find(const b2Fixture* a, const b2Fixture* b) const;
    void Rehash();
    std::vector<PhysicsContact> records_;
    std::vector<int32_t> table_;   // record index + 1 by pair hash, 0 free
    int32_t count_ = 0;
};

class CPhysicsWorld {
public:
    CPhysicsWorld(float pixelsToMetres, int32_t updateSpeed);
    // The copy a room copy takes: factor, update speed, iterations and gravity; no body, joint or
    // category.
    explicit CPhysicsWorld(const CPhysicsWorld& other);
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;
    // Frees the physics objects of every instance with a body in this world, deletes the joint
    // records of this world, then the library world.
    virtual ~CPhysicsWorld();

    // Pixels-to-metres factor of the world.
    virtual float PixelToMetreScale() const { return pixelsToMetres; }

    // A new fixture record with the next id, entered in the fixture table; and its deletion by id.
    virtual CPhysicsFixture* FixtureCreate();
    virtual void FixtureDelete(int id);

    // Creates the instance's body from its position and angle (or adds to its existing body) with
    // the fixture, placed at the offset (pixels); the fixture's index in the body, or -1.
    virtual int32_t BindFixture(CPhysicsFixture* fixture, void* instance, float offsetX, float offsetY);

    // A new factor (not finite or not above 0: refused, false).
    bool SetScale(float pixelsToMetres);
    void SetGravity(float gx, float gy);

    // One game step at speed steps per second; roomInstances is the current room's instance list,
    // walked for the instances on paths.
    void Step(int32_t speed, bool pathsActive, CInstance* roomInstances);

    void RecordContact(b2Contact* contact) { contacts_.Record(contact); }
    void ForgetFixture(const b2Fixture* fixture) { contacts_.Forget(fixture); }

    // The current contact's points for the body: their number when the body is one of the contact's
    // two, else 0. Points are numbered across the manifolds in order; n outside 0 .. count - 1 finds
    // nothing (false). Points come in metres, normals as they are.
    int GetCollisionPointCount(const CPhysicsObject* body) const;
    bool GetCollisionPoint(const CPhysicsObject* body, int n, PhysicsVec* point) const;
    bool GetCollisionNormal(const CPhysicsObject* body, int n, PhysicsVec* normal) const;

    // Destroys the physics object's body (its fixtures leave the contact records first).
    void DestroyBody(CPhysicsObject* object);
    static PhysicsVec RotateOffset(float angle, PhysicsVec offset);

    // Collision categories.
    int32_t GetCategory(int32_t objectIndex);
    int32_t FindCategoryOwner(int32_t objectIndex, int32_t pairCount) const;
    int32_t GetCategorySlot(int32_t objectIndex);
    void RefreshFilters();

    // True when self's fixtures, placed at (x, y) metres with angle radians, overlap other's.
    static bool TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle);

    // Joints: the new id, or -1 when the arguments cannot make one.
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by, bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by, float maxLength,
                            bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower, float upper,
                                bool limit, float maxTorque, float speed, bool motor, bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                                 float lower, float upper, bool limit, float maxForce, float speed, bool motor, bool collide);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float g1x, float g1y, float g2x, float g2y,
                              float l1x, float l1y, float l2x, float l2y, float ratio, bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY, bool motor,
                             float maxTorque, float speed, float frequency, float damping, bool collide);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle, float frequency,
                            float damping, bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce, float maxTorque,
                                bool collide);
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, int32_t joint1, int32_t joint2, float ratio);
    // Deletes the joint record and its joint, and first every gear that uses it; false for an
    // unknown id.
    bool DeleteJoint(int32_t id);
    // Forgets a record whose joint the library destroyed with a body.
    void ForgetJoint(const b2Joint* joint);

    // Debug drawing: the runner's flags (shapes 1, joints 2, centres 4, boxes 8, pairs 64) become the
    // library's for one walk of the world, then go back to 0. Particles are drawn with the shapes.
    void DrawDebug(uint32_t flags);

    // Particle drawing with a sprite frame: one quad per particle selected by its flags (0, or a bit
    // shared with the mask) and category (0 selects every one). The plain form uses each particle's
    // colour; the ext form scales, turns (radians, counter-clockwise on screen) and colours them all
    // alike.
    void DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame);
    void DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame, float xscale,
                          float yscale, float angle, uint32_t colour, float alpha);

    PhysicsParticles particles;

    // Set by the world while a collision event runs, null otherwise.
    const PhysicsContact* currentContact = nullptr;

    struct CategorySlot {
        int32_t object = -1;
        uint32_t bits = 0;
        uint32_t mask = 0;
    };

    b2World* world = nullptr;
    float pixelsToMetres = 0.1f;
    int32_t updateSpeed = 60;
    int32_t iterations = 10;
    bool paused = false;
    CategorySlot categories[32];

private:
    const PhysicsManifold* ManifoldOfPoint(const CPhysicsObject* body, int n, int* within) const;
    void Init();
    void FollowPaths(CInstance* roomInstances);
    void UpdateInstances();
    void ProcessContacts();
    int32_t AddJoint(const b2JointDef& def, int32_t kind, float frequency, float damping);

    class Listener;
    class Filter;
    class Destruction;
    Listener* listener_ = nullptr;
    Filter* filter_ = nullptr;
    Destruction* destruction_ = nullptr;
    CPhysicsDebugRender* debugRender_ = nullptr;
    PhysicsContactStack contacts_;
    bool capReported_ = false;
};
