/*
 * Answers the joystick built-ins by turning a script id into a system joystick and asking the host
 * input devices for a fresh position or capability record on every call, so nothing is cached
 * between queries. A failed query gives each function its own fallback value. Detection records in
 * the shared g_Joystick which of the two system joysticks answer a position query, and
 * Joystick_Init resets that state with a detection pending.
 */
#include "IO/IO_Joystick.h"

#include "Host/Input/HostInput.h"

JoystickRunState g_Joystick;

// Only id 2 maps to system joystick 1; every other id, including 0, 1 and negatives, maps to 0.
int Joystick_SystemId(int id) { return id == 2 ? 1 : 0; }

namespace {
bool Pos(int id, HostJoystickPos* pos) { return HostInput_Devices().joystickPos(Joystick_SystemId(id), pos); }
bool Caps(int id, HostJoystickCaps* caps) { return HostInput_Devices().joystickCaps(Joystick_SystemId(id), caps); }
}  // namespace

bool Joystick_Exists(int id) {
    HostJoystickPos p;
    return Pos(id, &p);
}

int Joystick_DirectionOf(unsigned x, unsigned y) {
    // Example: x 10000, y 50000 gives row 0 and column 97, so 97; the centre (32000, 32000) gives
    // 3 + 98 = 101, the same code a failed query answers.
    int row = y < 20000 ? 6 : y <= 44000 ? 3 : 0;
    return row + (x < 20000 ? 97 : x <= 44000 ? 98 : 99);
}

int Joystick_Direction(int id) {
    HostJoystickPos p;
    return Pos(id, &p) ? Joystick_DirectionOf(p.x, p.y) : 101;
}

bool Joystick_Name(int id, std::string* name) {
    HostJoystickCaps c;
    bool ok = Caps(id, &c);
    *name = ok ? c.name : std::string();
    return ok;
}

int Joystick_Axes(int id) {
    HostJoystickCaps c;
    return Caps(id, &c) ? static_cast<int>(c.axes) : 0;
}

int Joystick_Buttons(int id) {
    HostJoystickCaps c;
    return Caps(id, &c) ? static_cast<int>(c.buttons) : 0;
}

bool Joystick_HasPov(int id) {
    HostJoystickCaps c;
    return Caps(id, &c) && c.flags != 0;
}

bool Joystick_CheckButton(int id, int button) {
    if (button < 1 || button > 32) return false;
    HostJoystickPos p;
    return Pos(id, &p) && ((p.buttons >> (button - 1)) & 1u) != 0;
}

double Joystick_Axis(int id, int axis) {
    HostJoystickPos p;
    if (axis < 0 || axis > 5 || !Pos(id, &p)) return 0.0;
    const uint32_t values[] = {p.x, p.y, p.z, p.r, p.u, p.v};
    // Example: a position of 32767 gives 0.0 and a position of 0 gives -1.0.
    return static_cast<double>(static_cast<float>(values[axis])) / 32767.0 - 1.0;
}

double Joystick_Pov(int id) {
    HostJoystickPos p;
    if (!Pos(id, &p)) return -1.0;
    // The reading is in hundredths of a degree: 9000 gives 90, and any value above 36000 gives -1.
    double degrees = p.pov / 100.0;
    return degrees > 360.0 ? -1.0 : degrees;
}

void Joystick_Detect() {
    for (int sys = 0; sys < 2; ++sys) {
        HostJoystickPos p;
        // Detection asks system ids 0 and 1 directly rather than going through Joystick_SystemId.
        g_Joystick.present[sys] = HostInput_Devices().joystickPos(sys, &p);
    }
}

bool Joystick_Present(int systemId) { return systemId >= 0 && systemId < 2 && g_Joystick.present[systemId]; }

void Joystick_RequestDetect() { g_Joystick.detectPending = true; }

void Joystick_Init() {
    g_Joystick = JoystickRunState{};
    g_Joystick.detectPending = true;
}
