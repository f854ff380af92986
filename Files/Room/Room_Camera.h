#pragma once
// Cameras. This is the manager's first form: cameras are counted and numbered, nothing more.

// Frees every camera; numbering starts again at 0 and there is no default camera.
void Camera_FreeAll();
// Makes a camera and answers its id.
int Camera_Create();
int Camera_Count();

// The camera views use when the room names none; -1 when there is none.
extern int g_DefaultCameraId;
