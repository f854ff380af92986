/*
 * Tests the data-structure built-ins (maps, lists, stacks, queues, grids and the secure map save
 * and load) and the math family's random built-ins. Each test calls the registered functions
 * through the function table, with both consoles swapped for capturing objects so that error and
 * warning text can be compared. The DsBuiltins fixture starts the runner and registers only the
 * data-structure family, then restores the consoles and global flags afterwards. Its helpers find
 * a built-in by name, run it, and release the arguments and results. SecureMaps adds a set of
 * temporary game folders and frees buffers and structures before the base teardown runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Function/Function_Math.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_Functions.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Random.h"
#include "Support/Support_SecureMap.h"
#include "GameFolders.h"
#include "Platform/MemoryManager.h"

namespace ZK_UNITY_ID {

namespace {

// Console that appends every formatted line to text, so tests can compare exact output or search
// it; vsnprintf truncates any single line longer than 4095 characters.
struct Capture : tagIConsole {
    std::string text;
    void OutputV(const char* fmt, va_list ap) override {
        char line[4096];
        std::vsnprintf(line, sizeof line, fmt, ap);
        text += line;
    }
};

class DsBuiltins : public ::testing::Test {
protected:
    // The order matters: the real consoles are saved before being replaced. Errors then go to
    // main_csol and warnings and bounds lines to dbg_csol. The table is freed before the family is
    // registered, so it holds exactly this family, whose count and positions the registration test
    // checks.
    void SetUp() override {
        RunWide_Init();
        savedMain = main_csol;
        savedDbg = dbg_csol;
        main_csol = &errors;
        dbg_csol = &console;
        // Both global options are set for each test and cleared in TearDown, so they do not carry
        // over into other suites.
        g_OptHeadless = true;
        g_OptNoErrors = true;
        Function_FreeAll();
        Function_Data_Structures_Init();
    }
    // Reverses SetUp: the table is freed and the consoles are restored before RunWide_Release runs
    // last.
    void TearDown() override {
        Function_FreeAll();
        main_csol = savedMain;
        dbg_csol = savedDbg;
        g_OptHeadless = false;
        g_OptNoErrors = false;
        RunWide_Release();
    }
    // The values N and S build are handed to the Call helpers, which free them; tests never free
    // their own arguments.
    static RValue N(double v) { return RValue_MakeReal(v); }
    static RValue S(const char* text) {
        RValue v = RValue_MakeUnset();
        RValue_SetString(&v, text);
        return v;
    }
    // Calls the built-in; the arguments are released afterwards; the caller frees the result.
    RValue Call(const char* name, std::vector<RValue> args = {}) {
        // The result starts undefined, so a name that is not registered yields undefined instead
        // of garbage, and the test carries on after ADD_FAILURE.
        RValue r = RValue_MakeUndefined();
        int id = -1;
        if (!Function_Find(name, &id)) {
            ADD_FAILURE() << name << " is not registered";
        } else {
            // The built-in gets null for both instance pointers, the vector's size as the argument
            // count, and writes its result into r.
            Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        }
        // Arguments are freed whether or not the function was found, so callers can build them
        // inline without keeping copies.
        for (RValue& a : args) RValue_Free(&a);
        return r;
    }
    double Num(const char* name, std::vector<RValue> args = {}) {
        RValue r = Call(name, std::move(args));
        // A wrong kind records a failure tagged with the name, but val is still returned so the
        // test can go on.
        EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_REAL)) << name;
        double v = r.val;
        RValue_Free(&r);
        return v;
    }
    std::string Str(const char* name, std::vector<RValue> args) {
        RValue r = Call(name, std::move(args));
        // A null C string becomes "<not a string>", so a result of the wrong kind shows up
        // readably in the failure message.
        std::string t = RValue_GetCString(&r) ? RValue_GetCString(&r) : "<not a string>";
        RValue_Free(&r);
        return t;
    }
    // Only the kind tag is returned; tests use it to spot undefined results and values whose map
    // or list mark was dropped.
    uint32_t Kind(const char* name, std::vector<RValue> args) {
        RValue r = Call(name, std::move(args));
        uint32_t k = r.kind;
        RValue_Free(&r);
        return k;
    }
    // errors collects main_csol output (error messages) and console collects dbg_csol output
    // (warnings and out-of-bounds lines).
    Capture errors, console;
    tagIConsole* savedMain = nullptr;
    tagIConsole* savedDbg = nullptr;
};

// Text the built-ins write to the error console when an index names no structure of the expected
// kind; tests look for it as a substring.
const char* kNoStructure = "Data structure with index does not exist.";

// The first fourteen entries are checked by name and argument count, where -1 marks ds_stack_push
// as taking a variable count. Later families are spot-checked by index, for example ds_list_create
// at 25 and ds_grid_sort at 129, the last of the 130 entries.
TEST_F(DsBuiltins, RegistersTheFamilyInOrderWithFlagOne) {
    const std::vector<std::pair<std::string, int>> head = {
        {"ds_set_precision", 1}, {"ds_exists", 2}, {"ds_stack_create", 0}, {"ds_stack_destroy", 1},
        {"ds_stack_clear", 1}, {"ds_stack_copy", 2}, {"ds_stack_size", 1}, {"ds_stack_empty", 1},
        {"ds_stack_push", -1}, {"ds_stack_pop", 1}, {"ds_stack_top", 1}, {"ds_stack_write", 1},
        {"ds_stack_read", 2}, {"ds_queue_create", 0}};
    ASSERT_EQ(Function_Count(), 130);
    for (size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(Function_Entry(static_cast<int>(i))->name, head[i].first);
        EXPECT_EQ(Function_Entry(static_cast<int>(i))->argc, head[i].second) << head[i].first;
    }
    auto at = [](const char* name) {
        int id = -1;
        Function_Find(name, &id);
        return id;
    };
    EXPECT_EQ(at("ds_list_create"), 25);
    EXPECT_EQ(at("ds_list_set_pre"), 45);
    EXPECT_EQ(at("ds_map_create"), 46);
    EXPECT_EQ(at("ds_map_read"), 69);
    EXPECT_EQ(at("ds_map_secure_save"), 70);
    EXPECT_EQ(at("ds_map_secure_load"), 71);
    EXPECT_EQ(at("ds_map_secure_load_buffer"), 72);
    EXPECT_EQ(at("ds_map_secure_save_buffer"), 73);
    EXPECT_EQ(at("ds_priority_create"), 74);
    EXPECT_EQ(at("ds_grid_create"), 90);
    EXPECT_EQ(at("ds_grid_sort"), 129);
    for (int i = 0; i < Function_Count(); ++i) EXPECT_EQ(Function_Entry(i)->flag, 1) << Function_Entry(i)->name;
}

// Re-registers the table with the math family alone, so indices here are positions within that
// family.
TEST_F(DsBuiltins, RandomNamesTakeTheirPlacesInTheMathFamily) {
    Function_FreeAll();
    Function_Math_Init();
    std::vector<std::string> got;
    for (int i = 0; i < Function_Count(); ++i) got.push_back(Function_Entry(i)->name);
    const std::vector<std::string> random = {"random", "random_range", "irandom", "irandom_range",
                                             "random_use_old_version", "random_set_seed", "random_get_seed",
                                             "randomize", "randomise"};
    const size_t at = static_cast<size_t>(std::find(got.begin(), got.end(), "random") - got.begin());
    ASSERT_EQ(at, 26u) << "after the kind tests and the array built-ins";
    // The range begin()+26 to begin()+35 holds exactly the nine random names, in registration
    // order.
    EXPECT_EQ(std::vector<std::string>(got.begin() + 26, got.begin() + 35), random);
    const size_t choose = static_cast<size_t>(std::find(got.begin(), got.end(), "choose") - got.begin());
    // Guards the read of got[choose + 1]; the median check then covers the entry before choose.
    ASSERT_LT(choose + 1, got.size());
    EXPECT_EQ(got[choose - 1], "median");
    EXPECT_EQ(got[choose + 1], "clamp") << "choose sits between median and clamp, before the conversions";
}

// The seed starts at 0. Setting -1 reads back as 4294967295 (2^32 - 1), so the seed is kept as an
// unsigned 32-bit value.
TEST_F(DsBuiltins, RandomBuiltins) {
    Function_FreeAll();
    Function_Math_Init();
    EXPECT_EQ(Num("random_get_seed"), 0);
    Num("random_set_seed", {N(-1)});
    EXPECT_EQ(Num("random_get_seed"), 4294967295.0);
    int before = g_Random.position;
    EXPECT_EQ(Num("irandom", {N(0)}), 0);
    // Each draw moves position by 15 modulo 16, that is, back by one. Two draws from 5 give (5 +
    // 30) & 15 = 3.
    EXPECT_EQ(g_Random.position, (before + 30) & 15) << "two words drawn";
    // Equal bounds return that bound, and reversed bounds such as (7, 3) or (2, -2) still land
    // between the smaller and the larger one. irandom with -3 stays in [-3, 0] and random_range
    // excludes its upper end.
    EXPECT_EQ(Num("irandom_range", {N(5), N(5)}), 5);
    for (int i = 0; i < 50; ++i) {
        double v = Num("irandom_range", {N(7), N(3)});
        EXPECT_TRUE(v >= 3 && v <= 7) << v;
        double w = Num("irandom", {N(-3)});
        EXPECT_TRUE(w >= -3 && w <= 0) << w;
        double r = Num("random_range", {N(2), N(-2)});
        EXPECT_TRUE(r >= -2 && r < 2) << r;
    }
    // The span of about 1.84e19 does not fit in int64, yet the result still stays between the
    // bounds.
    double wide = Num("irandom_range", {N(-9.2e18), N(9.2e18)});
    EXPECT_TRUE(wide >= -9.2e18 && wide <= 9.2e18) << "a span beyond the int64 range stays in bounds";
    before = g_Random.position;
    // choose with no arguments returns 0 without drawing; with one argument it returns that
    // argument after exactly one draw.
    EXPECT_EQ(Num("choose"), 0);
    EXPECT_EQ(g_Random.position, before) << "no draw";
    EXPECT_EQ(Str("choose", {S("a")}), "a");
    EXPECT_EQ(g_Random.position, (before + 15) & 15) << "one draw";
    // The old version's mask changes nothing observable.
    Random_SetSeed(0);
    // The first word after seeding with 0, read before switching to the old version, is compared
    // with the word after switching and reseeding.
    uint32_t a = Random_Next();
    Num("random_use_old_version", {N(1)});
    Random_SetSeed(0);
    EXPECT_EQ(Random_Next(), a);
    // Zero limits give zero, and the extreme negative limits are run only for their bounds.
    EXPECT_EQ(Random_NextInt(0), 0u);
    EXPECT_EQ(Random_NextInt64(0), 0);
    EXPECT_GE(Random_NextInt64(INT64_MIN), INT64_MIN);
    EXPECT_LE(Random_NextInt(INT32_MIN), 0x80000000u);
}

// ds_map_add returns 1 for a new key and 0 for an existing one, leaving the first value.
// ds_map_replace returns 1 when the key existed and 0 when it added it, so n is added and the size
// becomes 2.
TEST_F(DsBuiltins, MapBuiltinsAndTheirErrors) {
    int m = static_cast<int>(Num("ds_map_create"));
    EXPECT_EQ(Num("ds_map_add", {N(m), S("k"), N(1)}), 1);
    EXPECT_EQ(Num("ds_map_add", {N(m), S("k"), N(2)}), 0);
    EXPECT_EQ(Num("ds_map_find_value", {N(m), S("k")}), 1);
    EXPECT_EQ(Num("ds_map_replace", {N(m), S("k"), N(3)}), 1);
    EXPECT_EQ(Num("ds_map_replace", {N(m), S("n"), N(4)}), 0);
    EXPECT_EQ(Num("ds_map_size", {N(m)}), 2);
    // The first set_post on the new key x returns 5, and the second, given 6, also returns 5.
    EXPECT_EQ(Num("ds_map_set_post", {N(m), S("x"), N(5)}), 5);
    EXPECT_EQ(Num("ds_map_set_post", {N(m), S("x"), N(6)}), 5);
    EXPECT_EQ(errors.text, "");
    // Nesting.
    int list = static_cast<int>(DS_CreateList());
    int m2 = static_cast<int>(Num("ds_map_create"));
    int m3 = static_cast<int>(Num("ds_map_create"));
    ASSERT_EQ(m3, 2);
    // A value of int32 kind is refused as a map index with an error, while the real 2.7 is
    // truncated to map 2 and accepted.
    EXPECT_EQ(Num("ds_map_add_map", {N(m), S("int"), RValue_MakeInt32(m2)}), 0);
    EXPECT_NE(errors.text.find("Invalid map index for value"), std::string::npos);
    errors.text.clear();
    EXPECT_EQ(Num("ds_map_add_map", {N(m), S("m"), N(2.7)}), 1) << "2.7 takes map 2";
    EXPECT_EQ(Num("ds_map_add_list", {N(m), S("l"), N(list)}), 1);
    // The stored value carries a list mark, but reading it back gives a plain real.
    EXPECT_EQ(Kind("ds_map_find_value", {N(m), S("l")}), static_cast<uint32_t>(VALUE_REAL)) << "the mark is dropped";
    // Putting a map inside itself is refused with its own error; list index 99 names no list and
    // is refused the same way.
    EXPECT_EQ(Num("ds_map_replace_map", {N(m), S("m"), N(m)}), 0);
    EXPECT_NE(errors.text.find("Unable to use same map for replace"), std::string::npos);
    errors.text.clear();
    EXPECT_EQ(Num("ds_map_add_list", {N(m), S("bad"), N(99)}), 0);
    EXPECT_NE(errors.text.find("Invalid list index for value"), std::string::npos);
    errors.text.clear();
    // set_post of a marked value hands back a plain number.
    EXPECT_EQ(Kind("ds_map_set_post", {N(m), S("l"), N(0)}), static_cast<uint32_t>(VALUE_REAL));
    // Overwriting the marked entry does not free the list it referred to. Destroying m, however,
    // destroys m3, which m still owns under key m.
    EXPECT_TRUE(DS_Exists(list, DS_KIND_LIST)) << "replacing the value does not destroy what it owned";
    Call("ds_map_destroy", {N(m)});
    EXPECT_FALSE(DS_Exists(m3, DS_KIND_MAP)) << "the owned map goes with its owner";
    // The second destroy of m is silent because its slot lies within the table. Index 50 lies past
    // the end and reports the no-structure error.
    Call("ds_map_destroy", {N(m)});
    EXPECT_EQ(errors.text, "") << "a free slot inside the table is silent";
    Call("ds_map_destroy", {N(50)});
    EXPECT_NE(errors.text.find(kNoStructure), std::string::npos);
    errors.text.clear();
    // The add on a missing map returns 0 and still reports the error.
    EXPECT_EQ(Num("ds_map_add", {N(50), S("k"), N(1)}), 0) << "0 first";
    EXPECT_NE(errors.text.find(kNoStructure), std::string::npos);
    // Walk order a, b, c -> b, c, a; undefined after the last.
    int w = static_cast<int>(Num("ds_map_create"));
    for (const char* k : {"a", "b", "c"}) Call("ds_map_add", {N(w), S(k), N(0)});
    EXPECT_EQ(Str("ds_map_find_first", {N(w)}), "b");
    EXPECT_EQ(Str("ds_map_find_next", {N(w), S("b")}), "c");
    EXPECT_EQ(Str("ds_map_find_next", {N(w), S("c")}), "a");
    EXPECT_EQ(Kind("ds_map_find_next", {N(w), S("a")}), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Str("ds_map_find_last", {N(w)}), "a");
    EXPECT_EQ(Str("ds_map_find_previous", {N(w), S("a")}), "c");
    // Bucket counts: powers of two up to 65,536, else the default.
    for (double n : {1.0, 65536.0, 3.0, 131072.0, -4.0, 0.0}) {
        int idx = static_cast<int>(Num("ds_map_create", {N(n)}));
        // For example, 3 is not a power of two and 131072 is above the limit, so both get 256, as
        // do -4 and 0.
        int32_t want = (n == 1.0 || n == 65536.0) ? static_cast<int32_t>(n) : 256;
        EXPECT_EQ(DS_FindMap(idx)->BucketCount(), want) << n;
    }
}

// An add with only the list index reports the no-structure error, even though the list exists.
TEST_F(DsBuiltins, ListStackQueueBuiltins) {
    int l = static_cast<int>(Num("ds_list_create"));
    Call("ds_list_add", {N(l)});
    EXPECT_NE(errors.text.find(kNoStructure), std::string::npos) << "the index alone reports";
    errors.text.clear();
    Call("ds_list_add", {N(l), N(3), S("b"), N(1), S("a")});
    // Sorting with 1 puts numbers before strings: 3, "b", 1, "a" becomes 1, 3, "a", "b". Index 4
    // lies past the end and gives undefined.
    Call("ds_list_sort", {N(l), N(1)});
    EXPECT_EQ(Num("ds_list_find_value", {N(l), N(0)}), 1);
    EXPECT_EQ(Num("ds_list_find_value", {N(l), N(1)}), 3);
    EXPECT_EQ(Str("ds_list_find_value", {N(l), N(2)}), "a");
    EXPECT_EQ(Kind("ds_list_find_value", {N(l), N(4)}), static_cast<uint32_t>(VALUE_UNDEFINED));
    int inner = static_cast<int>(Num("ds_map_create"));
    // Slot 0 holds the inner map's index. Neither mark_as_map nor set_post returns a marked value,
    // and set_post leaves the slot unmarked, so it is marked again before copying.
    Call("ds_list_set", {N(l), N(0), N(inner)});
    EXPECT_EQ(Kind("ds_list_mark_as_map", {N(l), N(0)}), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(Kind("ds_list_set_post", {N(l), N(0), N(inner)}), static_cast<uint32_t>(VALUE_REAL))
        << "set_post hands back no mark";
    Call("ds_list_mark_as_map", {N(l), N(0)});
    int copy = static_cast<int>(Num("ds_list_create"));
    // The copy carries the map mark. Destroying the copy destroys inner, even though l still holds
    // its index as a number.
    Call("ds_list_copy", {N(copy), N(l)});
    Call("ds_list_destroy", {N(copy)});
    EXPECT_FALSE(DS_Exists(inner, DS_KIND_MAP)) << "copies own the same structures";
    EXPECT_EQ(Num("ds_list_find_value", {N(l), N(0)}), inner);
    // The second destroy of copy is silent because its slot lies within the list table.
    Call("ds_list_destroy", {N(copy)});
    EXPECT_EQ(errors.text, "");

    int s = static_cast<int>(Num("ds_stack_create"));
    // Pushes 1, 2, 3, writes the stack to text, clears it, and reads the text back; the pop then
    // returns the top value, 3.
    Call("ds_stack_push", {N(s), N(1), N(2), N(3)});
    std::string text = Str("ds_stack_write", {N(s)});
    Call("ds_stack_clear", {N(s)});
    Call("ds_stack_read", {N(s), S(text.c_str())});
    EXPECT_EQ(Num("ds_stack_pop", {N(s)}), 3);
    Call("ds_stack_destroy", {N(s)});
    // Unlike a map, a stack destroyed twice reports the no-structure error the second time.
    Call("ds_stack_destroy", {N(s)});
    EXPECT_NE(errors.text.find(kNoStructure), std::string::npos) << "a destroyed stack reports";
    errors.text.clear();
    int q = static_cast<int>(Num("ds_queue_create"));
    // Unlike ds_list_add, an enqueue with only the index writes no error.
    Call("ds_queue_enqueue", {N(q)});
    EXPECT_EQ(errors.text, "") << "enqueue with the index alone does nothing";
    Call("ds_queue_enqueue", {N(q), S("x"), N(2)});
    // Dequeue returns the head "x" and tail returns the last value enqueued, 2.
    EXPECT_EQ(Str("ds_queue_dequeue", {N(q)}), "x");
    EXPECT_EQ(Num("ds_queue_tail", {N(q)}), 2);
    EXPECT_EQ(Num("ds_exists", {N(q), N(DS_KIND_QUEUE)}), 1);
    // A negative precision is stored as its absolute value, so -0.5 becomes 0.5.
    Call("ds_set_precision", {N(-0.5)});
    EXPECT_EQ(g_DsPrecision, 0.5);
}

TEST_F(DsBuiltins, NativeHelpersRunTheBuiltinsAndReportTheirErrors) {
    // Each pair is a key, a number and a string. A null string keeps the number (id = 7), while a
    // non-null string takes precedence (status = "ok").
    int m = DS_CreateMapFromPairs(2, "id", 7.0, static_cast<const char*>(nullptr), "status", 0.0, "ok");
    DS_MapAddInt(m, "i", 3);
    DS_MapAddReal(m, "r", 2.5);
    // The int64 value keeps its own kind through the map instead of turning into a real, as the
    // kind check below shows.
    DS_MapAddInt64(m, "big", int64_t{1} << 40);
    DS_MapAddString(m, "s", "text");
    DS_MapAddReal(m, "id", 99);   // present: the first value stays
    EXPECT_EQ(Num("ds_map_find_value", {N(m), S("id")}), 7);
    EXPECT_EQ(Str("ds_map_find_value", {N(m), S("status")}), "ok");
    EXPECT_EQ(Num("ds_map_find_value", {N(m), S("i")}), 3);
    EXPECT_EQ(Num("ds_map_find_value", {N(m), S("r")}), 2.5);
    RValue big = Call("ds_map_find_value", {N(m), S("big")});
    EXPECT_EQ(big.kind, static_cast<uint32_t>(VALUE_INT64));
    EXPECT_EQ(big.v64, int64_t{1} << 40);
    EXPECT_EQ(Str("ds_map_find_value", {N(m), S("s")}), "text");
    EXPECT_EQ(errors.text, "");

    // A list added to a map, and a map added to a list, go with their owner.
    int owned = DS_CreateList();
    DS_MapAddList(m, "list", owned);
    DS_MapClear(m);
    EXPECT_EQ(Num("ds_map_size", {N(m)}), 0);
    EXPECT_FALSE(DS_Exists(owned, DS_KIND_LIST));
    int l = DS_CreateList();
    int inner = DS_CreateMap();
    // The list keeps -5 as int64, and the map added with DS_ListAddMap is destroyed with the list.
    DS_ListAddInt64(l, -5);
    DS_ListAddMap(l, inner);
    EXPECT_EQ(Num("ds_list_size", {N(l)}), 2);
    EXPECT_EQ(Kind("ds_list_find_value", {N(l), N(0)}), static_cast<uint32_t>(VALUE_INT64));
    Call("ds_list_destroy", {N(l)});
    EXPECT_FALSE(DS_Exists(inner, DS_KIND_MAP)) << "the list owned the map";
    EXPECT_EQ(errors.text, "");

    // Missing structures report the built-ins' error; a negative queue index is silent.
    const std::vector<void (*)()> missing = {
        [] { DS_MapClear(40); },          [] { DS_MapAddInt(40, "k", 1); },
        [] { DS_MapAddString(40, "k", "v"); }, [] { DS_MapAddList(-1, "k", 0); },
        [] { DS_ListClear(40); },         [] { DS_ListAddInt64(40, 1); },
        [] { DS_ListAddMap(40, 0); },     [] { DS_QueueSize(40); },
    };
    for (size_t i = 0; i < missing.size(); ++i) {
        errors.text.clear();
        missing[i]();
        EXPECT_NE(errors.text.find(kNoStructure), std::string::npos) << "case " << i;
    }
    errors.text.clear();
    // With a negative index, the size is 0, nothing is written, and the dequeue leaves out at 42.
    EXPECT_EQ(DS_QueueSize(-1), 0);
    RValue out = RValue_MakeReal(42);
    DS_QueueDequeue(-1, &out);
    EXPECT_EQ(out.val, 42);
    EXPECT_EQ(errors.text, "");

    int q = DS_CreateQueue();
    // Values enqueued by the built-in are read back in order by the native dequeue. Each dequeue
    // overwrites out, first with the string and then with the real 2.
    Call("ds_queue_enqueue", {N(q), S("first"), N(2)});
    EXPECT_EQ(DS_QueueSize(q), 2);
    DS_QueueDequeue(q, &out);
    EXPECT_STREQ(RValue_GetCString(&out), "first");
    DS_QueueDequeue(q, &out);
    EXPECT_EQ(out.kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(out.val, 2);
    EXPECT_EQ(DS_QueueSize(q), 0);
    RValue_Free(&out);
}

TEST_F(DsBuiltins, GridLinesAndReleaseMode) {
    // Reading [3,0] on a 3 x 2 grid gives undefined. The console line says "writing" even for a
    // read and names grid 0.
    int g = static_cast<int>(Num("ds_grid_create", {N(3), N(2)}));
    EXPECT_EQ(Kind("ds_grid_get", {N(g), N(3), N(0)}), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(console.text, "Grid 0, index out of bounds writing [3,0] - size is [3,2]\n");
    console.text.clear();
    Call("ds_grid_set", {N(g), N(1), N(1), S("a")});
    Call("ds_grid_set", {N(g), N(0), N(0), N(1)});
    // The region holds the string "a" and numbers. get_max returns the string and warns about the
    // mix, and the disk query warns the same way.
    EXPECT_EQ(Str("ds_grid_get_max", {N(g), N(0), N(0), N(2), N(1)}), "a");
    EXPECT_EQ(console.text, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    console.text.clear();
    Str("ds_grid_get_disk_min", {N(g), N(1), N(1), N(5)});
    EXPECT_EQ(console.text, "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
    console.text.clear();
    // Only numbers count: of the six cells, "a" is skipped and the other five are 1 and four empty
    // zeros, so 1 / 5 = 0.2.
    EXPECT_EQ(Num("ds_grid_get_mean", {N(g), N(0), N(0), N(2), N(1)}), 0.2) << "only numbers count";

    // After Runner_SetReleaseMode(false), out-of-bounds reads still give undefined, the write at
    // (-1, 7) is ignored so (0,0) stays 1, and no console line appears.
    Runner_SetReleaseMode(false);
    EXPECT_EQ(Kind("ds_grid_get", {N(g), N(3), N(0)}), static_cast<uint32_t>(VALUE_UNDEFINED));
    Call("ds_grid_set", {N(g), N(-1), N(7), N(1)});
    EXPECT_EQ(Num("ds_grid_get", {N(g), N(0), N(0)}), 1);
    Str("ds_grid_get_max", {N(g), N(0), N(0), N(2), N(1)});
    EXPECT_EQ(console.text, "") << "release mode keeps the bounds test and drops the lines";
    // With the mode set back to true, the out-of-bounds line is written again.
    Runner_SetReleaseMode(true);
    Call("ds_grid_get", {N(g), N(3), N(0)});
    EXPECT_NE(console.text, "");
    // A missing grid gives width 0 and the error goes to the errors console, not the warning
    // console.
    EXPECT_EQ(Num("ds_grid_width", {N(9)}), 0);
    EXPECT_NE(errors.text.find(kNoStructure), std::string::npos);
}

// A grid of 2^28 cells (4 GiB) is more than one block of the memory manager holds: it is refused with
// a message, and the built-ins that follow find no grid instead of a grid without cells.
TEST_F(DsBuiltins, AGridTooLargeToAllocateIsRefused) {
    // 16384 x 16384 is 268,435,456 cells. Create returns -1, so the set on index 0 finds no grid
    // and reports.
    EXPECT_EQ(Num("ds_grid_create", {N(16384), N(16384)}), -1);
    EXPECT_EQ(console.text, "ds_grid_create: a grid of 16384 x 16384 cells cannot be made\n");
    Call("ds_grid_set", {N(0), N(16383), N(16383), N(1)});
    EXPECT_NE(errors.text.find(kNoStructure), std::string::npos);

    // A size that is no number at all would otherwise read as 0 and make an empty grid.
    for (auto [w, h] : {std::pair{NAN, 1.0}, {1.0, NAN}, {INFINITY, 2.0}, {3.0, -INFINITY}}) {
        console.text.clear();
        EXPECT_EQ(Num("ds_grid_create", {N(w), N(h)}), -1) << w << " x " << h;
        EXPECT_NE(console.text.find("cannot be made"), std::string::npos);
    }

    const int g = static_cast<int>(Num("ds_grid_create", {N(4), N(3)}));
    ASSERT_GE(g, 0);
    Call("ds_grid_set", {N(g), N(3), N(2), N(7)});
    // A resize that cannot be allocated leaves the 4 x 3 grid and its contents as they were.
    Call("ds_grid_resize", {N(g), N(16384), N(16384)});
    EXPECT_EQ(Num("ds_grid_width", {N(g)}), 4);
    EXPECT_EQ(Num("ds_grid_height", {N(g)}), 3);
    EXPECT_EQ(Num("ds_grid_get", {N(g), N(3), N(2)}), 7);
}

// A size that reads as no number (NaN, an infinity, a text that is no number) would otherwise be
// taken as 0: create makes no grid and resize leaves the grid as it was, each with its console line.
// A text that is a number is a size like any other.
TEST_F(DsBuiltins, GridSizesThatAreNoNumberAreRefused) {
    // The sizes are factories because Call frees its arguments, so each call needs fresh values.
    // typeError marks the case where g_ErrorAbort is expected to be set.
    struct Case {
        const char* label;
        std::function<RValue()> w, h;
        bool typeError;   // a kind the argument getter refuses, with its (here suppressed) error
    } cases[] = {
        {"NaN x 3", [] { return N(NAN); }, [] { return N(3); }, false},
        {"4 x inf", [] { return N(4); }, [] { return N(INFINITY); }, false},
        {"-inf x 3", [] { return N(-INFINITY); }, [] { return N(3); }, false},
        {"'abc' x 2", [] { return S("abc"); }, [] { return N(2); }, false},
        {"4 x 'x1'", [] { return N(4); }, [] { return S("x1"); }, false},
        {"'Infinity' x 3", [] { return S("Infinity"); }, [] { return N(3); }, false},
        {"undefined x 3", [] { return RValue_MakeUndefined(); }, [] { return N(3); }, true},
    };
    // Counts live grids among the first 64 indices, to show that a refused create adds none.
    const auto Grids = [] {
        int n = 0;
        for (int i = 0; i < 64; ++i) n += DS_FindGrid(i) != nullptr;
        return n;
    };
    const int g = static_cast<int>(Num("ds_grid_create", {N(4), N(3)}));
    ASSERT_GE(g, 0);
    Call("ds_grid_set", {N(g), N(3), N(2), N(7)});
    const int grids = Grids();
    // Errors are suppressed for the loop, and g_ErrorAbort is reset before each case, so the check
    // reads only that case's effect.
    g_ErrorSuppressed = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g_ErrorAbort = false;
        console.text.clear();
        EXPECT_EQ(Num("ds_grid_create", {c.w(), c.h()}), -1);
        EXPECT_EQ(Grids(), grids) << "no grid made";
        EXPECT_NE(console.text.find("ds_grid_create: a grid of "), std::string::npos) << console.text;
        console.text.clear();
        RValue none = Call("ds_grid_resize", {N(g), c.w(), c.h()});
        RValue_Free(&none);
        EXPECT_NE(console.text.find("ds_grid_resize: a grid of "), std::string::npos) << console.text;
        EXPECT_EQ(Num("ds_grid_width", {N(g)}), 4);
        EXPECT_EQ(Num("ds_grid_height", {N(g)}), 3);
        EXPECT_EQ(Num("ds_grid_get", {N(g), N(3), N(2)}), 7);
        EXPECT_EQ(g_ErrorAbort, c.typeError);
    }
    g_ErrorSuppressed = false;
    g_ErrorAbort = false;
    console.text.clear();
    // Strings that hold numbers are accepted, and surrounding spaces in " 2 " are tolerated; no
    // console line is written.
    Call("ds_grid_resize", {N(g), S("5"), S(" 2 ")});
    EXPECT_EQ(Num("ds_grid_width", {N(g)}), 5);
    EXPECT_EQ(Num("ds_grid_height", {N(g)}), 2);
    EXPECT_EQ(console.text, "");
    const int t = static_cast<int>(Num("ds_grid_create", {S("6"), N(1)}));
    EXPECT_EQ(Num("ds_grid_width", {N(t)}), 6);
}

}  // namespace

namespace {

// The secure map built-ins on a temporary save area, with the buffer table beside them.
class SecureMaps : public DsBuiltins {
protected:
    // The folders are made after the base SetUp. TearDown frees buffers and structures while they
    // still exist, before the folders go and the base teardown releases the runner.
    void SetUp() override {
        DsBuiltins::SetUp();
        folders = std::make_unique<GameFolders>();
    }
    void TearDown() override {
        Buffer_FreeAll();
        DS_FreeAll();
        folders.reset();
        DsBuiltins::TearDown();
    }
    // The name is appended straight to the save folder path, with no separator inserted.
    std::string SavePath(const char* name) const { return folders->save() + name; }
    // A grow buffer holding the bytes, its position at the start.
    static int BufferOf(const std::string& bytes) {
        // The bytes are written one byte per element, then the buffer is seeked back to the start
        // so a load reads from the first byte.
        int b = Buffer_Create(16, BUFFER_GROW, 1);
        IBuffer* buffer = Buffer_Find(b);
        buffer->WriteBytes(bytes.data(), 1, static_cast<int>(bytes.size()));
        buffer->Seek(BUFFER_SEEK_START, 0);
        return b;
    }
    // A map of one number and an owned list, as the game would build it.
    int SampleMap() {
        // The list is added with ds_map_add_list, so the map owns it and a save must include the
        // nested list.
        int m = static_cast<int>(Num("ds_map_create"));
        Call("ds_map_add", {N(m), S("key"), N(3)});
        int l = static_cast<int>(Num("ds_list_create"));
        Call("ds_list_add", {N(l), N(1), S("two")});
        Call("ds_map_add_list", {N(m), S("list"), N(l)});
        return m;
    }
    // ASSERT stops the test if the load failed (-1) or the "list" entry does not name a live list,
    // before its elements are read.
    void ExpectSample(int m) {
        ASSERT_GE(m, 0);
        EXPECT_EQ(Num("ds_map_find_value", {N(m), S("key")}), 3);
        int l = static_cast<int>(Num("ds_map_find_value", {N(m), S("list")}));
        ASSERT_TRUE(DS_Exists(l, DS_KIND_LIST));
        EXPECT_EQ(Num("ds_list_find_value", {N(l), N(0)}), 1);
        EXPECT_EQ(Str("ds_list_find_value", {N(l), N(1)}), "two");
    }
    std::unique_ptr<GameFolders> folders;
};

TEST_F(SecureMaps, FilesAndBuffersRoundTripTheMapOnThisMachine) {
    // The buffer family is registered next to the data-structure family so the buffer built-ins
    // can be called too.
    Function_Buffer_Init();
    int m = SampleMap();
    // The saved file is a single line whose first 80 characters equal this machine's stamp; the
    // stamp returned by DS_SecureStamp is released with MM_Free.
    EXPECT_EQ(Num("ds_map_secure_save", {N(m), S("save.dat")}), 0);
    const std::string file = TempFolder::Read(SavePath("save.dat"));
    ASSERT_GT(file.size(), 80u);
    EXPECT_EQ(file.find('\n'), std::string::npos);
    char* stamp = DS_SecureStamp();
    EXPECT_EQ(file.substr(0, 80), stamp) << "this machine's stamp first";
    MM_Free(stamp);

    // Loading makes a new map with a different index whose contents match the sample.
    int loaded = static_cast<int>(Num("ds_map_secure_load", {S("save.dat")}));
    EXPECT_NE(loaded, m);
    ExpectSample(loaded);

    // The file's bytes in a buffer load the same map; saving into a buffer writes the same bytes.
    ExpectSample(static_cast<int>(Num("ds_map_secure_load_buffer", {N(BufferOf(file))})));
    int b = Buffer_Create(1, BUFFER_GROW, 1);
    // Saving into a buffer writes exactly the file's bytes: usedSize equals the file size and no
    // trailing zero is written. The seek back to the start lets the same buffer load again.
    EXPECT_EQ(Num("ds_map_secure_save_buffer", {N(m), N(b)}), 0);
    IBuffer* buffer = Buffer_Find(b);
    ASSERT_EQ(buffer->usedSize, static_cast<int>(file.size())) << "text without a terminating zero";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data), file.size()), file);
    buffer->Seek(BUFFER_SEEK_START, 0);
    ExpectSample(static_cast<int>(Num("ds_map_secure_load_buffer", {N(b)})));

    // An index that names no map saves the empty object.
    EXPECT_EQ(Num("ds_map_secure_save", {N(9999), S("empty.dat")}), 0);
    int empty = static_cast<int>(Num("ds_map_secure_load", {S("empty.dat")}));
    ASSERT_GE(empty, 0);
    EXPECT_EQ(Num("ds_map_size", {N(empty)}), 0);
    EXPECT_EQ(errors.text, "");
}

TEST_F(SecureMaps, RefusesOtherMachinesDamagedShortAndMissingFiles) {
    Function_Buffer_Init();
    int m = SampleMap();
    Call("ds_map_secure_save", {N(m), S("good.dat")});
    const std::string good = TempFolder::Read(SavePath("good.dat"));
    ASSERT_GT(good.size(), 80u);

    // The foreign case keeps the body of a good save but puts another machine's stamp in front of
    // it.
    char* other = DS_SecureStampOf("another machine entirely");
    std::string foreign = std::string(other) + good.substr(80);
    MM_Free(other);
    std::string changed = good;
    // Flipping only the first character is enough to make the load refuse the file.
    changed[0] = changed[0] == 'a' ? 'b' : 'a';
    const std::pair<const char*, std::string> cases[] = {
        {"other machine", foreign},
        {"first character changed", changed},
        {"shorter than a stamp", good.substr(0, 40)},
        {"empty", ""},
        {"stamp over text that is no object", good.substr(0, 80) + "WzFd"},  // "[1]"
    };
    // Each bad case must return -1 from both the file load and the buffer load. The empty case
    // skips the buffer load, and afterwards the map table must be no longer than before.
    const int before = DS_MapTableLength();
    for (const auto& [what, bytes] : cases) {
        TempFolder::Write(SavePath("bad.dat"), bytes);
        EXPECT_EQ(Num("ds_map_secure_load", {S("bad.dat")}), -1) << what;
        if (!bytes.empty()) { EXPECT_EQ(Num("ds_map_secure_load_buffer", {N(BufferOf(bytes))}), -1) << what; }
    }
    // A missing file and a buffer index with no buffer both return -1.
    EXPECT_EQ(Num("ds_map_secure_load", {S("missing.dat")}), -1);
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {N(777)}), -1) << "no such buffer";
    EXPECT_EQ(DS_MapTableLength(), before) << "no map made by a refused load";

    // Only the save area is read: a copy in the game folder is not found.
    TempFolder::Write(folders->game() + "shipped.dat", good);
    EXPECT_EQ(Num("ds_map_secure_load", {S("shipped.dat")}), -1);
}

}  // namespace

}  // namespace ZK_UNITY_ID
