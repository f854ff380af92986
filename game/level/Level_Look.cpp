// A section's backdrop and music by the names the level format stores ("BACKGROUND", "MUSIC").
#include <iterator>

#include "level/Level_Build.h"
#include "level/Level_Names.h"
#include "qvl_resources.h"


namespace {

// Pairs a name as the level format spells it with the resource it selects.
struct Named {
    const char* name;
    int resource;
};

// In matching order; anything else is the classic backdrop.
constexpr Named kBackgrounds[] = {
    {"CLASSIC", R::bg_classic},           {"STARRY NIGHT", R::bg_starrynight_0}, {"CLOUDS", R::bg_clouds},
    {"CAVE", R::bg_underground},          {"BLUE CAVE", R::bg_cave_blue},        {"CAVE ENTRANCE", R::bg_cave_entrance},
    {"UNDERWATER", R::bg_underwater},     {"DESERT", R::bg_desert},              {"DESERT BRICKS", R::bg_desertbricks},
    {"SNOW", R::bg_snow},                 {"CASTLE GARDEN", R::bg_castlegarden}, {"MOUNTAIN", R::bg_mountain},
    {"HILLS", R::bg_hills},               {"SKY HILLS", R::bg_skyhills},         {"SNOW HILLS", R::bg_snowhills},
    {"ICE", R::bg_ice_0},                 {"METAL", R::bg_metal},                {"PIPES", R::bg_pipes},
    {"WATERFALL", R::bg_waterfall_0},     {"FOREST", R::bg_forest_0},            {"BONUS", R::bg_bonus},
    {"HOUSE", R::bg_mellophouse},         {"MINIGAME", R::bg_minigame},          {"DUNGEON", R::bg_dungeon},
    {"VOLCANO", R::bg_volcano},           {"CASTLE", R::bg_castle},              {"FORT", R::bg_fort},
    {"GHOST", R::bg_ghost},               {"AIRSHIP", R::bg_airship},            {"STORM", R::bg_stormy},
};

// In matching order; "NO MUSIC" and anything else give snd_gameover, which the level never plays.
constexpr Named kMusic[] = {
    {"LAND", R::snd_music_land},           {"BLOCKS", R::snd_music_blocks},
    {"ATHLETIC", R::snd_music_athletic},   {"CAVE", R::snd_music_under},
    {"WATER", R::snd_music_water},         {"SWIM", R::snd_music_swim},
    {"FOREST", R::snd_music_forest},       {"RAILROAD", R::snd_music_railroad},
    {"ROAD", R::snd_music_road},           {"SAFARI", R::snd_music_safari},
    {"DROWSK", R::snd_music_drowsk},       {"DROWSK CAVE", R::snd_music_drowsk_cave},
    {"DROWSK BOSS", R::snd_music_drowsk_boss}, {"TOWER", R::snd_music_tower},
    {"WINE", R::snd_music_wine},           {"PALLIK", R::snd_music_pallik},
    {"FACTORY", R::snd_music_factory},     {"VOLCANO", R::snd_music_volcano},
    {"SECRET", R::snd_palacemusic},        {"BONUS", R::snd_music_bonus},
    {"HAMMER BATTLE", R::snd_hammerbattle}, {"CASTLE", R::snd_music_castle},
    {"FORT", R::snd_music_fort},           {"GHOST", R::snd_music_ghost},
    {"AIRSHIP", R::snd_music_airship},     {"BOSS", R::snd_music_boss},
    {"FINAL BOSS", R::snd_music_finalboss}, {"CIRCUIT", R::snd_music_circuit},
    {"CHOCO", R::snd_music_choco},         {"MUSIC BOX", R::snd_music_musicbox},
    {"MINIGAME", R::snd_bonusmusic},       {"GRASS", R::snd_music_grass},
    {"DESERT", R::snd_music_desert},       {"BEACH", R::snd_music_beach},
    {"GIANT", R::snd_music_giant},         {"GROUND", R::snd_music_ground},
    {"SKY", R::snd_music_sky},             {"ICE", R::snd_music_ice},
    {"PIPE", R::snd_music_pipe},           {"DARK", R::snd_music_dark},
    {"NO MUSIC", R::snd_gameover},
};

// Walks the table from the top and returns the resource of the first row whose name kit::Eq finds
// equal to `name`, else `otherwise`. The test is on the whole name, so "BLUE CAVE" never matches
// the "CAVE" row; order only decides between rows with the same name.
template <size_t N> int Lookup(const Named (&table)[N], const kit::Value& name, int otherwise) {
    for (const Named& row : table)
        if (kit::Eq(name, row.name)) return row.resource;
    return otherwise;
}

}  // namespace

// The table's own length, so adding a row changes the count and the editor's list with no other
// edit: kMusic has 41 rows now.
int level::MusicCount() { return static_cast<int>(std::size(kMusic)); }
// Any index outside 0 to MusicCount() - 1 gives null. For example, MusicName(40) is "NO MUSIC" and
// MusicName(41) is null.
const char* level::MusicName(int index) { return index >= 0 && index < MusicCount() ? kMusic[index].name : nullptr; }
// 30 rows now, "CLASSIC" first.
int level::BackgroundCount() { return static_cast<int>(std::size(kBackgrounds)); }
// Same bounds rule as MusicName: BackgroundName(29) is "STORM", and -1 or 30 give null.
const char* level::BackgroundName(int index) {
    return index >= 0 && index < BackgroundCount() ? kBackgrounds[index].name : nullptr;
}

// scr_gen_background(name): the backdrop resource for a section's "BACKGROUND" text.
RValue& qvl_Script_scr_gen_background(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    // A missing argument or an unknown name falls back to bg_classic, the same resource the
    // "CLASSIC" row gives.
    return kit::Return(result, kit::Value(Lookup(kBackgrounds, level::Arg(argc, args, 0), R::bg_classic)));
}

// scr_gen_music(name): the sound resource for a section's "MUSIC" text.
RValue& qvl_Script_scr_gen_music(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    // The fallback is snd_gameover, the same resource as the "NO MUSIC" row. That row still exists
    // so that MusicName lists "NO MUSIC" as a choice the editor can offer.
    return kit::Return(result, kit::Value(Lookup(kMusic, level::Arg(argc, args, 0), R::snd_gameover)));
}
