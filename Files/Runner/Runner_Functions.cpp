/*
 * Registers every built-in family in a fixed order and holds the release-mode switch.
 * InitQVLFunctions walks kFamilies and writes each progress text to dbg_csol before calling that
 * family's steps, so dbg_csol must already be set. Runner_SetReleaseMode records the choice and
 * passes it to the grid and vertex-write families.
 */
#include "Runner/Runner_Functions.h"

#include "Function/Function_Families.h"
#include "Run/Run_HighScore.h"
#include "Services/Console.h"
#include "Support/Support_Data_Structures.h"

namespace {
using Step = void (*)();
struct Family {
    const char* progress;
    // Each family has up to four steps; unused slots are zero-initialised, and the loop skips
    // them.
    Step calls[4];
};

// The order fixes the built-ins' indices.
constexpr Family kFamilies[] = {
    {"HighScore..", {HighScore_LoadAtStart}},
    {"Game..", {Function_Game_Init}},
    {"Math..", {Function_Math_Init}},
    {"Graphic..", {Function_Graphics_Init}},
    {"Action..", {Function_Action_Init}},
    {"File..", {Function_File_Init}},
    {"Resource..", {Function_Resource_Init}},
    {"Interaction..", {Function_Interaction_Init}},
    {"3D..", {Function_D3D_Init}},
    {"Particle..", {Function_Particle_Init}},
    {"Misc..", {Function_Misc_Init}},
    {"DS..", {Function_Data_Structures_Init}},
    {"Sound..", {Function_Sound_Init}},
    {"Physics..", {Function_Physics_Init}},
    {"Gamepad..", {Function_Gamepad_Init}},
    {"Buffers..", {Function_Buffer_Init, Function_VertexBuffer_Init}},
    {"Networking..", {Function_Network_Init}},
    {"Shaders..", {Function_Shader_Init, Function_VertexFormat_Init, Function_Steam_Init, Push_Functions_Init}},
    {"Zeko..", {Zeko_Functions_Init, Win8_Functions_Init, Function_Layer_Init}},
};
}  // namespace

namespace {
// Follows the table: every registration starts with the testing forms.
bool g_validateArguments = true;
}  // namespace

void InitQVLFunctions() {
    // Registration installs the testing forms, so every call puts the flag back to true.
    g_validateArguments = true;
    for (const Family& f : kFamilies) {
        dbg_csol->Output("%s", f.progress);
        for (Step s : f.calls)
            if (s) s();
    }
    dbg_csol->Output("Fini\n");
}

void Runner_SetReleaseMode(bool validate) {
    g_validateArguments = validate;
    DS_SetGridAccessChecks(validate);
    Function_VertexWrite_Init(validate);
}

bool Runner_ValidatesArguments() { return g_validateArguments; }
