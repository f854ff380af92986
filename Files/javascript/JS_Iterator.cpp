/*
 * Enumerates script-object properties for for-in loops and other walkers. Each iterator is a small
 * state machine (0 slot map, 1 element store, 2 done): NextRaw takes one raw step and Next filters
 * the steps by name, attribute mask and shadowing. A prototype walk nests one child iterator per
 * prototype, each carrying the object the walk began on. For-in iterators live on the heap, on a
 * doubly linked live list that the collector marks and that delete calls or
 * JS_ReleaseLiveIterators empty.
 */
#include "javascript/JS_Iterator.h"

#include <cstdio>
#include <cstring>

#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Code/Code_VariableNames.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Object.h"

namespace {


// The same property: kind, first payload word and attributes agree.
bool SameFind(const RValue* a, const RValue* b) {
    // Two lookups agree when kind, the 64-bit payload and the attribute bits all match; any
    // difference means a nearer object shadows the name.
    return RValue_Kind(a) == RValue_Kind(b) && a->v64 == b->v64 && (a->flags & JS_ATTR_ALL) == (b->flags & JS_ATTR_ALL);
}

// Every iterator a for-in loop made and has not deleted.
JSPropertyIterator* g_liveIterators = nullptr;

void LinkLive(JSPropertyIterator* it) {
    it->nextLive = g_liveIterators;
    if (g_liveIterators) g_liveIterators->previousLive = it;
    g_liveIterators = it;
}

void UnlinkLive(JSPropertyIterator* it) {
    if (it->previousLive) it->previousLive->nextLive = it->nextLive;
    else if (g_liveIterators == it) g_liveIterators = it->nextLive;
    if (it->nextLive) it->nextLive->previousLive = it->previousLive;
    it->previousLive = it->nextLive = nullptr;
}

void DeleteLive(JSPropertyIterator* it) {
    UnlinkLive(it);
    JS_PropertyIterator_Release(it);
    delete it;
}

JSPropertyIterator* IteratorOf(const RValue* value) {
    if (RValue_Kind(value) != VALUE_ITERATOR) {
        // A value of another kind reports the error and gives null, which both callers turn into
        // an undefined result.
        ZKError("For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
        return nullptr;
    }
    return static_cast<JSPropertyIterator*>(value->ptr);
}

}  // namespace

// The third character is read only after two '[' match, so a short name is not read past its end;
// "[[" alone is not internal.
bool JS_IsInternalName(const char* name) { return name[0] == '[' && name[1] == '[' && name[2] != '\0'; }

const char* JS_SlotName(ZKObjectBase* object, int32_t id) {
    if (id < 0) return nullptr;   // an object's own parts (JS_SLOT_LINK, JS_SLOT_ELEMENTS) have no name
    // Slot ids are offset by kVariableIdBase into the variable-name tables: the global object
    // reads global-scope names while g_ScriptObjectsInUse is false; every other case reads
    // instance-scope names, where "<unknown variable>" counts as no name.
    if (object == g_pGlobal && !g_ScriptObjectsInUse)
        return VariableName_FromId(nullptr, kScopeGlobal, id + kVariableIdBase);
    const char* name = VariableName_FromId(nullptr, kScopeSelf, id + kVariableIdBase);
    return name && std::strcmp(name, "<unknown variable>") != 0 ? name : nullptr;
}

void JS_PropertyIterator_Init(JSPropertyIterator* it, ZKObjectBase* object, uint32_t mask) {
    *it = JSPropertyIterator{};
    it->object = object;
    it->mask = mask;
    it->state = object && object->slotCount > 0 && object->slotMap ? 0 : 2;
}

void JS_ForInIterator_Init(JSPropertyIterator* it, ZKObjectBase* object) {
    JS_PropertyIterator_Init(it, object, JS_ATTR_ENUMERABLE);
    it->walkPrototypes = true;
}

void JS_PropertyIterator_Release(JSPropertyIterator* it) {
    if (it->prototypeIterator) {
        JS_PropertyIterator_Release(it->prototypeIterator);
        delete it->prototypeIterator;
        it->prototypeIterator = nullptr;
    }
}

bool JS_PropertyIterator_NextRaw(JSPropertyIterator* it, const char** name, RValue* value) {
    *name = nullptr;
    *value = RValue_MakeUnset();
    if (it->state == 0) {
        int32_t id = 0;
        // The map's Next advances position and returns the cell, or null at the end; the value is
        // copied out shallowly.
        if (RValue** cell = it->object->slotMap->Next(&it->position, &id)) {
            *name = JS_SlotName(it->object, id);
            *value = **cell;
            return true;
        }
        // Only arrays and argument lists keep elements.
        it->state = JS_HasElementStore(it->object) ? 1 : 2;
        it->position = 0;
        // This switching step returns true with a null name, which Next skips; only a call made in
        // state 2 returns false.
        if (it->state == 2) return true;
    }
    if (it->state == 1) {
        ZKObjectBase* elements = JS_ElementsOf(it->object);
        if (!elements || elements->FixedSlotCount() <= 0 || it->position >= elements->FixedSlotCount()) {
            it->state = 2;
            return true;
        }
        // The index text lives in the 12-byte buffer, enough for any signed 32-bit index, and the
        // next element overwrites it.
        std::snprintf(it->elementName, sizeof it->elementName, "%d", it->position);
        *name = it->elementName;
        *value = elements->slots[it->position++];
        return true;
    }
    return false;
}

bool JS_PropertyIterator_Next(JSPropertyIterator* it, const char** name) {
    while (it->state != 2) {
        const char* n;
        RValue v;
        JS_PropertyIterator_NextRaw(it, &n, &v);
        if (!n || RValue_Kind(&v) == VALUE_UNSET) continue;
        if (!it->includeInternal && JS_IsInternalName(n)) continue;
        // With the enumerable bit in the mask, a value must share a mask bit; a mask of 0 lets
        // every attribute through.
        if ((it->mask & JS_ATTR_ENUMERABLE) && !(v.flags & it->mask)) continue;
        if (it->root) {
            // Produced only when no nearer object shadows it.
            RValue fromRoot, fromHere;
            // If the root owns "x" as 1 and this prototype has "x" as 2, the two lookups differ
            // and the prototype's "x" is skipped.
            JS_FindProperty(it->root, &fromRoot, n);
            JS_FindProperty(it->object, &fromHere, n);
            if (!SameFind(&fromRoot, &fromHere)) continue;
        }
        *name = n;
        return true;
    }
    // Own properties are done; an iterator that does not walk prototypes ends here.
    if (!it->walkPrototypes || !it->object) return false;
    for (;;) {
        if (!it->prototypeIterator) {
            // The child is made once for the next prototype and walks on itself, so the chain
            // becomes nested iterators sharing the first object as root, the mask and the internal
            // flag.
            ZKObjectBase* next = it->object->prototype;
            if (!next) return false;
            it->prototypeIterator = new JSPropertyIterator;
            JS_PropertyIterator_Init(it->prototypeIterator, next, it->mask);
            it->prototypeIterator->walkPrototypes = true;
            it->prototypeIterator->root = it->root ? it->root : it->object;
            it->prototypeIterator->includeInternal = it->includeInternal;
        }
        if (JS_PropertyIterator_Next(it->prototypeIterator, name)) return true;
        // That prototype and the rest of the chain are done.
        JS_PropertyIterator_Release(it);
        // With the chain released, this flag stops later calls at the check above instead of
        // rebuilding the children.
        it->walkPrototypes = false;
        return false;
    }
}

void JS_MarkLiveIterators(uint32_t* bits, int32_t bitCount) {
    for (JSPropertyIterator* live = g_liveIterators; live; live = live->nextLive) {
        // The root's prototypes are marked with it; a prototype walk's own object is among them.
        for (JSPropertyIterator* it = live; it; it = it->prototypeIterator) {
            // Each nested level marks its own object and the root, which covers every prototype
            // being walked.
            if (it->object) it->object->Mark(bits, bitCount);
            if (it->root) it->root->Mark(bits, bitCount);
        }
    }
}

void JS_ReleaseLiveIterators() {
    while (g_liveIterators) DeleteLive(g_liveIterators);
}

void JS_ForInIterator(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_MakeUndefined();
    if (argc < 1) return;
    uint32_t kind = RValue_Kind(&args[0]);
    // These give undefined and no iterator; the delete call ignores an undefined argument.
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL || kind == VALUE_UNSET) return;
    RValue object = RValue_MakeUnset();
    // A non-null pointer value is taken as an object without conversion; anything else goes
    // through ToObject.
    if (kind == VALUE_PTR && args[0].ptr) object = RValue_MakeObject(args[0].pObj);
    else if (F_JS_ToObject(&object, &args[0]) != 0 || RValue_Kind(&object) != VALUE_OBJECT || !object.pObj) {
        JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    auto* it = new JSPropertyIterator;
    JS_ForInIterator_Init(it, object.pObj);
    // Linked so the collector keeps the object while the loop runs; the result carries the raw
    // iterator pointer as kind VALUE_ITERATOR.
    LinkLive(it);
    result.ptr = it;
    result.flags = 0;
    result.kind = VALUE_ITERATOR;
}

void JS_ForInIteratorGetNext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_MakeUndefined();
    if (argc < 1) return;
    JSPropertyIterator* it = IteratorOf(&args[0]);
    const char* name;
    if (it && JS_PropertyIterator_Next(it, &name)) {
        result = RValue_MakeUnset();
        // The name is copied into a new string, since it points into the iterator's buffer or the
        // name tables.
        RValue_CreateString(&result, name);
    }
}

void JS_ForInIteratorDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue_MakeUndefined();
    if (argc < 1 || RValue_Kind(&args[0]) == VALUE_UNDEFINED) return;
    if (JSPropertyIterator* it = IteratorOf(&args[0])) {
        DeleteLive(it);
        args[0] = RValue_MakeUndefined();
    }
}
