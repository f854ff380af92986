#pragma once
// The locks and threads moved to Platform/Thread.h, beside the memory manager whose pools take them;
// this path stays for code written against it.
#include "Platform/Thread.h"
