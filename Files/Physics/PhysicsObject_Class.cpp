// An instance's physics body: the library body in the runner's terms, its forces and its fixtures.
#include <cmath>

#include "Physics/Physics_Fixture.h"
#include "Physics/Physics_Object.h"

CPhysicsObject::CPhysicsObject(CPhysicsWorld* w, b2Body* b, int32_t slot, float ox, float oy)
    : body(b), world(w), offsetX(ox), offsetY(oy), categorySlot(slot) {
    // Room for sixteen fixtures is made up front; the container still grows past that.
    fixtures.reserve(16);
    // A null body is accepted here, and then previousX and previousY are not set from it.
    if (body) {
        previousX = body->GetPosition().x;
        previousY = body->GetPosition().y;
    }
}

// These getters read body without checking it, so they are only for an object whose body is set,
// not after Free has cleared it.
PhysicsVec CPhysicsObject::GetPosition() const { return {body->GetPosition().x, body->GetPosition().y}; }
float CPhysicsObject::GetAngle() const { return body->GetAngle(); }
PhysicsVec CPhysicsObject::GetLinearVelocity() const {
    return {body->GetLinearVelocity().x, body->GetLinearVelocity().y};
}
float CPhysicsObject::GetAngularVelocity() const { return body->GetAngularVelocity(); }
float CPhysicsObject::GetMass() const { return body->GetMass(); }
float CPhysicsObject::GetCentralInertia() const {
    // The library gives the inertia about the origin; the centre's share comes off again.
    const b2Vec2 c = body->GetLocalCenter();
    // Parallel-axis rule: a mass of 2 with its local centre at (1, 0) and a library inertia of 5
    // gives 5 - 2 * 1 = 3 about the centre.
    return body->GetInertia() - body->GetMass() * b2Dot(c, c);
}
PhysicsVec CPhysicsObject::GetLocalCenter() const { return {body->GetLocalCenter().x, body->GetLocalCenter().y}; }
PhysicsVec CPhysicsObject::GetWorldCenter() const { return {body->GetWorldCenter().x, body->GetWorldCenter().y}; }
float CPhysicsObject::GetLinearDamping() const { return body->GetLinearDamping(); }
float CPhysicsObject::GetAngularDamping() const { return body->GetAngularDamping(); }
PhysicsBodyType CPhysicsObject::GetType() const {
    switch (body->GetType()) {
    case b2_dynamicBody: return PHYSICS_BODY_DYNAMIC;
    case b2_kinematicBody: return PHYSICS_BODY_KINEMATIC;
    // Any type other than dynamic or kinematic is reported as static.
    default: return PHYSICS_BODY_STATIC;
    }
}
bool CPhysicsObject::IsAwake() const { return body->IsAwake(); }
bool CPhysicsObject::IsBullet() const { return body->IsBullet(); }
bool CPhysicsObject::IsFixedRotation() const { return body->IsFixedRotation(); }
bool CPhysicsObject::IsActive() const { return body->IsEnabled(); }

namespace {
// The unused arguments default to 0, which is finite, so one to four values can be checked with
// the same call.
bool Finite(float a, float b = 0.0f, float c = 0.0f, float d = 0.0f) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}
}  // namespace

// Values the library cannot hold (not finite) leave the body as it is.
void CPhysicsObject::SetPosition(float x, float y) {
    if (!Finite(x, y)) return;
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    // The angle is kept. Waking the body makes the next step simulate it from the new place.
    body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float x, float y) {
    if (!Finite(x, y)) return;
    // A non-zero velocity turns a static body kinematic first, so (3, 4) is stored. A zero
    // velocity leaves a static body static, and the next line then sets nothing, though the body
    // is still woken.
    if (x * x + y * y > 0.0f && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) body->SetLinearVelocity(b2Vec2(x, y));
    body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float radians) {
    if (!Finite(radians)) return;
    body->SetTransform(body->GetPosition(), radians);
    body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float w) {
    if (!Finite(w)) return;
    // Unlike the linear case, a static body is not converted, so a static body keeps no angular
    // velocity.
    if (body->GetType() != b2_staticBody) body->SetAngularVelocity(w);
    body->SetAwake(true);
}

void CPhysicsObject::SetLinearDamping(float d) {
    // Only finiteness is checked; the sign of the damping is passed through as given.
    if (Finite(d)) body->SetLinearDamping(d);
}
void CPhysicsObject::SetAngularDamping(float d) {
    if (Finite(d)) body->SetAngularDamping(d);
}
void CPhysicsObject::SetBullet(bool on) { body->SetBullet(on); }
void CPhysicsObject::SetFixedRotation(bool on) { body->SetFixedRotation(on); }
void CPhysicsObject::SetActive(bool on) { body->SetEnabled(on); }

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    // Only dynamic bodies take forces. The point and the force are in world coordinates, and the
    // body is woken.
    if (!body || body->GetType() != b2_dynamicBody || !Finite(px, py, fx, fy)) return;
    body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
    if (!body || body->GetType() != b2_dynamicBody || !Finite(px, py, ix, iy)) return;
    body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyLocalForce(float lx, float ly, float fx, float fy) {
    if (!body) return;
    // The local point and direction are turned into world terms, and ApplyForce then applies the
    // same type and finiteness checks.
    const b2Vec2 p = body->GetWorldPoint(b2Vec2(lx, ly));
    const b2Vec2 f = body->GetWorldVector(b2Vec2(fx, fy));
    ApplyForce(p.x, p.y, f.x, f.y);
}

void CPhysicsObject::ApplyLocalImpulse(float lx, float ly, float ix, float iy) {
    if (!body) return;
    // This works like ApplyLocalForce, but the result goes through ApplyImpulse's checks.
    const b2Vec2 p = body->GetWorldPoint(b2Vec2(lx, ly));
    const b2Vec2 i = body->GetWorldVector(b2Vec2(ix, iy));
    ApplyImpulse(p.x, p.y, i.x, i.y);
}

void CPhysicsObject::ApplyTorque(float torque) {
    if (!body || body->GetType() != b2_dynamicBody || !Finite(torque)) return;
    body->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (!body || body->GetType() != b2_dynamicBody || !Finite(impulse)) return;
    body->ApplyAngularImpulse(impulse, true);
}

void CPhysicsObject::SetMassProperties(float mass, float cx, float cy, float inertia) {
    // The centre is in body coordinates and the inertia is about the body origin, as the check
    // below assumes.
    if (!body || !Finite(mass, cx, cy, inertia)) return;
    b2MassData data;
    data.mass = mass;
    data.center.Set(cx, cy);
    data.I = inertia;
    // The library takes the inertia about the origin only when it exceeds the centre's share.
    if (body->GetType() == b2_dynamicBody && data.I > 0.0f && data.I - data.mass * b2Dot(data.center, data.center) <= 0.0f)
        return;
    body->SetMassData(&data);
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture) {
    // The index is used up even when the fixture is not kept, and fixtureCount only grows, so an
    // index is never handed out twice.
    const int32_t index = fixtureCount++;
    bool ours = fixture == nullptr;
    for (b2Fixture* f = body ? body->GetFixtureList() : nullptr; f && !ours; f = f->GetNext()) ours = f == fixture;
    // A null fixture is recorded as a null entry. A fixture that is not on this body gets an index
    // but no entry, so FindFixture returns null for it.
    if (ours) fixtures[index] = fixture;
    return index;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t index) const {
    auto it = fixtures.find(index);
    return it == fixtures.end() ? nullptr : it->second;
}

bool CPhysicsObject::RemoveFixture(int32_t index) {
    auto it = fixtures.find(index);
    if (it == fixtures.end()) return false;
    if (it->second && body) {
        // The world is told before the library destroys the fixture, while the pointer still names
        // a live fixture.
        if (world) world->ForgetFixture(it->second);
        body->DestroyFixture(it->second);
    }
    fixtures.erase(it);
    return true;
}

float CPhysicsObject::GetFriction(int32_t index) const {
    const b2Fixture* f = FindFixture(index);
    // An unknown index reads as 0, the same as a real zero.
    return f ? f->GetFriction() : 0.0f;
}
float CPhysicsObject::GetDensity(int32_t index) const {
    const b2Fixture* f = FindFixture(index);
    return f ? f->GetDensity() : 0.0f;
}
float CPhysicsObject::GetRestitution(int32_t index) const {
    const b2Fixture* f = FindFixture(index);
    return f ? f->GetRestitution() : 0.0f;
}
void CPhysicsObject::SetFriction(int32_t index, float v) {
    if (b2Fixture* f = FindFixture(index); f && Finite(v)) f->SetFriction(v);
}
void CPhysicsObject::SetRestitution(int32_t index, float v) {
    if (b2Fixture* f = FindFixture(index); f && Finite(v)) f->SetRestitution(v);
}
void CPhysicsObject::SetDensity(int32_t index, float v) {
    b2Fixture* f = FindFixture(index);
    // A negative, non-finite or unknown density leaves the fixture as it is.
    if (!f || !Finite(v) || v < 0.0f) return;
    f->SetDensity(v);
    // The library does not update the body's mass when a density changes; this recomputes it from
    // all the fixtures.
    body->ResetMassData();
}

void CPhysicsObject::Free() {
    if (world && body) {
        // Deleting a joint may delete gears on other joints of this body: start again each time.
        while (b2JointEdge* edge = body->GetJointList()) {
            CPhysicsJoint* record = Physics_JointFindByJoint(edge->joint);
            // Joints that have a record are removed by id through the world, so its records go
            // with them. Any other joint is destroyed straight in the library.
            if (record) world->DeleteJoint(record->id);
            else world->world->DestroyJoint(edge->joint);
        }
        world->DestroyBody(this);
    }
    // These two run even without a world or body, so in that case the library body is not
    // destroyed here.
    body = nullptr;
    fixtures.clear();
}
