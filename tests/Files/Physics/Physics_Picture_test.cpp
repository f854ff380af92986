// A physics scene on the offscreen OpenGL device, kept as a picture for a person to judge: a static
// floor, a box hanging from a revolute joint and a particle group drawn with a sprite, the world's
// debug picture (shapes, joints, centres) over it, after 60 steps.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Physics/Physics_Fixture.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

namespace {

constexpr int W = 160, H = 120;

void KeepPicture(const std::string& name, const std::vector<uint32_t>& argb) {
    std::filesystem::create_directories(ZK_PHYSICS_ARTEFACTS);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = W;
    image.height = H;
    image.format = PNG_FORMAT_BGRA;   // ARGB words in memory on a little-endian machine
    const std::string path = std::string(ZK_PHYSICS_ARTEFACTS) + "/" + name;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, argb.data(), 0, nullptr)) << path;
}

TEST(PhysicsPicture, AFloorAHangingBoxAndParticlesUnderTheDebugPicture) {
    rig::EngineRig r;
    ASSERT_TRUE(r.Open(W, H));
    CPhysicsWorld world(0.1f, 60);
    b2World* lib = world.world;
    // The floor: 14 x 1 m, its top face at 10.5 m (105 px).
    b2BodyDef floorDef;
    floorDef.position.Set(8.0f, 11.0f);
    b2PolygonShape floorShape;
    floorShape.SetAsBox(7.0f, 0.5f);
    lib->CreateBody(&floorDef)->CreateFixture(&floorShape, 0.0f);
    // A 1 m box on a revolute joint at (3, 2) m.
    b2BodyDef pivotDef;
    pivotDef.position.Set(3.0f, 2.0f);
    b2Body* pivot = lib->CreateBody(&pivotDef);
    b2BodyDef boxDef;
    boxDef.type = b2_dynamicBody;
    boxDef.position.Set(5.0f, 2.0f);
    b2Body* box = lib->CreateBody(&boxDef);
    b2PolygonShape boxShape;
    boxShape.SetAsBox(0.5f, 0.5f);
    box->CreateFixture(&boxShape, 1.0f);
    b2RevoluteJointDef joint;
    joint.Initialize(pivot, box, b2Vec2(3.0f, 2.0f));
    lib->CreateJoint(&joint);
    // A group of particles in blue, 2 m above the floor.
    PhysicsParticles& ps = world.particles;
    ps.radius = 0.15f;
    ps.def.position.Set(10.0f, 6.0f);
    ps.def.colour = 0xFFFF0000u;
    ps.def.shape = PhysicsParticleGroupDef::BOX;
    ps.def.halfWidth = 2.0f;
    ps.def.halfHeight = 1.0f;
    ASSERT_EQ(ps.EndGroup(), 0);
    for (int s = 0; s < 60; ++s) world.Step(60, false, nullptr);

    // A white 4 x 4 sprite whose origin is its bottom middle, drawn green.
    auto* sprite = new CSprite();
    std::vector<uint32_t> px(16, 0xFFFFFFFFu);
    ASSERT_TRUE(sprite->CreateFromPixels(px.data(), 4, 4, 1, false, false, false, 2, 4, true));
    const int spr = Sprite_AddRecord(sprite);

    ASSERT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(0xFF000000u, 1, 0, 0x7);
    GR_Draw_SetAlpha(1);
    world.DrawParticlesExt(0, 0, spr, 0, 1, 1, 0, 0x00FF00, 1);
    world.DrawDebug(1 | 2 | 4);
    GR_Draw_Flush();
    std::vector<uint32_t> shot = r.Screen(0, 0, W, H);
    GR_D3D_EndFrame(false);
    ASSERT_EQ(shot.size(), static_cast<size_t>(W * H));
    for (uint32_t& p : shot) p |= 0xFF000000u;
    KeepPicture("particles_on_a_floor.png", shot);

    // The floor carries the debug colour of a static body; its first row is the floor line.
    const uint32_t floorColour = 0xFF80E680u;
    int floorLine = -1;
    for (int y = 0; y < H && floorLine < 0; ++y)
        if (shot[static_cast<size_t>(y) * W + 80] == floorColour) floorLine = y;
    ASSERT_GE(floorLine, 100);
    ASSERT_LE(floorLine, 108);
    EXPECT_EQ(shot[static_cast<size_t>(floorLine + 3) * W + 20], floorColour);
    int green = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (shot[static_cast<size_t>(y) * W + x] == 0xFF00FF00u) {
                ++green;
                EXPECT_LT(y, floorLine) << x << "," << y;
            }
    EXPECT_GT(green, 20) << "particles drawn";
    Sprite_Free();
}

}  // namespace
