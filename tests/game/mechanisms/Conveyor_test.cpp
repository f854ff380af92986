// The conveyor belts in built sections: the push on a standing player (one per step across two cells,
// none against a wall), the rows a jumping player must still meet, nothing else carried, the P-switch
// that stops and restarts them, and the looks a row of cells takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

const std::map<char, gamerig::Cell> kCells = {{'{', {"LEFT CONVEYOR BELT", "", "", ""}},
                                              {'}', {"RIGHT CONVEYOR BELT", "", "", ""}}};

constexpr int kStep = 3, kNormal = 0;

class Conveyor : public enemykit::SectionTest {
protected:
    // A floor with a left belt on columns 4 .. 8, a right belt on 20 .. 24, and walls standing on
    // the floor at columns 3 and 25.
    void Section() {
        std::vector<std::string> rows = enemykit::Flat(40);
        for (int c = 4; c <= 8; ++c) rows[12][static_cast<size_t>(c)] = '{';
        for (int c = 20; c <= 24; ++c) rows[12][static_cast<size_t>(c)] = '}';
        rows[11][3] = '#';
        rows[11][25] = '#';
        rows[11][14] = 'P';
        ctrl = Build(rows, kCells);
        ASSERT_NE(ctrl, nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 40, 0);  // over both belts and their walls: the player is kept in the view
    }
    CInstance* Cell(int object, double x) const {
        for (CInstance* i : rig.Instances(object))
            if (i->x == x) return i;
        return nullptr;
    }
    CInstance* ctrl = nullptr;
};

// A still player standing on a running belt moves half a pixel a step its way, on one cell or
// across two; against a wall on the pushed side it stays. (In the step its leading edge crosses onto
// the next cell, the cell it leaves may push before the cell it reaches: the rows keep clear of that.)
TEST_F(Conveyor, PushesAStandingPlayerHalfAPixelAStep) {
    Section();
    struct Row {
        const char* what;
        double x, dx;
    };
    const Row table[] = {
        {"left belt, one cell", 106, -0.5},     {"left belt, across two cells", 96, -0.5},
        {"left belt, against the wall", 69, 0}, {"right belt, one cell", 357, 0.5},
        {"right belt, across two cells", 352, 0.5}, {"right belt, against the wall", 395, 0},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        pieces::PlaceAt(rig, player, r.x, 160);
        enemykit::Trace trace{{player}, {"x", "y"}};
        for (int k = 1; k <= 10; ++k) {
            trace.Step(rig);
            ASSERT_EQ(rig.Num(player, "x"), r.x + r.dx * k) << trace.Table();
            ASSERT_EQ(rig.Num(player, "y"), 160) << trace.Table();
        }
    }
}

// The push needs the player's box to meet the cell's top row or the row above; a player in the air
// is pushed while it does, whatever its state. Nothing but the player is moved, and with no player
// the belts run without a fault.
TEST_F(Conveyor, OnlyAPlayerMeetingTheTopRowsIsPushed) {
    Section();
    CInstance* belt = Cell(R::obj_conveyor_right, 336);
    ASSERT_NE(belt, nullptr);
    struct Row {
        double bottom;  // the player's bbox_bottom
        bool pushed;
    };
    const Row table[] = {{189, false}, {190, false}, {191, true}, {192, true}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.bottom);
        pieces::PlaceBox(rig, player, 339, r.bottom + 1 - pieces::BoxHeight(rig, player));
        rig.Set(player, "state", 2);
        ASSERT_EQ(rig.Num(player, "bbox_bottom"), r.bottom);
        const double x = rig.Num(player, "x");
        enemykit::Perform(belt, belt, kStep, kNormal);
        EXPECT_EQ(rig.Num(player, "x"), r.pushed ? x + 0.5 : x);
    }
    pieces::PlaceAt(rig, player, 220, 160);
    CInstance* enemy = rig.Create(R::obj_enemyparent, 70, 176);
    CInstance* item = rig.Create(R::obj_powerupparent, 330, 176);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(item, nullptr);
    rig.Step(10);
    EXPECT_EQ(rig.Num(enemy, "x"), 70);
    EXPECT_EQ(rig.Num(item, "x"), 330);
    Remove(player);
    const size_t console = rig.ConsoleLines().size();
    rig.Step(10);
    EXPECT_EQ(rig.ConsoleLines().size(), console);
}

// A P-switch stops every belt, its animation and its push; its end restarts both.
TEST_F(Conveyor, PSwitchStopsAndRestartsThem) {
    Section();
    CInstance* left = Cell(R::obj_conveyor_left, 96);
    CInstance* right = Cell(R::obj_conveyor_right, 336);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    pieces::PlaceAt(rig, player, 110, 160);
    rig.Step(4);
    ASSERT_EQ(rig.Num(player, "x"), 108);
    EXPECT_EQ(rig.Num(left, "image_speed"), -0.25);
    EXPECT_EQ(rig.Num(right, "image_speed"), 0.25);
    kit::EventUser(ctrl, ctrl, 1);
    rig.Set(ctrl, "alarm", kit::Value(30), 10);
    const double frame = rig.Num(left, "image_index");
    rig.Step(29);
    EXPECT_EQ(rig.Num(player, "x"), 108) << "no push";
    EXPECT_EQ(rig.Num(left, "image_index"), frame) << "no animation";
    EXPECT_EQ(rig.Num(right, "image_speed"), 0);
    // The end comes in the alarm pass, before the belts' step: they push again in that step.
    rig.Step();
    EXPECT_EQ(rig.Num(left, "image_speed"), -0.25);
    EXPECT_EQ(rig.Num(right, "image_speed"), 0.25);
    EXPECT_EQ(rig.Num(player, "x"), 107.5);
    rig.Step(3);
    EXPECT_EQ(rig.Num(player, "x"), 106);
    EXPECT_NE(rig.Num(left, "image_index"), frame);
}

// The looks chosen at room start from same-kind neighbours: a run of three shows its two ends and a
// middle, a lone cell the left end, and a left belt meeting a right one ends on both sides.
TEST_F(Conveyor, LooksFromSameKindNeighbours) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[12].replace(2, 3, "{{{");
    rows[12][8] = '{';
    rows[12].replace(12, 4, "{{}}");
    rows[12][20] = '}';
    rows[11][24] = 'P';
    ASSERT_NE(Build(rows, kCells), nullptr);
    struct Row {
        int object;
        double x;
        int look;
    };
    const Row table[] = {
        {R::obj_conveyor_left, 32, R::spr_conveyor_left},   {R::obj_conveyor_left, 48, R::spr_conveyor},
        {R::obj_conveyor_left, 64, R::spr_conveyor_right},  {R::obj_conveyor_left, 128, R::spr_conveyor_left},
        {R::obj_conveyor_left, 192, R::spr_conveyor_left},  {R::obj_conveyor_left, 208, R::spr_conveyor_right},
        {R::obj_conveyor_right, 224, R::spr_conveyor_left}, {R::obj_conveyor_right, 240, R::spr_conveyor_right},
        {R::obj_conveyor_right, 320, R::spr_conveyor_left},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.x);
        CInstance* c = Cell(r.object, r.x);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(rig.Num(c, "sprite_index"), r.look);
    }
}

}  // namespace
