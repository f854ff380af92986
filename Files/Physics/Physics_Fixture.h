#pragma once
// The fixture calls instance code makes into a room's physics world. The world itself (bodies,
// stepping, the fixture table) is built over the physics library; instance code sees only this
// interface.
#include <cstdint>

#include "Physics/Physics_Object.h"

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

class CPhysicsFixture {
public:
    virtual ~CPhysicsFixture() = default;

    virtual void SetCircleShape(float radius) = 0;
    virtual void SetPolygonShape() = 0;
    virtual void AddPoint(float x, float y) = 0;

    int id = -1;
    float density = 0.0f;
    float restitution = 0.0f;
    int collisionGroup = 0;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float friction = 0.0f;
    bool sensor = false;
    bool awake = false;
    bool kinematic = false;
};

class CPhysicsWorld {
public:
    virtual ~CPhysicsWorld() = default;

    // Pixels-to-metres factor of the world.
    virtual float PixelToMetreScale() const = 0;

    // A new fixture record with the next id, entered in the fixture table; and its deletion by id.
    virtual CPhysicsFixture* FixtureCreate() = 0;
    virtual void FixtureDelete(int id) = 0;

    // Creates the instance's body from its position and angle (or adds to its existing body) with
    // the fixture, placed at the offset.
    virtual void BindFixture(CPhysicsFixture* fixture, void* instance, float offsetX, float offsetY) = 0;

    // The current contact's points for the body: their number when the body is one of the contact's
    // two, else 0. Points are numbered across the manifolds in order; n outside 0 .. count - 1 finds
    // nothing (false). Points come in metres, normals as they are.
    int GetCollisionPointCount(const CPhysicsObject* body) const;
    bool GetCollisionPoint(const CPhysicsObject* body, int n, PhysicsVec* point) const;
    bool GetCollisionNormal(const CPhysicsObject* body, int n, PhysicsVec* normal) const;

    // Set by the world while a collision event runs, null otherwise.
    const PhysicsContact* currentContact = nullptr;

private:
    const PhysicsManifold* ManifoldOfPoint(const CPhysicsObject* body, int n, int* within) const;
};
