// Pictures for a person to judge, on the offscreen OpenGL device: a waterfall column beside a lone
// piece, a lava slope beside lava, and a grown beanstalk's vines. Coarse check: at each piece's place
// the picture changes when the piece is hidden, and cells of one look show one colour, another than
// the other look's.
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
    gameshot::Shot shot = gameshot::Keep(ZK_MECHANISMS_ARTEFACTS, name);
    *width = shot.w;
    return std::move(shot.px);
}

TEST(MechanismPictures, WaterfallLavaAndAGrownBeanstalk) {
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    gamerig::LevelSection s;
    s.rows.assign(14, "");
    s.rows[2] = "   f  f";
    s.rows[3] = "   f";
    s.rows[4] = "   f";
    s.rows[6] = "         /";
    s.rows[7] = "           L";
    s.rows[11] = "                      P";
    s.rows[13] = std::string(12, '#') + " " + std::string(11, '#');
    s.legend = {{'#', "TILES=8,1"}, {'f', "OBJECTS=WATERFALL"}, {'/', "OBJECTS=LAVA RIGHT SLOPE"},
                {'L', "OBJECTS=LAVA"}, {'P', "OBJECTS=VORLO"}};
    CInstance* ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    // The beanstalk from the floor's gap at column 12 to past the top.
    rig.Create(R::obj_beanstalk, 192, 224);
    for (int k = 0; k < 300 && !rig.Instances(R::obj_beanstalk).empty(); ++k) rig.Step();
    ASSERT_TRUE(rig.Instances(R::obj_beanstalk).empty());
    ASSERT_EQ(rig.Instances(R::obj_vine).size(), 14u);
    rig.Step();
    int w = 0;
    const std::vector<uint32_t> shown = Shot("terrain_pieces.png", &w);
    ASSERT_FALSE(shown.empty());
    for (int o : {R::obj_wfalltop, R::obj_lava, R::obj_lava_r, R::obj_vine})
        for (CInstance* i : rig.Instances(o)) rig.Set(i, "visible", kit::Value(0));
    rig.Step();
    const std::vector<uint32_t> hidden = Shot("terrain_pieces_hidden.png", &w);
    ASSERT_EQ(hidden.size(), shown.size());

    const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
    const double scale = w / 384.0;
    const auto at = [&](const std::vector<uint32_t>& shot, double rx, double ry) {
        return shot[static_cast<size_t>((ry - vy) * scale) * w + static_cast<size_t>((rx - vx) * scale)];
    };
    // A cell's picture on the screen: `size` room pixels square from (rx, ry).
    const auto cell = [&](const std::vector<uint32_t>& shot, double rx, double ry, int size) {
        std::vector<uint32_t> px;
        for (int y = 0; y < size * scale; ++y)
            for (int x = 0; x < size * scale; ++x)
                px.push_back(shot[static_cast<size_t>((ry - vy) * scale + y) * w + static_cast<size_t>((rx - vx) * scale + x)]);
        return px;
    };
    // A point of each cell inside its picture.
    struct Point {
        const char* what;
        double x, y;
    };
    const Point crest[] = {{"column's top", 62, 46}, {"lone piece", 110, 46}};
    const Point falling[] = {{"column's middle", 62, 62}, {"column's bottom", 62, 78}};
    for (const Point* set : {crest, falling})
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(set[k].what);
            EXPECT_NE(at(shown, set[k].x, set[k].y), at(hidden, set[k].x, set[k].y));
            EXPECT_EQ(at(shown, set[k].x, set[k].y), at(shown, set[0].x, set[0].y));
        }
    EXPECT_NE(cell(shown, 48, 32, 16), cell(shown, 48, 48, 16)) << "two looks";
    // The slope's triangle, the lower half of its picture, and the plain lava beside it.
    const Point lava[] = {{"inside the triangle", 144 + 28, 96 + 13}, {"below the triangle", 144 + 20, 96 + 26},
                          {"plain lava", 176 + 13, 112 + 13}};
    for (const Point& p : lava) {
        SCOPED_TRACE(p.what);
        EXPECT_NE(at(shown, p.x, p.y), at(hidden, p.x, p.y));
    }
    EXPECT_NE(cell(shown, 144 + 16, 96 + 16, 16), cell(shown, 176, 112, 16)) << "the slope's look and the lava's";
    // Down the stalk's own column.
    for (double y = 16; y < 208; y += 16) {
        SCOPED_TRACE(y);
        EXPECT_NE(at(shown, 200, y + 13), at(hidden, 200, y + 13));
        EXPECT_EQ(at(shown, 200, y + 13), at(shown, 200, 29)) << "one vine colour";
    }
}

}  // namespace
