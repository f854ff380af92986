// The block train in built sections: the start where the waiting train lay, the body of seven laid
// and erased on the laying clock, the turn on the cell before a marker, the stops (an end marker lets
// the pending beat lay once more, a speed of 0 stops at once), a speed too high for the clock, and
// the eraser that acts in two collision phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "StagePieces.h"
#include "TestCreator.h"

namespace ZK_UNITY_ID {

using enemykit::AlarmStep;
using enemykit::Armed;

const std::map<char, gamerig::Cell> kCells = {
    {'B', {"BLOCK TRAIN", "", "", ""}},
    {'0', {"", "SPEED", "", "TEXT:0"}},
    {'9', {"", "SPEED", "", "TEXT:30"}},
};

class BlockTrain : public enemykit::SectionTest {
protected:
    CInstance* Section(std::vector<std::string> rows) {
        rows[11][1] = 'P';
        if (!Build(rows, kCells) || !player) return nullptr;
        enemykit::PlaceView(rig, 0, 0);
        const std::vector<CInstance*> trains = rig.Instances(R::obj_blocktrain);
        return trains.empty() ? nullptr : trains[0];
    }
    // The player steps onto the waiting train for one step and is put back on the floor.
    void Start(CInstance* train) {
        pieces::PlaceAt(rig, player, rig.Num(train, "x") + 40, rig.Num(train, "y") - 32);
        rig.Step();
        pieces::PlaceAt(rig, player, 24, 160);
    }
    CInstance* One(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    std::vector<double> BodyX() const {
        std::vector<double> xs;
        for (const auto& [x, y] : Places(R::obj_blocktrain_middle)) xs.push_back(x);
        return xs;
    }
    std::vector<std::pair<double, double>> Places(int object) const {
        std::vector<std::pair<double, double>> at;
        for (CInstance* i : rig.Instances(object)) at.push_back({rig.Num(i, "x"), rig.Num(i, "y")});
        std::sort(at.begin(), at.end());
        return at;
    }
    static std::vector<double> Cells(double from, int n) {
        std::vector<double> xs;
        for (int k = 0; k < n; ++k) xs.push_back(from + 16 * k);
        return xs;
    }
};

// A player touching it from below or the side leaves it waiting. Stood on, the pieces lie where the
// train lay (back at x, body x + 16 .. x + 112, the front on the last body block) and both ends set
// off right; at each beat of the clock the block at the back is erased and one laid under the front,
// so the body stays seven.
TEST_F(BlockTrain, StartsWhereItLayAndKeepsABodyOfSeven) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[8][2] = 'B';
    CInstance* train = Section(rows);
    ASSERT_NE(train, nullptr);
    pieces::PlaceAt(rig, player, 80, 144);  // under it
    rig.Set(player, "gravity", 0);
    rig.Step(3);
    pieces::PlaceAt(rig, player, 32 + 128 + 5, 128 - 10);  // beside it
    rig.Step(3);
    ASSERT_EQ(rig.Instances(R::obj_blocktrain).size(), 1u) << "still waiting";

    Start(train);
    const int started = rig.StepNumber();
    EXPECT_TRUE(rig.Instances(R::obj_blocktrain).empty());
    CInstance* front = One(R::obj_blocktrain_front);
    CInstance* back = One(R::obj_blocktrain_back);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(rig.Num(front, "xstart"), 32 + 112);
    EXPECT_EQ(rig.Num(back, "xstart"), 32);
    EXPECT_EQ(rig.Num(front, "x"), 32 + 112 + 1) << "moved in its first motion";
    EXPECT_EQ(rig.Num(back, "x"), 33);
    EXPECT_EQ(rig.Num(front, "myback"), back->id);
    EXPECT_EQ(BodyX(), Cells(48, 7));

    const int beat = AlarmStep(started, 15, Armed::Later);
    enemykit::Trace trace{{front, back}, {"x", "y", "speed"}};
    while (rig.StepNumber() < beat - 1) {
        trace.Step(rig);
        ASSERT_EQ(BodyX(), Cells(48, 7)) << trace.Table();
    }
    trace.Step(rig);
    EXPECT_EQ(BodyX(), Cells(64, 7)) << "x + 16 erased, x + 128 laid\n" << trace.Table();
    EXPECT_EQ(rig.Num(front, "x"), 160 + 1) << trace.Table();
    EXPECT_EQ(rig.Num(back, "x"), 48 + 1) << trace.Table();
    for (int k = 2; k <= 6; ++k) {
        trace.Step(rig, 15);
        ASSERT_EQ(BodyX(), Cells(48 + 16 * k, 7)) << trace.Table();
    }
}

// Met at a pixel a step, a down marker turns each end on the cell before it (the snap rounds the
// small overlap back), the back seven cells later than the front.
TEST_F(BlockTrain, TurnsOnTheCellBeforeTheMarker) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[2][2] = 'B';
    rows[2][14] = 'v';
    CInstance* train = Section(rows);
    ASSERT_NE(train, nullptr);
    Start(train);
    CInstance* front = One(R::obj_blocktrain_front);
    CInstance* back = One(R::obj_blocktrain_back);
    ASSERT_NE(front, nullptr);
    enemykit::Trace trace{{front, back}, {"x", "y", "direction"}};
    while (rig.Num(front, "direction") == 0 && rig.StepNumber() < 200) trace.Step(rig);
    EXPECT_EQ(rig.Num(front, "direction"), 270) << trace.Table();
    trace.Step(rig, 30);
    EXPECT_EQ(rig.Num(front, "x"), 224 - 16) << trace.Table();
    EXPECT_GT(rig.Num(front, "y"), 32 + 20) << trace.Table();
    while (rig.Num(back, "direction") == 0 && rig.StepNumber() < 400) trace.Step(rig);
    trace.Step(rig);
    EXPECT_EQ(rig.Num(back, "direction"), 270) << trace.Table();
    EXPECT_EQ(rig.Num(back, "x"), 224 - 16) << trace.Table();
    // The path is laid down the column: no block beyond the marker's cell.
    for (const auto& [x, y] : Places(R::obj_blocktrain_middle)) EXPECT_LE(x, 208) << trace.Table();
}

// An end marker stops both ends; the pending beat still lays a block under the front and erases the
// one under the back, then the clock stops. A speed marker of 0 stops both at once with the clock off.
// One of 30 keeps them going but the clock, rounded to 0, never beats again. Three trains, one per
// marker, the end marker's started last so its pending beat comes after the others have stopped.
TEST_F(BlockTrain, StopsAndTheClock) {
    struct Case {
        const char* what;
        size_t row;
        char marker;
        bool lastBeat;
        double speed;
    };
    const Case cases[] = {{"speed 0", 1, '0', false, 0}, {"speed 30", 4, '9', false, 30}, {"end marker", 7, 'E', true, 0}};
    std::vector<std::string> rows = enemykit::Flat(60);
    for (const Case& c : cases) {
        rows[c.row][2] = 'B';
        rows[c.row][16] = c.marker;
    }
    ASSERT_NE(Section(rows), nullptr);
    std::vector<CInstance*> trains = rig.Instances(R::obj_blocktrain);
    ASSERT_EQ(trains.size(), 3u);
    std::sort(trains.begin(), trains.end(), [&](CInstance* a, CInstance* b) { return rig.Num(a, "y") < rig.Num(b, "y"); });
    rig.Step();
    for (CInstance* t : trains) Start(t);
    std::vector<CInstance*> fronts = rig.Instances(R::obj_blocktrain_front), backs = rig.Instances(R::obj_blocktrain_back);
    ASSERT_EQ(fronts.size(), 3u);
    ASSERT_EQ(backs.size(), 3u);
    const auto byY = [&](CInstance* a, CInstance* b) { return rig.Num(a, "y") < rig.Num(b, "y"); };
    std::sort(fronts.begin(), fronts.end(), byY);
    std::sort(backs.begin(), backs.end(), byY);
    enemykit::Trace trace{{fronts[0], fronts[1], fronts[2], backs[2]}, {"x", "speed"}};
    while (rig.Num(fronts[2], "speed") == 1 && rig.StepNumber() < 300) trace.Step(rig);
    const int mark = enemykit::Mark(rig);
    const size_t from = rig.Log().size();
    std::vector<double> pending, x;
    for (size_t k = 0; k < 3; ++k) {
        pending.push_back(rig.Num(fronts[k], "alarm", 0));
        x.push_back(rig.Num(fronts[k], "x"));
    }
    trace.Step(rig, 40);
    const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
    EXPECT_EQ(pieces::EffectsSince(rig, from), std::vector<std::string>{"snd_engine"}) << "only the end marker's last beat";
    for (size_t k = 0; k < 3; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rig.Num(fronts[k], "speed"), c.speed) << trace.Table();
        EXPECT_EQ(rig.Num(backs[k], "speed"), c.speed) << trace.Table();
        EXPECT_EQ(pending[k] > 0, c.lastBeat) << "a beat pending\n" << trace.Table();
        EXPECT_EQ(rig.Num(fronts[k], "x"), x[k] + 40 * c.speed) << trace.Table();
        size_t laid = 0, body = 0;
        std::set<double> cells;
        const double y = 16.0 * static_cast<double>(c.row);
        for (const enemykit::Made& m : enemykit::Of(made, "obj_blocktrain_middle")) laid += m.y == y && m.x == x[k];
        for (CInstance* i : rig.Instances(R::obj_blocktrain_middle))
            if (rig.Num(i, "y") == y) {
                ++body;
                cells.insert(rig.Num(i, "x"));
            }
        EXPECT_EQ(laid, c.lastBeat ? 1u : 0u) << trace.Table();
        EXPECT_EQ(cells.size(), 7u) << trace.Table();
        // At one pixel a step an end marker on the grid is met in the step after a beat: the last
        // beat lays a second block on the front's cell and snaps the back to the cell it has just
        // cleared, so nothing is erased.
        EXPECT_EQ(body, c.lastBeat ? 8u : 7u) << trace.Table();
    }
}

// An eraser made in the alarm phase (as the front makes it) under a spot where a block comes only
// after its first collision phase still takes that block in its second; then it is gone, and a block
// put there later stays.
TEST_F(BlockTrain, TheEraserActsInTwoCollisionPhases) {
    ASSERT_NE(Build(enemykit::Flat(), kCells), nullptr);
    CInstance* creator = rig.Create(R::obj_test_creator, 0, 0);
    testcreator::Arm(creator, {R::obj_blocktrain_killer, 320, 32, nullptr});
    rig.Set(creator, "alarm", 1, 0);
    rig.Step();
    enemykit::Ref eraser = testcreator::Made(creator);
    ASSERT_TRUE(Alive(eraser));
    enemykit::Ref late = rig.Create(R::obj_blocktrain_middle, 320, 32);
    rig.Step();
    EXPECT_FALSE(Alive(late)) << "taken in the eraser's second collision phase";
    rig.Step();
    EXPECT_FALSE(Alive(eraser));
    enemykit::Ref after = rig.Create(R::obj_blocktrain_middle, 320, 32);
    rig.Step(3);
    EXPECT_TRUE(Alive(after));
}

}  // namespace
