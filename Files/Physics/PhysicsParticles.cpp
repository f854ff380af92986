// The particle store of a physics world: creation, marks and removal, groups and their queries, the
// export into buffers and the step that keeps particles out of the bodies.
#include "Physics/PhysicsParticles.h"

#include <algorithm>
#include <cmath>

#include <box2d/b2_distance.h>

#include "Buffer/IBuffer.h"
#include "Code/Code_RValue.h"
#include "Services/Console.h"

namespace {


// The most grid points one group's shape is tested at.
constexpr int64_t kMaxGridPoints = 16LL * kPhysicsMaxParticles;

// This is a half-open range check, [0, n).
bool InRange(int32_t i, int32_t n) { return i >= 0 && i < n; }

// Counts the distinct points among the first n.
int32_t Distinct(const b2Vec2* p, int32_t n) {
    int32_t d = 0;
    for (int32_t i = 0; i < n; ++i) {
        bool seen = false;
        // Points less than half a linear slop apart count as one (squared distance under 0.25 slop
        // squared). Every later point is compared with all earlier ones, at most 8 x 8 checks.
        for (int32_t k = 0; k < i && !seen; ++k) seen = b2DistanceSquared(p[i], p[k]) < 0.25f * b2_linearSlop * b2_linearSlop;
        if (!seen) ++d;
    }
    return d;
}

// A polygon the library accepts from up to 8 points, or false (too few distinct points, collinear).
bool MakePolygon(const b2Vec2* points, int32_t n, b2PolygonShape* out) {
    // Points past the eighth are ignored.
    n = std::min(n, 8);
    if (n < 3 || Distinct(points, n) < 3) return false;
    // The hull the library builds needs an area; collinear points have none. The hull holds every
    // triangle of the points, so one with an area is enough.
    float area2 = 0.0f;
    for (int32_t i = 1; i + 1 < n; ++i)
        for (int32_t k = i + 1; k < n; ++k)
            area2 = std::max(area2, std::fabs(b2Cross(points[i] - points[0], points[k] - points[0])));
    // The cross product is twice a triangle's area. (0,0), (1,0), (2,0) give 0 and are refused.
    if (area2 < 1e-4f) return false;
    out->Set(points, n);
    return true;
}

// The particle of radius r at p against one shape child placed by xf: the way out and how far, or
// false when they do not overlap.
bool PushOut(const b2Shape* shape, int32_t child, const b2Transform& xf, b2Vec2 p, float r, b2Vec2* normal,
             float* depth) {
    b2DistanceInput in;
    in.proxyA.Set(shape, child);
    // The particle is a one-point proxy with no radius.
    in.proxyB.m_vertices = &in.proxyB.m_buffer[0];
    in.proxyB.m_buffer[0] = p;
    in.proxyB.m_count = 1;
    in.proxyB.m_radius = 0.0f;
    in.transformA = xf;
    in.transformB.SetIdentity();
    // With radii off, the distance is measured to the shape's core, so the shape's own skin radius
    // is added to reach below.
    in.useRadii = false;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput out;
    b2Distance(&out, &cache, &in);
    const float reach = r + shape->m_radius;
    // For a circle core at the origin with radius 1, a particle of radius 0.25 at (1.5, 0) has
    // distance 1.5, which is at least the reach of 1.25, so there is no overlap.
    if (out.distance >= reach) return false;
    if (out.distance > 1e-6f) {
        *normal = (out.pointB - out.pointA);
        normal->Normalize();
        *depth = reach - out.distance;
        return true;
    }
    // The centre lies on or inside the shape's core.
    const b2Vec2 local = b2MulT(xf, p);
    if (shape->GetType() == b2Shape::e_polygon) {
        const b2PolygonShape* poly = static_cast<const b2PolygonShape*>(shape);
        int32_t best = 0;
        float bestSep = -b2_maxFloat;
        for (int32_t i = 0; i < poly->m_count; ++i) {
            const float s = b2Dot(poly->m_normals[i], local - poly->m_vertices[i]);
            // The face whose separation is greatest (least negative) is the nearest one to leave
            // through. For a square of half-size 1 with the point at (0.8, 0), the right face
            // gives -0.2 and wins.
            if (s > bestSep) bestSep = s, best = i;
        }
        *normal = b2Mul(xf.q, poly->m_normals[best]);
        *depth = reach - bestSep;
        return true;
    }
    if (shape->GetType() == b2Shape::e_edge || shape->GetType() == b2Shape::e_chain) {
        b2EdgeShape edge;
        if (shape->GetType() == b2Shape::e_chain) static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
        else edge = *static_cast<const b2EdgeShape*>(shape);
        // b2Cross(v, 1) is (v.y, -v.x), a fixed side of the edge whichever side the centre came
        // from.
        b2Vec2 n = b2Cross(edge.m_vertex2 - edge.m_vertex1, 1.0f);
        n.Normalize();
        *normal = b2Mul(xf.q, n);
        *depth = reach;
        return true;
    }
    *normal = b2Vec2(0.0f, -1.0f);
    *depth = reach;
    return true;
}

// Collects the fixtures around a particle into a fixed array, so the step allocates nothing.
class Around : public b2QueryCallback {
public:
    bool ReportFixture(b2Fixture* fixture) override {
        // Returning true skips sensors but keeps the query going.
        if (fixture->IsSensor()) return true;
        if (count < kMax) found[count++] = fixture;
        // Returning false ends the query once 64 fixtures are held; further overlapping fixtures
        // are not seen in that step.
        return count < kMax;
    }
    static constexpr int kMax = 64;
    b2Fixture* found[kMax];
    int count = 0;
};

}  // namespace

bool PhysicsParticles::Room() {
    // A positive maxCount can only lower the fixed limit. Zero or a negative value means the fixed
    // limit.
    const int32_t limit = maxCount > 0 ? std::min(maxCount, kPhysicsMaxParticles) : kPhysicsMaxParticles;
    if (Count() < limit) return true;
    if (!refusalSaid_ && dbg_csol) dbg_csol->Output("Physics: particle limit of %d reached\n", limit);
    // After the first refusal the flag stays set here, so later refusals print nothing.
    refusalSaid_ = true;
    return false;
}

// All seven arrays grow together. Index i names the same particle in each, and every later change
// keeps them the same length and order.
void PhysicsParticles::Append(uint32_t f, b2Vec2 p, b2Vec2 v, uint32_t c, int32_t cat, int32_t g) {
    position.push_back(p);
    velocity.push_back(v);
    colour.push_back(c);
    flags.push_back(f);
    category.push_back(cat);
    group.push_back(g);
    marked.push_back(0);
}

int32_t PhysicsParticles::Create(uint32_t f, b2Vec2 p, b2Vec2 v, uint32_t c, int32_t cat) {
    if (!Room()) return -1;
    // Particles made one at a time belong to no group (-1).
    Append(f, p, v, c, cat, -1);
    return Count() - 1;
}

void PhysicsParticles::Delete(int32_t index) {
    // Deletion only marks a particle. Indices stay valid until RemoveMarked, and a second mark is
    // ignored, so marks_ counts distinct particles.
    if (!InRange(index, Count()) || marked[index]) return;
    marked[index] = 1;
    ++marks_;
}

void PhysicsParticles::DeleteInCircle(b2Vec2 c, float r) {
    for (int32_t i = 0; i < Count(); ++i)
        if (b2DistanceSquared(position[i], c) <= r * r) Delete(i);
}

void PhysicsParticles::DeleteInBox(b2Vec2 c, float hw, float hh) {
    hw = std::fabs(hw), hh = std::fabs(hh);
    for (int32_t i = 0; i < Count(); ++i)
        if (std::fabs(position[i].x - c.x) <= hw && std::fabs(position[i].y - c.y) <= hh) Delete(i);
}

void PhysicsParticles::DeleteInPolygon(const b2Vec2* points, int32_t n) {
    b2PolygonShape poly;
    // A polygon that cannot be built deletes nothing.
    if (!MakePolygon(points, n, &poly)) return;
    b2Transform id;
    // The identity transform means the points are taken as world coordinates.
    id.SetIdentity();
    for (int32_t i = 0; i < Count(); ++i)
        if (poly.TestPoint(id, position[i])) Delete(i);
}

void PhysicsParticles::SetFlags(int32_t index, uint32_t f) {
    if (InRange(index, Count())) flags[index] = f;
}

void PhysicsParticles::SetCategoryFlags(int32_t cat, uint32_t f) {
    for (int32_t i = 0; i < Count(); ++i)
        if (cat == 0 || category[i] == cat) flags[i] = f;
}

// ---- groups ------------------------------------------------------------------------------------------

int32_t PhysicsParticles::FreeSlot() {
    for (size_t i = 0; i < slots.size(); ++i)
        if (!slots[i].live) return static_cast<int32_t>(i);
    const size_t n = slots.size();
    // The store grows by half, rounded up: 0 to 1, 1 to 3, 2 to 4, 3 to 6. The first new slot is
    // returned. Growth can move the slots, so pointers from Group do not survive it.
    slots.resize((3 * n + 3) / 2);
    return static_cast<int32_t>(n);
}

int32_t PhysicsParticles::EndGroup() {
    b2CircleShape circle;
    b2PolygonShape poly;
    const b2Shape* shape = nullptr;
    switch (def.shape) {
        case PhysicsParticleGroupDef::CIRCLE:
            circle.m_radius = def.radius;
            shape = &circle;
            break;
        case PhysicsParticleGroupDef::BOX:
            poly.SetAsBox(def.halfWidth, def.halfHeight);
            shape = &poly;
            break;
        case PhysicsParticleGroupDef::POLYGON:
            if (MakePolygon(def.points, def.pointCount, &poly)) shape = &poly;
            break;
        default:
            break;
    }
    // The particle radius must be positive. A NaN radius also fails this test.
    if (!shape || !(radius > 0.0f)) return -1;
    b2AABB box;
    b2Transform id;
    id.SetIdentity();
    // The box is taken in the shape's own frame, before the group's angle and position are
    // applied.
    shape->ComputeAABB(&box, id, 0);
    // Particles sit 1.5 radii apart, so a radius of 0.1 gives a spacing of 0.15.
    const float stride = 0.75f * 2.0f * radius;
    const b2Rot rot(def.angle);
    const b2Vec2 origin = def.position;
    // The slot is taken before the particles, which name it.
    const int32_t slot = FreeSlot();
    const int32_t first = Count();
    b2Vec2 sum(0.0f, 0.0f);
    bool full = false;
    // The grid is walked by index in double precision (far from the origin a float step of a small
    // stride would stop moving), and each row only across the part of the shape it cuts, so a big
    // shape's empty margins and a thin shape's box cost nothing. A bounded number of rows and
    // points is visited in all.
    const double step = stride;
    // The grid is aligned to whole multiples of the step in the shape's frame.
    const double x0 = std::floor(box.lowerBound.x / step) * step;
    const double y0 = std::floor(box.lowerBound.y / step) * step;
    const int64_t ny = static_cast<int64_t>((box.upperBound.y - y0) / step) + 1;
    int64_t budget = kMaxGridPoints;
    // Each row also uses up one point of the budget, so a tall, empty shape still ends.
    for (int64_t iy = 0; iy < ny && !full && --budget >= 0; ++iy) {
        const double y = y0 + static_cast<double>(iy) * step;
        double lo = 0.0, hi = -1.0;
        if (shape == &circle) {
            // The circle shape is centred on the local origin, so the half chord is sqrt(r^2 -
            // y^2). With radius 1 and a step of 0.5 there are 5 rows, from -1 to 1. Row 0 holds x
            // = -1 to 1 (5 points), and row -1 holds only (0, -1).
            const double r2 = static_cast<double>(circle.m_radius) * circle.m_radius - y * y;
            if (r2 >= 0.0) hi = std::sqrt(r2), lo = -hi;
        } else {
            // The bounds start inverted, so a row that meets no edge ends with hi < lo and is
            // skipped.
            lo = 1e300, hi = -1e300;
            for (int32_t k = 0; k < poly.m_count; ++k) {
                const b2Vec2 pa = poly.m_vertices[k], pb = poly.m_vertices[(k + 1) % poly.m_count];
                if ((pa.y > y && pb.y > y) || (pa.y < y && pb.y < y)) continue;
                // A horizontal edge on the row contributes both of its ends.
                if (pa.y == pb.y) {
                    lo = std::min({lo, static_cast<double>(pa.x), static_cast<double>(pb.x)});
                    hi = std::max({hi, static_cast<double>(pa.x), static_cast<double>(pb.x)});
                    continue;
                }
                const double x = pa.x + (y - pa.y) * (static_cast<double>(pb.x) - pa.x) /
                                            (static_cast<double>(pb.y) - pa.y);
                lo = std::min(lo, x), hi = std::max(hi, x);
            }
        }
        if (hi < lo) continue;
        const int64_t firstX = static_cast<int64_t>(std::ceil((lo - x0) / step));
        const int64_t lastX = static_cast<int64_t>(std::floor((hi - x0) / step));
        for (int64_t ix = firstX; ix <= lastX; ++ix) {
            // When the store or the budget runs out, the group keeps the particles made so far and
            // the rest of the grid is skipped.
            if (--budget < 0 || !Room()) {
                full = true;
                break;
            }
            const b2Vec2 local(static_cast<float>(x0 + static_cast<double>(ix) * step), static_cast<float>(y));
            const b2Vec2 offset = b2Mul(rot, local);
            const b2Vec2 p = origin + offset;
            // Each particle gets the rigid motion of the whole group turning about its origin:
            // linear velocity plus angular velocity crossed with its offset.
            const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, offset);
            Append(def.flags, p, v, def.colour, def.category, slot);
            sum += p;
        }
    }
    const int32_t made = Count() - first;
    // With no particles the slot is left unused, not live.
    if (made == 0) return -1;
    PhysicsParticleGroup& g = slots[slot];
    g.live = true;
    g.first = first;
    g.count = made;
    g.groupFlags = def.groupFlags;
    g.position = origin;
    // The mean starting position is kept, so GroupPosition can follow the centre's drift.
    g.centre0 = (1.0f / static_cast<float>(made)) * sum;
    g.angle = def.angle;
    return slot;
}

const PhysicsParticleGroup* PhysicsParticles::Group(int32_t g) const {
    if (g < 0 || g >= static_cast<int32_t>(slots.size()) || !slots[g].live) return nullptr;
    return &slots[g];
}

void PhysicsParticles::Rotate(int32_t first, int32_t middle, int32_t last) {
    // Every array gets the same rotation, which keeps them parallel.
    std::rotate(position.begin() + first, position.begin() + middle, position.begin() + last);
    std::rotate(velocity.begin() + first, velocity.begin() + middle, velocity.begin() + last);
    std::rotate(colour.begin() + first, colour.begin() + middle, colour.begin() + last);
    std::rotate(flags.begin() + first, flags.begin() + middle, flags.begin() + last);
    std::rotate(category.begin() + first, category.begin() + middle, category.begin() + last);
    std::rotate(group.begin() + first, group.begin() + middle, group.begin() + last);
    std::rotate(marked.begin() + first, marked.begin() + middle, marked.begin() + last);
}

// Finds every live group's range again from the particles' slots; a group left without particles
// empties its slot.
void PhysicsParticles::Regroup() {
    for (PhysicsParticleGroup& g : slots) g.count = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const int32_t s = group[i];
        if (s < 0) continue;
        // A group's range is its first particle and its total count. This is only a true range
        // while each group's particles are contiguous, which the rotations and the ordered removal
        // keep.
        if (slots[s].count++ == 0) slots[s].first = i;
    }
    for (PhysicsParticleGroup& g : slots)
        if (g.live && g.count == 0) g = PhysicsParticleGroup{};
}

void PhysicsParticles::JoinGroups(int32_t to, int32_t from) {
    if (to == from || !Group(to) || !Group(from)) return;
    // Copies are taken because Rotate and Regroup change the slots.
    const PhysicsParticleGroup t = slots[to], f = slots[from];
    const int32_t end = t.first + t.count;
    // The joined group's particles move to just behind the target's.
    if (f.first >= end) Rotate(end, f.first, f.first + f.count);
    else Rotate(f.first, f.first + f.count, end);
    for (int32_t i = 0; i < Count(); ++i)
        if (group[i] == from) group[i] = to;
    // Only the target's position, starting centre and angle survive the join.
    slots[from] = PhysicsParticleGroup{};
    Regroup();
}

void PhysicsParticles::DeleteGroup(int32_t g) {
    const PhysicsParticleGroup* p = Group(g);
    if (!p) return;
    for (int32_t i = p->first; i < p->first + p->count; ++i) {
        Delete(i);
        // Detached particles are not counted again when Regroup runs after removal. The slot is
        // freed at once, before RemoveMarked.
        group[i] = -1;
    }
    slots[g] = PhysicsParticleGroup{};
}

void PhysicsParticles::SetGroupFlags(int32_t g, uint32_t f) {
    if (Group(g)) slots[g].groupFlags = f;
}

uint32_t PhysicsParticles::GetGroupFlags(int32_t g) const {
    const PhysicsParticleGroup* p = Group(g);
    return p ? p->groupFlags : 0;
}

float PhysicsParticles::ParticleMass() const {
    const float stride = 0.75f * 2.0f * radius;
    // With radius 0.1 and density 1, the spacing is 0.15 and the mass is 0.0225.
    return density * stride * stride;
}

float PhysicsParticles::GroupMass(int32_t g) const {
    const PhysicsParticleGroup* p = Group(g);
    return p ? ParticleMass() * static_cast<float>(p->count) : 0.0f;
}

b2Vec2 PhysicsParticles::GroupCentre(int32_t g) const {
    const PhysicsParticleGroup* p = Group(g);
    if (!p) return b2Vec2(0.0f, 0.0f);
    b2Vec2 sum(0.0f, 0.0f);
    // Marked particles still count here until RemoveMarked runs. A live group always has at least
    // one particle, so the division is safe.
    for (int32_t i = p->first; i < p->first + p->count; ++i) sum += position[i];
    return (1.0f / static_cast<float>(p->count)) * sum;
}

b2Vec2 PhysicsParticles::GroupVelocity(int32_t g) const {
    const PhysicsParticleGroup* p = Group(g);
    if (!p) return b2Vec2(0.0f, 0.0f);
    b2Vec2 sum(0.0f, 0.0f);
    for (int32_t i = p->first; i < p->first + p->count; ++i) sum += velocity[i];
    return (1.0f / static_cast<float>(p->count)) * sum;
}

float PhysicsParticles::GroupInertia(int32_t g) const {
    const PhysicsParticleGroup* p = Group(g);
    if (!p) return 0.0f;
    const b2Vec2 c = GroupCentre(g);
    float sum = 0.0f;
    // Each particle is a point mass, and the inertia is taken about the current centre.
    for (int32_t i = p->first; i < p->first + p->count; ++i) sum += b2DistanceSquared(position[i], c);
    return ParticleMass() * sum;
}

float PhysicsParticles::GroupAngularVelocity(int32_t g) const {
    const PhysicsParticleGroup* p = Group(g);
    const float inertia = GroupInertia(g);
    if (!p || !(inertia > 0.0f)) return 0.0f;
    const b2Vec2 c = GroupCentre(g);
    float sum = 0.0f;
    for (int32_t i = p->first; i < p->first + p->count; ++i) sum += b2Cross(position[i] - c, velocity[i]);
    // This is angular momentum divided by inertia. A single particle has zero inertia and gives 0.
    return ParticleMass() * sum / inertia;
}

b2Vec2 PhysicsParticles::GroupPosition(int32_t g) const {
    const PhysicsParticleGroup* p = Group(g);
    // With origin (10, 0), starting centre (10.5, 0) and current centre (12.5, 1), the result is
    // (12, 1).
    return p ? p->position + (GroupCentre(g) - p->centre0) : b2Vec2(0.0f, 0.0f);
}

float PhysicsParticles::GroupAngle(int32_t g) const {
    const PhysicsParticleGroup* p = Group(g);
    // This is the angle stored when the group was made; the step never updates it.
    return p ? p->angle : 0.0f;
}

// ---- export ------------------------------------------------------------------------------------------

void PhysicsParticles::WriteData(IBuffer* buffer, uint32_t what, int32_t first, int32_t end, float f) const {
    // The range is [first, end). An empty store or first == end writes nothing.
    if (!buffer || !InRange(first, Count()) || end < first || end > Count()) return;
    const int start = buffer->position;
    RValue v = RValue_MakeReal(0);
    auto put = [&](int type, double d) {
        v = RValue_MakeReal(d);
        buffer->Write(type, &v);
    };
    for (int32_t i = first; i < end; ++i) {
        // Per particle, in this order: flags (bit 1), x and y (bit 2), velocity (bit 4), colour
        // (bit 8), category (bit 16). Positions and velocities are divided by f.
        if (what & 1) put(BUFFER_U32, flags[i]);
        if (what & 2) put(BUFFER_F32, position[i].x / f), put(BUFFER_F32, position[i].y / f);
        if (what & 4) put(BUFFER_F32, velocity[i].x / f), put(BUFFER_F32, velocity[i].y / f);
        if (what & 8) {
            const uint32_t c = colour[i];
            const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = c >> 24;
            // The red-low colour is written as ARGB, as the drawing code does.
            put(BUFFER_U32, (a << 24) | (r << 16) | (g << 8) | b);
        }
        if (what & 16) put(BUFFER_S32, category[i]);
    }
    // The buffer is put back at the start of what was written, so a read begins with the first
    // particle.
    buffer->Seek(BUFFER_SEEK_START, start);
}

// ---- the step ----------------------------------------------------------------------------------------

void PhysicsParticles::RemoveMarked() {
    if (marks_ == 0) return;
    int32_t out = 0;
    // Compaction keeps the order, so each group stays contiguous for Regroup.
    for (int32_t i = 0; i < Count(); ++i) {
        if (marked[i]) continue;
        position[out] = position[i];
        velocity[out] = velocity[i];
        colour[out] = colour[i];
        flags[out] = flags[i];
        category[out] = category[i];
        group[out] = group[i];
        marked[out] = 0;
        ++out;
    }
    position.resize(out);
    velocity.resize(out);
    colour.resize(out);
    flags.resize(out);
    category.resize(out);
    group.resize(out);
    marked.resize(out);
    marks_ = 0;
    Regroup();
}

void PhysicsParticles::Step(b2World* world, float dt) {
    const int32_t n = Count();
    if (n == 0) return;
    // Gravity is scaled both by dt and by the store's own gravityScale.
    const b2Vec2 g = dt * gravityScale * world->GetGravity();
    // The factor is held at 0, so dt 0.1 with damping 20 stops a particle instead of reversing it.
    const float keep = std::max(0.0f, 1.0f - dt * damping);
    const float r = radius;
    Around around;
    for (int32_t i = 0; i < n; ++i) {
        // Gravity is added first and then damped. The new velocity then moves the particle, so the
        // body test uses the predicted position.
        b2Vec2 v = keep * (velocity[i] + g);
        b2Vec2 p = position[i] + dt * v;
        around.count = 0;
        b2AABB box;
        box.lowerBound = p - b2Vec2(r, r);
        box.upperBound = p + b2Vec2(r, r);
        world->QueryAABB(&around, box);
        for (int k = 0; k < around.count; ++k) {
            b2Fixture* fixture = around.found[k];
            const b2Transform& xf = fixture->GetBody()->GetTransform();
            const b2Shape* shape = fixture->GetShape();
            for (int32_t child = 0; child < shape->GetChildCount(); ++child) {
                b2Vec2 normal;
                float depth;
                if (!PushOut(shape, child, xf, p, r, &normal, &depth)) continue;
                // The position is moved after each child, so later children are tested against
                // where the particle now is.
                p += depth * normal;
                const float into = b2Dot(v, normal);
                // Only the part of the velocity going into the surface is removed; sliding and
                // moving away are kept. Bodies feel no reaction, and particles do not meet one
                // another.
                if (into < 0.0f) v -= into * normal;
            }
        }
        position[i] = p;
        velocity[i] = v;
    }
}
