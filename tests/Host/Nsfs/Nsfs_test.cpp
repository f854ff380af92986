// The game's file library loaded on its own, with this program answering its two folder queries.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "ProgramFolder.h"

namespace {
// The two folder paths handed to the library through the two extern "C" functions below; SetUp
// refills them for every test, each with a trailing slash, so tests can build paths by plain
// concatenation such as g_save + "Level/one.json".
std::string g_save, g_game;
}  // namespace

// Answers the library's save-folder query with the path SetUp stored. extern "C" keeps the name
// unmangled, so it matches the plain symbol name. The returned pointer stays valid until g_save is
// next assigned.
extern "C" const char* zk_runner_save_folder() { return g_save.c_str(); }
extern "C" const char* zk_runner_game_folder() { return g_game.c_str(); }

namespace {

using OpenFn = double (*)(const char*, double);
using WriteFn = double (*)(double, const char*);
using ReadFn = const char* (*)(double);
using CloseFn = double (*)(double);
using ExistsFn = double (*)(const char*);
using FindFirstFn = const char* (*)(const char*);
using FindNextFn = const char* (*)();

// Fixture for each test: fresh save and game subfolders under a temporary folder, a newly loaded
// library, and its eight entry points. Handles, counts and results pass as doubles, with -1 as the
// failure answer the tests check for.
class Nsfs : public ::testing::Test {
protected:
    // The folders and globals are set before dlopen, so the paths are already in place before any
    // library call.
    void SetUp() override {
        mkdir((tmp / "save").c_str(), 0777);
        mkdir((tmp / "game").c_str(), 0777);
        g_save = tmp / "save/";
        g_game = tmp / "game/";
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here with
        // dlerror's message rather than at a later call; RTLD_LOCAL keeps the library's symbols
        // out of the global scope.
        lib = dlopen(FromProgramFolder(ZK_NSFS_LIBRARY).c_str(), RTLD_NOW | RTLD_LOCAL);
        // A fatal failure in SetUp skips the test body. TearDown still runs and skips dlclose
        // because lib is then null.
        ASSERT_NE(lib, nullptr) << dlerror();
        openWrite = Sym<OpenFn>("file_text_open_write_ns");
        writeLine = Sym<WriteFn>("file_text_write_line_ns");
        openRead = Sym<OpenFn>("file_text_open_read_ns");
        readLine = Sym<ReadFn>("file_text_read_line_ns");
        close = Sym<CloseFn>("file_text_close_ns");
        exists = Sym<ExistsFn>("file_exists_ns");
        findFirst = Sym<FindFirstFn>("file_find_first_ns");
        findNext = Sym<FindNextFn>("file_find_next_ns");
    }
    void TearDown() override {
        if (lib) dlclose(lib);
    }
    // Looks a name up and casts the void pointer to the function type. A missing symbol records a
    // non-fatal failure naming it and yields a null pointer.
    template <typename F>
    F Sym(const char* name) {
        void* p = dlsym(lib, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F>(p);
    }
    // Counts a write as good only when the open gave a non-negative handle and close answered 0.
    // The writeLine results are not checked, so a failure that only surfaces at close is still
    // caught.
    bool Write(const char* name, std::initializer_list<std::string> lines) {
        double f = openWrite(name, -1);
        if (f < 0) return false;
        for (const std::string& l : lines) writeLine(f, l.c_str());
        return close(f) == 0;
    }
    // Returns only the first line. The handle is not checked: for a name that fails to open,
    // readLine receives -1, which the forged-handle test shows answers "".
    std::string ReadFirst(const char* name) {
        double f = openRead(name, -1);
        std::string line = readLine(f);
        close(f);
        return line;
    }

    TempFolder tmp;
    void* lib = nullptr;
    OpenFn openWrite, openRead;
    WriteFn writeLine;
    ReadFn readLine;
    CloseFn close;
    ExistsFn exists;
    FindFirstFn findFirst;
    FindNextFn findNext;
};

TEST_F(Nsfs, WritesGoToTheSaveAreaAndReadsLineByLine) {
    // The backslash name lands at Level/one.json in the save area. The library therefore treats
    // either slash as a separator and creates the missing Level folder; the empty middle line is
    // kept as a line of its own.
    ASSERT_TRUE(Write("Level\\one.json", {"first", "", "third line"}));
    // Write-line and close answer 0 on success.
    double w = openWrite("two.txt", -1);
    EXPECT_EQ(writeLine(w, "x"), 0);
    EXPECT_EQ(close(w), 0);
    // Every written line gets a "\n", the last one included, so the three lines become
    // "first\n\nthird line\n".
    EXPECT_EQ(TempFolder::Read(g_save + "Level/one.json"), "first\n\nthird line\n");
    EXPECT_EQ(exists("Level/one.json"), 1);
    EXPECT_EQ(exists("Level/two.json"), 0);
    double f = openRead("Level/one.json", -1);
    ASSERT_GE(f, 0);
    EXPECT_STREQ(readLine(f), "first");
    EXPECT_STREQ(readLine(f), "");
    EXPECT_STREQ(readLine(f), "third line");
    // Past the last line readLine answers "", the same as for the empty second line, so the text
    // alone cannot tell end of file from an empty line.
    EXPECT_STREQ(readLine(f), "") << "at the end";
    EXPECT_EQ(close(f), 0);
    // Nothing was written outside the save area.
    struct stat st;
    // Writing created no Level folder in the game folder.
    EXPECT_NE(stat((g_game + "Level").c_str(), &st), 0);
}

TEST_F(Nsfs, CrLfLinesAndLongLines) {
    // The file exists only in the game folder, so the open must fall back to it. Its last line has
    // no line end at all.
    TempFolder::Write(g_game + "crlf.txt", "a\r\nb\r\n\r\nlast");
    double f = openRead("crlf.txt", 0);
    // Each "\r\n" is removed whole, the blank CRLF line reads as "", and the unterminated final
    // line is still returned.
    EXPECT_STREQ(readLine(f), "a");
    EXPECT_STREQ(readLine(f), "b");
    EXPECT_STREQ(readLine(f), "");
    EXPECT_STREQ(readLine(f), "last");
    close(f);
    // 50 << 20 is 52,428,800 bytes in a single line. The lone 'y' at offset 12345 means equality
    // needs every byte in its place, not just the right length and fill.
    std::string big(50u << 20, 'x');
    big[12345] = 'y';
    ASSERT_TRUE(Write("big.txt", {big}));
    EXPECT_EQ(ReadFirst("big.txt"), big);
}

TEST_F(Nsfs, TheSaveAreaShadowsTheGameFolderAndFindMergesBoth) {
    mkdir((g_game + "Level").c_str(), 0777);
    TempFolder::Write(g_game + "Level/a.json", "game a\n");
    TempFolder::Write(g_game + "Level/c.json", "game c\n");
    TempFolder::Write(g_game + "Level/notes.txt", "x\n");
    mkdir((g_game + "Level/d.json").c_str(), 0777);   // a folder: not listed
    // a.json exists in both folders; the save copy must win. c.json exists only in the game folder
    // and must still read.
    ASSERT_TRUE(Write("Level/a.json", {"save a"}));
    // A doubled extension still ends in ".json", so the *.json pattern must match it by the end of
    // the name.
    ASSERT_TRUE(Write("Level/b.json.json", {"save b"}));
    EXPECT_EQ(ReadFirst("Level/a.json"), "save a");
    EXPECT_EQ(ReadFirst("Level/c.json"), "game c");
    std::vector<std::string> found;
    // findFirst starts the search and findNext continues it; "" ends it. The result merges both
    // folders, lists a.json once though it is in both, and leaves out notes.txt and the d.json
    // folder.
    for (std::string n = findFirst("Level/*.json"); !n.empty(); n = findNext()) found.push_back(n);
    EXPECT_EQ(found, (std::vector<std::string>{"a.json", "b.json.json", "c.json"}));
    // Once the search has ended, further findNext calls keep answering "".
    EXPECT_STREQ(findNext(), "");
    // A folder missing from both areas gives "" at once rather than an error value.
    EXPECT_STREQ(findFirst("Nowhere/*.json"), "");
}

TEST_F(Nsfs, ForgedHandlesAndNamesDoNothing) {
    TempFolder::Write(tmp / "outside.txt", "secret\n");
    // Each name reaches out of the save and game folders by parent steps (with either slash) or by
    // an absolute path, or is empty.
    const char* names[] = {"../outside.txt", "/etc/passwd", "Level/../../outside.txt", "..\\outside.txt", ""};
    for (const char* n : names) {
        EXPECT_EQ(openRead(n, -1), -1) << n;
        EXPECT_EQ(openWrite(n, -1), -1) << n;
        EXPECT_EQ(exists(n), 0) << n;
        EXPECT_STREQ(findFirst((std::string(n) + "/*").c_str()), "") << n;
    }
    // The outside file is unchanged, so no refused open truncated or created anything there.
    EXPECT_EQ(TempFolder::Read(tmp / "outside.txt"), "secret\n");
    // No file is open yet in this test, so none of these values names an open handle. NaN,
    // infinity, a huge value and a fraction must be refused like small integers.
    for (double h : {-1.0, 0.0, 1.0, 7.0, 1e300, double(NAN), double(INFINITY), 2.5}) {
        EXPECT_EQ(writeLine(h, "x"), -1) << h;
        EXPECT_STREQ(readLine(h), "") << h;
        EXPECT_EQ(close(h), -1) << h;
    }
    // A read handle does not write and a closed handle is gone.
    ASSERT_TRUE(Write("r.txt", {"r"}));
    double f = openRead("r.txt", -1);
    // A handle opened for reading refuses writes with -1.
    EXPECT_EQ(writeLine(f, "more"), -1);
    EXPECT_EQ(close(f), 0);
    // The first close frees the handle, so a second close of the same value answers -1.
    EXPECT_EQ(close(f), -1);
    EXPECT_EQ(TempFolder::Read(g_save + "r.txt"), "r\n");
}

TEST_F(Nsfs, LinksInTheSaveAreaLeadNothingOutOfIt) {
    // A link to a folder outside the save area and a save file that is a link to a file outside.
    const std::string outside = tmp / "outside";
    mkdir(outside.c_str(), 0777);
    TempFolder::Write(outside + "/secret.txt", "secret\n");
    TempFolder::Write(outside + "/single.txt", "outside single\n");
    // The save area gets a link to a whole folder outside it and a file link to a file outside it.
    ASSERT_EQ(symlink(outside.c_str(), (g_save + "link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/single.txt").c_str(), (g_save + "single.txt").c_str()), 0);
    auto outsideNames = [&] {
        std::vector<std::string> names;
        if (DIR* d = opendir(outside.c_str())) {
            while (dirent* e = readdir(d)) names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = outsideNames();

    for (const char* name : {"link/level.json", "link/deep/er/level.json", "single.txt", "link"})
        EXPECT_EQ(openWrite(name, -1), -1) << name;
    for (const char* name : {"link/secret.txt", "single.txt", "link"}) {
        EXPECT_EQ(openRead(name, -1), -1) << name;
        EXPECT_EQ(exists(name), 0) << name;
    }
    EXPECT_STREQ(findFirst("link/*"), "");
    EXPECT_STREQ(findFirst("*.txt"), "") << "a link leading out is no file of the save area";

    // The outside folder lists the same names as before, so no refused write left a new or
    // temporary file there.
    EXPECT_EQ(outsideNames(), before);
    EXPECT_EQ(TempFolder::Read(outside + "/secret.txt"), "secret\n");
    EXPECT_EQ(TempFolder::Read(outside + "/single.txt"), "outside single\n");
    // A link that stays inside still reads.
    ASSERT_TRUE(Write("mine.txt", {"mine"}));
    // near.txt is a relative link to a file inside the save area, and reading through it works.
    // Links are therefore refused only when they lead outside.
    ASSERT_EQ(symlink("mine.txt", (g_save + "near.txt").c_str()), 0);
    EXPECT_EQ(ReadFirst("near.txt"), "mine");
}

TEST_F(Nsfs, AFailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(Write("level.json", {"old level"}));
    // The file-size limit makes every write past 64 bytes fail, as a full disk would.
    struct rlimit saved;
    // RLIMIT_FSIZE applies to the whole process, so the saved limit is restored after the close
    // and later tests are not affected.
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default, exceeding the file-size limit kills the process with SIGXFSZ. Ignored, the write
    // instead fails with an error the library can see.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    double f = openWrite("level.json", -1);
    ASSERT_GE(f, 0);
    // The result is not checked; the test only needs the failure to show by close at the latest.
    writeLine(f, std::string(100000, 'n').c_str());
    double closed = close(f);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(closed, -1);
    // The old content survives, so opening for write did not truncate level.json. The new data
    // went elsewhere and never replaced it.
    EXPECT_EQ(TempFolder::Read(g_save + "level.json"), "old level\n");
    // No half-written file is left beside it.
    std::vector<std::string> found;
    // Searching the save folder after the failed close finds only level.json.
    for (std::string n = findFirst("*"); !n.empty(); n = findNext()) found.push_back(n);
    EXPECT_EQ(found, std::vector<std::string>{"level.json"});
}

// A text editor's byte-order mark before the first line is no part of it; later lines keep their bytes.
TEST_F(Nsfs, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
    // Both lines start with the mark, so the second line shows whether it is removed anywhere
    // other than at the very start of the file.
    TempFolder::Write(g_save + "marked.json", "\xEF\xBB\xBF{\"MAIN\":1}\n\xEF\xBB\xBFsecond\n");
    // Only the first two bytes of the mark, with no line end.
    TempFolder::Write(g_save + "short.txt", "\xEF\xBB");
    double f = openRead("marked.json", -1);
    ASSERT_GE(f, 0);
    EXPECT_STREQ(readLine(f), "{\"MAIN\":1}");
    EXPECT_STREQ(readLine(f), "\xEF\xBB\xBFsecond");
    close(f);
    EXPECT_EQ(ReadFirst("short.txt"), "\xEF\xBB") << "a partial mark is text";
}

// The hidden new file of a save that died before its rename is removed at the folder's first search
// once it is stale; a fresh one (a save in progress elsewhere), other hidden files and the game
// folder are left alone.
TEST_F(Nsfs, StaleNewFilesOfDeadSavesAreRemovedAtTheFirstSearch) {
    mkdir((g_save + "Level").c_str(), 0777);
    mkdir((g_game + "Level").c_str(), 0777);
    ASSERT_TRUE(Write("Level/a.json", {"{}"}));
    // Both names have the form dot, name, dot, eight lowercase hex digits, ".tmp". Only old1 is
    // aged below; fresh keeps the time of its write.
    const std::string old1 = g_save + "Level/.a.json.0123abcd.tmp", fresh = g_save + "Level/.b.json.89abcdef.tmp";
    // Each of these misses the form in one way: no name-and-digits part, uppercase digits, seven
    // digits, or a place in the game folder.
    const std::string others[] = {g_save + "Level/.notes.tmp", g_save + "Level/.c.json.0123ABCD.tmp",
                                  g_save + "Level/.c.json.0123abc.tmp", g_game + "Level/.d.json.0123abcd.tmp"};
    for (const std::string& p : {old1, fresh}) TempFolder::Write(p, "half");
    for (const std::string& p : others) TempFolder::Write(p, "keep");
    mkdir((g_save + "Level/.e.json.0123abcd.tmp").c_str(), 0777);   // a folder of that form is not ours
    // Access and modification times both set to 120 seconds ago. That is old enough to count as
    // stale, while a file written moments ago is not.
    const struct timespec twoMinutesAgo[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    for (const std::string& p : {old1, others[0], others[1], others[2], others[3], g_save + "Level/.e.json.0123abcd.tmp"})
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), twoMinutesAgo, 0), 0) << p;

    // The search itself does the clean-up. The hidden files do not show up as matches: a.json
    // comes first.
    EXPECT_STREQ(findFirst("Level/*.json"), "a.json");
    EXPECT_FALSE(TempFolder::Exists(old1));
    EXPECT_TRUE(TempFolder::Exists(fresh));
    for (const std::string& p : others) EXPECT_TRUE(TempFolder::Exists(p)) << p;
    EXPECT_TRUE(TempFolder::Exists(g_save + "Level/.e.json.0123abcd.tmp"));
    // The real file beside the removed one still reads.
    EXPECT_EQ(ReadFirst("Level/a.json"), "{}");
}

}  // namespace
