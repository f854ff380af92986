// The mount nobody rides: the egg made as a block's sprout makes it hatches into a free mount of its
// colour; the player gets on by landing on a free or runaway mount; a hit rider's mount runs off,
// blinking, and cannot be ridden for its first 80 steps.
#include "forms/MountTest.h"

namespace mounttest {
namespace ZK_UNITY_ID {

using FreeMount = MountTest;

// x of the shell pieces' creations, read from the call log: (x, y, object) per call.
std::vector<std::vector<double>> Made(const std::vector<std::vector<double>>& calls, int object) {
    std::vector<std::vector<double>> out;
    for (const std::vector<double>& c : calls)
        if (c.size() == 3 && c[2] == object) out.push_back(c);
    return out;
}

// A red egg: its sound, the shell pieces at 12 steps, the young mount at 40, the free mount at 49;
// landing on it makes the ride red.
TEST_F(FreeMount, ARedEggHatchesAndIsRidden) {
    Play(playerforms::Floor());
    const size_t log = rig.Log().size();
    rig.LogCalls({"instance_create"});
    CInstance* egg = ByCreator(R::obj_hatch, 160, 176, [this](CInstance* e) { Put(e, "sprite_index", R::spr_hatch_r); });
    ASSERT_NE(egg, nullptr);
    const int m = made;
    EXPECT_EQ(Played(log, "snd_hatch"), 1u);
    const double bottom = Num(egg, "bbox_bottom");
    ASSERT_EQ(bottom, 191);
    StepUntil([&] { return rig.StepNumber() == m + 11; });
    EXPECT_EQ(Count(R::obj_shard), 0u);
    rig.Step();
    // The pieces from the egg's top corners, each flying its own way with its own frame.
    const std::vector<std::vector<double>> pieces = Made(Calls(log, "instance_create", "obj_hatch"), R::obj_shard);
    const std::vector<std::vector<double>> where = {{168, 176}, {160, 176}, {160, 176}, {168, 176}};
    ASSERT_EQ(pieces.size(), 4u);
    const std::vector<CInstance*> shards = rig.Instances(R::obj_shard);
    ASSERT_EQ(shards.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(pieces[k][0], where[k][0]);
        EXPECT_EQ(pieces[k][1], where[k][1]);
    }
    // Each has moved once (gravity bends its direction a little): its quadrant names its piece,
    // 45 up-right, 135 up-left, 225 down-left, 315 down-right.
    const double frame[4] = {1, 0, 3, 2};
    bool seen[4] = {};
    for (CInstance* s : shards) {
        EXPECT_EQ(Num(s, "sprite_index"), R::spr_eggbits);
        const bool right = Num(s, "hspeed") > 0, up = Num(s, "y") < 176;
        const int k = up ? (right ? 0 : 1) : (right ? 3 : 2);
        seen[k] = true;
        EXPECT_EQ(Frame(s), frame[k]) << "piece " << k;
        EXPECT_EQ(Num(s, "x") > (right ? 168 : 160), right) << "piece " << k;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);

    // The six frames at 0.15 (single precision) end in the 40th advance.
    StepUntil([&] { return rig.StepNumber() == m + 39; });
    EXPECT_EQ(Num(egg, "sprite_index"), R::spr_hatch_r);
    rig.Step();
    EXPECT_EQ(Num(egg, "sprite_index"), R::spr_pallik_lick_r);
    EXPECT_EQ(Frame(egg), 0);
    EXPECT_EQ(Num(egg, "image_speed"), 0);
    EXPECT_EQ(Num(egg, "mask_index"), R::spr_smallmask);
    EXPECT_EQ(Num(egg, "x"), 168);
    EXPECT_EQ(Num(egg, "y"), 160);
    EXPECT_EQ(Num(egg, "bbox_bottom"), bottom);
    StepUntil([&] { return rig.StepNumber() == m + 48; });
    EXPECT_EQ(Count(R::obj_pallik_abandon), 0u);
    rig.Step();
    CInstance* free = One(R::obj_pallik_abandon);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(Count(R::obj_hatch), 0u);
    EXPECT_EQ(Num(free, "sprite_index"), R::spr_pallik_walk_r);
    EXPECT_EQ(Num(free, "x"), 168);
    rig.LogCalls({});

    // Dropped onto it from above.
    const size_t on = rig.Log().size();
    Put(player, "x", 168);
    Put(player, "y", 100);
    ASSERT_TRUE(StepUntil([&] { return Count(R::obj_pallik) == 1; }, 60));
    EXPECT_EQ(Count(R::obj_pallik_abandon), 0u);
    EXPECT_EQ(Global(V::ycolor), kRed);
    EXPECT_EQ(Global(V::pallik), 1);
    EXPECT_EQ(P("holding"), 3);
    const std::vector<std::string> sounds = rig.PlayedSince(on);
    const std::vector<std::string> want = {"snd_pallik", "snd_pallik_happy"};
    EXPECT_EQ(sounds, want);
    rig.Step();
    EXPECT_EQ(One(R::obj_pallik) ? Num(One(R::obj_pallik), "sprite_index") : -1, R::spr_pallik_walk_r);
}

// An egg that shows something else hatches as it is and leaves a green free mount.
TEST_F(FreeMount, AnEggOfNoColourHatchesGreen) {
    Play(playerforms::Floor());
    kit::SetGlobal(V::ycolor, kBlue);
    CInstance* egg = ByCreator(R::obj_hatch, 160, 176, [this](CInstance* e) { Put(e, "sprite_index", R::spr_mushroom); });
    ASSERT_NE(egg, nullptr);
    const enemykit::Ref ref(egg);
    ASSERT_TRUE(StepUntil([&] { return !Alive(ref); }, 80));
    CInstance* free = One(R::obj_pallik_abandon);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(Num(free, "sprite_index"), R::spr_pallik_walk);
    Put(player, "x", Num(free, "x"));
    Put(player, "y", 100);
    ASSERT_TRUE(StepUntil([&] { return Count(R::obj_pallik) == 1; }, 60));
    EXPECT_EQ(Global(V::ycolor), kGreen);
}

// Only a falling, visible player with free hands gets on.
TEST_F(FreeMount, GettingOn) {
    struct Row {
        const char* what;
        double x, y, vspeed, holding, visible;
        bool walk;
        bool on;
    };
    const Row rows[] = {
        {"falling onto it", 200, 100, 1, 0, 1, false, true},
        {"walking into it", 150, 160, 0, 0, 1, true, false},
        {"rising through it", 200, 168, -3, 0, 1, false, false},
        {"hands full", 200, 100, 1, 2, 1, false, false},
        {"hidden", 200, 100, 1, 0, 0, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Play(playerforms::Floor());
        CInstance* free = rig.Create(R::obj_pallik_abandon, 200, 160);
        const enemykit::Ref ref(free);
        rig.Step();
        ASSERT_EQ(Num(free, "y"), 160) << "stands on the floor";
        Put(player, "x", r.x);
        Put(player, "y", r.y);
        Put(player, "vspeed", r.vspeed);
        Put(player, "state", 2);
        if (r.walk) rig.Press(kRight);
        bool on = false, met = false;
        for (int k = 0; k < (r.vspeed < 0 ? 4 : 60) && !on; ++k) {
            Put(player, "holding", r.holding);
            Put(player, "visible", r.visible);
            rig.Step();
            on = Count(R::obj_pallik) > 0;
            met = met || (Alive(ref) && P("bbox_right") >= Num(free, "bbox_left") && P("bbox_left") <= Num(free, "bbox_right") &&
                          P("bbox_bottom") >= Num(free, "bbox_top"));
        }
        if (r.walk) rig.Release(kRight);
        EXPECT_TRUE(met || on) << "the player reached the mount";
        EXPECT_EQ(on, r.on);
        EXPECT_EQ(Alive(ref), !r.on);
        if (r.on) {
            EXPECT_EQ(P("x"), 200);
        }
    }
}

// The runaway mount: it blinks 3 steps faint and 4 solid (the solid alarm is armed by the faint
// one, so its first tick is in the same step) until its 80 steps of grace are over, refuses a
// rider until then and takes one afterwards.
TEST_F(FreeMount, TheRunawayMountBlinksAndWaits) {
    std::vector<std::string> rows = playerforms::Floor(60);
    Ride(rows, kYellow);
    kit::EventUser(player, player, 0);
    const int h = rig.StepNumber();
    CInstance* away = One(R::obj_pallik_runaway);
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(Num(away, "hspeed"), 2);
    EXPECT_EQ(Num(away, "sprite_index"), R::spr_pallik_hold_y);
    for (int s = h + 1; s <= h + 100; ++s) {
        rig.Step();
        // Blinks start at h + 1 + 7k while the solid alarm before saw no grace end (h + 4 + 7(k - 1) < h + 80).
        const int into = s - h - 1;
        const bool faint = into % 7 < 3 && into / 7 <= 11;
        EXPECT_FLOAT_EQ(Num(away, "image_alpha"), faint ? 0.4f : 1.f) << "step " << s - h;
        EXPECT_EQ(Num(away, "ready"), s - h >= 80 ? 1 : 0) << "step " << s - h;
        if (s - h == 60 || s - h == 90) {
            // Landed on by a falling rider with free hands.
            Put(player, "vspeed", 1);
            Put(player, "visible", 1);
            Put(player, "holding", 0);
            enemykit::PerformCollision(away, player);
            EXPECT_EQ(Count(R::obj_pallik), s - h == 60 ? 0u : 1u);
            if (s - h == 90) break;
        }
    }
    EXPECT_EQ(Global(V::ycolor), kYellow);
    EXPECT_EQ(Count(R::obj_pallik_runaway), 0u);
}

// It faces the way it runs: right without a player, the other way after a wall.
TEST_F(FreeMount, TheRunawayMountTurnsAtWalls) {
    std::vector<std::string> rows = playerforms::Floor();
    rows[11][20] = '#';
    rows[10][20] = '#';
    Play(rows);
    Remove(enemykit::Ref(player));
    CInstance* away = rig.Create(R::obj_pallik_runaway, 240, 160);
    EXPECT_EQ(Num(away, "direct"), 1);
    EXPECT_EQ(Num(away, "hspeed"), 2);
    ASSERT_TRUE(StepUntil([&] { return Num(away, "hspeed") < 0; }, 80));
    EXPECT_EQ(Num(away, "direct"), -1);
    EXPECT_LT(Num(away, "bbox_right"), 320);
}

}  // namespace
}  // namespace mounttest
