#pragma once
// Virtual buttons: screen rectangles, in GUI coordinates, that act as a key or a mouse button of
// device 0 while a pointer contact lies inside them. They come from "options.ini" and from the
// virtual_key_* built-ins; shown ones are drawn as white rectangles at the end of the frame. The
// table also travels in game saves (IO_WriteStateToBuffer / IO_ReadStateFromBuffer).
#include <cstdint>

class IBuffer;

constexpr int kIOVirtualButtonSlots = 128;
constexpr int kIOVirtualButtonVersion = 851;
// Slot flags.
enum : uint16_t { IO_VB_IN_USE = 1, IO_VB_SHOWN = 2 };

struct VirtualButton {
    uint16_t flags;
    uint16_t index;            // the slot's own index; script handles are index + 1
    int32_t x1, y1, x2, y2;    // x2 = x1 + width, y2 = y1 + height (exclusive)
    int32_t width, height;
    int32_t u, v;              // from the options file; unused
    int32_t key;               // 1-255, 0 none
    int32_t button;            // mouse button 1-3 of device 0, used when key is 0
};

// The slot (0-127), or null outside the table.
VirtualButton* IO_VirtualButton(int index);
// The first free slot, or -1 when every slot is in use.
int IO_VirtualButtonAlloc();
// Frees the slot; indices outside the table are ignored.
void IO_VirtualButtonFree(int index);
// Frees every slot (room end).
void IO_VirtualButtonsClear();
// Empties the table and the hit history (IO_Init).
void IO_ResetVirtualButtons();
// The step's hit test over the step copy of the pointer records, ORed into the step state; the
// records it reads are consumed.
void IO_UpdateVirtualButtons();

// What the virtual_key_* built-ins do. Add answers the handle (index + 1) or -1 when no slot is
// free; the others answer false for a handle outside 1-128.
int IO_VirtualKeyAdd(int x, int y, int width, int height, int key);
bool IO_VirtualKeyDelete(int handle);
bool IO_VirtualKeyShow(int handle);
bool IO_VirtualKeyHide(int handle);

// The table in the save form (version 851, s32 count, per slot two s16 and ten s32).
bool IO_WriteStateToBuffer(IBuffer* buffer);
// Requires version 851, a count 0-128 and the bytes of every slot; the table changes only when
// all of it was read.
bool IO_ReadStateFromBuffer(IBuffer* buffer);
