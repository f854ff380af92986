#pragma once
// Data structures that scripts refer to by index: maps, lists, stacks, queues, grids and priority
// queues, one table per kind. The store hands out indices (a destroyed structure's index is reused),
// guards maps and every walk over all structures with the re-entrant lock "DsMutex", compares values
// with RValue_Compare under the store's precision and tells the collector what the structures hold.
#include <cstdint>

#include "Code/Code_RValue.h"
#include "Platform/Hash.h"
#include "Support/Support_SipHash.h"

class CStream;
struct DsOwnedList;   // structures waiting to be destroyed by a clear

// Scoped hold of the store lock "DsMutex" (made by its first taker, re-entrant).
class DsMutexGuard {
public:
    DsMutexGuard();
    ~DsMutexGuard();
    DsMutexGuard(const DsMutexGuard&) = delete;
    DsMutexGuard& operator=(const DsMutexGuard&) = delete;
};

// The tolerance the structures pass to RValue_Compare (ds_set_precision).
extern double g_DsPrecision;

// async_load: the ds_map of the asynchronous event being performed, -1 outside one.
extern int g_AsyncLoad;

// Kinds, numbered as ds_exists takes them.
enum DsKind : int { DS_KIND_MAP = 1, DS_KIND_LIST = 2, DS_KIND_STACK = 3, DS_KIND_QUEUE = 4, DS_KIND_GRID = 5,
                    DS_KIND_PRIORITY = 6 };

// Ownership marks in a stored value's kind word: its number is the index of a map (bit 31) or a list
// (bit 30) that the container owns. The flags word of a marked value holds the generation of the
// owned structure's slot, so a structure that later takes a freed index is never destroyed through
// a stale mark (0: no generation recorded).
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_BITS = 0xFF000000u;

// -1, 0 or 1; not an order (numbers are equal within epsilon, most pairs without a rule give 1 both
// ways), so every sort that uses it must cope with any answer.
int RValue_Compare(const RValue* a, const RValue* b, double epsilon);
// The key hash of maps: CRC-32 (no final inversion) of the value's bytes by kind.
uint32_t DS_HashValue(const RValue* key);
// The seed of the store's own lookup tables (the maps' key index, the JSON reader's names), chosen
// anew by each DS_Init; a table takes it when it is made. Nothing a script or a file sees depends on
// it.
struct DsLookupSeed {
    uint64_t multiplier;   // odd: takes a hash to its home slot
    SipKey texts;          // keys texts (and the maps' other keys) once keys that share a CRC crowd a table
};
const DsLookupSeed& DS_LookupSeed();

// Kinds whose copy is the value's 16 bytes and whose release does nothing.
inline bool DS_BitwiseKind(const RValue* v) {
    uint32_t k = RValue_Kind(v);
    return k == VALUE_REAL || k == VALUE_INT64 || k == VALUE_BOOL;
}

// Copies a value into a structure's empty cell (marks and flags included). The cell never becomes the
// writer of an array record, so cells may move bitwise.
void DS_CopyIn(RValue* cell, const RValue* value);
// Copies a stored value out for a script: mark bits and the generation are dropped.
void DS_CopyOut(RValue* result, const RValue* stored);
// Sets the mark of `kind` (map or list) on a value that holds the index, with the slot's generation.
void DS_SetMark(RValue* value, int kind, int index);

// Text form of values (hex of a memory stream).
enum DsReadMode : int { DS_READ_CURRENT = 0, DS_READ_OLDER = 1, DS_READ_LEGACY = 2 };
void DS_WriteValue(CStream* s, const RValue* v);
// False when the stream ends inside the record or a count cannot fit the bytes left; the target is
// then undefined.
bool DS_ReadValue(RValue* target, CStream* s, int mode);

struct MapEntry {
    RValue key;
    RValue value;
};

class CDS_Map {
public:
    explicit CDS_Map(int32_t buckets = 256);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    MapEntry* FindEntry(const RValue* key) const;
    RValue* Find(const RValue* key) const;   // the stored value, or null
    bool Exists(const RValue* key) const { return FindEntry(key) != nullptr; }
    // False (nothing changes) when the key is there already.
    bool Add(const RValue* key, const RValue* value);
    // Add for a caller that has the key's hash already; `hash` must be DS_HashValue(key).
    bool AddHashed(const RValue* key, uint32_t hash, const RValue* value);
    // Key present: the key and value are replaced by copies, `out` (when given) gets the old value.
    // Absent: added, `out` gets a copy of the new value.
    void Set(const RValue* key, const RValue* value, RValue* out = nullptr);
    // True when the key was there and its value replaced; false when the pair was added.
    bool Replace(const RValue* key, const RValue* value);
    bool Delete(const RValue* key);   // false when the key is not there; owned structures live on
    bool AddEntry(const char* key, double number, const char* text);
    // Destroys the structures the values own, then empties the map (the buckets stay).
    void Clear();
    void CopyFrom(const CDS_Map* source);

    // Iteration: buckets in index order, insertion order inside a bucket. The bucket of a key is its
    // hash modulo the bucket count the map was made with, whatever size the bucket array has now.
    MapEntry* FindFirst() const;
    MapEntry* FindLast() const;
    MapEntry* FindNext(const RValue* key) const;
    MapEntry* FindPrevious(const RValue* key) const;
    // Every entry in iteration order, walked by node: no key lookups, so keys that compare unequal
    // to themselves (NaN) are visited too and the walk is linear.
    template <typename Fn>
    void ForEachEntry(Fn fn) const {
        for (const Node* n = FirstNode(); n; n = NextNode(n)) fn(n->value);
    }
    int Size() const { return m_table.count; }
    bool Empty() const { return m_table.count == 0; }
    int32_t BucketCount() const { return static_cast<int32_t>(m_orderMask) + 1; }
    // The slots of the key index (maps of more than 32 keys have one) a lookup of the key passes,
    // which an insertion of it passes too; 0 without an index. For tests that bound the work.
    uint32_t ProbeLength(const RValue* key) const;
    // The nodes an insertion of the key would pass in its chain to find its place. For tests too.
    uint32_t AppendWalk(const RValue* key) const;
    // Readies the map to take `entries` keys: buckets, the first block of records and the key index
    // are sized for them at once. Nothing a script sees changes.
    void Reserve(int32_t entries);

    void Mark(uint32_t* bits, int32_t bitCount) const;
    char* WriteToString() const;   // memory-manager text; the caller frees it
    bool ReadFromString(const char* text);

private:
    using Node = CHash<MapEntry>::Node;
    Node* FindNode(const RValue* key, uint32_t hash) const;
    Node* FirstMatch(const RValue* key) const;
    Node* FirstNode() const;
    Node* NextNode(const Node* n) const;
    Node* PrevNode(const Node* n) const;
    void Append(const RValue* key, const RValue* value, uint32_t hash);
    void Unlink(Node* n);

    // The bucket array starts small and doubles as the map fills, up to the bucket count the map
    // was made with (the order buckets). While it is smaller, each of its buckets holds a run of
    // neighbouring order buckets, its chain kept in order bucket then insertion order, so walking
    // the array visits the keys in the order the full array would.
    static constexpr int32_t kInlineBuckets = 8;
    uint32_t BucketOf(uint32_t hash) const { return (hash & m_orderMask) >> m_orderShift; }
    void ResizeBuckets(int32_t count);
    uint32_t m_orderMask = 0;    // order buckets - 1
    uint32_t m_orderShift = 0;   // log2(order buckets / buckets in the array)
    CHash<MapEntry>::Bucket m_inlineBuckets[kInlineBuckets] = {};

    // An index from the full 32-bit hash to the nodes, so finding a key does not walk its bucket
    // (a bucket holds count / 256 nodes). Linear probing: the nodes of one hash lie along the probe
    // path in insertion order, which is their order in the bucket. Small maps go without it.
    // A slot's home comes from its hash by the run's multiplier, so hashes chosen to share a home
    // meet only by chance. Keys that share a CRC, texts or numbers, are easy to make: once an
    // insertion passes a few slots of its own hash, the index is built again with the keys under the
    // run's keyed hash of the bytes their CRC is taken over (keys that match have the same bytes, so
    // the nodes of one key still lie along one probe path in their order; undefined keys keep theirs).
    class FullHashIndex {
    public:
        FullHashIndex() = default;
        ~FullHashIndex();
        FullHashIndex(const FullHashIndex&) = delete;
        FullHashIndex& operator=(const FullHashIndex&) = delete;
        bool Active() const { return m_slots != nullptr; }
        // False when the node's hash already fills a few slots and the index wants building again by
        // the keyed hash (the node is not in it then).
        bool Insert(Node* node) {
            uint32_t hash = static_cast<uint32_t>(node->key);
            if (m_byText) hash = IndexHash(&node->value->key, hash);
            const uint32_t home = Home(hash);
            uint32_t i = home;
            uint32_t equal = 0;
            for (; m_slots[i].node; i = (i + 1) & m_mask) equal += m_slots[i].hash == hash;
            if (equal >= kEqualHashesInSlots) {
                if (!m_byText) return false;
                // Keys of one keyed hash have the same bytes: one that does not match itself is
                // found by no lookup and needs no slot.
                if (MatchesNothing(node)) return true;
            }
            m_slots[i] = Slot{hash, node};
            return true;
        }
        void Remove(const Node* node);
        void Reset();   // empty and inactive
        // The first node of the key, whose hash is `hash`, in bucket order, for which match(node) holds;
        // `passed`, when given, gets the number of slots looked at.
        template <typename Match>
        Node* Find(uint32_t hash, const RValue* key, Match match, uint32_t* passed = nullptr) const {
            if (m_byText) hash = IndexHash(key, hash);
            const uint32_t home = Home(hash);
            for (uint32_t i = home;; i = (i + 1) & m_mask) {
                const Slot& s = m_slots[i];
                if (!s.node || (s.hash == hash && match(s.node))) {
                    if (passed) *passed = ((i - home) & m_mask) + 1;
                    return s.node;
                }
            }
        }

    private:
        struct Slot {
            uint32_t hash;
            Node* node;   // null: an empty place
        };
        uint32_t Home(uint32_t hash) const { return static_cast<uint32_t>((uint64_t{hash} * m_seed.multiplier) >> m_shift); }
        // The hash a key is indexed by: the keyed hash of its bytes once the index goes by it, else its
        // CRC.
        uint32_t IndexHash(const RValue* key, uint32_t hash) const;
        // An insertion that passes this many slots of its own hash turns the index to the keyed hash.
        static constexpr uint32_t kEqualHashesInSlots = 8;
        static bool MatchesNothing(const Node* node);
        Slot* m_slots = nullptr;
        DsLookupSeed m_seed{};
        uint32_t m_mask = 0;
        uint32_t m_shift = 64;
        bool m_byText = false;

        friend class CDS_Map;
        // Empty slots; `byText` whether text keys go by their text's hash.
        void Allocate(uint32_t capacity, bool byText);
    };
    void RebuildIndex(uint32_t capacity, bool byText);

    // A node and its entry live in one record, taken from blocks the map keeps until it is emptied
    // (blocks come from a store-wide cache), so adding and deleting keys costs no allocation of its
    // own.
    struct Record {
        Node node;
        MapEntry entry;
    };
    Record* NewRecord();
    void TakeRecordBlock(size_t bytes);
    void FreeRecord(Node* n);
    void ReleaseRecords();
    struct BlockHeader {
        void* next;
        size_t bytes;
    };
    Record* m_freeRecords = nullptr;   // freed records, linked through node.next
    void* m_blocks = nullptr;          // the newest block; each starts with a BlockHeader
    size_t m_blockBytes = 0;           // size of the newest block
    int32_t m_blockRecords = 0;        // records in the newest block
    int32_t m_blockUsed = 0;           // records of it handed out

    CHash<MapEntry> m_table;
    FullHashIndex m_index;

public:
    // Releases every entry; the owned structures are handed to `work` (null: they live on).
    void ReleaseAll(DsOwnedList* work);
};

class CDS_List {
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    void Add(const RValue* v) {
        // Inline for the common case: a plain value into room never written (it reads 0 and holds
        // nothing to release). The count is read once and stored before the cell, so nothing is
        // read back after the cell's store.
        int count = m_count;
        if (count < m_addEnd && DS_BitwiseKind(v)) {
            m_count = count + 1;
            m_cells[count] = *v;
        } else {
            AddSlow(v);
        }
    }
    void Insert(int p, const RValue* v);
    void Set(int p, const RValue* v, RValue* out = nullptr);
    void Replace(int p, const RValue* v);
    void Delete(int p);
    RValue* GetItem(int p) const { return p >= 0 && p < m_count ? &m_cells[p] : nullptr; }
    int FindIndex(const RValue* v) const;
    void Sort(bool ascending);
    void Shuffle();
    void Clear();
    void CopyFrom(const CDS_List* source);
    int Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int Capacity() const { return m_capacity; }
    // Readies the list to take values up to `cells` in all without growing (a list whose size is
    // known when it is made, such as a decoded one, is then made at that size).
    void Reserve(int cells);
    void Mark(uint32_t* bits, int32_t bitCount) const;
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int m_count = 0;
    int m_capacity = 0;
    RValue* m_cells = nullptr;
    int m_allocated = 0;   // cells in the block (from the capacity on they hold nothing yet)
    // Cells from here, or from the count where that is higher, up to the capacity have not been
    // written: they read as the number 0 and hold nothing to release. An operation that needs one
    // as a value writes the 0 first; adds simply write over them.
    int m_unwritten = 0;
    // Adds below this bound go straight into unwritten cells: the capacity once the count has
    // reached the unwritten cells, else 0. Every operation that moves the count down, writes cells
    // above it or changes the capacity sets it again (SetAddEnd).
    int m_addEnd = 0;

    // Releases cells 0 to count - 1 (they become undefined); owned structures go to `work`.
    void ReleaseAll(DsOwnedList* work);

private:
    void AddSlow(const RValue* v);
    // The end of the cells that hold values (the rest up to the capacity read 0).
    int WrittenEnd() const { return m_count > m_unwritten ? m_count : m_unwritten; }
    // Writes the number 0 into the cells from the written end up to `end`.
    void WriteZeros(int end);
    void SetAddEnd() { m_addEnd = m_count >= m_unwritten ? m_capacity : 0; }
    bool Grow(int64_t capacity);
    bool Reallocate(int64_t cells);
};

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    void Push(const RValue* v);
    RValue* Pop();
    RValue* Top() const { return m_count > 0 ? &m_cells[m_count - 1] : nullptr; }
    void Clear();
    void CopyFrom(const CDS_Stack* source);
    int Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Mark(uint32_t* bits, int32_t bitCount) const;
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int m_count = 0;
    int m_capacity = 0;
    RValue* m_cells = nullptr;
};

class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    void Enqueue(const RValue* v);
    RValue* Dequeue();
    RValue* Head() const { return m_tail > m_head ? &m_cells[m_head] : nullptr; }
    RValue* Tail() const { return m_tail > m_head ? &m_cells[m_tail - 1] : nullptr; }
    void Clear();
    void CopyFrom(const CDS_Queue* source);
    int Size() const { return m_tail - m_head; }
    bool Empty() const { return m_tail == m_head; }
    void Mark(uint32_t* bits, int32_t bitCount) const;
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int m_tail = 0;
    int m_head = 0;
    int m_capacity = 0;
    RValue* m_cells = nullptr;
    int m_allocated = 0;   // cells in the block (the capacity is 0 after a clear while the block stays)

private:
    bool Reserve(int64_t cells);
};

// The value operation of grids: 1 set, 2 add, 3 multiply (others do nothing). A value is a string
// here when its kind word is exactly 1.
void DS_ApplyOp(int op, RValue* stored, const RValue* value);

// The largest grid (cells, 2 GiB of them); larger sizes are refused. It stays below the largest block
// the memory manager hands out (just under 4 GiB), so every size allowed here can have its cells.
constexpr int64_t DS_GRID_MAX_CELLS = int64_t{1} << 27;

class CDS_Grid {
public:
    CDS_Grid(int width, int height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Sizes outside 0 .. DS_GRID_MAX_CELLS cells, and cells that cannot be allocated, are refused
    // (false, nothing changes).
    bool SetSize(int width, int height);
    bool Resize(int width, int height);
    void CopyFrom(const CDS_Grid* source);
    void Clear(const RValue* value);
    bool InBounds(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    RValue* Cell(int x, int y) const { return &m_cells[x + static_cast<int64_t>(y) * m_width]; }
    void SetCell(int x, int y, const RValue* value);
    void ApplyRegion(int op, int x1, int y1, int x2, int y2, const RValue* value);
    void ApplyDisk(int op, double xc, double yc, double r, const RValue* value);
    void ApplyGridRegion(int op, const CDS_Grid* source, int x1, int y1, int x2, int y2, int x, int y);

    double GetSum(int x1, int y1, int x2, int y2) const;
    double GetMean(int x1, int y1, int x2, int y2) const;
    double GetDiskSum(double xc, double yc, double r) const;
    double GetDiskMean(double xc, double yc, double r) const;
    // The greatest (least) cell, or null for an empty area. `mixed` tells whether strings met other
    // values at a comparison.
    const RValue* GetBest(bool max, int x1, int y1, int x2, int y2, bool* mixed) const;
    const RValue* GetDiskBest(bool max, double xc, double yc, double r, bool* mixed) const;
    // The first matching cell in visiting order (x outer, y inner): true with its place.
    bool FindValue(int x1, int y1, int x2, int y2, const RValue* value, int* x, int* y) const;
    bool FindDiskValue(double xc, double yc, double r, const RValue* value, int* x, int* y) const;

    void Sort(int column, int direction);
    void Shuffle();
    void Mark(uint32_t* bits, int32_t bitCount) const;
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    struct Box {
        int x0, x1, y0, y1;
    };
    Box Region(int x1, int y1, int x2, int y2) const;
    template <typename Fn>
    void ForRegion(int x1, int y1, int x2, int y2, Fn fn) const;
    template <typename Fn>
    void ForDisk(double xc, double yc, double r, Fn fn) const;
    void ReleaseCells();

    RValue* m_cells = nullptr;
    int m_width = 0;
    int m_height = 0;
};

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    void Clear();
    void Add(const RValue* value, const RValue* priority);
    void ChangePriority(const RValue* value, const RValue* priority);
    void DeleteValue(const RValue* value);
    // The removed value into `result` (the number 0 when empty).
    void DeleteBest(bool max, RValue* result);
    RValue* FindBest(bool max) const;   // the value slot, or null when empty
    RValue* FindPriority(const RValue* value) const;
    void CopyFrom(const CDS_Priority* source);
    int Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Mark(uint32_t* bits, int32_t bitCount) const;
    char* WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    int m_count = 0;
    int m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;

private:
    int Select(bool max) const;
    int IndexOf(const RValue* value) const;
    void RemoveAt(int i);
};

// Tables. An index names a structure when 0 <= index < used length and its slot holds one.
// Allocation: the first null slot below the used length, else a new one (the slot array doubles).
int DS_NewMapIndex();                      // under the lock; the caller stores the map with DS_SetMap
CDS_Map* DS_FindMap(int index);            // null for an index that names no map
void DS_SetMap(int index, CDS_Map* map);   // stores into a slot DS_NewMapIndex handed out
int DS_CreateMap(int32_t buckets = 256);   // a new empty map; its index
bool DS_DestroyMap(int index);             // false when the index names no map
int DS_MapTableLength();                   // used length

CDS_List* DS_FindList(int index);
// The list, or null after the non-fatal "Data structure with index does not exist.".
CDS_List* DS_GetListChecked(int index);
int DS_CreateList();
bool DS_DestroyList(int index);
CDS_Stack* DS_FindStack(int index);
int DS_CreateStack();
bool DS_DestroyStack(int index);
CDS_Queue* DS_FindQueue(int index);
int DS_CreateQueue();
bool DS_DestroyQueue(int index);
CDS_Grid* DS_FindGrid(int index);
// A grid of the size in a new slot; -1 (nothing made) for a refused size.
int DS_CreateGrid(int width, int height);
bool DS_DestroyGrid(int index);
CDS_Priority* DS_FindPriority(int index);
int DS_CreatePriority();
bool DS_DestroyPriority(int index);
// The direct form of ds_map_add for compiled code; an index that names no map is a fatal error.
bool F_DsMapAdd(int index, const RValue* key, const RValue* value);
// Binds ds_grid_set and ds_grid_get and sets the mixed-type warning of the min/max searches. Both
// forms of the built-ins keep the bounds test; release mode drops only the console line.
void DS_SetGridAccessChecks(bool validate);
bool DS_GridWarnings();
void DS_SetGridWarnings(bool on);

// True when the kind is 1 to 6 and the index names a structure of that kind.
bool DS_Exists(int index, int kind);
int DS_TableLength(int kind);
// The generation of a slot: it grows each time a structure is stored there (0: never used).
uint32_t DS_Generation(int kind, int index);

// A filled map in one call: count, then count triples {const char* key, double number, const char*
// text or null}; a text that is not null is stored instead of the number, a key given twice keeps
// its first value. The map is filled before it is published. Its index.
extern "C" int DS_CreateMapFromPairs(int count, ...);
// Adders for native code. These may run on any thread: the store lock is held across each add.
// The checked form adds a string key with a number; false (nothing changes) for a null key or an
// index that names no map, true otherwise (also when the key was there and nothing changed).
extern "C" bool DS_CheckedMapAddReal(int index, const char* key, double number);
// The locked forms answer what CDS_Map::Add answers: false when the key was already there. An index
// that names no map, or a null key, is refused with false.
extern "C" bool DS_LockedMapAddReal(int index, const char* key, double number);
extern "C" bool DS_LockedMapAddString(int index, const char* key, const char* value);

// The data-structure services an external library's "RegisterCallbacks" receives after the async
// event poster, in this order.
using DsCreateMapFromPairsFn = int (*)(int, ...);
using DsLockedMapAddRealFn = bool (*)(int, const char*, double);
using DsLockedMapAddStringFn = bool (*)(int, const char*, const char*);

// Helpers that run a ds_* built-in on an index given as an integer, with the built-in's registered
// argument count; errors are the built-in's (non-fatal), its result is not looked at. Keys are
// stored as strings.
void DS_MapClear(int index);
void DS_MapAddInt(int index, const char* key, int32_t value);       // as a number
void DS_MapAddReal(int index, const char* key, double value);
void DS_MapAddInt64(int index, const char* key, int64_t value);     // as an int64 value
void DS_MapAddString(int index, const char* key, const char* value);
void DS_MapAddList(int index, const char* key, int listIndex);      // the map owns the list
void DS_ListClear(int index);
void DS_ListAddInt64(int index, int64_t value);
void DS_ListAddMap(int listIndex, int mapIndex);                    // the list owns the map
// A negative index does nothing (out unchanged).
void DS_QueueDequeue(int index, RValue* out);
int32_t DS_QueueSize(int index);                                    // 0 for a negative index

// Marks every script object held by any structure; the store lock is held while it runs.
void DS_MarkAll(uint32_t* bits, int32_t bitCount);

// Frees every structure (maps first, with what they own, then lists, then the rest); the slots
// become null (used lengths stay).
void DS_FreeAll();
// Called by DS_FreeAll after every structure went, for modules above that keep a map id (installed
// at start-up by the owner).
void DS_SetFreeAllHook(void (*hook)());
// Run-wide start and end: empty tables, and everything released.
void DS_Init();
void DS_Release();
