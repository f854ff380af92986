// The gamepad built-ins: registration, argument checks and what reaches the console.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Files/IO/FakeGamepadDevices.h"
#include "Files/IO/GamepadTestSupport.h"
#include "Function/Function_Families.h"
#include "Graphics_API/Graphics_Options.h"
#include "Services/Options.h"

namespace ZK_UNITY_ID {

namespace {

class GamepadBuiltins : public iotest::GamepadTest {
protected:
    void SetUp() override {
        GamepadTest::SetUp();
        HostGamepad_SetDevices(&fake);
        // The previous main console is saved so TearDown can restore it; while the test runs,
        // anything written through main_csol lands in errors.text.
        savedMain = main_csol;
        main_csol = &errors;
        g_OptHeadless = true;
        // The registry is emptied before Init so it holds only the gamepad family, which the
        // exact, ordered name list in the registration test depends on.
        Function_FreeAll();
        Function_Gamepad_Init();
        DInput_Init();
    }
    void TearDown() override {
        Function_FreeAll();
        // Init points this hook at Gamepad_DeviceChange, so it is cleared here to keep it from
        // outliving the fixture.
        g_GRServices.rescanControllers = nullptr;
        main_csol = savedMain;
        g_OptHeadless = false;
        GamepadTest::TearDown();
    }
    // Looks the built-in up by name and calls it with null for both object pointers and the
    // argument count taken from the vector. Every argument is freed after the call, and the caller
    // must free the returned value. An unknown name records a failure and yields undefined.
    RValue Result(const char* name, std::vector<RValue> args) {
        RValue r = RValue_MakeUndefined();
        int id = -1;
        if (!Function_Find(name, &id)) {
            ADD_FAILURE() << name << " is not registered";
            return r;
        }
        Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (RValue& a : args) RValue_Free(&a);
        return r;
    }
    double Call(const char* name, std::vector<RValue> args = {}) {
        RValue r = Result(name, std::move(args));
        // A result that is not real becomes NaN, which fails every numeric EXPECT_EQ, so a wrong
        // result kind cannot pass by accident.
        double v = RValue_Kind(&r) == VALUE_REAL ? r.val : NAN;
        RValue_Free(&r);
        return v;
    }
    std::string Text(const char* name, std::vector<RValue> args = {}) {
        RValue r = Result(name, std::move(args));
        const char* t = RValue_GetCString(&r);
        // A non-string result turns into a placeholder that matches no expected text, so the test
        // fails visibly.
        std::string out = t ? t : "<not a string>";
        RValue_Free(&r);
        return out;
    }
    static RValue N(double v) { return RValue_MakeReal(v); }
    static RValue S(const char* text) {
        RValue v = RValue_MakeUnset();
        RValue_SetString(&v, text);
        return v;
    }
    iotest::FakeGamepadDevices fake;
    iotest::CaptureConsole errors;
    tagIConsole* savedMain = nullptr;
};

TEST_F(GamepadBuiltins, RegistersTheFamilyAndHooksTheInputPhase) {
    const std::vector<std::string> names = {
        "gamepad_is_supported", "gamepad_get_device_count", "gamepad_is_connected", "gamepad_get_description",
        "gamepad_get_button_threshold", "gamepad_set_button_threshold", "gamepad_get_axis_deadzone",
        "gamepad_set_axis_deadzone", "gamepad_button_count", "gamepad_axis_count", "gamepad_button_check",
        "gamepad_button_check_pressed", "gamepad_button_check_released", "gamepad_button_value",
        "gamepad_axis_value", "gamepad_set_vibration", "gamepad_set_color", "gamepad_set_colour",
        "gamepad_add_hardware_mapping_from_string", "gamepad_add_hardware_mapping_from_file",
        "gamepad_get_hardware_mappings"};
    std::vector<std::string> got;
    for (int i = 0; i < Function_Count(); ++i) got.push_back(Function_Entry(i)->name);
    // Both the order and the count must match, so adding or reordering a registration changes this
    // test.
    EXPECT_EQ(got, names);
    EXPECT_EQ(g_IOHooks.pollGamepads, &Gamepad_PollAll);
    EXPECT_EQ(g_GRServices.rescanControllers, &Gamepad_DeviceChange);
    EXPECT_EQ(Call("gamepad_is_supported"), 1);
    // Twelve slots means slots 0 to 11 are valid; the other tests use 12 as the first slot out of
    // range.
    EXPECT_EQ(Call("gamepad_get_device_count"), 12);
}

TEST_F(GamepadBuiltins, ThresholdAndDeadZoneRefuseValuesOutsideZeroToOne) {
    struct Case {
        const char* set;
        const char* get;
        const char* message;
    };
    const Case cases[] = {
        {"gamepad_set_button_threshold", "gamepad_get_button_threshold", "Button threshold is outside the accepted range"},
        {"gamepad_set_axis_deadzone", "gamepad_get_axis_deadzone", "Axis dead zone is outside the accepted range"},
    };
    for (const Case& c : cases) {
        // A successful set returns 0, and the getter reads 0.25 back through a float comparison.
        EXPECT_EQ(Call(c.set, {N(0), N(0.25)}), 0);
        EXPECT_FLOAT_EQ(Call(c.get, {N(0)}), 0.25f);
        // A real argument that is not finite reads as 0; NaN arrives through a string.
        for (int bad = 0; bad < 3; ++bad) {
            errors.text.clear();
            // bad 0 sends the string "nan", bad 1 sends -0.1 and bad 2 sends 1.5. Each must print
            // exactly one error line and leave the stored 0.25 unchanged.
            Call(c.set, {N(0), bad == 0 ? S("nan") : N(bad == 1 ? -0.1 : 1.5)});
            EXPECT_EQ(errors.text, std::string("ERROR!!! :: ") + c.message + "\n") << c.set << " " << bad;
            EXPECT_FLOAT_EQ(Call(c.get, {N(0)}), 0.25f);
        }
        errors.text.clear();
        // An out-of-range slot is ignored without any error text, unlike an out-of-range value.
        Call(c.set, {N(12), N(0.5)});   // no such slot
        EXPECT_EQ(errors.text, "");
    }
}

TEST_F(GamepadBuiltins, BadSlotsReadNothing) {
    // Both -1 and 12 fall outside the valid slots 0 to 11.
    for (double slot : {-1.0, 12.0}) {
        EXPECT_EQ(Text("gamepad_get_description", {N(slot)}), "");
        EXPECT_EQ(Call("gamepad_is_connected", {N(slot)}), 0);
        EXPECT_EQ(Call("gamepad_button_count", {N(slot)}), 0);
        EXPECT_EQ(Call("gamepad_axis_value", {N(slot), N(gp_axislh)}), 0);
    }
    // A slot with no device counts nothing.
    EXPECT_EQ(Call("gamepad_button_count", {N(4)}), 0);
}

TEST_F(GamepadBuiltins, ColourVibrationAndMappingsReachTheirTargets) {
    console.text.clear();
    Call("gamepad_set_colour", {N(0), N(255)});   // c_red
    // The console line carries the colour value exactly as it is formatted here.
    EXPECT_EQ(console.text, "setting pad color to 0x1ff0000\n");

    // A left motor value of 2 is stored as 1.0, while 0.5 passes through unchanged.
    Call("gamepad_set_vibration", {N(1), N(2), N(0.5)});
    EXPECT_EQ(Gamepad_Get(1)->vibrationLeft, 1.0f);
    EXPECT_EQ(Gamepad_Get(1)->vibrationRight, 0.5f);

    console.text.clear();
    Call("gamepad_add_hardware_mapping_from_string", {S("only,one comma")});
    // A string with only one comma is rejected, and the console echoes it.
    EXPECT_EQ(console.text, "Unable to parse mapping string - only,one comma\n");
    // Clearing the mappings first means the listing below shows only the mapping added next.
    Gamepad_FreeMappings();
    Call("gamepad_add_hardware_mapping_from_string", {S("abcd,Script pad,a:b3")});
    // The listing inserts a platform field after the name and ends the entry with a comma and a
    // newline.
    EXPECT_EQ(Text("gamepad_get_hardware_mappings"), "abcd,Script pad,platform:Windows,a:b3,\n");
    // For this path the call returns 0.
    EXPECT_EQ(Call("gamepad_add_hardware_mapping_from_file", {S("/etc/passwd")}), 0);
}

}  // namespace

}  // namespace ZK_UNITY_ID
