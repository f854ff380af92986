/*
 * Keeps a fixed table of 128 virtual buttons, filled from the options INI or by the add built-ins,
 * where a slot with flags 0 is free. Each step, IO_UpdateVirtualButtons tests the step's pointer
 * contacts against the in-use rectangles of slots 0-31. It compares the hits with the previous
 * step's to OR pressed, down and released into the key or mouse entries. Shown slots are drawn as
 * white quads mapped from GUI space into the application surface. The whole table is written to
 * and read from save buffers, and a read is staged so that a failed read changes nothing.
 */
#include "IO/IO_VirtualButtons.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "Buffer/IBuffer.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Number.h"
#include "Debug/Debug_Overlay.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_GUI.h"
#include "Graphics_API/GR_View.h"
#include "Graphics_API/Host/GR_Window.h"
#include "IO/IO_Main.h"
#include "Support/Support_Ini.h"

namespace {

// A slot is taken whenever any flag bit is set. Free and delete clear only the flags and leave the
// other fields as they were, so every fill starts with VirtualButton{}.
VirtualButton g_buttons[kIOVirtualButtonSlots];
// Bit i is slot i's hit in the last update. XOR with the new mask gives the edges; only
// IO_ResetVirtualButtons zeroes it.
uint32_t g_previousHits = 0;
char g_texture[256];   // kept from the options file, not used

bool InUse(const VirtualButton& b) { return (b.flags & IO_VB_IN_USE) != 0; }

// A constant's value truncated, low 8 bits; 0 when there is no such constant.
int ConstantByte(const char* name) {
    // The constant is copied before the read. Example: a value of 300.7 truncates to 300, and 300
    // & 0xFF gives 44.
    const RValue* c = Code_Constant_Find(name);
    if (!c) return 0;
    RValue copy = *c;
    return Number_TruncInt32(RValue_GetReal(&copy)) & 0xFF;
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Null or empty gives 0. "VK_" names are looked up as constants. An "MB_" name or leading
// whitespace gives 0, which leaves the entry to its BUTTON. Anything else is its first byte as it
// stands, with no case folding: "A" gives 65 and "a" gives 97.
int ParseKey(const char* text) {
    if (!text || !*text) return 0;
    if (StartsWith(text, "VK_")) return ConstantByte(text);
    if (StartsWith(text, "MB_") || std::isspace(static_cast<unsigned char>(text[0]))) return 0;
    return static_cast<unsigned char>(text[0]);
}

// Only "MB_" constant names count; any other text or null gives 0.
int ParseButton(const char* text) { return text && StartsWith(text, "MB_") ? ConstantByte(text) : 0; }

// The far edges are exclusive. Example: x 10 and width 20 give x2 30, so column 29 hits and column
// 30 does not.
void Fill(VirtualButton& b, int x, int y, int w, int h) {
    b.x1 = x;
    b.y1 = y;
    b.width = w;
    b.height = h;
    // Wrapping like the stored 32-bit fields would, without signed overflow.
    b.x2 = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(w));
    b.y2 = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(h));
}

// One edge into a key or button table triple: pressed on a new hit, down while it stays,
// released when it leaves.
void Drive(uint8_t& down, uint8_t& pressed, uint8_t& released, bool now, bool flip) {
    pressed |= now && flip;
    down |= now && !flip;
    released |= !now && flip;
}

}  // namespace

// Slots are 0-based here; script handles are slot + 1 and go through FromHandle.
VirtualButton* IO_VirtualButton(int index) {
    return index >= 0 && index < kIOVirtualButtonSlots ? &g_buttons[index] : nullptr;
}

// Scans from slot 0, so the lowest free slot is reused first. A slot whose flags hold only the
// shown bit still counts as taken.
int IO_VirtualButtonAlloc() {
    for (int i = 0; i < kIOVirtualButtonSlots; ++i)
        if (g_buttons[i].flags == 0) return i;
    return -1;
}

void IO_VirtualButtonFree(int index) {
    if (VirtualButton* b = IO_VirtualButton(index)) b->flags = 0;
}

void IO_VirtualButtonsClear() {
    for (VirtualButton& b : g_buttons) b.flags = 0;
}

// Unlike IO_VirtualButtonsClear, zeroes every field and the hit history as well.
void IO_ResetVirtualButtons() {
    std::memset(g_buttons, 0, sizeof g_buttons);
    g_previousHits = 0;
    g_texture[0] = '\0';
}

// A null INI is ignored and a count of 0 or less adds nothing. Sections are numbered by entry
// (IO_BUTTON_0 up), not by slot: if slots are already taken, entry 0 may land in slot 3.
void IO_InitVirtualButtons(IniFile* ini) {
    if (!ini) return;
    int count = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    // Longer texture names are cut to 255 characters.
    std::snprintf(g_texture, sizeof g_texture, "%s", ini->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", ""));
    char section[32];
    // Entries past a full table would all be skipped: stop there instead of reading them.
    for (int i = 0; i < count; ++i) {
        int slot = IO_VirtualButtonAlloc();
        if (slot < 0) break;
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        VirtualButton& b = g_buttons[slot];
        // Clears fields left by an earlier user of the slot. A loaded button gets only the in-use
        // flag, so it is not drawn until shown.
        b = VirtualButton{};
        b.index = static_cast<uint16_t>(slot);
        Fill(b, ini->ReadInt(section, "X", 0), ini->ReadInt(section, "Y", 0), ini->ReadInt(section, "W", 0),
             ini->ReadInt(section, "H", 0));
        b.u = ini->ReadInt(section, "U", 0);
        b.v = ini->ReadInt(section, "V", 0);
        // A missing KEY reads as null, which ParseKey turns into 0.
        b.key = ParseKey(ini->ReadString(section, "KEY", nullptr));
        b.button = ParseButton(ini->ReadString(section, "BUTTON", nullptr));
        b.flags = IO_VB_IN_USE;
    }
}

// Only records with the top flag bit set are contacts. Each one is mapped from window to GUI
// coordinates, truncated, and then has its flags zeroed. Records without that bit are skipped and
// left untouched.
void IO_UpdateVirtualButtons() {
    uint32_t hits = 0;
    for (PointerRecord& r : g_IOPointersStep) {
        if (!(static_cast<uint32_t>(r.flags) & 0x80000000u)) continue;
        float gx = 0, gy = 0;
        GR_GUI_WindowToGui(static_cast<float>(r.x), static_cast<float>(r.y), &gx, &gy);
        int x = Number_TruncInt32(gx), y = Number_TruncInt32(gy);
        // The hit mask has one bit per slot: slots from 32 on never register.
        for (int i = 0; i < 32; ++i) {
            const VirtualButton& b = g_buttons[i];
            if (InUse(b) && b.x1 <= x && x < b.x2 && b.y1 <= y && y < b.y2) hits |= 1u << i;
        }
        r.flags = 0;
    }
    // Example: previous 0b01 and now 0b10 give changed 0b11, so slot 0 is released and slot 1
    // pressed.
    uint32_t changed = hits ^ g_previousHits;
    IO_State& s = g_IOStep;
    for (int i = 0; i < 32; ++i) {
        const VirtualButton& b = g_buttons[i];
        if (!InUse(b)) continue;
        bool now = (hits >> i) & 1, flip = (changed >> i) & 1;
        // The key wins. The mouse button is used only when key is 0. A key outside 1-255, which
        // IO_VirtualKeyAdd does not check, drives nothing.
        if (b.key >= 1 && b.key <= 255) {
            Drive(s.keyDown[b.key], s.keyPressed[b.key], s.keyReleased[b.key], now, flip);
        } else if (b.key == 0 && b.button >= 1 && b.button <= kIOMouseButtons) {
            // The mouse arrays are indexed by button - 1, so button 1 drives entry 0.
            int m = b.button - 1;   // device 0
            Drive(s.mouseDown[m], s.mousePressed[m], s.mouseReleased[m], now, flip);
        }
    }
    // Must run after the edges are applied: the next update's press and release come from this
    // mask.
    g_previousHits = hits;
}

// Counts the slots with the shown bit, whether in use or not, to size the batch at 6 vertices
// each. The GUI size is the display's, or the window client size where it is -1. Example: GUI
// width 1000, window 1200 and surface left 100 map x 500 to 500/1000 × 1000 + 100 = 600.
void IO_DrawVirtualButtons() {
    int n = 0;
    for (const VirtualButton& b : g_buttons) n += (b.flags & IO_VB_SHOWN) != 0;
    if (n == 0) return;
    float ww = static_cast<float>(g_GRWindow.clientW), wh = static_cast<float>(g_GRWindow.clientH);
    float gw = g_GUIDisplay.width != -1 ? static_cast<float>(g_GUIDisplay.width) : ww;
    float gh = g_GUIDisplay.height != -1 ? static_cast<float>(g_GUIDisplay.height) : wh;
    // The scaling divides by the GUI size, so a size that is not positive draws nothing.
    if (gw <= 0 || gh <= 0) return;
    Overlay_BeginScreenDraw();
    // If no batch comes back, the loop skips every button but the overlay begin and end still pair
    // up.
    BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, nullptr, n * 6);
    int left = 0, top = 0, right = 0, bottom = 0;
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    float ox = static_cast<float>(left), oy = static_cast<float>(top);
    auto sx = [&](int32_t x) { return static_cast<float>(x) / gw * (ww - 2 * ox) + ox; };
    auto sy = [&](int32_t y) { return static_cast<float>(y) / gh * (wh - 2 * oy) + oy; };
    for (const VirtualButton& b : g_buttons) {
        if (!(b.flags & IO_VB_SHOWN) || !v) continue;
        float x1 = sx(b.x1), y1 = sy(b.y1), x2 = sx(b.x2), y2 = sy(b.y2);
        // Two triangles per rectangle: (x1,y1),(x2,y1),(x2,y2) and (x2,y2),(x1,y2),(x1,y1). Each
        // vertex is white at depth 0.5 with zero texture coordinates.
        const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
        for (const auto& c : corners) *v++ = BatchVertex{c[0], c[1], 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f};
    }
    Overlay_EndScreenDraw();
}

// Returns slot + 1 so that 0 is never a handle. u, v and button stay 0 and the button starts
// hidden.
int IO_VirtualKeyAdd(int x, int y, int width, int height, int key) {
    int slot = IO_VirtualButtonAlloc();
    if (slot < 0) return -1;
    VirtualButton& b = g_buttons[slot];
    b = VirtualButton{};
    b.index = static_cast<uint16_t>(slot);
    Fill(b, x, y, width, height);
    b.key = key;
    b.flags = IO_VB_IN_USE;
    return slot + 1;
}

namespace {
// Handle 1 is slot 0. Handles 0 or less and above 128 give null.
VirtualButton* FromHandle(int handle) { return handle >= 1 ? IO_VirtualButton(handle - 1) : nullptr; }
}  // namespace

// Succeeds for any handle in range, used or not. Clearing all flags also hides the button.
bool IO_VirtualKeyDelete(int handle) {
    VirtualButton* b = FromHandle(handle);
    if (b) b->flags = 0;
    return b != nullptr;
}

// Sets the bit on free slots too, which then count as taken for IO_VirtualButtonAlloc.
bool IO_VirtualKeyShow(int handle) {
    VirtualButton* b = FromHandle(handle);
    if (b) b->flags |= IO_VB_SHOWN;
    return b != nullptr;
}

bool IO_VirtualKeyHide(int handle) {
    VirtualButton* b = FromHandle(handle);
    if (b) b->flags &= static_cast<uint16_t>(~IO_VB_SHOWN);
    return b != nullptr;
}

namespace {
// Success is a write result of 0; the value goes through an int32 RValue.
bool Put(IBuffer* buffer, int type, int32_t n) {
    RValue v = RValue_MakeInt32(n);
    return buffer->Write(type, &v) == 0;
}
// A failed read leaves *n unchanged and returns false.
bool Get(IBuffer* buffer, int type, int32_t* n) {
    RValue v = RValue_MakeUndefined();
    if (buffer->Read(type, &v) != 0) return false;
    *n = RValue_GetInt32(&v);
    return true;
}

// Staged, so a short or damaged buffer leaves the live table as it was.
bool ReadTable(IBuffer* buffer) {
    int32_t version = 0, count = 0;
    // Any other version is refused before the count is read.
    if (!Get(buffer, BUFFER_S32, &version) || version != kIOVirtualButtonVersion) return false;
    // Slots at or above count keep their live values, because staged starts as a copy of the
    // table. Example: count 10 leaves slots 10-127 as they are.
    if (!Get(buffer, BUFFER_S32, &count) || count < 0 || count > kIOVirtualButtonSlots) return false;
    VirtualButton staged[kIOVirtualButtonSlots];
    std::memcpy(staged, g_buttons, sizeof staged);
    for (int i = 0; i < count; ++i) {
        VirtualButton& b = staged[i];
        int32_t flags = 0, index = 0;
        int32_t* words[] = {&b.x1, &b.y1, &b.x2, &b.y2, &b.width, &b.height, &b.u, &b.v, &b.key, &b.button};
        // Per slot: flags and index as S16, then ten S32 in the same order the writer uses.
        if (!Get(buffer, BUFFER_S16, &flags) || !Get(buffer, BUFFER_S16, &index)) return false;
        for (int32_t* w : words)
            if (!Get(buffer, BUFFER_S32, w)) return false;
        b.flags = static_cast<uint16_t>(flags);
        b.index = static_cast<uint16_t>(index);
    }
    // Reached only when every slot read through; any earlier return leaves g_buttons untouched.
    std::memcpy(g_buttons, staged, sizeof g_buttons);
    return true;
}
}  // namespace

// Writes all 128 slots, free ones included. The ok chain stops at the first failed write, which
// can leave part of a table in the buffer.
bool IO_WriteStateToBuffer(IBuffer* buffer) {
    if (!buffer) return false;
    bool ok = Put(buffer, BUFFER_S32, kIOVirtualButtonVersion) && Put(buffer, BUFFER_S32, kIOVirtualButtonSlots);
    for (int i = 0; ok && i < kIOVirtualButtonSlots; ++i) {
        const VirtualButton& b = g_buttons[i];
        const int32_t words[] = {b.x1, b.y1, b.x2, b.y2, b.width, b.height, b.u, b.v, b.key, b.button};
        ok = Put(buffer, BUFFER_S16, static_cast<int16_t>(b.flags)) && Put(buffer, BUFFER_S16, static_cast<int16_t>(b.index));
        for (int32_t w : words) ok = ok && Put(buffer, BUFFER_S32, w);
    }
    return ok;
}

bool IO_ReadStateFromBuffer(IBuffer* buffer) {
    if (!buffer) return false;
    // Saved so that a refused table can put the read position back for the caller.
    int start = buffer->position;
    if (!ReadTable(buffer)) {
        buffer->position = start;   // a refused table leaves the buffer where it was, too
        return false;
    }
    return true;
}
