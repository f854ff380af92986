#include "Support/Support_Data_Structures.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <vector>

#include <algorithm>
#include <bit>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Array.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "Platform/OutOfMemory.h"
#include "Platform/PageArena.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Support/Support_Crc32.h"
#include "Support/Support_Random.h"
#include "Support/Support_Stream.h"
#include "Platform/Thread.h"

double g_DsPrecision = 1e-8;
int g_AsyncLoad = -1;

namespace {
// Until the first DS_Init, fixed numbers (the golden ratio's multiplier).
DsLookupSeed g_lookupSeed{0x9E3779B97F4A7C15u, {0x0706050403020100u, 0x0F0E0D0C0B0A0908u}};
}  // namespace

const DsLookupSeed& DS_LookupSeed() { return g_lookupSeed; }

// Structures a clear has taken out of their slots' reach and still has to destroy. Destroying walks
// this list rather than recursing, so deep or self-referring nesting cannot exhaust the stack.
struct DsOwnedList {
    struct Item {
        int kind;
        int index;
        uint32_t generation;
    };
    std::vector<Item> items;
};

namespace {

Mutex* StoreLock() {
    // Made by its first taker and kept for the whole process: other threads may still hold it while
    // the runner shuts down.
    static Mutex* lock = new Mutex("DsMutex");
    return lock;
}

struct DsTable {
    void** slots;
    uint32_t* generations;
    int32_t capacity;
    int32_t used;
    int32_t firstFree;   // every slot below it holds a structure: the search for a free one starts here
};
DsTable g_tables[7] = {};

DsTable& Table(int kind) { return g_tables[kind]; }

void* GrowTable(void* table, size_t entryBytes, int32_t capacity, int32_t grown) {
    const size_t bytes = entryBytes * static_cast<size_t>(grown);
    void* block = MappedTable_Grow(table, entryBytes * static_cast<size_t>(capacity), bytes);
    if (!block) Platform_OutOfMemory(bytes);
    return block;
}

void FreeTable(DsTable& t) {
    MappedTable_Free(t.slots, sizeof(void*) * static_cast<size_t>(t.capacity));
    MappedTable_Free(t.generations, sizeof(uint32_t) * static_cast<size_t>(t.capacity));
    t = {};
}

int Table_NewIndex(DsTable& t) {
    // The lowest free index, found without passing every structure made before it again.
    for (int32_t i = t.firstFree; i < t.used; ++i) {
        if (!t.slots[i]) {
            t.firstFree = i;
            return i;
        }
    }
    t.firstFree = t.used;
    if (t.used >= t.capacity) {
        // Doubling in place: a run that makes many structures (a decoded document) neither copies
        // the slots nor touches the new ones, which read null and generation 0 as mapped.
        const int32_t capacity = std::max(16, t.capacity * 2);
        t.slots = static_cast<void**>(GrowTable(t.slots, sizeof(void*), t.capacity, capacity));
        t.generations = static_cast<uint32_t*>(GrowTable(t.generations, sizeof(uint32_t), t.capacity, capacity));
        t.capacity = capacity;
    }
    return t.used++;
}

// Empties a slot.
void Table_Vacate(DsTable& t, int index) {
    t.slots[index] = nullptr;
    if (index < t.firstFree) t.firstFree = index;
}

void Table_Store(DsTable& t, int index, void* s) {
    if (index < 0 || index >= t.used) return;
    if (!s) {
        Table_Vacate(t, index);
        return;
    }
    t.slots[index] = s;
    if (++t.generations[index] == 0) t.generations[index] = 1;
}

void* Table_Get(const DsTable& t, int index) {
    if (index < 0 || index >= t.used) return nullptr;
    return t.slots[index];
}

int Table_Create(int kind, void* s) {
    DsTable& t = Table(kind);
    int index = Table_NewIndex(t);
    Table_Store(t, index, s);
    return index;
}

void DeleteStructure(int kind, void* s) {
    switch (kind) {
    case DS_KIND_MAP: delete static_cast<CDS_Map*>(s); break;
    case DS_KIND_LIST: delete static_cast<CDS_List*>(s); break;
    case DS_KIND_STACK: delete static_cast<CDS_Stack*>(s); break;
    case DS_KIND_QUEUE: delete static_cast<CDS_Queue*>(s); break;
    case DS_KIND_GRID: delete static_cast<CDS_Grid*>(s); break;
    case DS_KIND_PRIORITY: delete static_cast<CDS_Priority*>(s); break;
    default: break;
    }
}

// Notes the structure a released cell owned.
void CollectOwned(DsOwnedList* work, const RValue* cell) {
    if (!work || !(cell->kind & (DS_MARK_MAP | DS_MARK_LIST))) return;
    RValue copy = *cell;
    copy.kind &= KIND_MASK;
    int index = RValue_GetInt32(&copy);
    int kind = (cell->kind & DS_MARK_MAP) ? DS_KIND_MAP : DS_KIND_LIST;
    work->items.push_back({kind, index, cell->flags});
}

// Destroys the structures in the list, and what they own in turn. Each leaves its slot before its
// cells are released, so a structure that owns itself is destroyed once.
void DestroyOwned(DsOwnedList& work) {
    DsMutexGuard lock;
    while (!work.items.empty()) {
        DsOwnedList::Item item = work.items.back();
        work.items.pop_back();
        DsTable& t = Table(item.kind);
        void* s = Table_Get(t, item.index);
        if (!s) continue;
        if (item.generation != 0 && t.generations[item.index] != item.generation) continue;
        Table_Vacate(t, item.index);
        if (item.kind == DS_KIND_MAP) static_cast<CDS_Map*>(s)->ReleaseAll(&work);
        else static_cast<CDS_List*>(s)->ReleaseAll(&work);
        DeleteStructure(item.kind, s);
    }
}

int Sign64(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareWithin(double d, double epsilon) {
    if (std::fabs(d) <= epsilon) return 0;
    return d < 0 ? -1 : 1;
}

bool IsNumberKind(uint32_t k) { return k == VALUE_REAL || k == VALUE_BOOL; }

int64_t TruncTo64(double d) {
    // A double beyond the 64-bit range saturates instead of being undefined.
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return INT64_MAX;
    if (d <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<int64_t>(d);
}

int32_t TruncTo32(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

}  // namespace

DsMutexGuard::DsMutexGuard() { StoreLock()->Lock(); }
DsMutexGuard::~DsMutexGuard() { StoreLock()->Unlock(); }

// --- values ---------------------------------------------------------------------------------------

int RValue_Compare(const RValue* a, const RValue* b, double epsilon) {
    uint32_t ka = RValue_Kind(a), kb = RValue_Kind(b);
    if (IsNumberKind(ka) && IsNumberKind(kb)) {
        double d = a->val - b->val;
        if (std::isnan(d)) return 1;
        return CompareWithin(d, epsilon);
    }
    // Integer differences are taken exactly: a wrapped difference would turn the order around.
    if (ka == VALUE_INT32 && kb == VALUE_INT32) return Sign64(a->v32, b->v32);
    if ((ka == VALUE_INT32 || ka == VALUE_INT64) && (kb == VALUE_INT32 || kb == VALUE_INT64))
        return Sign64(ka == VALUE_INT32 ? a->v32 : a->v64, kb == VALUE_INT32 ? b->v32 : b->v64);
    if (ka == VALUE_BOOL && kb == VALUE_INT32) return Sign64(TruncTo32(a->val), b->v32);
    if (ka == VALUE_INT32 && kb == VALUE_BOOL) return Sign64(a->v32, TruncTo32(b->val));
    if (IsNumberKind(ka) && kb == VALUE_INT64) return Sign64(TruncTo64(a->val), b->v64);
    if (ka == VALUE_INT64 && IsNumberKind(kb)) return Sign64(a->v64, TruncTo64(b->val));
    if (ka == VALUE_INT32 && kb == VALUE_REAL) {
        float d = static_cast<float>(a->v32) - static_cast<float>(b->val);
        return CompareWithin(d, epsilon);
    }
    if (ka == VALUE_REAL && kb == VALUE_INT32) {
        float d = static_cast<float>(a->val) - static_cast<float>(b->v32);
        return CompareWithin(d, epsilon);
    }
    if (ka == VALUE_PTR && kb == VALUE_PTR) {
        auto pa = reinterpret_cast<uintptr_t>(a->ptr), pb = reinterpret_cast<uintptr_t>(b->ptr);
        return pa == pb ? 0 : (pa < pb ? 1 : -1);
    }
    if (ka == VALUE_STRING && kb == VALUE_STRING) {
        if (!a->pRefString || !b->pRefString) return 1;
        const char* x = a->pRefString->m_Thing;
        const char* y = b->pRefString->m_Thing;
        bool ex = !x || !*x, ey = !y || !*y;
        if (!x || !y) return ex && ey ? 0 : 1;
        int c = std::strcmp(x, y);   // compares as unsigned characters
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ka == VALUE_ARRAY && kb == VALUE_ARRAY) return a->pRefArray && a->pRefArray == b->pRefArray ? 0 : 1;
    if (ka == VALUE_UNDEFINED && kb == VALUE_UNDEFINED) return 0;
    return ka == VALUE_REAL ? -1 : 1;
}

namespace {
// The eight bytes the hash of a key that is no string is taken over; false for the kinds whose hash
// is 0.
bool KeyWord(const RValue* key, uint64_t* word) {
    switch (RValue_Kind(key)) {
    case VALUE_REAL: std::memcpy(word, &key->val, sizeof *word); return true;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR: std::memcpy(word, &key->v64, sizeof *word); return true;
    case VALUE_UNDEFINED:
    case VALUE_UNSET: return false;
    default: {
        RValue copy = *key;
        copy.kind &= KIND_MASK;
        const double d = RValue_GetReal(&copy);
        std::memcpy(word, &d, sizeof *word);
        return true;
    }
    }
}
}  // namespace

uint32_t DS_HashValue(const RValue* key) {
    if (RValue_Kind(key) == VALUE_STRING) return CRC32_HashString(key->pRefString ? key->pRefString->m_Thing : nullptr);
    uint64_t word;
    return KeyWord(key, &word) ? CRC32_HashData(&word, sizeof word) : 0;
}

void DS_CopyIn(RValue* cell, const RValue* value) {
    RValue_Copy(cell, value);
    if (RValue_Kind(cell) == VALUE_ARRAY && cell->pRefArray && cell->pRefArray->pOwner == cell)
        cell->pRefArray->pOwner = nullptr;
}

void DS_CopyOut(RValue* result, const RValue* stored) {
    RValue_Copy(result, stored);
    if (result->kind & DS_MARK_BITS) {
        result->kind &= KIND_MASK;
        result->flags = 0;
    }
}

void DS_SetMark(RValue* value, int kind, int index) {
    value->kind = (value->kind & 0x0FFFFFFFu & ~(DS_MARK_MAP | DS_MARK_LIST)) |
                  (kind == DS_KIND_MAP ? DS_MARK_MAP : DS_MARK_LIST);
    value->flags = DS_Generation(kind, index);
}

// --- maps -----------------------------------------------------------------------------------------

// A map takes a block of the memory manager's 256-byte pool: a decoded document makes many.
static_assert(sizeof(CDS_Map) <= 256);

void* CDS_Map::operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
void CDS_Map::operator delete(void* block) { MemoryManager::Free(block); }

// --- the full-hash index --------------------------------------------------------------------------

namespace {
// Maps up to this many entries find keys by walking the bucket; beyond it the index is built.
constexpr int32_t kIndexFrom = 32;
// The bucket array doubles when the map holds more than this many entries per bucket.
constexpr int32_t kLoadPerBucket = 2;
// An insertion that passes this many nodes of later order buckets in its chain spreads the array.
constexpr int32_t kLongWalk = 16;

// Large blocks of the structures (maps' records, index slots and bucket arrays, lists' cells),
// taken as powers of two from a page arena: a decoded document's records lie together on 2 MiB
// pages, so building it costs a page fault per 2 MiB rather than per 4 KiB, and a structure made
// after another was destroyed takes memory already mapped. Smaller requests, larger ones and any
// the arena cannot serve go to the memory manager as they are.
class BlockCache {
public:
    static constexpr int kMinShift = PageArena::kMinShift;
    static constexpr int kMaxShift = PageArena::kMaxShift;

    // A block of at least `size` bytes (rounded up to a power of two); `*capacity` gets its size.
    void* Take(size_t size, size_t* capacity) {
        if (size < (size_t{1} << kMinShift) || size > (size_t{1} << kMaxShift)) {
            *capacity = size;
            return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
        }
        const int shift = ShiftFor(size);
        *capacity = size_t{1} << shift;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (void* block = m_arena.Take(shift)) return block;
        }
        return MemoryManager::Alloc(*capacity, __FILE__, __LINE__, false);
    }
    void Give(void* block, size_t capacity) {
        if (!block) return;
        const int shift = ShiftFor(capacity);
        if ((size_t{1} << shift) == capacity) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_arena.Give(block, shift)) return;
        }
        MemoryManager::Free(block);
    }

private:
    static int ShiftFor(size_t size) {
        int shift = kMinShift;
        while ((size_t{1} << shift) < size) ++shift;
        return shift;
    }
    std::mutex m_mutex;
    PageArena m_arena;
};

BlockCache& StoreBlocks() {
    // Lives for the whole process: maps may be destroyed by other threads while the runner ends.
    static BlockCache* cache = new BlockCache;
    return *cache;
}
}  // namespace

// A new map starts on the few buckets it holds itself: a program that makes many small maps (the
// records of a decoded document) pays for no bucket array of its own per map, nor for clearing one
// of the full size. The table's own first block is let go at once.
CDS_Map::CDS_Map(int32_t buckets) : m_table(1) {
    MemoryManager::Free(m_table.buckets);
    m_orderMask = static_cast<uint32_t>(buckets) - 1;
    m_table.buckets = m_inlineBuckets;
    const int32_t inArray = std::min(buckets, kInlineBuckets);
    m_table.mask = inArray - 1;
    m_orderShift = static_cast<uint32_t>(std::countr_zero(static_cast<uint32_t>(buckets)) -
                                         std::countr_zero(static_cast<uint32_t>(inArray)));
}

CDS_Map::~CDS_Map() {
    Clear();
    if (m_table.buckets != m_inlineBuckets)
        StoreBlocks().Give(m_table.buckets, sizeof(*m_table.buckets) * static_cast<size_t>(m_table.mask + 1));
    m_table.buckets = nullptr;   // the table's own release then has nothing to free
}

// The array of `count` buckets (a power of two, at most the order buckets). Walking the old array
// in order and appending each node at its new bucket's tail keeps every chain in order.
void CDS_Map::ResizeBuckets(int32_t count) {
    using Bucket = CHash<MapEntry>::Bucket;
    Bucket* old = m_table.buckets;
    const int32_t oldCount = m_table.mask + 1;
    Bucket* grown = m_inlineBuckets;
    if (count > kInlineBuckets) {
        size_t capacity = 0;
        grown = static_cast<Bucket*>(StoreBlocks().Take(sizeof(Bucket) * static_cast<size_t>(count), &capacity));
        std::memset(static_cast<void*>(grown), 0, sizeof(Bucket) * static_cast<size_t>(count));
    }
    m_table.buckets = grown;
    m_table.mask = count - 1;
    m_orderShift = static_cast<uint32_t>(std::countr_zero(m_orderMask + 1) - std::countr_zero(static_cast<uint32_t>(count)));
    for (int32_t i = 0; i < oldCount; ++i) {
        for (Node* n = old[i].first; n;) {
            Node* next = n->next;
            Bucket& b = grown[BucketOf(static_cast<uint32_t>(n->key))];
            n->prev = b.last;
            n->next = nullptr;
            if (b.last) b.last->next = n;
            else b.first = n;
            b.last = n;
            n = next;
        }
    }
    if (old != m_inlineBuckets) StoreBlocks().Give(old, sizeof(Bucket) * static_cast<size_t>(oldCount));
}

void CDS_Map::Reserve(int32_t entries) {
    if (entries <= 0) return;
    const uint32_t want = std::bit_ceil(static_cast<uint32_t>(entries + kLoadPerBucket - 1) / kLoadPerBucket);
    const int32_t buckets = static_cast<int32_t>(std::min(want, m_orderMask + 1));
    if (buckets > m_table.mask + 1) ResizeBuckets(buckets);
    if (!m_blocks && !m_freeRecords)
        TakeRecordBlock(std::max(sizeof(BlockHeader), alignof(Record)) + static_cast<size_t>(entries) * sizeof(Record));
    const uint32_t slots = std::bit_ceil(static_cast<uint32_t>(entries) * 2);
    if (entries > kIndexFrom && (!m_index.Active() || m_index.m_mask + 1 < slots)) RebuildIndex(slots, m_index.m_byText);
}

namespace {
// The text of a key that compares equal only to keys of the same text (RValue_Compare: a string
// with a record, its null text reading as empty), or null.
const char* KeyText(const RValue* key) {
    if (RValue_Kind(key) != VALUE_STRING || !key->pRefString) return nullptr;
    const char* text = key->pRefString->m_Thing;
    return text ? text : "";
}
}  // namespace

CDS_Map::FullHashIndex::~FullHashIndex() { Reset(); }

void CDS_Map::FullHashIndex::Reset() {
    if (m_slots) StoreBlocks().Give(m_slots, sizeof(Slot) * (static_cast<size_t>(m_mask) + 1));
    m_slots = nullptr;
    m_mask = 0;
    m_shift = 64;
    m_byText = false;
}

void CDS_Map::FullHashIndex::Allocate(uint32_t capacity, bool byText) {
    Reset();
    size_t bytes = 0;
    m_slots = static_cast<Slot*>(StoreBlocks().Take(sizeof(Slot) * capacity, &bytes));
    std::memset(static_cast<void*>(m_slots), 0, sizeof(Slot) * capacity);
    m_mask = capacity - 1;
    m_shift = 64 - static_cast<uint32_t>(std::countr_zero(capacity));
    m_seed = DS_LookupSeed();
    m_byText = byText;
}

// The keyed hash of the bytes the key's CRC was taken over: numbers of one CRC are as easy to make
// as texts.
uint32_t CDS_Map::FullHashIndex::IndexHash(const RValue* key, uint32_t hash) const {
    if (const char* text = KeyText(key)) return static_cast<uint32_t>(SipHash24(text, std::strlen(text), m_seed.texts));
    uint64_t word;
    if (RValue_Kind(key) == VALUE_STRING || !KeyWord(key, &word)) return hash;
    return static_cast<uint32_t>(SipHash24(&word, sizeof word, m_seed.texts));
}

// Under any precision: a NaN, an object, a string without a record.
bool CDS_Map::FullHashIndex::MatchesNothing(const Node* node) {
    return RValue_Compare(&node->value->key, &node->value->key, 0.0) != 0;
}

void CDS_Map::FullHashIndex::Remove(const Node* node) {
    uint32_t hash = static_cast<uint32_t>(node->key);
    if (m_byText) hash = IndexHash(&node->value->key, hash);
    uint32_t i = Home(hash);
    while (m_slots[i].node != node) {
        if (!m_slots[i].node) return;
        i = (i + 1) & m_mask;
    }
    // Backward shift: each later slot of the run moves into the hole unless its home lies between
    // the hole and itself, so every probe path stays unbroken and keeps its order.
    for (uint32_t j = (i + 1) & m_mask; m_slots[j].node; j = (j + 1) & m_mask) {
        uint32_t home = Home(m_slots[j].hash);
        bool homeInRun = i < j ? (home > i && home <= j) : (home > i || home <= j);
        if (homeInRun) continue;
        m_slots[i] = m_slots[j];
        i = j;
    }
    m_slots[i] = Slot{0, nullptr};
}

void CDS_Map::RebuildIndex(uint32_t capacity, bool byText) {
    m_index.Allocate(capacity, byText);
    // Bucket order puts the nodes of each hash in their order along the probe path.
    for (Node* n = FirstNode(); n; n = NextNode(n)) {
        if (!m_index.Insert(n)) {
            RebuildIndex(capacity, true);
            return;
        }
    }
}

namespace {
// RValue_Compare(stored, key) == 0, with the common pairs decided inline: one text record held by
// both (equal whatever its text), two texts, two plain numbers.
inline bool KeysEqual(const RValue* stored, const RValue* key) {
    if (stored->kind == VALUE_STRING && key->kind == VALUE_STRING) {
        const RefString* a = stored->pRefString;
        const RefString* b = key->pRefString;
        if (a && a == b) return true;
        if (a && b && a->m_Thing && b->m_Thing) return std::strcmp(a->m_Thing, b->m_Thing) == 0;
    } else if (stored->kind == VALUE_REAL && key->kind == VALUE_REAL) {
        return std::fabs(stored->val - key->val) <= g_DsPrecision;
    }
    return RValue_Compare(stored, key, g_DsPrecision) == 0;
}
}  // namespace

CDS_Map::Node* CDS_Map::FindNode(const RValue* key, uint32_t hash) const {
    auto match = [key](const Node* n) { return KeysEqual(&n->value->key, key); };
    if (m_index.Active()) return m_index.Find(hash, key, match);
    for (Node* n = m_table.buckets[BucketOf(hash)].first; n; n = n->next)
        if (static_cast<uint32_t>(n->key) == hash && match(n)) return n;
    return nullptr;
}

uint32_t CDS_Map::ProbeLength(const RValue* key) const {
    if (!m_index.Active()) return 0;
    uint32_t passed = 0;
    m_index.Find(DS_HashValue(key), key, [key](const Node* n) { return KeysEqual(&n->value->key, key); }, &passed);
    return passed;
}

uint32_t CDS_Map::AppendWalk(const RValue* key) const {
    const uint32_t hash = DS_HashValue(key);
    const uint32_t order = hash & m_orderMask;
    uint32_t passed = 0;
    for (const Node* n = m_table.buckets[BucketOf(hash)].last; n && (static_cast<uint32_t>(n->key) & m_orderMask) > order; n = n->prev) ++passed;
    return passed;
}

MapEntry* CDS_Map::FindEntry(const RValue* key) const {
    Node* n = FindNode(key, DS_HashValue(key));
    return n ? n->value : nullptr;
}

RValue* CDS_Map::Find(const RValue* key) const {
    MapEntry* e = FindEntry(key);
    return e ? &e->value : nullptr;
}

CDS_Map::Record* CDS_Map::NewRecord() {
    if (Record* r = m_freeRecords) {
        m_freeRecords = reinterpret_cast<Record*>(r->node.next);
        return r;
    }
    // Blocks double from 512 bytes (room for the few keys most small maps have) up to 32 KiB: the
    // blocks lie on large pages, where the unused end of a map's newest block costs memory.
    if (m_blockUsed == m_blockRecords) TakeRecordBlock(m_blocks ? std::min(m_blockBytes * 2, size_t{32} << 10) : 512);
    size_t header = std::max(sizeof(BlockHeader), alignof(Record));
    return reinterpret_cast<Record*>(static_cast<char*>(m_blocks) + header) + m_blockUsed++;
}

// A new newest block of at least `bytes` bytes, its header included.
void CDS_Map::TakeRecordBlock(size_t bytes) {
    size_t header = std::max(sizeof(BlockHeader), alignof(Record));
    auto* block = static_cast<char*>(StoreBlocks().Take(bytes, &bytes));
    *reinterpret_cast<BlockHeader*>(block) = BlockHeader{m_blocks, bytes};
    m_blocks = block;
    m_blockBytes = bytes;
    m_blockUsed = 0;
    m_blockRecords = static_cast<int32_t>((bytes - header) / sizeof(Record));
}

void CDS_Map::FreeRecord(Node* n) {
    auto* r = reinterpret_cast<Record*>(n);
    r->node.value = nullptr;   // no entry: a walk over the blocks passes it by
    r->node.next = reinterpret_cast<Node*>(m_freeRecords);
    m_freeRecords = r;
}

void CDS_Map::ReleaseRecords() {
    while (m_blocks) {
        BlockHeader h = *static_cast<BlockHeader*>(m_blocks);
        StoreBlocks().Give(m_blocks, h.bytes);
        m_blocks = h.next;
    }
    m_freeRecords = nullptr;
    m_blockRecords = 0;
    m_blockUsed = 0;
    m_blockBytes = 0;
}

void CDS_Map::Append(const RValue* key, const RValue* value, uint32_t hash) {
    Record* r = NewRecord();
    MapEntry* e = &r->entry;
    DS_CopyIn(&e->key, key);
    DS_CopyIn(&e->value, value);
    // After the last node of its bucket whose order bucket is not above its own: the tail, once the
    // array has every order bucket.
    Node* n = &r->node;
    auto* b = &m_table.buckets[BucketOf(hash)];
    const uint32_t order = hash & m_orderMask;
    Node* before = b->last;
    for (int32_t passed = 0; before && (static_cast<uint32_t>(before->key) & m_orderMask) > order; before = before->prev) {
        // Keys made to crowd one chain with a later order bucket would have every insertion of an
        // earlier one walk past them: past a few, the array takes every order bucket, a chain each.
        if (++passed == kLongWalk && static_cast<uint32_t>(m_table.mask) < m_orderMask) {
            ResizeBuckets(static_cast<int32_t>(m_orderMask) + 1);
            b = &m_table.buckets[BucketOf(hash)];
            before = b->last;
            break;
        }
    }
    Node* after = before ? before->next : b->first;
    n->prev = before;
    n->next = after;
    n->key = static_cast<int32_t>(hash);
    n->value = e;
    if (before) before->next = n;
    else b->first = n;
    if (after) after->prev = n;
    else b->last = n;
    ++m_table.count;
    if (m_table.count > (m_table.mask + 1) * kLoadPerBucket && static_cast<uint32_t>(m_table.mask) < m_orderMask)
        ResizeBuckets((m_table.mask + 1) * 2);
    // Kept at most three quarters full; growing rebuilds from the buckets to keep each hash's order.
    uint32_t count = static_cast<uint32_t>(m_table.count);
    if (m_index.Active() && count * 4 <= (m_index.m_mask + 1) * 3) {
        if (!m_index.Insert(n)) RebuildIndex(m_index.m_mask + 1, true);
    } else if (m_index.Active() || count > kIndexFrom) {
        RebuildIndex(std::bit_ceil(count * 2), m_index.m_byText);
    }
}

bool CDS_Map::Add(const RValue* key, const RValue* value) { return AddHashed(key, DS_HashValue(key), value); }

bool CDS_Map::AddHashed(const RValue* key, uint32_t hash, const RValue* value) {
    if (FindNode(key, hash)) return false;
    Append(key, value, hash);
    return true;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out) {
    uint32_t hash = DS_HashValue(key);
    Node* n = FindNode(key, hash);
    if (!n) {
        if (out) DS_CopyIn(out, value);
        Append(key, value, hash);
        return;
    }
    MapEntry* e = n->value;
    if (out) DS_CopyIn(out, &e->value);
    RValue k, v;
    DS_CopyIn(&k, key);
    DS_CopyIn(&v, value);
    RValue_Free(&e->key);
    RValue_Free(&e->value);
    e->key = k;
    e->value = v;
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
    uint32_t hash = DS_HashValue(key);
    Node* n = FindNode(key, hash);
    if (!n) {
        Append(key, value, hash);
        return false;
    }
    RValue v;
    DS_CopyIn(&v, value);
    RValue_Free(&n->value->value);
    n->value->value = v;
    return true;
}

void CDS_Map::Unlink(Node* n) {
    auto& b = m_table.buckets[BucketOf(static_cast<uint32_t>(n->key))];
    if (n->prev) n->prev->next = n->next;
    else b.first = n->next;
    if (n->next) n->next->prev = n->prev;
    else b.last = n->prev;
    --m_table.count;
    if (m_index.Active()) m_index.Remove(n);
}

bool CDS_Map::Delete(const RValue* key) {
    // The node of the key itself: another key of the same hash stays.
    Node* n = FindNode(key, DS_HashValue(key));
    if (!n) return false;
    MapEntry* e = n->value;
    Unlink(n);
    RValue_Free(&e->key);
    RValue_Free(&e->value);
    FreeRecord(n);
    return true;
}

bool CDS_Map::AddEntry(const char* key, double number, const char* text) {
    RValue k = RValue_MakeUndefined(), v = RValue_MakeReal(number);
    RValue_CreateString(&k, key ? key : "");
    if (text) RValue_CreateString(&v, text);
    bool added = Add(&k, &v);
    RValue_Free(&k);
    RValue_Free(&v);
    return added;
}

void CDS_Map::ReleaseAll(DsOwnedList* work) {
    if (m_table.count > 0) {
        // The entries are walked in their record blocks, which hold nothing else, rather than through
        // the bucket array: a small map's array is mostly empty, and reading it all costs more than
        // its entries do.
        const size_t header = std::max(sizeof(BlockHeader), alignof(Record));
        const bool fewBuckets = m_table.count < (m_table.mask + 1) / 4;
        for (void* block = m_blocks; block;) {
            const BlockHeader h = *static_cast<BlockHeader*>(block);
            // Every block but the newest was filled before the next one was taken.
            const size_t used = block == m_blocks ? static_cast<size_t>(m_blockUsed) : (h.bytes - header) / sizeof(Record);
            Record* records = reinterpret_cast<Record*>(static_cast<char*>(block) + header);
            for (size_t i = 0; i < used; ++i) {
                Node* n = &records[i].node;
                MapEntry* e = n->value;
                if (!e) continue;
                CollectOwned(work, &e->value);
                RValue_Free(&e->key);
                RValue_Free(&e->value);
                if (fewBuckets) {
                    auto& bucket = m_table.buckets[BucketOf(static_cast<uint32_t>(n->key))];
                    bucket.first = bucket.last = nullptr;
                }
            }
            block = h.next;
        }
        if (!fewBuckets)
            std::memset(static_cast<void*>(m_table.buckets), 0, sizeof(*m_table.buckets) * (static_cast<size_t>(m_table.mask) + 1));
    }
    m_table.count = 0;
    m_index.Reset();
    ReleaseRecords();
}

void CDS_Map::Clear() {
    DsMutexGuard lock;
    DsOwnedList work;
    ReleaseAll(&work);
    DestroyOwned(work);
}

void CDS_Map::CopyFrom(const CDS_Map* source) {
    if (source == this) return;
    ReleaseAll(nullptr);
    for (Node* n = source->FirstNode(); n; n = source->NextNode(n))
        Append(&n->value->key, &n->value->value, static_cast<uint32_t>(n->key));
}

CDS_Map::Node* CDS_Map::FirstNode() const {
    for (int32_t b = 0; b <= m_table.mask; ++b)
        if (m_table.buckets[b].first) return m_table.buckets[b].first;
    return nullptr;
}

CDS_Map::Node* CDS_Map::NextNode(const Node* n) const {
    if (n->next) return n->next;
    for (int32_t b = static_cast<int32_t>(BucketOf(static_cast<uint32_t>(n->key))) + 1; b <= m_table.mask; ++b)
        if (m_table.buckets[b].first) return m_table.buckets[b].first;
    return nullptr;
}

CDS_Map::Node* CDS_Map::PrevNode(const Node* n) const {
    if (n->prev) return n->prev;
    for (int32_t b = static_cast<int32_t>(BucketOf(static_cast<uint32_t>(n->key))) - 1; b >= 0; --b)
        if (m_table.buckets[b].last) return m_table.buckets[b].last;
    return nullptr;
}

MapEntry* CDS_Map::FindFirst() const {
    Node* n = FirstNode();
    return n ? n->value : nullptr;
}

MapEntry* CDS_Map::FindLast() const {
    for (int32_t b = m_table.mask; b >= 0; --b)
        if (m_table.buckets[b].last) return m_table.buckets[b].last->value;
    return nullptr;
}

// The first node in iteration order whose key compares equal to the given one. A string key equals
// only strings of the same bytes, which share its hash, so the first of its hash that compares equal
// is the match; other keys compare with every entry (numbers match within the precision).
CDS_Map::Node* CDS_Map::FirstMatch(const RValue* key) const {
    if (RValue_Kind(key) == VALUE_STRING) return FindNode(key, DS_HashValue(key));
    for (Node* n = FirstNode(); n; n = NextNode(n)) {
        RValue k = n->value->key;
        k.kind &= KIND_MASK;
        if (RValue_Compare(key, &k, g_DsPrecision) == 0) return n;
    }
    return nullptr;
}

MapEntry* CDS_Map::FindNext(const RValue* key) const {
    Node* n = FirstMatch(key);
    if (!n) return nullptr;
    Node* after = NextNode(n);
    return after ? after->value : nullptr;
}

MapEntry* CDS_Map::FindPrevious(const RValue* key) const {
    Node* n = FirstMatch(key);
    if (!n) return nullptr;
    Node* before = PrevNode(n);
    return before ? before->value : nullptr;
}

void CDS_Map::Mark(uint32_t* bits, int32_t bitCount) const {
    for (Node* n = FirstNode(); n; n = NextNode(n)) {
        RValue_MarkObject(&n->value->key, bits, bitCount);
        RValue_MarkObject(&n->value->value, bits, bitCount);
    }
}

// --- lists ----------------------------------------------------------------------------------------

namespace {
// A cell array grown to `capacity` cells; the new cells read as the number 0.
bool GrowCells(RValue*& cells, int& have, int64_t capacity) {
    if (capacity <= have) return true;
    if (capacity > INT32_MAX / static_cast<int64_t>(sizeof(RValue))) return false;
    auto* grown = static_cast<RValue*>(MM_Realloc(cells, sizeof(RValue) * static_cast<size_t>(capacity)));
    if (!grown) return false;
    std::memset(static_cast<void*>(grown + have), 0, sizeof(RValue) * static_cast<size_t>(capacity - have));
    cells = grown;
    have = static_cast<int>(capacity);
    return true;
}

void ReleaseCell(RValue* cell) {
    RValue_Free(cell);
    *cell = RValue_MakeUndefined();
}

bool BitwiseKind(const RValue* v) { return DS_BitwiseKind(v); }

void StoreCellCopy(RValue* cell, const RValue* value) {
    RValue copy;
    DS_CopyIn(&copy, value);
    RValue_Free(cell);
    *cell = copy;
}

inline void StoreCell(RValue* cell, const RValue* value) {
    if (BitwiseKind(value) && BitwiseKind(cell)) *cell = *value;
    else StoreCellCopy(cell, value);
}

void CopyCells(RValue* dst, const RValue* src, int n) {
    for (int i = 0; i < n; ++i) StoreCell(&dst[i], &src[i]);
}
}  // namespace

void* CDS_List::operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
void CDS_List::operator delete(void* block) { MemoryManager::Free(block); }

CDS_List::~CDS_List() {
    Clear();
    for (int i = 0; i < m_unwritten; ++i) RValue_Free(&m_cells[i]);
    StoreBlocks().Give(m_cells, sizeof(RValue) * static_cast<size_t>(m_allocated));
}

void CDS_List::WriteZeros(int end) {
    for (int i = WrittenEnd(); i < end; ++i) m_cells[i] = RValue_MakeReal(0);
    m_unwritten = std::max(m_unwritten, end);
}

void CDS_List::Reserve(int cells) {
    if (cells > m_capacity && Grow(cells)) SetAddEnd();
}

bool CDS_List::Grow(int64_t capacity) {
    if (capacity <= m_capacity) return true;
    // The block grows by doubling underneath the capacity the list keeps by its own rules, so adding
    // copies the cells a logarithmic number of times. The new cells stay unwritten (they read 0):
    // adds write each once, and other operations write the 0 where they need the cell.
    if (capacity > m_allocated && !Reallocate(std::max(capacity, 2 * static_cast<int64_t>(m_allocated))) &&
        !Reallocate(capacity))
        return false;
    m_capacity = static_cast<int>(capacity);
    return true;
}

bool CDS_List::Reallocate(int64_t cells) {
    if (cells > INT32_MAX / static_cast<int64_t>(sizeof(RValue))) return false;
    size_t bytes = 0;
    auto* block = static_cast<RValue*>(StoreBlocks().Take(sizeof(RValue) * static_cast<size_t>(cells), &bytes));
    if (!block) return false;
    if (WrittenEnd() > 0) std::memcpy(static_cast<void*>(block), m_cells, sizeof(RValue) * static_cast<size_t>(WrittenEnd()));
    StoreBlocks().Give(m_cells, sizeof(RValue) * static_cast<size_t>(m_allocated));
    m_cells = block;
    m_allocated = static_cast<int>(std::min<size_t>(bytes / sizeof(RValue), INT32_MAX / sizeof(RValue)));
    return true;
}

void CDS_List::AddSlow(const RValue* v) {
    if (m_count >= m_capacity && !Grow(static_cast<int64_t>(m_count) + std::max(m_capacity / 8, 16))) return;
    WriteZeros(m_count + 1);
    StoreCell(&m_cells[m_count++], v);
    SetAddEnd();
}

void CDS_List::Insert(int p, const RValue* v) {
    if (p < 0 || p > m_count) return;
    if (m_count >= m_capacity && !Grow(static_cast<int64_t>(m_count) + 16)) return;
    WriteZeros(m_count + 1);
    RValue_Free(&m_cells[m_count]);
    std::memmove(static_cast<void*>(m_cells + p + 1), m_cells + p, sizeof(RValue) * static_cast<size_t>(m_count - p));
    DS_CopyIn(&m_cells[p], v);
    ++m_count;
    SetAddEnd();
}

void CDS_List::Set(int p, const RValue* v, RValue* out) {
    if (p < 0) return;
    if (p >= m_count) {
        int64_t count = static_cast<int64_t>(p) + 1;
        if (count >= m_capacity && !Grow(count + 16)) return;
        WriteZeros(static_cast<int>(count));
        m_count = static_cast<int>(count);
        SetAddEnd();
    }
    if (out) DS_CopyIn(out, &m_cells[p]);
    StoreCell(&m_cells[p], v);
}

void CDS_List::Replace(int p, const RValue* v) {
    if (p >= 0 && p < m_count) StoreCell(&m_cells[p], v);
}

void CDS_List::Delete(int p) {
    if (p < 0 || p >= m_count) return;
    RValue_Free(&m_cells[p]);
    std::memmove(static_cast<void*>(m_cells + p), m_cells + p + 1, sizeof(RValue) * static_cast<size_t>(m_count - p - 1));
    --m_count;
    m_cells[m_count] = RValue_MakeReal(0);
    SetAddEnd();
}

int CDS_List::FindIndex(const RValue* v) const {
    for (int i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_cells[i], v, g_DsPrecision) == 0) return i;
    return -1;
}

namespace {
// True when RValue_Compare orders these cells strictly and weakly: finite numbers (kind exactly
// number) and strings with text, no two different numbers within the precision of each other (the
// precision would chain near numbers into equalities that are not transitive).
bool CompareIsAnOrder(const RValue* cells, int count, double epsilon) {
    std::vector<double> numbers;
    for (int i = 0; i < count; ++i) {
        const RValue& v = cells[i];
        uint32_t kind = RValue_Kind(&v);
        if (kind == VALUE_REAL) {
            if (!std::isfinite(v.val)) return false;
            numbers.push_back(v.val);
        } else if (kind != VALUE_STRING || !v.pRefString || !v.pRefString->m_Thing) {
            return false;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    for (size_t i = 1; i < numbers.size(); ++i)
        if (numbers[i] != numbers[i - 1] && numbers[i] - numbers[i - 1] <= epsilon) return false;
    return true;
}
}  // namespace

void CDS_List::Sort(bool ascending) {
    if (m_count > 16 && CompareIsAnOrder(m_cells, m_count, g_DsPrecision)) {
        // Where the comparison is an order the insertion sort's result is the stable sort's: equal
        // values keep their order ascending; descending gives them reversed, as the stable
        // ascending sort read backwards does.
        std::stable_sort(m_cells, m_cells + m_count, [](const RValue& a, const RValue& b) {
            return RValue_Compare(&a, &b, g_DsPrecision) < 0;
        });
        if (!ascending) std::reverse(m_cells, m_cells + m_count);
        return;
    }
    // The insertion sort: it stays in bounds whatever the comparison answers.
    for (int i = 1; i < m_count; ++i) {
        for (int j = i; j > 0; --j) {
            int c = RValue_Compare(&m_cells[j - 1], &m_cells[j], g_DsPrecision);
            if (ascending ? c <= 0 : c > 0) break;
            std::swap(m_cells[j - 1], m_cells[j]);
        }
    }
}

void CDS_List::Shuffle() {
    for (int64_t i = 0; i < 8 * static_cast<int64_t>(m_count); ++i) {
        uint32_t a = Random_NextInt(m_count);
        uint32_t b = Random_NextInt(m_count);
        std::swap(m_cells[a], m_cells[b]);
    }
}

void CDS_List::ReleaseAll(DsOwnedList* work) {
    m_unwritten = WrittenEnd();
    for (int i = 0; i < m_count; ++i) {
        CollectOwned(work, &m_cells[i]);
        m_cells[i].kind &= ~DS_MARK_BITS;
        ReleaseCell(&m_cells[i]);
    }
    m_count = 0;
    SetAddEnd();
}

void CDS_List::Clear() {
    DsMutexGuard lock;
    DsOwnedList work;
    ReleaseAll(&work);
    DestroyOwned(work);
}

void CDS_List::CopyFrom(const CDS_List* source) {
    if (source == this) return;
    if (!Grow(source->m_capacity)) return;
    WriteZeros(m_capacity);
    // The source's unwritten cells read 0.
    CopyCells(m_cells, source->m_cells, source->WrittenEnd());
    const RValue zero = RValue_MakeReal(0);
    for (int i = source->WrittenEnd(); i < source->m_capacity; ++i) StoreCell(&m_cells[i], &zero);
    m_count = source->m_count;
    // The capacity follows the source; cells beyond it stay allocated and are released with the list.
    for (int i = source->m_capacity; i < m_capacity; ++i) ReleaseCell(&m_cells[i]);
    SetAddEnd();
}

void CDS_List::Mark(uint32_t* bits, int32_t bitCount) const {
    for (int i = 0; i < m_count; ++i) RValue_MarkObject(&m_cells[i], bits, bitCount);
}

// --- stacks ---------------------------------------------------------------------------------------

void* CDS_Stack::operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
void CDS_Stack::operator delete(void* block) { MemoryManager::Free(block); }

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue* v) {
    if (m_count >= m_capacity && !GrowCells(m_cells, m_capacity, static_cast<int64_t>(m_count) + 16)) return;
    StoreCell(&m_cells[m_count++], v);
}

RValue* CDS_Stack::Pop() {
    if (m_count == 0) return nullptr;
    return &m_cells[--m_count];
}

void CDS_Stack::Clear() {
    // Popped values stay in their cells until overwritten, so every allocated cell is released.
    for (int i = 0; i < m_capacity; ++i) RValue_Free(&m_cells[i]);
    MM_Free(m_cells);
    m_cells = nullptr;
    m_count = m_capacity = 0;
}

void CDS_Stack::CopyFrom(const CDS_Stack* source) {
    if (source == this) return;
    if (!GrowCells(m_cells, m_capacity, source->m_capacity)) return;
    CopyCells(m_cells, source->m_cells, source->m_capacity);
    m_count = source->m_count;
}

void CDS_Stack::Mark(uint32_t* bits, int32_t bitCount) const {
    for (int i = 0; i < m_count; ++i) RValue_MarkObject(&m_cells[i], bits, bitCount);
}

// --- queues ---------------------------------------------------------------------------------------

void* CDS_Queue::operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
void CDS_Queue::operator delete(void* block) { MemoryManager::Free(block); }

CDS_Queue::~CDS_Queue() {
    for (int i = 0; i < m_allocated; ++i) RValue_Free(&m_cells[i]);
    MM_Free(m_cells);
}

bool CDS_Queue::Reserve(int64_t cells) {
    if (!GrowCells(m_cells, m_allocated, cells)) return false;
    m_capacity = static_cast<int>(cells);
    return true;
}

void CDS_Queue::Enqueue(const RValue* v) {
    if (m_tail >= m_capacity && !Reserve(static_cast<int64_t>(m_tail) + 16)) return;
    StoreCell(&m_cells[m_tail++], v);
}

RValue* CDS_Queue::Dequeue() {
    if (m_head >= m_tail) return nullptr;
    int taken = m_head++;
    if (m_head > 16 && m_head > m_tail / 2) {
        int n = m_tail - m_head;
        for (int i = 0; i < n; ++i) StoreCell(&m_cells[i], &m_cells[m_head + i]);
        m_tail = n;
        m_head = 0;
    }
    return &m_cells[taken];
}

void CDS_Queue::Clear() {
    for (int i = 0; i < m_allocated; ++i) ReleaseCell(&m_cells[i]);
    m_head = m_tail = 0;
    m_capacity = 0;
}

void CDS_Queue::CopyFrom(const CDS_Queue* source) {
    if (source == this) return;
    if (!GrowCells(m_cells, m_allocated, source->m_capacity)) return;
    CopyCells(m_cells, source->m_cells, source->m_capacity);
    m_tail = source->m_tail;
    m_head = source->m_head;
    m_capacity = source->m_capacity;
}

void CDS_Queue::Mark(uint32_t* bits, int32_t bitCount) const {
    for (int i = 0; i < m_capacity; ++i) RValue_MarkObject(&m_cells[i], bits, bitCount);
}

// --- grids ----------------------------------------------------------------------------------------

namespace {
bool g_GridWarnings = true;
bool IsStringWord(const RValue* v) { return v->kind == VALUE_STRING; }
double AsReal(const RValue* v) {
    RValue copy = *v;
    copy.kind &= KIND_MASK;
    return RValue_GetReal(&copy);
}
}  // namespace

bool DS_GridWarnings() { return g_GridWarnings; }

void DS_ApplyOp(int op, RValue* stored, const RValue* value) {
    switch (op) {
    case 1: StoreCell(stored, value); break;
    case 2:
        if (IsStringWord(stored) && IsStringWord(value)) {
            // No length limit: the joined text is built at its full size.
            const char* a = RValue_GetCString(stored);
            const char* b = RValue_GetCString(value);
            std::string joined = std::string(a ? a : "") + (b ? b : "");
            RValue result = RValue_MakeUndefined();
            RValue_CreateString(&result, joined.c_str());
            RValue_Free(stored);
            *stored = result;
        } else if (IsStringWord(stored) || IsStringWord(value)) {
            StoreCell(stored, value);
        } else if (stored->kind == VALUE_REAL && value->kind == VALUE_REAL) {
            *stored = RValue_MakeReal(stored->val + value->val);
        } else {
            double sum = AsReal(stored) + AsReal(value);
            RValue_Free(stored);
            *stored = RValue_MakeReal(sum);
        }
        break;
    case 3:
        if (IsStringWord(stored) || IsStringWord(value)) break;
        {
            double product = AsReal(value) * AsReal(stored);
            RValue_Free(stored);
            *stored = RValue_MakeReal(product);
        }
        break;
    default: break;
    }
}

void* CDS_Grid::operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
void CDS_Grid::operator delete(void* block) { MemoryManager::Free(block); }

CDS_Grid::CDS_Grid(int width, int height) { SetSize(width, height); }
CDS_Grid::~CDS_Grid() { SetSize(0, 0); }

void CDS_Grid::ReleaseCells() {
    int64_t n = static_cast<int64_t>(m_width) * m_height;
    if (m_cells)
        for (int64_t i = 0; i < n; ++i) RValue_Free(&m_cells[i]);
}

namespace {
static_assert(DS_GRID_MAX_CELLS * sizeof(RValue) < (uint64_t{1} << 32) - 17,
              "every grid the cap allows fits in one memory manager block");
bool GridSizeOk(int width, int height) {
    return width >= 0 && height >= 0 && static_cast<int64_t>(width) * height <= DS_GRID_MAX_CELLS;
}
RValue* NewCells(int64_t n) {
    if (n <= 0) return nullptr;
    // Zeroed memory reads as the number 0 in every cell.
    return static_cast<RValue*>(MM_Alloc(sizeof(RValue) * static_cast<size_t>(n)));
}
}  // namespace

bool CDS_Grid::SetSize(int width, int height) {
    if (!GridSizeOk(width, height)) return false;
    const int64_t n = static_cast<int64_t>(width) * height;
    RValue* cells = NewCells(n);
    if (n > 0 && !cells) return false;
    ReleaseCells();
    MM_Free(m_cells);
    m_cells = cells;
    m_width = width;
    m_height = height;
    return true;
}

bool CDS_Grid::Resize(int width, int height) {
    if (!GridSizeOk(width, height)) return false;
    const int64_t n = static_cast<int64_t>(width) * height;
    RValue* cells = NewCells(n);
    if (n > 0 && !cells) return false;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            RValue* old = Cell(x, y);
            if (x < width && y < height) cells[x + static_cast<int64_t>(y) * width] = *old;   // moves
            else RValue_Free(old);
        }
    MM_Free(m_cells);
    m_cells = cells;
    m_width = width;
    m_height = height;
    return true;
}

void CDS_Grid::CopyFrom(const CDS_Grid* source) {
    if (source == this || !SetSize(source->m_width, source->m_height)) return;
    int64_t n = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < n; ++i) DS_CopyIn(&m_cells[i], &source->m_cells[i]);
}

void CDS_Grid::Clear(const RValue* value) {
    for (int x = 0; x < m_width; ++x)
        for (int y = 0; y < m_height; ++y) StoreCell(Cell(x, y), value);
}

void CDS_Grid::SetCell(int x, int y, const RValue* value) { StoreCell(Cell(x, y), value); }

CDS_Grid::Box CDS_Grid::Region(int x1, int y1, int x2, int y2) const {
    return {std::max(0, std::min(x1, x2)), std::min(m_width - 1, std::max(x1, x2)), std::max(0, std::min(y1, y2)),
            std::min(m_height - 1, std::max(y1, y2))};
}

template <typename Fn>
void CDS_Grid::ForRegion(int x1, int y1, int x2, int y2, Fn fn) const {
    Box b = Region(x1, y1, x2, y2);
    for (int x = b.x0; x <= b.x1; ++x)
        for (int y = b.y0; y <= b.y1; ++y)
            if (!fn(x, y)) return;
}

template <typename Fn>
void CDS_Grid::ForDisk(double xc, double yc, double r, Fn fn) const {
    if (!(r >= 0) || std::isnan(xc) || std::isnan(yc)) return;
    double fx0 = std::max(0.0, std::floor(xc - r)), fx1 = std::min(m_width - 1.0, std::ceil(xc + r));
    double fy0 = std::max(0.0, std::floor(yc - r)), fy1 = std::min(m_height - 1.0, std::ceil(yc + r));
    if (fx0 > fx1 || fy0 > fy1) return;
    int x0 = static_cast<int>(fx0), x1 = static_cast<int>(fx1), y0 = static_cast<int>(fy0), y1 = static_cast<int>(fy1);
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            double dx = x - xc, dy = y - yc;
            if (dy * dy + dx * dx <= r * r && !fn(x, y)) return;
        }
}

void CDS_Grid::ApplyRegion(int op, int x1, int y1, int x2, int y2, const RValue* value) {
    if ((op == 1 || op == 2) && value->kind == VALUE_REAL) {
        // A plain number set on any cell, or added to a plain number, changes that cell alone and
        // reports nothing, so these cells are visited in memory order (row by row), which is far
        // faster than the column order. An addition to any other kind may report: those cells are
        // left for a second walk in the visiting order.
        Box b = Region(x1, y1, x2, y2);
        if (b.x0 > b.x1 || b.y0 > b.y1) return;
        bool rest = false;
        for (int y = b.y0; y <= b.y1; ++y) {
            RValue* row = Cell(0, y);
            for (int x = b.x0; x <= b.x1; ++x) {
                RValue* cell = row + x;
                if (cell->kind == VALUE_REAL) *cell = op == 1 ? *value : RValue_MakeReal(cell->val + value->val);
                else if (op == 1) StoreCell(cell, value);
                else rest = true;
            }
        }
        if (!rest) return;
        ForRegion(x1, y1, x2, y2, [&](int x, int y) {
            RValue* cell = Cell(x, y);
            if (cell->kind != VALUE_REAL) DS_ApplyOp(op, cell, value);
            return true;
        });
        return;
    }
    ForRegion(x1, y1, x2, y2, [&](int x, int y) {
        DS_ApplyOp(op, Cell(x, y), value);
        return true;
    });
}

void CDS_Grid::ApplyDisk(int op, double xc, double yc, double r, const RValue* value) {
    ForDisk(xc, yc, r, [&](int x, int y) {
        DS_ApplyOp(op, Cell(x, y), value);
        return true;
    });
}

void CDS_Grid::ApplyGridRegion(int op, const CDS_Grid* source, int x1, int y1, int x2, int y2, int x, int y) {
    int64_t sx0 = std::max(0, std::min(x1, x2)), sx1 = std::min(source->m_width - 1, std::max(x1, x2));
    int64_t sy0 = std::max(0, std::min(y1, y2)), sy1 = std::min(source->m_height - 1, std::max(y1, y2));
    int64_t dx = x, dy = y;
    if (dx < 0) {
        sx0 -= dx;
        dx = 0;
    }
    if (dy < 0) {
        sy0 -= dy;
        dy = 0;
    }
    sx1 = std::min(sx1, sx0 + (m_width - 1 - dx));
    sy1 = std::min(sy1, sy0 + (m_height - 1 - dy));
    if (sx0 > sx1 || sy0 > sy1) return;
    if (op == 1 && source != this) {
        // Between two grids each target cell takes one source cell and nothing reports, so the
        // copy runs in memory order, row by row.
        for (int64_t j = sy0; j <= sy1; ++j) {
            const RValue* from = source->Cell(static_cast<int>(sx0), static_cast<int>(j));
            RValue* to = Cell(static_cast<int>(dx), static_cast<int>(dy + j - sy0));
            for (int64_t i = 0; i <= sx1 - sx0; ++i) StoreCell(&to[i], &from[i]);
        }
        return;
    }
    auto apply = [&](int64_t i, int64_t j) {
        int64_t tx = i + dx - sx0, ty = j + dy - sy0;
        if (tx < 0 || ty < 0 || tx >= m_width || ty >= m_height) return;
        if (i < 0 || j < 0 || i >= source->m_width || j >= source->m_height) return;
        const RValue* from = source->Cell(static_cast<int>(i), static_cast<int>(j));
        if (op == 1) {
            // A set stores a copy of the cell: the source cell stays what it was until it is stored.
            StoreCell(Cell(static_cast<int>(tx), static_cast<int>(ty)), from);
            return;
        }
        RValue value;
        // A copy first: within one grid the source cell may be the destination.
        RValue_Copy(&value, from);
        DS_ApplyOp(op, Cell(static_cast<int>(tx), static_cast<int>(ty)), &value);
        RValue_Free(&value);
    };
    auto rows = [&](int64_t i, bool descending) {
        if (descending)
            for (int64_t j = sy1; j >= sy0; --j) apply(i, j);
        else
            for (int64_t j = sy0; j <= sy1; ++j) apply(i, j);
    };
    if (sx0 < dx) {
        for (int64_t i = sx1; i >= sx0; --i) rows(i, sy0 < dy);
    } else if (sy0 < dy) {
        for (int64_t i = sx0; i <= sx1; ++i) rows(i, true);
    } else {
        for (int64_t i = sx0; i <= sx1; ++i) rows(i, false);
    }
}

double CDS_Grid::GetSum(int x1, int y1, int x2, int y2) const {
    double sum = 0;
    ForRegion(x1, y1, x2, y2, [&](int x, int y) {
        RValue cell = *Cell(x, y);
        if (cell.kind == VALUE_REAL) {
            sum += cell.val;
            return true;
        }
        cell.kind &= KIND_MASK;
        sum += ZKGetReal(&cell, 0);
        return true;
    });
    return sum;
}

double CDS_Grid::GetMean(int x1, int y1, int x2, int y2) const {
    double sum = 0;
    int64_t count = 0;
    ForRegion(x1, y1, x2, y2, [&](int x, int y) {
        if (Cell(x, y)->kind == VALUE_REAL) {
            sum += Cell(x, y)->val;
            ++count;
        }
        return true;
    });
    return count ? sum / static_cast<double>(count) : 0.0;
}

double CDS_Grid::GetDiskSum(double xc, double yc, double r) const {
    double sum = 0;
    ForDisk(xc, yc, r, [&](int x, int y) {
        if (Cell(x, y)->kind == VALUE_REAL) sum += Cell(x, y)->val;
        return true;
    });
    return sum;
}

double CDS_Grid::GetDiskMean(double xc, double yc, double r) const {
    double sum = 0;
    int64_t count = 0;
    ForDisk(xc, yc, r, [&](int x, int y) {
        if (Cell(x, y)->kind == VALUE_REAL) {
            sum += Cell(x, y)->val;
            ++count;
        }
        return true;
    });
    return count ? sum / static_cast<double>(count) : 0.0;
}

namespace {
struct BestSearch {
    bool max;
    const RValue* best = nullptr;
    bool mixed = false;
    void Visit(const RValue* cell) {
        if (!best) {
            best = cell;
            return;
        }
        if (best->kind == VALUE_REAL && cell->kind == VALUE_REAL) {
            // Both plain numbers: the comparison within the precision, inline.
            double d = best->val - cell->val;
            if (!(std::fabs(d) <= g_DsPrecision) && (max ? d < 0 : !(d < 0))) best = cell;
            return;
        }
        if (IsStringWord(best) != IsStringWord(cell)) mixed = true;
        int c = RValue_Compare(best, cell, g_DsPrecision);
        if (max ? c < 0 : c > 0) best = cell;
    }
};
}  // namespace

const RValue* CDS_Grid::GetBest(bool max, int x1, int y1, int x2, int y2, bool* mixed) const {
    BestSearch s{max};
    ForRegion(x1, y1, x2, y2, [&](int x, int y) {
        s.Visit(Cell(x, y));
        return true;
    });
    if (mixed) *mixed = s.mixed;
    return s.best;
}

const RValue* CDS_Grid::GetDiskBest(bool max, double xc, double yc, double r, bool* mixed) const {
    BestSearch s{max};
    ForDisk(xc, yc, r, [&](int x, int y) {
        s.Visit(Cell(x, y));
        return true;
    });
    if (mixed) *mixed = s.mixed;
    return s.best;
}

bool CDS_Grid::FindValue(int x1, int y1, int x2, int y2, const RValue* value, int* fx, int* fy) const {
    bool found = false;
    ForRegion(x1, y1, x2, y2, [&](int x, int y) {
        if (RValue_Compare(Cell(x, y), value, g_DsPrecision) != 0) return true;
        found = true;
        *fx = x;
        *fy = y;
        return false;
    });
    return found;
}

bool CDS_Grid::FindDiskValue(double xc, double yc, double r, const RValue* value, int* fx, int* fy) const {
    bool found = false;
    ForDisk(xc, yc, r, [&](int x, int y) {
        if (RValue_Compare(Cell(x, y), value, g_DsPrecision) != 0) return true;
        found = true;
        *fx = x;
        *fy = y;
        return false;
    });
    return found;
}

void CDS_Grid::Sort(int column, int direction) {
    if (column < 0 || column >= m_width || m_height < 2) return;
    std::vector<int> order(static_cast<size_t>(m_height));
    for (int i = 0; i < m_height; ++i) order[static_cast<size_t>(i)] = i;
    // Stable, and in bounds whatever the comparison answers: ties keep their rows' order.
    std::vector<int> scratch(order.size());
    auto less = [&](int a, int b) {
        return RValue_Compare(Cell(column, a), Cell(column, b), g_DsPrecision) * direction < 0;
    };
    for (size_t width = 1; width < order.size(); width *= 2) {
        for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, order.size()), hi = std::min(lo + 2 * width, order.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) scratch[k++] = less(order[j], order[i]) ? order[j++] : order[i++];
            while (i < mid) scratch[k++] = order[i++];
            while (j < hi) scratch[k++] = order[j++];
        }
        order.swap(scratch);
    }
    int64_t n = static_cast<int64_t>(m_width) * m_height;
    std::vector<RValue> copy(m_cells, m_cells + n);
    for (int i = 0; i < m_height; ++i) {
        int r = order[static_cast<size_t>(i)];
        if (r == i) continue;
        std::memcpy(static_cast<void*>(&m_cells[static_cast<int64_t>(i) * m_width]),
                    &copy[static_cast<size_t>(static_cast<int64_t>(r) * m_width)], sizeof(RValue) * static_cast<size_t>(m_width));
    }
}

void CDS_Grid::Shuffle() {
    int64_t swaps = 8 * static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < swaps; ++i) {
        int x1 = static_cast<int>(Random_NextInt(m_width)), x2 = static_cast<int>(Random_NextInt(m_width));
        int y1 = static_cast<int>(Random_NextInt(m_height)), y2 = static_cast<int>(Random_NextInt(m_height));
        if (x1 != x2 || y1 != y2) std::swap(*Cell(x1, y1), *Cell(x2, y2));
    }
}

void CDS_Grid::Mark(uint32_t* bits, int32_t bitCount) const {
    int64_t n = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < n; ++i) RValue_MarkObject(&m_cells[i], bits, bitCount);
}

// --- priority queues ------------------------------------------------------------------------------

void* CDS_Priority::operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
void CDS_Priority::operator delete(void* block) { MemoryManager::Free(block); }

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Clear() {
    for (int i = 0; i < m_valueCapacity; ++i) RValue_Free(&m_values[i]);
    for (int i = 0; i < m_priorityCapacity; ++i) RValue_Free(&m_priorities[i]);
    MM_Free(m_values);
    MM_Free(m_priorities);
    m_values = m_priorities = nullptr;
    m_count = m_valueCapacity = m_priorityCapacity = 0;
}

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
    if (m_count >= m_valueCapacity || m_count >= m_priorityCapacity) {
        int64_t capacity = static_cast<int64_t>(m_count) + 16;
        if (!GrowCells(m_values, m_valueCapacity, capacity) || !GrowCells(m_priorities, m_priorityCapacity, capacity))
            return;
    }
    StoreCell(&m_values[m_count], value);
    StoreCell(&m_priorities[m_count], priority);
    ++m_count;
}

int CDS_Priority::IndexOf(const RValue* value) const {
    for (int i = 0; i < m_count; ++i)
        if (RValue_Compare(&m_values[i], value, g_DsPrecision) == 0) return i;
    return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
    int i = IndexOf(value);
    if (i >= 0) StoreCell(&m_priorities[i], priority);
}

void CDS_Priority::RemoveAt(int i) {
    RValue_Free(&m_values[i]);
    RValue_Free(&m_priorities[i]);
    int last = m_count - 1;
    // The last entry moves into the hole and its old slots are reset, so nothing is released twice.
    if (i != last) {
        m_values[i] = m_values[last];
        m_priorities[i] = m_priorities[last];
    }
    m_values[last] = RValue_MakeReal(0);
    m_priorities[last] = RValue_MakeReal(0);
    --m_count;
}

void CDS_Priority::DeleteValue(const RValue* value) {
    int i = IndexOf(value);
    if (i >= 0) RemoveAt(i);
}

int CDS_Priority::Select(bool max) const {
    if (m_count == 0) return -1;
    int best = 0;
    for (int i = 1; i < m_count; ++i) {
        int c = RValue_Compare(&m_priorities[i], &m_priorities[best], g_DsPrecision);
        if (max ? c > 0 : c < 0) best = i;
    }
    return best;
}

void CDS_Priority::DeleteBest(bool max, RValue* result) {
    RValue_Free(result);
    *result = RValue_MakeReal(0);
    int i = Select(max);
    if (i < 0) return;
    DS_CopyOut(result, &m_values[i]);
    RemoveAt(i);
}

RValue* CDS_Priority::FindBest(bool max) const {
    int i = Select(max);
    return i < 0 ? nullptr : &m_values[i];
}

RValue* CDS_Priority::FindPriority(const RValue* value) const {
    int i = IndexOf(value);
    return i < 0 ? nullptr : &m_priorities[i];
}

void CDS_Priority::CopyFrom(const CDS_Priority* source) {
    if (source == this) return;
    if (!GrowCells(m_values, m_valueCapacity, source->m_valueCapacity) ||
        !GrowCells(m_priorities, m_priorityCapacity, source->m_priorityCapacity))
        return;
    CopyCells(m_values, source->m_values, source->m_valueCapacity);
    CopyCells(m_priorities, source->m_priorities, source->m_priorityCapacity);
    m_count = source->m_count;
}

void CDS_Priority::Mark(uint32_t* bits, int32_t bitCount) const {
    for (int i = 0; i < m_valueCapacity; ++i) RValue_MarkObject(&m_values[i], bits, bitCount);
    for (int i = 0; i < m_priorityCapacity; ++i) RValue_MarkObject(&m_priorities[i], bits, bitCount);
}

// --- text form ------------------------------------------------------------------------------------

namespace {
int64_t BytesLeft(const CStream* s) { return s->GetSize() - s->GetPosition(); }

bool ReadI32(CStream* s, int32_t& v) {
    if (BytesLeft(s) < 4) return false;
    v = s->ReadInt32();
    return true;
}
bool ReadI64(CStream* s, int64_t& v) {
    if (BytesLeft(s) < 8) return false;
    v = s->ReadInt64();
    return true;
}
bool ReadF64(CStream* s, double& v) {
    if (BytesLeft(s) < 8) return false;
    v = s->ReadDouble();
    return true;
}

// A stored text: false when its length does not fit the bytes left. `none` is set for length 0.
bool ReadText(CStream* s, std::vector<char>& out, bool& none) {
    int32_t n;
    if (!ReadI32(s, n) || n < 0 || n > BytesLeft(s)) return false;
    out.assign(static_cast<size_t>(n) + 1, '\0');
    if (n > 0) s->Read(out.data(), n);
    none = n == 0;
    return true;
}

void WriteText(CStream* s, const char* text) {
    int32_t n = text ? static_cast<int32_t>(std::strlen(text)) : 0;
    s->WriteInt32(n);
    if (n > 0) s->Write(text, n);
}

bool ReadArray(RValue* target, CStream* s, int mode) {
    int32_t rows;
    // Every row takes at least its 4-byte length, every element at least its 4-byte kind word.
    if (!ReadI32(s, rows) || rows < 0 || rows > BytesLeft(s) / 4) return false;
    target->kind = VALUE_ARRAY;
    target->flags = 0;
    RefDynamicArray* a = RefDynamicArray_New(target);
    target->pRefArray = a;
    if (rows == 0) return true;
    a->pArray = static_cast<ArrayRow*>(MM_Alloc(sizeof(ArrayRow) * static_cast<size_t>(rows)));
    a->rowCount = rows;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t n;
        if (!ReadI32(s, n) || n < 0 || n > BytesLeft(s) / 4) return false;
        if (n == 0) continue;
        ArrayRow& row = a->pArray[r];
        row.pArray = static_cast<RValue*>(MM_Alloc(sizeof(RValue) * static_cast<size_t>(n)));
        row.length = n;
        for (int32_t i = 0; i < n; ++i)
            if (!DS_ReadValue(&row.pArray[i], s, mode)) return false;
    }
    return true;
}

bool ReadRecord(RValue* target, CStream* s, int mode) {
    int32_t word;
    if (!ReadI32(s, word)) return false;
    // A marked value was written as its kind word alone; marks and the kinds of live references are
    // never taken from a text.
    uint32_t kind = static_cast<uint32_t>(word) & KIND_MASK;
    if (mode == DS_READ_LEGACY) {
        double unused;
        std::vector<char> text;
        bool none;
        if (!ReadF64(s, unused) || !ReadText(s, text, none)) return false;
        target->kind = VALUE_STRING;
        target->flags = 0;
        target->pRefString = none ? RefString_New(nullptr) : RefString_New(text.data());
        return true;
    }
    if (static_cast<uint32_t>(word) & DS_MARK_BITS) {
        if (mode == DS_READ_CURRENT) dbg_csol->Output("Attempting to ReadValue for unsupported type %d\n", word);
        return true;
    }
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        if (kind == VALUE_BOOL && mode == DS_READ_OLDER) {
            *target = RValue_MakeBool(false);
            return true;
        }
        double d;
        if (!ReadF64(s, d)) return false;
        *target = kind == VALUE_REAL ? RValue_MakeReal(d) : RValue_MakeBool(false);
        target->val = d;
        return true;
    }
    case VALUE_STRING: {
        std::vector<char> text;
        bool none;
        if (!ReadText(s, text, none)) return false;
        target->kind = VALUE_STRING;
        target->flags = 0;
        target->pRefString = RefString_New(none && mode == DS_READ_OLDER ? nullptr : text.data());
        return true;
    }
    case VALUE_ARRAY: return ReadArray(target, s, mode);
    case VALUE_PTR: {
        // An address from a text points nowhere in this run.
        int64_t unused = 0;
        if (mode == DS_READ_CURRENT && !ReadI64(s, unused)) return false;
        *target = RValue_MakePtr(nullptr);
        return true;
    }
    case VALUE_UNDEFINED: return true;
    case VALUE_INT32: {
        int32_t v = 0;
        if (mode == DS_READ_CURRENT && !ReadI32(s, v)) return false;
        *target = RValue_MakeInt32(v);
        return true;
    }
    case VALUE_INT64: {
        int64_t v = 0;
        if (mode == DS_READ_CURRENT && !ReadI64(s, v)) return false;
        *target = RValue_MakeInt64(v);
        return true;
    }
    default:
        if (mode == DS_READ_CURRENT) dbg_csol->Output("Attempting to ReadValue for unsupported type %d\n", word);
        return true;
    }
}

template <typename Fn>
char* WriteWith(int32_t header, Fn body) {
    CStream s(0);
    s.WriteInt32(header);
    body(&s);
    char* text = s.ToHexString();
    if (!text) {
        text = static_cast<char*>(MM_Alloc(1));
        text[0] = '\0';
    }
    return text;
}

void WriteCells(CStream* s, const RValue* cells, int n) {
    for (int i = 0; i < n; ++i) DS_WriteValue(s, &cells[i]);
}

// Reads n values into a fresh block of n cells; false (block freed) when the text runs out.
bool ReadCells(CStream* s, int32_t n, int mode, RValue*& cells) {
    cells = nullptr;
    if (n < 0 || n > BytesLeft(s) / 4) return false;
    if (n == 0) return true;
    cells = static_cast<RValue*>(MM_Alloc(sizeof(RValue) * static_cast<size_t>(n)));
    for (int32_t i = 0; i < n; ++i) {
        if (!DS_ReadValue(&cells[i], s, mode)) {
            for (int32_t j = 0; j <= i; ++j) RValue_Free(&cells[j]);
            MM_Free(cells);
            cells = nullptr;
            return false;
        }
    }
    return true;
}

int ModeFor(int32_t header, int32_t current, bool legacy) {
    if (legacy) return DS_READ_LEGACY;
    return header == current ? DS_READ_CURRENT : DS_READ_OLDER;
}
}  // namespace

void DS_WriteValue(CStream* s, const RValue* v) {
    s->WriteInt32(static_cast<int32_t>(v->kind));
    switch (v->kind) {
    case VALUE_REAL:
    case VALUE_BOOL: s->WriteDouble(v->val); break;
    case VALUE_STRING: WriteText(s, v->pRefString ? v->pRefString->m_Thing : nullptr); break;
    case VALUE_ARRAY: {
        const RefDynamicArray* a = v->pRefArray;
        int32_t rows = a ? a->rowCount : 0;
        s->WriteInt32(rows);
        for (int32_t r = 0; r < rows; ++r) {
            s->WriteInt32(a->pArray[r].length);
            WriteCells(s, a->pArray[r].pArray, a->pArray[r].length);
        }
        break;
    }
    case VALUE_PTR: s->WriteInt64(static_cast<int64_t>(reinterpret_cast<intptr_t>(v->ptr))); break;
    case VALUE_UNDEFINED: break;
    case VALUE_INT32: s->WriteInt32(v->v32); break;
    case VALUE_INT64: s->WriteInt64(v->v64); break;
    default: dbg_csol->Output("Attempting to WriteValue for unsupported type %d\n", static_cast<int>(v->kind)); break;
    }
}

bool DS_ReadValue(RValue* target, CStream* s, int mode) {
    RValue_Free(target);
    *target = RValue_MakeUndefined();
    if (ReadRecord(target, s, mode)) return true;
    RValue_Free(target);
    *target = RValue_MakeUndefined();
    return false;
}

char* CDS_List::WriteToString() const {
    return WriteWith(302, [this](CStream* s) {
        s->WriteInt32(m_count);
        WriteCells(s, m_cells, m_count);
    });
}

bool CDS_List::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    s.FromHexString(text ? text : "");
    int32_t header = 0, count = 0;
    if (!ReadI32(&s, header) || (header != 301 && header != 302) || !ReadI32(&s, count)) return false;
    RValue* cells;
    if (!ReadCells(&s, count, ModeFor(header, 302, legacy), cells)) return false;
    Clear();
    for (int i = 0; i < m_unwritten; ++i) RValue_Free(&m_cells[i]);
    StoreBlocks().Give(m_cells, sizeof(RValue) * static_cast<size_t>(m_allocated));
    m_cells = cells;
    m_count = m_capacity = m_allocated = count;
    m_unwritten = count;
    SetAddEnd();
    return true;
}

char* CDS_Stack::WriteToString() const {
    return WriteWith(102, [this](CStream* s) {
        s->WriteInt32(m_count);
        WriteCells(s, m_cells, m_count);
    });
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    s.FromHexString(text ? text : "");
    int32_t header = 0, count = 0;
    if (!ReadI32(&s, header) || (header != 101 && header != 102) || !ReadI32(&s, count)) return false;
    RValue* cells;
    if (!ReadCells(&s, count, ModeFor(header, 102, legacy), cells)) return false;
    Clear();
    m_cells = cells;
    m_count = m_capacity = count;
    return true;
}

char* CDS_Queue::WriteToString() const {
    return WriteWith(202, [this](CStream* s) {
        s->WriteInt32(m_tail);
        s->WriteInt32(m_head);
        s->WriteInt32(m_capacity);
        WriteCells(s, m_cells, m_capacity);
    });
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    s.FromHexString(text ? text : "");
    int32_t header = 0, tail = 0, head = 0, capacity = 0;
    if (!ReadI32(&s, header) || (header != 201 && header != 202)) return false;
    if (!ReadI32(&s, tail) || !ReadI32(&s, head) || !ReadI32(&s, capacity)) return false;
    if (head < 0 || head > tail || tail > capacity) return false;
    RValue* cells;
    if (!ReadCells(&s, capacity, ModeFor(header, 202, legacy), cells)) return false;
    for (int i = 0; i < m_allocated; ++i) RValue_Free(&m_cells[i]);
    MM_Free(m_cells);
    m_cells = cells;
    m_allocated = m_capacity = capacity;
    m_tail = tail;
    m_head = head;
    return true;
}

char* CDS_Map::WriteToString() const {
    return WriteWith(402, [this](CStream* s) {
        s->WriteInt32(m_table.count);
        for (Node* n = FirstNode(); n; n = NextNode(n)) {
            DS_WriteValue(s, &n->value->key);
            DS_WriteValue(s, &n->value->value);
        }
    });
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// One field of the colon form, from `p` up to ':' or ',' or the end.
void ColonField(const char*& p, bool isText, RValue* out) {
    const char* start = p;
    while (*p && *p != ':' && *p != ',') ++p;
    size_t digits = static_cast<size_t>(p - start);
    if (isText) {
        std::vector<char> text(digits / 2 + 1, '\0');
        for (size_t i = 0; i + 1 < digits; i += 2)
            text[i / 2] = static_cast<char>(HexDigit(start[i]) * 16 + HexDigit(start[i + 1]));
        *out = RValue_MakeUndefined();
        RValue_CreateString(out, text.data());
        return;
    }
    uint64_t bits = 0;
    for (size_t i = 0; i < 16; ++i) bits = (bits << 4) | static_cast<uint64_t>(i < digits ? HexDigit(start[i]) : 0);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    *out = RValue_MakeReal(d);
}
}  // namespace

bool CDS_Map::ReadFromString(const char* text) {
    Clear();
    if (!text || !text[0] || !text[1]) return false;
    if (text[1] == ':') {
        const char* p = text;
        while (*p) {
            int flags = *p - '0';
            if (!p[1]) break;
            p += 2;
            RValue key, value;
            ColonField(p, flags & 1, &key);
            if (*p) ++p;
            ColonField(p, flags & 2, &value);
            // Entries are inserted as they come, a repeated key included.
            Append(&key, &value, DS_HashValue(&key));
            RValue_Free(&key);
            RValue_Free(&value);
            if (!*p) break;
            ++p;
        }
        return true;
    }
    CStream s(0);
    s.FromHexString(text);
    int32_t header = 0, count = 0;
    if (!ReadI32(&s, header) || (header != 401 && header != 402) || !ReadI32(&s, count)) return false;
    if (count < 0 || count > BytesLeft(&s) / 8) return false;
    RValue key = RValue_MakeUndefined(), value = RValue_MakeUndefined();
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        ok = DS_ReadValue(&key, &s, DS_READ_CURRENT) && DS_ReadValue(&value, &s, DS_READ_CURRENT);
        if (ok) Add(&key, &value);
    }
    RValue_Free(&key);
    RValue_Free(&value);
    if (!ok) Clear();
    return ok;
}

char* CDS_Grid::WriteToString() const {
    return WriteWith(602, [this](CStream* s) {
        s->WriteInt32(m_width);
        s->WriteInt32(m_height);
        for (int x = 0; x < m_width; ++x)
            for (int y = 0; y < m_height; ++y) DS_WriteValue(s, Cell(x, y));
    });
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    s.FromHexString(text ? text : "");
    int32_t header = 0, width = 0, height = 0;
    if (!ReadI32(&s, header) || (header != 601 && header != 602)) return false;
    if (!ReadI32(&s, width) || !ReadI32(&s, height) || !GridSizeOk(width, height)) return false;
    // Every cell takes at least its kind word.
    if (static_cast<int64_t>(width) * height > BytesLeft(&s) / 4) return false;
    RValue* cells;
    if (!ReadCells(&s, width * height, ModeFor(header, 602, legacy), cells)) return false;
    SetSize(0, 0);
    // The text holds the cells column by column.
    m_cells = NewCells(static_cast<int64_t>(width) * height);
    m_width = width;
    m_height = height;
    int64_t k = 0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) *Cell(x, y) = cells[k++];
    MM_Free(cells);
    return true;
}

char* CDS_Priority::WriteToString() const {
    return WriteWith(502, [this](CStream* s) {
        s->WriteInt32(m_count);
        WriteCells(s, m_priorities, m_count);
        WriteCells(s, m_values, m_count);
    });
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    s.FromHexString(text ? text : "");
    int32_t header = 0, count = 0;
    if (!ReadI32(&s, header) || (header != 501 && header != 502) || !ReadI32(&s, count)) return false;
    int mode = ModeFor(header, 502, legacy);
    RValue *priorities, *values;
    if (!ReadCells(&s, count, mode, priorities)) return false;
    if (!ReadCells(&s, count, mode, values)) {
        for (int i = 0; i < count; ++i) RValue_Free(&priorities[i]);
        MM_Free(priorities);
        return false;
    }
    Clear();
    m_priorities = priorities;
    m_values = values;
    m_count = m_valueCapacity = m_priorityCapacity = count;
    return true;
}

// --- tables ---------------------------------------------------------------------------------------

int DS_NewMapIndex() {
    DsMutexGuard lock;
    return Table_NewIndex(Table(DS_KIND_MAP));
}

CDS_Map* DS_FindMap(int index) {
    DsMutexGuard lock;
    return static_cast<CDS_Map*>(Table_Get(Table(DS_KIND_MAP), index));
}

void DS_SetMap(int index, CDS_Map* map) {
    DsMutexGuard lock;
    Table_Store(Table(DS_KIND_MAP), index, map);
}

int DS_CreateMap(int32_t buckets) {
    DsMutexGuard lock;
    int index = DS_NewMapIndex();
    DS_SetMap(index, new CDS_Map(buckets));
    return index;
}

namespace {
bool DestroyIn(int kind, int index) {
    DsMutexGuard lock;
    DsTable& t = Table(kind);
    void* s = Table_Get(t, index);
    if (!s) return false;
    // The structure leaves its slot first: a mark that reaches back to it finds nothing.
    Table_Vacate(t, index);
    DeleteStructure(kind, s);
    return true;
}
}  // namespace

bool DS_DestroyMap(int index) { return DestroyIn(DS_KIND_MAP, index); }
int DS_MapTableLength() { return Table(DS_KIND_MAP).used; }

CDS_List* DS_FindList(int index) { return static_cast<CDS_List*>(Table_Get(Table(DS_KIND_LIST), index)); }
CDS_List* DS_GetListChecked(int index) {
    CDS_List* list = DS_FindList(index);
    if (!list) Error_Report("Data structure with index does not exist.", false);
    return list;
}
int DS_CreateList() { return Table_Create(DS_KIND_LIST, new CDS_List); }
bool DS_DestroyList(int index) { return DestroyIn(DS_KIND_LIST, index); }
CDS_Stack* DS_FindStack(int index) { return static_cast<CDS_Stack*>(Table_Get(Table(DS_KIND_STACK), index)); }
int DS_CreateStack() { return Table_Create(DS_KIND_STACK, new CDS_Stack); }
bool DS_DestroyStack(int index) { return DestroyIn(DS_KIND_STACK, index); }
CDS_Queue* DS_FindQueue(int index) { return static_cast<CDS_Queue*>(Table_Get(Table(DS_KIND_QUEUE), index)); }
int DS_CreateQueue() { return Table_Create(DS_KIND_QUEUE, new CDS_Queue); }
bool DS_DestroyQueue(int index) { return DestroyIn(DS_KIND_QUEUE, index); }
CDS_Grid* DS_FindGrid(int index) { return static_cast<CDS_Grid*>(Table_Get(Table(DS_KIND_GRID), index)); }
int DS_CreateGrid(int width, int height) {
    if (!GridSizeOk(width, height)) return -1;
    auto* grid = new CDS_Grid(0, 0);
    if (!grid->SetSize(width, height)) {
        delete grid;
        return -1;
    }
    return Table_Create(DS_KIND_GRID, grid);
}
bool DS_DestroyGrid(int index) { return DestroyIn(DS_KIND_GRID, index); }
CDS_Priority* DS_FindPriority(int index) {
    return static_cast<CDS_Priority*>(Table_Get(Table(DS_KIND_PRIORITY), index));
}
int DS_CreatePriority() { return Table_Create(DS_KIND_PRIORITY, new CDS_Priority); }
bool DS_DestroyPriority(int index) { return DestroyIn(DS_KIND_PRIORITY, index); }
void DS_SetGridWarnings(bool on) { g_GridWarnings = on; }

bool DS_Exists(int index, int kind) {
    if (kind < DS_KIND_MAP || kind > DS_KIND_PRIORITY) return false;
    DsMutexGuard lock;
    return Table_Get(Table(kind), index) != nullptr;
}

int DS_TableLength(int kind) {
    if (kind < DS_KIND_MAP || kind > DS_KIND_PRIORITY) return 0;
    return Table(kind).used;
}

uint32_t DS_Generation(int kind, int index) {
    if (kind < DS_KIND_MAP || kind > DS_KIND_PRIORITY) return 0;
    const DsTable& t = Table(kind);
    return index >= 0 && index < t.used ? t.generations[index] : 0;
}

extern "C" int DS_CreateMapFromPairs(int count, ...) {
    CDS_Map* map = new CDS_Map;
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count; ++i) {
        const char* key = va_arg(ap, const char*);
        double number = va_arg(ap, double);
        const char* text = va_arg(ap, const char*);
        map->AddEntry(key, number, text);
    }
    va_end(ap);
    DsMutexGuard lock;
    int index = DS_NewMapIndex();
    DS_SetMap(index, map);
    return index;
}

namespace {
// A string key with a number or a text added to a published map, the lock held across the add.
// -1: no key or no map; else 1 when added, 0 when the key was there.
int LockedAdd(int index, const char* key, double number, const char* text) {
    if (!key) return -1;
    DsMutexGuard lock;
    CDS_Map* map = static_cast<CDS_Map*>(Table_Get(Table(DS_KIND_MAP), index));
    if (!map) return -1;
    return map->AddEntry(key, number, text) ? 1 : 0;
}
}  // namespace

extern "C" bool DS_CheckedMapAddReal(int index, const char* key, double number) {
    return LockedAdd(index, key, number, nullptr) >= 0;
}

extern "C" bool DS_LockedMapAddReal(int index, const char* key, double number) {
    return LockedAdd(index, key, number, nullptr) == 1;
}

extern "C" bool DS_LockedMapAddString(int index, const char* key, const char* value) {
    // A null text is an empty string rather than the number 0.
    return LockedAdd(index, key, 0.0, value ? value : "") == 1;
}

void DS_MarkAll(uint32_t* bits, int32_t bitCount) {
    DsMutexGuard lock;
    for (int kind = DS_KIND_MAP; kind <= DS_KIND_PRIORITY; ++kind) {
        const DsTable& t = Table(kind);
        for (int32_t i = 0; i < t.used; ++i) {
            void* s = t.slots[i];
            if (!s) continue;
            switch (kind) {
            case DS_KIND_MAP: static_cast<CDS_Map*>(s)->Mark(bits, bitCount); break;
            case DS_KIND_LIST: static_cast<CDS_List*>(s)->Mark(bits, bitCount); break;
            case DS_KIND_STACK: static_cast<CDS_Stack*>(s)->Mark(bits, bitCount); break;
            case DS_KIND_QUEUE: static_cast<CDS_Queue*>(s)->Mark(bits, bitCount); break;
            case DS_KIND_GRID: static_cast<CDS_Grid*>(s)->Mark(bits, bitCount); break;
            case DS_KIND_PRIORITY: static_cast<CDS_Priority*>(s)->Mark(bits, bitCount); break;
            default: break;
            }
        }
    }
}

namespace {
void (*g_DsFreeAllHook)() = nullptr;
}

void DS_SetFreeAllHook(void (*hook)()) { g_DsFreeAllHook = hook; }

void DS_FreeAll() {
    DsMutexGuard lock;
    // Maps first, with the structures they own; then lists (slots freed as owned are skipped).
    for (int kind = DS_KIND_MAP; kind <= DS_KIND_PRIORITY; ++kind) {
        DsTable& t = Table(kind);
        for (int32_t i = 0; i < t.used; ++i) DestroyIn(kind, i);
    }
    // The asynchronous event's map went with the rest.
    g_AsyncLoad = -1;
    if (g_DsFreeAllHook) g_DsFreeAllHook();
}

void DS_Init() {
    DS_Release();
    g_DsPrecision = 1e-8;
    g_GridWarnings = true;
    // Each table takes the seed when it is made, so one made earlier keeps its own.
    SipHash_Init();
    std::random_device device;
    auto word = [&device] { return uint64_t{device()} << 32 | device(); };
    g_lookupSeed.multiplier = word() | 1u;
    g_lookupSeed.texts = SipKey{word(), word()};
}

void DS_Release() {
    DS_FreeAll();
    DsMutexGuard lock;
    for (DsTable& t : g_tables) FreeTable(t);
}
