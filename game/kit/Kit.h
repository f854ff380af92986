#pragma once
// The game code kit: what compiled handlers and scripts need of the engine, one header per family.
#include "kit/Kit_Calls.h"
#include "kit/Kit_Common.h"
#include "kit/Kit_Events.h"
#include "kit/Kit_Value.h"
#include "kit/Kit_Variables.h"
#include "kit/Kit_With.h"
