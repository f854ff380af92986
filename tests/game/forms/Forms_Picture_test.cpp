// Pictures on the OpenGL device, kept in artefacts/ for a person: an item rising out of a block
// (steps 1, 16 and 32 of its way out) and the leaf at four points of its sway. A coarse check on
// each: the item's picture shows where its box is, against the same scene without it.

#include "EnemyKit.h"
#include "game/GameShot.h"
#include "level_runtime/ParentsTest.h"

namespace ZK_UNITY_ID {

constexpr double kViewW = 384, kViewH = 216;

class FormsPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        gamerig::LevelSection s;
        s.rows = std::vector<std::string>(10, "");
        s.rows[6] = "            Q";
        s.rows.push_back("  V");
        s.rows.push_back(std::string(24, '#'));
        s.rows.push_back(std::string(24, '#'));
        s.rows.push_back(std::string(24, '#'));
        s.legend = {{'#', parentstest::kSolid}, {'V', "OBJECTS=VORLO"}, {'Q', "OBJECTS=QUESTION BLOCK"}};
        ctrl = rig.StartLevel(gamerig::LevelText({s}));
        ASSERT_NE(ctrl, nullptr);
        rig.LiftStartBarrier(ctrl);
        for (CInstance* card : rig.Instances(R::obj_vorlostart)) Kill(card);
        for (CInstance* b : rig.Instances(R::obj_block)) rig.Set(b, "image_speed", kit::Value(0));
        rig.Step(2);
    }
    void Kill(CInstance* i) {
        CInstance* self = i;
        CInstance* other = i;
        kit::With(self, other, static_cast<int>(rig.Get(i, "id").Real()), [&] { kit::Call(B::instance_destroy, self, other); });
    }

    // The back buffer as 0xAARRGGBB rows, saved as `name`.
    std::vector<uint32_t> Shot(const std::string& name) {
        gameshot::Shot shot = gameshot::Keep(ZK_FORMS_ARTEFACTS, name);
        w = shot.w;
        h = shot.h;
        return std::move(shot.px);
    }
    // How many screen pixels of the room rectangle [l, r) x [t, b) differ between two shots.
    int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, double l, double t, double r, double bottom) const {
        const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
        const double sx = w / kViewW, sy = h / kViewH;
        int n = 0;
        for (double y = t; y < bottom; ++y)
            for (double x = l; x < r; ++x) {
                const size_t at = static_cast<size_t>((y - vy + 0.5) * sy) * w + static_cast<size_t>((x - vx + 0.5) * sx);
                n += at < a.size() && a[at] != b[at];
            }
        return n;
    }

    gamerig::GameRig rig{enemykit::OpenGlOptions()};
    CInstance* ctrl = nullptr;
    int w = 0, h = 0;
};

// The sprout is drawn behind its block: only the part already out shows, and it shows at once.
TEST_F(FormsPictureTest, AnItemRisesOutOfItsBlock) {
    const std::vector<CInstance*> blocks = rig.Instances(R::obj_block);
    ASSERT_EQ(blocks.size(), 1u);
    const double bx = rig.Num(blocks[0], "x"), by = rig.Num(blocks[0], "y");
    const std::vector<uint32_t> before = Shot("item_rising_0.png");
    ASSERT_FALSE(before.empty());
    CInstance* sprout = rig.Create(R::obj_powerupsprout, bx, by);
    rig.Set(sprout, "sprite_index", kit::Value(R::spr_fireflower));
    int done = 0;
    for (int step : {1, 16, 32}) {
        rig.Step(step - done);
        done = step;
        const std::vector<uint32_t> shot = Shot("item_rising_" + std::to_string(step) + ".png");
        ASSERT_FALSE(shot.empty());
        const double out = step == 32 ? 16 : 0.5 * step;   // the last step makes the item itself
        if (out >= 1) { EXPECT_GT(Changed(before, shot, bx + 2, by - out + 0.5, bx + 14, by - 0.5), 0) << "the part out, step " << step; }
        EXPECT_EQ(Changed(before, shot, bx, by - 32, bx + 16, by - out - 1), 0) << "nothing above it yet, step " << step;
        EXPECT_EQ(Changed(before, shot, bx + 1, by + 1, bx + 15, by + 15), 0) << "the block hides the rest, step " << step;
    }
    EXPECT_EQ(rig.Instances(R::obj_fireflower).size(), 1u);
}

// The leaf shows inside its box wherever its sway has taken it.
TEST_F(FormsPictureTest, TheLeafSwaysDown) {
    const std::vector<uint32_t> before = Shot("leaf_0.png");
    ASSERT_FALSE(before.empty());
    CInstance* leaf = rig.Create(R::obj_leaf, 200, 160);
    rig.Step(16);
    for (int k = 1; k <= 4; ++k) {
        rig.Step(25);
        const std::vector<uint32_t> shot = Shot("leaf_" + std::to_string(k) + ".png");
        ASSERT_FALSE(shot.empty());
        const double l = rig.Num(leaf, "bbox_left"), t = rig.Num(leaf, "bbox_top"), r = rig.Num(leaf, "bbox_right"), b = rig.Num(leaf, "bbox_bottom");
        EXPECT_GT(Changed(before, shot, l, t, r + 1, b + 1), 16) << "point " << k;
        EXPECT_EQ(Changed(before, shot, l - 40, t, l - 8, b + 1), 0) << "nothing left of it, point " << k;
    }
}

}  // namespace
