// Cameras: ids and finding, the follow step, applying to the renderer, derived matrices, the saved
// state, and the room branches (data load, copy, clear).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Buffer/IBuffer.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Files/Room/RoomTestSupport.h"
#include "Graphics_API/Graphics_Load.h"
#include "Object/Instance.h"
#include "Room/Room_Camera.h"
#include "Services/RunSettings.h"

namespace ZK_UNITY_ID {

using namespace roomtest;

namespace {

// Turns on layer mode and starts each test with no cameras. TearDown removes each target from the
// id table, then deletes the targets, the run room and the cameras.
class CameraTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        g_General.layerMode = true;
        Camera_FreeAll();
    }
    void TearDown() override {
        for (CInstance* p : made_) {
            // Removes the id only while the table still maps it to this instance, so another
            // registration under the same id is left in place.
            if (g_InstanceIdTable && g_InstanceIdTable->Find(p->id) == p) g_InstanceIdTable->Delete(p->id);
            delete p;
        }
        delete g_RunRoom;
        g_RunRoom = nullptr;
        Camera_Release();
        g_General.layerMode = false;
        RoomTest::TearDown();
    }
    // Replaces the run room with an empty one of the given size; the follow step clamps the view
    // against this size.
    void UseRoom(int width, int height) {
        delete g_RunRoom;
        g_RunRoom = new CRoom();
        g_RunRoom->width = width;
        g_RunRoom->height = height;
    }
    // Registers the instance in the id table so the camera's target id resolves to it. made_ lets
    // TearDown delete it.
    CInstance* Target(float x, float y, int id = 100001, int object = -1) {
        auto* p = new CInstance(x, y, id, object, object >= 0);
        p->bboxDirty = false;
        g_InstanceIdTable->Insert(id, p);
        made_.push_back(p);
        return p;
    }
    std::vector<CInstance*> made_;
};

// Only horizontal following is set up: the vertical border is 0 and speedY is -1, the value the
// cases below treat as no speed limit.
CCamera* Follower(float viewX, float width, float border, float speed, int target) {
    CCamera* c = Camera_Create();
    c->viewX = viewX;
    c->viewY = 0;
    c->viewWidth = width;
    c->viewHeight = 240;
    c->borderX = border;
    c->borderY = 0;
    c->speedX = speed;
    c->speedY = -1;
    c->target = target;
    return c;
}

TEST_F(CameraTest, FollowKeepsTheBorderThenTheRoomThenTheSpeedLimit) {
    struct Case {
        float roomWidth, viewX, width, border, speed, targetX, expected;
    } cases[] = {
        {5000, 0, 640, 400, -1, 1000.7f, 680},   // centred: twice the border covers the width
        {2000, 0, 320, 32, -1, 100, 0},          // inside the borders: stays
        {2000, 0, 320, 32, -1, 300, 12},         // 300 + 32 - 320
        {2000, 0, 320, 32, 4, 338, 4},           // wants 50, moves 4
        {2000, 0, 320, 32, 0, 338, 0},           // speed 0 never moves
        {2000, 0, 320, 32, -1, 338, 50},         // no limit
        {300, 0, 320, 32, -1, 200, -20},         // narrower room: right clamp last
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        UseRoom(static_cast<int>(k.roomWidth), 2000);
        CInstance* p = Target(k.targetX, 100);
        CCamera* c = Follower(k.viewX, k.width, k.border, k.speed, p->id);
        Camera_Update(c);
        EXPECT_FLOAT_EQ(c->viewX, k.expected);
        EXPECT_FALSE(c->dirty);
        // The view matrix was rebuilt around the new centre.
        EXPECT_FLOAT_EQ(c->invViewMat[12], k.expected + k.width / 2);
        Camera_Destroy(c->id);
        // Each case's Target reuses id 100001, so the old entry must go first.
        g_InstanceIdTable->Delete(p->id);
    }
}

// Loading one object gives the target an object index 0. While the target is deactivated, viewX
// stays 0, but the pending rebuild still runs and centres the matrix at 0 + 160. Once the target
// is active again, the view follows to 900 + 32 − 320 = 612.
TEST_F(CameraTest, ADeactivatedTargetLeavesTheViewButAPendingRebuildHappens) {
    LoadGame({Object("obj", {})}, {}, {});
    UseRoom(2000, 2000);
    CInstance* p = Target(900, 100, 100002, 0);
    p->deactivated = true;
    CCamera* c = Follower(0, 320, 32, -1, 0);
    c->dirty = true;
    Camera_Update(c);
    EXPECT_EQ(c->viewX, 0);
    EXPECT_FALSE(c->dirty);
    EXPECT_FLOAT_EQ(c->invViewMat[12], 160);
    p->deactivated = false;
    Camera_Update(c);
    EXPECT_FLOAT_EQ(c->viewX, 900 + 32 - 320);
}

// The recording backend captures the view transform the renderer received. The renderer's angle is
// 360 − 30 = 330 for a camera angle of 30. The stored projection equals the camera's, except that
// every element with i % 4 == 1 is negated.
TEST_F(CameraTest, ApplyGivesTheRendererTheRectangleAndTheFlippedProjection) {
    rig::EngineRig rig(GR_Backend::Recording);
    ASSERT_TRUE(rig.Open(320, 240));
    // Compare the matrices as the camera made them, without the half-pixel shift.
    GR_Matrix_SetHalfPixel(false);
    for (float angle : {30.0f, 0.0f}) {
        CCamera* c = Camera_Create();
        c->viewX = 100;
        c->viewY = 50;
        c->viewWidth = 320;
        c->viewHeight = 240;
        c->angle = angle;
        c->dirty = true;
        Camera_Apply(c);
        EXPECT_NEAR(g_D3D.viewX, 100, 1e-3);
        EXPECT_NEAR(g_D3D.viewY, 50, 1e-3);
        EXPECT_NEAR(g_D3D.viewW, 320, 1e-3);
        EXPECT_NEAR(g_D3D.viewH, 240, 1e-3);
        // The angle is measured the other way round.
        EXPECT_NEAR(g_D3D.viewAngle, angle == 0 ? 0 : 330, 1e-2);
        const float* view = rig.Recording()->transform(gpu::Transform::View);
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(view[i], c->viewMat[i]) << i;
        float stored[16];
        GR_Matrix_Get(GR_MATRIX_PROJECTION, stored);
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(stored[i], i % 4 == 1 ? -c->projMat[i] : c->projMat[i]) << i;
        Camera_Destroy(c->id);
    }
}

// The view-projection equals view × projection, and multiplying it by its inverse gives the
// identity (diagonal indices 0, 5, 10, 15). A rotation about x clears is2D. An all-zero projection
// gives an all-zero inverse, and a NaN entry still leaves is2D false.
TEST_F(CameraTest, MatricesDeriveTheirProductsInversesAndIs2D) {
    CCamera* c = Camera_Create();
    EXPECT_TRUE(c->is2D);
    Camera_BuildView2D(c, 160, 120);
    // Perspective when the projection copies z into w.
    EXPECT_FALSE(Camera_IsPerspective(c));
    float product[16];
    GR_Matrix_Multiply(product, c->viewMat, c->projMat);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(c->viewProjMat[i], product[i]);
    float back[16];
    GR_Matrix_Multiply(back, c->viewProjMat, c->invViewProjMat);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], i % 5 == 0 ? 1 : 0, 1e-4) << i;
    EXPECT_TRUE(c->is2D);

    // A rotation about the x axis.
    float rx[16];
    GR_Matrix_Identity(rx);
    rx[5] = rx[10] = std::cos(0.5f);
    rx[6] = std::sin(0.5f);
    rx[9] = -std::sin(0.5f);
    Camera_SetViewMat(c, rx);
    EXPECT_FALSE(c->is2D);
    Camera_SetActive(c->id);
    EXPECT_FALSE(Camera_Is2D(Camera_GetActive()));

    // A singular matrix is its own inverse; NaN is not zero.
    float zero[16] = {};
    Camera_SetProjMat(c, zero);
    for (float v : c->invProjMat) EXPECT_EQ(v, 0.0f);
    float nan[16];
    GR_Matrix_Identity(nan);
    nan[1] = std::nanf("");
    GR_Matrix_Identity(rx);
    Camera_SetViewMat(c, rx);
    Camera_SetProjMat(c, nan);
    EXPECT_FALSE(c->is2D);
}

// Ids count up from 0. Destroying camera 2 compacts the list, so id 3 now sits at index 2. The
// default camera fills slot 0 and room view 2 fills slot 3; slots with no camera stay null.
TEST_F(CameraTest, FindingUsesSlotsAndStopsAtAGreaterId) {
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(Camera_Create()->id);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4}));
    Camera_Destroy(2);
    EXPECT_EQ(Camera_Find(2), nullptr);
    EXPECT_EQ(Camera_FindIndex(3), 2);
    EXPECT_EQ(Camera_Find(4)->id, 4);
    EXPECT_EQ(Camera_FindIndex(-1), -1);
    // Destroying the active camera leaves none active.
    Camera_SetActive(3);
    ASSERT_NE(Camera_GetActive(), nullptr);
    Camera_Destroy(3);
    EXPECT_EQ(Camera_GetActive(), nullptr);
    EXPECT_EQ(Camera_GetActiveId(), -1);
    // Slots follow the default camera and the current room's views.
    UseRoom(640, 480);
    g_DefaultCameraId = 4;
    g_RunRoom->views[2].camera = 1;
    Camera_RefreshSlots();
    EXPECT_EQ(g_CameraManager.slots[0]->id, 4);
    EXPECT_EQ(g_CameraManager.slots[3]->id, 1);
    EXPECT_EQ(g_CameraManager.slots[1], nullptr);
    // Resets the view's camera id back to −1.
    g_RunRoom->views[2].camera = -1;
}

// Only the written part, usedSize bytes, is compared, not the whole allocation.
std::vector<uint8_t> Bytes(const IBuffer& b) { return std::vector<uint8_t>(b.data, b.data + b.usedSize); }

// The layout is a 4-byte count, then each camera's 4-byte id and its kCameraSavedBytes record.
// Reading replaces the two cameras made since, restores the dirty and is2D flags, and writes back
// byte for byte. The next id continues after the largest loaded id.
TEST_F(CameraTest, SavedStateRoundTripsAndKeepsIdsAscending) {
    for (int i = 0; i < 3; ++i) {
        CCamera* c = Camera_Create();
        c->viewX = 10.5f * i;
        c->target = 100000 + i;
        Camera_BuildView3D(c, 5, 6);
        c->dirty = i == 1;
        c->is2D = i != 2;
    }
    IBuffer saved;
    Camera_WriteAll(&saved);
    EXPECT_EQ(saved.usedSize, 4 + 3 * (4 + kCameraSavedBytes));

    Camera_FreeAll();
    Camera_Create();
    Camera_Create();   // nextId is now 2
    saved.position = 0;
    ASSERT_TRUE(Camera_ReadAll(&saved));
    ASSERT_EQ(Camera_Count(), 3);
    EXPECT_TRUE(Camera_Find(1)->dirty);
    EXPECT_FALSE(Camera_Find(2)->is2D);
    IBuffer again;
    Camera_WriteAll(&again);
    EXPECT_EQ(Bytes(saved), Bytes(again));
    // New cameras never take a loaded id.
    EXPECT_EQ(Camera_Create()->id, 3);
}

// The entry saved with id −1 gets a fresh id after the loaded ids 1–5, so it becomes 6 and goes
// last; the next new camera gets 7.
TEST_F(CameraTest, AStoredIdOfMinusOneTakesANewIdAndGoesLast) {
    for (int i = 0; i < 6; ++i) Camera_Create();
    Camera_Find(0)->id = -1;
    // Entry 0 is stored as -1, entries 1-5 keep their ids.
    IBuffer saved;
    Camera_WriteAll(&saved);
    Camera_FreeAll();
    Camera_Create();
    Camera_Create();
    saved.position = 0;
    ASSERT_TRUE(Camera_ReadAll(&saved));
    std::vector<int> ids;
    for (int i = 0; i < Camera_Count(); ++i) ids.push_back(g_CameraManager.cameras[i]->id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Camera_Create()->id, 7);
}

// Each damaged read fails: a truncated buffer, a count of 1000000, a count of −1, a repeated id 0
// and an id of −7. Writing again afterwards gives exactly the good bytes, so a failed read leaves
// the cameras unchanged.
TEST_F(CameraTest, DamagedSavedStateChangesNothing) {
    for (int i = 0; i < 3; ++i) Camera_Create();
    IBuffer good;
    Camera_WriteAll(&good);
    auto damaged = [&](auto edit) {
        std::vector<uint8_t> bytes = Bytes(good);
        edit(bytes);
        IBuffer b;
        b.WriteBytes(bytes.data(), 1, static_cast<int>(bytes.size()));
        b.position = 0;
        return Camera_ReadAll(&b);
    };
    auto put = [](std::vector<uint8_t>& v, size_t at, int32_t n) { std::memcpy(v.data() + at, &n, 4); };
    // The second camera's id comes after the 4-byte count, the first camera's 4-byte id and its
    // 452-byte record.
    const size_t secondId = 4 + 452 + 4;
    EXPECT_FALSE(damaged([](std::vector<uint8_t>& v) { v.resize(v.size() - 1); }));
    EXPECT_FALSE(damaged([&](std::vector<uint8_t>& v) { put(v, 0, 1000000); }));
    EXPECT_FALSE(damaged([&](std::vector<uint8_t>& v) { put(v, 0, -1); }));
    EXPECT_FALSE(damaged([&](std::vector<uint8_t>& v) { put(v, secondId, 0); }));   // repeats id 0
    EXPECT_FALSE(damaged([&](std::vector<uint8_t>& v) { put(v, secondId, -7); }));
    IBuffer after;
    Camera_WriteAll(&after);
    EXPECT_EQ(Bytes(good), Bytes(after));
}

// The default camera takes id 0, and the room's two views get new cameras 1 and 2, built from each
// view's values: x 10, width 320, border 32, speed −1, centre 10 + 160 = 170. Copying with true
// gives the copy a fresh camera, 3, with the same settings. Clearing the copy sets its views to −1
// and leaves the default camera and the room's two cameras, 3 in all.
TEST_F(CameraTest, RoomsGetCamerasAtLoadCopyAndLoseThemAtClear) {
    zkdata::RoomEntry room;
    room.name = "r";
    std::array<int32_t, 14> view{};
    view = {1, 10, 20, 320, 240, 0, 0, 640, 480, 32, 32, -1, -1, -1};
    room.views = {view, view};
    GR_Camera_CreateDefault();
    LoadGame({}, {room}, {0});
    EXPECT_EQ(g_DefaultCameraId, 0);
    CRoom* loaded = Room_Find(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->views[0].camera, 1);
    EXPECT_EQ(loaded->views[1].camera, 2);
    const CCamera* c = Camera_Find(1);
    EXPECT_EQ(c->viewX, 10);
    EXPECT_EQ(c->viewWidth, 320);
    EXPECT_EQ(c->borderX, 32);
    EXPECT_EQ(c->speedX, -1);
    EXPECT_FLOAT_EQ(c->invViewMat[12], 170);

    CRoom copy;
    Room_Copy(&copy, loaded, true, false);
    EXPECT_EQ(copy.views[0].camera, 3);
    EXPECT_EQ(Camera_Find(3)->viewX, 10);
    Room_Copy(&copy, loaded, false, false);   // the copy's earlier cameras go
    EXPECT_EQ(Camera_Find(3), nullptr);
    Room_Clear(&copy);
    EXPECT_EQ(copy.views[0].camera, -1);
    EXPECT_EQ(Camera_Count(), 3);
}

}  // namespace

}  // namespace ZK_UNITY_ID
