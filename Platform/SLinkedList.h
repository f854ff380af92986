#pragma once
// Doubly linked list of pointers; walking from first through next visits items in the order added.
#include <cstdint>
#include <type_traits>

#include "Platform/MemoryManager.h"

template <typename T>
class SLinkedList {
public:
    struct Node {
        Node* next;
        Node* prev;
        T* item;
    };

    Node* first = nullptr;
    Node* last = nullptr;
    int32_t count = 0;

    SLinkedList() = default;
    ~SLinkedList() { Clear(0); }
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    Node* Add(T* item) {
        auto* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), "SLinkedList", __LINE__, true));
        node->next = nullptr;
        node->prev = last;
        node->item = item;
        if (last) last->next = node;
        else first = node;
        last = node;
        ++count;
        return node;
    }

    // Unlinks the first node (from first) holding item. The item is untouched.
    bool Remove(T* item) {
        for (Node* n = first; n; n = n->next) {
            if (n->item != item) continue;
            RemoveNode(n);
            return true;
        }
        return false;
    }

    // Unlinks and frees a node of this list. The item is untouched.
    void RemoveNode(Node* n) {
        if (n->prev) n->prev->next = n->next;
        else first = n->next;
        if (n->next) n->next->prev = n->prev;
        else last = n->prev;
        MemoryManager::Free(n);
        --count;
    }

    // Frees every node; mode 1 first deletes each item, mode 2 releases each item to the memory
    // manager, mode 0 leaves the items. The list is detached first so item destructors that reach
    // back into it find it empty.
    void Clear(int mode) {
        Node* n = first;
        first = nullptr;
        last = nullptr;
        count = 0;
        while (n) {
            Node* next = n->next;
            T* item = n->item;
            MemoryManager::Free(n);
            if (item) {
                if (mode == 1) {
                    if constexpr (!std::is_void_v<T>) delete item;
                } else if (mode == 2) {
                    MemoryManager::Free(item);
                }
            }
            n = next;
        }
    }
};
