#include "Code/Code_With.h"

void WithListNode_Init(WithListNode* node, CInstance* instance) {
    node->next = node->prev = node;
    node->list = nullptr;
    node->instance = instance;
}

void WithList_Init(WithList* list) { WithListNode_Init(&list->head, nullptr); }

bool WithList_IsEmpty(const WithList* list) { return list->head.next == &list->head; }

int WithList_Count(const WithList* list) {
    int n = 0;
    for (const WithListNode* p = list->head.next; p != &list->head; p = p->next) ++n;
    return n;
}

void WithListNode_Unlink(WithListNode* node) {
    if (node->list == nullptr) return;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = node->prev = node;
    node->list = nullptr;
}

void WithList_Clear(WithList* list) {
    // Every node is detached, not only the ends: a node left marked as listed would later be
    // unlinked through neighbours that are gone.
    WithListNode* p = list->head.next;
    while (p != &list->head) {
        WithListNode* next = p->next;
        p->next = p->prev = p;
        p->list = nullptr;
        p = next;
    }
    list->head.next = list->head.prev = &list->head;
}

bool WithList_MoveNodeToEnd(WithList* list, WithListNode* node) {
    bool was = node->list == list;
    WithListNode_Unlink(node);
    node->prev = list->head.prev;
    node->next = &list->head;
    list->head.prev->next = node;
    list->head.prev = node;
    node->list = list;
    return was;
}
