// The external_* built-ins against a test library and the game's file library, each placed in a
// temporary game folder the way the build places them beside the game.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "GameFolders.h"
#include "Host/Library/HostLibrary.h"
#include "IO/IO_Http.h"
#include "Run/Run_Dispatch.h"
#include "Services/Console.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"
#include "Support/Host/Support_DLLM.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"
#include "Variable/Variable_BuiltIn.h"
#include "ProgramFolder.h"

namespace ZK_UNITY_ID {

namespace {

using builtin::Args;
using builtin::N;
using builtin::S;

// Appends every formatted message to text; a single message longer than 4095 characters is cut off
// by vsnprintf.
struct Capture : tagIConsole {
    std::string text;
    void OutputV(const char* fmt, va_list ap) override {
        char line[4096];
        std::vsnprintf(line, sizeof line, fmt, ap);
        text += line;
    }
};

// The ASSERT returns only from Link, not from the calling test, so a failed link shows up later as
// a failed definition.
void Link(const std::string& target, const std::string& link) { ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link; }

class External : public ::testing::Test {
protected:
    // The main console goes to errors and the debug console to console, so tests can search either
    // for reported messages.
    void SetUp() override {
        savedMain = main_csol;
        savedDbg = dbg_csol;
        main_csol = &errors;
        dbg_csol = &console;
        g_OptHeadless = true;
        g_OptNoErrors = true;
        // The test library is reached from the game folder through a link to the program folder;
        // "zkext.dll" resolves to this libzkext.so.
        Link(FromProgramFolder(ZK_EXT_TEST_LIBRARY), game.game() + "libzkext.so");
        // A copy: the game folder's files are never reached through a link that leads out of it.
        TempFolder::Write(game.game() + "libnsfs.so", TempFolder::Read(FromProgramFolder(ZK_NSFS_LIBRARY)));
        // The link target is relative, so nsfs.dll resolves to the copy inside the game folder.
        Link("libnsfs.so", game.game() + "nsfs.dll");
        Register(false);
    }
    // Frees every registered function and puts back each global that SetUp or a test changed, so
    // the next test starts unrestricted.
    void TearDown() override {
        Function_FreeAll();
        g_OptNoExternalCalls = false;
        g_General.externalCallsDisabled = false;
        main_csol = savedMain;
        dbg_csol = savedDbg;
        g_OptHeadless = false;
        g_OptNoErrors = false;
    }
    // The restriction flag is set before the Init calls;
    // NamesAreAbsentWhileExternalCallsAreRestricted shows that with it set the external names are
    // not registered.
    void Register(bool restricted) {
        Function_FreeAll();
        g_General.externalCallsDisabled = restricted;
        Function_File_Init();
        Function_Misc_Init();
        Function_Data_Structures_Init();
    }
    bool Registered(const char* name) {
        int id;
        return Function_Find(name, &id);
    }
    // external_define of the test library's function with kinds from its name ("r_dsd" and so on).
    int Define(const std::string& name, const char* library = "zkext.dll") {
        // Drops the two-character prefix ("r_" for a real result, "t_" for a text one) to leave
        // the argument pattern.
        std::string pattern = name.substr(2);
        // "dsd" gives three arguments, while a numbered pattern such as "d12" gives twelve, all
        // reals.
        int count = pattern.size() > 1 && pattern[0] == 'd' && std::isdigit(pattern[1]) ? std::stoi(pattern.substr(1))
                                                                                           : static_cast<int>(pattern.size());
        // Library, name, convention 0, result kind (1 for text) and argument count come first; the
        // argument kinds follow.
        Args args{S(library), S(name.c_str()), N(0), N(name[0] == 't' ? 1 : 0), N(count)};
        std::vector<RValue> all(args.data(), args.data() + args.size());
        // Each kind is 1 for 's' and 0 otherwise, and every kind of a numbered pattern is 0:
        // "r_dsd" adds 0, 1, 0.
        for (int i = 0; i < count; ++i) all.push_back(N(pattern.size() > 1 && std::isdigit(pattern[1]) ? 0 : pattern[i] == 's'));
        RValue r = RValue_MakeUndefined();
        int id;
        Function_Find("external_define", &id);
        // The built-in is called directly with no self or other, as the runner would call it.
        Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(all.size()), all.data());
        // The first five entries share their strings with args, so they are overwritten with reals
        // to leave args as the only owner; the kind entries are reals that need no freeing.
        for (size_t i = 0; i < 5; ++i) all[i] = RValue_MakeReal(0);   // owned by `args`
        // The result is the definition's index, or -1 when defining failed.
        return static_cast<int>(r.val);
    }

    GameFolders game;
    Capture errors, console;
    tagIConsole* savedMain = nullptr;
    tagIConsole* savedDbg = nullptr;
};

// Matches what the test library's functions return: argument place i adds (i+1) times a real, or
// (i+1) times (1000 times the length plus the first byte) for a text, or -7777 times (i+1) for a
// null text; "alpha" in place 0 adds 5000 plus the byte of 'a'.
double Part(int place, double d) { return (place + 1) * d; }
double Part(int place, const char* s) {
    return s ? (place + 1) * (1000.0 * std::strlen(s) + static_cast<unsigned char>(s[0])) : -7777.0 * (place + 1);
}

// Covers every mix of reals and texts up to four arguments (1+2+4+8+16 = 31 patterns) and all-real
// counts 5 to 16 (12 more), each with a real and a text result.
TEST_F(External, EveryThunkPassesEachArgumentInItsPlace) {
    std::vector<std::string> patterns;
    for (int n = 0; n <= 4; ++n) {
        for (int mask = 0; mask < (1 << n); ++mask) {
            std::string p;
            // Bit i of the mask chooses a text in place i: with n = 3, mask 5 gives "sds".
            for (int i = 0; i < n; ++i) p += (mask >> i) & 1 ? 's' : 'd';
            patterns.push_back(p);
        }
    }
    for (int n = 5; n <= 16; ++n) patterns.push_back("d" + std::to_string(n));
    const char* texts[] = {"alpha", "be", "gamma!", "d"};
    for (const std::string& p : patterns) {
        bool reals = p.size() > 1 && std::isdigit(p[1]);
        int count = reals ? std::stoi(p.substr(1)) : static_cast<int>(p.size());
        // The first slot holds the definition index, written once the definition exists.
        std::vector<RValue> args{RValue_MakeReal(0)};
        double want = 0;
        for (int i = 0; i < count; ++i) {
            if (!reals && p[i] == 's') {
                args.push_back(S(texts[i]));
                want += Part(i, texts[i]);
            } else {
                // Reals 1.25, 4.25, 7.25 and so on differ at each place, so passing two arguments
                // in swapped places changes the sum.
                double d = 1.25 + 3 * i;
                args.push_back(N(d));
                want += Part(i, d);
            }
        }
        for (char result : {'r', 't'}) {
            int index = Define(std::string(1, result) + "_" + p);
            ASSERT_GE(index, 0) << result << "_" << p << console.text;
            args[0] = RValue_MakeReal(index);
            RValue r = RValue_MakeUndefined();
            int id;
            Function_Find("external_call", &id);
            Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
            if (result == 'r') {
                EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
                EXPECT_DOUBLE_EQ(r.val, want) << p;
            } else {
                char buffer[64];
                // A text result carries the same sum printed with three decimals.
                std::snprintf(buffer, sizeof buffer, "%.3f", want);
                EXPECT_STREQ(RValue_GetCString(&r), buffer) << p;
            }
            RValue_Free(&r);
        }
        for (RValue& v : args) RValue_Free(&v);
    }
    // The numbered forms reach the same thunks.
    int two = Define("r_ds");
    // With r_ds, 2 in place 0 adds 2 and "xy" in place 1 adds 2 times (2000 plus the byte of 'x').
    EXPECT_DOUBLE_EQ(builtin::Number("external_call2", {N(two), N(2), S("xy")}), 2 + 2 * (2000.0 + 'x'));
    int five = builtin::Number("external_define5", {S("zkext.dll"), S("r_d5"), N(0)});
    // Five reals of 1 sum to 1+2+3+4+5 = 15.
    EXPECT_DOUBLE_EQ(builtin::Number("external_call5", {N(five), N(1), N(1), N(1), N(1), N(1)}), 15);
    int one = builtin::Number("external_define1", {S("zkext.dll"), S("t_s"), N(1), N(1)});
    // "q" in place 0 gives 1000 plus 113 for 'q', printed as "1113.000".
    EXPECT_EQ(builtin::Text("external_call1", {N(one), S("q")}), "1113.000");
}

TEST_F(External, CallsThatDoNotFitCallNothing) {
    int ds = Define("r_ds");
    // One argument too many or too few, an unknown index, a negative one.
    EXPECT_EQ(builtin::Number("external_call", {N(ds), N(1), S("a"), N(3)}), 0);
    EXPECT_EQ(builtin::Number("external_call", {N(ds), N(1)}), 0);
    EXPECT_EQ(builtin::Number("external_call", {N(ds + 50), N(1), S("a")}), 0);
    EXPECT_EQ(builtin::Number("external_call", {N(-3)}), -1);
    // A string where a real is declared arrives as its number, a number where a text is, as null.
    EXPECT_DOUBLE_EQ(builtin::Number("external_call", {N(ds), S("12"), N(5)}), 12 + Part(1, nullptr));
    // A null text result is the empty string.
    int null = builtin::Number("external_define0", {S("zkext.dll"), S("t_null"), N(1)});
    RValue r = builtin::Result("external_call", Args{N(null)});
    EXPECT_EQ(RValue_Kind(&r), VALUE_STRING);
    EXPECT_STREQ(RValue_GetCString(&r), "");
    RValue_Free(&r);
    // -ext: nothing is called.
    g_OptNoExternalCalls = true;
    EXPECT_EQ(builtin::Number("external_call", {N(ds), N(1), S("a")}), 0);
    g_OptNoExternalCalls = false;
    EXPECT_EQ(builtin::Number("external_call", {N(ds), N(1), S("a")}), 1 + 2 * (1000.0 + 'a'));
}

// A function missing under its plain name is looked for as "_name@N", N counting 8 bytes a real
// and 4 a text, and is then marked as found under that name. The lookup hook stands for a library
// exporting "_decorated@12" (its code is r_ds's).
TEST_F(External, DecoratedNameIsTriedWhenThePlainOneIsMissing) {
    // Records every symbol name the loader asks for, in order.
    struct Lookup {
        std::vector<std::string> asked;
    } lookup;
    HostLibrary_SetSymbolHook(
        [](void* handle, const char* name, void* user) -> void* {
            static_cast<Lookup*>(user)->asked.push_back(name);
            // Only "_decorated@12" resolves, and to r_ds's code, so the plain name always misses.
            return std::strcmp(name, "_decorated@12") == 0 ? dlsym(handle, "r_ds") : nullptr;
        },
        &lookup);
    // Convention 1, real result, two arguments of kinds 0 and 1: 8 bytes for the real plus 4 for
    // the text gives "@12".
    const int found = builtin::Number("external_define", {S("zkext.dll"), S("decorated"), N(1), N(0), N(2), N(0), N(1)});
    ASSERT_GE(found, 0);
    EXPECT_TRUE(DLL_Get(found)->stdcall);
    EXPECT_EQ(lookup.asked, (std::vector<std::string>{"decorated", "_decorated@12"}));
    EXPECT_DOUBLE_EQ(builtin::Number("external_call", {N(found), N(2), S("xy")}), 2 + 2 * (2000.0 + 'x'));

    // Two reals make 16 bytes: no such export, so no definition.
    lookup.asked.clear();
    // Two reals make 8 + 8 = 16 bytes, and "_decorated@16" is not exported, so the definition
    // fails with -1.
    EXPECT_EQ(builtin::Number("external_define", {S("zkext.dll"), S("decorated"), N(1), N(0), N(2), N(0), N(0)}), -1);
    EXPECT_EQ(lookup.asked, (std::vector<std::string>{"decorated", "_decorated@16"}));
    EXPECT_NE((errors.text + console.text).find("Error defining an external function."), std::string::npos);

    // A plain export is taken as it is, never under the decorated name.
    lookup.asked.clear();
    // Define uses convention 0 and "r_ds" is found as it stands, so only the plain name is asked
    // for and stdcall stays false.
    const int plain = Define("r_ds");
    EXPECT_FALSE(DLL_Get(plain)->stdcall);
    EXPECT_EQ(lookup.asked, std::vector<std::string>{"r_ds"});
    // Removes the hook so later tests resolve symbols normally.
    HostLibrary_SetSymbolHook(nullptr, nullptr);
}

TEST_F(External, DefinitionsShareTheLibraryUntilItIsFreed) {
    int a = Define("r_d");
    int b = Define("r_d");
    ASSERT_GE(a, 0);
    EXPECT_NE(a, b);
    // Both definitions hold the same handle, and the path shows "zkext.dll" mapped to libzkext.so
    // in the game folder.
    EXPECT_EQ(DLL_Get(a)->libraryHandle, DLL_Get(b)->libraryHandle);
    EXPECT_EQ(DLL_Get(a)->libraryPath, game.game() + "libzkext.so");
    // The name is matched regardless of case, and freeing it clears the handle in every definition
    // that shares it.
    builtin::Number("external_free", {S("zkext.DLL")});
    EXPECT_EQ(DLL_Get(a)->libraryHandle, nullptr);
    EXPECT_EQ(DLL_Get(b)->libraryHandle, nullptr);
    // A definition whose library was freed stays defined, but calling it gives 0.
    EXPECT_EQ(builtin::Number("external_call", {N(a), N(4)}), 0);
    int c = Define("r_d");
    EXPECT_EQ(builtin::Number("external_call", {N(c), N(4)}), 4) << "a new definition loads it again";
}

TEST_F(External, DefinitionErrors) {
    struct Case {
        // The cases fail in turn on too few kinds for the count, no count at all, 17 arguments, a
        // text among six arguments, and a name the library does not export.
        std::vector<double> kinds;   // after library and name: convention, result kind, count, kinds...
        const char* message;
    } cases[] = {
        {{0, 0, 2, 0}, "Wrong number of arguments to external_define()"},
        {{0, 0}, "Wrong number of arguments to external_define()"},
        {{0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "DLL functions can have at most 16 arguments"},
        {{0, 0, 6, 0, 0, 0, 1, 0, 0}, "DLL functions with more than 4 arguments cannot have string arguments"},
        {{0, 0, 1, 0}, "Error defining an external function."},   // no such function
    };
    for (const Case& c : cases) {
        errors.text.clear();
        console.text.clear();
        // Only the last case uses an unexported name; the others use r_d6, which exists, so each
        // failure comes from the arguments alone.
        std::vector<RValue> args{S("zkext.dll"), S(c.message[0] == 'E' ? "missing" : "r_d6")};
        for (double k : c.kinds) args.push_back(N(k));
        RValue r = RValue_MakeUndefined();
        int id;
        Function_Find("external_define", &id);
        Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(r.val, -1) << c.message;
        EXPECT_NE((errors.text + console.text).find(c.message), std::string::npos) << errors.text << console.text;
        for (RValue& v : args) RValue_Free(&v);
    }
    EXPECT_GE(Define("r_d6"), 0) << "six reals are fine";
}

TEST_F(External, LibrariesLoadOnlyFromTheGameFolder) {
    // A library planted in the save area is never loaded, whatever name reaches it.
    Link(FromProgramFolder(ZK_EXT_TEST_LIBRARY), game.save() + "libplanted.so");
    Link(FromProgramFolder(ZK_EXT_TEST_LIBRARY), game.tmp / "libup.so");
    const std::string absolute = game.game() + "libzkext.so";
    const char* refused[] = {"planted.dll", "libplanted.so", "../x.dll", "../libup.so", "/tmp/x.dll",
                             "a/x.dll",     "a\\x.dll",      "",         "zkext",       absolute.c_str()};
    for (const char* name : refused) {
        errors.text.clear();
        EXPECT_EQ(Define("r_d", name), -1) << name;
        EXPECT_NE(errors.text.find("Error defining an external function."), std::string::npos) << name;
    }
    // At least one refused name gets as far as a load attempt, whose failure is reported on the
    // debug console.
    EXPECT_NE(console.text.find("LoadLibraryA failed with error code"), std::string::npos);
    // Both the real file name and the .dll form with different case are accepted.
    EXPECT_GE(Define("r_d", "libzkext.so"), 0);
    EXPECT_GE(Define("r_d", "zkext.DLL"), 0);
}

TEST_F(External, NamesAreAbsentWhileExternalCallsAreRestricted) {
    EXPECT_TRUE(Registered("external_define"));
    EXPECT_TRUE(Registered("external_call8"));
    Register(true);
    for (const char* name : {"external_define", "external_call", "external_free", "external_define0", "external_call8"}) {
        EXPECT_FALSE(Registered(name)) << name;
    }
    // Other families stay registered while only the external names disappear.
    EXPECT_TRUE(Registered("json_encode"));
}

TEST_F(External, RegistrationGetsTheRunnerServicesAndItsThreadPostsAnEvent) {
    // Defining ext_RegisterCallbacks is enough for the library to receive the runner services: the
    // count reads 1 without any external_call of reg.
    int reg = builtin::Number("external_define0", {S("zkext.dll"), S("ext_RegisterCallbacks"), N(0)});
    ASSERT_GE(reg, 0);
    int count = builtin::Number("external_define0", {S("zkext.dll"), S("registrations"), N(0)});
    EXPECT_EQ(builtin::Number("external_call0", {N(count)}), 1);
    int post = builtin::Number("external_define1", {S("zkext.dll"), S("post_from_thread"), N(0), N(0)});
    // The library posts event 75 from its own thread; the call returns 1 and the event waits in
    // the async queue.
    EXPECT_EQ(builtin::Number("external_call1", {N(post), N(75)}), 1);
    int map = -1, event = -1;
    ASSERT_TRUE(Async_TakeEvent(&map, &event));
    EXPECT_EQ(event, 75);
    EXPECT_EQ(builtin::Number("ds_map_find_value", {N(map), S("id")}), 42);
    EXPECT_EQ(builtin::Text("ds_map_find_value", {N(map), S("status")}), "done");
    EXPECT_EQ(builtin::Number("ds_map_find_value", {N(map), S("size")}), 3.5);
    EXPECT_EQ(builtin::Text("ds_map_find_value", {N(map), S("who")}), "worker");
    // A map taken directly from the queue belongs to the taker, so the test destroys it.
    DS_DestroyMap(map);
    // The async phase delivers the next one (no room here, so no instance runs it) and frees its map.
    EXPECT_EQ(builtin::Number("external_call1", {N(post), N(75)}), 1);
    // Posting again and running the async phase empties the queue and frees that event's map.
    Dispatch_AsyncEvents();
    EXPECT_FALSE(Async_TakeEvent(&map, &event));
    EXPECT_EQ(DS_FindMap(map), nullptr);
    EXPECT_EQ(g_AsyncLoad, -1);
}

// The level round trip the game makes: scr_level_new's map, json_encode, written through nsfs.dll
// with the eight functions as the game defines them, the first line read back and decoded.
TEST_F(External, LevelRoundTripThroughTheFileLibrary) {
    // Defines a file library function with convention 0, the given result kind and one kind per
    // entry (1 for text), and gives back the index or -1.
    auto define = [](const char* name, double result, std::vector<double> kinds) {
        std::vector<RValue> args{S("nsfs.dll"), S(name), N(0), N(result), N(static_cast<double>(kinds.size()))};
        for (double k : kinds) args.push_back(N(k));
        RValue r = RValue_MakeUndefined();
        int id;
        Function_Find("external_define", &id);
        Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (RValue& v : args) RValue_Free(&v);
        return r.val;
    };
    double openWrite = define("file_text_open_write_ns", 0, {1, 0});
    double writeLine = define("file_text_write_line_ns", 0, {0, 1});
    double openRead = define("file_text_open_read_ns", 0, {1, 0});
    double readLine = define("file_text_read_line_ns", 1, {0});
    double close = define("file_text_close_ns", 0, {0});
    double exists = define("file_exists_ns", 0, {1});
    double findFirst = define("file_find_first_ns", 1, {1});
    double findNext = define("file_find_next_ns", 1, {});
    for (double index : {openWrite, writeLine, openRead, readLine, close, exists, findFirst, findNext}) {
        ASSERT_GE(index, 0) << console.text;
    }

    int level = builtin::Number("ds_map_create", {});
    int section = builtin::Number("ds_map_create", {});
    builtin::Number("ds_map_add", {N(section), S("KEEP_POWERUP"), N(0)});
    builtin::Number("ds_map_add", {N(section), S("HEIGHT"), N(27)});
    builtin::Number("ds_map_add", {N(section), S("WIDTH"), N(192)});
    builtin::Number("ds_map_add", {N(section), S("MUSIC"), S("LAND")});
    builtin::Number("ds_map_add", {N(section), S("BACKGROUND"), S("CLASSIC")});
    for (const char* key : {"RAIN", "SNOW", "CLASSIC_SCROLL", "DAREDEVIL"}) {
        builtin::Number("ds_map_add", {N(section), S(key), N(0)});
    }
    for (const char* key : {"TILES", "TILES_BG", "OBJECTS", "MODIFIERS", "MARKERS"}) {
        int m = builtin::Number("ds_map_create", {});
        if (std::strcmp(key, "TILES") == 0) builtin::Number("ds_map_add", {N(m), S("3,25"), N(12)});
        builtin::Number("ds_map_add_map", {N(section), S(key), N(m)});
    }
    builtin::Number("ds_map_add_map", {N(level), S("MAIN"), N(section)});
    std::string text = builtin::Text("json_encode", {N(level)});
    ASSERT_NE(text, "");

    // The backslash path lands in the save area as Level/mine.json; -1 is passed as the second,
    // real argument.
    double file = builtin::Number("external_call", {N(openWrite), S("Level\\mine.json"), N(-1)});
    EXPECT_GE(file, 0);
    builtin::Number("external_call", {N(writeLine), N(file), S(text.c_str())});
    builtin::Number("external_call", {N(close), N(file)});
    // The written line ends in a newline, and nothing else is in the file.
    EXPECT_EQ(TempFolder::Read(game.save() + "Level/mine.json"), text + "\n");
    EXPECT_EQ(builtin::Number("external_call", {N(exists), S("Level/mine.json")}), 1);
    // Find-first gives the bare file name, and find-next gives the empty string once no match is
    // left.
    EXPECT_EQ(builtin::Text("external_call", {N(findFirst), S("Level/*.json")}), "mine.json");
    EXPECT_EQ(builtin::Text("external_call", {N(findNext)}), "");

    // Reading back with forward slashes reaches the same file.
    file = builtin::Number("external_call", {N(openRead), S("Level/mine.json"), N(-1)});
    std::string line = builtin::Text("external_call", {N(readLine), N(file)});
    builtin::Number("external_call", {N(close), N(file)});
    EXPECT_EQ(line, text);
    int back = builtin::Number("json_decode", {S(line.c_str())});
    ASSERT_GE(back, 0);
    // Decoding and encoding again gives the same text, so the nested maps survive the trip through
    // the file.
    EXPECT_EQ(builtin::Text("json_encode", {N(back)}), text);
    int backSection = builtin::Number("ds_map_find_value", {N(back), S("MAIN")});
    EXPECT_EQ(builtin::Number("ds_map_find_value", {N(backSection), S("WIDTH")}), 192);
    EXPECT_EQ(builtin::Text("ds_map_find_value", {N(backSection), S("MUSIC")}), "LAND");

    // The game's start-up check finds the library under the name it asks for.
    EXPECT_TRUE(LoadSave_BundleFileExists((game.game() + "\\nsfs.dll").c_str()));
}

}  // namespace

}  // namespace ZK_UNITY_ID
