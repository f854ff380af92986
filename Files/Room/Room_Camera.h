#pragma once
// Cameras. This is the manager's first form: cameras are counted and numbered, nothing more.

// Frees every camera; numbering starts again at 0 and there is no default camera.
void Camera_FreeAll();
// Makes a camera and answers its id.
int Camera_Create();
int Camera_Count();

// The camera views use when the room names none; -1 when there is none.
extern int g_DefaultCameraId;

// The camera drawing now, -1 for none (no camera draws in this first form).
int Camera_GetActive();
// Whether a camera projects in 2D (every camera does in this first form).
bool Camera_Is2D(int id);
