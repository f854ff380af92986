/*
 * Keeps the table of gamepad slots and turns the script's button and axis codes into values read
 * from them. The first kGamepadStandardSlots slots are standard pads; the joystick slots after
 * them have larger arrays and are handed out through a pool. Each pad holds current and previous
 * button and axis arrays, and each Update shifts current into previous, so pressed and released
 * are edges between two updates. The expected order is Gamepad_LoadSubsystem, then
 * Gamepad_CreatePads, Gamepad_PollAll each step, and Gamepad_Shutdown. A change in connection
 * posts an async map event under kSystemEvent.
 */
#include "IO/IO_Gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Host/Gamepad/HostGamepad.h"
#include "IO/IO_Http.h"
#include "IO/IO_Joystick.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Support/Support_Data_Structures.h"

GamepadRunState g_Gamepad;

namespace {
constexpr int kSystemEvent = 75;
// Room for a mapped joystick (17 + 128 device buttons) or an unmapped one (128 + 4 per hat), so
// the per-step resizes never allocate.
constexpr int kButtonRoom = 160;
constexpr int kAxisRoom = 40;

// Entries that existed keep their values; new ones read 0.
void Fill(std::vector<float>& v, int n) {
    v.resize(static_cast<size_t>(n), 0.0f);
}
}  // namespace

CGamepad::CGamepad(int b, int a) {
    // Reserving before Resize keeps later resizes within these sizes from reallocating.
    for (std::vector<float>* v : {&previousButtons, &buttons}) v->reserve(kButtonRoom);
    for (std::vector<float>* v : {&axes, &previousAxes}) v->reserve(kAxisRoom);
    Resize(b, a);
}

void CGamepad::Resize(int b, int a) {
    b = std::max(b, 0);
    a = std::max(a, 0);
    // Checking the size as well as the count means the first call fills the arrays even when the
    // stored count already equals the new one.
    if (b != buttonCount || static_cast<int>(buttons.size()) != b) {
        // Current and previous arrays are resized together so Update's swaps always exchange
        // arrays of equal length.
        Fill(buttons, b);
        Fill(previousButtons, b);
        buttonCount = b;
    }
    if (a != axisCount || static_cast<int>(axes.size()) != a) {
        Fill(axes, a);
        Fill(previousAxes, a);
        axisCount = a;
    }
}

void CGamepad::ClearValues() {
    for (std::vector<float>* v : {&previousButtons, &buttons, &axes, &previousAxes})
        std::fill(v->begin(), v->end(), 0.0f);
}

void CGamepad::SetConnected(bool state) {
    // Only a real change posts an event, so repeated reports of the same state stay silent.
    if ((connected != 0) == state) return;
    connected = state ? 1 : 0;
    // The pad index comes from a search of the table and is -1 for a pad that is not in it.
    int map = DS_CreateMapFromPairs(2, "event_type", 0.0, state ? "gamepad discovered" : "gamepad lost",
                                    "pad_index", static_cast<double>(Gamepad_SlotOf(this)), static_cast<const char*>(nullptr));
    Async_PostEvent(map, kSystemEvent);
    // A lost pad is zeroed so it shows no held buttons or leftover axis values.
    if (!state) ClearValues();
}

void CGamepad::SetDescription(const char* text) {
    // A null text stores an empty description, and longer text is cut to fit the buffer.
    std::snprintf(description, sizeof description, "%s", text ? text : "");
}

void CGamepad::Update(const float* b, const float* a) {
    // The swap turns the last current values into the previous ones at no copy cost; the now-stale
    // array is then overwritten in full because its size equals the count. The caller must pass at
    // least buttonCount and axisCount values.
    previousButtons.swap(buttons);
    previousAxes.swap(axes);
    std::copy(b, b + buttonCount, buttons.begin());
    std::copy(a, a + axisCount, axes.begin());
}

void CGamepad::SetVibration(float left, float right) {
    // NaN becomes 0 rather than a motor speed no device understands.
    auto clamp = [](float v) { return v >= 1.0f ? 1.0f : v > 0.0f ? v : 0.0f; };
    // A value above 1 becomes 1 and a negative one becomes 0, so -0.5 gives 0 and 2 gives 1.
    vibrationLeft = clamp(left);
    vibrationRight = clamp(right);
}

// ---- the pad table ----

int Gamepad_Count() { return g_Gamepad.count; }

CGamepad* Gamepad_Get(int slot) {
    // Slots inside the range can still hold null, so callers check the result either way.
    return slot >= 0 && slot < Gamepad_Count() ? g_Gamepad.pads[static_cast<size_t>(slot)] : nullptr;
}

int Gamepad_SlotOf(const CGamepad* pad) {
    for (int i = 0; i < Gamepad_Count(); ++i)
        if (g_Gamepad.pads[static_cast<size_t>(i)] == pad) return i;
    return -1;
}

void Gamepad_SetCount(int n) {
    if (dbg_csol) dbg_csol->Output("Attempting to set gamepadcount to %d\n", n);
    n = std::max(n, 0);
    // Kept slots keep their pads, added slots start null, and pads past the new count are deleted;
    // a count of 0 leaves no table.
    CGamepad** table = n > 0 ? new CGamepad*[static_cast<size_t>(n)] : nullptr;
    for (int i = 0; i < n; ++i) table[i] = i < g_Gamepad.count ? g_Gamepad.pads[i] : nullptr;
    for (int i = n; i < g_Gamepad.count; ++i) delete g_Gamepad.pads[i];
    delete[] g_Gamepad.pads;
    g_Gamepad.pads = table;
    g_Gamepad.count = n;
}

// ---- reading values ----

namespace {

// What a code names on one slot after translation.
enum RefKind { RefNone, RefButton, RefAxis, RefAxisHalf, RefButtonAsAxis };
struct PadRef {
    RefKind kind = RefNone;
    int index = 0;
    bool negative = false;   // axis halves: the negative half; axes: sign inverted
};

// Standard slots: gp_face1 .. gp_padr in code order.
constexpr int kStandardButtons[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};

PadRef ButtonRef(int slot, int code) {
    PadRef r;
    if (code < 0) return r;
    // On a joystick slot, gp_ codes outside the face-to-pad range name nothing.
    if (code >= kGpFirst) {
        if (slot < kGamepadStandardSlots) {
            r.kind = RefButton;
            r.index = code >= gp_face1 && code <= gp_padr ? kStandardButtons[code - gp_face1] : 0;
        } else if (code >= gp_face1 && code <= gp_padr) {
            r.kind = RefButton;
            r.index = code - gp_face1;
        }
        return r;
    }
    // A raw code with bit 0x1000 names half of an axis, and bit 0x2000 picks its negative half;
    // for example 0x3002 is the negative half of axis 2.
    if (code & 0x1000) {
        r.kind = RefAxisHalf;
        r.index = code & ~0x7000;
        r.negative = (code & 0x2000) != 0;
        return r;
    }
    r.kind = RefButton;
    r.index = code;
    return r;
}

PadRef AxisRef(int slot, int code) {
    PadRef r;
    if (code < 0) return r;
    if (code >= kGpFirst) {
        bool known = code >= gp_axislh && code <= gp_axisrv;
        if (slot < kGamepadStandardSlots) {
            r.kind = RefAxis;
            r.index = known ? code - gp_axislh : 0;
            // Standard pads report their vertical axes with the sign inverted.
            r.negative = code == gp_axislv || code == gp_axisrv;
        } else if (known) {
            r.kind = RefAxis;
            r.index = code - gp_axislh;
        }
        return r;
    }
    // A raw code with bit 0x1000 reads a button as an axis; for example 0x1005 reads button 5.
    if (code & 0x1000) {
        r.kind = RefButtonAsAxis;
        r.index = code & ~0x1000;
        return r;
    }
    r.kind = RefAxis;
    r.index = code;
    return r;
}

// One checked accessor: 0 for an index outside the array's count.
float At(const std::vector<float>& v, int count, int index) {
    return index >= 0 && index < count ? v[static_cast<size_t>(index)] : 0.0f;
}

float Half(const CGamepad& p, const std::vector<float>& from, const PadRef& r) {
    float v = At(from, p.axisCount, r.index), z = p.axisDeadZone;
    // Only travel beyond the dead zone counts, and the negative half reports its size: with dead
    // zone 0.2, a value of -0.5 gives 0.5 for the negative half and 0 for the positive one.
    if (r.negative) return v < -z ? std::fabs(v) : 0.0f;
    return v > z ? v : 0.0f;
}

// The button's current and previous values; false for a code that names nothing.
bool ButtonValues(int slot, int code, float* now, float* before) {
    CGamepad* p = Gamepad_Get(slot);
    if (!p) return false;
    PadRef r = ButtonRef(slot, code);
    if (r.kind == RefAxisHalf) {
        if (r.index >= p->axisCount) return false;
        *now = Half(*p, p->axes, r);
        *before = Half(*p, p->previousAxes, r);
        return true;
    }
    if (r.kind != RefButton || r.index >= p->buttonCount) return false;
    *now = At(p->buttons, p->buttonCount, r.index);
    *before = At(p->previousButtons, p->buttonCount, r.index);
    return true;
}

}  // namespace

bool Gamepad_ButtonCheck(int slot, int code, GamepadRead which) {
    float now = 0, before = 0;
    if (!ButtonValues(slot, code, &now, &before)) return false;
    // The slot is known to be valid here because ButtonValues succeeded.
    float t = g_Gamepad.pads[static_cast<size_t>(slot)]->buttonThreshold;
    switch (which) {
    // Pressed means the value crossed the threshold on this update: with threshold 0.5, a value of
    // 0.3 before and 0.7 now is pressed.
    case GamepadPressed: return now >= t && before < t;
    case GamepadReleased: return now < t && before >= t;
    default: return now >= t;
    }
}

float Gamepad_ButtonValue(int slot, int code) {
    float now = 0, before = 0;
    return ButtonValues(slot, code, &now, &before) ? now : 0.0f;
}

float Gamepad_AxisValue(int slot, int code) {
    CGamepad* p = Gamepad_Get(slot);
    if (!p) return 0.0f;
    PadRef r = AxisRef(slot, code);
    // A button read as an axis skips the dead zone.
    if (r.kind == RefButtonAsAxis) return At(p->buttons, p->buttonCount, r.index);
    if (r.kind != RefAxis || r.index >= p->axisCount) return 0.0f;
    float v = At(p->axes, p->axisCount, r.index), z = p->axisDeadZone, s = r.negative ? -1.0f : 1.0f;
    float sign = v >= 0 ? 1.0f : -1.0f;
    if (z > 0 && std::fabs(v) < z) return 0.0f;
    if (z >= 1) return sign * s;
    // The part beyond the dead zone is stretched back to the full range: with dead zone 0.2, a
    // value of -0.6 gives (0.6 - 0.2) / 0.8 = 0.5, so -0.5 before the sign fix.
    if (z > 0) return (std::fabs(v) - z) / (1 - z) * sign * s;
    return v * s;
}

bool Gamepad_IsSupported() { return g_Gamepad.subsystem; }

void Gamepad_WarnIfUnsupported() {
    // The warning is given at most once until Gamepad_Shutdown clears the flag.
    if (g_Gamepad.subsystem || g_Gamepad.warned) return;
    g_Gamepad.warned = true;
    if (dbg_csol) dbg_csol->Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

// ---- life cycle ----

bool Gamepad_LoadSubsystem() {
    g_Gamepad.subsystem = HostGamepad_Devices().start();
    return g_Gamepad.subsystem;
}

void Gamepad_CreatePads(int joystickSlots) {
    Gamepad_SetCount(joystickSlots + kGamepadStandardSlots);
    for (int i = 0; i < kGamepadStandardSlots; ++i) {
        delete g_Gamepad.pads[static_cast<size_t>(i)];
        // Standard slots are always rebuilt fresh as 16-button, 4-axis pads, and their ids are
        // reset.
        g_Gamepad.pads[static_cast<size_t>(i)] = new CGamepad(16, 4);
        g_Gamepad.standardIds[i] = -1;
    }
    g_Gamepad.poolCount = 0;
    // Without DirectInput the joystick slots stay as Gamepad_SetCount left them and the pool stays
    // empty.
    if (!g_OptNoDirectInput) {
        // The top of the stack is slot 4.
        for (int i = joystickSlots - 1; i >= 0 && g_Gamepad.poolCount < kGamepadPoolSize; --i) {
            CGamepad*& slot = g_Gamepad.pads[static_cast<size_t>(kGamepadStandardSlots + i)];
            delete slot;
            slot = new CGamepad(128, 40);
            g_Gamepad.pool[g_Gamepad.poolCount++] = slot;
        }
    }
    XInput_Discover();
}

void Gamepad_PollAll() {
    // Devices show new values only after the layer's update.
    if (g_Gamepad.subsystem) HostGamepad_Devices().update();
    // Device layers are read in a fixed order: host update first, then DirectInput, then XInput.
    if (!g_OptNoDirectInput) DInput_PollAll();
    XInput_PollAll();
}

void Gamepad_ReannounceAll() {
    for (int i = 0; i < Gamepad_Count(); ++i) {
        CGamepad* p = g_Gamepad.pads[static_cast<size_t>(i)];
        // Pads already connected are announced again without their state changing.
        if (p && p->connected)
            Async_PostEvent(DS_CreateMapFromPairs(2, "event_type", 0.0, "gamepad discovered", "pad_index",
                                                  static_cast<double>(i), static_cast<const char*>(nullptr)),
                            kSystemEvent);
    }
}

void Gamepad_Shutdown() {
    // DirectInput is released before the table is emptied, which deletes the pads it may still
    // refer to.
    DInput_Release();
    Gamepad_SetCount(0);
    g_Gamepad.poolCount = 0;
    if (g_Gamepad.subsystem) HostGamepad_Devices().stop();
    // Clearing both flags lets a later Gamepad_LoadSubsystem run start again and warn once more.
    g_Gamepad.subsystem = false;
    g_Gamepad.warned = false;
    for (int32_t& id : g_Gamepad.standardIds) id = -1;
    Gamepad_FreeMappings();
}

void Gamepad_DeviceChange() {
    XInput_Discover();
    if (!g_OptNoDirectInput) DInput_Rescan();
}
