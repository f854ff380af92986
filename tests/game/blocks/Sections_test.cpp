// Trips between two sections, end to end through the level controller: the pipe and the door
// arrive at the named destination of the other section; a destination that is not there leaves the
// section's own start.
#include "blocks/PassageTest.h"

namespace passagetest {
namespace ZK_UNITY_ID {

// MAIN: a floor. B: a floor, its own player start at cell (3, 11), the destinations EXIT at cell
// (5, 4) and DOOR2 at cell (12, 10).
class SectionsTest : public PassageTest {
protected:
    void SetUp() override {
        ParentsTest::SetUp();
        gamerig::LevelSection main, b;
        std::vector<std::string> rows(12, "");
        rows.push_back(std::string(24, '#'));
        rows.push_back(std::string(24, '#'));
        main.rows = rows;
        main.legend = {{'#', parentstest::kSolid}};
        b.name = "B";
        b.rows = rows;
        b.rows[4] = "     D";
        b.rows[10] = "            E";
        b.rows[11] = "   V";
        b.legend = {{'#', parentstest::kSolid}, {'V', "OBJECTS=VORLO"}, {'D', "MODIFIERS=DESTINATION:EXIT"},
                    {'E', "MODIFIERS=DESTINATION:DOOR2"}};
        ctrl = rig.StartLevel(gamerig::LevelText({main, b}));
        ASSERT_NE(ctrl, nullptr);
        Clear();
    }
    CInstance* WarpRoom(double x, double y, const char* section, const char* dest) {
        CInstance* w = Make(R::obj_warproom, x, y);
        rig.Set(w, "my_section", kit::Value(section));
        rig.Set(w, "my_dest", kit::Value(dest));
        return w;
    }
    int Restarts(int after) const { return CountLog("restart rm_template", after); }
    // Walks through a door at (160, 176) whose warp room leads to B's `dest`.
    void ThroughDoorTo(const char* dest) {
        Make(R::obj_door, 160, 176);
        WarpRoom(160, 176, "B", dest);
        CInstance* p = Make(R::obj_vorlo, 168, 100);
        const Offsets o = BoxOffsets(p);
        SetAll(p, {{"y", 191 - o.b}, {"state", 0}});
        rig.Step();
        rig.Press(kUp);
        rig.Step();
        rig.Release(kUp);
        rig.Step(54);
    }
};

// The ride meets a warp room: the trip by pipe, and in B the ride comes out of the destination
// and goes on to the right.
TEST_F(SectionsTest, APipeTripArrivesAsARideAtTheDestination) {
    CInstance* ride = Make(R::obj_warpvorlo, 200, 64);
    WarpRoom(200, 64, "B", "EXIT");
    (void)ride;
    const int from = rig.StepNumber();
    rig.Step();
    EXPECT_EQ(Restarts(from), 1);
    EXPECT_EQ(Text(kit::GetGlobal(V::section)), "B");
    EXPECT_EQ(Text(kit::GetGlobal(V::post_section)), "");
    EXPECT_EQ(Global(V::postchange), 1);
    EXPECT_EQ(Count(R::obj_vorlo), 0u) << "B's own start is replaced";
    CInstance* arrived = Only(R::obj_warpvorlo);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(rig.Num(arrived, "x"), 80 + 16);
    EXPECT_EQ(rig.Num(arrived, "y"), 64);
    rig.Step(3);
    EXPECT_EQ(rig.Num(arrived, "x"), 99) << "rides out to the right";
}

// The door's trip: the player stands at DOOR2 of B; the warp room leaves nothing else behind.
TEST_F(SectionsTest, ADoorTripArrivesStandingAtTheDestination) {
    ThroughDoorTo("DOOR2");
    const int from = rig.StepNumber();
    EXPECT_EQ(Text(kit::GetGlobal(V::section)), "MAIN") << "no trip before step 55";
    rig.Step();   // step 55 after the press
    EXPECT_EQ(Restarts(from), 1);
    EXPECT_EQ(Global(V::postchange), 0);
    EXPECT_EQ(Text(kit::GetGlobal(V::post_section)), "");
    EXPECT_EQ(Count(R::obj_doorvorlo), 0u);
    if (CInstance* p = Only(R::obj_vorlo)) {
        EXPECT_EQ(rig.Num(p, "xstart"), 12 * 16 + 8);
        EXPECT_EQ(rig.Num(p, "ystart"), 10 * 16);
    }
}

// A destination B does not have: B starts with its own player, one console line says so, and the
// destination is cleared, so the next restart is a plain one without an arrival.
TEST_F(SectionsTest, AMissingDestinationLeavesTheSectionsOwnStart) {
    ThroughDoorTo("NOPE");
    const int from = rig.StepNumber();
    rig.Step();
    EXPECT_EQ(Restarts(from), 1);
    EXPECT_EQ(Text(kit::GetGlobal(V::post_section)), "");
    int lines = 0;
    for (const std::string& l : rig.ConsoleLines()) lines += l.find("destination marker not found: NOPE") != std::string::npos;
    EXPECT_EQ(lines, 1);
    if (CInstance* p = Only(R::obj_vorlo)) { EXPECT_EQ(rig.Num(p, "xstart"), 3 * 16 + 8); }
    rig.GoTo(R::rm_template);
    rig.Step();
    EXPECT_EQ(Count(R::obj_warpvorlo), 0u);
    EXPECT_EQ(Count(R::obj_vorlo), 1u);
}

// Arriving by a warp note block with an item in the hands: the jump shows the hold pose at once.
TEST_F(SectionsTest, AJumpArrivalShowsThePoseOfTheItemItBrings) {
    kit::SetGlobal(V::section, kit::Value("B"));
    kit::SetGlobal(V::post_section, kit::Value("EXIT"));
    kit::SetGlobal(V::postchange, 2);
    kit::SetGlobal(V::carrieditem, R::obj_test_hold);
    rig.GoTo(R::rm_template);
    if (CInstance* jump = Only(R::obj_jumpspawn)) {
        EXPECT_EQ(rig.Num(jump, "sprite_index"), R::spr_vorlo_big_hold);
        EXPECT_EQ(rig.Num(jump, "image_index"), 2);
        EXPECT_EQ(rig.Num(jump, "xstart"), 80 + 8);
    }
}

// The two entrances from the bottom edge of a 432-pixel room, with a climbable column where the
// vine would have grown (x 192 to 207, from row 18 down).
class EntrancesTest : public PassageTest {
protected:
    void SetUp() override {
        ParentsTest::SetUp();
        gamerig::LevelSection s;
        s.rows.assign(27, "");
        for (int r = 18; r < 27; ++r) s.rows[r] = "            H";
        s.legend = {{'H', "TILES=43,26"}};
        ctrl = rig.StartLevel(gamerig::LevelText({s}));
        ASSERT_NE(ctrl, nullptr);
        Clear();
    }
};

// The jump rises 6 pixels a step from the bottom edge and hands over on the first step above its
// place; the vine grows first, then the player climbs 1 pixel a step and takes over climbing.
TEST_F(EntrancesTest, TheJumpAndTheVineBringThePlayerUpFromTheBottomEdge) {
    CInstance* jump = Make(R::obj_jumpspawn, 200, 100);
    EXPECT_EQ(rig.Num(jump, "y"), 432);
    EXPECT_EQ(rig.Num(jump, "ystart"), 100);
    EXPECT_EQ(rig.Num(jump, "sprite_index"), R::spr_vorlo_big_jump);
    int steps = 0;
    while (Count(R::obj_vorlo) == 0 && steps < 100) {
        const double y = rig.Num(jump, "y");
        rig.Step();
        ++steps;
        if (Count(R::obj_vorlo) == 0) { EXPECT_EQ(rig.Num(jump, "y"), y - 6); }
    }
    EXPECT_EQ(steps, 57) << "432 - 56 x 6 = 96 is the first height above 100; the step after sees it";
    if (CInstance* p = Only(R::obj_vorlo)) {
        EXPECT_EQ(rig.Num(p, "ystart"), 96);
        EXPECT_EQ(rig.Num(p, "vspeed"), -6);
    }
    EXPECT_EQ(Count(R::obj_jumpspawn), 0u);
    Clear();

    CInstance* vine = Make(R::obj_vinespawn, 200, 100);
    if (CInstance* stalk = Only(R::obj_beanstalk)) {
        EXPECT_EQ(rig.Num(stalk, "x"), 192);
        EXPECT_EQ(rig.Num(stalk, "y"), 432);
    }
    EXPECT_EQ(rig.Num(vine, "sprite_index"), R::spr_vorlo_big_climb);
    rig.Step(128);
    EXPECT_EQ(rig.Num(vine, "y"), 431) << "climbing from step 128";
    rig.Step(78);
    EXPECT_EQ(Count(R::obj_vorlo), 0u) << "step 206";
    rig.Step();
    EXPECT_EQ(Count(R::obj_vinespawn), 0u) << "step 207";
    if (CInstance* p = Only(R::obj_vorlo)) {
        EXPECT_EQ(rig.Num(p, "ystart"), 353);
        EXPECT_EQ(rig.Num(p, "xstart"), 200);
        EXPECT_EQ(rig.Num(p, "state"), 3);
        EXPECT_EQ(rig.Num(p, "gravity"), 0);
    }
}

// Two sections as the editor saves them: markers and modifiers by cell, the destinations given by the
// text modifiers the modifier panel writes. MAIN's pipe holds a warp marker whose text leads to EXIT
// of B; B's door has a text leading back to HOME of MAIN. Down on the pipe arrives in B riding out of
// EXIT; Up at B's door arrives standing at HOME.
TEST_F(PassageTest, ATripByAPlacedPipeAndBackByAPlacedDoorFollowTheirTexts) {
    gamerig::LevelSection main, b;
    main.rows.assign(14, "");
    main.rows[2] = "          V";
    for (int r = 4; r < 8; ++r) main.rows[r] = "          ##";
    main.rows[12] = main.rows[13] = std::string(24, '#');
    main.legend = {{'#', parentstest::kSolid}, {'V', "OBJECTS=VORLO"}};
    // The mouth's marker on the pipe's top-left tile, the warp marker two tiles down inside it.
    main.keys["MARKERS"] = R"({"10,4":"WARP TOP","10,6":"WARP MARKER"})";
    main.keys["MODIFIERS"] = R"({"10,6":"TEXT:EXIT,B","3,10":"DESTINATION:HOME"})";
    b.name = "B";
    b.rows.assign(14, "");
    b.rows[11] = "   V";
    b.rows[12] = b.rows[13] = std::string(24, '#');
    b.legend = {{'#', parentstest::kSolid}, {'V', "OBJECTS=VORLO"}};
    // The door stands one cell below its marker; the text lies on its upper cell.
    b.keys["MARKERS"] = R"({"16,9":"DOOR"})";
    b.keys["MODIFIERS"] = R"({"16,10":"TEXT:HOME,MAIN","5,4":"DESTINATION:EXIT"})";
    ctrl = rig.StartLevel(gamerig::LevelText({main, b}));
    ASSERT_NE(ctrl, nullptr);
    rig.Step(5);
    ASSERT_EQ(Count(R::obj_warproom), 1u) << "the pipe's warp marker became the way into B";
    EXPECT_EQ(Count(R::obj_postchange), 0u);
    EXPECT_EQ(Count(R::obj_cc_text), 0u);
    rig.Set(ctrl, "barrier", kit::Value(0));
    const int pressed = rig.StepNumber();
    rig.Press(kDown);
    rig.Step();
    rig.Release(kDown);
    ASSERT_EQ(Count(R::obj_warpvorlo), 1u);
    for (int step = 0; step < 120 && CountLog("restart rm_template", pressed) == 0; ++step) rig.Step();
    ASSERT_EQ(CountLog("restart rm_template", pressed), 1);
    EXPECT_EQ(Text(kit::GetGlobal(V::section)), "B");
    EXPECT_EQ(Count(R::obj_vorlo), 0u) << "B's own start is replaced";
    CInstance* ride = Only(R::obj_warpvorlo);
    ASSERT_NE(ride, nullptr);
    EXPECT_EQ(rig.Num(ride, "x"), 5 * 16 + 16);
    EXPECT_EQ(rig.Num(ride, "y"), 4 * 16);
    for (int step = 0; step < 60 && Count(R::obj_vorlo) == 0; ++step) rig.Step();
    CInstance* p = Only(R::obj_vorlo);
    ASSERT_NE(p, nullptr);
    rig.Step(60);   // down on the floor, and the door's text has made its way out
    ASSERT_EQ(Count(R::obj_warproom), 1u) << "the door's way back to MAIN";
    EXPECT_EQ(Count(R::obj_cc_text), 0u);

    // Standing in the door (at (256, 160)) with Up pressed: the walk through, then the trip.
    const std::vector<CInstance*> controllers = rig.Instances(R::obj_levelmanager);
    ASSERT_EQ(controllers.size(), 1u);
    rig.Set(controllers[0], "barrier", kit::Value(0));
    const Offsets o = BoxOffsets(p);
    SetAll(p, {{"x", 264}, {"y", 191 - o.b}, {"state", 0}, {"hspeed", 0}, {"vspeed", 0}});
    rig.Step();
    const int up = rig.StepNumber();
    rig.Press(kUp);
    rig.Step();
    rig.Release(kUp);
    ASSERT_EQ(Count(R::obj_doorvorlo), 1u) << "walking in";
    for (int step = 0; step < 80 && CountLog("restart rm_template", up) == 0; ++step) rig.Step();
    ASSERT_EQ(CountLog("restart rm_template", up), 1);
    EXPECT_EQ(Text(kit::GetGlobal(V::section)), "MAIN");
    if (CInstance* back = Only(R::obj_vorlo)) {
        EXPECT_EQ(rig.Num(back, "xstart"), 3 * 16 + 8);
        EXPECT_EQ(rig.Num(back, "ystart"), 10 * 16);
    }
}

}  // namespace
}  // namespace passagetest

namespace passagetest {
namespace ZK_UNITY_ID {

// A level as the editor saves it: a pipe with its mouth marker, a locked door with a key on it.
// Down on the pipe sends the player through it and out below; the key opens the door.
TEST_F(PassageTest, APipeAndALockedDoorPlacedInALevelWorkInPlay) {
    gamerig::LevelSection s;
    s.rows.assign(14, "");
    s.rows[2] = "          V";
    for (int r = 4; r < 8; ++r) s.rows[r] = "          ##";
    s.rows[11] = "                K";
    s.rows[12] = std::string(24, '#');
    s.rows[13] = std::string(24, '#');
    s.legend = {{'#', parentstest::kSolid}, {'V', "OBJECTS=VORLO"}, {'K', "OBJECTS=KEY"}};
    // The mouth's marker lies on the pipe's top-left tile.
    s.keys["MARKERS"] = R"({"10,4":"WARP TOP","16,10":"LOCKED DOOR"})";
    ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    ASSERT_EQ(Count(R::obj_warptop), 1u);
    rig.Step(5);
    EXPECT_EQ(Count(R::obj_door_locked), 0u) << "the key opened it";
    EXPECT_EQ(Count(R::obj_key), 0u);
    EXPECT_EQ(Count(R::obj_door), 1u);
    rig.Set(ctrl, "barrier", kit::Value(0));
    rig.Press(kDown);
    rig.Step();
    rig.Release(kDown);
    ASSERT_EQ(Count(R::obj_warpvorlo), 1u);
    for (int step = 0; step < 120 && Count(R::obj_vorlo) == 0; ++step) rig.Step();
    if (CInstance* p = Only(R::obj_vorlo)) {
        EXPECT_EQ(rig.Num(p, "xstart"), 176);
        EXPECT_GE(rig.Num(p, "ystart"), 128) << "out below the pipe";
    }
}

}  // namespace
}  // namespace passagetest
