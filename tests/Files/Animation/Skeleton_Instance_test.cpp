// An instance's skeleton animation: frames at the game speed, posing by frame (a wrap counts one
// step forward, other steps back go back), flips from negative scales, the animation warning, bone
// maps, skins and attachments, and attachments made from sprites.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <unistd.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Animation/Animation_Skeleton.h"
#include "Animation/Skeleton_Instance.h"
#include "Code/Code_DataView.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Animation/Skeleton_Atlas.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Files/Object/EventTestSupport.h"
#include "Function/Function_Families.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Room/Room_Class.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Platform/MemoryManager.h"
#include "Graphics_API/GR_Frame.h"
#include "Services/Paths.h"
#include "IO/IO_Gesture.h"
#include "Object/Instance.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"
#include "datafile/SkeletonSpriteWriter.h"

namespace ZK_UNITY_ID {

namespace {

const char* const kAtlas = "zkatlas 1\npage p.png 8 8\nregion head 0 0 0 4 4 0\nregion hat 0 4 0 4 4 0\n";
const char* const kJson = R"({"format": "zkskeleton", "version": 1,
  "bones": [{"name": "root", "scaleX": 2}, {"name": "arm", "parent": "root", "length": 5, "x": 3, "rotation": 10}],
  "slots": [{"name": "body", "bone": "arm", "attachment": "head"}],
  "skins": [{"name": "default", "attachments": {"body": {"head": {}}}},
            {"name": "party", "attachments": {"body": {"hat": {}}}}],
  "animations": [{"name": "walk", "bones": {"arm": {"rotate": [{"time": 0}, {"time": 1.5, "angle": 90}]}}},
                 {"name": "jump", "bones": {"arm": {"translate": [{"time": 1, "x": 5}]}}}]})";

int Speed60() { return 60; }

std::vector<uint8_t> OnePixelPng() {
    // A 1 x 1 PNG made by hand: signature, IHDR, IDAT (zlib of filter 0 and four bytes), IEND.
    return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
            0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
            0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
            0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
            0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
}

class SkeletonInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(32, 32));
        Skeleton_SetGameSpeedSource(Speed60);
        zkdata::SkeletonSpriteEntry e;
        e.json = kJson;
        e.atlas = kAtlas;
        e.png = OnePixelPng();
        e.textureWidth = e.textureHeight = 8;
        zkdata::DataFileWriter w;
        const uint32_t at = w.OffsetOf(zkdata::SkeletonSpriteChunk(w, 2, {e})[0]);
        w.StringPoolChunk();
        bytes = w.Finish();
        DataView v;
        v.base = bytes.data();
        v.size = bytes.size();
        ASSERT_TRUE(sprite.LoadFromChunk(v, at, 2));
        ASSERT_NE(sprite.skeleton, nullptr);
        ASSERT_TRUE(sprite.skeleton->IsValid());
        inst = std::make_unique<SkeletonAnimationInstance>(*sprite.skeleton);
    }
    void TearDown() override { Skeleton_SetGameSpeedSource(nullptr); }
    float TrackTime() {
        // Frames back to seconds: the frame the track shows over the speed.
        return static_cast<float>(inst->GetFrame(0)) / 60.0f;
    }

    rig::EngineRig r{GR_Backend::Recording};
    std::vector<uint8_t> bytes;
    CSprite sprite;
    std::unique_ptr<SkeletonAnimationInstance> inst;
};

TEST_F(SkeletonInstanceTest, FramesCountAtTheGameSpeedAndPosingStepsByFrames) {
    EXPECT_EQ(inst->GetAnimationFrames("walk"), 90) << "1.5 s at 60";
    EXPECT_EQ(inst->GetTrackFrames(0), 90);
    EXPECT_STREQ(inst->GetAnimation(0), "walk");
    // The track's time in frames after each pose: every step is the frames between the poses.
    struct Step {
        int frame;
        float played;
        const char* what;
    };
    const Step steps[] = {
        {89, 89, "forward 89"},
        {90, 90, "90 after 89: one frame on"},
        {30, 120, "30 after 90 (frame 0 of the loop): forward 30"},
        {10, 100, "10 after 30: back 20"},
        {89, 179, "forward 79"},
        {0, 180, "0 after 89: one frame on, as 90 was"},
    };
    for (const Step& s : steps) {
        inst->Pose(s.frame, 10, 20, 1, 1, 0);
        EXPECT_NEAR(inst->GetTrackTime(0) * 60.0f, s.played, 1e-3) << s.what;
    }
    // The arm follows the rotate timeline: 225 frames is half way through the third pass, half way
    // from its setup rotation to 90 degrees more.
    inst->Pose(45, 10, 20, 1, 1, 0);
    EXPECT_NEAR(inst->GetTrackTime(0) * 60.0f, 225.0f, 1e-3);
    EXPECT_NEAR(inst->GetSkeleton().Bones()[1].rotation, 10.0f + 45.0f, 1e-2);
    EXPECT_EQ(inst->GetSkeleton().x, 10.0f);

    inst->SetFrame(0, 45);
    EXPECT_EQ(inst->GetFrame(0), 45);
    inst->SetFrame(0, 135);
    EXPECT_EQ(inst->GetFrame(0), 45) << "wrapped by the frames of the animation";
}

TEST_F(SkeletonInstanceTest, NegativeScalesFlipAndTheRootScaleStaysPositive) {
    inst->Pose(1, 0, 0, -1, 0.5f, 30);
    const Skeleton& s = inst->GetSkeleton();
    EXPECT_TRUE(s.flipX);
    EXPECT_FALSE(s.flipY);
    EXPECT_EQ(s.Bones()[0].scaleX, 2.0f) << "|-1 × setup 2|";
    EXPECT_EQ(s.Bones()[0].scaleY, 0.5f);
    EXPECT_EQ(s.Bones()[0].rotation, 30.0f);
    EXPECT_LT(s.Bones()[0].a, 0.0f) << "the world is mirrored in x";
}

TEST_F(SkeletonInstanceTest, UnknownAnimationsWarnAndChangeNothing) {
    const size_t before = r.Lines().size();
    EXPECT_EQ(inst->GetAnimationDuration("nope"), 0.0f);
    EXPECT_EQ(inst->GetAnimationFrames("nope"), 0);
    const std::vector<std::string> lines = r.Lines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], "WARNING: Could not find animation \"nope\"");
    inst->SetAnimation("nope");
    EXPECT_STREQ(inst->GetAnimation(0), "walk");
    inst->SetAnimationOnTrack("jump", 2);
    EXPECT_STREQ(inst->GetAnimation(2), "jump");
    EXPECT_STREQ(inst->GetAnimation(1), "");
    EXPECT_STREQ(inst->GetAnimation(-1), "");
    inst->SetAnimationOnTrack(nullptr, 3);
    EXPECT_STREQ(inst->GetAnimation(3), "") << "a null name means the first animation only on track 0";
    inst->ClearTrack(2);
    EXPECT_STREQ(inst->GetAnimation(2), "");
    EXPECT_EQ(inst->GetAnimationDuration("jump"), 1.0f);
}

TEST_F(SkeletonInstanceTest, BoneMapsSkinsAndAttachments) {
    const int map = DS_CreateMap();
    ASSERT_TRUE(inst->GetBoneData("root", map));
    CDS_Map* m = DS_FindMap(map);
    const auto has = [&](const char* key) {
        RValue k = RValue_MakeReal(0);
        RValue_SetString(&k, key);
        const bool found = m->Exists(&k);
        RValue_Free(&k);
        return found;
    };
    for (const char* key : {"length", "x", "y", "angle", "xscale", "yscale"}) EXPECT_TRUE(has(key)) << key;
    EXPECT_FALSE(has("parent")) << "the root has none";
    ASSERT_TRUE(inst->GetBoneData("arm", map));
    EXPECT_TRUE(has("parent"));
    EXPECT_FALSE(inst->GetBoneData("leg", map));
    EXPECT_FALSE(inst->GetBoneData("arm", map + 100));

    // A state change moves the bone for the next world transform.
    m->Clear();
    m->AddEntry("angle", 45, nullptr);
    ASSERT_TRUE(inst->SetBoneState("arm", map));
    EXPECT_EQ(inst->GetSkeleton().Bones()[1].rotation, 45.0f);
    EXPECT_EQ(inst->GetSkeleton().Bones()[1].x, 3.0f) << "keys not in the map stay";
    ASSERT_TRUE(inst->GetBoneState("arm", map));
    for (const char* key : {"worldX", "worldAngleX", "worldScaleY", "appliedAngle", "worldSignX", "parent"})
        EXPECT_TRUE(has(key)) << key;

    EXPECT_STREQ(inst->GetAttachment("body"), "head");
    inst->SetAttachment("body", "hat");
    EXPECT_STREQ(inst->GetAttachment("body"), "hat") << "found in another skin";
    EXPECT_TRUE(inst->FindAttachment("body", "hat"));
    EXPECT_FALSE(inst->FindAttachment("body", "cape"));
    inst->SetAttachment("body", "cape");
    EXPECT_STREQ(inst->GetAttachment("body"), "hat") << "nothing found leaves the slot";
    inst->SetAttachment("body", nullptr);
    EXPECT_STREQ(inst->GetAttachment("body"), "");
    EXPECT_STREQ(inst->GetSkin(), "default");
    inst->SetSkin("party");
    EXPECT_STREQ(inst->GetSkin(), "party");
    EXPECT_STREQ(inst->GetAttachment("body"), "head") << "slots back to the setup pose";
    inst->SetSkin(nullptr);
    EXPECT_STREQ(inst->GetSkin(), "default");
}

TEST_F(SkeletonInstanceTest, AttachmentsMadeFromSpriteFrames) {
    Sprite_Init();
    auto* empty = new CSprite;
    empty->name = "spr_empty";
    const int none = Sprite_AddRecord(empty);
    const size_t before = r.Lines().size();
    inst->CreateAttachment("patch", none, 0, 0, 0, 1, 1, 0);
    ASSERT_EQ(r.Lines().size(), before + 1);
    EXPECT_EQ(r.Lines()[before], "ERROR: Sprite 'spr_empty' is not valid for use as an attachment");
    EXPECT_FALSE(inst->FindAttachment("body", "patch"));

    std::vector<uint32_t> px(16 * 16, 0xFFFFFFFFu);
    static TexturePageEntry entry{4, 2, 6, 8, 1, 2, 6, 8, 8, 10, 0};
    entry.texture_page = static_cast<int16_t>(GR_Texture_CreatePageFromPixels(16, 16, px.data(), px.size() * 4));
    auto* frame = new CSprite;
    frame->name = "spr_patch";
    frame->frameCount = 1;
    frame->entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*)));
    frame->entries[0] = &entry;
    const int index = Sprite_AddRecord(frame);
    inst->CreateAttachment("patch", index, 0, 5, 7, 2, 1, 30);
    EXPECT_TRUE(inst->FindAttachment("body", "patch"));
    inst->SetAttachment("body", "patch");
    const SkeletonAttachment* a = inst->GetSkeleton().Slots()[0].attachment;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "patch");
    EXPECT_EQ(a->x, 4.0f) << "x offset less the entry's";
    EXPECT_EQ(a->y, 5.0f);
    EXPECT_EQ(a->width, 6.0f);
    ASSERT_NE(a->atlas, nullptr);
    const SkeletonAtlasRegion& region = a->atlas->Regions()[static_cast<size_t>(a->region)];
    EXPECT_FLOAT_EQ(region.u, 0.25f);
    EXPECT_FLOAT_EQ(region.v2, 10.0f / 16.0f);

    // draw_skeleton_instance draws a copy that follows this skeleton's slots: the made attachment on
    // its page, and nothing once the slot is emptied.
    rig::DrawnVertices(r.Recording());
    sprite.skeleton->DrawInstance(inst.get(), nullptr, nullptr, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    std::vector<BatchVertex> v = rig::DrawnVertices(r.Recording());
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].u, 0.25f) << "corner 2 (top-left) of the made region";
    EXPECT_FLOAT_EQ(v[0].v, 2.0f / 16.0f);
    EXPECT_FLOAT_EQ(v[1].u, 10.0f / 16.0f);
    inst->SetAttachment("body", nullptr);
    sprite.skeleton->DrawInstance(inst.get(), nullptr, nullptr, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(rig::DrawnVertices(r.Recording()).empty());
    Sprite_Free();
}

// Drawing on the recording batch: colours, a region's six vertices in corner order with their
// texture coordinates, a mesh's vertex per index, and a skeleton without animations at a time.
const char* const kDrawJson = R"({"format": "zkskeleton", "version": 1,
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 2, "rotation": 90}],
  "slots": [{"name": "body", "bone": "arm", "color": [1, 0.5, 0.25, 0.8], "attachment": "head"},
            {"name": "cloth", "bone": "root", "attachment": "sheet"},
            {"name": "hit", "bone": "root", "attachment": "box"}],
  "skins": [{"name": "default", "attachments": {
    "body": {"head": {"x": 1, "width": 4, "height": 2}},
    "cloth": {"sheet": {"type": "mesh", "path": "hat", "vertices": [0, 0, 4, 0, 4, 4, 0, 4],
                        "uvs": [0, 0, 1, 0, 1, 1, 0, 1], "triangles": [0, 1, 2, 0, 2, 3]}},
    "hit": {"box": {"type": "boundingbox", "vertices": [0, 0, 4, 0, 4, 4]}}}}]})";

class SkeletonDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r2.Open(32, 32));
        Skeleton_SetGameSpeedSource(Speed60);
        zkdata::SkeletonSpriteEntry e;
        e.json = kDrawJson;
        e.atlas = kAtlas;
        e.png = OnePixelPng();
        e.textureWidth = e.textureHeight = 8;
        zkdata::DataFileWriter w;
        const uint32_t at = w.OffsetOf(zkdata::SkeletonSpriteChunk(w, 2, {e})[0]);
        w.StringPoolChunk();
        bytes = w.Finish();
        DataView v;
        v.base = bytes.data();
        v.size = bytes.size();
        ASSERT_TRUE(sprite.LoadFromChunk(v, at, 2));
        ASSERT_NE(sprite.skeleton, nullptr);
        ASSERT_TRUE(sprite.skeleton->IsValid());
        rig::DrawnVertices(r2.Recording());
    }
    void TearDown() override {
        Skeleton_SetGameSpeedSource(nullptr);
        Skeleton_SetYDown(false);
    }
    rig::EngineRig r2{GR_Backend::Recording};
    std::vector<uint8_t> bytes;
    CSprite sprite;
};

TEST_F(SkeletonDraw, ColoursRegionCornersAndMeshVertices) {
    sprite.skeleton->DrawAtTime(nullptr, nullptr, 1.0f, 10, 10, 1, 1, 0, 0x0000FF, 0.5f);
    const std::vector<BatchVertex> v = rig::DrawnVertices(r2.Recording());
    ASSERT_EQ(v.size(), 6u + 6u) << "a region and a two-triangle mesh; the bounding box is not drawn";
    // Slot (1, 0.5, 0.25, 0.8) × colour red at alpha 0.5: red 255, alpha trunc(0.8 × 0.5 × 255) = 102.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(v[i].colour, 0x66FF0000u) << i;
    for (size_t i = 6; i < 12; ++i) EXPECT_EQ(v[i].colour, 0x7FFF0000u) << i;
    // The region on the arm (turned a quarter, y down): corners 2, 3, 4, 4, 1, 2.
    Skeleton_SetYDown(true);
    SkeletonAnimationInstance posed(*sprite.skeleton);
    posed.Pose(0, 10, 10, 1, 1, 0);
    posed.GetSkeleton().UpdateWorldTransform();
    float c[8];
    const Skeleton& sk = posed.GetSkeleton();
    Skeleton_RegionWorldCorners(*sk.Slots()[0].attachment, sk.Bones()[1], c);
    const int order[6] = {1, 2, 3, 3, 0, 1};
    // head is region 0: u 0..0.5, v 0..0.5; corner 1 bottom-left takes (u, v2).
    const float uv[8] = {0, 0.5f, 0, 0, 0.5f, 0, 0.5f, 0.5f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(v[static_cast<size_t>(i)].x, c[2 * order[i]], 1e-4) << i;
        EXPECT_NEAR(v[static_cast<size_t>(i)].y, c[2 * order[i] + 1], 1e-4) << i;
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)].u, uv[2 * order[i]]) << i;
        EXPECT_FLOAT_EQ(v[static_cast<size_t>(i)].v, uv[2 * order[i] + 1]) << i;
    }
    // The mesh: indices 0, 1, 2, 0, 2, 3 of a 4 × 4 square at the root, y turned down.
    EXPECT_FLOAT_EQ(v[6].x, 10.0f);
    EXPECT_FLOAT_EQ(v[7].x, 14.0f);
    EXPECT_FLOAT_EQ(v[8].y, 6.0f);
    EXPECT_FLOAT_EQ(v[9].x, v[6].x);
    EXPECT_FLOAT_EQ(v[8].u, 1.0f) << "hat spans u 0.5..1";
    EXPECT_FLOAT_EQ(v[7].u, 1.0f);
    EXPECT_FLOAT_EQ(v[6].u, 0.5f);

    // The collision view: the box and the polygon's outline as lines.
    sprite.skeleton->DrawCollision(nullptr, 0, 10, 10, 1, 1, 0, 0);
    EXPECT_FALSE(rig::DrawnVertices(r2.Recording()).empty());
}

TEST_F(SkeletonDraw, ASkeletonWithoutAnimationsDrawsItsSetupPoseAtATime) {
    // kDrawJson has no animations: no duration to divide by.
    sprite.skeleton->DrawAtTime(nullptr, nullptr, 1.0f, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<BatchVertex> v = rig::DrawnVertices(r2.Recording());
    ASSERT_EQ(v.size(), 12u);
    for (const BatchVertex& x : v) EXPECT_TRUE(std::isfinite(x.x) && std::isfinite(x.y));
}

// Collision of two polygons: a 10 × 10 square and a right triangle beside it, at (100, 100) with y
// down: the square covers x 100..110, y 90..100; the triangle (120, 100), (130, 100), (120, 90).
const char* const kHitJson = R"({"format": "zkskeleton", "version": 1, "bones": [{"name": "root"}],
  "slots": [{"name": "a", "bone": "root", "attachment": "square"}, {"name": "b", "bone": "root", "attachment": "tri"}],
  "skins": [{"name": "default", "attachments": {
    "a": {"square": {"type": "boundingbox", "vertices": [0, 0, 10, 0, 10, 10, 0, 10]}},
    "b": {"tri": {"type": "boundingbox", "vertices": [20, 0, 30, 0, 20, 10]}}}}]})";

class SkeletonCollision : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(r.Open(32, 32));
        Skeleton_SetYDown(true);
        zkdata::SkeletonSpriteEntry e;
        e.json = kHitJson;
        e.atlas = kAtlas;
        e.png = OnePixelPng();
        e.textureWidth = e.textureHeight = 8;
        zkdata::DataFileWriter w;
        const uint32_t at = w.OffsetOf(zkdata::SkeletonSpriteChunk(w, 2, {e})[0]);
        w.StringPoolChunk();
        bytes = w.Finish();
        DataView v;
        v.base = bytes.data();
        v.size = bytes.size();
        entryAt = at;
        ASSERT_TRUE(sprite.LoadFromChunk(v, at, 2));
        inst = std::make_unique<SkeletonAnimationInstance>(*sprite.skeleton);
    }
    void TearDown() override { Skeleton_SetYDown(false); }
    rig::EngineRig r{GR_Backend::Recording};
    std::vector<uint8_t> bytes;
    CSprite sprite;
    std::unique_ptr<SkeletonAnimationInstance> inst;
    const SkeletonAnimationInstance::Placement at{0, 100, 100, 1, 1, 0};
    uint32_t entryAt = 0;
};

TEST_F(SkeletonCollision, PointsLinesRectanglesAndEllipses) {
    struct Point {
        float x, y;
        bool hit;
    };
    for (const Point& p : {Point{105, 95, true}, Point{115, 95, false}, Point{121, 98, true}, Point{128, 92, false}})
        EXPECT_EQ(inst->CollidePoint(at, p.x, p.y), p.hit) << p.x << "," << p.y;
    struct Box {
        float x1, y1, x2, y2;
        bool hit;
        const char* what;
    };
    for (const Box& b : {Box{95, 95, 105, 95, true, "across the square's edge"},
                         Box{102, 92, 108, 98, false, "inside the square"},
                         Box{90, 80, 140, 80, false, "above both"}})
        EXPECT_EQ(inst->CollideLine(at, b.x1, b.y1, b.x2, b.y2), b.hit) << b.what;
    for (const Box& b : {Box{80, 58, 160, 120, false, "encloses both, its diagonal passing them"},
                         Box{105, 95, 125, 115, true, "the diagonal leaves the square"},
                         Box{102, 92, 108, 98, false, "inside the square"}})
        EXPECT_EQ(inst->CollideRect(at, b.x1, b.y1, b.x2, b.y2), b.hit) << b.what;
    struct Ellipse {
        int l, t, r, b;
        bool hit;
        const char* what;
    };
    for (const Ellipse& e : {Ellipse{98, 92, 102, 98, true, "over the square's edge"},
                             Ellipse{105, 80, 105, 110, true, "zero width through the square"},
                             Ellipse{115, 80, 115, 110, false, "zero width between them"},
                             Ellipse{80, 95, 130, 95, true, "zero height through both"},
                             Ellipse{140, 90, 150, 100, false, "beside both"}})
        EXPECT_EQ(inst->CollideEllipse(at, e.l, e.t, e.r, e.b), e.hit) << e.what;
    int box[4];
    ASSERT_TRUE(inst->GetBoundingBox(0, 100, 100, 1, 1, 0, box));
    EXPECT_EQ((std::vector<int>{box[0], box[1], box[2], box[3]}), (std::vector<int>{100, 90, 130, 100}));
}

// The six collision tests and the box of a skeleton placed turned by 30 degrees and mirrored in x,
// against tables tools/skeleton/make_skeleton.py computed from its own posing of the two polygons
// (the second on a turned child bone). Cases whose answer would hang on rounding are left out there.
class SkeletonHitTables : public ::testing::Test {
protected:
    static std::string Read(const char* name) {
        std::ifstream in(std::string(ZK_SKELETON_DATA) + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void SetUp() override {
        ASSERT_TRUE(r.Open(32, 32));
        Skeleton_SetYDown(true);
        zkdata::SkeletonSpriteEntry e;
        e.json = Read("hit.json");
        e.atlas = kAtlas;
        e.png = OnePixelPng();
        e.textureWidth = e.textureHeight = 8;
        zkdata::DataFileWriter w;
        const uint32_t entry = w.OffsetOf(zkdata::SkeletonSpriteChunk(w, 2, {e})[0]);
        w.StringPoolChunk();
        bytes = w.Finish();
        ASSERT_TRUE(sprite.LoadFromChunk(DataView{bytes.data(), bytes.size()}, entry, 2));
        inst = std::make_unique<SkeletonAnimationInstance>(*sprite.skeleton);
        golden = json_tokener_parse(Read("hit_golden.json").c_str());
        ASSERT_NE(golden, nullptr);
        json_object* place = Get(golden, "place");
        at = {0, F(Get(place, "x")), F(Get(place, "y")), F(Get(place, "xscale")), F(Get(place, "yscale")),
              F(Get(place, "angle"))};
    }
    void TearDown() override {
        json_object_put(golden);
        Skeleton_SetYDown(false);
    }
    static json_object* Get(json_object* o, const char* key) {
        json_object* v = nullptr;
        EXPECT_TRUE(json_object_object_get_ex(o, key, &v)) << key;
        return v;
    }
    static float F(json_object* v) { return static_cast<float>(json_object_get_double(v)); }
    // Every row of a table: its numbers, then the expected answer.
    template <typename Check>
    void Table(const char* name, Check check) {
        json_object* rows = Get(golden, name);
        ASSERT_GT(json_object_array_length(rows), 0u) << name;
        for (size_t i = 0; i < json_object_array_length(rows); ++i) {
            json_object* row = json_object_array_get_idx(rows, i);
            const size_t n = json_object_array_length(row);
            std::vector<float> v;
            for (size_t k = 0; k + 1 < n; ++k) v.push_back(F(json_object_array_get_idx(row, k)));
            const bool expected = json_object_get_boolean(json_object_array_get_idx(row, n - 1));
            std::string shown = name;
            for (float x : v) shown += " " + std::to_string(x);
            EXPECT_EQ(check(v), expected) << shown;
        }
    }

    rig::EngineRig r{GR_Backend::Recording};
    std::vector<uint8_t> bytes;
    CSprite sprite;
    std::unique_ptr<SkeletonAnimationInstance> inst;
    json_object* golden = nullptr;
    SkeletonAnimationInstance::Placement at{};
};

TEST_F(SkeletonHitTables, TurnedAndMirroredPlacementsAnswerAsTheGeneratorsPolygons) {
    int box[4];
    ASSERT_TRUE(inst->GetBoundingBox(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle, box));
    json_object* expectedBox = Get(golden, "bounding_box");
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(box[k], json_object_get_int(json_object_array_get_idx(expectedBox, k))) << "box side " << k;
    json_object* polygons = Get(golden, "polygons");
    ASSERT_EQ(inst->Bounds().Polygons().size(), json_object_array_length(polygons));
    for (size_t p = 0; p < inst->Bounds().Polygons().size(); ++p) {
        const std::vector<float>& got = inst->Bounds().Polygons()[p].points;
        json_object* want = json_object_array_get_idx(polygons, p);
        ASSERT_EQ(got.size(), json_object_array_length(want));
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], F(json_object_array_get_idx(want, k)), 1e-3) << p << ":" << k;
    }

    Table("points", [&](const std::vector<float>& v) { return inst->CollidePoint(at, v[0], v[1]); });
    Table("lines", [&](const std::vector<float>& v) { return inst->CollideLine(at, v[0], v[1], v[2], v[3]); });
    Table("rects", [&](const std::vector<float>& v) { return inst->CollideRect(at, v[0], v[1], v[2], v[3]); });
    Table("ellipses", [&](const std::vector<float>& v) {
        return inst->CollideEllipse(at, static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                                    static_cast<int>(v[3]));
    });
    CSprite solid;
    solid.width = solid.height = 10;
    solid.frameCount = 1;
    solid.precise = false;
    Table("sprites", [&](const std::vector<float>& v) {
        const int sx = static_cast<int>(v[0]), sy = static_cast<int>(v[1]);
        return inst->CollideSprite(at, solid, sx, sy, sx + 9, sy + 9, 0, v[0], v[1], 1, 1, 0);
    });
    SkeletonAnimationInstance other(*sprite.skeleton);
    Table("skeletons", [&](const std::vector<float>& v) { return inst->CollideSkeleton(at, other, {0, v[0], v[1], 1, 1, 0}); });
}

TEST_F(SkeletonCollision, AgainstSpritesAndOtherSkeletons) {
    CSprite solid;
    solid.width = solid.height = 10;
    solid.frameCount = 1;
    solid.precise = false;
    EXPECT_TRUE(inst->CollideSprite(at, solid, 100, 90, 109, 99, 0, 100, 90, 1, 1, 0));
    EXPECT_FALSE(inst->CollideSprite(at, solid, 140, 140, 149, 149, 0, 140, 140, 1, 1, 0));
    CSprite none;
    EXPECT_FALSE(inst->CollideSprite(at, none, 100, 90, 109, 99, 0, 100, 90, 1, 1, 0)) << "no frames";

    SkeletonAnimationInstance other(*sprite.skeleton);
    EXPECT_TRUE(inst->CollideSkeleton(at, other, {0, 105, 105, 1, 1, 0}));
    EXPECT_FALSE(inst->CollideSkeleton(at, other, {0, 300, 300, 1, 1, 0}));
}

// Instances make their skeleton animation on first use, free it when the sprite changes and when
// they go (LSan watches), and collide through their polygons.
TEST_F(SkeletonCollision, InstancesOwnTheirSkeletonAndCollideThroughIt) {
    Sprite_Init();
    auto* skeletal = new CSprite;
    DataView v;
    v.base = bytes.data();
    v.size = bytes.size();
    zkdata::SkeletonSpriteEntry e;
    e.json = kHitJson;
    e.atlas = kAtlas;
    e.png = OnePixelPng();
    e.textureWidth = e.textureHeight = 8;
    zkdata::DataFileWriter w;
    const uint32_t at2 = w.OffsetOf(zkdata::SkeletonSpriteChunk(w, 2, {e})[0]);
    w.StringPoolChunk();
    static std::vector<uint8_t> kept;
    kept = w.Finish();
    v.base = kept.data();
    v.size = kept.size();
    ASSERT_TRUE(skeletal->LoadFromChunk(v, at2, 2));
    skeletal->precise = true;
    const int index = Sprite_AddRecord(skeletal);
    auto* plain = new CSprite;
    plain->name = "spr_plain";
    const int other = Sprite_AddRecord(plain);
    {
        CInstance i(100, 100, 100001, -1, false);
        i.SetMaskIndex(-1);
        i.SetSpriteIndex(index);
        ASSERT_NE(i.skeleton, nullptr) << "made on first use";
        EXPECT_TRUE(i.CollisionPoint(105, 95, true));
        EXPECT_TRUE(i.CollisionPoint(121, 98, true));
        EXPECT_FALSE(i.CollisionPoint(115, 95, true)) << "between the polygons, inside the box";
        EXPECT_EQ((std::vector<int>{i.bbox_left, i.bbox_top, i.bbox_right, i.bbox_bottom}),
                  (std::vector<int>{100, 90, 130, 100}));
        EXPECT_TRUE(i.CollisionRectangle(105, 95, 125, 115, true));
        EXPECT_FALSE(i.CollisionRectangle(112, 92, 118, 99, true));
        i.SetSpriteIndex(other);
        EXPECT_EQ(i.skeleton, nullptr) << "freed with the sprite change";
        i.SetSpriteIndex(index);
        ASSERT_NE(i.skeleton, nullptr);
    }  // and freed when the instance goes
    Sprite_Free();
}

// A skeleton sprite deleted, overwritten by a plain one or reloaded, while instances hold animations
// over its data: each instance drops its animation at once, so nothing later reaches the freed bones
// (ASan watches the collision test and the destruction that follow).
TEST_F(SkeletonCollision, InstancesLetGoOfTheAnimationWhenTheSpriteGoes) {
    static std::vector<uint8_t> kept;
    kept = bytes;
    DataView v;
    v.base = kept.data();
    v.size = kept.size();
    struct Case {
        const char* what;
        bool (*remove)(int index, int plain);
    };
    for (const Case& c : {Case{"deleted", [](int index, int) { return Sprite_Delete(index); }},
                          Case{"overwritten", [](int index, int plain) { return Sprite_Assign(index, plain); }},
                          Case{"reloaded from files that are not there",
                               [](int index, int) { return !Sprite_Find(index)->skeleton->LoadFromPath("gone.json"); }}}) {
        Sprite_Init();
        auto* skeletal = new CSprite;
        ASSERT_TRUE(skeletal->LoadFromChunk(v, entryAt, 2)) << c.what;
        const int index = Sprite_AddRecord(skeletal);
        auto* plain = new CSprite;
        plain->width = plain->height = 4;
        plain->frameCount = 1;
        const int other = Sprite_AddRecord(plain);
        {
            CInstance a(100, 100, 100011, -1, false), b(100, 100, 100012, -1, false);
            for (CInstance* i : {&a, &b}) {
                i->SetMaskIndex(-1);
                i->SetSpriteIndex(index);
                ASSERT_NE(i->skeleton, nullptr) << c.what;
                ASSERT_TRUE(i->CollisionPoint(105, 95, true)) << c.what;
            }
            ASSERT_TRUE(c.remove(index, other)) << c.what;
            for (CInstance* i : {&a, &b}) {
                EXPECT_EQ(i->skeleton, nullptr) << c.what;
                EXPECT_EQ(i->GetSkeleton(), nullptr) << c.what << ": no skeleton to make a new one from";
                EXPECT_FALSE(i->CollisionPoint(121, 98, true)) << c.what;
            }
        }
        Sprite_Free();
    }
}

// Events while an instance is drawn: the animation update event runs before the world transforms
// (a bone moved there moves that frame's vertices), and a user event key runs the animation event
// with event_data naming a map of the key, gone afterwards.
struct Seen {
    std::vector<int> numbers;
    std::vector<std::string> map;  // name, track, integer, float, string as texts
    int mapIndex = -1;
    int boneMap = -1;
    SkeletonAnimationInstance* skeleton = nullptr;
};
Seen g_seen;

std::string Entry(CDS_Map* m, const char* key) {
    RValue k = RValue_MakeReal(0);
    RValue_SetString(&k, key);
    const RValue* v = m->Find(&k);
    RValue_Free(&k);
    if (v == nullptr) return "<none>";
    const char* t = RValue_GetCString(v);
    return t ? std::string(t) : std::to_string(v->val);
}

void RecordEvent(CInstance*, int number) {
    g_seen.numbers.push_back(number);
    if (number == 58 && g_seen.boneMap >= 0) g_seen.skeleton->SetBoneState("arm", g_seen.boneMap);
    if (number != 59) return;
    g_seen.mapIndex = Gesture_EventData();
    CDS_Map* m = DS_FindMap(g_seen.mapIndex);
    if (m == nullptr) return;
    for (const char* key : {"name", "track", "integer", "float", "string"}) g_seen.map.push_back(Entry(m, key));
}

TEST_F(SkeletonInstanceTest, EventsOfTheDrawnInstance) {
    const char* json = R"({"format": "zkskeleton", "version": 1,
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 3}],
      "slots": [{"name": "body", "bone": "arm", "attachment": "head"}],
      "skins": [{"name": "default", "attachments": {"body": {"head": {}}}}],
      "events": [{"name": "step", "int": 3, "float": 0.25, "string": "left"}],
      "animations": [{"name": "walk", "bones": {"arm": {"rotate": [{"time": 0}, {"time": 1}]}},
                      "events": [{"time": 0.5, "name": "step"}]}]})";
    zkdata::SkeletonSpriteEntry e;
    e.json = json;
    e.atlas = kAtlas;
    e.png = OnePixelPng();
    e.textureWidth = e.textureHeight = 8;
    zkdata::DataFileWriter w;
    const uint32_t at = w.OffsetOf(zkdata::SkeletonSpriteChunk(w, 2, {e})[0]);
    w.StringPoolChunk();
    static std::vector<uint8_t> kept;
    kept = w.Finish();
    DataView v;
    v.base = kept.data();
    v.size = kept.size();
    Sprite_Init();
    auto* skeletal = new CSprite;
    ASSERT_TRUE(skeletal->LoadFromChunk(v, at, 2));
    const int index = Sprite_AddRecord(skeletal);
    Skeleton_SetEventPerformer(RecordEvent);
    g_seen = Seen{};
    {
        CInstance i(0, 0, 100002, -1, false);
        i.SetSpriteIndex(index);
        auto* own = dynamic_cast<SkeletonAnimationInstance*>(i.GetSkeleton());
        ASSERT_NE(own, nullptr);
        g_seen.skeleton = own;
        g_GRFrame.drawnInstance = &i;
        skeletal->skeleton->DrawFrame(40, 10, 10, 1, 1, 0, 0xFFFFFF, 1);  // 0 to 40 of 60 frames passes 0.5 s
        EXPECT_EQ(g_seen.numbers, (std::vector<int>{59, 58})) << "the event key while posing, then the update";
        EXPECT_EQ(g_seen.map, (std::vector<std::string>{"step", std::to_string(0.0), std::to_string(3.0),
                                                         std::to_string(0.25), "left"}));
        EXPECT_EQ(Gesture_EventData(), -1);
        EXPECT_EQ(DS_FindMap(g_seen.mapIndex), nullptr) << "the map is gone after the event";
        const std::vector<BatchVertex> before = rig::DrawnVertices(r.Recording());
        ASSERT_EQ(before.size(), 6u);

        // A bone moved in the update event moves this frame's vertices.
        g_seen.boneMap = DS_CreateMap();
        DS_FindMap(g_seen.boneMap)->AddEntry("x", 13, nullptr);
        skeletal->skeleton->DrawFrame(41, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
        const std::vector<BatchVertex> after = rig::DrawnVertices(r.Recording());
        ASSERT_EQ(after.size(), 6u);
        EXPECT_NEAR(after[0].x - before[0].x, 10.0f, 1e-3) << "the arm 10 further out";
        g_GRFrame.drawnInstance = nullptr;
        g_seen.boneMap = -1;

        // draw_skeleton with the instance poses its own skeleton, keeping the moved bone; without an
        // instance a temporary one in the setup pose is drawn (and freed: LSan watches).
        skeletal->skeleton->Draw(nullptr, nullptr, 41, 10, 10, 1, 1, 0, 0xFFFFFF, 1, &i);
        const std::vector<BatchVertex> ownDrawn = rig::DrawnVertices(r.Recording());
        ASSERT_EQ(ownDrawn.size(), 6u);
        EXPECT_NEAR(ownDrawn[0].x, after[0].x, 1e-3);
        skeletal->skeleton->Draw(nullptr, nullptr, 41, 10, 10, 1, 1, 0, 0xFFFFFF, 1, nullptr);
        const std::vector<BatchVertex> temporary = rig::DrawnVertices(r.Recording());
        ASSERT_EQ(temporary.size(), 6u);
        EXPECT_NEAR(temporary[0].x, before[0].x, 1e-3);
    }
    Skeleton_SetEventPerformer(nullptr);
    Sprite_Free();
}

// The same events through the runner: an object whose other events 58 and 59 are handlers of the
// game's code, and an instance of it drawn by the frame's instance drawing. The update handler moves
// a bone through skeleton_bone_state_set; the event handler reads event_data.
class SkeletonObjectEvents : public eventtest::EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        g_GROptions.backend = GR_Backend::Recording;
        g_GRWindow.clientW = g_GRWindow.windowedW = 32;
        g_GRWindow.clientH = g_GRWindow.windowedH = 32;
        ASSERT_TRUE(GR_D3D_Init(32, 32, 0));
        Function_FreeAll();
        Function_Graphics_Init();  // installs the runner's skeleton event performer and game speed
        Sprite_Init();
        g_General.layerMode = false;
        g_RunRoom->speed = 60;
    }
    void TearDown() override {
        eventtest::g_hook = nullptr;
        Sprite_Free();
        Function_FreeAll();
        Skeleton_SetEventPerformer(nullptr);
        Skeleton_SetGameSpeedSource(nullptr);
        EventTest::TearDown();
    }
    std::vector<BatchVertex> Drawn() { return rig::DrawnVertices(dynamic_cast<gpu::RecordingDevice*>(g_D3D.device)); }
    // A data file holding one skeleton sprite (index 2) of `json` on the one-pixel atlas: its view and
    // the sprite's offset. Sprites read the file in place, so every file stays for the whole run.
    static DataView SkeletonSpriteFile(const char* json, uint32_t* at) {
        zkdata::SkeletonSpriteEntry e;
        e.json = json;
        e.atlas = kAtlas;
        e.png = OnePixelPng();
        e.textureWidth = e.textureHeight = 8;
        zkdata::DataFileWriter w;
        *at = w.OffsetOf(zkdata::SkeletonSpriteChunk(w, 2, {e})[0]);
        w.StringPoolChunk();
        static std::deque<std::vector<uint8_t>> kept;
        kept.push_back(w.Finish());
        return DataView{kept.back().data(), kept.back().size()};
    }
    // A new sprite of the skeleton in file `v` at `at`, registered; its index.
    static int AddSkeletonSprite(DataView v, uint32_t at) {
        auto* sprite = new CSprite;
        EXPECT_TRUE(sprite->LoadFromChunk(v, at, 2));
        return Sprite_AddRecord(sprite);
    }
};

TEST_F(SkeletonObjectEvents, AnInstanceDrawnByTheRunnerRunsItsObjectsHandlers) {
    const char* json = R"({"format": "zkskeleton", "version": 1,
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 3}],
      "slots": [{"name": "body", "bone": "arm", "attachment": "head"}],
      "skins": [{"name": "default", "attachments": {"body": {"head": {}}}}],
      "events": [{"name": "step", "int": 3, "float": 0.25, "string": "left"}],
      "animations": [{"name": "walk", "bones": {"arm": {"rotate": [{"time": 0}, {"time": 1}]}},
                      "events": [{"time": 0.5, "name": "step"}]}]})";
    uint32_t at = 0;
    const DataView v = SkeletonSpriteFile(json, &at);
    const int sprite = AddSkeletonSprite(v, at);
    CSprite* skeletal = Sprite_Find(sprite);

    ASSERT_TRUE(LoadObjects({Obj("walker", -100, {{7, 58, 0}, {7, 59, 1}})}));
    CInstance* p = Make(100001, 0);
    p->x = p->y = 10;
    p->SetSpriteIndex(sprite);

    int boneMap = -1, eventMap = -1;
    std::vector<std::string> seen;
    eventtest::g_hook = [&](int handler, CInstance* self) {
        if (handler == 0 && boneMap >= 0) {
            RValue name = RValue_MakeReal(0);
            RValue_SetString(&name, "arm");
            RValue r = builtintest::Call("skeleton_bone_state_set", {name, builtintest::N(boneMap)}, self);
            RValue_Free(&r);
        }
        if (handler != 1) return;
        eventMap = Gesture_EventData();
        if (CDS_Map* m = DS_FindMap(eventMap))
            for (const char* key : {"name", "track", "integer", "float", "string"}) seen.push_back(Entry(m, key));
    };

    p->image_index = 40;  // 0 to 40 of 60 frames a second passes the key at 0.5 s
    GR_Frame_DrawInstance(p);
    using eventtest::HandlerRun;
    EXPECT_EQ(eventtest::g_runs, (std::vector<HandlerRun>{{1, p, p, 0, 7, 59}, {0, p, p, 0, 7, 58}}))
        << "the event key while posing, then the update, both on the drawn instance";
    EXPECT_EQ(seen, (std::vector<std::string>{"step", std::to_string(0.0), std::to_string(3.0), std::to_string(0.25),
                                              "left"}));
    EXPECT_EQ(Gesture_EventData(), -1);
    EXPECT_EQ(DS_FindMap(eventMap), nullptr) << "the map is gone after the event";
    const std::vector<BatchVertex> before = Drawn();
    ASSERT_EQ(before.size(), 6u);

    // The update handler's bone change lands in the vertices of the same frame.
    eventtest::g_runs.clear();
    boneMap = DS_CreateMap();
    DS_FindMap(boneMap)->AddEntry("x", 13, nullptr);
    p->image_index = 41;
    GR_Frame_DrawInstance(p);
    EXPECT_EQ(eventtest::g_runs, (std::vector<HandlerRun>{{0, p, p, 0, 7, 58}})) << "no key between 40 and 41";
    const std::vector<BatchVertex> after = Drawn();
    ASSERT_EQ(after.size(), 6u);
    EXPECT_NEAR(after[0].x - before[0].x, 10.0f, 1e-3) << "the arm 10 further out";

    // Drawn outside an instance's drawing the sprite runs no handler.
    eventtest::g_runs.clear();
    skeletal->Draw(42, 10, 10);
    EXPECT_TRUE(eventtest::g_runs.empty());
}

// draw_self in a Draw event draws the instance's skeleton through its own animation; whatever the event
// draws after it (here the same sprite again through draw_sprite) is still drawn for that instance, so
// each pose runs the update handler, as the draw before draw_self does.
TEST_F(SkeletonObjectEvents, DrawSelfLeavesTheInstanceDrawnForTheRestOfItsDrawEvent) {
    const char* json = R"({"format": "zkskeleton", "version": 1,
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 3}],
      "slots": [{"name": "body", "bone": "arm", "attachment": "head"}],
      "skins": [{"name": "default", "attachments": {"body": {"head": {}}}}],
      "animations": [{"name": "walk", "bones": {"arm": {"rotate": [{"time": 0}, {"time": 1}]}}}]})";
    uint32_t at = 0;
    const DataView v = SkeletonSpriteFile(json, &at);
    const int sprite = AddSkeletonSprite(v, at);
    // Handler 2 is the Draw event.
    ASSERT_TRUE(LoadObjects({Obj("drawer", -100, {{7, 58, 0}, {8, 0, 2}})}));
    CInstance* p = Make(100001, 0);
    p->x = p->y = 10;
    p->image_index = 40;
    p->SetSpriteIndex(sprite);
    auto drawAgain = [&](CInstance* self) {
        RValue r = builtintest::Call("draw_sprite", {builtintest::N(sprite), builtintest::N(40), builtintest::N(10),
                                                     builtintest::N(10)}, self);
        RValue_Free(&r);
    };
    for (bool selfFirst : {false, true}) {
        SCOPED_TRACE(selfFirst ? "draw_self, then draw_sprite" : "draw_sprite, then draw_self");
        eventtest::g_hook = [&](int handler, CInstance* self) {
            if (handler != 2) return;
            if (!selfFirst) drawAgain(self);
            RValue r = builtintest::Call("draw_self", {}, self);
            RValue_Free(&r);
            if (selfFirst) drawAgain(self);
        };
        eventtest::g_runs.clear();
        GR_Frame_DrawInstance(p);
        using eventtest::HandlerRun;
        EXPECT_EQ(eventtest::g_runs,
                  (std::vector<HandlerRun>{{2, p, p, 0, 8, 0}, {0, p, p, 0, 7, 58}, {0, p, p, 0, 7, 58}}))
            << "the Draw event, then an update for each of its two skeleton draws";
        EXPECT_EQ(Drawn().size(), 12u);
        EXPECT_EQ(g_GRFrame.drawnInstance, nullptr) << "no instance is drawn after the frame's drawing";
    }
}

// A handler of the drawn instance lets go of a skeleton in use, from the animation event (in the middle
// of a pose) or from the update (after it): it deletes, replaces or overwrites the sprite, reloads its
// skeleton from files that are not there, or gives the instance another sprite. The skeleton is posed
// by the draw itself, or by a collision test the Draw event makes: the instance's point test, the same
// with its box recomputed first, or its meeting with another instance (the other's skeleton posed
// against this skeleton or against this plain sprite). The use ends there without reading freed data
// (the sanitizer watches): the pose calls no later handler, the draw draws nothing, the test answers
// no collision, and the instance that lost its skeleton sprite is left without an animation. Rows
// where nothing is let go show what the same draw and tests do otherwise.
TEST_F(SkeletonObjectEvents, AHandlerThatLetsGoOfASkeletonInUseEndsThatUse) {
    // The drawn region on a turning arm, a 10 x 10 bounding square on the root (at x, y it covers
    // x .. x + 10 and y - 10 .. y), and two event keys 0.05 s apart.
    const char* json = R"({"format": "zkskeleton", "version": 1,
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 3}],
      "slots": [{"name": "body", "bone": "arm", "attachment": "head"}, {"name": "hit", "bone": "root", "attachment": "square"}],
      "skins": [{"name": "default", "attachments": {"body": {"head": {}},
        "hit": {"square": {"type": "boundingbox", "vertices": [0, 0, 10, 0, 10, 10, 0, 10]}}}}],
      "events": [{"name": "step"}],
      "animations": [{"name": "walk", "bones": {"arm": {"rotate": [{"time": 0}, {"time": 1}]}},
                      "events": [{"time": 0.5, "name": "step"}, {"time": 0.55, "name": "step"}]}]})";
    uint32_t at = 0;
    const DataView v = SkeletonSpriteFile(json, &at);
    // walker: 58 and 59; tester: the same and a Draw event (handler 2) that makes the route's test.
    ASSERT_TRUE(LoadObjects({Obj("walker", -100, {{7, 58, 0}, {7, 59, 1}}),
                             Obj("tester", -100, {{7, 58, 0}, {7, 59, 1}, {8, 0, 2}})}));
    // The picture sprite_replace loads, in the save area.
    const char* tmp = std::getenv("TEST_TMPDIR");
    const std::string save = std::string(tmp ? tmp : "/tmp") + "/drawguard_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(save);
    {
        const std::vector<uint8_t> png = OnePixelPng();
        std::ofstream(save + "plain.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                  static_cast<std::streamsize>(png.size()));
    }
    Runner_SetSavePrePend(save.c_str());
    Skeleton_SetYDown(true);  // as the draws set it; the first tests come before any draw

    enum class Route { Drawn, PointTest, BoxTest, MeetsSkeleton, MeetsSprite };
    enum class LetGo { Nothing, Delete, Replace, Overwrite, Reload, OtherSprite };
    struct Case {
        const char* what;
        Route route;
        int handler;         // 1: the animation event lets go, 0: the update
        LetGo how;
        bool theirs;         // the other instance's sprite rather than the drawn one's
        std::vector<int> run;  // handlers that ran: 2 the Draw event, 1 the animation event, 0 the update
        bool hit;            // the route's collision answer
    };
    const Case cases[] = {
        {"drawn, deleted from the animation event", Route::Drawn, 1, LetGo::Delete, false, {1}, false},
        {"drawn, deleted from the update", Route::Drawn, 0, LetGo::Delete, false, {1, 1, 0}, false},
        {"drawn, replaced by a picture", Route::Drawn, 1, LetGo::Replace, false, {1}, false},
        {"drawn, overwritten by a plain sprite", Route::Drawn, 1, LetGo::Overwrite, false, {1}, false},
        {"drawn, reloaded from nothing", Route::Drawn, 1, LetGo::Reload, false, {1}, false},
        {"drawn, given another sprite", Route::Drawn, 1, LetGo::OtherSprite, false, {1}, false},
        {"drawn, nothing let go", Route::Drawn, 1, LetGo::Nothing, false, {1, 1, 0}, false},
        {"point test, deleted", Route::PointTest, 1, LetGo::Delete, false, {2, 1}, false},
        {"point test, replaced by a picture", Route::PointTest, 1, LetGo::Replace, false, {2, 1}, false},
        {"point test, given another sprite", Route::PointTest, 1, LetGo::OtherSprite, false, {2, 1}, false},
        {"point test, nothing let go", Route::PointTest, 1, LetGo::Nothing, false, {2, 1, 1}, true},
        {"point test after the box, deleted", Route::BoxTest, 1, LetGo::Delete, false, {2, 1}, false},
        {"point test after the box, nothing let go", Route::BoxTest, 1, LetGo::Nothing, false, {2, 1, 1}, true},
        {"meeting a skeleton, its sprite deleted", Route::MeetsSkeleton, 1, LetGo::Delete, true, {2, 1}, false},
        {"meeting a skeleton, this sprite deleted", Route::MeetsSkeleton, 1, LetGo::Delete, false, {2, 1, 1}, false},
        {"meeting a skeleton, nothing let go", Route::MeetsSkeleton, 1, LetGo::Nothing, false, {2, 1, 1}, true},
        {"meeting with a plain sprite, its skeleton sprite deleted", Route::MeetsSprite, 1, LetGo::Delete, true, {2, 1},
         false},
        {"meeting with a plain sprite, the plain sprite deleted", Route::MeetsSprite, 1, LetGo::Delete, false,
         {2, 1, 1}, false},
        {"meeting with a plain sprite, nothing let go", Route::MeetsSprite, 1, LetGo::Nothing, false, {2, 1, 1}, true},
    };
    int id = 100001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto skeletal = [&] {
            const int s = AddSkeletonSprite(v, at);
            Sprite_Find(s)->precise = true;
            return s;
        };
        const auto plain = [] {
            auto* s = new CSprite;
            s->width = s->height = 4;
            s->bboxRight = s->bboxBottom = 3;
            s->frameCount = 1;
            s->precise = false;
            return Sprite_AddRecord(s);
        };
        const int mine = c.route == Route::MeetsSprite ? plain() : skeletal();
        const int another = plain();
        CInstance* p = Make(id++, c.route == Route::Drawn ? 0 : 1);
        p->x = p->y = 10;
        if (c.route == Route::MeetsSprite) p->x = 12, p->y = 4;  // its 4 x 4 box inside the other's square
        p->SetSpriteIndex(mine);
        CInstance* q = nullptr;
        int theirs = -1;
        if (c.route == Route::MeetsSkeleton || c.route == Route::MeetsSprite) {
            theirs = skeletal();
            q = Make(id++, 0);
            q->x = q->y = 10;
            if (c.route == Route::MeetsSkeleton) q->x = q->y = 15;  // the squares' edges cross
            q->SetSpriteIndex(theirs);
            q->ComputeBoundingBox(true);
        }
        p->ComputeBoundingBox(true);  // posed at frame 0, where no key is passed
        const int target = c.theirs ? theirs : mine;

        eventtest::g_runs.clear();
        bool hit = false;
        eventtest::g_hook = [&](int handler, CInstance* self) {
            if (handler == 2) {
                switch (c.route) {
                case Route::PointTest:
                case Route::BoxTest: hit = self->CollisionPoint(15, 5, true); break;
                case Route::MeetsSkeleton:
                case Route::MeetsSprite: hit = self->CollisionInstance(q, true); break;
                case Route::Drawn: break;
                }
                return;
            }
            if (handler != c.handler || c.how == LetGo::Nothing) return;
            CSprite* s = Sprite_Find(target);
            if (s == nullptr || (s->kind == SPRITE_KIND_SKELETON) != (c.route != Route::MeetsSprite || c.theirs)) return;
            switch (c.how) {
            case LetGo::Delete: Sprite_Delete(target); break;
            case LetGo::Replace: EXPECT_TRUE(Sprite_Replace(target, "plain.png", 1, true, false, false, true, 0, 0)); break;
            case LetGo::Overwrite: EXPECT_TRUE(Sprite_Assign(target, another)); break;
            case LetGo::Reload:
                if (s->skeleton->IsValid()) { EXPECT_FALSE(s->skeleton->LoadFromPath("gone.json")); }
                break;
            case LetGo::OtherSprite:
                if (self->sprite_index == target) self->SetSpriteIndex(another);
                break;
            case LetGo::Nothing: break;
            }
        };
        // Frame 0 to 40 of 60 frames a second passes both keys.
        (c.route == Route::MeetsSkeleton || c.route == Route::MeetsSprite ? q : p)->image_index = 40;
        if (c.route == Route::BoxTest) p->bboxDirty = true;
        Drawn();  // what earlier rows left
        GR_Frame_DrawInstance(p);
        std::vector<int> handlers;
        for (const eventtest::HandlerRun& r : eventtest::g_runs) handlers.push_back(r.handler);
        EXPECT_EQ(handlers, c.run);
        EXPECT_EQ(hit, c.hit);
        if (c.route == Route::Drawn) { EXPECT_EQ(Drawn().size(), c.how == LetGo::Nothing ? 6u : 0u); }
        CInstance* holder = c.theirs ? q : p;
        const CSprite* left = Sprite_Find(target);
        if (c.how == LetGo::Nothing) {
            EXPECT_NE((c.route == Route::MeetsSprite ? q : p)->skeleton, nullptr);
        } else if (c.how == LetGo::OtherSprite) {
            EXPECT_EQ(holder->sprite_index, another);
            EXPECT_EQ(holder->skeleton, nullptr);
            ASSERT_NE(left, nullptr);
            EXPECT_TRUE(left->skeleton->IsValid()) << "the sprite itself keeps its skeleton";
        } else {
            if (c.how == LetGo::Delete) { EXPECT_EQ(left, nullptr); }
            if (c.how == LetGo::Replace || c.how == LetGo::Overwrite) {
                ASSERT_NE(left, nullptr);
                EXPECT_EQ(left->kind, SPRITE_KIND_BITMAP);
                EXPECT_EQ(left->skeleton, nullptr);
            }
            if (c.how == LetGo::Reload) { EXPECT_FALSE(left->skeleton->IsValid()); }
            if (c.route != Route::MeetsSprite || c.theirs) { EXPECT_EQ(holder->skeleton, nullptr); }
            if (c.route == Route::MeetsSprite && !c.theirs) { EXPECT_NE(q->skeleton, nullptr) << "its own stays"; }
        }
        // The next frame draws what is left and runs its tests again without touching the old data.
        eventtest::g_runs.clear();
        eventtest::g_hook = nullptr;
        GR_Frame_DrawInstance(p);
        if (c.route == Route::Drawn && c.how != LetGo::Nothing) { EXPECT_TRUE(eventtest::g_runs.empty()); }
    }
    Skeleton_SetYDown(false);
    Runner_SetSavePrePend("");
    std::filesystem::remove_all(save);
}

// The animation event's handler starts an animation on a track the state does not have yet, which
// grows the state's tracks while the pose that fired the event still walks them: the pose goes on
// over the grown tracks (the sanitizer watches), the second key still fires, and the next pose plays
// the new track from its start.
TEST_F(SkeletonObjectEvents, AHandlerThatStartsAnotherTrackWhilePosedLeavesThePoseWhole) {
    const char* json = R"({"format": "zkskeleton", "version": 1,
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 3}],
      "slots": [{"name": "body", "bone": "arm", "attachment": "head"}],
      "skins": [{"name": "default", "attachments": {"body": {"head": {}}}}],
      "events": [{"name": "step"}],
      "animations": [{"name": "walk", "bones": {"arm": {"rotate": [{"time": 0}, {"time": 1}]}},
                      "events": [{"time": 0.5, "name": "step"}, {"time": 0.55, "name": "step"}]}]})";
    uint32_t at = 0;
    const DataView v = SkeletonSpriteFile(json, &at);
    const int sprite = AddSkeletonSprite(v, at);
    ASSERT_TRUE(LoadObjects({Obj("walker", -100, {{7, 58, 0}, {7, 59, 1}})}));
    CInstance* p = Make(100001, 0);
    p->x = p->y = 10;
    p->SetSpriteIndex(sprite);
    auto* own = dynamic_cast<SkeletonAnimationInstance*>(p->GetSkeleton());
    ASSERT_NE(own, nullptr);

    bool started = false;
    eventtest::g_hook = [&](int handler, CInstance* self) {
        if (handler != 1 || started) return;
        started = true;
        RValue name = RValue_MakeReal(0);
        RValue_SetString(&name, "walk");
        RValue r = builtintest::Call("skeleton_animation_set_ext", {name, builtintest::N(9)}, self);
        RValue_Free(&r);
    };
    p->image_index = 40;  // passes both keys
    GR_Frame_DrawInstance(p);
    std::vector<int> numbers;
    for (const eventtest::HandlerRun& r : eventtest::g_runs) numbers.push_back(r.number);
    EXPECT_EQ(numbers, (std::vector<int>{59, 59, 58}));
    EXPECT_STREQ(own->GetAnimation(9), "walk");
    EXPECT_EQ(own->GetFrame(9), 0) << "started by the handler, not yet moved on";
    EXPECT_EQ(Drawn().size(), 6u);
    eventtest::g_hook = nullptr;
    p->image_index = 41;
    GR_Frame_DrawInstance(p);
    EXPECT_EQ(own->GetFrame(9), 1);
}

}  // namespace

}  // namespace ZK_UNITY_ID
