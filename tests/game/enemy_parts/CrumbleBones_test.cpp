// The bone enemies' pile, made as they make it when stomped (the bone walker at (round(x), y) with
// its facing; the beetle at (x, y) with its facing and the beetle's pile). The whole cycle in the
// runner's alarm steps, 262 steps from the stomp to the rebuilt enemy; the fall when its ledge goes;
// the contact that does nothing; the kill that ends it for good.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Untouched.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;
using enemykit::Ref;

class CrumbleBonesTest : public partskit::UntouchedTest {
protected:
    void Section() {
        std::vector<std::string> rows = enemykit::Flat(30);
        rows[11][26] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    CInstance* Pile(bool beetle, double x, double y, double direct) {
        return enemykit::Spawn(rig, R::obj_crumblebones, beetle ? x : std::round(x), y, [&](CInstance* i) {
            rig.Set(i, "image_xscale", direct);
            if (beetle) rig.Set(i, "sprite_index", R::spr_ossikbeetle_crumble);
        });
    }
    // The steps the alarm chain takes: collapse, each shake move out and back, standing up, rebuild.
    struct Times {
        int collapse, firstShake, standUp, rebuild;
    };
    static Times Chain(int from) {
        Times t{};
        t.collapse = AlarmStep(from, 8, Armed::Later);
        int a1 = AlarmStep(t.collapse, 200, Armed::ThisStep);
        t.firstShake = a1;
        for (int k = 0; k < 16; ++k) a1 = AlarmStep(AlarmStep(a1, 2, Armed::ThisStep), 2, Armed::Later);
        t.standUp = a1;
        t.rebuild = AlarmStep(a1, 8, Armed::ThisStep);
        return t;
    }
};

// Collapsed at step 8, lying until 207, sixteen shakes a pixel right and back (three steps each),
// standing at 255 and rebuilt at 262: the enemy its pile shows, fresh, at the pile's (x, y); one crumble sound in all.
TEST_F(CrumbleBonesTest, RebuildsTheEnemyItCameFrom) {
    struct Row {
        const char* what;
        bool beetle;
        const char* enemy;
    } const rows[] = {{"bone walker", false, "obj_ossik"}, {"beetle", true, "obj_ossikbeetle"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Section();
        const size_t line = rig.Log().size();
        const int from = rig.StepNumber();
        CInstance* pile = Pile(r.beetle, 171.5, 176, -1);
        const Ref ref(pile);
        EXPECT_EQ(pile->x, r.beetle ? 171.5 : 172);
        EXPECT_EQ(rig.Num(pile, "stomp"), -1);
        EXPECT_EQ(rig.Num(pile, "hardness"), 1);
        const double x = pile->x;
        const Times t = Chain(from);
        ASSERT_EQ(t.rebuild - from, 262);
        const int mark = enemykit::Mark(rig);
        enemykit::Trace trace{{pile}, {"x", "y", "image_index", "shake"}};
        int moves = 0;
        for (int step = from + 1; step < t.rebuild; ++step) {
            trace.Step(rig);
            ASSERT_TRUE(Alive(ref)) << trace.Table();
            const double frame = step >= t.collapse && step < t.standUp ? 1 : 0;
            ASSERT_EQ(rig.Num(pile, "image_index"), frame) << step << trace.Table();
            ASSERT_TRUE(pile->x == x || pile->x == x + 1) << trace.Table();
            if (pile->x == x + 1 && step >= t.firstShake) ++moves;
            ASSERT_EQ(pile->y, 176) << trace.Table();
        }
        EXPECT_EQ(moves, 16) << "sixteen moves, each a step out and two back" << trace.Table();
        EXPECT_EQ(pile->x, x);
        EXPECT_TRUE(enemykit::Inventory(rig, mark).empty());
        rig.Step();
        EXPECT_FALSE(Alive(ref));
        const auto made = enemykit::Inventory(rig, mark);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].object, r.enemy);
        EXPECT_EQ(made[0].x, x);
        EXPECT_EQ(made[0].y, 176);
        const std::vector<std::string> played = rig.PlayedSince(line);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_crumble"), 1);
    }
}

// A pile on a ledge that goes falls as any enemy and rebuilds where it lands.
TEST_F(CrumbleBonesTest, FallsWhenItsLedgeGoesAndRebuildsBelow) {
    Section();
    CInstance* ledge = rig.Create(R::obj_solid, 160, 112);
    const int from = rig.StepNumber();
    CInstance* pile = Pile(false, 168, 96, 1);
    rig.Step(20);
    EXPECT_EQ(pile->y, 96) << "rests on its ledge";
    Remove(Ref(ledge));
    const int mark = enemykit::Mark(rig);
    rig.Step(Chain(from).rebuild - rig.StepNumber());
    const auto made = enemykit::Of(enemykit::Inventory(rig, mark), "obj_ossik");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].x, 168);
    EXPECT_EQ(made[0].y, 176) << "on the floor";
}

// The player walking through it or landing on it neither hurts nor stomps; a kicked shell kills
// it: the falling body with the pile's look, and no enemy ever comes back.
TEST_F(CrumbleBonesTest, OnlyAnAttackEndsIt) {
    Section();
    CInstance* pile = Pile(false, 200, 176, 1);
    const Ref ref(pile);
    ExpectContactDoesNothing(pile, 200);
    rig.Set(player, "x", 400);
    rig.Set(player, "y", 160);
    const int mark = enemykit::Mark(rig);
    CInstance* shell = rig.Create(R::obj_shell, 120, 176);
    rig.Set(shell, "hspeed", 2.0);
    kit::EventUser(shell, shell, 15);
    rig.Step(60);
    EXPECT_FALSE(Alive(ref));
    const auto bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].sprite, R::spr_ossik_crumble);
    rig.Step(300);
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_ossik").empty());
}

}  // namespace
