// Unpacking a zip archive into the save area: folders write nothing, files are written whole, names
// that could leave the destination are refused, an archive that does not open gives 0.
#include <gtest/gtest.h>
#include <zip.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Code/Code_Variable.h"
#include "Files/Runner/RunnerProcess.h"
#include "IO/IO_LoadSave.h"
#include "Run/Run_Commands.h"
#include "Services/Console.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Services/Paths.h"

namespace fs = std::filesystem;

namespace {

class Unzip : public testing::Test {
protected:
    void SetUp() override {
        RunWide_Init();
        // ctest runs each case in a process of its own, side by side: each gets its own folder.
        root_ = fs::path(testing::TempDir()) /
                (std::string("zk_run_unzip_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "game");
        fs::create_directories(root_ / "save/Game");
        std::ofstream(root_ / "game/data.win") << "FORM";
        Options_SetText(&g_GameFilePath, (root_ / "game/data.win").c_str());
        Runner_PathsReleasePass();
        Variable_BuiltIn_FreeAll();
        Variable_BuiltIn_SetWorkingDirectory(g_GameFilePath);
        save_ = (root_ / "save/Game/").string();
        Runner_SetSavePrePend(save_.c_str());
        saved_ = dbg_output_csol;
        dbg_output_csol = &log_;
    }
    void TearDown() override {
        dbg_output_csol = saved_;
        LoadSave_Release();
        Runner_SetSavePrePend(nullptr);
        Options_SetText(&g_GameFilePath, nullptr);
        Runner_PathsReleasePass();
        Variable_BuiltIn_FreeAll();
        RunWide_Release();
        fs::remove_all(root_);
    }
    // An archive in the save area: folder entries (names ending in '/') and files with their text.
    void MakeZip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        int error = 0;
        zip_t* z = zip_open((save_ + name).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(z, nullptr);
        for (const auto& [entry, text] : entries) {
            if (!entry.empty() && entry.back() == '/') {
                ASSERT_GE(zip_dir_add(z, entry.c_str(), ZIP_FL_ENC_UTF_8), 0) << entry;
                continue;
            }
            keep_.push_back(text);
            zip_source_t* s = zip_source_buffer(z, keep_.back().data(), keep_.back().size(), 0);
            ASSERT_GE(zip_file_add(z, entry.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0) << entry;
        }
        ASSERT_EQ(zip_close(z), 0);
        keep_.clear();
    }
    fs::path root_;
    std::string save_;
    std::deque<std::string> keep_;  // the buffers libzip reads when the archive closes
    TErrStreamConsole log_;
    tagIConsole* saved_ = nullptr;
};

TEST_F(Unzip, AFolderAndAFileGiveTwoEntriesAndOnlyTheFileIsWritten) {
    MakeZip("pack.zip", {{"docs/", ""}, {"docs/a.txt", "hello"}});
    EXPECT_EQ(Run_Unzip("pack.zip", "out"), 2);
    EXPECT_EQ(ReadText(save_ + "out/docs/a.txt"), "hello");
    EXPECT_STREQ(log_.Text(), "") << log_.Text();
}

TEST_F(Unzip, NamesThatCouldLeaveTheDestinationAreRefusedAndNothingLandsOutside) {
    MakeZip("evil.zip", {{"../up.txt", "x"}, {"/abs.txt", "x"}, {"a\\..\\..\\b.txt", "x"}, {"C:c.txt", "x"},
                         {"deep/../../d.txt", "x"}, {"fine.txt", "ok"}});
    EXPECT_EQ(Run_Unzip("evil.zip", "out"), 6);
    EXPECT_EQ(ReadText(save_ + "out/fine.txt"), "ok");
    for (const char* p : {"up.txt", "out/up.txt", "d.txt", "b.txt"}) EXPECT_FALSE(fs::exists(save_ + p)) << p;
    EXPECT_FALSE(fs::exists(root_ / "save/up.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    const std::string text = log_.Text();
    for (const char* name : {"../up.txt", "/abs.txt", "C:c.txt", "deep/../../d.txt"})
        EXPECT_NE(text.find(std::string("UNZIP: refused entry ") + name), std::string::npos) << text;
}

TEST_F(Unzip, AnArchiveThatDoesNotOpenGivesZeroAndItsLine) {
    std::ofstream(save_ + "broken.zip") << "not a zip archive";
    EXPECT_EQ(Run_Unzip("broken.zip", "out"), 0);
    EXPECT_EQ(Run_Unzip("missing.zip", "out"), 0);
    EXPECT_NE(std::string(log_.Text()).find("Unable to open broken.zip for decompression\n"), std::string::npos);
    EXPECT_NE(std::string(log_.Text()).find("Unable to open missing.zip for decompression\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(save_ + "out"));
}

}  // namespace
