// The ghost ring and the ghost snake in sections the level controller builds: the ring's turning
// sense from its cell and the turning markers, the ten members it leaves at room start and their
// first step onto the circle (gap in the upper right quarter); the snake's start speeds from its cell,
// its bounces (a corner, a floor slope, a one-way platform from below and from above), its facing,
// its end outside the room, and the trail it drops every 7 steps, which outlives it and hurts.
#include <cmath>
#include <map>
#include <set>

#include "WorldEnemies.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

constexpr double kSlots[] = {0, 0.523598775598299, 1.0471975511966, 1.5707963267949, 2.0943951023932,
                             2.61799387799149, 3.14159265358979, 3.66519142918809, 4.18879020478639,
                             4.71238898038469};

// '0' SPROOK CIRCLE, '1' the same on a "CLOCKWISE" marker, '2' on a "COUNTERCLOCKWISE" marker,
// 'e' SPROOK SNAKE.
std::map<char, gamerig::Cell> Cells() {
    std::map<char, gamerig::Cell> cells = worldtest::Cells();
    cells['0'] = {"SPROOK CIRCLE", "", "", ""};
    cells['1'] = {"SPROOK CIRCLE", "CLOCKWISE", "", ""};
    cells['2'] = {"SPROOK CIRCLE", "COUNTERCLOCKWISE", "", ""};
    cells['e'] = {"SPROOK SNAKE", "", "", ""};
    return cells;
}

// The runner's sin and cos: the angle and the result in single precision, tiny results 0.
double Trig32(double (*fn)(double), double a) {
    const float r = static_cast<float>(fn(static_cast<double>(static_cast<float>(a))));
    return std::fabs(r) < 0.00001f ? 0.0 : r;
}

// An angle in [0, 2π).
double Wrap(double a) {
    const double w = std::fmod(a, 2 * M_PI);
    return w < 0 ? w + 2 * M_PI : w;
}

class SprookTest : public worldtest::WorldTest {
protected:
    CInstance* BuildSprooks(const std::vector<std::string>& rows) { return SectionTest::Build(rows, Cells()); }
    double Sign(CInstance* i, const char* name) const { return rig.Num(i, name) > 0 ? 1 : -1; }
};

// Rings on an even and an odd cell column, with no marker, a "CLOCKWISE", a "COUNTERCLOCKWISE" and
// both markers on their cell (both: the ring's room start run by hand over two marker instances, as
// the level cannot put two markers on a cell). After room start each ring is gone and ten members
// stand on its place with the ten start angles and its sense; after one step each member stands on
// the 72-px circle at its start angle turned by 0.02 the ring's way, none near 300 or 330 degrees.
TEST_F(SprookTest, RingsTakeTheirSenseAndLeaveTenMembers) {
    std::vector<std::string> rows = enemykit::Flat(40);
    struct Ring {
        int col;
        char c;
        double ready;
    };
    const Ring table[] = {{4, '0', 1},  {9, '0', -1}, {14, '1', 1}, {19, '1', 1},
                          {24, '2', -1}, {29, '2', -1}, {34, 'b', 1}, {37, 'b', 1}};
    constexpr int kRow = 5;
    for (const Ring& r : table)
        if (r.c != 'b') rows[kRow][static_cast<size_t>(r.col)] = r.c;
    rows[11][1] = 'P';
    ASSERT_NE(BuildSprooks(rows), nullptr);
    EXPECT_TRUE(rig.Instances(R::obj_sprookcircle).empty()) << "every ring goes at room start";
    for (const Ring& r : table) {
        if (r.c != 'b') continue;
        const double x = 16.0 * r.col, y = 16.0 * kRow;
        CInstance* ring = enemykit::Spawn(rig, R::obj_sprookcircle, x, y);
        rig.Create(R::obj_cclockwise, x, y);
        rig.Create(R::obj_clockwise, x, y);
        const Ref ref(ring);
        enemykit::Perform(ring, ring, 7, 4);
        EXPECT_FALSE(Alive(ref));
    }

    std::map<std::pair<double, double>, std::vector<CInstance*>> members;
    for (CInstance* m : rig.Instances(R::obj_sprookcircle_sprook))
        members[{rig.Num(m, "xstart"), rig.Num(m, "ystart")}].push_back(m);
    ASSERT_EQ(members.size(), std::size(table));
    for (const Ring& r : table) {
        SCOPED_TRACE("column " + std::to_string(r.col) + " " + r.c);
        const std::vector<CInstance*>& ring = members[{16.0 * r.col, 16.0 * kRow}];
        ASSERT_EQ(ring.size(), 10u);
        std::multiset<double> angles;
        for (CInstance* m : ring) {
            EXPECT_EQ(rig.Num(m, "ready"), r.ready);
            EXPECT_EQ(m->x, 16.0 * r.col) << "on the ring's place until its first step";
            EXPECT_EQ(m->y, 16.0 * kRow);
            angles.insert(rig.Num(m, "trig"));
        }
        EXPECT_EQ(angles, std::multiset<double>(std::begin(kSlots), std::end(kSlots)));
    }

    rig.Step();
    for (const Ring& r : table) {
        SCOPED_TRACE("column " + std::to_string(r.col) + " " + r.c);
        const double cx = 16.0 * r.col, cy = 16.0 * kRow;
        for (CInstance* m : members[{cx, cy}]) {
            const double trig = rig.Num(m, "trig");
            const double dx = m->x - cx, dy = m->y - cy;
            EXPECT_NEAR(dx, Trig32(std::cos, trig) * 72, 1e-4);
            EXPECT_NEAR(dy, Trig32(std::sin, trig) * 72, 1e-4);
            const double at = Wrap(std::atan2(dy, dx));
            bool onSlot = false;
            for (double s : kSlots) onSlot |= std::fabs(Wrap(s + 0.02 * r.ready) - at) < 1e-4;
            EXPECT_TRUE(onSlot) << "at " << at;
            for (double gap : {300.0, 330.0}) EXPECT_GT(std::fabs(at - gap * M_PI / 180), 14 * M_PI / 180) << "in the gap";
            if (trig * r.ready > 0 && trig * r.ready < 0.03) {
                EXPECT_NEAR(dx, 72, 0.02) << "the member of angle 0";
                EXPECT_NEAR(dy, 1.44 * r.ready, 0.005);
            }
        }
    }
}

// Four snakes, one on each cell parity: right from a column that is a multiple of 32 px, else left;
// down from a row that is a multiple of 32 px, else up. They face left until their first step, then
// the way they fly; the speeds keep their size.
TEST_F(SprookTest, SnakeSpeedsComeFromItsCell) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[4][4] = rows[4][9] = rows[7][4] = rows[7][9] = 'e';
    rows[11][20] = 'P';
    ASSERT_NE(BuildSprooks(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    struct Row {
        double x, y, hspeed, vspeed;
    };
    const Row table[] = {{64, 64, 1, 1}, {144, 64, -1, 1}, {64, 112, 1, -1}, {144, 112, -1, -1}};
    std::vector<CInstance*> snakes;
    for (const Row& r : table) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        CInstance* found = nullptr;
        for (CInstance* s : rig.Instances(R::obj_sprooksnake))
            if (s->x == r.x && s->y == r.y) found = s;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(rig.Num(found, "hspeed"), r.hspeed);
        EXPECT_EQ(rig.Num(found, "vspeed"), r.vspeed);
        EXPECT_EQ(rig.Num(found, "direct"), -1);
        EXPECT_EQ(rig.Num(found, "image_index"), 1);
        EXPECT_EQ(rig.Num(found, "image_speed"), 0);
        EXPECT_EQ(rig.Num(found, "stomp"), 2);
        EXPECT_EQ(rig.Num(found, "hardness"), 1);
        snakes.push_back(found);
    }
    rig.Step();
    for (size_t k = 0; k < snakes.size(); ++k) {
        EXPECT_EQ(snakes[k]->x, table[k].x + table[k].hspeed);
        EXPECT_EQ(snakes[k]->y, table[k].y + table[k].vspeed);
        EXPECT_EQ(rig.Num(snakes[k], "direct"), table[k].hspeed);
    }
}

// Snakes side by side in one room, each run until its bounce: into a corner both speeds turn in the
// one step it stands against the wall and on the floor; falling toward a floor slope both turn in
// the step its mask at the next position would overlap the slope (and not before); rising under a
// one-way platform it passes through, bounces off the ceiling above and then off the platform's
// top; flying left out of the room it is destroyed. `direct` follows hspeed all along.
TEST_F(SprookTest, SnakeBouncesOffCornersSlopesAndOneWayTops) {
    std::vector<std::string> rows = enemykit::Flat(40);
    for (int r = 8; r <= 11; ++r) rows[static_cast<size_t>(r)][10] = '#';      // the corner's wall
    for (int c = 20; c <= 36; ++c) {
        rows[3][static_cast<size_t>(c)] = '#';                                   // a ceiling, bottom y 63
        rows[6][static_cast<size_t>(c)] = '=';                                   // a one-way top at y 96
    }
    rows[11][38] = 'P';
    ASSERT_NE(BuildSprooks(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* slope = rig.Create(R::obj_slope_r, 256, 176);
    ASSERT_NE(slope, nullptr);
    const auto snake = [&](double x, double y, double h, double v) {
        return enemykit::Spawn(rig, R::obj_sprooksnake, x, y, [&](CInstance* i) {
            rig.Set(i, "hspeed", h);
            rig.Set(i, "vspeed", v);
            rig.Set(i, "alarm", -1, 0);  // no trail here
        });
    };
    CInstance* corner = snake(140, 172, 1, 1);
    CInstance* sloped = snake(226, 130, 1, 1);
    CInstance* oneway = snake(340, 110, 1, -1);
    CInstance* leaving = snake(4, 40, -1, 1);
    const Ref leavingRef(leaving);
    enemykit::Trace trace{{corner, sloped, oneway, leaving}, {"x", "y", "hspeed", "vspeed", "direct"}};

    int cornerTurn = -1, slopeTurn = -1, leftAt = -1;
    std::vector<std::pair<int, double>> onewayTurns;  // step, y before it
    bool throughPlatform = false;
    for (int step = 1; step <= 70; ++step) {
        const double cx = corner->x, cy = corner->y, ch = rig.Num(corner, "hspeed"), cv = rig.Num(corner, "vspeed");
        const double sh = rig.Num(sloped, "hspeed"), sv = rig.Num(sloped, "vspeed");
        const bool slopeNext = kit::Cond(kit::Call(B::place_meeting, sloped, sloped, sloped->x + sh, sloped->y + sv, R::obj_slopeparent));
        const double oy = oneway->y, ov = rig.Num(oneway, "vspeed");
        trace.Step(rig);
        ASSERT_TRUE(Alive(Ref(corner)) && Alive(Ref(sloped)) && Alive(Ref(oneway))) << trace.Table();
        for (CInstance* s : {corner, sloped, oneway})
            ASSERT_EQ(rig.Num(s, "direct"), Sign(s, "hspeed")) << trace.Table();
        if (rig.Num(corner, "hspeed") != ch || rig.Num(corner, "vspeed") != cv) {
            if (cornerTurn < 0) {
                cornerTurn = step;
                EXPECT_EQ(cx, 144) << "its right edge against the wall at 160";
                EXPECT_EQ(cy, 176) << "its bottom on the floor at 192";
                EXPECT_EQ(rig.Num(corner, "hspeed"), -1) << trace.Table();
                EXPECT_EQ(rig.Num(corner, "vspeed"), -1) << trace.Table();
            }
        }
        const bool slopeTurned = rig.Num(sloped, "hspeed") != sh || rig.Num(sloped, "vspeed") != sv;
        if (slopeTurn < 0) {
            ASSERT_EQ(slopeTurned, slopeNext) << "step " << step << "\n" << trace.Table();
            if (slopeTurned) {
                slopeTurn = step;
                EXPECT_EQ(rig.Num(sloped, "hspeed"), -1);
                EXPECT_EQ(rig.Num(sloped, "vspeed"), -1);
            }
        }
        if (rig.Num(oneway, "vspeed") != ov) onewayTurns.push_back({step, oy});
        if (ov < 0 && rig.Num(oneway, "bbox_top") <= 100 && rig.Num(oneway, "bbox_bottom") >= 96) throughPlatform = true;
        if (leftAt < 0 && !Alive(leavingRef)) leftAt = step;
    }
    EXPECT_GT(cornerTurn, 0) << trace.Table();
    EXPECT_GT(slopeTurn, 0) << trace.Table();
    EXPECT_FALSE(kit::Cond(kit::Call(B::place_meeting, sloped, sloped, sloped->x, sloped->y, R::obj_slopeparent)));
    EXPECT_TRUE(throughPlatform) << "it rose through the one-way top\n" << trace.Table();
    ASSERT_GE(onewayTurns.size(), 2u) << trace.Table();
    EXPECT_EQ(onewayTurns[0].second, 64) << "its top under the ceiling's bottom row 63";
    EXPECT_EQ(onewayTurns[1].second, 80) << "its bottom on the platform's top row 96";
    // 20 steps take its box just past the room's left edge.
    EXPECT_GT(leftAt, 15) << trace.Table();
    EXPECT_LE(leftAt, 21) << trace.Table();
}

// A snake in the open drops a piece at steps 7, 14, 21, ... where it stood before the step, facing
// its way; each piece lasts 28 steps. Killed, the snake leaves its pieces behind, and one of them
// hurts the player standing in it in every step until it is gone.
TEST_F(SprookTest, TrailPiecesEvery7StepsLast28AndHurtAfterTheSnakeDies) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[2][4] = 'e';  // right and down
    rows[11][20] = 'P';
    ASSERT_NE(BuildSprooks(rows), nullptr);
    ASSERT_NE(player, nullptr);
    enemykit::PlaceView(rig, 0, 0);
    CInstance* snake = rig.Instances(R::obj_sprooksnake).at(0);
    const Ref snakeRef(snake);
    struct Piece {
        int made;
        double x, y, direct;
        int gone = -1;
    };
    std::map<int, Piece> pieces;
    const int base = rig.StepNumber();
    double x = snake->x, y = snake->y, direct = rig.Num(snake, "direct");
    for (int step = 1; step <= 60; ++step) {
        rig.Step();
        std::set<int> now;
        for (CInstance* t : rig.Instances(R::obj_sprooksnake_trail)) {
            now.insert(t->id);
            if (pieces.count(t->id)) continue;
            pieces[t->id] = {step, t->x, t->y, rig.Num(t, "direct")};
            EXPECT_EQ(t->x, x);
            EXPECT_EQ(t->y, y);
            EXPECT_EQ(rig.Num(t, "direct"), direct);
            EXPECT_EQ(rig.Num(t, "image_index"), 1);
        }
        for (auto& [id, p] : pieces)
            if (p.gone < 0 && !now.count(id)) p.gone = step;
        x = snake->x, y = snake->y, direct = rig.Num(snake, "direct");
    }
    ASSERT_EQ(pieces.size(), 8u);
    int k = 0;
    for (const auto& [id, p] : pieces) {
        EXPECT_EQ(p.made, 7 * ++k);
        if (p.made + 28 <= 60) {
            EXPECT_EQ(p.gone, enemykit::AlarmStep(p.made, 28, enemykit::Armed::Later));
        }
    }
    EXPECT_TRUE(pieces.begin()->second.gone > 0);

    // The snake killed; the newest piece (made at step 56) stays, and the player standing in it is
    // hurt in every step of the contact.
    enemykit::PerformUser(snake, snake, 0);
    ASSERT_FALSE(Alive(snakeRef));
    const auto& [newest, last] = *pieces.rbegin();
    ASSERT_EQ(last.made, 56);
    ASSERT_TRUE(Alive(Ref(R::obj_sprooksnake_trail, newest)));
    rig.Set(player, "invincible", 1);  // the hurt is logged, the player keeps its health
    rig.Set(player, "x", last.x + 8);
    rig.Set(player, "y", last.y - 8);
    rig.Set(player, "vspeed", 0);
    rig.ClearUserEvents();
    const std::string hurt = "ue 0 " + PlayerTag() + " by obj_sprooksnake_trail#" + std::to_string(newest);
    size_t steps = 0;
    while (Alive(Ref(R::obj_sprooksnake_trail, newest)) && steps < 40) {
        rig.Set(player, "y", last.y - 8);
        rig.Set(player, "vspeed", 0);
        rig.Step();
        if (!Alive(Ref(R::obj_sprooksnake_trail, newest))) break;
        ++steps;
        EXPECT_EQ(UserEvents(hurt), steps) << "step " << rig.StepNumber() - base;
    }
    EXPECT_EQ(rig.StepNumber() - base, 56 + 28);
    EXPECT_EQ(steps, 23u) << "every step from the kill (after step 60) to its end";
}

}  // namespace
