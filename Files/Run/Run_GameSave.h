#pragma once
// Saving and loading the running game: the run state, global variables, cameras, every stored room
// with its instances and layers, and the input state, as typed items of a buffer (layout version
// 851). A save happens at once; a load is queued and carried out at the start of the next step.
//
// A saved game is outside input. A load reads the whole buffer aside first; any damage (a piece cut
// short, a forged count, a current room index naming no stored room, a pending code naming no
// room) frees what was read, changes nothing and writes a warning on the debug-output console.
// Only when everything was read is it swapped in, by a commit that cannot fail.
#include <cstdint>

class IBuffer;

constexpr int32_t kGameSaveVersion = 851;

// Writes a saved game to the name's file in the save area (replacing it whole). False when the name
// leaves the save area or the write fails; an older file then stays as it was.
bool Game_Save(const char* name);
// Writes the saved state into the buffer at its position; false when the index has no buffer.
bool Game_SaveBuffer(int bufferIndex);
// Reads the file (the save area first, then the game's folder) into a temporary buffer and queues
// it; false, with a warning, when there is no name or no such file or a file load already waits.
bool Game_Load(const char* name);
// Queues the buffer for loading (read from its position); false with a warning when a file load
// already waits or the index has no buffer.
bool Game_LoadBuffer(int bufferIndex);
// Carries out the queued load (start of a step); true when it succeeded, false when nothing was
// queued or the saved state was refused.
bool Game_ProcessPending();
// Drops a queued load and its temporary buffer (game end, tests).
void Game_ClearPending();

// The pieces, for the benchmarks and tests.
void Game_WriteRunState(IBuffer* buffer);
void Game_WriteRooms(IBuffer* buffer);
