// The level controller's room start: the current section of the loaded level becomes the room's size,
// music, backdrop, ambience, tiles and terrain, objects, markers and modifiers; the player is placed
// and what the player carried across a section change comes back.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "level/Level_Build.h"
#include "qvl_resources.h"

namespace {

constexpr int kFrontTiles = 9, kBackTiles = 12;
constexpr int kEvOther = 7, kEvRoomStart = 4;
constexpr int kVkShift = 16, kVkControl = 17;
constexpr int kDsTypeMap = 1;

kit::Value Find(CInstance* self, CInstance* other, int map, const char* key) {
    return kit::Call(B::ds_map_find_value, self, other, map, key);
}
bool Has(CInstance* self, CInstance* other, int map, const char* key) {
    return kit::Cond(kit::Call(B::ds_map_exists, self, other, map, key));
}
bool Exists(CInstance* self, CInstance* other, int what) {
    return kit::Cond(kit::Call(B::instance_exists, self, other, what));
}

// A usable section size in cells as room pixels, truncated to whole pixels: 16 to 2^24.
double SizeInPixels(double cells) { return std::trunc(cells * 16); }

// Calls `script(key, value[, depth])` for every entry of the section's entry map `name`, in the
// map's own order; a missing or non-map entry is an empty one.
template <class... Extra>
void Walk(CInstance* self, CInstance* other, int sec, const char* name, CompiledScriptFn script, Extra... extra) {
    const int map = level::NestedMap(sec, name);
    if (map < 0) return;
    kit::Value key = kit::Call(B::ds_map_find_first, self, other, map);
    while (!key.IsUndefined()) {
        const kit::Value value = kit::Call(B::ds_map_find_value, self, other, map, key);
        kit::CallScript(script, self, other, key, value, extra...);
        key = kit::Call(B::ds_map_find_next, self, other, map, key);
    }
}

// One merge pass: every live instance of `object` (exactly, unless `exact` is off) absorbs the run of
// its kind that starts just past its bottom (down) or its right edge, growing by their scales.
void Merge(CInstance* self, CInstance* other, int object, bool down, bool exact) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, object, [&] {
        if (exact && kit::Ne(kit::Get(s, V::object_index), object)) return;
        if (!Exists(s, o, kit::Get(s, V::id).Int())) return;   // absorbed earlier in this pass
        const CompiledVariable& scale = down ? V::image_yscale : V::image_xscale;
        for (;;) {
            const kit::Value t = down ? kit::Call(B::instance_position, s, o, kit::Get(s, V::x),
                                                  kit::Get(s, V::bbox_bottom).Real() + 1, object)
                                      : kit::Call(B::instance_position, s, o, kit::Get(s, V::bbox_right).Real() + 1,
                                                  kit::Get(s, V::y), object);
            if (kit::Eq(t, kit::kNoone) || !Exists(s, o, t.Int())) break;
            if (exact && kit::Ne(kit::GetOf(t.Int(), V::object_index), object)) break;
            kit::Set(s, scale, kit::Get(s, scale).Real() + kit::GetOf(t.Int(), scale).Real());
            CInstance* ts = s;
            CInstance* to = o;
            kit::With(ts, to, t.Int(), [&] { kit::Call(B::instance_destroy, ts, to); });
        }
    });
}

void DestroyAll(CInstance* self, CInstance* other, int object) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, object, [&] { kit::Call(B::instance_destroy, s, o); });
}

// Steps 4-16 of the room start: everything built from the section map.
void BuildSection(CInstance* self, CInstance* other, int sec) {
    kit::Set(self, V::keeppowerup, Find(self, other, sec, "KEEP_POWERUP"));
    kit::Set(self, V::sectionmusic, kit::CallScript(qvl_Script_scr_gen_music, self, other, Find(self, other, sec, "MUSIC")));
    const kit::Value back = kit::CallScript(qvl_Script_scr_gen_background, self, other, Find(self, other, sec, "BACKGROUND"));
    kit::Set(self, V::background_index, back, 0);
    for (int animated : {R::bg_starrynight_0, R::bg_ice_0, R::bg_waterfall_0, R::bg_forest_0})
        if (kit::Eq(back, animated)) kit::Create(self, other, 0, 0, R::obj_bganimator);
    if (kit::Eq(back, R::bg_underwater)) kit::Create(self, other, 0, 0, R::obj_fillwater);
    if (kit::Eq(Find(self, other, sec, "RAIN"), 1)) kit::Create(self, other, 0, 0, R::obj_stormmaker);
    if (kit::Eq(Find(self, other, sec, "CLASSIC_SCROLL"), 1)) kit::Create(self, other, 0, 0, R::obj_classicscroll);
    if (Has(self, other, sec, "SNOW") && kit::Eq(Find(self, other, sec, "SNOW"), 1))
        kit::Create(self, other, 0, 0, R::obj_snowmaker);
    if (Has(self, other, sec, "DAREDEVIL")) kit::Set(self, V::daredevil, Find(self, other, sec, "DAREDEVIL"));

    Walk(self, other, sec, "TILES", qvl_Script_scr_gen_tile, kFrontTiles);
    // Terrain runs merge into one instance each before any object exists, so the companions that
    // blocks make are never absorbed.
    Merge(self, other, R::obj_solid, true, true);
    Merge(self, other, R::obj_solidtop, false, true);
    Merge(self, other, R::obj_slippery, true, false);
    Walk(self, other, sec, "TILES_BG", qvl_Script_scr_gen_tile, kBackTiles);
    Walk(self, other, sec, "OBJECTS", qvl_Script_scr_gen_object_level);
    Walk(self, other, sec, "MARKERS", qvl_Script_scr_gen_marker_level);
    Walk(self, other, sec, "MODIFIERS", qvl_Script_scr_gen_modifier_level);

    if (!Exists(self, other, R::obj_vorlo) && !Exists(self, other, R::obj_warpvorlo) &&
        !Exists(self, other, R::obj_jumpspawn) && !Exists(self, other, R::obj_vinespawn))
        kit::Create(self, other, 0, 0, R::obj_vorlo);

    // The built instances get their room start too; `visible` 0 tells this event it is re-entered.
    kit::Set(self, V::visible, 0);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::kAll, [&] { kit::EventPerform(s, o, kEvOther, kEvRoomStart); });
    kit::Set(self, V::visible, 1);
}

// The section's own size; false, with what is wrong in `why`, when the section cannot be built.
bool SectionSize(int sec, double* w, double* h, std::string* why) {
    for (const auto& [key, px] : {std::pair{"WIDTH", w}, std::pair{"HEIGHT", h}}) {
        double cells = 0;
        switch (level::ReadSectionSize(sec, key, &cells)) {
        case level::SectionSize::Usable: *px = SizeInPixels(cells); continue;
        case level::SectionSize::Missing: *why = std::string("no ") + key; break;
        case level::SectionSize::NoNumber: *why = std::string("a ") + key + " that is no usable number"; break;
        case level::SectionSize::BelowOneCell: *why = std::string("a ") + key + " below one cell"; break;
        case level::SectionSize::TooLarge: *why = std::string("a ") + key + " above 1048576 cells"; break;
        }
        return false;
    }
    return true;
}

// A level whose section cannot be built has no room a player could be placed in: one console line
// says why and the level ends as any other does (scr_return), with the wrong-answer sound. A test
// from the editor goes back to it with the level as it was, since it may hold unsaved work; from the
// menu the level data goes and the menu shows the reason, as it does for a file it cannot read.
void LeaveUnbuildable(CInstance* self, CInstance* other, const std::string& why) {
    const std::string line = "level cannot be built: " + why;
    kit::Call(B::show_debug_message, self, other, kit::Value(line.c_str()));
    if (!kit::Eq(kit::GetGlobal(V::gamemode), 0)) {
        level::DestroyLevelData(self, other);
        kit::SetGlobal(V::leveldata, -1);
        kit::SetGlobal(V::levelerror, kit::Value(why.c_str()));
    }
    kit::CallScript(qvl_Script_scr_return, self, other);
    kit::Call(B::audio_play_sound, self, other, R::snd_wrong, 0, 0);
}

}  // namespace

void qvl_Object_obj_levelmanager_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::sectionmusic, R::snd_music_land);
    kit::Set(self, V::keeppowerup, 0);
    kit::Set(self, V::daredevil, 0);
    kit::Set(self, V::view_object, R::obj_levelmanager, 0);
    kit::Set(self, V::musicdisabled, 0);
    kit::Set(self, V::anim, 0);
    kit::Set(self, V::alarm, 7, 5);
    kit::Set(self, V::barrier, 1);
    kit::Set(self, V::alarm, 3, 6);
    kit::Set(self, V::switchon, 0);
    kit::Set(self, V::pmeter, 0);
    kit::Set(self, V::slowdown, 0);
    kit::Set(self, V::alarm, 15, 7);
}

void qvl_Object_obj_levelmanager_Other_4(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::visible), 0)) return;

    const kit::Value section = kit::GetGlobal(V::section);
    int sec = level::SectionMap(section.IsString() ? section.Text() : "");
    // A trip's section name comes from the level file and may name no section: the level's MAIN is
    // built instead, so the room never starts empty without a player.
    if (sec < 0 && level::SectionMap("MAIN") >= 0) {
        kit::SetGlobal(V::section, kit::Value("MAIN"));
        sec = level::SectionMap("MAIN");
    }
    // A loaded level whose section cannot be built is left rather than run as a room without a
    // player. With no level loaded at all (only the room itself is wanted) nothing is built.
    double w = 0, h = 0;
    std::string why;
    const kit::Value data = kit::GetGlobal(V::leveldata);
    const bool loaded = data.IsNumber() && kit::Cond(kit::Call(B::ds_exists, self, other, data, kDsTypeMap));
    if (sec < 0 && loaded) {
        LeaveUnbuildable(self, other, "the level has no section MAIN");
        return;
    }
    if (sec >= 0 && !SectionSize(sec, &w, &h, &why)) {
        LeaveUnbuildable(self, other, "section " + std::string(kit::GetGlobal(V::section).Text()) + " has " + why);
        return;
    }
    if (sec >= 0) {
        if (kit::Ne(kit::Get(self, V::room_width), w) || kit::Ne(kit::Get(self, V::room_height), h)) {
            const kit::Value room = kit::Get(self, V::room);
            kit::Call(B::room_set_height, self, other, room, h);
            kit::Call(B::room_set_width, self, other, room, w);
            kit::Call(B::room_restart, self, other);
            CInstance* s = self;
            CInstance* o = other;
            kit::With(s, o, R::obj_persistent, [&] {
                kit::Set(s, V::mode, 0);
                kit::Set(s, V::alarm, 0, 1);
            });
            return;
        }
        BuildSection(self, other, sec);
    }

    if (kit::Eq(kit::Call(B::keyboard_get_map, self, other, 'X'), 'X')) {
        kit::Call(B::keyboard_set_map, self, other, 'X', kVkShift);
        kit::Call(B::keyboard_set_map, self, other, 'Z', kVkControl);
    }

    // Other music than the level's so far: that stops, and so does any copy of this section's that
    // is not the level's (the editor's, fading out); alarm 0 starts the level's own and names it the
    // level's then. The same music plays on without a restart.
    const kit::Value music = kit::Get(self, V::sectionmusic);
    if (kit::Ne(kit::GetGlobal(V::levelmusic), music)) {
        kit::Call(B::audio_stop_sound, self, other, kit::GetGlobal(V::levelmusic));
        kit::Call(B::audio_stop_sound, self, other, music);
        kit::SetGlobal(V::levelmusic, R::snd_gameover);
    }

    if (kit::Eq(kit::GetGlobal(V::vorlostart), 0)) {
        kit::SetGlobal(V::vorlostart, 1);
        kit::SetGlobal(V::carrieditem, kit::kNoone);
        kit::SetGlobal(V::pswitch, 0);
        kit::SetGlobal(V::star, 0);
        if (kit::Ne(kit::GetGlobal(V::checkpoint_x), kit::kNoone)) {
            kit::EventUser(self, other, 0);
            kit::Create(self, other, kit::GetGlobal(V::checkpoint_x).Real(), kit::GetGlobal(V::checkpoint_y).Real(),
                        R::obj_vorlo);
        }
        kit::Create(self, other, 0, 0, R::obj_vorlostart);
    }

    if (kit::Eq(kit::GetGlobal(V::pswitch), 0) && kit::Eq(kit::GetGlobal(V::star), 0)) kit::Set(self, V::alarm, 2, 0);

    // Arrival: the player comes out at the destination the change named. Only a destination that
    // exists, reached in a known way, replaces the section's own start, so no arrival leaves the
    // section without a player.
    kit::Value arrival;
    if (kit::Ne(kit::GetGlobal(V::post_section), "")) {
        const kit::Value m = kit::CallScript(qvl_Script_scr_find_marker, self, other, kit::GetGlobal(V::post_section));
        const kit::Value how = kit::GetGlobal(V::postchange);
        static constexpr int kForms[4] = {R::obj_vorlo, R::obj_warpvorlo, R::obj_jumpspawn, R::obj_vinespawn};
        static constexpr double kRight[4] = {8, 16, 8, 8};
        if (kit::Eq(m, kit::kNoone)) {
            const kit::Value name = kit::Call(B::string, self, other, kit::GetGlobal(V::post_section));
            const std::string line = std::string("destination marker not found: ") + (name.IsString() ? name.Text() : "");
            kit::Call(B::show_debug_message, self, other, kit::Value(line.c_str()));
        }
        for (int k = 0; k < 4; ++k) {
            if (kit::Eq(m, kit::kNoone) || !kit::Eq(how, k)) continue;
            kit::EventUser(self, other, 0);
            const double mx = kit::GetOf(m.Int(), V::x).Real(), my = kit::GetOf(m.Int(), V::y).Real();
            arrival = kit::Create(self, other, mx + kRight[k], my, kForms[k]);
            if (k != 2) arrival.Clear();
        }
        kit::SetGlobal(V::post_section, kit::Value(""));
    }

    if (kit::Eq(kit::GetGlobal(V::pallik), 1)) {
        kit::Create(self, other, 0, 0, R::obj_pallik);
    } else if (kit::Eq(kit::GetGlobal(V::pallik), 2)) {
        kit::Create(self, other, 0, 0, R::obj_pellodshoe);
    } else if (kit::Ne(kit::GetGlobal(V::carrieditem), kit::kNoone)) {
        const kit::Value item = kit::Create(self, other, kit::Get(self, V::x).Real() - 8, kit::Get(self, V::y).Real() + 15,
                                       kit::GetGlobal(V::carrieditem).Int());
        CInstance* s = self;
        CInstance* o = other;
        kit::With(s, o, item.Int(), [&] {
            if (kit::Eq(kit::Call(B::object_get_parent, s, o, kit::Get(s, V::object_index)), R::obj_carryparent)) {
                kit::SetGlobal(V::shallihold, 1);
            } else {
                kit::SetGlobal(V::shallihold, 2);
                kit::Set(s, V::held, 1);
            }
            if (kit::Ne(kit::GetGlobal(V::carriedsprite), kit::kNoone)) {
                kit::Set(s, V::sprite_index, kit::GetGlobal(V::carriedsprite));
                kit::SetGlobal(V::carriedsprite, kit::kNoone);
            }
        });
        if (Exists(self, other, R::obj_vorlo)) {
            kit::SetOf(R::obj_vorlo, V::holding, kit::GetGlobal(V::shallihold));
            kit::SetGlobal(V::shallihold, 0);
        }
        kit::SetGlobal(V::carrieditem, kit::kNoone);
    }
    // The warp note block's arrival reads the carry pose at its room start, after the item is back.
    if (!arrival.IsUndefined() && Exists(self, other, arrival.Int())) {
        CInstance* s = self;
        CInstance* o = other;
        kit::With(s, o, arrival.Int(), [&] { kit::EventPerform(s, o, kEvOther, kEvRoomStart); });
    }

    if (kit::Gt(kit::GetGlobal(V::pswitch), 0)) {
        kit::EventUser(self, other, 1);
        kit::Set(self, V::alarm, std::max(kit::GetGlobal(V::pswitch).Real(), 30.0), 10);
        kit::SetGlobal(V::pswitch, 0);
    }
    if (kit::Gt(kit::GetGlobal(V::star), 0)) {
        const kit::Value star = kit::Create(self, other, kit::Get(self, V::x).Real(), kit::Get(self, V::y).Real(),
                                            R::obj_invincibility);
        kit::SetOf(star.Int(), V::alarm, std::max(kit::GetGlobal(V::star).Real(), 30.0), 0);
        kit::SetGlobal(V::star, 0);
    }
}

// Room End: a running P-switch goes on in the next section; the P-meter's sound stops.
void qvl_Object_obj_levelmanager_Other_5(CInstance* self, CInstance* other) {
    QVL_TRACE();
    if (kit::Eq(kit::Get(self, V::switchon), 1)) kit::SetGlobal(V::pswitch, kit::Get(self, V::alarm, 10));
    if (kit::Cond(kit::Call(B::audio_is_playing, self, other, R::snd_pmeter)))
        kit::Call(B::audio_stop_sound, self, other, R::snd_pmeter);
}

// User event 0: every form of the player goes.
void qvl_Object_obj_levelmanager_Other_10(CInstance* self, CInstance* other) {
    QVL_TRACE();
    for (int form : {R::obj_vorlo, R::obj_warpvorlo, R::obj_jumpspawn, R::obj_vinespawn}) DestroyAll(self, other, form);
}
