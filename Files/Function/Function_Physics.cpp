// The physics built-ins: argument readers and messages over the physics world, its fixtures,
// bodies and joints. Reports are not fatal; a built-in that reports does nothing more.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Iterator.h"
#include "Object/Object_Main.h"
#include "Physics/Physics_Fixture.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Support/Support_Data_Structures.h"

namespace {

// Degree and radian conversions below multiply or divide by this, so 45 degrees becomes 45 × kPi /
// 180 ≈ 0.7854 radians, and a stored angle of 1.5708 radians reads back as about 90 degrees.
constexpr float kPi = 3.1415927f;
// Shared report texts. A built-in that sends one stops there, and any result it already set stays
// as it was.
const char kNoWorld[] = "The current room does not have a physics world representation";
const char kNoRoom[] = "No room is available to create a physics world for";
const char kNoFixture[] = "The physics fixture does not exist";
const char kNoBody[] = "The instance does not have an associated physics representation";
const char kNoBindWorld[] = "Cannot bind a fixture if no physics world exists for the current room";
const char kNoJoint[] = "A joint does not exist";

// Null both when no room is running and when the running room has no world, so a null return alone
// does not say which one is missing.
CPhysicsWorld* World() { return g_RunRoom ? g_RunRoom->physicsWorldObject : nullptr; }
// Passing false keeps the report non-fatal, so the script goes on running after the message.
void Report(const char* message) { Error_Report(message, false); }

// The world of the current room, or the message for what is missing.
CPhysicsWorld* WorldOrReport(bool roomMessage) {
    // With no room and roomMessage set, only the room message is sent. With roomMessage false, a
    // missing room is reported with the world message instead. Either way the final World() call
    // still yields null, so callers only need to test the return.
    if (!g_RunRoom && roomMessage) Report(kNoRoom);
    else if (!World()) Report(kNoWorld);
    return World();
}

// Update speed of a world made or remade by a script: the game's speed in newer games.
int32_t ScriptWorldSpeed() {
    // Reads g_RunRoom without a null check, so callers must confirm a room first;
    // F_PhysicsWorldCreate does so before both of its calls. When major is 1 or less, the room's
    // own speed is used.
    return g_General.major > 1 ? static_cast<int32_t>(g_General.gameSpeed) : g_RunRoom->speed;
}

// ---- world -----------------------------------------------------------------------------------------

ZK_BUILTIN(F_PhysicsWorldCreate) {
    (void)result;
    // The world lives on the room, so with no room there is nowhere to store one, and nothing is
    // made.
    if (!g_RunRoom) return Report(kNoRoom);
    // The scale becomes the world's pixels-to-metres factor; with 0.1, ten pixels make one metre.
    const float scale = ZKGetFloat(args, 0);
    // An existing world is rescaled in place rather than replaced, so its bodies, joints and
    // fixtures stay attached to it.
    if (CPhysicsWorld* w = World()) {
        // Bodies and stored shapes keep the factor they were made with.
        if (!w->SetScale(scale)) return Report(kNoWorld);
        // The update speed is reset on every call, so a speed set earlier through
        // physics_world_update_speed is overwritten.
        w->updateSpeed = ScriptWorldSpeed();
        return;
    }
    // Written as !(scale > 0) so that NaN fails along with 0 and negatives, and isfinite refuses
    // infinities. A scale of 0, -1 or infinity therefore creates nothing and reports.
    if (!(scale > 0.0f) || !std::isfinite(scale)) return Report(kNoWorld);
    // The room owns the new world through physicsWorldObject; this built-in keeps no other pointer
    // to it.
    g_RunRoom->physicsWorldObject = new CPhysicsWorld(scale, ScriptWorldSpeed());
}

ZK_BUILTIN(F_PhysicsWorldGravity) {
    (void)result;
    // Arguments 0 and 1 are handed to SetGravity as given, with no pixel-to-metre conversion here.
    if (CPhysicsWorld* w = WorldOrReport(true)) w->SetGravity(ZKGetFloat(args, 0), ZKGetFloat(args, 1));
}

ZK_BUILTIN(F_PhysicsWorldUpdateSpeed) {
    (void)result;
    // Stored with no range check; zero or negative speeds pass through unchanged.
    if (CPhysicsWorld* w = WorldOrReport(true)) w->updateSpeed = ZKGetInt32(args, 0);
}

ZK_BUILTIN(F_PhysicsWorldUpdateIterations) {
    (void)result;
    // Likewise stored as given, so any zero or negative count goes straight to the world.
    if (CPhysicsWorld* w = WorldOrReport(true)) w->iterations = ZKGetInt32(args, 0);
}

ZK_BUILTIN(F_PhysicsPauseEnable) {
    (void)result;
    // This setter does not check the room separately. Its message carries the built-in's name as a
    // prefix, unlike the shared kNoWorld text.
    if (CPhysicsWorld* w = World()) w->paused = ZKGetBool(args, 0);
    else Report("physics_pause_enable() The current room does not have a physics world representation");
}

ZK_BUILTIN(F_PhysicsWorldDrawDebug) {
    (void)result;
    // Argument 0 is read as an unsigned value and handed to the world unchanged.
    if (CPhysicsWorld* w = World()) w->DrawDebug(ZKGetUint32(args, 0));
    else Report(kNoWorld);
}

ZK_BUILTIN_SELF(F_PhysicsDrawDebug) {
    (void)result;
    (void)args;
    // The world is needed for its factor, because debug drawing turns metres back into pixels.
    CPhysicsWorld* w = World();
    if (!w) return Report(kNoWorld);
    // A caller without a body draws nothing and sends no report. With pixelsToMetres 0.1 the value
    // passed is 10, so one metre draws as ten pixels.
    if (self && self->physicsObject) self->physicsObject->DrawDebug(1.0f / w->pixelsToMetres);
}

// ---- fixtures --------------------------------------------------------------------------------------

CPhysicsFixture* FixtureOrReport(const RValue* args) {
    // Argument 0 is the fixture id for every fixture built-in. The lookup does not touch the
    // world, so fixtures can be found before any world exists.
    CPhysicsFixture* f = Physics_FixtureFind(ZKGetInt32(args, 0));
    if (!f) Report(kNoFixture);
    return f;
}

// Needs neither room nor world. The result is the new fixture's id, which the later fixture, shape
// and bind built-ins take as argument 0.
ZK_BUILTIN(F_PhysicsFixtureCreate) {
    (void)args;
    Function_SetReal(result, Physics_FixtureCreate()->id);
}

// Each setter finds the fixture by argument 0 and runs its statement only when the fixture exists,
// with its own values starting at argument 1. The result is never written, found or not.
#define FIXTURE_SETTER(name, statement)                    \
    ZK_BUILTIN(name) {                                     \
        (void)result;                                      \
        if (CPhysicsFixture* f = FixtureOrReport(args)) { \
            statement;                                     \
        }                                                  \
    }
// Kinematic reads no second argument and always sets the flag to true. The collision group is
// truncated to 16 bits, so 40000 becomes -25536. Delete passes the found fixture's own id back to
// Physics_FixtureDelete.
FIXTURE_SETTER(F_PhysicsFixtureSetKinematic, f->kinematic = true)
FIXTURE_SETTER(F_PhysicsFixtureSetAwake, f->awake = ZKGetBool(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetDensity, f->density = ZKGetFloat(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetRestitution, f->restitution = ZKGetFloat(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetFriction, f->friction = ZKGetFloat(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetCollisionGroup, f->collisionGroup = static_cast<int16_t>(ZKGetInt32(args, 1)))
FIXTURE_SETTER(F_PhysicsFixtureSetSensor, f->sensor = ZKGetBool(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetLinearDamping, f->linearDamping = ZKGetFloat(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetAngularDamping, f->angularDamping = ZKGetFloat(args, 1))
FIXTURE_SETTER(F_PhysicsFixtureSetPolygonShape, f->SetPolygonShape())
FIXTURE_SETTER(F_PhysicsFixtureSetChainShape, f->SetChainShape(ZKGetBool(args, 1)))
FIXTURE_SETTER(F_PhysicsFixtureDelete, Physics_FixtureDelete(f->id))
#undef FIXTURE_SETTER

// The shape built-ins convert with the current room's factor.
#define FIXTURE_SHAPE(name, statement)                            \
    ZK_BUILTIN(name) {                                            \
        (void)result;                                             \
        CPhysicsFixture* f = FixtureOrReport(args);               \
        if (!f) return;                                           \
        CPhysicsWorld* w = World();                               \
        if (!w) return Report(kNoWorld);                          \
        const float m = w->pixelsToMetres;                        \
        statement;                                                \
    }
FIXTURE_SHAPE(F_PhysicsFixtureSetCircleShape, f->SetCircleShape(ZKGetFloat(args, 1) * m))
FIXTURE_SHAPE(F_PhysicsFixtureSetBoxShape, f->SetBoxShape(ZKGetFloat(args, 1) * m, ZKGetFloat(args, 2) * m))
FIXTURE_SHAPE(F_PhysicsFixtureSetEdgeShape, f->SetEdgeShape(ZKGetFloat(args, 1) * m, ZKGetFloat(args, 2) * m,
                                                            ZKGetFloat(args, 3) * m, ZKGetFloat(args, 4) * m))
FIXTURE_SHAPE(F_PhysicsFixtureAddPoint, if (!f->AddPoint(ZKGetFloat(args, 1) * m, ZKGetFloat(args, 2) * m)) Report(
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points"))
#undef FIXTURE_SHAPE

bool Usable(const CInstance* p) { return p && !p->marked && !p->deactivated; }

// Shared by both bind built-ins. Argument 0 is the fixture, argument 1 is what the instance
// iterator expands, and ox, oy are the offsets handed to BindFixture.
void Bind(RValue& result, CInstance* self, CInstance* other, const RValue* args, float ox, float oy) {
    // -1 remains the result when the fixture or the world is missing, or when the iterator yields
    // no usable instance.
    Function_SetReal(result, -1);
    CPhysicsFixture* f = FixtureOrReport(args);
    if (!f) return;
    CPhysicsWorld* w = World();
    if (!w) return Report(kNoBindWorld);
    // Each usable instance gets its own binding, but only the last binding's value survives in
    // last. Binding to a target that expands to three instances returns the third one's value.
    int32_t last = -1;
    InstanceIterator it;
    // Self and other let the iterator resolve its target relative to the caller.
    InstanceIterator_Begin(&it, ZKGetInt32(args, 1), self, other);
    for (CInstance* p; (p = InstanceIterator_Current(&it)); InstanceIterator_Next(&it))
        if (Usable(p)) last = w->BindFixture(f, p, ox, oy);
    // Instances that are marked or deactivated fail Usable and are skipped, so they leave last
    // unchanged.
    Function_SetReal(result, last);
}

// The plain form binds with a zero offset.
ZK_BUILTIN_SELF_OTHER(F_PhysicsFixtureBind) { Bind(result, self, other, args, 0.0f, 0.0f); }
ZK_BUILTIN_SELF_OTHER(F_PhysicsFixtureBindExt) {
    // The ext form reads its offsets from arguments 2 and 3 and passes them exactly as given; this
    // file applies no factor to them.
    Bind(result, self, other, args, ZKGetFloat(args, 2), ZKGetFloat(args, 3));
}

// ---- bodies ----------------------------------------------------------------------------------------

// The caller's physics object, and the world when the built-in converts with its factor.
CPhysicsObject* BodyOrReport(CInstance* self, bool needsWorld, CPhysicsWorld** world) {
    // A null self counts as having no body and gets the same report.
    CPhysicsObject* b = self ? self->physicsObject : nullptr;
    if (!b) {
        Report(kNoBody);
        return nullptr;
    }
    // The world is fetched only when needsWorld is set, and *world is written only on that path.
    // Callers that pass false must not read it afterwards.
    if (needsWorld && !(*world = World())) {
        Report(kNoWorld);
        return nullptr;
    }
    return b;
}

// Arguments 0 and 1 are multiplied by the world's factor, and arguments 2 and 3 are passed as
// given. With factor 0.1, values (50, 20) become (5, 2).
#define BODY_VECTOR(name, method)                                                                        \
    ZK_BUILTIN_SELF(name) {                                                                              \
        (void)result;                                                                                    \
        CPhysicsWorld* w = nullptr;                                                                      \
        if (CPhysicsObject* b = BodyOrReport(self, true, &w))                                            \
            b->method(ZKGetFloat(args, 0) * w->pixelsToMetres, ZKGetFloat(args, 1) * w->pixelsToMetres, \
                      ZKGetFloat(args, 2), ZKGetFloat(args, 3));                                         \
    }
// The four built-ins share this body and differ only in the method called on the caller's physics
// object.
BODY_VECTOR(F_PhysicsApplyForce, ApplyForce)
BODY_VECTOR(F_PhysicsApplyImpulse, ApplyImpulse)
BODY_VECTOR(F_PhysicsApplyLocalForce, ApplyLocalForce)
BODY_VECTOR(F_PhysicsApplyLocalImpulse, ApplyLocalImpulse)
#undef BODY_VECTOR

ZK_BUILTIN_SELF(F_PhysicsApplyTorque) {
    (void)result;
    CPhysicsWorld* w = nullptr;
    // The torque goes through unscaled, and no world is asked for, so this call works even when
    // the room has no world.
    if (CPhysicsObject* b = BodyOrReport(self, false, &w)) b->ApplyTorque(ZKGetFloat(args, 0));
}

ZK_BUILTIN_SELF(F_PhysicsApplyAngularImpulse) {
    (void)result;
    CPhysicsWorld* w = nullptr;
    // A world is required: without one, the report is sent and nothing is applied. The value
    // itself still goes through unscaled.
    if (CPhysicsObject* b = BodyOrReport(self, true, &w)) b->ApplyAngularImpulse(ZKGetFloat(args, 0));
}

ZK_BUILTIN_SELF(F_PhysicsMassProperties) {
    (void)result;
    CPhysicsWorld* w = nullptr;
    // Argument 0 is passed as given, arguments 1 and 2 are scaled by the factor, and argument 3 is
    // passed as given.
    if (CPhysicsObject* b = BodyOrReport(self, true, &w))
        b->SetMassProperties(ZKGetFloat(args, 0), ZKGetFloat(args, 1) * w->pixelsToMetres,
                             ZKGetFloat(args, 2) * w->pixelsToMetres, ZKGetFloat(args, 3));
}

ZK_BUILTIN_SELF_OTHER(F_PhysicsTestOverlap) {
    // 0 stays the result unless an overlapping instance is found.
    Function_SetReal(result, 0);
    CPhysicsWorld* w = nullptr;
    if (!BodyOrReport(self, true, &w)) return;
    int32_t target = ZKGetInt32(args, 3);
    // -1 becomes the caller's own id before the iterator sees it, so the default test is against
    // the caller itself.
    if (target == -1) target = self->id;
    // The pixel position becomes metres: (100, 40) at factor 0.1 is (10, 4).
    const float x = ZKGetFloat(args, 0) * w->pixelsToMetres, y = ZKGetFloat(args, 1) * w->pixelsToMetres;
    // Degrees become radians here, so 180 turns into about 3.1416.
    const float angle = ZKGetFloat(args, 2) * kPi / 180.0f;
    InstanceIterator it;
    // The loop returns at the first usable instance that overlaps, setting 1, so later instances
    // are not tested.
    InstanceIterator_Begin(&it, target, self, other);
    for (CInstance* p; (p = InstanceIterator_Current(&it)); InstanceIterator_Next(&it))
        if (Usable(p) && CPhysicsWorld::TestOverlap(self, p, x, y, angle)) return Function_SetReal(result, 1);
}

ZK_BUILTIN_SELF_OTHER(F_PhysicsRemoveFixture) {
    // -1 stays when the iterator visits no usable instance that has a physics object.
    Function_SetReal(result, -1);
    // Only the world's existence is checked here; each removal goes through the instance's own
    // physics object.
    if (!World()) return Report(kNoBindWorld);
    // Argument 1 is the index removed from each body, while argument 0 picks the instances.
    const int32_t index = ZKGetInt32(args, 1);
    InstanceIterator it;
    // The index is removed from every usable instance with a body, and the result is overwritten
    // each time. It therefore reflects only the last removal: 1 if that one succeeded, 0 if not.
    InstanceIterator_Begin(&it, ZKGetInt32(args, 0), self, other);
    for (CInstance* p; (p = InstanceIterator_Current(&it)); InstanceIterator_Next(&it))
        if (Usable(p) && p->physicsObject) Function_SetReal(result, p->physicsObject->RemoveFixture(index) ? 1 : 0);
}

// The getters read the fixture index from argument 0 and return -1 when the caller has no body.
#define MATERIAL_GET(name, method)                                                          \
    ZK_BUILTIN_SELF(name) {                                                                 \
        Function_SetReal(result, -1);                                                       \
        CPhysicsWorld* w = nullptr;                                                         \
        if (CPhysicsObject* b = BodyOrReport(self, false, &w))                              \
            Function_SetReal(result, b->method(ZKGetInt32(args, 0)));                       \
    }
// The setters read the index from argument 0 and the value from argument 1, unscaled. They leave 0
// as the result whether or not a body exists.
#define MATERIAL_SET(name, method)                                                          \
    ZK_BUILTIN_SELF(name) {                                                                 \
        Function_SetReal(result, 0);                                                        \
        CPhysicsWorld* w = nullptr;                                                         \
        if (CPhysicsObject* b = BodyOrReport(self, false, &w))                              \
            b->method(ZKGetInt32(args, 0), ZKGetFloat(args, 1));                            \
    }
// None of these six converts a value, so they pass false and work without a world.
MATERIAL_GET(F_PhysicsGetFriction, GetFriction)
MATERIAL_GET(F_PhysicsGetDensity, GetDensity)
MATERIAL_GET(F_PhysicsGetRestitution, GetRestitution)
MATERIAL_SET(F_PhysicsSetFriction, SetFriction)
MATERIAL_SET(F_PhysicsSetDensity, SetDensity)
MATERIAL_SET(F_PhysicsSetRestitution, SetRestitution)
#undef MATERIAL_GET
#undef MATERIAL_SET

// ---- joints ----------------------------------------------------------------------------------------

// -1 the caller, -2 its other, below 100000 an object's first instance, else an id; null when
// nothing answers, after the report.
CInstance* JointInstance(int32_t arg, CInstance* self, CInstance* other) {
    // The cases are tested in order: -1, then -2, then anything under 100000 as an object. A value
    // such as -3 is therefore looked up as an object.
    CInstance* p = nullptr;
    if (arg == -1) p = self;
    else if (arg == -2) p = other;
    else if (arg < 100000) {
        // Only the first entry of the object's instance list is taken; an object with no instances
        // leaves p null and leads to the report.
        const CObject* object = Object_Lookup(arg);
        if (object && object->instances.first) p = object->instances.first->item;
    } else {
        // Values of 100000 and above are treated as instance ids.
        p = Instance_FindById(arg);
    }
    if (!p) {
        // The message embeds the argument, for example "Unable to find instance: 100042"; snprintf
        // truncates anything longer than the buffer.
        char message[256];
        std::snprintf(message, sizeof message, "Unable to find instance: %d", arg);
        Report(message);
    }
    return p;
}

// The two instances' physics objects and the world, or the report for what is missing.
bool JointBodies(const char* missing, CInstance* self, CInstance* other, const RValue* args, CPhysicsObject** a,
                 CPhysicsObject** b, CPhysicsWorld** world) {
    // Argument 0 names the first instance and argument 1 the second, so each joint's own arguments
    // start at index 2.
    CInstance* first = JointInstance(ZKGetInt32(args, 0), self, other);
    if (!first) return false;
    const int32_t secondArg = ZKGetInt32(args, 1);
    // A second argument of -1 takes self directly rather than through JointInstance, so a null
    // self here returns false without a report.
    CInstance* second = secondArg == -1 ? self : JointInstance(secondArg, self, other);
    if (!second) return false;
    *world = World();
    if (!*world) {
        Report(kNoWorld);
        return false;
    }
    *a = first->physicsObject;
    *b = second->physicsObject;
    // A body missing on either instance fails the joint. The message is prefixed with the text
    // passed as missing, for example "physics_joint_weld_create: An instance ...".
    if (!*a || !*b) {
        char message[256];
        std::snprintf(message, sizeof message, "%s: An instance does not have an associated physics representation",
                      missing);
        Report(message);
        return false;
    }
    return true;
}

// Each creator presets -1, which stays on any failure; otherwise the result is whatever the
// world's create call returns.
#define JOINT_CREATE(name, missing, call)                                              \
    ZK_BUILTIN_SELF_OTHER(name) {                                                      \
        Function_SetReal(result, -1);                                                  \
        CPhysicsObject *a = nullptr, *b = nullptr;                                     \
        CPhysicsWorld* w = nullptr;                                                    \
        if (!JointBodies(missing, self, other, args, &a, &b, &w)) return;              \
        Function_SetReal(result, w->call);                                             \
    }
// F and B read argument i as a float or a bool. They stay defined through the gear joint and are
// then undefined.
#define F(i) ZKGetFloat(args, i)
#define B(i) ZKGetBool(args, i)
// In each creator, the highest index read plus one equals the count registered in
// Function_Physics_Init. The distance joint reads up to B(6) and is registered with 7; the
// prismatic joint reads up to B(12) and is registered with 13.
JOINT_CREATE(F_PhysicsJointDistanceCreate, "physics_joint_distance_create",
             CreateDistanceJoint(a, b, F(2), F(3), F(4), F(5), B(6)))
JOINT_CREATE(F_PhysicsJointRopeCreate, "physics_rope_distance_create",
             CreateRopeJoint(a, b, F(2), F(3), F(4), F(5), F(6), B(7)))
JOINT_CREATE(F_PhysicsJointRevoluteCreate, "physics_joint_revolute_create",
             CreateRevoluteJoint(a, b, F(2), F(3), F(4), F(5), B(6), F(7), F(8), B(9), B(10)))
JOINT_CREATE(F_PhysicsJointPrismaticCreate, "physics_joint_prismatic_create",
             CreatePrismaticJoint(a, b, F(2), F(3), F(4), F(5), F(6), F(7), B(8), F(9), F(10), B(11), B(12)))
JOINT_CREATE(F_PhysicsJointPulleyCreate, "physics_joint_pulley_create",
             CreatePulleyJoint(a, b, F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10), B(11)))
JOINT_CREATE(F_PhysicsJointWheelCreate, "physics_joint_wheel_create",
             CreateWheelJoint(a, b, F(2), F(3), F(4), F(5), B(6), F(7), F(8), F(9), F(10), B(11)))
JOINT_CREATE(F_PhysicsJointWeldCreate, "physics_joint_weld_create",
             CreateWeldJoint(a, b, F(2), F(3), F(4), F(5), F(6), B(7)))
JOINT_CREATE(F_PhysicsJointFrictionCreate, "physics_joint_friction_create",
             CreateFrictionJoint(a, b, F(2), F(3), F(4), F(5), B(6)))
#undef JOINT_CREATE

ZK_BUILTIN_SELF_OTHER(F_PhysicsJointGearCreate) {
    // The result starts at -1, so it stays -1 on every failed check below.
    Function_SetReal(result, -1);
    CPhysicsObject *a = nullptr, *b = nullptr;
    CPhysicsWorld* w = nullptr;
    if (!JointBodies("physics_joint_gear_create", self, other, args, &a, &b, &w)) return;
    // Arguments 2 and 3 are the ids of existing joints, and argument 4 is read as a float.
    const int32_t j1 = ZKGetInt32(args, 2), j2 = ZKGetInt32(args, 3);
    // Both ids must already exist; either unknown one stops the call with the joint report before
    // anything is made.
    if (!Physics_JointFind(j1) || !Physics_JointFind(j2)) return Report(kNoJoint);
    Function_SetReal(result, w->CreateGearJoint(a, b, j1, j2, F(4)));
}
#undef F
#undef B

CPhysicsJoint* JointOrReport(const RValue* args) {
    // Argument 0 is the joint id for every joint built-in below except deletion, which goes
    // through the world instead.
    CPhysicsJoint* j = Physics_JointFind(ZKGetInt32(args, 0));
    if (!j) Report(kNoJoint);
    return j;
}

ZK_BUILTIN(F_PhysicsJointEnableMotor) {
    (void)result;
    // Argument 1 turns the motor on or off.
    if (CPhysicsJoint* j = JointOrReport(args)) j->EnableMotor(ZKGetBool(args, 1));
}

ZK_BUILTIN(F_PhysicsJointGetValue) {
    // Argument 1 selects which value is read. World() is passed as found, null included, so no
    // world check happens here. When the joint is missing, the result is never written.
    if (CPhysicsJoint* j = JointOrReport(args)) Function_SetReal(result, j->GetValue(ZKGetInt32(args, 1), World()));
}

ZK_BUILTIN(F_PhysicsJointSetValue) {
    (void)result;
    // Argument 1 selects the value and argument 2 supplies it, with the world passed the same way
    // as for reading.
    if (CPhysicsJoint* j = JointOrReport(args)) j->SetValue(ZKGetInt32(args, 1), ZKGetFloat(args, 2), World());
}

ZK_BUILTIN(F_PhysicsJointDelete) {
    (void)result;
    // Deletion goes through the world, so with no world the id is never looked up and only the
    // report is sent.
    if (CPhysicsWorld* w = World()) w->DeleteJoint(ZKGetInt32(args, 0));
    else Report(kNoWorld);
}

// ---- particles ---------------------------------------------------------------------------------------

#define NO_WORLD(prefix) prefix "() The current room does not have a physics world representation"

// The world, or the built-in's own report; numbered results start at -1 and keep it without one.
#define PARTICLE_BUILTIN(name, text, minusOne, ...)                     \
    ZK_BUILTIN(name) {                                                  \
        (void)args;                                                     \
        if (minusOne) Function_SetReal(result, -1);                     \
        CPhysicsWorld* w = World();                                     \
        if (!w) return Report(NO_WORLD(text));                          \
        PhysicsParticles& ps = w->particles;                            \
        const float f = w->pixelsToMetres;                              \
        (void)ps;                                                       \
        (void)f;                                                        \
        __VA_ARGS__;                                                    \
    }

// The alpha byte is alpha × 255 truncated, its low byte; a value no integer holds counts as 0.
uint32_t ColourBytes(int32_t colour, float alpha) {
    // The product is worked out in double, so alpha × 255 keeps its fraction until the cast; 0.5
    // gives 127.5.
    const double a255 = static_cast<double>(alpha) * 255.0;
    // The cast truncates toward zero, so 127.5 becomes 127, or 0x7F. Alpha 1.5 gives 382, with low
    // byte 126. Alpha -0.2 gives -51, with low byte 205. NaN and magnitudes of 2^31 or more fail
    // the test and give 0.
    const uint32_t a = std::fabs(a255) < 2147483648.0 ? static_cast<uint32_t>(static_cast<int32_t>(a255)) & 0xFF : 0;
    // The low 24 bits keep the colour and the top byte holds alpha, so colour 0x123456 with alpha
    // 0.5 packs to 0x7F123456.
    return (static_cast<uint32_t>(colour) & 0xFFFFFF) | a << 24;
}

// A missing buffer is reported and null is returned, so callers skip their write. The group data
// built-in looks up the buffer even when the group is unknown, but writes only when both exist.
IBuffer* BufferOrReport(int32_t index) {
    IBuffer* b = Buffer_Find(index);
    if (!b) Report("Illegal Buffer Index");
    return b;
}

// Argument 0 is read unsigned, arguments 1 to 4 are two pixel vectors scaled to metres, 5 and 6
// are packed by ColourBytes, and 7 is read as an integer. Later built-ins here divide metre
// results by f to give pixels again; a group centre of 5 m at factor 0.1 reads as 50. Region and
// group radii go through fabs, and a zero box half-size counts as 1 before scaling.
PARTICLE_BUILTIN(F_PhysicsParticleCreate, "physics_particle_create", true,
                 Function_SetReal(result, ps.Create(ZKGetUint32(args, 0),
                                                    b2Vec2(ZKGetFloat(args, 1) * f, ZKGetFloat(args, 2) * f),
                                                    b2Vec2(ZKGetFloat(args, 3) * f, ZKGetFloat(args, 4) * f),
                                                    ColourBytes(ZKGetInt32(args, 5), ZKGetFloat(args, 6)),
                                                    ZKGetInt32(args, 7))))
PARTICLE_BUILTIN(F_PhysicsParticleDelete, "physics_particle_delete", false, ps.Delete(ZKGetInt32(args, 0)))
PARTICLE_BUILTIN(F_PhysicsParticleDeleteCircle, "physics_particle_delete_region_circle", false,
                 ps.DeleteInCircle(b2Vec2(ZKGetFloat(args, 0) * f, ZKGetFloat(args, 1) * f),
                                   std::fabs(ZKGetFloat(args, 2) * f)))
PARTICLE_BUILTIN(F_PhysicsParticleDeleteBox, "physics_particle_delete_region_box", false,
                 ps.DeleteInBox(b2Vec2(ZKGetFloat(args, 0) * f, ZKGetFloat(args, 1) * f), ZKGetFloat(args, 2) * f,
                                ZKGetFloat(args, 3) * f))
PARTICLE_BUILTIN(F_PhysicsParticleDeletePoly, "physics_particle_delete_region_poly", false, {
    CDS_List* list = DS_GetListChecked(ZKGetInt32(args, 0));
    if (!list) return;
    b2Vec2 points[8];
    const int n = std::min(list->Size() / 2, 8);
    for (int i = 0; i < n; ++i)
        points[i] = b2Vec2(static_cast<float>(ZKGetReal(list->GetItem(2 * i), 0)) * f,
                           static_cast<float>(ZKGetReal(list->GetItem(2 * i + 1), 0)) * f);
    ps.DeleteInPolygon(points, n);
})
PARTICLE_BUILTIN(F_PhysicsParticleSetFlags, "physics_particle_set_flags", false,
                 ps.SetFlags(ZKGetInt32(args, 0), ZKGetUint32(args, 1)))
PARTICLE_BUILTIN(F_PhysicsParticleSetCategoryFlags, "physics_particle_set_category_flags", false,
                 ps.SetCategoryFlags(ZKGetInt32(args, 0), ZKGetUint32(args, 1)))
PARTICLE_BUILTIN(F_PhysicsParticleSetGroupFlags, "physics_particle_set_group_flags", false,
                 ps.SetGroupFlags(ZKGetInt32(args, 0), ZKGetUint32(args, 1)))
PARTICLE_BUILTIN(F_PhysicsParticleGetGroupFlags, "physics_particle_get_group_flags", true,
                 Function_SetReal(result, ps.GetGroupFlags(ZKGetInt32(args, 0))))
PARTICLE_BUILTIN(F_PhysicsParticleDraw, "physics_particles_draw", false,
                 w->DrawParticles(ZKGetUint32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2), ZKGetInt32(args, 3)))
PARTICLE_BUILTIN(F_PhysicsParticleDrawExt, "physics_particles_draw", false,
                 w->DrawParticlesExt(ZKGetUint32(args, 0), ZKGetInt32(args, 1), ZKGetInt32(args, 2),
                                     ZKGetInt32(args, 3), ZKGetFloat(args, 4), ZKGetFloat(args, 5),
                                     ZKGetFloat(args, 6) * kPi / 180.0f, static_cast<uint32_t>(ZKGetInt32(args, 7)),
                                     ZKGetFloat(args, 8)))
PARTICLE_BUILTIN(F_PhysicsParticleCount, "physics_particle_count", true, Function_SetReal(result, ps.Count()))
PARTICLE_BUILTIN(F_PhysicsParticleGetData, "physics_particle_data", true, {
    if (IBuffer* b = BufferOrReport(ZKGetInt32(args, 0))) ps.WriteData(b, ZKGetUint32(args, 1), 0, ps.Count(), f);
})
PARTICLE_BUILTIN(F_PhysicsParticleGetDataParticle, "physics_particle_get_data_particle", true, {
    const int32_t i = ZKGetInt32(args, 0);
    if (IBuffer* b = BufferOrReport(ZKGetInt32(args, 1))) ps.WriteData(b, ZKGetUint32(args, 2), i, i + 1, f);
})
PARTICLE_BUILTIN(F_PhysicsParticleGroupBegin, "physics_particle_group_begin", false, {
    PhysicsParticleGroupDef& d = ps.def;
    d.flags = ZKGetUint32(args, 0);
    d.groupFlags = ZKGetUint32(args, 1);
    d.position = b2Vec2(ZKGetFloat(args, 2) * f, ZKGetFloat(args, 3) * f);
    d.angle = -ZKGetFloat(args, 4) * kPi / 180.0f;
    d.linearVelocity = b2Vec2(ZKGetFloat(args, 5) * f, ZKGetFloat(args, 6) * f);
    d.angularVelocity = ZKGetFloat(args, 7) * kPi / 180.0f;
    d.colour = ColourBytes(ZKGetInt32(args, 8), ZKGetFloat(args, 9));
    d.strength = ZKGetFloat(args, 10);
    d.category = ZKGetInt32(args, 11);
})
PARTICLE_BUILTIN(F_PhysicsParticleGroupCircle, "physics_particle_group_circle", false, {
    ps.def.shape = PhysicsParticleGroupDef::CIRCLE;
    ps.def.radius = std::fabs(ZKGetFloat(args, 0) * f);
})
PARTICLE_BUILTIN(F_PhysicsParticleGroupBox, "physics_particle_group_box", false, {
    const float hw = ZKGetFloat(args, 0), hh = ZKGetFloat(args, 1);
    ps.def.shape = PhysicsParticleGroupDef::BOX;
    ps.def.halfWidth = std::fabs((hw == 0.0f ? 1.0f : hw) * f);
    ps.def.halfHeight = std::fabs((hh == 0.0f ? 1.0f : hh) * f);
})
PARTICLE_BUILTIN(F_PhysicsParticleGroupPolygon, "physics_particle_group_polygon", false, {
    ps.def.shape = PhysicsParticleGroupDef::POLYGON;
    ps.def.pointCount = 0;
})
PARTICLE_BUILTIN(F_PhysicsParticleGroupAddPoint, "physics_particle_group_add_point", false, {
    PhysicsParticleGroupDef& d = ps.def;
    if (d.shape == PhysicsParticleGroupDef::POLYGON && d.pointCount < 8)
        d.points[d.pointCount++] = b2Vec2(ZKGetFloat(args, 0) * f, ZKGetFloat(args, 1) * f);
})
PARTICLE_BUILTIN(F_PhysicsParticleGroupEnd, "physics_particle_group_end", true, Function_SetReal(result, ps.EndGroup()))
PARTICLE_BUILTIN(F_PhysicsParticleGroupJoin, "physics_particle_group_join", false,
                 ps.JoinGroups(ZKGetInt32(args, 0), ZKGetInt32(args, 1)))
PARTICLE_BUILTIN(F_PhysicsParticleGroupDelete, "physics_particle_group_delete", false,
                 ps.DeleteGroup(ZKGetInt32(args, 0)))
PARTICLE_BUILTIN(F_PhysicsParticleGroupCount, "physics_particle_group_count", true, {
    const PhysicsParticleGroup* g = ps.Group(ZKGetInt32(args, 0));
    Function_SetReal(result, g ? g->count : 0);
})
PARTICLE_BUILTIN(F_PhysicsParticleGroupGetData, "physics_particle_group_get_data", true, {
    const PhysicsParticleGroup* g = ps.Group(ZKGetInt32(args, 0));
    IBuffer* b = BufferOrReport(ZKGetInt32(args, 1));
    if (g && b) ps.WriteData(b, ZKGetUint32(args, 2), g->first, g->first + g->count, f);
})
PARTICLE_BUILTIN(F_PhysicsParticleGroupMass, "physics_particle_group_get_mass", true,
                 Function_SetReal(result, ps.GroupMass(ZKGetInt32(args, 0))))
PARTICLE_BUILTIN(F_PhysicsParticleGroupInertia, "physics_particle_group_get_inertia", true,
                 Function_SetReal(result, ps.GroupInertia(ZKGetInt32(args, 0))))
PARTICLE_BUILTIN(F_PhysicsParticleGroupCentreX, "physics_particle_group_get_centre_x", true,
                 Function_SetReal(result, ps.GroupCentre(ZKGetInt32(args, 0)).x / f))
PARTICLE_BUILTIN(F_PhysicsParticleGroupCentreY, "physics_particle_group_get_centre_y", true,
                 Function_SetReal(result, ps.GroupCentre(ZKGetInt32(args, 0)).y / f))
PARTICLE_BUILTIN(F_PhysicsParticleGroupVelX, "physics_particle_group_get_vel_x", true,
                 Function_SetReal(result, ps.GroupVelocity(ZKGetInt32(args, 0)).x / f))
PARTICLE_BUILTIN(F_PhysicsParticleGroupVelY, "physics_particle_group_get_vel_y", true,
                 Function_SetReal(result, ps.GroupVelocity(ZKGetInt32(args, 0)).y / f))
PARTICLE_BUILTIN(F_PhysicsParticleGroupAngVel, "physics_particle_group_get_ang_vel", true,
                 Function_SetReal(result, ps.GroupAngularVelocity(ZKGetInt32(args, 0)) * 180.0f / kPi))
PARTICLE_BUILTIN(F_PhysicsParticleGroupX, "physics_particle_group_get_x", true,
                 Function_SetReal(result, ps.GroupPosition(ZKGetInt32(args, 0)).x / f))
PARTICLE_BUILTIN(F_PhysicsParticleGroupY, "physics_particle_group_get_y", true,
                 Function_SetReal(result, ps.GroupPosition(ZKGetInt32(args, 0)).y / f))
PARTICLE_BUILTIN(F_PhysicsParticleGroupAngle, "physics_particle_group_get_angle", true,
                 Function_SetReal(result, ps.GroupAngle(ZKGetInt32(args, 0)) * 180.0f / kPi))
PARTICLE_BUILTIN(F_PhysicsParticleGetMaxCount, "physics_particle_max_count", true, Function_SetReal(result, ps.maxCount))
PARTICLE_BUILTIN(F_PhysicsParticleGetRadius, "physics_particle_radius", true, Function_SetReal(result, ps.radius / f))
PARTICLE_BUILTIN(F_PhysicsParticleGetDensity, "physics_particle_density", true, Function_SetReal(result, ps.density))
PARTICLE_BUILTIN(F_PhysicsParticleGetDamping, "physics_particle_damping", true, Function_SetReal(result, ps.damping))
PARTICLE_BUILTIN(F_PhysicsParticleGetGravityScale, "physics_particle_gravity_scale", true,
                 Function_SetReal(result, ps.gravityScale))
PARTICLE_BUILTIN(F_PhysicsParticleSetMaxCount, "physics_particle_set_max_count", false,
                 ps.maxCount = std::max(0, ZKGetInt32(args, 0)))
// A radius the simulation cannot use (not above 0, not finite) is refused.
PARTICLE_BUILTIN(F_PhysicsParticleSetRadius, "physics_particle_set_radius", false, {
    const float r = ZKGetFloat(args, 0) * f;
    if (r > 0.0f && std::isfinite(r)) ps.radius = r;
})
PARTICLE_BUILTIN(F_PhysicsParticleSetDensity, "physics_particle_set_density", false, ps.density = ZKGetFloat(args, 0))
PARTICLE_BUILTIN(F_PhysicsParticleSetDamping, "physics_particle_set_damping", false, ps.damping = ZKGetFloat(args, 0))
PARTICLE_BUILTIN(F_PhysicsParticleSetGravityScale, "physics_particle_set_gravity_scale", false,
                 ps.gravityScale = ZKGetFloat(args, 0))
#undef PARTICLE_BUILTIN
#undef NO_WORLD

}  // namespace

// Registers each built-in under its script name together with the argument count it reads. The
// builtins themselves are only reachable through these tables.
void Function_Physics_Init() {
    static const FunctionRow kWorldBodyJointRows[] = {
        {"physics_world_create", F_PhysicsWorldCreate, 1},
        {"physics_world_gravity", F_PhysicsWorldGravity, 2},
        {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
        {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
        {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
        {"physics_pause_enable", F_PhysicsPauseEnable, 1},
        {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
        {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
        {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
        {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
        {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
        {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
        {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
        {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
        {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
        {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
        {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
        {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
        {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
        {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
        {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2},
        {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
        {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
        {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
        {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
        {"physics_apply_force", F_PhysicsApplyForce, 4},
        {"physics_apply_impulse", F_PhysicsApplyImpulse, 4},
        {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
        {"physics_apply_local_force", F_PhysicsApplyLocalForce, 4},
        {"physics_apply_local_impulse", F_PhysicsApplyLocalImpulse, 4},
        {"physics_apply_torque", F_PhysicsApplyTorque, 1},
        {"physics_mass_properties", F_PhysicsMassProperties, 4},
        {"physics_draw_debug", F_PhysicsDrawDebug, 0},
        {"physics_test_overlap", F_PhysicsTestOverlap, 4},
        {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
        {"physics_get_friction", F_PhysicsGetFriction, 1},
        {"physics_get_density", F_PhysicsGetDensity, 1},
        {"physics_get_restitution", F_PhysicsGetRestitution, 1},
        {"physics_set_friction", F_PhysicsSetFriction, 2},
        {"physics_set_density", F_PhysicsSetDensity, 2},
        {"physics_set_restitution", F_PhysicsSetRestitution, 2},
        {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
        {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8},
        {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
        {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
        {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12},
        {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12},
        {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
        {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8},
    };
    // The world, fixture, body and joint-creation rows go in as one table, with 1 passed as the
    // second argument.
    Function_AddRows(kWorldBodyJointRows, 1);
    // The friction joint is added on its own with a last value of 0, unlike the joint table
    // registered just above, which passes 1.
    Function_Add("physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7, 0);
    static const FunctionRow kJointValueRows[] = {
        {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
        {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
        {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
        {"physics_joint_delete", F_PhysicsJointDelete, 1},
        {"physics_particle_create", F_PhysicsParticleCreate, 8},
        {"physics_particle_delete", F_PhysicsParticleDelete, 1},
    };
    // The joint value rows and the first two particle rows share one call, passing 1.
    Function_AddRows(kJointValueRows, 1);
    static const FunctionRow kParticleRegionRows[] = {
        {"physics_particle_delete_region_circle", F_PhysicsParticleDeleteCircle, 3},
        {"physics_particle_delete_region_box", F_PhysicsParticleDeleteBox, 4},
        {"physics_particle_delete_region_poly", F_PhysicsParticleDeletePoly, 1},
        {"physics_particle_set_flags", F_PhysicsParticleSetFlags, 2},
        {"physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2},
    };
    // The region deletion and particle flag rows pass 0.
    Function_AddRows(kParticleRegionRows, 0);
    // The group's shape rows are registered with one argument more than they read.
    static const FunctionRow kParticleRows[] = {
        {"physics_particle_draw", F_PhysicsParticleDraw, 4},
        {"physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9},
        {"physics_particle_count", F_PhysicsParticleCount, 0},
        {"physics_particle_get_data", F_PhysicsParticleGetData, 2},
        {"physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 3},
        {"physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12},
        {"physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2},
        {"physics_particle_group_box", F_PhysicsParticleGroupBox, 3},
        {"physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1},
        {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3},
        {"physics_particle_group_end", F_PhysicsParticleGroupEnd, 0},
        {"physics_particle_group_join", F_PhysicsParticleGroupJoin, 2},
        {"physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1},
        {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1},
        {"physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3},
    };
    // The drawing, data and group-building rows pass 1. Group building reads its definition in
    // order: begin fills it, a shape call sets the shape, add_point fills polygon points up to 8,
    // and end makes the group.
    Function_AddRows(kParticleRows, 1);
    static const FunctionRow kParticleQueryRows[] = {
        {"physics_particle_group_get_mass", F_PhysicsParticleGroupMass, 1},
        {"physics_particle_group_get_inertia", F_PhysicsParticleGroupInertia, 1},
        {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupCentreX, 1},
        {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupCentreY, 1},
        {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupVelX, 1},
        {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupVelY, 1},
        {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupAngVel, 1},
        {"physics_particle_group_get_x", F_PhysicsParticleGroupX, 1},
        {"physics_particle_group_get_y", F_PhysicsParticleGroupY, 1},
        {"physics_particle_group_get_angle", F_PhysicsParticleGroupAngle, 1},
        {"physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2},
        {"physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1},
        {"physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0},
        {"physics_particle_get_radius", F_PhysicsParticleGetRadius, 0},
        {"physics_particle_get_density", F_PhysicsParticleGetDensity, 0},
        {"physics_particle_get_damping", F_PhysicsParticleGetDamping, 0},
        {"physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0},
        {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1},
        {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1},
        {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1},
        {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1},
        {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1},
    };
    // The group queries and particle system settings pass 0. A negative max count is stored as 0,
    // and a radius that is not above 0 after scaling, or not finite, is left unchanged.
    Function_AddRows(kParticleQueryRows, 0);
}
