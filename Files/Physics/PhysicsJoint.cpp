// Joints between the bodies of two instances: records by id over the library's joints, the nine
// kinds made in the runner's units, and their value table.
#include <cmath>
#include <map>
#include <memory>

#include "Physics/Physics_Fixture.h"
#include "Services/Console.h"

namespace {

constexpr float kPi = 3.1415927f;

// The ordered map owns each joint record by id; ids come from g_jointCounter, starting at 1 and
// never reused.
std::map<int32_t, std::unique_ptr<CPhysicsJoint>>& JointTable() {
    static std::map<int32_t, std::unique_ptr<CPhysicsJoint>> table;
    return table;
}
int32_t g_jointCounter = 0;

bool Finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

void Refused(const char* what) {
    if (dbg_csol) dbg_csol->Output("Physics: %s\n", what);
}

void Wake(b2Body* a, b2Body* b) {
    if (a) a->SetAwake(true);
    if (b) b->SetAwake(true);
}

// Two distinct bodies of this world, or the reason the library would refuse them.
bool UsableBodies(const CPhysicsObject* a, const CPhysicsObject* b, const b2World* world) {
    // Both objects must exist, have bodies and belong to this world. A failure here is silent;
    // only the same body used twice gets a console message.
    if (!a || !b || !a->body || !b->body || a->body->GetWorld() != world || b->body->GetWorld() != world) return false;
    if (a->body == b->body) {
        Refused("a joint needs two different bodies");
        return false;
    }
    return true;
}

}  // namespace

CPhysicsJoint* Physics_JointFind(int32_t id) {
    auto it = JointTable().find(id);
    return it == JointTable().end() ? nullptr : it->second.get();
}

// Scans every record and returns the first that wraps this library joint, or null.
CPhysicsJoint* Physics_JointFindByJoint(const b2Joint* joint) {
    for (auto& [id, record] : JointTable())
        if (record->joint == joint) return record.get();
    return nullptr;
}

// Wakes both bodies so the constraint acts on the next step, creates the library joint and files
// its record under a new id. Kind, frequency and damping ratio are kept as given, because GetValue
// and ApplySpring read them back later.
int32_t CPhysicsWorld::AddJoint(const b2JointDef& def, int32_t kind, float frequency, float damping) {
    Wake(def.bodyA, def.bodyB);
    auto record = std::make_unique<CPhysicsJoint>();
    record->world = this;
    record->joint = world->CreateJoint(&def);
    record->id = ++g_jointCounter;
    record->kind = kind;
    record->frequency = frequency;
    record->dampingRatio = damping;
    const int32_t id = record->id;
    JointTable()[id] = std::move(record);
    return id;
}

bool CPhysicsWorld::DeleteJoint(int32_t id) {
    CPhysicsJoint* record = Physics_JointFind(id);
    if (!record) return false;
    // A gear reads its component joints every step: it goes before them.
    for (bool again = true; again;) {
        again = false;
        for (auto& [gid, gear] : JointTable())
            if (gear->kind == PHYSICS_JOINT_GEAR && gid != id && (gear->gearJoint1 == id || gear->gearJoint2 == id)) {
                DeleteJoint(gid);
                again = true;
                break;
            }
    }
    // The record is looked up again after the gear pass; the library joint is destroyed before its
    // record is erased.
    record = Physics_JointFind(id);
    if (!record) return false;
    if (record->joint) record->world->world->DestroyJoint(record->joint);
    JointTable().erase(id);
    return true;
}

// Erases only the first record that wraps the joint and leaves the library joint alone.
void CPhysicsWorld::ForgetJoint(const b2Joint* joint) {
    for (auto it = JointTable().begin(); it != JointTable().end(); ++it)
        if (it->second->joint == joint) {
            JointTable().erase(it);
            return;
        }
}

int32_t CPhysicsWorld::CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                                           bool collide) {
    if (!UsableBodies(a, b, world) || !Finite({ax, ay, bx, by})) return -1;
    b2DistanceJointDef def;
    // Anchors are world points in pixels, scaled to metres; Initialize takes the current distance
    // between them as the length.
    def.Initialize(a->body, b->body, b2Vec2(ax * pixelsToMetres, ay * pixelsToMetres),
                   b2Vec2(bx * pixelsToMetres, by * pixelsToMetres));
    // Frequency 0: a rigid rod.
    def.minLength = def.maxLength = def.length;
    def.stiffness = def.damping = 0.0f;
    def.collideConnected = collide;
    return AddJoint(def, PHYSICS_JOINT_DISTANCE, 0.0f, 0.0f);
}

int32_t CPhysicsWorld::CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                                       float maxLength, bool collide) {
    if (!UsableBodies(a, b, world) || !Finite({ax, ay, bx, by, maxLength})) return -1;
    // A rope is a distance joint that only keeps its bodies from parting further than its length.
    b2DistanceJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    def.localAnchorA = a->body->GetLocalPoint(b2Vec2(ax * pixelsToMetres, ay * pixelsToMetres));
    def.localAnchorB = b->body->GetLocalPoint(b2Vec2(bx * pixelsToMetres, by * pixelsToMetres));
    // The length is at least b2_linearSlop, so a zero or negative maximum still makes a usable
    // rope. minLength 0 lets the bodies come together freely.
    def.length = def.maxLength = std::fmax(maxLength * pixelsToMetres, b2_linearSlop);
    def.minLength = 0.0f;
    def.stiffness = def.damping = 0.0f;
    def.collideConnected = collide;
    return AddJoint(def, PHYSICS_JOINT_ROPE, 0.0f, 0.0f);
}

int32_t CPhysicsWorld::CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower,
                                           float upper, bool limit, float maxTorque, float speed, bool motor,
                                           bool collide) {
    if (!UsableBodies(a, b, world) || !Finite({x, y, lower, upper, maxTorque, speed})) return -1;
    // Limits are compared in degrees before conversion; lower equal to upper is allowed.
    if (lower > upper) {
        Refused("a revolute joint's lower angle must not exceed its upper angle");
        return -1;
    }
    b2RevoluteJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * pixelsToMetres, y * pixelsToMetres));
    // Degrees to radians without negation: 90 becomes about 1.5708.
    def.lowerAngle = lower * kPi / 180.0f;
    def.upperAngle = upper * kPi / 180.0f;
    def.enableLimit = limit;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return AddJoint(def, PHYSICS_JOINT_REVOLUTE, 0.0f, 0.0f);
}

int32_t CPhysicsWorld::CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                            float axisY, float lower, float upper, bool limit, float maxForce,
                                            float speed, bool motor, bool collide) {
    if (!UsableBodies(a, b, world) || !Finite({x, y, axisX, axisY, lower, upper, maxForce, speed})) return -1;
    // An axis whose squared length is at most b2_epsilon is refused, since it gives no direction.
    if (lower > upper || axisX * axisX + axisY * axisY <= b2_epsilon) {
        Refused("a prismatic joint needs an axis and a lower translation not above its upper one");
        return -1;
    }
    b2PrismaticJointDef def;
    // The axis is passed unscaled, so only its direction counts; the translation limits are scaled
    // from pixels to metres.
    def.Initialize(a->body, b->body, b2Vec2(x * pixelsToMetres, y * pixelsToMetres), b2Vec2(axisX, axisY));
    def.lowerTranslation = lower * pixelsToMetres;
    def.upperTranslation = upper * pixelsToMetres;
    def.enableLimit = limit;
    def.maxMotorForce = maxForce;
    def.motorSpeed = speed;
    def.enableMotor = motor;
    def.collideConnected = collide;
    return AddJoint(def, PHYSICS_JOINT_PRISMATIC, 0.0f, 0.0f);
}

int32_t CPhysicsWorld::CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float g1x, float g1y, float g2x,
                                         float g2y, float l1x, float l1y, float l2x, float l2y, float ratio,
                                         bool collide) {
    if (!UsableBodies(a, b, world) || !Finite({g1x, g1y, g2x, g2y, l1x, l1y, l2x, l2y, ratio})) return -1;
    if (ratio <= b2_epsilon) {
        Refused("a pulley joint needs a ratio above 0");
        return -1;
    }
    const float f = pixelsToMetres;
    b2PulleyJointDef def;
    // Ground anchors are world points in pixels. The body anchors come in each body's own frame
    // and GetWorldPoint turns them into world points.
    def.Initialize(a->body, b->body, b2Vec2(g1x * f, g1y * f), b2Vec2(g2x * f, g2y * f),
                   a->body->GetWorldPoint(b2Vec2(l1x * f, l1y * f)), b->body->GetWorldPoint(b2Vec2(l2x * f, l2y * f)),
                   ratio);
    def.collideConnected = collide;
    return AddJoint(def, PHYSICS_JOINT_PULLEY, 0.0f, 0.0f);
}

int32_t CPhysicsWorld::CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                        float axisY, bool motor, float maxTorque, float speed, float frequency,
                                        float damping, bool collide) {
    if (!UsableBodies(a, b, world) || !Finite({x, y, axisX, axisY, maxTorque, speed, frequency, damping})) return -1;
    if (axisX * axisX + axisY * axisY <= b2_epsilon) {
        Refused("a wheel joint needs an axis");
        return -1;
    }
    b2WheelJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * pixelsToMetres, y * pixelsToMetres), b2Vec2(axisX, axisY));
    def.enableMotor = motor;
    def.maxMotorTorque = maxTorque;
    def.motorSpeed = speed;
    // Box2D's helper turns the frequency and damping ratio into stiffness and damping using the
    // two bodies' masses; the raw frequency and ratio are stored by AddJoint.
    b2LinearStiffness(def.stiffness, def.damping, frequency, damping, a->body, b->body);
    def.collideConnected = collide;
    return AddJoint(def, PHYSICS_JOINT_WHEEL, frequency, damping);
}

int32_t CPhysicsWorld::CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle,
                                       float frequency, float damping, bool collide) {
    if (!UsableBodies(a, b, world) || !Finite({x, y, referenceAngle, frequency, damping})) return -1;
    b2WeldJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * pixelsToMetres, y * pixelsToMetres));
    // The angle comes in the sense of image_angle.
    def.referenceAngle = -referenceAngle * kPi / 180.0f;
    // Angular stiffness is derived from the bodies' rotational inertia rather than their mass.
    b2AngularStiffness(def.stiffness, def.damping, frequency, damping, a->body, b->body);
    def.collideConnected = collide;
    return AddJoint(def, PHYSICS_JOINT_WELD, frequency, damping);
}

int32_t CPhysicsWorld::CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                           float maxTorque, bool collide) {
    if (!UsableBodies(a, b, world) || !Finite({x, y, maxForce, maxTorque})) return -1;
    if (maxForce < 0.0f || maxTorque < 0.0f) {
        Refused("a friction joint's force and torque must not be negative");
        return -1;
    }
    b2FrictionJointDef def;
    def.Initialize(a->body, b->body, b2Vec2(x * pixelsToMetres, y * pixelsToMetres));
    def.maxForce = maxForce;
    def.maxTorque = maxTorque;
    def.collideConnected = collide;
    return AddJoint(def, PHYSICS_JOINT_FRICTION, 0.0f, 0.0f);
}

int32_t CPhysicsWorld::CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, int32_t joint1, int32_t joint2,
                                       float ratio) {
    const CPhysicsJoint* j1 = Physics_JointFind(joint1);
    const CPhysicsJoint* j2 = Physics_JointFind(joint2);
    // Each component must be a live revolute or prismatic joint of this world, and the two must be
    // different joints.
    auto geared = [this](const CPhysicsJoint* j) {
        return j && j->world == this && j->joint &&
               (j->kind == PHYSICS_JOINT_REVOLUTE || j->kind == PHYSICS_JOINT_PRISMATIC);
    };
    if (!geared(j1) || !geared(j2) || j1 == j2 || !UsableBodies(a, b, world) || !Finite({ratio})) return -1;
    b2GearJointDef def;
    def.bodyA = a->body;
    def.bodyB = b->body;
    def.joint1 = j1->joint;
    def.joint2 = j2->joint;
    def.ratio = ratio;
    def.collideConnected = false;
    const int32_t id = AddJoint(def, PHYSICS_JOINT_GEAR, 0.0f, 0.0f);
    // The lookup cannot fail, since AddJoint has just filed this id. The component ids are stored
    // so DeleteJoint removes the gear before either component.
    CPhysicsJoint* record = Physics_JointFind(id);
    record->gearJoint1 = joint1;
    record->gearJoint2 = joint2;
    return id;
}

void CPhysicsJoint::EnableMotor(bool on) {
    // Kinds without a motor are ignored; both bodies are woken so the change takes effect.
    if (kind != PHYSICS_JOINT_REVOLUTE && kind != PHYSICS_JOINT_PRISMATIC && kind != PHYSICS_JOINT_WHEEL) return;
    Wake(joint->GetBodyA(), joint->GetBodyB());
    if (kind == PHYSICS_JOINT_REVOLUTE) static_cast<b2RevoluteJoint*>(joint)->EnableMotor(on);
    else if (kind == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(joint)->EnableMotor(on);
    else static_cast<b2WheelJoint*>(joint)->EnableMotor(on);
}

// Codes 0–24 each name one joint quantity. A code that doesn't apply to this kind, or an unknown
// code, reads 0. Lengths and anchors go back to pixels, and read 0 when no current world is given.
float CPhysicsJoint::GetValue(int32_t value, const CPhysicsWorld* current) const {
    const float f = current ? current->pixelsToMetres : 0.0f;
    auto pixels = [f](float metres) { return f != 0.0f ? metres / f : 0.0f; };
    // 1 / updateSpeed is the value handed to the library's force and torque getters; a missing
    // world or zero speed gives 0.
    auto invDt = [](const CPhysicsWorld* w) { return w && w->updateSpeed != 0 ? 1.0f / static_cast<float>(w->updateSpeed) : 0.0f; };
    // Each kind's own calls are made only once the kind is known.
    auto revolute = [this] { return static_cast<b2RevoluteJoint*>(joint); };
    auto prismatic = [this] { return static_cast<b2PrismaticJoint*>(joint); };
    auto wheel = [this] { return static_cast<b2WheelJoint*>(joint); };
    auto distance = [this] { return static_cast<b2DistanceJoint*>(joint); };
    switch (value) {
    case 0: return pixels(joint->GetAnchorA().x);
    case 1: return pixels(joint->GetAnchorA().y);
    case 2: return pixels(joint->GetAnchorB().x);
    case 3: return pixels(joint->GetAnchorB().y);
    // Reaction force and torque read 0 without a current world.
    case 4: return current ? joint->GetReactionForce(invDt(current)).x : 0.0f;
    case 5: return current ? joint->GetReactionForce(invDt(current)).y : 0.0f;
    case 6: return current ? joint->GetReactionTorque(invDt(current)) : 0.0f;
    case 7:
        if (kind == PHYSICS_JOINT_REVOLUTE) return revolute()->GetMotorSpeed();
        if (kind == PHYSICS_JOINT_PRISMATIC) return prismatic()->GetMotorSpeed();
        if (kind == PHYSICS_JOINT_WHEEL) return wheel()->GetMotorSpeed();
        return 0.0f;
    case 8:
        if (kind == PHYSICS_JOINT_REVOLUTE) return revolute()->GetJointAngle();
        // The weld's reference angle comes back in the library's radians, as stored at creation.
        if (kind == PHYSICS_JOINT_WELD) return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
        return 0.0f;
    case 9:
        if (kind == PHYSICS_JOINT_REVOLUTE) return revolute()->GetMotorTorque(invDt(world));
        if (kind == PHYSICS_JOINT_WHEEL) return wheel()->GetMotorTorque(invDt(world));
        return 0.0f;
    case 10:
        if (kind == PHYSICS_JOINT_REVOLUTE) return revolute()->GetMaxMotorTorque();
        if (kind == PHYSICS_JOINT_WHEEL) return wheel()->GetMaxMotorTorque();
        return 0.0f;
    case 11:
        if (kind == PHYSICS_JOINT_PRISMATIC) return pixels(prismatic()->GetJointTranslation());
        if (kind == PHYSICS_JOINT_WHEEL) return pixels(wheel()->GetJointTranslation());
        return 0.0f;
    case 12:
        if (kind == PHYSICS_JOINT_PRISMATIC) return prismatic()->GetJointSpeed();
        if (kind == PHYSICS_JOINT_WHEEL) return wheel()->GetJointAngularSpeed();
        return 0.0f;
    case 13: return kind == PHYSICS_JOINT_PRISMATIC ? prismatic()->GetMotorForce(invDt(world)) : 0.0f;
    case 14: return kind == PHYSICS_JOINT_PRISMATIC ? prismatic()->GetMaxMotorForce() : 0.0f;
    case 15:
        if (kind == PHYSICS_JOINT_DISTANCE) return pixels(distance()->GetLength());
        if (kind == PHYSICS_JOINT_PULLEY) return pixels(static_cast<b2PulleyJoint*>(joint)->GetLengthA());
        return 0.0f;
    case 16: return kind == PHYSICS_JOINT_PULLEY ? pixels(static_cast<b2PulleyJoint*>(joint)->GetLengthB()) : 0.0f;
    case 17:
        // Damping ratio and frequency come from the stored script values, not from the library's
        // stiffness and damping.
        return kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_WHEEL || kind == PHYSICS_JOINT_WELD ? dampingRatio
                                                                                                          : 0.0f;
    case 18:
        return kind == PHYSICS_JOINT_DISTANCE || kind == PHYSICS_JOINT_WHEEL || kind == PHYSICS_JOINT_WELD ? frequency
                                                                                                          : 0.0f;
    // Radians back to degrees: 1.5708 gives about 90.
    case 19: return kind == PHYSICS_JOINT_REVOLUTE ? revolute()->GetLowerLimit() * 180.0f / kPi : 0.0f;
    case 20: return kind == PHYSICS_JOINT_REVOLUTE ? revolute()->GetUpperLimit() * 180.0f / kPi : 0.0f;
    case 21: return kind == PHYSICS_JOINT_REVOLUTE && revolute()->IsLimitEnabled() ? 1.0f : 0.0f;
    case 22: return kind == PHYSICS_JOINT_ROPE ? pixels(distance()->GetMaxLength()) : 0.0f;
    case 23: return kind == PHYSICS_JOINT_FRICTION ? static_cast<b2FrictionJoint*>(joint)->GetMaxTorque() : 0.0f;
    case 24: return kind == PHYSICS_JOINT_FRICTION ? static_cast<b2FrictionJoint*>(joint)->GetMaxForce() : 0.0f;
    default: return 0.0f;
    }
}

namespace {

// Spring values of the kinds that have them, from the frequency and ratio as the script gave them.
void ApplySpring(CPhysicsJoint& j) {
    float stiffness = 0.0f, damping = 0.0f;
    b2Body* a = j.joint->GetBodyA();
    b2Body* b = j.joint->GetBodyB();
    // A weld uses angular stiffness from the bodies' inertia; wheel and distance joints use linear
    // stiffness from their mass.
    if (j.kind == PHYSICS_JOINT_WELD) {
        b2AngularStiffness(stiffness, damping, j.frequency, j.dampingRatio, a, b);
        static_cast<b2WeldJoint*>(j.joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(j.joint)->SetDamping(damping);
        return;
    }
    b2LinearStiffness(stiffness, damping, j.frequency, j.dampingRatio, a, b);
    if (j.kind == PHYSICS_JOINT_WHEEL) {
        static_cast<b2WheelJoint*>(j.joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(j.joint)->SetDamping(damping);
        return;
    }
    // Distance: frequency 0 is a rigid rod, above 0 a spring that may shorten to nothing.
    auto* d = static_cast<b2DistanceJoint*>(j.joint);
    // As a spring, the joint keeps its rest length but its bounds are lifted to 0 and FLT_MAX.
    if (j.frequency > 0.0f) {
        d->SetStiffness(stiffness);
        d->SetDamping(damping);
        d->SetMinLength(0.0f);
        d->SetMaxLength(FLT_MAX);
    } else {
        d->SetStiffness(0.0f);
        d->SetDamping(0.0f);
        d->SetMinLength(d->GetLength());
        d->SetMaxLength(d->GetLength());
    }
}

}  // namespace

// Only codes 7, 10, 14, 15 and 17–24 are writable, numbered as in GetValue. A code that doesn't
// fit this kind is ignored without a message; a non-finite value is refused with one.
void CPhysicsJoint::SetValue(int32_t value, float v, const CPhysicsWorld* current) {
    if (!std::isfinite(v)) {
        Refused("a joint value must be finite");
        return;
    }
    const float f = current ? current->pixelsToMetres : 0.0f;
    auto revolute = [this] { return static_cast<b2RevoluteJoint*>(joint); };
    switch (value) {
    case 7:
        if (kind != PHYSICS_JOINT_REVOLUTE && kind != PHYSICS_JOINT_PRISMATIC && kind != PHYSICS_JOINT_WHEEL) return;
        // Both bodies are woken so a new motor speed acts even on sleeping bodies.
        Wake(joint->GetBodyA(), joint->GetBodyB());
        if (kind == PHYSICS_JOINT_REVOLUTE) revolute()->SetMotorSpeed(v);
        else if (kind == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(v);
        else static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(v);
        return;
    case 10:
        if (kind == PHYSICS_JOINT_REVOLUTE) revolute()->SetMaxMotorTorque(v);
        else if (kind == PHYSICS_JOINT_WHEEL) static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(v);
        return;
    case 14:
        if (kind == PHYSICS_JOINT_PRISMATIC) static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(v);
        return;
    case 15:
        // A length needs the current world's scale, so without a world nothing changes. Example:
        // 64 pixels at 0.1 become 6.4 metres. A rigid rod (frequency 0 or below) moves its min and
        // max with the new length.
        if (kind == PHYSICS_JOINT_DISTANCE && f != 0.0f) {
            auto* d = static_cast<b2DistanceJoint*>(joint);
            d->SetLength(v * f);
            if (frequency <= 0.0f) {
                d->SetMinLength(d->GetLength());
                d->SetMaxLength(d->GetLength());
            }
        }
        return;
    case 17:
    case 18:
        if (kind != PHYSICS_JOINT_DISTANCE && kind != PHYSICS_JOINT_WHEEL && kind != PHYSICS_JOINT_WELD) return;
        (value == 17 ? dampingRatio : frequency) = v;
        ApplySpring(*this);
        return;
    case 19:
    case 20:
        if (kind != PHYSICS_JOINT_REVOLUTE) return;
        {
            // The limit not being set is read back from the joint, so both are compared in
            // radians. A new lower above the current upper, or the reverse, is refused and the
            // limits stay as they were.
            const float lower = value == 19 ? v * kPi / 180.0f : revolute()->GetLowerLimit();
            const float upper = value == 20 ? v * kPi / 180.0f : revolute()->GetUpperLimit();
            if (lower > upper) {
                Refused("a revolute joint's lower angle must not exceed its upper angle");
                return;
            }
            revolute()->SetLimits(lower, upper);
        }
        return;
    case 21:
        // Any value above 0.5 enables the limit, so 1 turns it on and 0 turns it off.
        if (kind == PHYSICS_JOINT_REVOLUTE) revolute()->EnableLimit(v > 0.5f);
        return;
    case 22:
        if (kind == PHYSICS_JOINT_ROPE && f != 0.0f) {
            auto* d = static_cast<b2DistanceJoint*>(joint);
            // Setting the maximum and then the length to match keeps the rope's length at its
            // maximum.
            d->SetMaxLength(v * f);
            d->SetLength(d->GetMaxLength());
        }
        return;
    case 23:
    case 24:
        // Negative friction limits are ignored without a message.
        if (kind != PHYSICS_JOINT_FRICTION || v < 0.0f) return;
        if (value == 23) static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(v);
        else static_cast<b2FrictionJoint*>(joint)->SetMaxForce(v);
        return;
    default:
        return;
    }
}
