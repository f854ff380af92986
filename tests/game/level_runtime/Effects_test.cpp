// The effects objects leave behind: puffs that play once, the spin-kill burst, air bubbles, the
// blast of a bomb and the goal flag.
#include <cmath>
#include <sstream>

#include "level_runtime/ParentsTest.h"

namespace parentstest {
namespace ZK_UNITY_ID {

class EffectsTest : public ParentsTest {
protected:
    void SetUp() override {
        ParentsTest::SetUp();
        Flat(24, true);
        player = Player();
        ASSERT_NE(player, nullptr);
    }
    // Steps until `i` is gone (at most `limit`); the step it went in, or -1.
    int StepsToEnd(CInstance* i, int object, int limit = 200) {
        for (int n = 1; n <= limit; ++n) {
            rig.Step();
            if (!Alive(i, object)) return n;
        }
        return -1;
    }
    // draw_sprite calls of the last step made by `object`, as "sprite frame x y".
    std::vector<std::string> DrawsOf(const std::string& object, int step) const {
        std::vector<std::string> out;
        const std::string stamp = std::to_string(step) + ": call draw_sprite(";
        for (const std::string& l : rig.Log()) {
            if (l.rfind(stamp, 0) != 0 || l.find(") " + object) == std::string::npos) continue;
            std::string args = l.substr(stamp.size(), l.find(')') - stamp.size());
            for (char& c : args) if (c == ',') c = ' ';
            std::istringstream in(args);
            std::string a, b, c2, d, out1;
            in >> a >> b >> c2 >> d;
            out.push_back(a + " " + b + " " + c2 + " " + d);
        }
        return out;
    }

    CInstance* player = nullptr;
};

// Each puff ends with the last image of the sprite it shows: the updates until then follow the
// float32 image counter (9 images at 0.3, 6 at 0.2, ...), counted from the step after creation.
TEST_F(EffectsTest, EachPuffEndsAfterItsSpritesImagesAtItsSpeed) {
    struct Case {
        int object;
        int sprite;   // -1: its own
        int steps;
    };
    const Case cases[] = {{R::obj_smoke, -1, 30},       {R::obj_spinsmoke, -1, 30}, {R::obj_statuesmoke, -1, 31},
                          {R::obj_spinthump, -1, 7},    {R::obj_sparkletrail, -1, 36},
                          {R::obj_smoke, R::spr_splash, 24}};
    for (const Case& c : cases) {
        CInstance* puff = Make(c.object, 200, 64);
        if (c.sprite >= 0) Set(puff, "sprite_index", c.sprite);
        EXPECT_EQ(StepsToEnd(puff, c.object), c.steps) << "object " << c.object << " sprite " << c.sprite;
        Silence();
    }
}

// The player's splash: made, then given another sprite, depth and hspeed inside a with.
TEST_F(EffectsTest, ASmokeKeepsTheSpriteDepthAndSpeedItsCreatorGivesIt) {
    CInstance* splash = Make(R::obj_smoke, 200, 64);
    SetAll(splash, {{"sprite_index", R::spr_splash}, {"depth", -6}, {"hspeed", 1.5}});
    std::vector<double> frames;
    for (int n = 0; n < 23; ++n) {
        rig.Step();
        ASSERT_TRUE(Alive(splash, R::obj_smoke)) << n;
        frames.push_back(std::floor(rig.Num(splash, "image_index")));
        EXPECT_EQ(rig.Num(splash, "depth"), -6);
        EXPECT_EQ(rig.Num(splash, "sprite_index"), R::spr_splash);
    }
    EXPECT_DOUBLE_EQ(rig.Num(splash, "x"), 200 + 23 * 1.5);
    EXPECT_EQ(frames.back(), 6) << "all seven splash images are shown";
    rig.Step();
    EXPECT_FALSE(Alive(splash, R::obj_smoke));
}

// Stars fly out diagonally from the puff's middle, 2 sideways and 1 up or down a step, and stop in
// the burst's 16th step; the puff is drawn over them every step.
TEST_F(EffectsTest, TheSpinBurstPlaysItsSoundAndDrawsFourStarsUntilItsSixteenthStep) {
    rig.LogCalls({"draw_sprite"});
    Silence();
    const size_t mark = rig.Log().size();
    CInstance* burst = Make(R::obj_spinsmoke, 200, 100);
    EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_spinstomp"});
    const std::string star = std::to_string(R::spr_spinstar) + " 0 ", puff = std::to_string(R::spr_smoke) + " ";
    for (int k = 1; k <= 20; ++k) {
        rig.Step();
        ASSERT_TRUE(Alive(burst, R::obj_spinsmoke));
        const std::vector<std::string> draws = DrawsOf("obj_spinsmoke", rig.StepNumber());
        auto at = [](double x, double y) {
            std::ostringstream s;
            s << x << " " << y;
            return s.str();
        };
        std::vector<std::string> want;
        if (k < 16)
            for (auto [sx, sy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
                want.push_back(star + at(208 + sx * 2 * k, 108 + sy * k));
        ASSERT_EQ(draws.size(), want.size() + 1) << "step " << k;
        for (size_t d = 0; d < want.size(); ++d) EXPECT_EQ(draws[d], want[d]) << "step " << k;
        EXPECT_EQ(draws.back().rfind(puff, 0), 0u) << "the puff comes last: " << draws.back();
        EXPECT_NE(draws.back().find(" 200 100"), std::string::npos) << draws.back();
    }
}

TEST_F(EffectsTest, OnlyTheFireShoeThrowsTwoFireballsFromTheSpinBurst) {
    struct Case {
        double pallik, ycolor;
        bool throws;
    };
    const Case cases[] = {{2, 1, true}, {2, 0, false}, {2, 2, false}, {1, 1, false}, {0, 1, false}};
    for (const Case& c : cases) {
        SetGlobal(V::pallik, c.pallik);
        SetGlobal(V::ycolor, c.ycolor);
        const size_t before = Count(R::obj_fireball);
        Make(R::obj_spinsmoke, 200, 100);
        std::vector<std::vector<double>> balls;
        const std::vector<CInstance*> all = rig.Instances(R::obj_fireball);
        for (size_t k = before; k < all.size(); ++k) balls.push_back({rig.Num(all[k], "x"), rig.Num(all[k], "y"), rig.Num(all[k], "hspeed")});
        std::sort(balls.begin(), balls.end(), [](auto& a, auto& b) { return a[2] > b[2]; });
        if (c.throws)
            EXPECT_EQ(balls, (std::vector<std::vector<double>>{{208, 100, 3}, {208, 100, -3}}));
        else
            EXPECT_TRUE(balls.empty()) << "pallik " << c.pallik << " ycolor " << c.ycolor;
        Silence();
    }
    SetGlobal(V::pallik, 0);
}

// ---- Bubbles ----

class BubbleTest : public EffectsTest {
protected:
    // Water over columns 10..13 (x 160..223) from y `top` down to the floor at 192.
    void Water(double top) {
        for (double y = top; y < 192; y += 16)
            for (double x = 160; x < 224; x += 16) Make(R::obj_swim, x, y);
    }
};

TEST_F(BubbleTest, ABubbleOutOfWaterOrInASolidIsGoneAfterItsFirstStep) {
    Water(96);
    Make(R::obj_solid, 192, 128);
    const std::pair<double, double> where[] = {{300, 150}, {194, 130}, {100, 176}};
    for (auto [x, y] : where) {
        CInstance* bubble = Make(R::obj_bubble, x, y);
        EXPECT_FLOAT_EQ(rig.Num(bubble, "image_alpha"), 0.8f);
        rig.Step();
        EXPECT_FALSE(Alive(bubble, R::obj_bubble)) << x << ", " << y;
    }
    CInstance* wet = Make(R::obj_bubble, 170, 176);
    rig.Step();
    EXPECT_TRUE(Alive(wet, R::obj_bubble)) << "in open water";
}

// It rises one pixel of its wavy path a step, swaying within 8 px each side, until its box leaves
// the water's top (y 96) or meets a ceiling.
TEST_F(BubbleTest, ABubbleRisesAlongItsPathToTheWaterTopOrTheFirstCeiling) {
    Water(96);
    Make(R::obj_solid, 192, 112);   // a ceiling over the two right-hand columns only
    Make(R::obj_solid, 208, 112);
    for (auto [x0, stopY] : {std::pair{176.0, 96.0}, {200.0, 128.0}}) {
        CInstance* bubble = Make(R::obj_bubble, x0, 176);
        double px = rig.Num(bubble, "x"), py = rig.Num(bubble, "y"), minX = px, maxX = px;
        int steps = 0;
        while (Alive(bubble, R::obj_bubble) && steps < 400) {
            rig.Step();
            ++steps;
            if (!Alive(bubble, R::obj_bubble)) break;
            const double x = rig.Num(bubble, "x"), y = rig.Num(bubble, "y");
            // One pixel of path a step; on the bends the step's chord is a little shorter.
            EXPECT_GT(std::hypot(x - px, y - py), 0.8) << "step " << steps;
            EXPECT_LE(std::hypot(x - px, y - py), 1.0 + 1e-4) << "step " << steps;
            EXPECT_LE(y, py + 1e-9);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            px = x;
            py = y;
        }
        ASSERT_FALSE(Alive(bubble, R::obj_bubble)) << "still rising after 400 steps";
        // Its step looks where the last step's move left it: it goes the step after its 4 px box
        // came clear of the water or touched the ceiling's underside.
        if (stopY == 96) {
            EXPECT_LT(py + 3, 96);
            EXPECT_GE(py + 3, 95);
        } else {
            EXPECT_LT(py, stopY);
            EXPECT_GE(py, stopY - 1.5);
        }
        EXPECT_GT(maxX - minX, 8) << "the sway";
        EXPECT_LE(maxX - minX, 16.5);
    }
}

// ---- The blast ----

class BlastTest : public EffectsTest {
protected:
    std::vector<std::string> Notes(size_t mark) const {
        std::vector<std::string> notes;
        for (const std::string& s : rig.PlayedSince(mark))
            if (s.rfind("snd_kick", 0) == 0) notes.push_back(s);
        return notes;
    }
};

// Three enemies in the blast's first step score one combo of its own; a fourth walking in later
// continues it; a boss is left alone.
TEST_F(BlastTest, ABlastScoresItsOwnComboOnEveryEnemyInsideItWhileItLasts) {
    Set(player, "hitpoint", 5);
    SetAll(player, {{"x", 380}});
    std::vector<CInstance*> enemies;
    for (double x : {96.0, 104.0, 112.0, 100.0}) enemies.push_back(Make(R::obj_test_enemy, x, 176));
    Set(enemies[3], "hardness", 99);
    rig.Step();
    Silence();
    const double score = rig.Num(player, "score");
    const size_t mark = rig.Log().size();
    CInstance* blast = Make(R::obj_explosion, 100, 170);
    EXPECT_EQ(rig.PlayedSince(mark), std::vector<std::string>{"snd_explode"});
    EXPECT_FLOAT_EQ(rig.Num(blast, "image_speed"), 0.3f);
    rig.Step();
    EXPECT_EQ(Notes(mark), (std::vector<std::string>{"snd_kick", "snd_kick2", "snd_kick3"}));
    EXPECT_EQ(rig.Num(player, "score"), score + 100 + 200 + 400);
    EXPECT_EQ(rig.Num(player, "hitpoint"), 5) << "the player's own combo is not the blast's";
    EXPECT_EQ(rig.Num(blast, "hitpoint"), 3);
    EXPECT_TRUE(Alive(enemies[3], R::obj_test_enemy)) << "hardness 99";
    rig.Step(5);
    const size_t later = rig.Log().size();
    Make(R::obj_test_enemy, 120, 176);
    rig.Step();
    EXPECT_EQ(Notes(later), std::vector<std::string>{"snd_kick4"});
    EXPECT_EQ(rig.Num(player, "score"), score + 100 + 200 + 400 + 800);
    EXPECT_TRUE(Alive(enemies[3], R::obj_test_enemy));
}

TEST_F(BlastTest, ABlastBumpsABlockOnceAndHurtsThePlayerInsideIt) {
    CInstance* block = Make(R::obj_test_block, 200, 128);
    rig.Step();
    SetAll(player, {{"x", 200}, {"invincible", 0}});
    const double health = rig.Num(player, "health");
    Silence();
    const size_t mark = rig.Log().size();
    CInstance* blast = Make(R::obj_explosion, 200, 160);
    rig.Step();
    EXPECT_EQ(CountLog("block bumped"), 1);
    EXPECT_EQ(rig.Num(block, "ready"), 1);
    const std::vector<std::string> played = rig.PlayedSince(mark);
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_bump"), 1);
    EXPECT_EQ(rig.Num(player, "health"), health - 1) << "the player's user event 0";
    rig.Step(3);
    EXPECT_EQ(CountLog("block bumped"), 1) << "a hopping block is not bumped again";
    EXPECT_TRUE(Alive(blast, R::obj_explosion));
}

// Far off screen it is silent but still acts, and either way it goes in its 30th step.
TEST_F(BlastTest, ABlastFarOutsideTheViewIsSilentStillActsAndLastsThirtySteps) {
    struct Case {
        double x;
        bool heard;
    };
    // The blast's box starts 24 px left of its x; the view is 384 wide at 0.
    const Case cases[] = {{100, true}, {384 + 24 + 16, true}, {384 + 24 + 17, false}, {700, false}};
    for (const Case& c : cases) {
        CInstance* enemy = Make(R::obj_test_enemy, c.x, 176);
        Silence();
        const size_t mark = rig.Log().size();
        CInstance* blast = Make(R::obj_explosion, c.x, 170);
        const std::vector<std::string> played = rig.PlayedSince(mark);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_explode"), c.heard ? 1 : 0) << c.x;
        EXPECT_EQ(StepsToEnd(blast, R::obj_explosion), 30) << c.x;
        EXPECT_FALSE(Alive(enemy, R::obj_test_enemy)) << c.x;
    }
}

// The blast changes its shape image by image: an enemy at a spot dies exactly while the image shown
// covers that spot. The probe is a 4 x 4 enemy standing on the floor; the blast is placed so the spot
// (in the blast's 64 x 64 frame, its middle at (32, 32)) falls on the probe.
TEST_F(BlastTest, AnEnemyDiesExactlyWhileTheImageShownCoversIt) {
    struct Case {
        const char* spot;
        int x, y;
        bool dies[4];
    };
    const Case cases[] = {
        {"the middle", 32, 32, {true, true, false, false}},
        {"on the ring, above the middle", 32, 10, {true, true, true, false}},
        {"near the top edge, past the fireball", 32, 4, {true, false, true, false}},
        {"in a corner, where a late puff drifts", 56, 8, {false, false, false, true}},
        {"a corner no image reaches", 2, 2, {false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int image = 0; image < 4; ++image) {
            const double blastX = 200, blastY = 214 - c.y;
            CInstance* probe = Make(R::obj_test_enemy, blastX - 24 + c.x - 2, 188);
            SetAll(probe, {{"image_xscale", 0.25}, {"image_yscale", 0.25}});
            rig.Step();
            ASSERT_TRUE(Alive(probe, R::obj_test_enemy)) << c.spot;
            CInstance* blast = Make(R::obj_explosion, blastX, blastY);
            SetAll(blast, {{"image_speed", 0}, {"image_index", image}});
            rig.Step();
            EXPECT_EQ(!Alive(probe, R::obj_test_enemy), c.dies[image]) << c.spot << ", image " << image;
            if (Alive(probe, R::obj_test_enemy)) {
                EXPECT_EQ(rig.Num(probe, "x"), blastX - 24 + c.x - 2) << "the probe stood still";
                Kill(probe);
            }
            Kill(blast);
            Silence();
        }
}

// ---- The goal flag ----

TEST_F(EffectsTest, TheFlagStopsExactlyAtItsPolesFootWhateverItsSpeed) {
    CInstance* pole = Make(R::obj_flagpole, 300, 16);
    // The pole's own issue gives it its 160-px sprite; here a tall mask stands in.
    SetAll(pole, {{"sprite_index", R::spr_square}, {"image_yscale", 10}});
    for (double speed : {1.5, 1.0, 4.0, 12.0}) {
        CInstance* flag = Make(R::obj_flag, 310, 33);
        EXPECT_FLOAT_EQ(rig.Num(flag, "image_speed"), 0.15f);
        rig.Step(3);
        EXPECT_EQ(rig.Num(flag, "y"), 33) << "still until the pole sets it sliding";
        Set(flag, "vspeed", speed);
        for (int n = 0; n < 200; ++n) {
            rig.Step();
            ASSERT_LE(rig.Num(flag, "y"), 16 + 144) << "speed " << speed << " step " << n;
        }
        EXPECT_EQ(rig.Num(flag, "y"), 160) << speed;
        EXPECT_EQ(rig.Num(flag, "vspeed"), 0) << speed;
        Kill(flag);
    }
}

}  // namespace
}  // namespace parentstest
