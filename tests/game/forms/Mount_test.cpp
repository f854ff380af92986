// The ridden mount with the real player and keys: it carries the hidden rider, licks and spits on
// Control, adds its colour's trick, goes on into the next section and ends by a jump off, a hit or
// the rider's death.
#include "forms/MountTest.h"

namespace mounttest {
namespace ZK_UNITY_ID {

using Riding = MountTest;

// Every end step the mount stands where the player is and hides it; standing shows frame 0,
// walking animates, and in the air frame 1 means falling with an empty mouth.
TEST_F(Riding, CarriesTheHiddenRiderAndShowsWhatItDoes) {
    Ride(playerforms::Floor(), kGreen);
    EXPECT_EQ(Global(V::pallik), 1);
    bool walked = false, rose = false, fell = false;
    auto check = [&](const char* phase) {
        SCOPED_TRACE(phase);
        EXPECT_EQ(M("x"), P("x"));
        EXPECT_EQ(M("y"), P("y"));
        EXPECT_EQ(P("visible"), 0);
        EXPECT_EQ(P("holding"), 3);
        const double state = P("state");
        if (state == 0) {
            EXPECT_EQ(Frame(mount), 0);
        }
        if (state == 1) {
            walked = true;
            EXPECT_FLOAT_EQ(M("image_speed"), 0.15f);
        }
        if (state == 2) {
            EXPECT_EQ(M("sprite_index"), R::spr_pallik_jump);
            EXPECT_EQ(Frame(mount), P("vspeed") > 0 ? 1 : 0);
            (P("vspeed") > 0 ? fell : rose) = true;
        } else {
            EXPECT_EQ(M("sprite_index"), R::spr_pallik_walk);
        }
    };
    for (int k = 0; k < 3; ++k, rig.Step()) check("standing");
    rig.Press(kRight);
    for (int k = 0; k < 20; ++k, rig.Step()) check("walking");
    rig.Release(kRight);
    rig.Press(kShift);
    rig.Step();
    rig.Release(kShift);
    for (int k = 0; k < 60; ++k, rig.Step()) check("jumping");
    EXPECT_TRUE(walked && rose && fell);

    // With something in the mouth the air frame is 1 whichever way the rider moves.
    Mouth(R::obj_shell, R::spr_shell);
    rig.Press(kShift);
    rig.Step();
    rig.Release(kShift);
    ASSERT_EQ(P("state"), 2);
    ASSERT_LT(P("vspeed"), 0);
    EXPECT_EQ(Frame(mount), 1);
    EXPECT_EQ(M("sprite_index"), R::spr_pallik_hold);
}

// In a pipe the mount follows the traveller at depth 11, hidden while it moves at 3 inside the
// ground and seen again once it is out in the open.
TEST_F(Riding, InAPipeTheMountFollowsTheTraveller) {
    std::vector<std::string> rows = playerforms::Floor();
    for (int r = 6; r <= 11; ++r)
        for (int c = 20; c <= 27; ++c) rows[r][c] = '#';   // ground to travel through
    Ride(rows, kGreen);
    CInstance* pipe = rig.Create(R::obj_warpvorlo, 384, 128);
    Put(pipe, "alarm", -1, 0);   // never ready to come out
    kit::Destroy(player, player);
    player = nullptr;
    rig.Step(3);
    ASSERT_EQ(Num(pipe, "speed"), 3);
    EXPECT_EQ(M("x"), Num(pipe, "x"));
    EXPECT_EQ(M("y"), Num(pipe, "y"));
    EXPECT_EQ(M("visible"), 0);
    EXPECT_EQ(M("depth"), 11);
    EXPECT_EQ(Num(pipe, "visible"), 0);
    Put(pipe, "x", 120);
    Put(pipe, "y", 100);
    rig.Step();
    ASSERT_NE(Num(pipe, "speed"), 3);
    EXPECT_EQ(M("x"), Num(pipe, "x"));
    EXPECT_EQ(M("visible"), 1);
    EXPECT_EQ(M("depth"), 11);
    EXPECT_EQ(Count(R::obj_pallik), 1u);
}

// A duck is undone in the open and kept under a solid within 16 px above the player's box.
TEST_F(Riding, TheDuckNeedsALowCeiling) {
    Ride(playerforms::Floor(), kGreen);
    double top = 0;
    for (const bool roof : {false, true}) {
        SCOPED_TRACE(roof ? "under a roof" : "in the open");
        if (roof) rig.Create(R::obj_solid, P("x") - 8, top - 16 - 10);   // its bottom 10 px over the ducked box
        Put(player, "isduck", 1);
        rig.Press(playerforms::kDown);
        rig.Step();
        rig.Release(playerforms::kDown);
        top = P("bbox_top");
        EXPECT_EQ(P("isduck"), roof ? 1 : 0);
    }
}

// Control: the mouth opens, the tongue is out from 5 end steps on for 26, comes back, the mouth
// shows open again and the walk sprite returns 4 steps after that (the closing alarm is armed by a
// lower-numbered one).
TEST_F(Riding, TheLickCycle) {
    Ride(playerforms::Floor(), kGreen);
    for (const double direct : {1.0, -1.0}) {
        SCOPED_TRACE(direct);
        if (direct < 0) {
            rig.Press(kLeft);
            rig.Step(2);
            rig.Release(kLeft);
            rig.Step(20);
        }
        ASSERT_EQ(P("direct"), direct);
        const size_t log = rig.Log().size();
        const int l = Lick();
        EXPECT_EQ(Played(log, "snd_lick"), 1u);
        int first = -1, last = -1, mouthShut = -1, over = -1;
        double far = M("x") - 3;
        for (int s = l; s <= l + 45; ++s) {
            if (s > l) rig.Step();
            if (CInstance* t = One(R::obj_tongue)) {
                if (first < 0) first = s;
                last = s;
                EXPECT_EQ(Num(t, "y"), M("y") + 20);
                if (std::fabs(Num(t, "x") - (M("x") - 3)) > std::fabs(far - (M("x") - 3))) far = Num(t, "x");
                EXPECT_EQ(M("sprite_index"), R::spr_pallik_lick);
                EXPECT_EQ(Frame(mount), 1);
            }
            if (mouthShut < 0 && last > 0 && !One(R::obj_tongue) && Frame(mount) == 0) mouthShut = s;
            if (over < 0 && M("licking") == 0) over = s;
            if (s == l + 10) {   // Control again while licking: nothing new
                rig.Press(kControl);
                rig.Step();
                rig.Release(kControl);
                ++s;
            }
        }
        // Made in the alarm pass of L+5, it runs 26 end steps: the last (L+30) removes it.
        EXPECT_EQ(first, l + 5);
        EXPECT_EQ(last, l + 29);
        EXPECT_EQ(far, std::round(M("x") - 3 + 44 * direct));
        EXPECT_EQ(mouthShut, l + 35);
        EXPECT_EQ(over, l + 39);
        EXPECT_EQ(M("sprite_index"), R::spr_pallik_walk);
        EXPECT_EQ(Played(log, "snd_lick"), 1u) << "Control while licking starts nothing";
    }
    // Controls taken away: Control does nothing.
    Put(player, "disablecontrols", 1);
    Lick();
    rig.Step(6);
    EXPECT_EQ(M("licking"), 0);
    EXPECT_EQ(Count(R::obj_tongue), 0u);
}

// What the tongue does with what it touches, for a green and a red mount.
TEST_F(Riding, WhatTheTongueCatches) {
    enum Outcome { kSwallowed, kInMouth, kIgnored, kPowerUp };
    struct Row {
        const char* what;
        int object;
        double hardness;   // -1: the object's own
        Outcome outcome;
        int inmouth;       // kInMouth: the object in the mouth afterwards
    };
    const Row rows[] = {
        {"soft enemy", R::obj_test_enemy, 0, kSwallowed, 0},
        {"hardness 1", R::obj_test_enemy, 1, kSwallowed, 0},
        {"hardness 2", R::obj_test_enemy, 2, kIgnored, 0},
        {"shell", R::obj_shell, -1, kInMouth, R::obj_shell},
        {"krenno: knocked over, then its shell", R::obj_krenno, -1, kInMouth, R::obj_shell},
        {"power-up", R::obj_test_pickup, -1, kPowerUp, 0},
        {"held item", R::obj_test_hold, -1, kInMouth, R::obj_test_hold},
        {"timed spring", R::obj_spring_timed, -1, kIgnored, 0},
        {"blue spring", R::obj_spring_blue, -1, kIgnored, 0},
        {"blue brick", R::obj_bluebrick, -1, kInMouth, R::obj_thrownbrick},
    };
    for (const double colour : {kGreen, kRed}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + (colour == kRed ? " (red)" : " (green)"));
            Ride(playerforms::Floor(), colour);
            CInstance* thing = rig.Create(r.object, 120, 176);
            if (r.hardness >= 0) Put(thing, "hardness", r.hardness);
            const double sprite = Num(thing, "sprite_index");
            const double brickSprite = r.object == R::obj_bluebrick ? Num(thing, "throwsprite") : -1;
            const enemykit::Ref ref(thing);
            const size_t log = rig.Log().size();
            rig.ClearUserEvents();
            const int l = Lick();
            bool tipShowed = false;
            while (rig.StepNumber() < l + 45) {
                rig.Step();
                if (CInstance* t = One(R::obj_tongue))
                    tipShowed = tipShowed || (Num(t, "hunger") == 1 && Num(t, "foodsprite") == sprite);
            }
            EXPECT_EQ(Count(R::obj_tongue), 0u);
            EXPECT_EQ(Alive(ref), r.outcome == kIgnored);
            const double mouth = M("inmouth");
            switch (r.outcome) {
            case kSwallowed:
                EXPECT_EQ(mouth, colour == kRed ? R::obj_pallikfire : kNone);
                EXPECT_EQ(Played(log, "snd_eat"), colour == kRed ? 0u : 1u);
                EXPECT_TRUE(tipShowed);
                break;
            case kInMouth:
                EXPECT_EQ(mouth, r.inmouth);
                if (r.object == R::obj_bluebrick) {
                    EXPECT_EQ(M("mouthsprite"), brickSprite);
                } else if (r.object != R::obj_krenno) {
                    EXPECT_EQ(M("mouthsprite"), sprite);
                } else {
                    EXPECT_EQ(UserEvents("ue 5 obj_krenno"), 1u);
                }
                EXPECT_EQ(Played(log, "snd_eat"), 0u);
                break;
            case kIgnored:
                EXPECT_EQ(mouth, kNone);
                EXPECT_EQ(Played(log, "snd_eat"), 0u);
                break;
            case kPowerUp:
                // Let out at the mount and taken by the rider at once.
                EXPECT_EQ(mouth, kNone);
                EXPECT_TRUE(tipShowed);
                EXPECT_EQ(Count(R::obj_test_pickup), 0u);
                EXPECT_EQ(Played(log, "snd_powerup"), 1u);
                EXPECT_EQ(Played(log, "snd_eat"), 0u);
                break;
            }
            EXPECT_EQ(Dialogs(), 0u);
        }
    }
}

// The power-up comes out where the mount is, 16 px lower, as the same object.
TEST_F(Riding, ACaughtPowerUpComesOutAtTheMount) {
    Ride(playerforms::Floor(), kGreen);
    rig.Create(R::obj_test_pickup, 120, 176);
    const int mark = enemykit::Mark(rig);
    rig.LogCalls({"instance_create"});
    const int l = Lick();
    ASSERT_TRUE(StepUntil([&] { return Count(R::obj_tongue) == 0 && rig.StepNumber() > l + 6; }));
    const std::string want = "instance_create(" + std::to_string(static_cast<int>(M("x"))) + ", " +
                             std::to_string(static_cast<int>(M("y") + 16)) + ", " + std::to_string(R::obj_test_pickup) +
                             ") obj_tongue";
    EXPECT_EQ(Logged(0, want), 1u) << want;
    (void)mark;
    rig.LogCalls({});
}

// Two things under the tip in one step: one is caught, the other stays.
TEST_F(Riding, OneCatchPerTongue) {
    Ride(playerforms::Floor(), kGreen);
    CInstance* a = rig.Create(R::obj_test_enemy, 120, 176);
    CInstance* b = rig.Create(R::obj_test_hold, 120, 176);
    Put(a, "hardness", 0);
    const enemykit::Ref ra(a), rb(b);
    const int l = Lick();
    while (rig.StepNumber() < l + 45) rig.Step();
    EXPECT_EQ(Alive(ra) + Alive(rb), 1);
}

// The spit: fire as three fireballs, a shell sliding off, anything else kicked as the rider kicks
// it; then the mouth shows open for 5 steps.
TEST_F(Riding, TheSpit) {
    struct Row {
        const char* what;
        int object, sprite;
        double direct;
    };
    const Row rows[] = {{"fire", R::obj_pallikfire, -4, 1},           {"fire to the left", R::obj_pallikfire, -4, -1},
                        {"shell", R::obj_shell, R::spr_shell, 1},         {"shell to the left", R::obj_shell, R::spr_shell, -1},
                        {"held item", R::obj_test_hold, R::spr_square, 1}, {"brick", R::obj_thrownbrick, R::spr_bluebrick_th, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Ride(playerforms::Floor(), kGreen);
        if (r.direct < 0) {
            rig.Press(kLeft);
            rig.Step();
            rig.Release(kLeft);
            rig.Step(20);
        }
        ASSERT_EQ(P("direct"), r.direct);
        Mouth(r.object, r.sprite);
        const int mark = enemykit::Mark(rig);
        const size_t log = rig.Log().size();
        rig.ClearUserEvents();
        const int l = Lick();
        const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
        if (r.object == R::obj_pallikfire) {
            EXPECT_EQ(Played(log, "snd_flames"), 1u);
            const std::vector<enemykit::Made> fire = enemykit::Of(made, "obj_pallikfire");
            ASSERT_EQ(fire.size(), 3u);
            const double vs[3] = {-1, 1, 0};
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(fire[k].hspeed, 3 * r.direct);
                EXPECT_EQ(fire[k].vspeed, vs[k]);
            }
        } else {
            EXPECT_EQ(Played(log, "snd_spit"), 1u);
            const std::vector<CInstance*> spat = rig.Instances(r.object);
            ASSERT_EQ(spat.size(), 1u);
            EXPECT_EQ(Num(spat[0], "sprite_index"), r.sprite);
            const std::string kind = r.object == R::obj_shell ? "obj_shell" : r.object == R::obj_test_hold ? "obj_test_hold" : "obj_thrownbrick";
            if (r.object == R::obj_shell) {
                EXPECT_EQ(UserEvents("ue 15 " + kind), 1u);
                EXPECT_EQ(UserEvents("ue 2 " + kind), 0u);
            } else {
                EXPECT_EQ(UserEvents("ue 2 " + kind), 1u);
            }
        }
        EXPECT_EQ(M("inmouth"), kNone);
        EXPECT_EQ(M("mouthsprite"), kNone);
        EXPECT_EQ(M("licking"), 1);
        EXPECT_EQ(M("sprite_index"), R::spr_pallik_lick);
        EXPECT_EQ(Frame(mount), 0);
        ASSERT_TRUE(StepUntil([&] { return M("licking") == 0; }, 10));
        EXPECT_EQ(rig.StepNumber(), l + 5);
        EXPECT_EQ(Played(log, "snd_lick"), 0u);
    }
}

// The spat shell starts where the mouth is, sliding at 3 px a step the rider's way.
TEST_F(Riding, TheSpatShellStartsAtTheMouth) {
    Ride(playerforms::Floor(), kGreen);
    Mouth(R::obj_shell, R::spr_shell);
    const double x = M("x"), y = M("y");
    enemykit::Made shell{};
    const int mark = enemykit::Mark(rig);
    rig.LogCalls({"instance_create"});
    Lick();
    const std::string want = "instance_create(" + std::to_string(static_cast<int>(x - 8 + 2)) + ", " +
                             std::to_string(static_cast<int>(y + 1)) + ", " + std::to_string(R::obj_shell) + ") obj_pallik";
    EXPECT_EQ(Logged(0, want), 1u) << want;
    const std::vector<enemykit::Made> made = enemykit::Of(enemykit::Inventory(rig, mark), "obj_shell");
    ASSERT_EQ(made.size(), 1u);
    shell = made[0];
    EXPECT_EQ(std::fabs(shell.hspeed), 3);
    rig.LogCalls({});
}

// ---- Colours ----

// Yellow with a full mouth: one stomp 16 px under the mount per landing; none with an empty mouth.
TEST_F(Riding, YellowStompsOnLandingWithAFullMouth) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "empty");
        Ride(playerforms::Floor(), kYellow);
        if (full) Mouth(R::obj_shell, R::spr_shell);
        rig.LogCalls({"instance_create"});
        const size_t log = rig.Log().size();
        for (int jump = 0; jump < 2; ++jump) {
            rig.Press(kShift);
            rig.Step();
            rig.Release(kShift);
            ASSERT_TRUE(StepUntil([&] { return P("state") == 2; }));
            ASSERT_TRUE(StepUntil([&] { return P("state") != 2; }));
            rig.Step(2);
        }
        const std::string want = "instance_create(" + std::to_string(static_cast<int>(M("x"))) + ", " +
                                 std::to_string(static_cast<int>(M("y") + 16)) + ", " + std::to_string(R::obj_stomp) +
                                 ") obj_pallik";
        EXPECT_EQ(Logged(log, want), full ? 2u : 0u) << want;
        EXPECT_EQ(Logged(log, std::to_string(R::obj_stomp) + ") "), full ? 2u : 0u);
        rig.LogCalls({});
    }
}

// Blue with a full mouth: Shift held while falling lifts the rider 2 px a step, beating its wings
// (the sound one step after the start, then every 15); letting go ends the flight.
TEST_F(Riding, BlueFliesWithAFullMouthWhileShiftIsHeld) {
    Ride(playerforms::Floor(), kBlue);
    Mouth(R::obj_shell, R::spr_shell);
    rig.Press(kShift);   // a jump, then held
    rig.Step();
    EXPECT_EQ(M("flying"), 0) << "no flight while rising";
    ASSERT_TRUE(StepUntil([&] { return M("flying") == 1; }, 60));
    const int start = rig.StepNumber();
    const size_t log = rig.Log().size();
    // The lift is the rider's vspeed each end step; its own motion adds its gravity before the move.
    double y = P("y");
    for (int k = 0; k < 20; ++k) {
        rig.Step();
        EXPECT_EQ(P("vspeed"), -2);
        EXPECT_NEAR(y - P("y"), 2 - P("gravity"), 1e-4);
        y = P("y");
    }
    EXPECT_EQ(rig.LogStep("play snd_lick", start), start + 1);
    EXPECT_EQ(rig.LogStep("play snd_lick", start + 2), start + 16);
    EXPECT_EQ(Played(log, "snd_lick"), 2u);
    rig.Release(kShift);
    rig.Step();
    EXPECT_EQ(M("flying"), 0);
    EXPECT_EQ(M("flyanim"), 1);
    EXPECT_GT(P("vspeed"), -2);
}

// Under a low ceiling the lift stops but the flight goes on; with an empty mouth or swimming there
// is none.
TEST_F(Riding, BlueFlightLimits) {
    struct Row {
        const char* what;
        bool full, ceiling, water;
        bool flies;
    };
    const Row rows[] = {{"ceiling", true, true, false, true},
                        {"empty mouth", false, false, false, false},
                        {"swimming", true, false, true, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> rows = playerforms::Floor();
        if (r.ceiling) rows[7] = std::string(30, '#');   // bottom at y 128
        Ride(rows, kBlue);
        if (r.full) Mouth(R::obj_shell, R::spr_shell);
        if (r.water) {
            CInstance* water = rig.Create(R::obj_swim, 0, 0);
            Put(water, "image_xscale", 30);
            Put(water, "image_yscale", 13);
            rig.Step(2);
            ASSERT_EQ(P("isswim"), 1);
        }
        rig.Press(kShift);
        bool flew = false, pushedUnderRoof = false;
        for (int k = 0; k < 60; ++k) {
            rig.Step();
            flew = flew || M("flying") == 1;
            if (r.ceiling && M("flying") == 1 && P("bbox_top") <= 128 + 2) pushedUnderRoof = pushedUnderRoof || P("vspeed") == -2;
        }
        rig.Release(kShift);
        EXPECT_EQ(flew, r.flies);
        EXPECT_FALSE(pushedUnderRoof) << "no lift with a solid within 3 px above";
        if (r.ceiling) {
            EXPECT_EQ(M("flying"), 1);
        }
        rig.Step();
    }
}

// ---- The fire ----

// The level fireball passes a wall and three soft doubles in a row, scoring 100, 200 and 400 and
// flying on; a double of hardness 99 is passed by; every fireball is gone once out of view.
TEST_F(Riding, TheFireFliesThroughAndScoresUpItsLadder) {
    std::vector<std::string> rows = playerforms::Floor();
    rows[10][9] = '#';
    rows[9][9] = '#';
    for (int c = 12; c < 20; ++c) rows[11][c] = '#';   // a ledge: the doubles stand at the level fire's height
    Ride(rows, kRed);
    std::vector<enemykit::Ref> soft;
    for (const double x : {200.0, 232.0, 264.0}) {
        CInstance* e = rig.Create(R::obj_test_enemy, x, 160);
        Put(e, "hardness", 0);
        soft.emplace_back(e);
    }
    CInstance* hard = rig.Create(R::obj_test_enemy, 296, 160);
    Put(hard, "hardness", 99);
    const double score = rig.Num(ctrl, "score");
    Mouth(R::obj_pallikfire, kNone);
    rig.LogCalls({"instance_create"});
    const size_t log = rig.Log().size();
    Lick();
    ASSERT_EQ(Count(R::obj_pallikfire), 3u);
    ASSERT_TRUE(StepUntil([&] { return Count(R::obj_pallikfire) == 0; }, 300));
    for (const enemykit::Ref& r : soft) EXPECT_FALSE(Alive(r));
    EXPECT_TRUE(Alive(enemykit::Ref(hard)));
    EXPECT_EQ(rig.Num(ctrl, "score") - score, 700);
    size_t popups = 0;
    for (const std::vector<double>& c : Calls(log, "instance_create", "obj_pallikfire")) popups += c.size() == 3 && c[2] == R::obj_score;
    EXPECT_EQ(popups, 3u);
    rig.LogCalls({});
}

// Drawn mirrored from its first alarm on when it flies left.
TEST_F(Riding, TheFireFacesItsWay) {
    Ride(playerforms::Floor(), kRed);
    for (const double h : {3.0, -3.0}) {
        CInstance* fire = enemykit::Spawn(rig, R::obj_pallikfire, 200, 100, [&](CInstance* f) { Put(f, "hspeed", h); });
        EXPECT_EQ(Num(fire, "image_xscale"), 1);
        rig.Step();
        EXPECT_EQ(Num(fire, "image_xscale"), h < 0 ? -1 : 1);
        Remove(enemykit::Ref(fire));
    }
}

// ---- Section change and leaving ----

// The shell in the mouth goes on into the next section; the new mount is on the rider before it
// is ever drawn.
TEST_F(Riding, TheMouthGoesOnIntoTheNextSection) {
    Ride(playerforms::Floor(), kRed);
    Mouth(R::obj_shell, R::spr_shell);
    rig.LogCalls({"draw_sprite_ext"});
    const size_t log = rig.Log().size();
    ctrl = rig.EnterLevel({.introCard = false});
    rig.Step();
    mount = One(R::obj_pallik);
    ASSERT_NE(mount, nullptr);
    player = One(R::obj_vorlo);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(M("inmouth"), R::obj_shell);
    EXPECT_EQ(M("mouthsprite"), R::spr_shell);
    EXPECT_EQ(Global(V::carrieditem), kNone);
    EXPECT_EQ(Global(V::pallik), 1);
    EXPECT_EQ(Global(V::ycolor), kRed);
    EXPECT_EQ(M("x"), P("x"));
    const std::vector<std::vector<double>> drawn = Calls(log, "draw_sprite_ext", "obj_pallik");
    ASSERT_FALSE(drawn.empty());
    for (const std::vector<double>& a : drawn) {
        ASSERT_EQ(a.size(), 9u);
        EXPECT_FALSE(a[2] == 0 && a[3] == 0) << "drawn at (0, 0)";
    }
    EXPECT_EQ(drawn[0][0], R::spr_pallik_hold_r);
    EXPECT_EQ(Count(R::obj_shell), 0u) << "the controller does not make it again";
    rig.LogCalls({});
}

// A spin jump off: a free mount of the colour stays behind facing the rider's way.
TEST_F(Riding, JumpingOffLeavesAFreeMount) {
    for (const double colour : {kGreen, kYellow}) {
        SCOPED_TRACE(colour);
        Ride(playerforms::Floor(), colour);
        rig.Press(kLeft);
        rig.Step();
        rig.Release(kLeft);
        rig.Step(20);
        const double x = M("x"), y = M("y");
        rig.Press(kUp);
        rig.Press(kShift);
        rig.Step();
        rig.Release(kShift);
        rig.Release(kUp);
        EXPECT_EQ(Count(R::obj_pallik), 0u);
        CInstance* left = One(R::obj_pallik_abandon);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(Num(left, "sprite_index"), colour == kGreen ? R::spr_pallik_walk : R::spr_pallik_walk_y);
        EXPECT_EQ(Num(left, "direct"), -1);
        EXPECT_NEAR(Num(left, "x"), x, 4);
        EXPECT_NEAR(Num(left, "y"), y, 4);
        EXPECT_EQ(P("visible"), 1);
        EXPECT_EQ(P("stompstyle"), 1);
        EXPECT_EQ(P("holding"), 0);
        EXPECT_EQ(Global(V::pallik), 0);
    }
}

// A hit: the mount runs off from where it stood, the rider is thrown up and shown, and what the
// mouth held comes out.
TEST_F(Riding, AHitMakesTheMountRunOff) {
    Ride(playerforms::Floor(), kBlue);
    Mouth(R::obj_shell, R::spr_shell);
    const double x = M("x"), y = M("y");
    const size_t log = rig.Log().size();
    kit::EventUser(player, player, 0);
    EXPECT_EQ(Count(R::obj_pallik), 0u);
    CInstance* away = One(R::obj_pallik_runaway);
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(Num(away, "x"), x);
    EXPECT_EQ(Num(away, "y"), y);
    EXPECT_EQ(Num(away, "sprite_index"), R::spr_pallik_hold_b);
    EXPECT_EQ(P("vspeed"), -4);
    EXPECT_EQ(P("visible"), 1);
    EXPECT_EQ(P("holding"), 0);
    EXPECT_EQ(Global(V::pallik), 0);
    const std::vector<std::string> sounds = rig.PlayedSince(log);
    const std::vector<std::string> want = {"snd_losepallik", "snd_pallik_hurt", "snd_spit"};
    EXPECT_EQ(sounds, want);
    EXPECT_EQ(Count(R::obj_shell), 1u) << "spat out";
}

// The rider's death ends the mount.
TEST_F(Riding, TheRidersDeathEndsTheMount) {
    Ride(playerforms::Floor(), kGreen);
    Mouth(R::obj_shell, R::spr_shell);
    const double x = P("x"), y = P("y");
    Remove(enemykit::Ref(player));
    rig.Create(R::obj_deadvorlo, x, y);
    rig.Step();
    EXPECT_EQ(Count(R::obj_pallik), 0u);
    EXPECT_EQ(Count(R::obj_shell), 0u) << "nothing spat at a dead rider";
    EXPECT_EQ(Global(V::pallik), 0);
}

}  // namespace
}  // namespace mounttest
