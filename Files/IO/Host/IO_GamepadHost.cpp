// The device side of the gamepad slots over the host controller layer: standard controllers fill
// slots 0-3 in the system's device order; every other joystick (and a fifth or later controller)
// becomes a joystick device that takes a pad from the pool.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Graphics_API/Host/GR_Window.h"
#include "Host/Gamepad/HostGamepad.h"
#include "IO/IO_Gamepad.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"

namespace {

// The host list is asked for at most this many entries, and the claimed array in Enumerate is
// sized by it.
constexpr int kMaxListed = 64;
constexpr uint32_t kRumbleMs = 200;   // outlives one step, so the motors stop soon after polling does

// One joystick device outside the standard slots, a node of a singly linked list held through
// g_DInput.devices; its pad comes from the pool and goes back to it in ReleaseDevice.
struct DInputDevice {
    DInputDevice* next = nullptr;
    int32_t id = -1;                 // the host's instance id
    uint8_t productGuid[16] = {};
    char instanceName[128] = {};
    char productName[128] = {};
    CGamepad* pad = nullptr;
    const GamepadMapping* mapping = nullptr;
    HostJoystickState state;
    bool fresh = false;              // found by the latest enumeration
};

struct DInputState {
    DInputDevice* devices = nullptr;
    HostPadInfo listed[kMaxListed];
    int listedCount = 0;
    // One poll's values, kept here so polling never allocates.
    float buttons[17 + kHostPadButtons + 4 * kHostPadHats];
    float axes[4 + kHostPadAxes];
    float deviceButtons[kHostPadButtons];
    float deviceAxes[kHostPadAxes];
};
DInputState g_DInput;

// Standard slots run only with the gamepad subsystem and the value-4 bit of featureMask set;
// XInput_Discover and XInput_PollAll both return early otherwise.
bool StandardPolling() { return g_Gamepad.subsystem && (g_General.featureMask & 4) != 0; }

void ListDevices() {
    g_DInput.listedCount = g_Gamepad.subsystem ? HostGamepad_Devices().list(g_DInput.listed, kMaxListed) : 0;
}

// Returns the first slot holding id; passing -1 finds the first free slot, which is how
// XInput_Discover picks one.
int StandardSlotOf(int32_t id) {
    for (int i = 0; i < kGamepadStandardSlots; ++i)
        if (g_Gamepad.standardIds[i] == id) return i;
    return -1;
}

DInputDevice* FindDevice(DInputDevice* list, int32_t id) {
    for (DInputDevice* d = list; d; d = d->next)
        if (d->id == id) return d;
    return nullptr;
}

// Controllers the standard slots hold or will take: those held, then the unheld ones in device
// order while free standard slots remain, unless a joystick device already holds them.
bool StandardClaims(int listedIndex) {
    const HostPadInfo& p = g_DInput.listed[listedIndex];
    if (!p.controller) return false;
    if (StandardSlotOf(p.id) >= 0) return true;
    if (FindDevice(g_DInput.devices, p.id)) return false;
    // free starts at the empty standard slots and drops by one for each earlier unheld controller
    // no device holds, so claims go in list order; with two free slots and such controllers at
    // indexes 0, 1 and 2, free ends at 2, 1 and 0, so only the first two claim.
    int free = 0;
    for (int i = 0; i < kGamepadStandardSlots; ++i)
        if (g_Gamepad.standardIds[i] < 0) ++free;
    for (int i = 0; i < listedIndex; ++i) {
        const HostPadInfo& q = g_DInput.listed[i];
        if (q.controller && StandardSlotOf(q.id) < 0 && !FindDevice(g_DInput.devices, q.id)) --free;
    }
    return free > 0;
}

const char* TypeDescription(int type) {
    switch (type) {
    case HostPadGamepad: return "Xbox 360 Controller (XInput STANDARD GAMEPAD)";
    case HostPadWheel: return "Xbox 360 Controller (XInput WHEEL)";
    case HostPadArcadeStick: return "Xbox 360 Controller (XInput ARCADE STICK)";
    case HostPadFlightStick: return "Xbox 360 Controller (XInput FLIGHT STICK)";
    case HostPadDancePad: return "Xbox 360 Controller (XInput DANCE PAD)";
    case HostPadGuitar: return "Xbox 360 Controller (XInput GUITAR)";
    case HostPadDrumKit: return "Xbox 360 Controller (XInput DRUM KIT)";
    default: return nullptr;
    }
}

DInputDevice* MakeDevice(const HostPadInfo& p) {
    DInputDevice* d = new DInputDevice;
    d->id = p.id;
    // The first four bytes are vendor then product, low byte first (vendor 0x1234 gives 0x34,
    // 0x12), the layout DInput_Init reads back into vendorId and productId; the mapping lookup
    // takes the whole array.
    const uint8_t guid[16] = {static_cast<uint8_t>(p.vendor & 0xFF), static_cast<uint8_t>(p.vendor >> 8),
                              static_cast<uint8_t>(p.product & 0xFF), static_cast<uint8_t>(p.product >> 8),
                              0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    std::memcpy(d->productGuid, guid, sizeof guid);
    d->mapping = Gamepad_FindMapping(d->productGuid);
    // A matching mapping's name replaces the host's name; snprintf truncates either to 127
    // characters.
    const char* name = d->mapping ? d->mapping->name : p.name;
    std::snprintf(d->instanceName, sizeof d->instanceName, "%s", name);
    std::snprintf(d->productName, sizeof d->productName, "%s", name);
    return d;
}

// Every device not claimed by a standard slot, the last one listed first. Records of `known`
// devices move over; new ones are marked fresh.
DInputDevice* Enumerate() {
    ListDevices();
    // Claims are all worked out before the loop unlinks records from g_DInput.devices, because
    // StandardClaims consults that list and would otherwise miss devices already moved out.
    bool claimed[kMaxListed];
    for (int i = 0; i < g_DInput.listedCount; ++i) claimed[i] = StandardClaims(i);
    DInputDevice* list = nullptr;
    for (int i = 0; i < g_DInput.listedCount; ++i) {
        if (claimed[i]) continue;
        DInputDevice* d = FindDevice(g_DInput.devices, g_DInput.listed[i].id);
        if (d) {
            // A known record is unlinked from the old list, so what remains there afterwards is
            // exactly the devices not listed this time, which DInput_Rescan releases.
            DInputDevice** link = &g_DInput.devices;
            while (*link != d) link = &(*link)->next;
            *link = d->next;
            d->fresh = false;
        } else {
            d = MakeDevice(g_DInput.listed[i]);
            d->fresh = true;
        }
        // Prepending reverses the order, which is why the last listed device comes first.
        d->next = list;
        list = d;
    }
    return list;
}

// Pads come off the top of the pool; null when it is empty, and the device then runs without a
// pad.
CGamepad* TakePad() { return g_Gamepad.poolCount > 0 ? g_Gamepad.pool[--g_Gamepad.poolCount] : nullptr; }

void ReleaseDevice(DInputDevice* d) {
    // The pad is cleared and disconnected before going back to the pool, and is not pushed back if
    // the pool is already full.
    if (d->pad) {
        d->pad->SetDescription("");
        d->pad->SetConnected(false);
        if (g_Gamepad.poolCount < kGamepadPoolSize) g_Gamepad.pool[g_Gamepad.poolCount++] = d->pad;
    }
    if (g_Gamepad.subsystem) HostGamepad_Devices().close(d->id);
    delete d;
}

void PollDevice(DInputDevice* d) {
    HostJoystickState& s = d->state;
    // A failed read zeroes the stored state and disconnects the pad but keeps the record; only a
    // rescan that no longer lists the device removes it.
    if (!HostGamepad_Devices().readJoystick(d->id, &s)) {
        s = HostJoystickState{};
        if (d->pad) d->pad->SetConnected(false);
        return;
    }
    CGamepad* pad = d->pad;
    if (!pad) return;
    DInputState& g = g_DInput;
    for (int b = 0; b < s.buttonCount; ++b) g.deviceButtons[b] = s.buttons[b] ? 1.0f : 0.0f;
    // Axes are scaled by 1/32768, so a reading of -32768 becomes -1.0 and 16384 becomes 0.5.
    for (int a = 0; a < s.axisCount; ++a) g.deviceAxes[a] = s.axes[a] / 32768.0f;
    int buttons = 0, axes = 0;
    if (d->mapping) {
        Gamepad_ApplyMapping(d->mapping, g.deviceButtons, s.buttonCount, s.hats, s.hatCount, g.deviceAxes,
                             s.axisCount, g.buttons, &buttons, g.axes, &axes);
    } else {
        std::memcpy(g.buttons, g.deviceButtons, sizeof(float) * static_cast<size_t>(s.buttonCount));
        buttons = s.buttonCount;
        // Without a mapping each hat adds four buttons after the device's own, one for each of
        // bits 1, 2, 4 and 8; a hat value of 3 gives 1, 1, 0, 0.
        for (int h = 0; h < s.hatCount; ++h)
            for (int bit = 1; bit <= 8; bit <<= 1) g.buttons[buttons++] = (s.hats[h] & bit) ? 1.0f : 0.0f;
        std::memcpy(g.axes, g.deviceAxes, sizeof(float) * static_cast<size_t>(s.axisCount));
        axes = s.axisCount;
    }
    // Resize comes before Update so the pad holds this poll's counts, which the mapping path may
    // set differently from the raw ones.
    pad->Resize(buttons, axes);
    pad->Update(g.buttons, g.axes);
    pad->SetConnected(true);
}

// Frees a standard slot: the pad stays in its slot but is cleared and disconnected, the host
// handle is closed, and the id goes back to -1 so a later discovery can fill the slot.
void LoseStandard(int slot) {
    CGamepad* pad = Gamepad_Get(slot);
    if (pad) {
        pad->SetDescription("");
        pad->SetConnected(false);
    }
    HostGamepad_Devices().close(g_Gamepad.standardIds[slot]);
    g_Gamepad.standardIds[slot] = -1;
}

}  // namespace

void XInput_Discover() {
    // The standard slots are the first pads, so nothing is done until that many pads exist.
    if (!StandardPolling() || Gamepad_Count() < kGamepadStandardSlots) return;
    ListDevices();
    // First pass: held ids no longer listed lose their slots, which frees those slots for the
    // second pass.
    for (int slot = 0; slot < kGamepadStandardSlots; ++slot) {
        int32_t id = g_Gamepad.standardIds[slot];
        if (id < 0) continue;
        bool present = false;
        for (int i = 0; i < g_DInput.listedCount; ++i) present |= g_DInput.listed[i].id == id;
        if (!present) LoseStandard(slot);
    }
    for (int i = 0; i < g_DInput.listedCount; ++i) {
        // Only unheld controllers that StandardClaims accepts take a slot, each the lowest free
        // one; a type without a description leaves the pad's text as it was.
        if (!StandardClaims(i) || StandardSlotOf(g_DInput.listed[i].id) >= 0) continue;
        int slot = StandardSlotOf(-1);
        if (slot < 0) break;
        g_Gamepad.standardIds[slot] = g_DInput.listed[i].id;
        CGamepad* pad = Gamepad_Get(slot);
        pad->SetConnected(true);
        pad->vendorId = g_DInput.listed[i].vendor;
        pad->productId = g_DInput.listed[i].product;
        if (const char* text = TypeDescription(g_DInput.listed[i].type)) pad->SetDescription(text);
    }
}

void XInput_PollAll() {
    // Standard pads are read only while the window has focus; otherwise their values and rumble
    // are left as they were.
    if (!StandardPolling() || !g_GRWindow.shared.focus) return;
    HostGamepadDevices& host = HostGamepad_Devices();
    for (int slot = 0; slot < kGamepadStandardSlots && slot < Gamepad_Count(); ++slot) {
        CGamepad* pad = g_Gamepad.pads[static_cast<size_t>(slot)];
        int32_t id = g_Gamepad.standardIds[slot];
        if (!pad || !pad->connected || id < 0) continue;
        HostControllerState s;
        if (!host.readController(id, &s)) {
            LoseStandard(slot);
            continue;
        }
        float b[16], a[4];
        // All 16 button bits are copied, then entries 10 and 11 are overwritten with the triggers
        // scaled by 1/256, so 255 reads as about 0.996.
        for (int bit = 0; bit < 16; ++bit) b[bit] = (s.buttons >> bit) & 1 ? 1.0f : 0.0f;
        b[10] = s.leftTrigger / 256.0f;
        b[11] = s.rightTrigger / 256.0f;
        a[0] = s.lx / 32768.0f;
        a[1] = s.ly / 32768.0f;
        a[2] = s.rx / 32768.0f;
        a[3] = s.ry / 32768.0f;
        pad->Update(b, a);
        // Vibration from 0 to 1 maps to 0 to 65535, and the rumble is sent again on each poll.
        host.rumble(id, static_cast<uint16_t>(pad->vibrationLeft * 65535.0f),
                    static_cast<uint16_t>(pad->vibrationRight * 65535.0f), kRumbleMs);
    }
}

int DInput_Init() {
    // With the option set, CreatePads is given 0 and the result is -1; without the subsystem the
    // pool is still made, no devices are listed and the result is also -1.
    if (g_OptNoDirectInput) {
        Gamepad_CreatePads(0);
        return -1;
    }
    int count = -1;
    if (g_Gamepad.subsystem) {
        g_DInput.devices = Enumerate();
        count = 0;
        for (DInputDevice* d = g_DInput.devices; d; d = d->next) ++count;
    }
    Gamepad_CreatePads(kGamepadPoolSize);
    // Each initial device takes a pool pad with its product name and the ids unpacked from the
    // guid; it is not marked connected here, and PollDevice does that on its first good read.
    for (DInputDevice* d = g_DInput.devices; d; d = d->next) {
        d->pad = TakePad();
        if (d->pad) {
            d->pad->SetDescription(d->productName);
            d->pad->vendorId = d->productGuid[0] | d->productGuid[1] << 8;
            d->pad->productId = d->productGuid[2] | d->productGuid[3] << 8;
        }
    }
    return count;
}

void DInput_Rescan() {
    if (g_OptNoDirectInput || !g_Gamepad.subsystem) return;
    // Enumerate runs first so known records move to the new list; the release loop then returns
    // the unseen devices' pads to the pool before fresh devices take pads, so a swapped device can
    // reuse a freed pad.
    DInputDevice* fresh = Enumerate();
    // What stayed in the old list was not seen again.
    while (DInputDevice* d = g_DInput.devices) {
        g_DInput.devices = d->next;
        ReleaseDevice(d);
    }
    g_DInput.devices = fresh;
    for (DInputDevice* d = fresh; d; d = d->next) {
        // Records that moved over keep their pads; only fresh ones take one, and a fresh device
        // gets none when the pool is empty.
        if (!d->fresh) continue;
        d->pad = TakePad();
        if (!d->pad) continue;
        d->pad->SetDescription(d->productName);
        d->pad->SetConnected(true);
    }
}

void DInput_PollAll() {
    for (DInputDevice* d = g_DInput.devices; d; d = d->next) PollDevice(d);
}

void DInput_Release() {
    // Shutdown closes and frees each record without returning its pad to the pool.
    while (DInputDevice* d = g_DInput.devices) {
        g_DInput.devices = d->next;
        if (g_Gamepad.subsystem) HostGamepad_Devices().close(d->id);
        delete d;
    }
}
