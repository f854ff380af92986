#pragma once
// The transform store every draw goes through (view, projection, world and the products of them),
// the half-pixel alignment of stored projections, the 4 × 4 matrix helpers, and the 3D mode switch.
// Matrices are 16 floats in rows; points are row vectors (p × M), the translation is in row 4.

enum : int {
    GR_MATRIX_VIEW = 0,
    GR_MATRIX_PROJECTION = 1,
    GR_MATRIX_WORLD = 2,
    GR_MATRIX_WORLD_VIEW = 3,
    GR_MATRIX_WORLD_VIEW_PROJECTION = 4,
};

// Stores matrix 0-2 (nothing without a device), shifting a projection by half a pixel while the
// half-pixel flag is on, and derives matrices 3 and 4.
void GR_Matrix_Set(int index, const float m[16]);
void GR_Matrix_Get(int index, float out[16]);
void GR_Matrix_SetHalfPixel(bool on);
bool GR_Matrix_HalfPixel();

void GR_Matrix_Identity(float out[16]);
void GR_Matrix_Multiply(float out[16], const float a[16], const float b[16]);
bool GR_Matrix_Invert(float m[16]);
void GR_Matrix_BuildLookAt(float out[16], const float eye[3], const float target[3], const float up[3]);
void GR_Matrix_BuildOrtho(float out[16], float width, float height, float zNear, float zFar);
void GR_Matrix_BuildPerspective(float out[16], float width, float height, float zNear, float zFar);

// 3D mode (d3d_start / d3d_end); perspective and hidden-surface removal follow it.
void GR_3D_Enable(bool on);
bool GR_3D_IsEnabled();

void GR_Matrix_Init();
