/*
 * Script-callable builtins for immediate 3D primitive drawing, recorded model commands and lights,
 * plus three tables that map script names to these handlers. Most handlers read positional
 * arguments through the ZKGet helpers and forward them to GR_Prim3D, GR_3D, Model3D or GR_Light
 * functions. The model vertex and shape builtins go through AddCommand, which packs the arguments
 * after the model index into a double array for Model3D_AddCommand. Immediate primitives follow a
 * Begin, Vertex, End order, and model primitives mirror it with MODEL_BEGIN and MODEL_END
 * commands. The draw_light table reuses the d3d light handlers under a second set of names.
 */
#include "Function/Function_D3D_Model.h"

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Result.h"
#include "Graphics/Graphics_3D_Model.h"
#include "Graphics_API/GR_Light.h"
#include "Graphics_API/GR_Prim3D.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"

namespace {

// --- primitives and shapes --------------------------------------------------------------------------

float F(const RValue* a, int i) { return ZKGetFloat(a, i); }
// Reads the argument as a signed 32-bit integer and reinterprets the bits as unsigned, so a script
// value of -1 becomes 0xFFFFFFFF instead of being clamped.
uint32_t Colour(const RValue* a, int i) { return static_cast<uint32_t>(ZKGetInt32(a, i)); }
// Accepts either a number or a pointer-valued argument and widens it to int64_t; PrimitiveBegin
// passes -1 in this slot when the script gives no texture argument.
int64_t Texture(const RValue* a, int i) { return static_cast<int64_t>(ZKGetNumberOrPtr(a, i)); }

ZK_BUILTIN(F_D3D_PrimitiveBegin) {
    (void)result;
    // The kind is read as an integer, and -1 stands in the texture slot because this variant has
    // no texture argument.
    GR_Prim3D_Begin(ZKGetInt32(args, 0), -1);
}
ZK_BUILTIN(F_D3D_PrimitiveBeginTexture) {
    (void)result;
    GR_Prim3D_Begin(ZKGetInt32(args, 0), Texture(args, 1));
}
ZK_BUILTIN(F_D3D_PrimitiveEnd) {
    (void)result;
    (void)args;
    GR_Prim3D_End();
}
ZK_BUILTIN(F_D3D_Vertex) {
    (void)result;
    GR_Prim3D_Vertex(F(args, 0), F(args, 1), F(args, 2));
}
ZK_BUILTIN(F_D3D_VertexColour) {
    (void)result;
    // The colour at index 3 goes through Colour, so it is taken as integer bits; the other four
    // arguments are floats.
    GR_Prim3D_VertexColour(F(args, 0), F(args, 1), F(args, 2), Colour(args, 3), F(args, 4));
}
ZK_BUILTIN(F_D3D_VertexTexture) {
    (void)result;
    GR_Prim3D_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
ZK_BUILTIN(F_D3D_VertexTextureColour) {
    (void)result;
    GR_Prim3D_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Colour(args, 5),
                                  F(args, 6));
}
ZK_BUILTIN(F_D3D_VertexNormal) {
    (void)result;
    GR_Prim3D_VertexNormal(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}
ZK_BUILTIN(F_D3D_VertexNormalColour) {
    (void)result;
    GR_Prim3D_VertexNormalColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                 Colour(args, 6), F(args, 7));
}
ZK_BUILTIN(F_D3D_VertexNormalTexture) {
    (void)result;
    GR_Prim3D_VertexNormalTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                  F(args, 6), F(args, 7));
}
ZK_BUILTIN(F_D3D_VertexNormalTextureColour) {
    (void)result;
    GR_Prim3D_VertexNormalTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                        F(args, 6), F(args, 7), Colour(args, 8), F(args, 9));
}
ZK_BUILTIN(F_D3D_DrawBlock) {
    (void)result;
    // Six floats, then the texture at index 6, then two more floats, giving the nine arguments
    // registered for d3d_draw_block.
    GR_3D_DrawBlock(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6),
                    F(args, 7), F(args, 8));
}
ZK_BUILTIN(F_D3D_DrawCylinder) {
    (void)result;
    // Like the block, with a flag at index 9 and an integer at index 10, matching the 11 arguments
    // in the table; the cone call below uses the same layout.
    GR_3D_DrawCylinder(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6),
                       F(args, 7), F(args, 8), ZKGetBool(args, 9), ZKGetInt32(args, 10));
}
ZK_BUILTIN(F_D3D_DrawCone) {
    (void)result;
    GR_3D_DrawCone(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6),
                   F(args, 7), F(args, 8), ZKGetBool(args, 9), ZKGetInt32(args, 10));
}
ZK_BUILTIN(F_D3D_DrawEllipsoid) {
    (void)result;
    GR_3D_DrawEllipsoid(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6),
                        F(args, 7), F(args, 8), ZKGetInt32(args, 9));
}
ZK_BUILTIN(F_D3D_DrawWall) {
    (void)result;
    GR_3D_DrawWall(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6),
                   F(args, 7), F(args, 8));
}
ZK_BUILTIN(F_D3D_DrawFloor) {
    (void)result;
    GR_3D_DrawFloor(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6),
                    F(args, 7), F(args, 8));
}

// --- models -----------------------------------------------------------------------------------------

ZK_BUILTIN(F_D3D_ModelCreate) {
    (void)args;
    // The model id from Model3D_Create is returned to the script as a real.
    Function_SetReal(result, Model3D_Create());
}
ZK_BUILTIN(F_D3D_ModelDestroy) {
    (void)result;
    Model3D_Destroy(ZKGetInt32(args, 0));
}
ZK_BUILTIN(F_D3D_ModelClear) {
    (void)result;
    Model3D_Clear(ZKGetInt32(args, 0));
}
ZK_BUILTIN(F_D3D_ModelLoad) {
    ZKStringArg name = ZKGetString(args, 1);
    // A missing or non-string argument gives an empty name, so the existence check below fails and
    // the error message prints with an empty name.
    const char* text = name ? name.c_str() : "";
    // Existence is checked before loading; if the file is missing, the model is left untouched, 0
    // is returned and a console message is written.
    if (!Model3D_Exists(text)) {
        Function_SetReal(result, 0);
        dbg_csol->Output("d3d_model_load - unable to find file %s\n", text);
        return;
    }
    // The result is 1 whenever the file exists, because it is set before Model3D_Load runs and is
    // not changed after it.
    Function_SetReal(result, 1);
    Model3D_Load(ZKGetInt32(args, 0), text);
}
ZK_BUILTIN(F_D3D_ModelSave) {
    (void)result;
    ZKStringArg name = ZKGetString(args, 1);
    // Without a string argument the save is skipped silently, and no result is set in either case.
    if (name) Model3D_Save(ZKGetInt32(args, 0), name.c_str());
}
ZK_BUILTIN(F_D3D_ModelLoadBuffer) {
    (void)result;
    dbg_csol->Output("Calling d3d_model_load_buffer");
    Model3D_LoadBuffer(ZKGetInt32(args, 0), ZKGetInt32(args, 1));
}
ZK_BUILTIN(F_D3D_ModelSaveBuffer) {
    (void)result;
    Model3D_SaveBuffer(ZKGetInt32(args, 0), ZKGetInt32(args, 1));
}
ZK_BUILTIN(F_D3D_ModelDraw) {
    (void)result;
    Model3D_Draw(ZKGetInt32(args, 0), F(args, 1), F(args, 2), F(args, 3), Texture(args, 4));
}

// A command of `kind` from the arguments after the model index; `ints` marks the arguments read as
// integers (colours, steps) and `closed` the one read as a flag.
void AddCommand(const RValue* args, int kind, int n, uint32_t ints = 0, int closed = -1) {
    // Zero-initialised so that unused slots are 0; at most ten values are read.
    double values[10] = {};
    for (int i = 0; i < n && i < 10; ++i) {
        // Arguments are offset by one because argument 0 is the model index. The flag test comes
        // before the ints mask, so a bit in ints at the closed index has no effect. For example,
        // with ModelVertexColour (n=5, ints=1<<3), values 0 to 2 come from floats at arguments 1
        // to 3, value 3 from an int32 at argument 4, and value 4 from a float at argument 5.
        if (i == closed) values[i] = ZKGetBool(args, i + 1) ? 1 : 0;
        else if (ints & (1u << i)) values[i] = ZKGetInt32(args, i + 1);
        else values[i] = ZKGetFloat(args, i + 1);
    }
    Model3D_AddCommand(ZKGetInt32(args, 0), kind, values, n);
}

ZK_BUILTIN(F_D3D_ModelPrimitiveBegin) {
    (void)result;
    // The kind is read as an integer but stored as a double, so it fits the same command value
    // array as every other command.
    double kind = ZKGetInt32(args, 1);
    Model3D_AddCommand(ZKGetInt32(args, 0), MODEL_BEGIN, &kind, 1);
}
ZK_BUILTIN(F_D3D_ModelPrimitiveEnd) {
    (void)result;
    // An end command carries no values, so it passes a null pointer with a count of 0.
    Model3D_AddCommand(ZKGetInt32(args, 0), MODEL_END, nullptr, 0);
}
ZK_BUILTIN(F_D3D_ModelVertex) {
    (void)result;
    AddCommand(args, MODEL_VERTEX, 3);
}
ZK_BUILTIN(F_D3D_ModelVertexColour) {
    (void)result;
    // Bit 3 marks the fourth value, the colour, to be read as an integer.
    AddCommand(args, MODEL_VERTEX_COLOUR, 5, 1u << 3);
}
ZK_BUILTIN(F_D3D_ModelVertexTexture) {
    (void)result;
    AddCommand(args, MODEL_VERTEX_TEXTURE, 5);
}
ZK_BUILTIN(F_D3D_ModelVertexTextureColour) {
    (void)result;
    AddCommand(args, MODEL_VERTEX_TEXTURE_COLOUR, 7, 1u << 5);
}
ZK_BUILTIN(F_D3D_ModelVertexNormal) {
    (void)result;
    AddCommand(args, MODEL_VERTEX_NORMAL, 6);
}
ZK_BUILTIN(F_D3D_ModelVertexNormalColour) {
    (void)result;
    AddCommand(args, MODEL_VERTEX_NORMAL_COLOUR, 8, 1u << 6);
}
ZK_BUILTIN(F_D3D_ModelVertexNormalTexture) {
    (void)result;
    AddCommand(args, MODEL_VERTEX_NORMAL_TEXTURE, 8);
}
ZK_BUILTIN(F_D3D_ModelVertexNormalTextureColour) {
    (void)result;
    AddCommand(args, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, 10, 1u << 8);
}
ZK_BUILTIN(F_D3D_ModelBlock) {
    (void)result;
    AddCommand(args, MODEL_BLOCK, 8);
}
ZK_BUILTIN(F_D3D_ModelCylinder) {
    (void)result;
    // For a cylinder, value 8 (argument 9) is read as a flag and value 9 (argument 10) as an
    // integer; all the others are floats, including the one at value 6.
    AddCommand(args, MODEL_CYLINDER, 10, 1u << 9, 8);
}
ZK_BUILTIN(F_D3D_ModelCone) {
    (void)result;
    AddCommand(args, MODEL_CONE, 10, 1u << 9, 8);
}
ZK_BUILTIN(F_D3D_ModelEllipsoid) {
    (void)result;
    // Only bit 8, the last of nine values, is read as an integer.
    AddCommand(args, MODEL_ELLIPSOID, 9, 1u << 8);
}
ZK_BUILTIN(F_D3D_ModelWall) {
    (void)result;
    AddCommand(args, MODEL_WALL, 8);
}
ZK_BUILTIN(F_D3D_ModelFloor) {
    (void)result;
    AddCommand(args, MODEL_FLOOR, 8);
}

// --- lights -----------------------------------------------------------------------------------------

const char* const kLightIndexError = "Light index out of range - must be between 0 and 7 (inclusive)";

ZK_BUILTIN(F_D3D_LightDefineAmbient) {
    (void)result;
    GR_Light_DefineAmbient(Colour(args, 0));
}
ZK_BUILTIN(F_D3D_LightDefineDirection) {
    (void)result;
    // GR_Light_DefineDirection returns false for a rejected index; the failure is only reported
    // through Error_Report with a false flag, and the handler then returns.
    if (!GR_Light_DefineDirection(ZKGetInt32(args, 0), F(args, 1), F(args, 2), F(args, 3), Colour(args, 4)))
        Error_Report(kLightIndexError, false);
}
ZK_BUILTIN(F_D3D_LightDefinePoint) {
    (void)result;
    if (!GR_Light_DefinePoint(ZKGetInt32(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Colour(args, 5)))
        Error_Report(kLightIndexError, false);
}
ZK_BUILTIN(F_D3D_LightEnable) {
    (void)result;
    if (!GR_Light_Enable(ZKGetInt32(args, 0), ZKGetBool(args, 1))) Error_Report(kLightIndexError, false);
}
ZK_BUILTIN(F_D3D_SetLighting) {
    (void)result;
    GR_Light_SetLighting(ZKGetBool(args, 0));
}
ZK_BUILTIN(F_DrawLightGetAmbient) {
    (void)args;
    Function_SetReal(result, GR_Light_GetAmbient());
}
void F_DrawLightGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // This handler has the raw signature and checks argc itself, rejecting any count other than
    // one before it reads the argument.
    if (argc != 1) return Error_Report("draw_light_get() - wrong number of arguments - should take light index", false);
    const int index = ZKGetInt32(args, 0);
    // The index is range-checked here against GR_LIGHT_COUNT before GR_Light_Get is called, so
    // GR_Light_Get only sees valid indices.
    if (index < 0 || index >= GR_LIGHT_COUNT) return Error_Report("draw_light_get() - light index out of range", false);
    const GR_LightEntry& l = GR_Light_Get(index);
    // A light of type 1 reports its position; any other type reports its direction. Four
    // components are read from either array.
    const float* p = l.type == 1 ? l.position : l.direction;
    // The row is laid out as enabled, type, four vector components, and the packed colour, which
    // gives seven entries.
    const double row[7] = {l.enabled, static_cast<double>(l.type), p[0], p[1], p[2], p[3],
                           static_cast<double>(GR_Light_PackedColour(index))};
    F_ReturnRealArray(result, 7, row);
}
ZK_BUILTIN(F_DrawGetLighting) {
    (void)args;
    // The boolean is turned into 1 or 0 for the script.
    Function_SetReal(result, GR_Light_LightingEnabled() ? 1 : 0);
}

}  // namespace

// Each row holds the script name, the handler and the argument count. The color and colour
// spellings point to the same handler with the same count.
const FunctionRow kD3DPrimitiveRows[21] = {
    {"d3d_primitive_begin", F_D3D_PrimitiveBegin, 1},
    {"d3d_primitive_begin_texture", F_D3D_PrimitiveBeginTexture, 2},
    {"d3d_primitive_end", F_D3D_PrimitiveEnd, 0},
    {"d3d_vertex", F_D3D_Vertex, 3},
    {"d3d_vertex_color", F_D3D_VertexColour, 5},
    {"d3d_vertex_colour", F_D3D_VertexColour, 5},
    {"d3d_vertex_texture", F_D3D_VertexTexture, 5},
    {"d3d_vertex_texture_color", F_D3D_VertexTextureColour, 7},
    {"d3d_vertex_texture_colour", F_D3D_VertexTextureColour, 7},
    {"d3d_vertex_normal", F_D3D_VertexNormal, 6},
    {"d3d_vertex_normal_color", F_D3D_VertexNormalColour, 8},
    {"d3d_vertex_normal_colour", F_D3D_VertexNormalColour, 8},
    {"d3d_vertex_normal_texture", F_D3D_VertexNormalTexture, 8},
    {"d3d_vertex_normal_texture_color", F_D3D_VertexNormalTextureColour, 10},
    {"d3d_vertex_normal_texture_colour", F_D3D_VertexNormalTextureColour, 10},
    {"d3d_draw_block", F_D3D_DrawBlock, 9},
    {"d3d_draw_cylinder", F_D3D_DrawCylinder, 11},
    {"d3d_draw_cone", F_D3D_DrawCone, 11},
    {"d3d_draw_ellipsoid", F_D3D_DrawEllipsoid, 10},
    {"d3d_draw_wall", F_D3D_DrawWall, 9},
    {"d3d_draw_floor", F_D3D_DrawFloor, 9},
};

// The model counts include the model index, so each is one more than the n passed to AddCommand;
// for example, d3d_model_cylinder is 11 for n=10.
const FunctionRow kD3DModelLightRows[33] = {
    {"d3d_model_create", F_D3D_ModelCreate, 0},
    {"d3d_model_destroy", F_D3D_ModelDestroy, 1},
    {"d3d_model_clear", F_D3D_ModelClear, 1},
    {"d3d_model_load", F_D3D_ModelLoad, 2},
    {"d3d_model_save", F_D3D_ModelSave, 2},
    {"d3d_model_load_buffer", F_D3D_ModelLoadBuffer, 2},
    {"d3d_model_save_buffer", F_D3D_ModelSaveBuffer, 2},
    {"d3d_model_draw", F_D3D_ModelDraw, 5},
    {"d3d_model_primitive_begin", F_D3D_ModelPrimitiveBegin, 2},
    {"d3d_model_primitive_end", F_D3D_ModelPrimitiveEnd, 1},
    {"d3d_model_vertex", F_D3D_ModelVertex, 4},
    {"d3d_model_vertex_color", F_D3D_ModelVertexColour, 6},
    {"d3d_model_vertex_colour", F_D3D_ModelVertexColour, 6},
    {"d3d_model_vertex_texture", F_D3D_ModelVertexTexture, 6},
    {"d3d_model_vertex_texture_color", F_D3D_ModelVertexTextureColour, 8},
    {"d3d_model_vertex_texture_colour", F_D3D_ModelVertexTextureColour, 8},
    {"d3d_model_vertex_normal", F_D3D_ModelVertexNormal, 7},
    {"d3d_model_vertex_normal_color", F_D3D_ModelVertexNormalColour, 9},
    {"d3d_model_vertex_normal_colour", F_D3D_ModelVertexNormalColour, 9},
    {"d3d_model_vertex_normal_texture", F_D3D_ModelVertexNormalTexture, 9},
    {"d3d_model_vertex_normal_texture_color", F_D3D_ModelVertexNormalTextureColour, 11},
    {"d3d_model_vertex_normal_texture_colour", F_D3D_ModelVertexNormalTextureColour, 11},
    {"d3d_model_block", F_D3D_ModelBlock, 9},
    {"d3d_model_cylinder", F_D3D_ModelCylinder, 11},
    {"d3d_model_cone", F_D3D_ModelCone, 11},
    {"d3d_model_ellipsoid", F_D3D_ModelEllipsoid, 10},
    {"d3d_model_wall", F_D3D_ModelWall, 9},
    {"d3d_model_floor", F_D3D_ModelFloor, 9},
    {"d3d_light_define_ambient", F_D3D_LightDefineAmbient, 1},
    {"d3d_light_define_direction", F_D3D_LightDefineDirection, 5},
    {"d3d_light_define_point", F_D3D_LightDefinePoint, 6},
    {"d3d_light_enable", F_D3D_LightEnable, 2},
    {"d3d_set_lighting", F_D3D_SetLighting, 1},
};

// The first five rows reuse the d3d light handlers under draw_ names, with the same argument
// counts. The three getters are registered only in this table.
const FunctionRow kDrawLightRows[8] = {
    {"draw_light_define_ambient", F_D3D_LightDefineAmbient, 1},
    {"draw_light_define_direction", F_D3D_LightDefineDirection, 5},
    {"draw_light_define_point", F_D3D_LightDefinePoint, 6},
    {"draw_light_enable", F_D3D_LightEnable, 2},
    {"draw_set_lighting", F_D3D_SetLighting, 1},
    {"draw_light_get_ambient", F_DrawLightGetAmbient, 0},
    {"draw_light_get", F_DrawLightGet, 1},
    {"draw_get_lighting", F_DrawGetLighting, 0},
};
