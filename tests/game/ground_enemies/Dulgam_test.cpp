// The dulgam, driven by its real attackers: stomped or bumped it leaves its bomb as a held fusko
// (facing right, wearing the dulgam's bomb, popped up by a bump), killed it falls as a dead bomb, a
// spin kill leaves nothing, fireballs do nothing; and the bomb it leaves is a live fusko.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GroundSection.h"

namespace ZK_UNITY_ID {

using enemykit::Made;

// The only cell letter added to the defaults is 'd', which builds a dulgam; the first test places
// the player alone and spawns its dulgams by hand.
const std::map<char, gamerig::Cell> kCells = {{'d', {"DULGAM", "", "", ""}}};

class DulgamTest : public groundtest::Section {
protected:
    DulgamTest() : Section(kCells) {}
};

// Each table row spawns a fresh dulgam at (X, Y), applies one attack, then checks whether it
// survives and what it leaves. It removes all of it afterwards, so the next row starts from an
// empty inventory.
TEST_F(DulgamTest, WhatEachAttackLeaves) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][26] = 'P';
    Build(rows);
    // The stomp and bump rows expect the held fusko 8 px left and 2 px up, at (160.7, 174.4).
    const double X = 168.7, Y = 176.4;
    enum Attack { kStomp, kSpin, kBump, kKill, kFireball };
    struct Row {
        const char* what;
        Attack attack;
        const char* left;  // what it leaves, null nothing
        double x, y, vspeed;
        bool survives;
    };
    const Row table[] = {
        {"stomped", kStomp, "obj_fusko_hold", X - 8, Y - 2, 0, false},
        {"bumped", kBump, "obj_fusko_hold", X - 8, Y - 2, -3, false},
        {"killed", kKill, "obj_enemy_dead", 161, 192, -6, false},
        {"spun", kSpin, nullptr, 0, 0, 0, false},
        {"burnt", kFireball, nullptr, 0, 0, 0, true},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.what);
        // Stops all audio before each row, with the player as both self and other.
        kit::Call(B::audio_stop_all, player, player);
        // Only the stomp and the spin need the player falling onto the dulgam; PlayerAbove gets
        // the spin flag.
        const bool falls = row.attack == kStomp || row.attack == kSpin;
        if (falls) PlayerAbove(X, Y, row.attack == kSpin);
        // The creation hook sets alarm 10 to -1 before the dulgam's first step.
        CInstance* d = enemykit::Spawn(rig, R::obj_dulgam, X, Y, [&](CInstance* i) { rig.Set(i, "alarm", -1, 10); });
        EXPECT_EQ(rig.Num(d, "hardness"), 1);
        EXPECT_EQ(rig.Num(d, "stomp"), 0);
        const enemykit::Ref ref(d);
        // Inventory(rig, mark) later lists only the instances made after this mark.
        const int mark = enemykit::Mark(rig);
        const std::string tag = PlayerTag();
        // The log is cleared so the step loop counts only this row's player events.
        rig.ClearUserEvents();
        switch (row.attack) {
        case kStomp: case kSpin:
            // Steps at most 30 times, stopping once the dulgam is gone or the player has had user
            // event 0 or 1.
            for (int k = 0; k < 30 && Alive(ref) && UserEvents("ue 0 " + tag) + UserEvents("ue 1 " + tag) == 0; ++k) rig.Step();
            break;
        case kBump: {
            // The bump is a block moving up at -2 that collides with the dulgam once. It is
            // destroyed at once so later rows never meet it.
            CInstance* block = rig.Create(R::obj_blockparent, 160, 192);
            rig.Set(block, "vspeed", -2);
            enemykit::PerformCollision(d, block);
            kit::Call(B::instance_destroy, block, block);
            break;
        }
        case kKill:
            // A kill is the dulgam's own user event 0, performed directly.
            enemykit::PerformUser(d, d, 0);
            break;
        case kFireball: {
            // A ball moving right at 3 is collided with the dulgam once; the table expects the
            // dulgam to survive.
            CInstance* ball = enemykit::Spawn(rig, R::obj_fireball, X - 6, Y + 4, [&](CInstance* i) { rig.Set(i, "hspeed", 3); });
            enemykit::PerformCollision(ball, d);
            break;
        }
        }
        EXPECT_EQ(Alive(ref), row.survives);
        const std::vector<Made> made = enemykit::Inventory(rig, mark);
        // Exactly one held fusko for the stomp and the bump, and none otherwise, so the killed
        // row's dead bomb is a separate object.
        EXPECT_EQ(enemykit::Of(made, "obj_fusko_hold").size(), row.left && std::string(row.left) == "obj_fusko_hold" ? 1u : 0u);
        if (row.left) {
            const std::vector<Made> left = enemykit::Of(made, row.left);
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left[0].x, static_cast<float>(row.x));
            EXPECT_EQ(left[0].y, static_cast<float>(row.y));
            EXPECT_EQ(left[0].sprite, R::spr_dulgam_bomb);
            if (row.attack != kKill) {
                EXPECT_EQ(left[0].vspeed, row.vspeed);
                EXPECT_EQ(rig.Num(left[0].instance, "direct"), 1) << "faces right";
            }
        }
        // Destroys everything this row made except the player, then the dulgam itself if it is
        // still alive.
        for (const Made& m : enemykit::Inventory(rig, mark))
            if (m.object != "obj_vorlo") kit::Call(B::instance_destroy, m.instance, m.instance);
        if (CInstance* e = Live(ref)) kit::Call(B::instance_destroy, e, e);
    }
}

// The bomb a stomp leaves is a fusko: still for 100 steps, then its fuse (the bomb's four frames
// cycling), then the blast over its box at step 200.
TEST_F(DulgamTest, TheBombItLeavesBlowsUp) {
    std::vector<std::string> rows = enemykit::Flat(30);
    rows[11][10] = 'd';
    rows[11][26] = 'P';
    Build(rows);
    const auto dulgams = rig.Instances(R::obj_dulgam);
    ASSERT_EQ(dulgams.size(), 1u);
    const int mark = enemykit::Mark(rig);
    // User event 1 on the dulgam leaves the held bomb, as a stomp does.
    enemykit::PerformUser(dulgams[0], dulgams[0], 1);
    const std::vector<Made> bombs = enemykit::Of(enemykit::Inventory(rig, mark), "obj_fusko_hold");
    ASSERT_EQ(bombs.size(), 1u);
    CInstance* bomb = bombs[0].instance;
    // After 99 steps the bomb is still static; at step 100 its frames start cycling at 0.3.
    rig.Step(99);
    EXPECT_EQ(rig.Num(bomb, "image_speed"), 0);
    rig.Step();
    EXPECT_FLOAT_EQ(rig.Num(bomb, "image_speed"), 0.3);
    rig.Step(99);
    // The position is read at step 199, so the explosion made at step 200 must sit exactly where
    // the bomb was.
    const double x = bomb->x, y = bomb->y;
    const int before = enemykit::Mark(rig);
    rig.Step();
    const std::vector<Made> blast = enemykit::Of(enemykit::Inventory(rig, before), "obj_explosion");
    ASSERT_EQ(blast.size(), 1u);
    EXPECT_EQ(blast[0].x, x);
    EXPECT_EQ(blast[0].y, y);
    EXPECT_EQ(rig.Instances(R::obj_fusko_hold).size(), 0u);
}

}  // namespace
