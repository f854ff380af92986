// The phy_ instance variables: self's physics body and the current room's physics world in the
// room's pixels and degrees. Reads without a body (or a world, where one is needed) give undefined;
// writes without them end the game with the error for what is missing, the world tested first.
#include <cmath>

#include "Code/Code_Variable.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Physics/Physics_Fixture.h"
#include "Physics/Physics_Object.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"
#include "Services/FrameTimer.h"
#include "Services/RunSettings.h"
#include "Variable/Variable_Physics.h"
#include "Variable/Variable_Support.h"

namespace {

// π as the single-precision constant, widened.
constexpr double kPi = static_cast<double>(3.1415927f);

// A null self or no run room reduces to no body or no world, so every getter and setter below
// handles those cases through one null test.
CPhysicsObject* Body(CInstance* self) { return self ? self->physicsObject : nullptr; }
CPhysicsWorld* World() { return g_RunRoom ? g_RunRoom->physicsWorldObject : nullptr; }

// Angles use the float π, and lengths divide by PixelToMetreScale to get pixels, with every result
// narrowed to float. With a scale of 0.1, 3 metres read as 30 pixels, and ToMetres reverses this.
float ToDegrees(double radians) { return Var_Narrow(radians * 180.0 / kPi); }
float ToRadians(double degrees) { return Var_Narrow(degrees * kPi / 180.0); }
float ToPixels(double metres, const CPhysicsWorld* w) { return Var_Narrow(metres / w->PixelToMetreScale()); }
float ToMetres(double pixels, const CPhysicsWorld* w) { return Var_Narrow(pixels * w->PixelToMetreScale()); }

// Steps per second, read at the moment of use.
double StepsPerSecond() {
    // In layerMode the measured frame rate is used; otherwise the room's speed setting is used,
    // narrowed through float, or 0 when there is no room.
    if (g_General.layerMode) return g_FrameTimer.GetFPS();
    return g_RunRoom ? static_cast<double>(static_cast<float>(g_RunRoom->speed)) : 0.0;
}

// Getters over the body alone, or over the body and the world.
template <typename F>
bool BodyValue(CInstance* self, RValue* result, F value) {
    // The getter always returns true, so a missing body reads as undefined instead of failing the
    // script.
    CPhysicsObject* b = Body(self);
    if (!b) Var_ResultUndefined(result);
    else Var_ResultReal(result, value(*b));
    return true;
}

template <typename F>
bool BodyWorldValue(CInstance* self, RValue* result, F value) {
    CPhysicsObject* b = Body(self);
    CPhysicsWorld* w = World();
    // Both lookups are made before testing, and if either is missing the read gives undefined.
    if (!b || !w) Var_ResultUndefined(result);
    else Var_ResultReal(result, value(*b, *w));
    return true;
}

// The expression becomes the body of a captureless lambda, so it can name only b (and w in the
// world form), never self or other locals.
#define PHY_BODY_GETTER(name, expr)                                                           \
    bool name(CInstance* self, int, RValue* result) {                                        \
        return BodyValue(self, result, [](const CPhysicsObject& b) -> double { return expr; }); \
    }
#define PHY_WORLD_GETTER(name, expr)                                                                 \
    bool name(CInstance* self, int, RValue* result) {                                               \
        return BodyWorldValue(self, result,                                                         \
                              [](const CPhysicsObject& b, const CPhysicsWorld& w) -> double { return expr; }); \
    }

float SpeedX(const CPhysicsObject& b, const CPhysicsWorld& w) {
    // Metres per second become pixels per second, then pixels per step: 3 m/s at scale 0.1 is 30
    // px/s, and at 60 steps per second that is 0.5 px per step.
    return Var_Narrow(ToPixels(b.GetLinearVelocity().x, &w) / StepsPerSecond());
}
float SpeedY(const CPhysicsObject& b, const CPhysicsWorld& w) {
    return Var_Narrow(ToPixels(b.GetLinearVelocity().y, &w) / StepsPerSecond());
}

// phy_speed below takes the magnitude of the two narrowed per-step components, so components of
// 0.3 and 0.4 give 0.5.
PHY_BODY_GETTER(GV_Rotation, ToDegrees(b.GetAngle()))
PHY_WORLD_GETTER(GV_PositionX, ToPixels(b.GetPosition().x, &w))
PHY_WORLD_GETTER(GV_PositionY, ToPixels(b.GetPosition().y, &w))
PHY_BODY_GETTER(GV_AngularVelocity, ToDegrees(b.GetAngularVelocity()))
PHY_WORLD_GETTER(GV_LinearVelocityX, ToPixels(b.GetLinearVelocity().x, &w))
PHY_WORLD_GETTER(GV_LinearVelocityY, ToPixels(b.GetLinearVelocity().y, &w))
PHY_WORLD_GETTER(GV_SpeedX, SpeedX(b, w))
PHY_WORLD_GETTER(GV_SpeedY, SpeedY(b, w))
PHY_WORLD_GETTER(GV_Speed, Var_Narrow(std::sqrt(static_cast<double>(SpeedX(b, w)) * SpeedX(b, w) +
                                                static_cast<double>(SpeedY(b, w)) * SpeedY(b, w))))
PHY_BODY_GETTER(GV_AngularDamping, b.GetAngularDamping())
PHY_BODY_GETTER(GV_LinearDamping, b.GetLinearDamping())
PHY_BODY_GETTER(GV_Mass, b.GetMass())
// About the body's origin rather than its centre of mass.
PHY_BODY_GETTER(GV_Inertia, Var_Narrow(b.GetCentralInertia() + b.GetMass() * (b.GetLocalCenter().x * b.GetLocalCenter().x +
                                                                              b.GetLocalCenter().y * b.GetLocalCenter().y)))
PHY_WORLD_GETTER(GV_ComX, ToPixels(b.GetWorldCenter().x, &w))
PHY_WORLD_GETTER(GV_ComY, ToPixels(b.GetWorldCenter().y, &w))
PHY_BODY_GETTER(GV_Dynamic, b.GetType() == PHYSICS_BODY_DYNAMIC)
PHY_BODY_GETTER(GV_Kinematic, b.GetType() == PHYSICS_BODY_KINEMATIC)
PHY_BODY_GETTER(GV_Sleeping, !b.IsAwake())
PHY_BODY_GETTER(GV_Bullet, b.IsBullet())
PHY_BODY_GETTER(GV_FixedRotation, b.IsFixedRotation())
PHY_BODY_GETTER(GV_Active, b.IsActive())
PHY_WORLD_GETTER(GV_PreviousX, ToPixels(b.previousX, &w))
PHY_WORLD_GETTER(GV_PreviousY, ToPixels(b.previousY, &w))

#undef PHY_BODY_GETTER
#undef PHY_WORLD_GETTER

// Without a world there is nothing to count (undefined); with one, no contact is current outside a
// physics collision event (0).
bool GV_CollisionPoints(CInstance* self, int, RValue* result) {
    // Only the world is tested; Body(self) is passed through even when it is null.
    CPhysicsWorld* w = World();
    if (!w) Var_ResultUndefined(result);
    else Var_ResultReal(result, w->GetCollisionPointCount(Body(self)));
    return true;
}

// Point or normal n of the current contact; no index reads point 0, any other index outside the
// points (negative ones too) reads undefined.
template <bool kNormal, bool kY>
bool GV_Contact(CInstance* self, int index, RValue* result) {
    CPhysicsWorld* w = World();
    PhysicsVec v{};
    // Without an index, point 0 is read. found is false when there is no world or when the lookup
    // rejects the index.
    int n = index == kVarNoIndex ? 0 : index;
    bool found = w && (kNormal ? w->GetCollisionNormal(Body(self), n, &v) : w->GetCollisionPoint(Body(self), n, &v));
    if (!found) {
        Var_ResultUndefined(result);
        return true;
    }
    double value = kY ? v.y : v.x;
    // Normals are returned as stored, and only points are scaled to pixels through a float
    // reciprocal: at scale 0.1 the factor is 10, so 2.5 m reads as 25 px.
    Var_ResultReal(result, kNormal ? value : Var_Narrow(value * Var_Narrow(1.0 / w->PixelToMetreScale())));
    return true;
}

bool NoBody(CInstance* self) {
    // A null self, or an object without a name, is reported as "<undefined>". Returning false
    // marks the write as failed to the caller.
    const char* name = self ? Object_GetName(self->object_index) : nullptr;
    ZKError("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
            name ? name : "<undefined>");
    return false;
}

bool NoWorld() {
    ZKError("Can not set any physics properties as physics has not been in this room.");
    return false;
}

// Setters: the body alone, or the world tested first and then the body.
template <typename F>
bool SetBody(CInstance* self, RValue* value, F apply) {
    CPhysicsObject* b = Body(self);
    // The value is converted only after the body check passes.
    if (!b) return NoBody(self);
    apply(*b, Var_Number(value));
    return true;
}

template <typename F>
bool SetBodyWorld(CInstance* self, RValue* value, F apply) {
    CPhysicsWorld* w = World();
    // The world is checked before the body, so in a room without physics every phy_ write reports
    // the world error, whether or not the instance has a body.
    if (!w) return NoWorld();
    CPhysicsObject* b = Body(self);
    if (!b) return NoBody(self);
    apply(*b, *w, Var_Number(value));
    return true;
}

// The setter macros wrap the statement in captureless lambdas, just as the getter macros do.
#define PHY_BODY_SETTER(name, stmt) \
    bool name(CInstance* self, int, RValue* value) { \
        return SetBody(self, value, [](CPhysicsObject& b, double d) { stmt; }); \
    }
#define PHY_WORLD_SETTER(name, stmt) \
    bool name(CInstance* self, int, RValue* value) { \
        return SetBodyWorld(self, value, [](CPhysicsObject& b, const CPhysicsWorld& w, double d) { stmt; }); \
    }

// Degrees are converted to float radians, so 90 becomes about 1.5707964. Each single-axis position
// or velocity write keeps the other axis from the body's current value.
PHY_BODY_SETTER(SV_Rotation, b.SetRotation(ToRadians(d)))
PHY_BODY_SETTER(SV_AngularVelocity, b.SetAngularVelocity(ToRadians(d)))
PHY_WORLD_SETTER(SV_PositionX, b.SetPosition(ToMetres(d, &w), b.GetPosition().y))
PHY_WORLD_SETTER(SV_PositionY, b.SetPosition(b.GetPosition().x, ToMetres(d, &w)))
PHY_WORLD_SETTER(SV_LinearVelocityX, b.SetLinearVelocity(ToMetres(d, &w), b.GetLinearVelocity().y))
PHY_WORLD_SETTER(SV_LinearVelocityY, b.SetLinearVelocity(b.GetLinearVelocity().x, ToMetres(d, &w)))
PHY_WORLD_SETTER(SV_SpeedX, b.SetLinearVelocity(Var_Narrow(ToMetres(d, &w) * StepsPerSecond()), b.GetLinearVelocity().y))
PHY_WORLD_SETTER(SV_SpeedY, b.SetLinearVelocity(b.GetLinearVelocity().x, Var_Narrow(ToMetres(d, &w) * StepsPerSecond())))
PHY_BODY_SETTER(SV_AngularDamping, b.SetAngularDamping(Var_Narrow(d)))
PHY_BODY_SETTER(SV_LinearDamping, b.SetLinearDamping(Var_Narrow(d)))
// The flags take the number unrounded: 0.5 clears, 0.51 sets.
PHY_BODY_SETTER(SV_Bullet, b.SetBullet(d > 0.5))
PHY_BODY_SETTER(SV_FixedRotation, b.SetFixedRotation(d > 0.5))
PHY_BODY_SETTER(SV_Active, b.SetActive(d > 0.5))

#undef PHY_BODY_SETTER
#undef PHY_WORLD_SETTER

}  // namespace

// The 13 rows with setters come first, followed by the read-only rows. The four contact rows are
// template instances selected by <normal, y>.
void Variable_BuiltIn_InitPhysics() {
    Variable_BuiltIn_Add("phy_rotation", GV_Rotation, SV_Rotation);
    Variable_BuiltIn_Add("phy_position_x", GV_PositionX, SV_PositionX);
    Variable_BuiltIn_Add("phy_position_y", GV_PositionY, SV_PositionY);
    Variable_BuiltIn_Add("phy_angular_velocity", GV_AngularVelocity, SV_AngularVelocity);
    Variable_BuiltIn_Add("phy_linear_velocity_x", GV_LinearVelocityX, SV_LinearVelocityX);
    Variable_BuiltIn_Add("phy_linear_velocity_y", GV_LinearVelocityY, SV_LinearVelocityY);
    Variable_BuiltIn_Add("phy_speed_x", GV_SpeedX, SV_SpeedX);
    Variable_BuiltIn_Add("phy_speed_y", GV_SpeedY, SV_SpeedY);
    Variable_BuiltIn_Add("phy_angular_damping", GV_AngularDamping, SV_AngularDamping);
    Variable_BuiltIn_Add("phy_linear_damping", GV_LinearDamping, SV_LinearDamping);
    Variable_BuiltIn_Add("phy_bullet", GV_Bullet, SV_Bullet);
    Variable_BuiltIn_Add("phy_fixed_rotation", GV_FixedRotation, SV_FixedRotation);
    Variable_BuiltIn_Add("phy_active", GV_Active, SV_Active);
    Variable_BuiltIn_Add("phy_mass", GV_Mass, nullptr);
    Variable_BuiltIn_Add("phy_inertia", GV_Inertia, nullptr);
    Variable_BuiltIn_Add("phy_com_x", GV_ComX, nullptr);
    Variable_BuiltIn_Add("phy_com_y", GV_ComY, nullptr);
    Variable_BuiltIn_Add("phy_speed", GV_Speed, nullptr);
    Variable_BuiltIn_Add("phy_dynamic", GV_Dynamic, nullptr);
    Variable_BuiltIn_Add("phy_kinematic", GV_Kinematic, nullptr);
    Variable_BuiltIn_Add("phy_sleeping", GV_Sleeping, nullptr);
    Variable_BuiltIn_Add("phy_position_xprevious", GV_PreviousX, nullptr);
    Variable_BuiltIn_Add("phy_position_yprevious", GV_PreviousY, nullptr);
    Variable_BuiltIn_Add("phy_collision_points", GV_CollisionPoints, nullptr);
    Variable_BuiltIn_Add("phy_collision_x", GV_Contact<false, false>, nullptr);
    Variable_BuiltIn_Add("phy_collision_y", GV_Contact<false, true>, nullptr);
    Variable_BuiltIn_Add("phy_col_normal_x", GV_Contact<true, false>, nullptr);
    Variable_BuiltIn_Add("phy_col_normal_y", GV_Contact<true, true>, nullptr);
}
