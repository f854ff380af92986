// The physics built-ins: argument readers and messages over the physics world, its fixtures,
// bodies and joints. Reports are not fatal; a built-in that reports does nothing more.
#include <cmath>
#include <cstdio>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Function/Function_Result.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Iterator.h"
#include "Object/Object_Main.h"
#include "Physics/Physics_Fixture.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"

namespace {

constexpr float kPi = 3.1415927f;
const char kNoWorld[] = "The current room does not have a physics world representation";
const char kNoRoom[] = "No room is available to create a physics world for";
const char kNoFixture[] = "The physics fixture does not exist";
const char kNoBody[] = "The instance does not have an associated physics representation";
const char kNoBindWorld[] = "Cannot bind a fixture if no physics world exists for the current room";
const char kNoJoint[] = "A joint does not exist";

CPhysicsWorld* World() { return g_RunRoom ? g_RunRoom->physicsWorldObject : nullptr; }
void Report(const char* message) { Error_Report(message, false); }

// The world of the current room, or the message for what is missing.
CPhysicsWorld* WorldOrReport(bool roomMessage) {
    if (!g_RunRoom && roomMessage) Report(kNoRoom);
    else if (!World()) Report(kNoWorld);
    return World();
}

// Update speed of a world made or remade by a script: the game's speed in newer games.
int32_t ScriptWorldSpeed() {
    return g_General.major > 1 ? static_cast<int32_t>(g_General.gameSpeed) : g_RunRoom->speed;
}

// ---- world -----------------------------------------------------------------------------------------

ZK_BUILTIN(F_PhysicsWorldCreate) {
    (void)result;
    if (!g_RunRoom) return Report(kNoRoom);
    const float scale = ZKGetFloat(args, 0);
    if (CPhysicsWorld* w = World()) {
        // Bodies and stored shapes keep the factor they were made with.
        if (!w->SetScale(scale)) return Report(kNoWorld);
        w->updateSpeed = ScriptWorldSpeed();
        return;
    }
    if (!(scale > 0.0f) || !std::isfinite(scale)) return Report(kNoWorld);
    g_RunRoom->physicsWorldObject = new CPhysicsWorld(scale, ScriptWorldSpeed());
}

ZK_BUILTIN(F_PhysicsWorldGravity) {
    (void)result;
    if (CPhysicsWorld* w = WorldOrReport(true)) w->SetGravity(ZKGetFloat(args, 0), ZKGetFloat(args, 1));
}

ZK_BUILTIN(F_PhysicsWorldUpdateSpeed) {
    (void)result;
    if (CPhysicsWorld* w = WorldOrReport(true)) w->updateSpeed = ZKGetInt32(args, 0);
}

ZK_BUILTIN(F_PhysicsWorldUpdateIterations) {
    (void)result;
    if (CPhysicsWorld* w = WorldOrReport(true)) w->iterations = ZKGetInt32(args, 0);
}

ZK_BUILTIN(F_PhysicsPauseEnable) {
    (void)result;
    if (CPhysicsWorld* w = World()) w->paused = ZKGetBool(args, 0);
    else Report("physics_pause_enable() The current room does not have a physics world representation");
}

// Drawing belongs to the debug renderer: without a world the report, with one nothing yet.
ZK_BUILTIN(F_PhysicsWorldDrawDebug) {
    (void)result;
    (void)args;
    if (!World()) Report(kNoWorld);
}

ZK_BUILTIN(F_PhysicsDrawDebug) {
    (void)result;
    (void)args;
    if (!World()) Report(kNoWorld);
}

// ---- fixtures --------------------------------------------------------------------------------------

CPhysicsFixture* FixtureOrReport(const RValue* args) {
    CPhysicsFixture* f = Physics_FixtureFind(ZKGetInt32(args, 0));
    if (!f) Report(kNoFixture);
    return f;
}

ZK_BUILTIN(F_PhysicsFixtureCreate) {
    (void)args;
    Function_SetReal(result, Physics_FixtureCreate()->id);
}

#define FIXTURE_SETTER(name, statement)                    \
    ZK_BUILTIN(name) {                                     \
        (void)result;                                      \
        if (CPhysicsFixture* f = FixtureOrReport(args)) { \
            statement;                                     \
        }                                                  \
    }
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

void Bind(RValue& result, CInstance* self, CInstance* other, const RValue* args, float ox, float oy) {
    Function_SetReal(result, -1);
    CPhysicsFixture* f = FixtureOrReport(args);
    if (!f) return;
    CPhysicsWorld* w = World();
    if (!w) return Report(kNoBindWorld);
    int32_t last = -1;
    InstanceIterator it;
    InstanceIterator_Begin(&it, ZKGetInt32(args, 1), self, other);
    for (CInstance* p; (p = InstanceIterator_Current(&it)); InstanceIterator_Next(&it))
        if (Usable(p)) last = w->BindFixture(f, p, ox, oy);
    Function_SetReal(result, last);
}

ZK_BUILTIN_SELF_OTHER(F_PhysicsFixtureBind) { Bind(result, self, other, args, 0.0f, 0.0f); }
ZK_BUILTIN_SELF_OTHER(F_PhysicsFixtureBindExt) {
    Bind(result, self, other, args, ZKGetFloat(args, 2), ZKGetFloat(args, 3));
}

// ---- bodies ----------------------------------------------------------------------------------------

// The caller's physics object, and the world when the built-in converts with its factor.
CPhysicsObject* BodyOrReport(CInstance* self, bool needsWorld, CPhysicsWorld** world) {
    CPhysicsObject* b = self ? self->physicsObject : nullptr;
    if (!b) {
        Report(kNoBody);
        return nullptr;
    }
    if (needsWorld && !(*world = World())) {
        Report(kNoWorld);
        return nullptr;
    }
    return b;
}

#define BODY_VECTOR(name, method)                                                                        \
    ZK_BUILTIN_SELF(name) {                                                                              \
        (void)result;                                                                                    \
        CPhysicsWorld* w = nullptr;                                                                      \
        if (CPhysicsObject* b = BodyOrReport(self, true, &w))                                            \
            b->method(ZKGetFloat(args, 0) * w->pixelsToMetres, ZKGetFloat(args, 1) * w->pixelsToMetres, \
                      ZKGetFloat(args, 2), ZKGetFloat(args, 3));                                         \
    }
BODY_VECTOR(F_PhysicsApplyForce, ApplyForce)
BODY_VECTOR(F_PhysicsApplyImpulse, ApplyImpulse)
BODY_VECTOR(F_PhysicsApplyLocalForce, ApplyLocalForce)
BODY_VECTOR(F_PhysicsApplyLocalImpulse, ApplyLocalImpulse)
#undef BODY_VECTOR

ZK_BUILTIN_SELF(F_PhysicsApplyTorque) {
    (void)result;
    CPhysicsWorld* w = nullptr;
    if (CPhysicsObject* b = BodyOrReport(self, false, &w)) b->ApplyTorque(ZKGetFloat(args, 0));
}

ZK_BUILTIN_SELF(F_PhysicsApplyAngularImpulse) {
    (void)result;
    CPhysicsWorld* w = nullptr;
    if (CPhysicsObject* b = BodyOrReport(self, true, &w)) b->ApplyAngularImpulse(ZKGetFloat(args, 0));
}

ZK_BUILTIN_SELF(F_PhysicsMassProperties) {
    (void)result;
    CPhysicsWorld* w = nullptr;
    if (CPhysicsObject* b = BodyOrReport(self, true, &w))
        b->SetMassProperties(ZKGetFloat(args, 0), ZKGetFloat(args, 1) * w->pixelsToMetres,
                             ZKGetFloat(args, 2) * w->pixelsToMetres, ZKGetFloat(args, 3));
}

ZK_BUILTIN_SELF_OTHER(F_PhysicsTestOverlap) {
    Function_SetReal(result, 0);
    CPhysicsWorld* w = nullptr;
    if (!BodyOrReport(self, true, &w)) return;
    int32_t target = ZKGetInt32(args, 3);
    if (target == -1) target = self->id;
    const float x = ZKGetFloat(args, 0) * w->pixelsToMetres, y = ZKGetFloat(args, 1) * w->pixelsToMetres;
    const float angle = ZKGetFloat(args, 2) * kPi / 180.0f;
    InstanceIterator it;
    InstanceIterator_Begin(&it, target, self, other);
    for (CInstance* p; (p = InstanceIterator_Current(&it)); InstanceIterator_Next(&it))
        if (Usable(p) && CPhysicsWorld::TestOverlap(self, p, x, y, angle)) return Function_SetReal(result, 1);
}

ZK_BUILTIN_SELF_OTHER(F_PhysicsRemoveFixture) {
    Function_SetReal(result, -1);
    if (!World()) return Report(kNoBindWorld);
    const int32_t index = ZKGetInt32(args, 1);
    InstanceIterator it;
    InstanceIterator_Begin(&it, ZKGetInt32(args, 0), self, other);
    for (CInstance* p; (p = InstanceIterator_Current(&it)); InstanceIterator_Next(&it))
        if (Usable(p) && p->physicsObject) Function_SetReal(result, p->physicsObject->RemoveFixture(index) ? 1 : 0);
}

#define MATERIAL_GET(name, method)                                                          \
    ZK_BUILTIN_SELF(name) {                                                                 \
        Function_SetReal(result, -1);                                                       \
        CPhysicsWorld* w = nullptr;                                                         \
        if (CPhysicsObject* b = BodyOrReport(self, false, &w))                              \
            Function_SetReal(result, b->method(ZKGetInt32(args, 0)));                       \
    }
#define MATERIAL_SET(name, method)                                                          \
    ZK_BUILTIN_SELF(name) {                                                                 \
        Function_SetReal(result, 0);                                                        \
        CPhysicsWorld* w = nullptr;                                                         \
        if (CPhysicsObject* b = BodyOrReport(self, false, &w))                              \
            b->method(ZKGetInt32(args, 0), ZKGetFloat(args, 1));                            \
    }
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
    CInstance* p = nullptr;
    if (arg == -1) p = self;
    else if (arg == -2) p = other;
    else if (arg < 100000) {
        const CObject* object = Object_Lookup(arg);
        if (object && object->instances.first) p = object->instances.first->item;
    } else {
        p = Instance_FindById(arg);
    }
    if (!p) {
        char message[256];
        std::snprintf(message, sizeof message, "Unable to find instance: %d", arg);
        Report(message);
    }
    return p;
}

// The two instances' physics objects and the world, or the report for what is missing.
bool JointBodies(const char* missing, CInstance* self, CInstance* other, const RValue* args, CPhysicsObject** a,
                 CPhysicsObject** b, CPhysicsWorld** world) {
    CInstance* first = JointInstance(ZKGetInt32(args, 0), self, other);
    if (!first) return false;
    const int32_t secondArg = ZKGetInt32(args, 1);
    CInstance* second = secondArg == -1 ? self : JointInstance(secondArg, self, other);
    if (!second) return false;
    *world = World();
    if (!*world) {
        Report(kNoWorld);
        return false;
    }
    *a = first->physicsObject;
    *b = second->physicsObject;
    if (!*a || !*b) {
        char message[256];
        std::snprintf(message, sizeof message, "%s: An instance does not have an associated physics representation",
                      missing);
        Report(message);
        return false;
    }
    return true;
}

#define JOINT_CREATE(name, missing, call)                                              \
    ZK_BUILTIN_SELF_OTHER(name) {                                                      \
        Function_SetReal(result, -1);                                                  \
        CPhysicsObject *a = nullptr, *b = nullptr;                                     \
        CPhysicsWorld* w = nullptr;                                                    \
        if (!JointBodies(missing, self, other, args, &a, &b, &w)) return;              \
        Function_SetReal(result, w->call);                                             \
    }
#define F(i) ZKGetFloat(args, i)
#define B(i) ZKGetBool(args, i)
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
    Function_SetReal(result, -1);
    CPhysicsObject *a = nullptr, *b = nullptr;
    CPhysicsWorld* w = nullptr;
    if (!JointBodies("physics_joint_gear_create", self, other, args, &a, &b, &w)) return;
    const int32_t j1 = ZKGetInt32(args, 2), j2 = ZKGetInt32(args, 3);
    if (!Physics_JointFind(j1) || !Physics_JointFind(j2)) return Report(kNoJoint);
    Function_SetReal(result, w->CreateGearJoint(a, b, j1, j2, F(4)));
}
#undef F
#undef B

CPhysicsJoint* JointOrReport(const RValue* args) {
    CPhysicsJoint* j = Physics_JointFind(ZKGetInt32(args, 0));
    if (!j) Report(kNoJoint);
    return j;
}

ZK_BUILTIN(F_PhysicsJointEnableMotor) {
    (void)result;
    if (CPhysicsJoint* j = JointOrReport(args)) j->EnableMotor(ZKGetBool(args, 1));
}

ZK_BUILTIN(F_PhysicsJointGetValue) {
    if (CPhysicsJoint* j = JointOrReport(args)) Function_SetReal(result, j->GetValue(ZKGetInt32(args, 1), World()));
}

ZK_BUILTIN(F_PhysicsJointSetValue) {
    (void)result;
    if (CPhysicsJoint* j = JointOrReport(args)) j->SetValue(ZKGetInt32(args, 1), ZKGetFloat(args, 2), World());
}

ZK_BUILTIN(F_PhysicsJointDelete) {
    (void)result;
    if (CPhysicsWorld* w = World()) w->DeleteJoint(ZKGetInt32(args, 0));
    else Report(kNoWorld);
}

// ---- particles ---------------------------------------------------------------------------------------

// The particle rows answer what they answer without a world: the report, and their starting result.
// With a world there are no particles yet and nothing changes.
template <const char* kMessage, bool kMinusOne>
void ParticleRow(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (kMinusOne) Function_SetReal(result, -1);
    if (!World() && kMessage[0] != '\0') Report(kMessage);
}

#define NO_WORLD(prefix) prefix "() The current room does not have a physics world representation"
constexpr char kPCreate[] = NO_WORLD("physics_particle_create");
constexpr char kPDelete[] = NO_WORLD("physics_particle_delete");
constexpr char kPDelCircle[] = NO_WORLD("physics_particle_delete_region_circle");
constexpr char kPDelBox[] = NO_WORLD("physics_particle_delete_region_box");
constexpr char kPDelPoly[] = NO_WORLD("physics_particle_delete_region_poly");
constexpr char kPDraw[] = NO_WORLD("physics_particles_draw");
constexpr char kPCount[] = NO_WORLD("physics_particle_count");
constexpr char kPData[] = NO_WORLD("physics_particle_data");
constexpr char kPDataParticle[] = NO_WORLD("physics_particle_get_data_particle");
constexpr char kPGBegin[] = NO_WORLD("physics_particle_group_begin");
constexpr char kPGCircle[] = NO_WORLD("physics_particle_group_circle");
constexpr char kPGBox[] = NO_WORLD("physics_particle_group_box");
constexpr char kPGPolygon[] = NO_WORLD("physics_particle_group_polygon");
constexpr char kPGAddPoint[] = NO_WORLD("physics_particle_group_add_point");
constexpr char kPGEnd[] = NO_WORLD("physics_particle_group_end");
constexpr char kPGJoin[] = NO_WORLD("physics_particle_group_join");
constexpr char kPGDelete[] = NO_WORLD("physics_particle_group_delete");
constexpr char kPGCount[] = NO_WORLD("physics_particle_group_count");
constexpr char kPGData[] = NO_WORLD("physics_particle_group_get_data");
constexpr char kPGMass[] = NO_WORLD("physics_particle_group_get_mass");
constexpr char kPGInertia[] = NO_WORLD("physics_particle_group_get_inertia");
constexpr char kPGCentreX[] = NO_WORLD("physics_particle_group_get_centre_x");
constexpr char kPGCentreY[] = NO_WORLD("physics_particle_group_get_centre_y");
constexpr char kPGVelX[] = NO_WORLD("physics_particle_group_get_vel_x");
constexpr char kPGVelY[] = NO_WORLD("physics_particle_group_get_vel_y");
constexpr char kPGX[] = NO_WORLD("physics_particle_group_get_x");
constexpr char kPGY[] = NO_WORLD("physics_particle_group_get_y");
constexpr char kPGAngle[] = NO_WORLD("physics_particle_group_get_angle");
constexpr char kPMaxCount[] = NO_WORLD("physics_particle_max_count");
constexpr char kPRadius[] = NO_WORLD("physics_particle_radius");
constexpr char kPDensity[] = NO_WORLD("physics_particle_density");
constexpr char kPDamping[] = NO_WORLD("physics_particle_damping");
constexpr char kPGravity[] = NO_WORLD("physics_particle_gravity_scale");
constexpr char kPSetMaxCount[] = NO_WORLD("physics_particle_set_max_count");
constexpr char kPSetRadius[] = NO_WORLD("physics_particle_set_radius");
constexpr char kPSetDamping[] = NO_WORLD("physics_particle_set_damping");
constexpr char kPSetGravity[] = NO_WORLD("physics_particle_set_gravity_scale");
constexpr char kSilent[] = "";
#undef NO_WORLD

}  // namespace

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
    Function_AddRows(kWorldBodyJointRows, 1);
    Function_Add("physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7, 0);
    static const FunctionRow kJointValueRows[] = {
        {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
        {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
        {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
        {"physics_joint_delete", F_PhysicsJointDelete, 1},
        {"physics_particle_create", ParticleRow<kPCreate, true>, 8},
        {"physics_particle_delete", ParticleRow<kPDelete, false>, 1},
    };
    Function_AddRows(kJointValueRows, 1);
    static const FunctionRow kParticleRegionRows[] = {
        {"physics_particle_delete_region_circle", ParticleRow<kPDelCircle, false>, 3},
        {"physics_particle_delete_region_box", ParticleRow<kPDelBox, false>, 4},
        {"physics_particle_delete_region_poly", ParticleRow<kPDelPoly, false>, 1},
        {"physics_particle_set_flags", ParticleRow<kSilent, false>, 2},
        {"physics_particle_set_category_flags", ParticleRow<kSilent, false>, 2},
    };
    Function_AddRows(kParticleRegionRows, 0);
    // The group's shape rows are registered with one argument more than they read.
    static const FunctionRow kParticleRows[] = {
        {"physics_particle_draw", ParticleRow<kPDraw, false>, 4},
        {"physics_particle_draw_ext", ParticleRow<kPDraw, false>, 9},
        {"physics_particle_count", ParticleRow<kPCount, true>, 0},
        {"physics_particle_get_data", ParticleRow<kPData, true>, 2},
        {"physics_particle_get_data_particle", ParticleRow<kPDataParticle, true>, 3},
        {"physics_particle_group_begin", ParticleRow<kPGBegin, false>, 12},
        {"physics_particle_group_circle", ParticleRow<kPGCircle, false>, 2},
        {"physics_particle_group_box", ParticleRow<kPGBox, false>, 3},
        {"physics_particle_group_polygon", ParticleRow<kPGPolygon, false>, 1},
        {"physics_particle_group_add_point", ParticleRow<kPGAddPoint, false>, 3},
        {"physics_particle_group_end", ParticleRow<kPGEnd, true>, 0},
        {"physics_particle_group_join", ParticleRow<kPGJoin, false>, 2},
        {"physics_particle_group_delete", ParticleRow<kPGDelete, false>, 1},
        {"physics_particle_group_count", ParticleRow<kPGCount, true>, 1},
        {"physics_particle_group_get_data", ParticleRow<kPGData, true>, 3},
    };
    Function_AddRows(kParticleRows, 1);
    static const FunctionRow kParticleQueryRows[] = {
        {"physics_particle_group_get_mass", ParticleRow<kPGMass, true>, 1},
        {"physics_particle_group_get_inertia", ParticleRow<kPGInertia, true>, 1},
        {"physics_particle_group_get_centre_x", ParticleRow<kPGCentreX, true>, 1},
        {"physics_particle_group_get_centre_y", ParticleRow<kPGCentreY, true>, 1},
        {"physics_particle_group_get_vel_x", ParticleRow<kPGVelX, true>, 1},
        {"physics_particle_group_get_vel_y", ParticleRow<kPGVelY, true>, 1},
        {"physics_particle_group_get_ang_vel", ParticleRow<kSilent, true>, 1},
        {"physics_particle_group_get_x", ParticleRow<kPGX, true>, 1},
        {"physics_particle_group_get_y", ParticleRow<kPGY, true>, 1},
        {"physics_particle_group_get_angle", ParticleRow<kPGAngle, true>, 1},
        {"physics_particle_set_group_flags", ParticleRow<kSilent, false>, 2},
        {"physics_particle_get_group_flags", ParticleRow<kSilent, true>, 1},
        {"physics_particle_get_max_count", ParticleRow<kPMaxCount, true>, 0},
        {"physics_particle_get_radius", ParticleRow<kPRadius, true>, 0},
        {"physics_particle_get_density", ParticleRow<kPDensity, true>, 0},
        {"physics_particle_get_damping", ParticleRow<kPDamping, true>, 0},
        {"physics_particle_get_gravity_scale", ParticleRow<kPGravity, true>, 0},
        {"physics_particle_set_max_count", ParticleRow<kPSetMaxCount, false>, 1},
        {"physics_particle_set_radius", ParticleRow<kPSetRadius, false>, 1},
        {"physics_particle_set_density", ParticleRow<kSilent, false>, 1},
        {"physics_particle_set_damping", ParticleRow<kPSetDamping, false>, 1},
        {"physics_particle_set_gravity_scale", ParticleRow<kPSetGravity, false>, 1},
    };
    Function_AddRows(kParticleQueryRows, 0);
}
