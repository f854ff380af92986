#pragma once
// The general chunk's reader: it fills the run-wide settings (Services/RunSettings.h) at load.
#include <cstddef>
#include <cstdint>

#include "Services/RunSettings.h"

struct DataView;

// Defaults before any general chunk: window 800 by 480, flags 2, debugger port 6502, the default
// caption. Frees the copies held.
void General_Reset();
void General_Release();

// Offset of the room order's count from the start of the payload for a format version.
uint32_t General_RoomOrderOffset(uint8_t version);

// Pre-pass: the header fields (versions, names, ids, window size and flags, the version-dependent
// fields). False, leaving the settings as they were where unread, when the chunk is too short for
// its version or a string reference leads outside the block.
bool General_ReadHeader(const DataView& block, size_t offset, size_t length);

// Chunk walk: the header again, then the room order, script-object prototypes and, in the newer
// form, the game speed (which sets the frame timer) and the usage-report block. False when the
// chunk does not hold what its version promises.
bool General_Load(const DataView& block, size_t offset, size_t length);
