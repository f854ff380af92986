#pragma once
// The interpreter benchmark's loop, in the assembler's words, shared with the tests that check what
// the fast loop does with it.

namespace vmprograms {

// s = 0; i = 0; while (i < n) { s = s + i*3 - (i mod 7); i = i + 1 } with locals s, i, n; n is
// argument 0.
inline const char* const kLoop = R"(
    push.v args 0
    pop.v.v local 100002
    push.i.e 0
    conv.i.v
    pop.v.v local 100000
    push.i.e 0
    conv.i.v
    pop.v.v local 100001
  top:
    push.l.v 100001
    push.l.v 100002
    set.v.v lt
    bf done
    push.l.v 100000
    push.l.v 100001
    push.i.e 3
    mul.i.v
    add.v.v
    push.l.v 100001
    push.i.e 7
    mod.i.v
    sub.v.v
    pop.v.v local 100000
    push.l.v 100001
    push.i.e 1
    add.i.v
    pop.v.v local 100001
    b top
  done:
    push.l.v 100000
    ret.v
)";

}  // namespace vmprograms
