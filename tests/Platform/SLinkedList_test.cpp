/*
 * Checks SLinkedList through its public links and counters. Items are pointers into a static array
 * of letters, so a list can be built from a string and compared with one. Forward reads a list
 * from first along next and from last along prev and fails if the two disagree, so every test also
 * checks the back links. The tests cover order after Add, which node Remove unlinks and what it
 * returns, and how each Clear mode disposes of items, counted through CountedItem and
 * MemoryManager's block total.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ContainerTestItem.h"
#include "Platform/SLinkedList.h"

namespace {

// Items are letters: the list of "abac" holds &letters['a'], &letters['b'], ...
char letters[128];

// The slot for c stands for c; Forward turns a node's item back into its letter by subtracting the
// array's start.
char* Letter(char c) { return &letters[static_cast<unsigned char>(c)]; }

void Build(SLinkedList<char>& list, const std::string& items) {
    for (char c : items) list.Add(Letter(c));
}

// Walks both ways; the backward walk must mirror the forward one.
std::string Forward(const SLinkedList<char>& list) {
    std::string out;
    for (auto* n = list.first; n; n = n->next) out += static_cast<char>(n->item - letters);
    std::string back;
    // Inserting at the front reverses the backward walk, so for "cab" both strings read "cab" only
    // when the prev links mirror the next links.
    for (auto* n = list.last; n; n = n->prev) back.insert(back.begin(), static_cast<char>(n->item - letters));
    EXPECT_EQ(out, back);
    return out;
}

TEST(SLinkedList, AddKeepsOrder) {
    SLinkedList<char> list;
    Build(list, "cab");
    EXPECT_EQ(Forward(list), "cab");
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.first->prev, nullptr);
    EXPECT_EQ(list.last->next, nullptr);
}

TEST(SLinkedList, RemoveUnlinksTheFirstMatch) {
    // Each case gives the items added, the letter removed, the expected return and the letters
    // left. "abac" less 'a' leaves "bac", so only the earliest match goes. An absent letter or an
    // empty list returns false and changes nothing.
    const struct { const char* items; char remove; bool removed; const char* left; } cases[] = {
        {"abac", 'a', true, "bac"},
        {"abac", 'c', true, "aba"},
        {"abcb", 'b', true, "acb"},
        {"a", 'a', true, ""},
        {"ab", 'x', false, "ab"},
        {"", 'a', false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        SLinkedList<char> list;
        Build(list, c.items);
        EXPECT_EQ(list.Remove(Letter(c.remove)), c.removed);
        EXPECT_EQ(Forward(list), c.left);
        EXPECT_EQ(list.count, static_cast<int>(std::string(c.left).size()));
    }
}

TEST(SLinkedList, RemoveOfPointerHeldTwiceKeepsTheNewerNode) {
    SLinkedList<char> list;
    char* a = Letter('a');
    list.Add(a);
    auto* b = list.Add(Letter('b'));
    // The list now holds a, b, a; Add returns the new node, which the checks below compare
    // against.
    auto* newer = list.Add(a);
    // The first Remove unlinks the older node at the head, leaving b first and the newer node of a
    // last. The second Remove takes that node, and a third finds nothing.
    ASSERT_TRUE(list.Remove(a));
    EXPECT_EQ(list.first, b);
    EXPECT_EQ(b->next, newer);
    EXPECT_EQ(list.last, newer);
    ASSERT_TRUE(list.Remove(a));
    EXPECT_FALSE(list.Remove(a));
    EXPECT_EQ(Forward(list), "b");
}

TEST(SLinkedList, ClearDisposesOncePerMode) {
    const struct { int mode; bool inBlock; int destroyed, deleted, blocksFreed; } cases[] = {
        {0, false, 0, 0, 0},
        {1, false, 1, 1, 0},
        {2, true, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CountedItem::Reset();
        std::vector<CountedItem*> items;
        {
            SLinkedList<CountedItem> list;
            for (int i = 0; i < 3; ++i) {
                items.push_back(c.inBlock ? CountedItem::InBlock(i) : CountedItem::New(i));
                list.Add(items.back());
            }
            // A null item that every Clear mode must pass over: the counts below still expect
            // three disposals, not four.
            list.Add(nullptr);
            int64_t blocks = MemoryManager::TotalBlocks();
            list.Clear(c.mode);
            EXPECT_EQ(list.first, nullptr);
            EXPECT_EQ(list.last, nullptr);
            EXPECT_EQ(list.count, 0);
            // Four blocks go in every mode, one per Add, and mode 2 frees three more, so its total
            // drops by seven.
            EXPECT_EQ(MemoryManager::TotalBlocks(), blocks - 4 - 3 * c.blocksFreed);
            EXPECT_EQ(CountedItem::destroyed, 3 * c.destroyed);
            EXPECT_EQ(CountedItem::deleted, 3 * c.deleted);
            if (c.mode == 1) {
                EXPECT_EQ(CountedItem::order, (std::vector<int>{0, 1, 2}));
            }
        }
        // The list's destructor runs at the closing brace above and must find nothing left to
        // dispose of.
        EXPECT_EQ(CountedItem::destroyed, 3 * c.destroyed);  // the destructor disposes of nothing more
        // Mode 0 left the items alive, so the test deletes them itself.
        if (c.mode == 0)
            for (auto* p : items) delete p;
    }
}

}  // namespace
