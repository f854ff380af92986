/*
 * Start-up, preparation and shut-down hooks of the constant table; preparation answers true.
 */
#include "Code/Code_Constant.h"

void Code_Constant_Init() {}

bool Code_Constant_Prepare() { return true; }

void Code_Constant_Free() {}
