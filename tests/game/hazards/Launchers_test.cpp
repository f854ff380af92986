// The bullet launchers, the large cannon and the giant bullet in sections built by the level
// controller: the keep-out span of each (inclusive at the script comparison's epsilon), the homing
// cap, the silence without a player, the first try and the full reload in every case; the giant
// bullet starting near the view, waiting out of it and ending behind a view that passed it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using hazardkit::HazardTest;

constexpr int kAlarm = 2;

// Each launcher at (320, 96) with the player placed on the tested axis (the side launcher on y), its
// Alarm 0 performed once: a shot is the sound, a smoke on the launcher's corner and the bullet there
// (the large cannon: the sound and the large ball, which makes its own smokes); the next try is 200
// steps away whatever happened.
TEST_F(HazardTest, LaunchersKeepOutSpan) {
    struct Row {
        const char* what;
        char cell;
        const char* shot;
        bool onY;
        double player;  // the player's x (or y) from the launcher's
        bool fires;
    };
    const Row table[] = {
        {"bullet, 32.1 left", 'l', "obj_bullet", false, -32.1, true},
        {"bullet, 32 left", 'l', "obj_bullet", false, -32, false},
        {"bullet, on the cell", 'l', "obj_bullet", false, 8, false},
        {"bullet, 48 right", 'l', "obj_bullet", false, 48, false},
        {"bullet, 48.1 right", 'l', "obj_bullet", false, 48.1, true},
        {"homing, 32.1 left", 'n', "obj_bullet_homing", false, -32.1, true},
        {"homing, 32 left", 'n', "obj_bullet_homing", false, -32, false},
        {"homing, 48 right", 'n', "obj_bullet_homing", false, 48, false},
        {"homing, 48.1 right", 'n', "obj_bullet_homing", false, 48.1, true},
        {"side, 32.1 above", 'i', "obj_bullet_side", true, -32.1, true},
        {"side, 32 above", 'i', "obj_bullet_side", true, -32, false},
        {"side, 48 below", 'i', "obj_bullet_side", true, 48, false},
        {"side, 48.1 below", 'i', "obj_bullet_side", true, 48.1, true},
        {"side, level but far along x", 'i', "obj_bullet_side", true, 0, false},
        {"large, 32.5 left", 'Z', "obj_largeball", false, -32.5, true},
        {"large, 32 left", 'Z', "obj_largeball", false, -32, false},
        {"large, 64 right", 'Z', "obj_largeball", false, 64, false},
        {"large, 64.5 right", 'Z', "obj_largeball", false, 64.5, true},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(40);
        rows[6][20] = r.cell;
        rows[11][4] = 'P';
        ASSERT_NE(BuildHazards(rows), nullptr);
        ASSERT_NE(player, nullptr);
        const int object = r.cell == 'l'   ? R::obj_bulletkrabbo
                           : r.cell == 'n' ? R::obj_bulletkrabbo_homing
                           : r.cell == 'i' ? R::obj_bulletkrabbo_side
                                           : R::obj_largecannon;
        CInstance* launcher = At(object, 320, 96);
        ASSERT_NE(launcher, nullptr);
        if (r.onY) {
            rig.Set(player, "y", 96 + r.player);
            if (r.player == 0) rig.Set(player, "x", 40);
        } else {
            rig.Set(player, "x", 320 + r.player);
        }
        const int mark = enemykit::Mark(rig);
        const size_t from = rig.Log().size();
        enemykit::Perform(launcher, launcher, kAlarm, 0);

        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        const auto shots = enemykit::Of(made, r.shot), smokes = enemykit::Of(made, "obj_smoke");
        EXPECT_EQ(rig.Num(launcher, "alarm", 0), 200);
        if (!r.fires) {
            EXPECT_TRUE(made.empty());
            EXPECT_TRUE(rig.PlayedSince(from).empty());
            continue;
        }
        EXPECT_EQ(rig.PlayedSince(from), std::vector<std::string>{"snd_krumpf"});
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(rig.Num(shots[0].instance, "xstart"), 320);
        EXPECT_EQ(rig.Num(shots[0].instance, "ystart"), 96);
        if (object == R::obj_largecannon) {
            EXPECT_EQ(smokes.size(), 2u) << "the ball's own";
            EXPECT_EQ(made.size(), 3u);
        } else {
            ASSERT_EQ(smokes.size(), 1u);
            EXPECT_EQ(smokes[0].x, 320);
            EXPECT_EQ(smokes[0].y, 96);
            EXPECT_LT(made[0].instance->id, shots[0].instance->id) << "the smoke first";
            EXPECT_EQ(made.size(), 2u);
        }
    }
}

// Three homing bullets alive (of any launcher) hold every homing launcher back; with one gone the
// next try fires. With no player nothing fires and nothing is heard; the next try is still 200 away.
TEST_F(HazardTest, HomingCapAndNoPlayer) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[6][20] = 'n';
    rows[6][10] = 'l';
    rows[6][30] = 'Z';
    rows[11][4] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    CInstance* homing = At(R::obj_bulletkrabbo_homing, 320, 96);
    ASSERT_NE(homing, nullptr);
    std::vector<CInstance*> flying;
    for (int k = 0; k < 3; ++k) flying.push_back(rig.Create(R::obj_bullet_homing, 100 + 20 * k, 40));
    int mark = enemykit::Mark(rig);
    enemykit::Perform(homing, homing, kAlarm, 0);
    EXPECT_TRUE(enemykit::Inventory(rig, mark).empty());
    EXPECT_EQ(rig.Num(homing, "alarm", 0), 200);
    kit::Call(B::instance_destroy, flying[0], flying[0]);
    mark = enemykit::Mark(rig);
    enemykit::Perform(homing, homing, kAlarm, 0);
    EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_bullet_homing").size(), 1u);

    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    for (int object : {R::obj_bulletkrabbo, R::obj_bulletkrabbo_homing, R::obj_largecannon}) {
        CInstance* launcher = rig.Instances(object).at(0);
        for (CInstance* b : rig.Instances(R::obj_bullet_homing)) kit::Call(B::instance_destroy, b, b);
        mark = enemykit::Mark(rig);
        const size_t from = rig.Log().size();
        enemykit::Perform(launcher, launcher, kAlarm, 0);
        EXPECT_TRUE(enemykit::Inventory(rig, mark).empty()) << object;
        EXPECT_TRUE(rig.PlayedSince(from).empty()) << object;
        EXPECT_EQ(rig.Num(launcher, "alarm", 0), 200) << object;
    }
}

// In steps: the first try at 100 and the next at 300 whether the first was held back by the player
// standing near or not; the launcher fires at its first try after the player has left.
TEST_F(HazardTest, LaunchersTryEvery200Steps) {
    struct Row {
        const char* what;
        char cell;
        double playerX;  // until step 150, then far left
        std::vector<int> heard;
    };
    const Row table[] = {
        {"bullet, player away", 'l', 40, {100, 300}},
        {"bullet, player near first", 'l', 330, {300}},
        {"large, player near first", 'Z', 330, {300}},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(40);
        rows[9][20] = r.cell;
        rows[11][4] = 'P';
        ASSERT_NE(BuildHazards(rows), nullptr);
        rig.Set(player, "x", r.playerX);
        enemykit::PlaceView(rig, 160, 0);
        const size_t from = rig.Log().size();
        while (Now() < 150) rig.Step();
        rig.Set(player, "x", 40);
        while (Now() < 320) rig.Step();
        EXPECT_EQ(HeardSince("snd_krumpf", from), r.heard);
    }
}

// The giant bullet placed in the view flies left at 1.5 from its first step, with one krumpf.
// One whose box ends 17 px left of the view waits (awake, inside the culling band); with the view
// a pixel further left it sets off. A view moved to the flying one's right leaves it behind: kept
// while its box ends 16 px short of the view's left edge, gone the step after it has passed that.
TEST_F(HazardTest, GiantBulletFliesOnceInViewAndEndsBehindIt) {
    std::vector<std::string> rows = enemykit::Flat(80);
    rows[4][14] = 'M';
    rows[4][5] = 'M';
    rows[11][22] = 'P';
    ASSERT_NE(BuildHazards(rows), nullptr);
    enemykit::PlaceView(rig, 160, 0);
    CInstance* seen = At(R::obj_megakrabbo, 224, 64);
    CInstance* waiting = At(R::obj_megakrabbo, 80, 64);
    ASSERT_NE(seen, nullptr);
    ASSERT_NE(waiting, nullptr);
    const enemykit::Ref waitingRef(waiting), seenRef(seen);
    const size_t from = rig.Log().size();
    rig.Step();
    EXPECT_EQ(rig.Num(seen, "hspeed"), -1.5);
    EXPECT_EQ(seen->x, 222.5f);
    EXPECT_EQ(seen->y, 64) << "no gravity";
    EXPECT_EQ(HeardSince("snd_krumpf", from), std::vector<int>{1});

    rig.Step(20);
    ASSERT_TRUE(Alive(waitingRef));
    EXPECT_EQ(rig.Num(waiting, "bbox_right"), 143);
    EXPECT_EQ(rig.Num(waiting, "hspeed"), 0);
    EXPECT_EQ(waiting->x, 80);
    enemykit::PlaceView(rig, 159, 0);
    rig.Step();
    EXPECT_EQ(rig.Num(waiting, "hspeed"), -1.5);

    ASSERT_TRUE(Alive(seenRef));
    enemykit::PlaceView(rig, rig.Num(seen, "bbox_right") + 16, 0);
    rig.Step();
    ASSERT_TRUE(Alive(seenRef));
    rig.Step();
    EXPECT_FALSE(Alive(seenRef));
}

}  // namespace
