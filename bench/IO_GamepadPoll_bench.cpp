// One step's gamepad poll with 0, 1 or 4 standard controllers, over SDL virtual devices and over
// a stand-in layer. The values are checked once against the device state outside the timed loop.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <vector>

#include "Graphics_API/Host/GR_Window.h"
#include "Host/Gamepad/HostGamepad.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_Http.h"
#include "IO/IO_Main.h"
#include "Services/RunSettings.h"
#include "Runner/Runner_Globals.h"

namespace {

// Answers every read with the same held A button and stick.
struct StandIn : HostGamepadDevices {
    int count = 0;
    bool start() override { return true; }
    void stop() override {}
    void update() override {}
    int list(HostPadInfo* out, int max) override {
        // Clamps to the caller's capacity: with count 4 and max 2, only two entries are filled and
        // 2 is returned.
        int n = count < max ? count : max;
        for (int i = 0; i < n; ++i) {
            out[i] = HostPadInfo{};
            out[i].id = i;
            out[i].controller = true;
            out[i].type = HostPadGamepad;
        }
        return n;
    }
    // The state is filled even for an unknown id, so only the return value tells the caller
    // whether the pad exists. The pre-loop check expects this stick value to read back as 0.5.
    bool readController(int32_t id, HostControllerState* s) override {
        s->buttons = 1u << 12;
        s->lx = 16384;
        return id < count;
    }
    bool readJoystick(int32_t, HostJoystickState*) override { return false; }
    void rumble(int32_t, uint16_t, uint16_t, uint32_t) override {}
    void close(int32_t) override {}
};

// A null layer means real SDL devices: one virtual joystick is attached per pad. Setup runs in
// order, then one untimed poll and a check, then the timed polls, then teardown.
void Poll(benchmark::State& state, HostGamepadDevices* layer) {
    const int pads = static_cast<int>(state.range(0));
    RunWide_Init();
    IO_Init();
    g_General.featureMask = ~0ull;
    g_GRWindow.shared.focus = 1;
    HostGamepad_SetDevices(layer);
    Gamepad_LoadSubsystem();
    std::vector<SDL_Joystick*> handles;
    if (!layer) {
        for (int i = 0; i < pads; ++i) {
            SDL_VirtualJoystickDesc d{};
            d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            d.naxes = SDL_CONTROLLER_AXIS_MAX;
            d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            d.vendor_id = 0x045e;
            d.product_id = 0x028e;
            // The handle is kept open until teardown so the virtual pad stays attached while the
            // loop polls.
            SDL_Joystick* j = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&d));
            SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
            SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 16384);
            handles.push_back(j);
        }
    }
    DInput_Init();
    // This first poll loads the held button and stick. The check then reads them, and with 0 pads
    // it checks nothing.
    Gamepad_PollAll();
    for (int i = 0; i < pads; ++i)
        if (!Gamepad_ButtonCheck(i, gp_face1, GamepadDown) || Gamepad_AxisValue(i, gp_axislh) != 0.5f)
            state.SkipWithError("a pad's values differ from its device");
    for (auto _ : state) Gamepad_PollAll();
    for (SDL_Joystick* j : handles) SDL_JoystickClose(j);
    Gamepad_Shutdown();
    Async_Release();
    HostGamepad_SetDevices(nullptr);
    HostGamepad_Release();
    IO_End();
    RunWide_Release();
}

void BM_GamepadPoll(benchmark::State& state) { Poll(state, nullptr); }
void BM_GamepadPollStandIn(benchmark::State& state) {
    StandIn layer;
    layer.count = static_cast<int>(state.range(0));
    Poll(state, &layer);
}

}  // namespace

// Each Arg becomes state.range(0), the number of pads.
BENCHMARK(BM_GamepadPoll)->Arg(0)->Arg(1)->Arg(4);
BENCHMARK(BM_GamepadPollStandIn)->Arg(0)->Arg(1)->Arg(4);
