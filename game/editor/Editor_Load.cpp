// The section into the editor's room: the controller's user event 2, run by its Create. The room
// takes the section's size, music and background; its tiles are laid and a placeholder stands for
// every object, marker and modifier, each given its look by its look script.
//
// Level files are outside input (shared, hand-edited, written by other versions), so what the
// editor will later read or write is made sound here, in every section (a save writes them all): a
// size that is not a usable number, an entry map that is missing or not a map, and a setting that is
// missing, of the wrong kind or not finite, are replaced in the level, and any other number that is
// not finite is dropped (one console line each); an entry whose cell key cannot be placed is left in
// its map, unbuilt, so the file saves back as it came.
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr int kFrontTiles = 9, kBackTiles = 12;

kit::Value Find(CInstance* self, CInstance* other, const kit::Value& map, const char* key) {
    return kit::Call(B::ds_map_find_value, self, other, map, key);
}
void Say(CInstance* self, CInstance* other, const std::string& line) {
    kit::Call(B::show_debug_message, self, other, kit::Value(("Editor: " + line).c_str()));
}
// A value for a console line: a finite number as the shortest text that reads back as the same
// number (`string` rounds to two places, so a size just below one cell would read "1.00"), anything
// else as `string` writes it; `string` stops the game on a value never set, so only numbers and
// texts are written out.
std::string Shown(CInstance* self, CInstance* other, const kit::Value& v) {
    if (!v.IsString() && !v.IsNumber()) return "?";
    if (v.IsNumber() && std::isfinite(v.Real())) {
        char text[32];
        const std::to_chars_result end = std::to_chars(text, text + sizeof text, v.Real());
        return std::string(text, end.ptr);
    }
    const kit::Value s = kit::Call(B::string, self, other, v);
    return s.Text() ? s.Text() : "";
}

// "WIDTH" or "HEIGHT" as stored when play can build it (level::ReadSectionSize); anything else is
// replaced in the section by the default.
kit::Value Size(CInstance* self, CInstance* other, const kit::Value& sec, const char* key, double fallback,
               const std::string& section) {
    const kit::Value v = Find(self, other, sec, key);
    double cells = 0;
    const level::SectionSize size = level::ReadSectionSize(sec.Int(), key, &cells);
    if (size == level::SectionSize::Usable) return v;
    // A nested list or map reads as its index, a number too: it is shown as "?".
    double number = 0;
    const level::Held held = level::HeldAt(sec.Int(), key, &number);
    if (held == level::Held::Nothing)
        Say(self, other, "the section " + section + " has no " + key + "; it is now " + Shown(self, other, kit::Value(fallback)));
    else
        Say(self, other, "the section " + section + "'s " + key + " " + (held == level::Held::Other ? "?" : Shown(self, other, v)) +
                             " is not a size; it is now " +
                             Shown(self, other, kit::Value(fallback)));
    level::DestroyNested(self, other, sec.Int(), key);
    kit::Call(B::ds_map_replace, self, other, sec, key, fallback);
    return kit::Value(fallback);
}

// The settings every saved section has, with their defaults (a new level's). A text setting holds a
// name; the others are numbers.
struct Setting {
    const char* key;
    const char* name;   // the default of a text setting; null for a number (default 0)
    bool older;         // missing from levels of an older version, which are otherwise sound
};
constexpr Setting kSettings[] = {{"MUSIC", "LAND", false},       {"BACKGROUND", "CLASSIC", false}, {"KEEP_POWERUP", nullptr, false},
                                 {"RAIN", nullptr, false},       {"SNOW", nullptr, true},          {"CLASSIC_SCROLL", nullptr, false},
                                 {"DAREDEVIL", nullptr, true}};

// Every setting the section lacks, or holds as the wrong kind, gets its default, and a number that
// is not finite (which the JSON writer would write as no JSON reader reads it) becomes 0: what the
// editor later saves is always a whole, readable section. One console line each, except for the
// settings an older version's level simply lacks.
void Settings(CInstance* self, CInstance* other, int sec, const std::string& section) {
    for (const Setting& s : kSettings) {
        double number = 0;
        const level::Held held = level::HeldAt(sec, s.key, &number);
        const bool sound = s.name ? held == level::Held::Text : held == level::Held::Number && std::isfinite(number);
        if (sound) continue;
        const kit::Value fallback = s.name ? kit::Value(s.name) : kit::Value(0);
        if (held == level::Held::Nothing) {
            if (!s.older) Say(self, other, "the section " + section + " has no " + s.key + "; it is now " + Shown(self, other, fallback));
        } else {
            const char* why = held == level::Held::Number && !s.name ? " is not a finite number" : s.name ? " is not a name" : " is not a number";
            Say(self, other, "the section " + section + "'s " + s.key + why + "; it is now " + Shown(self, other, fallback));
            level::DeleteEntry(self, other, sec, s.key);
        }
        kit::Call(B::ds_map_add, self, other, sec, s.key, fallback);
    }
}

// The entry map `name` of the section, made anew (empty) when it is missing or not a map of the
// tree: a stray number may be the index of some other map, which must never be read or written; a
// list the section owns there goes with its entry.
int EntryMap(CInstance* self, CInstance* other, const kit::Value& sec, const char* name, const std::string& section) {
    const int map = level::NestedMap(sec.Int(), name);
    if (map >= 0) return map;
    level::DeleteEntry(self, other, sec.Int(), name);
    kit::Call(B::ds_map_add_map, self, other, sec, name, kit::Call(B::ds_map_create, self, other));
    Say(self, other, "the section " + section + "'s " + name + " was not a map; it is now empty");
    return level::NestedMap(sec.Int(), name);
}

constexpr const char* kEntryMaps[] = {"TILES", "TILES_BG", "OBJECTS", "MARKERS", "MODIFIERS"};

// A section made whole, as a save writes it: its settings, its two sizes and its five entry maps.
void Repair(CInstance* self, CInstance* other, int section, const std::string& name) {
    Settings(self, other, section, name);
    const kit::Value sec(section);
    Size(self, other, sec, "HEIGHT", 27, name);
    Size(self, other, sec, "WIDTH", 192, name);
    for (const char* map : kEntryMaps) EntryMap(self, other, sec, map, name);
}

// Calls `each(key, value, position)` for every entry of the map, in the map's own order; an entry
// whose key gives no usable position is reported and skipped.
template <class Each> void Walk(CInstance* self, CInstance* other, int map, const char* name, Each&& each) {
    for (kit::Value key = kit::Call(B::ds_map_find_first, self, other, map); !key.IsUndefined();
         key = kit::Call(B::ds_map_find_next, self, other, map, key)) {
        const kit::Value value = kit::Call(B::ds_map_find_value, self, other, map, key);
        level::CellPos at;
        if (!level::EntryCell(key, &at)) {
            Say(self, other, std::string("the ") + name + " entry at \"" + Shown(self, other, key) + "\" has no place; not shown");
            continue;
        }
        each(key, value, at);
    }
}

void Tiles(CInstance* self, CInstance* other, int map, const char* name, int depth) {
    Walk(self, other, map, name, [&](const kit::Value& key, const kit::Value& value, const level::CellPos&) {
        level::CellPos cell;
        if (!value.IsString() || !level::ReadSheetCell(value.Text(), &cell)) {
            Say(self, other, std::string("the ") + name + " entry at \"" + Shown(self, other, key) + "\" is not a sheet cell; not shown");
            return;
        }
        kit::CallScript(qvl_Script_scr_gen_tile, self, other, key, value, depth);
    });
}

void Placeholders(CInstance* self, CInstance* other, int map, const char* name, int object, CompiledScriptFn look) {
    Walk(self, other, map, name, [&](const kit::Value&, const kit::Value& value, const level::CellPos& at) {
        const kit::Value id = kit::Create(self, other, at.x, at.y, object);
        kit::CallScript(look, self, other, id, value);
    });
}

}  // namespace

void qvl_Object_obj_editor_Other_12(CInstance* self, CInstance* other) {
    QVL_TRACE();
    // The music about to be replaced (at the room's start, sound 0: the title music).
    kit::Call(B::audio_stop_sound, self, other, kit::Get(self, V::music));
    const kit::Value sec = kit::Get(self, V::section_data);
    const kit::Value data = kit::GetGlobal(V::leveldata);
    // Every section, since a save writes them all: the one opened and those never entered.
    std::string opened = "?";
    for (kit::Value name = kit::Call(B::ds_map_find_first, self, other, data); !name.IsUndefined();
         name = kit::Call(B::ds_map_find_next, self, other, data, name)) {
        const int section = name.IsString() ? level::SectionMap(name.Text()) : -1;
        if (section < 0) continue;
        Repair(self, other, section, name.Text());
        if (sec.IsNumber() && sec.Real() == section) opened = name.Text();
    }
    // Then any number JSON cannot write, wherever it is (an entry's value, a member no one reads).
    if (data.IsNumber() && kit::Cond(kit::Call(B::ds_exists, self, other, data, 1))) {
        std::vector<std::string> dropped;
        level::DropNonFinite(data.Int(), "", &dropped);
        for (const std::string& where : dropped)
            Say(self, other, "the value at " + where.substr(1) + " is not a finite number; it is dropped");
    }
    kit::Set(self, V::height, Size(self, other, sec, "HEIGHT", 27, opened));
    kit::Set(self, V::width, Size(self, other, sec, "WIDTH", 192, opened));
    kit::Set(self, V::music, kit::CallScript(qvl_Script_scr_gen_music, self, other, Find(self, other, sec, "MUSIC")));
    kit::Set(self, V::background_index,
             kit::CallScript(qvl_Script_scr_gen_background, self, other, Find(self, other, sec, "BACKGROUND")), 0);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, R::obj_bganimator, [&] { kit::Call(B::instance_destroy, s, o); });
    const kit::Value back = kit::Get(self, V::background_index, 0);
    for (int animated : {R::bg_starrynight_0, R::bg_ice_0, R::bg_waterfall_0, R::bg_forest_0}) {
        if (kit::Eq(back, animated)) {
            kit::Create(self, other, 0, 0, R::obj_bganimator);
            break;
        }
    }

    // Every entry map first, so none is read before all are sound.
    const int tiles = EntryMap(self, other, sec, "TILES", opened), tilesBg = EntryMap(self, other, sec, "TILES_BG", opened);
    const int objects = EntryMap(self, other, sec, "OBJECTS", opened), markers = EntryMap(self, other, sec, "MARKERS", opened);
    const int modifiers = EntryMap(self, other, sec, "MODIFIERS", opened);
    Tiles(self, other, tiles, "TILES", kFrontTiles);
    Tiles(self, other, tilesBg, "TILES_BG", kBackTiles);
    Placeholders(self, other, objects, "OBJECTS", R::obj_editor_object, qvl_Script_scr_gen_object_editor);
    Placeholders(self, other, markers, "MARKERS", R::obj_editor_marker, qvl_Script_scr_gen_marker_editor);
    Placeholders(self, other, modifiers, "MODIFIERS", R::obj_editor_modifier, qvl_Script_scr_gen_modifier_editor);
    kit::Set(self, V::alarm, 1, 1);
}
