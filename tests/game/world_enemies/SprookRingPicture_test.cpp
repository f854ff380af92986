// The ghost ring, the ghost snake with its trail, and the stretch ghost and the murvo facing each
// way, on the offscreen OpenGL device, kept as a picture for a person to judge. Coarse check: the
// ring ghosts' placeholder art stands in each of the ten members' boxes and nowhere in the gap at
// 300 and 330 degrees.
#include <cmath>

#include "GameArt.h"
#include "GameShot.h"
#include "WorldEnemies.h"

namespace ZK_UNITY_ID {

class SprookPicture : public enemykit::SectionTest {
protected:
    SprookPicture() : SectionTest(enemykit::OpenGlOptions()) {}
};

// The share of the art's opaque pixels found (within 2 per channel) in the picture with the art's
// top-left corner at room (left, top), the art mirrored when `mirrored`; the view at (0, 0).
double Found(const gameshot::Shot& picture, const gameart::Art& art, double left, double top, bool mirrored) {
    const double sx = picture.w / 384.0, sy = picture.h / 216.0;
    int opaque = 0, found = 0;
    for (int r = 0; r < art.height; ++r)
        for (int c = 0; c < art.width; ++c) {
            const uint32_t want = art.pixels[static_cast<size_t>(r) * art.width + (mirrored ? art.width - 1 - c : c)];
            if (want >> 24 != 0xFF) continue;
            ++opaque;
            const auto px = static_cast<size_t>((left + c + 0.5) * sx), py = static_cast<size_t>((top + r + 0.5) * sy);
            if (px >= static_cast<size_t>(picture.w) || py >= static_cast<size_t>(picture.h)) continue;
            found += gameart::Distance(picture.px[py * picture.w + px], want) <= 2;
        }
    return opaque ? static_cast<double>(found) / opaque : 0;
}

TEST_F(SprookPicture, RingWithItsGapSnakeWithItsTrailAndTheStretchGhostsBothWays) {
    // No floor under the ring, so its lowest ghosts stand on the background.
    std::vector<std::string> rows(13, std::string(24, ' '));
    for (int c = 14; c < 24; ++c) rows[12][static_cast<size_t>(c)] = '#';
    rows[7][6] = '0';
    rows[11][22] = 'P';
    std::map<char, gamerig::Cell> cells = worldtest::Cells();
    cells['0'] = {"SPROOK CIRCLE", "CLOCKWISE", "", ""};
    ASSERT_NE(Build(rows, cells), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    const double cx = 96, cy = 112;

    // A snake flying down-left over the floor (its trail left behind it); two stretch ghosts on the
    // floor and two murvos held still, facing right and left.
    CInstance* snake = enemykit::Spawn(rig, R::obj_sprooksnake, 330, 60, [&](CInstance* i) {
        rig.Set(i, "hspeed", -1);
        rig.Set(i, "vspeed", 1);
    });
    ASSERT_NE(snake, nullptr);
    const auto held = [&](int object, double x, double y, double direct) {
        CInstance* e = enemykit::Spawn(rig, object, x, y, [&](CInstance* i) {
            rig.Set(i, "alarm", -1, 10);
            rig.Set(i, "vspeed", 0);
            rig.Set(i, "direct", direct);
        });
        return e;
    };
    held(R::obj_stretchsprook, 248, 176, 1);
    held(R::obj_stretchsprook, 272, 176, -1);
    held(R::obj_murvo, 248, 140, 1);
    held(R::obj_murvo, 272, 140, -1);

    rig.Step(22);  // three trail pieces
    ASSERT_EQ(rig.Instances(R::obj_sprooksnake_trail).size(), 3u);
    const std::vector<CInstance*> members = rig.Instances(R::obj_sprookcircle_sprook);
    ASSERT_EQ(members.size(), 10u);
    const gameshot::Shot picture = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "sprook_ring_snake_stretch.png");
    ASSERT_FALSE(picture.px.empty());

    const std::vector<uint8_t> data = gameart::DataFile();
    const gameart::Art ghost = gameart::SpriteArt(data, R::spr_sprook, 1);
    ASSERT_GT(ghost.width, 0);
    for (CInstance* m : members) {
        SCOPED_TRACE("trig " + std::to_string(rig.Num(m, "trig")));
        // The mirrored draw keeps the picture on the box whichever way the ghost looks.
        const bool left = rig.Num(m, "direct") < 0;
        EXPECT_GE(Found(picture, ghost, std::nearbyint(m->x), m->y, left), 0.9);
    }
    const double turned = rig.Num(members[0], "trig") - std::floor(rig.Num(members[0], "trig") / (M_PI / 6)) * (M_PI / 6);
    for (double slot : {300.0, 330.0}) {
        const double a = slot * M_PI / 180 + turned;
        const double x = cx + std::cos(a) * 72, y = cy + std::sin(a) * 72;
        SCOPED_TRACE("gap at " + std::to_string(slot));
        for (bool mirrored : {false, true}) EXPECT_LT(Found(picture, ghost, std::nearbyint(x), y, mirrored), 0.2);
    }
}

}  // namespace
