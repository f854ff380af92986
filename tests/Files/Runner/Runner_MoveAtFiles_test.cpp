#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runner/Runner_MoveAtFiles.h"

namespace ZK_UNITY_ID {

namespace fs = std::filesystem;

namespace {
class MoveAtFiles : public testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the test, so no two tests share leftovers, and any leftover
        // from an earlier run is removed first.
        dir_ = fs::path(testing::TempDir()) /
               ("zk_at_files_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "work");
        outside_ = dir_ / "outside";
        fs::create_directories(outside_);
        old_ = fs::current_path();
        // Runner_MoveAtFiles takes no folder, so "work" is made the current folder; TearDown must
        // restore the old one before deleting, or the process would sit in a removed folder.
        fs::current_path(dir_ / "work");
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Each test file holds its own name as text, so reading the target shows which source landed
    // there.
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_, outside_, old_;
};
}  // namespace

TEST_F(MoveAtFiles, EachNameIsMovedToThePathItSpellsOrRefused) {
    struct Case {
        const char* name;
        const char* movedTo;  // null: the file stays where it is
    };
    const Case cases[] = {
        {"a@b@c.txt", "a/b/c.txt"},
        {"data@levels@one.lvl", "data/levels/one.lvl"},
        {"x@y.txt", "x/y.txt"},
        {"plain.txt", nullptr},
        {"@lead.txt", nullptr},
        {"double@@part.txt", nullptr},
        {"trail@", nullptr},
        {"up@..@escape.txt", nullptr},
        {"..@escape.txt", nullptr},
        {"dot@.@here.txt", nullptr},
        {"x@.", nullptr},
    };
    for (const Case& c : cases) Write(c.name, c.name);
    Runner_MoveAtFiles();
    for (const Case& c : cases) {
        if (c.movedTo) {
            EXPECT_FALSE(fs::exists(c.name)) << c.name;
            EXPECT_EQ(Read(c.movedTo), c.name) << c.name;
        } else {
            EXPECT_EQ(Read(c.name), c.name) << c.name << " stays";
        }
    }
    EXPECT_FALSE(fs::exists(dir_ / "escape.txt"));
    EXPECT_FALSE(fs::exists("escape.txt"));
}

TEST_F(MoveAtFiles, HiddenReadOnlyAndNonRegularEntriesStay) {
    Write(".hidden@a.txt", "h");
    Write("readonly@a.txt", "r");
    chmod("readonly@a.txt", 0444);
    fs::create_directory("folder@a");
    fs::create_symlink(outside_ / "target.txt", "link@a.txt");
    Write(outside_ / "target.txt", "t");
    Runner_MoveAtFiles();
    EXPECT_TRUE(fs::exists(".hidden@a.txt"));
    EXPECT_TRUE(fs::exists("readonly@a.txt"));
    EXPECT_TRUE(fs::is_directory("folder@a"));
    EXPECT_TRUE(fs::is_symlink("link@a.txt"));
    // Folders are made only for a move that happens, so a refused "@a" name leaves no "a".
    EXPECT_FALSE(fs::exists("a")) << "nothing was moved, so no folder was made";
    chmod("readonly@a.txt", 0644);
}

TEST_F(MoveAtFiles, AnExistingFileIsNeverReplaced) {
    fs::create_directory("a");
    Write("a/b.txt", "old");
    Write("a@b.txt", "new");
    // The target "a/b.txt" exists, so the call returns false and both files keep their text.
    EXPECT_FALSE(Runner_MoveAtFile("a@b.txt"));
    EXPECT_EQ(Read("a/b.txt"), "old");
    EXPECT_EQ(Read("a@b.txt"), "new");
}

TEST_F(MoveAtFiles, FoldersAreNeverEnteredThroughLinks) {
    // A link named like the first part leads outside the working folder: the move is refused.
    fs::create_directory_symlink(outside_, "out");
    Write("out@stolen.txt", "secret");
    // "out" is a link to a folder outside "work", so following it would place the file outside;
    // the call refuses and the source keeps its name.
    EXPECT_FALSE(Runner_MoveAtFile("out@stolen.txt"));
    EXPECT_FALSE(fs::exists(outside_ / "stolen.txt"));
    EXPECT_TRUE(fs::exists("out@stolen.txt"));

    // A file where a folder should be: refused too.
    Write("f", "file");
    Write("f@g.txt", "g");
    // "f" is a regular file, so "f/g.txt" cannot be made, and "f" keeps its content.
    EXPECT_FALSE(Runner_MoveAtFile("f@g.txt"));
    EXPECT_EQ(Read("f"), "file");
}

TEST_F(MoveAtFiles, NamesThatAreNotFilesOfTheWorkingFolderAreRefused) {
    Write("a@b.txt", "x");
    EXPECT_FALSE(Runner_MoveAtFile(nullptr));
    EXPECT_FALSE(Runner_MoveAtFile(""));
    EXPECT_FALSE(Runner_MoveAtFile("missing@b.txt"));
    EXPECT_FALSE(fs::exists("missing")) << "no folder for a file that is not there";
    // This names the same file through "..", but only a plain name in the current folder is
    // accepted.
    EXPECT_FALSE(Runner_MoveAtFile("../work/a@b.txt"));
    // A 3002-character name with a valid '@' split is still refused.
    EXPECT_FALSE(Runner_MoveAtFile(std::string(3000, 'n').append("@x").c_str()));
    // The same file under its plain name moves, so the refusals above came from the names and not
    // from the file.
    EXPECT_TRUE(Runner_MoveAtFile("a@b.txt"));
    EXPECT_TRUE(fs::exists("a/b.txt"));
}

}  // namespace ZK_UNITY_ID
