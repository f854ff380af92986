#pragma once
// Variable-name tables: the names behind variable ids. Global names by global slot, instance names by
// instance slot with a name map, the local names of each code from the function chunk, and the
// variable list of the old code format. Names compare exactly (bytes, case matters).
#include <cstddef>
#include <cstdint>

struct DataView;

// Text-keyed open-addressing map with Robin Hood displacement. The hash is MurmurHash3 (x86, 32-bit,
// seed 0) of the text masked with 0x7FFFFFFF; a stored hash of 0 marks an empty place. Keys are
// compared by their text after the hash, so two names with equal hashes stay two entries, and the
// map keeps its own copy of every key.
class VariableNameMap {
public:
    struct Element {
        char* key;
        int32_t value;
        int32_t hash;
    };

    static int32_t Hash(const char* text);

    // Starts over empty with `capacity` places (a power of two); frees every key held before.
    void Init(int32_t capacity);
    void Release();

    // Grows first when the threshold is below the used count; a key already present gets the new
    // value. Answers false when memory for the entry cannot be had.
    bool Insert(const char* text, int32_t value);

    // Place of the key or -1; stops at an empty place or when the probe count exceeds the
    // displacement of the place reached.
    int32_t FindText(const char* text) const;
    // The key's value, or null.
    const int32_t* Find(const char* text) const;

    // The n-th occupied place in table order (0 <= n < used): its key through *key and the address of
    // its value; null otherwise.
    int32_t* EntryByOrdinal(int32_t n, const char** key);

    int32_t Capacity() const { return m_capacity; }
    int32_t Used() const { return m_used; }
    int32_t GrowThreshold() const { return m_threshold; }
    const Element* Elements() const { return m_elements; }

private:
    bool Place(char* key, int32_t value, int32_t hash);
    bool Grow();
    int32_t Distance(int32_t place, int32_t hash) const { return (m_capacity + place - (hash & m_mask)) & m_mask; }

    Element* m_elements = nullptr;
    int32_t m_capacity = 0;
    int32_t m_used = 0;
    int32_t m_mask = 0;
    int32_t m_threshold = 0;
};

// Variable scopes used by the tables.
constexpr int kScopeSelf = -1;
constexpr int kScopeGlobal = -5;
constexpr int kScopeBuiltIn = -6;
constexpr int kScopeLocal = -7;
constexpr int kVariableIdBase = 100000;

// Discards the global and instance name lists and makes them again with the given capacities, with a
// new instance name map of capacity 128. Also the run-wide set-up (with 0, 0).
void VariableNames_Init(int globalCount, int instanceCount);
// Frees every table (shut-down).
void VariableNames_Release();

int VariableNames_GlobalCapacity();
int VariableNames_InstanceCapacity();
int VariableNames_GlobalCount();
int VariableNames_InstanceCount();
const VariableNameMap& VariableNames_InstanceMap();

// Binds one name of the game's variable list. Scope -5: global name `index` (below the global
// capacity), answers index + 100000. Scope -1: instance name `index` (kept in the list when below its
// capacity) and entered in the name map, answers index + 100000. Scope -6: the global index + 100000,
// else the instance slot + 100000, else the built-in variable's index (-1 when none). Any other scope
// registers nothing and answers index + 100000. A name that cannot be placed answers -1.
int VariableName_Register(const char* name, int scope, int index);

// Reads the local-name records of the function chunk: a count, then per record its local count n and
// the reference of its code name, then n items whose second word references a local's name. The
// section is `length` bytes at `offset` of the block. False (and no local names) when the section
// does not hold what it claims.
bool VariableName_LoadLocals(const DataView& block, size_t offset, size_t length);
int VariableNames_LocalRecordCount();
// Local-name record `index`: its code name and its names by position (null outside the records).
const char* VariableNames_LocalRecord(int index, int* count, const char* const** names);

// Old code format: the built-in variable's index, else 100000 + the name's place in the old-format
// list (appended when new).
int VariableName_IdForLoad(const char* name);
int VariableName_OldFindOrAdd(const char* name);

int VariableName_GlobalIndex(const char* name);  // -1 when none
int VariableName_Find(const char* name);         // instance slot, or -1

// Slot of a name for an object: for the global object while script objects are off the global index,
// otherwise the instance slot; -1 when none. Nothing is created.
int VariableName_FindSlot(bool globalObject, const char* name);
// The same, creating the name when it is new.
int VariableName_GetSlot(bool globalObject, const char* name);

// For the debugger: a built-in variable's index when the name is one; else by kind (1 instance,
// 0 global, 2 local of `runningCode`, 3 any in the order instance, global, local) the id; -1 when
// nothing matches. `runningCode` is the name of the code the interpreter runs (may be null).
int VariableName_Resolve(const char* name, int kind, const char* runningCode);

// The name of a variable id for messages; never null ("<unknown variable>" when unknown).
const char* VariableName_FromId(const char* codeName, int scope, int id);
