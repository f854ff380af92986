// The particle and effect built-ins: thin readers over the particle module.
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Layers.h"

namespace {

// These one-letter readers keep the built-ins below on one line each. C reinterprets the integer
// as unsigned, so -1 becomes 4294967295.
int I(RValue* a, int i) { return ZKGetInt32(a, i); }
float R(RValue* a, int i) { return ZKGetFloat(a, i); }
bool B(RValue* a, int i) { return ZKGetBool(a, i); }
uint32_t C(RValue* a, int i) { return static_cast<uint32_t>(ZKGetInt32(a, i)); }

// A layer argument of the target room: a name when the value is text, else an id.
CLayer* LayerArg(RValue* args, int index) {
    // Without a target room, every layer argument resolves to null.
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return nullptr;
    // Only a string value is looked up by name; any other kind is read as an integer id.
    if (RValue_Kind(&args[index]) == VALUE_STRING) {
        ZKStringArg name = ZKGetString(args, index);
        return Layer_FindByName(room, name.c_str());
    }
    return Layer_Find(room, ZKGetInt32(args, index));
}

// ---- types ----
ZK_BUILTIN(F_PartTypeCreate) { Function_SetReal(result, Particle_TypeCreate()); }
// Built-ins that discard result leave the caller's result untouched, and the particle module's
// return value is not used.
ZK_BUILTIN(F_PartTypeDestroy) { (void)result; Particle_TypeDestroy(I(args, 0)); }
ZK_BUILTIN(F_PartTypeExists) { Function_SetReal(result, Particle_TypeExists(I(args, 0)) ? 1 : 0); }
ZK_BUILTIN(F_PartTypeClear) { (void)result; Particle_TypeClear(I(args, 0)); }
ZK_BUILTIN(F_PartTypeShape) { (void)result; Particle_TypeShape(I(args, 0), I(args, 1)); }
ZK_BUILTIN(F_PartTypeSprite) {
    (void)result;
    // The sprite index is read as an integer, and the three flags after it as booleans.
    Particle_TypeSprite(I(args, 0), I(args, 1), B(args, 2), B(args, 3), B(args, 4));
}
ZK_BUILTIN(F_PartTypeSize) { (void)result; Particle_TypeSize(I(args, 0), R(args, 1), R(args, 2), R(args, 3), R(args, 4)); }
ZK_BUILTIN(F_PartTypeScale) { (void)result; Particle_TypeScale(I(args, 0), R(args, 1), R(args, 2)); }
ZK_BUILTIN(F_PartTypeLife) { (void)result; Particle_TypeLife(I(args, 0), I(args, 1), I(args, 2)); }
ZK_BUILTIN(F_PartTypeStep) { (void)result; Particle_TypeStep(I(args, 0), I(args, 1), I(args, 2)); }
ZK_BUILTIN(F_PartTypeDeath) { (void)result; Particle_TypeDeath(I(args, 0), I(args, 1), I(args, 2)); }
ZK_BUILTIN(F_PartTypeSpeed) { (void)result; Particle_TypeSpeed(I(args, 0), R(args, 1), R(args, 2), R(args, 3), R(args, 4)); }
ZK_BUILTIN(F_PartTypeDirection) {
    (void)result;
    Particle_TypeDirection(I(args, 0), R(args, 1), R(args, 2), R(args, 3), R(args, 4));
}
ZK_BUILTIN(F_PartTypeOrientation) {
    (void)result;
    Particle_TypeOrientation(I(args, 0), R(args, 1), R(args, 2), R(args, 3), R(args, 4), B(args, 5));
}
ZK_BUILTIN(F_PartTypeGravity) { (void)result; Particle_TypeGravity(I(args, 0), R(args, 1), R(args, 2)); }
// Colours pass through C, so each one reaches the particle module as an unsigned 32-bit value.
ZK_BUILTIN(F_PartTypeColourMix) { (void)result; Particle_TypeColourMix(I(args, 0), C(args, 1), C(args, 2)); }
ZK_BUILTIN(F_PartTypeColourRGB) {
    (void)result;
    Particle_TypeColourRGB(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5), I(args, 6));
}
ZK_BUILTIN(F_PartTypeColourHSV) {
    (void)result;
    // Each HSV channel is read as an integer and only then widened to float, so a fractional
    // argument never reaches the particle module with its fraction.
    Particle_TypeColourHSV(I(args, 0), static_cast<float>(I(args, 1)), static_cast<float>(I(args, 2)),
                           static_cast<float>(I(args, 3)), static_cast<float>(I(args, 4)),
                           static_cast<float>(I(args, 5)), static_cast<float>(I(args, 6)));
}
ZK_BUILTIN(F_PartTypeColour1) { (void)result; Particle_TypeColour1(I(args, 0), C(args, 1)); }
ZK_BUILTIN(F_PartTypeColour2) { (void)result; Particle_TypeColour2(I(args, 0), C(args, 1), C(args, 2)); }
ZK_BUILTIN(F_PartTypeColour3) { (void)result; Particle_TypeColour3(I(args, 0), C(args, 1), C(args, 2), C(args, 3)); }
ZK_BUILTIN(F_PartTypeAlpha1) { (void)result; Particle_TypeAlpha1(I(args, 0), R(args, 1)); }
ZK_BUILTIN(F_PartTypeAlpha2) { (void)result; Particle_TypeAlpha2(I(args, 0), R(args, 1), R(args, 2)); }
ZK_BUILTIN(F_PartTypeAlpha3) { (void)result; Particle_TypeAlpha3(I(args, 0), R(args, 1), R(args, 2), R(args, 3)); }
// The blend flag is read as a boolean, so any true script value turns it on.
ZK_BUILTIN(F_PartTypeBlend) { (void)result; Particle_TypeBlend(I(args, 0), B(args, 1)); }

// ---- systems ----
ZK_BUILTIN(F_PartSystemCreate) { (void)args; Function_SetReal(result, Particle_SystemCreate(-1, true)); }
ZK_BUILTIN(F_PartSystemDestroy) { (void)result; Particle_SystemDestroy(I(args, 0)); }
ZK_BUILTIN(F_PartSystemExists) { Function_SetReal(result, Particle_SystemExists(I(args, 0)) ? 1 : 0); }
ZK_BUILTIN(F_PartSystemClear) { (void)result; Particle_SystemClear(I(args, 0)); }
ZK_BUILTIN(F_PartSystemDrawOrder) { (void)result; Particle_SystemDrawOrder(I(args, 0), B(args, 1)); }
ZK_BUILTIN(F_PartSystemDepth) { (void)result; Particle_SystemDepth(I(args, 0), R(args, 1)); }
ZK_BUILTIN(F_PartSystemPosition) { (void)result; Particle_SystemPosition(I(args, 0), R(args, 1), R(args, 2)); }
ZK_BUILTIN(F_PartSystemAutomaticUpdate) { (void)result; Particle_SystemAutomaticUpdate(I(args, 0), B(args, 1)); }
ZK_BUILTIN(F_PartSystemAutomaticDraw) { (void)result; Particle_SystemAutomaticDraw(I(args, 0), B(args, 1)); }
ZK_BUILTIN(F_PartSystemUpdate) { (void)result; Particle_SystemUpdate(I(args, 0)); }
ZK_BUILTIN(F_PartSystemDrawit) { (void)result; Particle_SystemDraw(I(args, 0)); }
void F_PartSystemCreateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Persistence is on only when a second argument is present and true. Checking argc first means
    // a one-argument call never reads args[1].
    const bool persistent = argc >= 2 && ZKGetBool(args, 1);
    const CLayer* layer = LayerArg(args, 0);
    // A name or id that does not resolve to a layer gives -1, and no system is made.
    Function_SetReal(result, layer ? Particle_SystemCreate(layer->id, persistent) : -1);
}
ZK_BUILTIN(F_PartSystemGetLayer) { Function_SetReal(result, Particle_SystemGetLayer(I(args, 0))); }
ZK_BUILTIN(F_PartSystemLayer) {
    // The layer is the second argument here. When it does not resolve, the system is left where it
    // was.
    if (const CLayer* layer = LayerArg(args, 1)) Particle_SystemLayer(I(args, 0), layer->id);
    // The result is -1 whether or not the system was moved.
    Function_SetReal(result, -1);
}

// ---- particles ----
ZK_BUILTIN(F_PartParticlesCreate) {
    (void)result;
    Particle_Create(I(args, 0), R(args, 1), R(args, 2), I(args, 3), I(args, 4));
}
ZK_BUILTIN(F_PartParticlesCreateColour) {
    (void)result;
    // The colour is the fifth argument and goes through C. The integers around it pass as read.
    Particle_CreateColour(I(args, 0), R(args, 1), R(args, 2), I(args, 3), C(args, 4), I(args, 5));
}
ZK_BUILTIN(F_PartParticlesClear) { (void)result; Particle_ClearParticles(I(args, 0)); }
// The count comes straight from the particle module for the system id given.
ZK_BUILTIN(F_PartParticlesCount) { Function_SetReal(result, Particle_Count(I(args, 0))); }

// ---- emitters ----
ZK_BUILTIN(F_PartEmitterCreate) { Function_SetReal(result, Particle_EmitterCreate(I(args, 0))); }
ZK_BUILTIN(F_PartEmitterDestroy) { (void)result; Particle_EmitterDestroy(I(args, 0), I(args, 1)); }
ZK_BUILTIN(F_PartEmitterDestroyAll) { (void)result; Particle_EmitterDestroyAll(I(args, 0)); }
ZK_BUILTIN(F_PartEmitterExists) { Function_SetReal(result, Particle_EmitterExists(I(args, 0), I(args, 1)) ? 1 : 0); }
ZK_BUILTIN(F_PartEmitterClear) { (void)result; Particle_EmitterClear(I(args, 0), I(args, 1)); }
ZK_BUILTIN(F_PartEmitterRegion) {
    (void)result;
    // The region takes four floats for its bounds between the system and emitter ids, then two
    // integers.
    Particle_EmitterRegion(I(args, 0), I(args, 1), R(args, 2), R(args, 3), R(args, 4), R(args, 5), I(args, 6),
                           I(args, 7));
}
ZK_BUILTIN(F_PartEmitterBurst) { (void)result; Particle_EmitterBurst(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); }
ZK_BUILTIN(F_PartEmitterStream) { (void)result; Particle_EmitterStream(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); }

// ---- effects ----
ZK_BUILTIN(F_EffectCreateBelow) { (void)result; Effect_Create(true, I(args, 0), R(args, 1), R(args, 2), I(args, 3), C(args, 4)); }
ZK_BUILTIN(F_EffectCreateAbove) { (void)result; Effect_Create(false, I(args, 0), R(args, 1), R(args, 2), I(args, 3), C(args, 4)); }
// The clear takes no arguments and removes effects through Effect_Clear alone.
ZK_BUILTIN(F_EffectClear) { (void)result; (void)args; Effect_Clear(); }

}  // namespace

void Function_Particle_Init() {
    // The table is a function-local static, so it is built once even if this init runs again.
    static const FunctionRow kRows[] = {
        {"part_type_create", F_PartTypeCreate, 0},
        {"part_type_destroy", F_PartTypeDestroy, 1},
        {"part_type_exists", F_PartTypeExists, 1},
        {"part_type_clear", F_PartTypeClear, 1},
        {"part_type_shape", F_PartTypeShape, 2},
        {"part_type_sprite", F_PartTypeSprite, 5},
        {"part_type_size", F_PartTypeSize, 5},
        {"part_type_scale", F_PartTypeScale, 3},
        {"part_type_life", F_PartTypeLife, 3},
        {"part_type_step", F_PartTypeStep, 3},
        {"part_type_death", F_PartTypeDeath, 3},
        {"part_type_speed", F_PartTypeSpeed, 5},
        {"part_type_direction", F_PartTypeDirection, 5},
        {"part_type_orientation", F_PartTypeOrientation, 6},
        {"part_type_gravity", F_PartTypeGravity, 3},
        {"part_type_color_mix", F_PartTypeColourMix, 3},
        {"part_type_color_rgb", F_PartTypeColourRGB, 7},
        {"part_type_color_hsv", F_PartTypeColourHSV, 7},
        {"part_type_color1", F_PartTypeColour1, 2},
        {"part_type_color2", F_PartTypeColour2, 3},
        {"part_type_color3", F_PartTypeColour3, 4},
        {"part_type_color", F_PartTypeColour3, 4},
        {"part_type_colour_mix", F_PartTypeColourMix, 3},
        {"part_type_colour_rgb", F_PartTypeColourRGB, 7},
        {"part_type_colour_hsv", F_PartTypeColourHSV, 7},
        {"part_type_colour1", F_PartTypeColour1, 2},
        {"part_type_colour2", F_PartTypeColour2, 3},
        {"part_type_colour3", F_PartTypeColour3, 4},
        {"part_type_colour", F_PartTypeColour3, 4},
        {"part_type_alpha1", F_PartTypeAlpha1, 2},
        {"part_type_alpha2", F_PartTypeAlpha2, 3},
        {"part_type_alpha3", F_PartTypeAlpha3, 4},
        {"part_type_alpha", F_PartTypeAlpha3, 4},
        {"part_type_blend", F_PartTypeBlend, 2},
        {"part_system_create", F_PartSystemCreate, 0},
        {"part_system_destroy", F_PartSystemDestroy, 1},
        {"part_system_exists", F_PartSystemExists, 1},
        {"part_system_clear", F_PartSystemClear, 1},
        {"part_system_draw_order", F_PartSystemDrawOrder, 2},
        {"part_system_depth", F_PartSystemDepth, 2},
        {"part_system_position", F_PartSystemPosition, 3},
        {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
        {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
        {"part_system_update", F_PartSystemUpdate, 1},
        {"part_system_drawit", F_PartSystemDrawit, 1},
        {"part_system_create_layer", F_PartSystemCreateLayer, 2},
        {"part_system_get_layer", F_PartSystemGetLayer, 1},
        {"part_system_layer", F_PartSystemLayer, 2},
        {"part_particles_create", F_PartParticlesCreate, 5},
        {"part_particles_create_color", F_PartParticlesCreateColour, 6},
        {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
        {"part_particles_clear", F_PartParticlesClear, 1},
        {"part_particles_count", F_PartParticlesCount, 1},
        {"part_emitter_create", F_PartEmitterCreate, 1},
        {"part_emitter_destroy", F_PartEmitterDestroy, 2},
        {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
        {"part_emitter_exists", F_PartEmitterExists, 2},
        {"part_emitter_clear", F_PartEmitterClear, 2},
        {"part_emitter_region", F_PartEmitterRegion, 8},
        {"part_emitter_burst", F_PartEmitterBurst, 4},
        {"part_emitter_stream", F_PartEmitterStream, 4},
        {"effect_create_below", F_EffectCreateBelow, 5},
        {"effect_create_above", F_EffectCreateAbove, 5},
        {"effect_clear", F_EffectClear, 0},
    };
    // The assert pins the count at 64 rows, including the color/colour spellings. part_type_color
    // and part_type_colour share the three-colour built-in, and part_type_alpha shares the
    // three-alpha one.
    static_assert(sizeof kRows / sizeof kRows[0] == 64, "the particle family has 64 built-ins");
    // This family registers with 1 as the second argument, where the network family passes 0.
    Function_AddRows(kRows, 1);
}
