#pragma once
// What the tests of the thrown and carried things share: a flat section with the view at the room's
// origin, the leftovers of a case cleared away, the player's keys, and what was made since a mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "StagePieces.h"
#include "TestCreator.h"

namespace throwtest {

constexpr int kControl = 17;

class ThrowTest : public enemykit::SectionTest {
protected:
    // `rows` with the player written at (col, 11) unless col < 0; the view at the room's origin.
    void Section(std::vector<std::string> rows, int col = 2) {
        if (col >= 0) rows[11][col] = 'P';
        ctrl = Build(rows);
        ASSERT_NE(ctrl, nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    // The player takes the keys (Build leaves it still).
    void Controls() { rig.Set(player, "disablecontrols", 0); }
    void Tap(int key) {
        rig.Press(key);
        rig.Step();
        rig.Release(key);
    }
    // A step in which the player shrugs off any hit (the hit itself is still performed).
    void Step(int n = 1) {
        for (int k = 0; k < n; ++k) {
            rig.Set(player, "invincible", 1);
            rig.Step();
        }
    }
    // Everything a case may have left behind.
    void Clear() {
        for (int o : {R::obj_thrownbrick, R::obj_shard, R::obj_explosion, R::obj_smoke, R::obj_blockbumper, R::obj_score,
                      R::obj_enemy_dead, R::obj_test_enemy, R::obj_grassbomb, R::obj_pow, R::obj_powkiller, R::obj_mblockup,
                      R::obj_mblock, R::obj_shell, R::obj_vexo2shellup})
            for (CInstance* i : rig.Instances(o)) Remove(enemykit::Ref(i));
        rig.Set(player, "holding", 0);
    }
    std::vector<enemykit::Made> MadeSince(int mark, const char* object) {
        return enemykit::Of(enemykit::Inventory(rig, mark), object);
    }
    std::vector<std::string> Sounds(size_t line) const { return pieces::EffectsSince(rig, line); }
    CInstance* Enemy(double x, double y, double hardness = 0) {
        CInstance* e = rig.Create(R::obj_test_enemy, x, y);
        rig.Set(e, "hardness", hardness);
        return e;
    }
    double Score() const { return rig.Num(ctrl, "score"); }
    // Made by the test creator in the alarm pass of the next step, `then` run right after its
    // Create, as a real creator does within a step.
    CInstance* CreateInStep(int object, double x, double y, std::function<void(CInstance*)> then = nullptr) {
        CInstance* creator = rig.Create(R::obj_test_creator, 0, 0);
        testcreator::Arm(creator, {object, x, y, std::move(then)});
        rig.Set(creator, "alarm", 1, 0);
        Step();
        CInstance* made = testcreator::Made(creator);
        Remove(enemykit::Ref(creator));
        return made;
    }
    // The item a pull item (`object`, placed at (x, y)) puts into the player's hands when pulled:
    // the one new instance of `into`, or null.
    CInstance* Pulled(int object, double x, double y, int into) {
        CInstance* item = rig.Create(object, x, y);
        const int mark = enemykit::Mark(rig);
        enemykit::PerformUser(item, player, 7);
        CInstance* found = nullptr;
        for (const enemykit::Made& m : enemykit::Inventory(rig, mark))
            if (m.instance->object_index == into) {
                if (found) return nullptr;
                found = m.instance;
            }
        return found;
    }

    // Where a thrown thing is stopped: by the floor, by a wall in mid-air or by an enemy it can harm.
    enum Stop { kFloor, kWall, kEnemy };
    struct StopCase {
        const char* name;
        Stop stop;
        double hardness;   // of an enemy on the floor in front of the player; < 0: none
    };
    // What a case puts in the way: a wall 12 px ahead of the player, two cells high above the floor,
    // or an enemy 8 px ahead. The wall's pieces, to remove after the case.
    std::vector<enemykit::Ref> PutInTheWay(const StopCase& c, double floorY) {
        const double px = rig.Num(player, "x");
        std::vector<enemykit::Ref> walls;
        if (c.stop == kWall)
            for (double y : {160.0, 144.0}) walls.push_back(enemykit::Ref(rig.Create(R::obj_solid, px + 12, y)));
        if (c.hardness >= 0) Enemy(px + 8, floorY, c.hardness);
        return walls;
    }
    // The carried `thing` thrown with Control.
    void Throw(CInstance* thing) {
        rig.Press(kControl);
        Step();
        rig.Release(kControl);
        EXPECT_EQ(rig.Num(thing, "held"), 1);
    }
    // A thrown thing followed until it is gone (at most 40 steps): its place and vertical speed
    // before its last step.
    struct LastSeen {
        double x = 0, y = 0, vspeed = 0;
    };
    LastSeen FollowToItsEnd(CInstance* thing) {
        const enemykit::Ref ref(thing);
        LastSeen seen;
        for (int k = 0; k < 40 && Alive(ref); ++k) {
            seen = {rig.Num(thing, "x"), rig.Num(thing, "y"), rig.Num(thing, "vspeed")};
            Step();
        }
        EXPECT_FALSE(Alive(ref)) << "still there after 40 steps";
        return seen;
    }

    // The broken brick's four shards since `mark`: a pair flying right from (x + 8, y) and a pair
    // flying left from (x, y), all in the thrown brick's pieces.
    void ExpectShards(int mark, double x, double y) {
        const std::vector<enemykit::Made> shards = MadeSince(mark, "obj_shard");
        ASSERT_EQ(shards.size(), 4u);
        const double dx[] = {8, 8, 0, 0}, direction[] = {45, 60, 120, 135};
        for (size_t k = 0; k < 4; ++k) {
            CInstance* s = shards[k].instance;
            EXPECT_EQ(rig.Num(s, "xstart"), x + dx[k]) << k;
            EXPECT_EQ(rig.Num(s, "ystart"), y) << k;
            EXPECT_NEAR(rig.Num(s, "hspeed"), 3 * std::cos(direction[k] * M_PI / 180), 1e-4) << k;
            EXPECT_EQ(s->sprite_index, R::spr_shard_th) << k;
        }
    }

    CInstance* ctrl = nullptr;
};

}  // namespace throwtest
