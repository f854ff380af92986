#pragma once
// Argument getters of built-in functions: each converts one argument to the plain type a built-in
// needs, or reports "%s argument %d incorrect type (%s) expecting a ..." naming the built-in being
// called, the argument's number (from 1) and its kind, and gives a fallback result.
#include <cmath>
#include <cstdint>

#include "Code/Code_RValue.h"

// The text of a string argument: either the argument's own text (borrowed: valid while the argument
// is) or a new block holding a display text (owned, and freed with this holder).
class ZKStringArg {
public:
    ZKStringArg() = default;
    static ZKStringArg Borrowed(const char* text) { return ZKStringArg(const_cast<char*>(text), false); }
    static ZKStringArg Owned(char* block) { return ZKStringArg(block, true); }
    ~ZKStringArg();
    ZKStringArg(ZKStringArg&& other) noexcept : m_text(other.m_text), m_owned(other.m_owned) {
        other.m_text = nullptr;
        other.m_owned = false;
    }
    ZKStringArg& operator=(ZKStringArg&& other) noexcept;
    ZKStringArg(const ZKStringArg&) = delete;
    ZKStringArg& operator=(const ZKStringArg&) = delete;

    const char* c_str() const { return m_text; }   // null for a string without record, or on error
    explicit operator bool() const { return m_text != nullptr; }
    bool IsOwned() const { return m_owned; }

private:
    ZKStringArg(char* text, bool owned) : m_text(text), m_owned(owned) {}
    char* m_text = nullptr;
    bool m_owned = false;
};

int32_t ZKGetInt32Slow(const RValue* args, int index);    // every kind; error: 0
// A number within int32 range, the most common argument, is read in place (the same truncation);
// everything else, NaN too, takes the general reader.
inline int32_t ZKGetInt32(const RValue* args, int index) {
    const RValue* v = &args[index];
    if ((v->kind & KIND_MASK) == VALUE_REAL && v->val > -2147483649.0 && v->val < 2147483648.0)
        return static_cast<int32_t>(v->val);
    return ZKGetInt32Slow(args, index);
}
uint32_t ZKGetUint32(const RValue* args, int index);      // error: 0
int64_t ZKGetInt64(const RValue* args, int index);        // error: 0
double ZKGetRealSlow(const RValue* args, int index);      // every kind; error: 0
float ZKGetFloatSlow(const RValue* args, int index);      // every kind; error: 0
bool ZKGetBoolSlow(const RValue* args, int index);        // every kind; error: false
// A finite number is read in place as the general readers read it; every other kind and value takes
// them.
inline double ZKGetReal(const RValue* args, int index) {
    const RValue* v = &args[index];
    if ((v->kind & KIND_MASK) == VALUE_REAL && std::isfinite(v->val)) return v->val;
    return ZKGetRealSlow(args, index);
}
inline float ZKGetFloat(const RValue* args, int index) {
    const RValue* v = &args[index];
    if ((v->kind & KIND_MASK) == VALUE_REAL && std::isfinite(v->val)) return static_cast<float>(v->val);
    return ZKGetFloatSlow(args, index);
}
inline bool ZKGetBool(const RValue* args, int index) {
    const RValue* v = &args[index];
    if ((v->kind & KIND_MASK) == VALUE_REAL) return v->val > 0.5;
    return ZKGetBoolSlow(args, index);
}
intptr_t ZKGetNumberOrPtr(const RValue* args, int index); // error: -1
ZKStringArg ZKGetString(const RValue* args, int index);   // error: null

// Count-aware readers: an argument the call did not pass reads as the reader's fallback without an
// error, so a built-in never reads past the arguments it was given.
inline int32_t ZKGetInt32(int argc, const RValue* args, int index) { return index < argc ? ZKGetInt32(args, index) : 0; }
inline uint32_t ZKGetUint32(int argc, const RValue* args, int index) { return index < argc ? ZKGetUint32(args, index) : 0; }
inline int64_t ZKGetInt64(int argc, const RValue* args, int index) { return index < argc ? ZKGetInt64(args, index) : 0; }
inline double ZKGetReal(int argc, const RValue* args, int index) { return index < argc ? ZKGetReal(args, index) : 0.0; }
inline float ZKGetFloat(int argc, const RValue* args, int index) { return index < argc ? ZKGetFloat(args, index) : 0.0f; }
inline bool ZKGetBool(int argc, const RValue* args, int index) { return index < argc && ZKGetBool(args, index); }
inline intptr_t ZKGetNumberOrPtr(int argc, const RValue* args, int index) {
    return index < argc ? ZKGetNumberOrPtr(args, index) : -1;
}
inline ZKStringArg ZKGetString(int argc, const RValue* args, int index) {
    return index < argc ? ZKGetString(args, index) : ZKStringArg::Borrowed("");
}
