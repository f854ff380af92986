#pragma once
// Strings and two-dimensional arrays of values. Arrays are shared between values and copied only when
// written through a value that does not own the record (copy on write). A two-dimensional index
// travels as one packed integer: row * 32000 + column.
#include <cstddef>
#include <cstdint>

#include "Code/Code_RValue.h"

struct RefString {
    char* m_Thing;        // own zero-terminated copy from the memory manager; may be null
    int32_t m_refCount;   // values holding the record
    int32_t m_Size;       // text length in bytes, without the terminator
};

struct ArrayRow {
    int32_t length;       // element count
    RValue* pArray;       // the elements; null when the count is zero
};

struct RefDynamicArray {
    int32_t refcount;     // values holding the record
    int32_t markStamp;    // the collection that last walked the record's values; zero when created
    ArrayRow* pArray;     // the row table: rowCount entries
    RValue* pOwner;       // the value through which the record may be written in place; null when none
    uint32_t visitMark;   // display text cycle guard; zero when created
    int32_t rowCount;
    // False only while no element is an object, an accessor or an array: made true with the record
    // and by every write of such a value, made false by a collection that walked the values and met
    // none. The collector walks no record where it is false, so numbers cost a collection nothing.
    bool mayHoldObjects;
};

// Packed index.
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;   // no index: the whole value
constexpr int32_t ARRAY_ROW_STRIDE = 32000;
inline int32_t ArrayIndex_Pack(int32_t row, int32_t col) {
    return static_cast<int32_t>(static_cast<uint32_t>(row) * 32000u + static_cast<uint32_t>(col));
}
inline int32_t ArrayIndex_Row(int32_t index) { return index / ARRAY_ROW_STRIDE; }
inline int32_t ArrayIndex_Col(int32_t index) { return index % ARRAY_ROW_STRIDE; }

// The last index error: written when an element access falls outside the array. The interpreter
// clears the flag before an access and words its message from the record after it.
struct ArrayIndexError {
    bool failed;
    int32_t row;
    int32_t col;
    int32_t rowCount;    // 0 when the value holds no record
    int32_t rowLength;   // -1 when the row itself is out of range
};
extern ArrayIndexError g_ArrayIndexError;

// Allocation of the value module: Code_Alloc does not zero.
void* Code_Alloc(size_t size);
void* Code_Realloc(void* p, size_t size);
void Code_Free(void* p);

// String records.
void RefString_Init(RefString* rec, const char* text);   // copy of text, count 1
RefString* RefString_New(const char* text);              // a new record holding a copy, count 1
void RefString_Reserve(RefString* rec, int32_t n);       // unfilled n + 1 bytes, length n, count 1
void RefString_Release(RefString* rec);                  // one reference fewer; deleted at zero
RefString* RefString_SafeRelease(RefString* rec);        // the same for a possibly null record; null
void RefString_Destroy(RefString* rec);                  // frees text and record

// Whether the value is an object, an accessor or an array: what may lead the collector to an object.
inline bool RValue_MayHoldObjects(const RValue* v) {
    const uint32_t kind = RValue_Kind(v);
    return kind == VALUE_OBJECT || kind == VALUE_ACCESSOR || kind == VALUE_ARRAY;
}

// Array records.
RefDynamicArray* RefDynamicArray_New(RValue* owner);
// A private copy for the owner, replacing one reference of the caller on the source record.
RefDynamicArray* RefDynamicArray_Copy(RefDynamicArray* src, RValue* owner);
// Drops the value's reference to its array record; frees the record and its elements at zero.
void RefDynamicArray_Release(RValue* holder);

// Element access.
RValue* RValue_ArrayCell(RValue* v, int32_t index);          // read-only lookup; null outside
RValue* RValue_ArrayCellChecked(RValue* v, int32_t index);   // compiled code's bounds-testing read
bool RValue_GetArrayElement(RValue* dest, RValue* src, int32_t index);
RValue* RValue_ArrayCellForWrite(RValue* v, int32_t index);  // null for a negative row or column
void RValue_ArraySetInPlace(RValue* holder, const RValue* newValue, int32_t index);
void RValue_SetArrayElement(RValue* target, const RValue* newValue, int32_t index);

// Visits the array elements reachable from the value through element [0,0] until one that is not an
// array: the element a conversion reads. Null when a record refers back to one already visited.
RValue* RValue_ArrayFirstScalar(RValue* v);
