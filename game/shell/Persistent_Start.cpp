// The game controller's start-up: its state, the fonts and engine settings (Create), the check for
// the file library and the saved display settings (Game Start, Alarm 8), and saving them (Game End).
#include <string>

#include "kit/Kit.h"
#include "qvl_module.h"
#include "shell/Persistent_Settings.h"

namespace {

constexpr char kGlyphs[] =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
constexpr char kDigits[] = "0123456789";
constexpr char kSettingsFile[] = "Settings.dat";
// `depth` -1 marks a run that must not save its settings.
constexpr int kNoSave = -1;

kit::Value Font(CInstance* self, CInstance* other, int sprite, const char* glyphs, bool proportional, int separation) {
    return kit::Call(B::font_add_sprite_ext, self, other, sprite, kit::Value(glyphs), proportional ? 1 : 0, separation);
}

// One line of the settings file as a number (a missing line reads as "", 0).
double ReadNumber(CInstance* self, CInstance* other, const kit::Value& file) {
    const kit::Value line = kit::CallScript(qvl_Script_FS_file_text_read_string, self, other, file);
    return kit::Call(B::real, self, other, line).Real();
}

void Abort(CInstance* self, CInstance* other, const char* text) {
    kit::Call(B::show_message, self, other, kit::Value(text));
    kit::Set(self, V::depth, kNoSave);
    kit::Call(B::game_end, self, other);
}

}  // namespace

namespace shell {

// The filter a first run starts with: the largest the shaders and the display allow. The second
// shader is asked only when the first compiled, the height only when the width is enough.
int DefaultFilter(CInstance* self, CInstance* other) {
    const bool shaders = kit::Cond(kit::Call(B::shader_is_compiled, self, other, R::sha_hq2x)) &&
                         kit::Cond(kit::Call(B::shader_is_compiled, self, other, R::sha_hq4x));
    if (!shaders) return 0;
    const bool large = kit::Call(B::display_get_width, self, other).Real() >= 1536 &&
                       kit::Call(B::display_get_height, self, other).Real() >= 864;
    return large ? 2 : 1;
}

Settings CheckSettings(double fullscreen, double filter, double vsync) {
    Settings s;
    // NaN compares false: it reads as off, and as no filter.
    s.fullscreen = fullscreen > 0.5 ? 1 : 0;
    s.vsync = vsync > 0.5 ? 1 : 0;
    s.filter = (filter == 0 || filter == 1 || filter == 2) ? static_cast<int>(filter) : -1;
    return s;
}

}  // namespace shell

void qvl_Object_obj_persistent_Create_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(self, V::mode, 0);
    kit::Set(self, V::done, 0);
    kit::Set(self, V::back, -1);
    kit::Set(self, V::message, kit::Value(""));
    kit::Set(self, V::showfps, 0);
    kit::CallScript(qvl_Script_scr_init_globals, self, other);
    kit::SetGlobal(V::leveldata, -1);
    kit::SetGlobal(V::carrieditem, -4);
    kit::SetGlobal(V::carriedsprite, -4);
    kit::SetGlobal(V::shallihold, 0);
    kit::SetGlobal(V::levelmusic, R::snd_gameover);
    // The order fixes the font indices: messagefont is font 0.
    kit::SetGlobal(V::messagefont, Font(self, other, R::spr_messagefont, kGlyphs, false, 0));
    kit::SetGlobal(V::font, Font(self, other, R::spr_spritefont, kGlyphs, true, -1));
    kit::SetGlobal(V::wdigits, Font(self, other, R::spr_numbers, kDigits, false, 0));
    kit::SetGlobal(V::gdigits, Font(self, other, R::spr_numbersgold, kDigits, false, 0));
    kit::Set(self, V::gamepad, kit::Call(B::gamepad_is_connected, self, other, 0));
    for (int i = 0; i < 4; ++i) kit::Set(self, V::leftstick, 0, i);
    kit::Call(B::math_set_epsilon, self, other, 0.00001);
    // The Draw GUI event presents the game picture itself.
    kit::Call(B::application_surface_draw_enable, self, other, 0);
    kit::Call(B::randomize, self, other);
    kit::Call(B::audio_channel_num, self, other, 16);
}

void qvl_Object_obj_persistent_Other_2(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value folder = kit::Get(self, V::working_directory);
    const std::string library = std::string(folder.Text() ? folder.Text() : "") + "\\nsfs.dll";
    if (!kit::Cond(kit::Call(B::file_exists, self, other, kit::Value(library.c_str())))) {
        Abort(self, other, "Please extract all files before running the game.");
        return;
    }
    // Alarm 8 reports the library in the next step unless every function could be defined.
    kit::Set(self, V::alarm, 1, 8);
    if (!kit::Eq(kit::CallScript(qvl_Script_FS_init, self, other), 0)) return;
    kit::Set(self, V::alarm, -1, 8);

    shell::Settings s;
    if (kit::Cond(kit::CallScript(qvl_Script_FS_file_exists, self, other, kit::Value(kSettingsFile)))) {
        const kit::Value file = kit::CallScript(qvl_Script_FS_file_text_open_read, self, other, kit::Value(kSettingsFile));
        const double fullscreen = ReadNumber(self, other, file);
        const double filter = ReadNumber(self, other, file);
        const double vsync = ReadNumber(self, other, file);
        kit::CallScript(qvl_Script_FS_file_text_close, self, other, file);
        s = shell::CheckSettings(fullscreen, filter, vsync);
    }
    // No file, or a filter the display code does not know: the first run's choice.
    if (s.filter < 0) s.filter = shell::DefaultFilter(self, other);
    kit::Set(self, V::fullscreen, s.fullscreen);
    kit::Set(self, V::filter, s.filter);
    kit::Set(self, V::vsync, s.vsync);

    kit::Set(self, V::alarm, 1, 5);
    kit::Call(B::audio_play_sound, self, other, R::snd_grothmarfall, 0, 0);
    kit::Set(self, V::alarm, 1, 7);
    kit::Set(self, V::alarm, 200, 4);
}

void qvl_Object_obj_persistent_Alarm_8(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Abort(self, other, "Failed to load nsfs.dll. Aborting!");
}

void qvl_Object_obj_persistent_Other_3(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::depth), kNoSave)) return;
    const kit::Value file = kit::CallScript(qvl_Script_FS_file_text_open_write, self, other, kit::Value(kSettingsFile));
    for (const CompiledVariable* v : {&V::fullscreen, &V::filter, &V::vsync})
        kit::CallScript(qvl_Script_FS_file_text_write_string, self, other, file,
                        kit::Call(B::string, self, other, kit::Get(self, *v)));
    kit::CallScript(qvl_Script_FS_file_text_close, self, other, file);
}
