// The chasing mask with the real key, locked doors and the mount: gone without a key; asleep and
// harmless at its post while the key is at home; woken (smoke, visible, stomp 2) by the player
// picking the key up far outside the view, it flies at exactly 1 px a step, turning at most 8
// degrees a step, straight through a wall, and takes the carried key back home; a key used on a
// door is put back at home the next step and the mask goes back to its post; the mount's mouth
// draws it off after the mount, a spat key brings it back after the key, and while the tongue is
// out no key is put back.
#include <cmath>
#include <map>

#include "WorldEnemies.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;
using worldtest::Apart;
using worldtest::Direction;

constexpr int kControl = 17;
constexpr double kNone = -4;

// 'V' VIZMARK, '$' KEY, 'D' a "LOCKED DOOR" marker (its door one cell below).
std::map<char, gamerig::Cell> Cells() {
    std::map<char, gamerig::Cell> cells = worldtest::Cells();
    cells['V'] = {"VIZMARK", "", "", ""};
    cells['$'] = {"KEY", "", "", ""};
    cells['D'] = {"", "LOCKED DOOR", "", ""};
    return cells;
}

class MaskTest : public worldtest::WorldTest {
protected:
    // The section; the mask (the one of the map) and the key it guards.
    void BuildMask(const std::vector<std::string>& rows) {
        ASSERT_NE(SectionTest::Build(rows, Cells()), nullptr);
        ASSERT_NE(player, nullptr);
        rig.Set(player, "invincible", 1);  // the mask's touch is logged, the player keeps its health
        mask = One(R::obj_vizmark);
        ASSERT_NE(mask, nullptr) << rig.Instances(R::obj_vizmark).size() << " masks, " << rig.Instances(R::obj_key).size() << " keys";
        key = One(R::obj_key);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(rig.Num(mask, "mykey"), key->id);
        home = {rig.Num(mask, "oldx"), rig.Num(mask, "oldy")};
        EXPECT_EQ(home.first, key->x);
        EXPECT_EQ(home.second, key->y);
        post = {mask->x, mask->y};
    }
    // The player takes the key up as the game does: the key in its hands' reach, Control down with
    // its controls on for one step; then the controls off again with the key kept in its hands.
    void PickUp() {
        rig.Set(key, "x", rig.Num(player, "bbox_left"));
        rig.Set(key, "y", rig.Num(player, "bbox_bottom") - 15);
        rig.Set(key, "vspeed", 0);
        rig.Press(kControl);
        rig.Set(player, "disablecontrols", 0);
        rig.Step();
        rig.Set(player, "disablecontrols", 1);
        rig.Release(kControl);
        ASSERT_EQ(rig.Num(key, "held"), 1);
        ASSERT_EQ(rig.Num(player, "holding"), 2);
    }
    bool Asleep() const {
        return rig.Num(mask, "visible") == 0 && rig.Num(mask, "speed") == 0 && rig.Num(mask, "stomp") == -1 &&
               mask->x == post.first && mask->y == post.second;
    }
    // The keys that stand at the home.
    size_t KeysAtHome() const {
        size_t n = 0;
        for (CInstance* k : rig.Instances(R::obj_key)) n += k->x == home.first && k->y == home.second;
        return n;
    }
    std::vector<enemykit::Made> Smokes(int mark) { return enemykit::Of(enemykit::Inventory(rig, mark), "obj_smoke"); }

    CInstance* mask = nullptr;
    CInstance* key = nullptr;
    std::pair<double, double> home, post;
};

std::vector<std::string> Rows() {
    std::vector<std::string> rows = enemykit::Flat(40);
    rows[3][34] = 'V';                                                   // far right of the view
    for (int r = 1; r <= 11; ++r) rows[static_cast<size_t>(r)][20] = '#';  // a wall between
    rows[11][6] = '$';
    rows[11][3] = 'P';
    return rows;
}

TEST_F(MaskTest, WithoutAKeyTheMaskIsGoneAtRoomStart) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[3][10] = 'V';
    rows[11][3] = 'P';
    ASSERT_NE(SectionTest::Build(rows, Cells()), nullptr);
    EXPECT_TRUE(rig.Instances(R::obj_vizmark).empty());
}

// Asleep with its key at home it does nothing for 600 steps, the player right beside it: no smoke,
// no key, no touch.
TEST_F(MaskTest, AsleepWithTheKeyAtHomeNothingHappens) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[10][5] = 'V';  // beside the player's middle (the player's own cell is one row up)
    rows[11][4] = 'P';
    rows[11][8] = '$';
    ASSERT_NO_FATAL_FAILURE(BuildMask(rows));
    EXPECT_EQ(rig.Num(mask, "hardness"), 100);
    EXPECT_EQ(rig.Num(mask, "chasemode"), 0);
    const int mark = enemykit::Mark(rig);
    rig.ClearUserEvents();
    for (int step = 0; step < 600; ++step) {
        rig.Step();
        ASSERT_TRUE(Asleep()) << "step " << step;
    }
    const std::vector<enemykit::Made> made = enemykit::Inventory(rig, mark);
    EXPECT_TRUE(enemykit::Of(made, "obj_smoke").empty());
    EXPECT_TRUE(enemykit::Of(made, "obj_key").empty());
    EXPECT_EQ(UserEvents("ue 0 " + PlayerTag()), 0u);
    EXPECT_EQ(rig.Instances(R::obj_key).size(), 1u);
}

// The key picked up with the mask 160 px beyond the view: next step it wakes where it sleeps (smoke
// there, visible, stomp 2) aimed at the key, then flies 1 px a step turning at most 8 degrees a
// step, through the wall, to the key in the player's hands: the key goes, the player's hands are
// empty, a new key stands at home and the mask is back asleep at its post, a smoke where it vanished.
TEST_F(MaskTest, TakingTheKeyWakesItAndItBringsTheKeyHome) {
    ASSERT_NO_FATAL_FAILURE(BuildMask(Rows()));
    ASSERT_GT(mask->x, rig.Num(nullptr, "view_xview", 0) + rig.Num(nullptr, "view_wview", 0) + 100);
    ASSERT_NO_FATAL_FAILURE(PickUp());
    ASSERT_TRUE(Asleep());
    const Ref carried(key);
    int mark = enemykit::Mark(rig);
    const double aim = Direction(mask->x, mask->y, key->x, key->y);
    rig.Step();
    EXPECT_EQ(rig.Num(mask, "visible"), 1);
    EXPECT_EQ(rig.Num(mask, "stomp"), 2);
    EXPECT_EQ(rig.Num(mask, "speed"), 1);
    EXPECT_EQ(rig.Num(mask, "chasemode"), 0);
    EXPECT_NEAR(rig.Num(mask, "direction"), aim, 1e-3);
    std::vector<enemykit::Made> smokes = Smokes(mark);
    ASSERT_EQ(smokes.size(), 1u);
    EXPECT_EQ(smokes[0].x, post.first);
    EXPECT_EQ(smokes[0].y, post.second);

    enemykit::Trace trace{{mask}, {"x", "y", "direction", "speed", "visible"}};
    bool throughWall = false;
    int steps = 0;
    double lastX = 0, lastY = 0;
    for (; Alive(carried) && steps < 900; ++steps) {
        const double x = mask->x, y = mask->y, d = rig.Num(mask, "direction");
        lastX = x, lastY = y;
        mark = enemykit::Mark(rig);
        trace.Step(rig);
        if (!Alive(carried)) break;
        ASSERT_NEAR(std::hypot(mask->x - x, mask->y - y), 1, 1e-4) << trace.Table();
        ASSERT_LE(Apart(rig.Num(mask, "direction"), d), 8 + 1e-6) << trace.Table();
        ASSERT_EQ(KeysAtHome(), 0u) << trace.Table();
        throughWall |= kit::Cond(kit::Call(B::place_meeting, mask, mask, mask->x, mask->y, R::obj_solid));
    }
    ASSERT_FALSE(Alive(carried)) << trace.Table();
    EXPECT_TRUE(throughWall);
    EXPECT_EQ(rig.Num(player, "holding"), 0);
    EXPECT_EQ(KeysAtHome(), 1u);
    EXPECT_EQ(rig.Instances(R::obj_key).size(), 1u);
    EXPECT_EQ(rig.Num(mask, "mykey"), rig.Instances(R::obj_key)[0]->id);
    EXPECT_TRUE(Asleep());
    smokes = Smokes(mark);
    ASSERT_EQ(smokes.size(), 1u);
    EXPECT_EQ(smokes[0].x, lastX) << "where it vanished, before the step's move";
    EXPECT_EQ(smokes[0].y, lastY);
}

// A key used on a locked door is put back at home the next step: with the mask asleep it stays
// asleep (no smoke); with the mask chasing it goes back to its post with a smoke where it vanished.
TEST_F(MaskTest, AKeyUsedOnADoorComesBackHome) {
    std::vector<std::string> rows = Rows();
    rows[9][10] = rows[9][14] = 'D';
    ASSERT_NO_FATAL_FAILURE(BuildMask(rows));
    std::vector<CInstance*> doors = rig.Instances(R::obj_door_locked);
    ASSERT_EQ(doors.size(), 2u);
    for (const bool chased : {false, true}) {
        SCOPED_TRACE(chased ? "chased" : "asleep");
        if (chased) {
            ASSERT_NO_FATAL_FAILURE(PickUp());
            rig.Step(30);
            ASSERT_EQ(rig.Num(mask, "visible"), 1);
        }
        const double x = mask->x, y = mask->y;
        const Ref used(key);
        const Ref door(doors[chased ? 1 : 0]);
        enemykit::PerformCollision(key, Live(door));
        ASSERT_FALSE(Alive(used)) << "used up";
        ASSERT_FALSE(Alive(door)) << "opened";
        EXPECT_EQ(rig.Num(player, "holding"), 0);
        const int mark = enemykit::Mark(rig);
        rig.Step();
        EXPECT_EQ(KeysAtHome(), 1u);
        ASSERT_EQ(rig.Instances(R::obj_key).size(), 1u);
        key = rig.Instances(R::obj_key)[0];
        EXPECT_EQ(rig.Num(mask, "mykey"), key->id);
        EXPECT_TRUE(Asleep());
        const std::vector<enemykit::Made> smokes = Smokes(mark);
        if (chased) {
            ASSERT_EQ(smokes.size(), 1u);
            EXPECT_EQ(smokes[0].x, x);  // the step's rule ran before its move
            EXPECT_EQ(smokes[0].y, y);
        } else {
            EXPECT_TRUE(smokes.empty());
        }
        rig.Step(5);
        EXPECT_EQ(rig.Instances(R::obj_key).size(), 1u) << "one key back, once";
    }
}

// The mount: with the key in its mouth (and none left in the level) the sleeping mask wakes after
// the mount and turns toward it; spat out, the key is the one nearest the level controller and the
// mask goes after it; the key then gone with the tongue out, no key is put back until the first
// step that finds no tongue, which puts it back and sends the mask to its post.
TEST_F(MaskTest, TheMountDrawsItAndTheTongueHoldsTheKeyBack) {
    ASSERT_NO_FATAL_FAILURE(BuildMask(Rows()));
    CInstance* mount = enemykit::Spawn(rig, R::obj_pallik, player->x, player->y);
    ASSERT_NE(mount, nullptr);
    rig.Step(2);
    ASSERT_EQ(mount->x, player->x) << "the mount rides under the player";

    // Eaten: the key gone, in the mouth.
    Remove(Ref(key));
    rig.Set(mount, "inmouth", R::obj_key);
    rig.Set(mount, "mouthsprite", R::spr_key);
    rig.Step();
    EXPECT_EQ(rig.Num(mask, "visible"), 1);
    EXPECT_EQ(rig.Num(mask, "chasemode"), 1);
    EXPECT_TRUE(rig.Instances(R::obj_key).empty()) << "none put back while the mount holds it";
    enemykit::Trace trace{{mask}, {"x", "y", "direction", "chasemode"}};
    for (int k = 0; k < 20; ++k) {
        const double d = rig.Num(mask, "direction");
        const double aim = Direction(mask->x, mask->y, mount->x, mount->y);
        trace.Step(rig);
        ASSERT_EQ(rig.Num(mask, "chasemode"), 1) << trace.Table();
        ASSERT_NEAR(Apart(rig.Num(mask, "direction"), aim), std::max(0.0, Apart(d, aim) - 8), 1e-3) << trace.Table();
        ASSERT_TRUE(rig.Instances(R::obj_key).empty()) << trace.Table();
    }

    // Spat out: the key comes back into play and the mask takes it as its key.
    enemykit::PerformUser(mount, mount, 0);
    ASSERT_EQ(rig.Num(mount, "inmouth"), kNone);
    ASSERT_EQ(rig.Instances(R::obj_key).size(), 1u);
    key = rig.Instances(R::obj_key)[0];
    rig.Step();
    EXPECT_EQ(rig.Num(mask, "chasemode"), 0);
    EXPECT_EQ(rig.Num(mask, "mykey"), key->id);
    const double d = rig.Num(mask, "direction");
    const double aim = Direction(mask->x, mask->y, key->x, key->y);
    rig.Step();
    // The kicked key may have moved a little in its own step first.
    EXPECT_NEAR(Apart(rig.Num(mask, "direction"), aim), std::max(0.0, Apart(d, aim) - 8), 0.2) << "after the key";

    // The key gone while a tongue is out: nothing is put back while the tongue lasts.
    Remove(Ref(key));
    CInstance* tongue = enemykit::Spawn(rig, R::obj_tongue, mount->x, mount->y);
    ASSERT_NE(tongue, nullptr);
    int out = 0;
    for (; out < 60; ++out) {
        const bool tongueOut = !rig.Instances(R::obj_tongue).empty();
        rig.Step();
        if (!tongueOut) break;
        ASSERT_TRUE(rig.Instances(R::obj_key).empty()) << "step " << out;
        ASSERT_EQ(rig.Num(mask, "visible"), 1) << "step " << out;
    }
    EXPECT_GT(out, 10) << "the tongue was out for a while";
    EXPECT_EQ(KeysAtHome(), 1u) << "put back the first step without a tongue";
    EXPECT_EQ(rig.Instances(R::obj_key).size(), 1u);
    EXPECT_TRUE(Asleep());
}

}  // namespace
