// The text field: turns the frame's last key and character into text in `words`, one key per
// frame, and tells its owner (`notifyto`) of every change through the owner's user event 8.
// "#" marks that no character came with the key: it is refused in every mode.
#include <cstring>
#include <string>

#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace {

constexpr int kBackspace = 8;
constexpr int kCtrl = 17;
constexpr int kNameLimit = 25;
// The message box: its text wraps at 280 px and must stay inside 286 x 88 px once wrapped.
constexpr int kWrapWidth = 280, kBoxWidth = 286, kBoxHeight = 88;

void TellOwner(CInstance* self, CInstance* other) {
    const kit::Value owner = kit::Get(self, V::notifyto);
    kit::With(self, other, owner.IsNumber() ? owner.Int() : kit::kNoone, [&] { kit::EventUser(self, other, 8); });
}

std::string Joined(const kit::Value& words, const kit::Value& added) {
    return std::string(words.Text() ? words.Text() : "") + (added.Text() ? added.Text() : "");
}

void Append(CInstance* self, CInstance* other, const kit::Value& words, const kit::Value& added) {
    kit::Set(self, V::words, kit::Value(Joined(words, added).c_str()));
    TellOwner(self, other);
    kit::Call(B::audio_play_sound, self, other, R::snd_kick, 0, 0);
}

bool AddsCharacter(const kit::Value& key) {
    return (kit::Ge(key, 48) && kit::Le(key, 90)) || (kit::Ge(key, 186) && kit::Le(key, 222)) || kit::Eq(key, 32);
}

}  // namespace

void qvl_Object_obj_keyreader_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::words, kit::Value(""));
    // A key pressed before the field existed is not taken, nor its character: the Enter that opened
    // the menu leaves "\r" there, which the first key bringing none (an Alt command's) would add.
    kit::Set(self, V::keyboard_lastkey, -1);
    kit::Set(self, V::keyboard_lastchar, kit::Value("#"));
    kit::Set(self, V::mode, 0);
    kit::Set(self, V::notifyto, kit::kNoone);
}

void qvl_Object_obj_keyreader_Step_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value key = kit::Get(self, V::keyboard_lastkey);
    if (kit::Eq(key, -1)) return;
    if (kit::Cond(kit::Call(B::keyboard_check, self, other, kCtrl))) return;
    kit::Value words = kit::Get(self, V::words);
    const double length = kit::Call(B::string_length, self, other, words).Real();
    if (kit::Eq(key, kBackspace) && length > 0) {
        kit::Set(self, V::words, kit::Call(B::string_copy, self, other, words, 1, length - 1));
        TellOwner(self, other);
        kit::Call(B::audio_play_sound, self, other, R::snd_kick2, 0, 0);
    }
    if (!AddsCharacter(key)) return;
    const kit::Value ch = kit::Get(self, V::keyboard_lastchar);
    if (kit::Eq(ch, "#")) return;
    const kit::Value mode = kit::Get(self, V::mode);
    if (kit::Eq(mode, 0)) {
        // A file name's text: none of the characters a path or a pattern would give meaning to.
        const char* c = ch.Text();
        if (c && c[0] && c[1] == '\0' && std::strchr("\\/:*?<>|", c[0])) return;
        if (length < kNameLimit) Append(self, other, words, kit::Call(B::string_upper, self, other, ch));
        return;
    }
    if (kit::Eq(mode, 1)) {
        Append(self, other, words, kit::Call(B::string_upper, self, other, ch));
        return;
    }
    // Any other mode is the message field: the character is kept as typed while the text, wrapped as
    // the message box will wrap it, still fits the box. The message font stays set.
    kit::Call(B::draw_set_font, self, other, kit::GetGlobal(V::messagefont));
    const kit::Value candidate(Joined(words, ch).c_str());
    const kit::Value wrapped = kit::CallScript(qvl_Script_string_make_width, self, other, candidate, kWrapWidth);
    if (kit::Lt(kit::Call(B::string_height, self, other, wrapped), kBoxHeight) &&
        kit::Lt(kit::Call(B::string_width, self, other, wrapped), kBoxWidth))
        Append(self, other, words, ch);
}

void qvl_Object_obj_keyreader_Step_2(CInstance* self, CInstance*) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::keyboard_lastkey), -1)) return;
    kit::Set(self, V::keyboard_lastkey, -1);
    kit::Set(self, V::keyboard_lastchar, kit::Value("#"));
}
