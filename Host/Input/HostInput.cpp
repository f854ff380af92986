/*
 * Keeps the held keys and the synthetic key queue in one process-wide struct, and answers lock,
 * cursor and joystick queries through an SDL-backed device object that HostInput_Init creates and
 * HostInput_Release deletes. A device object set by a test answers queries instead, while the SDL
 * one stays owned here. SDL's joystick subsystem starts at the first joystick query and is shut
 * again by reset.
 */
#include "Host/Input/HostInput.h"

#include <SDL.h>

#include <cstring>

namespace {

class SdlInputDevices final : public HostInputDevices {
public:
    bool numLock() override { return (SDL_GetModState() & KMOD_NUM) != 0; }

    void setNumLock(bool on) override {
        SDL_Keymod mod = SDL_GetModState();
        SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
    }

    // The global position is read only once SDL's video subsystem is up; otherwise 0, 0 and false.
    bool cursorScreen(int* x, int* y) override {
        *x = *y = 0;
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
        SDL_GetGlobalMouseState(x, y);
        return true;
    }

    // Flags follow the axis count: axes 3 to 6 add Z, R, U and V in turn, so a four-axis stick
    // reports Z and R. Any hat is reported as a four-direction POV.
    bool joystickCaps(int id, HostJoystickCaps* caps) override {
        SDL_Joystick* j = open(id);
        if (!j) return false;
        const char* name = SDL_JoystickName(j);
        caps->name = name ? name : "";
        int axes = SDL_JoystickNumAxes(j);
        int buttons = SDL_JoystickNumButtons(j);
        caps->axes = axes > 0 ? static_cast<uint32_t>(axes) : 0;
        caps->buttons = buttons > 0 ? static_cast<uint32_t>(buttons) : 0;
        caps->flags = 0;
        if (axes >= 3) caps->flags |= HostJoyHasZ;
        if (axes >= 4) caps->flags |= HostJoyHasR;
        if (axes >= 5) caps->flags |= HostJoyHasU;
        if (axes >= 6) caps->flags |= HostJoyHasV;
        if (SDL_JoystickNumHats(j) > 0) caps->flags |= HostJoyHasPov | HostJoyPov4Dir;
        return true;
    }

    // SDL axis readings -32768 to 32767 shift to 0 to 65535, so 0 becomes 32768, while missing
    // axes read 32767. Only the first 32 buttons fit the mask and only the first hat is read; a
    // centred or other hat value leaves 65535.
    bool joystickPos(int id, HostJoystickPos* pos) override {
        SDL_Joystick* j = open(id);
        if (!j) return false;
        SDL_JoystickUpdate();
        uint32_t* axes[] = {&pos->x, &pos->y, &pos->z, &pos->r, &pos->u, &pos->v};
        int count = SDL_JoystickNumAxes(j);
        for (int i = 0; i < 6; ++i)
            *axes[i] = i < count ? static_cast<uint32_t>(SDL_JoystickGetAxis(j, i) + 32768) : 32767u;
        pos->buttons = 0;
        int buttons = SDL_JoystickNumButtons(j);
        for (int b = 0; b < buttons && b < 32; ++b)
            if (SDL_JoystickGetButton(j, b)) pos->buttons |= 1u << b;
        pos->pov = 65535;
        if (SDL_JoystickNumHats(j) > 0) {
            switch (SDL_JoystickGetHat(j, 0)) {
            case SDL_HAT_UP: pos->pov = 0; break;
            case SDL_HAT_RIGHTUP: pos->pov = 4500; break;
            case SDL_HAT_RIGHT: pos->pov = 9000; break;
            case SDL_HAT_RIGHTDOWN: pos->pov = 13500; break;
            case SDL_HAT_DOWN: pos->pov = 18000; break;
            case SDL_HAT_LEFTDOWN: pos->pov = 22500; break;
            case SDL_HAT_LEFT: pos->pov = 27000; break;
            case SDL_HAT_LEFTUP: pos->pov = 31500; break;
            default: break;
            }
        }
        return true;
    }

    void reset() override {
        for (SDL_Joystick*& j : m_open) {
            if (j) SDL_JoystickClose(j);
            j = nullptr;
        }
        if (m_started) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        m_started = false;
    }

private:
    // The joystick at system device index id, opened once and reopened when another device took
    // that index.
    SDL_Joystick* open(int id) {
        // Only indices 0 and 1 are served, one for each m_open slot.
        if (id < 0 || id > 1) return nullptr;
        if (!m_started) {
            if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return nullptr;
            m_started = true;
        }
        // Refreshing the device list first lets a plugged or unplugged stick be seen before the
        // index check.
        SDL_JoystickUpdate();
        if (id >= SDL_NumJoysticks()) return nullptr;
        SDL_JoystickID wanted = SDL_JoystickGetDeviceInstanceID(id);
        SDL_Joystick*& j = m_open[id];
        // A cached handle is closed when its device went away or the index now names another
        // device instance.
        if (j && (!SDL_JoystickGetAttached(j) || SDL_JoystickInstanceID(j) != wanted)) {
            SDL_JoystickClose(j);
            j = nullptr;
        }
        if (!j) j = SDL_JoystickOpen(id);
        return j;
    }

    SDL_Joystick* m_open[2] = {};
    bool m_started = false;
};

constexpr int kQueueSize = 256;

// held is indexed by virtual key 0-255; queue is a ring of kQueueSize entries whose oldest is at
// head, with count of them in use.
struct HostInputState {
    SdlInputDevices* sdl;
    HostInputDevices* devices;
    uint8_t held[256];
    HostInjectedKey queue[kQueueSize];
    int head, count;
};
HostInputState g_hostInput;

}  // namespace

void HostInput_Init() {
    // Releasing first closes and deletes any earlier back end before a new one is made.
    HostInput_Release();
    g_hostInput.sdl = new SdlInputDevices;
    g_hostInput.devices = g_hostInput.sdl;
    std::memset(g_hostInput.held, 0, sizeof g_hostInput.held);
    g_hostInput.head = g_hostInput.count = 0;
}

void HostInput_Release() {
    if (g_hostInput.sdl) g_hostInput.sdl->reset();
    delete g_hostInput.sdl;
    g_hostInput.sdl = nullptr;
    // A test back end is only forgotten, not deleted; its owner keeps it.
    g_hostInput.devices = nullptr;
    g_hostInput.head = g_hostInput.count = 0;
}

HostInputDevices& HostInput_Devices() {
    // Creating the SDL back end on demand lets callers query before any explicit Init.
    if (!g_hostInput.devices) HostInput_Init();
    return *g_hostInput.devices;
}

void HostInput_SetDevices(HostInputDevices* devices) {
    if (!g_hostInput.sdl) HostInput_Init();
    g_hostInput.devices = devices ? devices : g_hostInput.sdl;
}

void HostInput_NoteKey(int vk, bool down, int shiftSide) {
    if (vk < 0 || vk > 255) return;
    g_hostInput.held[vk] = down;
    // vk 16 is Shift and 160 and 161 its left and right keys. Letting go of left Shift while right
    // is held gives held[160] 0, held[161] 1 and so held[16] 1.
    if (vk == 16 && (shiftSide == 1 || shiftSide == 2)) {
        g_hostInput.held[shiftSide == 1 ? 160 : 161] = down;
        // Shift stays held while the other side is.
        if (!down) g_hostInput.held[16] = g_hostInput.held[160] || g_hostInput.held[161];
    }
}

bool HostInput_KeyHeld(int vk) { return vk >= 0 && vk <= 255 && g_hostInput.held[vk]; }

void HostInput_ClearHeld() { std::memset(g_hostInput.held, 0, sizeof g_hostInput.held); }

void HostInput_Inject(bool down, int vk) {
    HostInputState& s = g_hostInput;
    // A full ring drops the new event and keeps the older ones.
    if (s.count == kQueueSize) return;
    // With head 250 and count 10, the new entry goes to slot (250 + 10) % 256 = 4.
    s.queue[(s.head + s.count) % kQueueSize] = HostInjectedKey{down, vk};
    ++s.count;
}

bool HostInput_TakeInjected(HostInjectedKey* out) {
    HostInputState& s = g_hostInput;
    if (s.count == 0) return false;
    *out = s.queue[s.head];
    s.head = (s.head + 1) % kQueueSize;
    --s.count;
    return true;
}
