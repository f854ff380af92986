#include "level_runtime/ParentsTest.h"
