// Gray blocks: each kind against its own attack and against others, met in the step as the runner
// meets them; what a break leaves and what it sounds like.
#include <algorithm>
#include <cmath>
#include <functional>

#include "blocks/BlocksTest.h"

namespace blockstest {
namespace ZK_UNITY_ID {

class GrayBlocksTest : public BlocksTest {
protected:
    static constexpr double kFloorY = 176;   // a block standing on the floor

    // An attacker with a 16 × 16 mask, whatever its own record holds yet.
    CInstance* Attacker(int object, double x, double y) {
        CInstance* a = Make(object, x, y);
        Set(a, "sprite_index", R::spr_square);
        Set(a, "mask_index", R::spr_square);
        return a;
    }
    bool SolidAt(double x, double y) {
        return kit::Ne(kit::Call(B::collision_rectangle, ctrl, ctrl, x + 4, y + 4, x + 11, y + 11, R::obj_solid, 0, 0),
                       kit::kNoone);
    }
    void Clear() {
        for (int o : {R::obj_shard, R::obj_fireball, R::obj_iceball, R::obj_superball, R::obj_pyreball, R::obj_zenkfire,
                      R::obj_hammer, R::obj_zenkhammer, R::obj_boomerang_b, R::obj_boomerang, R::obj_spinner,
                      R::obj_explosion, R::obj_invincibility, R::obj_shell, R::obj_blockbumper, R::obj_lisquet})
            for (CInstance* i : rig.Instances(o)) Kill(i);
        SetGlobal(V::pallik, 0);
        SetGlobal(V::powerup, 1);
        Set(ctrl, "switchon", 0);
        Away();
        rig.Step();
    }
};

// One row per block and attacker: broken or whole, and the bump before the break where the kind
// has one. A break always leaves the four gray shards in their order and opens the cell.
TEST_F(GrayBlocksTest, EachKindBreaksOnlyForItsOwnAttack) {
    struct Case {
        const char* name;
        int block;
        bool onFloor;                       // at (kX, kFloorY) beside the floor, else at (kX, kY) in the air
        std::function<void(CInstance*)> arrange;
        bool breaks, bumpFirst;
    };
    auto at = [this](int object, double dx = 0, double dy = 0) {
        return [this, object, dx, dy](CInstance* b) { Attacker(object, rig.Num(b, "x") + dx, rig.Num(b, "y") + dy); };
    };
    auto playerAbove = [this](double pallik, double powerup, double vspeed, double gap = 2) {
        return [this, pallik, powerup, vspeed, gap](CInstance* b) {
            SetGlobal(V::pallik, pallik);
            SetGlobal(V::powerup, powerup);
            const double foot = rig.Num(player, "bbox_bottom") - rig.Num(player, "y");
            SetAll(player, {{"x", rig.Num(b, "x") + 8}, {"y", rig.Num(b, "y") - 1 - gap - foot}, {"state", 2}, {"vspeed", vspeed}});
        };
    };
    auto beside = [this](double gap, double switchon) {
        return [this, gap, switchon](CInstance* b) {
            Set(ctrl, "switchon", switchon);
            const double right = rig.Num(player, "bbox_right") - rig.Num(player, "x");
            SetAll(player, {{"x", rig.Num(b, "x") - 1 - gap - right}, {"y", 160}, {"state", 0}, {"vspeed", 0}, {"hspeed", 0}});
        };
    };
    auto shell = [this](double gap, double hspeed, bool bumper) {
        return [this, gap, hspeed, bumper](CInstance* b) {
            Set(Attacker(R::obj_shell, rig.Num(b, "x") + 16 + gap - hspeed, rig.Num(b, "y")), "hspeed", hspeed);
            if (bumper) Make(R::obj_blockbumper, rig.Num(b, "x"), rig.Num(b, "y"));
        };
    };
    auto lisquet = [this](double gap, double hspeed) {
        return [this, gap, hspeed](CInstance* b) {
            Set(Attacker(R::obj_lisquet, rig.Num(b, "x") - 16 - gap, rig.Num(b, "y")), "hspeed", hspeed);
        };
    };
    const Case cases[] = {
        // The fire shots burst (their bump) before the block breaks.
        {"flower block, fireball", R::obj_flowerblock, false, at(R::obj_fireball), true, true},
        {"flower block, ice ball", R::obj_flowerblock, false, at(R::obj_iceball, 8), true, true},
        {"flower block, super ball", R::obj_flowerblock, false, at(R::obj_superball), true, true},
        {"flower block, pyre ball", R::obj_flowerblock, false, at(R::obj_pyreball), true, false},
        {"flower block, enemy fire", R::obj_flowerblock, false, at(R::obj_zenkfire), true, true},
        {"flower block, hammer", R::obj_flowerblock, false, at(R::obj_hammer), false, false},
        {"hammer block, hammer", R::obj_hammerblock, false, at(R::obj_hammer), true, true},
        {"hammer block, enemy hammer", R::obj_hammerblock, false, at(R::obj_zenkhammer), true, true},
        {"hammer block, fireball", R::obj_hammerblock, false, at(R::obj_fireball), false, false},
        {"boomerang block, player's", R::obj_boomerangblock, false, at(R::obj_boomerang_b), true, true},
        {"boomerang block, enemy's", R::obj_boomerangblock, false, at(R::obj_boomerang), true, true},
        {"boomerang block, spinner", R::obj_boomerangblock, false, at(R::obj_spinner), false, false},
        {"leaf block, spinner", R::obj_leafblock, false, at(R::obj_spinner), true, true},
        {"leaf block, explosion", R::obj_leafblock, false, at(R::obj_explosion, 8, 8), false, false},
        {"bomb block, explosion", R::obj_bombblock, false, at(R::obj_explosion, 8, 8), true, true},
        {"bomb block, hammer", R::obj_bombblock, false, at(R::obj_hammer), false, false},
        {"star block, invincibility 1 px away", R::obj_starblock, false, at(R::obj_invincibility, 17), true, true},
        {"star block, invincibility 2 px away", R::obj_starblock, false, at(R::obj_invincibility, 18), false, false},
        {"star block, player", R::obj_starblock, true, beside(0, 0), false, false},
        {"shell block, moving shell 3 px away, bumper", R::obj_shellblock, false, shell(3, -1, true), true, false},
        {"shell block, still shell beside, bumper", R::obj_shellblock, false, shell(0, 0, true), false, false},
        {"shell block, moving shell 6 px away, bumper", R::obj_shellblock, false, shell(6, -1, true), false, false},
        {"shell block, moving shell beside, no bumper", R::obj_shellblock, false, shell(0, -1, false), false, false},
        {"switch block, player beside while on", R::obj_switchblock, true, beside(0, 1), true, true},
        {"switch block, player beside while off", R::obj_switchblock, true, beside(0, 0), false, false},
        {"switch block, player 2 px away while on", R::obj_switchblock, true, beside(1, 1), false, false},
        {"switch block, player standing on it while on", R::obj_switchblock, true,
         [&](CInstance* b) { playerAbove(0, 1, 0, 0)(b); Set(ctrl, "switchon", 1); }, true, true},
        {"shoe block, falling in a shoe", R::obj_pellodblock, true, playerAbove(2, 1, 2), true, true},
        {"shoe block, falling on foot", R::obj_pellodblock, true, playerAbove(0, 1, 2), false, false},
        {"shoe block, falling riding", R::obj_pellodblock, true, playerAbove(1, 1, 2), false, false},
        {"shoe block, rising in a shoe", R::obj_pellodblock, true, playerAbove(2, 1, -2), false, false},
        {"female block, crown falling", R::obj_femaleblock, true, playerAbove(0, 24, 2), true, true},
        {"female block, other form falling", R::obj_femaleblock, true, playerAbove(0, 1, 2), false, false},
        {"female block, boss coming", R::obj_femaleblock, false, lisquet(2, 2), true, true},
        {"female block, boss standing", R::obj_femaleblock, false, lisquet(2, 0), false, false},
    };
    // The direction a shard was thrown in, to a thousandth of a degree: a shard made in the step's
    // events has moved once already, its gravity added to its fall.
    auto launchDirection = [&](CInstance* s) {
        double vspeed = rig.Num(s, "vspeed");
        if (rig.Num(s, "x") != rig.Num(s, "xstart") || rig.Num(s, "y") != rig.Num(s, "ystart")) vspeed -= rig.Num(s, "gravity");
        return std::round(std::atan2(-vspeed, rig.Num(s, "hspeed")) * 180.0 / M_PI * 1000.0) / 1000.0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double y = c.onFloor ? kFloorY : kY;
        CInstance* block = Make(c.block, kX, y);
        ASSERT_TRUE(SolidAt(kX, y)) << "a gray block is terrain";
        c.arrange(block);
        Silence();
        rig.ClearUserEvents();
        const size_t mark = rig.Log().size();
        rig.Step();
        EXPECT_EQ(Alive(block, c.block), !c.breaks);
        std::vector<std::string> sounds;
        for (const std::string& s : rig.PlayedSince(mark))
            if (s == "snd_bump" || s == "snd_break") sounds.push_back(s);
        std::vector<std::string> want;
        if (c.bumpFirst) want.push_back("snd_bump");
        if (c.breaks) want.push_back("snd_break");
        EXPECT_EQ(sounds, want);
        std::vector<std::vector<double>> shards;
        for (CInstance* s : rig.Instances(R::obj_shard))
            shards.push_back({rig.Num(s, "xstart") - kX, rig.Num(s, "ystart") - y, launchDirection(s), rig.Num(s, "sprite_index")});
        const double g = R::spr_shard_g;
        const std::vector<std::vector<double>> four = {{8, 0, 45, g}, {8, 0, 60, g}, {0, 0, 120, g}, {0, 0, 135, g}};
        EXPECT_EQ(shards, c.breaks ? four : std::vector<std::vector<double>>{});
        EXPECT_EQ(SolidAt(kX, y), !c.breaks);
        if (Alive(block, c.block)) Kill(block);
        Clear();
    }
}

// The fire shot ends itself before the block breaks; the pyre ball flies on.
TEST_F(GrayBlocksTest, AFlowerBlockLetsAFireShotEndItselfButNotAPyreBall) {
    for (int shot : {R::obj_fireball, R::obj_pyreball}) {
        SCOPED_TRACE(shot == R::obj_fireball ? "fireball" : "pyre ball");
        CInstance* block = Make(R::obj_flowerblock, kX, kY);
        const int id = static_cast<int>(Id(Attacker(shot, kX, kY)));   // a burst shot is freed with its step
        rig.ClearUserEvents();
        rig.Step();
        EXPECT_FALSE(Alive(block, R::obj_flowerblock));
        int shotEnds = 0;
        const std::string mark = "ue 0 " + std::string(shot == R::obj_fireball ? "obj_fireball" : "obj_pyreball") + "#" +
                                 std::to_string(id);
        for (const std::string& l : rig.UserEvents()) shotEnds += l.find(mark) != std::string::npos;
        EXPECT_EQ(shotEnds, shot == R::obj_fireball ? 1 : 0);
        Clear();
    }
}

// The player's fire shots as they are, with their own sprite and box: resting over the block's
// middle or thrown at it from the left, each breaks the flower block in that step. The fireball and
// the ice ball burst first (their bump, their puff); the pyre ball flies on at its speed.
TEST_F(GrayBlocksTest, TheFireShotsOfTheirOwnShapeBreakAFlowerBlock) {
    struct Case {
        const char* name;
        int shot;
        double halfWidth;  // from the shot's x to its box's right edge, plus one
        bool thrown;
        bool bursts;
    };
    const Case cases[] = {
        {"fireball over it", R::obj_fireball, 4, false, true},
        {"fireball thrown", R::obj_fireball, 4, true, true},
        {"ice ball over it", R::obj_iceball, 4, false, true},
        {"ice ball thrown", R::obj_iceball, 4, true, true},
        {"pyre ball over it", R::obj_pyreball, 8, false, false},
        {"pyre ball thrown", R::obj_pyreball, 8, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* block = Make(R::obj_flowerblock, kX, kY);
        // Thrown: the box's right edge 3 px short of the block, out of reach of the wall look-ahead,
        // so the step's move carries it a pixel into the block.
        const double x = c.thrown ? kX - 3 - (c.halfWidth - 1) : kX + 8;
        CInstance* shot = Make(c.shot, x, kY);
        const double hspeed = c.thrown ? 3 : 0;
        Set(shot, "hspeed", hspeed);
        ASSERT_EQ(rig.Num(shot, "bbox_right") + 1 - x, c.halfWidth) << "the shot's own box";
        const double id = Id(shot);
        Silence();
        rig.ClearUserEvents();
        const size_t mark = rig.Log().size();
        rig.Step();
        EXPECT_FALSE(Alive(block, R::obj_flowerblock));
        EXPECT_EQ(Count(R::obj_shard), 4u);
        std::vector<std::string> sounds;
        for (const std::string& s : rig.PlayedSince(mark))
            if (s == "snd_bump" || s == "snd_break") sounds.push_back(s);
        const std::vector<std::string> want = c.bursts ? std::vector<std::string>{"snd_bump", "snd_break"} : std::vector<std::string>{"snd_break"};
        EXPECT_EQ(sounds, want);
        const std::string name = c.shot == R::obj_fireball ? "obj_fireball" : c.shot == R::obj_iceball ? "obj_iceball" : "obj_pyreball";
        EXPECT_EQ(UserEventsOn(name, 0), c.bursts ? 1 : 0);
        EXPECT_EQ(Count(R::obj_smoke), c.bursts ? 1u : 0u);
        const auto left = rig.Instances(c.shot);
        const bool flies = std::any_of(left.begin(), left.end(), [&](CInstance* i) { return Id(i) == id; });
        EXPECT_EQ(flies, !c.bursts);
        if (flies) { EXPECT_NEAR(rig.Num(shot, "hspeed"), hspeed, 1e-6) << "gravity's direction leaves a residue in single precision"; }
        for (CInstance* i : rig.Instances(R::obj_smoke)) Kill(i);
        Clear();
    }
}

// Two hammers in one step: the first breaks the block, the second meets nothing.
TEST_F(GrayBlocksTest, TwoAttacksInOneStepBreakTheBlockOnce) {
    CInstance* block = Make(R::obj_hammerblock, kX, kY);
    Attacker(R::obj_hammer, kX, kY);
    Attacker(R::obj_hammer, kX + 4, kY);
    Silence();
    const size_t mark = rig.Log().size();
    rig.Step();
    EXPECT_FALSE(Alive(block, R::obj_hammerblock));
    EXPECT_EQ(Count(R::obj_shard), 4u);
    EXPECT_EQ(rig.PlayedSince(mark), (std::vector<std::string>{"snd_bump", "snd_break"}));
}

// The shoe block throws the rider up as a spring would before it breaks.
TEST_F(GrayBlocksTest, TheShoeBlockThrowsTheRiderUpBeforeItBreaks) {
    Make(R::obj_pellodblock, kX, kFloorY);
    SetGlobal(V::pallik, 2);
    const double foot = rig.Num(player, "bbox_bottom") - rig.Num(player, "y");
    SetAll(player, {{"x", kX + 8}, {"y", kFloorY - 3 - foot}, {"state", 2}, {"vspeed", 2}});
    rig.ClearUserEvents();
    rig.Step();
    int thrown = 0;
    for (const std::string& l : rig.UserEvents()) thrown += l.find("ue 1 obj_vorlo") != std::string::npos;
    EXPECT_EQ(thrown, 1);
    EXPECT_LT(rig.Num(player, "vspeed"), 0);
}

// Without a level controller there is no switch time: the switch block stays whole and the game goes on.
TEST_F(GrayBlocksTest, TheSwitchBlockStaysWholeWithoutALevelController) {
    CInstance* block = Make(R::obj_switchblock, kX, kFloorY);
    const double right = rig.Num(player, "bbox_right") - rig.Num(player, "x");
    Set(ctrl, "switchon", 1);
    Kill(ctrl);
    ASSERT_EQ(Count(R::obj_levelmanager), 0u);
    SetAll(player, {{"x", kX - 1 - right}, {"y", 160}});
    ASSERT_TRUE(kit::Ne(kit::Call(B::collision_rectangle, block, block, kX - 1, kFloorY - 1, kX + 16, kFloorY + 16,
                                  R::obj_vorlo, 0, 0),
                        kit::kNoone))
        << "the player touches the block";
    const size_t lines = rig.ConsoleLines().size();
    kit::EventPerform(block, block, 3, 0);
    EXPECT_TRUE(Alive(block, R::obj_switchblock));
    EXPECT_EQ(rig.ConsoleLines().size(), lines) << rig.ConsoleLines().back();
}

}  // namespace
}  // namespace blockstest
