#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_StackPool.h"
#include "Code/Code_Support.h"
#include "Platform/MemoryManager.h"

namespace {

ZKObjectBase* Obj(uintptr_t n) { return reinterpret_cast<ZKObjectBase*>(n * 16); }

class OwnerStack : public ::testing::Test {
protected:
    void TearDown() override {
        Support_Release();
        Support_Init();
    }
};

TEST_F(OwnerStack, DoesNothingWhileScriptObjectsAreOff) {
    g_ScriptObjectsInUse = false;
    OwnerStack_Push(Obj(1));
    EXPECT_EQ(OwnerStack_Depth(), 0);
    EXPECT_EQ(OwnerStack_Top(), nullptr);
    OwnerStack_Pop();
    EXPECT_EQ(OwnerStack_Depth(), 0);
}

TEST_F(OwnerStack, CapacityDoublesFromOne) {
    g_ScriptObjectsInUse = true;
    const int capacities[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        OwnerStack_Push(Obj(static_cast<uintptr_t>(i + 1)));
        EXPECT_EQ(OwnerStack_Capacity(), capacities[i]) << "push " << i + 1;
        EXPECT_EQ(OwnerStack_Top(), Obj(static_cast<uintptr_t>(i + 1)));
    }
    for (int i = 9; i > 0; --i) {
        EXPECT_EQ(OwnerStack_Top(), Obj(static_cast<uintptr_t>(i)));
        OwnerStack_Pop();
    }
    EXPECT_EQ(OwnerStack_Top(), nullptr);
    OwnerStack_PopScope();
    EXPECT_EQ(OwnerStack_Depth(), 0);
    EXPECT_EQ(OwnerStack_PushScope(42, Obj(7)), 42);
    EXPECT_EQ(OwnerStack_Top(), Obj(7));
}

class StackPool : public ::testing::Test {
protected:
    void TearDown() override { VMStackPool_Release(); }
};

TEST_F(StackPool, ThirtyOneAlignedBlocksPerPageAndASecondPageForThe32nd) {
    EXPECT_EQ(VMSTACK_PAGE_BYTES, 1081352u);
    EXPECT_EQ(VMSTACK_BLOCKS_PER_PAGE, 31);
    EXPECT_EQ(VMStackPool_ItemSize(), 32768u);
    std::vector<void*> blocks;
    std::set<void*> distinct;
    for (int i = 0; i < 31; ++i) blocks.push_back(VMStackPool_Take());
    EXPECT_EQ(VMStackPool_PageCount(), 1);
    void* page = VMStackPool_FindPage(blocks[0]);
    ASSERT_NE(page, nullptr);
    for (size_t i = 0; i < blocks.size(); ++i) {
        void* b = blocks[i];
        distinct.insert(b);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32768, 0u);
        EXPECT_EQ(VMStackPool_FindPage(b), page);
        if (i > 0) {
            EXPECT_LT(b, blocks[i - 1]) << "handed out from the highest address down";
        }
        std::memset(b, 0x11, 32768);   // the whole block is usable
    }
    EXPECT_EQ(distinct.size(), 31u);
    EXPECT_EQ(VMStackPool_UsedCount(), 31);
    EXPECT_EQ(VMStackPool_FreeCount(), 0);

    void* nested32 = VMStackPool_Take();
    EXPECT_EQ(VMStackPool_PageCount(), 2);
    EXPECT_NE(VMStackPool_FindPage(nested32), page);

    for (void* b : blocks) EXPECT_EQ(VMStackPool_Free(b), 1);
    EXPECT_EQ(VMStackPool_Free(nested32), 1);
    EXPECT_EQ(VMStackPool_FreeCount(), 62);
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
    VMStackPool_VerifyFreeList();
    EXPECT_EQ(VMStackPool_Take(), nested32) << "the last block given back is taken first";
}

TEST_F(StackPool, AForeignBlockIsNotTakenBack) {
    void* b = VMStackPool_Take();
    void* foreign = MM_Alloc(32768);
    EXPECT_EQ(VMStackPool_Free(foreign), 0);
    EXPECT_EQ(VMStackPool_FreeCount(), 30);
    MM_Free(foreign);
    EXPECT_EQ(VMStackPool_Free(b), 1);
}

TEST_F(StackPool, ACorruptFreeListStopsTheProgram) {
    EXPECT_DEATH(
        {
            void* b = VMStackPool_Take();
            static char outside[64];
            *static_cast<void**>(b) = outside;   // a free-list link into no page
            VMStackPool_Free(b);
            *static_cast<void**>(b) = outside;
            VMStackPool_VerifyFreeList();
        },
        "lies in no page");
}

}  // namespace
