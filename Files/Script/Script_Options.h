#pragma once
// Game options of the data file that the runner reads. This is the first form: the options chunk is
// accepted but not read yet, so every option keeps its default.
#include <cstddef>

struct DataView;

extern bool g_OptionAbortOnError;   // every error aborts the game

// Clears the game options before a game is loaded.
void Option_Init();

// Reads the OPTN chunk (block, payload offset, payload length).
bool Option_Load(const DataView& block, size_t offset, size_t length);
// Reads the LANG chunk.
bool Language_Load(const DataView& block, size_t offset, size_t length);

// The new-audio option: sounds are audio assets (SOND through Audio_Load, AGRP, AUDO through
// Audio_WAVs) instead of legacy sound records. Off by default.
bool Option_UseNewAudio();
