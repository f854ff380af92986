// The tail spin (leaf, brakka suit) and the brakka suit's statue, made by the action key: the spin's
// length, its carried bumper and its end when the suit is lost; the statue's show, blink and end.
#include "forms/PlayerForms.h"

namespace playerforms {
namespace ZK_UNITY_ID {

using Spin = FormsPlay;
using Statue = FormsPlay;

const std::map<char, gamerig::Cell> kBlocks = {{'Q', {"QUESTION BLOCK", "", "", ""}}, {'G', {"GRAY LEAF BLOCK", "", "", ""}}};

// Steps of one pass of `frames` frames at `speed` a step, as the runner adds it in single precision.
int Pass(int frames, float speed) {
    float at = 0;
    int n = 0;
    while (at < static_cast<float>(frames)) {
        at += speed;
        ++n;
    }
    return n;
}

// One pass of its five frames (it ends in the 17th step after the one it is made in), with the brakka sprite
// for the brakka suit; the player shows again when it ends.
TEST_F(Spin, LastsOnePassOfItsFrames) {
    Play(Floor());
    for (const double suit : {4.0, 5.0}) {
        SCOPED_TRACE(suit);
        PowerUp(suit);
        const size_t log = rig.Log().size();
        CInstance* spin = Action(R::obj_spinner);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(Num(spin, "sprite_index"), suit == 4 ? R::spr_vorlo_leaf_spin : R::spr_vorlo_brakka_spin);
        EXPECT_EQ(Played(log, "snd_spin"), 1u);
        const enemykit::Ref ref(spin);
        int last = made;
        while (Alive(ref) && rig.StepNumber() < made + 40) {
            EXPECT_EQ(P("visible"), 0);
            rig.Step();
            last = rig.StepNumber();
        }
        // Gone in the 17th step after the one it was made in.
        EXPECT_EQ(last - made, Pass(5, 0.3f));
        EXPECT_EQ(last - made, 17);
        EXPECT_EQ(P("visible"), 1);
    }
}

// The carried bumper stays 8 px left of and 16 px below the spin's origin as the player walks,
// bumps the question block beside the player's feet once (with the bump sound), the leaf block on
// the other side breaks, and the bumper goes with the spin.
TEST_F(Spin, ItsBumperHitsBlocksAndGoesWithIt) {
    std::vector<std::string> rows = Floor();
    rows[11][4] = 'Q';
    rows[11][6] = 'G';
    Play(rows, kBlocks);
    PowerUp(4);
    CInstance* block = One(R::obj_block);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(Count(R::obj_leafblock), 1u);
    const size_t log = rig.Log().size();
    rig.Press(kRight);
    CInstance* spin = Action(R::obj_spinner);
    ASSERT_NE(spin, nullptr);
    const enemykit::Ref ref(spin);
    ASSERT_EQ(Count(R::obj_blockbumper), 1u);
    CInstance* bumper = One(R::obj_blockbumper);
    bool bumped = Num(block, "ready") == 1;
    for (int k = 0; k < 10; ++k) {
        rig.Step();
        bumped = bumped || Num(block, "ready") == 1;
        EXPECT_EQ(Num(spin, "x"), P("x"));
        EXPECT_EQ(Num(spin, "y"), P("y"));
        EXPECT_EQ(Num(bumper, "x"), P("x") - 8);
        EXPECT_EQ(Num(bumper, "y"), P("y") + 16);
    }
    rig.Release(kRight);
    EXPECT_TRUE(bumped);
    EXPECT_GE(Played(log, "snd_bump"), 1u);
    EXPECT_EQ(Count(R::obj_leafblock), 0u) << "the leaf block broke";
    rig.Step(10);
    EXPECT_FALSE(Alive(ref));
    EXPECT_EQ(Count(R::obj_blockbumper), 0u);
}

// A hit that takes the leaf ends the spin in that step's end step, and the player shows.
TEST_F(Spin, LosingTheSuitEndsIt) {
    Play(Floor());
    PowerUp(4);
    CInstance* spin = Action(R::obj_spinner);
    ASSERT_NE(spin, nullptr);
    const enemykit::Ref ref(spin);
    rig.Step(3);
    kit::EventUser(player, player, 0);
    ASSERT_NE(kit::GetGlobal(V::powerup).Real(), 4);
    rig.Step();
    EXPECT_FALSE(Alive(ref));
    EXPECT_EQ(P("visible"), 1);
    EXPECT_EQ(Count(R::obj_blockbumper), 0u);
}

// Control and Down held with the brakka suit: the magic sound and a puff at (x, y + 8); for 8 steps
// nothing shows, then the statue; from step 90 it blinks (one step faded, two opaque) and at step
// 120 it ends with both keys still held, with the sound and the puff again and the controls back.
TEST_F(Statue, ShowsBlinksAndEndsAtStep120) {
    Play(Floor());
    PowerUp(5);
    rig.Press(kDown);
    rig.Step();
    const size_t log = rig.Log().size();
    const int mark = enemykit::Mark(rig);
    CInstance* statue = Action(R::obj_statue, true);
    ASSERT_NE(statue, nullptr);
    const enemykit::Ref ref(statue);
    EXPECT_EQ(Played(log, "snd_magic"), 1u);
    const std::vector<enemykit::Made> smoke = enemykit::Of(enemykit::Inventory(rig, mark), "obj_statuesmoke");
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(smoke[0].x, P("x"));
    EXPECT_EQ(smoke[0].y, P("y") + 8);
    int closing = 0;
    for (int k = 0; k < 120; ++k) {
        SCOPED_TRACE(k);
        closing = enemykit::Mark(rig);
        ASSERT_TRUE(Alive(ref));
        EXPECT_EQ(P("visible"), 0);
        EXPECT_EQ(P("disablecontrols"), 1);
        EXPECT_EQ(P("invincible"), 1);
        EXPECT_EQ(Num(statue, "visible"), k >= 8 ? 1 : 0);
        EXPECT_NEAR(Num(statue, "image_alpha"), k >= 90 && (k - 90) % 3 == 0 ? 0.4 : 1, 1e-6);
        rig.Step();
    }
    EXPECT_FALSE(Alive(ref));
    EXPECT_EQ(Played(log, "snd_magic"), 2u);
    const std::vector<enemykit::Made> puff = enemykit::Of(enemykit::Inventory(rig, closing), "obj_statuesmoke");
    ASSERT_EQ(puff.size(), 1u);
    EXPECT_EQ(puff[0].x, P("x"));
    EXPECT_EQ(puff[0].y, P("y") + 8);
    EXPECT_EQ(PlayerFlags(), (Flags{1, 0, 0}));
    rig.Step(5);
    EXPECT_EQ(Count(R::obj_statue), 0u) << "no new statue without a new press";
    rig.Release(kControl);
    rig.Release(kDown);
}

// Letting go of either key ends it in that step.
TEST_F(Statue, ReleasingEitherKeyEndsIt) {
    Play(Floor());
    for (const int key : {kControl, kDown}) {
        SCOPED_TRACE(key);
        PowerUp(5);
        rig.Press(kDown);
        rig.Step();
        CInstance* statue = Action(R::obj_statue, true);
        ASSERT_NE(statue, nullptr);
        const enemykit::Ref ref(statue);
        rig.Step(20);
        ASSERT_TRUE(Alive(ref));
        rig.Release(key);
        rig.Step();
        EXPECT_FALSE(Alive(ref));
        EXPECT_EQ(PlayerFlags(), (Flags{1, 0, 0}));
        rig.Release(kControl);
        rig.Release(kDown);
        rig.Step(3);
    }
}

// A poison mushroom on the statue for 60 steps neither hurts the player nor goes away.
TEST_F(Statue, PoisonLeavesItUntouched) {
    Play(Floor());
    PowerUp(5);
    rig.Press(kDown);
    rig.Step();
    ASSERT_NE(Action(R::obj_statue, true), nullptr);
    CInstance* poison = rig.Create(R::obj_poison, P("x") - 8, P("y") + 16);
    Put(poison, "hspeed", 0);
    const enemykit::Ref ref(poison);
    for (int k = 0; k < 60; ++k) {
        rig.Step();
        Put(poison, "x", P("x") - 8);
        Put(poison, "hspeed", 0);
    }
    EXPECT_TRUE(Alive(ref));
    EXPECT_EQ(kit::GetGlobal(V::powerup).Real(), 5);
    EXPECT_EQ(Count(R::obj_deadvorlo), 0u);
    rig.Release(kControl);
    rig.Release(kDown);
}

}  // namespace
}  // namespace playerforms
