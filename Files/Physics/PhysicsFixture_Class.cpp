// Fixture definitions, the fixture table, binding a fixture to an instance and the collision
// categories that decide which bodies meet.
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"
#include "Physics/Physics_Fixture.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"

namespace {

constexpr float kPi = 3.1415927f;

std::unordered_map<int32_t, std::unique_ptr<CPhysicsFixture>>& FixtureTable() {
    // The table is a function-local static, so it exists at first use. It owns each definition by
    // id; a pointer it returns is valid until Physics_FixtureDelete erases that id.
    static std::unordered_map<int32_t, std::unique_ptr<CPhysicsFixture>> table(1024);
    return table;
}
// Ids start at 1 and only go up, so an id is never reused.
int32_t g_fixtureCounter = 0;

const char* NameOf(const CInstance* instance) {
    const char* name = instance ? Object_GetName(instance->object_index) : nullptr;
    return name ? name : "<undefined>";
}

void Refused(const char* what) {
    if (dbg_csol) dbg_csol->Output("Physics: %s\n", what);
}

bool Finite(float v) { return std::isfinite(v); }

// Twice the signed area of the points taken as a polygon, after dropping points the library would
// weld; the library refuses a polygon whose hull encloses nothing.
bool PolygonTheLibraryTakes(const std::vector<b2Vec2>& points) {
    // Keeps at most b2_maxPolygonVertices points, each at least half of b2_linearSlop from every
    // point kept before it. A point past the limit is ignored, and a non-finite one fails the
    // whole polygon.
    b2Vec2 kept[b2_maxPolygonVertices];
    int n = 0;
    for (const b2Vec2& p : points) {
        if (!Finite(p.x) || !Finite(p.y)) return false;
        bool unique = true;
        for (int k = 0; k < n; ++k)
            if (b2DistanceSquared(p, kept[k]) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)) unique = false;
        if (unique && n < b2_maxPolygonVertices) kept[n++] = p;
    }
    if (n < 3) return false;
    // The largest triangle from the first point bounds the hull's area from below.
    float best = 0.0f;
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j < n; ++j) best = std::fmax(best, std::fabs(b2Cross(kept[i] - kept[0], kept[j] - kept[0])));
    // best is twice a triangle's area (a cross product), so points that all lie on one line give 0
    // and are refused.
    return best > 2.0f * b2_epsilon * 16.0f;
}

// An open chain needs 2 points and a loop 3. Each neighbouring pair, plus last-to-first for a
// loop, must lie further apart than b2_linearSlop. Example: for an open chain of 3 points, (0,1)
// and (1,2) are checked, and the wrap at i = 2 stops the walk.
bool ChainTheLibraryTakes(const std::vector<b2Vec2>& points, bool loop) {
    const size_t n = points.size();
    if (n < (loop ? 3u : 2u)) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!Finite(points[i].x) || !Finite(points[i].y)) return false;
        const size_t j = i + 1 < n ? i + 1 : 0;
        if (j == 0 && !loop) break;
        if (b2DistanceSquared(points[i], points[j]) <= b2_linearSlop * b2_linearSlop) return false;
    }
    return true;
}

}  // namespace

// ---- the definition --------------------------------------------------------------------------------

void CPhysicsFixture::SetCircleShape(float r) {
    points.clear();
    shape = FIXTURE_SHAPE_CIRCLE;
    radius = r;
}

void CPhysicsFixture::SetBoxShape(float hw, float hh) {
    points.clear();
    shape = FIXTURE_SHAPE_BOX;
    halfWidth = hw;
    halfHeight = hh;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    // An edge keeps its two end points in points, where BuildShape reads them.
    points.assign({b2Vec2(x1, y1), b2Vec2(x2, y2)});
    shape = FIXTURE_SHAPE_EDGE;
}

void CPhysicsFixture::SetPolygonShape() {
    points.clear();
    points.reserve(b2_maxPolygonVertices);
    shape = FIXTURE_SHAPE_POLYGON;
}

void CPhysicsFixture::SetChainShape(bool loop) {
    points.clear();
    points.reserve(8);
    shape = FIXTURE_SHAPE_CHAIN;
    chainLoop = loop;
}

bool CPhysicsFixture::AddPoint(float x, float y) {
    if (shape == FIXTURE_SHAPE_POLYGON) {
        // A polygon takes up to b2_maxPolygonVertices points. Each add re-checks the whole list,
        // so the result says whether the polygon so far is convex and clockwise; the point stays
        // in the list even when the check fails.
        if (points.size() >= b2_maxPolygonVertices) return false;
        points.emplace_back(x, y);
        return CheckConvex();
    }
    if (shape == FIXTURE_SHAPE_CHAIN) {
        // When full, capacity grows by half its size: the 8 reserved by SetChainShape become 12,
        // then 18.
        if (points.size() == points.capacity()) points.reserve(points.size() * 3 / 2);
        points.emplace_back(x, y);
        return true;
    }
    return false;
}

// For each edge a→b, every other vertex must give a cross product not below -0.00001. A vertex on
// the wrong side reports the fixture id and fails. Two points or fewer always pass.
bool CPhysicsFixture::CheckConvex() const {
    const size_t n = points.size();
    if (n <= 2) return true;
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2& a = points[i];
        const b2Vec2& b = points[(i + 1) % n];
        for (size_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n) continue;
            const float cross = (points[j].y - a.y) * (b.x - a.x) - (points[j].x - a.x) * (b.y - a.y);
            if (cross <= -0.00001f) {
                ZKError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

// ---- the table -------------------------------------------------------------------------------------

CPhysicsFixture* Physics_FixtureCreate() {
    auto fixture = std::make_unique<CPhysicsFixture>();
    fixture->id = ++g_fixtureCounter;
    CPhysicsFixture* raw = fixture.get();
    // The map takes ownership; the raw pointer goes back to the caller for setting up the
    // definition.
    FixtureTable()[raw->id] = std::move(fixture);
    return raw;
}

CPhysicsFixture* Physics_FixtureFind(int32_t id) {
    auto it = FixtureTable().find(id);
    return it == FixtureTable().end() ? nullptr : it->second.get();
}

// Returns false for an unknown id. Erasing destroys the definition, so pointers from
// Physics_FixtureFind for that id must not be used afterwards.
bool Physics_FixtureDelete(int32_t id) { return FixtureTable().erase(id) != 0; }

CPhysicsFixture* CPhysicsWorld::FixtureCreate() { return Physics_FixtureCreate(); }
void CPhysicsWorld::FixtureDelete(int id) { Physics_FixtureDelete(id); }

// ---- binding ---------------------------------------------------------------------------------------

namespace {

// The library shape of a definition, or none with the reason reported. Fatal reports come first,
// as a polygon the library cannot take is one with too few vertices.
struct BuiltShape {
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    b2ChainShape chain;
    // shape points into this same struct, so a filled BuiltShape must stay where BuildShape filled
    // it.
    b2Shape* shape = nullptr;
};

bool BuildShape(const CPhysicsFixture& f, const CInstance* instance, BuiltShape* out) {
    char message[512];
    switch (f.shape) {
    case FIXTURE_SHAPE_NONE:
        // A definition with no shape is the one case shown through Error_Show with the fatal flag.
        std::snprintf(message, sizeof message, "No fixture shape data present for %s\n", NameOf(instance));
        Error_Show(message, true);
        return false;
    case FIXTURE_SHAPE_CIRCLE:
        // Radius 0 is accepted; a negative or non-finite radius is refused with a console message
        // only.
        if (!Finite(f.radius) || f.radius < 0.0f) {
            Refused("a circle shape needs a radius of 0 or more");
            return false;
        }
        out->circle.m_radius = f.radius;
        out->shape = &out->circle;
        return true;
    case FIXTURE_SHAPE_BOX:
    case FIXTURE_SHAPE_POLYGON: {
        std::vector<b2Vec2> box;
        const std::vector<b2Vec2>* points = &f.points;
        if (f.shape == FIXTURE_SHAPE_BOX) {
            // A box becomes its four corners around the origin and then passes the polygon checks.
            // Example: half sizes 2 and 1 give (-2,-1), (2,-1), (2,1), (-2,1).
            box = {b2Vec2(-f.halfWidth, -f.halfHeight), b2Vec2(f.halfWidth, -f.halfHeight),
                   b2Vec2(f.halfWidth, f.halfHeight), b2Vec2(-f.halfWidth, f.halfHeight)};
            points = &box;
        }
        // Any polygon the library would refuse, including one with welded or collinear points, is
        // reported as having too few vertices.
        if (points->size() <= 2 || !PolygonTheLibraryTakes(*points)) {
            std::snprintf(message, sizeof message, "Too few vertices in polygon shape fixture for %s",
                          NameOf(instance));
            Error_Report(message, true);
            return false;
        }
        out->polygon.Set(points->data(), static_cast<int32>(points->size()));
        out->shape = &out->polygon;
        return true;
    }
    case FIXTURE_SHAPE_EDGE:
        if (!ChainTheLibraryTakes(f.points, false)) {
            Refused("an edge shape needs two distinct points");
            return false;
        }
        out->edge.SetTwoSided(f.points[0], f.points[1]);
        out->shape = &out->edge;
        return true;
    case FIXTURE_SHAPE_CHAIN:
        if (!ChainTheLibraryTakes(f.points, f.chainLoop)) {
            Refused("a chain shape needs 2 points (a loop 3) set further apart than the library's slop");
            return false;
        }
        // A loop joins its last point to its first. An open chain passes its own end points as the
        // neighbouring vertices before and after it.
        if (f.chainLoop) out->chain.CreateLoop(f.points.data(), static_cast<int32>(f.points.size()));
        else
            out->chain.CreateChain(f.points.data(), static_cast<int32>(f.points.size()), f.points.front(),
                                   f.points.back());
        out->shape = &out->chain;
        return true;
    }
    return false;
}

// The 32-bit category and mask ride in the fixture's user data, the group in the library's filter.
uintptr_t PackFilter(uint32_t bits, uint32_t mask) {
    // Category and mask need 64 bits of user data: category in the low 32, mask in the high 32.
    // Example: bits 0x4 and mask 0x3 pack to 0x0000000300000004.
    static_assert(sizeof(uintptr_t) >= 8, "the fixture's user data holds category and mask");
    return static_cast<uintptr_t>(bits) | (static_cast<uintptr_t>(mask) << 32);
}

}  // namespace

// Returns the fixture's index in the instance's physics object. Returns -1 when the fixture or
// instance is null, or the shape or any value is refused.
int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, void* instancePtr, float offsetX, float offsetY) {
    auto* instance = static_cast<CInstance*>(instancePtr);
    if (fixture == nullptr || instance == nullptr) return -1;
    BuiltShape built;
    if (!BuildShape(*fixture, instance, &built)) return -1;
    const float values[] = {fixture->density,  fixture->friction,      fixture->restitution, fixture->linearDamping,
                            fixture->angularDamping, offsetX, offsetY, instance->x, instance->y, instance->image_angle};
    for (float v : values)
        if (!Finite(v)) {
            Refused("a fixture's values must be finite");
            return -1;
        }
    if (fixture->density < 0.0f) {
        Refused("a fixture's density must not be negative");
        return -1;
    }

    // GetCategory may take a new slot and widen other slots' masks as it goes.
    const int32_t slot = GetCategory(instance->object_index);
    b2FixtureDef def;
    def.shape = built.shape;
    def.friction = fixture->friction;
    def.restitution = fixture->restitution;
    def.density = fixture->density;
    def.isSensor = fixture->sensor;
    def.filter.categoryBits = 0;
    def.filter.maskBits = 0;
    def.filter.groupIndex = static_cast<int16>(fixture->collisionGroup);
    def.userData.pointer =
        slot >= 0 ? PackFilter(categories[slot].bits, categories[slot].mask) : PackFilter(0, 0);
    // Density above 0 makes a dynamic body; otherwise the kinematic flag chooses kinematic over
    // static.
    const b2BodyType type = fixture->density > 0.0f ? b2_dynamicBody
                            : fixture->kinematic    ? b2_kinematicBody
                                                    : b2_staticBody;

    // When the instance already has a body, the fixture joins that body and the offsets and
    // position are not used. The type is only set while the body has no fixtures, so its first
    // fixture decides the type.
    if (CPhysicsObject* object = instance->physicsObject; object != nullptr && object->body != nullptr) {
        if (object->body->GetFixtureList() == nullptr) object->body->SetType(type);
        return object->AddFixture(object->body->CreateFixture(&def));
    }

    b2BodyDef bodyDef;
    bodyDef.type = type;
    // image_angle is in degrees and turns the other way from the library's angle, hence the
    // negation: 90 becomes about -1.5708 radians.
    const float angle = -instance->image_angle * kPi / 180.0f;
    const PhysicsVec rotated = RotateOffset(angle, {offsetX, offsetY});
    // The body's origin is the instance position minus the rotated offset, converted to metres.
    bodyDef.position.Set((instance->x - rotated.x) * pixelsToMetres, (instance->y - rotated.y) * pixelsToMetres);
    bodyDef.angle = angle;
    bodyDef.linearDamping = fixture->linearDamping;
    bodyDef.angularDamping = fixture->angularDamping;
    bodyDef.allowSleep = true;
    bodyDef.awake = fixture->awake;
    bodyDef.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    b2Body* body = world->CreateBody(&bodyDef);
    b2Fixture* made = body->CreateFixture(&def);
    // Any earlier physics object, which reached here without a body, is deleted before the new one
    // replaces it.
    delete instance->physicsObject;
    instance->physicsObject = new CPhysicsObject(this, body, slot, offsetX, offsetY);
    const int32_t index = instance->physicsObject->AddFixture(made);
    // A newly taken category can widen other slots' masks, so every body's filters are compared
    // again.
    RefreshFilters();
    return index;
}

// ---- categories ------------------------------------------------------------------------------------

namespace {

// Counts the pairs that name the object on either side and writes each partner into others, up to
// capacity. Callers pass null first to size a buffer, then fill it.
int32_t PairsOf(const CollisionPairWalk& pairs, int32_t object, int32_t* others, int32_t capacity) {
    int32_t n = 0;
    for (const CollisionPair& p : pairs) {
        int32_t other = -1;
        if (p.first == object) other = p.second;
        else if (p.second == object) other = p.first;
        if (other == -1) continue;
        if (others && n < capacity) others[n] = other;
        ++n;
    }
    return n;
}

}  // namespace

// Finds the slot of the object's category owner. For each partner already holding a slot, it ORs
// the two categories into each other's masks, so the pair collides both ways. Returns -1 when the
// object has no pairs or no slot is free.
int32_t CPhysicsWorld::GetCategory(int32_t objectIndex) {
    CollisionPairWalk pairs;
    const int32_t n = PairsOf(pairs, objectIndex, nullptr, 0);
    if (n == 0) return -1;
    std::vector<int32_t> others(static_cast<size_t>(n));
    PairsOf(pairs, objectIndex, others.data(), n);
    const int32_t slot = GetCategorySlot(FindCategoryOwner(objectIndex, n));
    if (slot < 0) return -1;
    for (int32_t b : others)
        for (CategorySlot& s : categories)
            if (s.object == b && s.object != -1) {
                categories[slot].mask |= s.bits;
                s.mask |= categories[slot].bits;
            }
    return slot;
}

// Climbs the parent chain while the parent has the same number of collision pairs, so such
// children share their ancestor's slot. The walk stops at a missing parent or after 10000 steps.
int32_t CPhysicsWorld::FindCategoryOwner(int32_t objectIndex, int32_t pairCount) const {
    CollisionPairWalk pairs;
    int32_t owner = objectIndex;
    for (int guard = 0; guard < 10000; ++guard) {
        const CObject* object = Object_Lookup(owner);
        if (object == nullptr || object->parentIndex < 0 || Object_Lookup(object->parentIndex) == nullptr) break;
        if (PairsOf(pairs, object->parentIndex, nullptr, 0) != pairCount) break;
        owner = object->parentIndex;
    }
    return owner;
}

// There are 32 slots, one per category bit. A slot already held by the object wins; otherwise the
// first free slot s gets bit 1 << s (slot 3 gets 8) and an empty mask. With all 32 taken, a
// non-fatal error is reported and -1 returned.
int32_t CPhysicsWorld::GetCategorySlot(int32_t objectIndex) {
    for (int32_t s = 0; s < 32; ++s)
        if (categories[s].object == objectIndex) return s;
    for (int32_t s = 0; s < 32; ++s)
        if (categories[s].object == -1) {
            categories[s] = {objectIndex, 1u << s, 0u};
            return s;
        }
    char message[512];
    const char* name = Object_GetName(objectIndex);
    std::snprintf(message, sizeof message,
                  "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                  "collision overheads where possible.",
                  name ? name : "<undefined>");
    Error_Report(message, false);
    return -1;
}

void CPhysicsWorld::RefreshFilters() {
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        // Bodies whose user data holds no instance, or whose instance has no category slot, keep
        // their filters unchanged.
        auto* instance = reinterpret_cast<CInstance*>(body->GetUserData().pointer);
        if (!instance || !instance->physicsObject || instance->physicsObject->categorySlot < 0) continue;
        const CategorySlot& slot = categories[instance->physicsObject->categorySlot];
        // Only a changed filter is refiltered: refiltering re-enters the fixture in the broad phase.
        const uintptr_t packed = PackFilter(slot.bits, slot.mask);
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            if (f->GetUserData().pointer == packed) continue;
            f->GetUserData().pointer = packed;
            f->Refilter();
        }
    }
}
