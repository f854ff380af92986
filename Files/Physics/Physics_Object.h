#pragma once
// The physics body of an instance: it owns the physics library's body (through its world), the
// offset between the body's origin and the instance's, the body's position before the latest step,
// the collision category of the instance's object and the body's fixtures by index. Values are in
// the world's units (metres, radians, seconds); the built-ins convert.
#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>

class CPhysicsWorld;

struct PhysicsVec {
    float x;
    float y;
};

enum PhysicsBodyType : int32_t { PHYSICS_BODY_STATIC = 0, PHYSICS_BODY_KINEMATIC = 1, PHYSICS_BODY_DYNAMIC = 2 };

class CPhysicsObject {
public:
    // A physics object without a body stands for nothing; the world makes real ones.
    CPhysicsObject() = default;
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t slot, float offsetX, float offsetY);
    // The body itself is destroyed by Free, through its world.
    virtual ~CPhysicsObject() = default;
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    virtual PhysicsVec GetPosition() const;
    virtual float GetAngle() const;
    virtual PhysicsVec GetLinearVelocity() const;
    virtual float GetAngularVelocity() const;
    virtual float GetMass() const;
    // Rotational inertia about the centre of mass.
    virtual float GetCentralInertia() const;
    virtual PhysicsVec GetLocalCenter() const;
    virtual PhysicsVec GetWorldCenter() const;
    virtual float GetLinearDamping() const;
    virtual float GetAngularDamping() const;
    virtual PhysicsBodyType GetType() const;
    virtual bool IsAwake() const;
    virtual bool IsBullet() const;
    virtual bool IsFixedRotation() const;
    virtual bool IsActive() const;

    // Moves the body, keeping its angle; the body wakes.
    virtual void SetPosition(float x, float y);
    // A static body given a velocity becomes kinematic first; the body wakes.
    virtual void SetLinearVelocity(float x, float y);
    // The angle, keeping the position; the body wakes.
    virtual void SetRotation(float radians);
    // A static body keeps its own; the body wakes.
    virtual void SetAngularVelocity(float radiansPerSecond);
    virtual void SetLinearDamping(float damping);
    virtual void SetAngularDamping(float damping);
    virtual void SetBullet(bool on);
    virtual void SetFixedRotation(bool on);
    virtual void SetActive(bool on);

    // Forces and impulses act on dynamic bodies only, and wake them. Points and vectors are world
    // ones, or body ones for the local forms.
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float lx, float ly, float fx, float fy);
    void ApplyLocalImpulse(float lx, float ly, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    // Mass, centre of mass (body frame) and inertia about the body's origin.
    void SetMassProperties(float mass, float cx, float cy, float inertia);

    // The next index for a fixture of the body; indices are never given twice.
    int32_t AddFixture(b2Fixture* fixture);
    b2Fixture* FindFixture(int32_t index) const;
    // Forgets the fixture in the world's contact records, then destroys it; false for an unknown index.
    bool RemoveFixture(int32_t index);
    // Material of one fixture: 0 (reads) or nothing (writes) for an unknown index.
    float GetFriction(int32_t index) const;
    float GetDensity(int32_t index) const;
    float GetRestitution(int32_t index) const;
    void SetFriction(int32_t index, float value);
    void SetDensity(int32_t index, float value);
    void SetRestitution(int32_t index, float value);
    // Deletes the body's joints and the body; the fixture table is emptied.
    void Free();

    // The body's fixtures and joints in the current drawing colour, coordinates times scale.
    void DrawDebug(float scale) const;

    b2Body* body = nullptr;
    CPhysicsWorld* world = nullptr;
    float offsetX = 0.0f;   // pixels, in the body's frame
    float offsetY = 0.0f;
    // The body's position at the previous step, metres.
    float previousX = 0.0f;
    float previousY = 0.0f;
    int32_t categorySlot = -1;
    int32_t fixtureCount = 0;
    std::unordered_map<int32_t, b2Fixture*> fixtures;
};

// The contact of the collision event being performed: up to 8 manifolds of world points, one normal
// each, for one pair of fixtures.
constexpr int kPhysicsMaxManifolds = 8;
constexpr int kPhysicsMaxManifoldPoints = 2;
struct PhysicsManifold {
    int pointCount;
    PhysicsVec points[kPhysicsMaxManifoldPoints];
    PhysicsVec normal;
};
struct PhysicsContact {
    const CPhysicsObject* bodyA;
    const CPhysicsObject* bodyB;
    int manifoldCount;
    PhysicsManifold manifolds[kPhysicsMaxManifolds];
    // Null once the fixture is removed; the record is then skipped.
    b2Fixture* fixtureA;
    b2Fixture* fixtureB;
};
