/*
 * Serves game controllers and joysticks through SDL's controller subsystem behind the
 * HostGamepadDevices interface, with a process-wide selector that hands out either this back end
 * or one a test installs. Devices are not opened by list(); the first read or rumble for an
 * instance id opens it into one of sixteen slots, and later calls reuse that slot until the device
 * detaches or is closed. Reads see only values taken in by the last update(), so callers update,
 * then read. stop() closes every slot before quitting the subsystem, and the destructor calls
 * stop().
 */
#include "Host/Gamepad/HostGamepad.h"

#include <SDL.h>

#include <cstring>

namespace {

class SdlGamepadDevices final : public HostGamepadDevices {
public:
    ~SdlGamepadDevices() override { stop(); }

    bool start() override {
        // Repeated starts are harmless; the subsystem is started once per stop.
        if (m_started) return true;
        // SDL answers 0 on success; on failure m_started stays false, so every other call does
        // nothing.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
        m_started = true;
        return true;
    }

    void stop() override {
        // Handles belong to the subsystem, so they are closed before it is quit; empty slots are
        // skipped inside closeOpen.
        for (Open& o : m_open) closeOpen(o);
        if (m_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        m_started = false;
    }

    void update() override {
        if (!m_started) return;
        // Joystick state is pumped first so the controller layer maps fresh raw values.
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
    }

    int list(HostPadInfo* out, int max) override {
        if (!m_started) return 0;
        // Device indexes follow SDL's current order; an index whose instance id comes back
        // negative is skipped and its out entry is reused by the next device, so written counts
        // only filled entries.
        int n = SDL_NumJoysticks(), written = 0;
        for (int i = 0; i < n && written < max; ++i) {
            HostPadInfo& p = out[written];
            p.id = SDL_JoystickGetDeviceInstanceID(i);
            if (p.id < 0) continue;
            p.controller = SDL_IsGameController(i) == SDL_TRUE;
            p.type = TypeOf(SDL_JoystickGetDeviceType(i));
            p.vendor = SDL_JoystickGetDeviceVendor(i);
            p.product = SDL_JoystickGetDeviceProduct(i);
            const char* name = p.controller ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
            // Names of 128 or more characters are cut to 127 and always terminated; a null name
            // becomes empty.
            std::strncpy(p.name, name ? name : "", sizeof p.name - 1);
            p.name[sizeof p.name - 1] = '\0';
            ++written;
        }
        return written;
    }

    bool readController(int32_t id, HostControllerState* s) override {
        Open* o = open(id);
        // Plain joysticks have no controller handle and fail here; they are read through
        // readJoystick.
        if (!o || !o->controller) return false;
        SDL_GameController* c = o->controller;
        // The index is the bit in buttons; entry 11 is INVALID, so bit 11 is never set. Pressing A
        // sets bit 12, giving 0x1000.
        static const SDL_GameControllerButton kBits[16] = {
            SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
            SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK,
            SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
            SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
            SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_BUTTON_A,
            SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
        // Cleared on every read so released buttons drop out.
        s->buttons = 0;
        for (int bit = 0; bit < 16; ++bit)
            if (kBits[bit] != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(c, kBits[bit]))
                s->buttons = static_cast<uint16_t>(s->buttons | (1u << bit));
        s->leftTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        s->rightTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        s->lx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        s->ly = Up(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        s->rx = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
        s->ry = Up(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        return true;
    }

    // Works for controllers too, since their slot also holds the underlying joystick.
    bool readJoystick(int32_t id, HostJoystickState* s) override {
        Open* o = open(id);
        if (!o) return false;
        SDL_Joystick* j = o->joystick;
        // Counts are clamped to the state arrays: a negative count (SDL error) gives 0, 200
        // buttons give 128.
        s->buttonCount = Clamp(SDL_JoystickNumButtons(j), kHostPadButtons);
        s->hatCount = Clamp(SDL_JoystickNumHats(j), kHostPadHats);
        s->axisCount = Clamp(SDL_JoystickNumAxes(j), kHostPadAxes);
        for (int b = 0; b < s->buttonCount; ++b) s->buttons[b] = SDL_JoystickGetButton(j, b) ? 1 : 0;
        // SDL's hat bits are already 1 up, 2 right, 4 down, 8 left.
        for (int h = 0; h < s->hatCount; ++h) s->hats[h] = SDL_JoystickGetHat(j, h) & 15;
        for (int a = 0; a < s->axisCount; ++a) s->axes[a] = SDL_JoystickGetAxis(j, a);
        return true;
    }

    void rumble(int32_t id, uint16_t low, uint16_t high, uint32_t ms) override {
        Open* o = open(id);
        if (!o) return;
        // Controllers go through the controller call, others through the joystick; SDL's answer is
        // not checked.
        if (o->controller) SDL_GameControllerRumble(o->controller, low, high, ms);
        else SDL_JoystickRumble(o->joystick, low, high, ms);
    }

    // Does nothing when the id has no open slot.
    void close(int32_t id) override {
        for (Open& o : m_open)
            if (o.joystick && o.id == id) closeOpen(o);
    }

private:
    // A slot is free while joystick is null.
    struct Open {
        int32_t id = -1;
        SDL_Joystick* joystick = nullptr;
        SDL_GameController* controller = nullptr;   // owns joystick when set
    };

    // Keeps n within 0..max.
    static int Clamp(int n, int max) { return n < 0 ? 0 : n > max ? max : n; }
    // Negative values, and 0, give 0; 32767 gives 255 and 16384 gives 16384 × 255 / 32767 = 127.
    static uint8_t Trigger(int16_t v) { return static_cast<uint8_t>(v <= 0 ? 0 : v * 255 / 32767); }
    // SDL's y grows downwards; -(-32768) does not fit and becomes 32767.
    static int16_t Up(int16_t v) { return static_cast<int16_t>(v == -32768 ? 32767 : -v); }

    // SDL types without a case here, such as unknown ones, become HostPadUnknown.
    static int TypeOf(SDL_JoystickType t) {
        switch (t) {
        case SDL_JOYSTICK_TYPE_GAMECONTROLLER: return HostPadGamepad;
        case SDL_JOYSTICK_TYPE_WHEEL: return HostPadWheel;
        case SDL_JOYSTICK_TYPE_ARCADE_STICK: return HostPadArcadeStick;
        case SDL_JOYSTICK_TYPE_FLIGHT_STICK: return HostPadFlightStick;
        case SDL_JOYSTICK_TYPE_DANCE_PAD: return HostPadDancePad;
        case SDL_JOYSTICK_TYPE_GUITAR: return HostPadGuitar;
        case SDL_JOYSTICK_TYPE_DRUM_KIT: return HostPadDrumKit;
        default: return HostPadUnknown;
        }
    }

    // Resetting to defaults frees the slot for open(); when a controller is set, closing it
    // releases its joystick too, so the joystick is not closed separately.
    void closeOpen(Open& o) {
        if (o.controller) SDL_GameControllerClose(o.controller);
        else if (o.joystick) SDL_JoystickClose(o.joystick);
        o = Open{};
    }

    // The device's open handles, opened at the first read; null (and closed) once it is detached.
    Open* open(int32_t id) {
        // One pass both finds the id's slot and remembers the first free one.
        if (!m_started) return nullptr;
        Open* free = nullptr;
        for (Open& o : m_open) {
            if (o.joystick && o.id == id) {
                if (SDL_JoystickGetAttached(o.joystick)) return &o;
                // A detached device is closed and reported gone; this call does not try to open it
                // again.
                closeOpen(o);
                return nullptr;
            }
            if (!o.joystick && !free) free = &o;
        }
        // With all sixteen slots in use, further devices cannot be read until one is closed.
        if (!free) return nullptr;
        int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
            // The controller interface is preferred when SDL knows the layout; its joystick is
            // kept for raw reads and for the attach check.
            if (SDL_IsGameController(i)) {
                free->controller = SDL_GameControllerOpen(i);
                free->joystick = free->controller ? SDL_GameControllerGetJoystick(free->controller) : nullptr;
            } else {
                free->joystick = SDL_JoystickOpen(i);
            }
            // On failure the slot keeps its null joystick and stays free.
            if (!free->joystick) return nullptr;
            free->id = id;
            return free;
        }
        // No attached device has that instance id.
        return nullptr;
    }

    Open m_open[16];
    bool m_started = false;
};

// g_sdlPads owns the SDL back end; g_pads is whichever back end callers get.
SdlGamepadDevices* g_sdlPads = nullptr;
HostGamepadDevices* g_pads = nullptr;

}  // namespace

HostGamepadDevices& HostGamepad_Devices() {
    if (!g_pads) {
        // The SDL back end is made once and reused after a test back end is removed.
        if (!g_sdlPads) g_sdlPads = new SdlGamepadDevices;
        g_pads = g_sdlPads;
    }
    return *g_pads;
}

// The installed object is not owned here and is never deleted; null makes the next
// HostGamepad_Devices return the SDL back end.
void HostGamepad_SetDevices(HostGamepadDevices* devices) { g_pads = devices; }

void HostGamepad_Release() {
    // A test back end installed at this point stays in use.
    if (g_pads == g_sdlPads) g_pads = nullptr;
    // The destructor calls stop(), closing open devices and the subsystem.
    delete g_sdlPads;
    g_sdlPads = nullptr;
}
