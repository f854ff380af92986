#pragma once
// Integer-keyed chained hash table (CHash) and the open-addressing map with Robin Hood displacement
// (CHashMap). Neither locks: each table belongs to one thread. Lookups never allocate.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Platform/MemoryManager.h"

// 32-bit MurmurHash3 (x86_32 variant) of len bytes.
uint32_t MurmurHash3_x86_32(const void* data, size_t len, uint32_t seed);

// How a removed value is disposed of.
enum CHashDisposal : int {
    kDisposeLeave = 0,          // the value is left alone
    kDisposeDelete = 1,         // deleted through its (virtual) deleting destructor
    kDisposeFree = 2,           // its block is released to the memory manager
    kDisposeDestructFree = 3,   // its destructor runs, then its block is released to the memory manager
};

namespace hash_detail {
// The start of the block a value lives in: for polymorphic types the most-derived object.
template <typename T>
void* BlockOf(T* value) {
    if constexpr (std::is_polymorphic_v<T>) return dynamic_cast<void*>(value);
    else return const_cast<void*>(static_cast<const void*>(value));
}

template <typename T>
void Dispose(T* value, int mode) {
    if (value == nullptr) return;
    switch (mode) {
    case kDisposeDelete:
        if constexpr (std::is_void_v<T>) assert(!"an untyped value cannot be deleted");
        else delete value;
        break;
    case kDisposeFree:
        MemoryManager::Free(BlockOf(value));
        break;
    case kDisposeDestructFree:
        if constexpr (std::is_void_v<T>) {
            assert(!"an untyped value has no destructor");
        } else {
            void* block = BlockOf(value);
            value->~T();
            MemoryManager::Free(block);
        }
        break;
    default:
        break;
    }
}
// The oldest node of each key of a chained table, by open addressing, so that finding a key does
// not walk its bucket's chain. NodeT has `next`, `key` and `value`.
template <typename NodeT>
class KeyIndex {
public:
    NodeT* Oldest(int32_t key) const {
        if (m_used == 0) return nullptr;
        const Slot& s = m_slots[Find(key)];
        return s.count != 0 ? s.oldest : nullptr;
    }
    // A node was appended at the tail of its key's bucket.
    void Added(NodeT* node) {
        if ((m_used + 1) * 4 > m_slots.size() * 3) Grow();
        Slot& s = m_slots[Find(node->key)];
        if (s.count == 0) {
            s = Slot{node->key, 1, node};
            ++m_used;
        } else {
            ++s.count;
        }
    }
    // The oldest node of its key leaves its chain (not yet unlinked): the next of the key in the
    // chain, which keeps insertion order, becomes the oldest.
    void Removing(NodeT* node) {
        const size_t at = Find(node->key);
        Slot& s = m_slots[at];
        if (--s.count > 0) {
            NodeT* later = node->next;
            while (later->key != node->key) later = later->next;
            s.oldest = later;
        } else {
            Erase(at);
        }
    }

private:
    struct Slot {
        int32_t key;
        uint32_t count;   // 0: free
        NodeT* oldest;
    };
    size_t Home(int32_t key) const {
        return static_cast<size_t>((static_cast<uint32_t>(key) * 0x9E3779B9u) >> 8) & (m_slots.size() - 1);
    }
    size_t Find(int32_t key) const {
        size_t at = Home(key);
        while (m_slots[at].count != 0 && m_slots[at].key != key) at = (at + 1) & (m_slots.size() - 1);
        return at;
    }
    void Grow() {
        std::vector<Slot> old(m_slots.empty() ? 64 : m_slots.size() * 2, Slot{0, 0, nullptr});
        old.swap(m_slots);
        for (const Slot& s : old)
            if (s.count != 0) m_slots[Find(s.key)] = s;
    }
    // Frees the slot, moving back later slots of its run whose search would otherwise stop short.
    void Erase(size_t at) {
        const size_t mask = m_slots.size() - 1;
        for (size_t next = (at + 1) & mask; m_slots[next].count != 0; next = (next + 1) & mask) {
            if (((next - Home(m_slots[next].key)) & mask) >= ((next - at) & mask)) {
                m_slots[at] = m_slots[next];
                at = next;
            }
        }
        m_slots[at] = Slot{0, 0, nullptr};
        --m_used;
    }

    std::vector<Slot> m_slots;   // a power of two long
    size_t m_used = 0;
};
}  // namespace hash_detail

template <typename T>
class CHashIterator;

// Chained table keyed by an int32 used directly as the hash (bucket = key & mask). Keys are not
// unique: a repeated key adds a node at the tail of its bucket, and lookups find the oldest.
template <typename T>
class CHash {
public:
    struct Node {
        Node* prev;
        Node* next;
        int32_t key;
        T* value;
    };
    struct Bucket {
        Node* first;
        Node* last;
    };

    Bucket* buckets = nullptr;
    int32_t mask = 0;
    int32_t count = 0;

    // bucketCount must be a power of two. With `indexKeys`, a side index finds each key's oldest node
    // directly (for tables holding many more entries than buckets); the buckets and their order are
    // the same either way.
    explicit CHash(int32_t bucketCount, bool indexKeys = false) {
        assert(bucketCount > 0 && (bucketCount & (bucketCount - 1)) == 0);
        buckets = static_cast<Bucket*>(
            MemoryManager::Alloc(sizeof(Bucket) * static_cast<size_t>(bucketCount), "Hash", __LINE__, true));
        mask = bucketCount - 1;
        if (indexKeys) m_index = new hash_detail::KeyIndex<Node>();
    }
    ~CHash() {
        Clear(kDisposeLeave);
        MemoryManager::Free(buckets);
        delete m_index;
    }
    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    Node* Insert(int32_t key, T* value) {
        auto* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), "Hash", __LINE__, true));
        Bucket& b = buckets[key & mask];
        node->prev = b.last;
        node->next = nullptr;
        node->key = key;
        node->value = value;
        if (b.last) b.last->next = node;
        else b.first = node;
        b.last = node;
        ++count;
        if (m_index) m_index->Added(node);
        return node;
    }

    T* Find(int32_t key) const {
        if (m_index) {
            const Node* n = m_index->Oldest(key);
            return n ? n->value : nullptr;
        }
        for (Node* n = buckets[key & mask].first; n; n = n->next)
            if (n->key == key) return n->value;
        return nullptr;
    }

    // Removes the oldest node with the key; the value is untouched.
    bool Delete(int32_t key) { return DeleteWith(key, kDisposeLeave); }

    // Removes the oldest node with the key and disposes of its value by the mode. The node is
    // unlinked before the value is disposed of, so a destructor that reaches back into the table
    // never sees it.
    bool DeleteWith(int32_t key, int mode) {
        Bucket& b = buckets[key & mask];
        Node* n = m_index ? m_index->Oldest(key) : b.first;
        for (; n; n = n->next) {
            if (n->key != key) continue;
            if (m_index) m_index->Removing(n);
            if (n->prev) n->prev->next = n->next;
            else b.first = n->next;
            if (n->next) n->next->prev = n->prev;
            else b.last = n->prev;
            T* value = n->value;
            MemoryManager::Free(n);
            --count;
            hash_detail::Dispose(value, mode);
            return true;
        }
        return false;
    }

    // Empties every bucket, from the highest index down; within a bucket from its first node. Each
    // chain is detached before its values are disposed of. The bucket array stays.
    void Clear(int mode) {
        if (!buckets) return;
        for (int32_t i = mask; i >= 0; --i) {
            Node* n = buckets[i].first;
            buckets[i].first = nullptr;
            buckets[i].last = nullptr;
            // The detached chain's keys leave the index before any value is disposed of.
            if (m_index)
                for (Node* k = n; k; k = k->next) m_index->Removing(k);
            while (n) {
                Node* next = n->next;
                T* value = n->value;
                MemoryManager::Free(n);
                --count;
                hash_detail::Dispose(value, mode);
                n = next;
            }
        }
    }

private:
    hash_detail::KeyIndex<Node>* m_index = nullptr;
};

// Walks a CHash in bucket order and, within a bucket, in insertion order.
template <typename T>
class CHashIterator {
public:
    using Node = typename CHash<T>::Node;

    int32_t bucket = 0;     // -1 once finished
    Node* node = nullptr;   // current node
    CHash<T>* table;

    explicit CHashIterator(CHash<T>* t) : table(t) {}

    // Makes current the first node of the first non-empty bucket at or after `bucket`.
    T* First() {
        for (; bucket >= 0 && bucket <= table->mask; ++bucket) {
            if (Node* n = table->buckets[bucket].first) {
                node = n;
                return n->value;
            }
        }
        bucket = -1;
        node = nullptr;
        return nullptr;
    }

    T* Next() {
        if (!node) return nullptr;
        if (node->next) {
            node = node->next;
            return node->value;
        }
        ++bucket;
        return First();
    }

    bool Done() const { return node == nullptr; }
    int32_t Key() const { return node->key; }
};

// Open-addressing map with Robin Hood displacement. K is int32_t or const char* (text keys are
// compared by pointer, never copied); V is a pointer or an int32. A stored hash of 0 marks an
// empty place.
template <typename K, typename V>
class CHashMap {
    static_assert(std::is_same_v<K, int32_t> || std::is_same_v<K, const char*>,
                  "CHashMap keys are int32_t or const char*");

public:
    struct Element {
        K key;
        V value;
        int32_t hash;
    };

    int32_t capacity = 0;
    int32_t used = 0;
    int32_t mask = 0;
    int32_t growThreshold = 0;
    Element* elements = nullptr;

    // capacity must be a power of two.
    explicit CHashMap(int32_t initialCapacity) : capacity(initialCapacity) {
        assert(initialCapacity > 0 && (initialCapacity & (initialCapacity - 1)) == 0);
        Init();
    }
    ~CHashMap() { MemoryManager::Free(elements); }
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    static int32_t HashInt(int32_t key) {
        return static_cast<int32_t>((static_cast<uint32_t>(key) + 1u) & 0x7fffffffu);
    }
    static int32_t HashString(const char* text) {
        return static_cast<int32_t>(MurmurHash3_x86_32(text, std::strlen(text), 0) & 0x7fffffffu);
    }
    static int32_t HashKey(K key) {
        if constexpr (std::is_same_v<K, int32_t>) return HashInt(key);
        else return HashString(key);
    }

    // Starts the map over empty at the current capacity.
    void Init() {
        MemoryManager::Free(elements);
        mask = capacity - 1;
        elements = static_cast<Element*>(
            MemoryManager::Alloc(sizeof(Element) * static_cast<size_t>(capacity), "MemoryManager", __LINE__, true));
        used = 0;
        growThreshold = static_cast<int32_t>(static_cast<float>(capacity) * 0.6f);
    }

    // Returns the element holding the key. A key whose hash is 0 cannot be stored: integer keys
    // -1 and 0x7fffffff are a caller error; such a key is refused and null returned.
    Element* Insert(K key, V value) {
        int32_t h = HashKey(key);
        if constexpr (std::is_same_v<K, int32_t>)
            assert(h != 0 && "keys -1 and 0x7fffffff cannot be stored");
        if (h == 0) return nullptr;

        if (growThreshold < used) Grow();
        ++used;

        int32_t place = h & mask;
        int32_t d = 0;
        K curKey = key;
        V curValue = value;
        int32_t curHash = h;
        Element* holder = nullptr;  // where the inserted key came to rest
        for (;;) {
            Element& e = elements[place];
            if (e.hash <= 0) break;
            int32_t dist = Distance(place, e.hash);
            if (dist < d) {
                Element resident = e;
                e.key = curKey;
                e.value = curValue;
                e.hash = curHash;
                if (!holder) holder = &e;
                curKey = resident.key;
                curValue = resident.value;
                curHash = resident.hash;
                d = dist;
            } else if (dist == d && e.hash == curHash && e.key == curKey) {
                e.key = curKey;
                e.value = curValue;
                e.hash = curHash;
                --used;
                return holder ? holder : &e;
            }
            place = (place + 1) & mask;
            ++d;
        }
        Element& e = elements[place];
        e.key = curKey;
        e.value = curValue;
        e.hash = curHash;
        return holder ? holder : &e;
    }

    // Place index of the key or -1. Only hashes are compared.
    int32_t FindIndex(K key) const {
        int32_t h = HashKey(key);
        if (h == 0) return -1;
        int32_t place = h & mask;
        for (int32_t i = 0;; ++i) {
            const Element& e = elements[place];
            if (e.hash <= 0) return -1;
            if (e.hash == h) return place;
            if (i > Distance(place, e.hash)) return -1;
            place = (place + 1) & mask;
        }
    }

    // The value for the key, or null (0 for int32 values: use FindIndex to tell absence apart).
    V Find(K key) const {
        int32_t i = FindIndex(key);
        return i < 0 ? V{} : elements[i].value;
    }

    // The n-th used element in place order: its key through keyOut and the address of its value;
    // null when n is negative or not below used.
    V* GetNth(int32_t n, K* keyOut) {
        if (n < 0 || n >= used) return nullptr;
        for (int32_t p = 0; p < capacity; ++p) {
            if (elements[p].hash <= 0) continue;
            if (n-- == 0) {
                if (keyOut) *keyOut = elements[p].key;
                return &elements[p].value;
            }
        }
        return nullptr;
    }

    // The first used element at or after *position (a place index, starting at 0); moves the
    // position past it. Null once the position reaches capacity.
    V* Next(int32_t* position, K* keyOut) {
        for (int32_t p = *position < 0 ? 0 : *position; p < capacity; ++p) {
            if (elements[p].hash <= 0) continue;
            *position = p + 1;
            if (keyOut) *keyOut = elements[p].key;
            return &elements[p].value;
        }
        *position = capacity;
        return nullptr;
    }

    // Calls visit(place, element) for every element whose hash is `hash`, in probe order.
    template <typename Visit>
    void ForEachWithHash(int32_t hash, Visit visit) const {
        if (hash <= 0) return;
        int32_t place = hash & mask;
        for (int32_t i = 0;; ++i) {
            const Element& e = elements[place];
            if (e.hash <= 0 || i > Distance(place, e.hash)) return;
            if (e.hash == hash) visit(place, e);
            place = (place + 1) & mask;
        }
    }

    // Removes the element at a place; the displaced elements that follow move back one place each.
    void RemoveAt(int32_t place) {
        if (place < 0 || place >= capacity || elements[place].hash <= 0) return;
        for (int32_t next = (place + 1) & mask; elements[next].hash > 0 && Distance(next, elements[next].hash) > 0;
             next = (next + 1) & mask) {
            elements[place] = elements[next];
            place = next;
        }
        elements[place] = Element{};
        --used;
    }

    // Doubles the capacity and inserts every old element again, in old place order.
    void Grow() {
        Element* old = elements;
        int32_t oldCapacity = capacity;
        elements = nullptr;
        capacity *= 2;
        Init();
        for (int32_t p = 0; p < oldCapacity; ++p)
            if (old[p].hash > 0) Insert(old[p].key, old[p].value);
        MemoryManager::Free(old);
        growThreshold = static_cast<int32_t>(static_cast<float>(capacity) * 0.6f);
    }

private:
    int32_t Distance(int32_t place, int32_t hash) const {
        return (capacity + place - (hash & mask)) & mask;
    }
};
