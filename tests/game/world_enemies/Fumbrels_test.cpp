// The fire-spitting flowers, seeded: volleys of one shot or two 30 steps apart, never more; the
// spitting pose held from a shot to the volley's end while the idle alarm keeps re-arming; the next
// volley 16 to 64 steps after the end (the first 32 to 96 after creation). The red and the blue
// send the fire left when the player is at or left of the flower's middle, else right; the green
// straight up, as all do without a player. The blue walks, re-aimed every 48 steps from step 50
// (right when the player is at its middle); the red and the green never move sideways.
#include "LandEnemies.h"

namespace ZK_UNITY_ID {

using FumbrelTest = landtest::LandTest;

constexpr int kAlarm = 2;

struct Shots {
    CInstance* flower;
    std::vector<int> steps;
};

// Over 3000 steps, walls keeping the blue between them. The player starts far left and goes right
// at step 60: the blue, sent left by its walk start, turns only at its next re-aim (step 98).
TEST_F(FumbrelTest, VolleysOfOneOrTwoShotsThePoseHeldMeanwhile) {
    std::vector<std::string> rows = worldtest::Floor({{3, '1'}, {6, '2'}, {17, '3'}, {1, 'P'}});
    for (int r : {9, 10, 11}) rows[static_cast<size_t>(r)][9] = rows[static_cast<size_t>(r)][23] = '#';
    ASSERT_NE(Build(rows), nullptr);
    rig.Set(player, "invincible", -1);
    std::vector<Shots> flowers;
    for (int object : {R::obj_fumbrel_red, R::obj_fumbrel_green, R::obj_fumbrel_blue}) {
        CInstance* f = One(object);
        ASSERT_NE(f, nullptr);
        flowers.push_back({f, {}});
    }
    const float redX = flowers[0].flower->x, greenX = flowers[1].flower->x;
    std::vector<std::pair<int, double>> turns;
    double blueSpeed = 0;
    for (int s = 1; s <= 3000; ++s) {
        if (s == 60) rig.Set(player, "x", 340);
        const int mark = enemykit::Mark(rig);
        rig.Step();
        for (const enemykit::Made& m : enemykit::Of(enemykit::Inventory(rig, mark), "obj_fumbrelfire"))
            for (Shots& f : flowers)
                if (std::abs(m.x - m.hspeed - f.flower->x) < 2) f.steps.push_back(s);
        for (Shots& f : flowers) {
            ASSERT_GT(rig.Num(f.flower, "alarm", 0), 0) << s << " the idle tick keeps going";
            const bool pose = !f.steps.empty() && s - f.steps.back() < 30;
            if (pose) ASSERT_EQ(rig.Num(f.flower, "image_index"), 2) << s;
            else ASSERT_LT(rig.Num(f.flower, "image_index"), 2) << s;
        }
        ASSERT_EQ(flowers[0].flower->x, redX);
        ASSERT_EQ(flowers[1].flower->x, greenX);
        const double h = rig.Num(flowers[2].flower, "hspeed");
        if (h != blueSpeed && s <= 200) turns.emplace_back(s, h);
        blueSpeed = h;
    }
    EXPECT_EQ(turns, (std::vector<std::pair<int, double>>{{2, -0.5}, {98, 0.5}}));
    int twoShotVolleys = 0;
    for (const Shots& f : flowers) {
        SCOPED_TRACE(f.flower->object_index);
        ASSERT_GT(f.steps.size(), 20u);
        EXPECT_GE(f.steps[0], 32);
        EXPECT_LE(f.steps[0], 96);
        int run = 1;
        for (size_t k = 1; k < f.steps.size(); ++k) {
            const int gap = f.steps[k] - f.steps[k - 1];
            if (gap == 30) {
                ++run;
                ++twoShotVolleys;
                EXPECT_LE(run, 2) << "a third shot at " << f.steps[k];
            } else {
                run = 1;
                EXPECT_GE(gap, 30 + 16) << f.steps[k];
                EXPECT_LE(gap, 30 + 64) << f.steps[k];
            }
        }
    }
    EXPECT_GT(twoShotVolleys, 0) << "some volleys have a second shot";
}

// The aim at the tie, a shot performed from each flower: at the flower's middle the fire goes
// left, a pixel right of it right; the green's goes straight up, and so do all without a player.
TEST_F(FumbrelTest, TheFiresAimAndTheWalksReAimAtTheTie) {
    ASSERT_NE(Build(worldtest::Floor({{3, '1'}, {10, '2'}, {17, '3'}, {22, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    const int kinds[] = {R::obj_fumbrel_red, R::obj_fumbrel_green, R::obj_fumbrel_blue};
    const auto shot = [&](CInstance* f) {
        rig.Set(f, "fire", 0);
        const int mark = enemykit::Mark(rig);
        enemykit::Perform(f, f, kAlarm, 1);
        const std::vector<enemykit::Made> made = enemykit::Of(enemykit::Inventory(rig, mark), "obj_fumbrelfire");
        EXPECT_EQ(made.size(), 1u);
        EXPECT_EQ(rig.Num(f, "image_index"), 2);
        EXPECT_EQ(rig.Num(f, "alarm", 1), 30);
        return made.empty() ? -99.0 : made[0].hspeed;
    };
    for (int object : kinds) {
        CInstance* f = One(object);
        ASSERT_NE(f, nullptr);
        Quiet(f);
        const double aimed = object == R::obj_fumbrel_green ? 0 : 1;
        SCOPED_TRACE(object);
        rig.Set(player, "x", f->x + 8);
        EXPECT_EQ(shot(f), -aimed);
        rig.Set(player, "x", f->x + 9);
        EXPECT_EQ(shot(f), aimed);
    }
    CInstance* blue = One(R::obj_fumbrel_blue);
    for (const auto& [dx, walk] : {std::pair{8.0, 0.5}, std::pair{7.5, -0.5}, std::pair{30.0, 0.5}, std::pair{-4.0, -0.5}}) {
        rig.Set(player, "x", blue->x + dx);
        enemykit::Perform(blue, blue, kAlarm, 2);
        EXPECT_EQ(rig.Num(blue, "hspeed"), walk) << dx;
        EXPECT_EQ(rig.Num(blue, "alarm", 2), 48);
    }
    NoPlayer();
    for (int object : kinds) EXPECT_EQ(shot(One(object)), 0) << object;
    enemykit::Perform(blue, blue, kAlarm, 2);
    EXPECT_EQ(rig.Num(blue, "hspeed"), -0.5) << "kept";
}

// A volley ends when the chance fails or after the second shot: no fire, frame 0, and the next
// volley 16 to 64 steps on; a second shot comes only from the first.
TEST_F(FumbrelTest, TheVolleyEndsAfterTwoShots) {
    ASSERT_NE(Build(worldtest::Floor({{3, '1'}, {22, 'P'}})), nullptr);
    CInstance* f = One(R::obj_fumbrel_red);
    ASSERT_NE(f, nullptr);
    Quiet(f);
    rig.Set(f, "fire", 2);
    rig.Set(f, "image_index", 2);
    const int mark = enemykit::Mark(rig);
    enemykit::Perform(f, f, kAlarm, 1);
    EXPECT_TRUE(enemykit::Inventory(rig, mark).empty());
    EXPECT_EQ(rig.Num(f, "fire"), 0);
    EXPECT_EQ(rig.Num(f, "image_index"), 0);
    EXPECT_GE(rig.Num(f, "alarm", 1), 16);
    EXPECT_LE(rig.Num(f, "alarm", 1), 64);
    // The idle tick turns 0 and 1 but leaves the pose.
    for (const auto& [from, to] : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}, std::pair{2.0, 2.0}}) {
        rig.Set(f, "image_index", from);
        enemykit::Perform(f, f, kAlarm, 0);
        EXPECT_EQ(rig.Num(f, "image_index"), to) << from;
        EXPECT_EQ(rig.Num(f, "alarm", 0), 7);
    }
}

}  // namespace
