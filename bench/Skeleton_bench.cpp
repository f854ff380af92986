// Skeleton posing and drawing. A regression guard with a target of 50 µs (release) for a 30-bone,
// 30-region skeleton posed at the next frame and drawn into the recording batch; checked once, outside
// the timed loop, against the vertex count and the first region's posed corners.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "Animation/Animation_Skeleton.h"
#include "Animation/Skeleton_Atlas.h"
#include "Animation/Skeleton_Data.h"
#include "Animation/Skeleton_Instance.h"
#include "Code/Code_DataView.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Sprite/Sprite_Class.h"
#include "datafile/SkeletonSpriteWriter.h"

namespace {

// Number of bones in the chain; the slots, regions and bone timelines are each this many too, so
// the drawing check expects kBones * 6 vertices.
constexpr int kBones = 30;

// Builds the skeleton text. Bone b0 is the root and each later bone bi hangs from b(i-1) with
// length 8, x 8 and rotation 5. Slot si sits on bone bi and shows region ri, and each ri uses the
// atlas path "part" with x 4. Animation "wave" keys every bone's rotation from 0 to 20 and its
// translation from (0, 0) to (1, 2) between times 0 and 1.
std::string ChainJson() {
    // bones starts with the root, so the bone loop begins at 1 and puts ", " before every later
    // bone.
    std::string bones = R"({"name": "b0"})", slots, skin, timelines;
    for (int i = 1; i < kBones; ++i)
        bones += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" + std::to_string(i - 1) +
                 R"(", "length": 8, "x": 8, "rotation": 5})";
    for (int i = 0; i < kBones; ++i) {
        const std::string n = std::to_string(i);
        // The `i ? ", " : ""` prefix puts separators between items but none before the first.
        slots += std::string(i ? ", " : "") + R"({"name": "s)" + n + R"(", "bone": "b)" + n + R"(", "attachment": "r)" + n + R"("})";
        skin += std::string(i ? ", " : "") + R"("s)" + n + R"(": {"r)" + n + R"(": {"path": "part", "x": 4}})";
        timelines += std::string(i ? ", " : "") + R"("b)" + n + R"(": {"rotate": [{"time": 0}, {"time": 1, "angle": 20}], )" +
                     R"("translate": [{"time": 0}, {"time": 1, "x": 1, "y": 2}]})";
    }
    return R"({"format": "zkskeleton", "version": 1, "bones": [)" + bones + R"(], "slots": [)" + slots +
           R"(], "skins": [{"name": "default", "attachments": {)" + skin +
           R"(}}], "animations": [{"name": "wave", "bones": {)" + timelines + "}}]}";
}

std::vector<uint8_t> OnePixelPng() {
    return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
            0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
            0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
            0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
            0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
}

void BM_SkeletonPoseDraw(benchmark::State& state) {
    rig::EngineRig r(GR_Backend::Recording);
    if (!r.Open(64, 64)) return state.SkipWithError("no device");
    gpu::RecordingDevice* d = r.Recording();
    zkdata::SkeletonSpriteEntry e;
    e.json = ChainJson();
    // One page with one region named "part", the path every skin attachment in ChainJson uses.
    e.atlas = "zkatlas 1\npage p.png 16 16\nregion part 0 0 0 8 4 0\n";
    e.png = OnePixelPng();
    // Matches the 16 x 16 page size the atlas text gives.
    e.textureWidth = e.textureHeight = 16;
    zkdata::DataFileWriter w;
    // The entry is written under 2, the same value passed to LoadFromChunk below. OffsetOf gives
    // the file offset of the chunk's first record, and the load starts reading there.
    const uint32_t at = w.OffsetOf(zkdata::SkeletonSpriteChunk(w, 2, {e})[0]);
    w.StringPoolChunk();
    std::vector<uint8_t> bytes = w.Finish();
    // The view only points into bytes, which must stay alive while the sprite loads from it.
    DataView v;
    v.base = bytes.data();
    v.size = bytes.size();
    CSprite sprite;
    if (!sprite.LoadFromChunk(v, at, 2) || sprite.skeleton == nullptr || !sprite.skeleton->IsValid())
        return state.SkipWithError("the skeleton does not load");
    // Set before the check pose and cleared again after the timed loop.
    Skeleton_SetYDown(true);
    SkeletonAnimationInstance inst(*sprite.skeleton);

    // Checked once: six vertices a region, the first at its region's posed corner 2.
    GR_Draw_Flush();
    d->clearCalls();
    // Frame 1 is the checked pose; the timed loop starts at 2, so no timed pose repeats it.
    inst.Pose(1, 32, 32, 1, 1, 0);
    sprite.skeleton->DrawSkeleton(inst.GetSkeleton(), 0xFFFFFF, 1);
    const std::vector<BatchVertex> drawn = rig::DrawnVertices(d);
    float corners[8];
    const Skeleton& s = inst.GetSkeleton();
    // corners holds four (x, y) pairs, so corners[2] and corners[3] are corner 2. This is slot 0's
    // region placed by bone 0.
    Skeleton_RegionWorldCorners(*s.Slots()[0].attachment, s.Bones()[0], corners);
    // 30 regions * 6 = 180 vertices; the first vertex must match corner 2 within 1e-4.
    if (drawn.size() != static_cast<size_t>(kBones) * 6 || std::fabs(drawn[0].x - corners[2]) > 1e-4f ||
        std::fabs(drawn[0].y - corners[3]) > 1e-4f)
        return state.SkipWithError("the drawing differs");

    // Grows every iteration, so each timed pose lands on a new frame.
    int frame = 2;
    for (auto _ : state) {
        inst.Pose(frame++, 32, 32, 1, 1, 0);
        sprite.skeleton->DrawSkeleton(inst.GetSkeleton(), 0xFFFFFF, 1);
        // Flushing, ending the frame buffers and clearing the recorded calls stay outside the
        // timing. Without the clear, the recording device's call list would grow with every
        // iteration.
        state.PauseTiming();
        GR_Draw_Flush();
        GR_Draw_EndFrameBuffers();
        d->clearCalls();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    Skeleton_SetYDown(false);
}
BENCHMARK(BM_SkeletonPoseDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
