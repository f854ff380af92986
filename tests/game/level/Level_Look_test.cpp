// A section's backdrop and music by name: every name of the two vocabularies and what falls through.
#include <string>

#include "LevelBuild.h"

namespace ZK_UNITY_ID {

using LookTest = leveltest::BuildTest;

// Background names must match exactly. Any name that does not match yields 0, never a non-number.
TEST_F(LookTest, EveryBackgroundNameGivesItsBackdrop) {
    struct Row {
        kit::Value name;
        int background;
    };
    // The first block pairs every name with its backdrop. The trailing rows pin raw values for
    // some names and show that case, padding, emptiness and a numeric name all miss.
    const Row rows[] = {
        {kit::Value("CLASSIC"), R::bg_classic},           {kit::Value("STARRY NIGHT"), R::bg_starrynight_0},
        {kit::Value("CLOUDS"), R::bg_clouds},             {kit::Value("CAVE"), R::bg_underground},
        {kit::Value("BLUE CAVE"), R::bg_cave_blue},       {kit::Value("CAVE ENTRANCE"), R::bg_cave_entrance},
        {kit::Value("UNDERWATER"), R::bg_underwater},     {kit::Value("DESERT"), R::bg_desert},
        {kit::Value("DESERT BRICKS"), R::bg_desertbricks}, {kit::Value("SNOW"), R::bg_snow},
        {kit::Value("CASTLE GARDEN"), R::bg_castlegarden}, {kit::Value("MOUNTAIN"), R::bg_mountain},
        {kit::Value("HILLS"), R::bg_hills},               {kit::Value("SKY HILLS"), R::bg_skyhills},
        {kit::Value("SNOW HILLS"), R::bg_snowhills},      {kit::Value("ICE"), R::bg_ice_0},
        {kit::Value("METAL"), R::bg_metal},               {kit::Value("PIPES"), R::bg_pipes},
        {kit::Value("WATERFALL"), R::bg_waterfall_0},     {kit::Value("FOREST"), R::bg_forest_0},
        {kit::Value("BONUS"), R::bg_bonus},               {kit::Value("HOUSE"), R::bg_mellophouse},
        {kit::Value("MINIGAME"), R::bg_minigame},         {kit::Value("DUNGEON"), R::bg_dungeon},
        {kit::Value("VOLCANO"), R::bg_volcano},           {kit::Value("CASTLE"), R::bg_castle},
        {kit::Value("FORT"), R::bg_fort},                 {kit::Value("GHOST"), R::bg_ghost},
        {kit::Value("AIRSHIP"), R::bg_airship},           {kit::Value("STORM"), R::bg_stormy},
        // The level format's numbers, which stored levels rely on.
        {kit::Value("STORM"), 38}, {kit::Value("CAVE ENTRANCE"), 39}, {kit::Value("HOUSE"), 40}, {kit::Value("CAVE"), 5},
        // Nothing else matches: other case, empty, a number.
        {kit::Value("storm"), 0}, {kit::Value(""), 0}, {kit::Value(7), 0}, {kit::Value("CLASSIC "), 0}};
    // Each row runs in the same room, since the script only returns a value and places nothing
    // here.
    for (const Row& r : rows) {
        const kit::Value got = Script(qvl_Script_scr_gen_background, r.name);
        // The result must be numeric even for a numeric or unknown name, so callers can use it as
        // a backdrop index directly.
        EXPECT_TRUE(got.IsNumber());
        // The failure message shows the name, or "(number)" for the row whose name is not a
        // string.
        EXPECT_EQ(got.Real(), r.background) << (r.name.IsString() ? r.name.Text() : "(number)");
    }
}

// Music names map the same way as backgrounds, except that any miss falls through to 44. That is
// the same value "NO MUSIC" gives, so an unknown name cannot be told apart from no music by the
// result.
TEST_F(LookTest, EveryMusicNameGivesItsSound) {
    struct Row {
        kit::Value name;
        int sound;
    };
    // Every music name and its sound. The raw rows pin the values for FINAL BOSS, BOSS, CAVE and
    // NO MUSIC. The last four rows show that a trailing space, lower case, an empty name and a
    // number all fall through to 44.
    const Row rows[] = {
        {kit::Value("LAND"), R::snd_music_land},           {kit::Value("BLOCKS"), R::snd_music_blocks},
        {kit::Value("ATHLETIC"), R::snd_music_athletic},   {kit::Value("CAVE"), R::snd_music_under},
        {kit::Value("WATER"), R::snd_music_water},         {kit::Value("SWIM"), R::snd_music_swim},
        {kit::Value("FOREST"), R::snd_music_forest},       {kit::Value("RAILROAD"), R::snd_music_railroad},
        {kit::Value("ROAD"), R::snd_music_road},           {kit::Value("SAFARI"), R::snd_music_safari},
        {kit::Value("DROWSK"), R::snd_music_drowsk},       {kit::Value("DROWSK CAVE"), R::snd_music_drowsk_cave},
        {kit::Value("DROWSK BOSS"), R::snd_music_drowsk_boss}, {kit::Value("TOWER"), R::snd_music_tower},
        {kit::Value("WINE"), R::snd_music_wine},           {kit::Value("PALLIK"), R::snd_music_pallik},
        {kit::Value("FACTORY"), R::snd_music_factory},     {kit::Value("VOLCANO"), R::snd_music_volcano},
        {kit::Value("SECRET"), R::snd_palacemusic},        {kit::Value("BONUS"), R::snd_music_bonus},
        {kit::Value("HAMMER BATTLE"), R::snd_hammerbattle}, {kit::Value("CASTLE"), R::snd_music_castle},
        {kit::Value("FORT"), R::snd_music_fort},           {kit::Value("GHOST"), R::snd_music_ghost},
        {kit::Value("AIRSHIP"), R::snd_music_airship},     {kit::Value("BOSS"), R::snd_music_boss},
        {kit::Value("FINAL BOSS"), R::snd_music_finalboss}, {kit::Value("CIRCUIT"), R::snd_music_circuit},
        {kit::Value("CHOCO"), R::snd_music_choco},         {kit::Value("MUSIC BOX"), R::snd_music_musicbox},
        {kit::Value("MINIGAME"), R::snd_bonusmusic},       {kit::Value("GRASS"), R::snd_music_grass},
        {kit::Value("DESERT"), R::snd_music_desert},       {kit::Value("BEACH"), R::snd_music_beach},
        {kit::Value("GIANT"), R::snd_music_giant},         {kit::Value("GROUND"), R::snd_music_ground},
        {kit::Value("SKY"), R::snd_music_sky},             {kit::Value("ICE"), R::snd_music_ice},
        {kit::Value("PIPE"), R::snd_music_pipe},           {kit::Value("DARK"), R::snd_music_dark},
        {kit::Value("NO MUSIC"), R::snd_gameover},
        {kit::Value("FINAL BOSS"), 40}, {kit::Value("BOSS"), 27}, {kit::Value("CAVE"), 5}, {kit::Value("NO MUSIC"), 44},
        {kit::Value("LAND "), 44}, {kit::Value("land"), 44}, {kit::Value(""), 44}, {kit::Value(5), 44}};
    // Each name runs in the same room; only the returned number is compared.
    for (const Row& r : rows) {
        const kit::Value got = Script(qvl_Script_scr_gen_music, r.name);
        EXPECT_TRUE(got.IsNumber());
        // "CAVE" gives 5 here as it does for backdrops, so the two vocabularies share that value.
        EXPECT_EQ(got.Real(), r.sound) << (r.name.IsString() ? r.name.Text() : "(number)");
    }
}

}  // namespace
