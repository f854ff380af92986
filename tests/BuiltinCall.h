#pragma once
// Calls a registered built-in by name with script values, the way compiled code does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"

namespace builtin {

// Arguments owned for one call; strings are released with it.
class Args {
public:
    Args() = default;
    Args(std::initializer_list<RValue> values) : m_values(values) {}
    ~Args() {
        for (RValue& v : m_values) RValue_Free(&v);
    }
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;
    RValue* data() { return m_values.data(); }
    int size() const { return static_cast<int>(m_values.size()); }

private:
    std::vector<RValue> m_values;
};

inline RValue N(double v) { return RValue_MakeReal(v); }
inline RValue S(const char* text) {
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    return v;
}

// The result value of the call (the caller frees it); undefined when the name is not registered.
inline RValue Result(const char* name, Args& args, RValue start = RValue_MakeUndefined()) {
    int id = -1;
    if (!Function_Find(name, &id)) {
        ADD_FAILURE() << name << " is not registered";
        return start;
    }
    Function_Entry(id)->function(start, nullptr, nullptr, args.size(), args.data());
    return start;
}
inline RValue Result(const char* name, Args&& args) { return Result(name, args); }

// The number result (NaN for another kind).
inline double Number(const char* name, Args&& args) {
    RValue r = Result(name, args);
    uint32_t kind = RValue_Kind(&r);
    double v = kind == VALUE_REAL || kind == VALUE_BOOL ? r.val
               : kind == VALUE_INT32                    ? r.v32
               : kind == VALUE_INT64                    ? static_cast<double>(r.v64)
                                                        : NAN;
    RValue_Free(&r);
    return v;
}
// The text result ("(not a string)" for another kind).
inline std::string Text(const char* name, Args&& args) {
    RValue r = Result(name, args);
    const char* t = RValue_GetCString(&r);
    std::string s = t ? t : "(not a string)";
    RValue_Free(&r);
    return s;
}

inline std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 0; i < Function_Count(); ++i) out.push_back(Function_Entry(i)->name);
    return out;
}

// The table as "name argc," entries in order; every entry must have the flag.
inline std::string Registrations(int flag) {
    std::string out;
    for (int i = 0; i < Function_Count(); ++i) {
        const FunctionEntry* e = Function_Entry(i);
        EXPECT_EQ(e->flag, flag) << e->name;
        out += std::string(e->name) + " " + std::to_string(e->argc) + ",";
    }
    return out;
}

}  // namespace builtin
