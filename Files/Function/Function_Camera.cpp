// The camera and view built-ins: thin readers of their arguments over the camera manager
// (Room/Room_Camera) and the current room's view records.
#include <cmath>
#include <cstdio>
#include <vector>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"

namespace {

// Every built-in here shares this signature; the two instance arguments are unnamed because none
// of these functions reads them.
#define F(name) void F_##name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

// The result -1, then the count check ("<name>() - wrong number of arguments" unless a message is
// given) and the camera of argument 0; null when the built-in is to do nothing more.
CCamera* Begin(RValue& result, int argc, RValue* args, int want, const char* name) {
    // The result is set to -1 before anything else, so a wrong count or an unknown camera id
    // returns -1. Setters that succeed also return -1, because they never overwrite it.
    Function_SetReal(result, -1);
    // The count must match exactly; extra arguments are a fault just like missing ones.
    if (argc != want) {
        char text[128];
        std::snprintf(text, sizeof text, "%s() - wrong number of arguments", name);
        Error_Show(text, false);
        return nullptr;
    }
    // The caller gets whatever Camera_Find returns for argument 0. Each built-in uses `if` on this
    // pointer, so a null result means the built-in does nothing more.
    return Camera_Find(ZKGetInt32(args, 0));
}

// The 16 numbers of argument 1's first row, or false after reporting the fault.
bool MatrixArg(const RValue* args, const char* name, float out[16]) {
    // This reads args[1] without a check of its own; it relies on Begin having already required
    // exactly two arguments.
    const RValue& v = args[1];
    // Any value that is not an array is treated like an array that was never created.
    const RefDynamicArray* a = RValue_Kind(&v) == VALUE_ARRAY ? v.pRefArray : nullptr;
    char text[128];
    if (a == nullptr || a->pArray == nullptr || a->rowCount <= 0) {
        std::snprintf(text, sizeof text, "%s() - array invalid (has it been created properly?)", name);
        Error_Report(text, false);
        return false;
    }
    // Only the first row is checked and read; any further rows of the array are ignored.
    if (a->pArray[0].length != 16) {
        std::snprintf(text, sizeof text, "%s() - must be 16 entries in array", name);
        Error_Report(text, false);
        return false;
    }
    for (int i = 0; i < 16; ++i) out[i] = ZKGetFloat(a->pArray[0].pArray, i);
    return true;
}

// Widens the 16 floats to doubles and hands them back as a 16-number result in place of the -1.
void SetMatrix(RValue& result, const float m[16]) { Function_SetNumbers(result, std::vector<double>(m, m + 16)); }

F(camera_create) {
    // If argc is not zero, the result stays -1 and no camera is created.
    Function_SetReal(result, -1);
    if (argc != 0) {
        Error_Show("camera_create() - doesn't take any arguments", false);
        return;
    }
    (void)args;
    Function_SetReal(result, Camera_Create()->id);
}

// Only the first four arguments are required; arguments past the tenth are ignored.
F(camera_create_view) {
    Function_SetReal(result, -1);
    if (argc < 4) {
        Error_Show("camera_create_view() - must have at least 4 arguments", false);
        return;
    }
    CCamera* c = Camera_Create();
    c->viewX = ZKGetFloat(args, 0);
    c->viewY = ZKGetFloat(args, 1);
    c->viewWidth = ZKGetFloat(args, 2);
    c->viewHeight = ZKGetFloat(args, 3);
    // For example, camera_create_view(0, 0, 640, 360) gives angle 0, target -1, speeds -1 and
    // borders 0.
    c->angle = argc > 4 ? ZKGetFloat(args, 4) : 0.0f;
    c->target = argc > 5 ? ZKGetInt32(args, 5) : -1;
    c->speedX = argc > 6 ? ZKGetFloat(args, 6) : -1.0f;
    c->speedY = argc > 7 ? ZKGetFloat(args, 7) : -1.0f;
    c->borderX = argc > 8 ? ZKGetFloat(args, 8) : 0.0f;
    c->borderY = argc > 9 ? ZKGetFloat(args, 9) : 0.0f;
    // The rebuild runs only after every field is set, so it sees the finished camera.
    Camera_Rebuild(c);
    Function_SetReal(result, c->id);
}

F(camera_destroy) {
    // The id comes from the camera that was found. An unknown id reports nothing more and leaves
    // -1.
    if (CCamera* c = Begin(result, argc, args, 1, "camera_destroy")) Camera_Destroy(c->id);
}
F(camera_apply) {
    if (CCamera* c = Begin(result, argc, args, 1, "camera_apply")) Camera_Apply(c);
}
F(camera_get_active) {
    (void)argc;
    (void)args;
    Function_SetReal(result, Camera_GetActiveId());
}
F(camera_get_default) {
    (void)argc;
    (void)args;
    // Reports the default id only while it still names a live camera; otherwise it reports -1.
    Function_SetReal(result, Camera_Find(g_DefaultCameraId) ? g_DefaultCameraId : -1);
}
F(camera_set_default) {
    (void)result;
    (void)argc;
    const int id = ZKGetInt32(args, 0);
    // An id that names no camera leaves the default unchanged. Nothing is reported, and the result
    // is not written.
    if (Camera_Find(id)) g_DefaultCameraId = id;
}

F(camera_set_view_mat) {
    // m is filled only when MatrixArg succeeds, and it is used only in that case.
    float m[16];
    if (CCamera* c = Begin(result, argc, args, 2, "camera_set_view_mat"))
        if (MatrixArg(args, "camera_set_view_mat", m)) Camera_SetViewMat(c, m);
}
F(camera_set_proj_mat) {
    float m[16];
    if (CCamera* c = Begin(result, argc, args, 2, "camera_set_proj_mat"))
        if (MatrixArg(args, "camera_set_proj_mat", m)) Camera_SetProjMat(c, m);
}

#define SCRIPT_SETTER(name, field)                                                   \
    F(name) {                                                                        \
        if (CCamera* c = Begin(result, argc, args, 2, #name)) c->field = ZKGetInt32(args, 1); \
    }
// Each of these takes a camera id and one integer (argument 1). The view target is stored the same
// way as the script ids.
SCRIPT_SETTER(camera_set_update_script, updateScript)
SCRIPT_SETTER(camera_set_begin_script, beginScript)
SCRIPT_SETTER(camera_set_end_script, endScript)
SCRIPT_SETTER(camera_set_view_target, target)

#define PAIR_SETTER(name, a, b, marks)                                               \
    F(name) {                                                                        \
        if (CCamera* c = Begin(result, argc, args, 3, #name)) {                      \
            c->a = ZKGetFloat(args, 1);                                              \
            c->b = ZKGetFloat(args, 2);                                              \
            if (marks) c->dirty = true;                                              \
        }                                                                            \
    }
PAIR_SETTER(camera_set_view_pos, viewX, viewY, true)
PAIR_SETTER(camera_set_view_size, viewWidth, viewHeight, true)
PAIR_SETTER(camera_set_view_speed, speedX, speedY, false)
PAIR_SETTER(camera_set_view_border, borderX, borderY, false)

F(camera_set_view_angle) {
    // The angle, like the position and size pair setters, sets dirty. The speed and border pair
    // setters leave dirty alone.
    if (CCamera* c = Begin(result, argc, args, 2, "camera_set_view_angle")) {
        c->angle = ZKGetFloat(args, 1);
        c->dirty = true;
    }
}

// When the camera exists, the -1 is replaced by the camera's 16 stored numbers.
F(camera_get_view_mat) {
    if (CCamera* c = Begin(result, argc, args, 1, "camera_get_view_mat")) SetMatrix(result, c->viewMat);
}
F(camera_get_proj_mat) {
    if (CCamera* c = Begin(result, argc, args, 1, "camera_get_proj_mat")) SetMatrix(result, c->projMat);
}

#define GETTER(name, field)                                                          \
    F(name) {                                                                        \
        if (CCamera* c = Begin(result, argc, args, 1, #name)) Function_SetReal(result, c->field); \
    }
// Each getter returns a camera field as a real, or -1 when the id is wrong or the count is not
// one.
GETTER(camera_get_update_script, updateScript)
GETTER(camera_get_begin_script, beginScript)
GETTER(camera_get_end_script, endScript)
GETTER(camera_get_view_x, viewX)
GETTER(camera_get_view_y, viewY)
GETTER(camera_get_view_width, viewWidth)
GETTER(camera_get_view_height, viewHeight)
GETTER(camera_get_view_speed_x, speedX)
GETTER(camera_get_view_speed_y, speedY)
GETTER(camera_get_view_border_x, borderX)
GETTER(camera_get_view_border_y, borderY)
GETTER(camera_get_view_angle, angle)
GETTER(camera_get_view_target, target)

// The view record argument 0 names in the current room; a number outside 0-7 is view 0.
RoomView* ViewArg(RValue* args) {
    // With no running room, the caller's macro sets nothing, so the result is left as it was
    // passed in.
    if (g_RunRoom == nullptr) return nullptr;
    int n = ZKGetInt32(args, 0);
    // For example, view 9 or view -1 both select view 0. Only indices 0 to 7 are ever used.
    if (n < 0 || n > 7) n = 0;
    return &g_RunRoom->views[n];
}

// View getters and setters do no argument count check and never preset the result.
#define VIEW_GETTER(name, expr)                                                      \
    F(name) {                                                                        \
        (void)argc;                                                                  \
        if (const RoomView* v = ViewArg(args)) Function_SetReal(result, expr);       \
    }
VIEW_GETTER(view_get_camera, v->camera)
VIEW_GETTER(view_get_visible, v->visible ? 1 : 0)
VIEW_GETTER(view_get_xport, v->xport)
VIEW_GETTER(view_get_yport, v->yport)
VIEW_GETTER(view_get_wport, v->wport)
VIEW_GETTER(view_get_hport, v->hport)
VIEW_GETTER(view_get_surface_id, v->surfaceId)

// Argument 1 rounded to the nearest integer, halves to even.
int32_t Rounded(RValue* args) {
    // Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    const double r = std::nearbyint(ZKGetReal(args, 1));
    // NaN, the only value that is unequal to itself, becomes 0. Values outside the int32 range
    // saturate, so 3e9 becomes INT32_MAX and -3e9 becomes INT32_MIN.
    return !(r == r) ? 0 : r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(r);
}

#define VIEW_SETTER(name, field, marks)                                              \
    F(name) {                                                                        \
        (void)result;                                                                \
        (void)argc;                                                                  \
        if (RoomView* v = ViewArg(args)) {                                           \
            v->field = Rounded(args);                                                \
            if (marks) GR_Matrix_MarkDirty();                                        \
        }                                                                            \
    }
// Only the port setters mark the graphics matrix dirty; setting the camera or the surface id does
// not.
VIEW_SETTER(view_set_camera, camera, false)
VIEW_SETTER(view_set_xport, xport, true)
VIEW_SETTER(view_set_yport, yport, true)
VIEW_SETTER(view_set_wport, wport, true)
VIEW_SETTER(view_set_hport, hport, true)
VIEW_SETTER(view_set_surface_id, surfaceId, false)

F(view_set_visible) {
    (void)result;
    (void)argc;
    // A view is visible only when argument 1 rounds to a value above 0.5. So 0.5 rounds to 0 and
    // gives hidden, while 0.6 rounds to 1 and gives visible.
    if (RoomView* v = ViewArg(args)) v->visible = std::nearbyint(ZKGetReal(args, 1)) > 0.5;
}

// Each row holds the built-in's name as text, its function, and an argument count.
#define E(name, n) {#name, F_##name, n}
// The counts match the checks each function makes, except camera_create_view, which lists 4 but
// accepts anywhere from 4 to 10 arguments.
const FunctionRow kEntries[] = {
    E(camera_create, 0),
    E(camera_create_view, 4),
    E(camera_destroy, 1),
    E(camera_apply, 1),
    E(camera_get_active, 0),
    E(camera_get_default, 0),
    E(camera_set_default, 1),
    E(camera_set_view_mat, 2),
    E(camera_set_proj_mat, 2),
    E(camera_set_update_script, 2),
    E(camera_set_begin_script, 2),
    E(camera_set_end_script, 2),
    E(camera_set_view_pos, 3),
    E(camera_set_view_size, 3),
    E(camera_set_view_speed, 3),
    E(camera_set_view_border, 3),
    E(camera_set_view_angle, 2),
    E(camera_set_view_target, 2),
    E(camera_get_view_mat, 1),
    E(camera_get_proj_mat, 1),
    E(camera_get_update_script, 1),
    E(camera_get_begin_script, 1),
    E(camera_get_end_script, 1),
    E(camera_get_view_x, 1),
    E(camera_get_view_y, 1),
    E(camera_get_view_width, 1),
    E(camera_get_view_height, 1),
    E(camera_get_view_speed_x, 1),
    E(camera_get_view_speed_y, 1),
    E(camera_get_view_border_x, 1),
    E(camera_get_view_border_y, 1),
    E(camera_get_view_angle, 1),
    E(camera_get_view_target, 1),
    E(view_get_camera, 1),
    E(view_get_visible, 1),
    E(view_get_xport, 1),
    E(view_get_yport, 1),
    E(view_get_wport, 1),
    E(view_get_hport, 1),
    E(view_get_surface_id, 1),
    E(view_set_camera, 2),
    E(view_set_visible, 2),
    E(view_set_xport, 2),
    E(view_set_yport, 2),
    E(view_set_wport, 2),
    E(view_set_hport, 2),
    E(view_set_surface_id, 2),
};
#undef E

}  // namespace

void Function_Camera_Init() {
    // Registers the table's rows through Function_AddRows; none of the built-ins above can be
    // reached until this runs.
    Function_AddRows(kEntries, 1);
}
