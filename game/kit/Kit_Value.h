#pragma once
// The kit's value: an owning script value for compiled game code. It starts undefined and releases
// what it holds when it goes out of scope; conversions and comparisons are the engine's own.
#include <cstdint>
#include <cstring>
#include <utility>

#include "Code/Code_Array.h"
#include "Code/Code_Number.h"
#include "Code/Code_Operators.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"

namespace kit {

// The colour white (0xBBGGRR), as the game's drawing calls take it.
constexpr int kWhite = 0xFFFFFF;

class Value {
public:
    Value() : m_v(RValue_MakeUndefined()) {}
    Value(double d) : m_v(RValue_MakeReal(d)) {}  // NOLINT: numbers convert as in script code
    Value(int n) : m_v(RValue_MakeReal(n)) {}     // NOLINT
    explicit Value(const char* text) : m_v(RValue_MakeUndefined()) { RValue_SetString(&m_v, text); }
    Value(const Value& o) : m_v(RValue_MakeUndefined()) { RValue_Copy(&m_v, &o.m_v); }
    Value(Value&& o) noexcept : m_v(o.m_v) { o.m_v = RValue_MakeUndefined(); }
    Value& operator=(const Value& o) {
        if (this != &o) RValue_Assign(&m_v, &o.m_v);
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            Release();
            m_v = o.m_v;
            o.m_v = RValue_MakeUndefined();
        }
        return *this;
    }
    ~Value() { Release(); }

    // Takes over a value the caller owned.
    static Value Adopt(RValue v) {
        Value out;
        out.m_v = v;
        return out;
    }

    RValue* get() { return &m_v; }
    const RValue* get() const { return &m_v; }
    uint32_t Kind() const { return RValue_Kind(&m_v); }
    bool IsUndefined() const { return Kind() == VALUE_UNDEFINED; }
    bool IsString() const { return Kind() == VALUE_STRING; }
    bool IsNumber() const {
        const uint32_t k = Kind();
        return k == VALUE_REAL || k == VALUE_BOOL || k == VALUE_INT32 || k == VALUE_INT64;
    }

    // The engine's conversions: a string parses, undefined is 0, and a real out of range (NaN and
    // the infinities too) truncates to the lowest integer, as the runner's conversion does.
    double Real() const { return Kind() == VALUE_REAL ? m_v.val : RValue_GetReal(Mut()); }
    int32_t Int() const { return RValue_GetInt32(Mut()); }
    int64_t Int64() const { return RValue_GetInt64(Mut()); }
    // A string's text, else null.
    const char* Text() const { return RValue_GetCString(&m_v); }

    // Releases the content and leaves the value undefined.
    void Clear() { RValue_Clear(&m_v); }

private:
    RValue* Mut() const { return const_cast<RValue*>(&m_v); }
    // Numbers, the most of what compiled code handles, hold nothing to release: no call for them.
    void Release() {
        if (RValue_NeedsFree(&m_v)) RValue_Free(&m_v);
    }
    RValue m_v;
};

// A script's result: `value` replaces what `result` held.
inline RValue& Return(RValue& result, const Value& value) {
    RValue_Assign(&result, value.get());
    return result;
}

// A real truncated to an integer by the runner's rule (INT32_MIN for NaN, the infinities and values
// out of range, where a C++ cast would be undefined).
inline int32_t ToInt(double d) { return Number_TruncInt32(d); }

// The comparisons of script code: numbers at the run-wide epsilon, strings by their bytes, and a
// number against anything else false for ==, <, <=, >, >= and true for !=.
enum class Cmp : int { Lt = 1, Le = 2, Eq = 3, Ne = 4, Ge = 5, Gt = 6 };

inline bool Compare(Cmp c, const Value& a, const Value& b) { return RValue_Compare(static_cast<int>(c), a.get(), b.get()); }
inline bool Compare(Cmp c, const Value& a, double b) {
    const RValue r = RValue_MakeReal(b);
    return RValue_Compare(static_cast<int>(c), a.get(), &r);
}
inline bool Compare(Cmp c, double a, const Value& b) {
    const RValue l = RValue_MakeReal(a);
    return RValue_Compare(static_cast<int>(c), &l, b.get());
}
inline bool Compare(Cmp c, double a, double b) {
    const RValue l = RValue_MakeReal(a), r = RValue_MakeReal(b);
    return RValue_Compare(static_cast<int>(c), &l, &r);
}

// Against a string literal a value that is not a string counts as the empty string, so a number
// never makes `x != ""` hold for ever. The literal is compared in place, never copied.
inline bool CompareText(Cmp c, const Value& a, const char* literal) {
    static char empty[] = "";
    RefString lit{const_cast<char*>(literal), 1, static_cast<int32_t>(std::strlen(literal))};
    RefString none{empty, 1, 0};
    RValue l = RValue_MakeUndefined(), r = RValue_MakeUndefined();
    l.kind = r.kind = VALUE_STRING;
    l.pRefString = a.IsString() ? a.get()->pRefString : &none;
    r.pRefString = &lit;
    return RValue_Compare(static_cast<int>(c), &l, &r);
}

template <class A, class B> bool Eq(const A& a, const B& b) { return Compare(Cmp::Eq, a, b); }
template <class A, class B> bool Ne(const A& a, const B& b) { return Compare(Cmp::Ne, a, b); }
template <class A, class B> bool Lt(const A& a, const B& b) { return Compare(Cmp::Lt, a, b); }
template <class A, class B> bool Le(const A& a, const B& b) { return Compare(Cmp::Le, a, b); }
template <class A, class B> bool Gt(const A& a, const B& b) { return Compare(Cmp::Gt, a, b); }
template <class A, class B> bool Ge(const A& a, const B& b) { return Compare(Cmp::Ge, a, b); }
inline bool Eq(const Value& a, const char* literal) { return CompareText(Cmp::Eq, a, literal); }
inline bool Ne(const Value& a, const char* literal) { return CompareText(Cmp::Ne, a, literal); }

// A condition holds only for a number above 0.5 (strictly); strings and undefined never hold.
inline bool Cond(double d) { return d > 0.5; }
inline bool Cond(const Value& v) { return v.IsNumber() && v.Real() > 0.5; }

}  // namespace kit
