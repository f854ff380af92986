#pragma once
// Code objects: every piece of game code the runner can run (an event, a script, a room's or an
// instance's creation code, a global initialisation block) is a CCode. It points at a function of the
// compiled game module or holds bytecode for the interpreter. The code table numbers the code objects
// that rooms and instances refer to.
#include <cstddef>
#include <cstdint>

#include "Code/Code_DataView.h"
#include "Code/Code_RValue.h"
#include "Services/Options.h"

class CInstance;
struct CompiledFunction;

// What the data file gave of the game's code; the loader fills it, code objects and scripts read it.
struct GameCodeData {
    DataView data;               // the whole data block; loaders keep pointers into it
    bool hasCode = false;        // a CODE chunk was read
    bool oldFormat = false;      // format version 14 or earlier: old code entries and variable list
    int32_t codeCount = 0;       // entries of the CODE chunk
    size_t codeList = 0;         // block offset of the CODE chunk's first entry reference
};
extern GameCodeData g_GameCode;

// Bytecode with its length, locals count and argument word. Code that lies inside the game data
// block belongs to the data and is not freed with the buffer; other code was allocated through the
// memory manager and is.
class VMBuffer {
public:
    VMBuffer(int size, int locals, int argumentWord, const uint8_t* code);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    int m_size;
    int m_locals;
    int m_argumentWord;
    const uint8_t* m_pCode;
    void* m_pHandlerList = nullptr;  // derived from the code by the interpreter, freed with the buffer
    void* m_pIndexMap = nullptr;
    int m_handlerState = 0;          // 0 not built yet, 1 built, -1 refused (the code never runs)

    // Checks the code once and builds the interpreter's handler list (one per instruction) and the
    // map from word offset to instruction index. False, for good, when an instruction or operand
    // does not fit, a branch or with target is not an instruction start or the end, or the stack's
    // items are popped as other types than they were pushed as.
    bool BuildHandlerTable();
    uint8_t* m_pEntries = nullptr;    // by word, from the stack check: where code may be entered
    int32_t* m_pLive = nullptr;       // from the stack check: the items under each instruction's operands
    const char* m_refusal = nullptr;  // why the code was refused, with the instruction's offset
    int m_refusedAt = -1;
    bool m_ownsCode;                 // decided when built: the code lies outside the game data block
};

class CCode {
public:
    // Builds the code object of code entry `index`; kind 2 when flag is 1, else 1. With compiled code
    // the entry of the compiled function table; else, for an index inside the CODE chunk, the
    // entry's bytecode. Any other index gives a code object that runs nothing.
    CCode(int index, int flag);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    CCode* m_pNext = nullptr;                    // list of all code objects
    int m_kind = 1;                              // 1 or 2 runnable, 3 constant, 0 or less nothing
    const char* m_pSource = "";                  // source text, "" when none
    RValue m_value = RValue_MakeReal(0.0);       // kind 3: the result each run gives a copy of
    VMBuffer* m_pVM = nullptr;                   // bytecode
    VMBuffer* m_pLineTable = nullptr;            // debug line table
    const char* m_pText = "";                    // the source text, kept for the debugger
    const char* m_pName = nullptr;               // code name (compiled code: the trace name)
    int m_index = -1;                            // index in the game's code entries
    const CompiledFunction* m_pCompiled = nullptr;
    bool m_notListed = true;                     // not in the list of all code objects
    uint32_t m_codeStart = 0;                    // new code format: offset inside a shared block
    int m_locals = 0;                            // new code format
    int m_argc = 0;                              // low 13 bits of the argument word
    int m_argFlags = 0;                          // top 3 bits of the argument word

private:
    void ReadEntry(int index);
};

// Empties the code table and forgets the game's code (run-wide set-up).
void Code_Init();
// Deletes the code table's code objects, frees the table and forgets the game's code.
void Code_Release();

// The number of code entries of the game: the compiled function count with compiled code, else the
// CODE chunk's count.
int Code_GameCodeCount();

// The list of all code objects with an index of 0 or more.
CCode* Code_FirstListed();
int Code_ListedCount();

// The code object of a code-table slot from 0 to count - 1, else null.
CCode* Code_GetByIndex(int slot);
int Code_TableCount();
int Code_TableCapacity();
// Adds a slot and answers it: a new code object for `index` when the game has bytecode or compiled
// code and the index is not -1, else null. Answers -1 and adds nothing when the table cannot grow;
// callers treat that as no code.
int Code_AddToTable(int index, int flag);

// Runs a code object for self and other; answers true. Clears the error-abort flag and the pending
// error first. Errors reach the caller through the run-time error reports. A script's run is given
// its arguments (see VM_Exec); event code runs with none.
bool Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag, int argc = 0,
              RValue* args = nullptr);
// Code_Run, counting a run that left a run-time error as failed: the pending error is then set
// and the result value released (left undefined).
bool Code_TryRun(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag, int argc = 0,
                 RValue* args = nullptr);
// Event, room-start and global-initialisation code: Code_Run, reporting a failed run (not fatal).
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);
// Script calls.
bool Code_ExecuteForScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);
