/*
 * Checks that file operations given a root folder descriptor stay beneath that root. Each test
 * runs twice: once with the kernel's beneath-resolution and once with the forced folder walk.
 * SetUp builds a tree holding a file inside, a relative link that stays inside, an absolute link
 * to a file outside and a relative link to the outside folder, then opens the root. TearDown
 * closes the root and puts back the default resolution and writer. Reads, writes, renames,
 * deletions and piecewise replacements are each tried through those links, through .. and with odd
 * paths, and the outside file must keep its text.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "Host/Files/HostFiles.h"
#include "TempFolder.h"

namespace {
// Both forms: the kernel's beneath-resolution and the folder walk.
class HostFilesTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The mode is chosen before the root is opened, so everything the test does goes through
        // it.
        HostFiles_ForceWalk(GetParam());
        mkdir((tmp / "root").c_str(), 0777);
        mkdir((tmp / "root/dir").c_str(), 0777);
        mkdir((tmp / "outside").c_str(), 0777);
        TempFolder::Write(tmp / "outside/secret", "secret");
        TempFolder::Write(tmp / "root/dir/file", "inside");
        ASSERT_EQ(symlink("file", (tmp / "root/dir/near").c_str()), 0);
        ASSERT_EQ(symlink((tmp / "outside/secret").c_str(), (tmp / "root/far").c_str()), 0);
        ASSERT_EQ(symlink("../outside", (tmp / "root/out").c_str()), 0);
        root = HostFiles_OpenRoot((tmp / "root").c_str());
        ASSERT_GE(root, 0);
    }
    void TearDown() override {
        HostFiles_Close(root);
        HostFiles_ForceWalk(false);
        // A writer left set by one test would otherwise fail every write in later tests.
        HostFiles_SetWriter(nullptr);
    }
    std::string ReadAt(const char* rel, bool follow) {
        const int fd = HostFiles_OpenBeneath(root, rel, O_RDONLY, 0, follow);
        // Any failed open reads as "(refused)", whatever the cause.
        if (fd < 0) return "(refused)";
        size_t n = 0;
        // Reads at most 1 MiB using malloc, so the buffer is given back with std::free. A null
        // result shows as "(unreadable)", apart from a refusal.
        uint8_t* data = HostFiles_ReadAll(fd, 1 << 20, &n, std::malloc, std::free);
        close(fd);
        std::string s = data ? std::string(reinterpret_cast<char*>(data), n) : "(unreadable)";
        std::free(data);
        return s;
    }
    TempFolder tmp;
    int root = -1;
};

TEST_P(HostFilesTest, OpensOnlyBeneathItsRoot) {
    struct Case {
        const char* rel;
        bool follow;
        const char* text;
    } cases[] = {
        {"dir/file", false, "inside"},
        {"dir/near", true, "inside"},        // a link that stays inside
        {"dir/near", false, "(refused)"},    // no links at all
        {"far", true, "(refused)"},          // a link leading out
        {"out/secret", true, "(refused)"},
        {"../outside/secret", true, "(refused)"},
        {"dir/../file", true, "(refused)"},
        {"/etc/hostname", true, "(refused)"},
        {"", true, "(refused)"},
        {"dir//file", true, "(refused)"},
    };
    // "dir/../file" would land inside yet is refused: a .. part is refused outright, as are an
    // empty path and the empty part in "dir//file".
    for (const Case& c : cases) EXPECT_EQ(ReadAt(c.rel, c.follow), c.text) << c.rel << " follow " << c.follow;
}

TEST_P(HostFilesTest, CreatesFoldersAndReplacesFilesNeverThroughALink) {
    // Creates all three levels at once; the second replace below shows that an existing file is
    // replaced rather than refused.
    EXPECT_TRUE(HostFiles_CreateFolders(root, "a/b/c"));
    EXPECT_TRUE(HostFiles_ReplaceFile(root, "a/b/c/f", "one", 3));
    EXPECT_EQ(TempFolder::Read(tmp / "root/a/b/c/f"), "one");
    EXPECT_TRUE(HostFiles_ReplaceFile(root, "a/b/c/f", "two!", 4));
    EXPECT_EQ(TempFolder::Read(tmp / "root/a/b/c/f"), "two!");

    // out is a link to the outside folder, so neither a folder nor a file may be made through it.
    EXPECT_FALSE(HostFiles_CreateFolders(root, "out/made"));
    EXPECT_FALSE(TempFolder::Exists(tmp / "outside/made"));
    EXPECT_FALSE(HostFiles_ReplaceFile(root, "out/new", "x", 1));
    EXPECT_FALSE(TempFolder::Exists(tmp / "outside/new"));
    // A link at the file's place is replaced itself; its target keeps its bytes.
    EXPECT_TRUE(HostFiles_ReplaceFile(root, "far", "mine", 4));
    EXPECT_EQ(TempFolder::Read(tmp / "outside/secret"), "secret");
    EXPECT_EQ(TempFolder::Read(tmp / "root/far"), "mine");
    EXPECT_FALSE(HostFiles_ReplaceFile(root, "../escape", "x", 1));
    EXPECT_FALSE(TempFolder::Exists(tmp / "escape"));
}

TEST_P(HostFilesTest, AFailedWriteLeavesTheOldFile) {
    ASSERT_TRUE(HostFiles_ReplaceFile(root, "dir/keep", "old contents", 12));
    // Every write fails as a full disk would, and the old file must survive.
    HostFiles_SetWriter([](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    EXPECT_FALSE(HostFiles_ReplaceFile(root, "dir/keep", "new", 3));
    // This writer does write up to two bytes but reports 0, meaning no progress, so ReplaceFile
    // has to give up rather than loop.
    HostFiles_SetWriter([](int fd, const void* p, size_t n) -> ssize_t { return write(fd, p, n > 2 ? 2 : n) > 0 ? 0 : -1; });
    EXPECT_FALSE(HostFiles_ReplaceFile(root, "dir/keep", "new", 3)) << "a writer that stops making progress";
    HostFiles_SetWriter(nullptr);
    EXPECT_EQ(TempFolder::Read(tmp / "root/dir/keep"), "old contents");
    // The dot-named temporary is checked here by name because the count below skips every name
    // that begins with a dot.
    EXPECT_FALSE(TempFolder::Exists(tmp / "root/dir/.keep.tmp"));
    int entries = 0;
    if (DIR* d = opendir((tmp / "root/dir").c_str())) {
        while (dirent* e = readdir(d)) entries += e->d_name[0] != '.';
        closedir(d);
    }
    EXPECT_EQ(entries, 3) << "file, near, keep: no temporary file left";
}

TEST_P(HostFilesTest, UnlinkAndDeleteTreeNeverFollowLinks) {
    // Removes the link far itself; the file it names keeps its text.
    EXPECT_TRUE(HostFiles_Unlink(root, "far"));
    EXPECT_EQ(TempFolder::Read(tmp / "outside/secret"), "secret");
    EXPECT_FALSE(HostFiles_Unlink(root, "out/secret"));
    EXPECT_TRUE(TempFolder::Exists(tmp / "outside/secret"));

    ASSERT_TRUE(HostFiles_CreateFolders(root, "tree/sub"));
    TempFolder::Write(tmp / "root/tree/sub/ro", "r");
    // A read-only file inside the tree must not stop the deletion.
    chmod((tmp / "root/tree/sub/ro").c_str(), 0444);
    // An absolute link inside the tree points at the outside folder; deleting the tree removes the
    // link and none of what it points to.
    ASSERT_EQ(symlink((tmp / "outside").c_str(), (tmp / "root/tree/link").c_str()), 0);
    EXPECT_TRUE(HostFiles_DeleteTree(root, "tree"));
    EXPECT_FALSE(TempFolder::Exists(tmp / "root/tree"));
    EXPECT_EQ(TempFolder::Read(tmp / "outside/secret"), "secret");
    // A path of several parts: the folders above the entry are never links.
    EXPECT_FALSE(HostFiles_DeleteTree(root, "out/secret"));
    EXPECT_TRUE(TempFolder::Exists(tmp / "outside/secret"));
    ASSERT_TRUE(HostFiles_CreateFolders(root, "dir/a/b"));
    EXPECT_TRUE(HostFiles_DeleteTree(root, "dir/a"));
    EXPECT_FALSE(TempFolder::Exists(tmp / "root/dir/a"));
    // out is the relative link to ../outside, and only the link goes.
    EXPECT_TRUE(HostFiles_DeleteTree(root, "out")) << "a link to a folder goes itself";
    EXPECT_TRUE(TempFolder::Exists(tmp / "outside/secret"));
    EXPECT_FALSE(HostFiles_DeleteTree(root, ".."));
    EXPECT_FALSE(HostFiles_DeleteTree(root, "missing"));
}

TEST_P(HostFilesTest, RenamesNeverThroughALink) {
    struct Case {
        const char *from, *to;
        bool renamed;
    } cases[] = {
        {"dir/file", "out/secret", false},   // would replace the outside file
        {"out/secret", "taken", false},      // would move it in
        {"dir/file", "out/new", false},
        {"../outside/secret", "taken", false},
        {"far", "dir/far2", true},            // the link itself moves
        {"dir/file", "dir/near", true},       // and is replaced itself
    };
    // The cases run in order against one tree. dir/file stays put through the refused cases and is
    // moved only by the last one, after far has become dir/far2.
    for (const Case& c : cases) EXPECT_EQ(HostFiles_Rename(root, c.from, root, c.to), c.renamed) << c.from << " -> " << c.to;
    EXPECT_EQ(TempFolder::Read(tmp / "outside/secret"), "secret");
    EXPECT_FALSE(TempFolder::Exists(tmp / "outside/new"));
    EXPECT_FALSE(TempFolder::Exists(tmp / "root/taken"));
    struct stat st;
    ASSERT_EQ(lstat((tmp / "root/dir/far2").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat((tmp / "root/dir/near").c_str(), &st), 0);
    // near was a link and is now the regular file that was dir/file.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(TempFolder::Read(tmp / "root/dir/near"), "inside");
}

TEST_P(HostFilesTest, AReplacementWrittenPieceByPieceCommitsOrLeavesNothing) {
    HostFilesReplacement r;
    // Beginning a replacement through the out link fails and creates nothing.
    EXPECT_FALSE(HostFiles_BeginReplace(root, "out/new", &r));
    EXPECT_FALSE(TempFolder::Exists(tmp / "outside/new"));
    ASSERT_TRUE(HostFiles_BeginReplace(root, "dir/file", &r));
    EXPECT_TRUE(HostFiles_WriteAll(r.fd, "half", 4));
    // Abandoning after a partial write leaves the old text.
    HostFiles_AbandonReplace(&r);
    EXPECT_EQ(TempFolder::Read(tmp / "root/dir/file"), "inside");
    ASSERT_TRUE(HostFiles_BeginReplace(root, "dir/file", &r));
    EXPECT_TRUE(HostFiles_WriteAll(r.fd, "new ", 4));
    EXPECT_TRUE(HostFiles_WriteAll(r.fd, "text", 4));
    // Both pieces are committed together, so the file holds both writes.
    EXPECT_TRUE(HostFiles_CommitReplace(&r, false));
    EXPECT_EQ(TempFolder::Read(tmp / "root/dir/file"), "new text");
    int entries = 0;
    if (DIR* d = opendir((tmp / "root/dir").c_str())) {
        while (dirent* e = readdir(d)) entries += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
        closedir(d);
    }
    EXPECT_EQ(entries, 2) << "file and near: no temporary file left";
}

// false runs with beneath-resolution and true with the forced walk, as the names say.
INSTANTIATE_TEST_SUITE_P(Resolution, HostFilesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FolderWalk" : "Beneath"; });
}  // namespace
