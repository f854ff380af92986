// Unpacking a zip archive into the save area: folders write nothing, files are written whole, names
// that could leave the destination are refused, an archive that does not open gives 0, and the answer
// counts only the entries that were unpacked.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Code/Code_Variable.h"
#include "Files/Runner/RunnerProcess.h"
#include "Services/LoadSave.h"
#include "Run/Run_Commands.h"
#include "Services/Console.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "Support/Support_Stream.h"

namespace ZK_UNITY_ID {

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

TEST_F(Unzip, AFolderAndAFileGiveOneEntryAndOnlyTheFileIsWritten) {
    MakeZip("pack.zip", {{"docs/", ""}, {"docs/a.txt", "hello"}});
    EXPECT_EQ(Run_Unzip("pack.zip", "out"), 1) << "the folder entry writes nothing and is not counted";
    EXPECT_EQ(ReadText(save_ + "out/docs/a.txt"), "hello");
    EXPECT_STREQ(log_.Text(), "") << log_.Text();
}

TEST_F(Unzip, NamesThatCouldLeaveTheDestinationAreRefusedAndNothingLandsOutside) {
    MakeZip("evil.zip", {{"../up.txt", "x"}, {"/abs.txt", "x"}, {"a\\..\\..\\b.txt", "x"}, {"C:c.txt", "x"},
                         {"deep/../../d.txt", "x"}, {"fine.txt", "ok"}});
    EXPECT_EQ(Run_Unzip("evil.zip", "out"), 1) << "only the file that was written counts";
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

// The names of everything below the folder, hidden files included ("" when it does not exist).
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it); it.increment(error))
        names.push_back(it->path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Bytes that compress well but are not one repeated byte.
std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i / 1000 + i % 7) % 26);
    return text;
}

TEST_F(Unzip, AnArchiveThatWouldInflatePastTheLimitIsRefusedWhole) {
    const uint64_t saved = CStream_GetInflateLimit();
    const std::string big = Pattern(3u << 20);
    MakeZip("bomb.zip", {{"a.txt", "small"}, {"sub/big.bin", big}});
    ASSERT_LT(fs::file_size(save_ + "bomb.zip"), 200000u) << "a small archive";
    const uint64_t total = big.size() + 5;

    CStream_SetInflateLimit(total - 1);
    const int refused = Run_Unzip("bomb.zip", "out");
    CStream_SetInflateLimit(saved);
    EXPECT_EQ(refused, 0);
    EXPECT_NE(std::string(log_.Text()).find("UNZIP: bomb.zip inflates past " + std::to_string(total - 1) +
                                            " bytes; nothing unpacked\n"),
              std::string::npos)
        << log_.Text();
    EXPECT_FALSE(fs::exists(save_ + "out")) << "nothing written, not even the first entry";

    // At the limit the archive unpacks, its large entry written whole as it inflates.
    CStream_SetInflateLimit(total);
    const int unpacked = Run_Unzip("bomb.zip", "out");
    CStream_SetInflateLimit(saved);
    EXPECT_EQ(unpacked, 2);
    EXPECT_EQ(ReadText(save_ + "out/a.txt"), "small");
    EXPECT_TRUE(ReadText(save_ + "out/sub/big.bin") == big);
    EXPECT_EQ(Listing(save_ + "out"), (std::vector<std::string>{"a.txt", "sub", "sub/big.bin"}));
}

TEST_F(Unzip, AnEntryThatFailsPartWayLeavesNoPartOfItAndTheOldFileWhole) {
    // A stored entry longer than many write chunks whose last bytes are damaged: its check fails only
    // once most of it has been read.
    std::string data = Pattern(200000);
    data.replace(data.size() - 16, 16, "0123456789ABCDEF");
    {
        int error = 0;
        zip_t* z = zip_open((save_ + "damaged.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(z, nullptr);
        const zip_int64_t one = zip_file_add(z, "one.txt", zip_source_buffer(z, "first", 5, 0), 0);
        const zip_int64_t two = zip_file_add(z, "data.bin", zip_source_buffer(z, data.data(), data.size(), 0), 0);
        ASSERT_GE(one, 0);
        ASSERT_GE(two, 0);
        ASSERT_EQ(zip_set_file_compression(z, static_cast<zip_uint64_t>(two), ZIP_CM_STORE, 0), 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    std::string bytes = ReadText(save_ + "damaged.zip");
    const size_t at = bytes.find("0123456789ABCDEF");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    std::ofstream(save_ + "damaged.zip", std::ios::binary | std::ios::trunc) << bytes;
    fs::create_directories(save_ + "out");
    std::ofstream(save_ + "out/data.bin") << "old data";

    EXPECT_EQ(Run_Unzip("damaged.zip", "out"), 1);
    EXPECT_EQ(ReadText(save_ + "out/one.txt"), "first");
    EXPECT_EQ(ReadText(save_ + "out/data.bin"), "old data");
    EXPECT_EQ(Listing(save_ + "out"), (std::vector<std::string>{"data.bin", "one.txt"})) << "no temporary file left";
    EXPECT_NE(std::string(log_.Text()).find("UNZIP: skipped entry data.bin that could not be read whole\n"),
              std::string::npos)
        << log_.Text();
}

TEST_F(Unzip, AnArchiveThatIsALinkOutOfTheSaveAreaIsNotRead) {
    const std::string outside = (root_ / "outside.zip").string();
    MakeZip("real.zip", {{"leak.txt", "outside"}});
    fs::rename(save_ + "real.zip", outside);
    fs::create_symlink(outside, save_ + "pack.zip");
    fs::create_symlink(outside, root_ / "game/shipped.zip");
    EXPECT_EQ(Run_Unzip("pack.zip", "out"), 0);
    EXPECT_EQ(Run_Unzip("shipped.zip", "out"), 0);
    EXPECT_FALSE(fs::exists(save_ + "out"));
}

// A destination that is a link leading out of the save area cannot be written through: the write
// fails, and the answer says so instead of counting the entry as unpacked.
TEST_F(Unzip, ADestinationThatIsALinkOutOfTheSaveAreaAnswersTheFailure) {
    fs::create_directories(root_ / "elsewhere");
    fs::create_symlink(root_ / "elsewhere", save_ + "out");
    MakeZip("pack.zip", {{"a.txt", "hello"}});
    EXPECT_EQ(Run_Unzip("pack.zip", "out"), 0);
    EXPECT_FALSE(fs::exists(root_ / "elsewhere/a.txt"));
    EXPECT_NE(std::string(log_.Text()).find("UNZIP: Failed to write compressed file entry :o"), std::string::npos)
        << log_.Text();
}

// Entries without data (folders, empty files) write nothing, so they never count: the answer is the
// number of files written, into a good destination or through a link that refuses every write.
TEST_F(Unzip, EntriesWithoutDataAreNotCountedAsWritten) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> entries;
        int intoFolder, throughLink;
    } cases[] = {
        {"a folder and its file", {{"d/", ""}, {"d/a.txt", "x"}}, 1, 0},
        {"three folders and a file", {{"a/", ""}, {"a/b/", ""}, {"a/b/c/", ""}, {"a/b/c/f.txt", "x"}}, 1, 0},
        {"an empty file", {{"empty.txt", ""}}, 0, 0},
        {"folders only", {{"a/", ""}, {"b/", ""}}, 0, 0},
        {"two files and an empty one", {{"one.txt", "1"}, {"none.txt", ""}, {"two.txt", "2"}}, 2, 0},
    };
    fs::create_directories(root_ / "elsewhere");
    fs::create_symlink(root_ / "elsewhere", save_ + "link");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MakeZip("pack.zip", c.entries);
        fs::remove_all(save_ + "out");
        EXPECT_EQ(Run_Unzip("pack.zip", "out"), c.intoFolder);
        EXPECT_EQ(Run_Unzip("pack.zip", "link"), c.throughLink);
        EXPECT_EQ(Listing(root_ / "elsewhere"), std::vector<std::string>{}) << "nothing written through the link";
    }
}

}  // namespace

}  // namespace ZK_UNITY_ID
