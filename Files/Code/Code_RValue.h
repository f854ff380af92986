#pragma once
// The script value: every variable slot, array element, argument and result of game code is an
// RValue. Strings and arrays live in reference-counted records that values share; copying a value
// costs one reference-count change, never a copy of the text or elements.
#include <cstddef>
#include <cstdint>

class ZKObjectBase;       // script objects and instances; opaque to the value runtime
struct RefString;
struct RefDynamicArray;

// Kinds: the low 24 bits of the kind word.
enum : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_UNSET = 0x00FFFFFF,   // a slot or element never assigned
};
constexpr uint32_t KIND_MASK = 0x00FFFFFF;

// Flags word.
constexpr uint32_t VALUE_FLAG_DELETABLE = 0x2;   // the variable may be deleted
constexpr uint32_t VALUE_FLAG_OWNED_PTR = 0x8;   // kind 3: the pointed object dies with the value
constexpr uint32_t VALUE_FLAG_ATTRIBUTES = 0x7;  // property attributes of a variable slot

// Objects a pointer value (kind 3 with VALUE_FLAG_OWNED_PTR) may own.
class COwnedObject {
public:
    virtual ~COwnedObject() = default;
};

struct RValue {
    union {
        double val;                    // kinds 0 and 13
        int32_t v32;                   // kind 7 (first four bytes)
        int64_t v64;                   // kind 10
        void* ptr;                     // kinds 3 and 14
        RefString* pRefString;         // kind 1, may be null
        RefDynamicArray* pRefArray;    // kind 2, may be null
        ZKObjectBase* pObj;            // kind 6, may be null
    };
    uint32_t flags;
    uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "a script value is 16 bytes");

inline uint32_t RValue_Kind(const RValue* v) { return v->kind & KIND_MASK; }
// Kinds 1 to 4 need freeing before they are overwritten (kind 4 frees nothing, but passes).
inline bool RValue_NeedsFree(const RValue* v) { return RValue_Kind(v) - 1u < 4u; }

// Value makers for fresh storage (nothing is released).
inline RValue RValue_MakeReal(double d) { RValue v; v.v64 = 0; v.val = d; v.flags = 0; v.kind = VALUE_REAL; return v; }
inline RValue RValue_MakeBool(bool b) { RValue v; v.val = b ? 1.0 : 0.0; v.flags = 0; v.kind = VALUE_BOOL; return v; }
inline RValue RValue_MakeInt32(int32_t n) { RValue v; v.v64 = 0; v.v32 = n; v.flags = 0; v.kind = VALUE_INT32; return v; }
inline RValue RValue_MakeInt64(int64_t n) { RValue v; v.v64 = n; v.flags = 0; v.kind = VALUE_INT64; return v; }
inline RValue RValue_MakeUndefined() { RValue v; v.v64 = 0; v.flags = 0; v.kind = VALUE_UNDEFINED; return v; }
inline RValue RValue_MakeUnset() { RValue v; v.v64 = 0; v.flags = 0; v.kind = VALUE_UNSET; return v; }
inline RValue RValue_MakePtr(void* p) { RValue v; v.ptr = p; v.flags = 0; v.kind = VALUE_PTR; return v; }
inline RValue RValue_MakeObject(ZKObjectBase* o) { RValue v; v.pObj = o; v.flags = 0; v.kind = VALUE_OBJECT; return v; }

// Releases what the value holds (a string or array reference, an owned pointer's object) and clears
// the pointer. The kind word stays: the holder sets the new kind.
void RValue_Free(RValue* v);
// Copies into storage that holds nothing (its old content is not released). An undefined copy has
// a zero payload, so two undefined values compare equal.
void RValue_Copy(RValue* dest, const RValue* src);
// Replaces the target's content with a copy of the source.
void RValue_Assign(RValue* dest, const RValue* src);
// Moves a temporary copy (RValue_Copy into a local) into storage whose old content was released, so
// that a move obeys the copy rules: an int32 writes its four bytes only, the rest of the payload is
// what the storage held; an array record owned by the temporary, or by nothing, takes the storage as
// its owner.
void RValue_MoveFromTemp(RValue* dest, RValue* tmp);
// Releases the content and leaves the value undefined (flags 0).
inline void RValue_Clear(RValue* v) { RValue_Free(v); v->v64 = 0; v->flags = 0; v->kind = VALUE_UNDEFINED; }

// Conversions. An array converts through its element [0,0], made writable first (so a read may copy
// a shared record or grow an empty one). A wrong kind reports a run-time error and gives 0 (false).
double RValue_GetReal(RValue* v);
int32_t RValue_GetInt32(RValue* v);
int64_t RValue_GetInt64(RValue* v);
intptr_t RValue_GetPtr(RValue* v);
bool RValue_GetBool(RValue* v);
const char* RValue_GetCString(const RValue* v);   // the text of a string value, else null
const char* RValue_KindName(const RValue* v);

// Display text. The text buffer is three variables of the caller: the write position, the block's
// start and its capacity; it stays zero-terminated and grows through the memory manager.
void TextBuffer_Append(char*& pos, char*& start, size_t& capacity, const char* text);
void RValue_AppendText(char*& pos, char*& start, size_t& capacity, const RValue* v);

// Run-wide start and end of the value runtime's records (display counters, last index error,
// owner stack, value-stack pool).
void Values_Init();
void Values_Release();
