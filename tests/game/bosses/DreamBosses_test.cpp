// The egg spitter and the bomb thrower in sections built by the level controller: their timelines
// from waking, out of view and back, pacing, facing and a reversal by another enemy; the top the
// player rides (carried, lifted, stopped by a wall, never hurt); the contacts that do nothing to
// them (nor to the classic boss); the hits that cost exactly one hit point, the recovery and the
// defeat; a top removed under them; and the fight without a player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Armed;
using enemykit::Ref;

struct Boss {
    const char* name;
    char cell;
    int object, shot, hurt;
    const char* sound;
    double stretch;
};
const Boss kQuenna{"quenna", 'Q', R::obj_quenna, R::obj_quenna_egg, R::spr_quenna_hurt, "snd_spit", 48};
const Boss kVintrob{"vintrob", 'V', R::obj_vintrob, R::obj_vintrob_thrownbomb, R::spr_vintrob_hurt, "snd_hammer", 32};

constexpr int kColumn = 20;

// The boss on the floor in column 20, the player in `playerAt` (none when negative), the END BOSS
// item on the left.
std::vector<std::string> Arena(const Boss& b, int playerAt) {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[11][kColumn] = b.cell;
    if (playerAt >= 0) rows[11][playerAt] = 'P';
    rows[11][12] = 'X';
    return rows;
}

class DreamBossTest : public enemykit::SectionTest {
protected:
    // The section, the view on the boss; the one boss, or null.
    CInstance* Build(const Boss& b, const std::vector<std::string>& rows, double view = 160) {
        rig.Seed(5);
        EXPECT_NE(SectionTest::Build(rows, {{'Q', {"QUENNA", "", "", "", 1}}, {'V', {"VINTROB", "", "", "", 1}}}), nullptr);
        built = rig.StepNumber();
        enemykit::PlaceView(rig, view, 0);
        const std::vector<CInstance*> all = rig.Instances(b.object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // Steps until the boss is active; the step it woke in, or -1.
    int Wake(CInstance* boss, int limit = 5) {
        for (int i = 0; i < limit; ++i) {
            rig.Step();
            if (rig.Num(boss, "hardness") == 2) return rig.StepNumber();
        }
        return -1;
    }
    // The boss built in the arena with the player on its right, and woken; null when either failed.
    CInstance* Awake(const Boss& b) {
        CInstance* boss = Build(b, Arena(b, 34));
        return boss && Wake(boss) > 0 ? boss : nullptr;
    }
    CInstance* Top(CInstance* boss) const {
        for (CInstance* t : rig.Instances(R::obj_solidtop))
            if (t->id == rig.Num(boss, "mytop")) return t;
        return nullptr;
    }
    // Puts the player standing on the boss's head, on the ground (state 0).
    void OnTop(CInstance* boss, double dx = 0) {
        rig.Set(player, "x", boss->x + dx);
        rig.Set(player, "y", std::ceil(rig.Num(boss, "bbox_top") - 32));
        rig.Set(player, "vspeed", 0);
        rig.Set(player, "state", 0);
    }
    int built = 0;
};

// From waking in view, over 600 steps with the player on its right: quenna spits at 10, 210, 410
// (an egg at its mouth flying right at 2, with the sound; the spit pose until its animation ends)
// and hops at 15, 75, 135, ...; vintrob hops
// at 15, throws at 60, 270, 480 (a bomb from behind it, flying right at 2.5 to 5, with the sound)
// and drops its pose at 119, 329, 539; its hop due at 75 falls in the pose and ends its hopping.
// Both pace within their stretch left of the start and face the player.
TEST_F(DreamBossTest, TimelinesFromWaking) {
    struct Row {
        const Boss& boss;
        std::set<int> attacks, hops, poseEnds;
    };
    std::set<int> quennaHops;
    for (int k = 15; k <= 600; k += 60) quennaHops.insert(k);
    const Row table[] = {{kQuenna, {10, 210, 410}, quennaHops, {}}, {kVintrob, {60, 270, 480}, {15}, {119, 329, 539}}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.boss.name);
        CInstance* boss = Build(row.boss, Arena(row.boss, 34));
        ASSERT_NE(boss, nullptr);
        const int a = Wake(boss);
        ASSERT_EQ(a, built + 2);
        const double xs = rig.Num(boss, "xstart");
        EXPECT_EQ(xs, row.boss.object == R::obj_quenna ? 328 : 320);
        std::set<int> attacks, hops, poseEnds;
        bool shooting = false;
        int poseEndsQuenna = 0;
        int lastShot = enemykit::Mark(rig);
        enemykit::Trace trace{{boss}, {"x", "y", "hspeed", "vspeed", "gravity", "image_index", "direct"}};
        for (int k = 1; k <= 600; ++k) {
            const size_t sounds = rig.Log().size();
            const double bx = boss->x, by = boss->y, frame = rig.Num(boss, "image_index");
            const bool standing = rig.Num(boss, "gravity") == 0;
            rig.Set(player, "invincible", 1);  // its own eggs and bombs reach the player
            trace.Step(rig);
            SCOPED_TRACE(k);
            ASSERT_GE(boss->x, xs - row.boss.stretch - 0.5) << trace.Table();
            ASSERT_LE(boss->x, xs + 0.5) << trace.Table();
            ASSERT_EQ(rig.Num(boss, "direct"), 1);
            const std::vector<std::string> played = rig.PlayedSince(sounds);
            const std::vector<enemykit::Made> shots = enemykit::Of(enemykit::Inventory(rig, lastShot),
                                                                   row.boss.object == R::obj_quenna ? "obj_quenna_egg" : "obj_vintrob_thrownbomb");
            EXPECT_EQ(std::count(played.begin(), played.end(), row.boss.sound), shots.empty() ? 0 : 1);
            if (!shots.empty()) {
                ASSERT_EQ(shots.size(), 1u);
                attacks.insert(k);
                lastShot = shots[0].instance->id;
                if (row.boss.object == R::obj_quenna) {
                    EXPECT_EQ(rig.Num(shots[0].instance, "xstart"), bx);
                    EXPECT_EQ(rig.Num(shots[0].instance, "ystart"), by + 6);
                    EXPECT_EQ(rig.Num(shots[0].instance, "hspeed"), 2);
                    EXPECT_EQ(boss->sprite_index, R::spr_quenna_shoot);
                } else {
                    EXPECT_EQ(rig.Num(shots[0].instance, "xstart"), bx - 16) << "from behind";
                    EXPECT_EQ(rig.Num(shots[0].instance, "ystart"), by);
                    EXPECT_GE(rig.Num(shots[0].instance, "hspeed"), 2.5);
                    EXPECT_LT(rig.Num(shots[0].instance, "hspeed"), 5);
                    EXPECT_EQ(rig.Num(boss, "image_index"), 2) << "the pose";
                }
            }
            if (standing && rig.Num(boss, "vspeed") < 0 && boss->y < by - 1) hops.insert(k);
            // The spit pose lasts until its animation ends (it wraps), then the walk shows again.
            if (boss->sprite_index == R::spr_quenna_shoot) shooting = true;
            if (shooting && boss->sprite_index == R::spr_quenna) {
                shooting = false;
                EXPECT_LT(rig.Num(boss, "image_index"), frame) << "at the animation's end" << trace.Table();
                ++poseEndsQuenna;
            }
            if (row.boss.object == R::obj_vintrob && frame == 2 && rig.Num(boss, "image_index") == 0) poseEnds.insert(k);
        }
        EXPECT_EQ(attacks, row.attacks) << trace.Table();
        EXPECT_EQ(hops, row.hops) << trace.Table();
        EXPECT_EQ(poseEnds, row.poseEnds) << trace.Table();
        EXPECT_EQ(poseEndsQuenna, row.boss.object == R::obj_quenna ? 3 : 0) << trace.Table();
        EXPECT_EQ(rig.Num(boss, "hitpoints"), 3);
    }
}

// Out of view it waits, immune and still, however long, and wakes the step it is in view; out of
// view again, an attack only re-arms its timer (200 quenna, 210 vintrob) and throws nothing.
TEST_F(DreamBossTest, OutOfViewItWaitsAndHoldsItsFire) {
    struct Row {
        const Boss& boss;
        int attackAt;
        double rearm;
    };
    const Row table[] = {{kQuenna, 10, 200}, {kVintrob, 60, 210}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.boss.name);
        CInstance* boss = Build(row.boss, Arena(row.boss, 34), 0);
        ASSERT_NE(boss, nullptr);
        enemykit::PlaceView(rig, 640, 0);
        rig.Step(100);
        EXPECT_EQ(rig.Num(boss, "hardness"), 99);
        EXPECT_EQ(rig.Num(boss, "hspeed"), 0);
        EXPECT_EQ(boss->x, rig.Num(boss, "xstart"));
        enemykit::PlaceView(rig, 160, 0);
        rig.Step();
        const int a = rig.StepNumber();
        ASSERT_EQ(rig.Num(boss, "hardness"), 2) << "woke in the first step in view";
        enemykit::PlaceView(rig, 640, 0);
        const int mark = enemykit::Mark(rig);
        const size_t sounds = rig.Log().size();
        while (rig.StepNumber() < a + row.attackAt) rig.Step();
        EXPECT_EQ(rig.Num(boss, "alarm", 0), row.rearm);
        EXPECT_TRUE(enemykit::Inventory(rig, mark).empty());
        EXPECT_TRUE(rig.PlayedSince(sounds).empty());
        EXPECT_NE(rig.Num(boss, "image_index"), 2);
        EXPECT_NE(boss->sprite_index, R::spr_quenna_shoot);
    }
}

// Another enemy touching its side turns it away inside the stretch, and the turn stands until it
// passes the far end (the egg it spits does this by the same rule).
TEST_F(DreamBossTest, AnotherEnemyReversesItsPacing) {
    CInstance* boss = Awake(kQuenna);
    ASSERT_NE(boss, nullptr);
    rig.Step(20);
    ASSERT_EQ(rig.Num(boss, "hspeed"), -0.5);
    const double xs = rig.Num(boss, "xstart");
    CInstance* other = enemykit::Spawn(rig, R::obj_enemyparent, boss->x - 10, boss->y + 16, [&](CInstance* i) {
        rig.Set(i, "hspeed", 0);
        rig.Set(i, "stomp", -1);
    });
    ASSERT_NE(other, nullptr);
    rig.Step();
    EXPECT_EQ(rig.Num(boss, "hspeed"), 0.5);
    kit::Call(B::instance_destroy, other, other);
    enemykit::Trace trace{{boss}, {"x", "hspeed"}};
    while (boss->x <= xs && rig.StepNumber() < built + 200) {
        ASSERT_EQ(rig.Num(boss, "hspeed"), 0.5) << trace.Table();
        trace.Step(rig);
    }
    rig.Step();
    EXPECT_EQ(rig.Num(boss, "hspeed"), -0.5) << trace.Table();
}

// The player on its head rides: held on the top row each step, carried at the boss's 0.5 and lifted
// by its hop, never hurt. A wall just ahead of the player holds the player while the boss walks on.
TEST_F(DreamBossTest, ThePlayerRidesTheBoss) {
    for (const Boss* b : {&kQuenna, &kVintrob}) {
        SCOPED_TRACE(b->name);
        std::vector<std::string> rows = Arena(*b, 34);
        rows[8][17] = rows[9][17] = '#';  // at the player's height only
        CInstance* boss = Build(*b, rows);
        ASSERT_NE(boss, nullptr);
        ASSERT_GT(Wake(boss), 0);
        // Its attacks held off: a spat egg would turn it away from the wall by the enemies'
        // separation, and a bomb thrown from under the rider rises into it and blows up.
        rig.Set(boss, "alarm", -1, 0);
        OnTop(boss);
        rig.ClearUserEvents();
        const double wall = 18 * 16;  // the first column right of the wall
        bool lifted = false, held = false;
        int carried = 0;
        enemykit::Trace trace{{boss, player}, {"x", "y", "hspeed", "vspeed", "bbox_left"}};
        for (int k = 1; k <= 120; ++k) {
            const double px = player->x, bossX = boss->x;
            trace.Step(rig);
            SCOPED_TRACE(k);
            if (rig.Num(player, "bbox_left") > rig.Num(boss, "bbox_right") ||
                rig.Num(player, "bbox_right") < rig.Num(boss, "bbox_left"))
                break;  // walked out from under the held player
            ASSERT_EQ(player->y, std::ceil(rig.Num(boss, "bbox_top") - 32)) << trace.Table();
            if (boss->y < 160) lifted = true;
            const double moved = boss->x - bossX;
            if (moved != 0 && player->x == px) {
                held = true;
            } else {
                ASSERT_EQ(player->x, px + moved) << trace.Table();
                if (moved != 0) ++carried;
            }
            ASSERT_GE(rig.Num(player, "bbox_left"), wall) << trace.Table();
        }
        EXPECT_GT(carried, 20) << trace.Table();
        EXPECT_TRUE(lifted) << trace.Table();
        EXPECT_TRUE(held) << trace.Table();
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u) << ::testing::PrintToString(rig.UserEvents());
        EXPECT_EQ(rig.Num(boss, "hitpoints"), 3);
    }
}

// Contacts that do nothing to any of the three bosses: from above a spin jump bounces the player off
// with the stomp sound and a normal jump does nothing to either; from the side the player takes a
// hit. The boss performs no event of its own and keeps its hit points.
TEST_F(DreamBossTest, JumpsOnTheseBossesDoNothingToThem) {
    struct Contact {
        const char* what;
        bool above;
        int stompstyle;
        int playerEvent;  // the player's user event, -1 none
    };
    const Contact contacts[] = {{"spin jump", true, 1, 1}, {"normal jump", true, 0, -1}, {"side", false, 0, 0}};
    const int bosses[] = {R::obj_classicgrothmar, R::obj_quenna, R::obj_vintrob};
    for (int object : bosses) {
        for (const Contact& c : contacts) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(object);

            std::vector<std::string> rows = enemykit::Flat(40);
            rows[11][34] = 'P';
            rows[11][kColumn] = object == R::obj_quenna ? 'Q' : object == R::obj_vintrob ? 'V' : 'G';
            rig.Seed(5);
            ASSERT_NE(SectionTest::Build(rows, {{'Q', {"QUENNA", "", "", "", 1}},
                                                {'V', {"VINTROB", "", "", "", 1}},
                                                {'G', {"GROTHMAR", "", "", "", 2}}}),
                      nullptr);
            enemykit::PlaceView(rig, 160, 0);
            const std::vector<CInstance*> all = rig.Instances(object);
            ASSERT_EQ(all.size(), 1u);
            CInstance* boss = all[0];
            rig.Step(5);
            rig.Set(player, "x", boss->x + (c.above ? 0 : 14));
            rig.Set(player, "y", c.above ? rig.Num(boss, "bbox_top") - 30 : boss->y + 4);
            rig.Set(player, "vspeed", c.above ? 2 : 0);
            rig.Set(player, "stompstyle", c.stompstyle);
            rig.Set(player, "health", 2);  // a hit shrinks it and leaves it in play
            rig.ClearUserEvents();
            const size_t sounds = rig.Log().size();
            const bool classic = object == R::obj_classicgrothmar;  // it has no hit points
            const double hp = classic ? 0 : rig.Num(boss, "hitpoints");
            enemykit::PerformCollision(boss, player);
            const std::vector<std::string> played = rig.PlayedSince(sounds);
            EXPECT_EQ(std::count(played.begin(), played.end(), "snd_stomp"), c.stompstyle == 1 ? 1 : 0);
            for (int n : {0, 1})
                EXPECT_EQ(UserEvents("ue " + std::to_string(n) + " " + PlayerTag()), n == c.playerEvent ? 1u : 0u) << n;
            const std::string mine = "#" + std::to_string(boss->id) + " by";
            EXPECT_EQ(UserEvents(mine), 0u) << ::testing::PrintToString(rig.UserEvents());
            EXPECT_TRUE(Alive(Ref(boss)));
            EXPECT_EQ(classic ? 0 : rig.Num(boss, "hitpoints"), hp);
            EXPECT_EQ(rig.Num(boss, "ready"), 0);
        }
    }
}

// A strong attack costs one hit point however long it lasts: an explosion left overlapping the
// boss, and a thrown carried item coming down on it. The boss flinches at once (hurt sprite, still,
// immune) and is active again 30 steps after the hit, with its timers restarted.
TEST_F(DreamBossTest, EachHitCostsOnePointAndItRecoversAfterThirtySteps) {
    struct Row {
        const Boss& boss;
        bool explosion;
    };
    const Row table[] = {{kQuenna, true}, {kVintrob, true}, {kQuenna, false}, {kVintrob, false}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.boss.name);
        SCOPED_TRACE(row.explosion ? "explosion" : "thrown item");
        CInstance* boss = Awake(row.boss);
        ASSERT_NE(boss, nullptr);
        rig.Step(20);
        const size_t sounds = rig.Log().size();
        if (row.explosion) {
            ASSERT_NE(enemykit::Spawn(rig, R::obj_explosion, boss->x - 8, boss->y + 8), nullptr);
        } else {
            // A pulled-up egg thrown back, coming down onto the boss's head.
            ASSERT_NE(enemykit::Spawn(rig, R::obj_vegenemy, boss->x, rig.Num(boss, "bbox_top") + 4,
                                      [&](CInstance* i) {
                                          rig.Set(i, "sprite_index", R::spr_quenna_egg);
                                          rig.Set(i, "held", 1);
                                          rig.Set(i, "vspeed", 3);
                                          rig.Set(i, "hspeed", 0);
                                      }),
                      nullptr);
        }
        int hit = -1;
        for (int k = 0; k < 12 && hit < 0; ++k) {
            rig.Step();
            if (rig.Num(boss, "hitpoints") < 3) hit = rig.StepNumber();
        }
        ASSERT_GT(hit, 0);
        const std::vector<std::string> played = rig.PlayedSince(sounds);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_hurt"), 1);
        EXPECT_EQ(boss->sprite_index, row.boss.hurt);
        EXPECT_EQ(rig.Num(boss, "hardness"), 99);
        EXPECT_EQ(rig.Num(boss, "ready"), 1);
        EXPECT_EQ(rig.Num(boss, "hspeed"), 0);
        EXPECT_EQ(rig.Num(boss, "image_speed"), static_cast<float>(0.3));
        const int back = enemykit::AlarmStep(hit, 30, Armed::Later);
        while (rig.StepNumber() < back - 1) {
            rig.Step();
            ASSERT_EQ(rig.Num(boss, "hardness"), 99) << rig.StepNumber();
        }
        EXPECT_EQ(rig.Num(boss, "hitpoints"), 2) << "one point for the whole overlap";
        rig.Step();
        EXPECT_EQ(rig.Num(boss, "hardness"), 2);
        EXPECT_EQ(rig.Num(boss, "ready"), 0);
        EXPECT_EQ(rig.Num(boss, "hspeed"), -0.5);
        EXPECT_EQ(rig.Num(boss, "alarm", 0), row.boss.object == R::obj_quenna ? 10 : 60);
        EXPECT_EQ(rig.Num(boss, "hitpoints"), 2);
    }
}

// The egg spitter's own egg, pulled up by the player and thrown back at it, costs it one hit point: the egg flies on after the hit, and the boss, immune, takes no second.
TEST_F(DreamBossTest, ItsOwnEggThrownBackCostsOnePoint) {
    CInstance* boss = Awake(kQuenna);
    ASSERT_NE(boss, nullptr);
    rig.Set(boss, "alarm", -1, 0);  // no spit of its own in the thrown egg's way
    rig.Step(5);
    // The player on the ground 40 px left of the boss, facing it, an egg under its feet pulled up.
    rig.Set(player, "x", boss->x - 40);
    rig.Set(player, "direct", 1);
    CInstance* egg = enemykit::Spawn(rig, R::obj_quenna_egg, player->x, 180, [&](CInstance* i) { rig.Set(i, "hspeed", 0); });
    ASSERT_NE(egg, nullptr);
    const int mark = enemykit::Mark(rig);
    enemykit::PerformUser(egg, player, 7);
    const std::vector<enemykit::Made> carried = enemykit::Of(enemykit::Inventory(rig, mark), "obj_vegenemy");
    ASSERT_EQ(carried.size(), 1u);
    const Ref thrown(carried[0].instance);
    EXPECT_EQ(carried[0].sprite, R::spr_quenna_egg);
    rig.Set(player, "invincible", 1);
    rig.Step();
    ASSERT_TRUE(Alive(thrown));
    // The throw as the carry parent makes it on the control key: let go, falling, sent forward.
    rig.Set(Live(thrown), "held", 1);
    rig.Set(Live(thrown), "gravity", 0.25);
    enemykit::PerformUser(Live(thrown), player, 2);
    ASSERT_EQ(rig.Num(Live(thrown), "hspeed"), 2) << "thrown toward the boss";
    const size_t sounds = rig.Log().size();
    int hit = -1;
    enemykit::Trace trace{{boss, Live(thrown)}, {"x", "y", "hspeed", "vspeed"}};
    for (int k = 0; k < 40; ++k) {
        rig.Set(player, "invincible", 1);
        trace.Step(rig);
        if (hit < 0 && rig.Num(boss, "hitpoints") < 3) {
            hit = rig.StepNumber();
            EXPECT_EQ(boss->sprite_index, R::spr_quenna_hurt);
        }
    }
    ASSERT_GT(hit, 0) << trace.Table();
    EXPECT_EQ(rig.Num(boss, "hitpoints"), 2) << trace.Table();
    const std::vector<std::string> played = rig.PlayedSince(sounds);
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_hurt"), 1);
}

// The player's own keys: Z the action (pull up, throw), the arrows.
class DreamBossKeysTest : public DreamBossTest {
protected:
    DreamBossKeysTest() { stillPlayer = false; }
    static constexpr int kAction = 'Z', kLeft = 37;
    void Tap(int key) {
        rig.Press(key);
        rig.Step();
        rig.Release(key);
    }
};

// A bomb the player pulls up and throws at either boss goes off as it meets the boss, where it met
// it, and its blast costs the boss one hit point: the bomb does no harm by its touch.
TEST_F(DreamBossKeysTest, ABombPulledAndThrownGoesOffAgainstTheBoss) {
    for (const Boss* b : {&kQuenna, &kVintrob}) {
        SCOPED_TRACE(b->name);
        CInstance* boss = Build(*b, Arena(*b, 28));
        ASSERT_NE(boss, nullptr);
        for (CInstance* c : rig.Instances(R::obj_levelmanager)) rig.LiftStartBarrier(c);
        ASSERT_GT(Wake(boss), 0);
        // Its own attacks and hops held off and its pacing stopped, so nothing but the bomb meets it.
        for (int a : {0, 1, 2}) rig.Set(boss, "alarm", -1, a);
        rig.Set(boss, "hspeed", 0);
        rig.Step(2);
        // A landed bomb under the player's feet, 24 px right of the boss.
        const double bx = boss->x + 24;
        rig.Set(player, "x", bx + 8);
        CInstance* bomb = enemykit::Spawn(rig, R::obj_vintrob_bomb, bx, 176);
        ASSERT_NE(bomb, nullptr);
        rig.Set(player, "y", 176 - 32);
        rig.Set(player, "vspeed", 0);
        rig.Step(3);
        ASSERT_EQ(rig.Num(player, "bbox_bottom"), rig.Num(bomb, "bbox_top") - 1) << "standing on the bomb";
        Tap(kAction);
        std::vector<CInstance*> held;
        for (int k = 0; k < 40 && held.empty(); ++k) {
            rig.Step();
            held = rig.Instances(R::obj_grassbomb);
        }
        ASSERT_EQ(held.size(), 1u) << "pulled up";
        const Ref thrown(held[0]);
        rig.Step(2);
        Tap(kLeft);  // face the boss
        rig.Step(2);
        const size_t sounds = rig.Log().size();
        const int mark = enemykit::Mark(rig);
        rig.ClearUserEvents();
        enemykit::Trace trace{{held[0], boss}, {"x", "y", "hspeed", "vspeed", "bbox_left", "bbox_right", "bbox_top", "bbox_bottom"}};
        Tap(kAction);
        int met = -1;
        for (int k = 0; k < 40 && met < 0; ++k) {
            trace.Step(rig);
            if (!Alive(thrown)) met = rig.StepNumber();
        }
        ASSERT_GT(met, 0) << trace.Table();
        const auto made = enemykit::Inventory(rig, mark);
        const auto blasts = enemykit::Of(made, "obj_explosion");
        ASSERT_EQ(blasts.size(), 1u) << trace.Table();
        // In the air, where its box met the boss's.
        EXPECT_LE(blasts[0].x, rig.Num(boss, "bbox_right") + 1) << trace.Table();
        EXPECT_LT(blasts[0].y + 16, 191) << trace.Table();
        rig.Step(3);
        EXPECT_EQ(rig.Num(boss, "hitpoints"), 2) << trace.Table();
        const std::string hurt = "ue 0 " + std::string(b->object == R::obj_quenna ? "obj_quenna" : "obj_vintrob") + "#";
        EXPECT_EQ(UserEvents(hurt), 1u);
        EXPECT_EQ(UserEvents(hurt + std::to_string(boss->id) + " by obj_explosion#"), 1u) << "the blast does the harm";
        const std::vector<std::string> played = rig.PlayedSince(sounds);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_hurt"), 1);
    }
}

// The third hit: the body falls from the boss's feet with the hurt sprite and the boss's facing, the
// top goes with the boss (a rider falls), and the END BOSS item shows the next step.
TEST_F(DreamBossTest, TheThirdHitLeavesTheBody) {
    for (const Boss* b : {&kQuenna, &kVintrob}) {
        SCOPED_TRACE(b->name);
        CInstance* boss = Awake(*b);
        ASSERT_NE(boss, nullptr);
        rig.Step(3);
        const std::vector<CInstance*> items = rig.Instances(R::obj_endboss);
        ASSERT_EQ(items.size(), 1u);
        const Ref top(Top(boss));
        ASSERT_TRUE(Alive(top));
        const Ref ref(boss);
        for (int hit = 1; hit <= 3; ++hit) {
            SCOPED_TRACE(hit);
            ASSERT_EQ(rig.Num(boss, "hardness"), 2);
            const double x = boss->x, y = boss->y, direct = rig.Num(boss, "direct");
            const int mark = enemykit::Mark(rig);
            enemykit::PerformUser(boss, player, 0);
            if (hit < 3) {
                ASSERT_TRUE(Alive(ref));
                EXPECT_EQ(rig.Num(boss, "hitpoints"), 3 - hit);
                EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead").empty());
                rig.Step(31);
                continue;
            }
            EXPECT_FALSE(Alive(ref));
            EXPECT_FALSE(Alive(top)) << "the top goes with it";
            const std::vector<enemykit::Made> bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
            ASSERT_EQ(bodies.size(), 1u);
            EXPECT_EQ(bodies[0].sprite, b->hurt);
            EXPECT_EQ(bodies[0].xscale, direct);
            EXPECT_EQ(bodies[0].x, std::round(x));
            EXPECT_EQ(bodies[0].y, std::round(y + (b->object == R::obj_quenna ? 36 : 32)));
        }
        EXPECT_FALSE(items[0]->visible);
        rig.Step();
        EXPECT_TRUE(items[0]->visible);
    }
}

// A top removed under the boss is left alone: 50 steps with no error report.
TEST_F(DreamBossTest, ATopRemovedUnderItIsLeftAlone) {
    for (const Boss* b : {&kQuenna, &kVintrob}) {
        SCOPED_TRACE(b->name);
        CInstance* boss = Awake(*b);
        ASSERT_NE(boss, nullptr);
        CInstance* top = Top(boss);
        ASSERT_NE(top, nullptr);
        kit::Call(B::instance_destroy, top, top);
        const size_t from = rig.Log().size();
        rig.Step(50);
        EXPECT_EQ(Logged(from, "dialog"), 0u);
        EXPECT_TRUE(Alive(Ref(boss)));
        const Ref ref(boss);
        kit::Call(B::instance_destroy, boss, boss);
        EXPECT_FALSE(Alive(ref));
        EXPECT_EQ(Logged(from, "dialog"), 0u);
    }
}

// Without a player they still pace, face their walking direction and attack on their timers, and
// their top carries nobody.
TEST_F(DreamBossTest, WithoutAPlayerTheFightGoesOn) {
    struct Row {
        const Boss& boss;
        std::set<int> attacks;
    };
    const Row table[] = {{kQuenna, {10, 210}}, {kVintrob, {60, 270}}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.boss.name);
        CInstance* boss = Build(row.boss, Arena(row.boss, -1));
        ASSERT_NE(boss, nullptr);
        kit::Call(B::instance_destroy, player, player);
        player = nullptr;
        ASSERT_TRUE(rig.Instances(R::obj_vorlo).empty());
        const int a = Wake(boss);
        ASSERT_GT(a, 0);
        const double xs = rig.Num(boss, "xstart");
        std::set<int> attacks;
        int lastShot = enemykit::Mark(rig);
        bool turned = false;
        for (int k = 1; k <= 300; ++k) {
            const double walking = rig.Num(boss, "hspeed");  // its walking direction before the step
            rig.Step();
            const std::vector<enemykit::Made> made = enemykit::Of(
                enemykit::Inventory(rig, lastShot),
                row.boss.object == R::obj_quenna ? "obj_quenna_egg" : "obj_vintrob_thrownbomb");
            if (!made.empty()) {
                attacks.insert(k);
                lastShot = made.back().instance->id;
            }
            ASSERT_GE(boss->x, xs - row.boss.stretch - 0.5);
            ASSERT_LE(boss->x, xs + 0.5);
            // It faces its walking direction; in a step its own egg's separation turns it, the new one.
            const double now = rig.Num(boss, "hspeed");
            if (now == walking) {
                ASSERT_EQ(rig.Num(boss, "direct"), walking > 0 ? 1 : -1) << k;
            } else {
                ASSERT_TRUE(rig.Num(boss, "direct") == (walking > 0 ? 1 : -1) || rig.Num(boss, "direct") == (now > 0 ? 1 : -1)) << k;
            }
            if (rig.Num(boss, "hspeed") > 0) turned = true;
        }
        EXPECT_EQ(attacks, row.attacks);
        EXPECT_TRUE(turned);
    }
}

}  // namespace
