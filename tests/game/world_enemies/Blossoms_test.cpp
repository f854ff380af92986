// The blossoms: four balls a spit from the flower's middle, thrown 135, 45, 120 and 60 degrees in
// that order; the animation is the clock (the lava blossom spits at its fifteenth idle loop and
// holds the pose 29 steps, the volcano blossom at the end of every loop of its 28 frames). The lava
// blossom hangs where it is put, the volcano blossom falls to the ground; asleep outside the view,
// both take their rhythm up where it stopped.
#include "LandEnemies.h"

namespace ZK_UNITY_ID {

using landtest::Animation;
using BlossomTest = landtest::LandTest;

// The spit steps over `steps` steps, from the replay of the image advance.
std::vector<int> LavaSpits(int steps) {
    Animation a{0, 0.15f, 2};
    int ready = 14, alarm = -1;
    std::vector<int> out;
    for (int s = 1; s <= steps; ++s) {
        if (a.Step()) {
            if (ready > 0) {
                --ready;
            } else {
                a.speed = 0;
                a.frames = 1;
                out.push_back(s);
                alarm = 30;  // armed by the animation end: this step's alarm pass ticks it already
            }
        }
        if (alarm > 0 && --alarm == 0) {
            a = Animation{a.index, 0.15f, 2};
            ready = 14;
            alarm = -1;
        }
    }
    return out;
}
std::vector<int> VolcanoSpits(int steps) {
    Animation a{0, 0.15f, 28};
    std::vector<int> out;
    for (int s = 1; s <= steps; ++s)
        if (a.Step()) out.push_back(s);
    return out;
}

using Seen = std::vector<std::pair<int, size_t>>;

// Steps `steps` times, `each` after every step; the steps in which balls of each kind were made,
// with how many.
struct Spits {
    Seen lava, volcano;
};
Spits Watch(gamerig::GameRig& rig, int steps, const std::function<void(int)>& each = nullptr) {
    Spits out;
    for (int s = 1; s <= steps; ++s) {
        const int mark = enemykit::Mark(rig);
        rig.Step();
        const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
        if (size_t n = enemykit::Of(made, "obj_lavablossomball").size()) out.lava.emplace_back(s, n);
        if (size_t n = enemykit::Of(made, "obj_blossomball").size()) out.volcano.emplace_back(s, n);
        if (each) each(s);
    }
    return out;
}

Seen Expect(const std::vector<int>& steps, size_t n) {
    Seen out;
    for (int s : steps) out.emplace_back(s, n);
    return out;
}

TEST(BlossomReplay, TheClockAsTheFloatAdvanceGivesIt) {
    EXPECT_EQ(LavaSpits(800), (std::vector<int>{201, 430, 659}));
    EXPECT_EQ(VolcanoSpits(800), (std::vector<int>{187, 374, 561, 747}));
}

// Each kind's spit, its animation end performed: four balls of its kind at (x + 12, y), each told
// its way right after it was made, in the order 135, 45, 120, 60.
TEST_F(BlossomTest, FourBallsFromTheMiddleInTheirOrder) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[10][2] = 'L';
    rows[11][10] = 'V';
    ASSERT_NE(Build(rows), nullptr);
    NoPlayer();
    const std::pair<int, const char*> kinds[] = {{R::obj_lavablossom, "obj_lavablossomball"},
                                                 {R::obj_vulcanoblossom, "obj_blossomball"}};
    for (auto [object, ball] : kinds) {
        SCOPED_TRACE(ball);
        CInstance* b = One(object);
        ASSERT_NE(b, nullptr);
        rig.Set(b, "ready", 0);
        const int mark = enemykit::Mark(rig);
        enemykit::Perform(b, b, 7, 7);
        const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
        ASSERT_EQ(made.size(), 4u);
        const double ways[] = {135, 45, 120, 60};
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(made[k].object, ball);
            EXPECT_EQ(made[k].x, b->x + 12);
            EXPECT_EQ(made[k].y, b->y);
            EXPECT_NEAR(rig.Num(made[k].instance, "direction"), ways[k], 1e-4) << k;
        }
    }
}

// Over 800 steps, two of each kind: one on the ground and one put in mid-air. The spits come in the
// replay's steps, both flowers of a kind together (the falling volcano blossom keeps its clock);
// the lava blossom hangs where it is and counts nothing while it holds its pose.
TEST_F(BlossomTest, SpitsOnTheAnimationClockWhereverPut) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[10][2] = 'L';
    rows[2][6] = 'L';
    rows[11][10] = 'V';
    rows[3][14] = 'V';
    ASSERT_NE(Build(rows), nullptr);
    NoPlayer();
    const std::vector<CInstance*> lava = rig.Instances(R::obj_lavablossom);
    const std::vector<CInstance*> volcano = rig.Instances(R::obj_vulcanoblossom);
    ASSERT_EQ(lava.size(), 2u);
    ASSERT_EQ(volcano.size(), 2u);
    std::vector<float> lavaY;
    for (CInstance* l : lava) lavaY.push_back(l->y);
    const std::vector<int> spits = LavaSpits(800);
    const Spits seen = Watch(rig, 800, [&](int s) {
        bool pose = false;
        for (int spit : spits) pose |= s >= spit && s < spit + 29;
        for (size_t k = 0; k < 2; ++k) {
            ASSERT_EQ(lava[k]->y, lavaY[k]) << "the lava blossom never moves";
            ASSERT_EQ(rig.Num(lava[k], "sprite_index"), pose ? R::spr_lavablossom_spit : R::spr_lavablossom) << s;
            if (pose) {
                ASSERT_EQ(rig.Num(lava[k], "ready"), 0) << s;
            }
        }
    });
    EXPECT_EQ(seen.lava, Expect(spits, 8));
    EXPECT_EQ(seen.volcano, Expect(VolcanoSpits(800), 8));
    for (CInstance* v : volcano) EXPECT_EQ(v->y, 176) << "landed on the floor";
}

// Put to sleep by the view for 100 steps from step 50, both spit 100 steps later than they would.
TEST_F(BlossomTest, AsleepOutsideTheViewTheRhythmWaits) {
    std::vector<std::string> rows = enemykit::Flat(64);
    rows[10][2] = 'L';
    rows[11][6] = 'V';
    ASSERT_NE(Build(rows), nullptr);
    NoPlayer();
    enemykit::PlaceView(rig, 0, 0);
    const Spits seen = Watch(rig, 500, [&](int s) {
        if (s == 49) enemykit::PlaceView(rig, 16 * 64 - 384, 0);
        if (s == 100) {
            EXPECT_EQ(One(R::obj_lavablossom), nullptr) << "asleep";
            EXPECT_EQ(One(R::obj_vulcanoblossom), nullptr) << "asleep";
        }
        if (s == 149) enemykit::PlaceView(rig, 0, 0);
    });
    EXPECT_EQ(seen.lava, (Seen{{301, 4}}));
    EXPECT_EQ(seen.volcano, (Seen{{287, 4}, {474, 4}}));
}

}  // namespace
