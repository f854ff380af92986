/*
 * Implements the core of tagged values: releasing what a value references, copying and assigning
 * with reference counts and array ownership, converting any kind to a real, int32, int64, pointer
 * or bool, and rendering display text. Copies share string and array records by counting
 * references under RefCount_Lock. An array also records one owning value, which RValue_Copy hands
 * to the first holder and RValue_MoveFromTemp moves off a temporary. The converters read an array
 * through its element [0,0] and answer unset or unsupported kinds with a ZKError and zero. Display
 * text keeps file-wide state (a call counter, a threshold and a chain of records being expanded),
 * which Values_Init resets.
 */
#include "Code/Code_RValue.h"

#include <cstdio>
#include <cstring>

#include "Code/Code_Array.h"
#include "Code/Code_Number.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_StackPool.h"
#include "Code/Code_Support.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "javascript/JS_Object.h"

namespace {

// Display text cycle guard: every entry raises the call counter; records met at or above the
// threshold are not expanded again. The records being expanded by enclosing calls are chained here.
struct ExpandNode {
    const void* record;
    // Nodes live in the stack frames of RValue_AppendText and are unlinked before those frames
    // return.
    ExpandNode* prev;
};
// Raised on every RValue_AppendText call, nested ones included; a record's visitMark takes the
// number of the call that expanded it.
uint32_t g_displayCalls = 0;
// Set to the number of each outermost call. A record marked at or after it was already shown in
// this display and is skipped, while older marks are lower and let it show again.
uint32_t g_displayThreshold = 0;
int g_displayDepth = 0;
ExpandNode* g_expanding = nullptr;

// This walk, not the threshold, is what stops a record that contains itself.
bool IsBeingExpanded(const void* record) {
    for (ExpandNode* n = g_expanding; n; n = n->prev)
        if (n->record == record) return true;
    return false;
}

// An array value converts through element [0,0]; a chain that comes back to itself is a type error.
RValue* ConvertedElement(RValue* v, const char* tag) {
    // When no element comes back, the array kind is reported, and callers fall back to zero or
    // false.
    RValue* e = RValue_ArrayFirstScalar(v);
    if (!e) ZKError("%s argument incorrect type %d", tag, static_cast<int>(VALUE_ARRAY));
    return e;
}

void ReportUnset(const char* tag) { ZKError("%s argument is unset", tag); }
void ReportType(const char* tag, uint32_t kind) {
    ZKError("%s argument incorrect type %d", tag, static_cast<int>(kind));
}

}  // namespace

// Releases only what the payload references; kind and flags stay, so callers retag the value
// afterwards.
void RValue_Free(RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_STRING:
        v->pRefString = RefString_SafeRelease(v->pRefString);
        break;
    case VALUE_ARRAY:
        RefDynamicArray_Release(v);
        break;
    case VALUE_PTR:
        // A pointer without the owned bit is borrowed and left alone.
        if ((v->flags & VALUE_FLAG_OWNED_PTR) && v->ptr) {
            delete static_cast<COwnedObject*>(v->ptr);
            v->ptr = nullptr;
        }
        break;
    default:
        break;
    }
}

void RValue_Copy(RValue* dest, const RValue* src) {
    // Kind and flags go first, so the cases below adjust only the payload and the owned bit.
    dest->kind = src->kind;
    dest->flags = src->flags;
    switch (src->kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_INT64:
    case VALUE_BOOL:
        dest->v64 = src->v64;
        break;
    case VALUE_STRING:
        dest->pRefString = src->pRefString;
        // The record is shared, not duplicated; its count rises under the same lock that arrays
        // use.
        if (RefString* s = src->pRefString) {
            RefCount_Lock();
            ++s->m_refCount;
            RefCount_Unlock();
        }
        break;
    case VALUE_ARRAY:
        dest->pRefArray = src->pRefArray;
        if (RefDynamicArray* a = src->pRefArray) {
            RefCount_Lock();
            ++a->refcount;
            RefCount_Unlock();
            // The first value to hold an ownerless array becomes its owner; later copies only add
            // a reference.
            if (!a->pOwner) a->pOwner = dest;
        }
        break;
    case VALUE_INT32:
        dest->v32 = src->v32;   // the other four payload bytes keep what they held
        break;
    case VALUE_PTR:
        dest->ptr = src->ptr;
        // Only one value may own the pointed object: a copy that kept the owned bit would delete it
        // a second time when both are freed, so the copy borrows it.
        dest->flags &= ~VALUE_FLAG_OWNED_PTR;
        break;
    case VALUE_ITERATOR:
        // Copied with no count or ownership.
        dest->ptr = src->ptr;
        break;
    case VALUE_OBJECT:
        dest->pObj = src->pObj;
        // Storing the object reference is reported to GC_WriteBarrier, along with the top of the
        // owner stack.
        if (src->pObj) GC_WriteBarrier(OwnerStack_Top(), src->pObj);
        break;
    case VALUE_UNDEFINED:
        // Undefined values compare by their payload: every copy holds zero there.
        dest->v64 = 0;
        break;
    default:
        break;
    }
}

void RValue_Assign(RValue* dest, const RValue* src) {
    // Without this check, the release below could delete an owned pointer while the borrowed copy
    // still pointed at it.
    if (dest == src) return;
    // Copy first: the source may live inside what the target is about to release (an element of the
    // target's own array), and an array both hold must survive the release.
    RValue tmp;
    RValue_Copy(&tmp, src);
    if (RValue_NeedsFree(dest)) RValue_Free(dest);
    RValue_MoveFromTemp(dest, &tmp);
}

void RValue_MoveFromTemp(RValue* dest, RValue* tmp) {
    if (RValue_Kind(tmp) == VALUE_INT32) {
        // The temporary's upper four bytes were never written.
        int32_t n = tmp->v32;
        // Taking the destination's old upper bytes leaves them unchanged, as RValue_Copy does for
        // int32, and keeps the struct copy below from reading unwritten bytes.
        tmp->v64 = dest->v64;
        tmp->v32 = n;
    }
    *dest = *tmp;
    if (RValue_Kind(dest) == VALUE_ARRAY && dest->pRefArray) {
        RefDynamicArray* a = dest->pRefArray;
        // If the array's owner is the temporary or nobody, the destination takes it over, so no
        // array points at a dead local; any other owner is kept.
        if (a->pOwner == tmp || !a->pOwner) a->pOwner = dest;
    }
}

double RValue_GetReal(RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->val;
    case VALUE_STRING:
        // A string is parsed, and a missing text counts as 0. Pointers, objects and other unlisted
        // kinds are type errors.
        return (v->pRefString && v->pRefString->m_Thing) ? Number_ParseReal(v->pRefString->m_Thing) : 0.0;
    case VALUE_ARRAY:
        if (RValue* e = ConvertedElement(v, "REAL")) return RValue_GetReal(e);
        return 0.0;
    case VALUE_UNDEFINED:
        return 0.0;
    case VALUE_INT32:
        return v->v32;
    case VALUE_INT64:
        return static_cast<double>(v->v64);
    case VALUE_UNSET:
        ReportUnset("REAL");
        return 0.0;
    default:
        ReportType("REAL", RValue_Kind(v));
        return 0.0;
    }
}

int32_t RValue_GetInt32(RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Number_TruncInt32(v->val);
    case VALUE_STRING:
        return (v->pRefString && v->pRefString->m_Thing) ? Number_ParseInt32(v->pRefString->m_Thing, 10) : 0;
    case VALUE_ARRAY:
        if (RValue* e = ConvertedElement(v, "I32")) return RValue_GetInt32(e);
        return 0;
    case VALUE_PTR:
        return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v->ptr)));
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_INT32:
        return v->v32;
    case VALUE_INT64:
        // Only the low 32 bits survive: 4294967301 (2^32 + 5) gives 5.
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->v64)));
    case VALUE_UNSET:
        ReportUnset("I32");
        return 0;
    default:
        ReportType("I32", RValue_Kind(v));
        return 0;
    }
}

int64_t RValue_GetInt64(RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Number_TruncInt64(v->val);
    case VALUE_STRING:
        return (v->pRefString && v->pRefString->m_Thing) ? Number_ParseInt64(v->pRefString->m_Thing, 10) : 0;
    case VALUE_ARRAY:
        if (RValue* e = ConvertedElement(v, "I64")) return RValue_GetInt64(e);
        return 0;
    case VALUE_PTR:
        return static_cast<int64_t>(reinterpret_cast<intptr_t>(v->ptr));
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_INT32:
        return v->v32;
    case VALUE_INT64:
        return v->v64;
    case VALUE_UNSET:
        ReportUnset("I64");
        return 0;
    default:
        ReportType("I64", RValue_Kind(v));
        return 0;
    }
}

intptr_t RValue_GetPtr(RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return static_cast<intptr_t>(Number_TruncInt64(v->val));
    case VALUE_STRING:
        return (v->pRefString && v->pRefString->m_Thing)
                   ? static_cast<intptr_t>(Number_ParseInt64(v->pRefString->m_Thing, 16)) : 0;
    case VALUE_ARRAY:
        if (RValue* e = ConvertedElement(v, "PTR")) return RValue_GetPtr(e);
        return 0;
    case VALUE_PTR:
        return reinterpret_cast<intptr_t>(v->ptr);
    case VALUE_OBJECT:
        return reinterpret_cast<intptr_t>(v->pObj);
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_INT32:
        // Zero-extended through uint32_t, so an int32 -1 gives 0xFFFFFFFF, not -1.
        return static_cast<intptr_t>(static_cast<uint32_t>(v->v32));
    case VALUE_INT64:
        return static_cast<intptr_t>(v->v64);   // pointers are 64 bits wide here
    case VALUE_UNSET:
        ReportUnset("PTR");
        return 0;
    default:
        ReportType("PTR", RValue_Kind(v));
        return 0;
    }
}

bool RValue_GetBool(RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // True only above 0.5: 0.5 is false and 0.51 is true. Strings are parsed and tested the
        // same way, and negative integers below are false.
        return v->val > 0.5;
    case VALUE_STRING:
        return (v->pRefString && v->pRefString->m_Thing) ? Number_ParseReal(v->pRefString->m_Thing) > 0.5 : false;
    case VALUE_ARRAY:
        if (RValue* e = ConvertedElement(v, "bool")) return RValue_GetBool(e);
        return false;
    case VALUE_PTR:
        // True when the address, read as a signed integer, is at least 1.
        return reinterpret_cast<intptr_t>(v->ptr) >= 1;
    case VALUE_UNDEFINED:
        return false;
    case VALUE_INT32:
        return v->v32 > 0;
    case VALUE_INT64:
        return v->v64 > 0;
    case VALUE_UNSET:
        ReportUnset("bool");
        return false;
    default:
        ReportType("bool", RValue_Kind(v));
        return false;
    }
}

const char* RValue_GetCString(const RValue* v) {
    // Null for every kind except a string with a record; RValue_AppendText treats null as nothing
    // to append.
    if (RValue_Kind(v) != VALUE_STRING || !v->pRefString) return nullptr;
    return v->pRefString->m_Thing;
}

const char* RValue_KindName(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL: return "number";
    case VALUE_STRING: return "string";
    case VALUE_ARRAY: return "array";
    case VALUE_PTR: return "ptr";
    case VALUE_VEC3: return "vec3";
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_OBJECT: return JS_IsFunction(v->pObj) ? "method" : "object";
    case VALUE_INT32: return "int32";
    case VALUE_VEC4: return "vec4";
    case VALUE_VEC44: return "vec44";
    case VALUE_INT64: return "int64";
    case VALUE_ACCESSOR: return "accessor";
    case VALUE_NULL: return "null";
    case VALUE_BOOL: return "bool";
    case VALUE_ITERATOR: return "iterator";
    default: return "unknown";
    }
}

// pos, start and capacity change through their references, so the caller's buffer may move, and
// pos ends on the copied terminator for the next append to overwrite. Growth doubles the capacity
// or takes the exact need: 250 used plus 10 bytes in 256 grows to 512, and a null start with
// capacity 0 gets exactly len + 1.
void TextBuffer_Append(char*& pos, char*& start, size_t& capacity, const char* text) {
    size_t used = start ? static_cast<size_t>(pos - start) : 0;
    size_t len = std::strlen(text);
    if (used + len + 1 > capacity || !start) {
        size_t grown = capacity * 2;
        if (grown < used + len + 1) grown = used + len + 1;
        start = static_cast<char*>(MM_Realloc(start, grown));
        capacity = grown;
        pos = start + used;
    }
    std::memcpy(pos, text, len + 1);
    pos += len;
}

void RValue_AppendText(char*& pos, char*& start, size_t& capacity, const RValue* v) {
    uint32_t call = ++g_displayCalls;
    // Marks from earlier displays fall below the new threshold, so those records print again.
    if (g_displayDepth == 0) g_displayThreshold = call;
    ++g_displayDepth;

    switch (RValue_Kind(v)) {
    case VALUE_REAL: {
        double d = v->val;
        char buf[512];
        // Only NaN is unequal to itself.
        if (d != d) {
            TextBuffer_Append(pos, start, capacity, "NaN");
            break;
        }
        int64_t whole = Number_TruncInt64(d);
        // A whole value prints as an integer, so 3.0 prints as "3"; other values go through
        // Number_FormatFixed2.
        if (static_cast<double>(whole) == d) Number_FormatInt64(buf, sizeof buf, whole);
        else Number_FormatFixed2(buf, sizeof buf, d);
        TextBuffer_Append(pos, start, capacity, buf);
        break;
    }
    case VALUE_STRING:
        if (v->pRefString && v->pRefString->m_Thing) TextBuffer_Append(pos, start, capacity, v->pRefString->m_Thing);
        break;
    case VALUE_ARRAY: {
        // One row holding 1 and 2 prints "{ { 1,2 },  }"; a null, empty, already shown or
        // enclosing array prints "{  }".
        TextBuffer_Append(pos, start, capacity, "{ ");
        RefDynamicArray* a = v->pRefArray;
        if (a && a->rowCount > 0 && a->visitMark < g_displayThreshold && !IsBeingExpanded(a)) {
            // Marking before the elements makes any later appearance in this display print as
            // empty braces, until a sibling step moves the threshold past the mark.
            a->visitMark = call;
            ExpandNode node{a, g_expanding};
            // The node lives in this frame and is unlinked at the end of this block.
            g_expanding = &node;
            for (int32_t r = 0; r < a->rowCount; ++r) {
                TextBuffer_Append(pos, start, capacity, "{ ");
                const ArrayRow& row = a->pArray[r];
                for (int32_t i = 0; i < row.length; ++i) {
                    if (i > 0) {
                        TextBuffer_Append(pos, start, capacity, ",");
                        // From the next entry on, a record the previous element expanded prints in
                        // full again here. The threshold goes one past the call counter, not to it:
                        // a record whose display made no calls of its own (an array of empty rows)
                        // keeps a mark equal to the counter and would otherwise be cut short as a
                        // repeated sibling. Cycles are still stopped by the chain of records being
                        // expanded.
                        g_displayThreshold = g_displayCalls + 1;
                    }
                    RValue_AppendText(pos, start, capacity, &row.pArray[i]);
                }
                TextBuffer_Append(pos, start, capacity, " }, ");
            }
            g_expanding = node.prev;
        }
        TextBuffer_Append(pos, start, capacity, " }");
        break;
    }
    case VALUE_PTR: {
        char buf[256];
        std::snprintf(buf, sizeof buf, "%p", v->ptr);
        TextBuffer_Append(pos, start, capacity, buf);
        break;
    }
    case VALUE_UNDEFINED:
        TextBuffer_Append(pos, start, capacity, "undefined");
        break;
    case VALUE_OBJECT: {
        ZKObjectBase* o = v->pObj;
        if (!o) {
            TextBuffer_Append(pos, start, capacity, "null");
            break;
        }
        // An object shows what its callable "toString" returns, guarded like an array record.
        if (o->visitMark >= g_displayThreshold || IsBeingExpanded(o)) break;
        o->visitMark = call;
        ExpandNode node{o, g_expanding};
        g_expanding = &node;
        RValue toString;
        JS_FindProperty(o, &toString, "toString");   // a view: no reference is taken
        if (JS_IsCallable(&toString)) {
            RValue result = RValue_MakeUndefined();
            // Only a string result is appended; the result is freed whatever its kind.
            JS_CallValue(o, &result, &toString, 0, nullptr);
            if (const char* text = RValue_GetCString(&result)) TextBuffer_Append(pos, start, capacity, text);
            RValue_Free(&result);
        }
        g_expanding = node.prev;
        break;
    }
    case VALUE_INT32: {
        char buf[256];
        Number_FormatInt64(buf, sizeof buf, v->v32);
        TextBuffer_Append(pos, start, capacity, buf);
        break;
    }
    case VALUE_INT64: {
        char buf[256];
        Number_FormatInt64(buf, sizeof buf, v->v64);
        TextBuffer_Append(pos, start, capacity, buf);
        break;
    }
    case VALUE_BOOL:
        // Any nonzero payload prints 1, 0.3 included.
        TextBuffer_Append(pos, start, capacity, v->val == 0.0 ? "0" : "1");
        break;
    case VALUE_UNSET:
        // Unset reports an error and appends nothing; unlisted kinds such as vectors append
        // nothing silently.
        ZKError("STRING argument is unset");
        break;
    default:
        break;
    }
    // Every case leaves the switch by break, so the depth always drops back here.
    --g_displayDepth;
}

void Values_Init() {
    // Resets the display guard, so the next display starts at depth zero with an empty chain, and
    // clears the array index error before Support_Init.
    g_displayCalls = g_displayThreshold = 0;
    g_displayDepth = 0;
    g_expanding = nullptr;
    g_ArrayIndexError = ArrayIndexError{};
    Support_Init();
}

void Values_Release() {
    VMStackPool_Release();
    Support_Release();
}
