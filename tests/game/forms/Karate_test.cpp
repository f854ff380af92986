// The karate moves, with the generator seeded: a ground strike's frames and lunge, the wind-down and
// the end, the next strike chained by Control, the air kicks, the rebound from a wall, the push back
// from a hard enemy, the hit box in front, and the end when the suit goes.
#include <cmath>

#include "forms/PlayerForms.h"

namespace playerforms {
namespace ZK_UNITY_ID {

class Karate : public FormsPlay {
protected:
    void SetUp() override {
        FormsPlay::SetUp();
        rig.Seed(7);
    }
    // Frames and player speeds after each step until the form ends (at most `limit` steps).
    struct Run {
        std::vector<double> frames;   // the distinct frames in order
        std::vector<double> hspeeds;  // the player's hspeed after each step
        int windDown = -1;            // the step attack first went to 0
        int end = -1;                 // the step it was gone after
    };
    Run Follow(CInstance* form, int limit, std::function<void(int)> each = nullptr) {
        Run r;
        const enemykit::Ref ref(form);
        r.frames.push_back(Num(form, "image_index"));
        for (int k = 1; k <= limit; ++k) {
            if (each) each(k);
            rig.Step();
            r.hspeeds.push_back(P("hspeed"));
            if (!Alive(ref)) {
                r.end = k;
                break;
            }
            if (Num(form, "image_index") != r.frames.back()) r.frames.push_back(Num(form, "image_index"));
            if (r.windDown < 0 && Num(form, "attack") == 0) r.windDown = k;
        }
        return r;
    }
    static double Max(const std::vector<double>& v) {
        double m = 0;
        for (double h : v) m = std::max(m, std::fabs(h));
        return m;
    }
};

// One ground strike: stance, strike 1 then 2 four steps later, the lunge (2 px a step, 3 with forward
// held) brought to a stop by the player's own friction, then back to frame 1 and the stance, and the
// end 19 steps after the wind-down began. The player never becomes unhurtable.
TEST_F(Karate, OneGroundStrike) {
    Play(Floor(60));
    for (const bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "forward held" : "no key");
        PowerUp(23);
        Put(player, "x", 200);
        rig.Step(2);
        const size_t log = rig.Log().size();
        if (forward) rig.Press(kRight);
        CInstance* form = Action(R::obj_karateattack);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Played(log, "snd_stomp2"), 1u);
        EXPECT_EQ(Played(log, "snd_hah") + Played(log, "snd_ya") + Played(log, "snd_yah"), 1u);
        const Run r = Follow(form, 200, [&](int) { EXPECT_EQ(P("invincible"), 0); });
        if (forward) rig.Release(kRight);
        EXPECT_EQ(r.frames, (std::vector<double>{0, 1, 2, 1, 0}));
        // The lunge's push, less one step of the player's own friction.
        EXPECT_NEAR(Max(r.hspeeds), forward ? 3 : 2, 0.1) << "the lunge";
        EXPECT_LE(Max(r.hspeeds), forward ? 3 : 2);
        ASSERT_GT(r.windDown, 30) << "not before the move's 30 steps";
        EXPECT_EQ(r.end - r.windDown, 19);
        EXPECT_EQ(PlayerFlags(), (Flags{1, 0, 0}));
        EXPECT_EQ(Count(R::obj_blockbumper), 0u) << "the hit box goes with it";
        rig.Step(5);
    }
}

// Control during the lunge does nothing; in the wind-down it starts the next strike at once on
// frames 3 and 4, turning the player to Left held.
TEST_F(Karate, ControlChainsOnlyInTheWindDown) {
    Play(Floor(60));
    PowerUp(23);
    Put(player, "x", 400);
    rig.Step(2);
    CInstance* form = Action(R::obj_karateattack);
    ASSERT_NE(form, nullptr);
    rig.Step(5);
    ASSERT_EQ(Num(form, "attack"), 2);
    const size_t log = rig.Log().size();
    rig.Press(kControl);
    rig.Step();
    rig.Release(kControl);
    EXPECT_EQ(Played(log, "snd_stomp2"), 0u) << "no new move during the lunge";
    for (int k = 0; k < 200 && Num(form, "attack") != 0; ++k) rig.Step();
    ASSERT_EQ(Num(form, "attack"), 0);
    rig.Press(kLeft);
    rig.Press(kControl);
    rig.Step();
    rig.Release(kControl);
    EXPECT_EQ(P("direct"), -1);
    EXPECT_EQ(Num(form, "attack"), 1);
    EXPECT_EQ(Num(form, "image_index"), 0);
    const Run r = Follow(form, 200);
    rig.Release(kLeft);
    EXPECT_EQ(r.frames, (std::vector<double>{0, 3, 4, 3, 0}));
    EXPECT_LT(*std::min_element(r.hspeeds.begin(), r.hspeeds.end()), -2.9) << "lunging left with Left held";
}

// Up: a rising kick (vspeed -4, a pixel up); Down: a dive (4); neither, in the air: a dash held at
// its height, 25 steps with forward held and 10 without.
TEST_F(Karate, AirKicks) {
    Play(Floor(60));
    struct Row {
        const char* what;
        int key;            // held when the move starts (0 none)
        bool forward;
        double vspeed;      // the player's right after the start
        int dash;           // steps the height is held (0 none)
    };
    const Row table[] = {{"rising", kUp, false, -4, 0},
                         {"dive", kDown, false, 4, 0},
                         {"dash with forward", 0, true, 0, 25},
                         {"dash", 0, false, 0, 10}};
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        PowerUp(23);
        Put(player, "x", 300);
        Put(player, "y", 160);
        rig.Step(3);
        if (r.key != kUp) {   // in the air for the others
            Put(player, "y", 100);
            Put(player, "vspeed", 0);
            rig.Step(6);
            ASSERT_EQ(P("state"), 2);
        }
        if (r.key) rig.Press(r.key);
        if (r.forward) rig.Press(kRight);
        const double y0 = P("y");
        rig.Press(kControl);
        rig.Step();
        rig.Release(kControl);
        CInstance* form = nullptr;
        double yBefore = P("y");
        rig.Step();
        form = One(R::obj_karateattack);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Num(form, "image_index"), 5);
        EXPECT_EQ(Num(form, "combo"), 2);
        if (r.key == kUp) {
            EXPECT_LT(P("y"), yBefore - 1 - 4 + 1) << "a pixel up and the rise";
        }
        if (r.dash) {
            const double y = P("y");
            int held = 0;
            for (int k = 0; k < 40 && One(R::obj_karateattack) && P("y") == y; ++k) {
                rig.Step();
                ++held;
            }
            // The dash holds its height from the step it starts in.
            EXPECT_EQ(held + 1, r.dash + 1) << "held for " << held;
        } else {
            // And the same step's gravity.
            EXPECT_NEAR(P("vspeed"), static_cast<float>(r.vspeed + P("gravity")), 1e-5);
        }
        (void)y0;
        for (int k : {kUp, kDown, kRight}) rig.Release(k);
        for (CInstance* f : rig.Instances(R::obj_karateattack)) kit::Destroy(f, f);
        rig.Step(60);
    }
}

// A lunge into a wall rebounds the player at 2 px a step and ends the form 20 steps later.
TEST_F(Karate, AWallRebounds) {
    std::vector<std::string> rows = Floor();
    for (int r = 3; r <= 11; ++r) rows[r][8] = '#';   // the face at x 128
    Play(rows);
    PowerUp(23);
    Put(player, "x", 118);
    rig.Step(2);
    CInstance* form = Action(R::obj_karateattack);
    ASSERT_NE(form, nullptr);
    const enemykit::Ref ref(form);
    int rebound = -1;
    for (int k = 1; k <= 60 && Alive(ref); ++k) {
        rig.Step();
        if (rebound < 0 && Alive(ref) && rig.Num(form, "alarm", 4) > 0 && P("hspeed") < 0) rebound = k;
        if (rebound > 0 && k == rebound) {
            EXPECT_NEAR(P("hspeed"), -2, 0.06);
        }
        if (!Alive(ref)) {
            ASSERT_GT(rebound, 0);
            EXPECT_EQ(k - rebound, 20);
        }
    }
    EXPECT_FALSE(Alive(ref));
}

// A pudro of hardness 99 in the 12 px in front pushes the player back every step; an ordinary one
// in front of the hit box is struck already in the wind-up.
TEST_F(Karate, HardEnemiesPushBackOthersAreStruck) {
    std::vector<std::string> rows = Floor(60);
    Play(rows, enemykit::Legend());
    PowerUp(23);
    Put(player, "invincible", -1);   // no contact of its own, only the form's push
    CInstance* hard = rig.Create(R::obj_pudro, P("x") + 4, 176);
    Put(hard, "hardness", 99);
    Put(hard, "hspeed", 0);
    CInstance* form = Action(R::obj_karateattack);
    ASSERT_NE(form, nullptr);
    Put(hard, "x", P("x") + 4);
    Put(hard, "hspeed", 0);
    rig.Step();
    EXPECT_EQ(P("hspeed"), -P("direct")) << "pushed back";
    kit::Destroy(form, form);
    kit::Destroy(hard, hard);
    rig.Step(5);

    Put(player, "invincible", 0);
    const double score = rig.Num(player, "score");
    form = Action(R::obj_karateattack);
    ASSERT_NE(form, nullptr);
    CInstance* soft = rig.Create(R::obj_pudro, P("x") + 8, 176);
    Put(soft, "hspeed", 0);
    const enemykit::Ref softRef(soft);
    rig.Step(2);
    EXPECT_EQ(Num(form, "attack"), 1) << "still winding up";
    EXPECT_EQ(rig.Num(player, "score") - score, 100);
}

// Damage that takes the suit ends it in that step's end step; the player shows.
TEST_F(Karate, LosingTheSuitEndsIt) {
    Play(Floor(60));
    PowerUp(23);
    CInstance* form = Action(R::obj_karateattack);
    ASSERT_NE(form, nullptr);
    const enemykit::Ref ref(form);
    rig.Step(3);
    kit::EventUser(player, player, 0);
    ASSERT_NE(kit::GetGlobal(V::powerup).Real(), 23);
    rig.Step();
    EXPECT_FALSE(Alive(ref));
    EXPECT_EQ(P("visible"), 1);
    EXPECT_EQ(P("disablecontrols"), 0);
}

}  // namespace
}  // namespace playerforms
