#include "IO/IO_Main.h"

#include <cstring>

#include "IO/IO_Window.h"

namespace {
// The frame's copy of the raw input state.
IO_PendingInput g_frameInput;
}

// The only keyboard and mouse state so far is what the window's input handlers record.
void IO_Clear() { IO_Window_ClearInput(); }

void IO_InitVirtualButtons(IniFile*) {}

void IO_Init() {
    std::memset(&g_frameInput, 0, sizeof g_frameInput);
    IO_Clear();
}

void IO_CopyRawInput() { std::memcpy(&g_frameInput, &g_IOPending, sizeof g_frameInput); }

void IO_CloseRecording() {}
