// The ridden shoe and the shoe pickup, played with the player's keys: the hop, the landing stomp,
// the flight, the duck, the pipe; the ways out of the shoe; boarding, picking up and carrying the
// pickup.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "forms/PlayerForms.h"

namespace playerforms {
namespace ZK_UNITY_ID {

const int kKindSprites[] = {R::spr_pellodshoe, R::spr_fizzolshoe, R::spr_grumbalshoe, R::spr_cirrikshoe};

class Shoe : public FormsPlay {
protected:
    static double Global(const CompiledVariable& v) { return kit::GetGlobal(v).Real(); }
    // The player boards a shoe of `kind` where it stands, as the pickup's boarding makes it.
    CInstance* Ride(double kind) {
        kit::SetGlobal(V::ycolor, kind);
        Put(player, "holding", 3);
        CInstance* shoe = ByCreator(R::obj_pellodshoe, P("x"), P("y") + 16);
        rig.Step();
        return shoe;
    }
    // A shoe pickup lying at (x, y) with `sprite`, made by the creator.
    CInstance* Pickup(double x, double y, int sprite = R::spr_pellodshoe) {
        return ByCreator(R::obj_getshoe, x, y, [sprite](CInstance* i) { kit::Set(i, V::sprite_index, sprite); });
    }
    // The level's play room again, as a section change does it.
    void NextSection() {
        rig.GoTo(rig.Get(nullptr, "room").Int());
        ctrl = One(R::obj_levelmanager);
        player = One(R::obj_vorlo);
    }
    // Instances of `object` made after id `after`, by the step they first showed in.
    std::vector<CInstance*> Since(int object, int after) const {
        std::vector<CInstance*> out;
        for (CInstance* i : rig.Instances(object))
            if (i->id > after) out.push_back(i);
        return out;
    }
    void Jump(bool up = false) {
        if (up) rig.Press(kUp);
        rig.Press(kShift);
        rig.Step();
        rig.Release(kShift);
        if (up) rig.Release(kUp);
    }
    // Steps until the player stands again (at most `most`); how many.
    int Land(int most = 80) {
        int n = 0;
        do {
            rig.Step();
            ++n;
        } while (P("state") == 2 && n < most);
        return n;
    }
};

// While walking the shoe and its rider hop 1, 2, 3, 4, 5, 4, 3, 2, 1, 0 px, a height every 2 steps;
// within 2 steps of standing still they are down again.
TEST_F(Shoe, HopsWhileWalking) {
    Play(Floor(60));
    CInstance* shoe = Ride(0);
    ASSERT_NE(shoe, nullptr);
    EXPECT_EQ(Global(V::pallik), 2);
    EXPECT_EQ(Num(shoe, "x"), P("x"));
    EXPECT_EQ(Num(shoe, "y"), P("y") + 16);
    EXPECT_EQ(P("visible"), 0);
    EXPECT_EQ(P("holding"), 3);
    EXPECT_EQ(P("stompstyle"), 1);
    rig.Press(kRight);
    std::vector<double> offsets;
    for (int k = 0; k < 60; ++k) {
        rig.Step();
        offsets.push_back(Num(shoe, "offset"));
    }
    rig.Release(kRight);
    // From the first hop on, each height holds for 2 steps in the table's order.
    const auto first = std::find(offsets.begin(), offsets.end(), 1.0);
    ASSERT_NE(first, offsets.end());
    const double hops[] = {1, 2, 3, 4, 5, 4, 3, 2, 1, 0};
    for (auto it = first; it != offsets.end(); ++it) {
        const size_t k = static_cast<size_t>(it - first);
        ASSERT_EQ(*it, hops[(k / 2) % 10]) << "step " << k << " after the first hop";
    }
    int still = 0;
    for (int k = 0; k < 60 && P("state") != 0; ++k) rig.Step();
    ASSERT_EQ(P("state"), 0);
    while (Num(shoe, "offset") != 0 && still < 5) {
        rig.Step();
        ++still;
    }
    EXPECT_LE(still, 2);
    EXPECT_EQ(Num(shoe, "offsetnext"), 0);
    EXPECT_EQ(Dialogs(), 0u);
}

// The stomp shoe lands with one stomp at its own place per landing, a drop off a ledge included;
// the plain shoe never stomps.
TEST_F(Shoe, TheStompShoeStompsOncePerLanding) {
    std::vector<std::string> rows = Floor(40);
    for (int c = 4; c <= 8; ++c) rows[9][c] = '#';
    rows[11][5] = '.';
    rows[8][5] = 'P';
    for (double kind : {2.0, 0.0}) {
        SCOPED_TRACE(kind);
        Play(rows);
        CInstance* shoe = Ride(kind);
        ASSERT_NE(shoe, nullptr);
        // Every stomp by the step it was made in, with the shoe's place then.
        std::vector<std::array<double, 3>> stomps;
        int seen = enemykit::Mark(rig);
        const auto step = [&] {
            rig.Step();
            for (CInstance* s : rig.Instances(R::obj_stomp))
                if (s->id > seen) {
                    stomps.push_back({static_cast<double>(rig.StepNumber()), Num(s, "x") - Num(shoe, "x"), Num(s, "y") - Num(shoe, "y")});
                    seen = s->id;
                }
        };
        rig.Press(kShift);
        step();
        rig.Release(kShift);
        for (int k = 0; k < 80 && P("state") == 2; ++k) step();
        const int landed = rig.StepNumber();
        for (int k = 0; k < 10; ++k) step();
        ASSERT_EQ(stomps.size(), kind == 2 ? 1u : 0u);
        if (kind == 2) {
            EXPECT_EQ(stomps[0][0], landed);
            EXPECT_EQ(stomps[0][1], 0) << "at the shoe's x";
            EXPECT_EQ(stomps[0][2], 0) << "at the shoe's y";
        }

        // Off the ledge's right end down to the floor.
        rig.Press(kRight);
        for (int k = 0; k < 120 && !(P("y") == 160 && P("state") != 2); ++k) step();
        rig.Release(kRight);
        for (int k = 0; k < 10; ++k) step();
        ASSERT_EQ(P("y"), 160) << "down on the floor";
        EXPECT_EQ(stomps.size(), kind == 2 ? 2u : 0u);
    }
    EXPECT_EQ(Dialogs(), 0u);
}

// The flight shoe: with Shift held, the flight starts only once falling, lifts the player 2 px a step
// while the 3 px over its head are clear (a ceiling stops the lift, not the flight), with the sound a
// step after the start and every 15 steps; without Shift, or in water, there is none.
TEST_F(Shoe, TheFlightShoeFliesWhileFallingWithShift) {
    std::vector<std::string> rows = Floor(40);
    for (int c = 12; c <= 16; ++c) rows[3][c] = '#';   // a ceiling with its bottom at y 64
    Play(rows);
    CInstance* shoe = Ride(3);
    ASSERT_NE(shoe, nullptr);

    // No Shift after the jump: no flight.
    Jump();
    Land();
    EXPECT_EQ(Num(shoe, "flying"), 0);

    // Shift held through the jump: not while rising; from the first fall on, -2 every end step.
    const size_t log = rig.Log().size();
    rig.Press(kShift);
    rig.Step();
    int started = -1;
    for (int k = 0; k < 60 && started < 0; ++k) {
        rig.Step();
        if (Num(shoe, "flying") == 1) started = rig.StepNumber();
        else ASSERT_LE(P("vspeed"), 0) << "not started at the top or while rising";
    }
    ASSERT_GT(started, 0);
    EXPECT_EQ(P("vspeed"), -2);
    std::vector<int> licks;
    for (int k = 0; k < 31; ++k) {
        rig.Step();
        EXPECT_EQ(P("vspeed"), -2) << k;
    }
    for (size_t k = log; k < rig.Log().size(); ++k)
        if (rig.Log()[k].find("play snd_lick") != std::string::npos) licks.push_back(std::stoi(rig.Log()[k]));
    EXPECT_EQ(licks, (std::vector<int>{started + 1, started + 16, started + 31}));
    rig.Release(kShift);
    rig.Step();
    EXPECT_EQ(Num(shoe, "flying"), 0);
    Land(200);

    // Under the ceiling: the lift stops 3 px short of it, the flight goes on.
    Put(player, "x", 224);
    Put(player, "y", 90);
    Put(player, "vspeed", 1);
    rig.Press(kShift);
    for (int k = 0; k < 20; ++k) rig.Step();
    EXPECT_EQ(Num(shoe, "flying"), 1);
    EXPECT_GT(P("bbox_top"), 48) << "not through it";
    EXPECT_LE(P("bbox_top"), 72) << "held under it";
    rig.Release(kShift);
    Land(200);

    // In water: no flight.
    CInstance* water = rig.Create(R::obj_swim, 0, 0);
    Put(water, "image_xscale", 40);
    Put(water, "image_yscale", 13);
    rig.Step(2);
    Put(player, "vspeed", 1);
    rig.Press(kShift);
    rig.Step(3);
    EXPECT_EQ(P("isswim"), 1);
    EXPECT_EQ(Num(shoe, "flying"), 0);
    rig.Release(kShift);
    EXPECT_EQ(Dialogs(), 0u);
}

// A duck in the shoe is undone in the open at the end of the same step and kept under a block; in a
// pipe neither the shoe nor the player is drawn while the traveller moves at 3 (inside the ground).
TEST_F(Shoe, DucksOnlyUnderABlockAndHidesInAPipe) {
    std::vector<std::string> rows = Floor(40);
    rows[10][20] = '#';   // just over a ducking player's head at x 320..335
    for (int r = 6; r <= 11; ++r)
        for (int c = 28; c <= 35; ++c) rows[r][c] = '#';   // ground to travel through
    Play(rows);
    CInstance* shoe = Ride(0);
    ASSERT_NE(shoe, nullptr);
    rig.Press(kDown);
    rig.Step(2);
    EXPECT_EQ(P("isduck"), 0) << "in the open";

    // Ducked under the block (out of the shoe, then boarding there): it stays ducked.
    kit::Destroy(shoe, shoe);
    rig.Step(2);
    ASSERT_EQ(P("isduck"), 1);
    Put(player, "x", 328);
    rig.Step();
    shoe = Ride(0);
    ASSERT_NE(shoe, nullptr);
    rig.Step(2);
    EXPECT_EQ(P("isduck"), 1) << "under the block";
    rig.Release(kDown);

    rig.LogCalls({"draw_sprite_ext"});
    CInstance* pipe = rig.Create(R::obj_warpvorlo, 480, 128);
    Put(pipe, "alarm", -1, 0);   // never ready to come out
    kit::Destroy(player, player);
    player = nullptr;
    const size_t log = rig.Log().size();
    rig.Step(3);
    ASSERT_EQ(Num(pipe, "speed"), 3);
    EXPECT_EQ(Num(shoe, "x"), Num(pipe, "x"));
    EXPECT_EQ(Num(shoe, "y"), Num(pipe, "y") + 16);
    EXPECT_EQ(Num(shoe, "visible"), 0);
    EXPECT_EQ(Num(pipe, "visible"), 0);
    EXPECT_EQ(Logged(log, "obj_pellodshoe"), 0u);
    Put(pipe, "x", 200);
    Put(pipe, "y", 100);
    rig.Step();
    ASSERT_NE(Num(pipe, "speed"), 3);
    EXPECT_EQ(Num(shoe, "visible"), 1);
    EXPECT_EQ(Num(shoe, "depth"), 11);
    EXPECT_EQ(Dialogs(), 0u);
}

// Hidden inside a pipe, the shoe shows again once the player is back, whichever way the ride ends:
// walking out of the end of the ground, moved by a warp point into the open (out as the player in
// the very next step, before any step at the ride's slower speed), or fired from a warp cannon to
// a down marker. It then draws itself and its rider each step.
TEST_F(Shoe, ShowsAgainHoweverTheRideEnds) {
    enum Exit { kWalkOut, kWarpPoint, kCannon };
    for (const Exit exit : {kWalkOut, kWarpPoint, kCannon}) {
        SCOPED_TRACE(exit == kWalkOut ? "walked out" : exit == kWarpPoint ? "warp point" : "cannon");
        std::vector<std::string> rows = Floor(40);
        for (int r = 6; r <= 11; ++r)
            for (int c = 20; c <= 35; ++c) rows[r][c] = '#';   // ground to travel through, x 320..575
        Play(rows);
        CInstance* shoe = Ride(0);
        ASSERT_NE(shoe, nullptr);
        const enemykit::Ref shoeRef(shoe);
        // The ride deep inside the ground, going right (the walk out leaves it past x 575).
        CInstance* ride = rig.Create(R::obj_warpvorlo, exit == kWalkOut ? 500 : 400, 128);
        kit::Destroy(player, player);
        player = nullptr;
        rig.Step(12);   // ready to come out, hidden all the while
        ASSERT_EQ(Num(ride, "speed"), 3) << ride->x;
        ASSERT_EQ(Num(shoe, "visible"), 0);
        if (exit == kWarpPoint) {
            CInstance* point = rig.Create(R::obj_postchange, ride->x, ride->y);
            Put(point, "postx", 120);
            Put(point, "posty", 96);
        } else if (exit == kCannon) {
            rig.Create(R::obj_warpcannon, ride->x, ride->y);
            rig.Create(R::obj_down, ride->x - 8, 8);
        }
        for (int k = 0; k < 200 && Count(R::obj_vorlo) == 0; ++k) rig.Step();
        ASSERT_EQ(Count(R::obj_vorlo), 1u) << "out as the player";
        player = One(R::obj_vorlo);
        rig.LogCalls({"draw_sprite_ext"});
        const size_t log = rig.Log().size();
        rig.Step();
        ASSERT_TRUE(Alive(shoeRef));
        EXPECT_EQ(Num(shoe, "visible"), 1) << "the shoe shows again";
        EXPECT_EQ(P("visible"), 0) << "the shoe draws its rider";
        EXPECT_EQ(Logged(log, "obj_pellodshoe"), 2u) << "rider and shoe drawn by the shoe";
        rig.Step(3);
        EXPECT_EQ(Num(shoe, "visible"), 1);
        rig.LogCalls({});
        EXPECT_EQ(Dialogs(), 0u);
        kit::Destroy(shoe, shoe);
    }
}

// A spin jump by the keys next to a wall leaves a pickup of the same kind, facing the player's way,
// pushed out of the wall; the player shows again and its hands are free. An upward swim stroke does
// the same.
TEST_F(Shoe, ASpinJumpOrAStrokeUpLeavesThePickup) {
    std::vector<std::string> rows = Floor(40);
    for (int r = 6; r <= 11; ++r) rows[r][7] = '#';   // a wall from x 112
    Play(rows);
    Put(player, "x", 106);
    rig.Step(2);
    CInstance* shoe = Ride(2);
    ASSERT_NE(shoe, nullptr);
    rig.Press(kRight);
    rig.Step(3);
    rig.Release(kRight);
    ASSERT_EQ(P("direct"), 1);
    const int mark = enemykit::Mark(rig);
    Jump(true);
    ASSERT_EQ(Count(R::obj_pellodshoe), 0u);
    const std::vector<CInstance*> left = Since(R::obj_getshoe, mark);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Num(left[0], "sprite_index"), R::spr_grumbalshoe);
    EXPECT_EQ(Num(left[0], "direct"), 1);
    EXPECT_EQ(Num(left[0], "bbox_right"), 111) << "pushed out of the wall";
    EXPECT_EQ(P("visible"), 1);
    EXPECT_EQ(P("stompstyle"), 1);
    EXPECT_EQ(P("holding"), 0);
    EXPECT_EQ(Global(V::pallik), 0);
    EXPECT_EQ(Global(V::ycolor), 2);
    Remove(left[0]);
    Land();

    // In water, Shift with Up held.
    CInstance* water = rig.Create(R::obj_swim, 0, 0);
    Put(water, "image_xscale", 40);
    Put(water, "image_yscale", 13);
    rig.Step(2);
    shoe = Ride(1);
    ASSERT_NE(shoe, nullptr);
    const int mark2 = enemykit::Mark(rig);
    Jump(true);
    EXPECT_EQ(Count(R::obj_pellodshoe), 0u);
    const std::vector<CInstance*> stroke = Since(R::obj_getshoe, mark2);
    ASSERT_EQ(stroke.size(), 1u);
    EXPECT_EQ(Num(stroke[0], "sprite_index"), R::spr_fizzolshoe);
    EXPECT_EQ(Global(V::pallik), 0);
    EXPECT_EQ(P("visible"), 1);
    EXPECT_EQ(Dialogs(), 0u);
}

// Damage loses the shoe for good; the goal and a death end it in smoke with its sound.
TEST_F(Shoe, DamageGoalAndDeathEndIt) {
    Play(Floor());
    CInstance* shoe = Ride(0);
    ASSERT_NE(shoe, nullptr);
    Put(player, "invincible", 0);
    const int mark = enemykit::Mark(rig);
    kit::EventUser(player, player, 0);
    rig.Step();
    EXPECT_EQ(Count(R::obj_pellodshoe), 0u);
    EXPECT_EQ(Since(R::obj_getshoe, mark).size(), 0u);
    EXPECT_EQ(Global(V::pallik), 0);

    for (int object : {R::obj_goalvorlo, R::obj_deadvorlo}) {
        SCOPED_TRACE(object);
        Play(Floor());
        shoe = Ride(0);
        ASSERT_NE(shoe, nullptr);
        const double x = Num(shoe, "x"), y = Num(shoe, "y");
        const int mark2 = enemykit::Mark(rig);
        rig.Create(object, P("x"), P("y"));
        kit::Destroy(player, player);
        const size_t log = rig.Log().size();
        rig.Step();
        EXPECT_EQ(Count(R::obj_pellodshoe), 0u);
        EXPECT_EQ(Played(log, "snd_magic"), 1u);
        const std::vector<CInstance*> smoke = Since(R::obj_statuesmoke, mark2);
        ASSERT_EQ(smoke.size(), 1u);
        EXPECT_EQ(Num(smoke[0], "x"), x);
        EXPECT_EQ(Num(smoke[0], "y"), y);
    }
    EXPECT_EQ(Dialogs(), 0u);
}

// A section change: the new shoe made at (0, 0) is under the player before the first draw.
TEST_F(Shoe, ComesAlongIntoTheNextSection) {
    Play(Floor());
    ASSERT_NE(Ride(3), nullptr);
    rig.LogCalls({"draw_sprite_ext"});
    const size_t log = rig.Log().size();
    NextSection();
    rig.Step();
    CInstance* shoe = One(R::obj_pellodshoe);
    ASSERT_NE(shoe, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Global(V::pallik), 2);
    EXPECT_EQ(Num(shoe, "sprite_index"), R::spr_cirrikshoe);
    EXPECT_EQ(Num(shoe, "x"), P("x"));
    EXPECT_EQ(Num(shoe, "y"), P("y") + 16);
    // Its first draw is already under the player.
    const std::string shoeDraw = "call draw_sprite_ext(" + std::to_string(R::spr_cirrikshoe) + ", ";
    const double d = P("direct");
    char at[64];
    std::snprintf(at, sizeof at, ", %g, %g, %g, 1,", std::round(P("x")) - 8 * d, P("y") + 16 - Num(shoe, "offset"), d);
    size_t draws = 0;
    for (size_t k = log; k < rig.Log().size(); ++k) {
        const std::string& l = rig.Log()[k];
        if (l.find(shoeDraw) == std::string::npos) continue;
        ++draws;
        EXPECT_NE(l.find(at), std::string::npos) << l << " wants " << at;
    }
    EXPECT_EQ(draws, 1u);
    EXPECT_EQ(Dialogs(), 0u);
}

// Landing on the pickup boards it only with free hands and in sight, and not a held pickup: the
// player stands centred on it, the shoe lies where the pickup lay, a smoke and the sound.
TEST_F(Shoe, BoardingTheLyingPickup) {
    struct Case {
        const char* what;
        double holding, visible, held;
        bool boards;
    };
    const Case cases[] = {
        {"free hands, in sight", 0, 1, 0, true},
        {"holding another item", 2, 1, 0, false},
        {"riding the mount (hidden)", 0, 0, 0, false},
        {"the pickup held", 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play(Floor());
        kit::SetGlobal(V::ycolor, 0);
        CInstance* pickup = Pickup(160, 176, R::spr_cirrikshoe);
        ASSERT_NE(pickup, nullptr);
        rig.Step();
        const double x = Num(pickup, "x"), y = Num(pickup, "y");
        Put(pickup, "held", c.held);
        Put(player, "x", 168);
        Put(player, "y", 130);
        Put(player, "vspeed", 2);
        const int mark = enemykit::Mark(rig);
        const size_t log = rig.Log().size();
        for (int k = 0; k < 12 && One(R::obj_pellodshoe) == nullptr; ++k) {
            Put(player, "holding", c.holding);
            Put(player, "visible", c.visible);
            if (c.held) Put(pickup, "held", 1);
            rig.Step();
        }
        CInstance* shoe = One(R::obj_pellodshoe);
        ASSERT_EQ(shoe != nullptr, c.boards);
        if (!c.boards) {
            EXPECT_EQ(Global(V::ycolor), 0);
            EXPECT_EQ(Played(log, "snd_magic"), 0u);
            continue;
        }
        EXPECT_EQ(Count(R::obj_getshoe), 0u);
        EXPECT_EQ(Played(log, "snd_magic"), 1u);
        EXPECT_EQ(Global(V::ycolor), 3);
        EXPECT_EQ(Num(shoe, "sprite_index"), R::spr_cirrikshoe);
        const std::vector<CInstance*> smoke = Since(R::obj_statuesmoke, mark);
        ASSERT_EQ(smoke.size(), 1u);
        EXPECT_EQ(Num(smoke[0], "x"), x + 8);
        EXPECT_EQ(Num(smoke[0], "y"), y);
        EXPECT_EQ(P("x"), x + 8);
        EXPECT_EQ(P("y"), y - 16);
        EXPECT_EQ(Num(shoe, "y"), y) << "the shoe lies where the pickup lay";
    }
    EXPECT_EQ(Dialogs(), 0u);
}

// The pickup's sprite is the kind boarding gives; a sprite that is no shoe leaves the kind alone.
TEST_F(Shoe, ThePickupsSpriteIsItsKind) {
    Play(Floor());
    std::vector<std::pair<int, double>> table;
    for (int k = 0; k < 4; ++k) table.push_back({kKindSprites[k], k});
    table.push_back({R::spr_mushroom, 7});
    for (const auto& [sprite, kind] : table) {
        SCOPED_TRACE(sprite);
        kit::SetGlobal(V::ycolor, 7);
        CInstance* pickup = Pickup(300, 176, sprite);
        ASSERT_NE(pickup, nullptr);
        Put(player, "holding", 0);
        Put(player, "visible", 1);
        kit::EventUser(pickup, player, 1);
        EXPECT_EQ(Global(V::ycolor), kind);
        for (CInstance* s : rig.Instances(R::obj_pellodshoe)) kit::Destroy(s, s);
        rig.Step();
    }
    EXPECT_EQ(Dialogs(), 0u);
}

// Walked into from the side with Control held it is picked up instead; without Control nothing
// happens; carried into the next section it keeps its kind.
TEST_F(Shoe, PickedUpFromTheSideAndCarriedOn) {
    for (bool control : {false, true}) {
        SCOPED_TRACE(control);
        Play(Floor());
        CInstance* pickup = Pickup(120, 176, R::spr_grumbalshoe);
        ASSERT_NE(pickup, nullptr);
        if (control) rig.Press(kControl);
        rig.Press(kRight);
        for (int k = 0; k < 30 && P("x") < 150; ++k) rig.Step();
        rig.Release(kRight);
        rig.Step(2);
        EXPECT_EQ(Count(R::obj_pellodshoe), 0u);
        EXPECT_EQ(Num(pickup, "held"), control ? 1 : 0);
        EXPECT_EQ(P("holding"), control ? 2 : 0);
        if (!control) continue;
        NextSection();
        rig.Step();
        const std::vector<CInstance*> carried = rig.Instances(R::obj_getshoe);
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_EQ(Num(carried[0], "sprite_index"), R::spr_grumbalshoe);
        EXPECT_EQ(Num(carried[0], "held"), 1);
        rig.Release(kControl);
    }
    EXPECT_EQ(Dialogs(), 0u);
}

}  // namespace
}  // namespace playerforms
