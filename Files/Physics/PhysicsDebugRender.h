#pragma once
// Draws a physics world with the runner's 2D primitives, in pixels: the library walks the world and
// calls back here. Colours come in as components 0 .. 1 and become the current drawing colour.
#include <box2d/box2d.h>

class CPhysicsWorld;

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : world_(world) {}
    ~CPhysicsDebugRender() override = default;

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    // Each particle an outline in its own colour (r, g, b bytes from the low byte up).
    void DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32 count);
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    // Points are not part of the runner's debug picture.
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}

private:
    float Scale() const;
    CPhysicsWorld* world_;
};
