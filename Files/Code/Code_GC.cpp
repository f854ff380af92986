#include "Code/Code_GC.h"

#include <climits>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Code/VM.h"
#include "Code/VM_Frame.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Data_Structures.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Iterator.h"
#include "javascript/JS_Main.h"
#include "javascript/JS_Object.h"

GCStats g_GCStats = {};
bool g_GCMultithreaded = false;
GCGeneration g_GCGenerations[kGCGenerationCount] = {};

namespace {

// An object found unreachable, remembered with its place so that a handler freeing it (and the pool
// handing it out again) is noticed before it is touched.
struct Doomed {
    ZKObjectBase* object;
    int32_t place;
};

// Objects whose "dispose" ran in an earlier collection and that were made reachable again: their
// handler does not run a second time.
struct Disposed {
    ZKObjectBase* object;
    int32_t place;
    int32_t stamp;   // the collection in which the handler ran
};
Disposed* g_disposed = nullptr;
int32_t g_disposedCount = 0;
int32_t g_disposedCapacity = 0;

// Still the same live object: registered at its place, and made before the given collection (a
// freed object handed out again by the pool takes a newer creation stamp).
bool StillLive(ZKObjectBase* object, int32_t place, int32_t beforeStamp) {
    return place >= 0 && place < g_ObjectTable.capacity && g_ObjectTable.objects[place] == object &&
           object->createdStamp < beforeStamp;
}

int32_t FindDisposed(ZKObjectBase* object) {
    for (int32_t i = 0; i < g_disposedCount; ++i)
        if (g_disposed[i].object == object) return i;
    return -1;
}

void ForgetDisposed(int32_t i) { g_disposed[i] = g_disposed[--g_disposedCount]; }

void RememberDisposed(ZKObjectBase* object, int32_t stamp) {
    if (g_disposedCount == g_disposedCapacity) {
        int32_t capacity = g_disposedCapacity == 0 ? 16 : g_disposedCapacity * 2;
        g_disposed = static_cast<Disposed*>(MM_Realloc(g_disposed, sizeof(Disposed) * static_cast<size_t>(capacity)));
        g_disposedCapacity = capacity;
    }
    g_disposed[g_disposedCount++] = {object, object->tableIndex, stamp};
}

// Drops records of objects that are gone (freed elsewhere, or their memory reused).
void PruneDisposed() {
    for (int32_t i = 0; i < g_disposedCount;) {
        const Disposed& d = g_disposed[i];
        if (StillLive(d.object, d.place, d.stamp)) ++i;
        else ForgetDisposed(i);
    }
}

struct BitSet {
    uint32_t* bits;
    int32_t count;   // bits in use: the table's capacity
};

BitSet NewBitSet() {
    int32_t count = g_ObjectTable.capacity;
    size_t words = (static_cast<size_t>(count) + 31) / 32;
    auto* bits = static_cast<uint32_t*>(MemoryManager::Alloc(words * 4 + 4, __FILE__, __LINE__, true));
    return {bits, count};
}

bool IsMarked(const BitSet& set, int32_t place) {
    return place >= 0 && place < set.count && (set.bits[place >> 5] >> (place & 31) & 1u) != 0;
}

void MarkInstance(CInstance* instance, const BitSet& set) {
    if (instance) reinterpret_cast<ZKObjectBase*>(instance)->Mark(set.bits, set.count);
}

void MarkStackValue(const RValue* value, void* set) {
    RValue_MarkObject(value, static_cast<const BitSet*>(set)->bits, static_cast<const BitSet*>(set)->count);
}

// The locals, arguments, self, other and stacked values of every script level still running, in
// every nested run: a collection can come while a script waits on a call it made (a method's self, a
// value pushed for a later call or an operator), and what only they hold must still be there when
// the call returns. The newest level's are the frame's own; each call record keeps its caller's.
void MarkRunningScripts(const BitSet& set) {
    for (const VMFrame* f = g_VMFrame; f; f = f->older) {
        if (f->locals) f->locals->Mark(set.bits, set.count);
        for (int i = 0; i < f->argc; ++i) RValue_MarkObject(&f->args[i], set.bits, set.count);
        MarkInstance(f->self, set);
        MarkInstance(f->other, set);
        for (auto* r = reinterpret_cast<const VMCallRecord*>(f->stackBase); r;
             r = reinterpret_cast<const VMCallRecord*>(VM_CallerBase(r))) {
            if (r->callerLocals) r->callerLocals->Mark(set.bits, set.count);
            const RValue* args = r->callerArgc > 0 ? VM_CallerArgs(r) : nullptr;
            for (int i = 0; i < r->callerArgc; ++i) RValue_MarkObject(&args[i], set.bits, set.count);
            MarkInstance(r->self, set);
            MarkInstance(r->other, set);
        }
        VM_ForEachStackValue(f, MarkStackValue, const_cast<BitSet*>(&set));
    }
}

// What native code holds while script it called runs: the objects on the owner stack (a built-in's
// new result, the element store it sorts) and the values of every held-values record (each running
// built-in's self, arguments and result, and blocks built-ins gather).
void MarkNativeHolds(const BitSet& set) {
    for (int i = 0; i < OwnerStack_Depth(); ++i)
        if (ZKObjectBase* owner = OwnerStack_At(i)) owner->Mark(set.bits, set.count);
    for (const HeldValues* h = g_HeldValues; h; h = h->older) {
        if (h->self) h->self->Mark(set.bits, set.count);
        for (int i = 0; i < h->count; ++i) RValue_MarkObject(&h->values[i], set.bits, set.count);
        if (h->result) RValue_MarkObject(h->result, set.bits, set.count);
    }
}

void MarkRoots(const BitSet& set) {
    if (g_pGlobal) g_pGlobal->Mark(set.bits, set.count);
    // What the runtime keeps and hands out (the prototypes of new values, the object behind the
    // global scope) whatever scripts store into the globals that name them.
    JS_MarkKeptObjects(set.bits, set.count);
    // Every live instance is a root: the current room's active and deactivated ones, the layer-script
    // and camera-script instances, the instances kept by stored persistent rooms and the carried
    // persistent ones alike, whether or not a room is current. Instances are never freed here, so
    // what they hold must stay.
    for (int32_t place = 0; place < g_ObjectTable.capacity; ++place) {
        ZKObjectBase* object = g_ObjectTable.objects[place];
        if (object && object->objectKind == OBJECT_KIND_INSTANCE) object->Mark(set.bits, set.count);
    }
    // Data structures hold script objects whether or not a room is current.
    DS_MarkAll(set.bits, set.count);
    // So does a for-in loop still walking its object, and a script still running.
    JS_MarkLiveIterators(set.bits, set.count);
    MarkRunningScripts(set);
    MarkNativeHolds(set);
    // The value thrown while its handler is armed or a finally block runs (a catch block keeps its
    // own copy on the stack, which the running levels' walk visits).
    JS_MarkPendingException(set.bits, set.count);
}

// A new mark of everything reachable, in a new collection stamp.
BitSet MarkAll() {
    ++g_CollectionStamp;
    BitSet set = NewBitSet();
    int32_t before = g_MarkedObjectCount;
    int64_t walkedBefore = g_WalkedArrayValueCount;
    MarkRoots(set);
    g_GCStats.marked = g_MarkedObjectCount - before;
    g_GCStats.arrayValues = g_WalkedArrayValueCount - walkedBefore;
    return set;
}

// The plain objects whose "dispose" the object base would call when freeing them.
bool HasDisposeStep(const ZKObjectBase* object) {
    return object->objectKind == OBJECT_KIND_SCRIPT && !object->slots;
}

bool RunDispose(ZKObjectBase* object) {
    RValue dispose = RValue_MakeUnset();
    JS_FindProperty(object, &dispose, "dispose");
    if (!JS_IsCallable(&dispose)) return false;
    RValue result = RValue_MakeUndefined();
    JS_CallValue(object, &result, &dispose, 0, nullptr);
    RValue_Free(&result);
    return true;
}

void FreeWithoutDispose(ZKObjectBase* object) {
    bool enabled = g_DisposeCallsEnabled;
    g_DisposeCallsEnabled = false;
    ZKObjectBase::Free(object);
    g_DisposeCallsEnabled = enabled;
}

}  // namespace

bool GC_Collect() {
    if (!g_ScriptObjectsInUse) return false;
    g_GCStats = {};
    PruneDisposed();

    // 1. Mark, and fix the unreachable set before any script code runs.
    BitSet set = MarkAll();
    const int32_t markStamp = g_CollectionStamp;
    const int32_t words = (set.count + 31) / 32;
    if (set.count & 31) set.bits[words - 1] |= ~0u << (set.count & 31);
    Doomed* doomed = nullptr;
    int32_t doomedCount = 0;
    int32_t doomedCapacity = 0;
    for (int32_t w = 0; w < words; ++w) {
        if (set.bits[w] == ~0u) continue;
        for (int32_t b = 0; b < 32; ++b) {
            int32_t place = w * 32 + b;
            if (set.bits[w] >> b & 1u) continue;
            ZKObjectBase* object = g_ObjectTable.objects[place];
            if (!object || object->objectKind == OBJECT_KIND_INSTANCE) continue;
            if (doomedCount == doomedCapacity) {
                doomedCapacity = doomedCapacity == 0 ? 64 : doomedCapacity * 2;
                doomed = static_cast<Doomed*>(MM_Realloc(doomed, sizeof(Doomed) * static_cast<size_t>(doomedCapacity)));
            }
            doomed[doomedCount++] = {object, place};
        }
    }
    MM_Free(set.bits);

    // 2. Run the handlers. They may create objects, store unreachable ones somewhere reachable, or
    // free objects themselves; every later step checks that an object is still the one found.
    bool handlersRan = false;
    if (g_DisposeCallsEnabled) {
        for (int32_t i = 0; i < doomedCount; ++i) {
            ZKObjectBase* object = doomed[i].object;
            if (!StillLive(object, doomed[i].place, markStamp) || !HasDisposeStep(object)) continue;
            if (FindDisposed(object) >= 0) continue;
            if (RunDispose(object)) {
                ++g_GCStats.disposed;
                handlersRan = true;
                RememberDisposed(object, markStamp);
            }
        }
    }

    // 3. After handlers ran, what they made reachable is marked again and survives.
    BitSet again = {nullptr, 0};
    if (handlersRan) again = MarkAll();
    for (int32_t i = 0; i < doomedCount; ++i) {
        ZKObjectBase* object = doomed[i].object;
        if (!StillLive(object, doomed[i].place, markStamp)) continue;
        if (handlersRan && IsMarked(again, doomed[i].place)) continue;
        int32_t d = FindDisposed(object);
        if (d >= 0) ForgetDisposed(d);
        FreeWithoutDispose(object);
        ++g_GCStats.freed;
    }
    MM_Free(again.bits);
    MM_Free(doomed);
    return false;
}

void GC_Shutdown() {
    if (!g_ScriptObjectsInUse) return;
    JS_ReleaseLiveIterators();
    g_DisposeCallsEnabled = false;
    // Freeing an object can release the last hold on others; pass until nothing is left to free.
    bool freedAny = true;
    while (freedAny && g_ObjectTable.count > 0) {
        freedAny = false;
        for (int32_t place = 0; place < g_ObjectTable.capacity; ++place) {
            ZKObjectBase* object = g_ObjectTable.objects[place];
            if (!object || object->objectKind == OBJECT_KIND_INSTANCE) continue;
            if (object == g_pGlobal) g_pGlobal = nullptr;
            ZKObjectBase::Free(object);
            freedAny = true;
        }
    }
    g_pGlobal = nullptr;
    JS_ForgetPrototypes();
    g_disposedCount = 0;
    g_DisposeCallsEnabled = true;
}

ZKObjectBase* RValue_NewObject(RValue* value) {
    ZKObjectBase* object = ZKObjectBase_New(VariableNames_InstanceCount(), VALUE_UNSET, false);
    value->pObj = object;
    value->flags = 0;
    value->kind = VALUE_OBJECT;
    return object;
}

CScriptRef* RValue_NewScriptRef(RValue* value) {
    auto* ref = new CScriptRef(VariableNames_InstanceCount(), VALUE_UNSET);
    value->pObj = ref;
    value->flags = 0;
    value->kind = VALUE_OBJECT;
    return ref;
}

// --- generation records ---------------------------------------------------------------------------

namespace {
void ResetGeneration(GCGeneration& g) {
    delete g.objects;
    g.objects = new CHashMap<int32_t, ZKObjectBase*>(16);
    g.objectCount = 0;
    g.collectionCount = 0;
    g.bound = INT_MAX;
    g.firstIndex = -1;
    g.lastIndex = -1;
    g.sizeLimit = 4096.0f;
}
}  // namespace

void GC_NumberGenerations() {
    for (int i = 0; i < kGCGenerationCount; ++i) g_GCGenerations[i].number = i;
}

void ObjectPool_ResetAll() {
    if (!g_ScriptObjectsInUse) return;
    for (GCGeneration& g : g_GCGenerations) ResetGeneration(g);
}

void GC_Init() {
    GC_Release();
    for (GCGeneration& g : g_GCGenerations) {
        g.number = 0;
        ResetGeneration(g);
    }
    g_GCStats = {};
}

void GC_Release() {
    for (GCGeneration& g : g_GCGenerations) {
        delete g.objects;
        g = GCGeneration{};
    }
    MM_Free(g_disposed);
    g_disposed = nullptr;
    g_disposedCount = g_disposedCapacity = 0;
}
