// The controller's input: gamepad 0 turned into simulated keys (Step), the Alt commands that work in
// every room and during pauses (Keyboard Alt), and the notice they leave for a second (Alarm 3).
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kPad = 0;
constexpr int kAxisH = 32785, kAxisV = 32786;
constexpr int kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kEnter = 13, kX = 88, kCtrl = 17, kZ = 90;
constexpr int kNoticeSteps = 60;

// "not": a value above 0.5 becomes 0, anything else (NaN too) 1.
int Not(const kit::Value& v) { return kit::Cond(v) ? 0 : 1; }

void Key(CInstance* self, CInstance* other, bool down, int vk) {
    kit::Call(down ? B::keyboard_key_press : B::keyboard_key_release, self, other, vk);
}

// One stick direction: pressed once when the axis crosses the threshold, released once when it comes
// back. The flag survives the gamepad being switched off, so a held direction stays held until then.
void Stick(CInstance* self, CInstance* other, int flag, int axis, bool negative, int vk) {
    const auto value = [&] { return kit::Call(B::gamepad_axis_value, self, other, kPad, axis); };
    const bool held = kit::Eq(kit::Get(self, V::leftstick, flag), 1);
    if (kit::Eq(kit::Get(self, V::leftstick, flag), 0) && (negative ? kit::Le(value(), -0.5) : kit::Ge(value(), 0.5))) {
        kit::Set(self, V::leftstick, 1, flag);
        Key(self, other, true, vk);
    } else if (held && (negative ? kit::Gt(value(), -0.5) : kit::Lt(value(), 0.5))) {
        kit::Set(self, V::leftstick, 0, flag);
        Key(self, other, false, vk);
    }
}

void Button(CInstance* self, CInstance* other, int button, int vk) {
    if (kit::Cond(kit::Call(B::gamepad_button_check_pressed, self, other, kPad, button))) Key(self, other, true, vk);
    else if (kit::Cond(kit::Call(B::gamepad_button_check_released, self, other, kPad, button))) Key(self, other, false, vk);
}

bool Pressed(CInstance* self, CInstance* other, int vk) {
    return kit::Cond(kit::Call(B::keyboard_check_pressed, self, other, vk));
}

// A switched setting: the new state and its notice, then the display settings applied.
void Toggle(CInstance* self, CInstance* other, const CompiledVariable& v, const char* on, const char* off) {
    const int now = Not(kit::Get(self, v));
    kit::Set(self, v, now);
    kit::Set(self, V::message, kit::Value(now ? on : off));
    kit::EventUser(self, other, 1);
}

void Filter(CInstance* self, CInstance* other, int filter, const char* notice) {
    kit::Set(self, V::filter, filter);
    kit::Set(self, V::message, kit::Value(notice));
    kit::EventUser(self, other, 1);
}

}  // namespace

void qvl_Object_obj_persistent_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (!kit::Cond(kit::Get(self, V::gamepad))) return;
    Stick(self, other, 0, kAxisV, true, kUp);
    Stick(self, other, 1, kAxisV, false, kDown);
    Stick(self, other, 2, kAxisH, true, kLeft);
    Stick(self, other, 3, kAxisH, false, kRight);
    constexpr int kPadU = 32781, kPadD = 32782, kPadL = 32783, kPadR = 32784, kStart = 32778;
    Button(self, other, kPadU, kUp);
    Button(self, other, kPadD, kDown);
    Button(self, other, kPadL, kLeft);
    Button(self, other, kPadR, kRight);
    Button(self, other, kStart, kEnter);
    // The face buttons only where the level controller has mapped X (to Shift) and Z (to Ctrl).
    if (kit::Ne(kit::Call(B::keyboard_get_map, self, other, kX), kX)) {
        constexpr int kFace1 = 32769, kFace2 = 32770, kFace3 = 32771;
        Button(self, other, kFace1, kX);
        Button(self, other, kFace2, kCtrl);
        Button(self, other, kFace3, kZ);
    }
}

// Alt held: the first of the second keys pressed in this step, in this order, is carried out.
void qvl_Object_obj_persistent_Keyboard_18(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (Pressed(self, other, 115)) {
        kit::Call(B::game_end, self, other);
    } else if (Pressed(self, other, 82)) {
        kit::Call(B::audio_stop_all, self, other);
        kit::CallScript(qvl_Script_scr_init_globals, self, other);
        kit::Call(B::keyboard_unset_map, self, other);
        kit::Call(B::room_goto, self, other, R::rm_title);
    } else if (Pressed(self, other, 13)) {
        // The window itself is switched by the host's own Alt+Enter; the setting follows it to be saved.
        Toggle(self, other, V::fullscreen, "FULLSCREEN ON", "FULLSCREEN OFF");
    } else if (Pressed(self, other, 86)) {
        Toggle(self, other, V::vsync, "VSYNC ON", "VSYNC OFF");
    } else if (Pressed(self, other, 71)) {
        Toggle(self, other, V::gamepad, "GAMEPAD ON", "GAMEPAD OFF");
    } else if (Pressed(self, other, 70)) {
        kit::Set(self, V::showfps, Not(kit::Get(self, V::showfps)));
    } else if (Pressed(self, other, 49)) {
        Filter(self, other, 0, "NO FILTERING");
    } else if (Pressed(self, other, 50)) {
        Filter(self, other, 1, "HQ2X FILTERING");
    } else if (Pressed(self, other, 51)) {
        Filter(self, other, 2, "HQ4X FILTERING");
    } else {
        return;
    }
    kit::Set(self, V::alarm, kNoticeSteps, 3);
}

void qvl_Object_obj_persistent_Alarm_3(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::message, kit::Value(""));
}
