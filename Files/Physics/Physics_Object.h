#pragma once
// The physics body of an instance, as instance code reads and steers it, in the world's units
// (metres, radians, seconds). The physics library's bodies implement it.
#include <cstdint>

struct PhysicsVec {
    float x;
    float y;
};

enum PhysicsBodyType : int32_t { PHYSICS_BODY_STATIC = 0, PHYSICS_BODY_KINEMATIC = 1, PHYSICS_BODY_DYNAMIC = 2 };

class CPhysicsObject {
public:
    virtual ~CPhysicsObject() = default;

    virtual PhysicsVec GetPosition() const = 0;
    virtual float GetAngle() const = 0;
    virtual PhysicsVec GetLinearVelocity() const = 0;
    virtual float GetAngularVelocity() const = 0;
    virtual float GetMass() const = 0;
    // Rotational inertia about the centre of mass.
    virtual float GetCentralInertia() const = 0;
    virtual PhysicsVec GetLocalCenter() const = 0;
    virtual PhysicsVec GetWorldCenter() const = 0;
    virtual float GetLinearDamping() const = 0;
    virtual float GetAngularDamping() const = 0;
    virtual PhysicsBodyType GetType() const = 0;
    virtual bool IsAwake() const = 0;
    virtual bool IsBullet() const = 0;
    virtual bool IsFixedRotation() const = 0;
    virtual bool IsActive() const = 0;

    // Moves the body, keeping its angle.
    virtual void SetPosition(float x, float y) = 0;
    virtual void SetLinearVelocity(float x, float y) = 0;
    // The angle, keeping the position; the body wakes.
    virtual void SetRotation(float radians) = 0;
    // A static body keeps its own; the body wakes.
    virtual void SetAngularVelocity(float radiansPerSecond) = 0;
    virtual void SetLinearDamping(float damping) = 0;
    virtual void SetAngularDamping(float damping) = 0;
    virtual void SetBullet(bool on) = 0;
    virtual void SetFixedRotation(bool on) = 0;
    virtual void SetActive(bool on) = 0;

    // The body's position at the previous step, metres.
    float previousX = 0.0f;
    float previousY = 0.0f;
};

// The contact of the collision event being performed: up to 8 manifolds of world points, one normal
// each.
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
};
