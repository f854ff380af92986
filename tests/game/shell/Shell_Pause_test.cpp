// The pause menu in the rig with the game controller, opened in the play room once its freeze is
// over (the level controller that opens it on Enter is not needed to open it): what it holds still,
// its picture and panel, moving the highlight, resuming, restarting and leaving, and its picture
// freed when the room changes under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Background/Background_Main.h"
#include "BuiltinCall.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Main.h"
#include "ShellRig.h"

using builtin::N;

namespace ZK_UNITY_ID {

using shelltest::ShellTest;

class Pause : public ShellTest {
protected:
    // The play room running, a few instances in it (one of them held by other means), the view moved.
    void Open(int gamemode = 1) {
        if (!started) StartGame();
        started = true;
        kit::SetGlobal(V::gamemode, gamemode);
        change = GoTo(R::rm_template);
        StepTo(change + 40);
        solid = rig.Create(R::obj_solid, 32, 64);
        held = rig.Create(R::obj_solid, 64, 64);
        builtin::Number("instance_deactivate_object", {N(held->id)});
        rig.Set(Controller(), "view_xview", kit::Value(16), 0);
        rig.Set(Controller(), "view_yview", kit::Value(8), 0);
        backgrounds = LiveBackgrounds();
        consoleBefore = rig.ConsoleLines().size();
        rig.Create(R::obj_pausemenu, 0, 0);
        opened = rig.StepNumber();
    }
    CInstance* Menu() const {
        const std::vector<CInstance*> m = rig.Instances(R::obj_pausemenu);
        return m.size() == 1 ? m[0] : nullptr;
    }
    std::vector<std::string> MenuLines(int step) const {
        std::vector<std::string> out;
        for (const std::string& l : LinesAt(step))
            if (l.size() > 14 && l.compare(l.size() - 14, 14, " obj_pausemenu") == 0) out.push_back(l);
        return out;
    }
    bool Has(int step, const std::string& what) const {
        const std::vector<std::string> lines = LinesAt(step);
        return std::find(lines.begin(), lines.end(), what) != lines.end();
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i) out.push_back(rig.Get(Menu(), "menu", i).Text());
        return out;
    }
    bool Active(CInstance* p) const { return !p->deactivated; }

    bool started = false;
    int change = 0, opened = 0, backgrounds = 0;
    size_t consoleBefore = 0;
    CInstance* solid = nullptr;
    CInstance* held = nullptr;
};

TEST_F(Pause, OpeningHoldsAllButTheMenuAndControllerAndDrawsThePanelOverThePicture) {
    Open();
    ASSERT_NE(Menu(), nullptr);
    EXPECT_TRUE(Has(opened, "play snd_pause"));
    EXPECT_EQ(LiveBackgrounds(), backgrounds + 1);
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next) {
        if (p->marked) continue;
        const bool runs = p->object_index == R::obj_pausemenu || p->object_index == R::obj_persistent;
        EXPECT_EQ(Active(p), runs) << p->object_index;
    }
    // The grab is larger than the game picture.
    bool grabbed = false;
    for (size_t i = consoleBefore; i < rig.ConsoleLines().size(); ++i)
        grabbed |= rig.ConsoleLines()[i].find("Trying to grab data from outside surface bounds: x = 0, y = 0, w = 640, h = 480") !=
                   std::string::npos;
    EXPECT_TRUE(grabbed);

    rig.LogCalls({"draw_background", "draw_sprite_ext", "draw_text", "draw_set_alpha", "draw_set_halign"});
    rig.Step();
    const std::string back = std::to_string(rig.Get(Menu(), "back").Int());
    const std::string sprite = std::to_string(R::spr_pause);
    auto call = [](const std::string& what) { return "call " + what + " obj_pausemenu"; };
    EXPECT_EQ(MenuLines(rig.StepNumber()),
              (std::vector<std::string>{call("draw_background(" + back + ", 16, 8)"), call("draw_set_halign(1)"),
                                        call("draw_set_alpha(0.7)"),
                                        call("draw_sprite_ext(" + sprite + ", 0, 208, 116, 1, 1, 0, 1.67772e+07, 0.7)"),
                                        call("draw_text(208, 96, \"CONTINUE\")"), call("draw_text(208, 112, \"restart level\")"),
                                        call("draw_text(208, 128, \"return to main menu\")"), call("draw_set_halign(0)"),
                                        call("draw_set_alpha(1)")}));
}

TEST_F(Pause, TheThirdItemReturnsToTheEditorInGameModeZero) {
    Open(0);
    rig.Step();
    EXPECT_EQ(Items(), (std::vector<std::string>{"CONTINUE", "restart level", "return to editor"}));
}

TEST_F(Pause, UpAndDownMoveTheHighlightWithinTheItemsAndEnterResumesFromAnyOfThem) {
    Open();
    rig.Step();
    struct Row {
        int key;
        int choice;
        bool sound;
    };
    const Row rows[] = {{38, 0, false}, {40, 1, true}, {40, 2, true}, {40, 2, false}, {38, 1, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.key) + " to " + std::to_string(row.choice));
        PressAt(rig.StepNumber() + 1, {row.key});
        EXPECT_EQ(rig.Num(Menu(), "menu_choice"), row.choice);
        EXPECT_EQ(Has(rig.StepNumber(), "play snd_move"), row.sound);
        rig.Step();
        std::vector<std::string> want = {"continue", "restart level", "return to main menu"};
        for (char& ch : want[static_cast<size_t>(row.choice)]) ch = static_cast<char>(std::toupper(ch));
        EXPECT_EQ(Items(), want);
    }
    // Alt with Enter is full screen, not resume.
    rig.Set(Controller(), "fullscreen", kit::Value(0));
    PressAt(rig.StepNumber() + 1, {18, 13});
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(Ctrl("fullscreen"), 1);
    EXPECT_TRUE(solid->deactivated);

    PressAt(rig.StepNumber() + 1, {13});
    const int at = rig.StepNumber();
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_TRUE(Has(at, "play snd_pause"));
    EXPECT_FALSE(solid->deactivated);
    EXPECT_FALSE(held->deactivated);   // held before the menu opened: running too
    EXPECT_EQ(LiveBackgrounds(), backgrounds);
}

TEST_F(Pause, ShiftOnContinueResumesAndLeavesNoShiftPressForThePlayer) {
    Open();
    rig.Step();
    PressAt(rig.StepNumber() + 1, {16});
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_FALSE(solid->deactivated);
    EXPECT_EQ(LiveBackgrounds(), backgrounds);
    EXPECT_EQ(builtin::Number("keyboard_check_pressed", {N(16)}), 0);
}

TEST_F(Pause, RestartStartsTheLevelAgainOrEndsAChallengeWithNoLivesLeft) {
    struct Row {
        int gamemode, lives;
        const char* next;
    };
    const Row rows[] = {{1, 5, "restart rm_template"}, {2, 2, "restart rm_template"}, {2, 0, "room rm_gameover"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.gamemode) + " " + std::to_string(row.lives));
        Open(row.gamemode);
        rig.Set(Controller(), "lives", kit::Value(row.lives));
        kit::SetGlobal(V::section, kit::Value("BONUS"));
        kit::SetGlobal(V::vorlostart, 1);
        kit::SetGlobal(V::checkpoint_x, 200);
        builtin::Number("audio_play_sound", {N(R::snd_music_grass), N(99), N(1)});
        rig.LogCalls({"instance_activate_object"});
        rig.Step();
        PressAt(rig.StepNumber() + 1, {40});
        PressAt(rig.StepNumber() + 1, {16});
        const int at = rig.StepNumber();
        EXPECT_TRUE(Has(at, row.next));
        EXPECT_TRUE(Has(at, "end snd_music_grass"));
        EXPECT_TRUE(Has(at, "play snd_correct"));
        EXPECT_TRUE(Has(at, "call instance_activate_object(" + std::to_string(R::obj_levelmanager) + ") obj_pausemenu"));
        EXPECT_EQ(std::string(kit::GetGlobal(V::section).Text()), "MAIN");
        if (std::string(row.next) == "room rm_gameover") {
            EXPECT_EQ(kit::GetGlobal(V::vorlostart).Real(), 0);
        } else {
            // The menu clears the start flag; the level controller's room start sees it and shows the
            // intro card again.
            EXPECT_EQ(kit::GetGlobal(V::vorlostart).Real(), 1);
            EXPECT_EQ(rig.Instances(R::obj_vorlostart).size(), 1u);
        }
        EXPECT_EQ(kit::GetGlobal(V::checkpoint_x).Real(), -4);
        EXPECT_EQ(Ctrl("lives"), row.lives);
        EXPECT_EQ(LiveBackgrounds(), backgrounds + 1);   // only the controller's picture of the change
        rig.LogCalls({});
    }
}

// In a built level, opened by its controller's Enter: "Restart Level" and "Return" perform the level
// controller's Alarm 1 (it stops the section music) although the controller was held with the rest
// and only its activation is pending, in the step of the choice and before the menu lets every
// sound go.
TEST_F(Pause, RestartAndReturnRunTheLevelControllersAlarm1) {
    struct Row {
        int downs;
        const char* next;
    };
    const Row rows[] = {{1, "restart rm_template"}, {2, "room rm_mainmenu"}};
    StartGame();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.next);
        gamerig::LevelSection main;
        main.rows = {"   V    ", "        ", "########"};  // the two-cell player stands on the ground
        main.legend = {{'#', "TILES=8,1"}, {'V', "OBJECTS=VORLO"}};
        CInstance* manager = rig.StartLevel(gamerig::LevelText({main}));
        ASSERT_NE(manager, nullptr);
        kit::SetGlobal(V::gamemode, 1);
        StepTo(rig.StepNumber() + 150);   // past the freeze and the card; the section music plays
        const std::string music = std::to_string(rig.Get(manager, "sectionmusic").Int());
        ASSERT_EQ(builtin::Number("audio_is_playing", {N(std::stod(music))}), 1);
        PressAt(rig.StepNumber() + 1, {13});
        ASSERT_NE(Menu(), nullptr);
        ASSERT_TRUE(manager->deactivated);
        rig.LogCalls({"audio_stop_sound", "audio_stop_all"});
        for (int k = 0; k < row.downs; ++k) PressAt(rig.StepNumber() + 1, {40});
        PressAt(rig.StepNumber() + 1, {16});
        const std::vector<std::string> lines = LinesAt(rig.StepNumber());
        const auto alarm = std::find(lines.begin(), lines.end(), "call audio_stop_sound(" + music + ") obj_levelmanager");
        const auto all = std::find(lines.begin(), lines.end(), "call audio_stop_all() obj_pausemenu");
        EXPECT_NE(alarm, lines.end()) << "the level controller's Alarm 1 did not run";
        EXPECT_NE(all, lines.end());
        EXPECT_LT(alarm, all);
        EXPECT_TRUE(Has(rig.StepNumber(), row.next));
        rig.LogCalls({});
    }
}

TEST_F(Pause, ReturnLeavesForTheEditorOrTheMainMenu) {
    struct Row {
        int gamemode;
        const char* next;
    };
    const Row rows[] = {{0, "room rm_editor"}, {1, "room rm_mainmenu"}, {2, "room rm_mainmenu"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.gamemode);
        Open(row.gamemode);
        kit::SetGlobal(V::clear, 0);
        kit::SetGlobal(V::rememberview, 0, 0);
        kit::SetGlobal(V::rememberview, 0, 1);
        rig.Step();
        PressAt(rig.StepNumber() + 1, {40});
        PressAt(rig.StepNumber() + 1, {40});
        PressAt(rig.StepNumber() + 1, {16});
        EXPECT_TRUE(Has(rig.StepNumber(), row.next));
        EXPECT_TRUE(Has(rig.StepNumber(), "play snd_correct"));
        // The play's view is handed to the editor, which opens there and puts both entries back to 0.
        if (row.gamemode == 0) {
            const std::vector<CInstance*> editor = rig.Instances(R::obj_editor);
            ASSERT_EQ(editor.size(), 1u);
            EXPECT_EQ(rig.Get(editor[0], "view_xview", 0).Real(), 16);
            EXPECT_EQ(rig.Get(editor[0], "view_yview", 0).Real(), 8);
        }
        EXPECT_EQ(kit::GetGlobal(V::rememberview, 0).Real(), 0);
        EXPECT_EQ(kit::GetGlobal(V::rememberview, 1).Real(), 0);
        EXPECT_EQ(LiveBackgrounds(), backgrounds + 1);
    }
}

// Alt+R leaves the level without the menu's resume: its picture goes with the room.
TEST_F(Pause, AltRWhilePausedLeavesNoPictureBehind) {
    Open();
    rig.Step();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PressAt(rig.StepNumber() + 1, {18, 82});
        EXPECT_TRUE(Has(rig.StepNumber(), "room rm_title"));
        // The controller's own picture of the change is the only one more.
        EXPECT_EQ(LiveBackgrounds(), backgrounds + 1);
        StepTo(rig.StepNumber() + 40);
        EXPECT_EQ(LiveBackgrounds(), backgrounds);
        GoTo(R::rm_template);
        StepTo(rig.StepNumber() + 40);
        rig.Create(R::obj_pausemenu, 0, 0);
        rig.Step();
    }
}

}  // namespace
