#pragma once
// Assembler and disassembler of the interpreter's bytecode, for tests, benchmarks and fuzz seeds.
// A tool library: the engine never links it.
//
// One instruction per line; ';' starts a comment; "name:" defines a label. Mnemonics are the
// instruction names with their type suffixes, as the interpreter names them:
//   push.d 1.5   push.i 7   push.l 9   push.b 1   push.s <string index>   push.ds <index>   push.e -3
//   push.i.e 5                      (the 16-bit immediate form)
//   push.l.v 100001  push.g.v 100000  push.b.v <built-in index>
//   push.v <scope> <id> [flags]     pushv.v <scope>            (variable reads)
//   pop.v.T <scope> <id> [flags]    pop.i.T <scope> <id> [flags]   popv.v.v <scope>
//   pop.e.T <a> <b>                 (rotating pop)
//   dup.T <value>   conv.T.U   add.T.U  sub  mul  div  rem  mod  and  or  xor  shl  shr  neg.T  not.T
//   set.T.U lt|le|eq|ne|ge|gt
//   b label   bt label   bf label   pushenv label   pushenv.obj label   popenv label   popenv exit
//   call.i <function id> <argc>     call.v <argc>
//   ret.T   exit.i   popz.T   break <value>   .word <raw 32-bit word>
// Scopes: a number or self other all noone global builtin local localself value keyed chain outer
// args unset; "stack" pops the scope. Flags: "[]" an array index is popped, "inst" adds 100000 to the
// scope, "nodel" clears the deletable flag.
#include <cstdint>
#include <string>
#include <vector>

namespace vmasm {

struct Result {
    std::vector<uint32_t> words;
    std::string error;   // empty on success: "line N: what"
};

Result Assemble(const std::string& text);
// Throws std::runtime_error with the error; for fixtures known to be right.
std::vector<uint32_t> AssembleOrThrow(const std::string& text);

std::string Disassemble(const std::vector<uint32_t>& words);

}  // namespace vmasm
