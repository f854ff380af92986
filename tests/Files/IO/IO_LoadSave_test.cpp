/*
 * Tests that names given to the load/save service resolve into the save area or the game's folder,
 * or are refused with one console line, and that whole files are written, read and deleted only in
 * those places. Each SaveArea test starts from a new temporary tree. SetUp points the game file
 * path at game/data.win, sets the save prefix to save/Game/ and swaps the main console for a
 * RecordingConsole. TearDown undoes each of these and releases the load/save lists. The static
 * helpers wrap the C-style calls so that a resolved path or file body comes back as a std::string,
 * with a refused path as "" and a missing file as "(none)".
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "Code/Code_Variable.h"
#include "Host/Files/HostFiles.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "Support/Support_Stream.h"
#include "TempFolder.h"

namespace ZK_UNITY_ID {

namespace {
// Stores each console message as one formatted string, so a test can compare the exact lines a
// single call printed.
class RecordingConsole : public tagIConsole {
public:
    void OutputV(const char* fmt, va_list ap) override {
        // vsnprintf cuts any message longer than 4095 characters; the lines checked here are far
        // shorter.
        char buf[4096];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        lines.push_back(buf);
    }
    std::vector<std::string> lines;
};

// A game in <tmp>/game (its data file game/data.win), the save area <tmp>/save/Game/, a parent
// save area <tmp>/parent/ and a folder outside all of them.
class SaveArea : public ::testing::Test {
protected:
    // Cached paths and built-in variables are released before the working directory is set from
    // g_GameFilePath, so each test starts from its own temporary game rather than from values left
    // by an earlier test.
    void SetUp() override {
        RunWide_Init();
        // The mkdir results are not checked; a missing folder would show up as a failed write or
        // read later.
        for (const char* d : {"game", "game/sub", "save", "parent", "outside"}) mkdir((tmp / d).c_str(), 0777);
        TempFolder::Write(tmp / "game/data.win", "FORM");
        TempFolder::Write(tmp / "game/shipped.txt", "shipped");
        TempFolder::Write(tmp / "outside/secret", "secret");
        Options_SetText(&g_GameFilePath, (tmp / "game/data.win").c_str());
        Runner_PathsReleasePass();
        Variable_BuiltIn_FreeAll();
        Variable_BuiltIn_SetWorkingDirectory(g_GameFilePath);
        // The trailing slash makes the prefix a folder; the expected paths below are built by
        // appending names directly to it.
        save = tmp / "save/Game/";
        Runner_SetSavePrePend(save.c_str());
        // main_csol is global, so the previous console is kept and TearDown puts it back.
        previous = main_csol;
        main_csol = &console;
    }
    void TearDown() override {
        main_csol = previous;
        // Tests add a parent folder and user paths to the load/save lists, so the lists are
        // released before the next test.
        LoadSave_Release();
        Runner_SetSavePrePend(nullptr);
        Options_SetText(&g_GameFilePath, nullptr);
        Runner_PathsReleasePass();
        Variable_BuiltIn_FreeAll();
        // A test may install a failing writer; passing null restores the normal write path, as the
        // failed-write test relies on.
        HostFiles_SetWriter(nullptr);
        RunWide_Release();
    }
    // Returns "" when the name is refused, which is how the cases below express a refusal.
    static std::string SavePath(const std::string& name) {
        char out[2048];
        LoadSave_ResolveSavePath(out, sizeof out, name.c_str());
        return out;
    }
    static std::string BundlePath(const std::string& name) {
        char out[2048];
        LoadSave_ResolveBundlePath(out, sizeof out, name.c_str());
        return out;
    }
    static std::string ReadSave(const char* name) {
        size_t n = 0;
        uint8_t* b = LoadSave_ReadSaveFile(name, &n);
        // A null buffer means the file is missing or refused and becomes "(none)", a text that no
        // test file contains.
        std::string s = b ? std::string(reinterpret_cast<char*>(b), n) : "(none)";
        MM_Free(b);
        return s;
    }
    static std::string ReadBundle(const char* name) {
        size_t n = 0;
        uint8_t* b = LoadSave_ReadBundleFile(name, &n);
        std::string s = b ? std::string(reinterpret_cast<char*>(b), n) : "(none)";
        MM_Free(b);
        return s;
    }
    TempFolder tmp;
    std::string save;
    RecordingConsole console;
    tagIConsole* previous = nullptr;
};

// full is the name after it has been made absolute and normalized, for example "../x" is reported
// as <tmp>/x.
std::string Refusal(const std::string& full) { return "Error! not allowing save with filename '" + full + "'."; }

// Each case gives a name, the expected path ("" when refused) and the one expected console line
// ("" when nothing is printed). Backslashes become slashes. A name under the game folder moves to
// the same relative place in the save area. A ".." that climbs out is refused even when it is
// reached through a subfolder.
TEST_F(SaveArea, SaveNamesResolveIntoTheSaveAreaOrAreRefused) {
    struct Case {
        std::string name, result, line;
    } cases[] = {
        {"Settings.dat", save + "Settings.dat", ""},
        {"sub\\deep\\x.ini", save + "sub/deep/x.ini", ""},
        {tmp / "game/sub/x", save + "sub/x", ""},
        {save + "in/place", save + "in/place", ""},
        {"../x", "", Refusal(tmp / "x")},
        {"/etc/x", "", Refusal("/etc/x")},
        {"a/../../x", "", Refusal(tmp / "x")},
        {"a\\..\\..\\x", "", Refusal(tmp / "x")},
        {tmp / "gamefile", "", Refusal(tmp / "gamefile")},   // shares a prefix, not a component
        {tmp / "parent/p", "", Refusal(tmp / "parent/p")},
    };
    // The console is cleared for each case, so each comparison sees only the lines that one
    // resolution printed.
    for (const Case& c : cases) {
        console.lines.clear();
        EXPECT_EQ(SavePath(c.name), c.result) << c.name;
        EXPECT_EQ(console.lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line}) << c.name;
    }
    // With both the prefix and the folder name cleared there is no save area left, so even a plain
    // name resolves to "".
    Runner_SetSavePrePend(nullptr);
    Runner_SetSaveFolderName(nullptr);
    EXPECT_EQ(SavePath("Settings.dat"), "") << "no save area: every save is refused";
}

// The parent folder is accepted silently. Paths picked in a save dialog keep their place when they
// lie outside the game folder. A picked path inside the game folder moves into the save area with
// a warning. A picked path in the parent folder keeps its place but prints a warning that names
// the save area.
TEST_F(SaveArea, ParentAndUserChosenPathsWithTheirWarnings) {
    LoadSave_SetParentSaveFolder((tmp / "parent/").c_str());
    console.lines.clear();
    EXPECT_EQ(SavePath(tmp / "parent/p"), tmp / "parent/p");
    EXPECT_TRUE(console.lines.empty());

    // The last argument marks a folder entry. A file entry must match exactly, case included,
    // while a folder entry accepts anything below it by whole path components.
    LoadSave_AddUserPath(LoadSave_SaveList(), (tmp / "outside/chosen.txt").c_str(), false);
    LoadSave_AddUserPath(LoadSave_SaveList(), (tmp / "game/picked.txt").c_str(), false);
    LoadSave_AddUserPath(LoadSave_SaveList(), (tmp / "parent/q").c_str(), false);
    LoadSave_AddUserPath(LoadSave_SaveList(), (tmp / "outside/dir/").c_str(), true);
    struct Case {
        std::string name, result, line;
    } cases[] = {
        {tmp / "outside/chosen.txt", tmp / "outside/chosen.txt", ""},
        {tmp / "outside/Chosen.txt", "", Refusal(tmp / "outside/Chosen.txt")},   // files match exactly
        {tmp / "game/picked.txt", save + "picked.txt", "Warning! Save location - redirected to: '" + save + "picked.txt'\n"},
        {tmp / "parent/q", tmp / "parent/q", "Warning! Save location - redirected to  parent app working dir: '" + save + "'\n"},
        {tmp / "outside/dir/f", tmp / "outside/dir/f", ""},
        {tmp / "outside/dir2/f", "", Refusal(tmp / "outside/dir2/f")},            // folders by whole components
    };
    for (const Case& c : cases) {
        console.lines.clear();
        EXPECT_EQ(SavePath(c.name), c.result) << c.name;
        EXPECT_EQ(console.lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line}) << c.name;
    }
    // Only folder entries count here: "outside/dir" matches the entry "outside/dir/", but the file
    // entry chosen.txt does not.
    EXPECT_TRUE(LoadSave_IsWhitelistedFolder(*LoadSave_SaveList(), (tmp / "outside/dir").c_str()));
    EXPECT_FALSE(LoadSave_IsWhitelistedFolder(*LoadSave_SaveList(), (tmp / "outside/chosen.txt").c_str()));
}

// Bundle names are read relative to the game folder. Neither the save area nor a climb out of the
// game folder is accepted unless the exact file was added to the open list.
TEST_F(SaveArea, BundleNamesResolveIntoTheGameFolder) {
    EXPECT_EQ(BundlePath("shipped.txt"), tmp / "game/shipped.txt");
    EXPECT_EQ(BundlePath("sub\\a"), tmp / "game/sub/a");
    EXPECT_EQ(BundlePath(save + "x"), "") << "the save area is not the game's folder";
    EXPECT_EQ(BundlePath("../outside/secret"), "");
    // The path goes to the open list, not the save list, and that is what lets the bundle lookup
    // accept it.
    LoadSave_AddUserPath(LoadSave_OpenList(), (tmp / "outside/secret").c_str(), false);
    EXPECT_EQ(BundlePath("../outside/secret"), tmp / "outside/secret") << "picked in an open dialog";
}

// Exists, write, read and delete in the save area, then CStream::LoadFile, which prefers a
// save-area copy over the game folder's file.
TEST_F(SaveArea, WholeFilesAreWrittenReadAndDeletedInTheirPlaces) {
    EXPECT_FALSE(LoadSave_SaveFileExists("sub/a.txt"));
    EXPECT_TRUE(LoadSave_WriteSaveFile("sub/a.txt", "hello", 5));
    EXPECT_EQ(TempFolder::Read(save + "sub/a.txt"), "hello");
    EXPECT_TRUE(LoadSave_SaveFileExists("sub/a.txt"));
    EXPECT_FALSE(LoadSave_BundleFileExists("sub/a.txt"));
    EXPECT_EQ(ReadSave("sub/a.txt"), "hello");
    // A zero-length write still creates the file, and reading it gives a non-null empty buffer, so
    // ReadSave returns "" rather than "(none)".
    EXPECT_TRUE(LoadSave_WriteSaveFile("empty", "", 0));
    EXPECT_EQ(ReadSave("empty"), "");
    EXPECT_EQ(ReadBundle("shipped.txt"), "shipped");
    EXPECT_TRUE(LoadSave_BundleFileExists("shipped.txt"));
    EXPECT_FALSE(LoadSave_BundleFileExists("sub")) << "a folder is no file";
    // DeleteSaveFile returns 1 when a file was removed and 0 when there was nothing to remove.
    EXPECT_EQ(LoadSave_DeleteSaveFile("sub/a.txt"), 1);
    EXPECT_EQ(LoadSave_DeleteSaveFile("sub/a.txt"), 0);
    // save is <tmp>/save/Game/, so "../escape" would land at <tmp>/save/escape, which the next
    // line checks was never created.
    EXPECT_FALSE(LoadSave_WriteSaveFile("../escape", "x", 1));
    EXPECT_FALSE(TempFolder::Exists(tmp / "save/escape"));

    CStream s(0);
    TempFolder::Write(tmp / "game/both", "from game");
    // The second argument is a byte offset: "from game" read from offset 5 leaves "game".
    s.LoadFile("both", 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetBuffer()), static_cast<size_t>(s.GetSize())), "game");
    ASSERT_TRUE(LoadSave_WriteSaveFile("both", "from save", 9));
    s.LoadFile("both", 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetBuffer()), static_cast<size_t>(s.GetSize())), "from save");
    // A missing file leaves the stream empty rather than keeping the previous contents.
    s.LoadFile("missing", 0);
    EXPECT_EQ(s.GetSize(), 0);
}

// A relative link between two game files is followed, but a link whose target is outside is
// treated as missing. In the save area, a link to an outside file is not read, and writing to it
// replaces the link itself. A link to an outside folder can neither be written through nor have
// files deleted through it, and deleting it removes only the link.
TEST_F(SaveArea, LinksAreFollowedOnlyWhileTheyStayInside) {
    TempFolder::Write(tmp / "game/libnsfs.so", "ELF");
    ASSERT_EQ(symlink("libnsfs.so", (tmp / "game/nsfs.dll").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "outside/secret").c_str(), (tmp / "game/leak").c_str()), 0);
    EXPECT_EQ(ReadBundle("nsfs.dll"), "ELF");
    EXPECT_EQ(ReadBundle("leak"), "(none)");

    // The seed write makes the save folder exist, so the links below can be created in it.
    ASSERT_TRUE(LoadSave_WriteSaveFile("seed", "s", 1));
    ASSERT_EQ(symlink((tmp / "outside/secret").c_str(), (save + "out").c_str()), 0);
    ASSERT_EQ(symlink((tmp / "outside").c_str(), (save + "outdir").c_str()), 0);
    EXPECT_EQ(ReadSave("out"), "(none)");
    EXPECT_TRUE(LoadSave_WriteSaveFile("out", "mine", 4)) << "the link itself is replaced";
    EXPECT_EQ(TempFolder::Read(tmp / "outside/secret"), "secret");
    EXPECT_FALSE(LoadSave_WriteSaveFile("outdir/new", "x", 1));
    EXPECT_FALSE(TempFolder::Exists(tmp / "outside/new"));
    EXPECT_EQ(LoadSave_DeleteSaveFile("outdir/secret"), 0);
    EXPECT_EQ(LoadSave_DeleteSaveFile("outdir"), 1) << "the link goes, not the folder";
    EXPECT_TRUE(TempFolder::Exists(tmp / "outside/secret"));
}

// Every byte passes through the HostFiles writer hook. Making it fail with EIO shows that a failed
// write leaves the previous contents in place.
TEST_F(SaveArea, AFailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(LoadSave_WriteSaveFile("slot", "old", 3));
    HostFiles_SetWriter([](int, const void*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    });
    EXPECT_FALSE(LoadSave_WriteSaveFile("slot", "new", 3));
    HostFiles_SetWriter(nullptr);
    EXPECT_EQ(ReadSave("slot"), "old");
}

// With the prefix cleared, the save area is built from XDG_DATA_HOME and the folder name. Each
// slash in the name becomes '_', so "../../tmp" becomes the single folder ".._.._tmp" inside the
// data home.
TEST_F(SaveArea, AHostileGameNameStaysOneFolder) {
    Runner_SetSavePrePend(nullptr);
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string oldXdg = xdg ? xdg : "";
    setenv("XDG_DATA_HOME", (tmp / "xdg").c_str(), 1);
    Runner_SetSaveFolderName("../../tmp");
    EXPECT_STREQ(Platform_GetSavePrePend(), (tmp / "xdg/.._.._tmp/").c_str());
    EXPECT_TRUE(LoadSave_WriteSaveFile("f", "x", 1));
    EXPECT_EQ(TempFolder::Read(tmp / "xdg/.._.._tmp/f"), "x");
    Runner_SetSavePrePend(nullptr);
    Runner_SetSaveFolderName(nullptr);
    // The environment is shared by the whole test process, so the old value is restored, or the
    // variable unset if it was unset.
    if (xdg) setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST_F(SaveArea, FolderHelpers) {
    const std::string deep = tmp / "outside/a/b/c";
    EXPECT_TRUE(Directory_CreateAll((deep + "/").c_str()));
    EXPECT_TRUE(Directory_Exists(deep.c_str()));
    EXPECT_FALSE(Directory_Exists((tmp / "outside/secret").c_str()));
    // An empty path makes CreateAll return false.
    EXPECT_FALSE(Directory_CreateAll(""));
    File_CreateParentDirectories((tmp / "outside/p/q/file").c_str());
    EXPECT_TRUE(Directory_Exists((tmp / "outside/p/q").c_str()));
    TempFolder::Write(deep + "/ro", "r");
    // The tree now holds a read-only file and a link to the game folder. Directory_Delete must
    // remove both and unlink the link rather than descend into the game folder.
    chmod((deep + "/ro").c_str(), 0444);
    ASSERT_EQ(symlink((tmp / "game").c_str(), (deep + "/game").c_str()), 0);
    EXPECT_TRUE(Directory_Delete((tmp / "outside/a").c_str()));
    EXPECT_FALSE(TempFolder::Exists(tmp / "outside/a"));
    EXPECT_TRUE(TempFolder::Exists(tmp / "game/shipped.txt")) << "a link inside is removed, not followed";
    // Deleting a folder that no longer exists returns false.
    EXPECT_FALSE(Directory_Delete((tmp / "outside/a").c_str()));

    FILE* f = File_OpenUTF8((tmp / "outside/é.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(File_Exists((tmp / "outside/é.txt").c_str()));

    // Each case lists a path, its folder, name and extension. The extension keeps its dot and
    // comes only from the last dot of the name, so "dir.d/file" has none and "c.tar.gz" gives
    // ".gz".
    struct Case {
        const char *path, *dir, *name, *ext;
    } cases[] = {
        {"a/b/c.txt", "a/b", "c.txt", ".txt"},
        {"a\\b\\c", "a\\b", "c", ""},
        {"c.tar.gz", "", "c.tar.gz", ".gz"},
        {"/x", "", "x", ""},
        {"dir.d/file", "dir.d", "file", ""},
        {"é/ü.é", "é", "ü.é", ".é"},
    };
    // Each getter returns a new buffer that the caller frees with MM_Free.
    for (const Case& c : cases) {
        char* d = File_GetDirectory(c.path);
        char* n = File_GetName(c.path);
        char* e = File_GetExtension(c.path);
        char* v = File_GetDrive(c.path);
        EXPECT_STREQ(d, c.dir) << c.path;
        EXPECT_STREQ(n, c.name) << c.path;
        EXPECT_STREQ(e, c.ext) << c.path;
        EXPECT_STREQ(v, "");
        MM_Free(d);
        MM_Free(n);
        MM_Free(e);
        MM_Free(v);
    }
    // A trailing '\\' or '/' is removed, but a lone backslash is kept.
    char t1[] = "a\\", t2[] = "\\", t3[] = "ab/";
    Path_StripTrailingBackslash(t1);
    Path_StripTrailingBackslash(t2);
    Path_StripTrailingBackslash(t3);
    EXPECT_STREQ(t1, "a");
    EXPECT_STREQ(t2, "\\");
    EXPECT_STREQ(t3, "ab");
}
}  // namespace

}  // namespace ZK_UNITY_ID
