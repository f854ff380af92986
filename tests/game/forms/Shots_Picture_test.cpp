// Pictures on the offscreen OpenGL device, kept for a person to judge: a fireball at the top of
// its bounce and one bursting at a wall. Coarse check: the ball's picture shows inside its 8 x 8
// box where the same spot shows the backdrop once the balls are gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameRig.h"
#include "game/GameShot.h"
#include "Object/Instance.h"
#include "kit/Kit.h"
#include "mechanisms/TestCreator.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

// The back buffer, opaque, kept under `name`.
std::vector<uint32_t> Shot(const std::string& name, int* width) {
    gameshot::Shot shot = gameshot::Keep(ZK_FORMS_ARTEFACTS, name);
    *width = shot.w;
    return std::move(shot.px);
}

TEST(ShotsPicture, AFireballAtTheTopOfItsBounceAndOneBurstingAtAWall) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    gamerig::LevelSection s;
    std::string wall(24, ' ');
    wall[20] = '#';
    s.rows = {"", "", "", "", "", "", "", "", "", wall, wall, wall, std::string(24, '#'), std::string(24, '#')};
    s.legend = {{'#', "TILES=8,1"}};
    CInstance* ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    rig.Step(100);   // past the intro card
    CInstance* creator = rig.Create(R::obj_test_creator, 0, 0);
    const auto thrown = [&](double x, double hspeed) {
        testcreator::Arm(creator, {R::obj_fireball, x, 180, [&, hspeed](CInstance* i) { rig.Set(i, "hspeed", kit::Value(hspeed)); }});
        rig.Set(creator, "alarm", kit::Value(1), 0);
        rig.Step();
        return testcreator::Made(creator);
    };
    CInstance* bouncing = thrown(120, 0);
    ASSERT_NE(bouncing, nullptr);
    // The bounce's top: the first step whose fall has begun, stepped back to the one before.
    while (rig.Get(bouncing, "vspeed").Real() < 0) rig.Step();
    const double bx = rig.Get(bouncing, "x").Real(), by = rig.Get(bouncing, "y").Real();
    int w = 0;
    const std::vector<uint32_t> top = Shot("fireball_bounce_top.png", &w);
    ASSERT_FALSE(top.empty());

    // A second ball rolling into the wall at x 320, shown in its burst step.
    CInstance* rolling = thrown(290, 3);
    const std::vector<CInstance*> none;
    int guard = 0;
    while (rig.Instances(R::obj_fireball).size() == 2 && ++guard < 30) rig.Step();
    ASSERT_EQ(rig.Instances(R::obj_smoke).size(), 1u) << "burst at the wall";
    ASSERT_NE(rig.Instances(R::obj_fireball)[0], rolling);
    const std::vector<uint32_t> burst = Shot("fireball_burst_at_wall.png", &w);
    ASSERT_EQ(burst.size(), top.size());

    // The first ball bursts too, and its puff plays out: the backdrop alone.
    kit::EventUser(bouncing, bouncing, 0);
    rig.Step(40);
    ASSERT_TRUE(rig.Instances(R::obj_fireball).empty() && rig.Instances(R::obj_smoke).empty());
    const std::vector<uint32_t> backdrop = Shot("fireball_backdrop.png", &w);
    ASSERT_EQ(backdrop.size(), top.size());

    const int h = static_cast<int>(top.size()) / w;
    const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
    const double sx = w / 384.0, sy = h / 216.0;
    const auto at = [&](const std::vector<uint32_t>& shot, double rx, double ry) {
        return shot[static_cast<size_t>((ry - vy) * sy) * w + static_cast<size_t>((rx - vx) * sx)];
    };
    // The ball's box is x - 4 .. x + 3, y + 4 .. y + 11; most of its pixels differ from the backdrop.
    int differs = 0;
    for (int dy = 4; dy <= 11; ++dy)
        for (int dx = -4; dx <= 3; ++dx) differs += at(top, bx + dx + 0.5, by + dy + 0.5) != at(backdrop, bx + dx + 0.5, by + dy + 0.5);
    EXPECT_GT(differs, 48) << "of 64 pixels";
}

}  // namespace
