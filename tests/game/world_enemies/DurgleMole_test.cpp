// The mole's nest: its kind comes from what is 4 px under the middle of its bottom edge (standable
// ground: the ground nest, else the raised one). The player strictly within 80 px to either side,
// at any height, shows it once; 80 steps later the mole breaks out: the crash, four shards and the
// leap, out of the ground a cell lower (the ground nest goes) or from the nest itself (the raised
// nest stays, empty and still). Asleep outside the view, the break-out waits.
#include "LandEnemies.h"

namespace ZK_UNITY_ID {

using MoleTest = landtest::LandTest;

constexpr int kAlarm = 2;  // the alarm event type

// Every kind at once, its break-out performed: a ground nest on the floor, a raised one in mid-air
// and one inside the ground with ground under it too (a ground nest).
TEST_F(MoleTest, KindsAndWhatBreaksOut) {
    std::vector<std::string> rows = enemykit::Flat();
    rows.push_back(std::string(24, '#'));
    rows[11][4] = 'M';
    rows[6][8] = 'M';
    rows[11][20] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    enemykit::Spawn(rig, R::obj_durglemole, 12 * 16, 192);  // inside the ground
    struct Row {
        double x, y;
        bool ground;
    };
    const Row kinds[] = {{64, 176, true}, {128, 96, false}, {192, 192, true}};
    const std::vector<CInstance*> nests = rig.Instances(R::obj_durglemole);
    ASSERT_EQ(nests.size(), 3u);
    for (const Row& k : kinds) {
        SCOPED_TRACE(k.x);
        CInstance* n = nullptr;
        for (CInstance* c : nests) n = c->x == k.x ? c : n;
        ASSERT_NE(n, nullptr);
        ASSERT_EQ(n->y, k.y);
        EXPECT_EQ(rig.Num(n, "visible"), 0) << "hidden";
        EXPECT_EQ(rig.Num(n, "sprite_index"), k.ground ? R::spr_durglemole_dirt2 : R::spr_durglemole_dirt);
        const enemykit::Ref ref(n);
        const size_t line = rig.Log().size();
        const int mark = enemykit::Mark(rig);
        enemykit::Perform(n, n, kAlarm, 0);
        EXPECT_EQ(rig.PlayedSince(line), std::vector<std::string>{"snd_break"});
        const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
        ASSERT_EQ(made.size(), 5u);
        const double shards[][2] = {{8, 45}, {0, 135}, {0, 225}, {8, 315}};
        for (size_t s = 0; s < 4; ++s) {
            EXPECT_EQ(made[s].object, "obj_shard");
            EXPECT_EQ(made[s].x, k.x + shards[s][0]) << s;
            EXPECT_EQ(made[s].y, k.y) << s;
            EXPECT_EQ(made[s].sprite, R::spr_shard_m) << s;
            EXPECT_NEAR(rig.Num(made[s].instance, "direction"), shards[s][1], 1e-4) << s;
        }
        EXPECT_EQ(made[4].object, "obj_durglejump");
        EXPECT_EQ(made[4].x, k.x);
        EXPECT_EQ(made[4].y, k.y + (k.ground ? 16 : 0));
        EXPECT_EQ(Alive(ref), !k.ground) << "a ground nest goes";
        if (!k.ground) {
            EXPECT_EQ(rig.Num(n, "sprite_index"), R::spr_durglemole_jump);
            EXPECT_EQ(rig.Num(n, "image_index"), 1);
            EXPECT_EQ(rig.Num(n, "image_speed"), 0);
        }
    }
}

// Nests on the floor 80 and 79 px to either side of the player held high above: only the nearer
// ones show, once, and break out 80 steps later.
TEST_F(MoleTest, TheTriggerWithin80PxAtAnyHeightOnce) {
    ASSERT_NE(Build(worldtest::Floor({{20, 'P'}})), nullptr);
    rig.Set(player, "invincible", -1);
    constexpr double kX = 192;
    const std::pair<double, bool> rows[] = {{-80, false}, {80, false}, {-79, true}, {79, true}};
    std::vector<CInstance*> nests;
    for (auto [dx, near] : rows) nests.push_back(enemykit::Spawn(rig, R::obj_durglemole, kX + dx, 176));
    std::vector<enemykit::Ref> refs(nests.begin(), nests.end());
    for (int k = 1; k <= 10; ++k) {
        PlayerAt(kX, 20);
        rig.Step();
        for (size_t n = 0; n < nests.size(); ++n) {
            SCOPED_TRACE(rows[n].first);
            ASSERT_EQ(rig.Num(nests[n], "visible"), rows[n].second ? 1 : 0);
            ASSERT_EQ(rig.Num(nests[n], "alarm", 0), rows[n].second ? 80 - (k - 1) : -1) << "armed once, at step 1";
        }
    }
    NoPlayer();
    const int breakOut = enemykit::AlarmStep(1, 80, enemykit::Armed::Later);
    rig.Step(breakOut - 10 - 1);
    EXPECT_TRUE(rig.Instances(R::obj_durglejump).empty());
    const size_t line = rig.Log().size();
    rig.Step();
    EXPECT_EQ(rig.Instances(R::obj_durglejump).size(), 2u) << "at step " << breakOut;
    EXPECT_EQ(rig.PlayedSince(line), (std::vector<std::string>{"snd_break", "snd_break"}));
    for (size_t n = 0; n < refs.size(); ++n) EXPECT_EQ(Alive(refs[n]), !rows[n].second) << rows[n].first;
}

// A nest the view leaves while it stirs sleeps, and breaks out as many steps later as it slept.
TEST_F(MoleTest, AsleepTheBreakOutWaits) {
    ASSERT_NE(Build(worldtest::Floor({{20, 'P'}}, 64)), nullptr);
    rig.Set(player, "invincible", -1);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* nest = enemykit::Spawn(rig, R::obj_durglemole, 160, 96);
    PlayerAt(200, 20);
    rig.Step();
    ASSERT_EQ(rig.Num(nest, "visible"), 1);
    NoPlayer();
    rig.Step(19);
    enemykit::PlaceView(rig, 16 * 64 - 384, 0);
    rig.Step(50);
    EXPECT_TRUE(rig.Instances(R::obj_durglemole).empty()) << "asleep";
    enemykit::PlaceView(rig, 0, 0);
    const int breakOut = enemykit::AlarmStep(1, 80, enemykit::Armed::Later) + 50;
    rig.Step(breakOut - 70 - 1);
    EXPECT_TRUE(rig.Instances(R::obj_durglejump).empty()) << "not yet at step " << breakOut - 1;
    rig.Step();
    EXPECT_EQ(rig.Instances(R::obj_durglejump).size(), 1u) << "at step " << breakOut;
}

}  // namespace
