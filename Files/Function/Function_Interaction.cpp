// The interaction family: keyboard, mouse and joystick built-ins. Each reads its arguments and asks
// the input layer.
#include <string>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Function/Function_Result.h"
#include "IO/IO_Joystick.h"
#include "IO/IO_Main.h"
#include "Runner/Runner_General.h"
#include "Runner/Runner_Main.h"

namespace {

ZK_BUILTIN(F_KeyboardGetNumlock) {
    Function_SetReal(result, IO_GetNumLock() ? 1 : 0);
}
ZK_BUILTIN(F_KeyboardSetNumlock) {
    IO_SetNumLock(ZKGetBool(args, 0));
}
ZK_BUILTIN(F_KeyboardKeyPress) {
    IO_InjectKey(true, ZKGetInt32(args, 0));
}
ZK_BUILTIN(F_KeyboardKeyRelease) {
    IO_InjectKey(false, ZKGetInt32(args, 0));
}
ZK_BUILTIN(F_KeyboardSetMap) {
    IO_SetKeyMap(ZKGetInt32(args, 0), ZKGetInt32(args, 1));
}
ZK_BUILTIN(F_KeyboardGetMap) {
    Function_SetReal(result, IO_GetKeyMap(ZKGetInt32(args, 0)));
}
ZK_BUILTIN(F_KeyboardUnsetMap) {
    IO_ResetKeyMap();
}
ZK_BUILTIN(F_KeyboardCheck) {
    Function_SetReal(result, IO_CheckKey(ZKGetInt32(args, 0), IO_HELD));
}
ZK_BUILTIN(F_KeyboardCheckPressed) {
    Function_SetReal(result, IO_CheckKey(ZKGetInt32(args, 0), IO_PRESSED));
}
ZK_BUILTIN(F_KeyboardCheckReleased) {
    Function_SetReal(result, IO_CheckKey(ZKGetInt32(args, 0), IO_RELEASED));
}
ZK_BUILTIN(F_KeyboardCheckDirect) {
    Function_SetReal(result, IO_KeyHeldNow(ZKGetInt32(args, 0)) ? 1 : 0);
}
ZK_BUILTIN(F_MouseCheckButton) {
    Function_SetReal(result, IO_CheckButton(ZKGetInt32(args, 0), IO_HELD));
}
ZK_BUILTIN(F_MouseCheckButtonPressed) {
    Function_SetReal(result, IO_CheckButton(ZKGetInt32(args, 0), IO_PRESSED));
}
ZK_BUILTIN(F_MouseCheckButtonReleased) {
    Function_SetReal(result, IO_CheckButton(ZKGetInt32(args, 0), IO_RELEASED));
}
ZK_BUILTIN(F_MouseWheelUp) {
    Function_SetReal(result, IO_WheelUp(0));
}
ZK_BUILTIN(F_MouseWheelDown) {
    Function_SetReal(result, IO_WheelDown(0));
}
// The on-screen keyboard does not exist here; the result stays as the caller set it.
ZK_BUILTIN(F_KeyboardVirtualNothing) {}

ZK_BUILTIN(F_JoystickExists) {
    Function_SetReal(result, Joystick_Exists(ZKGetInt32(args, 0)) ? 1 : 0);
}
ZK_BUILTIN(F_JoystickDirection) {
    Function_SetReal(result, Joystick_Direction(ZKGetInt32(args, 0)));
}
ZK_BUILTIN(F_JoystickName) {
    std::string name;
    Joystick_Name(ZKGetInt32(args, 0), &name);
    RValue_SetString(&result, name.c_str());
}
ZK_BUILTIN(F_JoystickAxes) {
    Function_SetReal(result, Joystick_Axes(ZKGetInt32(args, 0)));
}
ZK_BUILTIN(F_JoystickButtons) {
    Function_SetReal(result, Joystick_Buttons(ZKGetInt32(args, 0)));
}
ZK_BUILTIN(F_JoystickHasPov) {
    Function_SetReal(result, Joystick_HasPov(ZKGetInt32(args, 0)) ? 1 : 0);
}
ZK_BUILTIN(F_JoystickCheckButton) {
    Function_SetReal(result, Joystick_CheckButton(ZKGetInt32(args, 0), ZKGetInt32(args, 1)) ? 1 : 0);
}
template <int Axis>
ZK_BUILTIN(F_JoystickAxis) {
    Function_SetReal(result, Joystick_Axis(ZKGetInt32(args, 0), Axis));
}
ZK_BUILTIN(F_JoystickPov) {
    Function_SetReal(result, Joystick_Pov(ZKGetInt32(args, 0)));
}

ZK_BUILTIN(F_KeyboardClear) {
    Platform_ProcessMessages();
    IO_ClearKey(ZKGetInt32(args, 0));
}
ZK_BUILTIN(F_MouseClear) {
    Platform_ProcessMessages();
    int button = ZKGetInt32(args, 0);
    if (button == -1) {
        for (int b = 1; b <= 3; ++b) IO_ClearButton(b, 0);
    } else {
        IO_ClearButton(button, 0);
    }
}
ZK_BUILTIN(F_IOClear) {
    Platform_ProcessMessages();
    IO_Clear();
}
ZK_BUILTIN(F_IOHandle) {
    Platform_ProcessMessages();
}
ZK_BUILTIN(F_KeyboardWait) {
    IO_WaitForKey();
}
ZK_BUILTIN(F_MouseWait) {
    IO_WaitForButton();
}

#undef ZK_BUILTIN

}  // namespace

// The other built-ins of this family (splash, messages, high scores, dialogs) take their places
// between these rows as they arrive; the relative order of these rows is fixed.
void Function_Interaction_Init() {
    Function_Add("keyboard_get_numlock", F_KeyboardGetNumlock, 0, 0);
    Function_Add("keyboard_set_numlock", F_KeyboardSetNumlock, 1, 0);
    Function_Add("keyboard_key_press", F_KeyboardKeyPress, 1, 0);
    Function_Add("keyboard_key_release", F_KeyboardKeyRelease, 1, 0);
    Function_Add("keyboard_set_map", F_KeyboardSetMap, 2, 0);
    Function_Add("keyboard_get_map", F_KeyboardGetMap, 1, 0);
    Function_Add("keyboard_unset_map", F_KeyboardUnsetMap, 0, 0);
    Function_Add("keyboard_check", F_KeyboardCheck, 1, 0);
    Function_Add("keyboard_check_pressed", F_KeyboardCheckPressed, 1, 0);
    Function_Add("keyboard_check_released", F_KeyboardCheckReleased, 1, 0);
    Function_Add("keyboard_check_direct", F_KeyboardCheckDirect, 1, 0);
    Function_Add("mouse_check_button", F_MouseCheckButton, 1, 0);
    Function_Add("mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, 0);
    Function_Add("mouse_check_button_released", F_MouseCheckButtonReleased, 1, 0);
    Function_Add("mouse_wheel_up", F_MouseWheelUp, 0, 0);
    Function_Add("mouse_wheel_down", F_MouseWheelDown, 0, 0);
    if (g_General.layerMode) {
        Function_Add("keyboard_virtual_show", F_KeyboardVirtualNothing, 4, 0);
        Function_Add("keyboard_virtual_hide", F_KeyboardVirtualNothing, 0, 0);
        Function_Add("keyboard_virtual_status", F_KeyboardVirtualNothing, 0, 0);
        Function_Add("keyboard_virtual_height", F_KeyboardVirtualNothing, 0, 0);
    } else {
        Function_Add("joystick_exists", F_JoystickExists, 1, 0);
        Function_Add("joystick_direction", F_JoystickDirection, 1, 0);
        Function_Add("joystick_name", F_JoystickName, 1, 0);
        Function_Add("joystick_axes", F_JoystickAxes, 1, 0);
        Function_Add("joystick_buttons", F_JoystickButtons, 1, 0);
        Function_Add("joystick_has_pov", F_JoystickHasPov, 1, 0);
        Function_Add("joystick_check_button", F_JoystickCheckButton, 2, 0);
        Function_Add("joystick_xpos", F_JoystickAxis<0>, 1, 0);
        Function_Add("joystick_ypos", F_JoystickAxis<1>, 1, 0);
        Function_Add("joystick_zpos", F_JoystickAxis<2>, 1, 0);
        Function_Add("joystick_rpos", F_JoystickAxis<3>, 1, 0);
        Function_Add("joystick_upos", F_JoystickAxis<4>, 1, 0);
        Function_Add("joystick_vpos", F_JoystickAxis<5>, 1, 0);
        Function_Add("joystick_pov", F_JoystickPov, 1, 0);
    }
    Function_Add("keyboard_clear", F_KeyboardClear, 1, 0);
    Function_Add("mouse_clear", F_MouseClear, 1, 0);
    Function_Add("io_clear", F_IOClear, 0, 0);
    Function_Add("io_handle", F_IOHandle, 0, 0);
    Function_Add("keyboard_wait", F_KeyboardWait, 0, 0);
    Function_Add("mouse_wait", F_MouseWait, 0, 0);
}
