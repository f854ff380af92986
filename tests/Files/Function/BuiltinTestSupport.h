#pragma once
// Calls built-ins by name as the interpreter does (result, self, other, argument count, arguments),
// and records what goes to a console piece by piece.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Services/Console.h"

namespace builtintest {

inline const FunctionEntry* Entry(const char* name) {
    for (int i = 0; i < Function_Count(); ++i)
        if (std::strcmp(Function_Entry(i)->name, name) == 0) return Function_Entry(i);
    ADD_FAILURE() << "no built-in " << name;
    return nullptr;
}

// Calls the built-in with the given arguments (released afterwards) and answers its result, which
// the caller releases.
inline RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr,
                   CInstance* other = nullptr) {
    RValue result = RValue_MakeUndefined();
    if (const FunctionEntry* e = Entry(name)) {
        FunctionCallScope scope(e);
        e->function(result, self, other, static_cast<int>(args.size()), args.data());
    }
    for (RValue& a : args) RValue_Free(&a);
    return result;
}

// Calls the built-in for what it does; its result is released.
inline void Builtin(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
    RValue r = Call(name, std::move(args), self);
    RValue_Free(&r);
}

inline double Number(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
    RValue r = Call(name, std::move(args), self);
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL) << name;
    const double d = r.val;
    RValue_Free(&r);
    return d;
}

inline RValue N(double d) { return RValue_MakeReal(d); }

// The names registered from index `from` on, in order.
inline std::vector<std::string> NamesFrom(int from) {
    std::vector<std::string> names;
    for (int i = from; i < Function_Count(); ++i) names.emplace_back(Function_Entry(i)->name);
    return names;
}

// Every Output call as one piece.
class PieceConsole : public tagIConsole {
public:
    void OutputV(const char* fmt, va_list ap) override {
        va_list copy;
        va_copy(copy, ap);
        const int n = std::vsnprintf(nullptr, 0, fmt, copy);
        va_end(copy);
        std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
        std::vsnprintf(s.data(), s.size() + 1, fmt, ap);
        pieces.push_back(s);
    }
    std::string All() const {
        std::string all;
        for (const std::string& p : pieces) all += p;
        return all;
    }
    std::vector<std::string> pieces;
};

// Points main_csol at a piece console for a scope.
class MainConsoleCapture {
public:
    MainConsoleCapture() : m_saved(main_csol) { main_csol = &console; }
    ~MainConsoleCapture() { main_csol = m_saved; }
    PieceConsole console;

private:
    tagIConsole* m_saved;
};

}  // namespace builtintest
