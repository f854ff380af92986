// The phy_ instance variables. Bodies are not reachable from here yet: every read gives undefined and
// every write ends the game with the error for what is missing, the room's world tested first where
// the write needs one.
#include "Code/Code_Variable.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_Error.h"
#include "Variable/Variable_Physics.h"
#include "Variable/Variable_Support.h"

namespace {

bool GV_PhysicsUndefined(CInstance*, int, RValue* result) {
    Var_ResultUndefined(result);
    return true;
}

bool GV_PhyCollisionPoints(CInstance*, int, RValue* result) {
    // No contact is current outside a physics collision event.
    Var_ResultReal(result, 0);
    return true;
}

bool NoBody(CInstance* self) {
    const char* name = self ? Object_GetName(self->object_index) : nullptr;
    ZKError("Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
            name ? name : "<undefined>");
    return false;
}

bool SV_PhysicsBody(CInstance* self, int, RValue*) { return NoBody(self); }

bool SV_PhysicsWorldAndBody(CInstance* self, int, RValue*) {
    if (g_RunRoom == nullptr || g_RunRoom->physicsWorldObject == nullptr) {
        ZKError("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    return NoBody(self);
}

}  // namespace

void Variable_BuiltIn_InitPhysics() {
    TGetVarRoutine u = GV_PhysicsUndefined;
    Variable_BuiltIn_Add("phy_rotation", u, SV_PhysicsBody);
    Variable_BuiltIn_Add("phy_position_x", u, SV_PhysicsWorldAndBody);
    Variable_BuiltIn_Add("phy_position_y", u, SV_PhysicsWorldAndBody);
    Variable_BuiltIn_Add("phy_angular_velocity", u, SV_PhysicsBody);
    Variable_BuiltIn_Add("phy_linear_velocity_x", u, SV_PhysicsWorldAndBody);
    Variable_BuiltIn_Add("phy_linear_velocity_y", u, SV_PhysicsWorldAndBody);
    Variable_BuiltIn_Add("phy_speed_x", u, SV_PhysicsWorldAndBody);
    Variable_BuiltIn_Add("phy_speed_y", u, SV_PhysicsWorldAndBody);
    Variable_BuiltIn_Add("phy_angular_damping", u, SV_PhysicsBody);
    Variable_BuiltIn_Add("phy_linear_damping", u, SV_PhysicsBody);
    Variable_BuiltIn_Add("phy_bullet", u, SV_PhysicsBody);
    Variable_BuiltIn_Add("phy_fixed_rotation", u, SV_PhysicsBody);
    Variable_BuiltIn_Add("phy_active", u, SV_PhysicsBody);
    Variable_BuiltIn_Add("phy_mass", u, nullptr);
    Variable_BuiltIn_Add("phy_inertia", u, nullptr);
    Variable_BuiltIn_Add("phy_com_x", u, nullptr);
    Variable_BuiltIn_Add("phy_com_y", u, nullptr);
    Variable_BuiltIn_Add("phy_speed", u, nullptr);
    Variable_BuiltIn_Add("phy_dynamic", u, nullptr);
    Variable_BuiltIn_Add("phy_kinematic", u, nullptr);
    Variable_BuiltIn_Add("phy_sleeping", u, nullptr);
    Variable_BuiltIn_Add("phy_position_xprevious", u, nullptr);
    Variable_BuiltIn_Add("phy_position_yprevious", u, nullptr);
    Variable_BuiltIn_Add("phy_collision_points", GV_PhyCollisionPoints, nullptr);
    Variable_BuiltIn_Add("phy_collision_x", u, nullptr);
    Variable_BuiltIn_Add("phy_collision_y", u, nullptr);
    Variable_BuiltIn_Add("phy_col_normal_x", u, nullptr);
    Variable_BuiltIn_Add("phy_col_normal_y", u, nullptr);
}
