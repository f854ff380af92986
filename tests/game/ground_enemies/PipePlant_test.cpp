// The pipe plants and the jumping plant: the cycle by the runner's alarm counts in every direction,
// the nearness test at the check, what a hidden and an emerged plant answer to, the flipped draws,
// and the jumping plant's leap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

constexpr int kAlarm = 2, kDraw = 8;

class PipePlantTest : public enemykit::SectionTest {
protected:
    // A section 64 cells wide with a floor (top at y 192) and the player standing at (240, 160),
    // away from every plant the tests place; the view held at the left end.
    void SetUp() override {
        SectionTest::SetUp();
        if (HasFatalFailure()) return;
        std::vector<std::string> rows = enemykit::Flat(64);
        rows[11][15] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    // By id, whatever the object.
    bool Alive(int id) { return kit::Cond(kit::Call(B::instance_exists, nullptr, nullptr, id)); }
    // Moves the player so that its box's edge lies at `edge` on the side given (0 bottom, 1 top,
    // 2 left, 3 right), centred on the other axis at (cx, cy).
    void PlacePlayer(int side, double edge, double cx, double cy) {
        rig.Set(player, "x", cx);
        rig.Set(player, "y", cy);
        const double dl = rig.Num(player, "bbox_left") - cx, dr = rig.Num(player, "bbox_right") - cx;
        const double dt = rig.Num(player, "bbox_top") - cy, db = rig.Num(player, "bbox_bottom") - cy;
        switch (side) {
        case 0: rig.Set(player, "y", edge - db); rig.Set(player, "x", cx - (dl + dr) / 2); break;
        case 1: rig.Set(player, "y", edge - dt); rig.Set(player, "x", cx - (dl + dr) / 2); break;
        case 2: rig.Set(player, "x", edge - dl); rig.Set(player, "y", cy - (dt + db) / 2); break;
        case 3: rig.Set(player, "x", edge - dr); rig.Set(player, "y", cy - (dt + db) / 2); break;
        }
    }
    void PlayerAway() {
        rig.Set(player, "x", 240);
        rig.Set(player, "y", 160);
    }
};

// One plant per direction, the player away (a red one of each direction with the player in its
// nearness rectangle, which keeps none of them in): hidden until
// step 100, out 0.75 a step for 42 steps (the alarm armed by the rise ticks in its own step), out
// until step 240, back for 43 steps to 0.75 px inside the pipe, put back on its point in step 284,
// checking again 99 steps later. Every step of 20 cycles against that, with no drift.
TEST_F(PipePlantTest, CycleByTheRunnersAlarmCountsInEveryDirection) {
    struct Row {
        const char* what;
        int object;
        double x, y;
        bool sideways;
        double out;  // the sign of the way out
        CInstance* plant = nullptr;
    };
    Row rows[] = {
        {"up", R::obj_morvashplant, 160, 192, false, -1},
        {"down", R::obj_morvashplant_down, 64, 16, false, 1},
        {"right", R::obj_morvashplant_right, 16, 128, true, 1},
        {"left", R::obj_morvashplant_left, 336, 48, true, -1},
        {"red up beside the player", R::obj_morvashplant_red, 0, 192, false, -1},
        {"red down over the player", R::obj_morvashplant_down_red, 0, 0, false, 1},
        {"red right of the player's left", R::obj_morvashplant_right_red, 0, 134, true, 1},
        {"red left of the player's right", R::obj_morvashplant_left_red, 0, 134, true, -1},
    };
    // Each red plant close to the player, whose box lies in the plant's rectangle but never meets the
    // plant, hidden or out.
    const double pl = rig.Num(player, "bbox_left"), pr = rig.Num(player, "bbox_right");
    const double pt = rig.Num(player, "bbox_top"), pb = rig.Num(player, "bbox_bottom");
    rows[4].x = pr + 17;
    rows[5].x = player->x;
    rows[5].y = pt - 80;   // out, its box ends 16.5 px over the player's head; the rectangle 16 px below it
    rows[6].x = pl - 80;   // out, it reaches 16.5 px short of the player's box; the rectangle 16 px into it
    rows[7].x = pr + 48;
    ASSERT_LE(pt, rows[5].y + 96);
    ASSERT_LE(pl, rows[6].x + 96);
    ASSERT_GE(pr, rows[7].x - 64);
    for (int k = 6; k <= 7; ++k) ASSERT_GE(pb, rows[k].y - 32) << "the player reaches the sideways rectangles' height";
    for (int k = 6; k <= 7; ++k) ASSERT_LE(pt, rows[k].y + 32);
    std::vector<CInstance*> plants;
    for (Row& r : rows) {
        r.plant = enemykit::Spawn(rig, r.object, r.x, r.y);
        plants.push_back(r.plant);
    }
    EXPECT_EQ(rig.Num(rows[0].plant, "depth"), 10) << "behind the front tiles";
    ASSERT_GE(rig.Num(player, "bbox_bottom"), 192 - 64) << "the player stands in the red plant's rectangle";
    ASSERT_GE(rig.Num(player, "bbox_right"), rows[4].x - 32);
    // How far out a plant is after step k, and whether it is out at all.
    const auto expected = [](int k, double* offset, bool* out) {
        *offset = 0;
        *out = false;
        if (k < 100) return;
        const int p = (k - 100) % 283;
        if (p > 183) return;
        *out = true;
        if (p <= 41) *offset = (p + 1) * 0.75;
        else if (p <= 140) *offset = 31.5;
        else *offset = 31.5 - (p - 140) * 0.75;
    };
    enemykit::Trace trace{plants, {"x", "y", "hardness", "stomp"}};
    const int last = 100 + 20 * 283 + 5;
    for (int k = 1; k <= last; ++k) {
        trace.Step(rig);
        if (trace.rows.size() > 400) trace.rows.erase(trace.rows.begin(), trace.rows.begin() + 200);
        double offset;
        bool out;
        expected(k, &offset, &out);
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            SCOPED_TRACE(k);
            const double x = r.sideways ? r.x + r.out * offset : r.x;
            const double y = r.sideways ? r.y : r.y + r.out * offset;
            ASSERT_EQ(r.plant->x, x) << trace.Table();
            ASSERT_EQ(r.plant->y, y) << trace.Table();
            ASSERT_EQ(rig.Num(r.plant, "hardness"), out ? 0 : 100) << trace.Table();
            ASSERT_EQ(rig.Num(r.plant, "stomp"), out ? 1 : -1) << trace.Table();
        }
    }
}

// The check runs at the hidden point against the player's box: touching the rectangle's far edge
// keeps the plant in (it checks again next step), one pixel beyond lets it rise. Once it rises, the
// player coming near changes nothing.
TEST_F(PipePlantTest, NearnessIsTestedOnlyAtTheCheck) {
    struct Row {
        const char* what;
        int object;
        double x, y;
        int side;     // which edge of the player's box meets the rectangle
        double edge;  // the rectangle's far edge
        double beyond;
        bool sideways;
        double rise;
    };
    const Row table[] = {
        {"up", R::obj_morvashplant, 160, 192, 0, 192 - 64, -1, false, -0.75},
        {"down", R::obj_morvashplant_down, 160, 32, 1, 32 + 96, 1, false, 0.75},
        {"right", R::obj_morvashplant_right, 96, 96, 2, 96 + 96, 1, true, 0.75},
        {"left", R::obj_morvashplant_left, 320, 96, 3, 320 - 64, -1, true, -0.75},
    };
    for (const Row& row : table)
        for (const bool touching : {true, false}) {
            SCOPED_TRACE(row.what);
            SCOPED_TRACE(touching ? "touching" : "a pixel beyond");
            CInstance* plant = enemykit::Spawn(rig, row.object, row.x, row.y);
            const double edge = touching ? row.edge : row.edge + row.beyond;
            PlacePlayer(row.side, edge, row.x, row.y);
            enemykit::Perform(plant, plant, kAlarm, 1);
            const char* moving = row.sideways ? "hspeed" : "vspeed";
            EXPECT_EQ(rig.Num(plant, moving), touching ? 0 : row.rise);
            if (touching) { EXPECT_EQ(rig.Num(plant, "alarm", 1), 1) << "checks again next step"; }
            EXPECT_EQ(rig.Num(plant, "alarm", 2), touching ? -1 : 43);
            EXPECT_EQ(rig.Num(plant, "hardness"), touching ? 100 : 0);
            kit::Call(B::instance_destroy, plant, plant);
        }

    PlayerAway();
    CInstance* plant = enemykit::Spawn(rig, R::obj_morvashplant, 160, 192);
    enemykit::Perform(plant, plant, kAlarm, 1);
    ASSERT_EQ(rig.Num(plant, "vspeed"), -0.75);
    PlacePlayer(0, 192 - 10, 160, 192);
    rig.Set(player, "vspeed", 0);
    rig.Step(10);
    EXPECT_EQ(plant->y, 192 - 7.5f);
    EXPECT_EQ(rig.Num(plant, "vspeed"), -0.75);
}

// With no player at all, a plant and its red kind stay hidden and check every step.
TEST_F(PipePlantTest, WithoutAPlayerTheyStayHidden) {
    CInstance* plain = enemykit::Spawn(rig, R::obj_morvashplant, 160, 192);
    CInstance* red = enemykit::Spawn(rig, R::obj_morvashplant_red, 240, 192);
    CInstance* jumper = enemykit::Spawn(rig, R::obj_jumpmorvash_red, 320, 192);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    enemykit::Trace trace{{plain, red}, {"y", "hardness", "alarm"}};
    for (int k = 1; k <= 300; ++k) {
        trace.Step(rig);
        for (CInstance* p : {plain, red, jumper}) {
            ASSERT_EQ(p->y, 192) << trace.Table();
            ASSERT_EQ(rig.Num(p, "hardness"), 100) << trace.Table();
        }
        if (k >= 100) {
            ASSERT_EQ(rig.Num(plain, "alarm", 1), 1) << trace.Table();
            ASSERT_EQ(rig.Num(red, "alarm", 1), 1) << trace.Table();
        }
    }
}

// Every plant kind with the place of its death smoke, from the plant's point.
struct PlantKind {
    const char* what;
    int object;
    double smokeX, smokeY;
};
const PlantKind kPlantKinds[] = {
    {"up", R::obj_morvashplant, -8, 0},          {"down", R::obj_morvashplant_down, -8, 16},
    {"right", R::obj_morvashplant_right, 16, -8}, {"left", R::obj_morvashplant_left, 0, -8},
    {"short", R::obj_morvashplant_short, -8, 7},  {"down short", R::obj_morvashplant_down_short, -8, 9},
    {"red up", R::obj_morvashplant_red, -8, 0},   {"jumping", R::obj_jumpmorvash, -8, 0},
    {"red down", R::obj_morvashplant_down_red, -8, 16}, {"red right", R::obj_morvashplant_right_red, 16, -8},
    {"red left", R::obj_morvashplant_left_red, 0, -8},
};

// Hidden, nothing touches a plant: the player above or beside, a stomp, a bumped block. Out, a bumped
// block or a kill leaves one puff of smoke over its head and no body, and a spin on a shoe removes
// it with the spin's burst and no kill event.
TEST_F(PipePlantTest, HiddenIsUntouchableAndOutDiesInSmoke) {
    const double px = 160, py = 120;
    const auto bump = [&](CInstance* plant) {
        CInstance* block = rig.Create(R::obj_blockparent, px - 8, py + 16);
        rig.Set(block, "vspeed", -2);
        enemykit::PerformCollision(plant, block);
        kit::Call(B::instance_destroy, block, block);
    };
    for (const PlantKind& row : kPlantKinds)
        for (int how = 0; how < 4; ++how) {  // hidden: contact, stomp, bump; out: the cases below
            SCOPED_TRACE(row.what);
            SCOPED_TRACE(how);
            CInstance* plant = enemykit::Spawn(rig, row.object, px, py);
            const int id = plant->id;
            const int mark = enemykit::Mark(rig);
            rig.ClearUserEvents();
            rig.Set(player, "invincible", 0);
            rig.Set(player, "stompstyle", 0);
            if (how == 0) PlacePlayer(2, rig.Num(plant, "bbox_right") - 2, px, py + 8);
            if (how == 1) {
                PlacePlayer(0, rig.Num(plant, "bbox_top") + 1, px, py);
                rig.Set(player, "vspeed", 3);
            }
            if (how <= 1) enemykit::PerformCollision(plant, player);
            else bump(plant);
            EXPECT_TRUE(rig.UserEvents().empty()) << ::testing::PrintToString(rig.UserEvents());
            EXPECT_TRUE(enemykit::Inventory(rig, mark).empty());
            EXPECT_TRUE(Alive(id));
            kit::Call(B::instance_destroy, plant, plant);
        }
    for (const PlantKind& row : kPlantKinds)
        for (int how = 0; how < 3; ++how) {  // out: bumped, killed, spun on a shoe
            SCOPED_TRACE(row.what);
            SCOPED_TRACE(how);
            PlayerAway();
            CInstance* plant = enemykit::Spawn(rig, row.object, px, py);
            const bool jumping = row.object == R::obj_jumpmorvash;
            enemykit::Perform(plant, plant, kAlarm, jumping ? 2 : 1);
            ASSERT_EQ(rig.Num(plant, "hardness"), 0);
            const int id = plant->id;
            const int mark = enemykit::Mark(rig);
            rig.ClearUserEvents();
            const std::string tag = "#" + std::to_string(id);
            if (how == 0) bump(plant);
            if (how == 1) enemykit::PerformUser(plant, player, 0);
            if (how == 2) {
                kit::SetGlobal(V::pallik, 2);
                rig.Set(player, "stompstyle", 1);
                PlacePlayer(0, rig.Num(plant, "bbox_top") + 1, px, py);
                rig.Set(player, "vspeed", 3);
                enemykit::PerformCollision(plant, player);
                kit::SetGlobal(V::pallik, 0);
                rig.Set(player, "stompstyle", 0);
            }
            EXPECT_FALSE(Alive(id));
            const auto made = enemykit::Inventory(rig, mark);
            EXPECT_TRUE(enemykit::Of(made, "obj_enemy_dead").empty());
            // The bump runs the kill through the parent's bump answer; the spin never runs it.
            const auto killed = std::count_if(rig.UserEvents().begin(), rig.UserEvents().end(), [&](const std::string& l) {
                return l.find("ue 0 ") != std::string::npos && l.find(tag + " by") != std::string::npos;
            });
            if (how != 1) { EXPECT_EQ(killed, how == 0 ? 1 : 0) << ::testing::PrintToString(rig.UserEvents()); }
            const auto smoke = enemykit::Of(made, how == 2 ? "obj_spinsmoke" : "obj_smoke");
            ASSERT_EQ(smoke.size(), 1u);
            if (how != 2) {
                EXPECT_EQ(smoke[0].x, px + row.smokeX);
                EXPECT_EQ(smoke[0].y, py + row.smokeY);
            }
            for (const Made& m : made) kit::Call(B::instance_destroy, m.instance, m.instance);
        }
}

// Culled in the middle of its rise, a plant stands still and goes on where it was when it is back
// in the view; it still comes out 31.5 px and is put back on its point.
TEST_F(PipePlantTest, CulledMidRiseResumesAndEndsAtItsPoint) {
    CInstance* plant = enemykit::Spawn(rig, R::obj_morvashplant, 160, 192);
    rig.Step(120);
    enemykit::PlaceView(rig, 600, 0);
    rig.Step();  // the level controller culls after this step's motion
    const float midway = plant->y;
    ASSERT_LT(midway, 192 - 10);
    ASSERT_GT(midway, 192 - 25);
    rig.Step(60);
    EXPECT_TRUE(plant->deactivated);
    EXPECT_EQ(plant->y, midway);
    enemykit::PlaceView(rig, 0, 0);
    double top = 192;
    for (int k = 0; k < 400 && !(rig.Num(plant, "hardness") == 100 && plant->y == 192); ++k) {
        rig.Step();
        top = std::min<double>(top, plant->y);
    }
    EXPECT_EQ(top, 160.5);
    EXPECT_EQ(plant->y, 192);
    EXPECT_EQ(rig.Num(plant, "hardness"), 100);
}

// The downward plant draws upside down from round(y) + 32, the leftward one mirrored from
// round(x) + 32, each over the box its mask covers; the short upward plant's box is its sprite's,
// from 7 px below its point.
TEST_F(PipePlantTest, FlippedKindsDrawOverTheirBoxes) {
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();
    CInstance* down = enemykit::Spawn(rig, R::obj_morvashplant_down, 64.5, 47.75);
    CInstance* left = enemykit::Spawn(rig, R::obj_morvashplant_left, 288.5, 64.25);
    const struct {
        CInstance* plant;
        const char* args;
        double l, t, r, b;
    } rows[] = {
        {down, ", 64.5, 80, 1, -1, 0,", 56, 48, 71, 79},
        {left, ", 320, 64.25, -1, 1, 0,", 288, 56, 319, 71},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        const size_t from = rig.Log().size();
        enemykit::Perform(row.plant, row.plant, kDraw, 0);
        ASSERT_EQ(rig.Log().size(), from + 1);
        EXPECT_NE(rig.Log()[from].find(row.args), std::string::npos) << rig.Log()[from];
        EXPECT_EQ(rig.Num(row.plant, "bbox_left"), row.l);
        EXPECT_EQ(rig.Num(row.plant, "bbox_top"), row.t);
        EXPECT_EQ(rig.Num(row.plant, "bbox_right"), row.r);
        EXPECT_EQ(rig.Num(row.plant, "bbox_bottom"), row.b);
    }
    CInstance* shortUp = enemykit::Spawn(rig, R::obj_morvashplant_short, 160, 96);
    CInstance* shortDown = enemykit::Spawn(rig, R::obj_morvashplant_down_short, 200, 96);
    EXPECT_EQ(rig.Num(shortUp, "bbox_top"), 96 + 7);
    EXPECT_EQ(rig.Num(shortUp, "bbox_bottom"), 96 + 31);
    EXPECT_EQ(rig.Num(shortDown, "bbox_top"), 96);
    EXPECT_EQ(rig.Num(shortDown, "bbox_bottom"), 96 + 31);
}

// The jumping plant with the player away: checks in step 80, leaps 3 px a step to 120 px up by step
// 119, sinks a pixel a step with its leaves moving from step 120, is put back on its point in step
// 239 at frame 0 and checks again in step 318.
TEST_F(PipePlantTest, JumpingPlantLeapsAndSinksByTheRunnersCounts) {
    CInstance* plant = enemykit::Spawn(rig, R::obj_jumpmorvash, 160, 192);
    EXPECT_EQ(rig.Num(plant, "depth"), 10);
    enemykit::Trace trace{{plant}, {"y", "vspeed", "hardness", "image_speed", "image_index"}};
    for (int k = 1; k <= 330; ++k) {
        SCOPED_TRACE(k);
        trace.Step(rig);
        double y = 192;
        if (k >= 80 && k <= 119) y = 192 - 3 * (k - 79);
        else if (k >= 120 && k <= 238) y = 72 + (k - 119);
        else if (k >= 318) y = 192 - 3 * (k - 317);
        const bool out = (k >= 80 && k <= 238) || k >= 318;
        ASSERT_EQ(plant->y, y) << trace.Table();
        ASSERT_EQ(rig.Num(plant, "hardness"), out ? 0 : 100) << trace.Table();
        ASSERT_EQ(rig.Num(plant, "image_speed"), k >= 120 && k <= 238 ? 0.15f : 0) << trace.Table();
        if (k == 239) { ASSERT_EQ(rig.Num(plant, "image_index"), 0) << trace.Table(); }
    }
}

// The player on the pipe at a check keeps it in for 80 steps more; a red one leaps anyway. The
// nearness rectangle ends 64 px above the hidden top, the leap goes 120: a player 70 px above is
// not seen at the check and is hit by the leap.
TEST_F(PipePlantTest, JumpingPlantNearness) {
    CInstance* plant = enemykit::Spawn(rig, R::obj_jumpmorvash, 160, 192);
    rig.Step(79);
    PlacePlayer(0, 191, 160, 192);
    rig.Set(player, "vspeed", 0);
    rig.Step();
    ASSERT_EQ(rig.Num(plant, "vspeed"), 0) << "kept in";
    PlayerAway();
    int leap = -1;
    for (int k = 81; k <= 200 && leap < 0; ++k) {
        rig.Step();
        if (rig.Num(plant, "vspeed") < 0) leap = k;
    }
    EXPECT_EQ(leap, 160);
    kit::Call(B::instance_destroy, plant, plant);

    for (const auto& [object, above, leaps] : std::vector<std::tuple<int, double, bool>>{
             {R::obj_jumpmorvash, 64, false}, {R::obj_jumpmorvash, 65, true}, {R::obj_jumpmorvash, 70, true},
             {R::obj_jumpmorvash_red, 0, true}}) {
        SCOPED_TRACE(above);
        CInstance* p = enemykit::Spawn(rig, object, 160, 192);
        PlacePlayer(0, 192 - above, 160, 192);
        enemykit::Perform(p, p, kAlarm, 2);
        EXPECT_EQ(rig.Num(p, "vspeed"), leaps ? -3 : 0);
        EXPECT_EQ(rig.Num(p, "alarm", 1), leaps ? -1 : 1);
        kit::Call(B::instance_destroy, p, p);
    }

    // The leap reaches the player hovering 70 px above the pipe.
    CInstance* p = enemykit::Spawn(rig, R::obj_jumpmorvash, 160, 192);
    rig.Set(p, "alarm", 1, 2);
    rig.ClearUserEvents();
    bool hit = false;
    for (int k = 0; k < 40 && !hit; ++k) {
        PlacePlayer(0, 192 - 70, 160, 192);
        rig.Set(player, "vspeed", 0);
        rig.Step();
        hit = UserEvents("ue 0 obj_vorlo") > 0;
    }
    EXPECT_TRUE(hit);
}

// The fireball against every plant, by its collision: hidden (hardness 100) the ball flies through
// and nothing happens to either; out, the plant dies in its own smoke with no body, the ball pops
// 100 over it, kicks, and bursts in a puff of its own 8 px to its left.
TEST_F(PipePlantTest, FireballPassesAHiddenPlantAndKillsAnOutOne) {
    const double px = 160, py = 120, bx = 164, by = 140;
    PlayerAway();
    for (const PlantKind& row : kPlantKinds)
        for (const bool out : {false, true}) {
            SCOPED_TRACE(row.what);
            SCOPED_TRACE(out ? "out" : "hidden");
            CInstance* plant = enemykit::Spawn(rig, row.object, px, py);
            if (out) enemykit::Perform(plant, plant, kAlarm, row.object == R::obj_jumpmorvash ? 2 : 1);
            ASSERT_EQ(rig.Num(plant, "hardness"), out ? 0 : 100);
            const int id = plant->id;
            CInstance* ball = enemykit::Spawn(rig, R::obj_fireball, bx, by, [&](CInstance* i) { rig.Set(i, "hspeed", -3); });
            const int ballId = ball->id;
            const int mark = enemykit::Mark(rig);
            const size_t from = rig.Log().size();
            const double scoreBefore = rig.Get(nullptr, "score").Real();
            rig.ClearUserEvents();
            kit::Call(B::audio_stop_all, player, player);  // a long table never runs out of voices
            enemykit::PerformCollision(ball, plant);

            const auto made = enemykit::Inventory(rig, mark);
            EXPECT_EQ(Alive(id), !out);
            EXPECT_EQ(Alive(ballId), !out);
            EXPECT_EQ(UserEvents("#" + std::to_string(id) + " by obj_fireball"), out ? 1u : 0u) << "the plant's kill";
            EXPECT_EQ(UserEvents("ue 0 obj_fireball#"), out ? 1u : 0u) << "the ball's burst";
            EXPECT_EQ(rig.Get(nullptr, "score").Real() - scoreBefore, out ? 100 : 0);
            size_t sounds = 0;
            for (size_t i = from; i < rig.Log().size(); ++i) sounds += rig.Log()[i].find(": play ") != std::string::npos;
            EXPECT_EQ(sounds, out ? 2u : 0u);
            EXPECT_TRUE(enemykit::Of(made, "obj_enemy_dead").empty());
            if (!out) {
                EXPECT_TRUE(made.empty());
            } else {
                std::vector<std::pair<double, double>> puffs;
                for (const Made& m : enemykit::Of(made, "obj_smoke")) puffs.emplace_back(m.x, m.y);
                std::sort(puffs.begin(), puffs.end());
                std::vector<std::pair<double, double>> want = {{px + row.smokeX, py + row.smokeY}, {bx - 8, by}};
                std::sort(want.begin(), want.end());
                EXPECT_EQ(puffs, want);
                const auto popup = enemykit::Of(made, "obj_score");
                ASSERT_EQ(popup.size(), 1u);
                EXPECT_EQ(popup[0].x, px);
                EXPECT_EQ(popup[0].y, py);
                EXPECT_EQ(made.size(), 3u) << "two puffs and the popup";
            }
            for (const Made& m : made) kit::Call(B::instance_destroy, m.instance, m.instance);
            if (Alive(id)) kit::Call(B::instance_destroy, plant, plant);
            if (Alive(ballId)) kit::Call(B::instance_destroy, ball, ball);
        }
}

}  // namespace
