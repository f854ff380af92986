// The title screen and game over in the rig with the game controller: the rooms as built, the scene
// chosen at random, the title music and the blinking notice, Enter, and the game-over reset. Steps
// count from the room change; the freeze holds the room in steps 1-29.
#include "ShellRig.h"

#include <set>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Main.h"

namespace ZK_UNITY_ID {

using shelltest::ShellTest;
using Title = ShellTest;

// Alarm 1 also ticks in the first step of a room for objects below the controller's index.
int FirstAlarmOneStep(int object) { return object < R::obj_persistent ? 31 : 32; }

TEST_F(Title, TheTitleAndGameOverRoomsAreBuiltAsTheScreensNeed) {
    StartGame();
    GoTo(R::rm_title);
    const CRoom& t = *g_RunRoom;
    EXPECT_EQ(t.width, 1920);
    EXPECT_EQ(t.height, 216);
    EXPECT_EQ(t.speed, 60);
    EXPECT_FALSE(t.showColour);
    EXPECT_TRUE(t.views[0].visible);
    EXPECT_EQ(t.views[0].wview, 384);
    EXPECT_EQ(t.views[0].hview, 216);
    EXPECT_EQ(t.views[0].wport, 384);
    EXPECT_EQ(t.views[0].hport, 216);
    EXPECT_EQ(t.views[0].object, -1);
    struct Scene {
        const char* background;
        float x, y;
    } scenes[] = {{"bg_classic", 0, -224}, {"bg_desert", 384, -224}, {"bg_snow", 768, -176},
                  {"bg_stormy", 1152, -16}, {"bg_mountain", 1536, -160}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(scenes[i].background);
        const RoomBackground& b = t.backgrounds[i];
        EXPECT_TRUE(b.visible);
        EXPECT_EQ(b.index, Background_FindByName(scenes[i].background));
        EXPECT_GE(Background_Find(b.index)->GetWidth(), 384);
        EXPECT_EQ(b.x, scenes[i].x);
        EXPECT_EQ(b.y, scenes[i].y);
        EXPECT_FALSE(b.htiled);
        EXPECT_TRUE(b.vtiled);
        EXPECT_EQ(b.hspeed, 0);
        EXPECT_EQ(b.vspeed, 0);
    }
    const std::vector<CInstance*> title = rig.Instances(R::obj_titlescreen);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0]->x, 0);
    EXPECT_EQ(title[0]->y, 0);
    // Only scenery that needs no player: the two plants run without one.
    const std::set<int> scenery = {R::obj_persistent, R::obj_titlescreen, R::obj_solid, R::obj_noteblock,
                                   R::obj_block_view, R::obj_snibble, R::obj_vulcanoblossom};
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next)
        EXPECT_TRUE(scenery.count(p->object_index)) << p->object_index;

    GoTo(R::rm_gameover);
    const CRoom& o = *g_RunRoom;
    EXPECT_EQ(o.width, 384);
    EXPECT_EQ(o.height, 216);
    EXPECT_EQ(o.speed, 60);
    EXPECT_TRUE(o.showColour);
    EXPECT_EQ(o.colour, 0u);
    const std::vector<CInstance*> over = rig.Instances(R::obj_gameover);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0]->x, 152);
    EXPECT_EQ(over[0]->y, 100);
    EXPECT_EQ(over[0]->sprite_index, R::spr_gameover);
}

TEST_F(Title, EveryOneOfTheFiveScenesIsChosen) {
    StartGame();
    std::set<double> seen;
    for (int seed = 0; seed < 100; ++seed) {
        GoTo(R::rm_gameover);
        rig.Seed(seed);
        GoTo(R::rm_title);
        seen.insert(ViewX());
    }
    EXPECT_EQ(seen, (std::set<double>{0, 384, 768, 1152, 1536}));
}

TEST_F(Title, TheMusicStartsOnceTheRoomRunsAndTheNoticeBlinksEveryTwentySteps) {
    StartGame();
    const int change = GoTo(R::rm_title);
    CInstance* title = rig.Instances(R::obj_titlescreen)[0];
    rig.LogCalls({"audio_play_sound", "draw_text", "draw_set_halign"});
    const int shown = change + FirstAlarmOneStep(R::obj_titlescreen) + 18;
    const std::string text =
        "call draw_text(" + std::to_string(static_cast<int>(ViewX()) + 192) + ", 144, \"PRESS ENTER\") obj_titlescreen";
    for (int step = change + 1; step <= shown + 45; ++step) {
        rig.Step();
        const int k = step - shown;
        const int blink = k < 0 ? 0 : (k / 20) % 2 == 0 ? 1 : 0;
        ASSERT_EQ(rig.Num(title, "blink"), blink) << "step " << step - change;
        const std::vector<std::string> lines = LinesAt(step);
        const auto drawn = std::find(lines.begin(), lines.end(), text);
        ASSERT_EQ(drawn != lines.end(), blink == 1) << "step " << step - change;
        if (blink == 1) {
            // Centred while the notice is drawn, left again after it.
            EXPECT_EQ(*(drawn - 1), "call draw_set_halign(1) obj_titlescreen");
            EXPECT_EQ(*(drawn + 1), "call draw_set_halign(0) obj_titlescreen");
        }
    }
    EXPECT_EQ(StepOf("play snd_titlemusic"), change + 31);
    EXPECT_EQ(StepOf("call audio_play_sound(" + std::to_string(R::snd_titlemusic) + ", 99, 1) obj_titlescreen"),
              change + 31);
}

struct EnterCase {
    const char* name;
    int at;      // step after the room change
    bool alt;
    bool leaves;
};
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }
class TitleEnter : public ShellTest, public ::testing::WithParamInterface<EnterCase> {};

// Enter (without Alt) leads to the main menu once the title runs; the title music is not stopped.
TEST_P(TitleEnter, EnterLeavesForTheMainMenuOnceTheTitleRuns) {
    const EnterCase& c = GetParam();
    StartGame();
    const int change = GoTo(R::rm_title);
    if (c.alt) PressAt(change + c.at, {18, 13});
    else PressAt(change + c.at, {13});
    StepTo(change + c.at + 60);
    EXPECT_EQ(StepOf("room rm_mainmenu"), c.leaves ? change + c.at : -1);
    EXPECT_EQ(StepOf("play snd_enterstage"), c.leaves ? change + c.at : -1);
    EXPECT_EQ(StepOf("play snd_letsgo"), c.leaves ? change + c.at : -1);
    // Started at step 31 when the title ran that long, else by the menu at its own step 31; nothing
    // stops it.
    EXPECT_EQ(StepOf("play snd_titlemusic"), c.leaves && c.at < 31 ? change + c.at + 31 : change + 31);
    EXPECT_EQ(StepOf("stop snd_titlemusic"), -1);
    EXPECT_EQ(StepOf("end snd_titlemusic"), -1);
}

INSTANTIATE_TEST_SUITE_P(Keys, TitleEnter,
                         ::testing::Values(EnterCase{"FirstActiveStep", 30, false, true},
                                           EnterCase{"MusicPlaying", 60, false, true},
                                           EnterCase{"WithAlt", 60, true, false},
                                           EnterCase{"WhileHeld", 10, false, false}),
                         [](const ::testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.name); });

// Game over twice: the tune, then after five seconds of running the run's state back to its start
// (the level tree and list freed, not leaked) and the title.
TEST_F(Title, GameOverPlaysItsTuneThenResetsTheRunAndReturnsToTheTitle) {
    StartGame();
    const int maps = gamerig::LiveMaps(), lists = gamerig::LiveLists();
    rig.LogCalls({"audio_play_sound"});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        kit::SetGlobal(V::level_list, builtin::Number("ds_list_create", {}));
        kit::SetGlobal(V::leveldata, builtin::Number("ds_map_create", {}));
        kit::SetGlobal(V::challenge, 1);
        rig.Set(Controller(), "lives", 0);
        const int change = GoTo(R::rm_gameover);
        StepTo(change + 330);
        const int tune = change + FirstAlarmOneStep(R::obj_gameover);
        EXPECT_EQ(StepOf("play snd_gameover", change), tune);
        EXPECT_EQ(StepOf("call audio_play_sound(" + std::to_string(R::snd_gameover) + ", 1, 0) obj_gameover", change), tune);
        EXPECT_EQ(StepOf("room rm_title", change), change + 329);
        EXPECT_EQ(Ctrl("lives"), 5);
        EXPECT_EQ(kit::GetGlobal(V::challenge).Real(), 0);
        EXPECT_EQ(kit::GetGlobal(V::level_list).Real(), -4);
        EXPECT_EQ(gamerig::LiveMaps(), maps);
        EXPECT_EQ(gamerig::LiveLists(), lists);
    }
}

}  // namespace
