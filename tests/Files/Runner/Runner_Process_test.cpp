// The runner program run as a process: its start sequence on a game file, its answers to damaged
// and missing game files, its window, and what it does before its first pass.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Runner/RunnerProcess.h"
#include "datafile/DataFileSamples.h"
#include "datafile/DataFileWriter.h"
#include "ProgramFolder.h"

namespace ZK_UNITY_ID {

using namespace zkdata;
namespace fs = std::filesystem;

namespace {
using Block = std::vector<uint8_t>;

// Setting SDL_VIDEODRIVER to a name no SDL driver has makes any window creation fail, so a run
// that succeeds with it set cannot have needed a window.
const char* const kNoVideo[] = {"SDL_VIDEODRIVER", "no_such_driver"};

// Builds the smallest game the tests start: a general chunk with a name and one room in the room
// order, an empty script chunk and the string pool. The expected log below reads the chunk lengths
// back from this block.
Block FixtureGame() {
    DataFileWriter w;
    General g;
    g.gameName = "Fixture";
    g.displayName = "Fixture Game";
    g.roomOrder = {0};
    w.GeneralChunk(g);
    w.ScriptChunk({});
    w.StringPoolChunk();
    return w.Finish();
}

void WriteBlock(const fs::path& p, const Block& b) {
    // Parent folders are made first, so blocks can be written into "bin" or other subfolders.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A sanitizer can report a fault and still let the process exit with a chosen code, so standard
// error is searched for sanitizer markers ("Sanitizer" or UBSan's "runtime error").
bool NoSanitizerReport(const ProcessResult& r) {
    return r.err.find("Sanitizer") == std::string::npos && r.err.find("runtime error") == std::string::npos;
}

class RunnerProcess : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) /
               ("zk_runner_process_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The temporary folder may be reached through links. The runner logs its resolved current
        // folder, so the canonical path is kept for the expected text to match.
        dir_ = fs::canonical(dir_);
    }
    void TearDown() override {
        // Gives the owner back the rights to list and change the folder before removing it, so a
        // test that narrowed them still leaves nothing behind.
        chmod(dir_.c_str(), 0755);
        fs::remove_all(dir_);
    }
    ProcessResult Run(const std::vector<std::string>& args,
                      std::vector<std::pair<std::string, const char*>> env = {}) {
        // Points the save area into the temporary folder. With game name "Fixture" the log then
        // shows "HighScore..SavePrePend = <xdg_>/Fixture/".
        env.emplace_back("XDG_DATA_HOME", xdg_.c_str());
        // The runner starts with dir_ as its current folder, so relative names such as
        // "fixture.win" and "log.txt" resolve there.
        return RunProgram(FromProgramFolder(ZK_RUNNER_PATH), args, dir_, env);
    }
    // The log is read from dir_ because "-debugoutput" is given a relative name.
    std::string Log(const char* name = "log.txt") const { return ReadText(dir_ / name); }

    fs::path dir_;
    std::string xdg_ = (fs::path(testing::TempDir()) / "zk_runner_process_xdg").string();
};
}  // namespace

TEST_F(RunnerProcess, HeadlessRunLogsTheStartSequenceInOrderAndEndsWithCodeZero) {
    const Block game = FixtureGame();
    WriteBlock(dir_ / "fixture.win", game);
    // The fixture's room has no creation code: one frame, then the normal end.
    const ProcessResult r = Run({"-headless", "-frames", "1", "-debugoutput", "log.txt", "-game", "fixture.win"},
                                {{kNoVideo[0], kNoVideo[1]}});
    // A run killed by a signal has not exited, so the remaining checks would mean nothing and the
    // test stops here.
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "") << "a headless run prints nothing";

    // The runner logs the game file by its full path, here dir_ joined with "fixture.win", even
    // though it was named relatively.
    const std::string path = (dir_ / "fixture.win").string(), folder = dir_.string();
    const std::string rule = "#########################################################################\n";
    // The whole log is compared, so any step added, dropped or reordered in the start sequence
    // fails this test. The GEN8 and STRG lengths come from the block as built (the 32-bit word
    // after each chunk's tag), so they follow DataFileWriter.
    const std::string expected =
        "Create Error Form\n"
        "\n***************************************\n"
        "*     Zeko Games Runner v1.0(999)[r32908]    *\n"
        "***************************************\t \n"
        "RunnerLoadGame: " + path + "\n" +
        rule + "####!!!!$$$$$$ pwd - " + folder + "/\n" + rule +
        "RunnerLoadGame() - " + path + "\n"
        "ZKG Game launching. Game file: " + path + "\n"
        "Checking if INIFile exists at " + folder + "/options.ini\n"
        "Reading File " + path + "\n"
        "Loaded File " + path + "(" + std::to_string(game.size()) + ")\n"
        "IFF wad found\n"
        "Get Resolution\n"
        "Get Header Information\n"
        "InitQVLFunctions\n"
        // The high-score table is the first to look for its file in the save area.
        "HighScore..SavePrePend = " + xdg_ + "/Fixture/\n"
        "Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound.."
        "Physics..Gamepad..Buffers..Networking..Shaders..InitPushFunctions...Zeko..Fini\n"
        "ID_STRG\n"
        "Create Window\n"
        "Attempting to set gamepadcount to 12\n"
        "Init Graphics\n"
        "GR_D3D_Init()\n"
        "Background_InitTextures()\n"
        "Sprite_InitTextures()\n"
        "Font_InitTextures()\n"
        "IO Init\n"
        "Process Messages\n"
        "Splash!\n"
        "Start Frame\n"
        "Part Create Textures\n"
        "Debug Init Remote Interface\n"
        "VM Init\n"
        "Create Score Form\n"
        "Create Load Form\n"
        "Do The Work\n"
        "LoadGameData()\n"
        "initialise everything!\n"
        "Process Chunk: GEN8   " + std::to_string(ReadU32(game, *FindChunk(game, "GEN8") + 4)) + "\n"
        "Process Chunk: SCPT   4\n"
        "Process Chunk: STRG   " + std::to_string(ReadU32(game, *FindChunk(game, "STRG") + 4)) + "\n"
        "PrepareGame()\n"
        "Extension_Prepare() \n"
        "Code_Constant_Prepare() \n"
        "Script_Prepare() \n"
        "TimeLine_Prepare() \n"
        "Object_Prepare() \n"
        "Preparing 0 objects:\n"
        "Room_Prepare() \n"
        "Sound_Prepare() \n"
        "InitGraphics() \n"
        "Finished PrepareGame() \n"
        "Run_Start\n"
        // The frame runs, then the normal end releases the gamepads and prints the frame rates (too
        // few frames for statistics: the starting average stands for all three).
        "**********************************.\n"
        "Entering main loop.\n"
        "**********************************.\n"
        "Attempting to set gamepadcount to 0\n"
        "---------------------------------------------------------------\n"
        "minFPS, maxFPS, avgFPS\n"
        "30, 30, 30\n"
        "---------------------------------------------------------------\n";
    EXPECT_EQ(Log(), expected);
}

TEST_F(RunnerProcess, AGameFileThatCannotBeLoadedIsReportedOnStandardErrorWithoutACrash) {
    struct Case {
        const char* name;
        bool write;
        void (*damage)(Block&);
        const char* message;  // on standard error
        const char* logged;   // in the debug-output log, or null
    };
    // Each case shows one way a load fails: a missing file, a cut or mis-sized FORM, an unknown
    // chunk, a chunk overrunning the file or a wrong first byte. All must end with code 1 and the
    // given message on standard error.
    const Case cases[] = {
        {"missing", false, nullptr, "Unable to find game!!: ", nullptr},
        {"truncated", true, [](Block& b) { Truncate(b, b.size() - 5); }, "Failed to load the game\n",
         "Game file damaged: FORM length"},
        {"mis-sized", true, [](Block& b) { SetFormLength(b, ReadU32(b, 4) + 1); }, "Failed to load the game\n",
         "Game file damaged: FORM length"},
        {"unknown chunk", true,
         [](Block& b) {
             // Renames the script chunk: the walk goes on past it, the load fails.
             const size_t at = *FindChunk(b, "SCPT");
             // Overwrites the four tag bytes of the script chunk in place, so its length and the
             // rest of the file stay valid.
             b[at] = 'Z', b[at + 1] = 'Z', b[at + 2] = 'Z', b[at + 3] = 'Z';
         },
         "Failed to load the game\n", "unknown Chunk ZZZZ:1515870810\n"},
        {"chunk past the end", true, [](Block& b) { SetChunkLengthPastEnd(b, "STRG"); }, "Failed to load the game\n",
         "Game file damaged: a chunk runs past the end of the file"},
        {"not a game file", true, [](Block& b) { b[0] = 'X'; }, "Failed to load the game\n",
         "Game file damaged: no FORM header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files from the previous case are removed, so "missing" really has no game file and a
        // stale log cannot satisfy the checks.
        fs::remove(dir_ / "log.txt");
        fs::remove(dir_ / "game.win");
        if (c.write) {
            Block b = FixtureGame();
            c.damage(b);
            WriteBlock(dir_ / "game.win", b);
        }
        const ProcessResult r = Run({"-headless", "-debugoutput", "log.txt", "-game", "game.win"});
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(NoSanitizerReport(r)) << r.err;
        if (c.logged) {
            EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        }
        // Whatever the failure, the start must stop before "Run_Start".
        EXPECT_EQ(Log().find("Run_Start"), std::string::npos) << "the game does not start";
    }
}

// A game whose options define a macro under a name no script could use does not start.
TEST_F(RunnerProcess, AnInvalidMacroNameStopsTheStartBeforeTheScripts) {
    DataFileWriter w;
    General g;
    g.gameName = "Fixture";
    g.roomOrder = {0};
    w.GeneralChunk(g);
    w.BeginChunk("OPTN");
    // Sets the top bit of the first word, which the comment calls the newer options form. After a
    // 2, thirteen zero words (i from 2 to 14) and another 2, the four strings follow as two name
    // and value pairs.
    w.U32(0x80000000u);   // the newer options form
    w.U32(2);
    for (int i = 2; i < 15; ++i) w.U32(0);
    w.U32(2);
    // "9lives" begins with a digit, so it cannot be a script name, while "lives_max" can.
    for (const char* text : {"lives_max", "3", "9lives", "3"}) w.Ref(w.Str(text));
    w.EndChunk();
    w.ScriptChunk({});
    w.StringPoolChunk();
    WriteBlock(dir_ / "game.win", w.Finish());
    const ProcessResult r = Run({"-headless", "-frames", "1", "-debugoutput", "log.txt", "-game", "game.win"});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("Constant name 9lives  is not valid.\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Failed to define the constants."), std::string::npos) << r.err;
    EXPECT_TRUE(NoSanitizerReport(r)) << r.err;
    // The constants are prepared and fail before "Script_Prepare" would be logged, which shows
    // both the order of the start and where it stops.
    EXPECT_NE(Log().find("Code_Constant_Prepare() \n"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Script_Prepare()"), std::string::npos) << "the start stops at the constants";
    EXPECT_EQ(Log().find("Run_Start"), std::string::npos);
}

TEST_F(RunnerProcess, DamagedCopiesOfAGameEndWithAnExitCodeNeverACrash) {
    // Every damaged copy runs in turn. Code 0 or 1 is accepted, since some damage may leave the
    // game loadable, but the process must exit on its own.
    for (const DamagedBlock& d : DamagedCopies(FixtureGame(), 4242, 12)) {
        WriteBlock(dir_ / "game.win", d.bytes);
        const ProcessResult r = Run({"-headless", "-frames", "1", "-game", "game.win"});
        ASSERT_TRUE(r.exited) << "damage kind " << d.kind << "\n" << r.err;
        EXPECT_TRUE(r.code == 0 || r.code == 1) << r.code << "\n" << r.err;
        EXPECT_TRUE(NoSanitizerReport(r)) << r.err;
    }
}

TEST_F(RunnerProcess, AWindowedRunPresentsItsFramesAndEnds) {
    WriteBlock(dir_ / "game.win", FixtureGame());
    const ProcessResult r =
        Run({"-game", "game.win", "-frames", "3", "-debugoutput", "log.txt"}, {{"SDL_VIDEODRIVER", "offscreen"}});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(Log().find("Graphics initialisation end...\n"), std::string::npos) << "a device was made";
    // Not headless: the consoles print too.
    EXPECT_NE(r.out.find("Run_Start\nTotal memory used = "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("**********************************.\nEntering main loop.\n"), std::string::npos) << r.out;
}

TEST_F(RunnerProcess, WithoutAVideoDriverOnlyAHeadlessRunSucceeds) {
    WriteBlock(dir_ / "game.win", FixtureGame());
    const ProcessResult windowed =
        Run({"-game", "game.win", "-frames", "3", "-debugoutput", "log.txt"}, {{kNoVideo[0], kNoVideo[1]}});
    ASSERT_TRUE(windowed.exited) << windowed.err;
    EXPECT_EQ(windowed.code, 1) << "no window, no device: the game does not start";
    EXPECT_TRUE(NoSanitizerReport(windowed)) << windowed.err;
    // The reason is on standard error, and the start stops at the window.
    EXPECT_EQ(windowed.err.rfind("Failed to create the game window: ", 0), 0u) << windowed.err;
    EXPECT_NE(windowed.err.find("no_such_driver"), std::string::npos) << windowed.err;
    // The log has "Create Window" but no "Init Graphics", so the start stopped at the window and
    // went no further.
    EXPECT_NE(Log().find("Create Window\n"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Init Graphics"), std::string::npos) << Log();

    // The same driver setting with "-headless" ends with code 0, so a headless start never opens a
    // window.
    const ProcessResult headless = Run({"-headless", "-game", "game.win", "-frames", "3"}, {{kNoVideo[0], kNoVideo[1]}});
    ASSERT_TRUE(headless.exited) << headless.err;
    EXPECT_EQ(headless.code, 0) << headless.err;
}

// On a machine without a desktop login (no display, no runtime folder, no driver named), a headless
// run contacts no display or sound server, so none of their clients print their complaints.
TEST_F(RunnerProcess, AHeadlessRunWithoutADesktopPrintsNothingOfTheWindowSystem) {
    WriteBlock(dir_ / "game.win", FixtureGame());
    // As the comment above the test says, these variables are left unset, so nothing tells the
    // program of a display, sound server or runtime folder.
    const ProcessResult r = Run({"-headless", "-game", "game.win", "-frames", "3"},
                                {{"SDL_VIDEODRIVER", nullptr}, {"SDL_AUDIODRIVER", nullptr}, {"XDG_RUNTIME_DIR", nullptr},
                                 {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
    // A complaint naming XDG_RUNTIME_DIR would show that some window or sound client started
    // anyway.
    EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
    EXPECT_TRUE(NoSanitizerReport(r)) << r.err;
}

TEST_F(RunnerProcess, DataWinBesideTheProgramIsTheGameWhenNoneIsNamed) {
    // The program is copied into "bin", while the current folder stays dir_. The data.win beside
    // the copy is therefore found by the program's location and not by the current folder.
    const fs::path program = dir_ / "bin" / "runner";
    fs::create_directories(program.parent_path());
    fs::copy_file(FromProgramFolder(ZK_RUNNER_PATH), program);
    WriteBlock(dir_ / "bin" / "data.win", FixtureGame());
    const ProcessResult r = RunProgram(program.string(), {"-headless", "-frames", "1", "-debugoutput", "log.txt"}, dir_,
                                       {{kNoVideo[0], kNoVideo[1]}, {"XDG_DATA_HOME", xdg_.c_str()}});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(Log().find("RunnerLoadGame: " + (dir_ / "bin" / "data.win").string() + "\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Run_Start\n"), std::string::npos);
}

TEST_F(RunnerProcess, WithNoGameNamedAndNoDataWinTheRunnerSaysSoAndEndsWithCodeOne) {
    const fs::path program = dir_ / "bin" / "runner";
    fs::create_directories(program.parent_path());
    fs::copy_file(FromProgramFolder(ZK_RUNNER_PATH), program);
    // The empty string stands for a windowed run: no argument is added for it, and both runs must
    // give the same answer.
    for (const char* headless : {"-headless", ""}) {
        SCOPED_TRACE(headless);
        std::vector<std::string> args;
        if (headless[0]) args.push_back(headless);
        const ProcessResult r = RunProgram(program.string(), args, dir_,
                                           {{kNoVideo[0], kNoVideo[1]}, {"XDG_DATA_HOME", xdg_.c_str()}});
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("Unable to find game!!: "), std::string::npos) << r.err;
        EXPECT_TRUE(NoSanitizerReport(r)) << r.err;
    }
}

TEST_F(RunnerProcess, AtFilesAreMovedBeforeTheGameIsLookedFor) {
    // The game itself arrives as "games@fixture.win" and is named by the path it is moved to.
    WriteBlock(dir_ / "games@fixture.win", FixtureGame());
    std::ofstream(dir_ / "a@b@c.txt") << "moved";
    std::ofstream(dir_ / ".hidden@x.txt") << "stays";
    const ProcessResult r = Run({"-headless", "-frames", "1", "-debugoutput", "log.txt", "-game", "games/fixture.win"},
                                {{kNoVideo[0], kNoVideo[1]}});
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir_ / "games" / "fixture.win"));
    EXPECT_EQ(ReadText(dir_ / "a" / "b" / "c.txt"), "moved");
    // A hidden name is left as it is, even at startup.
    EXPECT_TRUE(fs::exists(dir_ / ".hidden@x.txt"));
}

}  // namespace ZK_UNITY_ID
