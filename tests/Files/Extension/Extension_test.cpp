// Extension records: their defaults and counts, function lookup order, and the EXTN chunk read from a
// data file, with ids, argument counts and offsets that do not fit refused or bounded.
#include <gtest/gtest.h>

#include <vector>

#include "Code/Code_DataView.h"
#include "Extension/Extension_Class.h"
#include "Extension/Extension_Main.h"
#include "Code/Code_StringHelpers.h"
#include "GameFolders.h"
#include "Support/Host/Support_DLLM.h"
#include "datafile/DataFileWriter.h"
#include "ProgramFolder.h"

namespace ZK_UNITY_ID {

using namespace zkdata;

namespace {
using Block = std::vector<uint8_t>;

// Builds data-file bytes holding an EXTN chunk for the given packages, followed by a string pool
// chunk.
Block ExtensionFile(const std::vector<ExtPackage>& packages) {
    DataFileWriter w;
    w.ExtensionChunk(packages);
    w.StringPoolChunk();
    return w.Finish();
}

// Finds the EXTN chunk and passes Extension_Load the offset just past its 8-byte header together
// with the length stored at header+4. value() throws if the chunk is absent.
bool LoadExtensions(Block& b) {
    const size_t header = FindChunk(b, "EXTN").value();
    const DataView v{b.data(), b.size(), nullptr};
    return Extension_Load(v, header + 8, ReadU32(b, header + 4));
}

// Builds a function record with only a name and an id set; every other field keeps its ExtFunction
// default.
ExtFunction Fn(const char* name, int32_t id) {
    ExtFunction f;
    f.name = name;
    f.id = id;
    return f;
}

class Extensions : public ::testing::Test {
protected:
    // Loaded packages are freed after each test, so every test starts with none.
    void TearDown() override { Extension_Free(); }
};
}  // namespace

// A new function has arg count -1, return type 2 and kind 0. Index 15 is the last argument slot;
// reads outside 0..15, such as -1 and 16, give type 2, and writes there are dropped.
TEST_F(Extensions, NewRecordsHoldTheirDefaults) {
    CExtensionFunction f;
    EXPECT_EQ(f.GetArgCount(), -1);
    EXPECT_EQ(f.GetReturnType(), 2);
    EXPECT_EQ(f.GetKind(), 0);
    for (int n : {-1, 0, 15, 16}) EXPECT_EQ(f.GetArgType(n), 2);
    f.SetArgType(16, 1);  // ignored
    f.SetArgType(15, 1);
    EXPECT_EQ(f.GetArgType(15), 1);
    EXPECT_EQ(f.GetArgType(16), 2);
    EXPECT_EQ(f.GetName(), nullptr);

    CExtensionPackage p;
    EXPECT_STREQ(p.GetName(), "temp0");
    EXPECT_EQ(p.GetFile(0), nullptr);
}

// SetFunctionCount grows the list with default records and shrinks it by destroying records.
// Growing again gives fresh defaults, and a negative count leaves 0. Indexes outside the count
// return null.
TEST_F(Extensions, CountsGrowWithDefaultsAndShrinkByDestroying) {
    CExtensionFile file;
    file.SetFunctionCount(3);
    ASSERT_EQ(file.GetFunctionCount(), 3);
    file.GetFunction(2)->SetName("third");
    EXPECT_EQ(file.GetFunction(1)->GetArgCount(), -1);
    EXPECT_EQ(file.GetFunction(3), nullptr);
    EXPECT_EQ(file.GetFunction(-1), nullptr);
    file.SetFunctionCount(1);
    EXPECT_EQ(file.GetFunction(1), nullptr);
    file.SetFunctionCount(2);
    EXPECT_EQ(file.GetFunction(1)->GetName(), nullptr);  // a new default, not the old one
    file.SetFunctionCount(-3);
    EXPECT_EQ(file.GetFunctionCount(), 0);

    file.SetConstantCount(2);
    file.GetConstant(1)->SetName("C");
    file.GetConstant(1)->SetValue("12");
    EXPECT_STREQ(file.GetConstant(1)->GetValue(), "12");
    EXPECT_EQ(file.GetConstant(0)->GetName(), nullptr);

    // Setters keep their own copies.
    char text[] = "init";
    file.SetInitFunction(text);
    text[0] = 'X';
    EXPECT_STREQ(file.GetInitFunction(), "init");
    file.SetInitFunction(nullptr);
    EXPECT_EQ(file.GetInitFunction(), nullptr);
}

// Lookup walks packages, then files, then functions in order. "f" appears with id 3 and 4 in
// pkgA's a2.so and with id 9 in pkgB, so the result is 3.
TEST_F(Extensions, TheFirstPackageFileAndFunctionWithANameWins) {
    Block b = ExtensionFile({
        {"pkgA", "", "", {{"a1.so", "", "", 1, {Fn("g", 7)}}, {"a2.so", "", "", 1, {Fn("f", 3), Fn("f", 4)}}}},
        {"pkgB", "", "", {{"b.so", "", "", 1, {Fn("f", 9), Fn("h", 11)}}}},
    });
    ASSERT_TRUE(LoadExtensions(b));
    ASSERT_EQ(Extension_GetPackageCount(), 2);
    EXPECT_EQ(Extension_FindFunction("f"), 3);
    EXPECT_EQ(Extension_FindFunction("g"), 7);
    EXPECT_EQ(Extension_FindFunction("h"), 11);
    EXPECT_EQ(Extension_FindFunction("F"), -1);  // names are case-sensitive
    EXPECT_EQ(Extension_FindFunction(nullptr), -1);
    const CExtensionPackage* a = Extension_GetPackage(0);
    // The package-level lookup returns the record itself: file 1, function 0.
    EXPECT_EQ(a->FindFunction("f"), a->GetFile(1)->GetFunction(0));
}

TEST_F(Extensions, RecordsAreReadFieldByField) {
    // The fields set here are id 12, kind 11, return type 1 and three argument types; a nullopt
    // argument count lets the stored count come from the types.
    ExtFunction fn{"ext_add", 12, 11, 1, "add_impl", {1, 2, 1}, std::nullopt};
    // The second file record has offset 0, the case checked at the end of this test.
    Block b = ExtensionFile({{"pkg", "second", "third", {{"lib.so", "fin", "init", 2, {fn}}, {"", "", "", 0, {}, false}}}});
    ASSERT_TRUE(LoadExtensions(b));
    const CExtensionPackage* p = Extension_GetPackage(0);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "pkg");
    EXPECT_STREQ(p->GetText2(), "second");
    EXPECT_STREQ(p->GetText3(), "third");
    ASSERT_EQ(p->GetFileCount(), 2);
    const CExtensionFile* file = p->GetFile(0);
    EXPECT_STREQ(file->GetName(), "lib.so");
    EXPECT_STREQ(file->GetFinalFunction(), "fin");
    EXPECT_STREQ(file->GetInitFunction(), "init");
    EXPECT_EQ(file->GetKind(), 2);
    EXPECT_EQ(file->GetConstantCount(), 0);  // the record carries no constants
    const CExtensionFunction* f = file->GetFunction(0);
    EXPECT_STREQ(f->GetName(), "ext_add");
    EXPECT_STREQ(f->GetExternalName(), "add_impl");
    EXPECT_EQ(f->GetId(), 12);
    EXPECT_EQ(f->GetKind(), 11);
    EXPECT_EQ(f->GetReturnType(), 1);
    EXPECT_EQ(f->GetArgCount(), 3);
    EXPECT_EQ(f->GetArgType(0), 1);
    EXPECT_EQ(f->GetArgType(1), 2);
    EXPECT_EQ(f->GetArgType(2), 1);
    // A file offset of 0 leaves a default file.
    const CExtensionFile* empty = p->GetFile(1);
    EXPECT_EQ(empty->GetName(), nullptr);
    EXPECT_EQ(empty->GetFunctionCount(), 0);
}

// Ids from 0 to 65535 load, while -1 and 65536 make the whole load fail. An explicit argument
// count of -1 is stored as 0. Twenty types keep a count of 20 but only slots 0..15. A count of
// 1000000 runs past the data and fails.
TEST_F(Extensions, IdsAndArgumentCountsAreChecked) {
    struct Case {
        int32_t id;
        std::vector<int32_t> types;
        std::optional<int32_t> argCount;
        bool loads;
        int storedCount;
    } cases[] = {
        {-1, {}, std::nullopt, false, 0},
        {0, {}, std::nullopt, true, 0},
        {65535, {}, std::nullopt, true, 0},
        {65536, {}, std::nullopt, false, 0},
        {1, {}, -1, true, 0},                                          // a negative count is none
        {1, std::vector<int32_t>(20, 1), std::nullopt, true, 20},      // 20 read, 16 kept
        {1, {1, 1}, 1000000, false, 0},                                // more types than the file holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ExtFunction fn{"f", c.id, 12, 2, "f", c.types, c.argCount};
        Block b = ExtensionFile({{"pkg", "", "", {{"lib.so", "", "", 1, {fn}}}}});
        EXPECT_EQ(LoadExtensions(b), c.loads);
        // Failed cases skip the field checks.
        if (!c.loads) continue;
        const CExtensionFunction* f = Extension_GetPackage(0)->GetFile(0)->GetFunction(0);
        EXPECT_EQ(f->GetId(), c.id);
        EXPECT_EQ(f->GetArgCount(), c.storedCount);
        if (c.storedCount == 20) {
            EXPECT_EQ(f->GetArgType(15), 1);
            EXPECT_EQ(f->GetArgType(16), 2);
        }
    }
}

// An empty chunk loads with no packages. A package record with offset 0 leaves a null slot at
// index 0 while index 1 still loads. Each damage case overwrites one word of a good file with a
// huge count or an offset near or past its end, and every case must fail to load.
TEST_F(Extensions, DamagedChunksFailAndEmptyOnesLoadNothing) {
    Block b = ExtensionFile({});
    ASSERT_TRUE(LoadExtensions(b));
    EXPECT_EQ(Extension_GetPackageCount(), 0);

    Block skipped = ExtensionFile({{"", "", "", {}, false}, {"pkg", "", "", {}}});
    ASSERT_TRUE(LoadExtensions(skipped));
    EXPECT_EQ(Extension_GetPackage(0), nullptr);
    EXPECT_STREQ(Extension_GetPackage(1)->GetName(), "pkg");

    Block good = ExtensionFile({{"pkg", "", "", {{"lib.so", "", "", 1, {Fn("f", 1)}}}}});
    const size_t body = FindChunk(good, "EXTN").value() + 8;
    // body is the start of the chunk contents: the package count, then the first package's offset
    // at body+4.
    const uint32_t package = ReadU32(good, body + 4);
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
    } damages[] = {
        {"package count", body, 0x10000000u},
        {"package offset", body + 4, static_cast<uint32_t>(good.size() - 2)},
        {"package name", package, static_cast<uint32_t>(good.size() + 10)},
        {"file count", package + 12, 0x10000000u},
        {"file offset", package + 16, static_cast<uint32_t>(good.size() - 8)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Every case damages its own copy, so only one word differs from good.
        Block bad = good;
        WriteU32(bad, d.at, d.value);
        EXPECT_FALSE(LoadExtensions(bad));
    }
}

namespace {

// Packages defined through the external-call layer: the game's file library stands in for an
// extension's library in a temporary game folder.
TEST(ExtensionCalls, PackagesAreDefinedAndCalledByIdExceptTheMakersOwn) {
    GameFolders game;
    // Links the program's nsfs library into the temporary game folder as libnsfs.so; the test
    // expects the file named nsfs.dll to resolve to this link.
    ASSERT_EQ(symlink(FromProgramFolder(ZK_NSFS_LIBRARY).c_str(), (game.game() + "libnsfs.so").c_str()), 0);
    ExtFunction find = Fn("fs_find", 3);
    find.externalName = "file_find_first_ns";
    find.returnType = 1;
    find.argTypes = {1};
    ExtFunction missing = Fn("fs_missing", 1);
    missing.externalName = "no_such_export";
    ExtFunction maker = Fn("maker_fn", 7);
    maker.externalName = "file_exists_ns";
    maker.argTypes = {1};
    Block b = ExtensionFile({ExtPackage{"ZekoGames", "", "", {ExtFile{"nsfs.dll", "", "", 1, {maker}}}},
                             ExtPackage{"Files", "", "", {ExtFile{"nsfs.dll", "", "", 1, {find, missing}}}}});
    ASSERT_TRUE(LoadExtensions(b));
    // Only fs_find gets defined. The first package's maker_fn is skipped entirely, and fs_missing
    // names an export the library lacks.
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(DLL_Count(), 1) << "only fs_find is defined";
    EXPECT_EQ(Extension_FindFunction("maker_fn"), -1);

    RValue arg = RValue_MakeUndefined();
    RValue_SetString(&arg, "*.none");
    RValue result = RValue_MakeReal(5);
    EXPECT_TRUE(Extension_Call(3, 1, &arg, &result));
    EXPECT_STREQ(RValue_GetCString(&result), "") << "the library answered with a text";
    RValue_Free(&result);
    result = RValue_MakeReal(5);
    // Id 1 belongs to the failed definition; calling it succeeds and sets the result to 0.
    EXPECT_TRUE(Extension_Call(1, 0, nullptr, &result)) << "a failed definition is called as nothing";
    EXPECT_EQ(result.val, 0);
    // Ids that were never defined, including the skipped maker_fn's 7, are refused.
    for (int id : {-1, 0, 2, 7, 8}) EXPECT_FALSE(Extension_Call(id, 1, &arg, &result)) << id;
    RValue_Free(&arg);
    Extension_Free();
}

}  // namespace

}  // namespace ZK_UNITY_ID
