#pragma once
// Reading the game data block. The pre-pass (Code_Load) runs before the window exists: it reads the
// general chunk and registers the built-ins, notes the code, the string list and binds the
// variables. The walk (LoadGameData) runs after the graphics start: it empties every registry and
// hands each chunk, in file order, to the loader that owns it. The block is patched in place and
// must stay alive (loaders keep pointers into it) until the data file is released. The reading sits
// with the start-up, above every registry it fills; the chunk offsets it remembers are declared in
// Code/Code_Load.h for the interpreter and the scripts that read them.
#include <cstddef>
#include <cstdint>

// The pre-pass. False (with a message on the debug-output console) when the block is not a whole
// game file (its "FORM" length + 8 differs from the size) or a chunk it reads is damaged, and when a
// variable cannot be bound; the start must then stop.
bool Code_Load(uint8_t* block, size_t size);

// The chunk walk: true when every chunk was known and loaded. An unknown chunk logs
// "unknown Chunk %s:%d\n" on the debug-output console and makes the result false, and the walk
// goes on; a block that is not a whole game file, a damaged chunk or a binding failure stops it with
// false.
bool LoadGameData(uint8_t* block, size_t size);

// Forgets the remembered chunks and the bytecode binding state.
void Code_LoadRelease();
