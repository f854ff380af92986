/*
 * Writes a script value to a save buffer as its kind word followed by a kind-specific payload,
 * recursing through array rows, and reads such data back into a value. The writer carries the
 * chain of arrays it is inside, so a record reached again within itself is written with zero rows.
 * The reader checks every count against the bytes left and the nesting against a depth limit, and
 * any failure unwinds to RValue_ReadFromBuffer, which releases what was built. Both sides pass
 * items through the buffer's scratch value and clear it after use.
 */
#include "Code/Code_StoredValue.h"

#include "Buffer/IBuffer.h"
#include "Code/Code_Array.h"
#include "Platform/MemoryManager.h"

namespace {

// The array records being written, from the innermost outwards.
struct WritePath {
    const RefDynamicArray* record;
    const WritePath* outer;
};

bool OnPath(const WritePath* path, const RefDynamicArray* record) {
    for (; path; path = path->outer)
        if (path->record == record) return true;
    return false;
}

void WriteReal(IBuffer* b, double d) {
    // The scratch may still hold something from an earlier item, so it is released before it is
    // reused.
    RValue_Clear(&b->scratch);
    b->scratch = RValue_MakeReal(d);
    b->Write(BUFFER_F64, &b->scratch);
}

void WriteInt64(IBuffer* b, int64_t n) {
    auto bits = static_cast<uint64_t>(n);
    // The value is passed as its low 32 bits, then its high 32 bits: -1 becomes two halves of all
    // ones.
    b->WriteU64(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
}

void WriteValue(const RValue* v, IBuffer* b, const WritePath* path) {
    b->WriteS32(static_cast<int32_t>(v->kind));
    switch (v->kind) {   // the whole kind word decides
    case VALUE_REAL:
    case VALUE_BOOL:
        WriteReal(b, v->val);
        break;
    case VALUE_STRING:
        b->WriteString(RValue_GetCString(v));
        break;
    case VALUE_ARRAY: {
        const RefDynamicArray* a = v->pRefArray;
        // A null record is also stored as zero rows, and it reads back as an empty array.
        if (!a || OnPath(path, a)) {
            b->WriteS32(0);
            break;
        }
        WritePath here{a, path};
        b->WriteS32(a->rowCount);
        for (int32_t r = 0; r < a->rowCount; ++r) {
            const ArrayRow& row = a->pArray[r];
            b->WriteS32(row.length);
            for (int32_t i = 0; i < row.length; ++i) WriteValue(&row.pArray[i], b, &here);
        }
        break;
    }
    case VALUE_PTR:
        WriteInt64(b, static_cast<int64_t>(reinterpret_cast<intptr_t>(v->ptr)));
        break;
    case VALUE_INT32:
        b->WriteS32(v->v32);
        break;
    case VALUE_INT64:
        WriteInt64(b, v->v64);
        break;
    default:
        break;
    }
}

// Typed reads that tell whether the item was there.
bool ReadItem(IBuffer* b, int dataType, RValue* out) { return b->Read(dataType, out) == 0; }

bool ReadS32(IBuffer* b, int32_t* n) {
    bool ok = ReadItem(b, BUFFER_S32, &b->scratch);
    *n = ok ? b->scratch.v32 : 0;
    RValue_Clear(&b->scratch);
    return ok;
}

// How many items of at least four bytes the unread data can still hold.
int32_t ItemsLeft(const IBuffer* b) {
    // Every stored item takes at least four bytes, so 10 unread bytes allow at most 2 more items.
    int left = b->usedSize - b->position;
    return left > 0 ? left / 4 : 0;
}

bool ReadCount(IBuffer* b, int32_t* n) { return ReadS32(b, n) && *n >= 0 && *n <= ItemsLeft(b); }

bool ReadValue(RValue* v, IBuffer* b, int depth) {
    // The whole payload is zeroed first, so an int32 leaves the upper four bytes zero and kinds
    // with no payload read back as zero.
    v->v64 = 0;
    int32_t word;
    if (!ReadS32(b, &word)) return false;
    v->kind = static_cast<uint32_t>(word);
    switch (v->kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (!ReadItem(b, BUFFER_F64, &b->scratch)) return false;
        v->val = b->scratch.val;
        break;
    case VALUE_STRING:
        if (!ReadItem(b, BUFFER_STRING, &b->scratch)) return false;
        v->pRefString = b->scratch.pRefString;   // the record read is the value's copy
        // Making the scratch undefined without releasing it keeps the final clear from dropping
        // the reference the value now owns.
        b->scratch = RValue_MakeUndefined();
        break;
    case VALUE_ARRAY: {
        if (depth >= STORED_VALUE_MAX_DEPTH) return false;
        // The record is attached before any count is read, so a failure below leaves it where the
        // caller can release it.
        RefDynamicArray* a = RefDynamicArray_New(v);
        v->pRefArray = a;
        int32_t rows;
        if (!ReadCount(b, &rows)) return false;
        if (rows > 0) {
            a->pArray = static_cast<ArrayRow*>(MM_Alloc(sizeof(ArrayRow) * static_cast<size_t>(rows)));
            a->rowCount = rows;
        }
        for (int32_t r = 0; r < rows; ++r) {
            int32_t n;
            if (!ReadCount(b, &n)) return false;
            if (n == 0) continue;
            ArrayRow& row = a->pArray[r];
            row.pArray = static_cast<RValue*>(MM_Alloc(sizeof(RValue) * static_cast<size_t>(n)));
            row.length = n;
            for (int32_t i = 0; i < n; ++i)
                if (!ReadValue(&row.pArray[i], b, depth + 1)) return false;
        }
        break;
    }
    case VALUE_PTR:
        if (!ReadItem(b, BUFFER_U64, &b->scratch)) return false;
        // The stored address is read and dropped.
        v->ptr = nullptr;
        v->flags &= ~VALUE_FLAG_OWNED_PTR;
        break;
    case VALUE_INT32:
        if (!ReadItem(b, BUFFER_S32, &b->scratch)) return false;
        v->v32 = b->scratch.v32;
        break;
    case VALUE_INT64:
        if (!ReadItem(b, BUFFER_U64, &b->scratch)) return false;
        v->v64 = b->scratch.v64;
        break;
    default:
        break;
    }
    RValue_Clear(&b->scratch);
    return true;
}

}  // namespace

void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer) {
    WriteValue(v, buffer, nullptr);
    RValue_Clear(&buffer->scratch);
}

bool RValue_ReadFromBuffer(RValue* v, IBuffer* buffer) {
    if (ReadValue(v, buffer, 0)) return true;
    // Drop whatever was built: elements not yet read are zeroed numbers, the failed one is undefined.
    RValue_Clear(&buffer->scratch);
    if (v->kind == VALUE_STRING || v->kind == VALUE_ARRAY) RValue_Free(v);
    v->v64 = 0;
    v->kind = VALUE_UNDEFINED;
    return false;
}
