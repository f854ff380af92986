// Gamepad slots over a fake controller layer: slot assignment, polling, the async events, value
// reads by code, and hardware mappings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/IO/FakeGamepadDevices.h"
#include "Files/IO/GamepadTestSupport.h"

namespace ZK_UNITY_ID {

namespace {

using iotest::PadEvent;

// The fake layer is installed in SetUp, before any test calls Start.
class GamepadSlots : public iotest::GamepadTest {
protected:
    void SetUp() override {
        GamepadTest::SetUp();
        HostGamepad_SetDevices(&fake);
    }
    // One step's poll through the input phase.
    static void Step() { Gamepad_PollAll(); }
    // Both the discovered and lost events arrive with kind 75 and differ in their event_type text.
    static PadEvent Found(int pad) { return {75, "gamepad discovered", static_cast<double>(pad)}; }
    static PadEvent Lost(int pad) { return {75, "gamepad lost", static_cast<double>(pad)}; }
    iotest::FakeGamepadDevices fake;
};

// ---- slots ----

TEST_F(GamepadSlots, JoysticksTakePadsFromThePoolLastListedFirst) {
    int32_t first = fake.Add(false, 0x1111, 0x0001, "first");
    fake.Add(false, 0x1111, 0x0002, "second");
    Start();
    // Four standard slots and eight joystick slots, 4 to 11, make twelve.
    EXPECT_NE(console.text.find("Attempting to set gamepadcount to 12\n"), std::string::npos);
    ASSERT_EQ(Gamepad_Count(), 12);
    // The device listed last takes the lower pad.
    EXPECT_STREQ(Gamepad_Get(4)->description, "second");
    EXPECT_STREQ(Gamepad_Get(5)->description, "first");
    Step();
    EXPECT_EQ(Events(), (std::vector<PadEvent>{Found(4), Found(5)}));

    // Unplugged: its pad goes back on the pool and the next device takes it.
    fake.Remove(first);
    // Device changes post their events at once, without a poll.
    Gamepad_DeviceChange();
    EXPECT_EQ(Events(), std::vector<PadEvent>{Lost(5)});
    EXPECT_STREQ(Gamepad_Get(5)->description, "");
    fake.Add(false, 0x1111, 0x0003, "third");
    Gamepad_DeviceChange();
    EXPECT_EQ(Events(), std::vector<PadEvent>{Found(5)});
    EXPECT_STREQ(Gamepad_Get(5)->description, "third");
    EXPECT_STREQ(Gamepad_Get(4)->description, "second");
}

TEST_F(GamepadSlots, ANinthJoystickGetsNoSlot) {
    // Nine joysticks for eight joystick slots; the first one listed gets a held button so any slot
    // it landed in would show it.
    for (int i = 0; i < 9; ++i) fake.Add(false, 0x2222, static_cast<uint16_t>(i), "stick");
    fake.devices[0].joystick.buttonCount = 1;
    fake.devices[0].joystick.buttons[0] = 1;
    Start();
    Step();
    std::vector<PadEvent> events = Events();
    ASSERT_EQ(events.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(events[static_cast<size_t>(i)], Found(4 + i));
    // The first listed device is the ninth to be given a pad: none is left, and its held button
    // shows nowhere.
    for (int slot = 0; slot < Gamepad_Count(); ++slot) EXPECT_FALSE(Gamepad_ButtonCheck(slot, 0, GamepadDown)) << slot;
}

TEST_F(GamepadSlots, WithoutDirectInputOnlyTheStandardSlotsExist) {
    // The joystick slots are never made, so the plain joystick gets no slot and no event.
    g_OptNoDirectInput = true;
    fake.Add(false, 0x1111, 0x0001, "stick");
    Start();
    EXPECT_NE(console.text.find("Attempting to set gamepadcount to 4\n"), std::string::npos);
    EXPECT_EQ(Gamepad_Count(), 4);
    Step();
    EXPECT_TRUE(Events().empty());
}

TEST_F(GamepadSlots, StandardControllerReadsInTheFixedLayout) {
    int32_t id = fake.Add(true, 0x045e, 0x028e, "pad", HostPadGamepad);
    Start();
    EXPECT_EQ(Events(), std::vector<PadEvent>{Found(0)});
    EXPECT_STREQ(Gamepad_Get(0)->description, "Xbox 360 Controller (XInput STANDARD GAMEPAD)");

    HostControllerState& s = fake.Find(id)->controller;
    s.buttons = 1u << 12;   // A
    // Raw axis 1 reads the stick as given, while gp_axislv reads it inverted, so up is about -1
    // there.
    s.ly = 32767;           // stick up
    s.leftTrigger = 255;
    Step();
    EXPECT_LT(Gamepad_AxisValue(0, gp_axislv), -0.99f);
    EXPECT_GT(Gamepad_AxisValue(0, 1), 0.99f);
    EXPECT_TRUE(Gamepad_ButtonCheck(0, gp_face1, GamepadPressed));
    // A trigger value of 255 reads as 255/256 on button 10.
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(0, 10), 255.0f / 256.0f);
    Step();
    EXPECT_FALSE(Gamepad_ButtonCheck(0, gp_face1, GamepadPressed));
    EXPECT_TRUE(Gamepad_ButtonCheck(0, gp_face1, GamepadDown));
    s.buttons = 0;
    Step();
    EXPECT_TRUE(Gamepad_ButtonCheck(0, gp_face1, GamepadReleased));

    // Vibration is clamped and sent on every poll.
    Gamepad_Get(0)->SetVibration(2.0f, -1.0f);
    EXPECT_EQ(Gamepad_Get(0)->vibrationLeft, 1.0f);
    fake.rumbles.clear();
    Step();
    Step();
    ASSERT_EQ(fake.rumbles.size(), 2u);
    EXPECT_EQ(fake.rumbles[1].low, 65535);
    EXPECT_EQ(fake.rumbles[1].high, 0);

    // Held while the device is removed, to check the lost slot shows nothing down.
    s.buttons = 1u << 12;
    Step();
    fake.Remove(id);
    Step();
    EXPECT_EQ(Events(), std::vector<PadEvent>{Lost(0)});
    EXPECT_FALSE(Gamepad_ButtonCheck(0, gp_face1, GamepadDown));
    EXPECT_EQ(Gamepad_AxisValue(0, gp_axislv), 0.0f);
    EXPECT_STREQ(Gamepad_Get(0)->description, "");
}

TEST_F(GamepadSlots, StandardSlotsNeedTheFocusAndTheFeatureBit) {
    int32_t id = fake.Add(true, 0x045e, 0x028e, "pad", HostPadGamepad);
    fake.Find(id)->controller.buttons = 1u << 12;
    // Clears only the bit with value 4; with it off the controller posts no discovered event.
    g_General.featureMask = ~0ull & ~4ull;
    Start();
    Step();
    EXPECT_TRUE(Events().empty());
    Gamepad_Shutdown();

    g_General.featureMask = ~0ull;
    // Without the focus the discovered event is still posted, but buttons read nothing and no
    // rumble is sent until the focus returns.
    g_GRWindow.shared.focus = 0;
    Start();
    EXPECT_EQ(Events(), std::vector<PadEvent>{Found(0)});
    Step();
    EXPECT_FALSE(Gamepad_ButtonCheck(0, gp_face1, GamepadDown));
    EXPECT_TRUE(fake.rumbles.empty());
    g_GRWindow.shared.focus = 1;
    Step();
    EXPECT_TRUE(Gamepad_ButtonCheck(0, gp_face1, GamepadDown));
}

TEST_F(GamepadSlots, AFifthControllerIsAJoystick) {
    // Four controllers fill slots 0 to 3; the fifth goes to slot 4 as a joystick, and its
    // discovered event comes with the first poll.
    for (int i = 0; i < 5; ++i) fake.Add(true, 0x045e, 0x028e, "pad", HostPadGamepad);
    Start();
    for (int slot = 0; slot < 4; ++slot) EXPECT_TRUE(Gamepad_Get(slot)->connected) << slot;
    EXPECT_STREQ(Gamepad_Get(4)->description, "pad");
    // Drops the four discovered events posted during Start.
    Events();
    Step();
    EXPECT_EQ(Events(), std::vector<PadEvent>{Found(4)});
}

TEST_F(GamepadSlots, ReannounceAllPostsEveryConnectedSlot) {
    fake.Add(true, 0x045e, 0x028e, "pad", HostPadGamepad);
    fake.Add(false, 0x1111, 0x0001, "stick");
    Start();
    Step();
    Events();
    // Posts discovered again for each connected slot in slot order, here the controller in 0 and
    // the stick in 4.
    Gamepad_ReannounceAll();
    EXPECT_EQ(Events(), (std::vector<PadEvent>{Found(0), Found(4)}));
}

TEST_F(GamepadSlots, WithoutTheSubsystemReadsWarnOnce) {
    // With the subsystem unable to start, gamepads are unsupported but the twelve slots still
    // exist and stay silent.
    fake.canStart = false;
    fake.Add(true, 0x045e, 0x028e, "pad", HostPadGamepad);
    Start();
    EXPECT_FALSE(Gamepad_IsSupported());
    EXPECT_EQ(Gamepad_Count(), 12);
    Step();
    EXPECT_TRUE(Events().empty());
    Gamepad_WarnIfUnsupported();
    Gamepad_WarnIfUnsupported();
    const std::string line = "!!!!! xinput1_3.dll not found. Gamepad support disabled";
    size_t at = console.text.find(line);
    ASSERT_NE(at, std::string::npos);
    // The second warning call prints nothing more.
    EXPECT_EQ(console.text.find(line, at + 1), std::string::npos);
}

// ---- joysticks through mappings ----

TEST_F(GamepadSlots, KnownJoystickIsReadThroughItsMapping) {
    int32_t id = fake.Add(false, 0x046d, 0xc216, "Logitech Dual Action");
    HostJoystickState& j = fake.Find(id)->joystick;
    j.buttonCount = 14;
    j.hatCount = 1;
    j.axisCount = 5;
    j.buttons[1] = 1;    // a
    j.buttons[8] = 1;    // back
    j.buttons[13] = 1;   // mapped by nothing
    j.hats[0] = 1;       // up
    // -16384 out of 32768 gives -0.5 on gp_axislv; 8192 on device axis 4 gives 0.25.
    j.axes[1] = -16384;
    j.axes[4] = 8192;    // mapped by nothing
    Start();
    EXPECT_STREQ(Gamepad_Get(4)->description, "Generic DirectInput Controller");
    Step();
    EXPECT_TRUE(Gamepad_ButtonCheck(4, gp_face1, GamepadDown));
    EXPECT_FALSE(Gamepad_ButtonCheck(4, gp_face2, GamepadDown));
    EXPECT_TRUE(Gamepad_ButtonCheck(4, gp_padu, GamepadDown));
    EXPECT_TRUE(Gamepad_ButtonCheck(4, 16, GamepadDown));
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(4, gp_axislv), -0.5f);
    // Device buttons 12 and 13 follow button 16; device axis 4 follows axis 3.
    CGamepad* pad = Gamepad_Get(4);
    // 17 mapped buttons plus unmapped device buttons 12 and 13 make 19; four mapped axes plus
    // device axis 4 make 5.
    EXPECT_EQ(pad->buttonCount, 19);
    EXPECT_EQ(pad->axisCount, 5);
    EXPECT_TRUE(Gamepad_ButtonCheck(4, 18, GamepadDown));
    EXPECT_FLOAT_EQ(Gamepad_AxisValue(4, 4), 0.25f);
}

TEST_F(GamepadSlots, UnmappedJoystickGivesFourButtonsPerHat) {
    int32_t id = fake.Add(false, 0x1234, 0x5678, "plain");
    HostJoystickState& j = fake.Find(id)->joystick;
    j.buttonCount = 2;
    j.hatCount = 1;
    j.axisCount = 2;
    // Hat bits 1 and 2, up and right.
    j.hats[0] = 3;   // up and right
    Start();
    Step();
    std::vector<float> hatButtons;
    for (int b = 2; b < 6; ++b) hatButtons.push_back(Gamepad_ButtonValue(4, b));
    EXPECT_EQ(hatButtons, (std::vector<float>{1, 1, 0, 0}));
    // Two device buttons plus four hat buttons make 6.
    EXPECT_EQ(Gamepad_Get(4)->buttonCount, 6);
}

// Growing the button count keeps the held button 1 down without a press edge, and the new button 2
// shows neither edge.
TEST_F(GamepadSlots, AResizeShowsNoFalseEdge) {
    int32_t id = fake.Add(false, 0x1234, 0x5678, "plain");
    HostJoystickState& j = fake.Find(id)->joystick;
    j.buttonCount = 2;
    j.buttons[1] = 1;
    Start();
    Step();
    Step();
    EXPECT_FALSE(Gamepad_ButtonCheck(4, 1, GamepadPressed));
    j.buttonCount = 3;   // the device now reports another button
    Step();
    EXPECT_FALSE(Gamepad_ButtonCheck(4, 1, GamepadPressed));
    EXPECT_TRUE(Gamepad_ButtonCheck(4, 1, GamepadDown));
    EXPECT_FALSE(Gamepad_ButtonCheck(4, 2, GamepadReleased));
    EXPECT_FALSE(Gamepad_ButtonCheck(4, 2, GamepadPressed));
}

// ---- value reads ----

class GamepadValues : public GamepadSlots {
protected:
    void SetUp() override {
        GamepadSlots::SetUp();
        Start();
        // Slot 0 gets 16 buttons with 0, 3, 12 and 15 down and four axes; joystick slot 4 gets 20
        // buttons with 0, 3 and 15 down and six axes.
        Set(0, 16, {0, 3, 12, 15}, {0.5f, -0.75f, 0.2f, 0.9f});
        Set(4, 20, {0, 3, 15}, {0.5f, -0.75f, 0.2f, 0.9f, 0, 0});
    }
    // Resizes the slot, then feeds one update of buttons at 0 or 1 and the given axes.
    static void Set(int slot, int buttons, std::vector<int> down, std::vector<float> axes) {
        CGamepad* p = Gamepad_Get(slot);
        p->Resize(buttons, static_cast<int>(axes.size()));
        std::vector<float> b(static_cast<size_t>(buttons), 0.0f);
        for (int d : down) b[static_cast<size_t>(d)] = 1.0f;
        p->Update(b.data(), axes.data());
    }
};

TEST_F(GamepadValues, RawAndTranslatedCodesPerSlotKind) {
    struct Case {
        int code;
        bool controllerDown;
        float controllerAxis;
        bool joystickDown;
        float joystickAxis;
    };
    // 4096 marks an axis code and 8192 its negative half; 8192 alone is an ordinary button number,
    // and gp_ codes are translated only on slot 0.
    const Case cases[] = {
        {-1, false, 0, false, 0},
        {15, true, 0, true, 0},
        {16, false, 0, false, 0},
        {4096 + 3, true, 1, true, 1},       // axis 3 as a button; button 3 as an axis
        {4096 + 99, false, 0, false, 0},
        {8192 + 1, false, 0, false, 0},     // no axis flag: button 8193
        {gp_face1, true, 0.5f, true, 0},    // A / button 0; an axis code elsewhere reads axis 0 on slot 0
        {gp_axislh, true, 0.5f, false, 0.5f},
        {gp_axislv, true, 0.75f, false, -0.75f},
        {40000, true, 0.5f, false, 0},      // beyond every array on a joystick slot
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Gamepad_ButtonCheck(0, c.code, GamepadDown), c.controllerDown) << c.code;
        EXPECT_FLOAT_EQ(Gamepad_AxisValue(0, c.code), c.controllerAxis) << c.code;
        EXPECT_EQ(Gamepad_ButtonCheck(4, c.code, GamepadDown), c.joystickDown) << c.code;
        EXPECT_FLOAT_EQ(Gamepad_AxisValue(4, c.code), c.joystickAxis) << c.code;
    }
    EXPECT_FALSE(Gamepad_ButtonCheck(12, 0, GamepadDown));
    EXPECT_FALSE(Gamepad_ButtonCheck(-1, 0, GamepadDown));
    EXPECT_EQ(Gamepad_AxisValue(12, 0), 0.0f);
}

TEST_F(GamepadValues, DeadZoneAndAxisHalves) {
    struct Case {
        float zone, value, axis;
    };
    // Values beyond the zone are rescaled: zone 0.25 and value 0.5 give (0.5 - 0.25) / (1 - 0.25)
    // = 1/3; zone 1 passes only a full deflection and zone 0 passes every value.
    const Case cases[] = {
        {0.25f, 0.5f, 1.0f / 3.0f}, {0.25f, -0.5f, -1.0f / 3.0f}, {0.25f, 0.2f, 0}, {1, 1, 1},
        {1, -1, -1},                {1, 0.5f, 0},                 {0, 0.3f, 0.3f}, {0, -0.3f, -0.3f},
    };
    CGamepad* p = Gamepad_Get(4);
    for (const Case& c : cases) {
        p->axisDeadZone = c.zone;
        p->axes[0] = c.value;
        EXPECT_NEAR(Gamepad_AxisValue(4, 0), c.axis, 1e-6) << c.zone << " " << c.value;
    }
    // Axis 1 (-0.75) as a button: only its negative half, beyond the dead zone.
    p->axisDeadZone = 0.25f;
    // The button value is the magnitude itself, 0.75, not rescaled by the zone; the positive half
    // reads 0, and a 0.8 zone hides it.
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(4, 4096 + 8192 + 1), 0.75f);
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(4, 4096 + 1), 0.0f);
    p->axisDeadZone = 0.8f;
    EXPECT_FLOAT_EQ(Gamepad_ButtonValue(4, 4096 + 8192 + 1), 0.0f);
}

// ---- mappings ----

class GamepadMappings : public iotest::GamepadTest {};

TEST_F(GamepadMappings, ParserKeepsWhatItCanReadAndReportsTheRest) {
    struct Case {
        const char* value;
        int kind, index, mask;
        bool reported;
    };
    // h needs a .mask, a needs a non-negative index, and a number too large to read is rejected,
    // while b999 is kept.
    const Case cases[] = {
        {"a3", MapAxis, 3, -1, false}, {"b12", MapButton, 12, -1, false}, {"h0.4", MapHat, 0, 4, false},
        {"h", MapNone, -1, -1, true},  {"h1", MapNone, -1, -1, true},     {"a", MapNone, -1, -1, true},
        {"a-5", MapNone, -1, -1, true}, {"b999", MapButton, 999, -1, false}, {"x1", MapNone, -1, -1, true},
        {"h12.1", MapNone, -1, -1, true}, {"b99999999999", MapNone, -1, -1, true},
    };
    for (const Case& c : cases) {
        console.text.clear();
        // The start field lands in targets[9]; the Windows platform is stored as 0.
        std::string text = std::string("0000,pad,start:") + c.value + ",platform:Windows";
        GamepadMapping* m = Gamepad_AddMapping(text.c_str());
        ASSERT_NE(m, nullptr) << c.value;
        EXPECT_EQ(m->platform, 0);
        const GamepadTarget& t = m->targets[9];
        EXPECT_EQ(t.kind, c.kind) << c.value;
        EXPECT_EQ(t.index, c.index) << c.value;
        EXPECT_EQ(t.mask, c.mask) << c.value;
        EXPECT_EQ(console.text, c.reported ? std::string("Unable to parse gamepad mapping value - ") + c.value : "")
            << c.value;
    }
    console.text.clear();
    // A row without enough fields adds nothing and is reported whole.
    EXPECT_EQ(Gamepad_AddMappingsFromText("abc,def", 7), 0);
    EXPECT_EQ(console.text, "Unable to parse mapping string - abc,def\n");
}

TEST_F(GamepadMappings, ListingIsNewestFirstAndNamesThePlatform) {
    Gamepad_AddMapping("AAAA,First,a:b1,dpup:h0.1,leftx:a0,platform:Linux,");
    Gamepad_AddMapping("bbbb,No platform,b:b2");
    // The field without a colon ends the row, so x:b0 after it is lost.
    Gamepad_AddMapping("cccc,Mac,platform:mac os x,y:b3,junk,x:b0");   // a field without a colon ends it
    // The newest mapping is listed first, the platform is written in its normal spelling right
    // after the name, and a row with no platform is listed as Windows.
    EXPECT_EQ(Gamepad_MappingsText(),
              "cccc,Mac,platform:Mac OS X,y:b3,\n"
              "bbbb,No platform,platform:Windows,b:b2,\n"
              "AAAA,First,platform:linux,a:b1,dpup:h0.1,leftx:a0,\n");
    // Listed as Windows, never applied.
    const uint8_t guid[16] = {0xbb, 0xbb};
    EXPECT_EQ(Gamepad_FindMapping(guid), nullptr);
    Gamepad_FreeMappings();
    EXPECT_EQ(Gamepad_MappingsText(), "");
}

TEST_F(GamepadMappings, DatabaseRowsAndLaterAdditionsWin) {
    // The built-in database gives 46 rows and none of them is reported.
    EXPECT_EQ(Gamepad_AddMappingsFromText(kGamepadMappingDatabase, kGamepadMappingDatabaseLength), 46);
    EXPECT_TRUE(console.text.empty()) << console.text;
    std::string text = Gamepad_MappingsText();
    // Rows written out in full come back as given, up to the order of their fields.
    EXPECT_NE(text.find("4c05c405000000000000504944564944,Sony DualShock 4,platform:Windows,a:b1,b:b2,x:b0,y:b3,"
                        "leftshoulder:b4,rightshoulder:b5,lefttrigger:a3,righttrigger:a4,guide:b12,start:b9,"
                        "leftstick:b10,rightstick:b11,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
                        "lefty:a1,rightx:a2,righty:a5,back:b13,\n"),
              std::string::npos);
    const std::string db = kGamepadMappingDatabase;
    EXPECT_EQ(db.rfind("# Windows - DINPUT\n", 0), 0u);
    EXPECT_NE(db.find("6d0416c2000000000000504944564944,Generic DirectInput Controller,a:b1,b:b2,back:b8,"
                      "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,dpup:h0.1,leftshoulder:b4,leftstick:b10,lefttrigger:b6,"
                      "leftx:a0,lefty:a1,rightshoulder:b5,rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,"
                      "start:b9,x:b0,y:b3,platform:Windows,\n"),
              std::string::npos);
    // The byte form of the text id ff113133000000000000504944564944, as shown when it is added
    // again below.
    const uint8_t shared[16] = {0xff, 0x11, 0x31, 0x33, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    ASSERT_NE(Gamepad_FindMapping(shared), nullptr);
    EXPECT_STREQ(Gamepad_FindMapping(shared)->name, "Gembird JPD-DualForce");
    const uint8_t ds4[16] = {0x4c, 0x05, 0xa0, 0x0b, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    ASSERT_NE(Gamepad_FindMapping(ds4), nullptr);
    EXPECT_EQ(Gamepad_FindMapping(ds4)->targets[19].index, 5);   // righty:a5
    // A row added later for the same id is found instead of the database row.
    Gamepad_AddMapping("FF113133000000000000504944564944,Script pad,platform:windows,a:b7");
    EXPECT_STREQ(Gamepad_FindMapping(shared)->name, "Script pad");
}

TEST_F(GamepadMappings, ApplyingReadsMissingSourcesAsZero) {
    // Sources the device lacks (button 5, button 200, axis 9, hat 3) read as zero instead of
    // failing.
    GamepadMapping* m = Gamepad_AddMapping("0000,pad,a:b5,b:b200,x:a0,y:a9,dpup:h0.1,dpdown:h3.4,leftx:a1,lefty:b0,"
                                           "rightx:h0.2,back:b1,platform:Windows");
    const float buttons[3] = {1, 1, 0};
    const uint8_t hats[1] = {3};
    const float axes[2] = {0.5f, -0.25f};
    // Room for the 17 mapped buttons and 4 mapped axes plus the device's unused inputs appended
    // after them.
    float outB[17 + kGamepadDeviceButtons], outA[4 + kGamepadDeviceAxes];
    int nb = 0, na = 0;
    Gamepad_ApplyMapping(m, buttons, 3, hats, 1, axes, 2, outB, &nb, outA, &na);
    EXPECT_EQ(outB[0], 0.0f);        // b5: no such button
    EXPECT_EQ(outB[1], 0.0f);        // b200
    EXPECT_EQ(outB[2], 0.75f);       // (1 + 0.5) / 2
    EXPECT_EQ(outB[3], 0.0f);        // a9
    EXPECT_EQ(outB[12], 1.0f);       // hat 0 up
    EXPECT_EQ(outB[13], 0.0f);       // hat 3 missing
    EXPECT_EQ(outB[16], 1.0f);       // back: device button 1
    EXPECT_EQ(outA[0], -0.25f);
    EXPECT_EQ(outA[1], 1.0f);        // button 0 as an axis value
    EXPECT_EQ(outA[2], 1.0f);        // hat right
    // Device buttons 0 and 2 are not used by a button target; axis 0 is not used by an axis target.
    ASSERT_EQ(nb, 19);
    EXPECT_EQ(outB[17], 1.0f);
    EXPECT_EQ(outB[18], 0.0f);
    ASSERT_EQ(na, 5);
    EXPECT_EQ(outA[4], 0.5f);
}

class GamepadMappingFiles : public iotest::GamepadTest {
protected:
    void SetUp() override {
        GamepadTest::SetUp();
        const char* tmp = std::getenv("TEST_TMPDIR");
        // A folder per process under the test's temporary directory, removed first in case an
        // earlier run left it.
        base = std::filesystem::path(tmp ? tmp : "/tmp") / ("pads-" + std::to_string(getpid()));
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base / "game" / "sub");
        // CRLF line ends, a comment and a blank line around two rows, so a good read adds 2.
        Write(base / "game" / "pads.txt", "# comment\r\n1111,One,a:b0,platform:Windows\r\n\r\n2222,Two,platform:Windows\n");
        Write(base / "outside.txt", "3333,Outside,platform:Windows\n");
        // A link inside the game folder that points outside it.
        std::filesystem::create_symlink(base / "outside.txt", base / "game" / "link.txt");
        old = std::filesystem::current_path();
        // Relative names resolve against the game folder; TearDown restores the old directory
        // before removing the tree.
        std::filesystem::current_path(base / "game");
    }
    void TearDown() override {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(base);
        // LoadOrderIsDatabaseFileEnvironment sets this variable, and it must not reach later
        // tests.
        unsetenv("SDL_GAMECONTROLLERCONFIG");
        GamepadTest::TearDown();
    }
    static void Write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }
    std::filesystem::path base, old;
};

TEST_F(GamepadMappingFiles, OnlyFilesInsideTheGameFolderAreRead) {
    struct Case {
        std::string name;
        int added;
    };
    const Case cases[] = {
        {"pads.txt", 2},
        {"sub/../pads.txt", 2},
        {(base / "game" / "pads.txt").string(), 2},
        {"../outside.txt", 0},
        {(base / "outside.txt").string(), 0},
        {"link.txt", 0},
        {"missing.txt", 0},
        {"sub", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Gamepad_AddMappingsFromFile(c.name.c_str()), c.added) << c.name;
}

TEST_F(GamepadMappingFiles, LoadOrderIsDatabaseFileEnvironment) {
    Write(base / "game" / "gamecontrollerdb.txt", "6d0416c2000000000000504944564944,From file,platform:Windows\n");
    setenv("SDL_GAMECONTROLLERCONFIG", "6d0416c2000000000000504944564944,From environment,platform:Windows", 1);
    Gamepad_LoadMappings();
    std::string text = Gamepad_MappingsText();
    // The environment row is added last, so it is listed first, then the file row, then the
    // database rows.
    EXPECT_EQ(text.rfind("6d0416c2000000000000504944564944,From environment,", 0), 0u);
    size_t file = text.find("From file"), db = text.find("Generic DirectInput Controller");
    EXPECT_LT(file, db);
    EXPECT_NE(db, std::string::npos);
    // A long bad line is echoed cut.
    console.text.clear();
    std::string bad(5000, 'x');
    Gamepad_AddMappingsFromText(bad.c_str(), bad.size());
    // A 5000-character bad line is echoed only up to its first 200 characters.
    EXPECT_EQ(console.text, "Unable to parse mapping string - " + std::string(200, 'x') + "\n");
}

}  // namespace

}  // namespace ZK_UNITY_ID
