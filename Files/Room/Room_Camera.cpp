#include "Room/Room_Camera.h"

int g_DefaultCameraId = -1;

namespace {
int g_count = 0;
int g_nextId = 0;
}  // namespace

void Camera_FreeAll() {
    g_count = 0;
    g_nextId = 0;
    g_DefaultCameraId = -1;
}

int Camera_Create() {
    ++g_count;
    return g_nextId++;
}

int Camera_Count() { return g_count; }

int Camera_GetActive() { return -1; }

bool Camera_Is2D(int) { return true; }
