// The game controller's display in the rig: window and GUI size per filter, the filtered present
// and its guard, the fade overlay, and the Draw event's notice and frame-rate line.
#include <gtest/gtest.h>

#include "ShellRig.h"
