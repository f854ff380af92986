#pragma once
// Input recording and playback: the keyboard and mouse step state of every step written to a file
// ("-record"), or read back from one instead of the real input ("-playback", which wins). The file is
// a plain sequence of 3,034-byte records, little-endian, with no header.
#include <cstdint>
#include <cstdio>

#include "IO/IO_Main.h"

constexpr int kIORecordSize = 3034;

// The step state's recorded fields in record order; codes after the string's terminator are 0.
void IO_PackRecord(const IO_State& state, uint8_t out[kIORecordSize]);
// The record's fields into the state. The string's last code is forced to 0.
void IO_UnpackRecord(const uint8_t in[kIORecordSize], IO_State& state);

// Opens the file the command line named (IO_Init) and hooks the step; a file that cannot be opened
// gives a console line and no recording or playback.
void IO_OpenRecording();
// Closes the file (IO_End).
void IO_CloseRecording();
// Whether a file is open for recording or for playback.
bool IO_Recording();
bool IO_PlayingBack();
