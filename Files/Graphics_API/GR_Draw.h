#pragma once
// Drawing primitives: the current colour and alpha, clears, points, lines, thick lines, triangles,
// rectangles, circles and ellipses, rounded rectangles, arrows, buttons, health bars and the
// script-built primitive. Shapes go into the batch with the white page as their texture.
#include <cstdint>

// The primitive offset added to the points of most shapes.
constexpr float GR_PRIM_OFFSET = 1.0f;
constexpr int GR_PRIM_MAX_VERTICES = 1001;

// Colour state. The colour word is ARGB; its alpha byte is the current alpha.
uint32_t GR_Colour_MakeRGB(uint32_t r, uint32_t g, uint32_t b);
void GR_Draw_SetColour(uint32_t bgr);
void GR_Draw_SetAlpha(float alpha);
uint32_t GR_Draw_GetColour();
float GR_Draw_GetAlpha();
uint32_t GR_Draw_GetColourWord();
void GR_Draw_SetColourWord(uint32_t argb);
void GR_Draw_Clear(uint32_t bgr);
void GR_Draw_ClearAlpha(uint32_t bgr, float alpha);

void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_EllipseGeneral(float x1, float y1, float x2, float y2, uint32_t centreArgb, uint32_t edgeArgb,
                            bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cx, float cy, bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float cx, float cy, uint32_t centre,
                             uint32_t edge, bool outline);
void GR_Draw_RoundRectGeneral(float x1, float y1, float x2, float y2, float cx, float cy, uint32_t centreArgb,
                              uint32_t edgeArgb, bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int direction, bool showBack, bool showBorder);

// Segments of drawn circles: clamped to 4..64 and rounded down to a multiple of 4; the cosine and
// sine tables are rebuilt. The runner's start-up sets 24.
void GR_Draw_SetCirclePrecision(int n);
int GR_Draw_GetCirclePrecision();

// The script primitive. Begin fails fatally ("Illegal texture supplied.") for a texture that is
// neither -1, a page id nor a registered entry handle; false then.
bool GR_Prim_Begin(int kind, int64_t texture);
void GR_Prim_Vertex(float x, float y);
void GR_Prim_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Prim_VertexTexture(float x, float y, float u, float v);
void GR_Prim_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
// Submits the stored vertices as one batch primitive; they stay until the next begin.
void GR_Prim_End();
int GR_Prim_VertexCount();

void GR_Draw_InitState();
