// The stunned round pudro as a weapon: deadly while held or sliding, spent on its first kill, harmless
// lying still; made by stomping a round pudro.
#include <cmath>
#include <cstdio>

#include "forms/PlayerForms.h"

namespace playerforms {
namespace ZK_UNITY_ID {

class HeldWalker : public FormsPlay {
protected:
    double Score() const { return rig.Get(nullptr, "score").Real(); }
    // A body lying at the standing player's feet (made as the stunned pudro makes it), picked up with
    // Control held.
    CInstance* PickUp() {
        CInstance* body = ByCreator(R::obj_roundpudro_hold, P("x") - 8, 176);
        rig.Press(kControl);
        rig.Step(2);
        EXPECT_EQ(Num(body, "held"), 1);
        EXPECT_EQ(P("holding"), 2);
        return body;
    }
    // Let go while standing: the kick. The step of the release is step 1 of the slide.
    void Kick() {
        rig.Release(kControl);
        rig.Step();
    }
    CInstance* Double(double x, double y, double hardness = 0) {
        CInstance* e = rig.Create(R::obj_test_enemy, x, y);
        Put(e, "hardness", hardness);
        return e;
    }
};

// Let go by a standing player it slides off at 1.5 and brakes by 0.075 a step: a double met in steps
// 2 to 19 dies, one met from step 20 lives, also when the body is falling then.
TEST_F(HeldWalker, DeadlyOnlyWhileItSlides) {
    struct Case {
        int step;
        bool airborne;
        bool kills;
    };
    const Case cases[] = {{2, false, true}, {12, false, true}, {19, false, true}, {20, false, false},
                          {24, false, false}, {22, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Play(Floor(40));
        CInstance* body = PickUp();
        const enemykit::Ref bodyRef = body;
        Kick();
        ASSERT_EQ(Num(body, "held"), 0);
        EXPECT_FLOAT_EQ(Num(body, "hspeed"), 1.5f);
        rig.Step(c.step - 2);
        if (c.airborne) Put(body, "y", 120);
        const enemykit::Ref prey = Double(Num(body, "x"), Num(body, "y") + (c.airborne ? 4 : 0));
        rig.ClearUserEvents();
        const double score = Score();
        rig.Step();
        EXPECT_EQ(Alive(prey), !c.kills) << "hspeed " << Num(body, "hspeed");
        EXPECT_EQ(Alive(bodyRef), !c.kills);
        EXPECT_EQ(Score(), score + (c.kills ? 100 : 0));
        if (!c.kills) {
            EXPECT_NEAR(Num(body, "hspeed"), 0, 1e-6) << "the gravity's sideways part is a rounding";
        }
    }
    EXPECT_EQ(Dialogs(), 0u);
}

// Thrown into two doubles standing together: the first dies for 100, the body dies with it and leaves
// the pudro's dead body over its own box at its frame; the second lives. A hard double is passed.
TEST_F(HeldWalker, ThrownItDiesWithItsFirstKill) {
    Play(Floor(40));
    const enemykit::Ref body = PickUp();
    const double ahead = P("x") + 24;
    const enemykit::Ref first = Double(ahead, 176), second = Double(ahead, 176);
    const enemykit::Ref hard = Double(ahead - 10, 176, 99);
    Kick();
    const double score = Score();
    const size_t log = rig.Log().size();
    const int mark = enemykit::Mark(rig);
    for (int k = 0; k < 20 && Alive(body); ++k) rig.Step();
    ASSERT_FALSE(Alive(body));
    EXPECT_TRUE(Alive(hard));
    EXPECT_NE(Alive(first), Alive(second)) << "one dies, one lives";
    EXPECT_EQ(Score(), score + 100);
    EXPECT_EQ(Played(log, "snd_kick"), 1u);
    EXPECT_EQ(P("holding"), 0);
    std::vector<enemykit::Made> dead = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
    ASSERT_EQ(dead.size(), 2u) << "the double's and the body's";
    EXPECT_EQ(dead[0].sprite, R::spr_square) << "the double's, first";
    EXPECT_EQ(dead[1].sprite, R::spr_roundpudro);
    EXPECT_EQ(Dialogs(), 0u);
}

// Where the body dies: its dead form at (round(x + 8), round(y + 16)) with the walker's sprite at the
// body's frame.
TEST_F(HeldWalker, TheDeadFormCoversItsBox) {
    Play(Floor(40));
    CInstance* body = ByCreator(R::obj_roundpudro_hold, 150.4, 176);
    rig.Step(9);
    Put(body, "x", 150.6);
    const double frame = Num(body, "image_index");
    const int mark = enemykit::Mark(rig);
    kit::EventUser(body, body, 0);
    std::vector<enemykit::Made> dead = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0].x, 159);
    EXPECT_EQ(dead[0].y, 192);
    EXPECT_EQ(dead[0].sprite, R::spr_roundpudro);
    EXPECT_EQ(dead[0].frame, frame);
    EXPECT_EQ(Dialogs(), 0u);
}

// Lying still it harms nothing, a walker walking into it included; held, a touch kills the double
// and the body, and the player's hands are empty.
TEST_F(HeldWalker, HarmlessLyingDeadlyHeld) {
    std::vector<std::string> rows = Floor(40);
    rows[11][16] = 'p';
    Play(rows);
    const enemykit::Ref body = ByCreator(R::obj_roundpudro_hold, 200, 176);
    rig.ClearUserEvents();
    for (int k = 0; k < 60; ++k) rig.Step();
    EXPECT_TRUE(Alive(body));
    EXPECT_EQ(UserEvents("ue 0 "), 0u);
    EXPECT_EQ(Count(R::obj_pudro), 1u);
    Remove(body);

    const enemykit::Ref held = PickUp();
    const enemykit::Ref prey = Double(P("x") + 6, 176);
    const double score = Score();
    rig.Step(2);
    EXPECT_FALSE(Alive(prey));
    EXPECT_FALSE(Alive(held));
    EXPECT_EQ(Score(), score + 100);
    EXPECT_EQ(P("holding"), 0);
    rig.Release(kControl);
    EXPECT_EQ(Dialogs(), 0u);
}

// Stomped, a round pudro leaves the body facing its way, drawn mirrored about its box.
TEST_F(HeldWalker, AStompedRoundPudroLeavesItFacingItsWay) {
    std::vector<std::string> rows = Floor(40);
    rows[11][12] = 'r';
    Play(rows);
    CInstance* pudro = One(R::obj_roundpudro);
    ASSERT_NE(pudro, nullptr);
    const double direct = Num(pudro, "direct");
    Put(player, "x", Num(pudro, "x"));
    Put(player, "y", 120);
    Put(player, "vspeed", 2);
    rig.LogCalls({"draw_sprite_ext"});
    for (int k = 0; k < 20 && One(R::obj_roundpudro_hold) == nullptr; ++k) rig.Step();
    CInstance* body = One(R::obj_roundpudro_hold);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(Num(body, "direct"), direct);
    const size_t log = rig.Log().size();
    rig.Step();
    const std::string draw = "call draw_sprite_ext(" + std::to_string(R::spr_roundpudro_hold) + ", ";
    const double x = std::round(Num(body, "x")) + 8 - 8 * direct;
    bool seen = false;
    for (size_t k = log; k < rig.Log().size(); ++k) {
        const std::string& l = rig.Log()[k];
        if (l.find(draw) == std::string::npos) continue;
        seen = true;
        char expect[96];
        std::snprintf(expect, sizeof expect, ", %g, %g, %g, 1, 0,", x, Num(body, "y"), direct);
        EXPECT_NE(l.find(expect), std::string::npos) << l << " wants " << expect;
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(Dialogs(), 0u);
}

}  // namespace
}  // namespace playerforms
