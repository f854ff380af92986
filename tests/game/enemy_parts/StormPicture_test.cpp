// A bolt landing and its fire spreading, beside a fire biter whose tail swings round behind it, on
// the offscreen OpenGL device: pictures at the landing, 15 and 29 steps after it, kept for a person
// to judge. Coarse check: each flame's box shows the flame's own frame, and the spot where the
// landed bolt lies shows none of the bolt.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "game/GameArt.h"
#include "game/GameShot.h"

namespace ZK_UNITY_ID {

class StormPicture : public enemykit::SectionTest {
protected:
    StormPicture() : SectionTest(enemykit::OpenGlOptions()) {}
};

bool SameColour(uint32_t got, uint32_t want) {
    for (int ch = 0; ch < 24; ch += 8)
        if (std::abs(static_cast<int>((got >> ch) & 0xFF) - static_cast<int>((want >> ch) & 0xFF)) > 2) return false;
    return true;
}

TEST_F(StormPicture, FlamesSpreadWhereTheBoltStruckBesideACurvingTail) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][1] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    rig.Set(player, "invincible", 100000);
    // The biter flies at the player, then turns round after it; its tail swings behind.
    enemykit::Spawn(rig, R::obj_firemawgrit, 300, 40);
    CInstance* bolt = enemykit::Spawn(rig, R::obj_lightning, 160, 192 - 16 - 40);
    const enemykit::Ref ref(bolt);
    int k = 0;
    for (; k < 60 && rig.Num(bolt, "visible") != 0; ++k) rig.Step();
    ASSERT_EQ(rig.Num(bolt, "visible"), 0);
    const int L = k;

    const std::vector<uint8_t> data = gameart::DataFile();
    const std::vector<gameart::Art> flame = gameart::SpriteFrames(data, R::spr_sumoflame, 20);
    const gameart::Art lightning = gameart::SpriteArt(data, R::spr_lightning, 0);
    const struct {
        int after;
        const char* name;
        size_t flames;
    } shots[] = {{0, "storm_landing.png", 1}, {15, "storm_spreading.png", 3}, {29, "storm_last_pair.png", 5}};
    for (const auto& s : shots) {
        SCOPED_TRACE(s.name);
        while (k < L + s.after) {
            if (k == L + 5) rig.Set(player, "x", 352);
            rig.Step();
            ++k;
        }
        const gameshot::Shot picture = gameshot::Keep(ZK_PARTS_ARTEFACTS, s.name);
        ASSERT_FALSE(picture.px.empty());
        const double sx = picture.w / 384.0, sy = picture.h / 216.0;
        const auto at = [&](double rx, double ry) {
            return picture.px[static_cast<size_t>((ry + 0.5) * sy) * picture.w + static_cast<size_t>((rx + 0.5) * sx)];
        };
        const std::vector<CInstance*> flames = rig.Instances(R::obj_sumoflame);
        ASSERT_EQ(flames.size(), s.flames);
        for (CInstance* f : flames) {
            const int frame = static_cast<int>(std::floor(rig.Num(f, "image_index"))) % 20;
            const int fx = static_cast<int>(f->x), fy = static_cast<int>(f->y);
            int compared = 0, off = 0;
            for (int r = 0; r < 32; ++r)
                for (int c = 0; c < 16; ++c) {
                    const uint32_t want = gameart::At(flame[static_cast<size_t>(frame)], c, r);
                    if ((want >> 24) != 0xFF) continue;
                    ++compared;
                    off += !SameColour(at(fx + c, fy + r), want);
                }
            EXPECT_GT(compared, 200) << "flame at " << fx;
            EXPECT_EQ(off, 0) << "flame at " << fx << ": of " << compared;
        }
        if (CInstance* b = Live(ref)) {
            const int bx = static_cast<int>(b->x), by = static_cast<int>(b->y);
            int shown = 0;
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 16; ++c) {
                    const uint32_t bolt = gameart::At(lightning, c, r);
                    if ((bolt >> 24) == 0xFF && SameColour(at(bx + c, by + r), bolt)) ++shown;
                }
            // The centre flame stands over the spot; where its art happens to match the bolt's a
            // pixel or two may agree, never the bolt's picture.
            EXPECT_LT(shown, 16) << "the landed bolt is not drawn";
        }
    }
    EXPECT_FALSE(rig.Instances(R::obj_firemawgrit_tail).empty());
}

}  // namespace
