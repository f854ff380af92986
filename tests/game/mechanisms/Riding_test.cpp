// The riding contract's variants, one row each: the moving platform's default ride; the expanding
// platforms' block, which holds a rider only while its vspeed is whole, never carries it sideways
// and shoves a player in its way only at an hspeed of ±1; the falling platform and the donut, which
// only hold a rider without other footing (the donut yields to a higher or older falling donut) and
// never carry it sideways; the moving pipe's plain ride and shove at any speed; the block train's
// ends, which only lift a rider and of which only the front shoves; the skull raft, which yields a
// rider across two rafts to the higher (or older) one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using RidingTest = enemykit::SectionTest;

constexpr int kEndStep = 3, kEnd = 2;

enum class Place { Top, Right, Left };

TEST_F(RidingTest, RideAndShoveVariantsTable) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[11][2] = 'P';
    ASSERT_NE(Build(rows), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* platform = rig.Create(R::obj_platform_moving, 160, 96);
    CInstance* block = rig.Create(R::obj_expandplatblock, 288, 96);
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(block, nullptr);
    // The falling platform (128 .. 175) with a ground cell on its right and a donut 1 px lower on its
    // left; a donut (352 .. 367) between an older and a newer one, as high.
    CInstance* falling = rig.Create(R::obj_platform_falling, 128, 48);
    CInstance* ground = rig.Create(R::obj_solid, 176, 48);
    CInstance* lowDonut = rig.Create(R::obj_donut, 112, 49);
    CInstance* older = rig.Create(R::obj_donut_red, 336, 96);
    CInstance* donut = rig.Create(R::obj_donut, 352, 96);
    CInstance* newer = rig.Create(R::obj_donut, 368, 96);
    for (CInstance* i : {falling, ground, lowDonut, older, donut, newer}) ASSERT_NE(i, nullptr);
    ASSERT_LT(older->id, donut->id);
    ASSERT_LT(donut->id, newer->id);
    // The pipe (16 .. 47, one cell tall without its room start), the train's front and back, and a
    // raft (224 .. 239, top 144) between an older and a newer raft.
    CInstance* pipe = rig.Create(R::obj_movingpipe, 16, 144);
    CInstance* front = rig.Create(R::obj_blocktrain_front, 64, 144);
    CInstance* back = rig.Create(R::obj_blocktrain_back, 96, 144);
    CInstance* olderRaft = rig.Create(R::obj_skullraft, 208, 140);
    CInstance* raft = rig.Create(R::obj_skullraft, 224, 140);
    CInstance* newerRaft = rig.Create(R::obj_skullraft, 240, 140);
    for (CInstance* i : {pipe, front, back, olderRaft, raft, newerRaft}) ASSERT_NE(i, nullptr);
    ASSERT_LT(olderRaft->id, raft->id);
    ASSERT_LT(raft->id, newerRaft->id);

    struct Row {
        const char* what;
        CInstance* mover;
        double h, v;
        Place place;
        double dx;
        bool snapped;
        // The rider's x when not over the middle, and a neighbour's y to set first.
        double at = -1;
        CInstance* neighbour = nullptr;
        double neighbourY = 0;
    };
    const Row table[] = {
        {"platform carries sideways", platform, 1, 0, Place::Top, 1, true},
        {"platform holds whatever its vspeed", platform, 0, 0.5, Place::Top, 0, true},
        {"block never carries sideways", block, 1, 0, Place::Top, 0, true},
        {"fast block going down holds", block, 0, 1, Place::Top, 0, true},
        {"fast block going up holds", block, 0, -1, Place::Top, 0, true},
        {"slow block going down lets go", block, 0, 0.5, Place::Top, 0, false},
        {"slow block going up lets go", block, 0, -0.5, Place::Top, 0, false},
        {"fast block shoves right", block, 1, 0, Place::Right, 1, false},
        {"fast block shoves left", block, -1, 0, Place::Left, -1, false},
        {"slow block never shoves right", block, 0.5, 0, Place::Right, 0, false},
        {"slow block never shoves left", block, -0.5, 0, Place::Left, 0, false},
        {"nothing pulls from behind", block, 1, 0, Place::Left, 0, false},
        {"falling platform holds, never carries sideways", falling, 1, 1, Place::Top, 0, true},
        {"falling platform leaves a rider also on ground", falling, 0, 1, Place::Top, 0, false, 174},
        {"falling platform yields to any donut", falling, 0, 1, Place::Top, 0, false, 130, lowDonut, 49},
        {"falling donut holds, never carries sideways", donut, 1, 2, Place::Top, 0, true},
        {"donut holds over a lower donut", donut, 0, 2, Place::Top, 0, true, 366, newer, 97},
        {"donut yields to a higher donut", donut, 0, 2, Place::Top, 0, false, 366, newer, 95},
        {"donut holds over a newer donut as high", donut, 0, 2, Place::Top, 0, true, 366, newer, 96},
        {"donut yields to an older donut as high", donut, 0, 2, Place::Top, 0, false, 350, older, 96},
        {"pipe carries sideways", pipe, 1, 0, Place::Top, 1, true},
        {"pipe shoves at any speed, right", pipe, 0.5, 0, Place::Right, 0.5, false},
        {"pipe shoves at any speed, left", pipe, -2, 0, Place::Left, -2, false},
        {"train front lifts, never carries sideways", front, 1, 0, Place::Top, 0, true},
        {"train front shoves", front, 1, 0, Place::Right, 1, false},
        {"train back lifts, never carries sideways", back, 1, 0, Place::Top, 0, true},
        {"train back never shoves", back, 1, 0, Place::Right, 0, false},
        {"raft carries sideways", raft, 1, 0, Place::Top, 1, true},
        {"raft holds over a lower raft", raft, 0, 0, Place::Top, 0, true, 236, newerRaft, 145},
        {"raft yields to a higher raft", raft, 0, 0, Place::Top, 0, false, 236, newerRaft, 143},
        {"raft holds over a newer raft as high", raft, 0, 0, Place::Top, 0, true, 236, newerRaft, 144},
        {"raft yields to an older raft as high", raft, 0, 0, Place::Top, 0, false, 226, olderRaft, 144},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        rig.Set(r.mover, "hspeed", r.h);
        rig.Set(r.mover, "vspeed", r.v);
        const double neighbourWas = r.neighbour ? rig.Num(r.neighbour, "y") : 0;
        if (r.neighbour) rig.Set(r.neighbour, "y", r.neighbourY);
        const double top = rig.Num(r.mover, "bbox_top");
        const double left = rig.Num(r.mover, "bbox_left"), right = rig.Num(r.mover, "bbox_right");
        rig.Set(player, "state", 0);
        // The player's box is 10 px wide around its x and ends at y + 31.
        double x = 0, y = 0;
        switch (r.place) {
            case Place::Top: x = r.at >= 0 ? r.at : (left + right) / 2, y = top - 3 - 31; break;
            case Place::Right: x = right + 5, y = rig.Num(r.mover, "bbox_bottom") - 31; break;
            case Place::Left: x = left - 4, y = rig.Num(r.mover, "bbox_bottom") - 31; break;
        }
        rig.Set(player, "x", x);
        rig.Set(player, "y", y);
        if (r.place == Place::Right) {
            ASSERT_EQ(rig.Num(player, "bbox_left"), right);
        } else if (r.place == Place::Left) {
            ASSERT_EQ(rig.Num(player, "bbox_right"), left);
        }
        enemykit::Perform(r.mover, r.mover, kEndStep, kEnd);
        EXPECT_EQ(rig.Num(player, "x"), x + r.dx);
        EXPECT_EQ(rig.Num(player, "y"), r.snapped ? top - 32 : y);
        if (r.neighbour) rig.Set(r.neighbour, "y", neighbourWas);
    }
}

}  // namespace
