// The goal: the pole's award by the height of the touch, and the goal figure's slide, hop, walk to
// the castle door, a wall, a pit or past the room's end, and the way out once the goal tune ends.
#include "player/PlayerTest.h"

#include "Object/Instance.h"
#include "Services/ErrorReport.h"

namespace playertest {
namespace ZK_UNITY_ID {

constexpr double kPoleX = 320, kPoleY = 48;

class GoalTest : public PlayerTest {
protected:
    // 40 cells by 14: the pole at (320, 48), the ground's top at 208, the player at (88, 176). Row 12
    // is `row12` (a door 'C' or a wall '#'), row 13 `ground`.
    CInstance* StartGoal(const std::string& row12, const std::string& ground, std::map<std::string, std::string> keys = {}) {
        std::vector<std::string> rows(14, "");
        rows[3] = std::string(20, ' ') + "F";
        rows[11] = "     V";
        rows[12] = row12;
        rows[13] = ground;
        gamerig::LevelSection s;
        s.rows = rows;
        s.legend = {{'V', "OBJECTS=VORLO"}, {'#', kSolid}, {'F', "OBJECTS=FLAGPOLE"}, {'C', "OBJECTS=END CASTLE"}};
        s.keys = std::move(keys);
        ctrl = rig.StartLevel(gamerig::LevelText({s}));
        rig.LiftStartBarrier(ctrl);
        player = Player();
        return player;
    }
    CInstance* Pole() const { return rig.Instances(R::obj_flagpole).at(0); }
    CInstance* Figure() const {
        const std::vector<CInstance*> all = rig.Instances(R::obj_goalvorlo);
        return all.empty() ? nullptr : all[0];
    }
    // The step of the first log line after step `from` that contains `part`, -1 when none.
    int StepOf(const std::string& part, int from) const {
        for (const std::string& l : rig.Log())
            if (std::stoi(l) > from && l.find(part) != std::string::npos) return std::stoi(l);
        return -1;
    }
};

// Strict rows of 16 px from the pole's top: a life, then 4000 down to 200, and 100 from 112 px down.
TEST_F(GoalTest, ThePoleAwardsByTheHeightOfTheTouchAndPutsTheFigureAtThePole) {
    ASSERT_NE(StartGoal("", std::string(40, '#')), nullptr);
    rig.Step();
    kit::Call(B::instance_destroy, player, player);
    struct Case {
        double dy, points, lives;
    };
    const Case cases[] = {{8, 0, 1},    {16, 4000, 0}, {40, 2000, 0}, {56, 1000, 0},
                          {72, 800, 0}, {88, 400, 0},  {104, 200, 0}, {112, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("touch at pole y + " + std::to_string(int(c.dy)));
        SetGlobal(V::clear, 0);
        CInstance* p = rig.Create(R::obj_vorlo, 325, kPoleY + c.dy);
        const double score = rig.Num(ctrl, "score"), lives = rig.Num(ctrl, "lives");
        const size_t mark = rig.Log().size();
        kit::EventPerform(Pole(), p, 4, R::obj_vorlo);
        EXPECT_EQ(rig.Num(ctrl, "score") - score, c.points);
        EXPECT_EQ(rig.Num(ctrl, "lives") - lives, c.lives);
        EXPECT_EQ(Count(R::obj_vorlo), 0u);
        ASSERT_NE(Figure(), nullptr);
        EXPECT_EQ(rig.Num(Figure(), "x"), kPoleX + 9);
        EXPECT_EQ(rig.Num(Figure(), "y"), kPoleY + c.dy);
        EXPECT_EQ(Global(V::clear), 1);
        const std::vector<std::string> played = PlayedSince(mark);
        EXPECT_NE(std::find(played.begin(), played.end(), "play snd_flagpole"), played.end());
        for (int o : {R::obj_goalvorlo, R::obj_score}) for (CInstance* i : rig.Instances(o)) kit::Call(B::instance_destroy, i, i);
    }
}

// From the touch to the way out, for each way the walk ends.
TEST_F(GoalTest, TheFigureSlidesWalksOffAndLeavesWhenTheTuneHasEnded) {
    struct Case {
        const char* what;
        double gamemode;
        const char* room;
        std::string row12, ground;
        std::map<std::string, std::string> keys;
        double ready, endX;   // endX < 0: not checked
        bool visible;
    };
    const std::string ground(40, '#');
    const Case cases[] = {
        {"castle door", 1, "room rm_mainmenu", std::string(30, ' ') + "C", ground, {}, 4, 480, true},
        {"wall", 0, "room rm_editor", std::string(30, ' ') + "#", ground, {}, 3, -1, true},
        {"pit", 2, "room rm_challenge", "", std::string(26, '#'), {}, 3, -1, false},
        {"ground past the room's end", 1, "room rm_mainmenu", "", std::string(33, '#'), {{"WIDTH", "30"}}, 3, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(StartGoal(c.row12, c.ground, c.keys), nullptr);
        SetGlobal(V::gamemode, c.gamemode);
        ASSERT_EQ(kit::CallScript(qvl_Script_FS_init, ctrl, ctrl).Real(), 0) << "the menus list the level folder";
        rig.Step();
        SetAll({{"x", 325}, {"y", kPoleY + 40}, {"vspeed", 0}, {"hspeed", 0}});
        const int from = rig.StepNumber();
        for (int k = 0; k < 5 && !Figure(); ++k) rig.Step();
        CInstance* figure = Figure();
        ASSERT_NE(figure, nullptr);
        const int touch = rig.StepNumber();
        EXPECT_EQ(rig.Num(figure, "x"), kPoleX + 9);
        rig.Step(80);
        EXPECT_EQ(rig.Num(figure, "y"), kPoleY + 128) << "the slide stops at the bottom";
        EXPECT_EQ(rig.Num(figure, "x"), kPoleX + 6);
        EXPECT_EQ(rig.Num(figure, "image_xscale"), -1);
        EXPECT_EQ(rig.Num(figure, "ready"), 1);
        rig.Step(touch + 130 - rig.StepNumber());
        EXPECT_EQ(Played(touch + 129), (std::vector<std::string>{"play snd_flagsong", "play snd_yahoo"}));
        EXPECT_EQ(rig.Num(figure, "hspeed"), 1);
        EXPECT_LT(rig.Num(figure, "vspeed"), -2) << "the hop";
        const int song = touch + 130;
        // An enemy appearing during the walk is smoke the next step.
        CInstance* enemy = rig.Create(R::obj_enemyparent, 200, 100);
        (void)enemy;
        const size_t smokes = Count(R::obj_smoke);
        rig.Step();
        EXPECT_EQ(Count(R::obj_enemyparent), 0u);
        EXPECT_EQ(Count(R::obj_smoke), smokes + 1);
        for (int k = 0; k < 200 && rig.Num(figure, "ready") == 2; ++k) rig.Step();
        EXPECT_EQ(rig.Num(figure, "ready"), c.ready);
        if (c.endX >= 0) { EXPECT_EQ(rig.Num(figure, "x"), c.endX); }
        rig.Step(31);
        if (c.ready == 4) { EXPECT_LE(rig.Num(figure, "image_alpha"), 0.00001) << "10 steps in the door, then 20 of fading"; }
        EXPECT_EQ(rig.Num(figure, "visible") != 0, c.visible);
        if (!c.visible) { EXPECT_LE(rig.Num(figure, "y"), rig.Num(ctrl, "room_height")) << "kept in the room"; }
        EXPECT_EQ(StepOf(c.room, from), -1) << "not before the tune ends";
        rig.Step(song + 290 - rig.StepNumber());
        int lastPlaying = -1;
        while (StepOf(c.room, from) < 0 && rig.StepNumber() < song + 320) {
            if (kit::Cond(kit::Call(B::audio_is_playing, ctrl, ctrl, R::snd_flagsong))) lastPlaying = rig.StepNumber();
            rig.Step();
        }
        EXPECT_GE(lastPlaying, song + 299) << "the tune lasts 5 s";
        EXPECT_EQ(StepOf(c.room, from), lastPlaying + 1) << "left on the first step after the tune";
    }
}

// The figure's sweep takes every awake enemy, and so a companion kept by id (a ball, a tail part)
// whose owner sleeps outside the view's band: the owner, woken once the view comes back over it, goes
// on without its companion (its step stops the game on no gone companion) and the level ends as
// usual. One row per owner whose companion is an awake enemy while the owner sleeps.
TEST_F(GoalTest, AnOwnerWokenAfterTheSweepTookItsCompanionLetsTheLevelEnd) {
    struct Case {
        const char* what;
        int owner;
        const char* companion;   // the owner's variable that keeps the companion's id
        int count;               // the companions it keeps there (an array when more than one)
    };
    const Case cases[] = {{"SPLORBO", R::obj_splorbo, "myball", 1},
                          {"BALL MORVASH PLANT", R::obj_ballmorvash, "myball", 1},
                          {"FIRE SNAKE", R::obj_firesnake, "mypart", 4}};
    // View 0 held at (x, 0), out of the camera's hands.
    const auto view = [&](double x) {
        rig.Set(nullptr, "view_object", kit::Value(-1), 0);
        rig.Set(nullptr, "view_xview", kit::Value(x), 0);
        rig.Set(nullptr, "view_yview", kit::Value(0), 0);
    };
    const auto live = [](int id) {
        CInstance* i = Instance_FindById(id);
        return i && !i->marked ? i : nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(StartGoal("", std::string(40, '#')), nullptr);
        SetGlobal(V::gamemode, 1);
        ASSERT_EQ(kit::CallScript(qvl_Script_FS_init, ctrl, ctrl).Real(), 0) << "the menus list the level folder";
        rig.Step();
        // The view over the pole; the owner on the ground far left of the band, put to sleep, and its
        // companions moved into the view, where the band keeps them awake.
        constexpr double kViewX = 160;
        view(kViewX);
        CInstance* owner = rig.Create(c.owner, 32, 176);
        const int ownerId = owner->id;
        std::vector<int> companions;
        for (int k = 0; k < c.count; ++k) {
            const kit::Value id = c.count > 1 ? rig.Get(owner, c.companion, k) : rig.Get(owner, c.companion);
            ASSERT_TRUE(id.IsNumber());
            companions.push_back(id.Int());
            CInstance* companion = live(companions.back());
            ASSERT_NE(companion, nullptr);
            companion->x = static_cast<float>(kViewX + 120 + 24 * k);
            companion->y = 96;
        }
        kit::Call(B::instance_deactivate_object, owner, owner, ownerId);
        rig.Step();
        ASSERT_NE(live(ownerId), nullptr);
        ASSERT_TRUE(live(ownerId)->deactivated) << "the owner sleeps";
        for (int id : companions) {
            ASSERT_NE(live(id), nullptr);
            ASSERT_FALSE(live(id)->deactivated) << "its companion is awake";
        }
        // The touch, and the sweep.
        const int from = rig.StepNumber();
        SetAll({{"x", 325}, {"y", kPoleY + 40}, {"vspeed", 0}, {"hspeed", 0}});
        for (int k = 0; k < 5 && !Figure(); ++k) rig.Step();
        ASSERT_NE(Figure(), nullptr);
        rig.Step(2);
        for (int id : companions) EXPECT_EQ(live(id), nullptr) << "the sweep took the companion";
        ASSERT_NE(live(ownerId), nullptr) << "and not its sleeping owner";
        // The view comes back over the owner: the band wakes it, and the sweep takes it too.
        view(0);
        rig.Step();
        ASSERT_NE(live(ownerId), nullptr);
        EXPECT_FALSE(live(ownerId)->deactivated) << "the band woke the owner";
        rig.Step(2);
        EXPECT_EQ(live(ownerId), nullptr);
        // The level ends as usual: once the goal tune has ended.
        for (int k = 0; k < 600 && StepOf("room rm_mainmenu", from) < 0; ++k) rig.Step();
        EXPECT_GT(StepOf("room rm_mainmenu", from), from + 300) << "the way out, after the tune";
        EXPECT_FALSE(g_ErrorOccurred);
    }
}

// The figure cannot be jumped past the pole: held at its x from above the room to its top.
TEST_F(GoalTest, APlayerJumpingOverThePoleIsHeldAtItsX) {
    ASSERT_NE(StartGoal("", std::string(40, '#')), nullptr);
    rig.Step();
    SetAll({{"x", 330}, {"y", kPoleY - 40}, {"vspeed", -1}, {"hspeed", 2}});
    rig.Step();
    ASSERT_EQ(Count(R::obj_vorlo), 1u);
    EXPECT_LE(Num("x"), kPoleX + 2) << "held at the pole's x before its motion";
    EXPECT_EQ(Count(R::obj_goalvorlo), 0u);
}

// The first level's road: walking right, one jump under a question block, a coin on the way, the
// pole, the castle door, and back to the menu after the goal tune.
TEST_F(GoalTest, AWalkRightWithOneJumpReachesTheGoalWithBothCoins) {
    std::vector<std::string> rows(14, "");
    rows[3] = std::string(20, ' ') + "F";
    rows[10] = std::string(9, ' ') + "Q";
    rows[11] = "  V";
    rows[12] = std::string(14, ' ') + "o" + std::string(15, ' ') + "C";
    rows[13] = std::string(40, '#');
    gamerig::LevelSection s;
    s.rows = rows;
    s.legend = {{'V', "OBJECTS=VORLO"}, {'#', kSolid}, {'F', "OBJECTS=FLAGPOLE"}, {'C', "OBJECTS=END CASTLE"},
                {'Q', "OBJECTS=QUESTION BLOCK"}, {'o', "OBJECTS=COIN"}};
    ctrl = rig.StartLevel(gamerig::LevelText({s}));
    ASSERT_NE(ctrl, nullptr);
    rig.LiftStartBarrier(ctrl);
    SetGlobal(V::gamemode, 1);
    SetGlobal(V::coins, 0);
    ASSERT_EQ(kit::CallScript(qvl_Script_FS_init, ctrl, ctrl).Real(), 0);
    for (CInstance* card : rig.Instances(R::obj_vorlostart)) kit::Call(B::instance_destroy, card, card);   // no intro card
    const std::vector<CInstance*> blocks = rig.Instances(R::obj_block);
    ASSERT_EQ(blocks.size(), 1u);
    const double blockX = rig.Num(blocks[0], "x");
    const int from = rig.StepNumber();
    rig.Press(kRight);
    int jumped = -1, touch = -1;
    double coinsAtGoal = -1;
    for (int k = 0; k < 900 && touch < 0; ++k) {
        player = Player();
        if (player && jumped < 0 && Num("x") >= blockX + 2 && Num("state") != 2) {
            rig.Press(kJump);
            jumped = rig.StepNumber();
        }
        if (jumped >= 0 && rig.StepNumber() == jumped + 12) rig.Release(kJump);
        rig.Step();
        if (Figure()) {
            touch = rig.StepNumber();
            coinsAtGoal = Global(V::coins);
        }
    }
    rig.Release(kRight);
    ASSERT_GE(touch, 0) << "the goal was reached";
    EXPECT_EQ(rig.Num(blocks[0], "sprite_index"), R::spr_qblock_empty) << "the block was bumped";
    EXPECT_EQ(coinsAtGoal, 2) << "the block's coin and the coin on the way";
    EXPECT_EQ(Count(R::obj_coin), 0u);
    rig.Step(130 + 200);
    ASSERT_NE(Figure(), nullptr);
    EXPECT_EQ(rig.Num(Figure(), "ready"), 4) << "into the castle door";
    EXPECT_EQ(StepOf("room rm_mainmenu", from), -1);
    rig.Step(120);
    EXPECT_GT(StepOf("room rm_mainmenu", from), touch + 130 + 299) << "back to the menu after the tune";
}

}  // namespace
}  // namespace playertest
