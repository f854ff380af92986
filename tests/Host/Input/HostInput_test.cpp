// The host's input services: the synthetic key queue and SDL's joysticks as the legacy joystick
// interface reports them (through a virtual SDL joystick).
#include <gtest/gtest.h>

#include <SDL.h>

#include "Host/Input/HostInput.h"

namespace {

// Checks the host's synthetic key queue and its joystick reports, driven by a virtual SDL
// joystick. Injected keys come out in order, and the queue keeps a fixed number before it drops
// new ones. Joystick positions, buttons, hat and capabilities are read through HostInput_Devices
// using the system id SDL gave the virtual stick. Both tests pair HostInput_Init with
// HostInput_Release.
TEST(HostInputQueue, KeepsOrderAndDropsWhenFull) {
    HostInput_Init();
    HostInput_Inject(true, 38);
    HostInput_Inject(false, 38);
    HostInjectedKey k{};
    ASSERT_TRUE(HostInput_TakeInjected(&k));
    EXPECT_TRUE(k.down);
    EXPECT_EQ(k.vk, 38);
    ASSERT_TRUE(HostInput_TakeInjected(&k));
    EXPECT_FALSE(k.down);
    EXPECT_FALSE(HostInput_TakeInjected(&k));
    // Of 300 injections only the first 256 come out, in the order they went in, so keys arriving
    // on a full queue are dropped rather than replacing older ones.
    for (int i = 0; i < 300; ++i) HostInput_Inject(true, i);
    int taken = 0;
    while (HostInput_TakeInjected(&k)) EXPECT_EQ(k.vk, taken++);
    EXPECT_EQ(taken, 256);
    HostInput_Release();
}

TEST(HostInputJoystick, VirtualSdlJoystickReadsAsALegacyJoystick) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    HostInput_Init();
    HostJoystickPos pos;
    const int before = SDL_NumJoysticks();
    // The test cannot run when real joysticks already take both of the only system ids the
    // interface reports, 0 and 1.
    if (before > 1) GTEST_SKIP() << "real joysticks take both system ids";

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 12;
    desc.nhats = 1;
    desc.name = "Test stick";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(index);
    ASSERT_NE(j, nullptr);
    // SDL's signed axes are offset by 32768: -32768 reads as 0, 32767 as 65535, and the untouched
    // third axis at 0 reads as 32768.
    SDL_JoystickSetVirtualAxis(j, 0, -32768);
    SDL_JoystickSetVirtualAxis(j, 1, 32767);
    // Buttons 0 and 11 set bits 0 and 11, which gives 0x801.
    SDL_JoystickSetVirtualButton(j, 0, 1);
    SDL_JoystickSetVirtualButton(j, 11, 1);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHT);
    // The update makes the virtual stick's new values readable before the checks below.
    SDL_JoystickUpdate();

    HostInputDevices& d = HostInput_Devices();
    ASSERT_TRUE(d.joystickPos(index, &pos));
    EXPECT_EQ(pos.x, 0u);
    EXPECT_EQ(pos.y, 65535u);
    EXPECT_EQ(pos.z, 32768u);
    EXPECT_EQ(pos.buttons, 0x801u);
    EXPECT_EQ(pos.pov, 9000u);
    HostJoystickCaps caps;
    ASSERT_TRUE(d.joystickCaps(index, &caps));
    EXPECT_EQ(caps.name, "Test stick");
    EXPECT_EQ(caps.axes, 6u);
    EXPECT_EQ(caps.buttons, 12u);
    // Six axes add the Z, R, U and V flags, and the single hat adds the two POV flags.
    EXPECT_EQ(caps.flags, HostJoyHasZ | HostJoyHasR | HostJoyHasU | HostJoyHasV | HostJoyHasPov | HostJoyPov4Dir);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_CENTERED);
    SDL_JoystickUpdate();
    ASSERT_TRUE(d.joystickPos(index, &pos));
    // A centred hat reads as 65535, while right read as 9000.
    EXPECT_EQ(pos.pov, 65535u);

    SDL_JoystickClose(j);
    SDL_JoystickDetachVirtual(index);
    EXPECT_FALSE(d.joystickPos(index, &pos)) << "gone once detached";
    EXPECT_FALSE(d.joystickPos(2, &pos)) << "only system joysticks 0 and 1";
    HostInput_Release();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
