// The gamepad family: slot reads and settings, vibration, colour and hardware mappings. Each reads
// its arguments and asks the gamepad slots. Registration also loads the mappings and starts the
// controller subsystem.
#include <cmath>
#include <string>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics_API/Graphics_Options.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_Main.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"

namespace {

// Argument 0 is the slot index. Every caller here treats a null slot as an absent pad and returns
// its fallback: 0, the empty string, or nothing.
CGamepad* Slot(const RValue* args) { return Gamepad_Get(ZKGetInt32(args, 0)); }

// 0 <= v <= 1; NaN is outside.
bool InUnitRange(double v) { return v >= 0.0 && v <= 1.0; }

// The support flag becomes 1 or 0, because scripts get reals.
ZK_BUILTIN(F_GamepadIsSupported) { Function_SetReal(result, Gamepad_IsSupported() ? 1 : 0); }
ZK_BUILTIN(F_GamepadGetDeviceCount) { Function_SetReal(result, Gamepad_Count()); }
// A slot that exists but is disconnected still reports its own connected field. Only a missing
// slot falls back to 0.
ZK_BUILTIN(F_GamepadIsConnected) {
    CGamepad* p = Slot(args);
    Function_SetReal(result, p ? p->connected : 0);
}
// A missing slot gives the empty string, so scripts always get a string.
ZK_BUILTIN(F_GamepadGetDescription) {
    CGamepad* p = Slot(args);
    RValue_SetString(&result, p ? p->description : "");
}
ZK_BUILTIN(F_GamepadGetButtonThreshold) {
    CGamepad* p = Slot(args);
    Function_SetReal(result, p ? p->buttonThreshold : 0);
}
// The result is set to 0 before any check, so every path returns 0. That includes a missing slot
// and a rejected value.
ZK_BUILTIN(F_GamepadSetButtonThreshold) {
    CGamepad* p = Slot(args);
    double v = ZKGetReal(args, 1);
    Function_SetReal(result, 0);
    if (!p) return;
    // A value outside [0, 1] shows a non-fatal error and keeps the old threshold. For example, 1.5
    // and NaN are rejected, while 0 and 1 are stored.
    if (!InUnitRange(v)) Error_Show("Button threshold is outside the accepted range", false);
    else p->buttonThreshold = static_cast<float>(v);
}
ZK_BUILTIN(F_GamepadGetAxisDeadzone) {
    CGamepad* p = Slot(args);
    Function_SetReal(result, p ? p->axisDeadZone : 0);
}
// This follows the same steps as the button threshold: the result is always 0, and an out-of-range
// value keeps the old dead zone.
ZK_BUILTIN(F_GamepadSetAxisDeadzone) {
    CGamepad* p = Slot(args);
    double v = ZKGetReal(args, 1);
    Function_SetReal(result, 0);
    if (!p) return;
    if (!InUnitRange(v)) Error_Show("Axis dead zone is outside the accepted range", false);
    else p->axisDeadZone = static_cast<float>(v);
}
// The count is read only while the pad is connected, so a disconnected slot reports 0 whatever its
// field holds.
ZK_BUILTIN(F_GamepadButtonCount) {
    CGamepad* p = Slot(args);
    Function_SetReal(result, p && p->connected ? p->buttonCount : 0);
}
ZK_BUILTIN(F_GamepadAxisCount) {
    CGamepad* p = Slot(args);
    Function_SetReal(result, p && p->connected ? p->axisCount : 0);
}
// Init instantiates this body three times with GamepadDown, GamepadPressed and GamepadReleased.
// Only the kind of read differs between them.
template <GamepadRead Which>
ZK_BUILTIN(F_GamepadButtonCheck) {
    // The warning comes before the read, and the read goes on either way. The result is 1 or 0.
    Gamepad_WarnIfUnsupported();
    Function_SetReal(result, Gamepad_ButtonCheck(ZKGetInt32(args, 0), ZKGetInt32(args, 1), Which) ? 1 : 0);
}
ZK_BUILTIN(F_GamepadButtonValue) {
    Gamepad_WarnIfUnsupported();
    Function_SetReal(result, Gamepad_ButtonValue(ZKGetInt32(args, 0), ZKGetInt32(args, 1)));
}
ZK_BUILTIN(F_GamepadAxisValue) {
    Gamepad_WarnIfUnsupported();
    Function_SetReal(result, Gamepad_AxisValue(ZKGetInt32(args, 0), ZKGetInt32(args, 1)));
}
ZK_BUILTIN(F_GamepadSetVibration) {
    Gamepad_WarnIfUnsupported();
    // Arguments 1 and 2 are read as floats. No result is set, and a missing slot does nothing.
    if (CGamepad* p = Slot(args)) p->SetVibration(ZKGetFloat(args, 1), ZKGetFloat(args, 2));
}
ZK_BUILTIN(F_GamepadSetColour) {
    Gamepad_WarnIfUnsupported();
    CGamepad* p = Slot(args);
    if (!p) return;
    // The device receives c unchanged. The swapped value below exists only for the log line.
    uint32_t c = ZKGetUint32(args, 1);
    // The low and high bytes of c are swapped and the top byte is set to 0x01. For example, c =
    // 0x00112233 gives shown = 0x01332211.
    uint32_t shown = 0x01000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    if (dbg_csol) dbg_csol->Output("setting pad color to 0x%x\n", shown);
    p->SetColour(static_cast<int>(c));
}
// A mapping that fails to parse is only logged, and only when the console exists. No result is
// set.
ZK_BUILTIN(F_GamepadAddHardwareMappingFromString) {
    ZKStringArg text = ZKGetString(args, 0);
    if (!Gamepad_AddMapping(text.c_str()) && dbg_csol)
        dbg_csol->Output("Unable to parse mapping string - %s\n", text ? text.c_str() : "");
}
ZK_BUILTIN(F_GamepadAddHardwareMappingFromFile) {
    ZKStringArg name = ZKGetString(args, 0);
    // The result is whatever the mapping file loader returns.
    Function_SetReal(result, Gamepad_AddMappingsFromFile(name.c_str()));
}
ZK_BUILTIN(F_GamepadGetHardwareMappings) {
    // The local string keeps the text alive while RValue_SetString reads from it.
    std::string text = Gamepad_MappingsText();
    RValue_SetString(&result, text.c_str());
}

}  // namespace

// The built-ins are registered first. Then the mappings load, the subsystem starts, and the hooks
// are installed last. From then on, input polling and device-change rescans both go to the gamepad
// module.
void Function_Gamepad_Init() {
    Function_Add("gamepad_is_supported", F_GamepadIsSupported, 0, 0);
    Function_Add("gamepad_get_device_count", F_GamepadGetDeviceCount, 0, 0);
    Function_Add("gamepad_is_connected", F_GamepadIsConnected, 1, 0);
    Function_Add("gamepad_get_description", F_GamepadGetDescription, 1, 0);
    Function_Add("gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1, 0);
    Function_Add("gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2, 0);
    Function_Add("gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1, 0);
    Function_Add("gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2, 0);
    Function_Add("gamepad_button_count", F_GamepadButtonCount, 1, 0);
    Function_Add("gamepad_axis_count", F_GamepadAxisCount, 1, 0);
    // These three rows share one template body, and each passes a different read kind.
    Function_Add("gamepad_button_check", F_GamepadButtonCheck<GamepadDown>, 2, 0);
    Function_Add("gamepad_button_check_pressed", F_GamepadButtonCheck<GamepadPressed>, 2, 0);
    Function_Add("gamepad_button_check_released", F_GamepadButtonCheck<GamepadReleased>, 2, 0);
    Function_Add("gamepad_button_value", F_GamepadButtonValue, 2, 0);
    Function_Add("gamepad_axis_value", F_GamepadAxisValue, 2, 0);
    Function_Add("gamepad_set_vibration", F_GamepadSetVibration, 3, 0);
    // Both spellings map to the same function.
    Function_Add("gamepad_set_color", F_GamepadSetColour, 2, 0);
    Function_Add("gamepad_set_colour", F_GamepadSetColour, 2, 0);
    Function_Add("gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1, 0);
    Function_Add("gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1, 0);
    Function_Add("gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0, 0);

    Gamepad_LoadMappings();
    Gamepad_LoadSubsystem();
    g_IOHooks.pollGamepads = Gamepad_PollAll;
    g_GRServices.rescanControllers = Gamepad_DeviceChange;
}
