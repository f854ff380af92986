// The game controller's start-up in the rig with the controller kept: the settings read or chosen,
// the file library check, saving the settings at the end, and the state Create leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Files/Runner/RunnerProcess.h"
#include "GameRig.h"
#include "Graphics_API/GR_Surface.h"
#include "Object/Object_Class.h"
#include "Runner/Runner_Main.h"
#include "ShellRig.h"
#include "TempFolder.h"
#include "kit/Kit.h"
#include "qvl_module.h"

namespace ZK_UNITY_ID {

// Takes raw bytes as a settings file and returns an int; the last test expects 0 for every input
// it feeds.
extern "C" int Fuzz_SettingsFile(const uint8_t* data, size_t size);

namespace fs = std::filesystem;
using builtin::N;
using builtin::S;

namespace {

// Matches whole log lines only, so a line must agree exactly, step prefix and object name
// included.
bool Logged(const gamerig::GameRig& rig, const std::string& line) {
    const auto& log = rig.Log();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// One start-up case: the Settings.dat text or none, the shaders the rig reports as broken, the
// displays each tried in a fresh rig, and the fullscreen, filter and vsync Create must leave.
struct SettingsRow {
    const char* file;   // null: no Settings.dat
    std::vector<std::string> broken;
    std::vector<std::pair<int, int>> displays;
    int fullscreen, filter, vsync;
    // What step 1 asks of the window: full screen or not, and the window and GUI size.
    int window;   // width; the height is 9/16 of it
};

// In every row the window width is 384 doubled once per filter step: filter 0 gives 384, 1 gives
// 768, 2 gives 1536. A file's values hold even when the display is small or the shader is broken,
// as in the "0\n2\n0\n" row at 1366x768 with sha_hq4x broken, which still expects filter 2 and
// 1536.
const SettingsRow kSettings[] = {
    {nullptr, {}, {{1920, 1080}, {1536, 864}}, 0, 2, 0, 1536},
    {nullptr, {}, {{1535, 864}, {1536, 863}, {1366, 768}}, 0, 1, 0, 768},
    {nullptr, {"sha_hq4x"}, {{1920, 1080}}, 0, 0, 0, 384},
    {nullptr, {"sha_hq2x"}, {{1920, 1080}}, 0, 0, 0, 384},
    {"0\n2\n0\n", {"sha_hq4x"}, {{1366, 768}}, 0, 2, 0, 1536},
    {"nan\n7\n\n", {}, {{1366, 768}}, 0, 1, 0, 768},
    {"2.5\n1.5\n1e999\n", {}, {{1920, 1080}}, 1, 2, 1, 1536},
    {"1\n", {}, {{1366, 768}}, 1, 0, 0, 384},
    {"abc\n1\n0.4\n", {}, {{1920, 1080}}, 0, 1, 0, 768},
    {"1\n1\n1\n", {"sha_hq2x"}, {{1920, 1080}}, 1, 1, 1, 768},
};

}  // namespace

// Each display of each row runs in its own rig, so nothing carries over between cases; Create's
// values are checked after Start, and the calls that apply them in step 1.
TEST(ShellStartTest, SettingsAreReadCheckedOrChosenAndAppliedInStepOne) {
    for (const SettingsRow& row : kSettings)
        for (const auto& [dw, dh] : row.displays) {
            // Names the file text, the display size and the first broken shader, so a failure
            // shows which case it came from.
            const std::string where = std::string(row.file ? row.file : "(none)") + " at " + std::to_string(dw) + "x" +
                                      std::to_string(dh) + (row.broken.empty() ? "" : " broken " + row.broken[0]);
            SCOPED_TRACE(where);
            gamerig::Options o = shelltest::ControllerOptions();
            o.displayWidth = dw;
            o.displayHeight = dh;
            o.brokenShaders = row.broken;
            gamerig::GameRig rig(o);
            if (row.file) shelltest::PutFile(rig.GameFolder() + "Settings.dat", row.file);
            // Only these calls are logged; "dialog" is listed so any error box appears in the log
            // and fails the last check.
            rig.LogCalls({"window_set_fullscreen", "window_set_size", "display_set_gui_size", "display_reset",
                          "shader_is_compiled", "dialog"});
            ASSERT_TRUE(rig.Start());
            CInstance* c = shelltest::Controller(rig);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(rig.Get(c, "fullscreen").Real(), row.fullscreen);
            EXPECT_EQ(rig.Get(c, "filter").Real(), row.filter);
            EXPECT_EQ(rig.Get(c, "vsync").Real(), row.vsync);
            rig.Step(1);
            // Integer arithmetic: 1536 gives 864, 768 gives 432 and 384 gives 216, all exact.
            const std::string w = std::to_string(row.window), h = std::to_string(row.window * 9 / 16);
            EXPECT_TRUE(Logged(rig, "1: call window_set_fullscreen(" + std::to_string(row.fullscreen) + ") obj_persistent"));
            EXPECT_TRUE(Logged(rig, "1: call display_reset(0, " + std::to_string(row.vsync) + ") obj_persistent"));
            EXPECT_TRUE(Logged(rig, "1: call window_set_size(" + w + ", " + h + ") obj_persistent"))
                << ::testing::PrintToString(rig.Log());
            EXPECT_TRUE(Logged(rig, "1: call display_set_gui_size(" + w + ", " + h + ") obj_persistent"));
            // Nothing is written before the game ends; no error was reported.
            EXPECT_FALSE(fs::exists(rig.SaveFolder() + "Settings.dat"));
            // Any logged line mentioning a dialog fails here, one failure per line.
            for (const std::string& line : rig.Log()) EXPECT_EQ(line.find("dialog"), std::string::npos) << line;
        }
}

// Start-up asks only as much as it needs: in the first row the first shader check fails and
// nothing more is asked, and in the second row a width of 1000 leaves the height unasked.
TEST(ShellStartTest, DefaultsAskTheSecondShaderAndTheHeightOnlyWhenNeeded) {
    struct Row {
        std::vector<std::string> broken;
        int width, height;
        std::vector<std::string> asked;
    };
    const Row rows[] = {
        {{"sha_hq2x"}, 1920, 1080, {"0: call shader_is_compiled(0) obj_persistent"}},
        {{}, 1000, 1080, {"0: call shader_is_compiled(0) obj_persistent", "0: call shader_is_compiled(1) obj_persistent",
                          "0: call display_get_width() obj_persistent"}},
        {{}, 1920, 1080, {"0: call shader_is_compiled(0) obj_persistent", "0: call shader_is_compiled(1) obj_persistent",
                          "0: call display_get_width() obj_persistent", "0: call display_get_height() obj_persistent"}},
    };
    // The whole log is compared, so an extra, missing or reordered query fails; Game Start ends
    // with the logo sound and the move to rm_logo.
    for (const Row& row : rows) {
        gamerig::Options o = shelltest::ControllerOptions();
        o.displayWidth = row.width;
        o.displayHeight = row.height;
        o.brokenShaders = row.broken;
        gamerig::GameRig rig(o);
        rig.LogCalls({"shader_is_compiled", "display_get_width", "display_get_height"});
        ASSERT_TRUE(rig.Start());
        std::vector<std::string> want = row.asked;
        want.push_back("0: play snd_grothmarfall");
        want.push_back("0: room rm_logo");
        EXPECT_EQ(rig.Log(), want);
    }
}

TEST(ShellStartTest, GameEndWritesTheCheckedValuesUnlessTheRunMustNotSave) {
    {
        gamerig::Options o = shelltest::ControllerOptions();
        o.displayWidth = 1920;
        o.displayHeight = 1080;
        gamerig::GameRig rig(o);
        ASSERT_TRUE(rig.Start());
        rig.Step(3);
        CInstance* c = shelltest::Controller(rig);
        // Other event 3 is the game end; it writes the settings to the save folder and never
        // beside the game.
        kit::EventPerform(c, c, EVENT_OTHER, 3);
        EXPECT_EQ(TempFolder::Read(rig.SaveFolder() + "Settings.dat"), "0\n2\n0\n");
        EXPECT_FALSE(fs::exists(rig.GameFolder() + "Settings.dat"));
    }
    {
        // Values read unchecked would be written back as "2.50" and "nan"; the checked ones are.
        gamerig::Options o = shelltest::ControllerOptions();
        // A small display with the file "2.5\nnan\n-3\n" is expected to write back "1\n1\n0\n".
        o.displayWidth = 1366;
        o.displayHeight = 768;
        gamerig::GameRig rig(o);
        shelltest::PutFile(rig.GameFolder() + "Settings.dat", "2.5\nnan\n-3\n");
        ASSERT_TRUE(rig.Start());
        CInstance* c = shelltest::Controller(rig);
        kit::EventPerform(c, c, EVENT_OTHER, 3);
        EXPECT_EQ(TempFolder::Read(rig.SaveFolder() + "Settings.dat"), "1\n1\n0\n");
    }
    {
        gamerig::GameRig rig(shelltest::ControllerOptions());
        ASSERT_TRUE(rig.Start());
        CInstance* c = shelltest::Controller(rig);
        // A depth of -1 marks a run that must not save; the library test below expects the
        // controller to be left at that depth.
        rig.Set(c, "depth", kit::Value(-1));
        kit::EventPerform(c, c, EVENT_OTHER, 3);
        EXPECT_FALSE(fs::exists(rig.SaveFolder() + "Settings.dat"));
    }
}

TEST(ShellStartTest, AMissingOrBrokenLibraryEndsTheGameInStepOneWithoutSoundOrSaving) {
    struct Row {
        const char* what;
        bool removeLink;
        const char* message;
        int messageStep;
    };
    // A missing link is reported before the first step (step 0), while a library that fails to
    // load is reported in step 1.
    const Row rows[] = {
        {"no nsfs.dll", true, "Please extract all files before running the game.", 0},
        {"libnsfs.so not a library", false, "Failed to load nsfs.dll. Aborting!", 1},
    };
    const std::string saved = "0\n1\n0\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gamerig::GameRig rig(shelltest::ControllerOptions());
        // Either the link is removed, or the library file is replaced with plain text.
        if (row.removeLink) fs::remove(rig.GameFolder() + "nsfs.dll");
        else shelltest::PutFile(rig.GameFolder() + "libnsfs.so", "not a library\n");
        shelltest::PutFile(rig.GameFolder() + "Settings.dat", saved);
        ASSERT_TRUE(rig.Start());
        // Five steps are asked for, but the run ends after its first, so the step counter stays at
        // 1.
        rig.Step(5);
        EXPECT_EQ(rig.StepNumber(), 1);   // the run ended after its first frame
        EXPECT_EQ(g_RunState, 0);
        std::vector<std::string> dialogs, sounds;
        for (const std::string& line : rig.Log()) {
            if (line.find("dialog") != std::string::npos) dialogs.push_back(line);
            if (line.find(": play ") != std::string::npos) sounds.push_back(line);
        }
        // Besides the one message box, only the library's definitions may have reported.
        std::vector<std::string> boxes;
        // Dialogs reporting the library's external function definitions are let through; any other
        // box must be the one expected.
        for (const std::string& d : dialogs)
            if (d.find("Error defining an external function.") == std::string::npos) boxes.push_back(d);
        EXPECT_EQ(boxes, std::vector<std::string>{std::to_string(row.messageStep) + ": dialog Vorlo: " + row.message});
        // With the link removed there must be no other dialog at all.
        if (row.removeLink) { EXPECT_EQ(dialogs.size(), 1u); }
        // gtest streams the message only when the check fails, so sounds[0] is read only when
        // sounds holds a line.
        EXPECT_TRUE(sounds.empty()) << sounds[0];
        CInstance* c = shelltest::Controller(rig);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(rig.Get(c, "depth").Real(), -1);
        // The game end must leave the game folder's file as it was and create none in the save
        // folder.
        kit::EventPerform(c, c, EVENT_OTHER, 3);
        EXPECT_EQ(TempFolder::Read(rig.GameFolder() + "Settings.dat"), saved);
        EXPECT_FALSE(fs::exists(rig.SaveFolder() + "Settings.dat"));
    }
}

TEST(ShellStartTest, CreateLeavesFontsGlobalsAndEngineSettings) {
    // Both runs check the gamepad flag; only the run with a pad checks the rest of Create's state.
    for (bool pad : {true, false}) {
        gamerig::Options o = shelltest::ControllerOptions();
        o.gamepad = pad;
        gamerig::GameRig rig(o);
        ASSERT_TRUE(rig.Start());
        CInstance* c = shelltest::Controller(rig);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(rig.Get(c, "gamepad").Real(), pad ? 1 : 0);
        if (!pad) continue;

        EXPECT_EQ(builtin::Number("math_get_epsilon", {}), 0.00001);
        EXPECT_EQ(kit::GetGlobal(V::messagefont).Real(), 0);
        EXPECT_EQ(kit::GetGlobal(V::font).Real(), 1);
        EXPECT_EQ(kit::GetGlobal(V::wdigits).Real(), 2);
        EXPECT_EQ(kit::GetGlobal(V::gdigits).Real(), 3);
        builtin::Number("draw_set_font", {N(kit::GetGlobal(V::messagefont).Real())});
        // With the message font, three capitals measure 24 pixels.
        EXPECT_EQ(builtin::Number("string_width", {S("ABC")}), 24);
        builtin::Number("draw_set_font", {N(kit::GetGlobal(V::font).Real())});
        // The main font is proportional: narrow glyphs measure less than wide ones.
        EXPECT_LT(builtin::Number("string_width", {S("ii")}), builtin::Number("string_width", {S("WW")}));
        EXPECT_EQ(kit::GetGlobal(V::leveldata).Real(), -1);
        EXPECT_EQ(kit::GetGlobal(V::levelmusic).Real(), 44);
        // Ties the level music's start value to the game-over sound's resource index.
        EXPECT_EQ(R::snd_gameover, 44);
        EXPECT_EQ(kit::GetGlobal(V::carrieditem).Real(), -4);
        EXPECT_EQ(kit::GetGlobal(V::carriedsprite).Real(), -4);
        EXPECT_EQ(kit::GetGlobal(V::shallihold).Real(), 0);
        // scr_init_globals ran before: its start values are there.
        EXPECT_EQ(kit::GetGlobal(V::powerup).Real(), 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.Get(c, "leftstick", i).Real(), 0);
        EXPECT_EQ(rig.Get(c, "back").Real(), -1);
        EXPECT_EQ(rig.Get(c, "depth").Real(), -99);
        // Game Start's tail: the logo sound and the alarms of the logo sequence.
        EXPECT_EQ(rig.Log().front(), "0: play snd_grothmarfall");
        // Alarm 4 at 200 and alarms 5 and 7 at 1 start the logo sequence; alarm 8 stays unset at
        // -1.
        EXPECT_EQ(rig.Get(c, "alarm", 4).Real(), 200);
        EXPECT_EQ(rig.Get(c, "alarm", 5).Real(), 1);
        EXPECT_EQ(rig.Get(c, "alarm", 7).Real(), 1);
        EXPECT_EQ(rig.Get(c, "alarm", 8).Real(), -1);
        EXPECT_FALSE(g_GRAppSurface.drawnAutomatically);
    }
}

TEST(ShellStartTest, TheGameRunHeadlessLeavesItsSettingsInTheSaveAreaOnly) {
    const fs::path dir = fs::path(testing::TempDir()) / "zk_vorlo_settings";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string xdg = (dir / "xdg").string();
    const fs::path beside = fs::path(ZK_VORLO_PATH).parent_path() / "Settings.dat";
    const bool wasBeside = fs::exists(beside);
    // The built program runs headless for 120 frames with XDG_DATA_HOME inside the temporary
    // folder, so its save area is known and can be searched.
    const ProcessResult r = RunProgram(ZK_VORLO_PATH, {"-headless", "-frames", "120"}, dir, {{"XDG_DATA_HOME", xdg.c_str()}});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename() == "Settings.dat") found.push_back(e.path());
    // Exactly one Settings.dat may exist anywhere under the folder, and rfind at position 0 checks
    // that its path begins with the xdg folder.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].string().rfind(xdg, 0), 0u) << found[0];
    const std::string text = TempFolder::Read(found[0].string());
    // Each of the three lines must hold a value in its range, written without decimals.
    EXPECT_TRUE(std::regex_match(text, std::regex("[01]\n[012]\n[01]\n"))) << text;
    // The file beside the executable must be neither created nor removed by the run.
    EXPECT_EQ(fs::exists(beside), wasBeside);
    fs::remove_all(dir);
}

TEST(ShellStartTest, AnyBytesAsSettingsAreReadIntoTheValuesTheDisplayKnows) {
    gamerig::GameRig rig(shelltest::ControllerOptions());
    ASSERT_TRUE(rig.Start());
    // The sixth seed is built with an explicit length of 8 so its embedded NUL bytes stay in the
    // string.
    std::vector<std::string> corpus = {"0\n2\n0\n", "1\r\n1\r\n1\r\n", "nan\n-nan\ninf\n", "1e999\n-1e999\n0x2\n",
                                       "2.0000001\n1.9999999\n0.5\n", std::string("\0\n2\0\n\xff\xfe", 8), "\n\n\n\n\n"};
    // The seed count is taken before the loop because the loop appends to the corpus, and the
    // derived inputs must not be grown again.
    const size_t seeds = corpus.size();
    for (size_t i = 0; i < seeds; ++i) {
        // Copied rather than referenced: push_back may reallocate the corpus and leave a reference
        // dangling.
        const std::string s = corpus[i];
        // Prefixes of odd length and copies with every third byte flipped by 0x5A; "0\n2\n0\n"
        // gives prefixes of 1, 3 and 5 bytes and flipped copies at bytes 0 and 3.
        for (size_t cut = 1; cut < s.size(); cut += 2) corpus.push_back(s.substr(0, cut));
        for (size_t at = 0; at < s.size(); at += 3) {
            std::string damaged = s;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
            corpus.push_back(damaged);
        }
    }
    CInstance* c = shelltest::Controller(rig);
    for (const std::string& input : corpus) {
        EXPECT_EQ(Fuzz_SettingsFile(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
        // The values a file held exactly stay; "2.0000001" is no filter of its own.
        if (input == "0\n2\n0\n") { EXPECT_EQ(rig.Get(c, "filter").Real(), 2); }
    }
}

}  // namespace ZK_UNITY_ID
