// Pipe mouths, the pipe ride with its cannons, warp points, and trips between two sections.
#include <cmath>

#include "blocks/PassageTest.h"

namespace passagetest {
namespace ZK_UNITY_ID {

class WarpsTest : public PassageTest {
protected:
    CInstance* Ride(double x, double y) { return Make(R::obj_warpvorlo, x, y); }
};

// One row per case: the mouth at (ex, ey), the player's box edge placed against it, the key, and
// whether the trip starts in that step.
TEST_F(WarpsTest, AMouthTakesThePlayerWhoseBoxReachesItsStripWithTheKeyHeld) {
    enum Edge { Right, Bottom, Top, LeftEdge };
    struct Case {
        const char* name;
        int mouth;
        double ex, ey;
        int key;
        Edge edge;
        double at;      // where that edge of the player's box lies
        double state;   // 2: in the air
        bool heldBefore;
        bool trip;
        double rx, ry, direction;
    };
    const Case cases[] = {
        {"top, one column into the strip", R::obj_warptop, 160, 192, kDown, Right, 172, 0, false, true, 176, 160, 270},
        {"top, one column short", R::obj_warptop, 160, 192, kDown, Right, 171, 0, false, false, 0, 0, 0},
        {"top, feet two rows above", R::obj_warptop, 160, 192, kDown, Bottom, 190, 2, false, true, 176, 160, 270},
        {"top, feet three rows above", R::obj_warptop, 160, 192, kDown, Bottom, 189, 2, false, false, 0, 0, 0},
        {"bottom, head at y + 17", R::obj_warpbottom, 160, 48, kUp, Top, 65, 2, false, true, 176, 64, 90},
        {"bottom, head at y + 18", R::obj_warpbottom, 160, 48, kUp, Top, 66, 2, false, false, 0, 0, 0},
        {"right side, jumping, left edge at x + 17", R::obj_warpright, 160, 96, kLeft, LeftEdge, 177, 2, false, true, 192, 96, 180},
        {"right side, jumping, left edge at x + 18", R::obj_warpright, 160, 96, kLeft, LeftEdge, 178, 2, false, false, 0, 0, 0},
        {"left side, right edge at x - 2", R::obj_warpleft, 160, 96, kRight, Right, 158, 2, false, true, 144, 96, 0},
        {"top, key held from before the overlap", R::obj_warptop, 160, 192, kDown, Right, 172, 0, true, true, 176, 160, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        CInstance* player = Make(R::obj_vorlo, 40, 160);
        const Offsets o = BoxOffsets(player);
        if (c.heldBefore) {
            rig.Press(c.key);
            rig.Step(3);
            ASSERT_EQ(Count(R::obj_warpvorlo), 0u);
        }
        CInstance* mouth = Make(c.mouth, c.ex, c.ey);
        // The box's other axis overlaps the strip's middle.
        double x = c.ex + 16, y = c.ey + 4 - o.t;
        if (c.edge == Right) x = c.at - o.r;
        if (c.edge == LeftEdge) x = c.at - o.l;
        if (c.edge == Bottom) y = c.at - o.b;
        if (c.edge == Top) y = c.at - o.t;
        if (c.mouth == R::obj_warptop && c.edge == Right) y = c.ey - 1 - o.b;   // standing on the pipe
        SetAll(player, {{"x", x}, {"y", y}, {"state", c.state}, {"vspeed", c.state == 2 ? -2.0 : 0.0}, {"hspeed", 0}});
        Silence();
        const size_t mark = rig.Log().size();
        if (!c.heldBefore) rig.Press(c.key);
        rig.Step();
        rig.Release(c.key);
        const std::vector<std::string> played = Effects(mark);
        const bool warped = std::count(played.begin(), played.end(), "snd_warp") == 1;
        if (!c.trip) {
            EXPECT_EQ(Count(R::obj_warpvorlo), 0u);
            EXPECT_EQ(Count(R::obj_vorlo), 1u);
            EXPECT_FALSE(warped);
        } else if (CInstance* ride = Only(R::obj_warpvorlo)) {
            EXPECT_TRUE(warped);
            EXPECT_EQ(Count(R::obj_vorlo), 0u);
            EXPECT_EQ(rig.Num(ride, "xstart"), c.rx);
            EXPECT_EQ(rig.Num(ride, "ystart"), c.ry);
            EXPECT_EQ(rig.Num(ride, "direction"), c.direction);
        }
        Kill(mouth);
        rig.Step();
    }
}

// A key held into the pipe travels with the ride, hidden, and is in the player's hands again after.
TEST_F(WarpsTest, AHeldItemTravelsWithTheRideAndComesOutHeld) {
    CInstance* player = Make(R::obj_vorlo, 40, 160);
    const Offsets o = BoxOffsets(player);
    Make(R::obj_warptop, 160, 96);   // a mouth in the open, so the ride comes out below it
    Set(player, "holding", 2);
    CInstance* key = Make(R::obj_key, 40, 160);
    SetAll(key, {{"held", 1}, {"depth", -4}});
    rig.Press(17);   // the control key keeps it held
    rig.Step();
    SetAll(player, {{"x", 176}, {"y", 95 - o.b}, {"state", 2}, {"vspeed", 0}});
    rig.Press(kDown);
    rig.Step();
    rig.Release(kDown);
    CInstance* ride = Only(R::obj_warpvorlo);
    ASSERT_NE(ride, nullptr);
    rig.Step();
    EXPECT_EQ(rig.Num(ride, "holding"), 2);
    EXPECT_EQ(rig.Num(ride, "myitem"), R::spr_key);
    EXPECT_EQ(rig.Num(key, "visible"), 0);
    for (int step = 0; step < 20 && Count(R::obj_vorlo) == 0; ++step) rig.Step();
    CInstance* out = Only(R::obj_vorlo);
    ASSERT_NE(out, nullptr);
    rig.Step();
    EXPECT_EQ(rig.Num(out, "holding"), 2);
    EXPECT_EQ(rig.Num(key, "held"), 1);
    EXPECT_EQ(rig.Num(key, "visible"), 1);
    rig.Release(17);
}

// A ride into a solid six cells long and two high (one merged, scaled solid): seen at speed 1 while
// a corner of its box is outside, hidden at speed 3 while all four are in, one warp sound on
// coming out, and the player back once it is ready and clear of the solid.
TEST_F(WarpsTest, ARideHidesInsideSolidsAndComesOutAsThePlayer) {
    CInstance* block = Make(R::obj_solid, 160, 64);
    SetAll(block, {{"image_xscale", 6}, {"image_yscale", 2}});
    CInstance* ride = Ride(140, 64);
    Silence();
    const size_t mark = rig.Log().size();
    double prev = rig.Num(ride, "x");
    bool wasHidden = false, cameOut = false;
    int warps = 0;
    for (int step = 1; step <= 150 && Count(R::obj_vorlo) == 0; ++step) {
        rig.Step();
        if (Count(R::obj_vorlo) > 0) {
            CInstance* p = Only(R::obj_vorlo);
            EXPECT_EQ(rig.Num(p, "xstart"), prev) << "out where the ride stood";
            EXPECT_GE(prev - 16, 256) << "clear of the solid";
            EXPECT_EQ(rig.Num(p, "hspeed"), 1);
            EXPECT_EQ(rig.Num(p, "direct"), 1);
            break;
        }
        const bool allIn = prev - 16 >= 160 && prev + 15 <= 255;
        SCOPED_TRACE("step " + std::to_string(step) + " from x " + std::to_string(prev));
        EXPECT_EQ(rig.Num(ride, "visible"), allIn ? 0 : 1);
        EXPECT_EQ(rig.Num(ride, "speed"), allIn ? 3 : 1);
        const std::vector<std::string> played = Effects(mark);
        const int now = static_cast<int>(std::count(played.begin(), played.end(), "snd_warp"));
        if (wasHidden && !allIn && !cameOut) {
            EXPECT_EQ(now, 1) << "the sound on the first step out";
            cameOut = true;
        }
        warps = now;
        wasHidden = wasHidden || allIn;
        prev = rig.Num(ride, "x");
    }
    EXPECT_TRUE(cameOut);
    EXPECT_EQ(warps, 1);
    EXPECT_EQ(Count(R::obj_warpvorlo), 0u);
    EXPECT_EQ(Count(R::obj_vorlo), 1u);
}

// Made in the open with no direction: right at 1 pixel a step, out in the 10th step. Holding an
// item it walks backwards, and the player comes out facing away from the travel.
TEST_F(WarpsTest, ARideInTheOpenGoesRightAndLeavesInItsTenthStep) {
    for (double holding : {0.0, 2.0}) {
        SCOPED_TRACE(holding);
        Clear();
        CInstance* ride = Ride(300, 64);
        Set(ride, "holding", holding);
        rig.Step(9);
        ASSERT_EQ(Count(R::obj_vorlo), 0u);
        EXPECT_EQ(rig.Num(ride, "x"), 309);
        EXPECT_EQ(rig.Num(ride, "direct"), holding == 0 ? 1 : -1);
        EXPECT_EQ(rig.Num(ride, "sprite_index"), holding == 0 ? R::spr_vorlo_big_walk : R::spr_vorlo_big_hold);
        rig.Step();
        EXPECT_EQ(Count(R::obj_warpvorlo), 0u);
        if (CInstance* p = Only(R::obj_vorlo)) {
            EXPECT_EQ(rig.Num(p, "xstart"), 309);
            EXPECT_EQ(rig.Num(p, "direct"), holding == 0 ? 1 : -1);
            EXPECT_EQ(rig.Num(p, "holding"), holding);
        }
    }
}

// A warp point whose text named no destination keeps (0, 0): the ride reappears at (16, 0).
TEST_F(WarpsTest, AWarpPointWithoutADestinationLeadsToTheTopLeftCorner) {
    CInstance* ride = Ride(100, 100);
    Make(R::obj_postchange, 100, 100);
    rig.Step();
    EXPECT_EQ(rig.Num(ride, "x"), 16);
    EXPECT_EQ(rig.Num(ride, "y"), 0);
    EXPECT_EQ(rig.Num(ride, "direction"), 0) << "direction and speed go on";
    EXPECT_EQ(rig.Num(ride, "speed"), 1);
}

// A rider that never leaves solid ground rides on: no time limit.
TEST_F(WarpsTest, ARideInsideSolidsNeverEnds) {
    CInstance* block = Make(R::obj_solid, 0, 0);
    SetAll(block, {{"image_xscale", 24}, {"image_yscale", 12}});
    CInstance* ride = Ride(40, 32);
    rig.Set(ride, "direction", kit::Value(270));
    rig.Step(40);
    EXPECT_EQ(Count(R::obj_vorlo), 0u);
    EXPECT_EQ(rig.Num(ride, "visible"), 0);
    Kill(block);
}

// A down marker turns the ride onto the 8-pixel grid; going down it shows the warp sprite, still.
TEST_F(WarpsTest, ADirectionMarkerTurnsAndSnapsTheRide) {
    CInstance* ride = Ride(100, 101);
    Make(R::obj_down, 112, 104);
    rig.Step();
    EXPECT_EQ(rig.Num(ride, "direction"), 270);
    EXPECT_EQ(std::fmod(rig.Num(ride, "x"), 8), 0);
    EXPECT_EQ(std::fmod(rig.Num(ride, "y"), 8), 0);
    EXPECT_EQ(rig.Num(ride, "x"), 104) << "101 moved to 102, then rounds to 104";
    rig.Step();
    EXPECT_EQ(rig.Num(ride, "sprite_index"), R::spr_vorlo_big_warp);
    EXPECT_EQ(rig.Num(ride, "image_index"), 0);
    EXPECT_EQ(rig.Num(ride, "hspeed"), 0);
}

// The warp cannon: stopped, fired straight up 16 steps later, markers ignored on the way up but
// the down marker, which hands over to the player still rising.
TEST_F(WarpsTest, AWarpCannonFiresTheRideUpToTheNextDownMarker) {
    CInstance* ride = Ride(300, 150);
    Make(R::obj_warpcannon, 300, 160);
    Make(R::obj_right, 296, 96);
    Make(R::obj_down, 296, 16);
    rig.Step();
    EXPECT_EQ(rig.Num(ride, "cannon"), 1);
    EXPECT_EQ(rig.Num(ride, "speed"), 0);
    const double x = rig.Num(ride, "x"), y = rig.Num(ride, "y");
    Silence();
    const size_t mark = rig.Log().size();
    rig.Step(15);
    EXPECT_EQ(rig.Num(ride, "y"), y);
    EXPECT_TRUE(Effects(mark).empty());
    rig.Step();
    EXPECT_EQ(Effects(mark), std::vector<std::string>{"snd_explode"});
    EXPECT_EQ(rig.Num(ride, "vspeed"), -4);
    EXPECT_EQ(rig.Num(ride, "visible"), 1);
    EXPECT_EQ(rig.Num(ride, "sprite_index"), R::spr_vorlo_big_warp);
    for (int step = 0; step < 40 && Count(R::obj_vorlo) == 0; ++step) {
        EXPECT_EQ(rig.Num(ride, "x"), x) << "the right marker does not turn it";
        rig.Step();
    }
    if (CInstance* p = Only(R::obj_vorlo)) {
        EXPECT_EQ(rig.Num(p, "xstart"), x);
        EXPECT_EQ(rig.Num(p, "vspeed"), -4);
        EXPECT_LE(rig.Num(p, "ystart"), 16 + 15) << "at the down marker";
    }
    EXPECT_EQ(Count(R::obj_warpvorlo), 0u);
}

// The diagonal cannon: 30 steps stopped, then up and right, falling 29 steps after the launch, out
// as the player when it starts to come down. A second cannon on the way changes nothing.
TEST_F(WarpsTest, ADiagonalCannonFiresUpAndRightAndHandsOverPastTheTop) {
    CInstance* ride = Ride(100, 150);
    Set(ride, "holding", 0);
    CInstance* cannon = Make(R::obj_giantwarpcannon, 100, 160);
    rig.Step();
    ASSERT_EQ(rig.Num(ride, "cannon"), 2);
    Kill(cannon);
    rig.Step(29);
    EXPECT_EQ(rig.Num(ride, "hspeed"), 0);
    rig.Step();   // the launch, 30 steps after the touch
    EXPECT_EQ(rig.Num(ride, "hspeed"), 4);
    EXPECT_EQ(rig.Num(ride, "vspeed"), -4);
    EXPECT_EQ(rig.Num(ride, "direct"), 1);
    EXPECT_EQ(rig.Num(ride, "visible"), 1);
    EXPECT_EQ(rig.Num(ride, "sprite_index"), R::spr_vorlo_big_runjump);
    Make(R::obj_warpcannon, rig.Num(ride, "x"), rig.Num(ride, "y"));
    rig.Step();
    EXPECT_EQ(rig.Num(ride, "cannon"), 2);
    EXPECT_EQ(rig.Num(ride, "alarm", 1), -1);
    EXPECT_EQ(rig.Num(ride, "hspeed"), 4);
    rig.Step(27);
    EXPECT_EQ(rig.Num(ride, "gravity"), 0) << "28 steps after the launch";
    rig.Step();
    EXPECT_EQ(rig.Num(ride, "gravity"), 0.25) << "29 steps after the launch";
    double vspeed = rig.Num(ride, "vspeed");
    for (int step = 0; step < 40 && Count(R::obj_vorlo) == 0; ++step) {
        vspeed = rig.Num(ride, "vspeed");
        rig.Step();
    }
    EXPECT_GT(vspeed, 0) << "the step of the hand-over saw it falling";
    if (CInstance* p = Only(R::obj_vorlo)) {
        EXPECT_EQ(rig.Num(p, "hspeed"), 4);
        EXPECT_EQ(rig.Num(p, "vspeed"), vspeed);
    }
}

}  // namespace
}  // namespace passagetest

namespace passagetest {
namespace ZK_UNITY_ID {

// With the game controller: a warp point in the section freezes the picture, holds everything else
// still and moves the ride to the point's place; 30 steps later the ride goes on. A door's way out
// runs the same freeze.
TEST(WarpsWithController, AWarpPointInTheSectionFreezesThenTheRideGoesOn) {
    gamerig::Options options{CompiledModule_Describe};
    options.controller = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    rig.Step(3);
    gamerig::LevelSection main;
    main.rows.assign(12, "");
    main.rows.push_back(std::string(24, '#'));
    main.rows.push_back(std::string(24, '#'));
    main.legend = {{'#', parentstest::kSolid}};
    rig.PutLevelData(gamerig::LevelText({main}));
    rig.GoTo(R::rm_template);
    rig.Step(120);   // the size restart, the card and its freeze are over
    const std::vector<CInstance*> controllers = rig.Instances(R::obj_persistent);
    ASSERT_EQ(controllers.size(), 1u);
    CInstance* persistent = controllers[0];
    ASSERT_EQ(rig.Get(persistent, "mode").Real(), 0);

    CInstance* ride = rig.Create(R::obj_warpvorlo, 100, 100);
    CInstance* point = rig.Create(R::obj_postchange, 96, 100);
    rig.Set(point, "postx", kit::Value(96));
    rig.Set(point, "posty", kit::Value(48));
    rig.Step();
    EXPECT_EQ(rig.Get(persistent, "mode").Real(), 1);
    EXPECT_TRUE(kit::Cond(kit::Call(B::background_exists, persistent, persistent, rig.Get(persistent, "back"))));
    EXPECT_TRUE(rig.Instances(R::obj_warpvorlo).empty()) << "the ride is held too";
    EXPECT_TRUE(rig.Instances(R::obj_levelmanager).empty());
    EXPECT_EQ(rig.Get(ride, "x").Real(), 112);
    EXPECT_EQ(rig.Get(ride, "y").Real(), 48);
    rig.Step(29);
    EXPECT_TRUE(rig.Instances(R::obj_warpvorlo).empty());
    rig.Step();
    ASSERT_EQ(rig.Instances(R::obj_warpvorlo).size(), 1u);
    rig.Step(2);
    EXPECT_GT(rig.Get(ride, "x").Real(), 112) << "the ride goes on";
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "x", kit::Value(40));
    rig.Step(10);
    ASSERT_EQ(rig.Get(persistent, "mode").Real(), 0);

    // The door's way out.
    for (CInstance* p : rig.Instances(R::obj_vorlo)) {
        CInstance* s = p;
        CInstance* o = p;
        kit::With(s, o, static_cast<int>(rig.Get(p, "id").Real()), [&] { kit::Call(B::instance_destroy, s, o); });
    }
    CInstance* door = rig.Create(R::obj_door, 160, 176);
    rig.Create(R::obj_doorvorlo, 168, 160);
    rig.Set(door, "alarm", kit::Value(1), 0);
    rig.Step();
    EXPECT_EQ(rig.Get(persistent, "mode").Real(), 1);
    EXPECT_TRUE(rig.Instances(R::obj_vorlo).empty()) << "the new player is held at once";
    rig.Step(30);
    EXPECT_EQ(rig.Instances(R::obj_vorlo).size(), 1u);
}

}  // namespace
}  // namespace passagetest

namespace passagetest {
namespace ZK_UNITY_ID {

// The calls of one Draw event of `i`, without their stamps and the instance's name.
std::vector<std::string> DrawCalls(gamerig::GameRig& rig, CInstance* i) {
    const size_t mark = rig.Log().size();
    kit::EventPerform(i, i, 8, 0);
    std::vector<std::string> out;
    for (size_t k = mark; k < rig.Log().size(); ++k) {
        const std::string& l = rig.Log()[k];
        const size_t at = l.find("call ");
        if (at == std::string::npos) continue;
        const size_t end = l.rfind(')');
        out.push_back(l.substr(at + 5, end - at - 4));
    }
    return out;
}

std::string Call(const char* name, std::initializer_list<double> args) {
    std::string s = std::string(name) + "(";
    bool first = true;
    for (double a : args) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", a);
        s += (first ? "" : ", ") + std::string(buf);
        first = false;
    }
    return s + ")";
}

// The ride's picture: the held item behind it while it walks, in front while it goes up or down,
// on whole pixels across; flashing through the inverting shader, or plainly when that shader was
// refused; the walker: the doorway once behind the door, the item, then frame 2.
TEST(PassageDraw, TheRideAndTheWalkerDrawTheirItemAndFlashOnlyWithABuiltShader) {
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "shader refused" : "shader built");
        gamerig::Options options{CompiledModule_Describe};
        if (broken) options.brokenShaders = {"sha_invert"};
        gamerig::GameRig rig(options);
        ASSERT_TRUE(rig.Start(R::rm_fixture));
        rig.LevelGlobals();
        rig.LogCalls({"draw_sprite", "draw_sprite_ext", "shader_set", "shader_reset"});
        rig.Step();
        CInstance* ride = rig.Create(R::obj_warpvorlo, 100.5, 50.25);
        rig.Set(ride, "holding", kit::Value(2));
        rig.Set(ride, "myitem", kit::Value(R::spr_key));
        rig.Set(ride, "isflashing", kit::Value(1));
        rig.Set(ride, "direct", kit::Value(-1));
        const double sprite = rig.Get(ride, "sprite_index").Real();
        const double bottom = rig.Get(ride, "bbox_bottom").Real();
        const std::string figure = Call("draw_sprite_ext", {sprite, 0, 100, 50.25, -1, 1, 0, 16777215, 1});
        std::vector<std::string> flash = {figure};
        if (!broken) {
            flash.insert(flash.begin(), Call("shader_set", {static_cast<double>(R::sha_invert)}));
            flash.push_back("shader_reset()");
        }
        // Walking left (hspeed -1): the key 10 pixels behind, one row up.
        std::vector<std::string> want = {Call("draw_sprite", {static_cast<double>(R::spr_key), 0, 100.5 - 8 - 10, bottom - 16 - 1})};
        want.insert(want.end(), flash.begin(), flash.end());
        EXPECT_EQ(DrawCalls(rig, ride), want);
        rig.Set(ride, "direction", kit::Value(90));
        want = flash;
        want.push_back(Call("draw_sprite", {static_cast<double>(R::spr_key), 0, 100.5 - 8, bottom - 16}));
        EXPECT_EQ(DrawCalls(rig, ride), want) << "going up";
        for (const std::string& l : rig.Log()) EXPECT_EQ(l.find("dialog"), std::string::npos) << l;

        CInstance* walker = rig.Create(R::obj_doorvorlo, 168, 160);
        rig.Set(walker, "holding", kit::Value(2));
        rig.Set(walker, "myitem", kit::Value(R::spr_key));
        rig.Set(walker, "depth", kit::Value(3));
        const double wb = rig.Get(walker, "bbox_bottom").Real();
        EXPECT_EQ(DrawCalls(rig, walker),
                  (std::vector<std::string>{Call("draw_sprite", {static_cast<double>(R::spr_door_inside), 0, 160, 176}),
                                            Call("draw_sprite", {static_cast<double>(R::spr_key), 0, 160, wb - 16}),
                                            Call("draw_sprite", {static_cast<double>(R::spr_vorlo_big_warp), 2, 168, 160})}));
    }
}

}  // namespace
}  // namespace passagetest
