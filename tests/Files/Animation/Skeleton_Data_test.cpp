// Our skeleton JSON: a whole skeleton read into data with every name resolved, and refused texts
// with the first rule they break.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Animation/Skeleton_Atlas.h"
#include "Animation/Skeleton_Data.h"

namespace ZK_UNITY_ID {

namespace {

// One 64 × 64 page holding region head (16 × 16) and region skin (32 × 32), which the skeleton's
// attachments name. No callbacks and no error text are asked for.
std::unique_ptr<SkeletonAtlas> Atlas() {
    const std::string text = "zkatlas 1\npage p.png 64 64\nregion head 0 0 0 16 16 0\nregion skin 0 16 0 32 32 0\n";
    return SkeletonAtlas::Read(text.data(), text.size(), "", SkeletonAtlasCallbacks{}, nullptr);
}

// Every section appears once: the bone chain root, body, arm; a coloured slot and a plain one;
// region, mesh and bounding-box attachments; an empty second skin; an event with its own values;
// and an animation with rotate, translate, scale, attachment and event keys beside an empty one.
const char* const kSkeleton = R"({
  "format": "zkskeleton", "version": 1,
  "bones": [
    {"name": "root"},
    {"name": "body", "parent": "root", "length": 20, "x": 1, "y": 2, "rotation": 90, "scaleX": 2, "scaleY": 0.5},
    {"name": "arm", "parent": "body", "length": 10}
  ],
  "slots": [
    {"name": "torso", "bone": "body", "color": [1, 0.5, 0.25, 1], "attachment": "head"},
    {"name": "hand", "bone": "arm"}
  ],
  "skins": [
    {"name": "default", "attachments": {
      "torso": {"head": {"x": 3, "rotation": 45}, "box": {"type": "boundingbox", "vertices": [0, 0, 10, 0, 10, 10]}},
      "hand": {"glove": {"type": "mesh", "path": "skin", "vertices": [0, 0, 8, 0, 0, 8],
                         "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2]}}}},
    {"name": "red", "attachments": {}}
  ],
  "events": [{"name": "step", "int": 3, "float": 0.5, "string": "left"}],
  "animations": [
    {"name": "walk",
     "bones": {"body": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90, "curve": "stepped"}],
                        "translate": [{"time": 0.5, "x": 4, "y": -4}],
                        "scale": [{"time": 0.25, "x": 2}]}},
     "slots": {"hand": {"attachment": [{"time": 0, "name": "glove"}, {"time": 1.5, "name": null}]}},
     "events": [{"time": 0.5, "name": "step"}, {"time": 0.75, "name": "step", "string": "right"}]},
    {"name": "idle"}
  ]
})";

TEST(SkeletonData, AWholeSkeletonWithEveryNameResolved) {
    auto atlas = Atlas();
    ASSERT_NE(atlas, nullptr);
    std::string error;
    auto d = SkeletonData::Read(kSkeleton, std::strlen(kSkeleton), *atlas, &error);
    ASSERT_NE(d, nullptr) << error;
    ASSERT_EQ(d->bones.size(), 3u);
    // Parents become indexes into bones, -1 for root and 1 (body) for arm, and slot bones resolve
    // the same way.
    EXPECT_EQ(d->bones[0].parent, -1);
    EXPECT_EQ(d->bones[2].parent, 1);
    EXPECT_EQ(d->bones[1].rotation, 90.0f);
    EXPECT_EQ(d->bones[1].scaleY, 0.5f);
    EXPECT_EQ(d->bones[2].scaleX, 1.0f) << "scales default to 1";
    EXPECT_EQ(d->slots[0].bone, 1);
    EXPECT_EQ(d->slots[0].g, 0.5f);
    EXPECT_EQ(d->slots[0].attachment, "head");
    // The hand slot gives no colour, so its alpha is 1.
    EXPECT_EQ(d->slots[1].a, 1.0f);
    // Skin 0 is the one named default.
    EXPECT_EQ(d->defaultSkin, 0);
    // Find takes the slot index and the attachment name. head has no type, so it is a region
    // attachment using the region named head, and its size comes from that region.
    const SkeletonAttachment* head = d->skins[0].Find(0, "head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->kind, SkeletonAttachmentKind::Region);
    EXPECT_EQ(head->region, 0);
    EXPECT_EQ(head->width, 16.0f) << "the region's size by default";
    EXPECT_EQ(head->rotation, 45.0f);
    const SkeletonAttachment* glove = d->skins[0].Find(1, "glove");
    ASSERT_NE(glove, nullptr);
    EXPECT_EQ(glove->kind, SkeletonAttachmentKind::Mesh);
    // The mesh's path, skin, picks region 1 instead of the attachment's own name.
    EXPECT_EQ(glove->region, 1);
    EXPECT_EQ(glove->triangles, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(d->skins[0].Find(0, "box")->kind, SkeletonAttachmentKind::BoundingBox);
    EXPECT_EQ(d->skins[0].Find(1, "head"), nullptr) << "attachments belong to their slot";
    const SkeletonAnimationData& walk = d->animations[0];
    // The duration is the latest time anywhere in the animation. Bone keys at 0, 1, 0.5 and 0.25,
    // attachment keys at 0 and 1.5, and events at 0.5 and 0.75 give 1.5, while idle, with nothing,
    // gets 0.
    EXPECT_EQ(walk.duration, 1.5f);
    // Bone timelines keep their written order, rotate, translate, scale, and a translate key's b
    // is its y.
    ASSERT_EQ(walk.bones.size(), 3u);
    EXPECT_EQ(walk.bones[0].kind, SkeletonBoneTimeline::Rotate);
    EXPECT_TRUE(walk.bones[0].keys[1].stepped);
    EXPECT_EQ(walk.bones[1].keys[0].b, -4.0f);
    EXPECT_EQ(walk.bones[2].keys[0].b, 1.0f) << "a scale key's missing axis is 1";
    EXPECT_EQ(walk.attachments[0].keys[1].name, "") << "null empties the slot";
    ASSERT_EQ(walk.events.size(), 2u);
    EXPECT_EQ(walk.events[0].intValue, 3) << "the event's own values by default";
    EXPECT_EQ(walk.events[0].stringValue, "left");
    EXPECT_EQ(walk.events[1].stringValue, "right");
    EXPECT_EQ(d->animations[1].duration, 0.0f);
    EXPECT_EQ(d->FindAnimation("idle"), 1);
    EXPECT_EQ(d->FindAnimation("run"), -1);
}

TEST(SkeletonData, RefusedTextsGiveTheFirstRuleBroken) {
    auto atlas = Atlas();
    ASSERT_NE(atlas, nullptr);
    // Fragments joined into the cases: the header, bone b under root, and slot s on b.
    const std::string head = R"({"format": "zkskeleton", "version": 1, )";
    const std::string bones = R"("bones": [{"name": "root"}, {"name": "b", "parent": "root"}])";
    const std::string slot = R"(, "slots": [{"name": "s", "bone": "b"}])";
    struct Case {
        std::string text;
        const char* error;
    };
    // A parent must come earlier in the list, so a later one and the bone itself fail alike, and a
    // duplicate name is reported before its parent is checked. A nameless bone is named by its
    // index. A number written as a string, or too large to hold, fails. Index 3 is past the three
    // points that six vertex numbers make, and four bounding-box numbers are only two points. A
    // key with no time still fails on its curve first, and key times may not go back, as 1 then
    // 0.5 does.
    const Case cases[] = {
        {"{", "not JSON"},
        {"[1, 2]", "not a skeleton"},
        {R"({"format": "other", "version": 1})", "not a skeleton"},
        {R"({"format": "zkskeleton", "version": 2})", "unknown skeleton version"},
        {head + R"("bones": []})", "a skeleton needs a bone"},
        {head + R"("bones": [{"name": "a"}, {"name": "b", "parent": "c"}, {"name": "c", "parent": "a"}]})",
         "bone b: parent c not found before it"},
        {head + R"("bones": [{"name": "a", "parent": "a"}]})", "bone a: parent a not found before it"},
        {head + R"("bones": [{"name": "a"}, {"name": "b"}]})", "bone b: only the first bone has no parent"},
        {head + R"("bones": [{"name": "a"}, {"name": "a", "parent": "a"}]})", "bone a is there twice"},
        {head + R"("bones": [{"name": "a", "x": "1"}]})", "bone a: x is not a number"},
        {head + R"("bones": [{"name": "a", "x": 1e300}]})", "bone a: x is out of range"},
        {head + R"("bones": [{"x": 1}]})", "bone 0: name is missing"},
        {head + bones + R"(, "slots": [{"name": "s", "bone": "z"}]})", "slot s: bone z not found"},
        {head + bones + R"(, "slots": [{"name": "s", "bone": "b", "color": [1, 1, 2, 1]}]})",
         "slot s: color is outside 0..1"},
        {head + bones + slot + R"(, "skins": [{"name": "k", "attachments": {"s": {"eye": {}}}}]})",
         "skin k, attachment eye: region eye is not in the atlas"},
        {head + bones + slot + R"(, "skins": [{"name": "k", "attachments": {"t": {}}}]})", "skin k: slot t not found"},
        {head + bones + slot +
             R"(, "skins": [{"name": "k", "attachments": {"s": {"m": {"type": "mesh", "path": "skin",
                "vertices": [0, 0, 1, 0, 0, 1], "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 3]}}}}]})",
         "skin k, attachment m: a triangle names a missing vertex"},
        {head + bones + slot +
             R"(, "skins": [{"name": "k", "attachments": {"s": {"m": {"type": "mesh", "path": "skin",
                "vertices": [0, 0, 1, 0, 0, 1], "uvs": [0, 0], "triangles": [0, 1, 2]}}}}]})",
         "skin k, attachment m: uvs and vertices differ in number"},
        {head + bones + slot +
             R"(, "skins": [{"name": "k", "attachments": {"s": {"b": {"type": "boundingbox", "vertices": [0, 0, 1, 1]}}}}]})",
         "skin k, attachment b: a bounding box needs three points"},
        {head + bones + slot + R"(, "skins": [{"name": "k", "attachments": {"s": {"b": {"type": "path"}}}}]})",
         "skin k, attachment b: unknown attachment type path"},
        {head + bones + R"(, "animations": [{"name": "a", "bones": {"b": {"rotate": [{"time": 1}, {"time": 0.5}]}}}]})",
         "animation a, b rotate: key times go backwards"},
        {head + bones + R"(, "animations": [{"name": "a", "bones": {"b": {"shear": []}}}]})",
         "animation a, b shear: unknown timeline"},
        {head + bones + R"(, "animations": [{"name": "a", "bones": {"z": {}}}]})", "animation a: bone z not found"},
        {head + bones + R"(, "animations": [{"name": "a", "bones": {"b": {"rotate": [{"curve": "bezier"}]}}}]})",
         "animation a, b rotate: unknown curve bezier"},
        {head + bones + R"(, "animations": [{"name": "a", "events": [{"name": "e"}]}]})", "animation a: event e not found"},
        {head + bones + R"(, "animations": [{"name": "a"}, {"name": "a"}]})", "animation a is there twice"},
    };
    // The message must match exactly, and each text reports only the first rule it breaks.
    for (const Case& k : cases) {
        std::string error;
        EXPECT_EQ(SkeletonData::Read(k.text.data(), k.text.size(), *atlas, &error), nullptr) << k.text;
        EXPECT_EQ(error, k.error) << k.text;
    }
    // A hundred nested arrays are well formed but deeper than the reader accepts, so they fail as
    // not JSON before any skeleton check.
    const std::string nested = std::string(100, '[') + std::string(100, ']');
    std::string error;
    EXPECT_EQ(SkeletonData::Read(nested.data(), nested.size(), *atlas, &error), nullptr);
    EXPECT_EQ(error, "not JSON") << "deeper than the reader goes";
}

}  // namespace

}  // namespace ZK_UNITY_ID
