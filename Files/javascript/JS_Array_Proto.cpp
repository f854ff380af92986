/*
 * Implements the Array.prototype methods, which reach elements in one of two ways. The property
 * path (LengthOf, Get, Put, Present, Delete, Move) reads and writes "length" and decimal index
 * names through the object's property operations, so it works on any object; join, toLocaleString,
 * pop, shift, reverse, slice, splice and multi-argument push use it. The element path reads the
 * element object from JS_ElementsOf directly and returns early when there is none; unshift, sort,
 * indexOf, lastIndexOf, the callback walks and reduce use it. A failing callback or conversion
 * leaves an exception pending and ends the method. Results go through SetResult, which releases
 * what result held before, and JS_Array_AddMethods installs the methods on the prototype that
 * JS_Array_Init builds.
 */
#include "javascript/JS_Array_Proto.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_GC.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Platform/MemoryManager.h"
#include "javascript/JS_Array.h"
#include "javascript/JS_Call.h"
#include "javascript/JS_Convert.h"
#include "javascript/JS_Exception.h"
#include "javascript/JS_Object.h"
#include "javascript/JS_Object_Proto.h"
#include "javascript/JS_Sort.h"
#include "javascript/JS_Text.h"

namespace {
constexpr uint32_t kMethodFlags = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;

ZKObjectBase* AsObject(CInstance* i) { return reinterpret_cast<ZKObjectBase*>(i); }

// Unset marks an absent property or a hole; undefined is a present value.
bool IsSet(const RValue* v) { return RValue_Kind(v) != VALUE_UNSET; }

// result may already hold a counted value from an earlier step, so it is released before being
// overwritten.
void SetResult(RValue& result, const RValue& value) {
    RValue_Free(&result);
    result = value;
}

// The decimal name of an index.
struct IndexName {
    // Sixteen bytes hold any 32-bit index, which needs at most ten digits; snprintf truncates
    // anything longer.
    char text[16];
    explicit IndexName(uint64_t k) { std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(k)); }
};

// --- the property path ----------------------------------------------------------------------------

uint32_t LengthOf(ZKObjectBase* o) {
    RValue length;
    // "length" is read through the property path, so this works on any object, not only Arrays.
    // The value is taken as unsigned 32 bits.
    JS_GetProperty(o, &length, "length");
    RValue owned;
    RValue_Copy(&owned, &length);
    uint32_t n = ZKGetUint32(&owned, 0);
    RValue_Free(&owned);
    return n;
}

void PutLength(ZKObjectBase* o, double n) {
    RValue v = RValue_MakeReal(n);
    JS_PutProperty(o, &v, "length", false);
}

bool Present(ZKObjectBase* o, uint64_t k) {
    RValue v;
    // Presence depends on the value being set, not on its kind, so an undefined element counts as
    // present.
    JS_FindProperty(o, &v, IndexName(k).text);
    return IsSet(&v);
}

// A counted copy of element k (unset when absent).
RValue Get(ZKObjectBase* o, uint64_t k) {
    RValue v, copy;
    JS_GetProperty(o, &v, IndexName(k).text);
    RValue_Copy(&copy, &v);
    return copy;
}

void Put(ZKObjectBase* o, uint64_t k, const RValue* value) { JS_PutProperty(o, value, IndexName(k).text, false); }

void Delete(ZKObjectBase* o, uint64_t k) {
    RValue out;
    JS_DeletePropertyDefault(o, &out, IndexName(k).text, true);
}

// Element `from` moves to `to`: put when present, else the target is deleted.
void Move(ZKObjectBase* o, uint64_t from, uint64_t to) {
    // An absent source deletes the target, so holes move along with the elements in shift and
    // splice instead of leaving stale copies behind.
    if (Present(o, from)) {
        RValue v = Get(o, from);
        Put(o, to, &v);
        RValue_Free(&v);
    } else {
        Delete(o, to);
    }
}

// Defines element n of a new Array (attributes 7) through the array's own definition.
void DefineElement(ZKObjectBase* array, uint64_t n, const RValue* value) {
    RValue descriptor = *value;
    descriptor.flags = JS_ATTR_ALL;
    JS_DefineOwnProperty(array, IndexName(n).text, &descriptor, false);
}

// start/end arguments made relative to the length.
int64_t Relative(int32_t value, uint32_t length) {
    // With length 5: -2 gives 3, -9 gives 0, 2 stays 2, and 7 is clamped to 5. The int64 sum keeps
    // length plus a negative value from wrapping.
    if (value < 0) {
        int64_t v = static_cast<int64_t>(length) + value;
        return v > 0 ? v : 0;
    }
    return value < static_cast<int64_t>(length) ? value : length;
}

// --- the element path -----------------------------------------------------------------------------

ZKObjectBase* ElementsOfThis(CInstance* self) { return JS_ElementsOf(AsObject(self)); }

// The callback of the walking methods, or null after the method's TypeError.
CScriptRef* CallbackOf(int argc, RValue* args, const char* method) {
    // A missing or non-callable first argument is a TypeError even when the array is empty.
    if (argc < 1 || !JS_IsCallable(&args[0])) {
        JS_ThrowTypeError("Could not call comparison function from Array.prototype.%s", method);
        return nullptr;
    }
    return static_cast<CScriptRef*>(args[0].pObj);
}

// One callback call: 0 done, 2 an exception is pending (the method ends).
int CallBack(CScriptRef* f, ZKObjectBase* thisObject, RValue* out, RValue* args, int argc, const char* method) {
    // out is released and reset first, so a previous call's answer never carries over into this
    // one.
    RValue_Free(out);
    *out = RValue_MakeUndefined();
    int status = JS_CallFunction(thisObject, out, f, argc, args);
    // Status 1 is turned into this method's TypeError and reported as 2, so callers only need to
    // test for 0.
    if (status == 1) {
        JS_ThrowTypeError("Type error occurred in function called by Array.prototype.%s", method);
        return 2;
    }
    return status;
}

// The walk shared by every, some, forEach, map and filter: visit(k, value, call result) answers
// false to stop. Holes are skipped; the element object is read again at every step, since a
// callback may change it.
template <typename Visit>
void Walk(CInstance* self, int argc, RValue* args, const char* method, Visit visit) {
    ZKObjectBase* elements = ElementsOfThis(self);
    CScriptRef* f = CallbackOf(argc, args, method);
    if (!f || !elements) return;
    // thisArg is used only when it is an object value; anything else, a primitive included, makes
    // the callback's this null.
    ZKObjectBase* thisArg = argc >= 2 && RValue_Kind(&args[1]) == VALUE_OBJECT ? args[1].pObj : nullptr;
    // The length is fixed at the start. Elements a callback appends are not visited, and indices a
    // callback cuts off are skipped by the slotCount test.
    const int32_t length = elements->slotCount;
    for (int32_t k = 0; k < length; ++k) {
        if (k >= elements->slotCount || !IsSet(&elements->slots[k])) continue;
        RValue callArgs[3];
        // The element is passed as a counted copy with its attributes cleared. The visitor
        // therefore receives the value as it was before the call, next to the index and the array.
        RValue_Copy(&callArgs[0], &elements->slots[k]);
        callArgs[0].flags = 0;
        callArgs[1] = RValue_MakeReal(k);
        callArgs[2] = RValue_MakeObject(AsObject(self));
        RValue answer = RValue_MakeUndefined();
        int status = CallBack(f, thisArg, &answer, callArgs, 3, method);
        // The visitor runs only after a normal return. An exception, or a false answer from the
        // visitor, ends the walk after the copies are released.
        bool more = status == 0 && visit(k, callArgs[0], answer);
        RValue_Free(&callArgs[0]);
        RValue_Free(&answer);
        if (!more) return;
    }
}

void Reduce(RValue& result, CInstance* self, int argc, RValue* args, bool fromRight) {
    const char* method = fromRight ? "reduceRight" : "reduce";
    ZKObjectBase* elements = ElementsOfThis(self);
    CScriptRef* f = CallbackOf(argc, args, method);
    if (!f || !elements) return;
    const int32_t length = elements->slotCount;
    RValue accumulator = RValue_MakeUnset();
    int32_t k;
    // With an initial value, every index is visited. Without one, the first index (the last for
    // reduceRight) seeds the accumulator and the walk starts one step in. Example: reduce((a, b)
    // => a + b) over 1, 2, 3 seeds 1, then gives 3 at index 1 and 6 at index 2.
    if (argc >= 2) {
        RValue_Copy(&accumulator, &args[1]);
        k = fromRight ? length - 1 : 0;
    } else {
        // The first element exactly as stored: unset for an empty array or a leading hole.
        int32_t first = fromRight ? length - 1 : 0;
        // For an empty array, first is -1 for reduceRight, or a slot at or past the length. The
        // capacity test keeps the read inside the storage, and with nothing to visit that
        // accumulator becomes the result.
        if (first >= 0 && first < elements->slotCapacity) RValue_Copy(&accumulator, &elements->slots[first]);
        accumulator.flags = 0;
        k = fromRight ? length - 2 : 1;
    }
    for (; fromRight ? k >= 0 : k < length; fromRight ? --k : ++k) {
        if (k >= elements->slotCount || !IsSet(&elements->slots[k])) continue;
        RValue callArgs[4];
        // The accumulator is lent to the call, not copied. The answer's ownership then moves into
        // it, so each step releases exactly the previous accumulator.
        callArgs[0] = accumulator;
        RValue_Copy(&callArgs[1], &elements->slots[k]);
        callArgs[1].flags = 0;
        callArgs[2] = RValue_MakeReal(k);
        callArgs[3] = RValue_MakeObject(AsObject(self));
        RValue answer = RValue_MakeUndefined();
        int status = CallBack(f, nullptr, &answer, callArgs, 4, method);
        RValue_Free(&callArgs[1]);
        // On an exception, the answer and the accumulator are released and result is left as it
        // was.
        if (status != 0) {
            RValue_Free(&answer);
            RValue_Free(&accumulator);
            return;
        }
        RValue_Free(&accumulator);
        accumulator = answer;
    }
    SetResult(result, accumulator);
}

// A new empty Array (capacity 0) into out; its element object.
ZKObjectBase* NewArray(RValue* out) { return JS_ElementsOf(JS_CreateArray(out, 0)); }

void AddMethod(ZKObjectBase* object, const char* name, JSNativeFunctionPtr function, int length) {
    object->AddObjectProperty(name, JS_CreateNativeFunction(function, length, false), kMethodFlags);
}
}  // namespace

// --- texts ----------------------------------------------------------------------------------------

void JS_Array_Join(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = AsObject(self);
    RValue separator = RValue_MakeUnset();
    // Only a missing argument gives ","; any argument, even undefined, is converted with
    // F_JS_ToString.
    if (argc == 0) {
        RValue_CreateString(&separator, ",");
    } else {
        int status = F_JS_ToString(&separator, &args[0]);
        // Status 1 becomes a TypeError. Any other failing status returns at once, leaving result
        // untouched.
        if (status != 0) {
            if (status == 1) JS_ThrowTypeError("Array.join : toString on seperator caused exception");
            return;
        }
    }
    const char* sep = RValue_GetCString(&separator) ? RValue_GetCString(&separator) : "";
    JS_TextBuffer text;
    JS_TextBuffer_Init(&text);
    const uint32_t length = LengthOf(o);
    // The separator before a hole is written but the one after it is not, so a, hole, c joins to
    // "a,c". Undefined and null are present and add empty text with their separator, so a,
    // undefined, c gives "a,,c".
    bool previousAbsent = false;
    bool failed = false;
    for (uint32_t k = 0; k < length && !failed; ++k) {
        // No separator follows an absent element.
        if (k > 0 && !previousAbsent) JS_TextBuffer_Append(&text, sep);
        RValue v;
        JS_GetProperty(o, &v, IndexName(k).text);
        previousAbsent = !IsSet(&v);
        uint32_t kind = RValue_Kind(&v);
        if (previousAbsent || kind == VALUE_UNDEFINED || kind == VALUE_NULL) continue;
        RValue t = RValue_MakeUnset();
        int status = F_JS_ToString(&t, &v);
        if (status == 0) {
            const char* s = RValue_GetCString(&t);
            JS_TextBuffer_Append(&text, s ? s : "");
        } else {
            if (status == 1) JS_ThrowTypeError("Array.join : toString on element caused exception");
            // A conversion failure stops the loop and leaves result as it was.
            failed = true;
        }
        RValue_Free(&t);
    }
    if (!failed) {
        RValue joined = RValue_MakeUnset();
        RValue_CreateString(&joined, text.text ? text.text : "");
        SetResult(result, joined);
    }
    JS_TextBuffer_Free(&text);
    RValue_Free(&separator);
}

void JS_Array_ToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = AsObject(self);
    JS_TextBuffer text;
    JS_TextBuffer_Init(&text);
    const uint32_t length = LengthOf(o);
    // The same separator rule as join applies, with a fixed ",".
    bool previousAbsent = false, failed = false;
    for (uint32_t k = 0; k < length && !failed; ++k) {
        if (k > 0 && !previousAbsent) JS_TextBuffer_Append(&text, ",");
        RValue v;
        JS_GetProperty(o, &v, IndexName(k).text);
        previousAbsent = !IsSet(&v);
        uint32_t kind = RValue_Kind(&v);
        if (previousAbsent || kind == VALUE_UNDEFINED || kind == VALUE_NULL) continue;
        RValue element = RValue_MakeUnset();
        // Each element is wrapped as an object so its toLocaleString can be looked up. A failed
        // wrap is reported as this TypeError whatever the status.
        if (F_JS_ToObject(&element, &v) != 0) {
            JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
            failed = true;
            continue;
        }
        RValue method;
        JS_GetProperty(element.pObj, &method, "toLocaleString");
        // A missing or non-callable toLocaleString adds nothing for that element. Only status 2
        // ends the loop; for any other status, the answer is appended as text through ZKGetString.
        if (RValue_Kind(&method) == VALUE_OBJECT && JS_IsCallable(&method)) {
            RValue answer = RValue_MakeUndefined();
            if (JS_CallFunction(element.pObj, &answer, static_cast<CScriptRef*>(method.pObj), 0, nullptr) == 2) {
                failed = true;
            } else {
                ZKStringArg s = ZKGetString(&answer, 0);
                JS_TextBuffer_Append(&text, s.c_str() ? s.c_str() : "");
            }
            RValue_Free(&answer);
        }
    }
    if (!failed) {
        RValue joined = RValue_MakeUnset();
        RValue_CreateString(&joined, text.text ? text.text : "");
        SetResult(result, joined);
    }
    JS_TextBuffer_Free(&text);
}

void JS_Array_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ZKObjectBase* o = AsObject(self);
    RValue join;
    JS_GetProperty(o, &join, "join");
    // This object's own "join" is looked up and called with no arguments, so a replaced join is
    // honoured and its status is not checked. Without a callable join, JS_Object_ToString answers.
    if (RValue_Kind(&join) == VALUE_OBJECT && JS_IsCallable(&join))
        JS_CallFunction(o, &result, static_cast<CScriptRef*>(join.pObj), 0, nullptr);
    else
        JS_Object_ToString(result, self, other, argc, args);
}

// --- ends -----------------------------------------------------------------------------------------

void JS_Array_Pop(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = AsObject(self);
    const uint32_t length = LengthOf(o);
    // An empty object answers undefined without writing its length.
    if (length == 0) {
        SetResult(result, RValue_MakeUndefined());
        return;
    }
    // The value is read before the delete, because after Delete, Get would answer unset.
    SetResult(result, Get(o, length - 1));
    Delete(o, length - 1);
    PutLength(o, length - 1);
}

void JS_Array_Push(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = AsObject(self);
    ZKObjectBase* elements = JS_ElementsOf(o);
    // Fast path: one argument on an Array appends at slotCount and answers the new length. If
    // growth fails with a RangeError, it answers the unchanged slotCount.
    if (argc == 1 && elements && o->className && std::strcmp(o->className, "Array") == 0) {
        JS_ElementObject_Set(elements, static_cast<uint32_t>(elements->slotCount), &args[0]);
        SetResult(result, RValue_MakeReal(elements->slotCount));
        return;
    }
    // Otherwise each argument is put at the next index and the length is written once at the end.
    // The count is kept in a double, so length plus argc does not wrap at 2^32. Example: length 3
    // with push(x, y) puts at 3 and 4 and answers 5.
    double length = LengthOf(o);
    for (int i = 0; i < argc; ++i, ++length) Put(o, static_cast<uint64_t>(length), &args[i]);
    SetResult(result, RValue_MakeReal(length));
    PutLength(o, length);
}

void JS_Array_Shift(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = AsObject(self);
    const uint32_t length = LengthOf(o);
    // Unlike pop, an empty object still gets its length written as 0.
    if (length == 0) {
        PutLength(o, 0);
        SetResult(result, RValue_MakeUndefined());
        return;
    }
    SetResult(result, Get(o, 0));
    // Elements move down one place, from index 1 upward, with holes moving as deletions; the last
    // index is then deleted.
    for (uint32_t k = 1; k < length; ++k) Move(o, k, k - 1);
    Delete(o, length - 1);
    PutLength(o, length - 1);
}

void JS_Array_Unshift(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // Only the element object is used, so an object without one returns with result untouched.
    ZKObjectBase* elements = ElementsOfThis(self);
    if (!elements) return;
    // count is the new length in 64 bits. result receives it before the checks, so it is set even
    // when the RangeError below is thrown.
    const uint64_t count = static_cast<uint64_t>(elements->slotCount) + static_cast<uint64_t>(argc > 0 ? argc : 0);
    SetResult(result, RValue_MakeReal(static_cast<double>(count)));
    if (argc <= 0) return;
    if (count * sizeof(RValue) > 0xFFFFFFFFull) {
        JS_ThrowRangeError("Unable to resize array");
        return;
    }
    OwnerStack_Push(elements);
    const int32_t old = elements->slotCount;
    // The storage is reallocated to exactly count slots, and the old elements are moved up by argc
    // as raw values, which moves their ownership without copying or releasing. Example: a, b with
    // unshift(x, y) moves a and b to 2 and 3, puts x and y at 0 and 1, and answers 4.
    elements->slots = static_cast<RValue*>(MM_Realloc(elements->slots, sizeof(RValue) * count));
    std::memmove(elements->slots + argc, elements->slots, sizeof(RValue) * static_cast<size_t>(old));
    for (int i = 0; i < argc; ++i) {
        RValue copy;
        RValue_Copy(&copy, &args[i]);
        elements->slots[i] = copy;
        // Inserted elements keep the argument's own flags, limited to JS_ATTR_ALL.
        elements->slots[i].flags = args[i].flags & JS_ATTR_ALL;
        if (RValue_Kind(&copy) == VALUE_OBJECT && copy.pObj) GC_WriteBarrier(elements, copy.pObj);
    }
    // Capacity and length both become count, so no spare slots remain after an unshift.
    elements->slotCapacity = elements->slotCount = static_cast<int32_t>(count);
    OwnerStack_Pop();
}

// --- reordering -----------------------------------------------------------------------------------

void JS_Array_Reverse(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = AsObject(self);
    const uint32_t length = LengthOf(o);
    // The pairs meet in the middle: with length 5, indices 0/4 and 1/3 swap and 2 stays put. A
    // length of 0 or 1 skips the loop.
    for (uint32_t lower = 0; length > 1 && lower < length / 2; ++lower) {
        const uint32_t upper = length - lower - 1;
        // Held while getters and setters run script, which may collect what only they keep.
        RValue pair[2] = {Get(o, upper), RValue_MakeUndefined()};
        HoldValues held(nullptr, pair, 2);
        RValue& upperValue = pair[0];
        RValue& lowerValue = pair[1] = Get(o, lower);
        // Presence is checked after both reads, and every case keeps holes. A present lower with
        // an absent upper moves the value up and deletes the lower, the opposite case moves it
        // down, and two holes stay absent.
        const bool lowerPresent = Present(o, lower), upperPresent = Present(o, upper);
        if (lowerPresent) {
            Put(o, upper, &lowerValue);
            if (!upperPresent) Delete(o, lower);
            else Put(o, lower, &upperValue);
        } else if (upperPresent) {
            Put(o, lower, &upperValue);
            Delete(o, upper);
        }
        RValue_Free(&upperValue);
        RValue_Free(&lowerValue);
    }
    // The object itself is the result.
    SetResult(result, RValue_MakeObject(o));
}

int JS_Array_CompareDefault(void*, const RValue* x, const RValue* y) {
    // Undefined sorts after every other value, and x is tested first.
    if (RValue_Kind(x) == VALUE_UNDEFINED) return 1;
    if (RValue_Kind(y) == VALUE_UNDEFINED) return -1;
    RValue tx = RValue_MakeUnset(), ty = RValue_MakeUnset();
    int status = F_JS_ToString(&tx, x);
    if (status == 0) status = F_JS_ToString(&ty, y);
    // If either conversion fails, the sort abort code for that status is returned instead of an
    // order.
    int answer = JS_SortAbortCode(status);
    if (status == 0) {
        const char* a = RValue_GetCString(&tx);
        const char* b = RValue_GetCString(&ty);
        int c = std::strcmp(a ? a : "", b ? b : "");   // unsigned bytes: UTF-8 order
        answer = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    RValue_Free(&tx);
    RValue_Free(&ty);
    return answer;
}

int JS_Array_CompareUser(void* context, const RValue* x, const RValue* y) {
    auto* f = static_cast<ZKObjectBase*>(context);
    // An exception from the call (status 2) gives -4; a non-function or any other failing status
    // gives -5. JS_Array_Sort returns quietly on -4 and throws a TypeError on -5.
    if (!JS_IsFunction(f)) return -5;
    // The arguments are shallow copies with their flags cleared; nothing is released for them
    // here.
    RValue args[2] = {*x, *y};
    args[0].flags = args[1].flags = 0;
    RValue answer = RValue_MakeUndefined();
    int status = JS_CallFunction(nullptr, &answer, static_cast<CScriptRef*>(f), 2, args);
    if (status != 0) {
        RValue_Free(&answer);
        return status == 2 ? -4 : -5;
    }
    RValue number = RValue_MakeReal(0);
    // An answer that does not convert to a real number counts as 0, that is, equal.
    if (F_JS_ToNumber(&number, &answer) != 0 || RValue_Kind(&number) != VALUE_REAL) number.val = 0;
    RValue_Free(&answer);
    // Truncated toward zero: 0.5 counts as equal.
    double t = std::isnan(number.val) ? 0 : std::trunc(number.val);
    // Examples: -1.2 gives -1, -0.7 truncates to 0 and counts as equal, and NaN gives 0.
    return t < 0 ? -1 : t > 0 ? 1 : 0;
}

void JS_Array_Sort(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* elements = ElementsOfThis(self);
    JSSortCompare compare = JS_Array_CompareDefault;
    void* context = nullptr;
    // A comparator that is not callable is a TypeError even when there is nothing to sort. With no
    // argument, the default string order is used.
    if (argc > 0) {
        if (!JS_IsCallable(&args[0])) {
            JS_ThrowTypeError("Could not call comparison function from Array.prototype.sort");
            return;
        }
        compare = JS_Array_CompareUser;
        context = args[0].pObj;
    }
    // Objects without an element object, or with fewer than two elements, are returned unchanged.
    if (elements && elements->slotCount > 1) {
        // The comparisons run script, which may change the array (a push moves its element store) or
        // collect: the values are ordered in a block of their own, held meanwhile, then written back
        // over what the array has at those places by then (the rest are let go).
        const int32_t count = elements->slotCount;
        auto* values = static_cast<RValue*>(MM_Alloc(sizeof(RValue) * static_cast<size_t>(count)));
        // Every slot below the length is copied, holes included, so holes take part in the
        // ordering too.
        for (int32_t i = 0; i < count; ++i) RValue_Copy(&values[i], &elements->slots[i]);
        int code;
        OwnerStack_Push(elements);
        {
            HoldValues held(nullptr, values, count);
            code = JS_SortValues(values, 0, count - 1, context, compare);
        }
        OwnerStack_Pop();
        for (int32_t i = 0; i < count; ++i) {
            if (i < elements->slotCount) {
                RValue_Free(&elements->slots[i]);
                RValue_MoveFromTemp(&elements->slots[i], &values[i]);
            } else {
                RValue_Free(&values[i]);
            }
        }
        MM_Free(values);
        // The sorted values are written back even after an aborted comparison. -4 then returns
        // with its exception pending, -5 becomes a TypeError, and neither sets result.
        if (code == -4) return;
        if (code == -5) {
            JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
            return;
        }
    }
    SetResult(result, RValue_MakeObject(AsObject(self)));
}

// --- copies ---------------------------------------------------------------------------------------

void JS_Array_Concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue made;
    ZKObjectBase* out = NewArray(&made);
    OwnerStack_Push(made.pObj);
    uint32_t n = 0;
    // i = -1 stands for this, so the receiver is the first item.
    for (int i = -1; i < argc; ++i) {
        RValue item = i < 0 ? RValue_MakeObject(AsObject(self)) : args[i];
        // Only "Array" items are spread. Any other item, numbers and plain objects included, is
        // added as its text, so 1, 2 with concat(3, [4]) gives 1, 2, "3", 4.
        ZKObjectBase* itemElements = RValue_Kind(&item) == VALUE_OBJECT && item.pObj && item.pObj->className &&
                                             std::strcmp(item.pObj->className, "Array") == 0
                                         ? JS_ElementsOf(item.pObj)
                                         : nullptr;
        // Spread items are scanned up to their capacity, not their length, and only set slots are
        // copied.
        if (itemElements) {
            // Holes are squeezed out.
            for (int32_t k = 0; k < itemElements->slotCapacity; ++k)
                if (IsSet(&itemElements->slots[k])) JS_ElementObject_Set(out, n++, &itemElements->slots[k]);
            continue;
        }
        RValue text = RValue_MakeUnset();
        if (F_JS_ToString(&text, &item) != 0) {
            JS_ThrowTypeError("Array.concat : toString on element caused exception");
            RValue_Free(&text);
            // A failed conversion stops after the TypeError, and result still receives the partly
            // built array.
            break;
        }
        JS_ElementObject_Set(out, n++, &text);
        RValue_Free(&text);
    }
    OwnerStack_Pop();
    SetResult(result, made);
}

void JS_Array_Slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = AsObject(self);
    RValue made;
    NewArray(&made);
    OwnerStack_Push(made.pObj);
    const uint32_t length = LengthOf(o);
    // With length 5, slice(1, -1) copies indices 1 to 3 to 0 to 2. A start at or after the end
    // copies nothing.
    int64_t start = argc < 1 ? 0 : Relative(ZKGetInt32(args, 0), length);
    int64_t end = argc < 2 ? length : Relative(ZKGetInt32(args, 1), length);
    for (int64_t k = start, n = 0; k < end; ++k, ++n) {
        // n advances over holes too, so an inner hole keeps its offset; a trailing hole is never
        // defined in the copy.
        if (!Present(o, static_cast<uint64_t>(k))) continue;
        RValue v = Get(o, static_cast<uint64_t>(k));
        DefineElement(made.pObj, static_cast<uint64_t>(n), &v);
        RValue_Free(&v);
    }
    OwnerStack_Pop();
    SetResult(result, made);
}

void JS_Array_Splice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = AsObject(self);
    RValue made;
    NewArray(&made);
    OwnerStack_Push(made.pObj);
    const uint32_t length = LengthOf(o);
    // The first two arguments are read even when missing: a missing one is undefined, which the
    // argument reader refuses.
    RValue firstTwo[2] = {argc > 0 ? args[0] : RValue_MakeUndefined(), argc > 1 ? args[1] : RValue_MakeUndefined()};
    const int64_t start = Relative(ZKGetInt32(firstTwo, 0), length);
    // deleteCount is clamped to 0..length - start. Since Relative keeps start within 0..length,
    // that difference never goes negative.
    int64_t deleteCount = ZKGetInt32(firstTwo, 1);
    if (deleteCount < 0) deleteCount = 0;
    if (deleteCount > length - start) deleteCount = length - start;
    const int64_t itemCount = argc > 2 ? argc - 2 : 0;
    // Removed elements go into the result at their offset from start, and holes are skipped.
    for (int64_t i = 0; i < deleteCount; ++i) {
        if (!Present(o, static_cast<uint64_t>(start + i))) continue;
        RValue v = Get(o, static_cast<uint64_t>(start + i));
        DefineElement(made.pObj, static_cast<uint64_t>(i), &v);
        RValue_Free(&v);
    }
    // With fewer items than deleted, the tail moves down from the front and the unused top indices
    // are deleted. Example: length 5 with splice(1, 2, x) moves 3 to 2 and 4 to 3, deletes 4, puts
    // x at 1 and sets the length to 4.
    if (itemCount < deleteCount) {
        for (int64_t k = start; k < length - deleteCount; ++k)
            Move(o, static_cast<uint64_t>(k + deleteCount), static_cast<uint64_t>(k + itemCount));
        for (int64_t k = length; k > length - deleteCount + itemCount; --k) Delete(o, static_cast<uint64_t>(k - 1));
    } else if (itemCount > deleteCount) {
        for (int64_t k = length - deleteCount; k > start; --k)
            Move(o, static_cast<uint64_t>(k + deleteCount - 1), static_cast<uint64_t>(k + itemCount - 1));
    }
    for (int64_t i = 0; i < itemCount; ++i) Put(o, static_cast<uint64_t>(start + i), &args[2 + i]);
    PutLength(o, static_cast<double>(length - deleteCount + itemCount));
    OwnerStack_Pop();
    SetResult(result, made);
}

// --- searches -------------------------------------------------------------------------------------

void JS_Array_IndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetResult(result, RValue_MakeReal(-1));
    ZKObjectBase* elements = ElementsOfThis(self);
    const uint32_t length = elements ? static_cast<uint32_t>(elements->slotCount) : 0;
    if (length == 0) return;
    const RValue undefined = RValue_MakeUndefined();
    // A missing search value means undefined. Comparison uses strict equality, and holes are
    // compared as the unset values they hold.
    const RValue* search = argc > 0 ? &args[0] : &undefined;
    // A negative start, read as unsigned, lies past the end.
    const uint32_t start = argc > 1 ? static_cast<uint32_t>(ZKGetInt32(args, 1)) : 0;
    for (uint32_t k = start; k < length; ++k)
        if (JS_StrictEquals(search, &elements->slots[k])) {
            result = RValue_MakeReal(k);
            return;
        }
}

void JS_Array_LastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetResult(result, RValue_MakeReal(-1));
    ZKObjectBase* elements = ElementsOfThis(self);
    const int64_t length = elements ? elements->slotCount : 0;
    if (length == 0) return;
    const RValue undefined = RValue_MakeUndefined();
    const RValue* search = argc > 0 ? &args[0] : &undefined;
    // A start past the end is clamped to length - 1; with length 4, lastIndexOf(x, 10) searches
    // from 3 down. A negative start is not made relative, so the loop does not run and the answer
    // is -1.
    int64_t start = argc > 1 ? ZKGetInt32(args, 1) : length - 1;
    if (start > length - 1) start = length - 1;
    for (int64_t k = start; k >= 0; --k)
        if (JS_StrictEquals(search, &elements->slots[k])) {
            result = RValue_MakeReal(static_cast<double>(k));
            return;
        }
}

// --- callback walks -------------------------------------------------------------------------------

void JS_Array_Every(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    bool all = true;
    Walk(self, argc, args, "every", [&](int32_t, const RValue&, const RValue& answer) {
        // The first falsy answer stops the walk; an empty array, or one made only of holes,
        // answers true.
        if (!JS_ToBoolean(&answer)) all = false;
        return all;
    });
    // While an exception is pending, including the TypeError for a missing callback, result is
    // left untouched.
    if (!g_JSExceptionPending) SetResult(result, RValue_MakeBool(all));
}

void JS_Array_Some(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    bool any = false;
    Walk(self, argc, args, "some", [&](int32_t, const RValue&, const RValue& answer) {
        // The first truthy answer stops the walk; otherwise the answer is false.
        any = JS_ToBoolean(&answer);
        return !any;
    });
    if (!g_JSExceptionPending) SetResult(result, RValue_MakeBool(any));
}

void JS_Array_ForEach(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Walk(self, argc, args, "forEach", [](int32_t, const RValue&, const RValue&) { return true; });
    // result is undefined even after an exception.
    SetResult(result, RValue_MakeUndefined());
}

void JS_Array_Map(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* elements = ElementsOfThis(self);
    // Without an element object, map returns before the callback is checked, so no TypeError is
    // raised.
    if (!elements) return;
    RValue made;
    ZKObjectBase* out = NewArray(&made);
    OwnerStack_Push(made.pObj);
    const int32_t length = elements->slotCount;
    Walk(self, argc, args, "map", [&](int32_t k, const RValue&, const RValue& answer) {
        // Each answer lands at its source index. JS_ElementObject_Set fills unset gaps below it
        // with undefined, and the loop further down turns those back into holes.
        JS_ElementObject_Set(out, static_cast<uint32_t>(k), &answer);
        return true;
    });
    // Holes stay holes: the result has the source's length.
    if (length > 0 && out->slotCount < length) {
        // An unset store at length - 1 stretches the result to the full length. Example: for a,
        // hole, c, hole, the answers land at 0 and 2 (1 is filled with undefined), the store makes
        // the length 4, and the loop resets 1 to unset.
        const RValue unset = RValue_MakeUnset();
        JS_ElementObject_Set(out, static_cast<uint32_t>(length - 1), &unset);
    }
    for (int32_t k = 0; k < length && k < out->slotCount; ++k)
        if (k >= elements->slotCount || !IsSet(&elements->slots[k])) {
            RValue_Free(&out->slots[k]);
            out->slots[k] = RValue_MakeUnset();
        }
    OwnerStack_Pop();
    SetResult(result, made);
}

void JS_Array_Filter(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue made;
    ZKObjectBase* out = NewArray(&made);
    OwnerStack_Push(made.pObj);
    Walk(self, argc, args, "filter", [&](int32_t, const RValue& value, const RValue& answer) {
        // The kept values are the element copies taken before each call. They are appended at the
        // result's end, so the result is compact, with no holes.
        if (JS_ToBoolean(&answer)) JS_ElementObject_Set(out, static_cast<uint32_t>(out->slotCount), &value);
        return true;
    });
    OwnerStack_Pop();
    SetResult(result, made);
}

void JS_Array_Reduce(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Reduce(result, self, argc, args, false);
}

void JS_Array_ReduceRight(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Reduce(result, self, argc, args, true);
}

// The number after each name is passed to JS_CreateNativeFunction as its length argument.
void JS_Array_AddMethods(ZKObjectBase* prototype) {
    AddMethod(prototype, "toString", JS_Array_ToString, 0);
    AddMethod(prototype, "toLocaleString", JS_Array_ToLocaleString, 0);
    AddMethod(prototype, "concat", JS_Array_Concat, 1);
    AddMethod(prototype, "join", JS_Array_Join, 0);
    AddMethod(prototype, "pop", JS_Array_Pop, 0);
    AddMethod(prototype, "push", JS_Array_Push, 1);
    AddMethod(prototype, "reverse", JS_Array_Reverse, 0);
    AddMethod(prototype, "shift", JS_Array_Shift, 0);
    AddMethod(prototype, "slice", JS_Array_Slice, 2);
    AddMethod(prototype, "sort", JS_Array_Sort, 1);
    AddMethod(prototype, "splice", JS_Array_Splice, 2);
    AddMethod(prototype, "unshift", JS_Array_Unshift, 1);
    AddMethod(prototype, "indexOf", JS_Array_IndexOf, 1);
    AddMethod(prototype, "lastIndexOf", JS_Array_LastIndexOf, 1);
    AddMethod(prototype, "every", JS_Array_Every, 1);
    AddMethod(prototype, "some", JS_Array_Some, 1);
    AddMethod(prototype, "forEach", JS_Array_ForEach, 1);
    AddMethod(prototype, "map", JS_Array_Map, 1);
    AddMethod(prototype, "filter", JS_Array_Filter, 1);
    AddMethod(prototype, "reduce", JS_Array_Reduce, 1);
    AddMethod(prototype, "reduceRight", JS_Array_ReduceRight, 1);
}
