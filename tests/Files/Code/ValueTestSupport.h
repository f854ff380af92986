#pragma once
// Shared helpers of the value tests: a fixture that checks every test gives back all the memory it
// took, value makers, and the check of a run-time error's message (ZKError ends the process outside
// a relaunched pass, so the message is read from a death test's stderr).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"

#ifdef ZK_SANITIZE
#include <sanitizer/lsan_interface.h>
#define ZK_TEST_HAVE_LSAN 1
#endif

namespace valtest {

class StderrConsole : public tagIConsole {
public:
    void OutputV(const char* fmt, va_list ap) override { std::vfprintf(stderr, fmt, ap); }
};

// In a death-test child: error lines go to stderr, no dialog, and the exit is not a leak report.
inline void RouteErrorsToStderr() {
    static StderrConsole console;
    main_csol = &console;
    g_OptHeadless = true;
    g_OptNoErrors = true;
#ifdef ZK_TEST_HAVE_LSAN
    __lsan_disable();
#endif
}

inline std::string RegexQuote(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string(".[]()*+?{}|^$\\").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// The whole console line: the message must end where the line does.
// The message as a line of the error report that the main console prints after "ERROR!!! :: ".
inline std::string ErrorLine(const std::string& message) { return "\n" + RegexQuote(message) + "\n#"; }

// Every value test must give back every block it took from the memory manager.
class ValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_blocks = MemoryManager::TotalBlocks();
        g_ErrorSuppressed = false;
        g_ErrorAbort = false;
    }
    void TearDown() override {
        g_ErrorSuppressed = false;
        g_ErrorAbort = false;
        EXPECT_EQ(MemoryManager::TotalBlocks(), m_blocks) << "memory-manager blocks leaked";
    }
    // Errors report nothing and return, setting g_ErrorAbort: for checking fallback results.
    void SuppressErrors() {
        g_ErrorSuppressed = true;
        g_ErrorAbort = false;
    }

private:
    int64_t m_blocks = 0;
};

// A value owning its content for the lifetime of a test scope.
class Val {
public:
    Val() : m_v(RValue_MakeUndefined()) {}
    explicit Val(const RValue& v) : m_v(v) {}
    ~Val() { RValue_Free(&m_v); }
    Val(const Val&) = delete;
    Val& operator=(const Val&) = delete;
    RValue* operator&() { return &m_v; }
    RValue* get() { return &m_v; }
    RValue& operator*() { return m_v; }
    RValue* operator->() { return &m_v; }

private:
    RValue m_v;
};

inline RValue Str(const char* text) {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    RValue_CreateString(&v, text);
    return v;
}

// A one-row array of the given values (each copied in; the temporaries are released).
inline RValue Row(std::initializer_list<RValue> items) {
    RValue a = RValue_MakeUndefined();
    int col = 0;
    for (RValue item : items) {
        RValue_SetArrayElement(&a, &item, ArrayIndex_Pack(0, col++));
        RValue_Free(&item);
    }
    if (col == 0) {
        a.kind = VALUE_ARRAY;
        a.pRefArray = RefDynamicArray_New(nullptr);
    }
    // The value moves out of this function: drop the owner that pointed at the local.
    if (a.pRefArray->pOwner == &a) a.pRefArray->pOwner = nullptr;
    return a;
}

inline std::string Display(const RValue* v) {
    char* start = nullptr;
    char* pos = nullptr;
    size_t capacity = 0;
    RValue_AppendText(pos, start, capacity, v);
    std::string text = start ? start : "";
    MM_Free(start);
    return text;
}

}  // namespace valtest
