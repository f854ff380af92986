/*
 * Helpers that read and write built-ins by name. Each name goes through Variable_BuiltIn_Find to
 * get its id, and a failed lookup or access is recorded as a gtest failure tagged with the name,
 * without stopping the test. BuiltInTest builds the table in SetUp and frees it in TearDown,
 * nested inside RunWideTest's own setup.
 */
#pragma once
// Reads and writes built-in variables by name through the table, as compiled code does by id.
#include <gtest/gtest.h>

#include <string>

#include "Code/Code_StringHelpers.h"
#include "Code/Code_Variable.h"
#include "Files/Code/RunWideTest.h"
#include "Variable/Variable_BuiltIn.h"
#include "Variable/Variable_Support.h"

namespace vartest {

class BuiltInTest : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        Variable_BuiltIn_Init();
    }
    void TearDown() override {
        Variable_BuiltIn_FreeAll();
        RunWideTest::TearDown();
    }
};

inline int IdOf(const char* name) {
    int id = Variable_BuiltIn_Find(name);
    // A failed lookup still returns its negative id; the EXPECT only records the failure.
    EXPECT_GE(id, 0) << name;
    return id;
}

inline RValue Get(CInstance* self, const char* name, int index = kVarNoIndex) {
    RValue r = RValue_MakeUndefined();
    EXPECT_TRUE(Variable_GetValue(self, IdOf(name), index, &r)) << name;
    return r;
}

inline double Num(CInstance* self, const char* name, int index = kVarNoIndex) {
    RValue r = Get(self, name, index);
    EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_REAL)) << name;
    return r.val;
}

inline std::string Text(CInstance* self, const char* name) {
    RValue r = Get(self, name);
    const char* s = RValue_GetCString(&r);
    // "<no text>" marks a value with no C string, so it stays distinct from an empty string.
    std::string out = s ? s : "<no text>";
    RValue_Free(&r);
    return out;
}

inline bool Set(CInstance* self, const char* name, double d, int index = kVarNoIndex) {
    RValue v = RValue_MakeReal(d);
    return Variable_SetValue(self, IdOf(name), index, &v);
}

inline bool SetValue(CInstance* self, const char* name, RValue v, int index = kVarNoIndex) {
    bool ok = Variable_SetValue(self, IdOf(name), index, &v);
    // SetValue takes ownership of its argument and frees it after the set; Set builds a real
    // number, which needs no freeing.
    RValue_Free(&v);
    return ok;
}

inline RValue Str(const char* text) {
    RValue v = RValue_MakeUndefined();
    // The caller owns the returned string value and must free it or pass it to SetValue.
    RValue_CreateString(&v, text);
    return v;
}

}  // namespace vartest
