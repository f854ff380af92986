// The debug picture of a physics world: the library's shapes, joints, centres, boxes and pairs, and
// our particles, as lines, triangles and ellipses of the current drawing colour.
#include "Physics/PhysicsDebugRender.h"

#include "Graphics_API/GR_Draw.h"
#include "Physics/Physics_Fixture.h"

namespace {

void SetColour(const b2Color& c) {
    // Each component is scaled by 256 and cut to its low byte: 0.5 gives 128 and 0.25 gives 64.
    const auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int>(v * 256.0f)) & 0xFF; };
    GR_Draw_SetColour(GR_Colour_MakeRGB(byte(c.r), byte(c.g), byte(c.b)));
}

}  // namespace

float CPhysicsDebugRender::Scale() const { return 1.0f / world_->pixelsToMetres; }

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 n, const b2Color& colour) {
    SetColour(colour);
    const float s = Scale();
    for (int32 i = 0; i < n; ++i) {
        const b2Vec2& a = v[i];
        // Taking (i + 1) % n joins the last vertex back to the first, closing the outline.
        const b2Vec2& b = v[(i + 1) % n];
        GR_Draw_Line(a.x * s, a.y * s, b.x * s, b.y * s);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& colour) {
    if (n < 3) return;
    SetColour(colour);
    const float s = Scale();
    // Filled as a fan from vertex 0: n vertices give n − 2 triangles, so a box draws (0,1,2) and
    // (0,2,3).
    for (int32 k = 1; k + 1 < n; ++k)
        GR_Draw_Triangle(v[0].x * s, v[0].y * s, v[k].x * s, v[k].y * s, v[k + 1].x * s, v[k + 1].y * s, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float r, const b2Color& colour) {
    SetColour(colour);
    const float s = Scale();
    // The circle is drawn as the ellipse in its bounding box. true asks for an outline;
    // DrawSolidCircle passes false and ignores the axis.
    GR_Draw_Ellipse((c.x - r) * s, (c.y - r) * s, (c.x + r) * s, (c.y + r) * s, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float r, const b2Vec2&, const b2Color& colour) {
    SetColour(colour);
    const float s = Scale();
    GR_Draw_Ellipse((c.x - r) * s, (c.y - r) * s, (c.x + r) * s, (c.y + r) * s, false);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* c, float r, const uint32_t* colours, int32 n) {
    const float s = Scale();
    for (int32 i = 0; i < n; ++i) {
        const uint32_t k = colours[i];
        // Particle colours are packed with red in the low byte, unlike the 0 .. 1 components of
        // the library's colours.
        GR_Draw_SetColour(GR_Colour_MakeRGB(k & 0xFF, (k >> 8) & 0xFF, (k >> 16) & 0xFF));
        GR_Draw_Ellipse((c[i].x - r) * s, (c[i].y - r) * s, (c[i].x + r) * s, (c[i].y + r) * s, true);
    }
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& a, const b2Vec2& b, const b2Color& colour) {
    SetColour(colour);
    const float s = Scale();
    GR_Draw_Line(a.x * s, a.y * s, b.x * s, b.y * s);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
    const float s = Scale();
    const b2Vec2 p = xf.p;
    // The body's axes are drawn as 0.4-metre lines from its origin, x in colour 255 and y in
    // 0xFF0000.
    const b2Vec2 x = p + 0.4f * xf.q.GetXAxis();
    const b2Vec2 y = p + 0.4f * xf.q.GetYAxis();
    GR_Draw_SetColour(255);
    GR_Draw_Line(p.x * s, p.y * s, x.x * s, x.y * s);
    GR_Draw_SetColour(0xFF0000);
    GR_Draw_Line(p.x * s, p.y * s, y.x * s, y.y * s);
}
