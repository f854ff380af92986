#include "Graphics_API/Graphics_Load.h"

#include "Room/Room_Camera.h"

bool Shader_Load(const DataView&, size_t, size_t) { return true; }

void GR_Camera_CreateDefault() { g_DefaultCameraId = Camera_Create()->id; }
