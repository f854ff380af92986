// The camera and view built-ins: registration, counts and messages, matrix arrays, defaults of the
// two constructors, and the view records of the current room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Files/Code/WorldTestSupport.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics_API/GR_Matrix.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Class.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"

namespace ZK_UNITY_ID {

using builtin::Args;
using builtin::N;

namespace {

// Fixture for the camera built-ins. Each test starts with an empty camera list and a function
// table holding only what Function_Camera_Init registers, so counts and ids start from nothing.
class CameraBuiltins : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The layer-mode flag is switched on before registration. TearDown sets it back to false
        // after releasing the cameras.
        g_General.layerMode = true;
        Camera_FreeAll();
        // Clearing the table before Init is what makes Function_Count equal the camera family
        // alone (47) in the registration test.
        Function_FreeAll();
        Function_Camera_Init();
    }
    void TearDown() override {
        Function_FreeAll();
        Camera_Release();
        g_General.layerMode = false;
        WorldTest::TearDown();
    }
    double Call(const char* name, Args&& args) { return builtin::Number(name, std::move(args)); }
    // Reads row 0 of the returned array, cell by cell, until RValue_ArrayCell gives null. A
    // non-array result yields an empty vector. The result is freed before returning.
    std::vector<double> Row(const char* name, Args&& args) {
        RValue r = builtin::Result(name, args);
        std::vector<double> out;
        for (int32_t i = 0; RValue_Kind(&r) == VALUE_ARRAY; ++i) {
            RValue* cell = RValue_ArrayCell(&r, ArrayIndex_Pack(0, i));
            if (cell == nullptr) break;
            out.push_back(cell->val);
        }
        RValue_Free(&r);
        return out;
    }
    static std::string LastError() { return Error_LastText() ? Error_LastText() : ""; }
    // Builds an n-entry number array that is all zero except entry 0, which holds first. With n of
    // 0 the vector passed in is empty.
    static RValue Array(size_t n, double first = 1) {
        RValue a = RValue_MakeUndefined();
        std::vector<double> v(n, 0);
        if (n) v[0] = first;
        Function_SetNumbers(a, v);
        return a;
    }
};

// Registrations(1) joins each entry as name, space and argument count, followed by a comma, so
// order as well as counts is checked.
TEST_F(CameraBuiltins, RegistersTheFortySevenInOrderWithFlagOne) {
    const std::string expected =
        "camera_create 0,camera_create_view 4,camera_destroy 1,camera_apply 1,camera_get_active 0,"
        "camera_get_default 0,camera_set_default 1,camera_set_view_mat 2,camera_set_proj_mat 2,"
        "camera_set_update_script 2,camera_set_begin_script 2,camera_set_end_script 2,camera_set_view_pos 3,"
        "camera_set_view_size 3,camera_set_view_speed 3,camera_set_view_border 3,camera_set_view_angle 2,"
        "camera_set_view_target 2,camera_get_view_mat 1,camera_get_proj_mat 1,camera_get_update_script 1,"
        "camera_get_begin_script 1,camera_get_end_script 1,camera_get_view_x 1,camera_get_view_y 1,"
        "camera_get_view_width 1,camera_get_view_height 1,camera_get_view_speed_x 1,camera_get_view_speed_y 1,"
        "camera_get_view_border_x 1,camera_get_view_border_y 1,camera_get_view_angle 1,camera_get_view_target 1,"
        "view_get_camera 1,view_get_visible 1,view_get_xport 1,view_get_yport 1,view_get_wport 1,view_get_hport 1,"
        "view_get_surface_id 1,view_set_camera 2,view_set_visible 2,view_set_xport 2,view_set_yport 2,"
        "view_set_wport 2,view_set_hport 2,view_set_surface_id 2,";
    ASSERT_EQ(Function_Count(), 47);
    EXPECT_EQ(builtin::Registrations(1), expected);
}

// Each case calls the entry's function pointer directly with a wrong argument count. The expected
// text is the message each built-in reports for that count.
TEST_F(CameraBuiltins, WrongCountsShowTheirMessagesAndLeaveMinusOne) {
    struct Case {
        const char* name;
        int argc;
        const char* message;
    } cases[] = {
        {"camera_create", 1, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", 3, "camera_create_view() - must have at least 4 arguments"},
        {"camera_apply", 2, "camera_apply() - wrong number of arguments"},
        {"camera_set_view_pos", 2, "camera_set_view_pos() - wrong number of arguments"},
        {"camera_get_view_target", 0, "camera_get_view_target() - wrong number of arguments"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> values(static_cast<size_t>(c.argc), N(0));
        // The result starts at 77, so reading -1 afterwards proves the built-in wrote its failure
        // value.
        RValue r = RValue_MakeReal(77);
        int id;
        ASSERT_TRUE(Function_Find(c.name, &id));
        Error_SetLastText(nullptr);
        Function_Entry(id)->function(r, nullptr, nullptr, c.argc, values.data());
        EXPECT_STREQ(Error_LastText(), c.message) << c.name;
        EXPECT_EQ(r.val, -1) << c.name;
    }
    // No failed call, not even camera_create or camera_create_view, may leave a camera behind.
    EXPECT_EQ(Camera_Count(), 0);
}

TEST_F(CameraBuiltins, ConstructorsGiveTheirDefaults) {
    const double plain = Call("camera_create", {});
    std::vector<double> identity(16, 0);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix laid out as 16 entries.
    for (int i = 0; i < 16; i += 5) identity[i] = 1;
    EXPECT_EQ(Row("camera_get_proj_mat", {N(plain)}), identity);
    for (const char* name : {"camera_get_view_target", "camera_get_update_script", "camera_get_begin_script",
                             "camera_get_end_script"})
        EXPECT_EQ(Call(name, {N(plain)}), -1) << name;
    EXPECT_EQ(Call("camera_get_view_speed_x", {N(plain)}), 0);

    // The centre is x + width/2 = 100 + 160 = 260 and y + height/2 = 50 + 120 = 170. The view
    // matrix keeps these negated in entries 12 and 13.
    const double view = Call("camera_create_view", {N(100), N(50), N(320), N(240)});
    EXPECT_EQ(Call("camera_get_view_target", {N(view)}), -1);
    // The view constructor's speed defaults to -1, unlike the plain constructor's 0 speed checked
    // above.
    EXPECT_EQ(Call("camera_get_view_speed_y", {N(view)}), -1);
    EXPECT_EQ(Call("camera_get_view_border_x", {N(view)}), 0);
    // The matrices are built at once: the look-at of the centre (260, 170).
    std::vector<double> m = Row("camera_get_view_mat", {N(view)});
    ASSERT_EQ(m.size(), 16u);
    EXPECT_FLOAT_EQ(m[12], -260);
    EXPECT_FLOAT_EQ(m[13], -170);
    // Position setters change the field at once, the matrix only at the next update.
    Call("camera_set_view_pos", {N(7), N(8)});
    Call("camera_set_view_pos", {N(view), N(7), N(8)});
    EXPECT_EQ(Call("camera_get_view_x", {N(view)}), 7);
    EXPECT_FLOAT_EQ(Row("camera_get_view_mat", {N(view)})[12], -260);
    // The dirty flag marks a pending matrix rebuild. Entry 12 still reads -260 until that rebuild
    // happens.
    EXPECT_TRUE(Camera_Find(static_cast<int>(view))->dirty);
    // An id that names no camera: -1, no message.
    Error_SetLastText(nullptr);
    // Id 99 was never created.
    EXPECT_EQ(Call("camera_get_view_x", {N(99)}), -1);
    EXPECT_EQ(LastError(), "");
}

TEST_F(CameraBuiltins, MatrixArraysAreCheckedBeforeTheCameraChanges) {
    const double c = Call("camera_create", {});
    struct Case {
        const char* name;
        size_t length;
        const char* message;
    } cases[] = {
        {"camera_set_view_mat", 15, "camera_set_view_mat() - must be 16 entries in array"},
        {"camera_set_proj_mat", 17, "camera_set_proj_mat() - must be 16 entries in array"},
        {"camera_set_view_mat", 0, "camera_set_view_mat() - array invalid (has it been created properly?)"},
    };
    for (const Case& k : cases) {
        Error_SetLastText(nullptr);
        // find is used rather than equality, so the reported text may carry more than the expected
        // message.
        Call(k.name, {N(c), Array(k.length, 5)});
        EXPECT_NE(LastError().find(k.message), std::string::npos) << k.name;
    }
    Error_SetLastText(nullptr);
    // A plain number in place of an array hits the same invalid-array message as the empty array.
    Call("camera_set_proj_mat", {N(c), N(3)});
    EXPECT_NE(LastError().find("camera_set_proj_mat() - array invalid (has it been created properly?)"), std::string::npos);
    // After all four failed sets, entry 0 is still the identity's 1. A valid 16-entry array on the
    // next call replaces it with 5.
    EXPECT_EQ(Row("camera_get_view_mat", {N(c)})[0], 1);
    Call("camera_set_view_mat", {N(c), Array(16, 5)});
    EXPECT_EQ(Row("camera_get_view_mat", {N(c)})[0], 5);
}

TEST_F(CameraBuiltins, ActiveAndDefaultCameras) {
    const double a = Call("camera_create", {});
    const double b = Call("camera_create", {});
    // A new camera does not become the default. The default stays -1 until it is set.
    EXPECT_EQ(Call("camera_get_default", {}), -1);
    Call("camera_set_default", {N(b)});
    EXPECT_EQ(Call("camera_get_default", {}), b);
    // 42 names no camera, so the default stays b.
    Call("camera_set_default", {N(42)});
    EXPECT_EQ(Call("camera_get_default", {}), b);
    Camera_SetActive(static_cast<int>(a));
    EXPECT_EQ(Call("camera_get_active", {}), a);
    Call("camera_destroy", {N(a)});
    // Destroying the active camera leaves no active camera.
    EXPECT_EQ(Call("camera_get_active", {}), -1);
}

TEST_F(CameraBuiltins, ViewBuiltinsActOnTheCurrentRoom) {
    ASSERT_NE(g_RunRoom, nullptr);
    g_RunRoom->views[0].xport = 33;
    // Index 9 and index -1 both read view 0's xport of 33.
    EXPECT_EQ(Call("view_get_xport", {N(9)}), 33);
    EXPECT_EQ(Call("view_get_xport", {N(-1)}), 33);
    // The width port keeps only the integer part: 200.5 is stored as 200.
    Call("view_set_wport", {N(3), N(200.5)});
    EXPECT_EQ(g_RunRoom->views[3].wport, 200);
    struct Case {
        double value;
        bool visible;
    } cases[] = {{0.5, false}, {0.6, true}, {1.5, true}, {0, false}};
    for (const Case& c : cases) {
        Call("view_set_visible", {N(2), N(c.value)});
        EXPECT_EQ(g_RunRoom->views[2].visible, c.visible) << c.value;
        EXPECT_EQ(Call("view_get_visible", {N(2)}), c.visible ? 1 : 0);
    }
    Call("view_set_camera", {N(1), N(4)});
    EXPECT_EQ(Call("view_get_camera", {N(1)}), 4);
    // Puts view 1 back to -1 so the shared room does not keep a binding to camera 4.
    g_RunRoom->views[1].camera = -1;
}

}  // namespace

}  // namespace ZK_UNITY_ID
