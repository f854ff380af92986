// The casting mini-bosses in sections built by the level controller: asleep until the view reaches
// them, the chase, the casts and their shots, the hops and thuds, walls and ledges, the hurt and
// recovery cycle, the defeat and its body, and wobrin's ball.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "Object/Instance.h"

namespace ZK_UNITY_ID {

using enemykit::Armed;
using enemykit::Ref;

struct Member {
    const char* name;  // the level's name
    char letter;
    int object, walk, attack, shell, jump;
    int firstCast, castPeriod;
    int firstHop;  // -1: never hops
    double hop;    // the hop's vspeed at the hit points the table gives
    int hopPoints; // hitpoints while hopping (a rising hop goes up at -7 on the last one)
    int hopPeriod;
    double leap;
    bool bounce, thud;
    int shot;
};

const Member kMembers[] = {
    {"TRIMBO KRENNO", 't', R::obj_trimbo, R::spr_trimbo, R::spr_trimbo_attack, R::spr_trimbo_shell, R::spr_trimbo_jump,
     100, 200, 75, -4, 3, 150, -6, false, false, R::obj_magiccircle},
    {"HAVREL KRENNO", 'h', R::obj_havrel, R::spr_havrel, R::spr_havrel_attack, R::spr_havrel_shell, R::spr_havrel_jump,
     100, 200, 15, -7, 1, 30, -6, false, true, R::obj_magiccircle},
    {"LISQUET KRENNO", 'l', R::obj_lisquet, R::spr_lisquet, R::spr_lisquet_attack, R::spr_lisquet_shell,
     R::spr_lisquet_jump, 5, 200, 15, -4, 3, 60, -6, false, false, R::obj_magicring},
    {"NOZEK KRENNO", 'n', R::obj_nozek, R::spr_nozek, R::spr_nozek_attack, R::spr_nozek_shell, R::spr_nozek_jump, 5, 100,
     75, -7, 1, 30, -6, false, false, R::obj_magiccircle},
    {"GALK KRENNO", 'g', R::obj_galk, R::spr_galk, R::spr_galk_attack, R::spr_galk_shell, R::spr_galk_jump, 100, 200, 75,
     -3, 3, 60, -3, true, true, R::obj_magiccircle},
    {"WOBRIN KRENNO", 'w', R::obj_wobrin, R::spr_wobrin, R::spr_wobrin_attack, R::spr_trimbo_shell, R::spr_trimbo_jump,
     5, 200, -1, 0, 3, 0, -6, false, false, R::obj_magicball},
    {"AMBRISK VON KRENNO", 'a', R::obj_ambrisk, R::spr_ambrisk, R::spr_ambrisk_attack, R::spr_trimbo_shell,
     R::spr_trimbo_jump, 5, 80, 15, -3, 3, 60, -3, true, true, R::obj_magiccircle},
};

constexpr int kCastSteps = 27;  // 8 frames at 0.3 a step

// The boss's letter stands it on the floor when written on the row above it, like the player.
std::map<char, gamerig::Cell> Letters() {
    std::map<char, gamerig::Cell> cells;
    for (const Member& m : kMembers) cells[m.letter] = {m.name, "", "", "", 1};
    return cells;
}

// `width` cells, a floor on row 12 (top y 192), the boss on row 10 in column `boss`, the player
// standing in column `playerAt` (where the level starts it when negative), and ground blocks in
// `walls` (rows 9 to 11).
std::vector<std::string> Section(char boss, int column, int playerAt, int width = 48, std::vector<int> walls = {}) {
    std::vector<std::string> rows = enemykit::Flat(width);
    rows[11][column] = boss;
    if (playerAt >= 0) rows[11][playerAt] = 'P';
    for (int w : walls) rows[9][w] = rows[10][w] = rows[11][w] = '#';
    return rows;
}

// The player standing on a ledge high over column `column`, out of every boss's reach.
std::vector<std::string> Perched(std::vector<std::string> rows, int column) {
    rows[3][column - 1] = rows[3][column] = rows[3][column + 1] = '#';
    rows[2][column] = 'P';
    return rows;
}

class CastersTest : public enemykit::SectionTest {
protected:
    // Builds the section; the boss, `built` the step of the build.
    CInstance* Build(const std::vector<std::string>& rows, int object) {
        rig.Seed(7);
        EXPECT_NE(SectionTest::Build(rows, Letters()), nullptr);
        built = rig.StepNumber();
        const std::vector<CInstance*> all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // Runs steps up to and including `step`.
    void StepTo(int step) {
        while (rig.StepNumber() < step) rig.Step();
    }
    // Puts the player right above the boss, falling, and performs their contact: a stomp.
    void Stomp(CInstance* boss) {
        rig.Set(player, "x", boss->x);
        rig.Set(player, "y", rig.Num(boss, "bbox_top") - 40);
        rig.Set(player, "vspeed", 2);
        rig.Set(player, "stompstyle", 0);
        rig.Set(player, "invincible", 0);
        enemykit::PerformCollision(boss, player);
    }
    // The sounds of that name played since step `from` (exclusive).
    int Played(const std::string& sound, int from) const {
        int n = 0;
        for (const std::string& l : rig.Log())
            if (std::stoi(l) > from && l.find("play " + sound) != std::string::npos) ++n;
        return n;
    }
    int built = 0;
};

// One life of each member from the build: asleep and untouched out of view, awake in the first step
// the view reaches it, the chase to full speed, the first hop (never during a cast: a hop due then
// waits a period), the thud of its landing for the three heavy members, the first cast and its shot
// 27 steps later where the member makes it.
TEST_F(CastersTest, EachMemberWakesChasesHopsAndCasts) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        CInstance* boss = Build(Section(m.letter, 30, 4), m.object);
        ASSERT_NE(boss, nullptr);
        const double y0 = m.object == R::obj_wobrin ? 142 : 160;
        EXPECT_EQ(boss->x, 480);
        EXPECT_EQ(boss->y, y0);
        EXPECT_EQ(rig.Num(boss, "bbox_bottom"), y0 + 31);
        enemykit::PlaceView(rig, 0, 0);
        StepTo(built + 20);
        EXPECT_EQ(boss->x, 480) << "asleep out of view";
        EXPECT_EQ(boss->y, y0);
        EXPECT_EQ(rig.Num(boss, "hardness"), 99);
        EXPECT_EQ(rig.Num(boss, "stomp"), 5);
        EXPECT_EQ(rig.Num(boss, "alarm", 10), 1) << "checks every step";
        EXPECT_EQ(rig.Num(boss, "alarm", 1), -1);
        rig.Set(boss, "hitpoints", m.hopPoints);

        enemykit::PlaceView(rig, 120, 0);
        rig.Step();
        const int wake = rig.StepNumber();
        EXPECT_EQ(rig.Num(boss, "hardness"), 2);
        EXPECT_EQ(rig.Num(boss, "stomp"), 5);
        EXPECT_EQ(rig.Num(boss, "ready"), 0);
        EXPECT_EQ(boss->sprite_index, m.walk);
        EXPECT_EQ(rig.Num(boss, "alarm", 1), m.firstCast);
        EXPECT_EQ(rig.Num(boss, "alarm", 2), m.firstHop < 0 ? -1 : m.firstHop);
        EXPECT_NEAR(rig.Num(boss, "hspeed"), -0.05, 1e-6) << "the chase's first pull";
        EXPECT_EQ(rig.Num(boss, "direct"), -1);

        // From here one run to the member's last event, checking each step that matters: full speed
        // after 30 steps of chase (before any shot could push it), the hop, the cast, the shot and
        // the circles' copies.
        const int cast = enemykit::AlarmStep(wake, m.firstCast, Armed::Later);
        const int shotStep = cast + kCastSteps;
        int hop = m.firstHop < 0 ? -1 : enemykit::AlarmStep(wake, m.firstHop, Armed::Later);
        if (hop >= cast && hop < shotStep) hop += m.hopPeriod;
        const int last = std::max(shotStep + 7, hop + 2 * static_cast<int>(-m.hop / 0.25) + 4);
        double hopY = 0, x = 0, y = 0, direct = 0, aim = 0;
        int mark = 0;
        size_t sounds = 0;
        CInstance* shot = nullptr;
        const double dx = m.shot == R::obj_magiccircle ? -4 : -8;
        const char* shotName = m.shot == R::obj_magiccircle ? "obj_magiccircle" : m.shot == R::obj_magicring ? "obj_magicring" : "obj_magicball";
        while (rig.StepNumber() < last) {
            const int s = rig.StepNumber() + 1;
            if (s == hop) {
                EXPECT_EQ(rig.Num(boss, "gravity"), 0);
                hopY = boss->y;
            }
            if (s == shotStep) {
                EXPECT_EQ(boss->sprite_index, m.attack) << "casting until the sprite wraps";
                x = boss->x, y = boss->y, direct = rig.Num(boss, "direct");
                mark = enemykit::Mark(rig);
                sounds = rig.Log().size();
            }
            rig.Step();
            if (s == wake + 29) {
                EXPECT_NEAR(rig.Num(boss, "hspeed"), -1.5, 1e-6);
            }
            if (s == wake + 30) {
                EXPECT_EQ(rig.Num(boss, "hspeed"), -1.5);
            }
            if (s == hop) {
                EXPECT_EQ(rig.Num(boss, "vspeed"), m.hop + 0.25) << "up from the ground, gravity added";
                EXPECT_EQ(boss->y, hopY - 1 + m.hop + 0.25);
                EXPECT_EQ(rig.Num(boss, "image_index"), 1);
                EXPECT_EQ(rig.Num(boss, "alarm", 2), m.hopPeriod);
            }
            if (s == cast) {
                EXPECT_EQ(boss->sprite_index, m.attack);
                EXPECT_EQ(rig.Num(boss, "image_speed"), static_cast<float>(0.3));
                EXPECT_EQ(rig.Num(boss, "alarm", 1), m.castPeriod);
            }
            if (s == shotStep) {
                EXPECT_EQ(boss->sprite_index, m.walk);
                const std::vector<std::string> played = rig.PlayedSince(sounds);
                EXPECT_EQ(std::count(played.begin(), played.end(), "snd_magic"), 1);
                const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
                ASSERT_EQ(made.size(), 1u);
                EXPECT_EQ(made[0].object, shotName);
                shot = made[0].instance;
                EXPECT_EQ(rig.Num(shot, "xstart"), x + dx + 10 * direct);
                EXPECT_EQ(rig.Num(shot, "ystart"), y);
                if (m.shot == R::obj_magiccircle) {
                    // Aimed at the player; its copies follow on its line 3 and 6 steps later.
                    EXPECT_EQ(rig.Num(shot, "alarm", 0), 3);
                    aim = kit::Call(B::point_direction, shot, shot, x + dx + 10 * direct, y, player->x, player->y).Real();
                    EXPECT_NEAR(rig.Num(shot, "direction"), aim, 1e-4);
                } else {
                    EXPECT_EQ(rig.Num(shot, "hspeed"), 2 * direct);
                }
            }
            if (m.shot == R::obj_magiccircle && (s == shotStep + 2 || s == shotStep + 3 || s == shotStep + 6)) {
                const std::vector<CInstance*> circles = rig.Instances(R::obj_magiccircle);
                EXPECT_EQ(circles.size(), s == shotStep + 2 ? 1u : s == shotStep + 3 ? 2u : 3u) << s - shotStep;
                for (CInstance* c : circles) {
                    EXPECT_EQ(rig.Num(c, "xstart"), x + dx + 10 * direct);
                    EXPECT_NEAR(rig.Num(c, "direction"), aim, 1e-4);
                }
            }
            if (m.object == R::obj_wobrin && s == shotStep + 1) {
                EXPECT_GT(rig.Num(boss, "hspeed"), 0) << "the fresh ball, an enemy, pushed it away";
            }
        }
        if (m.thud) {
            EXPECT_GE(Played("snd_krumpf", wake), 1) << "a landing in view thuds";
        } else {
            EXPECT_EQ(Played("snd_krumpf", wake), 0);
        }
    }
}

// Every role's sprite, negative origins included, keeps the box's bottom row at y + 31 (the box
// follows the sprite): walking from y, the big attack from y - 4, the shell from y + 16, the jump
// from y + 12.
TEST_F(CastersTest, EveryPoseStandsOnTheSameFeet) {
    ASSERT_NE(Build(Section('t', 30, 4), R::obj_trimbo), nullptr);
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        CInstance* boss = rig.Create(m.object, 200, 100);
        ASSERT_NE(boss, nullptr);
        const bool big = m.object == R::obj_havrel || m.object == R::obj_galk || m.object == R::obj_ambrisk;
        const struct {
            int sprite;
            double top, left, right;
        } poses[] = {{m.walk, 0, big ? -24.0 : -16.0, big ? 23.0 : 15.0},
                     {m.attack, big ? -4.0 : 0.0, -16, big ? 23.0 : 19.0},
                     {m.shell, 16, -11, 10},
                     {m.jump, 12, -8, 7}};
        for (const auto& p : poses) {
            rig.Set(boss, "sprite_index", p.sprite);
            const double y = boss->y;
            EXPECT_EQ(rig.Num(boss, "bbox_bottom"), y + 31) << p.sprite;
            EXPECT_EQ(rig.Num(boss, "bbox_top"), y + p.top) << p.sprite;
            EXPECT_EQ(rig.Num(boss, "bbox_left"), 200 + p.left) << p.sprite;
            EXPECT_EQ(rig.Num(boss, "bbox_right"), 200 + p.right) << p.sprite;
        }
        kit::Call(B::instance_destroy, boss, boss);
    }
}

// Asleep, the boss is hard but stompable: a stomp costs it a hit point and hurts it.
TEST_F(CastersTest, AsleepItIsStompable) {
    CInstance* boss = Build(Section('t', 30, 4), R::obj_trimbo);
    ASSERT_NE(boss, nullptr);
    enemykit::PlaceView(rig, 0, 0);
    rig.Step(5);
    ASSERT_EQ(rig.Num(boss, "hardness"), 99);
    Stomp(boss);
    EXPECT_EQ(rig.Num(boss, "hitpoints"), 2);
    EXPECT_EQ(rig.Num(boss, "ready"), 1);
    EXPECT_EQ(boss->sprite_index, R::spr_trimbo_shell);
}

// A hit while awake: 60 steps in the shell, hard and not stompable; the leap toward the player at
// 1.5; then sliding in the shell (trimbo) or bouncing (galk) until it wakes 99 steps after the leap.
// Stomps in all that time do nothing. The third hit leaves the upright body.
TEST_F(CastersTest, HurtLeapRecoverAndFall) {
    struct Row {
        char letter;
        int object, shell, jump;
        double leap;
        bool bounce;
    };
    const Row rows[] = {{'t', R::obj_trimbo, R::spr_trimbo_shell, R::spr_trimbo_jump, -6, false},
                        {'g', R::obj_galk, R::spr_galk_shell, R::spr_galk_jump, -3, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.letter);
        // The player stands right of the boss, out of its reach.
        CInstance* boss = Build(Perched(Section(row.letter, 12, -1), 40), row.object);
        ASSERT_NE(boss, nullptr);
        enemykit::PlaceView(rig, 0, 0);
        rig.Step(10);
        ASSERT_EQ(rig.Num(boss, "hardness"), 2);
        for (int hit = 1; hit <= 2; ++hit) {
            SCOPED_TRACE(hit);
            const double px = player->x, py = player->y;
            Stomp(boss);
            const int h = rig.StepNumber();
            EXPECT_EQ(rig.Num(boss, "hitpoints"), 3 - hit);
            EXPECT_EQ(rig.Num(boss, "ready"), 1);
            EXPECT_EQ(rig.Num(boss, "hardness"), 99);
            EXPECT_EQ(rig.Num(boss, "stomp"), 2);
            EXPECT_EQ(rig.Num(boss, "hspeed"), 0);
            EXPECT_EQ(boss->sprite_index, row.shell);
            EXPECT_EQ(rig.Num(boss, "image_speed"), static_cast<float>(0.15));
            EXPECT_EQ(rig.Num(boss, "bbox_bottom"), boss->y + 31);
            rig.Set(player, "x", px);
            rig.Set(player, "y", py);
            rig.Set(player, "vspeed", 0);
            const double x = boss->x;
            StepTo(h + 30);
            Stomp(boss);
            EXPECT_EQ(rig.Num(boss, "hitpoints"), 3 - hit) << "immune in the shell";
            rig.Set(player, "x", px);
            rig.Set(player, "y", py);
            rig.Set(player, "vspeed", 0);
            StepTo(h + 59);
            EXPECT_EQ(boss->x, x) << "still in the shell";
            EXPECT_EQ(boss->sprite_index, row.shell);
            rig.Step();
            EXPECT_EQ(boss->sprite_index, row.jump);
            EXPECT_EQ(rig.Num(boss, "hspeed"), player->x >= boss->x ? 1.5 : -1.5) << "toward the player";
            EXPECT_EQ(rig.Num(boss, "vspeed"), row.leap + 0.25);
            EXPECT_EQ(rig.Num(boss, "alarm", 10), 99);
            bool bounced = false;
            while (rig.StepNumber() < h + 158) {
                rig.Step();
                if (rig.Num(boss, "gravity") == 0 && !row.bounce) {
                    EXPECT_EQ(boss->sprite_index, row.shell);
                }
                if (row.bounce && rig.StepNumber() > h + 62 && rig.Num(boss, "vspeed") == -2.75) bounced = true;
                ASSERT_EQ(rig.Num(boss, "hardness"), 99) << rig.StepNumber() - h;
            }
            if (row.bounce) {
                EXPECT_TRUE(bounced) << "bounces on landing";
            }
            Stomp(boss);
            EXPECT_EQ(rig.Num(boss, "hitpoints"), 3 - hit) << "immune while recovering";
            rig.Set(player, "x", px);
            rig.Set(player, "y", py);
            rig.Set(player, "vspeed", 0);
            rig.Step();
            EXPECT_EQ(rig.Num(boss, "hardness"), 2) << "awake again 99 steps after the leap";
            EXPECT_EQ(rig.Num(boss, "ready"), 0);
            rig.Step(30);
        }
        const Ref ref(boss);
        const double direct = rig.Num(boss, "direct");
        const double bx = std::round(boss->x), by = std::round(boss->y);
        const int mark = enemykit::Mark(rig);
        Stomp(boss);
        EXPECT_FALSE(Alive(ref));
        const std::vector<enemykit::Made> bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0].x, bx);
        EXPECT_EQ(bodies[0].y, by);
        EXPECT_EQ(bodies[0].sprite, row.jump);
        EXPECT_EQ(bodies[0].xscale, direct);
        EXPECT_EQ(bodies[0].yscale, 1) << "upright";
        EXPECT_EQ(rig.Num(bodies[0].instance, "image_speed"), static_cast<float>(0.15));
    }
}

// A hit during the cast swaps the attack sprite away, and with it the shot.
TEST_F(CastersTest, AHitDuringTheCastCancelsTheShot) {
    CInstance* boss = Build(Section('n', 30, 4), R::obj_nozek);
    ASSERT_NE(boss, nullptr);
    enemykit::PlaceView(rig, 120, 0);
    rig.Step(2 + 5 + 10);
    ASSERT_EQ(boss->sprite_index, R::spr_nozek_attack);
    const double px = player->x, py = player->y;
    Stomp(boss);
    rig.Set(player, "x", px);
    rig.Set(player, "y", py);
    rig.Set(player, "vspeed", 0);
    const int mark = enemykit::Mark(rig);
    rig.Step(40);
    EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_magiccircle").empty());
    EXPECT_EQ(Played("snd_magic", built), 0);
}

// The star's way: its hit points gone, the hit defeats it at once, whatever its state.
TEST_F(CastersTest, AHitAtNoHitPointsDefeatsAtOnce) {
    CInstance* boss = Build(Section('h', 30, 4), R::obj_havrel);
    ASSERT_NE(boss, nullptr);
    enemykit::PlaceView(rig, 120, 0);
    rig.Step(10);
    const Ref ref(boss);
    const int mark = enemykit::Mark(rig);
    rig.Set(boss, "hitpoints", 0);
    enemykit::PerformUser(boss, player, 0);
    EXPECT_FALSE(Alive(ref));
    const std::vector<enemykit::Made> bodies = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].sprite, R::spr_havrel_jump);
}

// Walls turn it at full speed and the chase brings it back, facing the player all along; a ledge
// does not turn it: it walks off and falls.
TEST_F(CastersTest, WallsTurnItLedgesDoNot) {
    {
        // A wall between the boss and the player.
        CInstance* boss = Build(Section('t', 20, 4, 48, {17}), R::obj_trimbo);
        ASSERT_NE(boss, nullptr);
        enemykit::PlaceView(rig, 0, 0);
        enemykit::Trace trace{{boss}, {"x", "hspeed", "direct"}};
        bool turned = false;
        for (int i = 0; i < 60 && !turned; ++i) {
            trace.Step(rig);
            if (rig.Num(boss, "hspeed") > 0) {
                turned = true;
                EXPECT_EQ(rig.Num(boss, "hspeed"), static_cast<float>(1.45)) << "turned at 1.5, then one pull back\n" << trace.Table();
                EXPECT_EQ(rig.Num(boss, "direct"), -1) << "still facing the player" << trace.Table();
            }
        }
        EXPECT_TRUE(turned) << trace.Table();
    }
    {
        // A pit between them.
        std::vector<std::string> rows = Section('t', 20, 4);
        for (int c = 12; c < 16; ++c) rows[12][c] = '.';
        CInstance* boss = Build(rows, R::obj_trimbo);
        ASSERT_NE(boss, nullptr);
        enemykit::PlaceView(rig, 0, 0);
        const Ref ref(boss);
        for (int i = 0; i < 90 && Alive(ref); ++i) {
            rig.Step();
            if (Alive(ref)) {
                ASSERT_LE(rig.Num(boss, "hspeed"), 0) << "never turned at the ledge";
            }
        }
        EXPECT_TRUE(!Alive(ref) || boss->y > 200) << "fell into the pit";
    }
}

// The heavy members' landings thud only where they can be seen: awake and hopping out of view,
// they land in silence and do not cast; back in view, the next landing thuds.
TEST_F(CastersTest, TheThudIsHeardOnlyInView) {
    CInstance* boss = Build(Perched(Section('h', 20, -1), 4), R::obj_havrel);
    ASSERT_NE(boss, nullptr);
    enemykit::PlaceView(rig, 120, 0);
    rig.Step(2);
    ASSERT_EQ(rig.Num(boss, "hardness"), 2);
    enemykit::PlaceView(rig, 900, 0);
    const int away = rig.StepNumber();
    rig.Step(150);
    EXPECT_EQ(Played("snd_krumpf", away), 0);
    EXPECT_EQ(Played("snd_magic", away), 0) << "out of view it does not cast";
    EXPECT_GT(rig.Num(boss, "alarm", 1), 0) << "but keeps trying";
    const int back = rig.StepNumber();
    enemykit::PlaceView(rig, std::max(0.0, double{boss->x} - 192), 0);
    rig.Step(100);
    EXPECT_GE(Played("snd_krumpf", back), 1);
}

// With no player: awake, it keeps still; out of the shell it leaps left.
TEST_F(CastersTest, WithoutAPlayerItLeapsLeft) {
    CInstance* boss = Build(Section('t', 12, -1), R::obj_trimbo);
    ASSERT_NE(boss, nullptr);
    for (CInstance* p : rig.Instances(R::obj_vorlo)) kit::Call(B::instance_destroy, p, p);
    enemykit::PlaceView(rig, 0, 0);
    rig.Step(10);
    EXPECT_EQ(rig.Num(boss, "hardness"), 2);
    EXPECT_EQ(rig.Num(boss, "hspeed"), 0);
    enemykit::PerformUser(boss, boss, 7);
    rig.Step(60);
    EXPECT_EQ(boss->sprite_index, R::spr_trimbo_jump);
    EXPECT_EQ(rig.Num(boss, "hspeed"), -1.5);
}

// Wobrin's ball stays under it, 6 px behind while awake, carrying the top it stands on; the defeat
// takes the ball with a puff, unless the boss is well above it.
TEST_F(CastersTest, WobrinsBallFollowsAndGoesWithIt) {
    for (bool above : {false, true}) {
        SCOPED_TRACE(above ? "well above its ball" : "on its ball");
        CInstance* boss = Build(Section('w', 30, 4), R::obj_wobrin);
        ASSERT_NE(boss, nullptr);
        const std::vector<CInstance*> balls = rig.Instances(R::obj_wobrinball);
        ASSERT_EQ(balls.size(), 1u);
        CInstance* ball = balls[0];
        EXPECT_EQ(ball->x, 472);
        EXPECT_EQ(ball->y, 174);
        enemykit::PlaceView(rig, 120, 0);
        rig.Step(20);
        ASSERT_EQ(rig.Num(boss, "hardness"), 2);
        EXPECT_EQ(rig.Num(boss, "gravity"), 0) << "stands on the ball's top";
        EXPECT_EQ(ball->x, boss->x - 8 + 6);
        EXPECT_EQ(boss->y, 142);
        const Ref ballRef(ball);
        const double bx = ball->x, by = ball->y;
        const int mark = enemykit::Mark(rig);
        rig.Set(boss, "hitpoints", 1);
        if (above) rig.Set(boss, "y", boss->y - 9);
        enemykit::PerformUser(boss, player, 0);
        const std::vector<enemykit::Made> smoke = enemykit::Of(enemykit::Inventory(rig, mark), "obj_smoke");
        if (above) {
            EXPECT_TRUE(Alive(ballRef));
            EXPECT_TRUE(smoke.empty());
        } else {
            EXPECT_FALSE(Alive(ballRef));
            ASSERT_EQ(smoke.size(), 1u);
            EXPECT_EQ(smoke[0].x, bx);
            EXPECT_EQ(smoke[0].y, by);
        }
    }
}

// The whole road: a level with one caster, its END BOSS item and the player. Three real stomps in
// the frame beat it; the item shows itself in the step after the one the boss is destroyed in.
// The view follows the boss (as the camera does the player) and keeps the item in sight.
TEST_F(CastersTest, TheItemFollowsTheBeatenBoss) {
    std::vector<std::string> rows = Perched(Section('l', 12, -1), 40);
    rows[10][30] = 'X';
    CInstance* boss = Build(rows, R::obj_lisquet);
    ASSERT_NE(boss, nullptr);
    const std::vector<CInstance*> items = rig.Instances(R::obj_endboss);
    ASSERT_EQ(items.size(), 1u);
    CInstance* item = items[0];
    enemykit::PlaceView(rig, 0, 0);
    const double px = player->x, py = player->y;
    const Ref ref(boss);
    rig.Step(10);
    for (int hit = 1; hit <= 3; ++hit) {
        SCOPED_TRACE(hit);
        // Awake again before each stomp, the view kept on the boss and the item.
        for (int i = 0; i < 200 && rig.Num(boss, "hardness") != 2; ++i) {
            enemykit::PlaceView(rig, std::clamp(double{boss->x} - 192, 0.0, double{item->x} - 16), 0);
            rig.Step();
        }
        ASSERT_EQ(rig.Num(boss, "hardness"), 2);
        ASSERT_EQ(rig.Num(boss, "hitpoints"), 4 - hit);
        rig.Set(player, "x", boss->x + rig.Num(boss, "hspeed"));
        rig.Set(player, "y", rig.Num(boss, "bbox_top") - 34);
        rig.Set(player, "vspeed", 3);
        rig.Step();
        const int stomped = rig.StepNumber();
        rig.Set(player, "x", px);
        rig.Set(player, "y", py);
        rig.Set(player, "vspeed", 0);
        EXPECT_FALSE(item->visible);
        if (hit < 3) {
            EXPECT_EQ(rig.Num(boss, "hitpoints"), 3 - hit);
            continue;
        }
        EXPECT_FALSE(Alive(ref)) << "destroyed in step " << stomped;
        rig.Step();
        EXPECT_TRUE(item->visible) << "shown in the next step";
    }
}

}  // namespace
