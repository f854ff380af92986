// The charger standing at x 320 on the floor of a flat section: its charges by the runner's counts
// and their footsteps, the way a charge is aimed, the wall jump (a 5-px wall) against the step it
// runs into (4 px), a charge that falls due in the air, and the hits: three stomps that each score,
// the flinch in which nothing hurts it, the fireball, the star.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "HazardKit.h"

namespace ZK_UNITY_ID {

using hazardkit::HazardTest;
using enemykit::Made;

class ChargerTest : public HazardTest {
protected:
    // The charger at (320, 160), the player at the far left, unhurt while the steps run.
    CInstance* BuildCharger() {
        std::vector<std::string> rows = enemykit::Flat(24);
        rows[11][20] = 'T';
        rows[11][2] = 'P';
        if (!BuildHazards(rows) || rig.Instances(R::obj_chargingtunbar).size() != 1) return nullptr;
        return rig.Instances(R::obj_chargingtunbar)[0];
    }
    void StepTo(int k) {
        while (Now() < k) {
            rig.Set(player, "invincible", -1);
            rig.Step();
        }
    }
    // The player drops onto the charger from above and is bounced off; nothing else of the player's
    // state is kept. The inventory of what the stomp made.
    std::vector<Made> Stomp(CInstance* c) {
        rig.Set(player, "x", c->x);
        rig.Set(player, "y", c->y - 30);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", 0);
        rig.Set(player, "invincible", 0);
        rig.Set(player, "isswim", 0);
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(c, player);
        std::vector<Made> made = enemykit::Inventory(rig, mark);
        rig.Set(player, "x", 40);
        rig.Set(player, "y", 160);
        rig.Set(player, "vspeed", 0);
        return made;
    }
    // Steps in which snd_bump was heard, counted from the build.
    std::vector<int> Bumps(size_t from) const { return HeardSince("snd_bump", from); }
};

std::vector<int> Every7(int first, int last) {
    std::vector<int> v;
    for (int k = first; k <= last; k += 7) v.push_back(k);
    return v;
}

// Stands until 60, charges left at 1 px a step until 260 with a footstep at every 7th step of its
// life that falls in the charge, stands 59 steps and charges again at 319.
TEST_F(ChargerTest, ChargesOnTheRunnersBeat) {
    CInstance* c = BuildCharger();
    ASSERT_NE(c, nullptr);
    const size_t from = rig.Log().size();
    StepTo(59);
    EXPECT_EQ(c->sprite_index, R::spr_chargingtunbar_paused);
    EXPECT_EQ(c->x, 320);
    StepTo(60);
    EXPECT_EQ(c->sprite_index, R::spr_chargingtunbar);
    EXPECT_EQ(rig.Num(c, "direct"), -1);
    EXPECT_EQ(rig.Num(c, "hspeed"), -1);
    EXPECT_EQ(rig.Num(c, "image_speed"), static_cast<float>(0.15));
    StepTo(259);
    EXPECT_EQ(c->sprite_index, R::spr_chargingtunbar);
    EXPECT_EQ(c->x, 120);
    StepTo(260);
    EXPECT_EQ(c->sprite_index, R::spr_chargingtunbar_paused);
    EXPECT_EQ(rig.Num(c, "hspeed"), 0);
    EXPECT_EQ(rig.Num(c, "image_speed"), static_cast<float>(0.1));
    StepTo(318);
    EXPECT_EQ(c->sprite_index, R::spr_chargingtunbar_paused);
    EXPECT_EQ(c->x, 120);
    StepTo(330);
    EXPECT_EQ(c->x, 108) << "the second charge from 319";
    std::vector<int> want = Every7(63, 259);
    want.push_back(322);
    want.push_back(329);
    EXPECT_EQ(Bumps(from), want);
}

// The charge goes toward the player's side; a player on its x exactly sends it right, and the
// direction holds after it passes the player.
TEST_F(ChargerTest, ChargeIsAimedOnceAtItsStart) {
    for (const double dx : {-100.0, 0.0, 0.5}) {
        SCOPED_TRACE(dx);
        CInstance* c = BuildCharger();
        ASSERT_NE(c, nullptr);
        StepTo(59);
        rig.Set(player, "x", c->x + dx);
        rig.Set(player, "y", 160);
        StepTo(60);
        const double direct = dx < 0 ? -1 : 1;
        EXPECT_EQ(rig.Num(c, "direct"), direct);
        EXPECT_EQ(rig.Num(c, "hspeed"), direct);
        StepTo(100);
        EXPECT_EQ(rig.Num(c, "direct"), direct);
        EXPECT_EQ(c->x, 320 + 41 * direct);
    }
}

// A solid 5 px above the floor in the column 2 px ahead of its front edge starts a jump: lifted a
// pixel, then vspeed -5 under gravity; the charge goes on over the wall and the running sprite comes
// back on landing. A 4-px step is run into with no jump.
TEST_F(ChargerTest, JumpsAWallButRunsIntoALowStep) {
    for (const int height : {5, 4}) {
        SCOPED_TRACE(height);
        CInstance* c = BuildCharger();
        ASSERT_NE(c, nullptr);
        rig.Create(R::obj_solid, 240, 192 - height);
        StepTo(60);
        int jumped = -1, landed = -1;
        double minLeft = c->x, frontAtJump = 0, frontBefore = 0, front = 0;
        while (Now() < 200) {
            const double y = c->y, previous = front;
            front = rig.Num(c, "bbox_left");
            StepTo(Now() + 1);
            minLeft = std::min(minLeft, rig.Num(c, "bbox_left"));
            if (jumped < 0 && c->sprite_index == R::spr_chargingtunbar_jump) {
                jumped = Now();
                frontAtJump = front;
                frontBefore = previous;
                EXPECT_EQ(c->y, static_cast<float>(y - 1 - 5 + 0.25)) << "lifted 1 px, then the jump's first move";
                EXPECT_EQ(rig.Num(c, "hspeed"), -1);
            }
            if (jumped > 0 && landed < 0 && c->sprite_index == R::spr_chargingtunbar) landed = Now();
        }
        if (height == 5) {
            ASSERT_GT(jumped, 0);
            // The wall's right column is 255: found 2 px ahead of the front edge, not 3.
            EXPECT_EQ(frontAtJump, 257);
            EXPECT_EQ(frontBefore, 258) << "the step before";
            ASSERT_GT(landed, jumped);
            EXPECT_EQ(c->y, 160) << "back on the floor";
            EXPECT_LT(c->x, 240) << "over the wall and on";
        } else {
            EXPECT_EQ(jumped, -1);
            EXPECT_LT(minLeft, 256) << "into the step's columns";
        }
    }
}

// Alarm 0 falling due in mid-jump waits, a step at a time, for the landing: the charge ends in the
// first alarm pass after the step that set it down.
TEST_F(ChargerTest, ChargeDueInTheAirEndsAfterLanding) {
    CInstance* c = BuildCharger();
    ASSERT_NE(c, nullptr);
    rig.Create(R::obj_solid, 240, 187);
    while (c->sprite_index != R::spr_chargingtunbar_jump && Now() < 200) StepTo(Now() + 1);
    ASSERT_EQ(c->sprite_index, R::spr_chargingtunbar_jump);
    rig.Set(c, "alarm", 2, 0);
    int landed = -1;
    while (landed < 0 && Now() < 300) {
        StepTo(Now() + 1);
        if (c->sprite_index == R::spr_chargingtunbar) landed = Now();
        else ASSERT_EQ(c->sprite_index, R::spr_chargingtunbar_jump) << "step " << Now();
    }
    ASSERT_GT(landed, 0);
    EXPECT_EQ(rig.Num(c, "gravity"), 0);
    EXPECT_EQ(rig.Num(c, "hspeed"), -1);
    StepTo(landed + 1);
    EXPECT_EQ(c->sprite_index, R::spr_chargingtunbar_paused);
    EXPECT_EQ(rig.Num(c, "hspeed"), 0);
}

// Three stomps: each scores once (the parent scores nothing for this kind) and the first two start
// a 60-step flinch with hardness 99, the hurt sprite holding frame 5 from its 40th advance, no
// footsteps; a stomp in the flinch only sounds. The next charge comes 119 steps after a hit. The
// third stomp leaves the dead body in the hurt sprite.
TEST_F(ChargerTest, ThreeStompsEachScoreAndTheThirdKills) {
    CInstance* c = BuildCharger();
    ASSERT_NE(c, nullptr);
    const enemykit::Ref ref(c);
    StepTo(100);
    for (int hit = 1; hit <= 2; ++hit) {
        SCOPED_TRACE(hit);
        const size_t from = rig.Log().size();
        const int at = Now();
        // The hurt sprite goes on from the frame the running one was at: from 0 it takes 40 advances.
        rig.Set(c, "image_index", 0);
        const std::vector<Made> made = Stomp(c);
        EXPECT_EQ(enemykit::Of(made, "obj_score").size(), 1u);
        EXPECT_EQ(Logged(from, "play snd_hurt"), 1u);
        EXPECT_EQ(rig.Num(c, "hitpoints"), 3 - hit);
        EXPECT_EQ(c->sprite_index, R::spr_chargingtunbar_hurt);
        EXPECT_EQ(rig.Num(c, "hardness"), 99);
        EXPECT_EQ(rig.Num(c, "ready"), 1);
        EXPECT_EQ(rig.Num(c, "hspeed"), 0);

        const size_t again = rig.Log().size();
        EXPECT_TRUE(enemykit::Of(Stomp(c), "obj_score").empty()) << "flinching";
        EXPECT_EQ(Logged(again, "play snd_stomp"), 1u);
        EXPECT_EQ(Logged(again, "play snd_hurt"), 0u);
        EXPECT_EQ(rig.Num(c, "hitpoints"), 3 - hit);

        StepTo(at + 39);
        EXPECT_EQ(rig.Num(c, "image_speed"), static_cast<float>(0.15)) << "still animating";
        StepTo(at + 40);
        EXPECT_EQ(rig.Num(c, "image_speed"), 0);
        EXPECT_EQ(rig.Num(c, "image_index"), 5);
        StepTo(at + 59);
        EXPECT_EQ(c->sprite_index, R::spr_chargingtunbar_hurt);
        EXPECT_EQ(rig.Num(c, "image_index"), 5);
        StepTo(at + 60);
        EXPECT_EQ(c->sprite_index, R::spr_chargingtunbar_paused);
        EXPECT_EQ(rig.Num(c, "hardness"), 0);
        EXPECT_EQ(rig.Num(c, "ready"), 0);
        EXPECT_TRUE(Bumps(from).empty()) << "no footsteps while hurt or standing";
        StepTo(at + 118);
        EXPECT_EQ(c->sprite_index, R::spr_chargingtunbar_paused);
        StepTo(at + 119);
        EXPECT_EQ(c->sprite_index, R::spr_chargingtunbar);
        StepTo(at + 130);
    }
    const double frame = rig.Num(c, "image_index");
    const std::vector<Made> made = Stomp(c);
    EXPECT_FALSE(Alive(ref));
    EXPECT_EQ(enemykit::Of(made, "obj_score").size(), 1u);
    const auto body = enemykit::Of(made, "obj_enemy_dead");
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0].sprite, R::spr_chargingtunbar_hurt);
    EXPECT_EQ(body[0].frame, frame);
}

// A fireball costs a point (hardness 0) and bounces off the flinch (99); the star's effect, done
// here as the star does it (hitpoints 0, then the hit), kills at once.
TEST_F(ChargerTest, FireballCostsAPointAndTheStarKills) {
    CInstance* c = BuildCharger();
    ASSERT_NE(c, nullptr);
    const enemykit::Ref ref(c);
    StepTo(100);
    for (const double left : {2.0, 2.0}) {
        CInstance* ball = enemykit::Spawn(rig, R::obj_fireball, c->x, c->y + 8);
        enemykit::PerformCollision(ball, c);
        EXPECT_EQ(rig.Num(c, "hitpoints"), left);
        EXPECT_EQ(rig.Num(c, "hardness"), 99);
    }
    const int mark = enemykit::Mark(rig);
    rig.Set(c, "hitpoints", 0);
    enemykit::PerformUser(c, c, 0);
    EXPECT_FALSE(Alive(ref));
    EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead").size(), 1u);
}

}  // namespace
