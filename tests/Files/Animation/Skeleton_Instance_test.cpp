// An instance's skeleton animation: frames at the game speed, posing by frame (a wrap counts one
// step forward, other steps back go back), flips from negative scales, the animation warning, bone
// maps, skins and attachments, and attachments made from sprites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Animation/Animation_Skeleton.h"
#include "Animation/Skeleton_Instance.h"
#include "Code/Code_DataView.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Animation/Skeleton_Atlas.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Platform/MemoryManager.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"
#include "datafile/SkeletonSpriteWriter.h"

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
    Sprite_Free();
}

}  // namespace
