// Drawing a world's particles with a sprite frame, and a body's own debug picture.
#include <algorithm>
#include <cmath>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Physics/Physics_Fixture.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

namespace {

// The frame's entry and page, ready to draw, or false.
bool FrameOf(int32_t sprite, int32_t frame, TexturePageEntry** entry, TexturePage** page, const CSprite** out) {
    // Frame numbers wrap in both directions. With 4 frames, frame -1 gives -1 % 4 = -1, then 3;
    // frame 9 gives 1.
    const CSprite* s = Sprite_Find(sprite);
    if (!s || s->frameCount <= 0) return false;
    int32_t f = frame % s->frameCount;
    if (f < 0) f += s->frameCount;
    TexturePageEntry* e = s->FrameEntry(f);
    if (!e) return false;
    // The entry's page field is narrowed to 16 bits before it is turned into a texture id.
    const int id = GR_Texture_FromPageField(static_cast<uint16_t>(e->texture_page));
    if (!GR_Texture_Exists(id)) return false;
    TexturePage* p = GR_Texture_GetPage(id);
    if (!p || !p->texture) return false;
    // An empty crop would draw nothing and divide nothing; it counts as one texel.
    if (e->width == 0) e->width = 1;
    if (e->height == 0) e->height = 1;
    *entry = e;
    *page = p;
    *out = s;
    return true;
}

bool Selected(const PhysicsParticles& ps, int32_t i, uint32_t mask, int32_t category) {
    // A particle with no flags passes any mask, and category 0 takes every category. Flags 0b0100
    // pass mask 0b0110 but fail mask 0b0010.
    return (ps.flags[i] == 0 || (ps.flags[i] & mask) != 0) && (category == 0 || ps.category[i] == category);
}

uint32_t Argb(uint32_t rgba) {
    // Red is in the low byte of the input and alpha in the top. 0x80332211 becomes 0x80112233.
    const uint32_t r = rgba & 0xFF, g = (rgba >> 8) & 0xFF, b = (rgba >> 16) & 0xFF, a = rgba >> 24;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Two triangles (x0,y0)-(x1,y0)-(x1,y1) and (x1,y1)-(x0,y1)-(x0,y0) from the corners in that order:
// c[0] = (x0,y0), c[1] = (x1,y0), c[2] = (x1,y1), c[3] = (x0,y1).
void Quad(BatchVertex* v, const float* cx, const float* cy, float z, uint32_t colour, float u0, float v0, float u1,
          float v1) {
    // Corner indices for the two triangles named above.
    static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int k = 0; k < 6; ++k) {
        const int c = kOrder[k];
        v[k] = BatchVertex{cx[c], cy[c], z, colour, us[c], vs[c]};
    }
}

}  // namespace

void CPhysicsWorld::DrawParticles(uint32_t mask, int32_t category, int32_t sprite, int32_t frame) {
    TexturePageEntry* e;
    TexturePage* page;
    const CSprite* s;
    if (!FrameOf(sprite, frame, &e, &page, &s)) return;
    const PhysicsParticles& ps = particles;
    int32_t selected = 0;
    // Counting first fixes how many quads each allocation must hold.
    for (int32_t i = 0; i < ps.Count(); ++i) selected += Selected(ps, i, mask, category);
    if (selected == 0) return;
    const float f = pixelsToMetres;
    // The offset moves the crop so that the sprite's origin, not the crop's corner, lands on the
    // particle.
    const float ox = static_cast<float>(e->target_x - s->xorigin), oy = static_cast<float>(e->target_y - s->yorigin);
    const float w = e->width, h = e->height;
    const float u0 = e->x * page->texelWidth, u1 = (e->x + e->width) * page->texelWidth;
    const float v0 = e->y * page->texelHeight, v1 = (e->y + e->height) * page->texelHeight;
    const float z = GR_Draw_GetDepth();
    // Each batch holds only whole quads of six vertices each. If the limit were 600 vertices, a
    // batch would hold 100 particles.
    const int32_t perBatch = static_cast<int32_t>(GR_Draw_MaxBatchVerts / 6);
    int32_t i = 0;
    while (selected > 0) {
        const int32_t n = std::min(selected, perBatch);
        BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, page->texture, n * 6);
        // When an allocation fails, drawing stops; quads already written in earlier batches stay.
        if (!v) return;
        // Only i advances in the loop header, and it carries over between batches, so each batch
        // resumes after the last particle drawn. The exact count from above keeps i inside the
        // store.
        for (int32_t done = 0; done < n; ++i) {
            if (!Selected(ps, i, mask, category)) continue;
            const float x0 = ps.position[i].x / f + ox, y0 = ps.position[i].y / f + oy;
            const float cx[4] = {x0, x0 + w, x0 + w, x0}, cy[4] = {y0, y0, y0 + h, y0 + h};
            Quad(v + 6 * done, cx, cy, z, Argb(ps.colour[i]), u0, v0, u1, v1);
            ++done;
        }
        selected -= n;
    }
}

void CPhysicsWorld::DrawParticlesExt(uint32_t mask, int32_t category, int32_t sprite, int32_t frame, float xscale,
                                     float yscale, float angle, uint32_t colour, float alpha) {
    TexturePageEntry* e;
    TexturePage* page;
    const CSprite* s;
    if (!FrameOf(sprite, frame, &e, &page, &s)) return;
    const PhysicsParticles& ps = particles;
    int32_t selected = 0;
    for (int32_t i = 0; i < ps.Count(); ++i) selected += Selected(ps, i, mask, category);
    if (selected == 0) return;
    const float a255 = alpha * 255.0f;
    // Alpha 0.5 gives 127, 1.2 gives 306 and is held at 255, and a negative value gives 0. NaN
    // fails both tests and also gives 0.
    const uint32_t a = a255 >= 256.0f ? 255u : a255 >= 0.0f ? static_cast<uint32_t>(a255) : 0u;
    // One colour for every particle: the red-low input is reordered as in Argb, with the computed
    // alpha on top.
    const uint32_t argb = (a << 24) | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    // The scaled corners are relative to the particle. A negative scale mirrors the quad about the
    // particle.
    const float mx = (e->target_x - s->xorigin) * xscale, my = (e->target_y - s->yorigin) * yscale;
    const float lx[4] = {mx, mx + e->width * xscale, mx + e->width * xscale, mx};
    const float ly[4] = {my, my, my + e->height * yscale, my + e->height * yscale};
    // Angles under 0.001 radians skip the rotation and only translate.
    const bool turned = std::fabs(angle) >= 0.001f;
    const float c = std::cos(angle), sn = std::sin(angle);
    const float u0 = e->x * page->texelWidth, u1 = (e->x + e->width) * page->texelWidth;
    const float v0 = e->y * page->texelHeight, v1 = (e->y + e->height) * page->texelHeight;
    const float z = GR_Draw_GetDepth();
    const float f = pixelsToMetres;
    // One allocation while it fits the batch; beyond that, batches of whole particles.
    const int32_t perBatch = static_cast<int32_t>(GR_Draw_MaxBatchVerts / 6);
    int32_t i = 0;
    while (selected > 0) {
        const int32_t n = std::min(selected, perBatch);
        BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, page->texture, n * 6);
        if (!v) return;
        for (int32_t done = 0; done < n; ++i) {
            if (!Selected(ps, i, mask, category)) continue;
            const float px = ps.position[i].x / f, py = ps.position[i].y / f;
            float cx[4], cy[4];
            for (int k = 0; k < 4; ++k) {
                // At an angle of pi/2 (c = 0, sn = 1), the corner (w, 0) goes to (px, py - w).
                cx[k] = turned ? px + lx[k] * c + ly[k] * sn : px + lx[k];
                cy[k] = turned ? py - lx[k] * sn + ly[k] * c : py + ly[k];
            }
            Quad(v + 6 * done++, cx, cy, z, argb, u0, v0, u1, v1);
        }
        selected -= n;
    }
}

// ---- a body's own picture ------------------------------------------------------------------------

void CPhysicsObject::DrawDebug(float scale) const {
    // Body positions in library units are multiplied by scale to get drawing coordinates.
    if (!body) return;
    const b2Vec2 at = body->GetPosition();
    const b2Rot rot(body->GetAngle());
    for (const b2Fixture* fx = body->GetFixtureList(); fx; fx = fx->GetNext()) {
        const b2Shape* shape = fx->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            // Around the body's origin, whatever the circle's own offset.
            const float r = shape->m_radius;
            // Only circles and polygons are drawn; edge and chain fixtures draw nothing.
            GR_Draw_Ellipse((at.x - r) * scale, (at.y - r) * scale, (at.x + r) * scale, (at.y + r) * scale, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const b2PolygonShape* poly = static_cast<const b2PolygonShape*>(shape);
            for (int32 i = 0; i < poly->m_count; ++i) {
                const b2Vec2 a = at + b2Mul(rot, poly->m_vertices[i]);
                // The modulo joins the last vertex back to the first and closes the outline.
                const b2Vec2 b = at + b2Mul(rot, poly->m_vertices[(i + 1) % poly->m_count]);
                GR_Draw_Line(a.x * scale, a.y * scale, b.x * scale, b.y * scale);
            }
        }
    }
    for (const b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        const b2Joint* j = edge->joint;
        switch (j->GetType()) {
            case e_revoluteJoint: {
                const b2Vec2 a = scale * j->GetAnchorA();
                // The cross is 2 units each way in drawing coordinates, so its size does not
                // follow scale.
                GR_Draw_Line(a.x - 2, a.y - 2, a.x + 2, a.y + 2);
                GR_Draw_Line(a.x - 2, a.y + 2, a.x + 2, a.y - 2);
                break;
            }
            case e_prismaticJoint: {
                const b2Vec2 a = scale * j->GetAnchorA();
                // The line runs from anchor A to this body's position, whichever body the anchor
                // belongs to.
                GR_Draw_Line(a.x, a.y, at.x * scale, at.y * scale);
                break;
            }
            case e_distanceJoint: {
                const b2Vec2 a = scale * j->GetAnchorA(), b = scale * j->GetAnchorB();
                GR_Draw_Line(a.x, a.y, b.x, b.y);
                break;
            }
            case e_pulleyJoint: {
                b2PulleyJoint* p = static_cast<b2PulleyJoint*>(const_cast<b2Joint*>(j));
                // The rope drawn is the one on this body's side. The bar between the two ground
                // anchors is drawn for each of the pulley's bodies whose picture is drawn.
                const bool isA = p->GetBodyA() == body;
                const b2Vec2 a = scale * (isA ? p->GetAnchorA() : p->GetAnchorB());
                const b2Vec2 g = scale * (isA ? p->GetGroundAnchorA() : p->GetGroundAnchorB());
                const b2Vec2 ga = scale * p->GetGroundAnchorA(), gb = scale * p->GetGroundAnchorB();
                GR_Draw_Line(a.x, a.y, g.x, g.y);
                GR_Draw_Line(ga.x, ga.y, gb.x, gb.y);
                break;
            }
            default:
                break;
        }
    }
}
