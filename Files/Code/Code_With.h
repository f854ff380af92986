#pragma once
// "with" blocks of compiled code, and the engine-wide with work list that gathers a block's
// instances without duplicates before the visit starts.
#include <cstdint>

class CInstance;
struct WithList;

// A work-list node. Every instance carries one; a node on no list points to itself.
struct WithListNode {
    WithListNode* next;
    WithListNode* prev;
    WithList* list;        // the list the node is on, or null
    CInstance* instance;   // the node's instance
};

// A circular doubly linked list with a sentinel head.
struct WithList {
    WithListNode head;
};

void WithListNode_Init(WithListNode* node, CInstance* instance);
void WithList_Init(WithList* list);
bool WithList_IsEmpty(const WithList* list);
int WithList_Count(const WithList* list);
// Takes the node off whatever list it is on (nothing when on none).
void WithListNode_Unlink(WithListNode* node);
// Detaches every node (each points to itself again, its list cleared) and leaves the list empty.
void WithList_Clear(WithList* list);
// Takes the node out of the list when it is on it, then appends it; answers whether it was on it.
bool WithList_MoveNodeToEnd(WithList* list, WithListNode* node);
