// The item and enemy palettes' icons and the modifier panel's item icons: each entry's own picture,
// the first frame of the sprite the editor shows for it (or the frame it picks), turned as the editor
// turns it, cropped to its ink and scaled into the 16 x 16 cell. Where entries share that picture,
// what tells them apart in the editor is added small: the thing the entry holds in the bottom-right
// corner and its letter mark in the top-left one.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "gamedata/Draw.h"
#include "gamedata/InterfaceIcons.h"
#include "gamedata/InterfaceText.h"
#include "gamedata/LookKit.h"
#include "gamedata/Looks.h"
#include "gamedata/Palette.h"

namespace gamedata {

namespace {

enum Flip { kFlipX = 1, kFlipY = 2 };

struct EntryIcon {
    const char* sprite;
    int frame;
    int flip;            // Flip bits
    const char* held;    // a second thing shown small, or null
    const char* mark;    // letters in the corner, or empty
};

// One row per icon frame, in the palette's order (the level format's object types 8 to 107).
constexpr EntryIcon kItems[] = {
    {"spr_coin", 0, 0, nullptr, ""},  // COIN
    {"spr_pcoin", 0, 0, nullptr, ""},  // P-COIN
    {"spr_bubblecoin", 0, 0, nullptr, ""},  // BUBBLE COIN
    {"spr_bubbleitem", 0, 0, nullptr, ""},  // BUBBLE ITEM
    {"spr_icecoin", 0, 0, nullptr, ""},  // ICE COIN
    {"spr_icegnarvel", 0, 0, nullptr, ""},  // ICE GNARVEL
    {"spr_spring", 0, 0, nullptr, ""},  // SPRING
    {"spr_spring_hidden", 0, 0, nullptr, ""},  // HIDDEN SPRING
    {"spr_spring_timed", 0, 0, nullptr, ""},  // TIMED SPRING
    {"spr_spring_super", 0, 0, nullptr, ""},  // SUPER SPRING
    {"spr_propellerblock", 0, 0, nullptr, ""},  // PROPELLER BLOCK
    {"spr_3upmoon", 0, 0, nullptr, ""},  // 3UP MOON
    {"spr_key", 0, 0, nullptr, ""},  // KEY
    {"spr_pswitch", 0, 0, nullptr, ""},  // P-SWITCH
    {"spr_eswitch", 0, 0, nullptr, ""},  // E-SWITCH
    {"spr_eswitch_red", 0, 0, nullptr, ""},  // RED E-SWITCH
    {"spr_poutline", 0, 0, nullptr, ""},  // P-PLATFORM
    {"spr_quicksand2", 0, 0, nullptr, ""},  // QUICKSAND
    {"spr_warptop", 0, 0, nullptr, ""},  // TOP BLOWPIPE
    {"spr_warptop", 0, 2, nullptr, ""},  // BOTTOM BLOWPIPE
    {"spr_warpsides", 0, 0, nullptr, ""},  // LEFT BLOWPIPE
    {"spr_warpsides", 0, 1, nullptr, ""},  // RIGHT BLOWPIPE
    {"spr_walltriangle_r", 0, 0, nullptr, ""},  // RIGHT WALL TRIANGLE
    {"spr_walltriangle_ir", 0, 0, nullptr, ""},  // INVERTED RIGHT WALL TRIANGLE
    {"spr_walltriangle_l", 0, 0, nullptr, ""},  // LEFT WALL TRIANGLE
    {"spr_walltriangle_il", 0, 0, nullptr, ""},  // INVERTED LEFT WALL TRIANGLE
    {"spr_flippers_top", 0, 0, nullptr, "T"},  // TOP FLIPPERS
    {"spr_flippers_bottom", 0, 0, nullptr, "B"},  // BOTTOM FLIPPERS
    {"spr_flippers_left", 0, 0, nullptr, "L"},  // LEFT FLIPPERS
    {"spr_flippers_right", 0, 0, nullptr, "R"},  // RIGHT FLIPPERS
    {"spr_fallingspike", 0, 0, nullptr, ""},  // FALLING SPIKE
    {"spr_platform", 0, 0, nullptr, "m"},  // MOVING PLATFORM
    {"spr_platform", 0, 0, nullptr, "t"},  // TOUCH-START MOVING PLATFORM
    {"spr_platform", 0, 0, nullptr, "f"},  // FALLING PLATFORM
    {"spr_donut", 0, 0, nullptr, ""},  // DONUT
    {"spr_donut_red", 0, 0, nullptr, ""},  // RED DONUT
    {"spr_platformspin", 0, 0, nullptr, ""},  // SPINNING PLATFORM
    {"spr_platformtimed", 0, 0, nullptr, ""},  // TIMED PLATFORM
    {"spr_arrowplatform", 0, 0, nullptr, ""},  // ARROW PLATFORM
    {"spr_movingpipe", 0, 0, nullptr, "m"},  // MOVING PIPE
    {"spr_flezzer", 0, 0, nullptr, ""},  // FLEZZER
    {"spr_blocktrain", 0, 0, nullptr, ""},  // BLOCK TRAIN
    {"spr_bouncer", 0, 0, nullptr, ""},  // BOUNCER
    {"spr_flipblock", 0, 0, nullptr, "H"},  // H EXPAND PLATFORM
    {"spr_flipblock", 0, 0, nullptr, "V"},  // V EXPAND PLATFORM
    {"spr_flipblock", 0, 0, nullptr, "HV"},  // HV EXPAND PLATFORM
    {"spr_conveyor", 0, 0, nullptr, "<"},  // LEFT CONVEYOR BELT
    {"spr_conveyor", 0, 0, nullptr, ">"},  // RIGHT CONVEYOR BELT
    {"spr_movingrope", 0, 0, nullptr, ""},  // MOVING ROPE
    {"spr_movingrope", 0, 0, nullptr, "t"},  // TOUCH-START MOVING ROPE
    {"spr_movingsaw", 0, 0, nullptr, ""},  // MOVING SAW
    {"spr_skullraft", 0, 0, nullptr, ""},  // SKULL RAFT
    {"spr_grass", 0, 0, "spr_veggie", ""},  // SMALL TURNIP
    {"spr_grass", 0, 0, "spr_veggiebig", ""},  // LARGE TURNIP
    {"spr_grass", 0, 0, "spr_coin", ""},  // COIN TURNIP
    {"spr_grass", 0, 0, "spr_coin", "m"},  // MULTI-COIN TURNIP
    {"spr_grass", 0, 0, "spr_mushroom", ""},  // SHROOM TURNIP
    {"spr_grass", 0, 0, "spr_1up", ""},  // 1UP TURNIP
    {"spr_grass", 0, 0, "spr_poison", ""},  // POISON TURNIP
    {"spr_grass", 0, 0, "spr_star", ""},  // STAR TURNIP
    {"spr_grass", 0, 0, "spr_grassbomb", ""},  // BOMB TURNIP
    {"spr_grass", 0, 0, "spr_vexo2shell", ""},  // SHELL TUTNIP
    {"spr_pow", 0, 0, nullptr, ""},  // POW BLOCK
    {"spr_mblock", 0, 0, nullptr, ""},  // STACKABLE BLOCK
    {"spr_pullmush", 0, 0, nullptr, ""},  // SHROOM BLOCK
    {"spr_digsand", 0, 0, nullptr, ""},  // DIG SAND
    {"spr_watertop", 0, 0, nullptr, ""},  // WATER TOP
    {"spr_watertop_b", 0, 0, nullptr, "2"},  // WATER TOP 2
    {"spr_wfall", 0, 0, nullptr, ""},  // WATERFALL
    {"spr_vine", 0, 0, nullptr, ""},  // VINE
    {"spr_gnarvel", 0, 0, nullptr, ""},  // GNARVEL
    {"spr_gnarvel_b", 0, 0, nullptr, "2"},  // GNARVEL 2
    {"spr_zappik", 0, 0, nullptr, ""},  // ZAPPIK
    {"spr_lava", 0, 0, nullptr, ""},  // LAVA
    {"spr_lava_r", 0, 0, nullptr, ""},  // LAVA RIGHT SLOPE
    {"spr_lava_l", 0, 0, nullptr, ""},  // LAVA LEFT SLOPE
    {"spr_lava_sr", 0, 0, nullptr, ""},  // LAVA RIGHT STEEP SLOPE
    {"spr_lava_sl", 0, 0, nullptr, ""},  // LAVA LEFT STEEP SLOPE
    {"spr_mellophouse", 0, 0, nullptr, ""},  // MELLOP HOUSE
    {"spr_mellophouse", 1, 0, nullptr, ""},  // MELLOP HOUSE 2
    {"spr_mellophouse", 2, 0, nullptr, ""},  // MELLOP HOUSE 3
    {"spr_npc", 0, 1, nullptr, ""},  // DORVEL NPC
    {"spr_npc", 1, 1, nullptr, "G"},  // GRUSK NPC
    {"spr_npc", 2, 1, nullptr, ""},  // SARDEVO NPC
    {"spr_npc", 3, 1, nullptr, ""},  // AMRELLE NPC
    {"spr_npc", 4, 1, nullptr, ""},  // QUILMA NPC
    {"spr_npc", 5, 1, nullptr, ""},  // OSTAVINE NPC
    {"spr_npc", 6, 1, nullptr, ""},  // SIVRANE NPC
    {"spr_npc", 7, 1, nullptr, ""},  // KALMORA NPC
    {"spr_npc", 8, 1, nullptr, ""},  // RED MELLOP NPC
    {"spr_npc", 9, 1, nullptr, "B"},  // BLUE MELLOP NPC
    {"spr_npc", 10, 1, nullptr, ""},  // YELLOW MELLOP NPC
    {"spr_npc", 11, 1, nullptr, ""},  // GREEN MELLOP NPC
    {"spr_npc", 12, 1, nullptr, ""},  // PINK FELLORA NPC
    {"spr_npc", 13, 1, nullptr, ""},  // PURPLE FELLORA NPC
    {"spr_npc", 14, 1, nullptr, ""},  // CYAN FELLORA NPC
    {"spr_npc", 15, 1, nullptr, ""},  // ORANGE FELLORA NPC
    {"spr_npc", 16, 1, nullptr, "W"},  // WEXMOOR NPC
    {"spr_npc", 17, 1, nullptr, ""},  // GROTHMAR NPC
    {"spr_spritefont", 0, 0, nullptr, ""},  // NONE NPC
};

// The enemy palette's entries (the level format's object types 146 to 306).
constexpr EntryIcon kEnemies[] = {
    {"spr_pudro", 0, 0, nullptr, ""},  // PUDRO
    {"spr_orvippa", 0, 0, nullptr, ""},  // ORVIPPA
    {"spr_bubblepudro", 0, 0, nullptr, ""},  // BUBBLE PUDRO
    {"spr_pellodshoe", 0, 0, nullptr, ""},  // SHOE PUDRO
    {"spr_brick", 0, 0, nullptr, "g"},  // BRICK PUDRO
    {"spr_roundpudro", 0, 0, nullptr, "H"},  // HOBRUN
    {"spr_roundpudro_parachute", 0, 0, nullptr, ""},  // PARACHUTE HOBRUN
    {"spr_krenno", 0, 0, nullptr, ""},  // KRENNO
    {"spr_krenno_red", 0, 0, nullptr, ""},  // RED KRENNO
    {"spr_krenno_hyper", 0, 0, nullptr, ""},  // HYPER KRENNO
    {"spr_fluvrek", 0, 0, nullptr, ""},  // FLUVREK
    {"spr_fluvrek_red", 0, 0, nullptr, ""},  // RED FLUVREK
    {"spr_fluvrek_hyper", 0, 0, nullptr, ""},  // HYPER FLUVREK
    {"spr_fluvrek", 0, 0, nullptr, "j"},  // JUMPING KRENNO
    {"spr_sauvro", 0, 0, nullptr, ""},  // SAUVRO
    {"spr_spike", 0, 0, nullptr, ""},  // SPIKE
    {"spr_pelmunk", 0, 0, nullptr, ""},  // PURPLE PELMUNK
    {"spr_zibbit_red", 0, 0, nullptr, ""},  // RED ZIBBIT
    {"spr_crawmel", 0, 0, nullptr, ""},  // CRAWMEL
    {"spr_finbofinbo", 0, 0, nullptr, ""},  // FINBO FINBO
    {"spr_greenfinbo", 0, 0, nullptr, ""},  // GREEN FINBO FINBO
    {"spr_spikedfinbo", 0, 0, nullptr, ""},  // SPIKED FINBO FINBO
    {"spr_urchin", 0, 0, nullptr, ""},  // URCHIN
    {"spr_torpedolaunch", 0, 0, nullptr, ""},  // TORPEDO URNAK
    {"spr_ripglornfish_sleep", 0, 0, nullptr, ""},  // RIP GLORN FISH
    {"spr_tazhlipuffer", 0, 0, nullptr, ""},  // TAZLI PUFFER
    {"spr_lavablossom", 0, 0, nullptr, ""},  // LAVA BLOSSOM
    {"spr_bonefinbo", 0, 0, nullptr, ""},  // BONE FINBO
    {"spr_squelm", 0, 0, nullptr, ""},  // SQUELM
    {"spr_snibble", 0, 0, nullptr, ""},  // SNIBBLE
    {"spr_durglemole_dirt", 0, 0, nullptr, ""},  // DURGLE MOLE
    {"spr_vulcanoblossom", 0, 0, nullptr, ""},  // VULCANO BLOSSOM
    {"spr_saurotorch", 0, 0, nullptr, ""},  // SAURO TORCH
    {"spr_firesnake", 0, 0, nullptr, ""},  // FIRE SNAKE
    {"spr_stakko", 0, 0, nullptr, ""},  // STAKKO
    {"spr_hammerzenk", 0, 0, nullptr, ""},  // HAMMER ZENK
    {"spr_firezenk", 0, 0, nullptr, ""},  // FIRE ZENK
    {"spr_boomerangzenk", 0, 0, nullptr, ""},  // BOOMERANG ZENK
    {"spr_bruntzenk", 0, 0, nullptr, ""},  // BRUNT ZENK
    {"spr_sumozenk", 0, 0, nullptr, ""},  // SUMO ZENK
    {"spr_flyingzenk_platform", 0, 0, "spr_flyingzenk", ""},  // SOARING HAMMER ZENK
    {"spr_chargingtunbar_paused", 0, 0, nullptr, ""},  // CHARGING TUNBAR
    {"spr_tolvicbeetle", 0, 0, nullptr, ""},  // TOLVIC BEETLE
    {"spr_quenek", 0, 0, nullptr, ""},  // QUENK
    {"spr_tolvicbeetle", 0, 2, nullptr, ""},  // CEILING TOLVIC BEETLE
    {"spr_quenek", 0, 2, nullptr, ""},  // CEILING QUENK
    {"spr_morvashplant", 0, 0, nullptr, ""},  // MORVASH PLANT
    {"spr_morvashplant", 0, 2, nullptr, ""},  // DOWN MORVASH PLANT
    {"spr_morvashplant_side", 0, 0, nullptr, ""},  // RIGHT MORVASH PLANT
    {"spr_morvashplant_side", 0, 1, nullptr, ""},  // LEFT MORVASH PLANT
    {"spr_morvashplant_red", 0, 0, nullptr, ""},  // RED MORVASH PLANT
    {"spr_morvashplant_red", 0, 2, nullptr, ""},  // DOWN RED MORVASH PLANT
    {"spr_morvashplant_side_red", 0, 0, nullptr, ""},  // RIGHT RED MORVASH PLANT
    {"spr_morvashplant_side_red", 0, 1, nullptr, ""},  // LEFT RED MORVASH PLANT
    {"spr_morvashplant_short", 0, 0, nullptr, ""},  // SHORT MORVASH PLANT
    {"spr_morvashplant_short", 0, 2, nullptr, ""},  // DOWN SHORT MORVASH PLANT
    {"spr_jumpmorvash", 0, 0, nullptr, ""},  // JUMP MORVASH PLANT
    {"spr_jumpmorvash_red", 0, 0, nullptr, ""},  // RED JUMP MORVASH PLANT
    {"spr_firemorvash", 0, 0, nullptr, ""},  // FIRE MORVASH PLANT
    {"spr_firemorvash", 0, 2, nullptr, ""},  // DOWN FIRE MORVASH PLANT
    {"spr_firemorvash_side", 0, 0, nullptr, ""},  // RIGHT FIRE MORVASH PLANT
    {"spr_firemorvash_side", 0, 1, nullptr, ""},  // LEFT FIRE MORVASH PLANT
    {"spr_firemorvash_red", 0, 0, nullptr, ""},  // RED FIRE MORVASH PLANT
    {"spr_firemorvash_red", 0, 2, nullptr, ""},  // DOWN RED FIRE MORVASH PLANT
    {"spr_firemorvasg_side_red", 0, 0, nullptr, ""},  // RIGHT RED FIRE MORVASH PLANT
    {"spr_firemorvasg_side_red", 0, 1, nullptr, ""},  // LEFT RED FIRE MORVASH PLANT
    {"spr_morvashplant", 0, 0, "spr_spikeball", ""},  // BALL MORVASH PLANT
    {"spr_walkmorvash", 0, 0, nullptr, ""},  // SPLORBO
    {"spr_flintak", 0, 0, nullptr, ""},  // FLINTAK
    {"spr_harnobbeetle", 0, 0, nullptr, ""},  // HARNOB BEETLE
    {"spr_dulgam", 0, 0, nullptr, ""},  // DULGAM
    {"spr_varnox", 0, 0, nullptr, ""},  // VARNOX
    {"spr_gulmor_eye", 0, 0, nullptr, ""},  // GULMOR
    {"spr_hushloguy", 0, 0, nullptr, ""},  // HUSHLO GUY
    {"spr_hushloguy_b", 0, 0, nullptr, ""},  // BLUE HUSHLO GUY
    {"spr_puffnik", 0, 0, nullptr, ""},  // PUFFNIK
    {"spr_puffnik_b", 0, 0, nullptr, ""},  // BLUE PUFFNIK
    {"spr_hushloguybig", 0, 0, nullptr, ""},  // BIG HUSHLO GUY
    {"spr_hushloguybig_b", 0, 0, nullptr, ""},  // BIG BLUE HUSHLO GUY
    {"spr_bombguy", 0, 0, nullptr, ""},  // BOMB GUY
    {"spr_zibbit", 0, 0, nullptr, ""},  // ZIBBIT
    {"spr_flitzo", 0, 0, nullptr, ""},  // FLITZO
    {"spr_puffnik_g", 0, 0, nullptr, ""},  // GREY PUFFNIK
    {"spr_redpelmunk", 0, 0, nullptr, ""},  // PELMUNK
    {"spr_glazzo", 0, 0, nullptr, ""},  // GLAZZO
    {"spr_stakko_green", 0, 0, nullptr, ""},  // GREEN STAKKO
    {"spr_fumbrel_red", 0, 0, nullptr, ""},  // RED FUMBREL
    {"spr_fumbrel_green", 0, 0, nullptr, "F"},  // GREEN FUMBREL
    {"spr_fumbrel_blue", 0, 0, nullptr, ""},  // BLUE FUMBREL
    {"spr_quillop", 0, 0, nullptr, ""},  // QUILLOP
    {"spr_ossik", 0, 0, nullptr, ""},  // OSSIK
    {"spr_ossikbeetle", 0, 0, nullptr, ""},  // OSSIK BEETLE
    {"spr_magmo", 0, 0, nullptr, ""},  // MAGMO
    {"spr_krumpf", 0, 0, nullptr, ""},  // KRUMPF
    {"spr_krimpel", 0, 0, nullptr, ""},  // KRIMPEL
    {"spr_netkrenno", 0, 0, nullptr, ""},  // NET KRENNO
    {"spr_netkrenno_red", 0, 0, nullptr, ""},  // RED NET KRENNO
    {"spr_netkrenno_hyper", 0, 0, nullptr, ""},  // HYPER NET KRENNO
    {"spr_spark", 0, 0, nullptr, "n"},  // NET SPARK
    {"spr_spark", 0, 0, nullptr, ""},  // LITTLE SPARK
    {"spr_spark", 0, 0, nullptr, "f"},  // FAST SPARK
    {"spr_giantspark", 0, 0, nullptr, ""},  // BIG SPARK
    {"spr_vizmark", 0, 0, nullptr, ""},  // VIZMARK
    {"spr_spindral", 0, 0, nullptr, ""},  // SPINDRAL
    {"spr_fireball", 0, 0, nullptr, ""},  // FIREBAR
    {"spr_fireball", 0, 0, nullptr, "L"},  // LARGE FIREBAR
    {"spr_grinder", 0, 0, nullptr, ""},  // GRINDER
    {"spr_grinder", 0, 0, nullptr, "l"},  // LINE GRINDER
    {"spr_ballnchain", 1, 0, nullptr, ""},  // BALL & CHAIN
    {"spr_magmo_bounce", 0, 0, nullptr, "b"},  // BOUNCE MAGMO
    {"spr_giantspike", 0, 0, nullptr, ""},  // GIANT SPIKE
    {"spr_grothmarstatue", 0, 0, nullptr, ""},  // GROTHMAR STATUE
    {"spr_grothmarstatue_gold", 0, 0, nullptr, ""},  // GOLD GROTHMAR STATUE
    {"spr_tinkrel", 0, 0, nullptr, ""},  // TINKREL
    {"spr_chainmawgrit", 0, 0, nullptr, ""},  // CHAIN MAWGRIT
    {"spr_firemawgrit", 1, 0, nullptr, ""},  // FIRE MAWGRIT
    {"spr_sprook", 0, 0, nullptr, ""},  // SPROOK
    {"spr_bigsprook", 0, 0, nullptr, ""},  // BIG SPROOK
    {"spr_stretchsprook", 0, 0, nullptr, ""},  // STRETCH SPROOK
    {"spr_blocksprook", 0, 0, nullptr, ""},  // BLOCK SPROOK
    {"spr_murvo", 0, 0, nullptr, ""},  // MURVO
    {"spr_spritefont", 66, 0, "spr_sprook", ""},  // SPROOK CIRCLE
    {"spr_sprook", 1, 0, nullptr, "s"},  // SPROOK SNAKE
    {"spr_fusko", 0, 0, nullptr, ""},  // FUSKO
    {"spr_fusko_parachute", 0, 0, nullptr, ""},  // PARACHUTE FUSKO
    {"spr_bulletkrabbo", 0, 0, nullptr, ""},  // BULLET KRABBO
    {"spr_bulletkrabbo_side", 0, 0, nullptr, ""},  // SIDE BULLET KRABBO
    {"spr_bulletkrabbo", 2, 0, nullptr, "h"},  // HOMING BULLET KRABBO
    {"spr_megakrabbo", 0, 0, nullptr, ""},  // MEGA KRABBO
    {"spr_diacannon", 0, 0, nullptr, ""},  // DIAGONAL CANNON
    {"spr_diacannon", 0, 0, nullptr, "b"},  // FUSKO CANNON
    {"spr_sidecannon", 0, 0, nullptr, ""},  // SIDE CANNON
    {"spr_quadcannon", 0, 0, nullptr, ""},  // QUAD CANNON
    {"spr_largeball", 0, 0, nullptr, ""},  // LARGE CANNONBALL
    {"spr_engine2", 0, 0, nullptr, ""},  // RIGHT ENGINE
    {"spr_engine", 0, 0, nullptr, ""},  // LEFT ENGINE
    {"spr_vengine", 0, 0, nullptr, ""},  // UP ENGINE
    {"spr_vengine2", 0, 0, nullptr, ""},  // DOWN ENGINE
    {"spr_korripwrench", 0, 0, nullptr, ""},  // KORRIP WRENCH
    {"spr_bulletkrabbo_diagonal", 0, 0, nullptr, "g"},  // BULLET GENERATOR
    {"spr_lightning", 0, 0, nullptr, "g"},  // STORM GENERATOR
    {"spr_greenfinbo", 0, 0, nullptr, "g"},  // FINBO FINBO GENERATOR
    {"spr_nimbal", 0, 0, nullptr, ""},  // NIMBAL
    {"spr_nimbal", 0, 0, nullptr, "b"},  // BALL NIMBAL
    {"spr_scorchsun", 0, 0, nullptr, ""},  // SCORCH SUN
    {"spr_quazzel", 0, 0, nullptr, ""},  // QUAZZEL
    {"spr_vumbavumba", 0, 0, nullptr, ""},  // VUMBA VUMBA
    {"spr_trimbo", 0, 0, nullptr, ""},  // TRIMBO KRENNO
    {"spr_havrel", 0, 0, nullptr, ""},  // HAVREL KRENNO
    {"spr_lisquet", 0, 0, nullptr, ""},  // LISQUET KRENNO
    {"spr_nozek", 0, 0, nullptr, ""},  // NOZEK KRENNO
    {"spr_galk", 0, 0, nullptr, ""},  // GALK KRENNO
    {"spr_wobrin", 0, 0, "spr_magicball", ""},  // WOBRIN KRENNO
    {"spr_ambrisk", 0, 0, nullptr, ""},  // AMBRISK VON KRENNO
    {"spr_quenna", 0, 0, nullptr, ""},  // QUENNA
    {"spr_vintrob", 0, 0, nullptr, ""},  // VINTROB
    {"spr_malgrix_wheel", 0, 0, "spr_malgrix", ""},  // MALGRIX
    {"spr_grothmar", 0, 0, nullptr, ""},  // GROTHMAR
    {"spr_axe", 0, 0, nullptr, ""},  // AXE
    {"spr_bridge", 0, 0, nullptr, ""},  // COLLAPSING BRIDGE
    {"spr_endboss", 0, 0, nullptr, ""},  // END BOSS
};

// The modifier panel's items, in its list's order (its icon frames 0 to 42): the picture a placed
// modifier of the item shows.
constexpr EntryIcon kModifierItems[] = {
    {"spr_mushroom", 0, 0, nullptr, ""},         // MUSHROOM
    {"spr_fireflower", 0, 0, nullptr, ""},       // FIRE FLOWER
    {"spr_hammersuit", 0, 0, nullptr, ""},       // HAMMER SUIT
    {"spr_leaf", 0, 0, nullptr, ""},             // LEAF
    {"spr_brakkasuit", 0, 0, nullptr, ""},       // BRAKKA SUIT
    {"spr_frogsuit", 0, 0, nullptr, ""},         // FROG SUIT
    {"spr_bombshroom", 0, 0, nullptr, ""},       // BOMB SHROOM
    {"spr_iceflower", 0, 0, nullptr, ""},        // ICE FLOWER
    {"spr_superflower", 0, 0, nullptr, ""},      // SUPER FLOWER
    {"spr_carrot", 0, 0, nullptr, ""},           // CARROT
    {"spr_ninjasuit", 0, 0, nullptr, ""},        // NINJA SUIT
    {"spr_beeshroom", 0, 0, nullptr, ""},        // BEE SHROOM
    {"spr_blueshell", 0, 0, nullptr, ""},        // SHELL SUIT
    {"spr_penguinsuit", 0, 0, nullptr, ""},      // PENGUIN SUIT
    {"spr_propellershroom", 0, 0, nullptr, ""},  // PROPELLER SHROOM
    {"spr_boomerangflower", 0, 0, nullptr, ""},  // BOOMERANG FLOWER
    {"spr_walljumpshroom", 0, 0, nullptr, ""},   // WALL JUMP SHROOM
    {"spr_acorn", 0, 0, nullptr, ""},            // ACORN
    {"spr_cloudflower", 0, 0, nullptr, ""},      // CLOUD FLOWER
    {"spr_rockshroom", 0, 0, nullptr, ""},       // ROCK SHROOM
    {"spr_pyreflower", 0, 0, nullptr, ""},       // PYRE FLOWER
    {"spr_flintaksuit", 0, 0, nullptr, ""},      // FLINTAK SUIT
    {"spr_karatesuit", 0, 0, nullptr, ""},       // KARATE SUIT
    {"spr_regalcrown", 0, 0, nullptr, ""},       // REGAL CROWN
    {"spr_hatch", 0, 0, nullptr, ""},            // GREEN PALLIK
    {"spr_hatch_r", 0, 0, nullptr, ""},          // RED PALLIK
    {"spr_hatch_y", 0, 0, nullptr, ""},          // YELLOW PALLIK
    {"spr_hatch_b", 0, 0, nullptr, ""},          // BLUE PALLIK
    {"spr_pellodshoe", 0, 0, nullptr, ""},       // PELLOD SHOE
    {"spr_fizzolshoe", 0, 0, nullptr, ""},       // FIZZOL SHOE
    {"spr_grumbalshoe", 0, 0, nullptr, ""},      // GRUMBAL SHOE
    {"spr_cirrikshoe", 1, 0, nullptr, ""},       // CIRRIK SHOE
    {"spr_1up", 0, 0, nullptr, ""},              // 1UP
    {"spr_3upmoon", 0, 0, nullptr, ""},          // 3UP
    {"spr_poison", 0, 0, nullptr, ""},           // POISON SHROOM
    {"spr_star", 0, 0, nullptr, ""},             // STAR
    {"spr_key", 0, 0, nullptr, ""},              // KEY
    {"spr_spring", 0, 0, nullptr, ""},           // SPRING
    {"spr_spring_super", 0, 0, nullptr, ""},     // SUPER SPRING
    {"spr_pswitch", 0, 0, nullptr, ""},          // P-SWITCH
    {"spr_eswitch", 0, 0, nullptr, ""},          // E-SWITCH
    {"spr_propellerblock", 0, 0, nullptr, ""},   // PROPELLER BLOCK
    {"spr_beanstalk", 0, 0, nullptr, ""},        // BEANSTALK
};
static_assert(std::size(kModifierItems) == 43, "the modifier panel lists 43 items");

// The colour a cell of the scaled picture takes from the block of source pixels it covers: the most
// common colour of the block's ink, the outline's only where nothing else is, so thin parts and
// small patches of colour survive the shrinking.
uint32_t BlockColour(const Image& src, int x0, int y0, int x1, int y1) {
    std::map<uint32_t, int> count;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (src.At(x, y) >> 24) ++count[src.At(x, y)];
    uint32_t best = 0;
    int most = 0;
    for (const auto& [c, n] : count)
        if (c != palette::kInk && n > most) best = c, most = n;
    if (!most && !count.empty()) best = palette::kInk;
    return best;
}

// The picture's ink, cropped to its bounds and scaled into a square of `cell` pixels, centred: shrunk
// to fit when it is larger, enlarged by a whole factor when it fits twice or more.
Image Fit(const Image& src, int cell) {
    Image out = draw::Blank(cell, cell);
    int l = src.width, t = src.height, r = -1, b = -1;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            if (src.At(x, y) >> 24) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    if (r < 0) return out;
    const int w = r - l + 1, h = b - t + 1;
    double scale = std::min(static_cast<double>(cell) / w, static_cast<double>(cell) / h);
    if (scale >= 1) scale = std::floor(scale);
    const int ow = std::clamp(static_cast<int>(w * scale), 1, cell), oh = std::clamp(static_cast<int>(h * scale), 1, cell);
    const int ox = (cell - ow) / 2, oy = (cell - oh) / 2;
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            const int x0 = l + static_cast<int>(x / scale), y0 = t + static_cast<int>(y / scale);
            const int x1 = std::clamp(l + static_cast<int>((x + 1) / scale), x0 + 1, r + 1);
            const int y1 = std::clamp(t + static_cast<int>((y + 1) / scale), y0 + 1, b + 1);
            out.At(ox + x, oy + y) = BlockColour(src, x0, y0, x1, y1);
        }
    return out;
}

// Frame `frame` of the sprite named `name` as the data file holds it, turned by `flip`.
Image Picture(const Catalogue& c, const std::string& fontFile, const std::string& name, int frame, int flip) {
    const int index = c.Index(Kind::Sprite, name);
    if (index < 0) return draw::Blank(1, 1);
    const SpriteRec& s = c.sprites[static_cast<size_t>(index)];
    Image img = PaintFrame(s, fontFile, LookOf(s, c), frame);
    if (flip & kFlipX) draw::MirrorX(img);
    if (flip & kFlipY) look::MirrorY(img);
    return img;
}

// Copies the clear-backed `over` onto `img` with an ink edge, so it reads against the picture.
void Overlay(Image& img, Image over) {
    draw::Outline(over, palette::kInk);
    look::Stamp(img, over, 0, 0);
}

}  // namespace

bool PaintEntryIcon(const SpriteRec& s, const LookInfo& look, int frame, Image& img) {
    const EntryIcon* rows = nullptr;
    int count = 0;
    if (s.name == "spr_editor_item_icons") rows = kItems, count = static_cast<int>(std::size(kItems));
    else if (s.name == "spr_editor_enemy_icons") rows = kEnemies, count = static_cast<int>(std::size(kEnemies));
    else if (s.name == "spr_editor_modifier_icons") rows = kModifierItems, count = static_cast<int>(std::size(kModifierItems));
    if (!rows || !look.catalogue || frame < 0 || frame >= count) return false;
    const EntryIcon& e = rows[frame];
    const Catalogue& c = *look.catalogue;
    look::Stamp(img, Fit(Picture(c, look.fontFile, e.sprite, e.frame, e.flip), img.width), 0, 0);
    if (e.held) {
        const int half = img.width / 2;
        const Image small = Fit(Picture(c, look.fontFile, e.held, 0, 0), half - 2);
        Image over = draw::Blank(img.width, img.height);
        look::Stamp(over, small, half + 1, half + 1);
        Overlay(img, over);
    }
    if (*e.mark) {
        Image over = draw::Blank(img.width, img.height);
        DrawPixelText(over, 1, 1, e.mark, 1, palette::kWhite);
        Overlay(img, over);
    }
    return true;
}

}  // namespace gamedata
