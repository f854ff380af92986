#pragma once
// The buffer index table: scripts and other subsystems name buffers by small indices. The table is
// a list of 32-slot chunks that never move once made, so Buffer_Find takes no lock while another
// thread reserves (and grows the table) under "Buffer_Alloc".
#include "Buffer/IBuffer.h"

// The lowest empty slot, reserved; the table grows (32 slots first, then double) when none is.
int Buffer_AllocIndex();
// The buffer of the index, or null (outside the table, empty or still reserved).
IBuffer* Buffer_Find(int index);
// A new buffer of the size, type and alignment: its index, or -1 (with a fatal error) for a type
// outside 0..4.
int Buffer_Create(int size, int type, int alignment);
// A fixed buffer of alignment 1 over the memory, owning it when asked.
int Buffer_CreateOverData(void* memory, int size, bool owns);
// Stores a buffer made elsewhere at a new index (the table owns it from then on).
int Buffer_Add(IBuffer* buffer);
void Buffer_Free(int index);
// Write on the index's buffer; a bad index is a fatal error and gives -1.
int Buffer_Write(int index, int dataType, const RValue* value);
// Destroys every buffer and gives the table back (shut-down).
void Buffer_FreeAll();

// Registers the buffer built-ins, which live with the buffers.
void Function_Buffer_Init();
