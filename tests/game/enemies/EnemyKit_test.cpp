// The enemy kit's own checks on the game with the test objects: the bare mode and its Room Start,
// traces of instances that go during a step, the alarm rule and the single-precision replay
// against the engine.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"
#include "TestCreator.h"

namespace ZK_UNITY_ID {

class EnemyKitTest : public enemykit::SectionTest {
protected:
    bool Alive(int id) {
        CInstance* i = Instance_FindById(id);
        return i && !i->marked;
    }
};

// Rows of empty cells with a floor of ground cells on row 12 from column `from` to `to`.
std::vector<std::string> Floor(int rows, int columns, int from, int to) {
    std::vector<std::string> map(rows, std::string(columns, '.'));
    for (int c = from; c <= to; ++c) map[12][c] = '#';
    return map;
}

// A family's own characters go into the section by either route, added to the legend or replacing
// a letter of it, and each member stands where its cell says; a 'P' written on the row above the
// ground stands on it from the start, before any step: its box's bottom row just over the ground's
// top, touching it, not inside it.
TEST_F(EnemyKitTest, FamilyCellsAndThePlayerStandWhereTheMapSays) {
    struct Case {
        const char* what;
        bool level;      // built by the level controller, or bare
        int row, column;  // the 'P'
        double ground;   // the top of the ground under it
    };
    const Case cases[] = {
        {"level, on the floor", true, 11, 3, 192},
        {"level, on a ledge", true, 6, 18, 112},
        {"bare, on the floor", false, 11, 3, 192},
        {"bare, on a ledge", false, 6, 18, 112},
    };
    const std::map<char, gamerig::Cell> cells = {{'q', {"PUDRO", "", "", ""}}, {'k', {"HOBRUN", "", "", ""}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows = enemykit::Flat();
        rows[7].replace(17, 4, "####");   // the ledge, top at y 112
        rows[11][10] = 'q';
        rows[11][14] = 'k';
        rows[c.row][c.column] = 'P';
        if (c.level) {
            ASSERT_NE(enemykit::BuildSection(rig, rows, cells), nullptr);
        } else {
            ASSERT_NE(enemykit::BuildBare(rig, rows, cells).anchor, nullptr);
        }
        ASSERT_EQ(rig.Instances(R::obj_pudro).size(), 1u);
        EXPECT_EQ(rig.Instances(R::obj_pudro)[0]->x, 160);
        EXPECT_EQ(rig.Instances(R::obj_pudro)[0]->y, 176);
        ASSERT_EQ(rig.Instances(R::obj_roundpudro).size(), 1u) << "'k' replaced by the family's own";
        EXPECT_EQ(rig.Instances(R::obj_roundpudro)[0]->x, 232);
        EXPECT_TRUE(rig.Instances(R::obj_krenno).empty());
        ASSERT_EQ(rig.Instances(R::obj_vorlo).size(), 1u);
        CInstance* p = rig.Instances(R::obj_vorlo)[0];
        EXPECT_EQ(p->x, c.column * 16 + 8);
        EXPECT_EQ(rig.Num(p, "bbox_bottom") + 1, c.ground);
        EXPECT_FALSE(kit::Cond(kit::Call(B::place_meeting, p, p, p->x, p->y, R::obj_solid))) << "inside the ground";
        EXPECT_TRUE(kit::Cond(kit::Call(B::place_meeting, p, p, p->x, p->y + 1, R::obj_solid))) << "not on the ground";
    }
}

// The fixture's build stops the trap coming back: a player that starts inside the ground (a player
// cell without the rise, written on the row above the floor) fails the test with the reason; the
// same map with 'P' builds quietly.
TEST_F(EnemyKitTest, BuildFailsWhenThePlayerStartsInsideTheGround) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][3] = 'V';
    EXPECT_NONFATAL_FAILURE(Build(rows, {{'V', {"VORLO", "", "", ""}}}), "the player starts inside the ground");
    rows[11][3] = 'P';
    Build(rows);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(rig.Num(player, "disablecontrols"), 1) << "kept still";
}

// The bare build makes the map's things and leaves Room Start to the test, which gets it once: a
// moving platform on a clockwise marker starts circling only when asked, and a second request
// does not start it again.
TEST_F(EnemyKitTest, BareModePerformsRoomStartOnceOnRequest) {
    std::vector<std::string> rows = Floor(13, 24, 0, 23);
    rows[11][10] = 'p';
    rows[6][4] = 'c';
    enemykit::Bare bare = enemykit::BuildBare(rig, rows, {{'c', {"MOVING PLATFORM", "CLOCKWISE", "", ""}}});
    ASSERT_NE(bare.anchor, nullptr);
    EXPECT_EQ(rig.Get(nullptr, "room_width").Real(), 24 * 16);
    EXPECT_EQ(rig.Get(nullptr, "room_height").Real(), 13 * 16);
    EXPECT_TRUE(rig.Instances(R::obj_levelmanager).empty());
    ASSERT_EQ(rig.Instances(R::obj_pudro).size(), 1u);
    EXPECT_EQ(rig.Instances(R::obj_pudro)[0]->x, 160);
    EXPECT_EQ(rig.Instances(R::obj_pudro)[0]->y, 176);
    const std::vector<CInstance*> platforms = rig.Instances(R::obj_platform_moving);
    ASSERT_EQ(platforms.size(), 1u);
    CInstance* platform = platforms[0];
    EXPECT_EQ(rig.Num(platform, "speed"), 0) << "no Room Start before the request";

    EXPECT_EQ(enemykit::RoomStart(bare), static_cast<int>(bare.made.size()));
    EXPECT_EQ(rig.Num(platform, "speed"), 1);
    EXPECT_EQ(rig.Num(platform, "direction"), 0);
    rig.Set(platform, "speed", 0);
    EXPECT_EQ(enemykit::RoomStart(bare), 0);
    EXPECT_EQ(rig.Num(platform, "speed"), 0) << "Room Start ran a second time";
}

// A traced instance destroyed in a step reads as gone from that step on, never through the freed
// instance, while the others go on being read.
TEST_F(EnemyKitTest, TraceSeesAnInstanceGoneInAStep) {
    std::vector<std::string> rows = Floor(13, 24, 0, 23);
    ASSERT_NE(enemykit::BuildBare(rig, rows).anchor, nullptr);
    CInstance* body = enemykit::Spawn(rig, R::obj_stomped, 64, 176, [&](CInstance* i) { rig.Set(i, "alarm", 2, 0); });
    CInstance* pudro = enemykit::Spawn(rig, R::obj_pudro, 160, 176);
    enemykit::Trace trace{{body, pudro}, {"y", "hspeed"}};
    trace.Step(rig, 3);
    // Instances made after the body's end may take its memory: they must not show in its column.
    for (int k = 0; k < 4; ++k) enemykit::Spawn(rig, R::obj_stomped, 96, 176);
    trace.Step(rig, 2);
    ASSERT_EQ(trace.rows.size(), 5u) << trace.Table();
    EXPECT_EQ(trace.rows[0], "1 176 0 176 0") << trace.Table();
    EXPECT_EQ(trace.rows[1], "2 - - 176 -0.5") << trace.Table();
    EXPECT_EQ(trace.rows[4], "5 - - 176 -0.5") << trace.Table();
}

// The alarm rule against the engine: the step the kit says an alarm goes off in is the step its
// event runs, for alarms armed between steps, in Create run by a creator's lower, same or higher
// alarm, and right after such a Create.
TEST_F(EnemyKitTest, AlarmRuleMatchesTheEngine) {
    ASSERT_NE(enemykit::BuildBare(rig, Floor(13, 40, 0, 39)).anchor, nullptr);
    struct Row {
        const char* what;
        int object;      // a pudro shows its alarm 10 by walking, a squashed body its alarm 0 by going
        int creatorAlarm;  // -1: made between steps
        int set;         // the value written to its alarm right after Create, or -1 (Create's own)
        enemykit::Armed armed;
        int value;
    };
    const Row table[] = {
        {"walker made between steps", R::obj_pudro, -1, -1, enemykit::Armed::Later, 2},
        {"walker made in alarm 0", R::obj_pudro, 0, -1, enemykit::Armed::ThisStep, 2},
        {"walker made in alarm 1", R::obj_pudro, 1, -1, enemykit::Armed::ThisStep, 2},
        {"walker made in alarm 1, set to 5", R::obj_pudro, 1, 5, enemykit::Armed::ThisStep, 5},
        {"walker made in alarm 1, set to 1", R::obj_pudro, 1, 1, enemykit::Armed::ThisStep, 1},
        {"walker made between steps, set to 0", R::obj_pudro, -1, 0, enemykit::Armed::Later, 0},
        {"body made between steps", R::obj_stomped, -1, -1, enemykit::Armed::Later, 30},
        {"body made in alarm 0", R::obj_stomped, 0, -1, enemykit::Armed::Later, 30},
        {"body made in alarm 1", R::obj_stomped, 1, -1, enemykit::Armed::Later, 30},
        {"body made in alarm 1, set to 1", R::obj_stomped, 1, 1, enemykit::Armed::Later, 1},
    };
    double x = 16;
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        x += 32;
        const auto writes = [&](CInstance* i) {
            if (row.set >= 0) rig.Set(i, "alarm", row.set, row.object == R::obj_pudro ? 10 : 0);
        };
        CInstance* made = nullptr;
        int armedIn = rig.StepNumber();
        if (row.creatorAlarm < 0) {
            made = enemykit::Spawn(rig, row.object, x, 176, writes);
        } else {
            CInstance* creator = rig.Create(R::obj_test_creator, 0, 0);
            testcreator::Arm(creator, {row.object, x, 176, writes});
            rig.Set(creator, "alarm", 1, row.creatorAlarm);
            rig.Step();
            armedIn = rig.StepNumber();
            made = testcreator::Made(creator);
            kit::Call(B::instance_destroy, creator, creator);
        }
        ASSERT_NE(made, nullptr);
        const int id = made->id;
        const int expected = enemykit::AlarmStep(armedIn, row.value, row.armed);
        // The step its event ran in: the walker's first step with a speed, the body's last alive.
        int went = row.object == R::obj_pudro && rig.Num(made, "hspeed") != 0 ? armedIn : -1;
        for (int k = 0; k < 40 && went < 0; ++k) {
            rig.Step();
            if (row.object == R::obj_pudro ? rig.Num(made, "hspeed") != 0 : !Alive(id)) went = rig.StepNumber();
        }
        EXPECT_EQ(went, expected);
        if (Alive(id)) kit::Call(B::instance_destroy, made, made);
    }
}

// Over 200 steps a pudro made in the bare room starts when the alarm rule says, walks left (there
// is no player) off the end of its floor and falls: its x, y and vspeed equal the replay's in
// every step. It stands while its box's bottom row has floor under it.
TEST_F(EnemyKitTest, ReplayEqualsTheEngineOffALedge) {
    std::vector<std::string> rows = Floor(30, 16, 4, 9);
    rows[11][8] = 'p';
    enemykit::Bare bare = enemykit::BuildBare(rig, rows);
    ASSERT_NE(bare.anchor, nullptr);
    enemykit::RoomStart(bare);
    ASSERT_EQ(rig.Instances(R::obj_pudro).size(), 1u);
    CInstance* pudro = rig.Instances(R::obj_pudro)[0];
    const int start = rig.StepNumber();
    const int walks = enemykit::AlarmStep(start, 2, enemykit::Armed::Later);
    const double floorLeft = 4 * 16;
    enemykit::EnemyFall replay;
    replay.m.x = 128;
    replay.m.y = 176;
    enemykit::Trace trace{{pudro}, {"x", "y", "vspeed", "gravity"}};
    bool fell = false;
    for (int step = start + 1; step <= start + 200; ++step) {
        // The box's left edge is x rounded (half to even); the floor is read before the move.
        replay.airborne = std::nearbyint(replay.m.x) + 15 < floorLeft;
        fell = fell || replay.airborne;
        trace.Step(rig);
        if (step == walks) replay.m.SetH(-0.5);
        replay.Step();
        ASSERT_EQ(rig.Instances(R::obj_pudro).size(), 1u) << trace.Table();
        ASSERT_EQ(pudro->x, replay.m.x) << "step " << step << "\n" << trace.Table();
        ASSERT_EQ(pudro->y, replay.m.y) << "step " << step << "\n" << trace.Table();
        ASSERT_EQ(rig.Num(pudro, "vspeed"), replay.m.vspeed) << "step " << step << "\n" << trace.Table();
    }
    EXPECT_TRUE(fell);
    EXPECT_EQ(replay.m.vspeed, 4.25f) << "falling at full speed by the end";
}

}  // namespace
