#include <gtest/gtest.h>

#include <vector>

#include "Code/Code_With.h"

namespace {

std::vector<WithListNode*> Order(WithList* list) {
    std::vector<WithListNode*> out;
    for (WithListNode* p = list->head.next; p != &list->head; p = p->next) {
        EXPECT_EQ(p->next->prev, p);
        EXPECT_EQ(p->list, list);
        out.push_back(p);
    }
    return out;
}

TEST(WithWorkList, MoveToEndKeepsEachNodeOnceAndAnswersWhetherItWasThere) {
    WithList list;
    WithList_Init(&list);
    WithListNode a, b, c;
    for (WithListNode* n : {&a, &b, &c}) WithListNode_Init(n, nullptr);

    EXPECT_FALSE(WithList_MoveNodeToEnd(&list, &a));
    EXPECT_FALSE(WithList_MoveNodeToEnd(&list, &b));
    EXPECT_FALSE(WithList_MoveNodeToEnd(&list, &c));
    EXPECT_TRUE(WithList_MoveNodeToEnd(&list, &c));   // already last: stays last
    EXPECT_EQ(Order(&list), (std::vector<WithListNode*>{&a, &b, &c}));
    EXPECT_TRUE(WithList_MoveNodeToEnd(&list, &a));   // first moves behind the others
    EXPECT_EQ(Order(&list), (std::vector<WithListNode*>{&b, &c, &a}));
    EXPECT_EQ(WithList_Count(&list), 3);

    WithList_Clear(&list);
    EXPECT_TRUE(WithList_IsEmpty(&list));
    for (WithListNode* n : {&a, &b, &c}) {
        EXPECT_EQ(n->list, nullptr);
        EXPECT_EQ(n->next, n);
        EXPECT_EQ(n->prev, n);
    }
    // The former middle node is not on the list any more.
    EXPECT_FALSE(WithList_MoveNodeToEnd(&list, &c));
    EXPECT_EQ(Order(&list), (std::vector<WithListNode*>{&c}));
    WithListNode_Unlink(&c);
    WithListNode_Unlink(&c);   // a second unlink is harmless
    EXPECT_TRUE(WithList_IsEmpty(&list));
}

}  // namespace
