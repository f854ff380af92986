#pragma once
// The 3D primitive builder: one primitive under construction (at most 1000 vertices of 36 bytes),
// built vertex by vertex and handed on to the batch, or to the current recording while a model
// replays; and the six shapes, tessellated into primitives of the same builder.
//
// Colours carry a mark in their lowest bit: a vertex that takes the draw colour has it cleared, one
// with its own colour has it set, so a recording can recolour exactly the draw-colour vertices.
#include <cstdint>

#include "Graphics_API/GraphicsRecorder.h"

constexpr int GR_PRIM3D_MAX_VERTICES = 1000;

// Starts a primitive. The texture is a live page id, a live texture page entry handle (whose page's
// size maps the coordinates onto the entry) or -1; anything else, forged or stale, is no texture.
void GR_Prim3D_Begin(int kind, int64_t texture);
void GR_Prim3D_Vertex(float x, float y, float z);
void GR_Prim3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha);
void GR_Prim3D_VertexTexture(float x, float y, float z, float u, float v);
void GR_Prim3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void GR_Prim3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_Prim3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                                  float alpha);
void GR_Prim3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_Prim3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                         uint32_t colour, float alpha);
// Emits the full primitive and restarts it with what continues it (a strip keeps its winding).
void GR_Prim3D_Continue();
// Emits the primitive (kinds 1-6 only). The count stays: a second end emits it again.
void GR_Prim3D_End();
// Writes a vertex with the draw colour at the cursor (the block's faces).
void GR_Prim3D_PutBlockVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v);
int GR_Prim3D_Count();
int GR_Prim3D_MaxVertices(int kind);

// Shapes: the batch is drawn, texture repeat forced on, the shape built with the draw colour, drawn,
// and the repeat setting restored. Steps are held to 3..128.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                     float vrepeat);
void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                        float vrepeat, bool closed, int steps);
void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                    float vrepeat, bool closed, int steps);
void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                         float vrepeat, int steps);
// A wall or floor of length 0 draws nothing and leaves the repeat setting alone.
void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                    float vrepeat);
void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                     float vrepeat);
