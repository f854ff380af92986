// The matrix builders against a single-precision reference, the frustum, and the 3D state the
// d3d_* built-ins set on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Services/RunSettings.h"

namespace ZK_UNITY_ID {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Distance in units in the last place between two floats of the same sign (0 and -0 are equal).
int64_t Ulps(float a, float b) {
    // Equal values return 0 here first, because 0 and -0 compare equal but have different sign
    // bits and would otherwise fall into the sign branch below.
    if (a == b) return 0;
    int32_t ia, ib;
    // memcpy copies the bit patterns without breaking aliasing rules; for two floats of the same
    // sign the integer patterns are ordered like the values, so their difference counts the floats
    // between them, e.g. 0x3F800000 (1.0f) and 0x3F800001 give 1.
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Opposite signs give INT64_MAX, so any sign mismatch fails the one-ulp check.
    if ((ia < 0) != (ib < 0)) return INT64_MAX;
    // Widening to 64 bits before subtracting keeps the difference of two 32-bit patterns from
    // overflowing.
    return std::llabs(static_cast<int64_t>(ia) - ib);
}

// The name is also the key that Built matches to pick the builder call, so the two lists must use
// identical strings; the reference elements are stored as doubles and cast to float before
// comparing.
struct Golden {
    const char* name;
    double m[16];
};
// Made by GR_Matrix_reference.py (each operation rounded to float32 in the builders' order).
const Golden kGolden[] = {
    {"look-at, up not normalised", {0x1.ef89320000000p-1, -0x1.85ea5c0000000p-4, -0x1.dcddea0000000p-3, 0, -0x1.9a19420000000p-6, 0x1.c4e97a0000000p-1, -0x1.dcddea0000000p-2, 0, 0x1.004fca0000000p-2, 0x1.d3802c0000000p-2, 0x1.b520c20000000p-1, 0, -0x1.ab2fb80000000p+0, -0x1.8595780000000p+1, 0x1.2a0ab20000000p+5, 0x1.0000000000000p+0}},
    {"look-at, zero direction", {0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0}},
    {"look-at, up along the direction", {0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0}},
    {"rotation about (1, 1, 0) by 30", {0x1.ddb3d80000000p-1, 0x1.1261480000000p-4, -0x1.6a09e60000000p-2, 0, 0x1.1261480000000p-4, 0x1.ddb3d80000000p-1, 0x1.6a09e60000000p-2, 0, 0x1.6a09e60000000p-2, -0x1.6a09e60000000p-2, 0x1.bb67ae0000000p-1, 0, 0, 0, 0, 0x1.0000000000000p+0}},
    {"rotation about a zero axis", {0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0}},
    {"matrix_build with three angles", {0x1.afde580000000p+0, -0x1.4157280000000p+0, 0x1.58e86a0000000p+0, 0, 0x1.f838b80000000p-1, 0x1.4780620000000p+1, -0x1.63a1aa0000000p-1, 0, -0x1.b785880000000p-2, 0x1.dfbb060000000p-1, 0x1.d9d0320000000p+1, 0, 0x1.4000000000000p+2, -0x1.8000000000000p+2, 0x1.c000000000000p+2, 0x1.0000000000000p+0}},
    {"ortho 640 x 480", {0x1.99999a0000000p-9, 0, 0, 0, 0, 0x1.1111120000000p-8, 0, 0, 0, 0, 0x1.0626f60000000p-15, 0, 0, 0, -0x1.0626f60000000p-15, 0x1.0000000000000p+0}},
    {"perspective 1 x 0.75", {0x1.0000000000000p+1, 0, 0, 0, 0, 0x1.5555560000000p+1, 0, 0, 0, 0, 0x1.00020c0000000p+0, 0x1.0000000000000p+0, 0, 0, -0x1.00020c0000000p+0, 0}},
    {"perspective of width 0", {0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0, 0, 0, 0, 0, 0x1.0000000000000p+0}},
    {"perspective fov 60", {0x1.4c8dc40000000p+0, 0, 0, 0, 0, 0x1.bb67b00000000p+0, 0, 0, 0, 0, 0x1.00419a0000000p+0, 0x1.0000000000000p+0, 0, 0, -0x1.00419a0000000p+0, 0}},
};

// Fills m from the builder and arguments that belong to the named reference entry; an unknown name
// records a failure but lets the loop go on.
void Built(const std::string& name, float m[16]) {
    if (name == "look-at, up not normalised") {
        const float eye[3] = {10, 20, -30}, target[3] = {1, 2, 3}, up[3] = {0, 5, 0.5f};
        GR_Matrix_BuildLookAt(m, eye, target, up);
    } else if (name == "look-at, zero direction") {
        const float eye[3] = {1, 2, 3}, up[3] = {0, 1, 0};
        // The eye passed as the target makes the view direction zero; its reference entry expects
        // identity.
        GR_Matrix_BuildLookAt(m, eye, eye, up);
    } else if (name == "look-at, up along the direction") {
        const float eye[3] = {0, 0, 0}, target[3] = {0, 0, 5}, up[3] = {0, 0, 2};
        // The up vector is parallel to the view direction here, another case whose reference is
        // identity.
        GR_Matrix_BuildLookAt(m, eye, target, up);
    } else if (name == "rotation about (1, 1, 0) by 30") {
        float axis[3] = {1, 1, 0};
        GR_Matrix_BuildRotationAxis(m, axis, 30);
    } else if (name == "rotation about a zero axis") {
        float axis[3] = {0, 0, 0};
        GR_Matrix_BuildRotationAxis(m, axis, 30);
    } else if (name == "matrix_build with three angles") {
        // The angles are passed in radians, converted from the degrees with kPi.
        GR_Matrix_Build(m, 5, -6, 7, -10.0f * kPi / 180.0f, -20.0f * kPi / 180.0f, -30.0f * kPi / 180.0f, 2, 3, 4);
    } else if (name == "ortho 640 x 480") {
        GR_Matrix_BuildOrtho(m, 640, 480, 1, 32000);
    } else if (name == "perspective 1 x 0.75") {
        GR_Matrix_BuildPerspective(m, 1, 0.75f, 1, 32000);
    } else if (name == "perspective of width 0") {
        // A width of 0 must still give a finite matrix; the reference is identity.
        GR_Matrix_BuildPerspective(m, 0, 480, 1, 32000);
    } else if (name == "perspective fov 60") {
        GR_Matrix_BuildPerspectiveFov(m, 60.0f * kPi / 180.0f, 4.0f / 3.0f, 1, 1000);
    } else {
        // ADD_FAILURE is non-fatal, and m keeps the filler bytes, so every element of that entry
        // also fails its comparison.
        ADD_FAILURE() << "no builder for " << name;
    }
}

TEST(MatrixBuilders, EveryElementIsWithinOneUlpOfTheSinglePrecisionReference) {
    for (const Golden& g : kGolden) {
        float m[16];
        // Each 0x7F byte makes the float 0x7F7F7F7F, a huge finite value far from any reference
        // element, so a skipped element fails the ulp check.
        std::memset(m, 0x7F, sizeof m);   // a builder must write all 16
        Built(g.name, m);
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(std::isfinite(m[i])) << g.name << " element " << i;
            // One ulp of tolerance allows a single rounding difference from the reference's order
            // of operations.
            EXPECT_LE(Ulps(m[i], static_cast<float>(g.m[i])), 1)
                << g.name << " element " << i << ": " << m[i] << " against " << g.m[i];
        }
    }
}

TEST(MatrixBuilders, OrthoHasTheDepthRangeOfItsPlanes) {
    float m[16];
    GR_Matrix_BuildOrtho(m, 640, 480, 1, 32000);
    // m[0] is 2 / 640 = 0.003125.
    EXPECT_FLOAT_EQ(m[0], 0.003125f);
    // Depth z maps to z·m[10] + m[14] = (z - 1) / 31999, so z = 1 gives 0 and z = 32000 gives 1.
    EXPECT_FLOAT_EQ(m[10], 1.0f / 31999.0f);
    EXPECT_FLOAT_EQ(m[14], -1.0f / 31999.0f);
}

TEST(Frustum, TestsSpheresAgainstTheLastBuildAndPassesEverythingBeforeIt) {
    // Kept for the end of the test, where building from it returns the global plane table to
    // zeros.
    float zero[16] = {};
    // The table is all zeros before a build: every sphere passes, however far.
    EXPECT_TRUE(GR_Frustum_TestSphere(1e9f, -1e9f, 1e9f, 0));
    // An orthographic box 200 wide: the left plane is x = -100.
    float proj[16];
    GR_Matrix_BuildOrtho(proj, 200, 200, 1, 1000);
    GR_Frustum_Build(proj);
    // The origin at depth 10 lies inside the 200 by 200 box between near 1 and far 1000.
    EXPECT_TRUE(GR_Frustum_TestSphere(0, 0, 10, 0));
    // With normalised planes the distance to a plane is in world units: the centre is 5 beyond x =
    // -100, so a radius of 6 still reaches inside.
    EXPECT_TRUE(GR_Frustum_TestSphere(-105, 0, 10, 6)) << "the centre 5 outside, radius 6";
    EXPECT_FALSE(GR_Frustum_TestSphere(-105, 0, 10, 4)) << "the centre 5 outside, radius 4";
    // Depth 2000 is 1000 beyond the far plane, far more than the radius of 10.
    EXPECT_FALSE(GR_Frustum_TestSphere(0, 0, 2000, 10)) << "beyond the far plane";
    const float* p = GR_Frustum_Planes();
    EXPECT_FLOAT_EQ(std::hypot(p[0], std::hypot(p[1], p[2])), 1.0f) << "planes are normalised";
    GR_Frustum_Build(zero);   // leaves the table as it was at start for the other tests
    EXPECT_TRUE(GR_Frustum_TestSphere(1e9f, 0, 0, 0));
}

// 3D state on the recording device.
class ThreeD : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(640, 480));
        d = r.Recording();
        // g_General.major is global and changes how the draw depth is clamped, so it is saved here
        // and put back in TearDown.
        savedMajor = g_General.major;
        g_General.major = 1;
        // Turned off here and back on in TearDown so the clip-space checks can expect exact
        // corners.
        GR_Matrix_SetHalfPixel(false);
        GR_3D_TransformStackClear();
        float id[16];
        GR_Matrix_Identity(id);
        GR_Matrix_Set(GR_MATRIX_WORLD, id);
        // The flush and clearCalls empty the batch and the recording, so drawCount counts only
        // what each test draws.
        GR_Draw_Flush();
        d->clearCalls();
    }
    void TearDown() override {
        GR_3D_Enable(false);
        GR_Matrix_SetHalfPixel(true);
        g_General.major = savedMajor;
    }
    // The rectangle only goes into the batch; it reaches the device as a draw when something
    // flushes.
    void Quad() { GR_Draw_Rectangle(0, 0, 10, 10, false); }
    // (x, y, z, 1) × view × projection, divided by w.
    static void Clip(float x, float y, float z, float out[3]) {
        float v[16], p[16], vp[16];
        GR_Matrix_Get(GR_MATRIX_VIEW, v);
        GR_Matrix_Get(GR_MATRIX_PROJECTION, p);
        GR_Matrix_Multiply(vp, v, p);
        float c[4];
        // Row-vector convention: element (row r, column k) sits at r·4 + k, so vp[12 + k] is the
        // translation row and c[3] is w.
        for (int k = 0; k < 4; ++k) c[k] = x * vp[k] + y * vp[4 + k] + z * vp[8 + k] + vp[12 + k];
        for (int k = 0; k < 3; ++k) out[k] = c[k] / c[3];
    }
    static bool AllFinite(int which) {
        float m[16];
        GR_Matrix_Get(which, m);
        for (float e : m)
            if (!std::isfinite(e)) return false;
        return true;
    }
    // The recording backend lets the tests count draws and read the transforms the device was
    // given.
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
    uint32_t savedMajor = 0;
};

TEST_F(ThreeD, SwitchingOnActsOnlyOnAChangeAndBringsPerspectiveAndTheDepthTestWithIt) {
    Quad();
    // Turning 3D on flushes the pending quad first, then switches perspective, hidden and the Z
    // test on together.
    EXPECT_TRUE(GR_3D_Enable(true));
    EXPECT_EQ(d->drawCount(), 1u) << "the quad is drawn before 3D goes on";
    EXPECT_TRUE(g_GRSwitches.perspective);
    EXPECT_TRUE(g_GRSwitches.hidden);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_ZTESTENABLE), 1u);
    Quad();
    // Perspective is turned off here to show that a second Enable(true) does not set it again.
    GR_3D_SetPerspective(false);
    EXPECT_TRUE(GR_3D_Enable(true));
    EXPECT_EQ(d->drawCount(), 1u) << "no flush when 3D is on already";
    EXPECT_FALSE(g_GRSwitches.perspective) << "and nothing else changes";
    // Turning off is a change, so it flushes the second quad and clears hidden and the Z test.
    GR_3D_Enable(false);
    EXPECT_EQ(d->drawCount(), 2u);
    EXPECT_FALSE(g_GRSwitches.hidden);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_ZTESTENABLE), 0u);
}

TEST_F(ThreeD, TheDrawDepthIsClampedForNewerDataOrUnder3DAndZeroOtherwise) {
    struct Case {
        uint32_t major;
        bool threeD;
        float depth, want;
    };
    // Major 1 clamps to ±16000 under 3D and gives 0 without it; major 2 clamps with or without 3D,
    // and values inside the range pass unchanged.
    const Case cases[] = {
        {1, true, 20000, 16000}, {1, true, -20000, -16000}, {1, true, 12, 12},
        {1, false, 20000, 0},    {1, false, 12, 0},         {2, false, 20000, 16000},
        {2, false, -7.5f, -7.5f},
    };
    for (const Case& c : cases) {
        g_General.major = c.major;
        // Called every case, so each case sets its 3D switch instead of keeping the previous
        // case's.
        GR_3D_Enable(c.threeD);
        GR_Draw_SetDepth(c.depth);
        EXPECT_EQ(GR_Draw_GetDepth(), c.want) << "major " << c.major << ", 3D " << c.threeD << ", " << c.depth;
    }
}

TEST_F(ThreeD, TheWorldStackHolds51CopiesAndAnEmptyPopLeavesTheWorldAlone) {
    EXPECT_TRUE(GR_3D_TransformStackEmpty());
    EXPECT_FALSE(GR_3D_TransformStackPop());
    EXPECT_FALSE(GR_3D_TransformStackTop());
    EXPECT_FALSE(GR_3D_TransformStackDiscard());
    float t[16];
    GR_Matrix_BuildTranslation(t, 3, 4, 5);
    GR_3D_TransformSet(t);
    // Fifty-one pushes succeed and the fifty-second fails, so the stack holds 51 copies.
    for (int i = 0; i < 51; ++i) EXPECT_TRUE(GR_3D_TransformStackPush()) << "push " << i + 1;
    EXPECT_FALSE(GR_3D_TransformStackPush()) << "the 52nd";
    GR_3D_TransformStackClear();
    EXPECT_FALSE(GR_3D_TransformStackPop());
    float w[16];
    GR_Matrix_Get(GR_MATRIX_WORLD, w);
    EXPECT_EQ(std::memcmp(w, t, sizeof w), 0) << "an empty pop leaves the world matrix";
    // Push the translation, replace the world, pop it back.
    EXPECT_TRUE(GR_3D_TransformStackPush());
    float id[16];
    GR_Matrix_Identity(id);
    GR_3D_TransformSet(id);
    // Top restores the pushed translation without removing it: the Pop below still succeeds, and
    // only after it is the stack empty.
    EXPECT_TRUE(GR_3D_TransformStackTop());
    GR_Matrix_Get(GR_MATRIX_WORLD, w);
    EXPECT_EQ(w[12], 3);
    GR_3D_TransformSet(id);
    EXPECT_TRUE(GR_3D_TransformStackPop());
    GR_Matrix_Get(GR_MATRIX_WORLD, w);
    EXPECT_EQ(w[13], 4);
    EXPECT_TRUE(GR_3D_TransformStackEmpty());
}

TEST_F(ThreeD, WorldTransformsComposeNewAfterOld) {
    float m[16], x, y, z;
    GR_Matrix_BuildRotationZ(m, 90);
    GR_3D_TransformSet(m);
    x = 1, y = 0, z = 0;
    // A 90-degree turn about z moves (1, 0, 0) to (0, -1, 0) in this convention.
    GR_3D_TransformVertex(&x, &y, &z);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, -1, 1e-6);
    EXPECT_NEAR(z, 0, 1e-6);
    GR_Matrix_BuildTranslation(m, 10, 0, 0);
    GR_3D_TransformSet(m);
    GR_Matrix_BuildScaling(m, 2, 2, 2);
    // Add applies the new matrix after the current one: (1, 0, 0) is moved by 10 and then scaled
    // by 2, giving x = (1 + 10) × 2 = 22, not 1 × 2 + 10 = 12.
    GR_3D_TransformAdd(m);
    x = 1, y = 0, z = 0;
    GR_3D_TransformVertex(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 22);
    EXPECT_FLOAT_EQ(y, 0);
}

TEST_F(ThreeD, OrthoFlipsYAndPerspectiveDoesNot) {
    float c[3];
    GR_3D_SetProjectionOrtho(0, 0, 640, 480, 0);
    // Under ortho, the top-left screen point (0, 0) maps to clip (-1, 1), so screen y down becomes
    // clip y up, with depth 0 at 0.5.
    Clip(0, 0, 0, c);
    EXPECT_NEAR(c[0], -1, 1e-5);
    EXPECT_NEAR(c[1], 1, 1e-5);
    EXPECT_NEAR(c[2], 0.5, 1e-4);
    EXPECT_TRUE(GR_3D_GetProjectionFlag()) << "sprites drawn without culling";
    EXPECT_FALSE(g_D3D.perspectiveProjection);
    GR_3D_SetProjectionPerspective(0, 0, 640, 480, 0);
    // Under perspective, the same point maps to clip (-1, -1), so y is not flipped.
    Clip(0, 0, 0, c);
    EXPECT_NEAR(c[0], -1, 1e-5);
    EXPECT_NEAR(c[1], -1, 1e-5);
    EXPECT_FALSE(GR_3D_GetProjectionFlag());
    EXPECT_TRUE(g_D3D.perspectiveProjection);
}

TEST_F(ThreeD, DegenerateInputsReachTheDeviceAsFiniteMatrices) {
    GR_3D_SetProjectionPerspective(0, 0, 0, 480, 0);
    EXPECT_TRUE(AllFinite(GR_MATRIX_VIEW)) << "perspective of width 0: view";
    EXPECT_TRUE(AllFinite(GR_MATRIX_PROJECTION)) << "perspective of width 0: projection";
    const float eye[3] = {5, 5, 5}, up[3] = {0, 1, 0};
    GR_3D_SetProjection(eye, eye, up);
    EXPECT_TRUE(AllFinite(GR_MATRIX_VIEW)) << "zero look-at direction";
    const float target[3] = {5, 10, 5};
    GR_3D_SetProjectionExt(eye, target, up, 60, 1.5f, 1, 100);
    EXPECT_TRUE(AllFinite(GR_MATRIX_VIEW)) << "up along the direction";
    EXPECT_TRUE(AllFinite(GR_MATRIX_PROJECTION));
    float axis[3] = {0, 0, 0}, m[16];
    GR_Matrix_BuildRotationAxis(m, axis, 45);
    GR_3D_TransformSet(m);
    EXPECT_TRUE(AllFinite(GR_MATRIX_WORLD)) << "zero rotation axis";
    // The device's own copies are checked too, since the matrices are set through the engine but
    // must arrive finite at the device.
    for (gpu::Transform which : {gpu::Transform::View, gpu::Transform::Projection, gpu::Transform::World})
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(d->transform(which)[i])) << "what the device holds, element " << i;
}

}  // namespace

}  // namespace ZK_UNITY_ID
