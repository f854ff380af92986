#include "PlayerTest.h"
