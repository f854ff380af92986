// The skeleton runtime against the poses tools/skeleton/make_skeleton.py computes on its own: world
// transforms of a three-bone chain through rotate (170 to -170 the short way), translate and stepped
// scale timelines at 0, 0.25, 0.5, 0.75 and 1 s, a mix half-way,
// event keys across a loop's wrap, and the bounds of a flipped hit box; then region corners and the
// y-down switch.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Animation/Skeleton_Atlas.h"
#include "Animation/Skeleton_Data.h"
#include "Animation/Skeleton_Runtime.h"

namespace ZK_UNITY_ID {

namespace {

// Reads the whole file from the directory named by ZK_SKELETON_DATA in binary mode, so the atlas,
// skeleton and golden texts reach the parsers byte for byte.
std::string ReadFile(const std::string& name) {
    std::ifstream in(std::string(ZK_SKELETON_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SkeletonRuntime : public ::testing::Test {
protected:
    // The y-down switch is global and one test turns it on, so it is cleared here as well as in
    // TearDown, keeping every test in the y-up world that the golden rows assume.
    void SetUp() override {
        Skeleton_SetYDown(false);
        const std::string atlasText = ReadFile("chain.atlas"), json = ReadFile("chain.json");
        // The atlas must be read first because SkeletonData::Read resolves region attachments
        // against it; the fixture keeps both alive for every test body.
        atlas = SkeletonAtlas::Read(atlasText.data(), atlasText.size(), "", SkeletonAtlasCallbacks{}, nullptr);
        ASSERT_NE(atlas, nullptr);
        std::string error;
        data = SkeletonData::Read(json.data(), json.size(), *atlas, &error);
        ASSERT_NE(data, nullptr) << error;
        const std::string g = ReadFile("chain_golden.json");
        // The parsed golden tree is a reference owned by the fixture and released once in TearDown
        // with json_object_put.
        golden = json_tokener_parse(g.c_str());
        ASSERT_NE(golden, nullptr);
    }
    void TearDown() override {
        json_object_put(golden);
        Skeleton_SetYDown(false);
    }
    // Uses EXPECT rather than ASSERT, so a missing key is reported with its name and the caller
    // gets nullptr instead of the test stopping here.
    json_object* Get(json_object* o, const char* key) {
        json_object* v = nullptr;
        EXPECT_TRUE(json_object_object_get_ex(o, key, &v)) << key;
        return v;
    }
    static double At(json_object* array, size_t i) { return json_object_get_double(json_object_array_get_idx(array, i)); }
    // Every bone's a, b, c, d, world x and y against the generator's rows.
    void ExpectWorld(const Skeleton& s, json_object* rows, const std::string& what) {
        // An ASSERT in a void helper returns only from the helper, so a row-count mismatch skips
        // the per-bone loop but the calling test carries on.
        ASSERT_EQ(json_object_array_length(rows), s.Bones().size());
        for (size_t i = 0; i < s.Bones().size(); ++i) {
            json_object* row = json_object_array_get_idx(rows, i);
            const SkeletonBone& b = s.Bones()[i];
            // The order must match the generator's rows: a, b, c, d, then world x and world y.
            const float got[6] = {b.a, b.b, b.c, b.d, b.worldX, b.worldY};
            for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(got[k], At(row, k), 1e-5) << what << ", bone " << i << ", value " << k;
        }
    }
    // Each call builds a fresh skeleton from the shared data and places it at the golden position,
    // so no pose leaks from one check into the next.
    Skeleton Posed() {
        Skeleton s(*data);
        json_object* pos = Get(golden, "position");
        s.x = static_cast<float>(At(pos, 0));
        s.y = static_cast<float>(At(pos, 1));
        return s;
    }

    std::unique_ptr<SkeletonAtlas> atlas;
    std::unique_ptr<SkeletonData> data;
    json_object* golden = nullptr;
};

TEST_F(SkeletonRuntime, WorldTransformsOfTheChainFollowTheTimelines) {
    json_object* poses = Get(golden, "poses");
    ASSERT_EQ(json_object_array_length(poses), 5u);
    const SkeletonAnimationData& move = data->animations[static_cast<size_t>(data->FindAnimation("move"))];
    for (size_t i = 0; i < 5; ++i) {
        json_object* pose = json_object_array_get_idx(poses, i);
        const auto t = static_cast<float>(json_object_get_double(Get(pose, "time")));
        Skeleton s = Posed();
        // Bones are reset to the setup pose before the timelines are applied at time t, and the
        // world transform is computed only after that, since the golden rows are whole world
        // matrices.
        s.SetBonesToSetupPose();
        Skeleton_ApplyAnimation(move, s, t, false, 1.0f);
        s.UpdateWorldTransform();
        ExpectWorld(s, Get(pose, "world"), "at " + std::to_string(t));
    }
}

TEST_F(SkeletonRuntime, AMixHalfWayThroughItsDuration) {
    json_object* mix = Get(golden, "mix");
    SkeletonStateData stateData(*data);
    // The mix duration for move to other comes from the golden file, so the half-way point is
    // whatever the generator chose rather than a value fixed here.
    stateData.SetMix("move", "other", static_cast<float>(json_object_get_double(Get(mix, "mix"))));
    SkeletonState state(stateData);
    ASSERT_TRUE(state.SetAnimation(0, data->FindAnimation("move"), true));
    // move runs for from_time before other replaces it on track 0; the second Update then advances
    // by after, which places the blend half-way through the mix.
    state.Update(static_cast<float>(json_object_get_double(Get(mix, "from_time"))));
    ASSERT_TRUE(state.SetAnimation(0, data->FindAnimation("other"), true));
    state.Update(static_cast<float>(json_object_get_double(Get(mix, "after"))));
    Skeleton s = Posed();
    s.SetBonesToSetupPose();
    state.Apply(s);
    s.UpdateWorldTransform();
    ExpectWorld(s, Get(mix, "world"), "half-way");
    // Past the mix only the new animation counts.
    state.Update(1.0f);
    EXPECT_EQ(state.GetTrack(0)->mixFrom, -1);
    // Index 7 and track -1 are both rejected, and SetAnimation reports that by returning false.
    EXPECT_FALSE(state.SetAnimation(0, 7, true)) << "no such animation";
    EXPECT_FALSE(state.SetAnimation(-1, 0, true));
}

TEST_F(SkeletonRuntime, EventKeysFireOncePerPassAcrossTheWrap) {
    json_object* events = Get(golden, "events");
    const auto step = static_cast<float>(json_object_get_double(Get(events, "step")));
    json_object* fired = Get(events, "fired");
    SkeletonStateData stateData(*data);
    SkeletonState state(stateData);
    std::vector<std::string> got;
    // The listener records event names by index into data->events, and only track 0 is ever
    // played.
    state.listener = [&](int track, const SkeletonEventKey& k) {
        EXPECT_EQ(track, 0);
        got.push_back(data->events[static_cast<size_t>(k.event)].name);
    };
    ASSERT_TRUE(state.SetAnimation(0, data->FindAnimation("move"), true));
    Skeleton s = Posed();
    // The first entry is applied at time zero with no Update; each later entry advances by step
    // first, so stepping past the loop's end checks that keys on either side of the wrap fire once
    // per pass.
    for (size_t i = 0; i < json_object_array_length(fired); ++i) {
        if (i > 0) state.Update(step);
        // Cleared before each Apply, so only the events fired by that one Apply are compared with
        // the golden list for the step.
        got.clear();
        state.Apply(s);
        std::vector<std::string> expected;
        json_object* names = json_object_array_get_idx(fired, i);
        for (size_t k = 0; k < json_object_array_length(names); ++k)
            expected.emplace_back(json_object_get_string(json_object_array_get_idx(names, k)));
        EXPECT_EQ(got, expected) << "step " << i;
    }
    // A key's own values, else the event's.
    const SkeletonEventKey& land = data->animations[0].events[1];
    EXPECT_EQ(land.stringValue, "soft");
}

TEST_F(SkeletonRuntime, BoundsOfAFlippedHitBox) {
    json_object* bounds = Get(golden, "bounds");
    Skeleton s = Posed();
    // flipX is set before the setup pose and the animation are applied, so the world transform and
    // the hit box polygon are both mirrored.
    s.flipX = true;
    s.SetToSetupPose();
    Skeleton_ApplyAnimation(data->animations[0], s, static_cast<float>(json_object_get_double(Get(bounds, "time"))),
                            false, 1.0f);
    s.UpdateWorldTransform();
    SkeletonBounds b;
    b.Update(s);
    // The flipped hit box is the only polygon in the bounds, and its points are compared as one
    // flat array of coordinates.
    ASSERT_EQ(b.Polygons().size(), 1u);
    json_object* poly = Get(bounds, "polygon");
    ASSERT_EQ(b.Polygons()[0].points.size(), json_object_array_length(poly));
    for (size_t i = 0; i < json_object_array_length(poly); ++i)
        EXPECT_NEAR(b.Polygons()[0].points[i], At(poly, i), 1e-5) << i;
    json_object* box = Get(bounds, "box");
    // The golden box is stored as minX, minY, maxX, maxY.
    EXPECT_NEAR(b.minX, At(box, 0), 1e-5);
    EXPECT_NEAR(b.minY, At(box, 1), 1e-5);
    EXPECT_NEAR(b.maxX, At(box, 2), 1e-5);
    EXPECT_NEAR(b.maxY, At(box, 3), 1e-5);
    json_object* points = Get(bounds, "points");
    for (size_t i = 0; i < json_object_array_length(points); ++i) {
        json_object* p = json_object_array_get_idx(points, i);
        const bool expected = json_object_get_boolean(json_object_array_get_idx(p, 2));
        // ContainsPoint returns a pointer, and a non-null result counts as a hit; each golden
        // point is a triple of x, y and the expected answer.
        EXPECT_EQ(b.ContainsPoint(static_cast<float>(At(p, 0)), static_cast<float>(At(p, 1))) != nullptr, expected)
            << "point " << i;
    }
    json_object* segments = Get(bounds, "segments");
    for (size_t i = 0; i < json_object_array_length(segments); ++i) {
        json_object* g = json_object_array_get_idx(segments, i);
        const bool expected = json_object_get_boolean(json_object_array_get_idx(g, 4));
        // Each golden segment holds x1, y1, x2, y2 and the expected hit as its fifth entry.
        EXPECT_EQ(b.IntersectsSegment(static_cast<float>(At(g, 0)), static_cast<float>(At(g, 1)),
                                      static_cast<float>(At(g, 2)), static_cast<float>(At(g, 3))) != nullptr,
                  expected)
            << "segment " << i;
    }
}

TEST_F(SkeletonRuntime, RegionCornersRunFromBottomLeftClockwiseAndYDownTurnsTheWorld) {
    const SkeletonAttachment* upper = data->skins[0].Find(0, "upper");
    ASSERT_NE(upper, nullptr);
    // A default-constructed bone serves as the identity, so the corners come out in the
    // attachment's own frame.
    SkeletonBone identity;
    float c[8];
    Skeleton_RegionWorldCorners(*upper, identity, c);
    // 12 × 3 centred 5 along the bone: corners 1 bottom-left, 2 top-left, 3 top-right, 4 bottom-right.
    const float expected[8] = {-1, -1.5f, -1, 1.5f, 11, 1.5f, 11, -1.5f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[i], expected[i], 1e-5) << i;

    Skeleton up = Posed();
    up.UpdateWorldTransform();
    // up is posed before the switch and down after it; TearDown turns the switch off again for
    // later tests.
    Skeleton_SetYDown(true);
    Skeleton down = Posed();
    down.UpdateWorldTransform();
    for (size_t i = 0; i < up.Bones().size(); ++i) {
        const SkeletonBone &u = up.Bones()[i], &d = down.Bones()[i];
        EXPECT_NEAR(d.worldX, u.worldX, 1e-5);
        EXPECT_NEAR(d.worldY - down.y, -(u.worldY - up.y), 1e-5) << "mirrored about the skeleton's y";
        // Turning y down negates the second row of each bone's matrix while leaving world x
        // unchanged.
        EXPECT_NEAR(d.c, -u.c, 1e-6);
        EXPECT_NEAR(d.d, -u.d, 1e-6);
    }
}

TEST_F(SkeletonRuntime, SkinsAndAttachmentsBySlot) {
    Skeleton s(*data);
    const int hit = data->FindSlot("hit");
    ASSERT_NE(s.Slots()[static_cast<size_t>(hit)].attachment, nullptr) << "the setup attachment";
    // The assertions require that an empty name clears the slot and returns true.
    EXPECT_TRUE(s.SetAttachment(hit, ""));
    EXPECT_EQ(s.Slots()[static_cast<size_t>(hit)].attachment, nullptr);
    EXPECT_FALSE(s.SetAttachment(hit, "upper")) << "another slot's attachment";
    EXPECT_TRUE(s.SetAttachment(hit, "hitbox"));
    EXPECT_FALSE(s.SetAttachment(99, "hitbox"));
    // An unknown skin name returns false, while the empty name selects the data's default skin.
    EXPECT_FALSE(s.SetSkin("red"));
    EXPECT_TRUE(s.SetSkin(""));
    EXPECT_EQ(s.Skin(), data->defaultSkin);
}

}  // namespace

}  // namespace ZK_UNITY_ID
