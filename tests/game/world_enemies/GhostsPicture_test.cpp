// The cactus stacks and the ghosts on the offscreen OpenGL device, kept as two pictures for a person
// to judge: a four-high desert stack and a green one mid-sway, the small and the big ghost hiding
// facing either way and chasing (to the right in the first picture, where the player faces right,
// to the left in the second), and the block ghost's three frames. Coarse check: inside each box the
// picture shows the instance's own placeholder art, shifted by the sway for a segment, mirrored
// about the ghost's centre line for a ghost facing left, so it covers the same pixels as facing
// right.
#include <cmath>
#include <cstdlib>

#include "GameArt.h"
#include "GameShot.h"
#include "WorldEnemies.h"

namespace ZK_UNITY_ID {

struct Placed {
    CInstance* instance;
    double origin;  // the sprite's x origin
    double h;       // a ghost's centre offset; 0: a segment
};

// Each placed instance's art found in its box: at most a tenth of its opaque pixels differ.
void CheckArt(const gameshot::Shot& picture, gamerig::GameRig& rig, const std::vector<Placed>& all) {
    const double sx = picture.w / 384.0, sy = picture.h / 216.0;
    const auto at = [&](double rx, double ry) {
        return picture.px[static_cast<size_t>((ry + 0.5) * sy) * picture.w + static_cast<size_t>((rx + 0.5) * sx)];
    };
    const std::vector<uint8_t> data = gameart::DataFile();
    for (const Placed& p : all) {
        CInstance* e = p.instance;
        const double direct = rig.Num(e, "direct");
        const int frame = static_cast<int>(rig.Num(e, "image_index"));
        SCOPED_TRACE(std::to_string(e->object_index) + " frame " + std::to_string(frame) + (direct > 0 ? " right" : " left"));
        const gameart::Art art = gameart::SpriteArt(data, e->sprite_index, frame);
        ASSERT_GT(art.width, 0);
        const double x = std::nearbyint(e->x) + (p.h > 0 ? 0 : rig.Num(e, "offset"));
        int compared = 0, off = 0;
        for (int r = 0; r < art.height; ++r)
            for (int c = 0; c < art.width; ++c) {
                const uint32_t want = art.pixels[static_cast<size_t>(r) * art.width + c];
                if (want >> 24 != 0xFF) continue;
                // A ghost's picture stays on [x, x + 2h) either way; a segment mirrors about its origin.
                const double px = direct > 0 ? x - p.origin + c : p.h > 0 ? x + 2 * p.h - 1 - c : x + p.origin - 1 - c;
                ++compared;
                if (gameart::Distance(at(px, e->y + r), want) > 2) ++off;
            }
        EXPECT_GT(compared, art.width * art.height / 2);
        EXPECT_LE(off, compared / 10) << "of " << compared;
    }
}

TEST(CactusAndGhostsPicture, StacksMidSwayAndGhostsEveryFrameBothWays) {
    gamerig::Options options = enemykit::RigOptions();
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][12] = 'P';
    for (int r = 8; r <= 11; ++r) {
        rows[static_cast<size_t>(r)][1] = 't';
        rows[static_cast<size_t>(r)][3] = 'T';
    }
    ASSERT_NE(enemykit::BuildSection(rig, rows, worldtest::Cells()), nullptr);
    CInstance* player = enemykit::StillPlayer(rig);
    ASSERT_NE(player, nullptr);
    enemykit::PlaceView(rig, 0, 0);

    std::vector<Placed> all;
    for (int object : {R::obj_stakko, R::obj_stakko_green})
        for (CInstance* s : rig.Instances(object)) {
            rig.Set(s, "alarm", -1, 10);
            rig.Set(s, "hspeed", 0);
            all.push_back({s, 8, 0});
        }
    ASSERT_EQ(all.size(), 8u);
    // Ghosts kept hiding (never ready) facing each way, and chasers made ready for the last steps;
    // block ghosts held in each frame.
    const auto ghost = [&](int object, double x, double y, double direct, double frame) {
        CInstance* g = enemykit::Spawn(rig, object, x, y, [&](CInstance* i) {
            rig.Set(i, "alarm", -1, 0);
            rig.Set(i, "direct", direct);
            rig.Set(i, "image_index", frame);
        });
        all.push_back({g, 0, object == R::obj_bigsprook ? 32.0 : 8.0});
        return g;
    };
    // Below the score panels at the top of the view.
    ghost(R::obj_bigsprook, 70, 44, 1, 0);
    ghost(R::obj_bigsprook, 140, 44, -1, 0);
    ghost(R::obj_sprook, 100, 112, 1, 0);
    ghost(R::obj_sprook, 124, 112, -1, 0);
    CInstance* chasers[] = {ghost(R::obj_bigsprook, 0, 44, -1, 0), ghost(R::obj_sprook, 76, 112, -1, 0),
                            ghost(R::obj_bigsprook, 250, 44, -1, 0), ghost(R::obj_sprook, 300, 112, -1, 0)};
    for (double frame : {0.0, 1.0, 2.0}) ghost(R::obj_blocksprook, 226 + 24 * frame, 112, 1, frame);

    rig.Step(12);  // the first sway tick has passed
    rig.Set(player, "direct", 1);
    for (CInstance* c : {chasers[0], chasers[1]}) rig.Set(c, "ready", 1);
    rig.Step();
    for (CInstance* c : {chasers[0], chasers[1]}) ASSERT_EQ(rig.Num(c, "image_index"), 1);
    ASSERT_NE(rig.Num(all[0].instance, "offset"), 0) << "mid-sway";
    const gameshot::Shot right = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "cactus_ghosts_right.png");
    ASSERT_FALSE(right.px.empty());
    CheckArt(right, rig, all);

    rig.Set(player, "direct", -1);
    for (CInstance* c : {chasers[2], chasers[3]}) rig.Set(c, "ready", 1);
    rig.Step();
    for (CInstance* c : {chasers[2], chasers[3]}) {
        ASSERT_EQ(rig.Num(c, "image_index"), 1);
        ASSERT_EQ(rig.Num(c, "direct"), -1);
    }
    const gameshot::Shot left = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "cactus_ghosts_left.png");
    ASSERT_FALSE(left.px.empty());
    CheckArt(left, rig, all);
}

}  // namespace
