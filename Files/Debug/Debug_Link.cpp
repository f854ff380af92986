#include "Debug/Debug_Link.h"

bool Debug_IsConnected() { return false; }

void Debug_SendOutput(const char*) {}

void Debug_SendError(const char*) {}

void Debug_WaitWhilePaused() {}

void Debug_AddTag(int, const char*) {}
