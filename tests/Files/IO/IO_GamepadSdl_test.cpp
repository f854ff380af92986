// Gamepad slots over SDL's own controller layer, fed by SDL virtual devices: no hardware and no
// display needed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "Files/IO/GamepadTestSupport.h"

namespace ZK_UNITY_ID {

namespace {

using iotest::PadEvent;

// Collects each rumble request's low and high motor values in call order.
struct RumbleLog {
    std::vector<std::pair<Uint16, Uint16>> calls;
};

// userdata is the fixture's RumbleLog set in Attach; returning 0 tells SDL the rumble succeeded.
int SDLCALL RecordRumble(void* userdata, Uint16 low, Uint16 high) {
    static_cast<RumbleLog*>(userdata)->calls.emplace_back(low, high);
    return 0;
}

class GamepadSdl : public iotest::GamepadTest {
protected:
    void SetUp() override {
        GamepadTest::SetUp();
        // No fake device layer is installed, so the slots are read through SDL and its virtual
        // devices.
        HostGamepad_SetDevices(nullptr);
        Gamepad_LoadMappings();
        ASSERT_TRUE(Gamepad_LoadSubsystem()) << SDL_GetError();
    }
    void TearDown() override {
        // Handles are closed first; detaching index 0 repeatedly works because the remaining
        // devices shift down.
        for (SDL_Joystick* j : handles) SDL_JoystickClose(j);
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        GamepadTest::TearDown();
        HostGamepad_Release();
    }
    // Attaches a virtual device and opens a handle to set its values.
    SDL_Joystick* Attach(SDL_JoystickType type, Uint16 vendor, Uint16 product, int buttons, int hats, int axes) {
        // Zero-initialised so every field not set here stays at its default; SDL checks the
        // version field.
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = static_cast<Uint16>(type);
        d.naxes = static_cast<Uint16>(axes);
        d.nbuttons = static_cast<Uint16>(buttons);
        d.nhats = static_cast<Uint16>(hats);
        d.vendor_id = vendor;
        d.product_id = product;
        d.name = "virtual";
        d.userdata = &rumble;
        d.Rumble = RecordRumble;
        int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        handles.push_back(j);
        return j;
    }
    void Detach(SDL_Joystick* j) {
        // The instance id is taken before closing, since the handle is unusable afterwards and
        // device indices have to be searched for it.
        SDL_JoystickID id = SDL_JoystickInstanceID(j);
        SDL_JoystickClose(j);
        handles.erase(std::find(handles.begin(), handles.end(), j));
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    std::vector<SDL_Joystick*> handles;
    RumbleLog rumble;
};

TEST_F(GamepadSdl, VirtualControllerFillsSlotZero) {
    // As many buttons and axes as SDL's controller layout has, so every controller input exists on
    // the device.
    SDL_Joystick* pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x045e, 0x028e, SDL_CONTROLLER_BUTTON_MAX, 0,
                               SDL_CONTROLLER_AXIS_MAX);
    ASSERT_TRUE(SDL_IsGameController(0));
    DInput_Init();
    Gamepad_PollAll();
    // The discovered event is posted on the first poll after DInput_Init, for standard slot 0.
    EXPECT_EQ(Events(), (std::vector<PadEvent>{{75, "gamepad discovered", 0}}));
    EXPECT_STREQ(Gamepad_Get(0)->description, "Xbox 360 Controller (XInput STANDARD GAMEPAD)");

    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);   // up
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    Gamepad_PollAll();
    EXPECT_LT(Gamepad_AxisValue(0, gp_axislv), -0.99f);
    EXPECT_TRUE(Gamepad_ButtonCheck(0, gp_face1, GamepadPressed));
    // The trigger at full scale reads as button 10 with value 255/256.
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(0, 10), 255.0f / 256.0f);
    Gamepad_PollAll();
    EXPECT_TRUE(Gamepad_ButtonCheck(0, gp_face1, GamepadDown));
    EXPECT_FALSE(Gamepad_ButtonCheck(0, gp_face1, GamepadPressed));

    // The 2.0 strength is clamped, so the last rumble's low motor is at 65535; two polls make sure
    // a request reached the device.
    Gamepad_Get(0)->SetVibration(2.0f, 0.5f);
    rumble.calls.clear();
    Gamepad_PollAll();
    Gamepad_PollAll();
    ASSERT_FALSE(rumble.calls.empty());
    EXPECT_EQ(rumble.calls.back().first, 65535);

    Detach(pad);
    Gamepad_PollAll();
    // Detaching posts a lost event and the slot's buttons and axes read zero again.
    EXPECT_EQ(Events(), (std::vector<PadEvent>{{75, "gamepad lost", 0}}));
    EXPECT_FALSE(Gamepad_ButtonCheck(0, gp_face1, GamepadDown));
    EXPECT_EQ(Gamepad_AxisValue(0, gp_axislv), 0.0f);
}

TEST_F(GamepadSdl, VirtualJoystickIsMappedInSlotFour) {
    // Not a game controller, so it goes to the joystick slots starting at 4 and is read through
    // the mapping found for its ids.
    SDL_Joystick* stick = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 0x046d, 0xc216, 12, 1, 4);
    ASSERT_FALSE(SDL_IsGameController(0));
    DInput_Init();
    EXPECT_STREQ(Gamepad_Get(4)->description, "Generic DirectInput Controller");
    // Device button 1 maps to face 1, button 8 to back (16), and the right-up hat to both up and
    // right.
    SDL_JoystickSetVirtualButton(stick, 1, 1);
    SDL_JoystickSetVirtualButton(stick, 8, 1);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHTUP);
    Gamepad_PollAll();
    EXPECT_EQ(Events(), (std::vector<PadEvent>{{75, "gamepad discovered", 4}}));
    EXPECT_TRUE(Gamepad_ButtonCheck(4, gp_face1, GamepadDown));
    EXPECT_TRUE(Gamepad_ButtonCheck(4, 16, GamepadDown));                 // back
    EXPECT_TRUE(Gamepad_ButtonCheck(4, gp_padu, GamepadDown));
    EXPECT_TRUE(Gamepad_ButtonCheck(4, gp_padr, GamepadDown));
    EXPECT_FALSE(Gamepad_ButtonCheck(4, gp_padu + 1, GamepadDown));       // down
}

TEST_F(GamepadSdl, UnmappedVirtualJoystickShowsItsHatAsButtons) {
    SDL_Joystick* stick = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 0x1209, 0x0001, 2, 1, 2);
    DInput_Init();
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHTUP);
    Gamepad_PollAll();
    std::vector<float> hat;
    // The device's two buttons take codes 0 and 1, and its hat adds four buttons at 2 to 5;
    // right-up turns on the first two.
    for (int b = 2; b < 6; ++b) hat.push_back(Gamepad_ButtonValue(4, b));
    EXPECT_EQ(hat, (std::vector<float>{1, 1, 0, 0}));
}

}  // namespace

}  // namespace ZK_UNITY_ID
