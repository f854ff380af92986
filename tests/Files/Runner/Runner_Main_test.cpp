// The runner's process loop in this process: passes, relaunch and return, the quit request, the
// argument list a pass parses, and the headless crash handlers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Code/Code_CallStack.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Services/LoadSave.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_CommandLine.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_Globals.h"
#include "Runner/Runner_Load.h"
#include "Runner/Runner_Main.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "datafile/DataFileWriter.h"

namespace ZK_UNITY_ID {

using namespace zkdata;
namespace fs = std::filesystem;

namespace {
// A game whose first room holds one instance of an object with a step event: code 0, which the
// recording module below binds to a function that notes each step.
std::vector<uint8_t> Game(const char* name) {
    // A 320 by 240 game with no scripts, one object and one room.
    DataFileWriter w;
    General g;
    g.gameName = name;
    g.width = 320;
    g.height = 240;
    g.roomOrder = {0};  // a game starts in the first room of its order
    w.GeneralChunk(g);
    w.ScriptChunk({});
    ObjectEntry o{.name = "obj_game"};
    o.events.resize(4);
    // Only slot 3 of the object's four event slots holds an entry.
    o.events[3] = {{0, 0}};
    w.ObjectChunk(g.version, {o});
    RoomEntry r{.name = "rm_game"};
    r.instances.emplace_back();
    // One instance, id 100001, in the room; the room is the order's only entry.
    r.instances.back().id = 100001;
    w.RoomChunk({r});
    w.StringPoolChunk();
    return w.Finish();
}

void WriteGame(const fs::path& p, const char* name) {
    fs::create_directories(p.parent_path());
    const std::vector<uint8_t> b = Game(name);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Unlike a null-tolerant variant, this one always sets the variable, so value must not be null.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
        else unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

// A temporary folder that is also the working folder for the test's length.
class InFolder : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) /
               ("zk_runner_main_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Canonical form so paths built from dir_ match the paths the runner resolves from the
        // working folder.
        dir_ = fs::canonical(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // The working folder is restored before the folder it points into is removed.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path dir_, old_;
};

// What each pass looked like from inside its game steps.
struct PassSeen {
    std::string game;
    int restarted;
    bool relaunched;
    bool quitSeen;
    bool device;
    std::string savePrefix;
    std::vector<std::string> args;
    int steps = 0;
};
// g_seen gets one entry per pass; g_launch is the game the first pass asks to run.
std::vector<PassSeen> g_seen;
std::string g_launch;

void RecordStep() {
    // A room step count of 0 marks a pass's first step, so each pass adds exactly one record.
    if (g_RunLoop.roomStepCount == 0) {
        PassSeen p;
        p.game = g_GameFilePath ? g_GameFilePath : "";
        p.restarted = Runner_PlayerRestarted();
        p.relaunched = g_Relaunched;
        p.quitSeen = Runner_QuitReceived();
        p.device = g_D3D.device != nullptr;
        p.savePrefix = Platform_GetSavePrePend();
        for (int i = 0; i < Runner_CommandLineCount(); ++i) p.args.emplace_back(Runner_CommandLineArgument(i));
        g_seen.push_back(p);
        // The first game asks for another; it runs next and comes back here when it ends.
        if (g_seen.size() == 1) {
            EXPECT_TRUE(Runner_PlayerRun(g_launch.c_str(), "Launched Save"));
        }
    }
    // Counts this step against the pass recorded last.
    ++g_seen.back().steps;
}

void RecordStepHandler(CInstance*, CInstance*) { RecordStep(); }
// The module's single function; the variable and builtin lists each hold only a null entry.
CompiledFunction g_recordFunctions[] = {{"qvl_record_step", RecordStepHandler}};
CompiledVariable* g_noVariables[] = {nullptr};
CompiledBuiltin* g_noBuiltins[] = {nullptr};
void DescribeRecorder(CompiledModuleDescriptor* d) {
    *d = CompiledModuleDescriptor{};
    d->functionCount = 1;
    d->functions = g_recordFunctions;
    d->variables = g_noVariables;
    d->builtins = g_noBuiltins;
    // The module's frames go on the runner's own call stack head.
    d->callStackHead = &g_CallStackHead;
}

using RunnerPasses = InFolder;
}  // namespace

TEST_F(RunnerPasses, ALaunchedGameRunsInTheNextPassAndTheFirstGameAfterIt) {
    // The offscreen SDL video driver lets each pass create a device without a display.
    ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv xdg("XDG_DATA_HOME", (dir_ / "xdg").c_str());
    const fs::path first = dir_ / "first" / "game.win";
    // Quotes and blanks in a path must survive the hand-over to the next pass.
    const fs::path second = dir_ / "odd \"folder\" name" / "second.win";
    WriteGame(first, "Game A");
    WriteGame(second, "Game B");
    g_seen.clear();
    g_launch = second.string();
    // Each pass ends after two frames. The limit is reset to 0 after the run so later tests are
    // unaffected.
    Runner_SetFrameLimit(2);

    // A quit left posted by an earlier run in this process belongs to that run.
    Runner_PostQuit();

    testing::internal::CaptureStdout();
    const char* argv[] = {"runner", "-game", first.c_str()};
    // Runner_Main runs every pass in this process and returns 0 once nothing is left to run.
    const int rc = Runner_Main(3, argv, DescribeRecorder);
    const std::string out = testing::internal::GetCapturedStdout();
    Runner_SetFrameLimit(0);

    EXPECT_EQ(rc, 0);
    ASSERT_EQ(g_seen.size(), 3u) << out;
    const std::string xdgDir = (dir_ / "xdg").string();
    // 1: the first game; the launch request ends it after its first frame.
    EXPECT_EQ(g_seen[0].game, first.string());
    EXPECT_EQ(g_seen[0].restarted, 0);
    EXPECT_FALSE(g_seen[0].relaunched);
    // Only one step, because the launch request ends the pass after its first frame.
    EXPECT_EQ(g_seen[0].steps, 1);
    EXPECT_EQ(g_seen[0].savePrefix, xdgDir + "/Game A/");
    // 2: the launched game, told where to return, saving under the request's name.
    EXPECT_EQ(g_seen[1].game, second.string());
    // restarted is 1 in each pass after the first.
    EXPECT_EQ(g_seen[1].restarted, 1);
    EXPECT_TRUE(g_seen[1].relaunched);
    // The launched pass gets the new game and, after -exit, the game to return to.
    EXPECT_EQ(g_seen[1].args, (std::vector<std::string>{"-game", second.string(), "-exit", first.string()}));
    EXPECT_EQ(g_seen[1].savePrefix, xdgDir + "/Launched Save/");
    EXPECT_EQ(g_seen[1].steps, 2);
    // 3: back to the first game, as a plain pass with its own save folder.
    EXPECT_EQ(g_seen[2].game, first.string());
    EXPECT_EQ(g_seen[2].restarted, 1);
    EXPECT_FALSE(g_seen[2].relaunched);
    EXPECT_EQ(g_seen[2].args, (std::vector<std::string>{"-game", first.string()}));
    EXPECT_EQ(g_seen[2].savePrefix, xdgDir + "/Game A/");
    EXPECT_EQ(g_seen[2].steps, 2);
    for (const PassSeen& p : g_seen) {
        // The quit posted before the run was cleared, and each pass's own end does not reach the
        // next.
        EXPECT_FALSE(p.quitSeen) << "the quit posted at the end of a pass stays in that pass";
        EXPECT_TRUE(p.device) << p.game;
    }
    // The printed hand-over quotes each path so blanks and quotes inside it survive.
    EXPECT_NE(out.find("-game \"" + second.string() + "\" -exit \"" + first.string() + "\"\n"), std::string::npos)
        << out;
}

namespace {
class RunnerRelaunch : public InFolder {
protected:
    // Each test runs headless with fresh run-wide state and debug output going to a file inside
    // the test folder.
    void SetUp() override {
        InFolder::SetUp();
        Options_Reset();
        g_Relaunched = false;
        RunWide_Init();
        Options_SetText(&g_OptDebugOutputFile, (dir_ / "log.txt").c_str());
        g_OptHeadless = true;
        Console_ApplyOptions();
    }
    void TearDown() override {
        RunWide_Release();
        // Some tests set the aborting flag, so it is cleared before the next test.
        g_ErrorAborting = false;
        InFolder::TearDown();
    }
    // Loads the first game of the process: the game a launched one returns to.
    void LoadFirst() {
        first_ = dir_ / "first.win";
        WriteGame(first_, "Game A");
        Options_SetText(&g_GameFilePath, first_.c_str());
        ASSERT_TRUE(RunnerLoadGame(nullptr));
    }
    std::vector<std::string> Args() const {
        std::vector<std::string> a;
        for (int i = 0; i < Runner_CommandLineCount(); ++i) a.emplace_back(Runner_CommandLineArgument(i));
        return a;
    }
    fs::path first_;
};
}  // namespace

TEST_F(RunnerRelaunch, ARequestHandsItsPathsOverAsValuesThatParseBackWhole) {
    LoadFirst();
    const fs::path other = dir_ / "we\"ird name.win";
    WriteGame(other, "Other");
    // A relative name is found in the game's folder and handed over as its full path, quote
    // included.
    ASSERT_TRUE(Runner_PlayerRun("we\"ird name.win", ""));
    EXPECT_TRUE(Runner_LaunchPending());
    const std::string launcherSave = Platform_GetSavePrePend();
    testing::internal::CaptureStdout();
    // Turns the pending launch into a restart whose argument list holds the new game and the
    // return path.
    Runner_PrepareRelaunch();
    // The launching game's save prefix becomes the launched game's parent save folder.
    EXPECT_EQ(LoadSave_GetParentSaveFolder(), launcherSave) << "the launching game's save area";
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Runner_RestartRequested());
    EXPECT_TRUE(g_Relaunched);
    EXPECT_FALSE(Runner_LaunchPending());
    ASSERT_EQ(Args(), (std::vector<std::string>{"-game", other.string(), "-exit", first_.string()}));

    std::vector<const char*> args;
    for (int i = 0; i < Runner_CommandLineCount(); ++i) args.push_back(Runner_CommandLineArgument(i));
    // Parsing the handed-over list gives back both paths unchanged.
    Runner_ParseArguments(static_cast<int>(args.size()), args.data());
    EXPECT_STREQ(g_GameFilePath, other.c_str());
    EXPECT_STREQ(g_OptExitGame, first_.c_str());
}

TEST_F(RunnerRelaunch, AGameInTheSaveAreaWinsOverOneInTheGameFolder) {
    LoadFirst();
    const std::string before = Platform_GetSavePrePend();
    const fs::path save = dir_ / "save/";
    fs::create_directories(save);
    // With a save prefix set, a relative name is looked for in the save area before the game
    // folder.
    Runner_SetSavePrePend(save.c_str());
    WriteGame(save / "both.win", "Saved");
    WriteGame(dir_ / "both.win", "Bundled");
    WriteGame(dir_ / "only.win", "Bundled");
    const std::pair<const char*, fs::path> cases[] = {{"both.win", save / "both.win"}, {"only.win", dir_ / "only.win"}};
    for (const auto& [name, expected] : cases) {
        ASSERT_TRUE(Runner_PlayerRun(name, ""));
        testing::internal::CaptureStdout();
        Runner_PrepareRelaunch();
        testing::internal::GetCapturedStdout();
        ASSERT_GE(Args().size(), 2u);
        EXPECT_EQ(fs::path(Args()[1]).lexically_normal(), expected.lexically_normal()) << name;
    }
    // Restores the earlier prefix; an empty one is passed as null.
    Runner_SetSavePrePend(before.empty() ? nullptr : before.c_str());
}

TEST_F(RunnerRelaunch, RequestsWhosePathsCannotBeHandedOverAreRefused) {
    LoadFirst();
    WriteGame(dir_ / "b.win", "B");
    struct Case {
        const char* name;
        std::string game;
        std::string saveFolder;
    };
    // Each request is refused and leaves nothing pending: an empty name, a file found nowhere, a
    // path too long to hand over, and a save folder name over 255 bytes.
    const Case cases[] = {
        {"no game", "", ""},
        {"a game found nowhere", "/nowhere/else.win", ""},
        {"a path longer than a pass takes", "/" + std::string(3000, 'x') + ".win", ""},
        {"a save-folder name longer than one component", "b.win", std::string(256, 's')},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Runner_PlayerRun(c.game.c_str(), c.saveFolder.c_str())) << c.name;
        EXPECT_FALSE(Runner_LaunchPending()) << c.name;
    }
    // 255 bytes is exactly one path component and is accepted.
    EXPECT_TRUE(Runner_PlayerRun("b.win", std::string(255, 's').c_str())) << "one component still fits";
}

TEST_F(RunnerRelaunch, AnExitGameIsRunAgainAsAPlainPass) {
    LoadFirst();
    // The state a launched game is in when it ends with a game to return to.
    g_Relaunched = true;
    g_ErrorAborting = true;
    Options_SetText(&g_OptExitGame, first_.c_str());
    Runner_SetSavePrePend("/saves/launched/");
    LoadSave_SetParentSaveFolder("/saves/launcher/");
    Runner_PrepareRelaunch();
    EXPECT_STREQ(LoadSave_GetParentSaveFolder(), "") << "back in the launching game";
    EXPECT_TRUE(Runner_RestartRequested());
    // The return pass is an ordinary one: just -game with no -exit.
    EXPECT_EQ(Args(), (std::vector<std::string>{"-game", first_.string()}));
    EXPECT_FALSE(g_Relaunched);
    EXPECT_FALSE(g_ErrorAborting) << "the return clears the aborting flag";
    EXPECT_EQ(g_OptExitGame, nullptr);
    EXPECT_STREQ(Platform_GetSavePrePend(), "") << "recomputed from the next game's name";
}

TEST_F(RunnerRelaunch, WithNothingToRunNextTheProcessEnds) {
    // No launch and no exit game, so no restart and the process ends.
    Runner_PrepareRelaunch();
    EXPECT_FALSE(Runner_RestartRequested());

    // A return path that does not fit is refused, not cut.
    Options_SetText(&g_OptExitGame, ("/" + std::string(5000, 'x')).c_str());
    Runner_PrepareRelaunch();
    EXPECT_FALSE(Runner_RestartRequested());
    // Even a refused return path is cleared.
    EXPECT_EQ(g_OptExitGame, nullptr);
}

TEST(RunnerArguments, AreTakenWholeAndReadByTheOptionTable) {
    Options_Release();
    const char* argv[] = {"runner", "-game", "My \"Games\" /a b.win", "-debug", "-exit", "/x y.win", "-headless"};
    // Each argv entry is one whole argument, so quotes and blanks stay inside the value.
    Runner_ParseArguments(7, argv);
    EXPECT_STREQ(g_GameFilePath, "My \"Games\" /a b.win");
    EXPECT_STREQ(g_OptExitGame, "/x y.win");
    EXPECT_FALSE(g_OptDebug) << "-debug after -game has no effect";
    EXPECT_TRUE(g_OptHeadless);
    // The parameter count includes the program name, so all 7 entries are counted.
    ASSERT_EQ(Runner_ParameterCount(), 7);
    EXPECT_STREQ(Runner_Parameter(2), "My \"Games\" /a b.win");
    Options_Release();
    Runner_CommandLineRelease();
}

TEST(RunnerMessages, OnlyTheMainThreadPumpsAndAPostedQuitStopsTheRun) {
    RunWide_Init();
    // A nonzero run state lets the test see the quit stop the run by setting it to 0.
    g_RunState = 1;
    Runner_PostQuit();
    // Pumping from another thread neither consumes the quit nor changes the run state.
    std::thread([] { Platform_ProcessMessages(); }).join();
    EXPECT_EQ(g_RunState, 1) << "another thread does not pump";
    EXPECT_FALSE(Runner_QuitReceived());
    Platform_ProcessMessages();
    EXPECT_EQ(g_RunState, 0);
    EXPECT_TRUE(Runner_QuitReceived());
    RunWide_Release();
}

TEST(RunnerPaths, TheGameDirectoryIsTheGameFilesFolder) {
    struct Case {
        const char* game;
        const char* folder;
    };
    // A Windows folder is joined with '/'; a bare name with no folder comes back unchanged.
    const Case cases[] = {
        {"/games/a/data.win", "/games/a/"},
        {"/data.win", "/"},
        {"C:\\games\\data.win", "C:\\games/"},
        {"data.win", "data.win"},
    };
    for (const Case& c : cases) {
        RunWide_Init();
        Options_SetText(&g_GameFilePath, c.game);
        EXPECT_STREQ(Platform_GetGameDirectory(), c.folder) << c.game;
        RunWide_Release();
    }
}

using RunnerCrashDeathTest = testing::Test;

TEST_F(RunnerCrashDeathTest, ACrashPrintsTheScriptCallStackAndEndsWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Runner_InstallCrashHooks();
            CallStackScope outer("qvl_Script_scr_outer", 4);
            CallStackScope inner("qvl_Object_obj_a_Step_0", 9);
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(1),
        "\nException detected during headless!\nQVL stack frame is!\nqvl_Object_obj_a_Step_0\n"
        "qvl_Script_scr_outer\nException happened code=0000000b address=");
}

TEST_F(RunnerCrashDeathTest, AnAbortPrintsTheRuntimeReportAndEndsWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Runner_InstallCrashHooks();
            std::abort();
        },
        testing::ExitedWithCode(1), "Error type 2 at  line 0 in abort\n");
}

}  // namespace ZK_UNITY_ID
