/*
 * Tests three runtime support pieces: the owner stack of script objects, the pool that carves
 * fixed-size VM stack blocks out of larger pages, and DataView's bounds-checked little-endian
 * reads. The owner stack and the pool are global state, so each fixture resets it in TearDown. The
 * DataView test needs no fixture, since each view is a plain struct over a local byte array.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "Code/Code_DataView.h"
#include "Code/Code_Function.h"
#include "Code/Code_StackPool.h"
#include "Code/Code_Support.h"
#include "Platform/MemoryManager.h"

namespace ZK_UNITY_ID {

namespace {

// Fake object addresses: distinct multiples of 16, used only as values that the stack stores and
// hands back.
ZKObjectBase* Obj(uintptr_t n) { return reinterpret_cast<ZKObjectBase*>(n * 16); }

class OwnerStack : public ::testing::Test {
protected:
    void TearDown() override {
        // Calling Release and then Init returns the owner stack to its starting state, so a test
        // that grew it leaves nothing behind for the next one.
        Support_Release();
        Support_Init();
    }
};

TEST_F(OwnerStack, DoesNothingWhileScriptObjectsAreOff) {
    // With the flag off, push, pop and top change nothing, so the depth stays zero and top answers
    // null.
    g_ScriptObjectsInUse = false;
    OwnerStack_Push(Obj(1));
    EXPECT_EQ(OwnerStack_Depth(), 0);
    EXPECT_EQ(OwnerStack_Top(), nullptr);
    OwnerStack_Pop();
    EXPECT_EQ(OwnerStack_Depth(), 0);
}

TEST_F(OwnerStack, CapacityDoublesFromOne) {
    g_ScriptObjectsInUse = true;
    // Capacity starts at one and doubles when a push finds the stack full, so pushes 1 to 9 see 1,
    // 2, 4, 4, 8, 8, 8, 8 and 16.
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
    // Popping a scope on an empty stack leaves the depth at zero. PushScope answers its first
    // argument and pushes the object.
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
    // These 31 takes fill one page exactly, so a 32nd take needs a second page.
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
    // Freeing every block puts all 31 blocks of both pages on the free list, 62 in all. The list
    // is last-in first-out.
    EXPECT_EQ(VMStackPool_FreeCount(), 62);
    EXPECT_EQ(VMStackPool_UsedCount(), 0);
    VMStackPool_VerifyFreeList();
    EXPECT_EQ(VMStackPool_Take(), nested32) << "the last block given back is taken first";
}

TEST_F(StackPool, AForeignBlockIsNotTakenBack) {
    void* b = VMStackPool_Take();
    void* foreign = MM_Alloc(32768);
    // A block from MM_Alloc belongs to no page, so Free refuses it with 0. The free count stays at
    // the 30 blocks left on the first page after one take.
    EXPECT_EQ(VMStackPool_Free(foreign), 0);
    EXPECT_EQ(VMStackPool_FreeCount(), 30);
    MM_Free(foreign);
    EXPECT_EQ(VMStackPool_Free(b), 1);
}

TEST_F(StackPool, ACorruptFreeListStopsTheProgram) {
    // VerifyFreeList follows the link stored in each free block's first word. It ends the process
    // when a link points outside every page. Rewriting the link after Free is what corrupts the
    // list.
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

// The data file's reader: words are little-endian; a read that does not fit answers false and leaves 0,
// so a caller that checked the list's bounds once never goes on with a stale value.
TEST(DataViewReads, InsideTheBlockAnswerTheBytesAndOutsideAnswerFalseAndZero) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x02, 0x00, 0x00, 0x00};
    DataView v;
    v.base = bytes;
    v.size = sizeof bytes;
    struct Case {
        size_t offset;
        bool inside;
        uint32_t u32;
    };
    // Offset 8 fits a word exactly. Offsets 9 and 12 run past the 12 bytes. A huge offset like
    // SIZE_MAX - 1 must answer false rather than wrap back into range.
    const Case cases[] = {{0, true, 0x04030201u}, {4, true, 0x08070605u}, {8, true, 2u},
                          {9, false, 0}, {12, false, 0}, {SIZE_MAX - 1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Each output starts non-zero, so the checks show that a failed read writes 0 instead of
        // leaving the old value.
        uint32_t u = 0xDEADBEEFu;
        EXPECT_EQ(v.U32(c.offset, &u), c.inside);
        EXPECT_EQ(u, c.u32);
        int32_t s = -7;
        float f = 1.5f;
        EXPECT_EQ(v.S32(c.offset, &s), c.inside);
        EXPECT_EQ(v.F32(c.offset, &f), c.inside);
        uint32_t fbits;
        std::memcpy(&fbits, &f, sizeof fbits);
        EXPECT_EQ(static_cast<uint32_t>(s), c.u32);
        EXPECT_EQ(fbits, c.u32);
    }
    uint16_t h = 0xBEEF;
    EXPECT_FALSE(v.U16(11, &h));
    EXPECT_EQ(h, 0);
    uint8_t b = 0xEE;
    EXPECT_FALSE(v.U8(12, &b));
    EXPECT_EQ(b, 0);

    // A list's count is read at its offset and must fit in [offset, end).
    uint32_t count = 99;
    EXPECT_FALSE(v.List(8, 12, &count));  // the count says two words and no room is left for them
    // When the list has no room for its items, the count that was read stays in the output, here
    // 2. An end past the block leaves 0.
    EXPECT_EQ(count, 2u);
    count = 99;
    EXPECT_FALSE(v.List(8, 13, &count));  // the end lies past the block
    EXPECT_EQ(count, 0u);
    const uint8_t list[] = {0x01, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00};
    DataView l;
    l.base = list;
    l.size = sizeof list;
    EXPECT_TRUE(l.List(0, sizeof list, &count));
    EXPECT_EQ(count, 1u);
}

}  // namespace ZK_UNITY_ID
