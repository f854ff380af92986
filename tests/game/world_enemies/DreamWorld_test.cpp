// The dream-world set-up over every kind placed from the level's catalogue (their values, their
// head platforms), the walk start, the facing draw's rounding and the ledges.
#include "WorldEnemies.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ZK_UNITY_ID {

using worldtest::Floor;
using DreamWorldTest = worldtest::WorldTest;

// Every kind in its cell on one floor, read right after the build (Create has run, no step yet),
// then each platform after the first End Step: on the body's top-left corner, 16 px wide and half
// thick for the 16-px kinds, 32 px wide and full thick for the big ones; none for the spiky walker.
TEST_F(DreamWorldTest, CatalogueNamesPlaceEveryKindWithItsSetUp) {
    struct Row {
        char cell;
        int column;
        int object;
        bool big;
        double hardness, stomp;
        std::optional<double> isheavy;  // none: never written
        double direct, imageSpeed;
        double alarm10;                 // -1: not set
        bool platform;
    };
    const Row rows[] = {
        {'a', 2, R::obj_hushloguy, false, 0, 4, 0, -1, 0.15, 2, true},
        {'A', 3, R::obj_hushloguy_b, false, 0, 4, 0, -1, 0.15, 2, true},
        {'c', 5, R::obj_hushloguybig, true, 0, 4, 1, -1, 0.15, 2, true},
        {'C', 7, R::obj_hushloguybig_b, true, 0, 4, 1, -1, 0.15, 2, true},
        {'n', 8, R::obj_puffnik, false, 0, 4, 0, -1, 0.15, 2, true},
        {'N', 9, R::obj_puffnik_b, false, 0, 4, 0, -1, 0.15, 2, true},
        {'G', 10, R::obj_puffnik_g, false, 0, 4, 0, -1, 0, -1, true},
        {'B', 11, R::obj_bombguy, false, 1, 4, 0, -1, 0.15, 2, true},
        {'Z', 12, R::obj_zibbit, false, 0, 4, 0, -1, 0, -1, true},
        {'F', 13, R::obj_flitzo, false, 0, 4, 0, -1, 0.15, 2, true},
        {'R', 14, R::obj_redpelmunk, false, 0, 4, 0, 1, 0.15, -1, true},
        {'I', 15, R::obj_glazzo, false, 0, 4, 0, -1, 0.15, 2, true},
        {'Q', 16, R::obj_quillop, false, 1, 1, std::nullopt, -1, 0.15, 2, false},
    };
    std::vector<std::pair<int, char>> cells = {{0, 'P'}};
    for (const Row& r : rows) cells.push_back({r.column, r.cell});
    ASSERT_NE(Build(Floor(cells)), nullptr);

    std::vector<CInstance*> made;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cell);
        CInstance* e = One(r.object);
        ASSERT_NE(e, nullptr);
        made.push_back(e);
        EXPECT_EQ(e->x, r.big ? 16 * r.column : 16 * r.column + 8);
        EXPECT_EQ(e->y, r.big ? 160 : 176);
        EXPECT_EQ(rig.Num(e, "bbox_bottom"), 191) << "standing on the floor";
        EXPECT_EQ(rig.Num(e, "hardness"), r.hardness);
        EXPECT_EQ(rig.Num(e, "stomp"), r.stomp);
        if (r.isheavy) EXPECT_EQ(rig.Num(e, "isheavy"), *r.isheavy);
        else EXPECT_EQ(rig.Get(e, "isheavy").Kind(), VALUE_UNSET);
        EXPECT_EQ(rig.Num(e, "direct"), r.direct);
        EXPECT_EQ(rig.Num(e, "image_speed"), static_cast<float>(r.imageSpeed));
        EXPECT_EQ(rig.Num(e, "alarm", 10), r.alarm10);
        EXPECT_EQ(rig.Num(e, "hspeed"), 0);
    }
    // What some kinds add after the platform.
    for (int shooter : {R::obj_puffnik, R::obj_puffnik_b, R::obj_puffnik_g}) EXPECT_EQ(rig.Num(One(shooter), "alarm", 1), 150);
    for (int hopper : {R::obj_puffnik_g, R::obj_zibbit, R::obj_flitzo}) {
        EXPECT_EQ(rig.Num(One(hopper), "alarm", 0), 50);
        EXPECT_EQ(rig.Num(One(hopper), "hopcount"), 0);
    }
    EXPECT_EQ(rig.Num(One(R::obj_redpelmunk), "vspeed"), -0.75);
    EXPECT_EQ(rig.Num(One(R::obj_glazzo), "chargenow"), 0);

    rig.Step();
    for (size_t k = 0; k < std::size(rows); ++k) {
        const Row& r = rows[k];
        SCOPED_TRACE(r.cell);
        CInstance* e = made[k];
        const kit::Value top = rig.Get(e, "mytop");
        if (!r.platform) {
            EXPECT_EQ(top.Kind(), VALUE_UNSET);
            continue;
        }
        CInstance* p = Live({R::obj_solidtop, top.Int()});
        ASSERT_NE(p, nullptr) << "the platform is a plain one-way top";
        EXPECT_EQ(p->x, rig.Num(e, "bbox_left"));
        EXPECT_EQ(p->y, std::nearbyint(e->y));
        EXPECT_EQ(rig.Num(p, "image_xscale"), r.big ? 2 : 1);
        EXPECT_EQ(rig.Num(p, "image_yscale"), r.big ? 1 : 0.5);
        EXPECT_EQ(rig.Num(p, "bbox_right") - rig.Num(p, "bbox_left") + 1, r.big ? 32 : 16);
        EXPECT_EQ(rig.Num(p, "bbox_top"), p->y);
        // The half-thick platform's five rows scaled by a half: 2.5 px, which the box takes as 2 rows.
        EXPECT_EQ(rig.Num(p, "bbox_bottom") - rig.Num(p, "bbox_top") + 1, r.big ? 5 : 2);
    }
}

// The walkers start in their second step toward the player, right when it stands at their very x
// (it is up in the air there, out of reach), left when it is to the left or when there is none.
TEST_F(DreamWorldTest, WalkersStartTowardThePlayerInTheirSecondStep) {
    ASSERT_NE(Build(Floor({{2, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    const int kinds[] = {R::obj_hushloguy, R::obj_bombguy, R::obj_flitzo, R::obj_quillop, R::obj_puffnik};
    struct Where {
        const char* what;
        double px, py;  // the player's place; NaN: no player
        double start;
    };
    const double x = 200;
    const Where wheres[] = {{"same x", x, 40, 0.5}, {"left", x - 100, 160, -0.5}, {"none", NAN, NAN, -0.5}};
    for (const Where& w : wheres) {
        if (std::isnan(w.px)) NoPlayer();
        for (int kind : kinds) {
            SCOPED_TRACE(std::string(w.what) + " " + std::to_string(kind));
            if (player) {
                rig.Set(player, "x", w.px);
                rig.Set(player, "y", w.py);
                rig.Set(player, "vspeed", 0);
            }
            CInstance* e = enemykit::Spawn(rig, kind, x, 176);
            const enemykit::Ref ref(e);
            rig.Step();
            EXPECT_EQ(rig.Num(e, "hspeed"), 0);
            rig.Step();
            EXPECT_EQ(rig.Num(e, "hspeed"), w.start);
            rig.Step();
            EXPECT_EQ(rig.Num(e, "direct"), w.start > 0 ? 1 : -1);
            Remove(ref);
        }
    }
}

// The facing draw rounds x half to the even neighbour and leaves y as it is; -1 mirrors.
TEST_F(DreamWorldTest, FacingDrawRoundsXHalfToEven) {
    ASSERT_NE(Build(Floor({{2, 'P'}})), nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();  // the call log is on from this step
    CInstance* walker = enemykit::Spawn(rig, R::obj_hushloguy, 100, 100.25);
    rig.Set(walker, "image_index", 1);
    const double xs[][2] = {{10, 10}, {10.5, 10}, {11, 11}, {11.5, 12}, {12, 12}};
    for (const auto& [x, drawn] : xs)
        for (double direct : {1.0, -1.0}) {
            SCOPED_TRACE(x);
            rig.Set(walker, "x", x);
            rig.Set(walker, "direct", direct);
            const size_t from = rig.Log().size();
            enemykit::Perform(walker, walker, 8 /* draw */, 0);
            EXPECT_EQ(DrawnOnce(from), (std::vector<double>{R::spr_hushloguy, 1, drawn, 100.25, direct, 1, 0, 0xFFFFFF, 1}));
        }
}

// At the end of a floor (its last pixel column 191) with the player beyond the gap: a plain walker
// walks off and falls out of the room, platform and all; the kinds that turn at ledges turn with 7 px
// of their width over the drop (the probe 6 px inside the leading edge) and walk back.
TEST_F(DreamWorldTest, PlainKindsWalkOffLedgesAndBlueKindsTurnThere) {
    struct Row {
        char cell;
        int object;
        bool turns;
    };
    const Row rows[] = {{'a', R::obj_hushloguy, false},
                        {'A', R::obj_hushloguy_b, true},
                        {'C', R::obj_hushloguybig_b, true},
                        {'N', R::obj_puffnik_b, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cell);
        std::vector<std::string> map = Floor({{9, r.cell}, {21, 'P'}});
        for (int c = 12; c < 18; ++c) map[12][static_cast<size_t>(c)] = '.';
        ASSERT_NE(Build(map), nullptr);
        CInstance* e = One(r.object);
        ASSERT_NE(e, nullptr);
        const enemykit::Ref ref(e);
        const int top = rig.Get(e, "mytop").Int();
        double furthest = 0;
        enemykit::Trace trace{{e}, {"x", "y", "hspeed", "gravity", "bbox_right"}};
        for (int k = 0; k < 140 && Alive(ref); ++k) {
            trace.Step(rig);
            if (Alive(ref)) furthest = std::max(furthest, rig.Num(e, "bbox_right"));
        }
        if (r.turns) {
            ASSERT_TRUE(Alive(ref));
            EXPECT_EQ(furthest, 191 + 7) << trace.Table();
            EXPECT_EQ(rig.Num(e, "hspeed"), -0.5) << trace.Table();
            EXPECT_EQ(rig.Num(e, "bbox_bottom"), 191) << trace.Table();
        } else {
            EXPECT_FALSE(Alive(ref)) << "fell out of the room" << trace.Table();
            EXPECT_FALSE(Alive({R::obj_solidtop, top})) << "its platform went with it";
        }
    }
}

// A blue walker walks down a step as deep as its probe reaches and lands on the lower floor; one
// pixel deeper it turns. The probe's last row is 15 px below the feet (the box's bottom row + 15),
// so a floor 14 px lower has its top row on it and one 15 px lower is missed: 14 is walked, 15 not.
TEST_F(DreamWorldTest, BlueWalkerWalksDownAStepItsProbeStillFinds) {
    const int deepest = 14;
    for (int depth : {1, deepest, deepest + 1}) {
        SCOPED_TRACE(depth);
        std::vector<std::string> map = Floor({{11, 'A'}, {2, 'P'}});
        map.push_back(std::string(24, '#'));
        for (int c = 12; c < 24; ++c) map[12][static_cast<size_t>(c)] = '.';
        ASSERT_NE(Build(map), nullptr);
        CInstance* lower = rig.Create(R::obj_solid, 192, 192 + depth);
        rig.Set(lower, "image_xscale", 12);
        CInstance* e = One(R::obj_hushloguy_b);
        ASSERT_NE(e, nullptr);
        rig.Set(e, "hspeed", 0.5);  // away from the player
        enemykit::Trace trace{{e}, {"x", "y", "hspeed", "gravity", "bbox_right"}};
        trace.Step(rig, 80);
        if (depth <= deepest) {
            // Standing on the lower floor (a landing from a fall may leave it a pixel into its top row).
            EXPECT_EQ(rig.Num(e, "hspeed"), 0.5) << trace.Table();
            EXPECT_EQ(rig.Num(e, "gravity"), 0) << trace.Table();
            EXPECT_GE(rig.Num(e, "bbox_bottom"), 191 + depth) << trace.Table();
            EXPECT_LE(rig.Num(e, "bbox_bottom"), 192 + depth) << trace.Table();
        } else {
            EXPECT_EQ(rig.Num(e, "hspeed"), -0.5) << trace.Table();
            EXPECT_EQ(rig.Num(e, "bbox_bottom"), 191) << trace.Table();
        }
    }
}

// The ledge turn waits for solid footing: a blue walker over a slope going down walks onto it, and
// one falling through the air keeps its way.
TEST_F(DreamWorldTest, BlueWalkerMakesNoTurnOverASlopeOrInTheAir) {
    std::vector<std::string> map = Floor({{11, 'A'}, {2, 'P'}});
    map.push_back(std::string(24, '#'));
    for (int c = 12; c < 24; ++c) map[12][static_cast<size_t>(c)] = '.';
    ASSERT_NE(Build(map), nullptr);
    rig.Create(R::obj_slope_sl, 192, 192);
    CInstance* e = One(R::obj_hushloguy_b);
    ASSERT_NE(e, nullptr);
    rig.Set(e, "hspeed", 0.5);
    CInstance* faller = enemykit::Spawn(rig, R::obj_hushloguy_b, 328, 40, [&](CInstance* i) { rig.Set(i, "hspeed", 0.5); });
    enemykit::Trace trace{{e, faller}, {"x", "y", "hspeed", "gravity"}};
    for (int k = 0; k < 30; ++k) {
        trace.Step(rig);
        ASSERT_GT(rig.Num(faller, "gravity"), 0) << "still falling" << trace.Table();
        ASSERT_EQ(rig.Num(faller, "hspeed"), 0.5) << trace.Table();
    }
    trace.Step(rig, 70);
    EXPECT_EQ(rig.Num(e, "hspeed"), 0.5) << trace.Table();
    EXPECT_GT(e->x, 16 * 14) << "past the slope" << trace.Table();
    EXPECT_EQ(rig.Num(e, "bbox_bottom"), 207) << "on the lower floor" << trace.Table();
}

// ---- Riding and pulling, with the player's own keys ----

using worldtest::kAction;
using worldtest::kJump;
using worldtest::kUp;
using worldtest::RidingTest;

// A plain jump onto a walker lands on its platform: the player is neither hurt nor bounced and the
// walker is unharmed; standing there the player goes along at the walker's pace.
TEST_F(RidingTest, APlainJumpLandsOnTheWalkerAndRidesIt) {
    ASSERT_NE(Start(Floor({{4, 'P'}, {10, 'a'}})), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* walker = One(R::obj_hushloguy);
    ASSERT_NE(walker, nullptr);
    rig.ClearUserEvents();
    ASSERT_TRUE(JumpAsItComes(walker, 3, false));
    enemykit::Trace trace{{walker, player}, {"x", "y", "hspeed", "vspeed", "bbox_top", "bbox_bottom"}};
    for (int k = 0; k < 60 && rig.Num(player, "state") != 0; ++k) trace.Step(rig);
    ASSERT_EQ(rig.Num(player, "state"), 0) << "landed" << trace.Table();
    EXPECT_EQ(rig.Num(player, "bbox_bottom"), rig.Num(walker, "bbox_top") - 1) << "on its head" << trace.Table();
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u) << "not hurt";
    EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), 0u) << "no bounce";
    EXPECT_EQ(UserEvents("ue 1 obj_hushloguy"), 0u) << "not stomped";
    trace.Step(rig, 10);  // the player's own speed gone
    const float px = player->x, wx = walker->x;
    trace.Step(rig, 30);
    EXPECT_EQ(walker->x - wx, -15) << trace.Table();
    EXPECT_EQ(player->x - px, walker->x - wx) << "carried at its pace" << trace.Table();
    EXPECT_EQ(rig.Num(player, "bbox_bottom"), rig.Num(walker, "bbox_top") - 1) << trace.Table();
}

// Every kind that carries a head platform, met from above with the player's own keys: a spin jump
// coming down on the platform destroys the enemy, platform and all, with the spin's smoke and none
// of its defeat events; the player is neither hurt nor landed there, but falls on from a standstill,
// still spinning, down to the floor. A plain jump lands on the platform and the enemy carries the
// player. Walkers are met as they come; the kinds that stay put are jumped on from their heads.
TEST_F(RidingTest, ASpinJumpOntoItsPlatformDestroysItAPlainJumpRides) {
    struct Row {
        char cell;
        int object;
        bool comes;  // walks up to the player; otherwise the player starts on its head
    };
    const Row rows[] = {{'a', R::obj_hushloguy, true},    {'A', R::obj_hushloguy_b, true},
                        {'c', R::obj_hushloguybig, true}, {'C', R::obj_hushloguybig_b, true},
                        {'n', R::obj_puffnik, true},      {'N', R::obj_puffnik_b, true},
                        {'G', R::obj_puffnik_g, false},   {'B', R::obj_bombguy, true},
                        {'Z', R::obj_zibbit, false},      {'F', R::obj_flitzo, true},
                        {'R', R::obj_redpelmunk, false},  {'I', R::obj_glazzo, false},
                        {'T', R::obj_stakko_green, true}};
    for (const Row& r : rows) {
        for (const bool spin : {true, false}) {
            SCOPED_TRACE(std::string(1, r.cell) + (spin ? " spin" : " plain"));
            const bool big = r.object == R::obj_hushloguybig || r.object == R::obj_hushloguybig_b;
            std::vector<std::string> map = Floor({});
            map[big ? 10 : 11][10] = r.cell;
            if (r.comes) map[11][4] = 'P';
            else map[big ? 9 : 10][10] = 'P';
            ASSERT_NE(Start(map), nullptr);
            ASSERT_NE(player, nullptr);
            CInstance* e = One(r.object);
            ASSERT_NE(e, nullptr);
            const enemykit::Ref ref(e);
            // The ball shooters hold their fire and the hoppers their hops: only the jump is to meet
            // the player.
            if (r.object == R::obj_puffnik || r.object == R::obj_puffnik_b || r.object == R::obj_puffnik_g)
                rig.Set(e, "alarm", -1, 1);
            if (r.object == R::obj_puffnik_g || r.object == R::obj_zibbit || r.object == R::obj_flitzo)
                rig.Set(e, "alarm", -1, 0);
            rig.Step(2);
            const kit::Value top = rig.Get(e, "mytop");
            ASSERT_NE(Live({R::obj_solidtop, top.Int()}), nullptr);
            if (!r.comes) {
                ASSERT_EQ(rig.Num(player, "bbox_bottom"), rig.Num(e, "bbox_top") - 1) << "standing on it";
            }
            rig.ClearUserEvents();
            const int mark = enemykit::Mark(rig);
            enemykit::Trace trace{{e, player},
                                  {"x", "y", "hspeed", "vspeed", "gravity", "bbox_top", "bbox_bottom"},
                                  {},
                                  {e->id, player->id}};
            if (r.comes) {
                ASSERT_TRUE(JumpAsItComes(e, big ? 8 : 3, spin)) << trace.Table();
            } else {
                if (spin) rig.Press(kUp);
                rig.Press(kJump);
                trace.Step(rig, 8);
                rig.Release(kJump);
                if (spin) rig.Release(kUp);
            }
            ASSERT_EQ(rig.Num(player, "stompstyle"), spin ? 1 : 0) << trace.Table();
            // Down to the meeting: the enemy gone, or the player standing.
            int met = -1;
            for (int k = 0; k < 80 && met < 0; ++k) {
                trace.Step(rig);
                if (!Alive(ref) || rig.Num(player, "state") != 2) met = k;
            }
            ASSERT_GE(met, 0) << trace.Table();
            const auto made = enemykit::Inventory(rig, mark);
            EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u) << "not hurt" << trace.Table();
            EXPECT_TRUE(enemykit::Of(made, "obj_enemy_dead").empty());
            EXPECT_TRUE(enemykit::Of(made, "obj_enemy_stomped").empty());
            if (spin) {
                ASSERT_FALSE(Alive(ref)) << trace.Table();
                EXPECT_FALSE(Alive({R::obj_solidtop, top.Int()})) << "its platform goes with it";
                EXPECT_EQ(enemykit::Of(made, "obj_spinsmoke").size(), 1u);
                EXPECT_EQ(rig.Num(player, "state"), 2) << "not landed" << trace.Table();
                EXPECT_EQ(rig.Num(player, "stompstyle"), 1) << trace.Table();
                EXPECT_LE(rig.Num(player, "vspeed"), rig.Num(player, "gravity") + 1e-5) << "from a standstill" << trace.Table();
                for (int k = 0; k < 60 && rig.Num(player, "state") == 2; ++k) trace.Step(rig);
                EXPECT_EQ(rig.Num(player, "bbox_bottom"), 191) << "down on the floor" << trace.Table();
            } else {
                ASSERT_TRUE(Alive(ref)) << trace.Table();
                EXPECT_TRUE(enemykit::Of(made, "obj_spinsmoke").empty());
                EXPECT_EQ(rig.Num(player, "bbox_bottom"), rig.Num(e, "bbox_top") - 1) << "on its head" << trace.Table();
                trace.Step(rig, 10);
                EXPECT_TRUE(Alive(ref));
                EXPECT_EQ(rig.Num(player, "bbox_bottom"), rig.Num(e, "bbox_top") - 1) << "carried" << trace.Table();
            }
        }
    }
}

// Standing on one, the action key pulls it up: after 20 steps (90 for a big one) the player holds it
// as the carried enemy showing its sprite and frame; the bomb walker becomes the lit bomb instead,
// facing the way it walked. Nothing of the walker or its platform is left.
TEST_F(RidingTest, TheActionKeyPullsItUp) {
    struct Row {
        char cell;
        int object;
        double hspeed;  // set before it starts walking
        int steps;
        int becomes;
    };
    const Row rows[] = {{'a', R::obj_hushloguy, 0, 20, R::obj_vegenemy},
                        {'c', R::obj_hushloguybig, 0, 90, R::obj_vegenemy},
                        {'N', R::obj_puffnik_b, 0, 20, R::obj_vegenemy},
                        {'B', R::obj_bombguy, 0.5, 20, R::obj_bombguyup},
                        {'B', R::obj_bombguy, -0.5, 20, R::obj_bombguyup}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(1, r.cell) + " " + std::to_string(r.hspeed));
        // Empty hands: what the last row pulled up would come along into the new section.
        for (int held : {R::obj_vegenemy, R::obj_bombguyup})
            for (CInstance* i : rig.Instances(held)) kit::Call(B::instance_destroy, i, i);
        std::vector<std::string> map = Floor({{10, r.cell}});
        map[r.cell == 'c' ? 9 : 10][10] = 'P';
        ASSERT_NE(Start(map), nullptr);
        ASSERT_NE(player, nullptr);
        CInstance* walker = One(r.object);
        ASSERT_NE(walker, nullptr);
        const enemykit::Ref ref(walker);
        const int top = rig.Get(walker, "mytop").Int();
        if (r.hspeed != 0) rig.Set(walker, "hspeed", r.hspeed);
        rig.Step(4);
        ASSERT_EQ(rig.Num(player, "bbox_bottom"), rig.Num(walker, "bbox_top") - 1) << "standing on it";
        rig.Set(walker, "image_speed", 0);
        rig.Set(walker, "image_index", 1);
        const double direct = rig.Num(walker, "direct");
        const int sprite = walker->sprite_index;
        const int mark = enemykit::Mark(rig);
        rig.Press(kAction);
        rig.Step();
        rig.Release(kAction);
        const int pulled = rig.StepNumber();
        ASSERT_EQ(rig.Instances(R::obj_puller).size(), 1u);
        const int done = enemykit::AlarmStep(pulled, r.steps, enemykit::Armed::Later);
        while (rig.StepNumber() < done - 1) rig.Step();
        ASSERT_TRUE(Alive(ref)) << "still being pulled";
        rig.Step();
        EXPECT_FALSE(Alive(ref));
        EXPECT_FALSE(Alive({R::obj_solidtop, top}));
        const auto made = enemykit::Inventory(rig, mark);
        const auto carried = enemykit::Of(made, r.becomes == R::obj_vegenemy ? "obj_vegenemy" : "obj_bombguyup");
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_EQ(rig.Num(player, "holding"), 1);
        if (r.becomes == R::obj_vegenemy) {
            EXPECT_EQ(carried[0].sprite, sprite);
            EXPECT_EQ(carried[0].frame, 1);
        } else {
            EXPECT_TRUE(enemykit::Of(made, "obj_vegenemy").empty());
            EXPECT_EQ(carried[0].xscale, r.hspeed > 0 ? 1 : -1);
            EXPECT_EQ(carried[0].xscale, direct);
            EXPECT_EQ(carried[0].sprite, R::spr_bombguy);
        }
    }
}

// Killed by a block bumped from below, the bomb walker leaves its body and no platform.
TEST_F(DreamWorldTest, ABumpedBlockKillsTheBombWalker) {
    ASSERT_NE(Build(Floor({{2, 'P'}})), nullptr);
    CInstance* bomb = enemykit::Spawn(rig, R::obj_bombguy, 168, 160);
    const enemykit::Ref ref(bomb);
    const int top = rig.Get(bomb, "mytop").Int();
    CInstance* block = rig.Create(R::obj_block, 160, 176);
    rig.Set(block, "vspeed", -2);
    const int mark = enemykit::Mark(rig);
    enemykit::PerformCollision(bomb, block);
    EXPECT_FALSE(Alive(ref));
    EXPECT_FALSE(Alive({R::obj_solidtop, top}));
    EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead").size(), 1u);
}

}  // namespace
