/*
 * Manages the reference-counted string and two-dimensional array records behind script values, and
 * reads and writes their elements. An array record holds rows of RValue elements, a reference
 * count and an owner pointer that names the value allowed to write it in place. An index packs a
 * row and a column, which ArrayIndex_Row and ArrayIndex_Col split apart. Writes follow a
 * copy-on-write rule that gives a non-owning holder of a shared record its own deep copy, then
 * grow rows and columns on demand. Reads that miss record the failed index in g_ArrayIndexError.
 */
#include "Code/Code_Array.h"

#include <cstring>

#include "Code/Code_StringHelpers.h"
#include "Code/Code_Support.h"
#include "Platform/MemoryManager.h"
#include "Services/ErrorReport.h"
#include "Support/Support_Text.h"

// Holds the last out-of-range access: its row, its column, the record's row count and that row's
// length, which is -1 when the row does not exist.
ArrayIndexError g_ArrayIndexError = {};

void* Code_Alloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }
void* Code_Realloc(void* p, size_t size) { return MemoryManager::Realloc(p, size, __FILE__, __LINE__); }
void Code_Free(void* p) { MemoryManager::Free(p); }

namespace {

void SetIndexError(int32_t row, int32_t col, int32_t rowCount, int32_t rowLength) {
    g_ArrayIndexError = ArrayIndexError{true, row, col, rowCount, rowLength};
}

void GrowRows(RefDynamicArray* a, int32_t rows) {
    // Called only to grow; rows past the old count start empty from the zeroed memory, so their
    // length reads 0.
    MemoryManager::ReallocRef(&a->pArray, sizeof(ArrayRow) * static_cast<size_t>(rows), __FILE__, __LINE__);
    a->rowCount = rows;
}

// Grows a row to exactly n elements; new elements are the number 0 (zeroed memory). When the block
// moves, records owned by its elements follow them to their new addresses.
void GrowRow(ArrayRow* row, int32_t n) {
    uintptr_t oldAddress = reinterpret_cast<uintptr_t>(row->pArray);
    int32_t oldLength = row->length;
    MemoryManager::ReallocRef(&row->pArray, sizeof(RValue) * static_cast<size_t>(n), __FILE__, __LINE__);
    row->length = n;
    // After a first allocation, or when the block did not move, every back-pointer is still valid.
    if (oldAddress == 0 || oldAddress == reinterpret_cast<uintptr_t>(row->pArray)) return;
    for (int32_t i = 0; i < oldLength; ++i) {
        RValue* e = &row->pArray[i];
        if (RValue_Kind(e) != VALUE_ARRAY || !e->pRefArray) continue;
        // A nested array whose owner held the element's old address (for element 2, the old block
        // plus 2 × sizeof(RValue)) is pointed at the element's new place; only old elements can
        // hold records.
        if (reinterpret_cast<uintptr_t>(e->pRefArray->pOwner) == oldAddress + sizeof(RValue) * static_cast<size_t>(i))
            e->pRefArray->pOwner = e;
    }
}

// Stores a temporary (whose references now belong to the array) at the index of the holder's current
// record; frees the temporary when nothing is written.
void StoreInPlace(RValue* holder, RValue* tmp, int32_t index) {
    RefDynamicArray* a = holder->pRefArray;
    int32_t row = ArrayIndex_Row(index), col = ArrayIndex_Col(index);
    // A negative row is recorded with row length -1, and nothing is grown.
    if (row < 0) {
        SetIndexError(row, col, a->rowCount, -1);
        RValue_Free(tmp);
        return;
    }
    // Rows grow before the column is checked, so a negative column still leaves the row count
    // raised to row + 1.
    if (row >= a->rowCount) GrowRows(a, row + 1);
    ArrayRow* r = &a->pArray[row];
    if (col < 0) {
        SetIndexError(row, col, a->rowCount, r->length);
        RValue_Free(tmp);
        return;
    }
    if (col >= r->length) GrowRow(r, col + 1);
    if (RValue_MayHoldObjects(tmp)) a->mayHoldObjects = true;
    RValue* e = &r->pArray[col];
    // The old element is released before the temporary moves in, so its old string or array is not
    // leaked.
    RValue_Free(e);
    RValue_MoveFromTemp(e, tmp);
}

// The holder of an array value with the rules of copy on write: a record it may write in place.
void MakeWritable(RValue* v) {
    // A non-array, or an array value with no record, is released and given a fresh empty record
    // that it owns.
    if (RValue_Kind(v) != VALUE_ARRAY || !v->pRefArray) {
        RValue_Free(v);
        v->flags = 0;
        v->kind = VALUE_ARRAY;
        v->pRefArray = RefDynamicArray_New(v);
    } else if (v->pRefArray->pOwner != v && v->pRefArray->refcount != 1) {
        v->pRefArray = RefDynamicArray_Copy(v->pRefArray, v);
    }
}

}  // namespace

// ---- string records ----

void RefString_Init(RefString* rec, const char* text) {
    // A null text gives size 0.
    rec->m_Thing = ZKStrDup(text);
    rec->m_refCount = 1;
    rec->m_Size = text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

RefString* RefString_New(const char* text) {
    auto* rec = static_cast<RefString*>(MM_Alloc(sizeof(RefString)));
    // If the allocation fails, the null result is returned without initialising anything.
    if (rec) RefString_Init(rec, text);
    return rec;
}

void RefString_Reserve(RefString* rec, int32_t n) {
    // Allocates one byte more than n for the terminator; the caller writes the bytes.
    rec->m_Thing = static_cast<char*>(Code_Alloc(static_cast<size_t>(n) + 1));
    rec->m_refCount = 1;
    rec->m_Size = n;
}

void RefString_Destroy(RefString* rec) {
    UTF8_ForgetCursor(rec);
    MM_Free(rec->m_Thing);
    rec->m_Thing = nullptr;
    rec->m_Size = 0;
    MM_Free(rec);
}

void RefString_Release(RefString* rec) {
    RefCount_Lock();
    int32_t left = --rec->m_refCount;
    // Only the decrement runs under the lock; the value that takes the count to 0 or below
    // destroys the record after unlocking.
    RefCount_Unlock();
    if (left <= 0) RefString_Destroy(rec);
}

// Always answers null, so a caller can release and clear a pointer in one assignment.
RefString* RefString_SafeRelease(RefString* rec) {
    if (rec) RefString_Release(rec);
    return nullptr;
}

// ---- array records ----

RefDynamicArray* RefDynamicArray_New(RValue* owner) {
    auto* a = static_cast<RefDynamicArray*>(MM_Alloc(sizeof(RefDynamicArray)));
    a->refcount = 1;
    a->pOwner = owner;
    // Whoever fills a new record may write its elements directly.
    a->mayHoldObjects = true;
    return a;
}

RefDynamicArray* RefDynamicArray_Copy(RefDynamicArray* src, RValue* owner) {
    RefDynamicArray* a = RefDynamicArray_New(owner);
    if (src->rowCount > 0) {
        GrowRows(a, src->rowCount);
        for (int32_t r = 0; r < src->rowCount; ++r) {
            const ArrayRow& from = src->pArray[r];
            // Empty rows keep no element block.
            if (from.length <= 0) continue;
            ArrayRow& to = a->pArray[r];
            to.pArray = static_cast<RValue*>(MM_Alloc(sizeof(RValue) * static_cast<size_t>(from.length)));
            to.length = from.length;
            // Elements are copied one by one, so the copy holds its own references to nested
            // strings and arrays.
            for (int32_t i = 0; i < from.length; ++i) RValue_Copy(&to.pArray[i], &from.pArray[i]);
        }
    }
    a->mayHoldObjects = src->mayHoldObjects;
    // The copy replaces the caller's reference to the source.
    RValue srcHolder;
    // The temporary holder is never the record's owner, so releasing through it drops one
    // reference and keeps the owner pointer: a source shared three ways ends with two references,
    // and the copy has one.
    srcHolder.pRefArray = src;
    srcHolder.flags = 0;
    srcHolder.kind = VALUE_ARRAY;
    RefDynamicArray_Release(&srcHolder);
    return a;
}

void RefDynamicArray_Release(RValue* holder) {
    RefDynamicArray* a = holder->pRefArray;
    // The value gives up its pointer even when other values still share the record: a pointer left
    // behind would drop the same reference again at the value's next release.
    holder->pRefArray = nullptr;
    if (!a) return;
    RefCount_Lock();
    int32_t left = --a->refcount;
    RefCount_Unlock();
    // The owner pointer is cleared when the releasing value was the owner, even while other values
    // still hold the record.
    if (a->pOwner == holder) a->pOwner = nullptr;
    if (left > 0) return;
    for (int32_t r = 0; r < a->rowCount; ++r) {
        ArrayRow& row = a->pArray[r];
        for (int32_t i = 0; i < row.length; ++i) {
            RValue* e = &row.pArray[i];
            if (RValue_NeedsFree(e)) RValue_Free(e);
            *e = RValue_MakeUndefined();
        }
        MM_Free(row.pArray);
    }
    MM_Free(a->pArray);
    MM_Free(a);
}

// ---- element access ----

RValue* RValue_ArrayCell(RValue* v, int32_t index) {
    // Only an unset argument is reported. A non-array or an out-of-range index answers null
    // quietly, with no growth and no recorded index error.
    if (RValue_Kind(v) == VALUE_UNSET) {
        ZKError("ARRAY argument is unset");
        return nullptr;
    }
    if (RValue_Kind(v) != VALUE_ARRAY || !v->pRefArray) return nullptr;
    RefDynamicArray* a = v->pRefArray;
    int32_t row = ArrayIndex_Row(index), col = ArrayIndex_Col(index);
    if (row < 0 || row >= a->rowCount) return nullptr;
    const ArrayRow& r = a->pArray[row];
    if (col < 0 || col >= r.length) return nullptr;
    return &r.pArray[col];
}

RValue* RValue_ArrayCellChecked(RValue* v, int32_t index) {
    if (RValue_Kind(v) != VALUE_ARRAY || !v->pRefArray) {
        ZKError("trying to index variable that is not an array");
        // After the error, a non-array answers itself.
        return v;
    }
    RefDynamicArray* a = v->pRefArray;
    // Indexing claims an unowned record for this value.
    if (!a->pOwner) a->pOwner = v;
    int32_t row = ArrayIndex_Row(index), col = ArrayIndex_Col(index);
    if (row < 0 || row >= a->rowCount) {
        ZKError("first index out of bounds request %d maximum size is %d", row, a->rowCount);
        return nullptr;
    }
    const ArrayRow& r = a->pArray[row];
    if (col < 0 || col >= r.length) {
        ZKError("second index out of bounds request %d,%d maximum size is %d", row, col, a->rowCount);
        return nullptr;
    }
    return &r.pArray[col];
}

bool RValue_GetArrayElement(RValue* dest, RValue* src, int32_t index) {
    RValue tmp;
    if (RValue_Kind(src) == VALUE_ARRAY) {
        RefDynamicArray* a = src->pRefArray;
        if (a && !a->pOwner) a->pOwner = src;
        if (index == ARRAY_INDEX_NONE) {
            // Reading a whole array into itself changes nothing.
            if (dest == src) return true;
            RValue_Copy(&tmp, src);
        } else {
            int32_t row = ArrayIndex_Row(index), col = ArrayIndex_Col(index);
            int32_t rowCount = a ? a->rowCount : 0;
            const ArrayRow* r = (a && row >= 0 && row < rowCount) ? &a->pArray[row] : nullptr;
            if (!r || col < 0 || col >= r->length) {
                SetIndexError(row, col, rowCount, r ? r->length : -1);
                // The destination's old content is released before it becomes the number 0:
                // overwriting it unreleased would leak the string or array it held.
                RValue_Free(dest);
                dest->val = 0.0;
                dest->kind = VALUE_REAL;
                return false;
            }
            // The element is copied into a temporary before dest is released, so reading into the
            // holder or into the element itself does not free the source first.
            RValue_Copy(&tmp, &r->pArray[col]);
        }
    } else {
        // A scalar indexed with a row or column is reported, yet it is still copied whole.
        if (index != ARRAY_INDEX_NONE) ZKError("trying to index a variable which is not an array");
        if (dest == src) return true;
        RValue_Copy(&tmp, src);
    }
    RValue_Free(dest);
    RValue_MoveFromTemp(dest, &tmp);
    return true;
}

RValue* RValue_ArrayCellForWrite(RValue* v, int32_t index) {
    MakeWritable(v);
    RefDynamicArray* a = v->pRefArray;
    int32_t row = ArrayIndex_Row(index), col = ArrayIndex_Col(index);
    // A negative row answers null before anything grows; a negative column answers null after the
    // rows have grown.
    if (row < 0) return nullptr;
    if (row >= a->rowCount) GrowRows(a, row + 1);
    ArrayRow* r = &a->pArray[row];
    if (col < 0) return nullptr;
    if (col >= r->length) GrowRow(r, col + 1);
    // The caller may write anything there.
    a->mayHoldObjects = true;
    return &r->pArray[col];
}

void RValue_ArraySetInPlace(RValue* holder, const RValue* newValue, int32_t index) {
    if (RValue_Kind(holder) != VALUE_ARRAY || !holder->pRefArray) {
        // A holder with no array record goes to the general setter, which creates one.
        RValue_SetArrayElement(holder, newValue, index);
        return;
    }
    // The new value may live in the block that growth is about to move, or be the element itself.
    RValue tmp;
    RValue_Copy(&tmp, newValue);
    // Writes into the holder's current record without the copy-on-write check, so other holders of
    // a shared record see the change.
    StoreInPlace(holder, &tmp, index);
}

void RValue_SetArrayElement(RValue* target, const RValue* newValue, int32_t index) {
    if (target == newValue && index == ARRAY_INDEX_NONE) return;
    if (index == ARRAY_INDEX_NONE) {
        // An unowned source record gets the source value as its owner before it is copied.
        if (RValue_Kind(target) == VALUE_ARRAY && RValue_Kind(newValue) == VALUE_ARRAY && newValue->pRefArray &&
            !newValue->pRefArray->pOwner)
            newValue->pRefArray->pOwner = const_cast<RValue*>(newValue);
        RValue tmp;
        RValue_Copy(&tmp, newValue);
        RValue_Free(target);
        RValue_MoveFromTemp(target, &tmp);
        return;
    }
    RValue tmp;
    // The new value is copied before the target changes, since it may be one of the target's own
    // elements.
    RValue_Copy(&tmp, newValue);
    if (RValue_Kind(target) != VALUE_ARRAY) {
        RValue_Free(target);
        target->kind = VALUE_ARRAY;
        target->pRefArray = nullptr;
    }
    RefDynamicArray* a = target->pRefArray;
    if (!a) {
        target->pRefArray = RefDynamicArray_New(target);
    } else if (a->pOwner != target && a->refcount != 1) {
        target->pRefArray = RefDynamicArray_Copy(a, target);
    }
    if (!target->pRefArray->pOwner) target->pRefArray->pOwner = target;
    StoreInPlace(target, &tmp, index);
}

RValue* RValue_ArrayFirstScalar(RValue* v) {
    // The records met so far; a chain that meets one again would run for ever.
    const RefDynamicArray* inlineSeen[16];
    const RefDynamicArray** seen = inlineSeen;
    int count = 0, capacity = 16;
    RValue* cur = v;
    while (RValue_Kind(cur) == VALUE_ARRAY) {
        if (const RefDynamicArray* a = cur->pRefArray) {
            for (int i = 0; i < count; ++i) {
                // Meeting a record a second time answers null.
                if (seen[i] == a) {
                    if (seen != inlineSeen) MM_Free(seen);
                    return nullptr;
                }
            }
            // Past 16 records the list moves to a heap block and doubles, so the 17th record makes
            // room for 32.
            if (count == capacity) {
                auto* grown = static_cast<const RefDynamicArray**>(MM_Alloc(sizeof(*seen) * static_cast<size_t>(capacity) * 2));
                std::memcpy(grown, seen, sizeof(*seen) * static_cast<size_t>(count));
                if (seen != inlineSeen) MM_Free(seen);
                seen = grown;
                capacity *= 2;
            }
            seen[count++] = a;
        }
        // Each step writes through element 0 of the current level, creating or copying records as
        // a write would; the result is a writable non-array element.
        cur = RValue_ArrayCellForWrite(cur, 0);
    }
    if (seen != inlineSeen) MM_Free(seen);
    return cur;
}
