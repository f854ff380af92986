#pragma once
// The chunks of the game data block that the interpreter and the scripts read again after the
// loading (Runner/Runner_GameData.h reads the block and fills these).
#include <cstddef>
#include <cstdint>

// Chunks the loader remembers: block offsets of payloads (0 = none).
struct GameFileChunks {
    size_t general = 0, generalLength = 0;
    size_t strings = 0;        // STRG: offset of the first entry (each the offset of a string's length word)
    uint32_t stringCount = 0;
    size_t globals = 0;        // GLOB: offset of the first code index of the global initialisation code
    uint32_t globalCount = 0;
    size_t variables = 0;      // VARI
    uint32_t variableWords = 0;
    size_t texturePages = 0, texturePagesLength = 0;  // TPAG
};
extern GameFileChunks g_GameFileChunks;
