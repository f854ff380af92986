// The game's own data through the headless rig, and the game executable as a process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "BuiltinCall.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Files/Runner/RunnerProcess.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Main.h"
#include "qvl_module.h"
#include "ProgramFolder.h"

namespace ZK_UNITY_ID {

namespace fs = std::filesystem;

namespace {
// Options for a rig on the game's compiled module; `controller` decides whether the first room
// also gets the persistent controller instance, as the second test below checks.
gamerig::Options Game(bool controller = false) { return gamerig::Options{CompiledModule_Describe, controller}; }
}  // namespace

TEST(GameRigTest, TheGameOverRoomHoldsItsOneInstanceAndItsView) {
    gamerig::GameRig rig(Game());
    ASSERT_TRUE(rig.Start(R::rm_gameover));
    const std::vector<CInstance*> over = rig.Instances(R::obj_gameover);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0]->x, 152.0f);
    EXPECT_EQ(over[0]->y, 100.0f);
    const RoomView& v = g_RunRoom->views[0];
    EXPECT_EQ(v.wview, 384.0f);
    EXPECT_EQ(v.hview, 216.0f);
    EXPECT_EQ(v.xview, 0.0f);
    EXPECT_EQ(v.yview, 0.0f);
    // One step renders a frame on the recording back end, so its vertices can be read back.
    rig.Step();
    gpu::RecordingDevice* device = rig.Recording();
    ASSERT_NE(device, nullptr) << "the recording back end runs the frame";
    // The game-over banner is drawn by default drawing: one quad spanning its 76 x 16 sprite.
    const std::vector<BatchVertex> drawn = rig::DrawnVertices(device);
    bool banner = false;
    // Each quad is six vertices; its bounding box is the min and max over them. The banner's box
    // is 152..228 by 100..116, which is its position plus the 76 x 16 sprite.
    for (size_t q = 0; q + 6 <= drawn.size(); q += 6) {
        float x0 = drawn[q].x, y0 = drawn[q].y, x1 = x0, y1 = y0;
        for (size_t k = q; k < q + 6; ++k) {
            x0 = std::min(x0, drawn[k].x), x1 = std::max(x1, drawn[k].x);
            y0 = std::min(y0, drawn[k].y), y1 = std::max(y1, drawn[k].y);
        }
        banner = banner || (x0 == 152.0f && y0 == 100.0f && x1 == 228.0f && y1 == 116.0f);
    }
    EXPECT_TRUE(banner) << drawn.size() << " vertices drawn";
}

TEST(GameRigTest, TheControllerIsLeftOutOfTheFirstRoomUnlessAskedFor) {
    {
        gamerig::GameRig rig(Game());
        ASSERT_TRUE(rig.Start());
        EXPECT_EQ(g_RunLoop.currentRoom, R::rm_logo);
        EXPECT_TRUE(rig.Instances(R::obj_persistent).empty());
    }
    gamerig::GameRig rig(Game(true));
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(rig.Instances(R::obj_persistent).size(), 1u);
}

TEST(GameExecutableTest, SixHundredHeadlessFramesEndCleanlyAndWriteOnlyToTheSaveArea) {
    // The game folder gets the data file, the library and a `nsfs.dll` link to it. The save area
    // is handed to the game through XDG_DATA_HOME.
    TempFolder tmp;
    const fs::path game = tmp / "game", save = tmp / "save";
    fs::create_directories(game / "Level");
    fs::create_directories(save);
    fs::copy_file(FromProgramFolder(ZK_GAMEDATA_PATH), game / "data.win");
    fs::copy_file(FromProgramFolder(ZK_NSFS_PATH), game / "libnsfs.so");
    fs::create_symlink("libnsfs.so", game / "nsfs.dll");
    auto listing = [&] {
        std::set<std::string> out;
        // The listing covers everything under the temporary folder except paths starting with
        // "save". Comparing it before and after the run shows any file the game made, changed the
        // name of or removed elsewhere.
        for (const auto& e : fs::recursive_directory_iterator(tmp.path())) {
            const std::string rel = fs::relative(e.path(), tmp.path()).string();
            if (rel.rfind("save", 0) != 0) out.insert(rel);
        }
        return out;
    };
    const std::set<std::string> before = listing();
    // `timeout` kills the game after 120 seconds and then exits non-zero, so a hung run fails the
    // exit-code check instead of blocking the suite.
    const ProcessResult r = RunProgram("/usr/bin/timeout", {"120", FromProgramFolder(ZK_VORLO_PATH), "-headless", "-frames", "600"}, game,
                                       {{"XDG_DATA_HOME", save.c_str()}});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_EQ(listing(), before) << "nothing written outside the save area";
}

TEST(GameRigTest, ASoundEndsOnTheStepOfItsLengthTheSameInEveryRun) {
    auto run = [] {
        gamerig::GameRig rig(Game());
        EXPECT_TRUE(rig.Start(R::rm_gameover));
        // The sound starts after three steps, so the log should show it playing on step 3.
        rig.Step(3);
        builtin::Args args{builtin::N(R::snd_wrong), builtin::N(0), builtin::N(0)};
        RValue voice = builtin::Result("audio_play_sound", args);
        // Only the log is checked, so the returned voice value is freed right away.
        RValue_Free(&voice);
        rig.Step(60);
        return rig.Log();
    };
    const std::vector<std::string> log = run();
    int played = -1, ended = -1;
    for (const std::string& line : log) {
        // Each log line starts with its step number; `stoi` reads that number and throws on a line
        // that starts otherwise.
        const int step = std::stoi(line);
        if (line.find("play snd_wrong") != std::string::npos) played = step;
        if (line.find("end snd_wrong") != std::string::npos) ended = step;
    }
    ASSERT_EQ(played, 3) << testing::PrintToString(log);
    // 0.8 s at 60 steps a second.
    EXPECT_GE(ended, played + 47) << testing::PrintToString(log);
    EXPECT_LE(ended, played + 49) << testing::PrintToString(log);
    // A second, separate run must give the same log line for line, which shows the timing is
    // deterministic.
    EXPECT_EQ(run(), log);
}

}  // namespace ZK_UNITY_ID
