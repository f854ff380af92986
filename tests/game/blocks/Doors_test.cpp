// Doors, the door walker and the key: entering, the way out, the closed kinds and what opens them.
#include <cmath>

#include "blocks/PassageTest.h"

namespace passagetest {
namespace ZK_UNITY_ID {

constexpr double kDoorX = 160, kDoorY = 176;   // covers x 160..175, y 160..191: standing on the floor

class DoorsTest : public PassageTest {
protected:
    // The player standing on the floor in the middle of the door.
    CInstance* StandAt(double x) {
        CInstance* p = Make(R::obj_vorlo, x, 100);
        const Offsets o = BoxOffsets(p);
        SetAll(p, {{"y", 191 - o.b}, {"state", 0}, {"vspeed", 0}, {"hspeed", 0}});
        return p;
    }
    void PressUp() {
        rig.Press(kUp);
        rig.Step();
        rig.Release(kUp);
    }
    std::string DrawSprite(int sprite, int frame, double x, double y) const {
        char buf[96];
        std::snprintf(buf, sizeof buf, "call draw_sprite(%d, %d, %g, %g)", sprite, frame, x, y);
        return buf;
    }
};

// Up on the ground at a plain door: the door opens once, the walker goes behind it at step 27 and
// at step 55 the player comes out where the door's warp point says, or out of the same door.
TEST_F(DoorsTest, EnteringADoorWalksThePlayerThroughToItsWayOut) {
    struct Case {
        const char* name;
        int point;        // an obj_postchange on the door: 0 none, 1 leading to (320, 96), 2 as made (no destination)
        double holding;   // the walker's, during the walk
        double outX, outY;
    };
    const Case cases[] = {
        {"no warp point: out of the same door", 0, 0, 168, 160},
        {"a warp point in this section", 1, 0, 328, 96},
        {"a warp point whose text named no destination", 2, 0, 8, 0},
        {"holding an item", 0, 2, 168, 160},
    };
    rig.LogCalls({"draw_sprite"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        CInstance* door = Make(R::obj_door, kDoorX, kDoorY);
        CInstance* point = nullptr;
        if (c.point) point = Make(R::obj_postchange, kDoorX, kDoorY);
        if (c.point == 1) SetAll(point, {{"postx", 320}, {"posty", 96}});
        StandAt(168);
        rig.Step();
        Silence();
        const size_t mark = rig.Log().size();
        PressUp();
        EXPECT_EQ(Effects(mark), std::vector<std::string>{"snd_door"});
        EXPECT_EQ(Count(R::obj_vorlo), 0u);
        CInstance* walker = Only(R::obj_doorvorlo);
        ASSERT_NE(walker, nullptr);
        EXPECT_EQ(rig.Num(walker, "x"), 168);
        EXPECT_EQ(rig.Num(walker, "y"), 160);
        EXPECT_EQ(rig.Num(walker, "sprite_index"), R::spr_vorlo_big_warp);
        Set(walker, "holding", c.holding);
        // A second press during the walk finds no player.
        rig.Step(9);
        PressUp();
        EXPECT_EQ(Count(R::obj_doorvorlo), 1u);
        EXPECT_EQ(rig.Num(door, "alarm", 0), 45);
        rig.Step(16);
        EXPECT_EQ(rig.Num(walker, "depth"), -5) << "step 26";
        rig.Step();
        EXPECT_EQ(rig.Num(walker, "depth"), 3) << "step 27";
        const int drawStep = rig.StepNumber() + 3;
        rig.Step(3);
        // Behind the door the walker draws the doorway first, then itself at frame 2.
        const std::vector<std::string> draws = Lines("call draw_sprite(", drawStep - 1);
        const auto drawn = [&](const std::string& call) {
            return std::find_if(draws.begin(), draws.end(), [&](const std::string& d) { return d.rfind(call + " ", 0) == 0; });
        };
        const auto inside = drawn(DrawSprite(R::spr_door_inside, 0, 160, 176));
        const auto figure = drawn(DrawSprite(R::spr_vorlo_big_warp, 2, 168, 160));
        EXPECT_NE(inside, draws.end());
        EXPECT_NE(figure, draws.end());
        EXPECT_LT(inside - draws.begin(), figure - draws.begin());
        rig.Step(9);   // step 39
        EXPECT_GE(rig.Num(door, "image_index"), 5);
        rig.Step(2);
        EXPECT_EQ(rig.Num(door, "image_index"), 0) << "played once, closed again";
        EXPECT_EQ(rig.Num(door, "image_speed"), 0);
        rig.Step(13);   // step 54
        EXPECT_EQ(Count(R::obj_vorlo), 0u);
        rig.Step();     // step 55
        EXPECT_EQ(Count(R::obj_doorvorlo), 0u);
        if (CInstance* p = Only(R::obj_vorlo)) {
            EXPECT_EQ(rig.Num(p, "xstart"), c.outX);
            EXPECT_EQ(rig.Num(p, "ystart"), c.outY);
            EXPECT_EQ(rig.Num(p, "holding"), c.holding);
        }
        // The camera is let loose for two steps: set to 2, one already counted in this step.
        EXPECT_EQ(rig.Num(ctrl, "barrier"), 1);
        EXPECT_EQ(rig.Num(ctrl, "alarm", 6), 1);
        rig.Step();
        EXPECT_EQ(rig.Num(ctrl, "barrier"), 0);
        Kill(door);
        if (point) Kill(point);
    }
}

// Up while jumping past, Up held from before the touch, and Up on a locked door: nobody goes in.
TEST_F(DoorsTest, NoEntryInTheAirWithUpHeldFromBeforeOrAtALockedDoor) {
    for (int door : {R::obj_door, R::obj_door_locked}) {
        CInstance* d = Make(door, kDoorX, kDoorY);
        CInstance* p = StandAt(168);
        if (door == R::obj_door) {
            SetAll(p, {{"state", 2}, {"vspeed", -3}, {"y", rig.Num(p, "y") - 4}});
            PressUp();
            EXPECT_EQ(Count(R::obj_doorvorlo), 0u) << "in the air";
            Clear();
            p = Make(R::obj_vorlo, 60, 100);
            rig.Press(kUp);
            rig.Step(2);
            const Offsets o = BoxOffsets(p);
            SetAll(p, {{"x", 168}, {"y", 191 - o.b}, {"state", 0}, {"vspeed", 0}});
            rig.Step(3);
            rig.Release(kUp);
            EXPECT_EQ(Count(R::obj_doorvorlo), 0u) << "held from before";
            rig.Step();
            PressUp();
            EXPECT_EQ(Count(R::obj_doorvorlo), 1u) << "a fresh press enters";
        } else {
            PressUp();
            EXPECT_EQ(Count(R::obj_doorvorlo), 0u) << "locked";
            EXPECT_EQ(Count(R::obj_vorlo), 1u);
        }
        Clear();
        Kill(d);
    }
}

// A key touching a shown locked door opens it into a new door of the open kind; a hidden locked
// door ignores it until the P-switch shows the door.
TEST_F(DoorsTest, AKeyOpensTheLockedDoorsItTouchesWhileTheyShow) {
    struct Case {
        const char* name;
        int door;
        double visible;
        int becomes;   // -1: stays shut
    };
    const Case cases[] = {
        {"locked door", R::obj_door_locked, 1, R::obj_door},
        {"hidden locked door, hidden", R::obj_door_hidden_locked, 0, -1},
        {"hidden locked door, shown", R::obj_door_hidden_locked, 1, R::obj_door_hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* door = Make(c.door, kDoorX, kDoorY);
        Set(door, "visible", c.visible);
        CInstance* key = Make(R::obj_key, kDoorX, kDoorY);
        Silence();
        const size_t mark = rig.Log().size();
        rig.Step();
        if (c.becomes < 0) {
            EXPECT_TRUE(Alive(door, c.door));
            EXPECT_TRUE(Alive(key, R::obj_key));
            EXPECT_TRUE(Effects(mark).empty());
            Kill(key);
            Kill(door);
            continue;
        }
        EXPECT_FALSE(Alive(door, c.door));
        EXPECT_FALSE(Alive(key, R::obj_key));
        EXPECT_EQ(Effects(mark), std::vector<std::string>{"snd_chest"});
        EXPECT_EQ(Count(R::obj_smoke), 1u);
        if (CInstance* open = Only(c.becomes)) {
            EXPECT_NE(open, door);
            EXPECT_EQ(rig.Num(open, "x"), kDoorX);
            EXPECT_EQ(rig.Num(open, "y"), kDoorY);
            EXPECT_EQ(rig.Num(open, "visible"), 1);
            Kill(open);
        }
        for (CInstance* s : rig.Instances(R::obj_smoke)) Kill(s);
    }
}

// Carried into a locked door, the key opens it and leaves the player's hands empty.
TEST_F(DoorsTest, AHeldKeyOpensTheDoorAndEmptiesTheHands) {
    CInstance* door = Make(R::obj_door_locked, kDoorX, kDoorY);
    CInstance* p = StandAt(100);
    CInstance* key = Make(R::obj_key, 40, 176);
    SetAll(key, {{"held", 1}, {"depth", -4}});
    SetAll(p, {{"holding", 2}, {"disablecontrols", 1}});
    rig.Step();
    EXPECT_EQ(rig.Num(p, "holding"), 2);
    Set(p, "x", 162);   // the key, in front of the player, reaches the door
    rig.Step(2);
    EXPECT_FALSE(Alive(key, R::obj_key));
    EXPECT_FALSE(Alive(door, R::obj_door_locked));
    EXPECT_EQ(Count(R::obj_door), 1u);
    EXPECT_EQ(rig.Num(p, "holding"), 0);
}

// The boss door opens, with its sound and smoke, once no boss is left and it is within 16 pixels of
// the view; not at 17.
TEST_F(DoorsTest, TheBossDoorOpensWithNoBossLeftNearTheView) {
    CInstance* boss = Make(R::obj_test_boss, 40, 40);
    CInstance* near = Make(R::obj_door_boss, kDoorX, kDoorY);
    rig.Step(3);
    EXPECT_TRUE(Alive(near, R::obj_door_boss)) << "a boss is left";
    Kill(boss);
    const double right = rig.Num(ctrl, "view_xview", 0) + rig.Num(ctrl, "view_wview", 0);
    CInstance* edge = Make(R::obj_door_boss, right + 16, kDoorY);
    CInstance* beyond = Make(R::obj_door_boss, right + 17, kDoorY);
    Silence();
    const size_t mark = rig.Log().size();
    rig.Step();
    EXPECT_FALSE(Alive(near, R::obj_door_boss));
    EXPECT_FALSE(Alive(edge, R::obj_door_boss));
    EXPECT_TRUE(Alive(beyond, R::obj_door_boss));
    EXPECT_EQ(Count(R::obj_door), 2u);
    EXPECT_EQ(Effects(mark), (std::vector<std::string>{"snd_chest", "snd_chest"}));
    EXPECT_EQ(Count(R::obj_smoke), 2u);
}

// A hidden door can be entered only while it shows, and a walker inside hides with it.
TEST_F(DoorsTest, AHiddenDoorWorksOnlyWhileShownAndHidesItsWalker) {
    CInstance* door = Make(R::obj_door_hidden, kDoorX, kDoorY);
    EXPECT_EQ(rig.Num(door, "visible"), 0);
    StandAt(168);
    rig.Step();
    PressUp();
    EXPECT_EQ(Count(R::obj_doorvorlo), 0u);
    Set(door, "visible", 1);
    rig.Step();
    PressUp();
    CInstance* walker = Only(R::obj_doorvorlo);
    ASSERT_NE(walker, nullptr);
    rig.Step();
    EXPECT_EQ(rig.Num(walker, "visible"), 1);
    Set(door, "visible", 0);
    rig.Step();
    EXPECT_EQ(rig.Num(walker, "visible"), 0);
}

// An explosion blows the bomb door open: four shards, then a plain door on the spot, and the warp
// point that was on it stays.
TEST_F(DoorsTest, AnExplosionBlowsTheBombDoorOpenIntoShards) {
    CInstance* door = Make(R::obj_door_bomb, kDoorX, kDoorY);
    CInstance* point = Make(R::obj_postchange, kDoorX, kDoorY);
    Silence();
    const size_t mark = rig.Log().size();
    Make(R::obj_explosion, kDoorX + 8, kDoorY);
    rig.Step();
    const std::vector<std::string> played = Effects(mark);
    EXPECT_EQ(std::count(played.begin(), played.end(), "snd_break"), 1);
    EXPECT_FALSE(Alive(door, R::obj_door_bomb));
    EXPECT_TRUE(Alive(point, R::obj_postchange));
    if (CInstance* open = Only(R::obj_door)) {
        EXPECT_EQ(rig.Num(open, "x"), kDoorX);
        EXPECT_EQ(rig.Num(open, "y"), kDoorY);
    }
    std::vector<CInstance*> shards = rig.Instances(R::obj_shard);
    ASSERT_EQ(shards.size(), 4u);
    std::sort(shards.begin(), shards.end(), [&](CInstance* a, CInstance* b) { return Id(a) < Id(b); });
    const double directions[] = {45, 60, 120, 135};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(rig.Num(shards[k], "xstart"), kDoorX);
        EXPECT_EQ(rig.Num(shards[k], "ystart"), kDoorY);
        EXPECT_NEAR(rig.Num(shards[k], "direction"), directions[k], 1e-3);
        EXPECT_EQ(rig.Num(shards[k], "gravity"), 0.3f);
        EXPECT_EQ(rig.Num(shards[k], "image_speed"), 0.5);
    }
    // They fall out of the room and are gone.
    for (int step = 0; step < 120 && Count(R::obj_shard) > 0; ++step) rig.Step();
    EXPECT_EQ(Count(R::obj_shard), 0u);
}

// The key faces its way, mirrored about its middle so it covers the same 16 pixels.
TEST_F(DoorsTest, TheKeyDrawsMirroredAboutItsMiddle) {
    rig.LogCalls({"draw_sprite_ext"});
    rig.Step();
    CInstance* key = Make(R::obj_key, 100.4, 50.5);
    for (double direct : {1.0, -1.0}) {
        Set(key, "direct", direct);
        const size_t from = rig.Log().size();
        kit::EventPerform(key, key, 8, 0);
        ASSERT_EQ(rig.Log().size(), from + 1);
        char want[96];
        std::snprintf(want, sizeof want, "call draw_sprite_ext(%d, 0, %g, 50.5, %g, 1, 0,", R::spr_key, direct > 0 ? 100.0 : 116.0,
                      direct);
        EXPECT_NE(rig.Log()[from].find(want), std::string::npos) << rig.Log()[from];
    }
}

}  // namespace
}  // namespace passagetest
