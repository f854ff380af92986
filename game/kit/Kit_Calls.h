#pragma once
// Calls from compiled game code: built-ins through their B:: slot (the function table, as the
// interpreter calls them) and scripts directly, with self and other staying the caller's.
// Arguments are kit values, numbers or texts; a text argument becomes a string for the call only.
#include <type_traits>

#include "Code/Code_CompiledModule.h"
#include "Code/Code_Function.h"
#include "kit/Kit_Value.h"

namespace kit {

// Sees every built-in call made through the kit (tests log chosen names); null: none.
using CallObserver = void (*)(const CompiledBuiltin& builtin, CInstance* self, int argc, RValue** args);
inline CallObserver g_CallObserver = nullptr;

namespace detail {
// An argument as the call sees it: a kit value is passed as it is, numbers and texts are held here.
struct Arg {
    Value held;
    RValue* ptr;
    Arg(const Value& v) : ptr(const_cast<RValue*>(v.get())) {}  // NOLINT
    Arg(double d) : held(d), ptr(held.get()) {}                  // NOLINT
    Arg(int n) : held(n), ptr(held.get()) {}                     // NOLINT
    Arg(const char* text) : held(text), ptr(held.get()) {}       // NOLINT
    Arg(const Arg&) = delete;
};
}  // namespace detail

template <class... A> Value Call(const CompiledBuiltin& b, CInstance* self, CInstance* other, A&&... args) {
    Value result;
    detail::Arg held[sizeof...(A) + 1] = {detail::Arg(std::forward<A>(args))..., detail::Arg(0)};
    RValue* ptrs[sizeof...(A) + 1];
    for (size_t i = 0; i < sizeof...(A); ++i) ptrs[i] = held[i].ptr;
    const int argc = static_cast<int>(sizeof...(A));
    if (g_CallObserver) g_CallObserver(b, self, argc, ptrs);
    Function_CallByIndex(self, other, *result.get(), argc, b.slot, ptrs);
    return result;
}

template <class... A> Value CallScript(CompiledScriptFn script, CInstance* self, CInstance* other, A&&... args) {
    Value result;
    detail::Arg held[sizeof...(A) + 1] = {detail::Arg(std::forward<A>(args))..., detail::Arg(0)};
    RValue* ptrs[sizeof...(A) + 1];
    for (size_t i = 0; i < sizeof...(A); ++i) ptrs[i] = held[i].ptr;
    script(self, other, *result.get(), static_cast<int>(sizeof...(A)), ptrs);
    return result;
}

}  // namespace kit
