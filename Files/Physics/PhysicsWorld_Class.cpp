// The room's physics world: creation, the game step over the library's sub-steps, writing bodies
// back into their instances, the contacts turned into collision events, and destruction.
#include <cmath>
#include <cstdio>

#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Physics/PhysicsDebugRender.h"
#include "Physics/Physics_Fixture.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"

// Callbacks into the game; each one is checked before it is called, so an unset hook skips the
// event or the moved mark.
PhysicsHooks g_PhysicsHooks;

namespace {

// The event kind and number arguments passed through to the performEvent hook.
constexpr float kPi = 3.1415927f;
constexpr int kEventCollision = 4;
constexpr int kEventOther = 7;
constexpr int kOtherEndOfPath = 8;

// Extra text appended to each assertion message; InstallAssertHandler empties it.
char g_assertText[256];

// A body's user data holds its instance pointer; a null body gives null.
CInstance* InstanceOf(b2Body* body) {
    return body ? reinterpret_cast<CInstance*>(body->GetUserData().pointer) : nullptr;
}

// A fixture's user data packs its category in the low 32 bits and its mask in the high 32. For
// example, 0x0000000600000001 gives category 1 and mask 6.
uint32_t Category(b2Fixture* f) { return static_cast<uint32_t>(f->GetUserData().pointer); }
uint32_t Mask(b2Fixture* f) { return static_cast<uint32_t>(f->GetUserData().pointer >> 32); }

}  // namespace

void Physics_InstallAssertHandler() { g_assertText[0] = '\0'; }

// Reports only a failed condition, as the wide expression (empty when null) followed by the extra
// text, truncated to 1023 characters.
void Physics_AssertHandler(bool condition, const wchar_t* expression) {
    if (condition) return;
    char message[1024];
    std::snprintf(message, sizeof message, "%ls %s", expression ? expression : L"", g_assertText);
    Error_Report(message, false);
}

// Records sensor touches as they begin and every solved contact.
class CPhysicsWorld::Listener : public b2ContactListener {
public:
    explicit Listener(CPhysicsWorld* w) : world_(w) {}
    // Sensor contacts are never solved, so they get no PostSolve and are recorded here when they
    // begin instead; solid contacts are recorded by PostSolve while they touch.
    void BeginContact(b2Contact* contact) override {
        if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) world_->RecordContact(contact);
    }
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override { world_->RecordContact(contact); }

private:
    CPhysicsWorld* world_;
};

// Equal positive groups always meet, equal negative groups never; otherwise each fixture's
// category must be in the other's mask. Categories and masks are 32 bits, beside the fixture.
class CPhysicsWorld::Filter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const int16 ga = a->GetFilterData().groupIndex;
        // Groups 3 and 3 always collide, and -2 and -2 never do. Group 0, or differing groups,
        // falls through to the masks: category 1 with mask 2 against category 2 with mask 1
        // collides, while mask 4 on either side would not.
        if (ga != 0 && ga == b->GetFilterData().groupIndex) return ga > 0;
        return (Category(a) & Mask(b)) != 0 && (Category(b) & Mask(a)) != 0;
    }
};

// Joints and fixtures the library destroys with a body are forgotten here.
class CPhysicsWorld::Destruction : public b2DestructionListener {
public:
    explicit Destruction(CPhysicsWorld* w) : world_(w) {}
    // Keeps joint and fixture records from pointing at objects the library has freed.
    void SayGoodbye(b2Joint* joint) override { world_->ForgetJoint(joint); }
    void SayGoodbye(b2Fixture* fixture) override { world_->ForgetFixture(fixture); }

private:
    CPhysicsWorld* world_;
};

CPhysicsWorld::CPhysicsWorld(float scale, int32_t speed) : updateSpeed(speed) {
    // A non-finite or non-positive scale falls back to 0.1.
    pixelsToMetres = std::isfinite(scale) && scale > 0.0f ? scale : 0.1f;
    world = new b2World(b2Vec2(0.0f, 10.0f));
    Init();
}

// Copies only the settings and gravity into a fresh library world; no bodies, joints or particles
// are carried over.
CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : pixelsToMetres(other.pixelsToMetres), updateSpeed(other.updateSpeed), iterations(other.iterations) {
    world = new b2World(other.world->GetGravity());
    Init();
}

void CPhysicsWorld::Init() {
    paused = false;
    currentContact = nullptr;
    listener_ = new Listener(this);
    filter_ = new Filter();
    destruction_ = new Destruction(this);
    world->SetContactListener(listener_);
    world->SetContactFilter(filter_);
    world->SetDestructionListener(destruction_);
    debugRender_ = new CPhysicsDebugRender(this);
    // With zero flags the renderer draws nothing until DrawDebug sets them for one call.
    debugRender_->SetFlags(0);
    world->SetDebugDraw(debugRender_);
    for (CategorySlot& s : categories) s = CategorySlot{};
}

CPhysicsWorld::~CPhysicsWorld() {
    world->SetContactListener(nullptr);
    delete listener_;
    // Every instance with a body here loses its physics object, whether or not the room is the
    // current one, and every joint record of this world goes.
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        // An instance is only stripped when its physics object's body is this body, so a physics
        // object tied to another world's body is left alone.
        if (instance && instance->physicsObject && instance->physicsObject->body == body) {
            delete instance->physicsObject;
            instance->physicsObject = nullptr;
        }
    }
    // Joint records are forgotten while the library world still holds the joints.
    for (b2Joint* j = world->GetJointList(); j; j = j->GetNext()) ForgetJoint(j);
    world->SetDestructionListener(nullptr);
    // The particles go before the library world they were kept out of its bodies by.
    particles = PhysicsParticles{};
    world->SetDebugDraw(nullptr);
    // The library world holds the debug renderer, filter and destruction listener, so it is
    // deleted before them.
    delete world;
    delete debugRender_;
    delete filter_;
    delete destruction_;
}

// A non-finite or non-positive scale is refused and the old one kept. Only the factor changes, so
// existing bodies keep their metre positions.
bool CPhysicsWorld::SetScale(float scale) {
    if (!std::isfinite(scale) || scale <= 0.0f) return false;
    pixelsToMetres = scale;
    return true;
}

void CPhysicsWorld::SetGravity(float gx, float gy) {
    if (!std::isfinite(gx) || !std::isfinite(gy)) {
        if (dbg_csol) dbg_csol->Output("Physics: gravity must be finite\n");
        return;
    }
    world->SetGravity(b2Vec2(gx, gy));
    // Zero gravity leaves sleepers asleep; any other value wakes every sleeping dynamic body so
    // that it falls under the new gravity.
    if (gx == 0.0f && gy == 0.0f) return;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && !body->IsAwake()) body->SetAwake(true);
}

// Rotates by an angle in radians: (1, 0) at pi/2 becomes about (0, 1). A zero offset skips the
// trigonometry.
PhysicsVec CPhysicsWorld::RotateOffset(float angle, PhysicsVec offset) {
    if (offset.x == 0.0f && offset.y == 0.0f) return offset;
    const float c = std::cos(angle), s = std::sin(angle);
    return {offset.x * c - offset.y * s, offset.x * s + offset.y * c};
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object) {
    if (!object || !object->body) return;
    // Fixture records are dropped before the library frees the fixtures. Clearing body afterwards
    // makes a second call do nothing.
    for (b2Fixture* f = object->body->GetFixtureList(); f; f = f->GetNext()) ForgetFixture(f);
    world->DestroyBody(object->body);
    object->body = nullptr;
}

// ---- the step --------------------------------------------------------------------------------------

void CPhysicsWorld::Step(int32_t speed, bool pathsActive, CInstance* roomInstances) {
    // A non-positive speed does nothing at all, not even path following. Paths still advance while
    // the world is paused.
    if (speed <= 0) return;
    if (pathsActive) FollowPaths(roomInstances);
    if (paused) return;
    particles.RemoveMarked();
    particles.NewStep();
    // Records each body's position in metres before it moves.
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        if (CInstance* instance = InstanceOf(body); instance && instance->physicsObject) {
            instance->physicsObject->previousX = body->GetPosition().x;
            instance->physicsObject->previousY = body->GetPosition().y;
        }
    contacts_.Clear();
    if (updateSpeed > 0) {
        const float dt = 1.0f / static_cast<float>(updateSpeed);
        // The game step covers updateSpeed / speed library steps of 1/updateSpeed. At 60 and 30
        // that is two full steps; at 60 and 40 it is 1.5, so one step of 1/60 then one of 0.5/60;
        // at 60 and 120 it is a single half step.
        float remaining = static_cast<float>(updateSpeed) / static_cast<float>(speed);
        // A speed far above the game's would ask millions of sub-steps of one game step.
        if (remaining > static_cast<float>(kPhysicsMaxSubSteps)) {
            if (!capReported_ && dbg_csol)
                dbg_csol->Output("Physics: %d sub-steps a step asked, %d run\n", static_cast<int>(remaining),
                                 kPhysicsMaxSubSteps);
            // The cap is reported once for the world's lifetime, but it is applied every time.
            capReported_ = true;
            remaining = static_cast<float>(kPhysicsMaxSubSteps);
        }
        for (; remaining > 0.0f; remaining -= 1.0f) {
            const float h = remaining > 1.0f ? dt : remaining * dt;
            world->Step(h, iterations, iterations);
            particles.Step(world, h);
        }
    }
    world->ClearForces();
    // Instances take their new positions before the collision events run, so handlers see where
    // the bodies ended up.
    UpdateInstances();
    ProcessContacts();
}

void CPhysicsWorld::FollowPaths(CInstance* instances) {
    CInstance* next;
    for (CInstance* p = instances; p; p = next) {
        // The next link is saved first because the end-of-path event may remove p from the list.
        next = p->next;
        if (p->path_index < 0) continue;
        const bool ended = p->AdvancePath();
        if (ended && g_PhysicsHooks.performEvent) g_PhysicsHooks.performEvent(p, p, kEventOther, kOtherEndOfPath);
        CPhysicsObject* object = p->physicsObject;
        // Only static and kinematic bodies follow their instance's path position, converted from
        // pixels to metres; dynamic bodies are left to the simulation.
        if (object && object->body && object->body->GetType() != b2_dynamicBody)
            object->SetPosition(p->x * pixelsToMetres, p->y * pixelsToMetres);
    }
}

void CPhysicsWorld::UpdateInstances() {
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = InstanceOf(body);
        if (!instance || !instance->physicsObject) continue;
        const float angle = body->GetAngle();
        const PhysicsVec r = RotateOffset(angle, {instance->physicsObject->offsetX, instance->physicsObject->offsetY});
        // The pixel position is the body's metre position divided by the scale, plus the offset
        // rotated by the body angle. The angle becomes degrees with its sign flipped, so pi/2
        // gives -90.
        const float x = body->GetPosition().x / pixelsToMetres + r.x;
        const float y = body->GetPosition().y / pixelsToMetres + r.y;
        const float imageAngle = -(angle * 180.0f / kPi);
        // A body at rest where its instance already is (a sleeper, mostly) has nothing to tell.
        if (x == instance->x && y == instance->y && imageAngle == instance->image_angle) continue;
        instance->x = x;
        instance->y = y;
        instance->SetImageAngle(imageAngle);
        instance->bboxDirty = true;
        if (g_PhysicsHooks.markMoved) g_PhysicsHooks.markMoved(instance);
    }
}

void CPhysicsWorld::ProcessContacts() {
    // Contacts whose fixture was destroyed after recording are skipped.
    while (PhysicsContact* c = contacts_.Pop()) {
        if (!c->fixtureA || !c->fixtureB) continue;
        b2Body* ba = c->fixtureA->GetBody();
        b2Body* bb = c->fixtureB->GetBody();
        if (!ba || !bb) continue;
        CInstance* a = InstanceOf(ba);
        CInstance* b = InstanceOf(bb);
        c->bodyA = a ? a->physicsObject : nullptr;
        c->bodyB = b ? b->physicsObject : nullptr;
        // currentContact lets the event handlers read the pair being processed.
        currentContact = c;
        if (a && b && g_PhysicsHooks.performEvent) {
            // Object indices are read before the first event because a handler may change either
            // instance.
            const int objectA = a->object_index, objectB = b->object_index;
            g_PhysicsHooks.performEvent(a, b, kEventCollision, objectB);
            // The first event may have destroyed a fixture of the pair.
            if (c->fixtureA && c->fixtureB) g_PhysicsHooks.performEvent(b, a, kEventCollision, objectA);
        }
        currentContact = nullptr;
    }
}

// ---- debug drawing ---------------------------------------------------------------------------------

void CPhysicsWorld::DrawDebug(uint32_t flags) {
    // Only bits 1, 2, 4, 8 and 64 map onto library draw flags; particles are drawn only with
    // shapes.
    uint32 library = 0;
    if (flags & 1) library |= b2Draw::e_shapeBit;
    if (flags & 2) library |= b2Draw::e_jointBit;
    if (flags & 4) library |= b2Draw::e_centerOfMassBit;
    if (flags & 8) library |= b2Draw::e_aabbBit;
    if (flags & 64) library |= b2Draw::e_pairBit;
    if (library == 0) return;
    debugRender_->SetFlags(library);
    world->DebugDraw();
    if ((library & b2Draw::e_shapeBit) && particles.Count() > 0)
        debugRender_->DrawParticles(particles.position.data(), particles.radius, particles.colour.data(),
                                    particles.Count());
    debugRender_->SetFlags(0);
}

// ---- overlap ---------------------------------------------------------------------------------------

bool CPhysicsWorld::TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle) {
    if (!self || !other || !self->physicsObject || !other->physicsObject) return false;
    const b2Body* a = self->physicsObject->body;
    const b2Body* b = other->physicsObject->body;
    if (!a || !b || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle)) return false;
    // Self's fixtures are placed at x, y (metres) and angle (radians); other's stay at its current
    // transform. Only child 0 of each shape is tested, and the first overlapping pair answers
    // true.
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    for (const b2Fixture* fa = a->GetFixtureList(); fa; fa = fa->GetNext())
        for (const b2Fixture* fb = b->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, b->GetTransform())) return true;
    return false;
}
