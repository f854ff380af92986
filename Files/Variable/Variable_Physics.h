#pragma once
// The phy_ rows of the instance range (ids 53 to 80).

// Registers phy_rotation ... phy_col_normal_y in their order.
void Variable_BuiltIn_InitPhysics();
