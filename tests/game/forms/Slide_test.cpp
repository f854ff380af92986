// The slide: the pull of a slope under either foot, friction only on flat ground, the wall (the
// shell bounces, the others end), the keys, the suit, and the enemies it runs over.
#include <cmath>

#include "forms/PlayerForms.h"

namespace playerforms {
namespace ZK_UNITY_ID {

class Slide : public FormsPlay {
protected:
    // A slide as the player's controls make it (user event 0 right after the Create for the shell
    // and penguin suits), with Down held, at the player's place; the player standing at (x, 160).
    CInstance* Start(double powerup, double x, double hspeed, bool suit) {
        PowerUp(powerup);
        Put(player, "x", x);
        Put(player, "y", 160);
        Put(player, "hspeed", 0);
        Put(player, "vspeed", 0);
        rig.Step(30);   // the view has followed the player there
        Put(player, "hspeed", hspeed);
        rig.Press(kDown);
        return ByCreator(R::obj_slider, x, 160, [suit](CInstance* s) {
            if (suit) kit::EventUser(s, s, 0);
        });
    }
    void End() {
        rig.Release(kDown);
        rig.Step(2);
        for (CInstance* s : rig.Instances(R::obj_slider)) kit::Destroy(s, s);
        rig.Step();
    }
};

// The strips under the slide's feet: a slope pixel only under the right foot pulls it left by 0.1 a
// step, only under the left one right, under both nothing; it stays within -3..3. The slopes sit in
// the floor's rows, so they touch the strips and not the player's box.
TEST_F(Slide, SlopesUnderTheFeetPullIt) {
    Play(Floor());
    struct Row {
        const char* what;
        bool right, left;
        double start, perStep;
        int steps;
    };
    const Row table[] = {
        {"right foot", true, false, 0, -0.1, 3},
        {"left foot", false, true, 0, 0.1, 3},
        {"both feet", true, true, 0.5, 0, 3},
        {"left foot at the top speed", false, true, 3, 0, 1},
        {"right foot at the top speed", true, false, -3, 0, 1},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        // The slide's box (the big mask) spans x 83..92 at x 88: the right strip is column 92,
        // the left one column 83, both from the bottom row 191 to 193.
        std::vector<CInstance*> slopes;
        if (r.right) slopes.push_back(rig.Create(R::obj_slope_sr, 78, 192));
        if (r.left) slopes.push_back(rig.Create(R::obj_slope_sl, 83, 192));
        CInstance* slide = Start(1, 88, r.start, false);
        ASSERT_NE(slide, nullptr);
        float expect = static_cast<float>(r.start);
        for (int k = 0; k < r.steps; ++k) {
            // The step the slide is made in already ran its Step.
            if (k > 0) rig.Step();
            expect = static_cast<float>(static_cast<double>(expect) + r.perStep);
            if (expect > 3) expect = 3;
            if (expect < -3) expect = -3;
            ASSERT_EQ(Count(R::obj_slider), 1u);
            EXPECT_NEAR(Num(slide, "hspeed"), expect, 1e-6)
                << "step " << k << " box " << Num(slide, "bbox_left") << ".." << Num(slide, "bbox_right") << " x "
                << Num(slide, "x") << " bottom " << Num(slide, "bbox_bottom") << " player y " << P("y");
            EXPECT_EQ(Num(slide, "friction"), 0);
        }
        End();
        for (CInstance* s : slopes) kit::Destroy(s, s);
    }
    EXPECT_EQ(Dialogs(), 0u);
}

// On flat ground each slide slows by its friction (0.1 for the slope slide, 0.02 in the shell or as a
// penguin) and ends in the step it finds itself below 0.05; the player goes at the slide's speed.
TEST_F(Slide, FrictionOnFlatGroundEndsIt) {
    Play(Floor(60));
    struct Row {
        const char* what;
        double powerup;
        bool suit;
        double friction;
    };
    for (const Row r : {Row{"slope slide", 1, false, 0.1}, Row{"shell", 13, true, 0.02}, Row{"penguin", 14, true, 0.02}}) {
        SCOPED_TRACE(r.what);
        CInstance* slide = Start(r.powerup, 120, 1.2, r.suit);
        ASSERT_NE(slide, nullptr);
        const enemykit::Ref ref(slide);
        gamerig::Float32Motion m;
        m.SetH(1.2);
        // The step it was made in: its Step set the friction, the motion slowed it.
        m.friction = static_cast<float>(r.friction);
        m.Step();
        int steps = 1;
        while (std::fabs(m.hspeed) >= 0.05f - 1e-5f) {
            ASSERT_TRUE(Alive(ref)) << "step " << steps;
            EXPECT_NEAR(Num(slide, "hspeed"), m.hspeed, 1e-5) << "step " << steps;
            EXPECT_NEAR(Num(slide, "friction"), r.friction, 1e-6);
            rig.Step();
            EXPECT_NEAR(P("hspeed"), m.hspeed, 1e-5) << "the player is driven at the slide's speed";
            m.Step();
            ++steps;
        }
        rig.Step();
        EXPECT_FALSE(Alive(ref)) << "after " << steps << " steps";
        EXPECT_EQ(PlayerFlags(), (Flags{1, 0, 0}));
        End();
    }
}

// Into a wall: the shell bounces back with the bump sound, a bumper at (x - 8, y + 16) that bumps
// the block there, and the shell's puff on the wall side; the penguin and slope slides end there
// (the block, emptied by the shell, stays as it is).
TEST_F(Slide, AtAWallTheShellBouncesTheOthersEnd) {
    std::vector<std::string> rows = Floor();
    for (int r = 3; r <= 10; ++r) rows[r][14] = '#';   // the wall's face at x 224
    rows[11][14] = 'Q';                                 // its foot a block, at (224, 176)
    Play(rows, {{'Q', {"QUESTION BLOCK", "", "", ""}}});
    CInstance* block = One(R::obj_block);
    ASSERT_NE(block, nullptr);
    struct Row {
        const char* what;
        double powerup;
        bool suit, bounces;
    };
    for (const Row r : {Row{"shell", 13, true, true}, Row{"penguin", 14, true, false}, Row{"slope slide", 1, false, false}}) {
        SCOPED_TRACE(r.what);
        const size_t log = rig.Log().size();
        const int mark = enemykit::Mark(rig);
        CInstance* slide = Start(r.powerup, 190, 2.5, r.suit);
        ASSERT_NE(slide, nullptr);
        const enemykit::Ref ref(slide);
        bool bumped = false;
        for (int k = 0; k < 20 && Alive(ref) && Num(slide, "hspeed") > 0; ++k) {
            rig.Step();
            bumped = bumped || Num(block, "ready") == 1;
        }
        if (r.bounces) {
            ASSERT_TRUE(Alive(ref));
            EXPECT_LT(Num(slide, "hspeed"), 0);
            EXPECT_TRUE(bumped) << "the bumper hit the block";
            EXPECT_EQ(Played(log, "snd_bump"), 2u) << "the shell's and the block's";
            const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
            const std::vector<enemykit::Made> bumpers = enemykit::Of(made, "obj_blockbumper");
            ASSERT_EQ(bumpers.size(), 1u);
            const std::vector<enemykit::Made> puffs = enemykit::Of(made, "obj_smoke");
            ASSERT_FALSE(puffs.empty());
            EXPECT_EQ(puffs.back().sprite, R::spr_shellbump);
            // Both from the slide's place in the bouncing step: (x - 8, y + 16) and (x + 8, y + 24).
            EXPECT_EQ(puffs.back().x - bumpers[0].x, 16);
            EXPECT_EQ(puffs.back().y - bumpers[0].y, 8);
            EXPECT_GT(bumpers[0].x + 8 + 4, 224 - 4) << "at the wall";
        } else {
            EXPECT_FALSE(Alive(ref));
            EXPECT_EQ(Played(log, "snd_bump"), 0u);
        }
        End();
    }
}

// Letting go of Down ends the slide in that step, before it moves the player again; a jump is only
// for the shell and penguin on the ground (vspeed -3); losing the suit ends the suit's slide.
TEST_F(Slide, KeysAndSuit) {
    Play(Floor(60));
    CInstance* slide = Start(13, 120, 2, true);
    ASSERT_NE(slide, nullptr);
    enemykit::Ref ref(slide);
    rig.Step(3);
    rig.Press(kShift);
    rig.Step();
    rig.Release(kShift);
    EXPECT_EQ(P("state"), 2);
    EXPECT_LT(P("vspeed"), -2.5) << "launched at -3, pulled by one step of gravity";
    rig.Step(30);
    ASSERT_TRUE(Alive(ref));
    PowerUp(1);
    rig.Step();
    EXPECT_FALSE(Alive(ref)) << "the shell is lost";
    End();

    // The slope slide does not jump.
    std::vector<CInstance*> slopes = {rig.Create(R::obj_slope_sr, 78, 192)};
    slide = Start(1, 88, 0, false);
    ASSERT_NE(slide, nullptr);
    ref = enemykit::Ref(slide);
    rig.Press(kShift);
    rig.Step();
    rig.Release(kShift);
    EXPECT_NE(P("state"), 2);
    // Down let go: gone in the next step, the player's speed left as the slide last set it.
    const double h = P("hspeed");
    rig.Release(kDown);
    rig.Step();
    EXPECT_FALSE(Alive(ref));
    EXPECT_EQ(PlayerFlags(), (Flags{1, 0, 0}));
    EXPECT_NE(P("hspeed"), h - 0.1) << "the slide no longer drives it";
    kit::Destroy(slopes[0], slopes[0]);
}

// Enemies of one kind in a row: 100, 200, 400, 800, 1000, 2000, 4000, then a 1UP each, none hurting
// the player; an enemy of hardness 99 neither hurts nor is hurt.
TEST_F(Slide, RunsOverEnemiesUpTheLadder) {
    std::vector<std::string> rows = Floor(60);
    for (int c = 9; c <= 18; ++c) rows[11][c] = 'p';   // x 144..288, all in view
    Play(rows, enemykit::Legend());
    ASSERT_EQ(Count(R::obj_pudro), 10u);
    CInstance* hard = nullptr;
    for (CInstance* e : rig.Instances(R::obj_pudro))
        if (!hard || Num(e, "x") > Num(hard, "x")) hard = e;
    ASSERT_NE(hard, nullptr);
    Put(hard, "hardness", 99);
    const enemykit::Ref hardRef(hard);
    const double score = rig.Num(player, "score"), lives = rig.Num(player, "lives");
    CInstance* slide = Start(13, 100, 3, true);
    ASSERT_NE(slide, nullptr);
    for (int k = 0; k < 100; ++k) {
        Put(slide, "hspeed", 3);
        rig.Step();
    }
    const double points = 100 + 200 + 400 + 800 + 1000 + 2000 + 4000;
    EXPECT_EQ(rig.Num(player, "score") - score, points);
    EXPECT_EQ(rig.Num(player, "lives") - lives, 2) << "the eighth and the ninth";
    EXPECT_EQ(UserEvents("ue 0 obj_pudro#" + std::to_string(hardRef.id) + " "), 0u) << "the hard one is not defeated";
    EXPECT_EQ(kit::GetGlobal(V::powerup).Real(), 13) << "not hurt";
    End();
}

}  // namespace
}  // namespace playerforms
