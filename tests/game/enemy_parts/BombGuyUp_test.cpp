// The lit bomb in the player's hands, made as the pull makes it (at the player's (x, y + 11), the
// walker's facing written, the player holding), then thrown as the carry parent throws: held 1,
// gravity 0.25 and the throw's speed from its user event 2. Where each throw ends.
#include <functional>
#include <vector>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

class BombGuyUpTest : public enemykit::SectionTest {
protected:
    void Section(std::vector<std::string> rows) {
        rows[11][6] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    // Pulled up and carried for a step.
    CInstance* Pulled() {
        CInstance* b = enemykit::Spawn(rig, R::obj_bombguyup, player->x, player->y + 11, [&](CInstance* i) {
            rig.Set(i, "image_xscale", 1);
        });
        rig.Set(player, "holding", 1);
        rig.Step();
        return b;
    }
    // The throw to the right, the player running at `run` as it throws.
    void Throw(CInstance* b, double run = 0) {
        rig.Set(player, "direct", 1);
        rig.Set(player, "hspeed", run);
        rig.Set(b, "held", 1);
        rig.Set(b, "gravity", 0.25);
        kit::EventUser(b, b, 2);
        rig.Set(player, "hspeed", 0);
    }
};

// Thrown to the right: against a wall it blows up at the wall, in the air; on the floor where it
// lands; on an enemy below hardness 99 where it meets it, while one of 99 lets it fly on to its
// landing; over a pit it falls out of the room without a blast.
TEST_F(BombGuyUpTest, AThrowEndsInABlastOrOutOfTheRoom) {
    enum What { kWall, kFloor, kSoft, kHard, kPit };
    struct Row {
        const char* what;
        What kind;
    } const rows[] = {{"floor", kFloor}, {"wall", kWall}, {"enemy 98", kSoft}, {"enemy 99", kHard}, {"pit", kPit}};
    int floorStep = -1;
    double floorX = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = enemykit::Flat(30);
        if (r.kind == kPit)
            for (int c = 7; c < 20; ++c) rows[12][c] = '.';
        Section(rows);
        CInstance* b = Pulled();
        EXPECT_EQ(rig.Num(b, "image_yscale"), -1);
        EXPECT_EQ(rig.Num(b, "held"), 0);
        const double right = rig.Num(b, "bbox_right");
        if (r.kind == kWall) rig.Create(R::obj_solid, right + 1 + 5, 128)->SetImageYScale(4);
        if (r.kind == kSoft || r.kind == kHard)
            enemykit::Spawn(rig, R::obj_pudro, right + 1 + 3 + 8, 176, [&](CInstance* i) {
                rig.Set(i, "hardness", r.kind == kSoft ? 98 : 99);
                rig.Set(i, "alarm", -1, 10);
            });
        Throw(b, r.kind == kPit ? 4 : 0);
        EXPECT_EQ(rig.Num(b, "hspeed"), r.kind == kPit ? 6 : 2);
        const Ref ref(b);
        const int mark = enemykit::Mark(rig);
        const int from = rig.StepNumber();
        enemykit::Trace trace{{b}, {"x", "y", "hspeed", "vspeed", "gravity"}};
        while (Alive(ref) && rig.StepNumber() < from + 200) {
            rig.Set(player, "invincible", 1);
            trace.Step(rig);
        }
        ASSERT_FALSE(Alive(ref)) << trace.Table();
        const int steps = rig.StepNumber() - from;
        const auto blasts = enemykit::Of(enemykit::Inventory(rig, mark), "obj_explosion");
        if (r.kind == kPit) {
            EXPECT_TRUE(blasts.empty()) << trace.Table();
            EXPECT_GT(steps, 10) << trace.Table();
            continue;
        }
        ASSERT_EQ(blasts.size(), 1u) << trace.Table();
        switch (r.kind) {
            case kFloor:
                // Upside down, its box ends at its y: it rests with y on the floor's top.
                EXPECT_EQ(blasts[0].y, 192) << "where it landed" << trace.Table();
                floorStep = steps;
                floorX = blasts[0].x;
                break;
            case kWall:
                EXPECT_LT(steps, floorStep) << "in the air" << trace.Table();
                EXPECT_NEAR(rig.Num(blasts[0].instance, "xstart") + 15, right + 5, 1) << "at the wall" << trace.Table();
                break;
            case kSoft:
                EXPECT_LT(steps, floorStep) << "on the enemy, before landing" << trace.Table();
                break;
            case kHard:
                EXPECT_EQ(steps, floorStep) << "flew on to its landing" << trace.Table();
                EXPECT_EQ(blasts[0].x, floorX) << trace.Table();
                break;
            default: break;
        }
    }
}

// Carried, it touches enemies and nothing happens.
TEST_F(BombGuyUpTest, CarriedItTouchesEnemiesHarmlessly) {
    Section(enemykit::Flat(30));
    CInstance* b = Pulled();
    const Ref ref(b);
    CInstance* enemy = enemykit::Spawn(rig, R::obj_pudro, b->x + 8, b->y, [&](CInstance* i) { rig.Set(i, "hardness", 0); });
    const Ref foe(enemy);
    const int mark = enemykit::Mark(rig);
    rig.ClearUserEvents();
    enemykit::PerformCollision(b, enemy);
    EXPECT_TRUE(Alive(ref));
    EXPECT_TRUE(Alive(foe));
    EXPECT_TRUE(enemykit::Inventory(rig, mark).empty());
    EXPECT_EQ(UserEvents("obj_pudro"), 0u);
    EXPECT_EQ(rig.Num(player, "holding"), 1);
}

}  // namespace
