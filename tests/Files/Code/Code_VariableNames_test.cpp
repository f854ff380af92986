/*
 * Tests the variable name map and the run-wide name tables. The first group drives a bare
 * VariableNameMap through hashing, equal-hash names, replacement by equal text, doubling and
 * walking by ordinal; each test calls Init before use and Release at the end. The fixture tests
 * start from fresh run-wide state with two built-ins and tables from VariableNames_Init. Across
 * those tests, ids of 100000 and up are table indices plus 100000, and smaller ids are built-in
 * indices.
 */
#include <gtest/gtest.h>

#include <string>

#include "Code/Code_Main.h"
#include "Code/Code_Support.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Files/Code/BlockBuilder.h"
#include "Files/Code/RunWideTest.h"
#include "Script/Script_Main.h"

namespace ZK_UNITY_ID {

namespace {
// A stub that reports success and leaves the result alone; it exists only so the built-ins can be
// added.
bool Getter(CInstance*, int, RValue*) { return true; }
}  // namespace

// ---- the text-keyed map ----

TEST(VariableNameMap, HashIsMurmurHash3OfTheTextMaskedTo31Bits) {
    // The expected hashes are fixed constants, so any change to how Hash works fails here first.
    EXPECT_EQ(VariableNameMap::Hash("hello"), 0x248bfa47);
    EXPECT_EQ(VariableNameMap::Hash("The quick brown fox jumps over the lazy dog"), 0x2e4ff723);
    // The empty text hashes to 0, which marks an empty place: it is moved to 1 so it can be stored.
    EXPECT_EQ(VariableNameMap::Hash(""), 1);
}

// The two names must hash alike, so the map can only tell them apart by comparing their text.
TEST(VariableNameMap, NamesWithEqualHashesAreTwoEntries) {
    const char* a = "var_120";
    const char* b = "var_22307";
    ASSERT_EQ(VariableNameMap::Hash(a), VariableNameMap::Hash(b));
    VariableNameMap map;
    map.Init(128);
    EXPECT_TRUE(map.Insert(a, 1));
    EXPECT_TRUE(map.Insert(b, 2));
    EXPECT_EQ(map.Used(), 2);
    ASSERT_NE(map.Find(a), nullptr);
    ASSERT_NE(map.Find(b), nullptr);
    EXPECT_EQ(*map.Find(a), 1);
    EXPECT_EQ(*map.Find(b), 2);
    // The text is close to the others but was never inserted, so Find gives null rather than a
    // near match.
    EXPECT_EQ(map.Find("var_121"), nullptr);
    map.Release();
}

// The two std::string objects hold equal text in separate buffers, so the map compares text, not
// pointers: the second insert replaces the value and Used stays 1.
TEST(VariableNameMap, EqualTextFromAnotherPointerReplacesTheValue) {
    VariableNameMap map;
    map.Init(128);
    std::string first = "speed", second = "speed";
    map.Insert(first.c_str(), 1);
    map.Insert(second.c_str(), 9);
    EXPECT_EQ(map.Used(), 1);
    EXPECT_EQ(*map.Find("speed"), 9);
    map.Release();
}

// At capacity 128 the threshold is 76. The 77 inserts leave the capacity at 128 even though Used
// passes 76. Only the 78th insert doubles it to 256 and raises the threshold to 153.
TEST(VariableNameMap, DoublesBeforeThe78thInsertionAndKeepsEveryEntry) {
    VariableNameMap map;
    map.Init(128);
    EXPECT_EQ(map.GrowThreshold(), 76);
    for (int i = 0; i < 77; ++i) map.Insert(("n" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(map.Capacity(), 128);
    map.Insert("n77", 77);
    EXPECT_EQ(map.Capacity(), 256);
    EXPECT_EQ(map.GrowThreshold(), 153);
    EXPECT_EQ(map.Used(), 78);
    // Every key must still be found with its own value after the entries move into the larger
    // table.
    for (int i = 0; i < 78; ++i) {
        const int32_t* v = map.Find(("n" + std::to_string(i)).c_str());
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(*v, i);
    }
    map.Release();
}

// Ordinals 0 to Used-1 each give an occupied entry's value and write its key. Each returned key
// must find the same value again, and the total is checked against 10+20+30.
TEST(VariableNameMap, EntryByOrdinalAcceptsExactlyTheOccupiedEntries) {
    VariableNameMap map;
    map.Init(128);
    map.Insert("x", 10);
    map.Insert("y", 20);
    map.Insert("z", 30);
    int sum = 0;
    for (int n = 0; n < 3; ++n) {
        const char* key = nullptr;
        int32_t* value = map.EntryByOrdinal(n, &key);
        ASSERT_NE(value, nullptr) << n;
        EXPECT_EQ(*map.Find(key), *value);
        sum += *value;
    }
    EXPECT_EQ(sum, 60);
    const char* key = nullptr;
    // An ordinal equal to Used, or a negative one, gives null and no entry.
    EXPECT_EQ(map.EntryByOrdinal(3, &key), nullptr);
    EXPECT_EQ(map.EntryByOrdinal(-1, &key), nullptr);
    map.Release();
}

// ---- the tables ----

class VariableNames : public RunWideTest {
protected:
    // The built-ins are added before the tables are made, so "x" is built-in 0 and "speed" is
    // built-in 1. The first argument to VariableNames_Init bounds the global table: index 4 is
    // refused.
    void SetUp() override {
        RunWideTest::SetUp();
        Variable_BuiltIn_Add("x", Getter, nullptr);      // built-in 0
        Variable_BuiltIn_Add("speed", Getter, nullptr);  // built-in 1
        VariableNames_Init(4, 6);
    }
};

// Scope -5 registers a global and -1 an instance name, giving id = 100000 + index. For example,
// "score" at 2 gives 100002. Scope -6 only looks up, in the order global, instance, built-in, and
// returns a built-in's bare index. Scope -7 stores nothing yet still answers 100000 + index.
TEST_F(VariableNames, RegisterBindsByScope) {
    struct Case {
        const char* name;
        int scope;
        int index;
        int id;
    } cases[] = {
        {"score", -5, 2, 100002},
        {"lives", -5, 4, -1},         // beyond the global capacity: cannot be placed
        {"lives", -5, -1, -1},
        {"hp", -1, 3, 100003},
        {"arguments", -1, 10000000, 10100000},  // beyond the list: only in the name map
        {"hp", -6, 0, 100003},        // global, instance, then built-in
        {"score", -6, 0, 100002},
        {"speed", -6, 0, 1},          // a built-in variable's index is not offset
        {"nothing", -6, 0, -1},
        {"tmp", -7, 5, 100005},       // other scopes register nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariableName_Register(c.name, c.scope, c.index), c.id) << c.name << " " << c.scope;
    // The counts are the highest stored index plus one: global index 2 gives 3, instance index 3
    // gives 4. The refused "lives" and the map-only "arguments" raise neither count.
    EXPECT_EQ(VariableNames_GlobalCount(), 3);
    EXPECT_EQ(VariableNames_InstanceCount(), 4);
    // "tmp" under scope -7 left no trace, and "arguments" is found by name at its raw index
    // 10000000.
    EXPECT_EQ(VariableName_Find("tmp"), -1);
    EXPECT_EQ(VariableName_Find("arguments"), 10000000);
}

// Scopes -1, -9, -11 and an instance id all read the instance names. Scope -2 and scope -7, with
// no local records, name nothing. Ids below 100000 read the built-in table, where 7 is past the
// two entries.
TEST_F(VariableNames, FromIdNamesEveryScopeAndNeverAnswersNull) {
    VariableName_Register("score", -5, 0);
    for (int i = 0; i < 4; ++i) VariableName_Register(("inst" + std::to_string(i)).c_str(), -1, i);
    VariableName_Register("arguments", -1, 10000000);
    struct Case {
        int scope;
        int id;
        const char* name;
    } cases[] = {
        {-5, 100000, "score"},
        {-5, 100001, "<unknown variable>"},  // at the global count
        {-5, 100003, "<unknown variable>"},  // inside the capacity, never set
        {-5, 100009, "<unknown variable>"},  // beyond the capacity
        {-1, 100003, "inst3"},
        {-2, 100003, "<unknown variable>"},
        {-9, 100001, "inst1"},
        {-11, 100002, "inst2"},
        {100005, 100000, "inst0"},               // an instance id as the scope
        {-1, 10100000, "arguments"},             // found in the name map, not the list
        {-1, 100004, "<unknown variable>"},
        {-7, 100000, "<unknown variable>"},      // no local records
        {-5, 1, "speed"},                        // below 100000: a built-in variable
        {-5, 7, "<unknown built-in variable>"},
    };
    for (const Case& c : cases) {
        const char* name = VariableName_FromId("code", c.scope, c.id);
        // Every lookup must give text: unknown ids get a placeholder, never null.
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name) << c.scope << " " << c.id;
    }
}

// FindSlot(false, ...) only looks in the instance names, so Used stays 1. GetSlot adds "fresh" at
// the next index, 1, after "a" at 0, and then keeps answering 1. Its id is 100001.
TEST_F(VariableNames, GetSlotCreatesOnceAndFindSlotCreatesNothing) {
    VariableName_Register("a", -1, 0);
    EXPECT_EQ(VariableName_FindSlot(false, "fresh"), -1);
    EXPECT_EQ(VariableNames_InstanceMap().Used(), 1);
    int slot = VariableName_GetSlot(false, "fresh");
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(VariableName_GetSlot(false, "fresh"), 1);
    EXPECT_EQ(VariableName_FindSlot(false, "fresh"), 1);
    EXPECT_EQ(VariableName_Find("fresh"), 1);
    EXPECT_STREQ(VariableName_FromId(nullptr, -1, 100001), "fresh");
}

// With script objects off, the global object (first argument true) sees only global names: "i" is
// not found, and the new "g2" becomes global index 1, which Find does not see. With
// g_ScriptObjectsInUse set, the same calls go to the instance names instead.
TEST_F(VariableNames, TheGlobalObjectUsesGlobalNamesOnlyWhileScriptObjectsAreOff) {
    VariableName_Register("g", -5, 0);
    VariableName_Register("i", -1, 0);
    EXPECT_EQ(VariableName_FindSlot(true, "g"), 0);
    EXPECT_EQ(VariableName_FindSlot(true, "i"), -1);
    EXPECT_EQ(VariableName_GetSlot(true, "g2"), 1);
    EXPECT_EQ(VariableName_GlobalIndex("g2"), 1);
    EXPECT_EQ(VariableName_Find("g2"), -1);

    g_ScriptObjectsInUse = true;
    EXPECT_EQ(VariableName_FindSlot(true, "i"), 0);
    EXPECT_EQ(VariableName_FindSlot(true, "g"), -1);
    EXPECT_EQ(VariableName_GetSlot(true, "p"), 1);
    EXPECT_EQ(VariableName_Find("p"), 1);
}

// A built-in name wins for every kind, with its bare index 0. Kind 0 reads globals and kind 1
// reads instances. Kind 3 tries instances before globals, so "both" gives the instance id 100002.
// An unrecognised kind such as 9 gives -1.
TEST_F(VariableNames, ResolveGivesBuiltInsFirstThenTheKindsInOrder) {
    VariableName_Register("both", -5, 1);
    VariableName_Register("both", -1, 2);
    VariableName_Register("only_global", -5, 3);
    VariableName_Register("x", -1, 4);  // also a built-in variable
    struct Case {
        const char* name;
        int kind;
        int id;
    } cases[] = {
        {"x", 0, 0}, {"x", 1, 0}, {"x", 2, 0}, {"x", 3, 0},
        {"both", 0, 100001}, {"both", 1, 100002}, {"both", 3, 100002},
        {"only_global", 1, -1}, {"only_global", 3, 100003},
        {"missing", 3, -1}, {"both", 9, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariableName_Resolve(c.name, c.kind, nullptr), c.id) << c.name << " " << c.kind;
}

// With oldFormat set, a built-in name keeps its index. Other names get global ids from 100000 in
// the order first asked, and asking again returns the same id. Those names are readable under
// scope -5 but not under the instance scope -1.
TEST_F(VariableNames, OldFormatIdsComeFromTheOldListAndItsNames) {
    g_GameCode.oldFormat = true;
    EXPECT_EQ(VariableName_IdForLoad("speed"), 1);
    EXPECT_EQ(VariableName_IdForLoad("a"), 100000);
    EXPECT_EQ(VariableName_IdForLoad("b"), 100001);
    EXPECT_EQ(VariableName_IdForLoad("a"), 100000);
    EXPECT_STREQ(VariableName_FromId(nullptr, -5, 100001), "b");
    EXPECT_STREQ(VariableName_FromId(nullptr, -1, 100002), "<unknown variable>");
}

namespace {
// The locals section: a record count, then per record {local count, code name}, then per local
// {index, name}.
uint32_t WriteLocals(BlockBuilder& b, const std::vector<std::pair<const char*, std::vector<const char*>>>& records) {
    // The strings are written first, so their offsets are known before the section starts. A null
    // local name is stored as offset 0.
    std::vector<uint32_t> codeNames;
    std::vector<std::vector<uint32_t>> names;
    for (auto& [code, locals] : records) {
        codeNames.push_back(b.String(code));
        names.emplace_back();
        for (const char* n : locals) names.back().push_back(n ? b.String(n) : 0);
    }
    // The section begins at the record count; its offset is returned for the loader.
    uint32_t at = b.U32(static_cast<uint32_t>(records.size()));
    for (size_t r = 0; r < records.size(); ++r) {
        b.U32(static_cast<uint32_t>(names[r].size()));
        b.U32(codeNames[r]);
        for (size_t k = 0; k < names[r].size(); ++k) {
            // Each local's index is its position in its record.
            b.U32(static_cast<uint32_t>(k));
            b.U32(names[r][k]);
        }
    }
    return at;
}
}  // namespace

// Local names are found through the code name's record, under scope -7 or -12. For example, 100001
// is index 1, "dy" in the first record. A local stored with no name, an index past the record, or
// a code name with no record all give the placeholder. Resolve with kind 2 only finds "dy" in its
// own code's record.
TEST_F(VariableNames, LocalNamesComeFromTheRecordOfTheirCode) {
    BlockBuilder b;
    uint32_t at = WriteLocals(b, {{"qvl_Script_scr_move", {"dx", "dy"}}, {"qvl_Object_o_Step_0", {"i", nullptr}}});
    ASSERT_TRUE(VariableName_LoadLocals(b.View(), at, b.Here() - at));
    EXPECT_EQ(VariableNames_LocalRecordCount(), 2);
    EXPECT_STREQ(VariableName_FromId("qvl_Script_scr_move", -7, 100001), "dy");
    EXPECT_STREQ(VariableName_FromId("qvl_Object_o_Step_0", -12, 100000), "i");
    EXPECT_STREQ(VariableName_FromId("qvl_Object_o_Step_0", -7, 100001), "<unknown variable>");  // no name
    EXPECT_STREQ(VariableName_FromId("qvl_Script_scr_move", -7, 100002), "<unknown variable>");
    EXPECT_STREQ(VariableName_FromId("qvl_Script_other", -7, 100000), "<unknown variable>");
    EXPECT_EQ(VariableName_Resolve("dy", 2, "qvl_Script_scr_move"), 100001);
    EXPECT_EQ(VariableName_Resolve("dy", 2, "qvl_Object_o_Step_0"), -1);
}

// The section is laid out from the record count at "at": the local count at at+4, the code name at
// at+8, then index/name pairs, which put the second name at at+24. Each case damages one part, and
// a refused load must leave no records.
TEST_F(VariableNames, LocalsThatDoNotFitTheSectionAreRefused) {
    BlockBuilder b;
    uint32_t at = WriteLocals(b, {{"code", {"a", "b"}}});
    uint32_t length = b.Here() - at;
    struct Case {
        const char* what;
        uint32_t patchAt;
        uint32_t value;
        uint32_t length;
    } cases[] = {
        {"section cut short", 0, 0, length - 4},
        {"record count too large", at, 1000000, length},
        {"local count too large", at + 4, 3, length},
        {"name outside the block", at + 24, 0xFFFFFF00u, length},
    };
    for (const Case& c : cases) {
        // Each case patches its own copy, so the damage from one case never carries into the next.
        BlockBuilder copy = b;
        // patchAt 0 means no patch. The section cannot start at 0 because the strings come first.
        if (c.patchAt != 0) copy.Patch(c.patchAt, c.value);
        EXPECT_FALSE(VariableName_LoadLocals(copy.View(), at, c.length)) << c.what;
        EXPECT_EQ(VariableNames_LocalRecordCount(), 0) << c.what;
    }
    // A length measured from "at" to the block's end runs past the block itself.
    EXPECT_FALSE(VariableName_LoadLocals(b.View(), at, b.Here()));  // longer than the block
}

}  // namespace ZK_UNITY_ID
