#include "Code/Code_ObjectBase.h"

#include <cstdlib>
#include <new>

#include "Code/Code_Array.h"
#include "Code/Code_CallStack.h"
#include "Code/Code_Main.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Services/Options.h"
#include "javascript/JS_Object.h"

ObjectTable g_ObjectTable = {nullptr, 0, 0, 0};
constinit ValuePoolBucket g_ValuePool;
ZKObjectBase* g_FreeObjectPool = nullptr;
int32_t g_CollectionStamp = 0;
int32_t g_MarkedObjectCount = 0;
int64_t g_WalkedArrayValueCount = 0;
bool g_DisposeCallsEnabled = true;
ZKObjectBase* g_pGlobal = nullptr;

namespace {

// A stack of pointers kept between collections (grown by doubling from `First`, released by
// Release).
template <class T, int32_t First>
struct KeptStack {
    T** items = nullptr;
    int32_t capacity = 0;
    int32_t depth = 0;

    void Push(T* item) {
        if (depth == capacity) {
            capacity = capacity == 0 ? First : capacity * 2;
            items = static_cast<T**>(MM_Realloc(items, sizeof(T*) * static_cast<size_t>(capacity)));
        }
        items[depth++] = item;
    }
    T* Pop() { return items[--depth]; }
    void Release() {
        MM_Free(items);
        *this = KeptStack{};
    }
};

// The explicit stack of Mark.
KeptStack<ZKObjectBase, 256> g_markStack;
// Arrays met while marking, waiting for their values to be walked. Arrays are counted records, not
// collected objects, but what they hold is reachable through them; each that may hold an object is
// walked once a collection (its stamp), which also stops at an array that holds itself.
KeptStack<RefDynamicArray, 64> g_arrayStack;

void MarkStack_Push(ZKObjectBase* object) { g_markStack.Push(object); }

void PushIfObject(const RValue* v) {
    uint32_t kind = RValue_Kind(v);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && v->pObj) {
        MarkStack_Push(v->pObj);
    } else if (kind == VALUE_ARRAY && v->pRefArray && v->pRefArray->mayHoldObjects &&
               v->pRefArray->markStamp != g_CollectionStamp) {
        v->pRefArray->markStamp = g_CollectionStamp;
        g_arrayStack.Push(v->pRefArray);
    }
}

// Pushes the values of one waiting array, last first, so they are visited in order. An array found
// to hold no object, accessor or array is not walked again until such a value is written into it.
void WalkArray(RefDynamicArray* array) {
    bool holds = false;
    for (int32_t r = array->rowCount - 1; r >= 0; --r) {
        const ArrayRow& row = array->pArray[r];
        for (int32_t i = row.length - 1; i >= 0; --i) {
            if (!RValue_MayHoldObjects(&row.pArray[i])) continue;
            holds = true;
            PushIfObject(&row.pArray[i]);
        }
        g_WalkedArrayValueCount += row.length;
    }
    array->mayHoldObjects = holds;
}

// The script call stack at this moment as text, innermost first; a C-heap block or null.
char* CaptureScriptCallStack() {
    HeapTextBuffer text;
    for (const CallStackFrame* f = g_CallStackHead; f; f = f->prev)
        HeapTextBuffer_Printf(&text, "%s (%d)\n", f->name ? f->name : "", f->line);
    return text.text;
}

void ReleaseValue(RValue* v) {
    RValue_Free(v);
    *v = RValue_MakeUndefined();
}

RValue* TakeCell() { return static_cast<RValue*>(g_ValuePool.Take(false)); }

// Slot ids -1 and 0x7fffffff hash to the map's empty marker and cannot be stored.
bool StorableSlotId(int id) { return SlotMap::HashInt(id) != 0; }

}  // namespace

// --- construction ---------------------------------------------------------------------------------

void* ZKObjectBase::operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
void ZKObjectBase::operator delete(void* block) { MemoryManager::Free(block); }

ZKObjectBase::ZKObjectBase(int n, uint32_t defaultKind)
    : slotCount(n < 0 ? 0 : n),
      slotCapacity(n < 0 ? 0 : n),
      markStamp(g_CollectionStamp),
      createdStamp(g_CollectionStamp),
      defaultSlotKind(defaultKind) {
    if (g_OptVMTrace) {
        createdTrace = Debug_CaptureNativeStack();
        createdCallStack = CaptureScriptCallStack();
    }
}

ZKObjectBase::~ZKObjectBase() {
    // A plain delete of a registered object must not leave its place pointing here.
    if (tableIndex >= 0) ObjectTable_Unregister(this);
    if (slotMap) {
        int32_t position = 0;
        while (RValue** cell = slotMap->Next(&position, nullptr)) {
            ReleaseValue(*cell);
            g_ValuePool.Free(*cell);
        }
        delete slotMap;
        slotMap = nullptr;
    }
    if (slots) {
        for (int32_t i = 0; i < slotCount && i < slotCapacity; ++i) ReleaseValue(&slots[i]);
        MM_Free(slots);
        slots = nullptr;
    }
    JS_RegexRelease(regex, regexStudy);
    regex = regexStudy = nullptr;
    std::free(createdTrace);
    std::free(createdCallStack);
}

CScriptRef::CScriptRef(int n, uint32_t defaultKind)
    : ZKObjectBase(n, defaultKind), scope(RValue_MakeUnset()), boundThis(RValue_MakeUnset()) {
    objectKind = OBJECT_KIND_FUNCTION;
    ObjectTable_Register(this);
}

CScriptRef::~CScriptRef() {
    RValue_Free(&scope);
    RValue_Free(&boundThis);
}

ZKObjectBase* ZKObjectBase_New(int n, uint32_t defaultKind, bool fixedArray) {
    if (n < 0) n = 0;
    ZKObjectBase* object = g_FreeObjectPool;
    if (object) {
        g_FreeObjectPool = object->poolNext;
        object->poolNext = nullptr;
        // A pooled object may keep the slot storage of its last life (its size in slotCapacity): a
        // fixed array that fits takes it as it is, so a call's locals cost no allocation.
        RValue* kept = object->slots;
        int32_t keptCapacity = object->slotCapacity;
        object->slots = nullptr;
        object->slotCapacity = n;
        if (fixedArray && n > 0)
            object->slots = kept && keptCapacity >= n
                                ? kept
                                : static_cast<RValue*>(MM_Realloc(kept, sizeof(RValue) * static_cast<size_t>(n)));
        else if (kept)
            MM_Free(kept);
    } else {
        object = new ZKObjectBase(n, defaultKind);
    }
    object->slotCount = n;
    object->defaultSlotKind = defaultKind;
    object->objectKind = OBJECT_KIND_SCRIPT;
    if (fixedArray) {
        if (!object->slots && n > 0) {
            object->slots = static_cast<RValue*>(MM_Alloc(sizeof(RValue) * static_cast<size_t>(n)));
            object->slotCapacity = n;
        }
        for (int i = 0; i < n; ++i) {
            object->slots[i].v64 = 0;
            object->slots[i].flags = 0;
            object->slots[i].kind = defaultKind;
        }
    }
    ObjectTable_Register(object);
    object->generation = 0;
    object->createdStamp = g_CollectionStamp;
    return object;
}

// --- slots ----------------------------------------------------------------------------------------

bool ZKObjectBase::IsGlobalObject() const { return this == g_pGlobal; }

void ZKObjectBase::CreateSlotMap() {
    delete slotMap;
    slotMap = new SlotMap(kSlotMapInitialCapacity);
}

RValue* ZKObjectBase::GetSlot(int id) {
    if (!slotMap) CreateSlotMap();
    int32_t index = slotMap->FindIndex(id);
    if (index >= 0) return slotMap->elements[index].value;
    if (!StorableSlotId(id)) return nullptr;
    RValue* cell = TakeCell();
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = defaultSlotKind;
    slotMap->Insert(id, cell);
    return cell;
}

RValue* ZKObjectBase::FindSlotByName(const char* name) {
    int id = VariableName_FindSlot(IsGlobalObject(), name);
    return id < 0 ? nullptr : SlotAt(id);
}

RValue* ZKObjectBase::GetSlotByName(const char* name) {
    int id = VariableName_GetSlot(IsGlobalObject(), name);
    return id < 0 ? nullptr : SlotAt(id);
}

bool ZKObjectBase::HasSlot(const char* name) const {
    if (!slotMap) return false;
    int id = VariableName_FindSlot(IsGlobalObject(), name);
    if (id < 0) return false;
    int32_t index = slotMap->FindIndex(id);
    return index >= 0 && RValue_Kind(slotMap->elements[index].value) != VALUE_UNSET;
}

void ZKObjectBase::CopySlotMap(const ZKObjectBase* source) {
    if (!source->slotMap) return;
    // Copy into a fresh map first: the source may be this object.
    auto* map = new SlotMap(kSlotMapInitialCapacity);
    int32_t position = 0;
    int32_t id = 0;
    while (RValue** value = source->slotMap->Next(&position, &id)) {
        RValue* cell = TakeCell();
        RValue_Copy(cell, *value);
        if (RValue_Kind(cell) == VALUE_OBJECT && cell->pObj) GC_WriteBarrier(this, cell->pObj);
        map->Insert(id, cell);
    }
    if (slotMap) {
        // The cells the old map held go back to the pool with their values released.
        int32_t old = 0;
        while (RValue** cell = slotMap->Next(&old, nullptr)) {
            ReleaseValue(*cell);
            g_ValuePool.Free(*cell);
        }
        delete slotMap;
    }
    slotMap = map;
}

// --- named properties -----------------------------------------------------------------------------

RValue* ZKObjectBase::PropertySlot(const char* name) {
    if (!IsExtensible()) return nullptr;
    RValue* slot = GetSlotByName(name);
    if (slot) RValue_Free(slot);
    return slot;
}

void ZKObjectBase::AddObjectProperty(const char* name, ZKObjectBase* object, uint32_t propertyFlags) {
    if (RValue* slot = PropertySlot(name)) {
        *slot = RValue_MakeObject(object);
        slot->flags = propertyFlags;
        if (object) GC_WriteBarrier(this, object);
    }
}

void ZKObjectBase::AddBoolProperty(const char* name, bool value, uint32_t propertyFlags) {
    if (RValue* slot = PropertySlot(name)) {
        *slot = RValue_MakeBool(value);
        slot->flags = propertyFlags;
    }
}

void ZKObjectBase::AddIntProperty(const char* name, int32_t value, uint32_t propertyFlags) {
    if (RValue* slot = PropertySlot(name)) {
        *slot = RValue_MakeReal(static_cast<double>(value));
        slot->flags = propertyFlags;
    }
}

void ZKObjectBase::AddRealProperty(const char* name, double value, uint32_t propertyFlags) {
    if (RValue* slot = PropertySlot(name)) {
        *slot = RValue_MakeReal(value);
        slot->flags = propertyFlags;
    }
}

void ZKObjectBase::AddStringProperty(const char* name, const char* text, uint32_t propertyFlags) {
    if (RValue* slot = PropertySlot(name)) {
        slot->v64 = 0;
        slot->flags = 0;
        if (!RValue_CreateString(slot, text)) *slot = RValue_MakeUndefined();
        slot->flags = propertyFlags;
    }
}

void ZKObjectBase::AddPtrProperty(const char* name, void* pointer, uint32_t propertyFlags) {
    if (RValue* slot = PropertySlot(name)) {
        *slot = RValue_MakePtr(pointer);
        slot->flags = propertyFlags;
    }
}

void ZKObjectBase::AddProperty(const char* name, const RValue* value, uint32_t propertyFlags) {
    if (!IsExtensible()) return;
    RValue* slot = GetSlotByName(name);
    if (!slot) return;
    // Copy before releasing: the value may live in the slot itself or in what it holds.
    OwnerStack_Push(this);
    RValue copy;
    RValue_Copy(&copy, value);
    RValue_Free(slot);
    RValue_MoveFromTemp(slot, &copy);
    slot->flags = propertyFlags;
    OwnerStack_Pop();
}

// --- freeing --------------------------------------------------------------------------------------

void ZKObjectBase::FreeSlots() {
    if (slots) {
        for (int32_t i = 0; i < slotCount && i < slotCapacity; ++i) ReleaseValue(&slots[i]);
    }
    if (slotMap) {
        int32_t position = 0;
        while (RValue** cell = slotMap->Next(&position, nullptr)) {
            ReleaseValue(*cell);
            g_ValuePool.Free(*cell);
        }
    }
    MM_Free(slots);
    slots = nullptr;
    slotCount = 0;
    slotCapacity = 0;
    delete slotMap;
    slotMap = nullptr;
    JS_RegexRelease(regex, regexStudy);
    regex = regexStudy = nullptr;
    prototype = nullptr;
}

void ZKObjectBase::Free(ZKObjectBase* object) {
    if (!object) return;
    if (object->objectKind == OBJECT_KIND_FUNCTION) {
        ObjectTable_Unregister(object);
        delete object;
        return;
    }
    if (object->objectKind == OBJECT_KIND_INSTANCE) return;
    ObjectTable_Unregister(object);
    object->generation = 0;
    if (object->objectKind == OBJECT_KIND_SCRIPT && !object->slots && g_DisposeCallsEnabled) {
        RValue dispose = RValue_MakeUnset();
        JS_FindProperty(object, &dispose, "dispose");
        if (JS_IsCallable(&dispose)) {
            RValue result = RValue_MakeUndefined();
            JS_CallValue(object, &result, &dispose, 0, nullptr);
            RValue_Free(&result);
        }
    }
    object->className = nullptr;
    object->prototype = nullptr;
    object->scopeLink = nullptr;
    // A small plain fixed array's storage stays with the pooled object (its values released) for the
    // next one; anything else is freed.
    constexpr int32_t kKeptSlots = 64;
    if (object->slots && !object->slotMap && object->slotCapacity > 0 && object->slotCapacity <= kKeptSlots &&
        !object->regex && !object->regexStudy) {
        for (int32_t i = 0; i < object->slotCount && i < object->slotCapacity; ++i)
            if (RValue_NeedsFree(&object->slots[i])) ReleaseValue(&object->slots[i]);
        object->slotCount = 0;
    } else {
        object->FreeSlots();
    }
    object->poolNext = g_FreeObjectPool;
    g_FreeObjectPool = object;
}

// --- marking --------------------------------------------------------------------------------------

void ZKObjectBase::Mark(uint32_t* bits, int32_t bitCount) {
    MarkStack_Push(this);
    MarkReachable(bits, bitCount);
}

void ZKObjectBase::MarkReachable(uint32_t* bits, int32_t bitCount) {
    // Runs until both stacks are empty: a mark is never started inside another.
    while (g_markStack.depth > 0 || g_arrayStack.depth > 0) {
        if (g_markStack.depth == 0) {
            WalkArray(g_arrayStack.Pop());
            continue;
        }
        ZKObjectBase* o = g_markStack.Pop();
        if (o->markStamp >= g_CollectionStamp) continue;
        o->markStamp = g_CollectionStamp;
        ++g_MarkedObjectCount;
        // Pushed in reverse so objects are visited in the order a recursive walk would take.
        if (o->slots) {
            for (int32_t i = (o->slotCount < o->slotCapacity ? o->slotCount : o->slotCapacity) - 1; i >= 0; --i)
                PushIfObject(&o->slots[i]);
        }
        if (o->slotMap) {
            for (int32_t p = o->slotMap->capacity - 1; p >= 0; --p)
                if (o->slotMap->elements[p].hash > 0) PushIfObject(o->slotMap->elements[p].value);
        }
        if (o->prototype) MarkStack_Push(o->prototype);
        // The scope link is followed by name lookups (the global object's leads to the built-ins'
        // names, a function call's locals to the scope it closes over).
        if (o->scopeLink) MarkStack_Push(o->scopeLink);
        if (o->tableIndex >= 0 && o->tableIndex < bitCount)
            bits[o->tableIndex >> 5] |= 1u << (o->tableIndex & 31);
        if (o->objectKind == OBJECT_KIND_FUNCTION) {
            auto* ref = static_cast<CScriptRef*>(o);
            PushIfObject(&ref->boundThis);
            PushIfObject(&ref->scope);
        }
    }
}

void RValue_MarkObject(const RValue* value, uint32_t* bits, int32_t bitCount) {
    PushIfObject(value);
    ZKObjectBase::MarkReachable(bits, bitCount);
}

// --- object table ---------------------------------------------------------------------------------

int32_t ObjectTable_Register(ZKObjectBase* object) {
    ObjectTable& t = g_ObjectTable;
    if (!t.objects) {
        t.capacity = kObjectTableInitialCapacity;
        t.objects = static_cast<ZKObjectBase**>(MM_Alloc(sizeof(ZKObjectBase*) * static_cast<size_t>(t.capacity)));
        t.count = 0;
        t.nextFree = 0;
    }
    if (t.count >= t.capacity) {
        t.capacity = t.capacity * 3 / 2;
        t.objects = static_cast<ZKObjectBase**>(
            MM_Realloc(t.objects, sizeof(ZKObjectBase*) * static_cast<size_t>(t.capacity)));
    }
    int32_t start = t.nextFree < 0 || t.nextFree >= t.capacity ? 0 : t.nextFree;
    for (int32_t i = 0; i < t.capacity; ++i) {
        int32_t place = start + i;
        if (place >= t.capacity) place -= t.capacity;
        if (t.objects[place]) continue;
        t.objects[place] = object;
        ++t.count;
        t.nextFree = place;
        object->tableIndex = place;
        return place;
    }
    object->tableIndex = -1;
    return -1;
}

void ObjectTable_Unregister(ZKObjectBase* object) {
    ObjectTable& t = g_ObjectTable;
    int32_t place = object->tableIndex;
    object->tableIndex = -1;
    if (!t.objects || place < 0 || place >= t.capacity || t.objects[place] != object) return;
    t.objects[place] = nullptr;
    if (place < t.nextFree) t.nextFree = place;
    --t.count;
}

// --- global object and run-wide state ---------------------------------------------------------------

ZKObjectBase* GlobalObject_Create(int n) {
    GlobalObject_Release();
    g_pGlobal = ZKObjectBase_New(n, VALUE_UNSET, false);
    g_pGlobal->generation = 3;
    return g_pGlobal;
}

void GlobalObject_Release() {
    ZKObjectBase* global = g_pGlobal;
    g_pGlobal = nullptr;
    ZKObjectBase::Free(global);
}

void ObjectBase_Init() {
    ObjectBase_Release();
    g_ObjectTable.capacity = kObjectTableInitialCapacity;
    g_ObjectTable.objects =
        static_cast<ZKObjectBase**>(MM_Alloc(sizeof(ZKObjectBase*) * static_cast<size_t>(g_ObjectTable.capacity)));
    g_ObjectTable.count = 0;
    g_ObjectTable.nextFree = 0;
    g_CollectionStamp = 0;
    g_MarkedObjectCount = 0;
    g_DisposeCallsEnabled = true;
}

void ObjectBase_Release() {
    // Shut-down runs no script code.
    g_DisposeCallsEnabled = false;
    GlobalObject_Release();
    // Objects nobody collects: those made while script objects were off (the error objects of
    // exceptions thrown then). Instances belong to their rooms.
    for (int32_t place = 0; place < g_ObjectTable.capacity; ++place) {
        ZKObjectBase* object = g_ObjectTable.objects[place];
        if (object && object->objectKind != OBJECT_KIND_INSTANCE) ZKObjectBase::Free(object);
    }
    while (ZKObjectBase* object = g_FreeObjectPool) {
        g_FreeObjectPool = object->poolNext;
        delete object;
    }
    MM_Free(g_ObjectTable.objects);
    g_ObjectTable = {nullptr, 0, 0, 0};
    g_markStack.Release();
    g_arrayStack.Release();
    // Pages are kept for the whole run and given back only here, when no cell is in use any more.
    g_ValuePool.ReleasePages();
}
