// The loose shell, made as its creators make it: the player's contact (kick, pick-up, stomp, spin,
// hurt), the kicked shell's chain of points, wall bounces that bump blocks, shells meeting head-on,
// knock-over and kill, and settling.
#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Made;
using enemykit::Ref;

constexpr int kControl = 17;
constexpr double kEps = 1e-4;

class ShellTest : public enemykit::SectionTest {
protected:
    // A sliding shell made as a throw or a creator that sends it off makes it.
    CInstance* Slider(double x, double y, double hspeed, int sprite = R::spr_shell) {
        return enemykit::Spawn(rig, R::obj_shell, x, y, [&](CInstance* i) {
            rig.Set(i, "sprite_index", sprite);
            rig.Set(i, "hspeed", hspeed);
            enemykit::PerformUser(i, i, 15);
        });
    }
    std::vector<std::string> Plays(size_t from, const std::string& prefix) {
        std::vector<std::string> out;
        for (size_t i = from; i < rig.Log().size(); ++i) {
            const std::string& l = rig.Log()[i];
            const size_t at = l.find("play " + prefix);
            if (at != std::string::npos) out.push_back(l.substr(at + 5));
        }
        return out;
    }
};

// Every way the player may touch a shell, one direct contact each: an armed shell and a spin from
// above follow the enemy parent's rules; a shell not yet let go of ignores the player; from above
// it is kicked, from the side picked up when the hands may take it, else kicked away from the
// player's side of its centre (the centre itself kicks left).
TEST_F(ShellTest, PlayerContactKicksPicksUpOrFollowsTheEnemyRules) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][20] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    ASSERT_NE(player, nullptr);
    rig.Set(player, "disablecontrols", 0);
    const double sx = 160, sy = 176;
    enum Result { kStomp, kHurt, kSpin, kNothing, kKickRight, kKickLeft, kPickUp };
    struct Row {
        const char* what;
        int harm, kicked;
        bool spin, above, hold;
        double px;  // the player's x
        Result result;
    };
    const Row rows_[] = {
        {"armed, stomped", 1, 1, false, true, false, 172, kStomp},
        {"armed, from the side", 1, 0, false, false, true, 150, kHurt},
        {"spin from above on a resting shell", 0, 0, true, true, false, 172, kSpin},
        {"just kicked, from the side", 0, 1, false, false, true, 150, kNothing},
        {"just kicked, from above", 0, 1, false, true, false, 150, kNothing},
        {"resting, from above", 0, 0, false, true, false, 150, kKickRight},
        {"resting, from the side with the key", 0, 0, false, false, true, 150, kPickUp},
        {"resting, at the centre", 0, 0, false, false, false, sx + 8, kKickLeft},
        {"resting, just left of the centre", 0, 0, false, false, false, sx + 7.5, kKickRight},
    };
    bool keyDown = false;
    for (const Row& row : rows_) {
        SCOPED_TRACE(row.what);
        if (row.hold != keyDown) {
            row.hold ? rig.Press(kControl) : rig.Release(kControl);
            keyDown = row.hold;
            rig.Step();
        }
        rig.Set(player, "holding", 0);
        rig.Set(player, "x", row.px);
        rig.Set(player, "y", row.above ? 146 : 160);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", row.spin ? 1 : 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "hitpoint", 0);
        CInstance* shell = enemykit::Spawn(rig, R::obj_shell, sx, sy, [&](CInstance* i) { rig.Set(i, "sprite_index", R::spr_shell_red); });
        rig.Set(shell, "harmvorlo", row.harm);
        rig.Set(shell, "kicked", row.kicked);
        rig.Set(shell, "hitpoint", 3);
        const Ref ref(shell);
        const int mark = enemykit::Mark(rig);
        const size_t from = rig.Log().size();
        const double score = rig.Get(nullptr, "score").Real();
        rig.ClearUserEvents();
        enemykit::PerformCollision(shell, player);
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        const bool kick = row.result == kKickLeft || row.result == kKickRight;
        EXPECT_EQ(UserEvents("ue 1 " + PlayerTag()), row.result == kStomp ? 1u : 0u);
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), row.result == kHurt ? 1u : 0u);
        EXPECT_EQ(UserEvents("ue 7 " + PlayerTag()), kick ? 1u : 0u);
        const auto kicks = Plays(from, "snd_kick");
        EXPECT_EQ(std::count(kicks.begin(), kicks.end(), "snd_kick"), kick || row.result == kStomp ? 1 : 0);
        EXPECT_EQ(rig.Get(nullptr, "score").Real() - score, row.result == kStomp ? 100 : 0);
        const auto shells = enemykit::Of(made, "obj_shell");
        const auto held = enemykit::Of(made, "obj_shell_held");
        EXPECT_EQ(shells.size(), row.result == kStomp ? 1u : 0u);
        EXPECT_EQ(held.size(), row.result == kPickUp ? 1u : 0u);
        EXPECT_EQ(enemykit::Of(made, "obj_spinsmoke").size(), row.result == kSpin ? 1u : 0u);
        EXPECT_EQ(Alive(ref), kick || row.result == kNothing || row.result == kHurt);
        if (row.result == kStomp && shells.size() == 1) {
            EXPECT_EQ(shells[0].x, sx);
            EXPECT_EQ(shells[0].y, sy);
            EXPECT_EQ(shells[0].sprite, R::spr_shell_red);
            EXPECT_EQ(shells[0].hspeed, 0);
            EXPECT_EQ(rig.Num(shells[0].instance, "hitpoint"), 0);
            EXPECT_EQ(rig.Num(shells[0].instance, "harmvorlo"), 0);
        }
        if (row.result == kPickUp && held.size() == 1) {
            EXPECT_EQ(held[0].x, sx);
            EXPECT_EQ(held[0].y, sy);
            EXPECT_EQ(held[0].sprite, R::spr_shell_red);
            EXPECT_EQ(rig.Num(player, "holding"), 2);
        }
        if (kick) {
            EXPECT_EQ(rig.Num(shell, "hspeed"), row.result == kKickRight ? 3 : -3);
            EXPECT_EQ(rig.Num(shell, "kicked"), 1);
            EXPECT_NEAR(rig.Num(shell, "image_speed"), 0.15, kEps);
            EXPECT_EQ(rig.Num(shell, "alarm", 1), 1);
        }
        if (row.result == kNothing) {
            EXPECT_TRUE(made.empty());
            EXPECT_EQ(rig.Num(shell, "hspeed"), 0);
        }
        for (const Made& m : made) Remove(m.instance);
        Remove(ref);
    }
}

// A fresh shell under a player who stays on it is neither kicked nor picked up; once they have
// parted, a touch from the side kicks it, the player is hurt only from the first step they no
// longer overlap, and a kicked shell is never kicked again.
TEST_F(ShellTest, FreshShellWaitsForThePlayerToLetGoAndArmsOnceApart) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][10] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    ASSERT_NE(player, nullptr);
    rig.Step(3);
    const double px = player->x;
    // Made right under the standing player (as after a stomp), overlapping it.
    CInstance* shell = enemykit::Spawn(rig, R::obj_shell, px - 8, 176);
    for (int k = 1; k <= 10; ++k) {
        rig.Step();
        ASSERT_EQ(rig.Num(shell, "kicked"), 1) << k;
        ASSERT_EQ(rig.Num(shell, "hspeed"), 0) << k;
    }
    EXPECT_TRUE(rig.Instances(R::obj_shell_held).empty());
    EXPECT_EQ(rig.Num(shell, "hardness"), 0);
    // The player steps away; the shell lets go of it.
    rig.Set(player, "x", px - 48);
    rig.Step();
    EXPECT_EQ(rig.Num(shell, "kicked"), 0);
    // Back, touching it from the left: kicked right, and still touching, not yet armed.
    rig.Set(player, "x", px - 12);
    rig.ClearUserEvents();
    rig.Step();
    ASSERT_EQ(rig.Num(shell, "hspeed"), 3);
    EXPECT_EQ(UserEvents("ue 7 " + PlayerTag()), 1u);
    int armedAt = -1, apartAt = -1;
    for (int k = 1; k <= 20 && armedAt < 0; ++k) {
        const bool touching = kit::Cond(kit::Call(B::place_meeting, shell, shell, shell->x, shell->y, R::obj_vorlo));
        if (!touching && apartAt < 0) apartAt = k;
        rig.Step();
        if (rig.Num(shell, "harmvorlo") == 1) armedAt = k;
    }
    EXPECT_GT(apartAt, 1) << "it started out touching the player";
    EXPECT_EQ(armedAt, apartAt) << "armed in the first step that starts apart";
    EXPECT_EQ(UserEvents("ue 7 " + PlayerTag()), 1u) << "never kicked again";
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u);
}

// A kicked shell through nine walkers: the chain's popups 100 … 4000 and then two lives, with the
// rising notes, and its counter at 9.
TEST_F(ShellTest, SlidingShellScoresARisingChain) {
    std::vector<std::string> rows = enemykit::Flat(48);
    rows[11][1] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    for (int k = 0; k < 9; ++k) enemykit::Spawn(rig, R::obj_pudro, 80 + 32 * k, 176);
    CInstance* shell = Slider(40, 176, 3);
    rig.ClearUserEvents();
    const size_t from = rig.Log().size();
    for (int k = 0; k < 150 && !rig.Instances(R::obj_pudro).empty(); ++k) rig.Step();
    EXPECT_TRUE(rig.Instances(R::obj_pudro).empty());
    std::vector<int> popups;
    for (const std::string& l : rig.UserEvents())
        if (l.find(" obj_score#") != std::string::npos) popups.push_back(std::stoi(l.substr(l.find(" ue ") + 4)));
    EXPECT_EQ(popups, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 7}));
    EXPECT_EQ(Plays(from, "snd_kick"), (std::vector<std::string>{"snd_kick", "snd_kick2", "snd_kick3", "snd_kick4", "snd_kick5",
                                                                  "snd_kick6", "snd_kick7", "snd_kick7", "snd_kick7"}));
    EXPECT_EQ(rig.Num(shell, "hitpoint"), 9);
}

// Off a wall: the block behind it is bumped once, the shell stays immune while its bumper or a
// block meets it and survives its own bumper, the flash shows at the struck side; the bump sounds
// only in view, the block is bumped either way.
TEST_F(ShellTest, WallBounceBumpsTheBlockAndFlashesAtTheStruckSide) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[11][1] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    for (const bool inView : {true, false}) {
        SCOPED_TRACE(inView ? "in view" : "view away");
        if (!inView) enemykit::PlaceView(rig, 400, 0);
        CInstance* block = rig.Create(R::obj_blockparent, 208, 176);
        CInstance* shell = Slider(160, 176, 3);
        const Ref ref(shell);
        rig.Step(2);  // settled
        ASSERT_EQ(rig.Num(shell, "hardness"), 0);
        rig.ClearUserEvents();
        const size_t from = rig.Log().size();
        int bounced = -1;
        float bx = 0, by = 0;
        int mark = 0;
        std::vector<Made> made;
        for (int k = 1; k <= 30 && bounced < 0; ++k) {
            mark = enemykit::Mark(rig);
            bx = shell->x;
            by = shell->y;
            rig.Step();
            if (rig.Num(shell, "hspeed") < 0) bounced = k;
        }
        ASSERT_GT(bounced, 0);
        made = enemykit::Inventory(rig, mark);
        const auto flash = enemykit::Of(made, "obj_smoke");
        ASSERT_EQ(flash.size(), 1u);
        const double x = shell->x + 3;  // where the wall's push-out left it, before this step's move
        EXPECT_EQ(flash[0].sprite, R::spr_shellbump);
        EXPECT_NEAR(flash[0].x, x + 3 + 8 + 8, kEps);
        EXPECT_NEAR(flash[0].y, shell->y + 8, kEps);
        EXPECT_EQ(enemykit::Of(made, "obj_blockbumper").size(), 1u);
        EXPECT_EQ(rig.Num(shell, "hardness"), 100);
        (void)bx;
        (void)by;
        int immune = 0;
        for (int k = 0; k < 12 && rig.Num(shell, "hardness") == 100; ++k) {
            const bool bumper = !rig.Instances(R::obj_blockbumper).empty();
            rig.Step();
            ++immune;
            if (bumper) {
                ASSERT_TRUE(Alive(ref)) << "survives its own bumper";
            }
        }
        EXPECT_GE(immune, 2);
        EXPECT_TRUE(rig.Instances(R::obj_blockbumper).empty()) << "settled only once the bumper was gone";
        EXPECT_EQ(UserEvents("ue 0 obj_blockparent"), 1u) << "bumped once";
        // The bumper's own bump of the block sounds either way; the shell's only in view.
        EXPECT_EQ(Logged(from, "play snd_bump"), inView ? 2u : 1u);
        Remove(ref);
        Remove(block);
        rig.Step();
    }
}

// A sliding shell off a bare wall far outside the view: silent, still bouncing.
TEST_F(ShellTest, BounceOutsideTheViewIsSilent) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[11][1] = 'P';
    for (int r = 8; r < 12; ++r) rows[r][30] = '#';
    ASSERT_NE(Build(rows), nullptr);
    for (const bool inView : {true, false}) {
        SCOPED_TRACE(inView);
        enemykit::PlaceView(rig, inView ? 240 : 0, 0);
        CInstance* shell = Slider(400, 176, 3);
        const Ref ref(shell);
        const size_t from = rig.Log().size();
        for (int k = 0; k < 40 && rig.Num(shell, "hspeed") > 0; ++k) rig.Step();
        EXPECT_EQ(rig.Num(shell, "hspeed"), -3);
        EXPECT_EQ(Logged(from, "play snd_bump"), inView ? 1u : 0u);
        Remove(ref);
    }
}

// Two shells head-on: exactly one is knocked out (which one is the pair order's), the other slides
// on with one point on its chain.
TEST_F(ShellTest, HeadOnShellsLeaveExactlyOneBody) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[11][1] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    const Ref a(Slider(200, 176, 3, R::spr_shell)), b(Slider(264, 176, -3, R::spr_shell_red));
    const int mark = enemykit::Mark(rig);
    for (int k = 0; k < 30 && Alive(a) && Alive(b); ++k) rig.Step();
    const auto dead = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
    ASSERT_EQ(dead.size(), 1u);
    ASSERT_NE(Alive(a), Alive(b));
    CInstance* survivor = Live(Alive(a) ? a : b);
    EXPECT_EQ(dead[0].sprite, Alive(a) ? R::spr_shell_red : R::spr_shell);
    EXPECT_EQ(rig.Num(survivor, "hitpoint"), 1);
    const float x = survivor->x;
    rig.Step();
    EXPECT_NE(survivor->x, x) << "slides on";
}

// Knocked over by a bumped block: the upright kinds turn over, the others keep their sprite; the
// new shell hops from 2 px higher and comes to rest. Killed: a falling body at the rounded point
// 16 px lower with the shell's sprite at frame 0.
TEST_F(ShellTest, KnockOverTurnsTheKindAndKillLeavesABody) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][1] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    const int table[][2] = {{R::spr_shell, R::spr_shell_down},
                            {R::spr_shell_red, R::spr_shell_red_down},
                            {R::spr_shell_hyper, R::spr_shell_hyper_down},
                            {R::spr_shell_tolvic, R::spr_shell_tolvic_down},
                            {R::spr_shell_tolvic_down, R::spr_shell_tolvic_down},
                            {R::spr_shell_down, R::spr_shell_down},
                            {R::spr_pudro, R::spr_pudro}};
    for (const auto& t : table) {
        SCOPED_TRACE(t[0]);
        CInstance* shell = enemykit::Spawn(rig, R::obj_shell, 160, 176, [&](CInstance* i) { rig.Set(i, "sprite_index", t[0]); });
        rig.Set(shell, "hitpoint", 4);
        const int mark = enemykit::Mark(rig);
        enemykit::PerformUser(shell, shell, 5);
        const auto made = enemykit::Of(enemykit::Inventory(rig, mark), "obj_shell");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_TRUE(rig.Instances(R::obj_shell).size() == 1u) << "the old one is gone";
        EXPECT_EQ(made[0].x, 160);
        EXPECT_EQ(made[0].y, 174);
        EXPECT_EQ(made[0].vspeed, -3);
        EXPECT_EQ(made[0].sprite, t[1]);
        EXPECT_EQ(rig.Num(made[0].instance, "hitpoint"), 0);
        rig.Step(40);
        EXPECT_EQ(made[0].instance->y, 176) << "rests on the floor";
        EXPECT_NEAR(rig.Num(made[0].instance, "hspeed"), 0, kEps);
        // Killed: at frame 2 of its spin it leaves its body at frame 0.
        rig.Set(made[0].instance, "x", 160.4);
        rig.Set(made[0].instance, "y", 175.6);
        rig.Set(made[0].instance, "image_index", 2);
        const int mark2 = enemykit::Mark(rig);
        enemykit::PerformUser(made[0].instance, made[0].instance, 0);
        const auto body = enemykit::Of(enemykit::Inventory(rig, mark2), "obj_enemy_dead");
        ASSERT_EQ(body.size(), 1u);
        EXPECT_EQ(body[0].x, 160);
        EXPECT_EQ(body[0].y, 192);
        EXPECT_EQ(body[0].sprite, t[1]);
        EXPECT_EQ(body[0].frame, 0);
        EXPECT_EQ(body[0].vspeed, -6);
        EXPECT_TRUE(rig.Instances(R::obj_shell).empty());
        Remove(body[0].instance);
    }
}

// Settling: a tolvic shell to 1 (the player's fire leaves it alone; a sliding shell still knocks
// it out), every other kind to 0; on a rising block it stays immune while the block meets it.
TEST_F(ShellTest, SettlesByKindAndNotWhileABlockMeetsIt) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][1] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    for (const auto& [sprite, hardness] : std::vector<std::pair<int, double>>{
             {R::spr_shell, 0}, {R::spr_shell_red_down, 0}, {R::spr_shell_tolvic, 1}, {R::spr_shell_tolvic_down, 1}, {R::spr_pudro, 0}}) {
        SCOPED_TRACE(sprite);
        const Ref s(enemykit::Spawn(rig, R::obj_shell, 96, 176, [&, sprite = sprite](CInstance* i) { rig.Set(i, "sprite_index", sprite); }));
        EXPECT_EQ(rig.Num(Live(s), "hardness"), 100);
        rig.Step();
        EXPECT_EQ(rig.Num(Live(s), "hardness"), hardness);
        if (hardness == 1) {
            const int mark = enemykit::Mark(rig);
            CInstance* slider = Slider(60, 176, 3);
            for (int k = 0; k < 20 && Alive(s); ++k) rig.Step();
            EXPECT_FALSE(Alive(s)) << "knocked out by a sliding shell";
            EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead").size(), 1u);
            Remove(slider);
        }
        Remove(s);
    }
    // A block bumper on the shell or reaching up to 8 px under it holds the settling off while it
    // lasts (gone in the alarm phase of its second step); one lower does not.
    for (const auto& [below, settledAt] : std::vector<std::pair<double, int>>{{8, 2}, {9, 1}}) {
        SCOPED_TRACE(below);
        const Ref s(enemykit::Spawn(rig, R::obj_shell, 96, 160));
        rig.Create(R::obj_blockbumper, 96 + 4, 160 + 15 + below);  // its top row `below` under the shell's bottom row
        int at = -1;
        for (int k = 1; k <= 5 && at < 0; ++k) {
            rig.Step();
            if (rig.Num(Live(s), "hardness") == 0) at = k;
        }
        EXPECT_EQ(at, settledAt);
        Remove(s);
    }

    // A settled shell on a block bumped from below is knocked over once; the new shell, made inside
    // the rising block, stays immune while the block meets it, so the same bump never hits it again.
    CInstance* block = rig.Create(R::obj_blockparent, 160, 160);
    enemykit::Spawn(rig, R::obj_shell, 160, 144);
    rig.Step();
    rig.Set(block, "ready", 1);
    rig.Set(block, "vspeed", -2);
    rig.Set(block, "alarm", 4, 0);
    rig.ClearUserEvents();
    int immune = 0;
    bool settledWhileMeeting = false;
    CInstance* turned = nullptr;
    for (int k = 0; k < 20; ++k) {
        rig.Step();
        const auto shells = rig.Instances(R::obj_shell);
        ASSERT_EQ(shells.size(), 1u);
        turned = shells[0];
        if (turned->sprite_index != R::spr_shell_down) continue;
        const bool meets = rig.Num(block, "bbox_top") <= rig.Num(turned, "bbox_bottom") && rig.Num(block, "bbox_bottom") >= rig.Num(turned, "bbox_top");
        if (rig.Num(turned, "hardness") == 100) ++immune;
        else settledWhileMeeting |= meets;
    }
    EXPECT_EQ(UserEvents("ue 5 obj_shell"), 1u) << ::testing::PrintToString(rig.UserEvents());
    EXPECT_GE(immune, 1);
    EXPECT_FALSE(settledWhileMeeting);
    EXPECT_EQ(rig.Num(turned, "hardness"), 0);
}

// A real fireball thrown along the floor at a settled shell: a plain shell dies for 100 (its body
// where the kill puts it, the shell's own sprite); a tolvic shell, settled at hardness 1, stays
// where it lies untouched while the ball bursts on it.
TEST_F(ShellTest, FireballKillsASettledShellAndBurstsOnATolvicOne) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][1] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    for (const auto& [sprite, hardness] : std::vector<std::pair<int, double>>{
             {R::spr_shell, 0}, {R::spr_shell_red_down, 0}, {R::spr_shell_tolvic, 1}, {R::spr_shell_tolvic_down, 1}}) {
        SCOPED_TRACE(sprite);
        const Ref s(enemykit::Spawn(rig, R::obj_shell, 96, 176, [&, sprite = sprite](CInstance* i) { rig.Set(i, "sprite_index", sprite); }));
        rig.Step();
        ASSERT_EQ(rig.Num(Live(s), "hardness"), hardness);
        const int mark = enemykit::Mark(rig);
        const double scoreBefore = rig.Get(nullptr, "score").Real();
        const Ref ball(enemykit::Spawn(rig, R::obj_fireball, 40, 176, [&](CInstance* i) { rig.Set(i, "hspeed", 3); }));
        const size_t from = rig.Log().size();
        for (int k = 0; k < 60 && Alive(ball); ++k) rig.Step();
        ASSERT_FALSE(Alive(ball)) << "the ball never reached the shell";
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        const auto bodies = enemykit::Of(made, "obj_enemy_dead");
        EXPECT_EQ(enemykit::Of(made, "obj_smoke").size(), 1u) << "the ball's puff";
        std::vector<std::string> sounds = Plays(from, "snd_");  // the level's music aside
        sounds.erase(std::remove_if(sounds.begin(), sounds.end(), [](const std::string& n) { return n.rfind("snd_music", 0) == 0; }),
                     sounds.end());
        if (hardness == 0) {
            EXPECT_FALSE(Alive(s));
            ASSERT_EQ(bodies.size(), 1u);
            EXPECT_EQ(bodies[0].x, 96);
            EXPECT_EQ(bodies[0].y, 192);
            EXPECT_EQ(bodies[0].sprite, sprite);
            EXPECT_EQ(bodies[0].frame, 0);
            EXPECT_EQ(rig.Get(nullptr, "score").Real() - scoreBefore, 100);
            EXPECT_EQ(sounds, (std::vector<std::string>{"snd_kick", "snd_bump"}));
        } else {
            ASSERT_TRUE(Alive(s));
            EXPECT_EQ(Live(s)->x, 96);
            EXPECT_EQ(Live(s)->y, 176);
            EXPECT_EQ(Live(s)->sprite_index, sprite);
            EXPECT_EQ(rig.Num(Live(s), "hspeed"), 0);
            EXPECT_TRUE(bodies.empty());
            EXPECT_TRUE(enemykit::Of(made, "obj_score").empty());
            EXPECT_EQ(rig.Get(nullptr, "score").Real(), scoreBefore);
            EXPECT_EQ(sounds, (std::vector<std::string>{"snd_bump"}));
        }
        for (const Made& m : made) Remove(Ref(m.instance));
        Remove(s);
    }
}

}  // namespace
