#pragma once
// The keyboard, cursor and joystick services the input layer asks the system for, answered from
// this process alone: the held state of every virtual key is kept from the key messages the window
// pump delivers (and forgotten when the window loses the focus), synthetic key events go into a
// queue that only this game's message pump drains, and the lock, cursor and joystick queries go
// through a device back end (SDL, or a fake that tests install).
#include <cstdint>
#include <string>

// One joystick as the system's legacy joystick interface reports it.
struct HostJoystickCaps {
    std::string name;
    uint32_t axes = 0;
    uint32_t buttons = 0;
    uint32_t flags = 0;     // HostJoyHas* bits
};

enum : uint32_t {
    HostJoyHasZ = 0x1,
    HostJoyHasR = 0x2,
    HostJoyHasU = 0x4,
    HostJoyHasV = 0x8,
    HostJoyHasPov = 0x10,
    HostJoyPov4Dir = 0x20,
};

struct HostJoystickPos {
    uint32_t x = 32767, y = 32767, z = 32767, r = 32767, u = 32767, v = 32767;  // 0-65535
    uint32_t buttons = 0;     // bit n - 1 for button n
    uint32_t pov = 65535;     // hundredths of degrees clockwise from up; 65535 centred
};

// What the system answers. Joystick ids are the system's: 0 and 1.
class HostInputDevices {
public:
    virtual ~HostInputDevices() = default;
    virtual bool numLock() = 0;
    virtual void setNumLock(bool on) = 0;
    // Screen position of the system cursor; false (and 0, 0) when it cannot be read.
    virtual bool cursorScreen(int* x, int* y) = 0;
    virtual bool joystickCaps(int id, HostJoystickCaps* caps) = 0;
    virtual bool joystickPos(int id, HostJoystickPos* pos) = 0;
    // Forgets opened devices (shut-down, or the system reported a device change).
    virtual void reset() {}
};

// A synthesised key event waiting for the message pump.
struct HostInjectedKey {
    bool down;
    int vk;
};

// Run-wide: the SDL back end and the held and queued state. Init clears the held keys and the
// queue; Release closes the joysticks.
void HostInput_Init();
void HostInput_Release();

// The back end in use (the SDL one unless a test installed another; null restores SDL's).
HostInputDevices& HostInput_Devices();
void HostInput_SetDevices(HostInputDevices* devices);

// Held keys: noted from delivered key messages; vk 16 with side 1 (left) or 2 (right) also notes
// 160 or 161.
void HostInput_NoteKey(int vk, bool down, int shiftSide);
bool HostInput_KeyHeld(int vk);
// The window lost the focus: every key is up.
void HostInput_ClearHeld();

// The synthetic key queue; a full queue drops the event.
void HostInput_Inject(bool down, int vk);
bool HostInput_TakeInjected(HostInjectedKey* out);
