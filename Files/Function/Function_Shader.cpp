// The shader built-ins: thin readers of their arguments over the shader table (GR_Shader) and the
// texture pages.
#include <vector>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Services/ErrorReport.h"

namespace {

// The F macro declares one built-in with the shared calling shape: a result written in place, two
// instance pointers that these built-ins ignore, the argument count and the argument array.
#define F(name) void F_##name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

// The shader of argument 0, or null after "Illegal shader handle".
Shader* ShaderArg(const RValue* args) {
    // An unknown handle gives null after a non-fatal report, and each caller then keeps the result
    // it set before calling.
    Shader* s = Shader_Get(ZKGetInt32(args, 0));
    if (!s) Error_Report("Illegal shader handle", false);
    return s;
}

// The first row of an array argument, or null after its fault: "Illegal argument type" when it is
// not an array, "Illegal array count" with fewer than `least` entries.
const ArrayRow* ArrayArg(const RValue& v, int least) {
    // The kind and the reference are both checked before anything is read through the pointer.
    if (RValue_Kind(&v) != VALUE_ARRAY || v.pRefArray == nullptr) {
        Error_Report("Illegal argument type", false);
        return nullptr;
    }
    const RefDynamicArray* a = v.pRefArray;
    // Only row 0 is used. With least 16, a 15-entry row fails and a 32-entry row passes.
    if (a->pArray == nullptr || a->rowCount <= 0 || a->pArray[0].length < least) {
        Error_Report("Illegal array count", false);
        return nullptr;
    }
    return &a->pArray[0];
}

// Uniform writes go after what is already batched, under the selected shader.
void BeforeUniformWrite() {
    // The flush comes first, so everything already queued is drawn before the uniform changes. The
    // selected shader is then applied, so the write lands on the shader the next draws use.
    GR_Draw_Flush();
    GR_Shader_ApplyIfDirty();
}

// The page a texture argument stands for (a page id or a live entry handle), or null.
TexturePage* TextureArg(const RValue* args, int index) {
    // A negative page number from the argument lookup means it named no texture, and null is
    // returned without a report.
    int page = GR_Texture_PageOfArgument(ZKGetNumberOrPtr(args, index));
    return page >= 0 ? GR_Texture_GetPage(page) : nullptr;
}

F(shader_set) {
    (void)argc;
    Function_SetReal(result, 0);
    GR_Shader_Set(ZKGetInt32(args, 0));
}

F(shader_get_name) {
    (void)argc;
    // An unknown index here goes through ZKError with the number, not ShaderArg, and the result is
    // left as it was.
    const int id = ZKGetInt32(args, 0);
    const Shader* s = Shader_Get(id);
    if (!s) {
        ZKError("Illegal shader index %d", id);
        return;
    }
    RValue_SetString(&result, s->name.c_str());
}

F(shader_reset) {
    (void)argc;
    (void)args;
    Function_SetReal(result, 0);
    GR_Shader_Reset();
}

F(shader_current) {
    (void)argc;
    (void)args;
    Function_SetReal(result, GR_Shader_Selected());
}

F(shader_get_uniform) {
    (void)argc;
    // -1 stays the answer when the shader or the name is missing; otherwise it is whatever the
    // shader's uniform lookup returns.
    Function_SetReal(result, -1);
    const Shader* s = ShaderArg(args);
    ZKStringArg name = ZKGetString(args, 1);
    if (s && name.c_str()) Function_SetReal(result, Shader_FindUniform(s, name.c_str()));
}

F(shader_get_sampler_index) {
    (void)argc;
    Function_SetReal(result, -1);
    const Shader* s = ShaderArg(args);
    ZKStringArg name = ZKGetString(args, 1);
    if (s && name.c_str()) Function_SetReal(result, Shader_FindSampler(s, name.c_str()));
}

F(shader_set_uniform_i) {
    Function_SetReal(result, 0);
    // With only the handle or nothing at all, no value is written and nothing is flushed.
    if (argc < 2) return;
    BeforeUniformWrite();
    int32_t v[4] = {};
    // At most four values after the handle are read. argc 3 fills v[0] and v[1] and passes a count
    // of 2; argc 7 reads arguments 1 to 4 and passes 4, ignoring the rest.
    for (int i = 1; i < argc && i <= 4; ++i) v[i - 1] = ZKGetInt32(args, i);
    Shader_SetUniformI(ZKGetInt32(args, 0), argc - 1 > 4 ? 4 : argc - 1, v);
}

F(shader_set_uniform_f) {
    Function_SetReal(result, 0);
    if (argc < 2) return;
    BeforeUniformWrite();
    float v[4] = {};
    for (int i = 1; i < argc && i <= 4; ++i) v[i - 1] = ZKGetFloat(args, i);
    Shader_SetUniformF(ZKGetInt32(args, 0), argc - 1 > 4 ? 4 : argc - 1, v);
}

F(shader_set_uniform_i_array) {
    (void)argc;
    Function_SetReal(result, 0);
    const ArrayRow* row = ArrayArg(args[1], 1);
    if (!row) return;
    std::vector<int32_t> values(static_cast<size_t>(row->length));
    // Each entry is converted from the array row itself, not from the call's arguments.
    for (int i = 0; i < row->length; ++i) values[static_cast<size_t>(i)] = ZKGetInt32(row->pArray, i);
    // The flush comes after the array check and conversion, so a rejected array leaves the batch
    // untouched.
    BeforeUniformWrite();
    Shader_SetUniformIArray(ZKGetInt32(args, 0), row->length, values.data());
}

F(shader_set_uniform_f_array) {
    (void)argc;
    Function_SetReal(result, 0);
    const ArrayRow* row = ArrayArg(args[1], 1);
    if (!row) return;
    std::vector<float> values(static_cast<size_t>(row->length));
    for (int i = 0; i < row->length; ++i) values[static_cast<size_t>(i)] = ZKGetFloat(row->pArray, i);
    BeforeUniformWrite();
    Shader_SetUniformFArray(ZKGetInt32(args, 0), row->length, values.data());
}

F(shader_set_uniform_matrix) {
    (void)argc;
    Function_SetReal(result, 0);
    float world[16];
    // The values come from the current world matrix, not from the arguments; the only argument
    // read is the uniform handle.
    GR_Matrix_Get(GR_MATRIX_WORLD, world);
    BeforeUniformWrite();
    Shader_SetUniformMatrices(ZKGetInt32(args, 0), 1, world);
}

F(shader_set_uniform_matrix_array) {
    (void)argc;
    Function_SetReal(result, 0);
    const ArrayRow* row = ArrayArg(args[1], 16);
    if (!row) return;
    // Whole groups of 16 only.
    const int matrices = row->length / 16;
    // For example, 40 entries give 2 matrices, and the last 8 entries are not read.
    std::vector<float> values(static_cast<size_t>(matrices) * 16);
    for (size_t i = 0; i < values.size(); ++i) values[i] = ZKGetFloat(row->pArray, static_cast<int>(i));
    BeforeUniformWrite();
    Shader_SetUniformMatrices(ZKGetInt32(args, 0), matrices, values.data());
}

F(shader_is_compiled) {
    (void)argc;
    Function_SetReal(result, 0);
    // A shader with an error gives 0, and so does an illegal handle after its report.
    if (const Shader* s = ShaderArg(args)) Function_SetReal(result, s->hasError ? 0 : 1);
}

F(shaders_are_supported) {
    (void)argc;
    (void)args;
    Function_SetReal(result, GR_D3D_ShadersSupported() ? 1 : 0);
}

F(texture_set_stage) {
    (void)argc;
    Function_SetReal(result, 0);
    // The flush comes before the bind, so already batched draws keep the texture the stage had.
    GR_Draw_Flush();
    // Argument 0 is the stage and argument 1 the texture. An unresolvable texture still flushes
    // but leaves the stage unchanged.
    if (TexturePage* page = TextureArg(args, 1)) GR_Texture_Bind(ZKGetInt32(args, 0), page->texture);
}

// 1 / the page's device texture size; 1 for -1 and for what is not a texture.
double TexelSize(const RValue* args, bool width) {
    const TexturePage* page = TextureArg(args, 0);
    if (!page || !page->texture) return 1;
    const int size = width ? page->texture->width : page->texture->height;
    // A 256-wide texture gives 1/256 = 0.00390625. A zero or negative size gives 1 instead of
    // dividing.
    return size > 0 ? 1.0 / size : 1;
}

F(texture_get_texel_width) {
    (void)argc;
    Function_SetReal(result, TexelSize(args, true));
}

F(texture_get_texel_height) {
    (void)argc;
    Function_SetReal(result, TexelSize(args, false));
}

#undef F

// Each row holds the built-in's name as a string, its function and its argument count. The two
// uniform setters that read argc themselves are the rows given -1.
#define E(name, argc) {#name, F_##name, argc}
const FunctionRow kEntries[] = {
    E(shader_set, 1),
    E(shader_get_name, 1),
    E(shader_reset, 1),
    E(shader_current, 0),
    E(shader_get_uniform, 2),
    E(shader_get_sampler_index, 2),
    E(shader_set_uniform_i, -1),
    E(shader_set_uniform_i_array, 2),
    E(shader_set_uniform_f, -1),
    E(shader_set_uniform_f_array, 2),
    E(shader_set_uniform_matrix, 1),
    E(shader_set_uniform_matrix_array, 2),
    E(shader_is_compiled, 1),
    E(shaders_are_supported, 0),
    E(texture_set_stage, 2),
    E(texture_get_texel_width, 1),
    E(texture_get_texel_height, 1),
};
#undef E

}  // namespace

void Function_Shader_Init() {
    // Registers every row of kEntries through Function_AddRows with 1 as the second argument.
    Function_AddRows(kEntries, 1);
}
