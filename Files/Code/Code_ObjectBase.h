#pragma once
// The base of every script-visible object: plain script objects, function objects and instances.
// An object keeps its variables ("slots") either in a fixed array or in a slot map whose values live
// in cells of the run-wide value pool, and holds the links the script-object runtime and the
// collector need: prototype, class name, kind and its place in the object table.
//
// Run-wide state kept here: the object table, the value pool, the free-object pool, the collection
// stamp with the marked-object counter, and the global object. ObjectBase_Init and ObjectBase_Release
// make and release them (from RunWide_Init and RunWide_Release).
#include <cstddef>
#include <cstdint>

#include "Code/Code_RValue.h"
#include "Platform/Bucket.h"
#include "Platform/Hash.h"

class ZKObjectBase;
class CInstance;
class CScript;

// Class hooks of the script-object runtime: own property lookup, delete and define.
using JSGetOwnPropertyHook = void (*)(ZKObjectBase* object, RValue* out, const char* name);
using JSDeletePropertyHook = void (*)(ZKObjectBase* object, RValue* out, const char* name, bool strict);
using JSDefineOwnPropertyHook = int (*)(ZKObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag);

// Built-in signature of a native function object.
using JSNativeFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The instanceof test of a function object: 0 false, 1 true, 2 the function's "prototype" is no object.
using JSHasInstanceHook = int (*)(ZKObjectBase* function, const RValue* value);

using SlotMap = CHashMap<int32_t, RValue*>;

// Object kinds.
enum : int32_t {
    OBJECT_KIND_SCRIPT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR = 2,
    OBJECT_KIND_FUNCTION = 3,
};

constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 0x1;
// A call's locals kept by the interpreter for the next call (see VM_TakeLocals): not in the object table.
constexpr uint32_t OBJECT_FLAG_CALL_LOCALS = 0x2;
constexpr int32_t kSlotMapInitialCapacity = 8;

// The abstract root: the deleting destructor and the slot address are the two virtual operations.
class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* GetSlotPtr(int id) = 0;
};

class ZKObjectBase : public CInstanceBase {
public:
    // Sets every field to its starting value; allocates no slots and does not register the object.
    ZKObjectBase(int n, uint32_t defaultKind);
    ~ZKObjectBase() override;
    ZKObjectBase(const ZKObjectBase&) = delete;
    ZKObjectBase& operator=(const ZKObjectBase&) = delete;

    // Objects are tracked blocks of the memory manager.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    RValue* GetSlotPtr(int id) override { return SlotAt(id); }

    // The one bounds rule of slot access: a fixed array has exactly FixedSlotCount slots and an id
    // outside them gives null (callers treat it as a name the object cannot hold); an object without
    // one grows its slot map (GetSlot).
    RValue* SlotAt(int id) {
        if (!slots) return GetSlot(id);
        return id >= 0 && id < FixedSlotCount() ? &slots[id] : nullptr;
    }
    int32_t FixedSlotCount() const { return slotCount < slotCapacity ? slotCount : slotCapacity; }
    // The slot-map value of the id, created with the default kind when missing (the map too).
    RValue* GetSlot(int id);
    // The slot of a name that already has a slot id, else null (no name is created).
    RValue* FindSlotByName(const char* name);
    // The slot of a name, creating the name when new; null when the name cannot be placed.
    RValue* GetSlotByName(const char* name);
    // True when the slot map holds the name's slot and it is set; the fixed array is not consulted.
    bool HasSlot(const char* name) const;
    bool IsExtensible() const { return (flags & OBJECT_FLAG_EXTENSIBLE) != 0; }
    void CreateSlotMap();
    // A new slot map holding copies of every value of the source's map (nothing without one).
    void CopySlotMap(const ZKObjectBase* source);

    // Named properties: nothing unless the object is extensible. The slot's old content is released;
    // the stored value's flags word becomes propertyFlags.
    void AddObjectProperty(const char* name, ZKObjectBase* object, uint32_t propertyFlags);
    void AddBoolProperty(const char* name, bool value, uint32_t propertyFlags);
    void AddIntProperty(const char* name, int32_t value, uint32_t propertyFlags);
    void AddRealProperty(const char* name, double value, uint32_t propertyFlags);
    void AddStringProperty(const char* name, const char* text, uint32_t propertyFlags);
    void AddPtrProperty(const char* name, void* pointer, uint32_t propertyFlags);
    void AddProperty(const char* name, const RValue* value, uint32_t propertyFlags);

    // Releases every value, the fixed array, the slot map and the regular-expression data, and
    // clears the prototype.
    void FreeSlots();

    // The way the collector and the interpreter get rid of an object: a function object is deleted;
    // a plain object runs a callable "dispose" of its prototype chain once (when enabled), loses its
    // slots and goes to the free-object pool. Instances belong to their room and are left alone.
    static void Free(ZKObjectBase* object);

    // Marks this object and everything reachable from it (through arrays too) in the bit set (one bit
    // per table place).
    // Each object is visited at most once per collection stamp; an explicit stack replaces recursion.
    void Mark(uint32_t* bits, int32_t bitCount);
    // Marks whatever the mark stacks hold, walking into the arrays met on the way, until both are empty.
    static void MarkReachable(uint32_t* bits, int32_t bitCount);

    RValue* slots = nullptr;
    ZKObjectBase* poolNext = nullptr;
    ZKObjectBase* scopeLink = nullptr;
    char* createdTrace = nullptr;       // C-heap text
    char* createdCallStack = nullptr;   // C-heap text
    ZKObjectBase* prototype = nullptr;
    void* regex = nullptr;
    void* regexStudy = nullptr;
    int32_t slotCount = 0;
    uint32_t flags = OBJECT_FLAG_EXTENSIBLE;
    int32_t slotCapacity = 0;
    uint32_t visitMark = 0;
    int32_t markStamp = 0;
    int32_t generation = 0;
    int32_t createdStamp = 0;
    const char* className = nullptr;
    int32_t tableIndex = -1;
    int32_t objectKind = OBJECT_KIND_SCRIPT;
    JSGetOwnPropertyHook getOwnProperty = nullptr;
    JSDeletePropertyHook deleteProperty = nullptr;
    JSDefineOwnPropertyHook defineOwnProperty = nullptr;
    uint32_t defaultSlotKind = VALUE_UNSET;
    SlotMap* slotMap = nullptr;

private:
    bool IsGlobalObject() const;
    RValue* PropertySlot(const char* name);
};

// A function object: its script code or native implementation, the scope and bound this values, and
// the runtime's hooks. Freed objects of this kind are deleted, never pooled.
class CScriptRef final : public ZKObjectBase {
public:
    CScriptRef(int n, uint32_t defaultKind);
    ~CScriptRef() override;

    CScript* code = nullptr;
    JSNativeFunction nativeFunction = nullptr;
    RValue scope;       // first bound value, unset when none
    RValue boundThis;   // second bound value, unset when none
    JSHasInstanceHook hasInstance = nullptr;
    JSNativeFunction construct = nullptr;
    int32_t reserved = 0;
};

// Makes a plain object of n slots: reused from the free-object pool when one is there, else new;
// registered in the object table.
ZKObjectBase* ZKObjectBase_New(int n, uint32_t defaultKind, bool fixedArray);

// When the value holds an object or an accessor with an object, marks it.
void RValue_MarkObject(const RValue* value, uint32_t* bits, int32_t bitCount);

// The table of every live object; a place is the object's bit in the collector's mark set.
struct ObjectTable {
    ZKObjectBase** objects;   // null for a free place
    int32_t capacity;
    int32_t count;
    int32_t nextFree;         // where the search for a free place starts
};
extern ObjectTable g_ObjectTable;
constexpr int32_t kObjectTableInitialCapacity = 128;

// Places the object at the first free place from nextFree on (wrapping), growing the table by half
// when it is full; sets and returns the object's tableIndex.
int32_t ObjectTable_Register(ZKObjectBase* object);
// Frees the object's place (nextFree moves down to it when lower).
void ObjectTable_Unregister(ZKObjectBase* object);

// The pool of 16-byte cells that slot maps point to: pages of 1 MiB, 65,535 cells each.
using ValuePoolBucket = CBucket<16, 1048576, 0>;
extern ValuePoolBucket g_ValuePool;

// Head of the free-object pool (linked through poolNext), most recently freed first.
extern ZKObjectBase* g_FreeObjectPool;

// The collector's stamp of the current collection and the number of objects marked; new objects take
// the current stamp.
extern int32_t g_CollectionStamp;
extern int32_t g_MarkedObjectCount;
// The array values the collector has walked, all collections together.
extern int64_t g_WalkedArrayValueCount;
// "dispose" calls are made when plain objects are freed, except while the collector frees every
// object at shut-down.
extern bool g_DisposeCallsEnabled;

// The global object, made when the game data is loaded; null before.
extern ZKObjectBase* g_pGlobal;
// Makes the global object with n unset slots (freeing one made before).
ZKObjectBase* GlobalObject_Create(int n);
// Frees the global object and clears the pointer.
void GlobalObject_Release();

void ObjectBase_Init();
// Frees the global object and the pooled objects, then the table and the value pool's pages. Every
// other object must be gone by then.
void ObjectBase_Release();
