#include "Support/Support_Data_Structures.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "Code/Code_Array.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Thread.h"

double g_DsPrecision = 1e-8;

namespace {

Mutex* StoreLock() {
    // Made by its first taker and kept for the whole process: other threads may still hold it while
    // the runner shuts down.
    static Mutex* lock = new Mutex("DsMutex");
    return lock;
}

struct MapTable {
    CDS_Map** slots;
    int32_t capacity;
    int32_t used;
};
MapTable g_maps = {nullptr, 0, 0};

bool IsNumeric(uint32_t kind) { return kind == VALUE_REAL || kind == VALUE_BOOL; }

}  // namespace

DsMutexGuard::DsMutexGuard() { StoreLock()->Lock(); }
DsMutexGuard::~DsMutexGuard() { StoreLock()->Unlock(); }

bool DS_KeysEqual(const RValue* a, const RValue* b, double epsilon) {
    uint32_t ka = RValue_Kind(a), kb = RValue_Kind(b);
    if (IsNumeric(ka) && IsNumeric(kb)) return std::fabs(a->val - b->val) <= epsilon;
    if (ka != kb) return false;
    switch (ka) {
    case VALUE_STRING: {
        const char* x = RValue_GetCString(a);
        const char* y = RValue_GetCString(b);
        return std::strcmp(x ? x : "", y ? y : "") == 0;
    }
    case VALUE_INT32: return a->v32 == b->v32;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_UNSET: return true;
    default: return a->v64 == b->v64;
    }
}

// --- maps -----------------------------------------------------------------------------------------

void* CDS_Map::operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
void CDS_Map::operator delete(void* block) { MemoryManager::Free(block); }

CDS_Map::~CDS_Map() {
    Clear();
    MM_Free(m_pairs);
}

int CDS_Map::FindIndex(const RValue* key) const {
    for (int i = 0; i < m_count; ++i)
        if (DS_KeysEqual(&m_pairs[i].key, key, g_DsPrecision)) return i;
    return -1;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
    if (FindIndex(key) >= 0) return false;
    if (m_count == m_capacity) {
        int capacity = m_capacity == 0 ? 8 : m_capacity * 2;
        m_pairs = static_cast<Pair*>(MM_Realloc(m_pairs, sizeof(Pair) * static_cast<size_t>(capacity)));
        m_capacity = capacity;
    }
    Pair& p = m_pairs[m_count++];
    RValue_Copy(&p.key, key);
    RValue_Copy(&p.value, value);
    return true;
}

void CDS_Map::Replace(const RValue* key, const RValue* value) {
    int i = FindIndex(key);
    if (i < 0) {
        Add(key, value);
        return;
    }
    RValue copy;
    RValue_Copy(&copy, value);
    RValue_Free(&m_pairs[i].value);
    m_pairs[i].value = copy;
}

RValue* CDS_Map::Find(const RValue* key) {
    int i = FindIndex(key);
    return i < 0 ? nullptr : &m_pairs[i].value;
}

bool CDS_Map::Delete(const RValue* key) {
    int i = FindIndex(key);
    if (i < 0) return false;
    RValue_Free(&m_pairs[i].key);
    RValue_Free(&m_pairs[i].value);
    --m_count;
    if (i != m_count) {
        Pair& last = m_pairs[m_count];
        m_pairs[i] = last;
        // Records owned by the moved values follow them.
        RValue* from[2] = {&last.key, &last.value};
        RValue* to[2] = {&m_pairs[i].key, &m_pairs[i].value};
        for (int k = 0; k < 2; ++k)
            if (RValue_Kind(to[k]) == VALUE_ARRAY && to[k]->pRefArray && to[k]->pRefArray->pOwner == from[k])
                to[k]->pRefArray->pOwner = to[k];
    }
    return true;
}

void CDS_Map::Clear() {
    for (int i = 0; i < m_count; ++i) {
        RValue_Free(&m_pairs[i].key);
        RValue_Free(&m_pairs[i].value);
    }
    m_count = 0;
}

void CDS_Map::Mark(uint32_t* bits, int32_t bitCount) const {
    for (int i = 0; i < m_count; ++i) {
        RValue_MarkObject(&m_pairs[i].key, bits, bitCount);
        RValue_MarkObject(&m_pairs[i].value, bits, bitCount);
    }
}

// --- map table ------------------------------------------------------------------------------------

int DS_NewMapIndex() {
    DsMutexGuard lock;
    for (int32_t i = 0; i < g_maps.used; ++i)
        if (!g_maps.slots[i]) return i;
    if (g_maps.used >= g_maps.capacity) {
        int32_t capacity = g_maps.used + 16;
        g_maps.slots = static_cast<CDS_Map**>(MM_Realloc(g_maps.slots, sizeof(CDS_Map*) * static_cast<size_t>(capacity)));
        g_maps.capacity = capacity;
    }
    return g_maps.used++;
}

CDS_Map* DS_FindMap(int index) {
    if (index < 0 || index >= g_maps.capacity) return nullptr;
    DsMutexGuard lock;
    return g_maps.slots[index];
}

void DS_SetMap(int index, CDS_Map* map) {
    if (index >= 0 && index < g_maps.used) g_maps.slots[index] = map;
}

int DS_CreateMap() {
    DsMutexGuard lock;
    int index = DS_NewMapIndex();
    DS_SetMap(index, new CDS_Map);
    return index;
}

bool DS_DestroyMap(int index) {
    DsMutexGuard lock;
    CDS_Map* map = DS_FindMap(index);
    if (!map) return false;
    g_maps.slots[index] = nullptr;
    delete map;
    return true;
}

int DS_MapTableLength() { return g_maps.used; }

extern "C" int DS_CreateMapFromPairs(int count, ...) {
    CDS_Map* map = new CDS_Map;
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count; ++i) {
        const char* key = va_arg(ap, const char*);
        double number = va_arg(ap, double);
        const char* text = va_arg(ap, const char*);
        RValue k = RValue_MakeUnset(), v = RValue_MakeReal(number);
        RValue_SetString(&k, key ? key : "");
        if (text) RValue_SetString(&v, text);
        map->Add(&k, &v);
        RValue_Free(&k);
        RValue_Free(&v);
    }
    va_end(ap);
    DsMutexGuard lock;
    int index = DS_NewMapIndex();
    DS_SetMap(index, map);
    return index;
}

void DS_MarkAll(uint32_t* bits, int32_t bitCount) {
    DsMutexGuard lock;
    for (int32_t i = 0; i < g_maps.used; ++i)
        if (g_maps.slots[i]) g_maps.slots[i]->Mark(bits, bitCount);
}

void DS_FreeAll() {
    DsMutexGuard lock;
    for (int32_t i = 0; i < g_maps.used; ++i) {
        CDS_Map* map = g_maps.slots[i];
        g_maps.slots[i] = nullptr;
        delete map;
    }
}

void DS_Init() {
    DS_Release();
    g_DsPrecision = 1e-8;
}

void DS_Release() {
    DS_FreeAll();
    DsMutexGuard lock;
    MM_Free(g_maps.slots);
    g_maps = {nullptr, 0, 0};
}
