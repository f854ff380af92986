// The file family's whole-file, INI, CSV, parameter and environment built-ins on a temporary game
// folder and save area.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <tuple>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Buffer/IBuffer.h"
#include "Function/Function_Families.h"
#include "Files/IO/FileFamilyTest.h"
#include "GameFolders.h"
#include "IO/IO_FileSystem.h"
#include "IO/IO_ScriptFiles.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_CommandLine.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "Support/Support_Csv.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Ini.h"
#include "Support/Support_Platform.h"

namespace ZK_UNITY_ID {

using builtin::N;
using builtin::Number;
using builtin::S;
using builtin::Text;

namespace {

// An empty subclass, so these tests run as their own suite on FileFamilyTest's setup, temporary
// folders and console capture.
class FileFamily : public FileFamilyTest {};

// The grid's cell as text ("<unset>" for a cell that is not a string).
std::string Cell(int grid, int x, int y) {
    // An unknown grid index or a point off the grid gives "<outside>", and any cell whose kind is
    // not a string gives "<not text>". The CSV cases compare against these two markers to show
    // cells that the loader left unset.
    CDS_Grid* g = DS_FindGrid(grid);
    if (!g || !g->InBounds(x, y)) return "<outside>";
    const RValue* v = g->Cell(x, y);
    return RValue_Kind(v) == VALUE_STRING ? RValue_GetCString(v) : "<not text>";
}

TEST_F(FileFamily, RegistersTheFamilyInItsOrder) {
    const std::vector<std::string> names = builtin::Names();
    // Gives the name's index in names, or names.size() when the name is absent. A missing name
    // therefore fails the ASSERT_LT below rather than passing the order check by accident.
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    const char* order[] = {"file_writeln",        "file_exists",          "file_delete",      "file_rename",
                           "file_copy",           "directory_exists",     "directory_create", "directory_destroy",
                           "file_find_first",     "file_find_next",       "file_find_close",  "file_attributes",
                           "filename_name",       "filename_path",        "filename_dir",     "filename_drive",
                           "filename_ext",        "filename_change_ext",  "parameter_count",  "parameter_string",
                           "environment_get_variable", "ini_open_from_string", "ini_open",     "ini_close",
                           "ini_read_string",     "ini_read_real",        "ini_write_string", "ini_write_real",
                           "ini_key_exists",      "ini_section_exists",   "ini_key_delete",   "ini_section_delete",
                           "zip_unzip",           "load_csv"};
    // Each name is compared only with the name before it. Other built-ins may sit between them. A
    // missing order[0] still fails, because its index would be names.size(), which is never below
    // order[1]'s asserted index.
    for (size_t i = 1; i < std::size(order); ++i) {
        ASSERT_LT(at(order[i]), static_cast<std::ptrdiff_t>(names.size())) << order[i];
        EXPECT_LT(at(order[i - 1]), at(order[i])) << order[i];
    }
}

TEST_F(FileFamily, WholeFilesLiveInTheSaveAreaAndReadFromBothPlaces) {
    TempFolder::Write(Game("shipped.txt"), "from the game");
    TempFolder::Write(Save("saved.txt"), "saved");
    // A folder in the save area, made so that file_exists can be shown to answer 0 for a name that
    // exists but is not a file.
    mkdir(Save("folder").c_str(), 0777);

    // file_exists finds a name in the game folder as well as in the save area, so both the shipped
    // file and the saved file answer 1.
    EXPECT_EQ(Number("file_exists", {S("shipped.txt")}), 1);
    EXPECT_EQ(Number("file_exists", {S("saved.txt")}), 1);
    EXPECT_EQ(Number("file_exists", {S("nowhere.txt")}), 0);
    EXPECT_EQ(Number("file_exists", {S("folder")}), 0) << "a folder is not a file";
    EXPECT_EQ(Number("directory_exists", {S("folder")}), 1);
    // An absolute path that lies in neither place is not looked up, even though the file exists on
    // the host.
    EXPECT_EQ(Number("file_exists", {S("/etc/passwd")}), 0) << "outside both places";

    // Deleting a file that ships only with the game does nothing and sets no result.
    EXPECT_TRUE(std::isnan(Number("file_delete", {S("shipped.txt")})));
    EXPECT_TRUE(TempFolder::Exists(Game("shipped.txt")));
    // A file in the save area is removed, and the call answers 1.
    EXPECT_EQ(Number("file_delete", {S("saved.txt")}), 1);
    EXPECT_FALSE(TempFolder::Exists(Save("saved.txt")));

    TempFolder::Write(Save("old.txt"), "x");
    EXPECT_EQ(Number("file_rename", {S("old.txt"), S("new.txt")}), 1);
    EXPECT_EQ(TempFolder::Read(Save("new.txt")), "x");
    // A rename whose source ships only with the game leaves the result unset (NaN), just as
    // file_delete did, and moves nothing.
    EXPECT_TRUE(std::isnan(Number("file_rename", {S("shipped.txt"), S("moved.txt")})));
    // A destination that climbs out of the save area with ".." answers 0, and the next check shows
    // that the source stays in place.
    EXPECT_EQ(Number("file_rename", {S("new.txt"), S("../../escape.txt")}), 0);
    EXPECT_TRUE(TempFolder::Exists(Save("new.txt")));

    // Copies read either place and write into the save area, making its folders.
    EXPECT_EQ(Number("file_copy", {S("shipped.txt"), S("deep/copy.txt")}), 0);
    EXPECT_EQ(TempFolder::Read(Save("deep/copy.txt")), "from the game");
    // Each failed open writes a message to the captured console, naming the file it could not
    // open.
    EXPECT_EQ(Number("file_copy", {S("missing.txt"), S("x.txt")}), -1);
    EXPECT_NE(console.text.find("Unable to open source file missing.txt\n"), std::string::npos);
    EXPECT_EQ(Number("file_copy", {S("shipped.txt"), S("/etc/zk-copy")}), -1);
    EXPECT_NE(console.text.find("Unable to open destination file /etc/zk-copy\n"), std::string::npos);
    // The refused destination outside both places must not appear on the host.
    EXPECT_FALSE(TempFolder::Exists("/etc/zk-copy"));
    // A link in the save area that leads out of it is replaced, never written through.
    TempFolder::Write(folders.tmp / "outside.txt", "outside");
    // save/link.txt points at a file in the temporary folder, outside the save area.
    ASSERT_EQ(symlink((folders.tmp / "outside.txt").c_str(), Save("link.txt").c_str()), 0);
    Number("file_copy", {S("shipped.txt"), S("link.txt")});
    // The copy's result is not checked. Only the file outside, which must still hold its own
    // bytes, decides this case.
    EXPECT_EQ(TempFolder::Read(folders.tmp / "outside.txt"), "outside");

    // Backslashes count as separators, and the missing parents are created, so "a\\b\\c" becomes
    // the nested folders a/b/c.
    EXPECT_EQ(Number("directory_create", {S("a\\b\\c")}), 1);
    struct stat st;
    EXPECT_EQ(stat(Save("a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    TempFolder::Write(Save("a/b/c/f.txt"), "f");
    // The folder is removed with everything in it, including a/b/c/f.txt.
    Number("directory_destroy", {S("a")});
    EXPECT_FALSE(TempFolder::Exists(Save("a")));
    // The path climbs out of the save area into the game folder, so the call must remove nothing
    // there.
    Number("directory_destroy", {S("../../game")});
    EXPECT_TRUE(TempFolder::Exists(Game("shipped.txt"))) << "a refused folder is left alone";
}

TEST_F(FileFamily, FindsMergeTheSaveAreaBeforeTheGameFolder) {
    for (const char* n : {"b.json", "a.json", "both.json"}) TempFolder::Write(Save(n), "{}");
    for (const char* n : {"c.json", "both.json", "z.txt"}) TempFolder::Write(Game(n), "{}");
    mkdir(Save("dir.json").c_str(), 0777);
    TempFolder::Write(Save("locked.json"), "{}");
    // Mode 0444 makes locked.json read-only, which attribute mask 1 selects below and
    // file_attributes reports as kFileAttrReadOnly.
    chmod(Save("locked.json").c_str(), 0444);

    // Drains one search: file_find_first gives the first name, then file_find_next is called until
    // it gives an empty name.
    auto all = [](const char* mask, int attributes) {
        std::vector<std::string> out;
        for (std::string n = Text("file_find_first", {S(mask), N(attributes)}); !n.empty(); n = Text("file_find_next", {}))
            out.push_back(n);
        return out;
    };
    using V = std::vector<std::string>;
    // The save area's names come first in sorted order, then the game folder's names that were not
    // already seen. both.json appears once, z.txt fails the mask, and with attribute 0 the folder
    // dir.json is left out.
    EXPECT_EQ(all("*.json", 0), (V{"a.json", "b.json", "both.json", "locked.json", "c.json"}));
    // Attribute 16 lets folders in, and dir.json takes its sorted place among the save area's
    // names.
    EXPECT_EQ(all("*.json", 16), (V{"a.json", "b.json", "both.json", "dir.json", "locked.json", "c.json"}));
    EXPECT_EQ(all("*.json", 1), (V{"locked.json"})) << "only read-only files, no folders";
    EXPECT_EQ(all("nothing*", 0), V{});
    // Once a search is exhausted, file_find_next keeps answering "" on every later call.
    EXPECT_EQ(Text("file_find_next", {}), "") << "after the last name";
    EXPECT_EQ(Text("file_find_next", {}), "");
    // A search is started and then closed before it is drained, so the next call has nothing to
    // continue.
    Text("file_find_first", {S("*.json"), N(0)});
    Number("file_find_close", {});
    EXPECT_EQ(Text("file_find_next", {}), "") << "no active search";

    // file_attributes answers 0 for a folder, because it looks up files only.
    EXPECT_EQ(Number("file_attributes", {S("dir.json"), N(0)}), 0) << "only files are looked up";
    EXPECT_EQ(Number("file_attributes", {S("locked.json"), N(0)}), kFileAttrReadOnly);
    EXPECT_EQ(Number("file_attributes", {S("a.json"), N(0)}), 0);
    EXPECT_EQ(Number("file_attributes", {S("nowhere"), N(0)}), 0);
    TempFolder::Write(Save(".hidden"), "");
    // A name beginning with a dot is reported as hidden.
    EXPECT_EQ(Number("file_attributes", {S(".hidden"), N(0)}), kFileAttrHidden);
}

// Every file and folder below the folder, with each file's bytes and each link's target.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    // The map's keys are the entries' paths below the folder. Comparing two snapshots catches any
    // write, creation, removal or re-pointed link below the folder.
    std::map<std::string, std::string> out;
    std::error_code error;
    // An error ends the walk quietly, so an unreadable folder gives a shorter map rather than a
    // failure.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error); !error && it != std::filesystem::end(it);
         it.increment(error)) {
        // Cutting the first folder.size() characters relies on every entry's path starting with
        // the folder as given. The keys therefore keep a leading separator.
        const std::string rel = it->path().string().substr(folder.size());
        // Links are checked first and recorded by their target, so a link is never read through. A
        // link to a file stays a single entry.
        if (it->is_symlink()) out[rel] = "-> " + std::filesystem::read_symlink(it->path()).string();
        else if (it->is_directory()) out[rel] = "(folder)";
        else out[rel] = TempFolder::Read(it->path().string());
    }
    return out;
}

TEST_F(FileFamily, LinksInTheSaveAreaLeadNoCallOutOfIt) {
    // The save area holds a link to a folder outside it and a file that is a link to a file outside.
    const std::string outside = folders.tmp / "outside";
    mkdir(outside.c_str(), 0777);
    mkdir((outside + "/victim").c_str(), 0777);
    TempFolder::Write(outside + "/victim/keep.txt", "keep");
    TempFolder::Write(outside + "/secret.txt", "secret");
    TempFolder::Write(outside + "/single.txt", "outside single");
    // save/link is a link to the outside folder as a whole, and save/single.txt is a link to
    // outside/single.txt.
    ASSERT_EQ(symlink(outside.c_str(), Save("link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/single.txt").c_str(), Save("single.txt").c_str()), 0);
    TempFolder::Write(Save("mine.txt"), "mine");
    // The state of the outside folder that every case below must leave exactly as it was.
    const auto before = Snapshot(outside);

    // Nothing outside changes, and each call that answers reports its failure (a -1 or 0 result, an
    // empty name, or a write to a file that is not open).
    struct Case {
        // The label printed when a case fails.
        const char* call;
        // Runs the case's built-ins and answers whether the call showed its failure.
        std::function<bool()> failed;
    } cases[] = {
        {"directory_destroy link/victim", [] {
             Number("directory_destroy", {S("link/victim")});
             return true;   // it answers nothing: the check of the outside folder is its test
         }},
        {"file_open_write single.txt", [] {
             Number("file_open_write", {S("single.txt")});
             Number("file_write_string", {S("overwritten")});
             Number("file_close", {});
             // The write to a handle that failed to open must have raised a report, so Reported()
             // answers whether the open was refused.
             return Reported();
         }},
        {"file_open_append single.txt", [] {
             Number("file_open_append", {S("single.txt")});
             Number("file_write_string", {S("extended")});
             Number("file_close", {});
             return Reported();
         }},
        {"file_open_write link/created.txt", [] {
             Number("file_open_write", {S("link/created.txt")});
             Number("file_write_string", {S("created")});
             Number("file_close", {});
             return Reported();
         }},
        {"file_open_read single.txt", [] {
             Number("file_open_read", {S("single.txt")});
             Text("file_read_string", {});
             // The read from a handle that was never opened must be reported.
             return Reported();
         }},
        {"file_rename mine.txt link/secret.txt",
         [] { return Number("file_rename", {S("mine.txt"), S("link/secret.txt")}) == 0; }},
        {"directory_create link/made", [] { return Number("directory_create", {S("link/made")}) == 0; }},
        {"file_text_open_write link/a/b/c.txt", [] { return Number("file_text_open_write", {S("link/a/b/c.txt")}) == -1; }},
        {"file_text_open_write single.txt", [] { return Number("file_text_open_write", {S("single.txt")}) == -1; }},
        {"file_text_open_append single.txt", [] { return Number("file_text_open_append", {S("single.txt")}) == -1; }},
        {"file_text_open_read single.txt", [] { return Number("file_text_open_read", {S("single.txt")}) == -1; }},
        {"file_bin_open link/d/e.bin 1", [] { return Number("file_bin_open", {S("link/d/e.bin"), N(1)}) == -1; }},
        {"file_bin_open single.txt 2", [] { return Number("file_bin_open", {S("single.txt"), N(2)}) == -1; }},
        {"file_find_first link/*", [] { return Text("file_find_first", {S("link/*"), N(0)}).empty(); }},
        {"directory_exists link/victim", [] { return Number("directory_exists", {S("link/victim")}) == 0; }},
        {"file_exists single.txt", [] { return Number("file_exists", {S("single.txt")}) == 0; }},
    };
    for (const Case& c : cases) {
        // Called for its effect alone, before the case, so that a report left by an earlier case
        // is not credited to this one.
        Reported();
        EXPECT_TRUE(c.failed()) << c.call;
        // The first snapshot catches direct writes. The second, taken after ScriptFiles_Reset,
        // catches bytes that reach the disk only when a handle is closed.
        EXPECT_EQ(Snapshot(outside), before) << c.call;
        ScriptFiles_Reset();   // a handle a call wrongly opened writes back here, inside the check
        EXPECT_EQ(Snapshot(outside), before) << c.call << ", once its files are closed";
    }
    // The refused rename left the save area's own file in place with its bytes.
    EXPECT_EQ(TempFolder::Read(Save("mine.txt")), "mine");

    // The links themselves are the save area's own: removing the folder link leaves its target.
    Number("directory_destroy", {S("link")});
    EXPECT_FALSE(TempFolder::Exists(Save("link")));
    EXPECT_EQ(Snapshot(outside), before);
    // A link that stays inside still reads.
    ASSERT_EQ(symlink("mine.txt", Save("near.txt").c_str()), 0);
    const double f = Number("file_text_open_read", {S("near.txt")});
    // Text handles start at 1, so a result of at least 1 means the open through the inside link
    // succeeded.
    ASSERT_GE(f, 1);
    EXPECT_EQ(Text("file_text_read_string", {N(f)}), "mine");
    // The handle is closed so that nothing stays open after the test.
    Number("file_text_close", {N(f)});
}

TEST_F(FileFamily, FileNameTexts) {
    struct Case {
        const char* function;
        const char* name;
        const char* extension;   // null for one-argument functions
        const char* expected;
    } cases[] = {
        {"filename_change_ext", "a.txt", ".png", "a.png"},
        {"filename_change_ext", "a.txt", "png", "apng"},
        {"filename_change_ext", "readme", "png", "readme.png"},
        {"filename_change_ext", "readme", ".png", "readme.png"},
        {"filename_change_ext", "readme", "", "readme"},
        {"filename_ext", "old.dir\\file", nullptr, ".dir\\file"},
        {"filename_ext", "pic.tar.gz", nullptr, ".gz"},
        {"filename_ext", "noext", nullptr, ""},
        {"filename_name", "old.dir\\file", nullptr, "file"},
        {"filename_name", "a/b/c.txt", nullptr, "c.txt"},
        {"filename_name", "plain", nullptr, "plain"},
        {"filename_drive", "C:\\x\\y", nullptr, ""},
        {"filename_path", "a/b/c.txt", nullptr, "a/b/"},
        {"filename_dir", "a/b/c.txt", nullptr, "a/b"},
        {"filename_path", "nowhere.dat", nullptr, ""},
        {"filename_dir", "nowhere.dat", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + "(" + c.name + ")");
        // A null extension selects the one-argument call.
        std::string got = c.extension ? Text(c.function, {S(c.name), S(c.extension)}) : Text(c.function, {S(c.name)});
        EXPECT_EQ(got, c.expected);
    }
    // A bare name is looked up: the save area's folder, then the game folder's.
    TempFolder::Write(Save("save.dat"), "");
    TempFolder::Write(Game("game.dat"), "");
    // The last character of each folder, its trailing separator, is dropped so that filename_dir's
    // answer compares directly, and filename_path's answer gets the separator back.
    std::string save = folders.save();
    save.pop_back();
    std::string game = folders.game();
    game.pop_back();
    // A bare name that exists is given its full folder, whether it lies in the save area or in the
    // game folder.
    EXPECT_EQ(Text("filename_path", {S("save.dat")}), save + "/");
    EXPECT_EQ(Text("filename_dir", {S("save.dat")}), save);
    EXPECT_EQ(Text("filename_path", {S("game.dat")}), game + "/");
}

TEST_F(FileFamily, IniFilesWriteBackReversedAndQuoted) {
    TempFolder::Write(Save("game.ini"), "[a]\nk1=1\nk2=2\n[b]\nk3=3\n");
    Number("ini_open", {S("game.ini")});
    EXPECT_EQ(Text("ini_read_string", {S("a"), S("k2"), S("none")}), "2");
    Number("ini_write_string", {S("b"), S("k4"), S("x")});
    // ini_close returns the text it writes, with CRLF line ends, quoted values, and sections and
    // keys in reverse of their stored order. The store holds a[k1,k2] and b[k3,k4], with k4 added
    // last, so the output is b[k4,k3] then a[k2,k1].
    EXPECT_EQ(Text("ini_close", {}), "[b]\r\nk4=\"x\"\r\nk3=\"3\"\r\n[a]\r\nk2=\"2\"\r\nk1=\"1\"\r\n");
    EXPECT_EQ(TempFolder::Read(Save("game.ini")), "[b]\r\nk4=\"x\"\r\nk3=\"3\"\r\n[a]\r\nk2=\"2\"\r\nk1=\"1\"\r\n");

    // A shipped INI reads from the game folder and writes into the save area.
    TempFolder::Write(Game("shipped.ini"), "[s]\nk = hello world ; note\nq = \"hello world ; note\"\nempty=\n");
    Number("ini_open", {S("shipped.ini")});
    // An unquoted value is cut at " ; " and trimmed, while a quoted one keeps its semicolon and
    // spaces.
    EXPECT_EQ(Text("ini_read_string", {S("s"), S("k"), S("")}), "hello world");
    EXPECT_EQ(Text("ini_read_string", {S("s"), S("q"), S("")}), "hello world ; note");
    // A key written with an empty value ("empty=") does not count as existing.
    EXPECT_EQ(Number("ini_key_exists", {S("s"), S("empty")}), 0);
    EXPECT_EQ(Number("ini_section_exists", {S("S")}), 0) << "names keep their case";
    // A numeric default is returned as text: 5 gives "5" and 5.5 gives "5.50".
    EXPECT_EQ(Text("ini_read_string", {S("s"), S("missing"), N(5)}), "5");
    EXPECT_EQ(Text("ini_read_string", {S("s"), S("missing"), N(5.5)}), "5.50");
    Number("ini_write_real", {S("n"), S("v"), N(2)});
    // ini_write_real stores six decimals, so 2 reads back as "2.000000".
    EXPECT_EQ(Text("ini_read_string", {S("n"), S("v"), S("")}), "2.000000");
    EXPECT_EQ(Number("ini_read_real", {S("n"), S("v"), N(0)}), 2);
    // Text that is not a number reads as 0, not as the default 7.
    EXPECT_EQ(Number("ini_read_real", {S("s"), S("k"), N(7)}), 0) << "text that is not a number";
    EXPECT_FALSE(TempFolder::Exists(Save("shipped.ini"))) << "nothing written before the flush";
    // This section and key pair writes the open INI at once, without closing it, and the save-area
    // file then holds the new key.
    Number("ini_write_string", {S("SYSTEM_COMMAND"), S("INI_FILE_FLUSH"), S("NOW")});
    EXPECT_NE(TempFolder::Read(Save("shipped.ini")).find("v=\"2.000000\""), std::string::npos);
    EXPECT_FALSE(Reported());

    // Deleting n's only key leaves the section behind, empty, while deleting section s removes it
    // with its keys. The output is then just "[n]\r\n".
    Number("ini_key_delete", {S("n"), S("v")});
    Number("ini_section_delete", {S("s")});
    EXPECT_EQ(Text("ini_close", {}), "[n]\r\n");
    EXPECT_EQ(TempFolder::Read(Save("shipped.ini")), "[n]\r\n");
    // The shipped copy still begins with its original section.
    EXPECT_EQ(TempFolder::Read(Game("shipped.ini")).substr(0, 3), "[s]") << "the game folder is never written";

    // From a text nothing is written; opening another INI writes a changed one.
    Number("ini_open_from_string", {S("[t]\nk=1\n")});
    Number("ini_write_string", {S("t"), S("k"), S("2")});
    Number("ini_open", {S("other.ini")});
    // The INI built from text was changed but not written. other.ini is unchanged, so closing it
    // answers "" and creates no file.
    EXPECT_EQ(Text("ini_close", {}), "");
    EXPECT_FALSE(TempFolder::Exists(Save("other.ini"))) << "an unchanged INI is not written";
}

TEST_F(FileFamily, IniBuiltinsWithNoneOpenReportAndGiveDefaults) {
    // With no INI open, ini_close answers "" and raises no report.
    EXPECT_EQ(Text("ini_close", {}), "");
    EXPECT_FALSE(Reported());
    // Reads with no INI open return the caller's default and raise a report.
    EXPECT_EQ(Number("ini_read_real", {S("s"), S("k"), N(4)}), 4);
    EXPECT_TRUE(Reported());
    EXPECT_EQ(Text("ini_read_string", {S("s"), S("k"), S("d")}), "d");
    EXPECT_TRUE(Reported());
    Number("ini_write_string", {S("s"), S("k"), S("v")});
    EXPECT_TRUE(Reported());
    Number("ini_section_delete", {S("s")});
    EXPECT_TRUE(Reported());
    // ini_key_exists answers 0. Whether it reports is not checked here.
    EXPECT_EQ(Number("ini_key_exists", {S("s"), S("k")}), 0);
}

TEST_F(FileFamily, CsvFilesBecomeGridsOfStrings) {
    struct Case {
        const char* name;
        const char* text;
        int width, height;
        std::vector<std::tuple<int, int, const char*>> cells;
    } cases[] = {
        {"short last line", "a,b,c\n1,2", 3, 2, {{0, 0, "a"}, {2, 0, "c"}, {0, 1, "1"}, {2, 1, "<not text>"}}},
        {"quoted comma", "\"x,y\",z\r\n", 2, 1, {{0, 0, "x,y"}, {1, 0, "z"}}},
        {"doubled quote", "\"a\"\"b\",c\n", 2, 1, {{0, 0, "a\"b"}, {1, 0, "c"}}},
        {"wider later lines drop cells", "a,b\n1,2,3,4\n", 2, 2, {{1, 1, "2"}}},
        {"CR, LF and CR LF", "a\rb\nc\r\nd", 1, 4, {{0, 0, "a"}, {0, 1, "b"}, {0, 2, "c"}, {0, 3, "d"}}},
        {"an empty line keeps its row", "a,b\r\n\r\n1,2", 2, 3, {{0, 1, "<not text>"}, {0, 2, "1"}, {1, 2, "2"}}},
        {"numbers stay text", "1.5,-2\n", 2, 1, {{0, 0, "1.5"}, {1, 0, "-2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder::Write(Save("t.csv"), c.text);
        // load_csv answers the new grid's index, or -1 when there is nothing to load.
        int grid = static_cast<int>(Number("load_csv", {S("t.csv")}));
        ASSERT_GE(grid, 0);
        CDS_Grid* g = DS_FindGrid(grid);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Width(), c.width);
        EXPECT_EQ(g->Height(), c.height);
        for (auto [x, y, text] : c.cells) EXPECT_EQ(Cell(grid, x, y), text) << x << "," << y;
        // Each case's grid is destroyed so that the next case starts from a fresh index.
        DS_DestroyGrid(grid);
    }
    TempFolder::Write(Game("shipped.csv"), "g\n");
    // A CSV shipped in the game folder is found too.
    EXPECT_GE(Number("load_csv", {S("shipped.csv")}), 0);
    TempFolder::Write(Save("empty.csv"), "");
    // An empty file, like a missing one, answers -1 without a report.
    EXPECT_EQ(Number("load_csv", {S("empty.csv")}), -1);
    EXPECT_EQ(Number("load_csv", {S("nowhere.csv")}), -1);
    EXPECT_FALSE(Reported());
    // A number where a file name belongs answers -1 and does raise a report.
    EXPECT_EQ(Number("load_csv", {N(3)}), -1);
    EXPECT_TRUE(Reported());
}

// 48 KB of text naming 16,384 columns and 16,384 lines asks for more cells than a grid may have: the
// grid is refused with a message, and one a little smaller still loads.
TEST_F(FileFamily, CsvAskingForMoreCellsThanAGridMayHaveIsRefused) {
    // 16,383 commas make a first line of 16,384 columns. The 16,383 lines of "x" that follow bring
    // the height to 16,384, in about 49,149 bytes of text.
    std::string text(16383, ',');
    for (int i = 0; i < 16383; ++i) text += "\nx";
    TempFolder::Write(Save("huge.csv"), text);
    // The data-structure store writes through dbg_csol, so it points at the captured console for
    // the one call and is then restored.
    tagIConsole* const debug = dbg_csol;
    dbg_csol = &console;   // the data-structure store's messages
    EXPECT_EQ(Number("load_csv", {S("huge.csv")}), -1);
    dbg_csol = debug;
    // The console holds exactly this message. The refusal comes as a message and not as a script
    // error, as the next check shows.
    EXPECT_EQ(console.text, "load_csv: a grid of 16384 x 16384 cells cannot be made\n");
    EXPECT_FALSE(Reported());

    // 1,023 commas give 1,024 columns, and 1,023 further lines give 1,024 rows. The last line
    // becomes "x,last", so (1,1023) holds "last". That is 1,048,576 cells, which still loads.
    std::string wide(1023, ',');
    for (int i = 0; i < 1023; ++i) wide += "\nx";
    TempFolder::Write(Save("wide.csv"), wide + ",last");
    const int grid = static_cast<int>(Number("load_csv", {S("wide.csv")}));
    ASSERT_GE(grid, 0);
    EXPECT_EQ(DS_FindGrid(grid)->Width(), 1024);
    EXPECT_EQ(DS_FindGrid(grid)->Height(), 1024);
    EXPECT_EQ(Cell(grid, 1, 1023), "last");
    DS_DestroyGrid(grid);
}

TEST_F(FileFamily, ParametersAndEnvironment) {
    const char* line = "runner -game \"my game.win\" extra";
    // Steps through the line one argument at a time until Runner_Argument gives an empty text. The
    // parameter count checked below comes from this walk.
    for (size_t pos = 0; (pos = Runner_NextArgument(pos, line)), Runner_Argument()[0];) {}
    const int count = Runner_ParameterCount();
    EXPECT_EQ(Number("parameter_count", {}), count);
    // At least three parameters are needed for the checks that follow. The last one, "extra", is
    // read at count - 1.
    ASSERT_GE(count, 3);
    EXPECT_EQ(Text("parameter_string", {N(count - 1)}), "extra");
    // Indices below 0 or at the count give "".
    EXPECT_EQ(Text("parameter_string", {N(-1)}), "");
    EXPECT_EQ(Text("parameter_string", {N(count)}), "");
    // Frees what the walk built, so that later tests start without parameters.
    Runner_CommandLineRelease();

    setenv("ZK_FILE_FAMILY_TEST", "value", 1);
    EXPECT_EQ(Text("environment_get_variable", {S("ZK_FILE_FAMILY_TEST")}), "value");
    unsetenv("ZK_FILE_FAMILY_TEST");
    // An unset variable reads as "".
    EXPECT_EQ(Text("environment_get_variable", {S("ZK_FILE_FAMILY_TEST")}), "");

    // The temporary folder follows TMPDIR, else /tmp.
    const char* was = std::getenv("TMPDIR");
    const std::string saved = was ? was : "";
    setenv("TMPDIR", "/some/tmp", 1);
    EXPECT_STREQ(Platform_GetTempDirectory(), "/some/tmp");
    // An empty TMPDIR falls back to /tmp, as an unset one does.
    setenv("TMPDIR", "", 1);
    EXPECT_STREQ(Platform_GetTempDirectory(), "/tmp");
    // From start-up to shut-down the folder read at start-up is kept.
    setenv("TMPDIR", "/run/tmp", 1);
    // The folder is read once at start-up and held until Platform_ReleaseTempDirectory. Until
    // then, later changes to TMPDIR are not seen.
    Platform_InitTempDirectory();
    setenv("TMPDIR", "/elsewhere", 1);
    EXPECT_STREQ(Platform_GetTempDirectory(), "/run/tmp");
    Platform_InitTempDirectory();   // a second start-up reads it again
    EXPECT_STREQ(Platform_GetTempDirectory(), "/elsewhere");
    // After release, each call reads TMPDIR afresh.
    Platform_ReleaseTempDirectory();
    setenv("TMPDIR", "/after", 1);
    EXPECT_STREQ(Platform_GetTempDirectory(), "/after");
    // The caller's TMPDIR is restored, or removed if it was unset, so that later tests see the
    // environment they started with.
    if (was) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");

    // The returned text is allocated and must be freed with MM_Free, as done below.
    char* here = Platform_GetWorkingDirectory();
    ASSERT_NE(here, nullptr);
    char expected[4096];
    EXPECT_STREQ(here, getcwd(expected, sizeof expected));
    MM_Free(here);
}

// Every regular file below the folder, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code error;
    // The walk ends at the end iterator, and a failed start gives the end iterator at once, so a
    // missing folder gives an empty list.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file()) out.push_back(std::filesystem::relative(it->path(), folder).string());
    // Sorted so that comparisons do not depend on the order of the walk.
    std::sort(out.begin(), out.end());
    return out;
}

// A name a script writes lands once in the save area, at the save folder plus the name, and reads
// back from there, wherever the save area lies against the game's folder.
TEST_F(FileFamily, WrittenFilesLandOnceInTheSaveAreaWhereverItLies) {
    // Prepared before the buffer built-ins below run. Buffer_FreeAll at the end releases what the
    // loop leaves.
    Function_Buffer_Init();
    TempFolder elsewhere;
    struct Layout {
        const char* where;
        // inGame prefixes the expected paths inside the game folder when the save area lies within
        // it. It is "" otherwise.
        std::string save, inGame;   // the save folder, and where it lies in the game's folder ("" outside it)
    } layouts[] = {
        {"inside the game's folder", Game("save/Game/"), "save/Game/"},
        {"beside the game's folder", folders.save(), ""},
        {"outside the game's tree", elsewhere / "share/Game/", ""},
    };
    const std::vector<std::string> written = {"a.txt", "c.ini", "d.bin", "sub/b.bin"};
    for (const auto& [where, save, inGame] : layouts) {
        SCOPED_TRACE(where);
        // Every built-in below resolves names against this layout's save folder.
        Runner_SetSavePrePend(save.c_str());

        const double text = Number("file_text_open_write", {S("a.txt")});
        ASSERT_GE(text, 1);
        Number("file_text_write_string", {N(text), S("hello")});
        Number("file_text_close", {N(text)});
        EXPECT_EQ(Number("file_exists", {S("a.txt")}), 1);
        const double back = Number("file_text_open_read", {S("a.txt")});
        ASSERT_GE(back, 1);
        EXPECT_EQ(Text("file_text_read_string", {N(back)}), "hello");
        Number("file_text_close", {N(back)});
        const double more = Number("file_text_open_append", {S("a.txt")});
        Number("file_text_write_string", {N(more), S(" again")});
        Number("file_text_close", {N(more)});

        // Mode 1 writes and mode 0 reads. The missing "sub" folder is created in the save area.
        const double bin = Number("file_bin_open", {S("sub/b.bin"), N(1)});
        ASSERT_GE(bin, 1);
        Number("file_bin_write_byte", {N(bin), N(42)});
        Number("file_bin_close", {N(bin)});
        const double binBack = Number("file_bin_open", {S("sub/b.bin"), N(0)});
        ASSERT_GE(binBack, 1);
        EXPECT_EQ(Number("file_bin_read_byte", {N(binBack)}), 42);
        Number("file_bin_close", {N(binBack)});

        Number("ini_open", {S("c.ini")});
        Number("ini_write_string", {S("s"), S("k"), S("v")});
        // The INI reaches the disk on close, and reopening it reads the value back.
        Number("ini_close", {});
        Number("ini_open", {S("c.ini")});
        EXPECT_EQ(Text("ini_read_string", {S("s"), S("k"), S("none")}), "v");
        Number("ini_close", {});

        // A one-byte growing buffer takes the u8 77. buffer_load then makes a second buffer from
        // d.bin, and both buffers are deleted.
        const double buffer = Number("buffer_create", {N(1), N(double{BUFFER_GROW}), N(1)});
        Number("buffer_write", {N(buffer), N(double{BUFFER_U8}), N(77)});
        Number("buffer_save", {N(buffer), S("d.bin")});
        const double loaded = Number("buffer_load", {S("d.bin")});
        ASSERT_GE(loaded, 0);
        EXPECT_EQ(Number("buffer_read", {N(loaded), N(double{BUFFER_U8})}), 77);
        Number("buffer_delete", {N(buffer)});
        Number("buffer_delete", {N(loaded)});

        EXPECT_EQ(TempFolder::Read(save + "a.txt"), "hello again");
        // Exactly the four written files lie in the save area, with no copies under other names or
        // folders.
        EXPECT_EQ(FilesBelow(save), written) << "nothing written anywhere else in the save area";
        // The game folder holds only data.win, plus the written files under the save folder's path
        // when that folder lies inside the game folder.
        std::vector<std::string> game = {"data.win"};
        if (!inGame.empty())
            for (const std::string& name : written) game.push_back(inGame + name);
        std::sort(game.begin(), game.end());
        EXPECT_EQ(FilesBelow(Game("")), game) << "nor in the game's folder";
        // Clears this layout's files so that the next layout starts empty. For the inside layout
        // this also removes them from the game folder.
        std::filesystem::remove_all(save);
    }
    Buffer_FreeAll();
}

TEST_F(FileFamily, UnzipOfAMissingArchiveGivesNoEntries) {
    // A missing archive answers 0 entries, even when the destination is outside the save area.
    EXPECT_EQ(Number("zip_unzip", {S("missing.zip"), S("out")}), 0);
    EXPECT_EQ(Number("zip_unzip", {S("missing.zip"), S("/etc")}), 0);
}

}  // namespace

}  // namespace ZK_UNITY_ID
