// The beanstalk growing its vine, and the vine warp at the top of the room.
#include "StageTest.h"

namespace ZK_UNITY_ID {

using stagetest::StageTest;

class BeanstalkTest : public StageTest {
protected:
    void Globals(double postchange, const char* section, const char* post) {
        kit::SetGlobal(V::postchange, postchange);
        kit::SetGlobal(V::section, kit::Value(section));
        kit::SetGlobal(V::post_section, kit::Value(post));
    }
};

// Out of a block at (96, 128) with solid neighbours on its row and a solid four cells up: a vine
// every 16 steps, and gone in the step of its 49th motion, whatever the half pixel a sideways
// sprout gives it.
TEST_F(BeanstalkTest, GrowsOutOfItsBlockAndStopsAtTheFirstSolidAbove) {
    Direct({"", "", "", "", "", "", "", "", "", "", "", "", "", ""});
    for (double dx : {0.0, 0.5, -0.5}) {
        SCOPED_TRACE(dx);
        std::vector<CInstance*> solids = {rig.Create(R::obj_solid, 80, 128), rig.Create(R::obj_solid, 96, 128),
                                          rig.Create(R::obj_solid, 112, 128), rig.Create(R::obj_solid, 96, 64)};
        CInstance* stalk = CreateInStep(R::obj_beanstalk, 96 + dx, 128);
        ASSERT_NE(stalk, nullptr);
        ASSERT_EQ(Count(R::obj_beanstalk), 1u) << "its own block stops it";
        EXPECT_EQ(rig.Num(stalk, "vspeed"), -1);
        std::vector<std::pair<double, double>> expected;
        for (int step = 1; step <= 48; ++step) {
            ASSERT_EQ(Count(R::obj_beanstalk), 1u) << "step " << step;
            rig.Step();
            if (step % 16 == 0) expected.push_back({96, 128 - step});
            if (step % 16 == 0 || step % 16 == 1) {
                std::vector<std::pair<double, double>> sorted = expected;
                std::sort(sorted.begin(), sorted.end());
                EXPECT_EQ(Vines(), sorted) << "step " << step;
            }
        }
        // The 48th step after its making is its 49th motion: its box meets the solid's last row.
        EXPECT_EQ(Count(R::obj_beanstalk), 0u);
        EXPECT_EQ(Vines().size(), 3u);
        for (CInstance* s : solids) Instance_Destroy(s);
        KillAll(R::obj_vine);
        rig.Step();
    }
}

// From the room's bottom edge to past its top, under a section-warp marker in the column's top row
// and without one.
TEST_F(BeanstalkTest, ReachingTheTopLeavesAWarpWithTheMarkersNamesOfThatMoment) {
    Direct({"", "", "", "", "", ""});   // 96 px high
    const size_t quiet = rig.ConsoleLines().size();
    for (bool marker : {true, false}) {
        SCOPED_TRACE(marker ? "under a marker" : "no marker");
        CInstance* room = nullptr;
        if (marker) {
            room = rig.Create(R::obj_warproom, 48, 0);
            Set(room, "my_section", kit::Value("BONUS"));
            Set(room, "my_dest", kit::Value("ARRIVE"));
        }
        CInstance* stalk = CreateInStep(R::obj_beanstalk, 48, 96);
        ASSERT_NE(stalk, nullptr);
        int steps = 1;
        for (; steps < 200 && Count(R::obj_beanstalk) > 0; ++steps) rig.Step();
        // Its y first below 0 at a step event after 97 motions.
        EXPECT_EQ(steps, 98);
        const std::vector<CInstance*> warps = rig.Instances(R::obj_vinewarp);
        ASSERT_EQ(warps.size(), marker ? 1u : 0u);
        EXPECT_EQ(Vines().size(), 6u) << "a vine in every cell of the column";
        if (marker) {
            Set(room, "my_section", kit::Value("OTHER"));
            Set(room, "my_dest", kit::Value("ELSEWHERE"));
            EXPECT_EQ(rig.Num(warps[0], "x"), 48);
            EXPECT_EQ(rig.Num(warps[0], "y"), -16);
            EXPECT_EQ(Text(rig.Get(warps[0], "my_section")), "BONUS");
            EXPECT_EQ(Text(rig.Get(warps[0], "my_dest")), "ARRIVE");
            EXPECT_EQ(rig.Num(warps[0], "visible"), 0);
            Instance_Destroy(room);
            KillAll(R::obj_vinewarp);
        }
        KillAll(R::obj_vine);
        rig.Step();
    }
    EXPECT_TRUE(ConsoleQuiet(quiet));
}

// A player touching the warp: only climbing and wholly above the top edge does it leave.
TEST_F(BeanstalkTest, VineWarpTakesOnlyAClimbingPlayerAboveTheTop) {
    Direct({"", "", "", "", "", ""});
    CInstance* warp = rig.Create(R::obj_vinewarp, 48, -16);
    Set(warp, "my_section", kit::Value("BONUS"));
    Set(warp, "my_dest", kit::Value("ARRIVE"));
    CInstance* player = rig.Create(R::obj_vorlo, 56, -40);
    ASSERT_NE(player, nullptr);
    struct Case {
        double state, bottom;
        bool goes;
    };
    const Case cases[] = {{2, 0, false}, {3, 1, false}, {0, -5, false}, {3, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " bottom " + std::to_string(c.bottom));
        Globals(-1, "MAIN", "");
        Set(player, "state", c.state);
        Set(player, "y", rig.Num(player, "y") + c.bottom - rig.Num(player, "bbox_bottom"));
        ASSERT_EQ(rig.Num(player, "bbox_bottom"), c.bottom);
        const size_t mark = rig.Log().size();
        kit::EventPerform(warp, player, 4, R::obj_vorlo);
        EXPECT_EQ(kit::GetGlobal(V::postchange).Real(), c.goes ? 3 : -1);
        EXPECT_EQ(Text(kit::GetGlobal(V::section)), c.goes ? "BONUS" : "MAIN");
        EXPECT_EQ(Text(kit::GetGlobal(V::post_section)), c.goes ? "ARRIVE" : "");
        rig.Step();
        const std::vector<std::string> restarts = {"restart rm_fixture"};
        EXPECT_EQ(LogSince(mark), c.goes ? restarts : std::vector<std::string>{});
    }
}

}  // namespace

namespace ZK_UNITY_ID {

using gamerig::LevelSection;

class VineTripTest : public stagetest::StageTest {
protected:
    // MAIN: 14 rows with a floor, the player standing on it at column 2, a question block at (80, 144)
    // and a warp marker at the top of its column, the block holding a beanstalk and the marker leading
    // to ARRIVE in BONUS `withModifiers`; BONUS: a floor with a gap under the ARRIVE destination at
    // (160, 96), where the vine grows in.
    CInstance* Start(bool withModifiers = false) {
        LevelSection main;
        main.rows.assign(14, "");
        main.rows[11] = "  P";
        main.rows[9] = "     B";
        main.rows[13] = std::string(20, '#');
        main.rows[0] = "     W";
        main.legend = {{'#', "TILES=8,1"}, {'P', "OBJECTS=VORLO"}, {'B', "OBJECTS=QUESTION BLOCK"},
                       {'W', "MARKERS=WARP MARKER"}};
        if (withModifiers) main.keys["MODIFIERS"] = "{\"5,9\":\"BEANSTALK\",\"5,0\":\"TEXT:ARRIVE,BONUS\"}";
        LevelSection bonus;
        bonus.name = "BONUS";
        bonus.rows.assign(14, "");
        bonus.rows[6] = "          D";
        bonus.rows[13] = "##########a#########";
        bonus.legend = {{'#', "TILES=8,1"}, {'D', "MODIFIERS=DESTINATION:ARRIVE"}};
        return rig.StartLevel(gamerig::LevelText({main, bonus}));
    }
};

// A warp whose names lead nowhere still restarts the room; the player comes back and nothing is
// reported.
TEST_F(VineTripTest, AWarpToAMissingSectionOrMarkerNeitherFailsNorLocks) {
    struct Case {
        const char* section;
        const char* dest;
    };
    const Case cases[] = {{"BONUS", "NOWHERE"}, {"NOSUCH", "ARRIVE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.dest);
        ASSERT_NE(Start(), nullptr);
        rig.Step();
        const size_t quiet = rig.ConsoleLines().size();
        CInstance* player = Player();
        ASSERT_NE(player, nullptr);
        CInstance* warp = rig.Create(R::obj_vinewarp, 32, -16);
        Set(warp, "my_section", kit::Value(c.section));
        Set(warp, "my_dest", kit::Value(c.dest));
        Set(player, "state", 3);
        Set(player, "y", rig.Num(player, "y") - rig.Num(player, "bbox_bottom"));
        const size_t mark = rig.Log().size();
        kit::EventPerform(warp, player, 4, R::obj_vorlo);
        rig.Step(300);
        const std::vector<std::string> log = LogSince(mark);
        EXPECT_NE(std::find(log.begin(), log.end(), "restart rm_template"), log.end());
        EXPECT_NE(Player(), nullptr) << "a player 300 steps later";
        // The level controller notes a missing destination on the debug console; nothing else.
        for (size_t k = quiet; k < rig.ConsoleLines().size(); ++k)
            EXPECT_NE(rig.ConsoleLines()[k].find("destination marker not found: "), std::string::npos)
                << rig.ConsoleLines()[k];
    }
}

// A level's own pieces: the block bumped, the beanstalk grows to the top under the warp point the
// text made, the player climbs out through the top and arrives by vine at BONUS's ARRIVE destination.
TEST_F(VineTripTest, ClimbingOutThroughTheTopArrivesByVineInTheMarkersSection) {
    ASSERT_NE(Start(true), nullptr);
    rig.Step();
    ASSERT_EQ(Count(R::obj_warproom), 1u) << "the text made the marker a warp point into BONUS";
    CInstance* block = First(R::obj_block);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(rig.Num(block, "sprout"), -28) << "the block holds the beanstalk";
    // Bumped from below: the player rising with its head just under the block.
    CInstance* player = Player();
    ASSERT_NE(player, nullptr);
    Set(player, "x", rig.Num(player, "x") + 88 - (rig.Num(player, "bbox_left") + rig.Num(player, "bbox_right")) / 2);
    Set(player, "y", rig.Num(player, "y") + 160 - rig.Num(player, "bbox_top"));
    Set(player, "state", 2);
    Set(player, "vspeed", -1);
    for (int s = 0; s < 400 && rig.Instances(R::obj_vinewarp).empty(); ++s) rig.Step();
    ASSERT_EQ(Count(R::obj_vinewarp), 1u);
    EXPECT_EQ(Vines().size(), 9u) << "cells 0 to 128 of the column";
    // Onto the vine, then up.
    player = Player();
    ASSERT_NE(player, nullptr);
    Set(player, "x", rig.Num(player, "x") + 84 - (rig.Num(player, "bbox_left") + rig.Num(player, "bbox_right")) / 2);
    Set(player, "y", rig.Num(player, "y") + 100 - rig.Num(player, "bbox_bottom"));
    Set(player, "vspeed", 0);
    rig.Press(stagetest::kUp);
    const size_t mark = rig.Log().size();
    std::vector<std::string> log;
    for (int s = 0; s < 300; ++s) {
        rig.Step();
        log = LogSince(mark);
        if (!log.empty() && std::find(log.begin(), log.end(), "restart rm_template") != log.end()) break;
    }
    rig.Release(stagetest::kUp);
    ASSERT_NE(std::find(log.begin(), log.end(), "restart rm_template"), log.end());
    rig.Step();
    EXPECT_EQ(Text(kit::GetGlobal(V::section)), "BONUS");
    EXPECT_EQ(kit::GetGlobal(V::postchange).Real(), 3);
    CInstance* arrival = First(R::obj_vinespawn);
    ASSERT_NE(arrival, nullptr);
    EXPECT_EQ(rig.Num(arrival, "xstart"), 168) << "8 px right of the destination";
    EXPECT_EQ(Count(R::obj_beanstalk), 1u) << "its vine grows up the destination's column";
}

}  // namespace
