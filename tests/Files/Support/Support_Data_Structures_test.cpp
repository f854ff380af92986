#include <gtest/gtest.h>

#include "Code/Code_StringHelpers.h"
#include "Files/Code/RunWideTest.h"
#include "Support/Support_Data_Structures.h"

namespace {

using MapStore = RunWideTest;

RValue Text(const char* s) {
    RValue v = RValue_MakeUndefined();
    RValue_CreateString(&v, s);
    return v;
}

TEST_F(MapStore, IndicesAreReusedLowestFirstAndTheTableGrowsBySixteen) {
    int a = DS_CreateMap();
    int b = DS_CreateMap();
    int c = DS_CreateMap();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_TRUE(DS_DestroyMap(b));
    EXPECT_FALSE(DS_DestroyMap(b)) << "already gone";
    EXPECT_EQ(DS_FindMap(b), nullptr);
    EXPECT_EQ(DS_CreateMap(), 1);
    for (int i = 3; i < 17; ++i) EXPECT_EQ(DS_CreateMap(), i);
    EXPECT_EQ(DS_MapTableLength(), 17);
    EXPECT_EQ(DS_FindMap(-1), nullptr);
    EXPECT_EQ(DS_FindMap(17), nullptr);
    EXPECT_EQ(DS_FindMap(1000), nullptr);
    DS_FreeAll();
    EXPECT_EQ(DS_FindMap(0), nullptr);
    EXPECT_EQ(DS_MapTableLength(), 17) << "the used length stays";
}

TEST_F(MapStore, KeysCompareNumbersWithinThePrecisionAndTextsByBytes) {
    CDS_Map* map = DS_FindMap(DS_CreateMap());
    RValue one = RValue_MakeReal(1);
    RValue nearOne = RValue_MakeReal(1 + 1e-9);
    RValue two = RValue_MakeReal(2);
    RValue k = Text("key");
    RValue K = Text("Key");
    RValue v = Text("value");
    EXPECT_TRUE(map->Add(&one, &two));
    EXPECT_FALSE(map->Add(&nearOne, &two)) << "within 1e-8 of a key already there";
    EXPECT_TRUE(map->Add(&k, &v));
    EXPECT_TRUE(map->Add(&K, &one));
    ASSERT_NE(map->Find(&k), nullptr);
    EXPECT_STREQ(RValue_GetCString(map->Find(&k)), "value");
    EXPECT_EQ(map->Find(&K)->val, 1);
    map->Replace(&nearOne, &v);
    EXPECT_STREQ(RValue_GetCString(map->Find(&one)), "value");
    EXPECT_EQ(map->Size(), 3);
    EXPECT_TRUE(map->Delete(&one));
    EXPECT_FALSE(map->Delete(&one));
    EXPECT_EQ(map->Find(&k) != nullptr, true) << "the moved pair is still found";
    RValue_Free(&k);
    RValue_Free(&K);
    RValue_Free(&v);
}

TEST_F(MapStore, TheStoreLockIsReentrant) {
    DsMutexGuard outer;
    DsMutexGuard inner;
    EXPECT_GE(DS_CreateMap(), 0) << "creation takes the lock again while it is held";
}

}  // namespace
