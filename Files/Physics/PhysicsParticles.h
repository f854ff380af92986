#pragma once
// The particles of a room's physics world: single particles and particle groups made from a shape,
// stored beside the physics library's world and stepped after it. Values are in the world's units
// (metres, radians, seconds); the world's built-ins convert.
//
// The simulation is deliberately the least one that keeps particles out of the bodies. In each
// sub-step of length dt, after the library's world has stepped by dt:
//   velocity += dt * world gravity * gravity scale
//   velocity *= max(0, 1 - dt * damping)
//   position += dt * velocity
// then each particle, a circle of the particle radius, is pushed out of every non-sensor fixture it
// overlaps (the nearest face when its centre lies inside a polygon) and loses the part of its
// velocity that points into the surface. Bodies feel no reaction and particles do not meet each
// other. Particle flags and group flags are stored, exported and read back, and do nothing else.
//
// Indices are buffer indices. Deleted particles are only marked; they leave at the start of the
// next step, the survivors keeping their order. A group's particles stay contiguous; a group that
// has lost its last particle empties its slot at that point.
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

class IBuffer;

// The most particles a world holds, whatever its own maximum says.
constexpr int32_t kPhysicsMaxParticles = 1000000;

// What the next group is made from; it persists between groups, and only a shape built-in changes
// its shape.
struct PhysicsParticleGroupDef {
    enum Shape : int32_t { NONE, CIRCLE, BOX, POLYGON };
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};
    float angle = 0.0f;
    b2Vec2 linearVelocity{0.0f, 0.0f};
    float angularVelocity = 0.0f;
    uint32_t colour = 0;   // r, g, b, a bytes from the low byte up
    float strength = 1.0f;
    int32_t category = 0;
    Shape shape = NONE;
    float radius = 0.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    b2Vec2 points[8];
    int32_t pointCount = 0;
};

struct PhysicsParticleGroup {
    bool live = false;
    int32_t first = 0;
    int32_t count = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0.0f, 0.0f};   // where the group was made, and its centre then
    b2Vec2 centre0{0.0f, 0.0f};
    float angle = 0.0f;
};

class PhysicsParticles {
public:
    // Single particles: the new index, or -1 past the maximum count.
    int32_t Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity, uint32_t colour, int32_t category);
    // Marks for removal at the next step; an index outside the count is ignored.
    void Delete(int32_t index);
    void DeleteInCircle(b2Vec2 centre, float radius);
    void DeleteInBox(b2Vec2 centre, float halfWidth, float halfHeight);
    // Fewer than 3 distinct points delete nothing; at most the first 8 are used.
    void DeleteInPolygon(const b2Vec2* points, int32_t n);
    void SetFlags(int32_t index, uint32_t flags);
    void SetCategoryFlags(int32_t category, uint32_t flags);

    // Groups: the slot, or -1 when the shape makes no particle.
    int32_t EndGroup();
    int32_t FreeSlot();
    void JoinGroups(int32_t to, int32_t from);
    void DeleteGroup(int32_t group);
    const PhysicsParticleGroup* Group(int32_t group) const;
    void SetGroupFlags(int32_t group, uint32_t flags);
    uint32_t GetGroupFlags(int32_t group) const;
    float ParticleMass() const;
    float GroupMass(int32_t group) const;
    float GroupInertia(int32_t group) const;
    b2Vec2 GroupCentre(int32_t group) const;
    b2Vec2 GroupVelocity(int32_t group) const;
    float GroupAngularVelocity(int32_t group) const;
    b2Vec2 GroupPosition(int32_t group) const;
    float GroupAngle(int32_t group) const;

    // Writes the particles first .. end - 1 into the buffer (see the world's export); positions and
    // velocities are divided by f. Nothing for a range outside the count.
    void WriteData(IBuffer* buffer, uint32_t what, int32_t first, int32_t end, float f) const;

    // Marked particles leave; at the start of each step.
    void RemoveMarked();
    // One sub-step of length dt after the library's world stepped.
    void Step(b2World* world, float dt);
    // Lets the next refused creation say so on the debug console.
    void NewStep() { refusalSaid_ = false; }

    int32_t Count() const { return static_cast<int32_t>(position.size()); }

    std::vector<b2Vec2> position;
    std::vector<b2Vec2> velocity;
    std::vector<uint32_t> colour;   // r, g, b, a bytes from the low byte up
    std::vector<uint32_t> flags;
    std::vector<int32_t> category;
    std::vector<int32_t> group;     // slot, -1 for none
    std::vector<uint8_t> marked;

    std::vector<PhysicsParticleGroup> slots;
    PhysicsParticleGroupDef def;

    int32_t maxCount = 0;    // 0: only the world-wide limit
    float radius = 1.0f;
    float density = 1.0f;
    float damping = 1.0f;
    float gravityScale = 1.0f;

private:
    bool Room();
    void Append(uint32_t f, b2Vec2 p, b2Vec2 v, uint32_t c, int32_t cat, int32_t g);
    void Rotate(int32_t first, int32_t middle, int32_t last);
    void Regroup();
    bool refusalSaid_ = false;
    int32_t marks_ = 0;
};
