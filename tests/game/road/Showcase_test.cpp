// The game's look on the offscreen OpenGL device, kept as pictures for a person to judge: the title,
// the main menu with two level rows, the editor with each of its windows open, and a level in play
// (the player, a question block before and after its bump, coins, a pipe, a door, three enemy
// families and the HUD), the pause menu and a message box, in one run. Each picture is checked to
// show what it was taken for; a sheet of six of them is kept as look.png (the picture in docs/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CellMap.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "game/GameShot.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ZK_UNITY_ID {

namespace fs = std::filesystem;

constexpr int kW = 384, kH = 216;
constexpr int kEnter = 13, kEscape = 27;

gamerig::Options Options() {
    gamerig::Options o{CompiledModule_Describe};
    o.controller = true;
    o.opengl = true;
    o.seed = 5;
    return o;
}

// A small level: ground, the player, a question block over the player, a row of coins, a pipe, a
// door and three kinds of enemy, and a message block.
gamerig::CellMap ShowLevel() {
    gamerig::CellMap map;
    map.rows = {
        "                        ",
        "                        ",
        "                        ",
        "                        ",
        "                        ",
        "         ooooo          ",
        "                        ",
        "   ?        M           ",
        "                        ",
        "                        ",
        "                   T    ",
        "  P    a   D   k  h     ",
        "########################",
        "########################",
    };
    map.legend['?'] = {"QUESTION BLOCK", "", "", ""};
    map.legend['M'] = {"MESSAGE BLOCK", "", "", "MESSAGE:Welcome to the show"};
    map.legend['D'] = {"", "DOOR", "", ""};
    map.legend['a'] = {"PUDRO", "", "", ""};
    map.legend['k'] = {"KRENNO", "", "", ""};
    map.legend['h'] = {"HAMMER ZENK", "", "", ""};
    map.legend['T'] = {"TOP BLOWPIPE", "", "", ""};
    return map;
}

class Showcase : public ::testing::Test {
protected:
    Showcase() : rig(Options()) {
        // Windowed, no filter, no vertical sync: window pixels are view pixels.
        const std::string save = rig.SaveFolder() + "vorlo/";
        fs::create_directories(save + "Level");
        std::ofstream(save + "Settings.dat", std::ios::binary) << "0\n0\n0\n";
        for (const char* name : {"MEADOW", "CASTLE"}) std::ofstream(save + "Level/" + name + ".json") << ShowLevel().LevelText() << "\n";
    }

    void StepTo(int step) {
        if (step > rig.StepNumber()) rig.Step(step - rig.StepNumber());
    }
    void Tap(int key) {
        rig.Press(key);
        rig.Step();
        rig.Release(key);
    }
    int Click(int x, int y) {
        rig.MovePointer(x, y);
        rig.Step(2);
        rig.PressButton(1);
        rig.Step();
        rig.ReleaseButton(1);
        rig.Step();
        return rig.StepNumber();
    }
    int WaitFor(const std::string& what, int from, int limit) {
        for (int i = 0; i < limit && rig.LogStep(what, from) < 0; ++i) rig.Step();
        return rig.LogStep(what, from);
    }
    size_t Count(int object) const { return rig.Instances(object).size(); }

    // The picture now on screen, kept as `name`; it must be the view's size and not one colour.
    gameshot::Shot Picture(const std::string& name) {
        gameshot::Shot shot = gameshot::Keep(ZK_EDITOR_ARTEFACTS, name);
        EXPECT_EQ(shot.w, kW) << name;
        EXPECT_EQ(shot.h, kH) << name;
        int changes = 0;
        for (size_t i = 1; i < shot.px.size(); ++i) changes += shot.px[i] != shot.px[i - 1];
        EXPECT_GT(changes, 500) << name << " shows next to nothing";
        if (shot.w == kW && shot.h == kH) kept[name] = shot;
        return shot;
    }
    // Pixels that differ between two pictures inside a rectangle of the view.
    static int Differ(const gameshot::Shot& a, const gameshot::Shot& b, int x0, int y0, int w, int h) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += a.px[static_cast<size_t>(y) * kW + x] != b.px[static_cast<size_t>(y) * kW + x];
        return n;
    }
    // Six of the kept pictures (by their names), three across and two down.
    void KeepSheet(const std::vector<std::string>& names) {
        std::vector<uint32_t> sheet(static_cast<size_t>(kW) * 3 * kH * 2);
        for (size_t k = 0; k < names.size() && k < 6; ++k) {
            const auto it = kept.find(names[k]);
            ASSERT_NE(it, kept.end()) << names[k];
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    sheet[static_cast<size_t>((k / 3) * kH + y) * kW * 3 + (k % 3) * kW + x] = it->second.px[static_cast<size_t>(y) * kW + x];
        }
        gameshot::KeepPicture(ZK_EDITOR_ARTEFACTS, "look.png", sheet, kW * 3, kH * 2);
    }

    gamerig::GameRig rig;
    std::map<std::string, gameshot::Shot> kept;
};

TEST_F(Showcase, TitleMenuEditorWindowsALevelInPlayPauseAndMessage) {
    ASSERT_TRUE(rig.Start());
    // The logos skipped with Enter, then the title.
    StepTo(49);
    Tap(kEnter);
    const int second = WaitFor("play snd_1up", 50, 100);
    ASSERT_GT(second, 50);
    StepTo(second + 20);
    Tap(kEnter);
    const int title = WaitFor("room rm_title", second, 40);
    ASSERT_GT(title, 0);
    StepTo(title + 65);
    Picture("show_title.png");

    // The main menu lists the two levels of the save area.
    StepTo(title + 69);
    Tap(kEnter);
    const int menu = rig.LogStep("room rm_mainmenu", title);
    ASSERT_GT(menu, 0);
    StepTo(menu + 40);
    EXPECT_EQ(Count(R::obj_mainmenu_level), 2u) << "a row per level file";
    rig.MovePointer(200, 150);
    rig.Step();
    Picture("show_menu.png");

    // A new level in the editor, then each toolbar window open in turn.
    Click(54, 18);
    for (char c : std::string("show")) {
        rig.Type(std::string(1, c));
        rig.Step();
    }
    const int create = Click(329, 18);
    ASSERT_EQ(rig.LogStep("room rm_editor", menu), create);
    StepTo(create + 62);
    const struct {
        const char* name;
        int window;
    } windows[] = {{"control", R::obj_ewindow_control}, {"tiles", R::obj_ewindow_tile},   {"item", R::obj_ewindow_item},
                   {"block", R::obj_ewindow_block},     {"enemy", R::obj_ewindow_enemy},  {"warp", R::obj_ewindow_warp},
                   {"modifier", R::obj_ewindow_modifier}, {"music", R::obj_ewindow_music}, {"background", R::obj_ewindow_background},
                   {"sections", R::obj_ewindow_section}, {"settings", R::obj_ewindow_settings}};
    for (int i = 0; i < 11; ++i) {
        Click(13 + 24 * i + 11, 18);
        rig.MovePointer(370, 205);
        rig.Step(3);
        EXPECT_EQ(Count(windows[i].window), 1u) << windows[i].name << " window";
        Picture(std::string("show_editor_") + windows[i].name + ".png");
        Tap(kEscape);
        rig.Step(2);
    }

    // A level in play.
    CInstance* ctrl = gamerig::PlaceLevel(rig, ShowLevel());
    ASSERT_NE(ctrl, nullptr);
    rig.Step(120);  // past the intro card
    ASSERT_EQ(Count(R::obj_vorlostart), 0u);
    CInstance* player = rig.Instances(R::obj_vorlo).empty() ? nullptr : rig.Instances(R::obj_vorlo)[0];
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(Count(R::obj_block), 1u);
    EXPECT_EQ(Count(R::obj_coin), 5u);
    EXPECT_EQ(Count(R::obj_door), 1u);
    CInstance* block = rig.Instances(R::obj_block)[0];
    const double bx = block->x, by = block->y;
    const gameshot::Shot before = Picture("show_level.png");

    // The player rising into the block from below: its bump, and its used look after it.
    const double head = rig.Num(player, "bbox_top") - rig.Num(player, "y");
    rig.Set(player, "x", kit::Value(bx + 8));
    rig.Set(player, "y", kit::Value(by + 16 - head));
    rig.Set(player, "state", kit::Value(2));
    rig.Set(player, "vspeed", kit::Value(-3));
    rig.Step(40);
    const gameshot::Shot after = Picture("show_block_bumped.png");
    const double vx = rig.Num(ctrl, "view_xview", 0), vy = rig.Num(ctrl, "view_yview", 0);
    const int sx = static_cast<int>(bx - vx), sy = static_cast<int>(by - vy);
    ASSERT_TRUE(sx >= 0 && sy >= 0 && sx + 16 <= kW && sy + 16 <= kH) << "the block in view";
    EXPECT_GT(Differ(before, after, sx, sy, 16, 16), 40) << "the block's look changed with its bump";

    // The pause menu over the level, then back to play.
    Tap(kEnter);
    rig.Step(3);
    EXPECT_EQ(Count(R::obj_pausemenu), 1u);
    Picture("show_pause.png");
    Tap(kEnter);
    rig.Step(3);

    // The message block bumped: its box with the text.
    CInstance* message = rig.Instances(R::obj_messageblock).empty() ? nullptr : rig.Instances(R::obj_messageblock)[0];
    ASSERT_NE(message, nullptr);
    rig.Set(player, "x", kit::Value(message->x + 8));
    rig.Set(player, "y", kit::Value(message->y + 16 - head));
    rig.Set(player, "state", kit::Value(2));
    rig.Set(player, "vspeed", kit::Value(-3));
    rig.Step(60);
    EXPECT_EQ(Count(R::obj_messagebox), 1u);
    Picture("show_message.png");
    KeepSheet({"show_title.png", "show_menu.png", "show_editor_enemy.png", "show_level.png", "show_block_bumped.png", "show_message.png"});
}

}  // namespace
