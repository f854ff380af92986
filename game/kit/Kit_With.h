#pragma once
// `with (target) { ... }` for compiled game code: -1 self, -2 other, -3 all, an object (with its
// descendants), an instance id, or noone (-4: nothing). The instances are taken at the start and
// visited last-gathered first; one destroyed in the block is still visited, one created in it is
// not. The body returns void, or bool where false breaks out. Self and other come back on every exit.
#include <type_traits>

#include "Code/Code_With.h"

namespace kit {

constexpr int kSelf = -1, kOther = -2, kAll = -3, kNoone = -4;

template <class Body> void With(CInstance*& self, CInstance*& other, int target, Body&& body) {
    struct Scope {
        WithIterator it{};
        CInstance*& self;
        CInstance*& other;
        ~Scope() { WithIterator_End(&it, &self, &other); }
    } scope{WithIterator{}, self, other};
    if (WithIterator_Begin(&scope.it, &self, &other, target) <= 0) return;
    do {
        if constexpr (std::is_same_v<decltype(body()), bool>) {
            if (!body()) break;
        } else {
            body();
        }
    } while (WithIterator_Next(&scope.it, &self));
}

}  // namespace kit
