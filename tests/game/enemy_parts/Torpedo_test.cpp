// The torpedo launcher as the level build places it: its glove's cycle (grab at step 20 and then
// every 230 steps under the runner's alarms; the cycle's counts add up to 234), the torpedo's side,
// its release and bubbles, a torpedo killed while held, and a glove that sleeps out of view.
#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Armed;
using enemykit::Made;
using enemykit::Ref;

// The glove's cycle from its creation between steps: grab, low, let go, rise, back, grab again.
struct Cycle {
    int grab = enemykit::AlarmStep(0, 20, Armed::Later);
    int low = enemykit::AlarmStep(grab, 32, Armed::ThisStep);
    int letGo = enemykit::AlarmStep(low, 10, Armed::ThisStep);
    int rise = enemykit::AlarmStep(letGo, 10, Armed::ThisStep);
    int back = enemykit::AlarmStep(rise, 32, Armed::ThisStep);
    int next = enemykit::AlarmStep(back, 150, Armed::Later);
    // Armed by the glove's later alarm, the torpedo's first bubble alarm starts ticking next step.
    int bubble = enemykit::AlarmStep(letGo, 4, Armed::Later);
};

class TorpedoTest : public enemykit::SectionTest {
protected:
    // A launcher in the air at cell (10, 4) and the player on the floor at column `playerColumn`
    // (taken away at once when negative), `width` cells wide.
    void Section(int playerColumn, int width = 24) {
        std::vector<std::string> rows = enemykit::Flat(width);
        rows[4][10] = 'T';
        rows[11][playerColumn >= 0 ? playerColumn : 20] = 'P';
        ASSERT_NE(Build(rows, {{'T', {"TORPEDO URNAK", "", "", ""}}}), nullptr);
        if (playerColumn < 0) {
            for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Destroy(p, p);
            player = nullptr;
        }
        const std::vector<CInstance*> launchers = rig.Instances(R::obj_torpedolaunch);
        ASSERT_EQ(launchers.size(), 1u);
        launcher = launchers[0];
        const std::vector<CInstance*> gloves = rig.Instances(R::obj_torpedoglove);
        ASSERT_EQ(gloves.size(), 1u);
        glove = gloves[0];
        gx = glove->x;
        gy = glove->y;
    }
    // The torpedo the glove made last (null when gone).
    CInstance* Torpedo() { return Live(Ref(R::obj_torpedournak, static_cast<int>(rig.Num(glove, "mytorpedo")))); }

    CInstance* launcher = nullptr;
    CInstance* glove = nullptr;
    double gx = 0, gy = 0;
};

// Steps 1 to the next grab, the whole cycle: the glove and its torpedo sink together 31 px and snap
// to their ystart + 32, hold, let go (the torpedo swims toward the player at 1 px a step, a bubble
// every 4 steps behind its tail), and the glove rises back and waits.
TEST_F(TorpedoTest, GloveGrabsLowersAndReleasesATorpedoTowardThePlayer) {
    Section(20);
    const Cycle c;
    ASSERT_EQ(c.grab, 20);
    ASSERT_EQ(c.next, 250) << "230 steps a cycle";
    EXPECT_EQ(launcher->x, gx);
    EXPECT_EQ(launcher->y, gy);
    rig.Seed(7);
    rig.Step(c.grab - 1);
    EXPECT_TRUE(rig.Instances(R::obj_torpedournak).empty());
    rig.Step();
    CInstance* torpedo = Torpedo();
    ASSERT_NE(torpedo, nullptr);
    EXPECT_EQ(rig.Num(torpedo, "xstart"), gx + 16);
    EXPECT_EQ(rig.Num(torpedo, "ystart"), gy + 16);
    EXPECT_EQ(rig.Num(torpedo, "direct"), 1) << "the player is right of the glove";
    EXPECT_EQ(rig.Num(torpedo, "hardness"), 1);
    EXPECT_EQ(rig.Num(torpedo, "stomp"), 0);
    int bubbles = 0;
    for (int step = c.grab; step < c.next; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const double down = step < c.low ? step - c.grab + 1 : step < c.rise ? 32 : step < c.back ? 32 - (step - c.rise + 1) : 0;
        ASSERT_EQ(glove->y, gy + down);
        EXPECT_EQ(rig.Num(glove, "image_index"), step >= c.letGo && step < c.back ? 1 : 0);
        if (step < c.letGo) {
            EXPECT_EQ(torpedo->x, gx + 16);
            EXPECT_EQ(torpedo->y, gy + 16 + (step < c.low ? down : 32));
            EXPECT_EQ(rig.Num(torpedo, "image_speed"), 0);
        } else if (Alive(Ref(torpedo))) {
            EXPECT_EQ(torpedo->x, gx + 16 + (step - c.letGo + 1));
            EXPECT_EQ(torpedo->y, gy + 48);
            EXPECT_NEAR(rig.Num(torpedo, "image_speed"), 0.15, 1e-6);
        }
        // The next step: a bubble when its alarm comes, 16 px behind a torpedo swimming right and
        // up to 8 px below its top.
        const bool alive = Alive(Ref(torpedo));
        const double tx = alive ? torpedo->x : 0, ty = alive ? torpedo->y : 0;
        const int mark = enemykit::Mark(rig);
        rig.Step();
        const std::vector<Made> made = enemykit::Of(enemykit::Inventory(rig, mark), "obj_smoke");
        const bool due = alive && step + 1 >= c.bubble && (step + 1 - c.bubble) % 4 == 0;
        ASSERT_EQ(made.size(), due ? 1u : 0u);
        if (due) {
            ++bubbles;
            EXPECT_EQ(made[0].sprite, R::spr_bubble2);
            EXPECT_EQ(made[0].x, tx - 16);
            EXPECT_GE(made[0].y, ty);
            EXPECT_LT(made[0].y, ty + 8);
        }
    }
    EXPECT_GT(bubbles, 10);
    EXPECT_EQ(rig.Instances(R::obj_torpedournak).size(), 2u) << "the first still swims, the second is held";
    CInstance* second = Torpedo();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, torpedo);
    EXPECT_EQ(rig.Num(second, "vspeed"), 1);
}

// Which way the torpedo swims, decided at each grab: a player at the glove's x or right of it,
// right; left of it, left. Swimming left, its bubbles come 8 px right of it.
TEST_F(TorpedoTest, TheTorpedoFacesThePlayerAtEachGrab) {
    Section(20);
    const Cycle c;
    struct Row {
        const char* what;
        double dx;  // the player's x from the glove's
        double direct;
    };
    const Row rows[] = {{"right", 100, 1}, {"level", 0, 1}, {"left", -100, -1}};
    int now = 0;
    const auto stepTo = [&](int step) {
        rig.Step(step - now);
        now = step;
    };
    for (size_t k = 0; k < std::size(rows); ++k) {
        const Row& row = rows[k];
        SCOPED_TRACE(row.what);
        const int grab = c.grab + static_cast<int>(k) * (c.next - c.grab);
        stepTo(grab - 1);
        rig.Set(player, "x", gx + row.dx);
        stepTo(grab);
        CInstance* t = Torpedo();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(rig.Num(t, "direct"), row.direct);
        stepTo(grab + c.bubble - c.grab - 1);
        EXPECT_EQ(rig.Num(t, "hspeed"), row.direct);
        const double tx = t->x;
        const int mark = enemykit::Mark(rig);
        stepTo(grab + c.bubble - c.grab);
        const std::vector<Made> bubble = enemykit::Of(enemykit::Inventory(rig, mark), "obj_smoke");
        ASSERT_EQ(bubble.size(), 1u);
        EXPECT_EQ(bubble[0].x, tx - 4 - 12 * row.direct);
    }
}

TEST_F(TorpedoTest, WithNoPlayerEveryTorpedoSwimsLeft) {
    Section(-1);
    enemykit::PlaceView(rig, 0, 0);
    const Cycle c;
    rig.Step(c.letGo);
    CInstance* t = Torpedo();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(rig.Num(t, "direct"), -1);
    EXPECT_EQ(rig.Num(t, "hspeed"), -1);
}

// A torpedo killed while the glove still holds it: the glove finds none to drive, finishes its
// cycle and grabs the next one on time.
TEST_F(TorpedoTest, ATorpedoKilledWhileHeldLeavesTheCycleOnTime) {
    Section(20);
    const Cycle c;
    rig.Step(c.grab + 10);
    CInstance* held = Torpedo();
    ASSERT_NE(held, nullptr);
    rig.Set(player, "invincible", 1);
    enemykit::PerformUser(held, player, 0);
    ASSERT_EQ(Torpedo(), nullptr);
    rig.Step(c.low - c.grab - 10);
    EXPECT_EQ(glove->y, gy + 32);
    rig.Step(c.letGo - c.low);
    EXPECT_EQ(rig.Num(glove, "image_index"), 1);
    EXPECT_TRUE(rig.Instances(R::obj_torpedournak).empty());
    rig.Step(c.next - c.letGo - 1);
    EXPECT_EQ(glove->y, gy);
    EXPECT_TRUE(rig.Instances(R::obj_torpedournak).empty());
    rig.Step();
    EXPECT_NE(Torpedo(), nullptr);
}

// Far out of view the glove sleeps, alarms and all (its held torpedo, never culled, ends off view);
// back in view it goes on from where it stopped and grabs its next torpedo a cycle after the last.
TEST_F(TorpedoTest, ACulledGloveResumesWhereItStopped) {
    Section(2, 80);
    enemykit::PlaceView(rig, 0, 0);
    const Cycle c;
    rig.Step(c.grab + 10);
    const Ref held(Torpedo());
    ASSERT_TRUE(Alive(held));
    enemykit::PlaceView(rig, 800, 0);
    rig.Step();
    ASSERT_TRUE(rig.Instances(R::obj_torpedoglove).empty()) << "asleep";
    const double y = glove->y, left = rig.Num(glove, "alarm", 1);
    rig.Step(300);
    EXPECT_FALSE(Alive(held)) << "the held torpedo went off view";
    EXPECT_EQ(glove->y, y);
    EXPECT_EQ(rig.Num(glove, "alarm", 1), left);
    enemykit::PlaceView(rig, 0, 0);
    rig.Step();
    ASSERT_EQ(rig.Instances(R::obj_torpedoglove).size(), 1u) << "awake";
    // The rest of the lowering, then the cycle as before; no torpedo until the next grab.
    const int woke = static_cast<int>(left);
    int resumed = 0;
    for (int step = 1; step <= 300 && rig.Instances(R::obj_torpedournak).empty(); ++step) {
        rig.Step();
        resumed = step;
        if (glove->y == gy + 32 && rig.Num(glove, "vspeed") == 0 && woke > 0) break;
    }
    EXPECT_LE(resumed, woke + 1);
    EXPECT_EQ(glove->y, gy + 32);
    rig.Step(c.next - c.low - 2);
    EXPECT_TRUE(rig.Instances(R::obj_torpedournak).empty());
    rig.Step(3);
    EXPECT_EQ(rig.Instances(R::obj_torpedournak).size(), 1u);
}

}  // namespace
