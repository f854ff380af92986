#pragma once
// Binding of old-style bytecode to the running program. The CODE chunk's entries give where the
// bytecode lies; the VARI and FUNC chunks name each variable and function with a chain of its
// uses through the bytecode, whose operand words receive the runtime's ids; bytecode of format 14
// and older is renumbered to the current opcodes. Every position a chain visits must lie inside
// the bytecode and is visited once, so damaged data fails the load instead of patching elsewhere.
#include <cstddef>
#include <cstdint>

struct DataView;

// Reads the CODE chunk's entry list: fills the game's code count and entry list and records where
// each entry's bytecode lies. Every entry and its bytecode must lie inside the chunk. False (with a
// message) when they do not.
bool CodeBinding_ReadCode(const DataView& block, size_t offset, size_t length, bool oldFormat);

// VARI: resets the variable counts, then binds every variable (format 15 and later: sizes the
// variable-name tables from the chunk's header first) and patches its occurrence chain. False stops
// the load: damaged data (with a message) or a name that cannot be placed (the error has been
// reported and, outside a relaunched pass, the process has ended).
bool CodeBinding_BindVariables(const DataView& block, size_t offset, size_t length, uint8_t version);

// FUNC: binds every function name through Function_Find and patches its occurrence chain; from
// format 15 the code-local name tables follow the entries. False as for the variables.
bool CodeBinding_BindFunctions(const DataView& block, size_t offset, size_t length, uint8_t version);

// CODE in the chunk walk, format 14 and older: renumbers every instruction word of every entry.
bool CodeBinding_RenumberOldCode(const DataView& block, size_t offset, size_t length);

// One old-format instruction word in the current numbering: the opcode field (bits 24-28) through
// the old-to-new table; the six old comparisons become opcode 21 with their kind (1-6) in bits 8-15.
uint32_t Code_RenumberOldOpcode(uint32_t word);
// Bytes of the operand that follows an instruction word (0 when its operand flag, bit 30, is clear).
uint32_t Code_OperandSize(uint32_t word);

// The counts the VARI header gave (0 before one was read).
struct VariableCounts {
    uint32_t globals, instances, locals;
};
VariableCounts CodeBinding_VariableCounts();

// Forgets the code ranges and the visit record.
void CodeBinding_Release();

// Writes "Game file damaged: <what> (chunk <tag>)\n" on the debug-output console.
void GameFile_Damaged(const char* what, const char* tag);
