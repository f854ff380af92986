/*
 * Script built-ins for 3D work: matrices passed as 16-value arrays, a script matrix stack, the
 * d3d_* projection and transform calls, and getters and setters for GPU render and sampler state,
 * all registered by Function_D3D_Init. Each built-in reads its arguments through the ZKGet
 * helpers, converts them to floats or 32-bit state words, and hands them to the GR_* graphics
 * layer; matrix and vertex results come back as arrays of reals. Render and sampler states are
 * stored as 32-bit words, so float states travel as raw bits through FloatBits and BitsFloat. The
 * key tables used by gpu_get_state to build a snapshot map are the same ones gpu_set_state matches
 * when reading it back. Which built-ins exist depends on the data's major version, checked once
 * during init.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Debug/Debug_Tags.h"
#include "Function/Function_D3D_Model.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Support/Support_Data_Structures.h"

namespace {

// Single-precision pi, used to turn degree arguments into radians: an angle of 180 becomes kPi.
constexpr float kPi = 3.14159265358979323846f;

// --- script matrices --------------------------------------------------------------------------------

// The first row of an array argument when it holds at least n values.
const ArrayRow* FirstRow(const RValue* v, int n) {
    // A value that is not an array, or whose array pointer is null, has no row to give.
    if (RValue_Kind(v) != VALUE_ARRAY || !v->pRefArray) return nullptr;
    const RefDynamicArray* a = v->pRefArray;
    // Only the first row is looked at, and a row longer than n is accepted with its extra values
    // never read, so a 20-value array passes for a 16-value matrix.
    if (a->rowCount < 1 || a->pArray[0].length < n) return nullptr;
    return &a->pArray[0];
}

// The 16 elements of a script matrix, stored as floats; false when it is not one.
bool ReadMatrix(const RValue* v, float out[16]) {
    // Element i of the row lands in out[i] in row order with no transposition; each value is read
    // as a real and narrowed to float.
    const ArrayRow* row = FirstRow(v, 16);
    if (!row) return false;
    for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(RValue_GetReal(&row->pArray[i]));
    return true;
}

void ReturnFloats(RValue& result, int n, const float* m) {
    // Staging buffer of 16 doubles: callers pass n as 16 for matrices and 3 for vertices, and n
    // must never exceed 16.
    double d[16];
    for (int i = 0; i < n; ++i) d[i] = m[i];
    F_ReturnRealArray(result, n, d);
}

void ReadVec3(const RValue* args, int at, float v[3]) {
    // Reads three consecutive arguments starting at index at; with at 3 it reads arguments 3, 4
    // and 5 into v[0], v[1] and v[2].
    for (int i = 0; i < 3; ++i) v[i] = ZKGetFloat(args, at + i);
}

ZK_BUILTIN(F_MatrixGet) {
    const int type = ZKGetInt32(args, 0);
    // Only types 0, 1 and 2 are accepted; any other value reports and leaves the result as the
    // caller set it.
    if (type < 0 || type > 2) return Error_Report("Illegal matrix type", true);
    float m[16];
    GR_Matrix_Get(type, m);
    ReturnFloats(result, 16, m);
}

ZK_BUILTIN(F_MatrixSet) {
    (void)result;
    const int type = ZKGetInt32(args, 0);
    if (type < 0 || type > 2) return Error_Report("Illegal matrix type", true);
    float m[16];
    // A non-array, or an array whose first row has fewer than 16 values, is rejected before any
    // matrix is changed.
    if (!ReadMatrix(&args[1], m)) return Error_Report("Illegal matrix", true);
    GR_Matrix_Set(type, m);
    // Only the world matrix is followed by GR_Matrix_MarkDirty; setting the view or projection
    // matrix does not call it.
    if (type == GR_MATRIX_WORLD) GR_Matrix_MarkDirty();
}

ZK_BUILTIN(F_MatrixBuildIdentity) {
    (void)args;
    float m[16];
    GR_Matrix_Identity(m);
    ReturnFloats(result, 16, m);
}

void F_MatrixBuild(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Checks the count itself, so exactly nine arguments are needed and eight or ten report
    // instead of building.
    if (argc != 9) return Error_Report("Illegal argument count or type", true);
    float m[16];
    // Arguments 3 to 5 are negated and turned from degrees to radians before the build: 90 becomes
    // -90 * kPi / 180, about -1.5708. Arguments 0 to 2 and 6 to 8 pass through unchanged.
    GR_Matrix_Build(m, ZKGetFloat(args, 0), ZKGetFloat(args, 1), ZKGetFloat(args, 2),
                    -ZKGetFloat(args, 3) * kPi / 180.0f, -ZKGetFloat(args, 4) * kPi / 180.0f,
                    -ZKGetFloat(args, 5) * kPi / 180.0f, ZKGetFloat(args, 6), ZKGetFloat(args, 7),
                    ZKGetFloat(args, 8));
    ReturnFloats(result, 16, m);
}

ZK_BUILTIN(F_MatrixBuildLookAt) {
    float eye[3], target[3], up[3], m[16];
    // Nine arguments in all: eye from 0 to 2, target from 3 to 5 and up from 6 to 8.
    ReadVec3(args, 0, eye);
    ReadVec3(args, 3, target);
    ReadVec3(args, 6, up);
    GR_Matrix_BuildLookAt(m, eye, target, up);
    ReturnFloats(result, 16, m);
}

ZK_BUILTIN(F_MatrixBuildOrtho) {
    float m[16];
    // The four arguments pass straight through as floats with no zero check, unlike the two
    // perspective builders below.
    GR_Matrix_BuildOrtho(m, ZKGetFloat(args, 0), ZKGetFloat(args, 1), ZKGetFloat(args, 2), ZKGetFloat(args, 3));
    ReturnFloats(result, 16, m);
}

ZK_BUILTIN(F_MatrixBuildPerspective) {
    const float w = ZKGetFloat(args, 0), h = ZKGetFloat(args, 1);
    // A zero width or height is rejected before building, and the result is left as the caller set
    // it.
    if (w == 0 || h == 0)
        return Error_Report("matrix_build_projection_perspective() - can't have width or height of zero", true);
    float m[16];
    GR_Matrix_BuildPerspective(m, w, h, ZKGetFloat(args, 2), ZKGetFloat(args, 3));
    ReturnFloats(result, 16, m);
}

ZK_BUILTIN(F_MatrixBuildPerspectiveFov) {
    const float fov = ZKGetFloat(args, 0), aspect = ZKGetFloat(args, 1);
    if (fov == 0 || aspect == 0)
        return Error_Report("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", true);
    float m[16];
    // Only the field of view is converted from degrees; aspect and the last two arguments go
    // through unchanged. A fov of 60 becomes 60 * kPi / 180, about 1.0472.
    GR_Matrix_BuildPerspectiveFov(m, fov * kPi / 180.0f, aspect, ZKGetFloat(args, 2), ZKGetFloat(args, 3));
    ReturnFloats(result, 16, m);
}

void F_MatrixMultiply(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Errors here go through ZKError with the count in the message, rather than through
    // Error_Report like the other builders.
    if (argc != 2) return ZKError("Illegal argument count expected 2 got %d", argc);
    if (RValue_Kind(&args[0]) != VALUE_ARRAY || RValue_Kind(&args[1]) != VALUE_ARRAY)
        return ZKError("Illegal argument type expected array");
    float a[16], b[16], m[16];
    // The kind check above catches non-arrays; this one catches arrays whose first row holds fewer
    // than 16 values.
    if (!ReadMatrix(&args[0], a) || !ReadMatrix(&args[1], b))
        return ZKError("Illegal matrix expected array with 16 elements");
    // a is passed before b, so swapping the script's two arguments swaps the operands of
    // GR_Matrix_Multiply.
    GR_Matrix_Multiply(m, a, b);
    ReturnFloats(result, 16, m);
}

ZK_BUILTIN(F_MatrixTransformVertex) {
    float m[16];
    if (!ReadMatrix(&args[0], m)) return Error_Report("Illegal argument type", true);
    // The point comes from arguments 1 to 3 and is transformed in place, so p itself holds the
    // result returned as a three-value array.
    float p[3] = {ZKGetFloat(args, 1), ZKGetFloat(args, 2), ZKGetFloat(args, 3)};
    GR_Matrix_TransformPoint(m, &p[0], &p[1], &p[2]);
    ReturnFloats(result, 3, p);
}

ZK_BUILTIN(F_FrustumBuild) {
    (void)args;
    float view[16], proj[16], m[16];
    // The view matrix is read first and the projection second, and their product in that order is
    // what GR_Frustum_Build receives.
    GR_Matrix_Get(GR_MATRIX_VIEW, view);
    GR_Matrix_Get(GR_MATRIX_PROJECTION, proj);
    GR_Matrix_Multiply(m, view, proj);
    GR_Frustum_Build(m);
    // The result is always 0.
    Function_SetReal(result, 0);
}

ZK_BUILTIN(F_FrustumTestSphere) {
    const bool in = GR_Frustum_TestSphere(ZKGetFloat(args, 0), ZKGetFloat(args, 1), ZKGetFloat(args, 2),
                                          ZKGetFloat(args, 3));
    // 1 when GR_Frustum_TestSphere returns true for the four arguments, otherwise 0.
    Function_SetReal(result, in ? 1 : 0);
}

// --- the scripts' matrix stack ---------------------------------------------------------------------------

void F_MatrixStackPush(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    (void)result;
    // The new slot is claimed first; when Raise refuses, the stack is unchanged and the error is
    // reported.
    if (!GR_MatrixStack_Raise()) return Error_Report("matrix_stack_push() - stack is full", true);
    const int top = GR_MatrixStack_Top();
    float* entry = GR_MatrixStack_Entry(top);
    // The entry below the new top feeds both forms: copied whole when there is no argument, or
    // multiplied with the given matrix.
    const float* below = GR_MatrixStack_Entry(top - 1);
    if (argc == 0) {
        // With no argument the new top repeats the one below it, so a later pop returns to the
        // same matrix.
        std::memcpy(entry, below, sizeof(float) * 16);
        return;
    }
    // A rejected matrix leaves the stack as it was before the call.
    float m[16];
    // A non-array argument is reported with false and a short array with true; in both cases Lower
    // first undoes the Raise.
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        GR_MatrixStack_Lower();
        return Error_Report("matrix_stack_push() - argument must be matrix", false);
    }
    if (!ReadMatrix(&args[0], m)) {
        GR_MatrixStack_Lower();
        return Error_Report("matrix_stack_multiply() - matrix not valid", true);
    }
    // The given matrix times the one below, in that order, becomes the new top; pushing a
    // translation onto a top holding a scale stores Multiply(translation, scale).
    GR_Matrix_Multiply(entry, m, below);
}

ZK_BUILTIN(F_MatrixStackPop) {
    (void)result;
    (void)args;
    // No result is written and no depth check is made here; any limit on lowering belongs to
    // GR_MatrixStack_Lower.
    GR_MatrixStack_Lower();
}

void F_MatrixStackSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    (void)result;
    // Needs exactly one array argument; anything else reports with false and leaves the top alone.
    if (argc != 1 || RValue_Kind(&args[0]) != VALUE_ARRAY)
        return Error_Report("matrix_stack_set() - expects matrix", false);
    float m[16];
    if (!ReadMatrix(&args[0], m)) return Error_Report("matrix_stack_set() - Illegal matrix", true);
    // Overwrites the current top in place without changing the stack depth; the entries below are
    // neither read nor changed.
    std::memcpy(GR_MatrixStack_Entry(GR_MatrixStack_Top()), m, sizeof m);
}

ZK_BUILTIN(F_MatrixStackClear) {
    (void)result;
    (void)args;
    // Function_D3D_Init also calls Reset for newer data, so scripts begin with the stack in this
    // cleared state.
    GR_MatrixStack_Reset();
}

ZK_BUILTIN(F_MatrixStackTop) {
    (void)args;
    // Returns the 16 values of the current top as a new array of reals.
    ReturnFloats(result, 16, GR_MatrixStack_Entry(GR_MatrixStack_Top()));
}

ZK_BUILTIN(F_MatrixStackIsEmpty) {
    (void)args;
    // Empty means the top index is 0; after one push the top is 1 and the result is 0.
    Function_SetReal(result, GR_MatrixStack_Top() == 0 ? 1 : 0);
}

// --- 3D state, projections and world transforms -------------------------------------------------

ZK_BUILTIN(F_D3DStart) {
    (void)args;
    // Returns 1 after switching 3D mode on; d3d_end below mirrors it with false.
    GR_3D_Enable(true);
    Function_SetReal(result, 1);
}

ZK_BUILTIN(F_D3DEnd) {
    (void)args;
    GR_3D_Enable(false);
    Function_SetReal(result, 1);
}

// These one-argument setters pass the value straight on and leave the result unset.
ZK_BUILTIN(F_D3DSetPerspective) { (void)result; GR_3D_SetPerspective(ZKGetBool(args, 0)); }
ZK_BUILTIN(F_D3DSetHidden) { (void)result; GR_3D_SetHidden(ZKGetBool(args, 0)); }
ZK_BUILTIN(F_D3DSetDepth) { (void)result; GR_Draw_SetDepth(ZKGetFloat(args, 0)); }
ZK_BUILTIN(F_D3DSetShading) { (void)result; GR_3D_SetShading(ZKGetBool(args, 0)); }
ZK_BUILTIN(F_D3DSetCulling) { (void)result; GR_3D_SetCulling(ZKGetBool(args, 0)); }
// Only this setter maps the flag to 1 or 0 before handing it over.
ZK_BUILTIN(F_D3DSetZWriteEnable) { (void)result; GR_3D_SetZWrite(ZKGetBool(args, 0) ? 1 : 0); }

ZK_BUILTIN(F_D3DSetFog) {
    (void)result;
    // The colour is rounded to the nearest integer and taken through int64, so a word above 2^31
    // such as 4294967295.0 keeps all 32 bits as 0xFFFFFFFF.
    const uint32_t colour = static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(ZKGetReal(args, 1))));
    // Arguments 2 and 3 are truncated to int16, so values outside -32768 to 32767 wrap.
    GR_3D_SetFog(ZKGetBool(args, 0), colour, static_cast<int16_t>(ZKGetInt32(args, 2)),
                 static_cast<int16_t>(ZKGetInt32(args, 3)));
}

ZK_BUILTIN(F_D3DSetProjection) {
    (void)result;
    float eye[3], target[3], up[3];
    // Same nine-argument layout as matrix_build_lookat: eye 0 to 2, target 3 to 5, up 6 to 8.
    ReadVec3(args, 0, eye);
    ReadVec3(args, 3, target);
    ReadVec3(args, 6, up);
    GR_3D_SetProjection(eye, target, up);
}

ZK_BUILTIN(F_D3DSetProjectionExt) {
    (void)result;
    float eye[3], target[3], up[3];
    ReadVec3(args, 0, eye);
    ReadVec3(args, 3, target);
    ReadVec3(args, 6, up);
    // Arguments 9 to 12 follow the three vectors, giving the thirteen arguments the registration
    // table lists.
    GR_3D_SetProjectionExt(eye, target, up, ZKGetFloat(args, 9), ZKGetFloat(args, 10), ZKGetFloat(args, 11),
                           ZKGetFloat(args, 12));
}

ZK_BUILTIN(F_D3DSetProjectionOrtho) {
    (void)result;
    // All five arguments pass through as floats with no checks.
    GR_3D_SetProjectionOrtho(ZKGetFloat(args, 0), ZKGetFloat(args, 1), ZKGetFloat(args, 2), ZKGetFloat(args, 3),
                             ZKGetFloat(args, 4));
}

ZK_BUILTIN(F_D3DSetProjectionPerspective) {
    (void)result;
    GR_3D_SetProjectionPerspective(ZKGetFloat(args, 0), ZKGetFloat(args, 1), ZKGetFloat(args, 2),
                                   ZKGetFloat(args, 3), ZKGetFloat(args, 4));
}

ZK_BUILTIN(F_D3DTransformSetIdentity) {
    (void)result;
    (void)args;
    float m[16];
    GR_Matrix_Identity(m);
    // Replaces the 3D transform with a freshly built identity matrix.
    GR_3D_TransformSet(m);
}

// The transform a set_* or add_* built-in names, from its arguments.
using TransformBuilder = void (*)(float m[16], const RValue* args);
// Each builder fills m from the script's arguments; the set_ and add_ built-ins share one builder
// per transform kind.
void Translation(float m[16], const RValue* a) {
    GR_Matrix_BuildTranslation(m, ZKGetFloat(a, 0), ZKGetFloat(a, 1), ZKGetFloat(a, 2));
}
void Scaling(float m[16], const RValue* a) {
    GR_Matrix_BuildScaling(m, ZKGetFloat(a, 0), ZKGetFloat(a, 1), ZKGetFloat(a, 2));
}
void RotationX(float m[16], const RValue* a) { GR_Matrix_BuildRotationX(m, ZKGetFloat(a, 0)); }
void RotationY(float m[16], const RValue* a) { GR_Matrix_BuildRotationY(m, ZKGetFloat(a, 0)); }
void RotationZ(float m[16], const RValue* a) { GR_Matrix_BuildRotationZ(m, ZKGetFloat(a, 0)); }
void RotationAxis(float m[16], const RValue* a) {
    float axis[3];
    ReadVec3(a, 0, axis);
    // Only the axis rotation negates its angle; the x, y and z rotations pass their single
    // argument unchanged.
    GR_Matrix_BuildRotationAxis(m, axis, -ZKGetFloat(a, 3));
}

template <TransformBuilder Build>
void F_TransformSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    float m[16];
    // The built matrix replaces the current 3D transform; the result value is never written.
    Build(m, args);
    GR_3D_TransformSet(m);
}

template <TransformBuilder Build>
void F_TransformAdd(RValue&, CInstance*, CInstance*, int, RValue* args) {
    float m[16];
    Build(m, args);
    // Same build as F_TransformSet, but GR_3D_TransformAdd combines the matrix with the current
    // transform instead of replacing it.
    GR_3D_TransformAdd(m);
}

ZK_BUILTIN(F_D3DTransformStackClear) {
    (void)result;
    (void)args;
    GR_3D_TransformStackClear();
}

template <bool (*Op)()>
void F_TransformStackOp(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Success is returned as 1 and failure as 0; the same template wraps the empty, push, pop, top
    // and discard operations.
    Function_SetReal(result, Op() ? 1 : 0);
}

ZK_BUILTIN(F_D3DTransformVertex) {
    float p[3] = {ZKGetFloat(args, 0), ZKGetFloat(args, 1), ZKGetFloat(args, 2)};
    // The vertex is transformed in place by the current 3D transform and returned as a three-value
    // array.
    GR_3D_TransformVertex(&p[0], &p[1], &p[2]);
    ReturnFloats(result, 3, p);
}

// Alpha blending switch: render state 12 takes the argument as it is.
ZK_BUILTIN(F_EnableAlphaBlend) {
    (void)result;
    // The integer is passed on as a 32-bit word with no clamping to 0 or 1.
    GR_Draw_EnableAlphaBlend(static_cast<uint32_t>(ZKGetInt32(args, 0)));
}

ZK_BUILTIN(F_DrawFlush) {
    (void)args;
    // The result is set to 0 before flushing, so it holds 0 whatever the flush does.
    Function_SetReal(result, 0);
    GR_Draw_Flush();
}

ZK_BUILTIN(F_DrawTextureFlush) {
    (void)args;
    Function_SetReal(result, 0);
    // Pending drawing is flushed before all textures are flushed, and a surface tag is added only
    // when tags are wanted.
    GR_Draw_Flush();
    GR_Texture_FlushAll(false);
    if (Debug_TagsWanted()) Debug_AddTag(DEBUG_TAG_SURFACE, "Flushed all textures");
}

// --- GPU state ---------------------------------------------------------------------------------------

uint32_t FloatBits(float f) {
    // Copies the float's bytes into a 32-bit word, since render and sampler states are stored as
    // words; 1.0f becomes 0x3F800000.
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float BitsFloat(uint32_t u) {
    // Inverse of FloatBits: 0x3F800000 reads back as 1.0f. Used for states whose word holds a
    // float.
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// The true\false texts hold a form feed (byte 12) where the backslash and f stand.
#define ZK_TRUE_FALSE "true\false"

// Setters return -1, and nothing after this overwrites it.
void SetMinusOne(RValue& result) { Function_SetReal(result, -1); }

// A setter of one argument; the text names the built-in in the error.
bool OneArg(int argc, const char* message) {
    // Any count other than exactly one reports with false and tells the caller to stop.
    if (argc == 1) return true;
    Error_Report(message, false);
    return false;
}

void SetRender(int state, uint32_t v) { GR_State_SetRenderState(state, v); }

// The integer form writes the value as given, so passing 2 to gpu_set_blendenable stores 2; the
// boolean form below stores only 1 or 0.
#define ZK_GPU_SET_INT(fn, state, message)                                        \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {    \
        SetMinusOne(result);                                                      \
        if (!OneArg(argc, message)) return;                                       \
        SetRender(state, static_cast<uint32_t>(ZKGetInt32(args, 0)));             \
    }
#define ZK_GPU_SET_BOOL(fn, state, message)                                       \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {    \
        SetMinusOne(result);                                                      \
        if (!OneArg(argc, message)) return;                                       \
        SetRender(state, ZKGetBool(args, 0) ? 1 : 0);                             \
    }

// blendenable, ztestenable, zfunc, cullmode and the alpha test reference and function use the
// integer form; zwriteenable and alphatestenable use the boolean one.
ZK_GPU_SET_INT(F_GpuSetBlendEnable, GR_RS_BLENDENABLE,
               "gpu_set_blendenable() - wrong number of parameters (takes a single " ZK_TRUE_FALSE " parameter)")
ZK_GPU_SET_INT(F_GpuSetZTestEnable, GR_RS_ZTESTENABLE,
               "gpu_set_ztestenable() - wrong number of parameters (takes a single " ZK_TRUE_FALSE " parameter)")
ZK_GPU_SET_INT(F_GpuSetZFunc, GR_RS_ZFUNC, "gpu_set_zfunc() - should be passed a single parameter")
ZK_GPU_SET_BOOL(F_GpuSetZWriteEnable, GR_RS_ZWRITEENABLE,
                "gpu_set_zwriteenable() - wrong number of parameters (takes a single " ZK_TRUE_FALSE " parameter)")
ZK_GPU_SET_INT(F_GpuSetCullMode, GR_RS_CULLMODE, "gpu_set_cullmode() - should be passed a single parameter")
ZK_GPU_SET_BOOL(F_GpuSetAlphaTestEnable, GR_RS_ALPHATESTENABLE,
                "gpu_set_alphatestenable() - wrong number of parameters (takes a single " ZK_TRUE_FALSE " parameter)")
ZK_GPU_SET_INT(F_GpuSetAlphaTestRef, GR_RS_ALPHATESTREF, "gpu_set_alphatestref() - should be passed a single parameter")
ZK_GPU_SET_INT(F_GpuSetAlphaTestFunc, GR_RS_ALPHATESTFUNC,
               "gpu_set_alphatestfunc() - should be passed a single parameter")

// The arguments of a setter that takes n values, or one array of them (exactly n, or at least n when
// `atLeast`). False after the error report.
bool ArgsOrArray(int argc, const RValue* args, int n, bool atLeast, const char* countMessage,
                 const char* arrayMessage, double out[]) {
    // A single array argument takes priority: with n of 4, gpu_set_fog([1, c, 0, 100]) is read
    // from the array's first row.
    if (argc == 1 && RValue_Kind(&args[0]) == VALUE_ARRAY) {
        const ArrayRow* row = FirstRow(&args[0], n);
        // Without atLeast the row must hold exactly n values; with it, longer rows pass and only
        // the first n are read, so [5, 6, 7] works for a two-value setter.
        if (!row || (!atLeast && row->length != n)) {
            Error_Report(arrayMessage, false);
            return false;
        }
        for (int i = 0; i < n; ++i) out[i] = RValue_GetReal(&row->pArray[i]);
        return true;
    }
    // Otherwise the loose arguments must number exactly n; a single non-array argument where n is
    // 2 falls here and is reported.
    if (argc != n) {
        Error_Report(countMessage, false);
        return false;
    }
    for (int i = 0; i < n; ++i) out[i] = ZKGetReal(args, i);
    return true;
}

// Truncates toward zero: 2.9 gives 2 and -0.5 gives 0.
int32_t Int(double d) { return static_cast<int32_t>(d); }

void F_GpuSetFog(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMinusOne(result);
    double v[4];
    if (!ArgsOrArray(argc, args, 4, false,
                     "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                     "gpu_set_fog() - invalid array (must be 4 values)", v))
        return;
    // The enable word is written first, and alone when it is zero, so turning fog off keeps the
    // last colour, start and end in place.
    SetRender(GR_RS_FOGENABLE, static_cast<uint32_t>(Int(v[0])));
    if (Int(v[0]) == 0) return;
    // The colour goes through GR_Colour_ToARGBByte with 255 as its second argument; start and end
    // are then stored as float bits.
    SetRender(GR_RS_FOGCOLOR, GR_Colour_ToARGBByte(static_cast<uint32_t>(Int(v[1])), 255));
    SetRender(GR_RS_FOGSTART, FloatBits(static_cast<float>(v[2])));
    SetRender(GR_RS_FOGEND, FloatBits(static_cast<float>(v[3])));
}

void SetBlend(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, bool separate) {
    // All five blend states are written on every call, so even a simple blend mode resets the
    // alpha factors and the separate-alpha switch.
    SetRender(GR_RS_SRCBLEND, src);
    SetRender(GR_RS_DESTBLEND, dest);
    SetRender(GR_RS_SRCBLENDALPHA, srcAlpha);
    SetRender(GR_RS_DESTBLENDALPHA, destAlpha);
    SetRender(GR_RS_SEPALPHAENABLE, separate ? 1 : 0);
}

void F_GpuSetBlendMode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMinusOne(result);
    if (!OneArg(argc, "gpu_set_blendmode() - should be passed a single parameter")) return;
    // Mode 0 and any unknown value keep the pair 5 and 6; modes 1 to 3 change only what the switch
    // shows, so mode 3 gives 1 and 4.
    uint32_t src = 5, dest = 6;
    switch (ZKGetInt32(args, 0)) {
    case 1: dest = 2; break;
    case 2: dest = 4; break;
    case 3: src = 1; dest = 4; break;
    default: break;
    }
    // The colour pair is copied to the alpha pair with separate alpha off, which is the condition
    // gpu_get_blendmode needs to map the pair back.
    SetBlend(src, dest, src, dest, false);
}

void F_GpuSetBlendModeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMinusOne(result);
    double v[2];
    if (!ArgsOrArray(argc, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                     "gpu_set_blendmode_ext() - invalid array (must be 2 values)", v))
        return;
    // Both factors serve colour and alpha alike, with separate alpha off.
    const uint32_t s = static_cast<uint32_t>(Int(v[0])), d = static_cast<uint32_t>(Int(v[1]));
    SetBlend(s, d, s, d, false);
}

void F_GpuSetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMinusOne(result);
    double v[4];
    if (!ArgsOrArray(argc, args, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                     "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", v))
        return;
    // Four factors in order: source, destination, source alpha and destination alpha, with
    // separate alpha switched on.
    SetBlend(static_cast<uint32_t>(Int(v[0])), static_cast<uint32_t>(Int(v[1])), static_cast<uint32_t>(Int(v[2])),
             static_cast<uint32_t>(Int(v[3])), true);
}

void F_GpuSetColourWriteEnable(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMinusOne(result);
    double v[4];
    if (!ArgsOrArray(argc, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                     "gpu_set_colourwriteenable() - invalid array (must be 4 values)", v))
        return;
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (Int(v[i]) != 0) mask |= 1u << i;
    SetRender(GR_RS_COLORWRITEENABLE, mask);
}

// Sampler setters: a value for every stage, or for one stage given first.
using SamplerValue = void (*)(int stage, const RValue* value);
void SamplerFilter(int stage, const RValue* v) {
    // One flag drives both the magnification and minification entries, 1 for true and 0 for false.
    const uint32_t on = ZKGetBool(v, 0) ? 1 : 0;
    GR_State_SetSamplerState(stage, GR_SS_MAGFILTER, on);
    GR_State_SetSamplerState(stage, GR_SS_MINFILTER, on);
}
void SamplerRepeat(int stage, const RValue* v) {
    // The word is inverted: true writes 0 and false writes 1 to both U and V, and ReadRepeat
    // reverses it.
    const uint32_t clamp = ZKGetBool(v, 0) ? 0 : 1;
    GR_State_SetSamplerState(stage, GR_SS_ADDRESSU, clamp);
    GR_State_SetSamplerState(stage, GR_SS_ADDRESSV, clamp);
}
template <int Entry>
void SamplerInt(int stage, const RValue* v) {
    // Writes the integer as given to the sampler entry chosen by the template argument.
    GR_State_SetSamplerState(stage, Entry, static_cast<uint32_t>(ZKGetInt32(v, 0)));
}
template <int Entry>
void SamplerFloat(int stage, const RValue* v) {
    // Stores the float's bits, which ReadFloat decodes on the way back.
    GR_State_SetSamplerState(stage, Entry, FloatBits(ZKGetFloat(v, 0)));
}

template <SamplerValue Set>
void SamplerAll(int argc, const RValue* args, const char* message) {
    if (!OneArg(argc, message)) return;
    // The same argument goes to every stage from 0 up to GR_STATE_STAGES - 1.
    for (int stage = 0; stage < GR_STATE_STAGES; ++stage) Set(stage, &args[0]);
}

template <SamplerValue Set>
void SamplerOne(int argc, const RValue* args, const char* message) {
    // Needs two arguments, the stage index first and the value second.
    if (argc != 2) return Error_Report(message, false);
    const int stage = ZKGetInt32(args, 0);
    // A stage outside the range is dropped with no report, and the result stays -1.
    if (stage < 0 || stage >= GR_STATE_STAGES) return;
    Set(stage, &args[1]);
}

// Each use expands to a pair of built-ins: the plain one sets every stage, and the _ext one sets a
// single stage, each with its error text built from name and what.
#define ZK_GPU_SAMPLER(fn, fnExt, set, name, what)                                                         \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {                             \
        SetMinusOne(result);                                                                               \
        SamplerAll<set>(argc, args, name "() - should be passed a single parameter");                     \
    }                                                                                                      \
    void fnExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {                          \
        SetMinusOne(result);                                                                               \
        SamplerOne<set>(argc, args, name "_ext() - incorrect number of parameters, should be (stage," what ")"); \
    }

ZK_GPU_SAMPLER(F_GpuSetTexFilter, F_GpuSetTexFilterExt, SamplerFilter, "gpu_set_texfilter", "linear")
ZK_GPU_SAMPLER(F_GpuSetTexRepeat, F_GpuSetTexRepeatExt, SamplerRepeat, "gpu_set_texrepeat", "repeat")
ZK_GPU_SAMPLER(F_GpuSetTexMipFilter, F_GpuSetTexMipFilterExt, SamplerInt<GR_SS_MIPFILTER>, "gpu_set_texmipfilter",
               "filter")
ZK_GPU_SAMPLER(F_GpuSetTexMipBias, F_GpuSetTexMipBiasExt, SamplerFloat<GR_SS_MIPBIAS>, "gpu_set_texmipbias", "bias")
ZK_GPU_SAMPLER(F_GpuSetTexMinMip, F_GpuSetTexMinMipExt, SamplerFloat<GR_SS_MINMIP>, "gpu_set_texminmip", "minmip")
ZK_GPU_SAMPLER(F_GpuSetTexMaxMip, F_GpuSetTexMaxMipExt, SamplerFloat<GR_SS_MAXMIP>, "gpu_set_texmaxmip", "maxmip")
ZK_GPU_SAMPLER(F_GpuSetTexMipEnable, F_GpuSetTexMipEnableExt, SamplerInt<GR_SS_MIPENABLE>, "gpu_set_texmipenable",
               "mipenable")

// The anisotropy is checked before the stage: a bad value is reported even for a bad stage.
bool AnisoInRange(int32_t v) {
    // Accepts 1 to 16 inclusive; a rejected value is written to the debug console when one exists,
    // not passed to Error_Report.
    if (v >= 1 && v <= 16) return true;
    if (dbg_csol) dbg_csol->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    return false;
}

void F_GpuSetTexMaxAniso(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMinusOne(result);
    if (!OneArg(argc, "gpu_set_texmaxaniso() - should be passed a single parameter")) return;
    if (!AnisoInRange(ZKGetInt32(args, 0))) return;
    // The count has already been checked, so the empty message handed to SamplerAll is never
    // shown.
    SamplerAll<SamplerInt<GR_SS_MAXANISO>>(argc, args, "");
}

void F_GpuSetTexMaxAnisoExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMinusOne(result);
    if (argc != 2)
        return Error_Report("gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
                            false);
    // Two arguments are checked here, so SamplerOne's own count check passes and its empty message
    // is never shown.
    if (!AnisoInRange(ZKGetInt32(args, 1))) return;
    SamplerOne<SamplerInt<GR_SS_MAXANISO>>(argc, args, "");
}

// Getters.
bool NoArgs(int argc, const char* message) {
    // Any arguments at all are reported with false, and the caller stops.
    if (argc == 0) return true;
    Error_Report(message, false);
    return false;
}

// The result starts at 0, so a getter called with arguments returns 0.
#define ZK_GPU_GET(fn, message, expr)                                          \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue*) {      \
        Function_SetReal(result, 0);                                           \
        if (!NoArgs(argc, message)) return;                                    \
        Function_SetReal(result, (expr));                                      \
    }
#define RS(i) GR_State_GetRenderState(i)

// The enable getters compare the word to zero and return 1 or 0; the others return the stored word
// as a number.
ZK_GPU_GET(F_GpuGetBlendEnable, "gpu_get_blendenable() - shouldn't take any arguments", RS(GR_RS_BLENDENABLE) != 0)
ZK_GPU_GET(F_GpuGetZTestEnable, "gpu_get_ztestenable() - shouldn't take any arguments", RS(GR_RS_ZTESTENABLE) != 0)
ZK_GPU_GET(F_GpuGetZFunc, "gpu_get_zfunc() - shouldn't take any arguments", RS(GR_RS_ZFUNC))
ZK_GPU_GET(F_GpuGetZWriteEnable, "gpu_get_zwriteenable() - shouldn't take any arguments",
           RS(GR_RS_ZWRITEENABLE) != 0)
ZK_GPU_GET(F_GpuGetCullMode, "gpu_get_cullmode() - shouldn't take any arguments", RS(GR_RS_CULLMODE))
ZK_GPU_GET(F_GpuGetBlendModeSrc, "gpu_get_blendmode_src() - shouldn't take any arguments", RS(GR_RS_SRCBLEND))
ZK_GPU_GET(F_GpuGetBlendModeDest, "gpu_get_blendmode_dest() - shouldn't take any arguments", RS(GR_RS_DESTBLEND))
ZK_GPU_GET(F_GpuGetBlendModeSrcAlpha, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments",
           RS(GR_RS_SRCBLENDALPHA))
ZK_GPU_GET(F_GpuGetBlendModeDestAlpha, "gpu_get_blendmode_destalpha() - shouldn't take any arguments",
           RS(GR_RS_DESTBLENDALPHA))
ZK_GPU_GET(F_GpuGetAlphaTestEnable, "gpu_get_alphatestenable() - shouldn't take any arguments",
           RS(GR_RS_ALPHATESTENABLE) != 0)
ZK_GPU_GET(F_GpuGetAlphaTestRef, "gpu_get_alphatestref() - shouldn't take any arguments", RS(GR_RS_ALPHATESTREF))
ZK_GPU_GET(F_GpuGetAlphaTestFunc, "gpu_get_alphatestfunc() - shouldn't take any arguments",
           RS(GR_RS_ALPHATESTFUNC))

void F_GpuGetBlendMode(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetMinusOne(result);
    if (!NoArgs(argc, "gpu_get_blendmode() - shouldn't take any arguments")) return;
    const uint32_t s = RS(GR_RS_SRCBLEND), d = RS(GR_RS_DESTBLEND);
    // Only while the alpha factors follow the colour factors.
    if (RS(GR_RS_SRCBLENDALPHA) != s || RS(GR_RS_DESTBLENDALPHA) != d) return;
    int mode = -1;
    // Maps back the pairs gpu_set_blendmode writes; any other pair, such as 5 and 3, leaves mode
    // at -1.
    if (s == 5 && d == 6) mode = 0;
    else if (s == 5 && d == 2) mode = 1;
    else if (s == 5 && d == 4) mode = 2;
    else if (s == 1 && d == 4) mode = 3;
    Function_SetReal(result, mode);
}

void ReturnStates(RValue& result, int n, const int* states) {
    // Holds at most four values, enough for the two or four states asked for here; n must not
    // exceed 4.
    double v[4];
    for (int i = 0; i < n; ++i) v[i] = RS(states[i]);
    F_ReturnRealArray(result, n, v);
}

void F_GpuGetBlendModeExt(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetMinusOne(result);
    if (!NoArgs(argc, "gpu_get_blendmode_ext() - shouldn't take any arguments")) return;
    const int states[] = {GR_RS_SRCBLEND, GR_RS_DESTBLEND};
    ReturnStates(result, 2, states);
}

void F_GpuGetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    SetMinusOne(result);
    if (!NoArgs(argc, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments")) return;
    const int states[] = {GR_RS_SRCBLEND, GR_RS_DESTBLEND, GR_RS_SRCBLENDALPHA, GR_RS_DESTBLENDALPHA};
    ReturnStates(result, 4, states);
}

void F_GpuGetFog(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // The enable word is normalised to 1 or 0, the colour word is returned as a number, and start
    // and end are decoded from their float bits; the argument count is not checked.
    const double v[4] = {RS(GR_RS_FOGENABLE) != 0 ? 1.0 : 0.0, static_cast<double>(RS(GR_RS_FOGCOLOR)),
                         BitsFloat(RS(GR_RS_FOGSTART)), BitsFloat(RS(GR_RS_FOGEND))};
    F_ReturnRealArray(result, 4, v);
}

void F_GpuGetColourWriteEnable(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    Function_SetReal(result, 0);
    if (!NoArgs(argc, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
    const uint32_t mask = RS(GR_RS_COLORWRITEENABLE);
    double v[4];
    // Unpacks bit i into element i: a mask of 13 gives [1, 0, 1, 1].
    for (int i = 0; i < 4; ++i) v[i] = (mask >> i) & 1;
    F_ReturnRealArray(result, 4, v);
}

// Sampler getters: stage 0, or the stage given.
using SamplerRead = double (*)(int stage);
// Reads only the magnification entry; the minification entry written alongside it is not
// consulted.
double ReadFilter(int stage) { return GR_State_GetSamplerState(stage, GR_SS_MAGFILTER) == 1 ? 1 : 0; }
// Reports repeat as on when the U address word is 0, matching what SamplerRepeat writes for true.
double ReadRepeat(int stage) { return GR_State_GetSamplerState(stage, GR_SS_ADDRESSU) == 0 ? 1 : 0; }
template <int Entry>
double ReadInt(int stage) { return GR_State_GetSamplerState(stage, Entry); }
template <int Entry>
double ReadFloat(int stage) { return BitsFloat(GR_State_GetSamplerState(stage, Entry)); }

// The plain getter reads stage 0, and the _ext getter takes one stage index. Both first store the
// start value, so a bad count or an out-of-range stage returns it unchanged.
#define ZK_GPU_GET_SAMPLER(fn, fnExt, read, start, message, messageExt)              \
    void fn(RValue& result, CInstance*, CInstance*, int argc, RValue*) {            \
        Function_SetReal(result, start);                                             \
        if (!NoArgs(argc, message)) return;                                          \
        Function_SetReal(result, read(0));                                           \
    }                                                                                \
    void fnExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {    \
        Function_SetReal(result, start);                                             \
        if (argc != 1) return Error_Report(messageExt, false);                       \
        const int stage = ZKGetInt32(args, 0);                                       \
        if (stage < 0 || stage >= GR_STATE_STAGES) return;                           \
        Function_SetReal(result, read(stage));                                       \
    }

// Filter and repeat start at 0; every other sampler getter starts at -1.
ZK_GPU_GET_SAMPLER(F_GpuGetTexFilter, F_GpuGetTexFilterExt, ReadFilter, 0,
                   "gpu_get_texfilter() - shouldn't take any arguments",
                   "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index")
ZK_GPU_GET_SAMPLER(F_GpuGetTexRepeat, F_GpuGetTexRepeatExt, ReadRepeat, 0,
                   "gpu_get_texrepeat() - shouldn't take any arguments",
                   "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index")
ZK_GPU_GET_SAMPLER(F_GpuGetTexMipFilter, F_GpuGetTexMipFilterExt, ReadInt<GR_SS_MIPFILTER>, -1,
                   "gpu_get_texmipfilter() - shouldn't take any arguments",
                   "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index")
ZK_GPU_GET_SAMPLER(F_GpuGetTexMipBias, F_GpuGetTexMipBiasExt, ReadFloat<GR_SS_MIPBIAS>, -1,
                   "gpu_get_texmipbias() - shouldn't take any parameters",
                   "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index")
ZK_GPU_GET_SAMPLER(F_GpuGetTexMinMip, F_GpuGetTexMinMipExt, ReadFloat<GR_SS_MINMIP>, -1,
                   "gpu_get_texminmip() - shouldn't take any parameters",
                   "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index")
ZK_GPU_GET_SAMPLER(F_GpuGetTexMaxMip, F_GpuGetTexMaxMipExt, ReadFloat<GR_SS_MAXMIP>, -1,
                   "gpu_get_texmaxmip() - shouldn't take any parameters",
                   "gpu_get_texmaxmip_ext() - should take stage index")
ZK_GPU_GET_SAMPLER(F_GpuGetTexMaxAniso, F_GpuGetTexMaxAnisoExt, ReadInt<GR_SS_MAXANISO>, -1,
                   "gpu_get_texmaxaniso() - shouldn't take any parameters",
                   "gpu_get_texmaxaniso_ext() - should take stage index")
ZK_GPU_GET_SAMPLER(F_GpuGetTexMipEnable, F_GpuGetTexMipEnableExt, ReadInt<GR_SS_MIPENABLE>, -1,
                   "gpu_get_texmipenable() - shouldn't take any parameters",
                   "gpu_get_texmipenable_ext() - should take stage index")

ZK_BUILTIN(F_GpuPushState) { (void)result; (void)args; GR_State_Push(); }
// Push and pop write no result and check no arguments.
ZK_BUILTIN(F_GpuPopState) { (void)result; (void)args; GR_State_Pop(); }

// The snapshot's keys: render states, then sampler entries per stage ("%s%d").
struct StateKey {
    // Key text in the snapshot map; sampler keys get the stage number appended.
    const char* name;
    // Render state or sampler entry number handed to the GR_State calls.
    int index;
    // Whether the stored word holds float bits and must pass through BitsFloat or FloatBits.
    bool isFloat;
};
// Read by gpu_get_state to name map entries and by gpu_set_state to match them, so a key added
// here is both saved and restored.
constexpr StateKey kRenderKeys[] = {
    {"blendenable", GR_RS_BLENDENABLE, false},       {"ztestenable", GR_RS_ZTESTENABLE, false},
    {"zfunc", GR_RS_ZFUNC, false},                   {"zwriteenable", GR_RS_ZWRITEENABLE, false},
    {"fogenable", GR_RS_FOGENABLE, false},           {"fogcolor", GR_RS_FOGCOLOR, false},
    {"fogstart", GR_RS_FOGSTART, true},              {"fogend", GR_RS_FOGEND, true},
    {"cullmode", GR_RS_CULLMODE, false},             {"srcblend", GR_RS_SRCBLEND, false},
    {"destblend", GR_RS_DESTBLEND, false},           {"srcblendalpha", GR_RS_SRCBLENDALPHA, false},
    {"destblendalpha", GR_RS_DESTBLENDALPHA, false}, {"sepalphaenable", GR_RS_SEPALPHAENABLE, false},
    {"colorwriteenable", GR_RS_COLORWRITEENABLE, false}, {"alphatestenable", GR_RS_ALPHATESTENABLE, false},
    {"alphatestref", GR_RS_ALPHATESTREF, false},     {"alphatestfunc", GR_RS_ALPHATESTFUNC, false},
};
// Each name is stored once per stage with the stage number appended, such as magfilter0 and
// magfilter1.
constexpr StateKey kSamplerKeys[] = {
    {"magfilter", GR_SS_MAGFILTER, false}, {"minfilter", GR_SS_MINFILTER, false},
    {"mipfilter", GR_SS_MIPFILTER, false}, {"addressu", GR_SS_ADDRESSU, false},
    {"addressv", GR_SS_ADDRESSV, false},   {"mipmip", GR_SS_MINMIP, true},
    {"maxmip", GR_SS_MAXMIP, true},        {"mipbias", GR_SS_MIPBIAS, true},
    {"maxaniso", GR_SS_MAXANISO, false},   {"mipenable", GR_SS_MIPENABLE, false},
};

// Float states come back as their decoded value, the others as the word converted to a double.
double StateNumber(uint32_t bits, bool isFloat) { return isFloat ? BitsFloat(bits) : static_cast<double>(bits); }

ZK_BUILTIN(F_GpuGetState) {
    (void)args;
    // The map is created first, then looked up under the data-structure lock; if the lookup fails,
    // the index is still returned with no entries added.
    const int index = DS_CreateMapFromPairs(0);
    DsMutexGuard lock;
    CDS_Map* map = DS_FindMap(index);
    if (map) {
        for (const StateKey& k : kRenderKeys) map->AddEntry(k.name, StateNumber(RS(k.index), k.isFloat), nullptr);
        char key[32];
        for (const StateKey& k : kSamplerKeys)
            for (int stage = 0; stage < GR_STATE_STAGES; ++stage) {
                // Key is name plus stage number, as in addressv3.
                std::snprintf(key, sizeof key, "%s%d", k.name, stage);
                map->AddEntry(key, StateNumber(GR_State_GetSamplerState(stage, k.index), k.isFloat), nullptr);
            }
    }
    Function_SetReal(result, index);
}

// Words above 2^31 (the fog colour with its alpha byte) come back from the snapshot whole.
uint32_t StateValue(RValue* v, bool isFloat) {
    // Float keys are re-encoded through ZKGetFloat; integer keys go through a 64-bit read before
    // narrowing to 32 bits.
    return isFloat ? FloatBits(ZKGetFloat(v, 0)) : static_cast<uint32_t>(ZKGetInt64(v, 0));
}

// One entry of a snapshot; keys that are not strings, unknown names and stages outside 0-7 are
// skipped.
void SetStateFromEntry(MapEntry* e) {
    // Only string keys can name a state; numeric keys are ignored.
    if (RValue_Kind(&e->key) != VALUE_STRING) return;
    const char* key = RValue_GetCString(&e->key);
    if (!key) return;
    for (const StateKey& k : kRenderKeys)
        if (std::strcmp(key, k.name) == 0) return GR_State_SetRenderState(k.index, StateValue(&e->value, k.isFloat));
    for (const StateKey& k : kSamplerKeys) {
        const size_t n = std::strlen(k.name);
        // Sampler keys match as a prefix; the first name that is a prefix decides, and if its tail
        // is not a valid stage the entry is dropped without trying later names.
        if (std::strncmp(key, k.name, n) != 0) continue;
        const char* digits = key + n;
        // The tail must be exactly one digit from 0 to 7: minfilter3 sets stage 3, while
        // minfilter10 and a bare minfilter are skipped.
        if (digits[0] < '0' || digits[0] > '7' || digits[1] != '\0') return;
        return GR_State_SetSamplerState(digits[0] - '0', k.index, StateValue(&e->value, k.isFloat));
    }
}

void F_GpuSetState(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetMinusOne(result);
    // Exactly one argument, the map index, is needed.
    if (argc != 1) return Error_Report("gpu_set_state() - wrong number of arguments - should take ds_map", false);
    // The lock is taken before the map lookup and held through the walk; each entry is applied in
    // the map's own iteration order.
    DsMutexGuard lock;
    CDS_Map* map = DS_FindMap(ZKGetInt32(args, 0));
    if (!map) return Error_Report("gpu_set_state() - ds_map index is invalid", false);
    for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) SetStateFromEntry(e);
}

#undef RS

// --- registration -----------------------------------------------------------------------------------

const FunctionRow kOlderStateRows[] = {
    {"d3d_start", F_D3DStart, 0},
    {"d3d_end", F_D3DEnd, 0},
    {"d3d_set_perspective", F_D3DSetPerspective, 1},
    {"d3d_set_hidden", F_D3DSetHidden, 1},
    {"d3d_set_depth", F_D3DSetDepth, 1},
    {"d3d_set_shading", F_D3DSetShading, 1},
    {"d3d_set_fog", F_D3DSetFog, 4},
    {"d3d_set_culling", F_D3DSetCulling, 1},
    {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1},
};

// The number after each name matches the arguments the built-in reads; each set_ and add_ pair
// shares one builder.
const FunctionRow kOlderTransformRows[] = {
    {"d3d_set_projection", F_D3DSetProjection, 9},
    {"d3d_set_projection_ext", F_D3DSetProjectionExt, 13},
    {"d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5},
    {"d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5},
    {"d3d_transform_set_identity", F_D3DTransformSetIdentity, 0},
    {"d3d_transform_set_translation", F_TransformSet<Translation>, 3},
    {"d3d_transform_set_scaling", F_TransformSet<Scaling>, 3},
    {"d3d_transform_set_rotation_x", F_TransformSet<RotationX>, 1},
    {"d3d_transform_set_rotation_y", F_TransformSet<RotationY>, 1},
    {"d3d_transform_set_rotation_z", F_TransformSet<RotationZ>, 1},
    {"d3d_transform_set_rotation_axis", F_TransformSet<RotationAxis>, 4},
    {"d3d_transform_add_translation", F_TransformAdd<Translation>, 3},
    {"d3d_transform_add_scaling", F_TransformAdd<Scaling>, 3},
    {"d3d_transform_add_rotation_x", F_TransformAdd<RotationX>, 1},
    {"d3d_transform_add_rotation_y", F_TransformAdd<RotationY>, 1},
    {"d3d_transform_add_rotation_z", F_TransformAdd<RotationZ>, 1},
    {"d3d_transform_add_rotation_axis", F_TransformAdd<RotationAxis>, 4},
    {"d3d_transform_stack_clear", F_D3DTransformStackClear, 0},
    {"d3d_transform_stack_empty", F_TransformStackOp<GR_3D_TransformStackEmpty>, 0},
    {"d3d_transform_stack_push", F_TransformStackOp<GR_3D_TransformStackPush>, 0},
    {"d3d_transform_stack_pop", F_TransformStackOp<GR_3D_TransformStackPop>, 0},
    {"d3d_transform_stack_top", F_TransformStackOp<GR_3D_TransformStackTop>, 0},
    {"d3d_transform_stack_discard", F_TransformStackOp<GR_3D_TransformStackDiscard>, 0},
    {"d3d_transform_vertex", F_D3DTransformVertex, 3},
};

// Unlike the other tables, these matrix built-ins are registered for every data version.
const FunctionRow kMatrixRows[] = {
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9},
    {"matrix_build_projection_ortho", F_MatrixBuildOrtho, 4},
    {"matrix_build_projection_perspective", F_MatrixBuildPerspective, 4},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, 4},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4},
    {"frustum_build", F_FrustumBuild, 0},
    {"frustum_test_sphere", F_FrustumTestSphere, 4},
};

// -1 marks the setters that take either loose values or one array; the colour and colour-less
// spellings and the tex_ spellings register the same function twice.
const FunctionRow kNewerRows[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0},
    {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1},
    {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
    {"gpu_set_blendenable", F_GpuSetBlendEnable, 1},
    {"gpu_set_ztestenable", F_GpuSetZTestEnable, 1},
    {"gpu_set_zfunc", F_GpuSetZFunc, 1},
    {"gpu_set_zwriteenable", F_GpuSetZWriteEnable, 1},
    {"gpu_set_fog", F_GpuSetFog, -1},
    {"gpu_set_cullmode", F_GpuSetCullMode, 1},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, -1},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, -1},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, -1},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, -1},
    {"gpu_set_alphatestenable", F_GpuSetAlphaTestEnable, 1},
    {"gpu_set_alphatestref", F_GpuSetAlphaTestRef, 1},
    {"gpu_set_alphatestfunc", F_GpuSetAlphaTestFunc, 1},
    {"gpu_set_texfilter", F_GpuSetTexFilter, 1},
    {"gpu_set_texfilter_ext", F_GpuSetTexFilterExt, 2},
    {"gpu_set_texrepeat", F_GpuSetTexRepeat, 1},
    {"gpu_set_texrepeat_ext", F_GpuSetTexRepeatExt, 2},
    {"gpu_set_tex_filter", F_GpuSetTexFilter, 1},
    {"gpu_set_tex_filter_ext", F_GpuSetTexFilterExt, 2},
    {"gpu_set_tex_repeat", F_GpuSetTexRepeat, 1},
    {"gpu_set_tex_repeat_ext", F_GpuSetTexRepeatExt, 2},
    {"gpu_set_tex_mip_filter", F_GpuSetTexMipFilter, 1},
    {"gpu_set_tex_mip_filter_ext", F_GpuSetTexMipFilterExt, 2},
    {"gpu_set_tex_mip_bias", F_GpuSetTexMipBias, 1},
    {"gpu_set_tex_mip_bias_ext", F_GpuSetTexMipBiasExt, 2},
    {"gpu_set_tex_min_mip", F_GpuSetTexMinMip, 1},
    {"gpu_set_tex_min_mip_ext", F_GpuSetTexMinMipExt, 2},
    {"gpu_set_tex_max_mip", F_GpuSetTexMaxMip, 1},
    {"gpu_set_tex_max_mip_ext", F_GpuSetTexMaxMipExt, 2},
    {"gpu_set_tex_max_aniso", F_GpuSetTexMaxAniso, 1},
    {"gpu_set_tex_max_aniso_ext", F_GpuSetTexMaxAnisoExt, 2},
    {"gpu_set_tex_mip_enable", F_GpuSetTexMipEnable, 1},
    {"gpu_set_tex_mip_enable_ext", F_GpuSetTexMipEnableExt, 2},
    {"gpu_get_blendenable", F_GpuGetBlendEnable, 0},
    {"gpu_get_ztestenable", F_GpuGetZTestEnable, 0},
    {"gpu_get_zfunc", F_GpuGetZFunc, 0},
    {"gpu_get_zwriteenable", F_GpuGetZWriteEnable, 0},
    {"gpu_get_fog", F_GpuGetFog, 0},
    {"gpu_get_cullmode", F_GpuGetCullMode, 0},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", F_GpuGetBlendModeSrc, 0},
    {"gpu_get_blendmode_dest", F_GpuGetBlendModeDest, 0},
    {"gpu_get_blendmode_srcalpha", F_GpuGetBlendModeSrcAlpha, 0},
    {"gpu_get_blendmode_destalpha", F_GpuGetBlendModeDestAlpha, 0},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_alphatestenable", F_GpuGetAlphaTestEnable, 0},
    {"gpu_get_alphatestref", F_GpuGetAlphaTestRef, 0},
    {"gpu_get_alphatestfunc", F_GpuGetAlphaTestFunc, 0},
    {"gpu_get_texfilter", F_GpuGetTexFilter, 0},
    {"gpu_get_texfilter_ext", F_GpuGetTexFilterExt, 1},
    {"gpu_get_texrepeat", F_GpuGetTexRepeat, 0},
    {"gpu_get_texrepeat_ext", F_GpuGetTexRepeatExt, 1},
    {"gpu_get_tex_filter", F_GpuGetTexFilter, 0},
    {"gpu_get_tex_filter_ext", F_GpuGetTexFilterExt, 1},
    {"gpu_get_tex_repeat", F_GpuGetTexRepeat, 0},
    {"gpu_get_tex_repeat_ext", F_GpuGetTexRepeatExt, 1},
    {"gpu_get_tex_mip_filter", F_GpuGetTexMipFilter, 0},
    {"gpu_get_tex_mip_filter_ext", F_GpuGetTexMipFilterExt, 1},
    {"gpu_get_tex_mip_bias", F_GpuGetTexMipBias, 0},
    {"gpu_get_tex_mip_bias_ext", F_GpuGetTexMipBiasExt, 1},
    {"gpu_get_tex_min_mip", F_GpuGetTexMinMip, 0},
    {"gpu_get_tex_min_mip_ext", F_GpuGetTexMinMipExt, 1},
    {"gpu_get_tex_max_mip", F_GpuGetTexMaxMip, 0},
    {"gpu_get_tex_max_mip_ext", F_GpuGetTexMaxMipExt, 1},
    {"gpu_get_tex_max_aniso", F_GpuGetTexMaxAniso, 0},
    {"gpu_get_tex_max_aniso_ext", F_GpuGetTexMaxAnisoExt, 1},
    {"gpu_get_tex_mip_enable", F_GpuGetTexMipEnable, 0},
    {"gpu_get_tex_mip_enable_ext", F_GpuGetTexMipEnableExt, 1},
    {"gpu_push_state", F_GpuPushState, 0},
    {"gpu_pop_state", F_GpuPopState, 0},
    {"gpu_get_state", F_GpuGetState, 0},
    {"gpu_set_state", F_GpuSetState, 1},
};

}  // namespace

// Three groups chosen by the data's major version: the older d3d_* family, the matrices and flushes
// every data has, and the newer matrix stack, GPU state and lights.
void Function_D3D_Init() {
    // Data of major version 1 or lower gets the older state and transform built-ins and both
    // alpha-blend names.
    if (g_General.major <= 1) {
        Function_AddRows(kOlderStateRows, 1);
        Function_AddRows(kD3DPrimitiveRows, 1);
        Function_AddRows(kOlderTransformRows, 1);
        Function_AddRows(kD3DModelLightRows, 1);
        Function_Add("Zeko_EnableAlphaBlend", F_EnableAlphaBlend, 1, 0);
        Function_Add("draw_enable_alphablend", F_EnableAlphaBlend, 1, 0);
    }
    // The matrix builders and both flush built-ins are added whatever the version.
    Function_AddRows(kMatrixRows, 1);
    Function_Add("draw_texture_flush", F_DrawTextureFlush, 0, 0);
    Function_Add("draw_flush", F_DrawFlush, 0, 0);
    if (g_General.major > 1) {
        // Newer data also sets the draw colour word to 0xFFFFFFFF before adding its built-ins, and
        // resets the matrix stack afterwards.
        GR_Draw_SetColourWord(0xFFFFFFFFu);
        Function_AddRows(kNewerRows, 1);
        Function_AddRows(kDrawLightRows, 1);
        GR_MatrixStack_Reset();
    }
}
