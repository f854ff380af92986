// The cactus stacks: linking in any order of creation, the sway and its draw, losing a segment,
// the green kind's platform and pull-out with the player's keys, the contact classes, and a tall
// column whose lower part the level controller culls every step while its top keeps it awake.
#include "WorldEnemies.h"

#include <algorithm>
#include <cmath>

namespace ZK_UNITY_ID {

using worldtest::Floor;
using CactusTest = worldtest::WorldTest;

constexpr double kNoone = -4;

// The active segments of `object` standing in the column around x, bottom first.
std::vector<CInstance*> Column(const gamerig::GameRig& rig, int object, double x) {
    std::vector<CInstance*> out;
    for (CInstance* i : rig.Instances(object))
        if (std::fabs(i->x - x) < 4) out.push_back(i);
    std::sort(out.begin(), out.end(), [](CInstance* a, CInstance* b) { return a->y > b->y; });
    return out;
}

// Walking stopped: no walk start, no speed.
void Hold(gamerig::GameRig& rig, const std::vector<CInstance*>& segments) {
    for (CInstance* s : segments) {
        rig.Set(s, "alarm", -1, 10);
        rig.Set(s, "hspeed", 0);
    }
}

// Heights 1, 3 and 5 of both kinds, placed from the catalogue and made by Spawn top first and bottom
// first, with the player to their right: after three steps each segment names the one below (the
// bottom none), only the top shows frame 0, every segment sits one cell above the one below it
// with its facing (a desert rider within half a pixel of it, a green one exactly over it), and the
// bottom walks toward the player from its second step.
TEST_F(CactusTest, StacksLinkWhateverOrderTheyAreMadeIn) {
    const int heights[] = {1, 3, 5};
    struct Kind {
        char cell;
        int object;
        bool green;
    };
    for (const Kind& kind : {Kind{'t', R::obj_stakko, false}, Kind{'T', R::obj_stakko_green, true}}) {
        SCOPED_TRACE(kind.cell);
        // Catalogue stacks in columns 1, 3 and 5; the Spawned ones in 7, 9, 11 (top first) and
        // 13, 15, 17 (bottom first).
        std::vector<std::string> map = Floor({{22, 'P'}});
        for (int k = 0; k < 3; ++k)
            for (int h = 0; h < heights[k]; ++h) map[static_cast<size_t>(11 - h)][static_cast<size_t>(1 + 2 * k)] = kind.cell;
        ASSERT_NE(Build(map), nullptr);
        enemykit::PlaceView(rig, 0, 0);
        for (int k = 0; k < 3; ++k) {
            const double x = 16 * (7 + 2 * k) + 8, x2 = 16 * (13 + 2 * k) + 8;
            for (int h = heights[k] - 1; h >= 0; --h) enemykit::Spawn(rig, kind.object, x, 176 - 16 * h);
            for (int h = 0; h < heights[k]; ++h) enemykit::Spawn(rig, kind.object, x2, 176 - 16 * h);
        }
        const int start = rig.StepNumber();
        const int walks = enemykit::AlarmStep(start, 2, enemykit::Armed::Later);
        // Linked within three steps.
        rig.Step(3);
        std::vector<std::vector<CInstance*>> stacks;
        for (int column = 0; column < 9; ++column) {
            const int height = heights[column % 3];
            const double x0 = 16 * (1 + 2 * column) + 8;
            SCOPED_TRACE(std::to_string(height) + (column < 3 ? " catalogue" : column < 6 ? " top first" : " bottom first"));
            const std::vector<CInstance*> stack = Column(rig, kind.object, x0 + 1);
            ASSERT_EQ(stack.size(), static_cast<size_t>(height));
            stacks.push_back(stack);
            EXPECT_EQ(rig.Num(stack[0], "mebelow"), kNoone);
            EXPECT_EQ(rig.Num(stack[0], "bbox_bottom"), 191);
            for (size_t k = 0; k < stack.size(); ++k) {
                SCOPED_TRACE(k);
                CInstance* s = stack[k];
                EXPECT_EQ(rig.Num(s, "image_index"), k + 1 == stack.size() ? 0 : 1);
                EXPECT_EQ(rig.Num(s, "offsetdirect"), 1) << "no sway tick yet";
                if (k == 0) continue;
                EXPECT_EQ(rig.Num(s, "mebelow"), stack[k - 1]->id);
                EXPECT_EQ(s->y, stack[k - 1]->y - 16);
            }
        }
        // Settled: the walk's speed and facing reach a rider a step after the segment below it
        // when the rider steps first, so a tall stack takes a few steps more.
        rig.Step(5);
        const int now = rig.StepNumber();
        for (size_t column = 0; column < stacks.size(); ++column) {
            const std::vector<CInstance*>& stack = stacks[column];
            SCOPED_TRACE(std::to_string(stack.size()) + " in column " + std::to_string(column));
            EXPECT_EQ(stack[0]->x, 16 * (1 + 2 * column) + 8 + 0.5 * (now - walks + 1)) << "walking right";
            EXPECT_EQ(rig.Num(stack[0], "hspeed"), 0.5);
            for (size_t k = 1; k < stack.size(); ++k) {
                SCOPED_TRACE(k);
                CInstance* s = stack[k];
                CInstance* lower = stack[k - 1];
                EXPECT_EQ(s->y, lower->y - 16);
                EXPECT_EQ(rig.Num(s, "direct"), rig.Num(lower, "direct"));
                if (kind.green) EXPECT_EQ(s->x, lower->x);
                else EXPECT_LE(std::fabs(s->x - lower->x), 0.5);
            }
        }
    }

    // Alone and without a player, a segment walks left.
    NoPlayer();
    CInstance* single = enemykit::Spawn(rig, R::obj_stakko, 340, 176);
    rig.Step(3);
    EXPECT_EQ(rig.Num(single, "hspeed"), -0.5);
    EXPECT_EQ(rig.Num(single, "direct"), -1);
    EXPECT_EQ(rig.Num(single, "image_index"), 0);
}

// A three-high stack held still, drawn over 40 steps: the bottom leans +1, 0, -1, 0 from steps 10,
// 20, 30 and 40, the middle the other way and the top with the bottom; only the picture moves, the
// boxes stay on x. Every segment is drawn at (round(x) + offset, y) facing its `direct`.
TEST_F(CactusTest, SegmentsSwayInAlternatingDirections) {
    std::vector<std::string> map = Floor({{2, 'P'}});
    for (int r : {9, 10, 11}) map[static_cast<size_t>(r)][12] = 't';
    ASSERT_NE(Build(map), nullptr);
    const std::vector<CInstance*> stack = Column(rig, R::obj_stakko, 200);
    ASSERT_EQ(stack.size(), 3u);
    Hold(rig, stack);
    for (CInstance* s : stack) rig.Set(s, "direct", 1);
    rig.LogCalls({"draw_sprite_ext"});
    const int start = rig.StepNumber();
    int tick = enemykit::AlarmStep(start, 10, enemykit::Armed::Later);
    const double lean[] = {1, 0, -1, 0};
    double bottom = 0;
    int n = 0;
    for (int step = start + 1; step <= start + 40; ++step) {
        SCOPED_TRACE(step);
        const size_t from = rig.Log().size();
        rig.Step();
        if (step == tick) {
            bottom = lean[n++ % 4];
            tick = enemykit::AlarmStep(step, 10, enemykit::Armed::Later);
        }
        const std::vector<std::vector<double>> draws = Draws(from);
        for (size_t k = 0; k < stack.size(); ++k) {
            CInstance* s = stack[k];
            const double want = k == 1 ? -bottom : bottom;
            const auto drawn = std::find_if(draws.begin(), draws.end(), [&](const std::vector<double>& d) {
                return d.size() == 9 && d[0] == R::spr_stakko && d[3] == s->y;
            });
            ASSERT_NE(drawn, draws.end()) << k;
            EXPECT_EQ((*drawn)[1], k == 2 ? 0 : 1);
            EXPECT_EQ((*drawn)[2], std::nearbyint(s->x) + want) << k;
            EXPECT_EQ((*drawn)[4], 1) << "the stack's facing";
            EXPECT_EQ(rig.Num(s, "bbox_left"), s->x - 8) << k;
        }
    }
    EXPECT_EQ(n, 4) << "a tick every 10 steps";
}

// What happens when a stack loses a segment, or a loose segment comes down, with the player to the
// left: the segment that lost its support turns 0.5 toward the player in the next step and drops;
// it links as soon as the point 24 px under its top enters the box of a segment of its kind (about
// 8 px before touching) and then rides one cell above it, or it lands and walks as a stack of its
// own. A segment falling beside a stack links only while that point is inside the box (the box
// spans x - 8 to x + 7), and a desert segment never links onto a green one.
TEST_F(CactusTest, ASegmentThatLosesItsSupportDropsAndRidesAgain) {
    struct Row {
        const char* what;
        char kind;          // the stack in column 12, three high
        int kill;           // the stack's segment killed (0 the bottom), -1 none
        double dropDx;      // a loose desert segment dropped from y 100 this far from the stack's x
        int lands;          // the stack's segment it should ride on, -1: none, it lands
        double restsOn;     // where it comes to rest when it does not link (its box's bottom)
    };
    const double none = NAN;
    const Row rows[] = {
        {"middle killed", 't', 1, none, 0, 0},
        {"bottom killed", 't', 0, none, -1, 191},
        {"dropped 8 px aside", 't', -1, -8, 2, 0},
        {"dropped 9 px aside", 't', -1, -9, -1, 191},
        {"desert onto green", 'T', -1, 0, -1, 143},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> map = Floor({{2, 'P'}});
        for (int row : {9, 10, 11}) map[static_cast<size_t>(row)][12] = r.kind;
        ASSERT_NE(Build(map), nullptr);
        const int object = r.kind == 't' ? R::obj_stakko : R::obj_stakko_green;
        const std::vector<CInstance*> stack = Column(rig, object, 200);
        ASSERT_EQ(stack.size(), 3u);
        CInstance* faller = nullptr;
        if (r.kill >= 0) {
            rig.Step(10);  // settled and walking left
            ASSERT_EQ(rig.Num(stack[0], "hspeed"), -0.5);
            enemykit::PerformUser(stack[static_cast<size_t>(r.kill)], stack[static_cast<size_t>(r.kill)], 0);
            faller = stack[static_cast<size_t>(r.kill) + 1];
            rig.Step();
            EXPECT_EQ(rig.Num(faller, "mebelow"), kNoone);
            EXPECT_EQ(rig.Num(faller, "hspeed"), -0.5) << "toward the player";
        } else {
            Hold(rig, stack);
            faller = enemykit::Spawn(rig, R::obj_stakko, stack[0]->x + r.dropDx, 100,
                                     [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
        }
        const enemykit::Ref ref(faller);
        CInstance* target = r.lands >= 0 ? stack[static_cast<size_t>(r.lands)] : nullptr;
        enemykit::Trace trace{{faller}, {"x", "y", "vspeed", "gravity", "mebelow"}};
        int linked = -1;
        for (int k = 0; k < 60; ++k) {
            const double y = faller->y;
            trace.Step(rig);
            ASSERT_TRUE(Alive(ref)) << trace.Table();
            if (!target) {
                ASSERT_EQ(rig.Num(faller, "mebelow"), kNoone) << trace.Table();
                continue;
            }
            if (linked < 0 && rig.Num(faller, "mebelow") == target->id) {
                linked = k;
                // Linked in this step's test, before any motion: its top was within 24 px above
                // the target's and more than 16 px above.
                EXPECT_GE(y + 24, target->y) << trace.Table();
                EXPECT_LT(y + 16, target->y) << trace.Table();
            }
        }
        if (target) {
            ASSERT_GE(linked, 0) << trace.Table();
            EXPECT_EQ(faller->y, target->y - 16) << trace.Table();
            EXPECT_LE(std::fabs(faller->x - target->x), 0.5) << trace.Table();
            EXPECT_EQ(rig.Num(faller, "image_index"), 0);
            EXPECT_EQ(rig.Num(target, "image_index"), 1);
        } else {
            EXPECT_EQ(rig.Num(faller, "bbox_bottom"), r.restsOn) << trace.Table();
            EXPECT_EQ(rig.Num(faller, "gravity"), 0) << "standing" << trace.Table();
        }
        if (r.kill == 0) {
            EXPECT_EQ(rig.Num(faller, "hspeed"), -0.5) << "the new bottom walks on";
            EXPECT_EQ(stack[2]->y, faller->y - 16) << "the top still rides it";
        }
        if (r.kill == 1) {
            EXPECT_EQ(rig.Num(stack[0], "hspeed"), -0.5) << "the bottom walked on";
        }
        if (r.kind == 'T') {
            EXPECT_EQ(rig.Num(stack[2], "image_index"), 0) << "a desert segment does not cover a green one";
            EXPECT_NE(Live({R::obj_solidtop, rig.Get(stack[2], "mytop").Int()}), nullptr);
        }
    }
}

// A plain landing neither hurts nor is stomped by either kind; a spin jump bounces off a desert
// segment (and kills it while the player rides a shoe) and kills a green one, leaving the smoke.
TEST_F(CactusTest, StompClassesOfTheTwoKinds) {
    ASSERT_NE(Build(Floor({{18, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    struct Row {
        int object;
        int spin;
        double pallik;
        bool dies;
    };
    const Row rows[] = {{R::obj_stakko, 0, 0, false},       {R::obj_stakko, 1, 0, false},
                        {R::obj_stakko, 1, 2, true},        {R::obj_stakko_green, 0, 0, false},
                        {R::obj_stakko_green, 1, 0, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.object) + " spin " + std::to_string(r.spin) + " pallik " + std::to_string(r.pallik));
        CInstance* e = enemykit::Spawn(rig, r.object, 200, 144);
        const enemykit::Ref ref(e);
        kit::SetGlobal(V::pallik, r.pallik);
        rig.Set(player, "x", 200);
        rig.Set(player, "y", 114);
        rig.Set(player, "vspeed", 3);
        rig.Set(player, "stompstyle", r.spin);
        rig.ClearUserEvents();
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(e, player);
        const auto made = enemykit::Inventory(rig, mark);
        EXPECT_EQ(Alive(ref), !r.dies);
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u) << "not hurt";
        EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), r.spin && !r.dies ? 1u : 0u) << "bounced";
        EXPECT_EQ(enemykit::Of(made, "obj_spinsmoke").size(), r.dies ? 1u : 0u);
        EXPECT_TRUE(enemykit::Of(made, "obj_enemy_stomped").empty());
        kit::SetGlobal(V::pallik, 0);
        Remove(ref);
    }
}

// A column of 12 desert segments standing in a section 27 rows high, the view at the top: only the
// top and the segment under it are within the view and its 32-px band. The controller puts the
// other ten to sleep at every end step and the top's chain wakes them at every begin step, so the
// sleeping ones keep swaying in rhythm with the top, stay linked, and the bottom walks half a
// pixel every step.
TEST_F(CactusTest, ATallColumnStaysAwakeThroughItsTop) {
    std::vector<std::string> map(27, std::string(24, '.'));
    map[26] = std::string(24, '#');
    map[6] = "#####...................";
    map[5][2] = 'P';
    for (int r = 14; r <= 25; ++r) map[static_cast<size_t>(r)][12] = 't';
    ASSERT_NE(Build(map), nullptr);
    ASSERT_NE(player, nullptr);
    enemykit::PlaceView(rig, 0, 0);
    const std::vector<CInstance*> column = Column(rig, R::obj_stakko, 200);
    ASSERT_EQ(column.size(), 12u);
    const int start = rig.StepNumber();
    const int walks = enemykit::AlarmStep(start, 2, enemykit::Armed::Later);
    int tick = enemykit::AlarmStep(start, 10, enemykit::Armed::Later);
    const double lean[] = {1, 0, -1, 0};
    double bottomLean = 0;
    const double x0 = column[0]->x;
    for (int step = start + 1, n = 0; step <= start + 45; ++step) {
        SCOPED_TRACE(step);
        rig.Step();
        if (step == tick) {
            bottomLean = lean[n++ % 4];
            tick = enemykit::AlarmStep(step, 10, enemykit::Armed::Later);
        }
        const std::vector<CInstance*> awake = rig.Instances(R::obj_stakko);
        ASSERT_EQ(awake.size(), 2u) << "the top two";
        const double bottomX = x0 - 0.5 * std::max(0, step - walks + 1);
        ASSERT_EQ(column[0]->x, bottomX);
        for (size_t k = 0; k < column.size(); ++k) {
            CInstance* s = column[k];
            ASSERT_EQ(std::count(awake.begin(), awake.end(), s), k >= 10 ? 1 : 0) << k;
            // In rhythm with the bottom (the signs settle as the ticks pass the sign up the column).
            ASSERT_EQ(std::fabs(rig.Num(s, "offset")), std::fabs(bottomLean)) << k;
            ASSERT_EQ(rig.Num(s, "offsetnext"), rig.Num(column[0], "offsetnext")) << k;
            if (k > 0) {
                ASSERT_EQ(rig.Num(s, "mebelow"), column[k - 1]->id) << k;
                ASSERT_EQ(s->y, column[k - 1]->y - 16) << k;
                ASSERT_LE(std::fabs(s->x - column[k - 1]->x), 0.5) << k;
            }
        }
    }
}

// ---- The green kind with the player's keys ----

using GreenStackTest = worldtest::RidingTest;

// A plain jump onto a green stack of two walking toward the player lands on the top's platform
// without a stomp or a hurt. Pulled out with the action key, the top becomes the carried segment
// showing its frame (0) and keeping it; the segment left shows frame 0 and has a platform of its
// own after its next step. A segment put on top of it takes that platform away.
TEST_F(GreenStackTest, TheTopCarriesThePlayerAndIsPulledOut) {
    std::vector<std::string> map = Floor({{4, 'P'}});
    map[10][9] = map[11][9] = 'T';
    ASSERT_NE(Start(map), nullptr);
    ASSERT_NE(player, nullptr);
    const std::vector<CInstance*> stack = Column(rig, R::obj_stakko_green, 152);
    ASSERT_EQ(stack.size(), 2u);
    CInstance* top = stack[1];
    CInstance* lower = stack[0];
    const enemykit::Ref topRef(top), lowerRef(lower);
    rig.ClearUserEvents();
    // Straight up as it comes 8 px close: it passes under the player, who comes down on the top.
    ASSERT_TRUE(JumpAsItComes(lower, 8, false, 20));
    enemykit::Trace trace{{top, player}, {"x", "y", "vspeed", "bbox_top", "bbox_bottom"}};
    for (int k = 0; k < 60 && rig.Num(player, "state") != 0; ++k) trace.Step(rig);
    ASSERT_EQ(rig.Num(player, "state"), 0) << "landed" << trace.Table();
    ASSERT_EQ(rig.Num(player, "bbox_bottom"), rig.Num(top, "bbox_top") - 1) << "on the top" << trace.Table();
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u) << "not hurt";
    EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), 0u) << "no bounce";
    EXPECT_EQ(UserEvents("ue 1 obj_stakko_green"), 0u) << "not stomped";
    EXPECT_EQ(UserEvents("ue 0 obj_stakko_green"), 0u);
    const int platform = rig.Get(top, "mytop").Int();
    EXPECT_NE(Live({R::obj_solidtop, platform}), nullptr);
    EXPECT_EQ(Live({R::obj_solidtop, rig.Get(lower, "mytop").Int()}), nullptr) << "the covered one has none";

    const int mark = enemykit::Mark(rig);
    rig.Press(worldtest::kAction);
    rig.Step();
    rig.Release(worldtest::kAction);
    ASSERT_EQ(rig.Instances(R::obj_puller).size(), 1u);
    for (int k = 0; k < 30 && Alive(topRef); ++k) rig.Step();
    ASSERT_FALSE(Alive(topRef)) << "pulled out";
    EXPECT_FALSE(Alive({R::obj_solidtop, platform}));
    const auto carried = enemykit::Of(enemykit::Inventory(rig, mark), "obj_vegenemy");
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried[0].sprite, R::spr_stakko_green);
    EXPECT_EQ(carried[0].frame, 0);
    EXPECT_EQ(rig.Num(carried[0].instance, "image_speed"), 0);
    EXPECT_EQ(rig.Num(player, "holding"), 1);
    ASSERT_TRUE(Alive(lowerRef));
    rig.Step();
    EXPECT_EQ(rig.Num(lower, "image_index"), 0);
    CInstance* own = Live({R::obj_solidtop, rig.Get(lower, "mytop").Int()});
    ASSERT_NE(own, nullptr) << "the new top's platform";
    EXPECT_EQ(own->x, rig.Num(lower, "bbox_left"));

    NoPlayer();  // out of the way of the segment put on top
    CInstance* added = enemykit::Spawn(rig, R::obj_stakko_green, lower->x, lower->y - 16);
    const int lost = rig.Get(lower, "mytop").Int();
    rig.Step();
    EXPECT_EQ(rig.Num(lower, "image_index"), 1);
    EXPECT_EQ(Live({R::obj_solidtop, lost}), nullptr) << "covered: its platform goes";
    EXPECT_EQ(rig.Num(added, "mebelow"), lower->id);
    EXPECT_NE(Live({R::obj_solidtop, rig.Get(added, "mytop").Int()}), nullptr);
}

}  // namespace
