#pragma once
// Game controllers and plain joysticks as the system reports them: the attached devices in the
// system's order with stable instance ids, the controller state in a fixed sixteen-button layout,
// the raw buttons, hats and axes of a joystick, and rumble. An SDL back end, or a fake that tests
// install.
#include <cstdint>

// Device types, numbered as the gamepad descriptions number them.
enum HostPadType : int {
    HostPadUnknown = 0,
    HostPadGamepad = 1,
    HostPadWheel = 2,
    HostPadArcadeStick = 3,
    HostPadFlightStick = 4,
    HostPadDancePad = 5,
    HostPadGuitar = 6,
    HostPadDrumKit = 8,
};

struct HostPadInfo {
    int32_t id = -1;           // instance id: stays while the device is attached, never reused
    bool controller = false;   // the system knows its controller layout
    int type = HostPadUnknown;
    uint16_t vendor = 0, product = 0;
    char name[128] = {};
};

// Controller buttons: bit 0-3 pad up, down, left, right; 4 start; 5 back; 6, 7 left and right
// stick; 8, 9 left and right shoulder; 10 guide; 12-15 A, B, X, Y. Triggers 0-255; sticks with y
// positive up.
struct HostControllerState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t lx = 0, ly = 0, rx = 0, ry = 0;
};

constexpr int kHostPadButtons = 128;
constexpr int kHostPadHats = 4;
constexpr int kHostPadAxes = 8;

// Hat masks: 1 up, 2 right, 4 down, 8 left.
struct HostJoystickState {
    int buttonCount = 0, hatCount = 0, axisCount = 0;   // at most the limits above
    uint8_t buttons[kHostPadButtons] = {};
    uint8_t hats[kHostPadHats] = {};
    int16_t axes[kHostPadAxes] = {};
};

class HostGamepadDevices {
public:
    virtual ~HostGamepadDevices() = default;
    // Starts the controller subsystem; false when it cannot run.
    virtual bool start() = 0;
    // Closes every device and stops the subsystem.
    virtual void stop() = 0;
    // Takes in the devices' latest values (reads show them only after this).
    virtual void update() = 0;
    // The attached devices in the system's order; returns how many were written (at most max).
    virtual int list(HostPadInfo* out, int max) = 0;
    // False when the device is gone.
    virtual bool readController(int32_t id, HostControllerState* state) = 0;
    virtual bool readJoystick(int32_t id, HostJoystickState* state) = 0;
    // Motor speeds 0-65535 for the given time.
    virtual void rumble(int32_t id, uint16_t low, uint16_t high, uint32_t ms) = 0;
    virtual void close(int32_t id) = 0;
};

// The back end in use: SDL's unless a test installed another (null restores SDL's).
HostGamepadDevices& HostGamepad_Devices();
void HostGamepad_SetDevices(HostGamepadDevices* devices);
// Stops and frees the SDL back end.
void HostGamepad_Release();
