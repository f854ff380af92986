// The hazards on the offscreen OpenGL device, kept as pictures among the artefacts: a large fire bar
// and a disc with its faded trail 40 steps after the build, whose bar's fire pixels lie along one
// radius; the flying platform with its rider and a thrower in its pose, drawn over its own columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "GameArt.h"
#include "GameShot.h"
#include "HazardKit.h"

namespace {

int Distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// The most common opaque colour of a sprite frame's art.
uint32_t MainColour(int sprite, int frame) {
    const gameart::Art art = gameart::SpriteArt(gameart::DataFile(), sprite, frame);
    std::map<uint32_t, int> counts;
    for (uint32_t p : art.pixels)
        if (p >> 24 == 0xFF) ++counts[p];
    uint32_t best = 0;
    int most = 0;
    for (const auto& [c, n] : counts)
        if (n > most) most = n, best = c;
    return best;
}

// The map built on the OpenGL device with the player kept still and the view at the room's corner,
// then `steps` steps; false when the section did not build.
bool Scene(gamerig::GameRig& rig, const std::vector<std::string>& rows, int steps) {
    if (!rig.Start() || !enemykit::BuildSection(rig, rows, hazardkit::Cells())) return false;
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", 1);
    enemykit::PlaceView(rig, 0, 0);
    rig.Step(steps);
    return true;
}

gamerig::Options OpenGl() {
    gamerig::Options o = enemykit::RigOptions();
    o.opengl = true;
    return o;
}

TEST(HazardPictureTest, LargeFireBarIsOneStraightRadius) {
    gamerig::GameRig rig(OpenGl());
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[6][6] = '2';
    rows[8][17] = 'D';
    rows[11][22] = 'P';
    ASSERT_TRUE(Scene(rig, rows, 40));
    ASSERT_EQ(rig.Instances(R::obj_spindral_path).size(), 1u);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "firebar_and_disc.png");
    ASSERT_EQ(shot.w, 384);

    // The balls' art centres (8 px under each ball's y) lie on the line from the bar's centre
    // (104, 104); every fire pixel left of the disc's half lies within a ball's half-diagonal of it (the view's
    // labels and the disc lie outside the bar's circle).
    const uint32_t fire = MainColour(R::spr_fireball, 0);
    CInstance* bar = rig.Instances(R::obj_firebar_large).at(0);
    const double cx = bar->x, cy = bar->y + 8;
    double far = 0;
    std::vector<std::pair<int, int>> pixels;
    for (int y = 0; y < shot.h; ++y)
        for (int x = 0; x < 190; ++x)
            if (std::hypot(x - cx, y - cy) <= 92 && Distance(shot.px[static_cast<size_t>(y) * shot.w + x], fire) <= 2) {
                pixels.push_back({x, y});
                far = std::max(far, std::hypot(x - cx, y - cy));
            }
    ASSERT_GT(pixels.size(), 100u) << "the balls are drawn";
    EXPECT_GT(far, 70) << "out to the tenth ball";
    // The outer ball's art centre gives the radius.
    CInstance* outer = nullptr;
    for (CInstance* b : rig.Instances(R::obj_firebarball))
        if (!outer || std::hypot(b->x - bar->x, b->y - bar->y) > std::hypot(outer->x - bar->x, outer->y - bar->y)) outer = b;
    ASSERT_NE(outer, nullptr);
    const double outerX = outer->x, outerY = outer->y + 8;
    const double dx = outerX - cx, dy = outerY - cy, len = std::hypot(dx, dy);
    int off = 0;
    std::string where;
    for (const auto& [x, y] : pixels)
        if (std::fabs(dx * (y - cy) - dy * (x - cx)) / len > 12 && ++off < 6) where += " " + std::to_string(x) + "," + std::to_string(y);
    EXPECT_EQ(off, 0) << "fire pixels off the radius:" << where << " outer " << outerX << "," << outerY;
}

TEST(HazardPictureTest, PlatformWithRiderAndAThrowerInItsPose) {
    gamerig::GameRig rig(OpenGl());
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[5][3] = 'Y';
    rows[11][16] = 'H';
    rows[11][22] = 'P';
    ASSERT_TRUE(Scene(rig, rows, 30));
    CInstance* t = rig.Instances(R::obj_hammerzenk).at(0);
    ASSERT_EQ(t->sprite_index, R::spr_hammerzenk_throw);
    ASSERT_EQ(rig.Num(t, "direct"), 1);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "platform_and_thrower.png");
    ASSERT_EQ(shot.w, 384);

    // Facing right, the pose is drawn from round(x) over the next 16 columns, 8 rows above y.
    const gameart::Art pose = gameart::SpriteArt(gameart::DataFile(), R::spr_hammerzenk_throw, static_cast<int>(t->image_index));
    const int left = static_cast<int>(std::lround(t->x)), top = static_cast<int>(t->y) - 8;
    int compared = 0, same = 0;
    for (int r = 0; r < pose.height; ++r)
        for (int c = 0; c < pose.width; ++c) {
            const uint32_t art = pose.pixels[static_cast<size_t>(r) * pose.width + c];
            if (art >> 24 != 0xFF) continue;
            ++compared;
            same += Distance(shot.px[static_cast<size_t>(top + r) * shot.w + left + c], art) <= 2;
        }
    EXPECT_GT(compared, 100);
    EXPECT_GE(same, compared * 9 / 10);
}

}  // namespace
