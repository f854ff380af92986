// A headless run of the run-loop fixture runner: two instances of one object step in turn until
// the first one's third step ends the game.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Runner/RunnerProcess.h"
#include "Run/Run_HighScore.h"
#include "datafile/DataFileWriter.h"
#include "ProgramFolder.h"

namespace ZK_UNITY_ID {

using namespace zkdata;

namespace {

// One waiter: it never ends the game itself.
std::vector<uint8_t> WaiterGame() {
    DataFileWriter w;
    General g;
    g.gameName = "RunFixture";
    g.major = 1;
    g.roomOrder = {0};
    w.GeneralChunk(g);
    w.ScriptChunk({});
    ObjectEntry o{.name = "obj_waiter"};
    o.events.resize(8);
    o.events[0] = {{0, 1}};  // create
    o.events[7] = {{3, 2}};  // game end
    w.ObjectChunk(g.version, {o});
    RoomEntry r{.name = "rm_wait"};
    RoomInstanceRecord i;
    i.id = 100001;
    r.instances.push_back(i);
    w.RoomChunk({r});
    w.StringPoolChunk();
    return w.Finish();
}

std::vector<uint8_t> FixtureGame() {
    DataFileWriter w;
    General g;
    g.gameName = "RunFixture";
    g.major = 1;
    g.roomOrder = {0};
    w.GeneralChunk(g);
    w.ScriptChunk({});
    ObjectEntry o{.name = "obj_stepper"};
    o.events.resize(4);
    o.events[3] = {{0, 0}};  // step: the module's only function
    w.ObjectChunk(g.version, {o});
    RoomEntry r{.name = "rm_first"};
    for (int id : {100001, 100002}) {
        RoomInstanceRecord i;
        i.id = id;
        r.instances.push_back(i);
    }
    w.RoomChunk({r});
    w.StringPoolChunk();
    return w.Finish();
}

TEST(RunProcess, InstancesStepInTurnUntilAStepEndsTheGame) {
    // -frames bounds the run should the game end ever be lost.
    std::string log;
    const ProcessResult r = RunFixtureGame(FromProgramFolder(ZK_RUN_FIXTURE_RUNNER), "zk_run_process", FixtureGame(), 10, &log);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err << log;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    // The start-up list itself is the runner's process test's; here it must reach the main loop,
    // and the frames must show exactly the steps that ran, then the normal end.
    EXPECT_NE(log.find("Process Chunk: OBJT"), std::string::npos) << log;
    const std::string tail =
        "Finished PrepareGame() \n"
        "Run_Start\n"
        "**********************************.\n"
        "Entering main loop.\n"
        "**********************************.\n"
        // B's third step is gated by the end A's third step asked for.
        "step 1 of 100001\nstep 1 of 100002\n"
        "step 2 of 100001\nstep 2 of 100002\n"
        "step 3 of 100001\n"
        "Attempting to set gamepadcount to 0\n"
        // The shut-down's frame-rate summary: too few frames for statistics.
        "---------------------------------------------------------------\n"
        "minFPS, maxFPS, avgFPS\n"
        "30, 30, 30\n"
        "---------------------------------------------------------------\n";
    ASSERT_GE(log.size(), tail.size()) << log;
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
}

// A headless run ends on an interrupt or a termination signal as the windowed game does on either:
// the main loop stops, Game End runs, the high-score table is written at shut-down, and the exit
// code is 0.
TEST(RunProcess, AnInterruptOrTerminationSignalEndsAHeadlessRunCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "zk_run_signal";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::vector<uint8_t> game = WaiterGame();
        std::ofstream(dir / "fixture.win", std::ios::binary)
            .write(reinterpret_cast<const char*>(game.data()), static_cast<std::streamsize>(game.size()));
        const std::string xdg = (dir / "xdg").string();
        const std::string runner = FromProgramFolder(ZK_RUN_FIXTURE_RUNNER);
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            setenv("XDG_DATA_HOME", xdg.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
            // Bounds the run at 100 s should the signal be lost.
            execl(runner.c_str(), runner.c_str(), "-headless", "-frames", "3000", "-debugoutput", "log.txt", "-game",
                  "fixture.win", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        using Clock = std::chrono::steady_clock;
        auto until = Clock::now() + std::chrono::seconds(30);
        while (ReadText(dir / "log.txt").find("Entering main loop") == std::string::npos && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, sig);
        int status = 0;
        pid_t done = 0;
        until = Clock::now() + std::chrono::seconds(15);
        while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        const std::string log = ReadText(dir / "log.txt");
        EXPECT_NE(done, 0) << "still running after the signal\n" << log;
        EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself\n" << log;
        if (WIFEXITED(status)) { EXPECT_EQ(WEXITSTATUS(status), 0) << log; }
        EXPECT_NE(log.find("game end of 100001"), std::string::npos) << log;
        HighScore_InitTexts();
        HighScore_Clear();
        const std::string table = ReadText(dir / "xdg/RunFixture/hiscore.dat");
        ASSERT_TRUE(HighScore_LoadBytes(reinterpret_cast<const uint8_t*>(table.data()), table.size())) << table.size();
        EXPECT_EQ(HighScore_GetValue(1), 300);
        EXPECT_STREQ(HighScore_GetName(1), "eve");
        HighScore_Clear();
        HighScore_LoadAtStart();
        HighScore_ReleaseTexts();
        std::filesystem::remove_all(dir);
    }
}

// The high-score table of the save area is read at start and written back at the runner's own
// shut-down: a table holding 700 gets the first step's 1200 above it.
TEST(RunProcess, HighScoresLoadAtStartAndSaveAtShutDown) {
    HighScore_InitTexts();
    HighScore_Clear();
    HighScore_Add("pre", 700);
    const std::vector<uint8_t> before = HighScore_Bytes();
    std::vector<uint8_t> after;
    auto prepare = [&](const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir / "xdg/RunFixture");
        std::ofstream(dir / "xdg/RunFixture/hiscore.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(before.data()), static_cast<std::streamsize>(before.size()));
    };
    auto inspect = [&](const std::filesystem::path& dir) {
        std::ifstream in(dir / "xdg/RunFixture/hiscore.dat", std::ios::binary);
        after.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string log;
    const ProcessResult r =
        RunFixtureGame(FromProgramFolder(ZK_RUN_FIXTURE_RUNNER), "zk_run_highscore", FixtureGame(), 10, &log, prepare, inspect);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err << log;
    HighScore_Clear();
    ASSERT_TRUE(HighScore_LoadBytes(after.data(), after.size())) << after.size();
    EXPECT_EQ(HighScore_GetValue(1), 1200);
    EXPECT_STREQ(HighScore_GetName(1), "ada");
    EXPECT_EQ(HighScore_GetValue(2), 700);
    EXPECT_STREQ(HighScore_GetName(2), "pre");
    // The table is this process's too: later tests start from an empty, unchanged one (a load at
    // start with no save area finds no file and clears the changed flag).
    HighScore_Clear();
    HighScore_LoadAtStart();
    HighScore_ReleaseTexts();
}

}  // namespace

}  // namespace ZK_UNITY_ID
