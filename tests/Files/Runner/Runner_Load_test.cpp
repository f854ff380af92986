/*
 * Tests RunnerLoadGame, which finds and reads the game data file along with the options.ini and
 * the .zkdebug debug file beside it. It also covers the side-file path helper, a data block
 * compiled into the program, relaunched passes and the save-area paths. RunnerLoad gives each test
 * a temporary folder named after it and points g_GameFilePath at files written there. A missing
 * game ends the process with code 1. A relaunched game instead fails the load and sets the pending
 * room to end the game.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Code/Code_VariableNames.h"
#include "Files/Code/LoadTest.h"
#include "Services/RunSettings.h"
#include "Runner/Runner_Load.h"
#include "Services/Paths.h"
#include "Support/Support_Ini.h"

namespace ZK_UNITY_ID {

using namespace zkdata;
namespace fs = std::filesystem;

namespace {
using Block = std::vector<uint8_t>;

// The rule line that frames the working-folder line in the load log.
const std::string kRule = "#########################################################################\n";

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
void WriteFile(const fs::path& path, const Block& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A minimal game whose general chunk carries a name.
Block SmallGame() {
    DataFileWriter w;
    General g;
    g.gameName = "Small";
    w.GeneralChunk(g);
    w.StringPoolChunk();
    return w.Finish();
}

// DBGI: a leading word 9 that the reader skips, then 4 bytes. INST: a count of 2, then two 4-byte
// names, which gives the 2 names and 8 bytes checked below.
Block DebugFile() {
    DataFileWriter w;
    w.RawChunk("DBGI", {9, 0, 0, 0, 1, 2, 3, 4});
    w.RawChunk("SCPT", {0, 0, 0, 0});
    w.RawChunk("INST", {2, 0, 0, 0, 5, 5, 5, 5, 6, 6, 6, 6});
    return w.Finish();
}

// An environment variable set for the length of a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // Saves the old value so the destructor can put it back; the comma sets both the value and
        // the flag.
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        // A null value unsets the variable for the scope.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

class RunnerLoad : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        // One folder per test name, cleared first, so tests never see each other's files.
        dir_ = fs::path(::testing::TempDir()) /
               ("zk_runner_load_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        LoadTest::TearDown();
        fs::remove_all(dir_);
    }
    void SetGamePath(const fs::path& p) { Options_SetText(&g_GameFilePath, p.c_str()); }
    fs::path dir_;
};

// The block DescribeEmbedded reports as compiled into the program; filled by a test and cleared
// after it.
Block g_embedded;
void DescribeEmbedded(CompiledModuleDescriptor* d) {
    *d = CompiledModuleDescriptor{};
    d->data = g_embedded.data();
    d->dataSize = g_embedded.size();
}
}  // namespace

TEST_F(RunnerLoad, ReadsTheGameFileWithItsOptionsAndDebugFilesBesideIt) {
    const fs::path folder = dir_ / "my.game";  // a dot in the folder name is not an extension
    const fs::path game = folder / "data.win";
    const Block bytes = SmallGame();
    WriteFile(game, bytes);
    WriteFile(folder / "options.ini", std::string("[DEFAULT]\nDebug=1\n"));
    WriteFile(folder / "data.zkdebug", DebugFile());
    SetGamePath(game);

    ASSERT_TRUE(RunnerLoadGame(nullptr));
    ASSERT_EQ(g_GameFileSize, bytes.size());
    // The loaded block matches the file byte for byte.
    EXPECT_EQ(Block(g_pGameFile, g_pGameFile + g_GameFileSize), bytes);
    EXPECT_TRUE(g_OptDebug) << "options.ini was read";
    ASSERT_NE(g_DebugInfo.debugInfo, nullptr);
    EXPECT_EQ(g_DebugInfo.debugInfo[0], 1) << "the pointer skips the chunk's first word";
    EXPECT_EQ(g_DebugInfo.debugInfoLength, 4u);
    EXPECT_EQ(g_DebugInfo.instanceNameCount, 2u);
    EXPECT_EQ(g_DebugInfo.instanceNamesLength, 8u);
    EXPECT_STREQ(Runner_FirstGamePath(), game.c_str());

    const std::string p = game.string(), d = folder.string();
    // The expected log in order: the path, then the working folder between two rules, then the ini
    // check and load. Next come one line per debug chunk with its body size, and only then the
    // reading of the game file with its size and the IFF check.
    const std::string expected = "RunnerLoadGame: " + p + "\n" + kRule + "####!!!!$$$$$$ pwd - " + d + "/\n" + kRule +
                                 "RunnerLoadGame() - " + p + "\nZKG Game launching. Game file: " + p +
                                 "\nChecking if INIFile exists at " + d + "/options.ini\nINIFile " + d +
                                 "/options.ini Exists, loading....\nProcess Chunk: DBGI   8\n"
                                 "Process Chunk: SCPT   4\nProcess Chunk: INST   12\nReading File " + p +
                                 "\nLoaded File " + p + "(" + std::to_string(bytes.size()) + ")\nIFF wad found\n";
    EXPECT_EQ(DebugLog(), expected);
}

TEST(SideFiles, LieBesideTheGameFileAndOnlyTheFileNameLosesItsExtension) {
    struct Case {
        const char* game;
        const char* ini;
        const char* debug;
    };
    // options.ini goes in the game's folder. The debug name replaces only the last extension of
    // the file name: "game.x.win" gives "game.x.zkdebug", and an extensionless "game" gains
    // ".zkdebug". A Windows folder keeps its backslashes and is joined to options.ini with '/'.
    // With no folder, both are bare names.
    const std::vector<Case> cases = {
        {"/a/b/data.win", "/a/b/options.ini", "/a/b/data.zkdebug"},
        {"/a/b.c/game", "/a/b.c/options.ini", "/a/b.c/game.zkdebug"},
        {"/a/b.c/game.x.win", "/a/b.c/options.ini", "/a/b.c/game.x.zkdebug"},
        {"data.win", "options.ini", "data.zkdebug"},
        {"C:\\games\\data.win", "C:\\games/options.ini", "C:\\games\\data.zkdebug"},
    };
    for (const Case& c : cases) {
        char ini[256], debug[256];
        Runner_SideFilePaths(c.game, ini, sizeof ini, debug, sizeof debug);
        EXPECT_STREQ(ini, c.ini) << c.game;
        EXPECT_STREQ(debug, c.debug) << c.game;
    }
    char ini[8], debug[8];
    // Eight bytes cannot hold either path, so both come back empty.
    Runner_SideFilePaths("/long/folder/data.win", ini, sizeof ini, debug, sizeof debug);
    EXPECT_STREQ(ini, "") << "a path that does not fit is refused, not cut";
    EXPECT_STREQ(debug, "");
}

TEST_F(RunnerLoad, AMissingGameFileShowsTheMessageAndEndsARelaunchedGame) {
    // A relaunched game must not end the process when its file is missing; it sets the pending
    // room instead.
    g_Relaunched = true;
    const fs::path game = dir_ / "nothing.win";
    SetGamePath(game);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RunnerLoadGame(nullptr));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unable to find game!!: " + game.string()), std::string::npos) << err;
    EXPECT_EQ(g_pGameFile, nullptr);
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_END_GAME);
    EXPECT_NE(MainLog().find("FAILED to load File"), std::string::npos);
}

using RunnerLoadDeathTest = RunnerLoad;

TEST_F(RunnerLoadDeathTest, AMissingGameFileEndsTheProcessWithCodeOne) {
    // The threadsafe style runs the death test in a freshly started child, so the fixture state is
    // rebuilt there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetGamePath(dir_ / "nothing.win");
    EXPECT_EXIT(RunnerLoadGame(nullptr), ::testing::ExitedWithCode(1), "Unable to find game!!: ");
}

TEST_F(RunnerLoadDeathTest, NoGameAtAllEndsTheProcessWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With no game path set at all, the exit code is checked and any message is accepted.
    EXPECT_EXIT(RunnerLoadGame(nullptr), ::testing::ExitedWithCode(1), "");
}

TEST_F(RunnerLoad, NoGameAtAllEndsARelaunchedGameQuietly) {
    g_Relaunched = true;
    EXPECT_FALSE(RunnerLoadGame(nullptr));
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_END_GAME);
    // Without a path, no read is even attempted.
    EXPECT_EQ(DebugLog().find("Reading File"), std::string::npos);
}

TEST_F(RunnerLoad, AGameFileMissingBesideTheGameIsReadFromTheSaveArea) {
    // Puts the user's data folder under the test folder, so the save area is dir_/xdg/<save folder
    // name>/.
    ScopedEnv xdg("XDG_DATA_HOME", (dir_ / "xdg").c_str());
    Runner_SetSaveFolderName("Saved Game");
    const Block bytes = SmallGame();
    WriteFile(dir_ / "xdg" / "Saved Game" / "data.win", bytes);
    // No file exists at this path, so the load falls back to the same name in the save area.
    SetGamePath(dir_ / "game" / "data.win");

    ASSERT_TRUE(RunnerLoadGame(nullptr));
    EXPECT_EQ(Block(g_pGameFile, g_pGameFile + g_GameFileSize), bytes);
    const std::string saved = (dir_ / "xdg" / "Saved Game" / "data.win").string();
    EXPECT_NE(DebugLog().find("Loaded File " + saved + "("), std::string::npos) << DebugLog();
}

TEST_F(RunnerLoad, TheCompiledInBlockWinsAndIsReadAsAPrivateCopy) {
    DataFileWriter w;
    w.GeneralChunk(General{});
    // One code entry, which the global variable's reference points into; loading rewrites that
    // reference inside the bytecode.
    auto code = w.CodeChunk(16, {{"code0", {0xC5000000, 0x10000000}}});
    w.VariChunk(16, {{"v", kScopeGlobal, 0, {{code[0], 0}}}}, {1, 1, 0});
    w.StringPoolChunk();
    g_embedded = w.Finish();
    const Block original = g_embedded;
    WriteFile(dir_ / "data.win", SmallGame());
    SetGamePath(dir_ / "data.win");  // present, but the compiled-in block wins

    ASSERT_TRUE(RunnerLoadGame(DescribeEmbedded));
    // The game path becomes the executable's own path.
    EXPECT_STREQ(g_GameFilePath, Platform_GetExecutablePath());
    // A different buffer, so the patching below touches only the copy.
    ASSERT_NE(g_pGameFile, g_embedded.data());
    ASSERT_EQ(g_GameFileSize, g_embedded.size());
    ASSERT_TRUE(Code_Load(g_pGameFile, g_GameFileSize));
    // The bytecode's second word gains 100000 in its low bits once the code is loaded.
    EXPECT_EQ(ReadU32(Block(g_pGameFile, g_pGameFile + g_GameFileSize), w.OffsetOf(code[0].bytecode) + 4),
              0x10000000u | 100000u)
        << "the copy is patched";
    EXPECT_EQ(g_embedded, original) << "the program's own block is never written";
    g_embedded.clear();
}

TEST_F(RunnerLoad, ARelaunchedPassKeepsTheOptionsFileOfAnEarlierPass) {
    WriteFile(dir_ / "first" / "data.win", SmallGame());
    WriteFile(dir_ / "first" / "options.ini", std::string("[DEFAULT]\nTrace=1\n"));
    WriteFile(dir_ / "second" / "data.win", SmallGame());
    WriteFile(dir_ / "second" / "options.ini", std::string("[DEFAULT]\nDebug=1\n"));
    SetGamePath(dir_ / "first" / "data.win");
    ASSERT_TRUE(RunnerLoadGame(nullptr));
    EXPECT_TRUE(g_OptTrace);

    // Clears options and logs between the passes, as a new pass would.
    Options_Reset();
    SetLogs();
    g_Relaunched = true;
    SetGamePath(dir_ / "second" / "data.win");
    ASSERT_TRUE(RunnerLoadGame(nullptr));
    ASSERT_NE(Runner_OptionsIni(), nullptr);
    // The relaunched pass keeps the first pass's ini, so Trace from it stays on and Debug from the
    // second folder's ini is never read.
    EXPECT_STREQ(Runner_OptionsIni()->FileName(), (dir_ / "first" / "options.ini").c_str());
    EXPECT_TRUE(g_OptTrace);
    EXPECT_FALSE(g_OptDebug);
    EXPECT_STREQ(Runner_FirstGamePath(), (dir_ / "first" / "data.win").c_str()) << "kept from the first load";
}

TEST_F(RunnerLoad, ReleasingTheDataFileForgetsTheBlockAndTheDebugFile) {
    WriteFile(dir_ / "data.win", SmallGame());
    WriteFile(dir_ / "data.zkdebug", DebugFile());
    SetGamePath(dir_ / "data.win");
    ASSERT_TRUE(RunnerLoadGame(nullptr));
    ASSERT_TRUE(Code_Load(g_pGameFile, g_GameFileSize));
    // One call drops the block, its size, the debug info, the loaded code's base and the general
    // file name.
    Runner_ReleaseDataFile();
    EXPECT_EQ(g_pGameFile, nullptr);
    EXPECT_EQ(g_GameFileSize, 0u);
    EXPECT_EQ(g_DebugInfo.debugInfo, nullptr);
    EXPECT_EQ(g_GameCode.data.base, nullptr);
    EXPECT_EQ(g_General.fileName, nullptr);
}

TEST_F(LoadTest, ADebugFileThatIsNotWholeIsIgnored) {
    Block debug = DebugFile();
    // The form now claims 9 bytes fewer than the file holds, so the reader refuses it before
    // processing any chunk.
    SetFormLength(debug, static_cast<uint32_t>(debug.size() - 9));
    EXPECT_FALSE(GameFile_ReadDebugInfo(debug.data(), debug.size()));
    EXPECT_EQ(g_DebugInfo.debugInfo, nullptr);
    EXPECT_EQ(DebugLog().find("Process Chunk"), std::string::npos);
}

TEST(SavePrePend, IsTheGameFolderUnderTheUsersDataFolder) {
    // Clears save paths left by earlier tests so the prefix is computed afresh.
    Runner_PathsRelease();
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/home/");
        EXPECT_STREQ(Platform_GetSavePrePend(), "") << "no save folder name yet";
        Runner_SetSaveFolderName("Game");
        EXPECT_STREQ(Platform_GetSavePrePend(), "/data/home/Game/");
    }
    Runner_PathsRelease();
    {
        // A relative XDG_DATA_HOME is not used; the prefix falls back to HOME/.local/share.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
        ScopedEnv home("HOME", "/home/player");
        Runner_SetSaveFolderName("Game");
        EXPECT_STREQ(Platform_GetSavePrePend(), "/home/player/.local/share/Game/");
        // An explicit prefix outlasts later changes of the save folder name.
        Runner_SetSavePrePend("/launched/prefix/");
        Runner_SetSaveFolderName("Other");
        EXPECT_STREQ(Platform_GetSavePrePend(), "/launched/prefix/") << "a launch request's prefix stays";
    }
    Runner_PathsRelease();
}

}  // namespace ZK_UNITY_ID
