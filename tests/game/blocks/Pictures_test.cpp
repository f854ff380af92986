// Pictures for a person to judge, on the offscreen OpenGL device: the pipe ride going behind a
// pipe's front tiles, and the door walker behind the opening door at step 30. Coarse check: where
// the tiles cover the ride, the picture shows the tile as it shows it in the same spot of a cell
// that nothing covers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameRig.h"
#include "game/GameShot.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ZK_UNITY_ID {

// The back buffer, opaque, kept as a picture under `name`.
std::vector<uint32_t> Shot(const std::string& name, int* width) {
    gameshot::Shot shot = gameshot::Keep(ZK_BLOCKS_ARTEFACTS, name);
    *width = shot.w;
    return std::move(shot.px);
}

TEST(PassagePictures, TheRideGoesBehindThePipesTilesAndTheWalkerBehindTheDoor) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    gamerig::LevelSection s;
    s.rows.assign(12, "");
    s.rows[6] = "          ######";
    s.rows[7] = "          ######";
    s.rows.push_back(std::string(24, '#'));
    s.rows.push_back(std::string(24, '#'));
    s.legend = {{'#', "TILES=8,1"}};
    CInstance* ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "x", kit::Value(-200));
    rig.Step(100);   // past the intro card
    for (CInstance* p : rig.Instances(R::obj_vorlo)) {
        CInstance* self = p;
        CInstance* other = p;
        kit::With(self, other, static_cast<int>(rig.Get(p, "id").Real()), [&] { kit::Call(B::instance_destroy, self, other); });
    }
    CInstance* ride = rig.Create(R::obj_warpvorlo, 150, 96);
    rig.Step();
    ASSERT_EQ(rig.Get(ride, "visible").Real(), 1);
    int w = 0;
    std::vector<uint32_t> shot = Shot("ride_behind_pipe.png", &w);
    ASSERT_FALSE(shot.empty());
    const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
    const double scale = w / 384.0;
    const auto at = [&](double rx, double ry) {
        return shot[static_cast<size_t>((ry - vy) * scale) * w + static_cast<size_t>((rx - vx) * scale)];
    };
    // The ride's box reaches x 166: the pipe's first column shows its tile, as the third one does.
    ASSERT_GE(rig.Get(ride, "bbox_right").Real(), 165);
    for (double y : {100.0, 110.0, 120.0}) EXPECT_EQ(at(163, y), at(163 + 32, y)) << "y " << y;

    CInstance* door = rig.Create(R::obj_door, 64, 176);
    CInstance* walker = rig.Create(R::obj_doorvorlo, 72, 160);
    rig.Set(door, "image_speed", kit::Value(0.15));
    rig.Step(30);
    EXPECT_EQ(rig.Get(walker, "depth").Real(), 3);
    EXPECT_FALSE(Shot("walker_behind_door_step_30.png", &w).empty());
}

}  // namespace
