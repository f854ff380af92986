// The skeletons: every stomp from above, plain or spinning, knocks them into a pile of bones (the
// stomp's score without its note): the walker's at the whole pixel, the beetle's at its exact x with
// the beetle's bones; the pile stands up as a fresh skeleton 262 runner steps after the stomp. The
// beetle hides at the end of each walking stretch unless the player is within 32 px (runner steps
// from the stop S: S+9 hidden sprite, S+16 frame 1, S+216 frame 0, S+224 out, S+225 walking, S+424
// the next stretch ends); hidden it is only a spin jump's springboard. Fireballs go out on both.
#include "Castle.h"

#include <algorithm>

namespace ZK_UNITY_ID {

using castletest::CastleTest;
using enemykit::AlarmStep;
using enemykit::Armed;
using enemykit::Ref;

constexpr double kWalkerY = 176, kBeetleY = 176;  // standing on the floor (the walker's picture reaches 16 px higher)

// The notes of the score chain.
size_t Notes(const std::vector<std::string>& played) {
    return static_cast<size_t>(std::count_if(played.begin(), played.end(), [](const std::string& s) { return s.rfind("snd_kick", 0) == 0; }));
}

// A plain and a spin stomp on each kind: the player bounces, one score popup, no note, one pile
// facing as the skeleton did (image_xscale = direct) and nothing else left behind.
TEST_F(CastleTest, EveryStompCollapsesASkeletonIntoItsPile) {
    ASSERT_NE(Build(worldtest::Floor({{20, 'P'}})), nullptr);
    struct Case {
        const char* what;
        int object;
        double y;
        int spin;
        double direct, pileX;
        int pileSprite;
    } const cases[] = {{"walker, plain", R::obj_ossik, kWalkerY, 0, -1, 100, R::spr_ossik_crumble},
                       {"walker, spin", R::obj_ossik, kWalkerY, 1, 1, 100, R::spr_ossik_crumble},
                       {"beetle, plain", R::obj_ossikbeetle, kBeetleY, 0, 1, 100.5, R::spr_ossikbeetle_crumble},
                       {"beetle, spin", R::obj_ossikbeetle, kBeetleY, 1, -1, 100.5, R::spr_ossikbeetle_crumble}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* e = enemykit::Spawn(rig, c.object, 100.5, c.y, [&](CInstance* i) { rig.Set(i, "direct", c.direct); });
        const Ref ref(e);
        rig.Set(player, "x", 100);
        rig.Set(player, "y", c.y - 34);
        rig.Set(player, "vspeed", 3);
        rig.Set(player, "stompstyle", c.spin);
        rig.ClearUserEvents();
        const size_t line = rig.Log().size();
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(e, player);
        EXPECT_FALSE(Alive(ref));
        const auto made = enemykit::Inventory(rig, mark);
        const auto piles = enemykit::Of(made, "obj_crumblebones");
        ASSERT_EQ(piles.size(), 1u);
        EXPECT_EQ(piles[0].x, c.pileX);
        EXPECT_EQ(piles[0].y, c.y);
        EXPECT_EQ(piles[0].xscale, c.direct);
        EXPECT_EQ(piles[0].sprite, c.pileSprite);
        EXPECT_EQ(enemykit::Of(made, "obj_score").size(), 1u);
        EXPECT_TRUE(enemykit::Of(made, "obj_spinsmoke").empty()) << "never a spin kill";
        EXPECT_TRUE(enemykit::Of(made, "obj_enemy_stomped").empty());
        EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), 1u) << "the bounce";
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u) << "not hurt";
        EXPECT_EQ(Notes(rig.PlayedSince(line)), 0u);
        Remove(Ref(piles[0].instance));
    }
}

// Stomped walking in a section: 262 steps later the pile has become a fresh walker at its place,
// facing left. It is made in the pile's alarm 3, so its walk start (alarm 10 = 2) is counted down in
// that same alarm pass and it walks toward the player in the next step.
TEST_F(CastleTest, TheWalkerRisesAgainFromItsPile) {
    std::vector<std::string> rows = worldtest::Floor({{20, 'P'}});
    rows[11][6] = 'O';
    ASSERT_NE(Build(rows), nullptr);
    CInstance* e = One(R::obj_ossik);
    ASSERT_NE(e, nullptr);
    rig.Step(30);
    ASSERT_EQ(rig.Num(e, "hspeed"), 0.5) << "walking toward the player";
    const double x = std::nearbyint(static_cast<double>(e->x));
    rig.Set(player, "x", e->x);
    rig.Set(player, "y", kWalkerY - 34);
    rig.Set(player, "vspeed", 3);
    const int stomped = rig.StepNumber();
    const int mark = enemykit::Mark(rig);
    enemykit::PerformCollision(e, player);
    rig.Set(player, "x", 320);
    rig.Set(player, "y", 160);
    rig.Set(player, "vspeed", 0);
    ASSERT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_crumblebones").size(), 1u);
    rig.Step(261);
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_ossik").empty());
    rig.Step();
    const auto risen = enemykit::Of(enemykit::Inventory(rig, mark), "obj_ossik");
    ASSERT_EQ(risen.size(), 1u);
    EXPECT_EQ(rig.StepNumber() - stomped, 262);
    CInstance* fresh = risen[0].instance;
    EXPECT_EQ(fresh->x, x);
    EXPECT_EQ(fresh->y, kWalkerY);
    EXPECT_EQ(rig.Num(fresh, "direct"), -1);
    EXPECT_EQ(rig.Num(fresh, "stomp"), 3);
    EXPECT_EQ(rig.Num(fresh, "hspeed"), 0);
    ASSERT_EQ(AlarmStep(rig.StepNumber(), 2, Armed::ThisStep), rig.StepNumber() + 1);
    rig.Step();
    EXPECT_EQ(rig.Num(fresh, "hspeed"), 0.5);
    EXPECT_EQ(rig.Num(fresh, "direct"), 1);
}

// The player on a ledge far above, kept `gap` px right of the beetle before every step.
class OssikBeetleTest : public CastleTest {
protected:
    CInstance* beetle = nullptr;
    int from = 0;

    void Make() {
        std::vector<std::string> rows = enemykit::Flat();
        castletest::Fill(rows, 0, 3, 24, 1, '#');
        rows[2][12] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        from = rig.StepNumber();
        beetle = enemykit::Spawn(rig, R::obj_ossikbeetle, 96, kBeetleY);
    }
    void Run(int steps, double gap, enemykit::Trace* trace) {
        for (int k = 0; k < steps; ++k) {
            rig.Set(player, "x", beetle->x + gap);
            trace->Step(rig);
        }
    }
};

// With the player 40 px away the stretch ends at S = 200 steps on: it stops, hides, comes out and
// walks again at the runner's steps.
TEST_F(OssikBeetleTest, HidesAtTheEndOfAWalkingStretch) {
    Make();
    enemykit::Trace trace{{beetle}, {"x", "hspeed", "stomp", "sprite_index", "image_index", "image_speed"}};
    const int S = AlarmStep(from, 200, Armed::Later);
    Run(S - 1 - from, 40, &trace);
    ASSERT_EQ(rig.Num(beetle, "hspeed"), 0.5) << trace.Table();
    struct Row {
        int at;
        double hspeed, stomp;
        int sprite;
        double frame, speed;  // frame -1: the walk's, kept
    } const rows[] = {{S, 0, 3, R::spr_ossikbeetle, -2, 0.15},     {S + 8, 0, 3, R::spr_ossikbeetle, -2, 0.15},
                      {S + 9, 0, 2, R::spr_ossikbeetle_hide, -1, 0}, {S + 15, 0, 2, R::spr_ossikbeetle_hide, -1, 0},
                      {S + 16, 0, 2, R::spr_ossikbeetle_hide, 1, 0}, {S + 215, 0, 2, R::spr_ossikbeetle_hide, 1, 0},
                      {S + 216, 0, 2, R::spr_ossikbeetle_hide, 0, 0}, {S + 223, 0, 2, R::spr_ossikbeetle_hide, 0, 0},
                      {S + 224, 0, 3, R::spr_ossikbeetle, -2, 0.15},  {S + 225, 0.5, 3, R::spr_ossikbeetle, -2, 0.15},
                      {S + 423, 0.5, 3, R::spr_ossikbeetle, -2, 0.15}, {S + 424, 0, 3, R::spr_ossikbeetle, -2, 0.15}};
    double walkFrame = -1;
    for (const Row& r : rows) {
        Run(r.at - rig.StepNumber(), 40, &trace);
        SCOPED_TRACE(r.at - S);
        ASSERT_EQ(rig.StepNumber(), r.at);
        EXPECT_EQ(rig.Num(beetle, "hspeed"), r.hspeed) << trace.Table();
        EXPECT_EQ(rig.Num(beetle, "stomp"), r.stomp);
        EXPECT_EQ(rig.Num(beetle, "sprite_index"), r.sprite);
        EXPECT_EQ(rig.Num(beetle, "image_speed"), static_cast<float>(r.speed));
        // The frame the walk reached, advanced once more in the step it hides.
        if (r.at == S + 9) walkFrame = rig.Num(beetle, "image_index");
        if (r.frame == -1) {
            EXPECT_EQ(rig.Num(beetle, "image_index"), walkFrame) << "the walk's frame stays";
        } else if (r.frame >= 0) {
            EXPECT_EQ(rig.Num(beetle, "image_index"), r.frame);
        }
    }
}

// With the player within 32 px when the stretch ends it walks on, looking again every step; the
// step after the player moves away it stops.
TEST_F(OssikBeetleTest, WalksOnWhileThePlayerIsNear) {
    Make();
    enemykit::Trace trace{{beetle}, {"x", "hspeed", "stomp", "alarm"}};
    const int S = AlarmStep(from, 200, Armed::Later);
    Run(S + 30 - from, 20, &trace);
    EXPECT_EQ(rig.Num(beetle, "hspeed"), 0.5) << trace.Table();
    EXPECT_EQ(rig.Num(beetle, "stomp"), 3);
    EXPECT_EQ(rig.Num(beetle, "alarm", 0), 1) << "looking again next step";
    EXPECT_EQ(rig.Num(beetle, "alarm", 1), -1) << "never hiding";
    Run(1, 40, &trace);
    EXPECT_EQ(rig.Num(beetle, "hspeed"), 0) << trace.Table();
}

// Hidden (stomp 2): a spin jump from above bounces the player off it unharmed, a plain landing does
// nothing, a touch from the side hurts; the beetle stays. Fireballs go out on both kinds (hardness 1).
TEST_F(CastleTest, AHiddenBeetleIsASpringboardAndFireballsGoOut) {
    ASSERT_NE(Build(worldtest::Floor({{20, 'P'}})), nullptr);
    struct Case {
        const char* what;
        double dy;
        int spin;
        int bounced, hurt;
    } const cases[] = {{"spin from above", -18, 1, 1, 0}, {"plain from above", -18, 0, 0, 0}, {"from the side", 0, 0, 0, 1}};
    CInstance* b = enemykit::Spawn(rig, R::obj_ossikbeetle, 100, kBeetleY, [&](CInstance* i) {
        rig.Set(i, "stomp", 2);
        rig.Set(i, "sprite_index", R::spr_ossikbeetle_hide);
    });
    const Ref ref(b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.Set(player, "x", c.dy == 0 ? 90 : 100);
        rig.Set(player, "y", kBeetleY - 16 + c.dy);
        rig.Set(player, "vspeed", 3);
        rig.Set(player, "stompstyle", c.spin);
        rig.Set(player, "invincible", 0);
        rig.ClearUserEvents();
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(b, player);
        EXPECT_TRUE(Alive(ref));
        EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), static_cast<size_t>(c.bounced));
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), static_cast<size_t>(c.hurt));
        EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_crumblebones").empty());
    }
    for (int object : {R::obj_ossik, R::obj_ossikbeetle}) {
        CInstance* e = enemykit::Spawn(rig, object, 200, object == R::obj_ossik ? kWalkerY : kBeetleY);
        const Ref enemy(e);
        CInstance* ball = enemykit::Spawn(rig, R::obj_fireball, 194, kBeetleY + 4, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
        const Ref shot(ball);
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(ball, e);
        EXPECT_FALSE(Alive(shot)) << object;
        EXPECT_TRUE(Alive(enemy)) << object;
        EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead").empty());
        Remove(enemy);
    }
}

}  // namespace
