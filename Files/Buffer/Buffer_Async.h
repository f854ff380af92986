#pragma once
// Asynchronous buffer saves and loads: each call queues an entry, alone or in a named group, and one
// request of the asynchronous request list carries a group's entries. The work runs on the main
// thread in the first async phase after the request was made, and its result arrives as event 72
// with "id", "status" (1 when every file was saved or loaded) and "error" (0).
#include <cstdint>

class IBuffer;

// buffer_save_async: a copy of the range (clamped to the buffer) taken now. The request id, or -1
// inside a group.
int32_t BufferAsync_Save(IBuffer* buffer, const char* name, int offset, int size);
// buffer_load_async: the buffer index is looked up when the work runs (a deleted buffer counts as
// a failed load). The request id, or -1 inside a group or on error.
int32_t BufferAsync_Load(int bufferIndex, const char* name, int offset, int size);
// buffer_async_group_begin / _option / _end.
void BufferAsync_GroupBegin(const char* name);
int BufferAsync_GroupOption(const char* option, const char* text, double number);
int32_t BufferAsync_GroupEnd();
// Drops the open group, its pending entries and the options.
void BufferAsync_Release();

// The five built-ins, registered after the other buffer names.
void Function_BufferAsync_Init();
