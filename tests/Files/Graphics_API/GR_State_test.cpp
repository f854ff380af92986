// The GPU state block on the recording device: what reaches the device at each flush.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Files/Graphics_API/GpuRigCore.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_State.h"

namespace ZK_UNITY_ID {

namespace {

using Sends = std::vector<std::pair<uint32_t, uint32_t>>;

// Fixture on the recording device, where each state send shows up as a recorded call.
class StateBlock : public ::testing::Test {
protected:
    // The first flush sends the fog range of the first view; the calls are then cleared so each
    // test sees only its own sends.
    void SetUp() override {
        ASSERT_TRUE(r.Open(64, 32));
        d = r.Recording();
        GR_Draw_Flush();   // the fog range of the first view
        d->clearCalls();
    }
    // Render states (device id, value) sent since the last look.
    Sends RenderSends() {
        Sends out;
        for (const gpu::Call& c : d->calls())
            if (c.op == gpu::Op::RenderState) out.emplace_back(static_cast<uint32_t>(c.a), c.e);
        d->clearCalls();
        return out;
    }
    // A state of 0 counts every sampler state sent to the unit. Unlike RenderSends, it leaves the
    // record in place.
    int SamplerSends(int unit, uint32_t state = 0) {
        int n = 0;
        for (const gpu::Call& c : d->calls())
            n += c.op == gpu::Op::SamplerState && c.a == unit && (state == 0 || static_cast<uint32_t>(c.b) == state);
        return n;
    }
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
};

TEST_F(StateBlock, SetsAreSentOnlyAtTheFlushAndOnlyWhenTheyDifferFromTheDevice) {
    struct Case {
        const char* name;
        void (*change)();
        Sends want;
    };
    const Case cases[] = {
        {"back to the device value: nothing",
         [] {
             // 2 and then 5, where 5 is the device's current value: nothing differs at the flush,
             // so nothing is sent.
             GR_State_SetRenderState(GR_RS_SRCBLEND, 2);
             GR_State_SetRenderState(GR_RS_SRCBLEND, 5);
         },
         {}},
        {"the same value twice: one send",
         [] {
             GR_State_SetRenderState(GR_RS_ALPHATESTREF, 40);
             GR_State_SetRenderState(GR_RS_ALPHATESTREF, 40);
         },
         {{gpu::RS_ALPHAREF, 40}}},
        {"push, additive blending, pop: clean again",
         [] {
             // A pop restores the block as it was before the push, so the blend change is undone
             // before the flush can send it.
             GR_State_Push();
             GR_Draw_SetBlendMode(1);
             GR_State_Pop();
         },
         {}},
        {"translated on the way: cull 2 is counter-clockwise, colour mask keeps 4 bits",
         [] {
             GR_State_SetRenderState(GR_RS_CULLMODE, 2);
             // 0x13 is binary 10011; keeping the low 4 bits gives 0011, which is 3.
             GR_State_SetRenderState(GR_RS_COLORWRITEENABLE, 0x13);
         },
         {{gpu::RS_CULLMODE, 3}, {gpu::RS_COLORWRITEENABLE, 3}}},
        {"stored but never sent: separate alpha blending",
         [] { GR_State_SetRenderState(GR_RS_SEPALPHAENABLE, 1); }, {}},
    };
    // After each case the three states it may have touched are set back and flushed, so the next
    // case starts equal to the device.
    for (const Case& c : cases) {
        c.change();
        EXPECT_TRUE(RenderSends().empty()) << c.name << ": nothing before the flush";
        GR_Draw_Flush();
        EXPECT_EQ(RenderSends(), c.want) << c.name;
        GR_State_SetRenderState(GR_RS_CULLMODE, 0);
        GR_State_SetRenderState(GR_RS_COLORWRITEENABLE, 15);
        GR_State_SetRenderState(GR_RS_ALPHATESTREF, 0);
        GR_Draw_Flush();
        d->clearCalls();
    }
    // Read back from the block, not the device: SRCBLENDALPHA reads 5, and SEPALPHAENABLE keeps
    // the 1 that was stored but never sent. State 36 and sampler stage 8 are outside the tables
    // and read 0.
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_SRCBLENDALPHA), 5u);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_SEPALPHAENABLE), 1u);
    EXPECT_EQ(GR_State_GetRenderState(36), 0u);
    EXPECT_EQ(GR_State_GetSamplerState(8, 0), 0u);
}

TEST_F(StateBlock, StackOverflowAndUnderflowPrintAndRestoreTheEdgeEntries) {
    // Thirty-two pushes, with reference values 100 to 131, fill the stack to depth 32. The next
    // push prints the overflow message and leaves the depth at 32.
    for (uint32_t i = 0; i < 32; ++i) {
        GR_State_SetRenderState(GR_RS_ALPHATESTREF, 100 + i);
        GR_State_Push();
    }
    GR_State_SetRenderState(GR_RS_ALPHATESTREF, 7);
    GR_State_Push();
    EXPECT_EQ(g_GPUState.depth, 32);
    GR_State_Pop();
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_ALPHATESTREF), 131u) << "entry 31";
    for (int i = 0; i < 31; ++i) GR_State_Pop();
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_ALPHATESTREF), 100u);
    // The value 9 is set at depth 0, then a pop below the bottom prints its message and restores
    // entry 0, which is 100.
    GR_State_SetRenderState(GR_RS_ALPHATESTREF, 9);
    GR_State_Pop();
    EXPECT_EQ(g_GPUState.depth, 0);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_ALPHATESTREF), 100u) << "entry 0 again";
    std::vector<std::string> lines = r.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GPU state stack has run out of space"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Attempting to drop below bottom of GPU state stack"), 1);
}

TEST_F(StateBlock, TranslationsPassTheirRangeAndFallBackOtherwise) {
    struct Case {
        uint32_t (*f)(uint32_t);
        uint32_t in, out;
    };
    // Values in range pass through unchanged and others take a fixed fallback. Blend maps 0 and 18
    // to 1, compare maps 0 and 9 to 8, and cull shifts 0, 1, 2 up by one.
    const Case cases[] = {
        {GR_State_BlendToD3D, 0, 1},   {GR_State_BlendToD3D, 2, 2},   {GR_State_BlendToD3D, 17, 17},
        {GR_State_BlendToD3D, 18, 1},  {GR_State_CompareToD3D, 0, 8}, {GR_State_CompareToD3D, 7, 7},
        {GR_State_CompareToD3D, 9, 8}, {GR_State_StencilOpToD3D, 1, 1}, {GR_State_StencilOpToD3D, 8, 8},
        {GR_State_StencilOpToD3D, 9, 1}, {GR_State_FogModeToD3D, 2, 2}, {GR_State_FogModeToD3D, 5, 3},
        {GR_State_CullToD3D, 0, 1},    {GR_State_CullToD3D, 1, 2},    {GR_State_CullToD3D, 2, 3},
        {GR_State_CullToD3D, 3, 1},    {GR_State_FillToD3D, 0, 3},    {GR_State_FillToD3D, 2, 2},
        {GR_State_ShadeToD3D, 1, 1},   {GR_State_ShadeToD3D, 3, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.in;
}

TEST_F(StateBlock, InterpolationOffMakesEveryStagePointFilteredIncludingStageSeven) {
    // Interpolation is turned on and flushed first, so turning it off is a real change that must
    // be sent.
    GR_Texture_SetInterpolation(true);
    GR_Draw_Flush();
    d->clearCalls();
    GR_Texture_SetInterpolation(false);
    GR_Draw_Flush();
    // Each of the eight stages, stage 7 included, gets exactly one mag and one min filter send,
    // each with value 1.
    for (int unit = 0; unit < 8; ++unit) {
        int point = 0;
        for (const gpu::Call& c : d->calls())
            point += c.op == gpu::Op::SamplerState && c.a == unit &&
                     (c.b == gpu::SS_MAGFILTER || c.b == gpu::SS_MINFILTER) && c.e == 1;
        EXPECT_EQ(point, 2) << "stage " << unit;
    }
    GR_Texture_SetRepeatExt(7, true);
    // Stage 8 is ignored, so the flush sends exactly two calls: the U and V addressing of stage 7.
    GR_Texture_SetRepeatExt(8, true);   // no such stage
    d->clearCalls();
    GR_Draw_Flush();
    EXPECT_EQ(SamplerSends(7, gpu::SS_ADDRESSU), 1);
    EXPECT_EQ(SamplerSends(7, gpu::SS_ADDRESSV), 1);
    EXPECT_EQ(d->calls().size(), 2u);
}

// Fog start and end travel as float bits in a 32-bit render state; memcpy reads those bits back as
// a float.
float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST_F(StateBlock, FogRangeFollowsTheProjectionAndNeedsDeviceSupport) {
    GR_3D_SetFog(true, 0x0000FF, 100, 1100);
    GR_Draw_Flush();
    EXPECT_EQ(d->renderState(gpu::RS_FOGENABLE), 1u);
    EXPECT_EQ(d->renderState(gpu::RS_FOGTABLEMODE), 3u);
    // The script colour 0x0000FF reaches the device as 0xFFFF0000: its low byte moves to the high
    // colour byte and alpha is set to 0xFF.
    EXPECT_EQ(d->renderState(gpu::RS_FOGCOLOR), 0xFFFF0000u);
    // Orthographic: rescaled into the depth range 1..32000.
    EXPECT_FLOAT_EQ(FloatOf(d->renderState(gpu::RS_FOGSTART)), static_cast<float>(99.0 / 31999.0));
    // Worked example: start 100 becomes (100 − 1) / (32000 − 1) = 99/31999, about 0.0031.
    EXPECT_FLOAT_EQ(FloatOf(d->renderState(gpu::RS_FOGEND)), static_cast<float>(1099.0 / 31999.0));
    // Perspective: the distances themselves, recomputed when the projection is stored.
    GR_3D_Enable(true);
    // Storing a perspective projection recomputes the range, so the raw distances 100 and 1100 are
    // sent.
    GR_View_Set(0, 0, 64, 32, 0);
    GR_Draw_Flush();
    EXPECT_EQ(FloatOf(d->renderState(gpu::RS_FOGSTART)), 100.0f);
    EXPECT_EQ(FloatOf(d->renderState(gpu::RS_FOGEND)), 1100.0f);
    GR_3D_Enable(false);

    gpu::Caps vertexOnly = d->caps();
    vertexOnly.fogTable = false;
    d->overrideCaps(vertexOnly);
    GR_3D_SetFog(true, 0, 0, 10);
    // Without table fog the fog falls back to vertex mode 3 with range fog on.
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_FOGVERTEXMODE), 3u);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_RANGEFOGENABLE), 1u);

    gpu::Caps none = vertexOnly;
    none.fogVertex = false;
    d->overrideCaps(none);
    GR_3D_SetFog(true, 0, 0, 10);
    // With neither kind of fog supported, fog is switched off in both the switches and the block.
    EXPECT_FALSE(g_GRSwitches.fogEnabled);
    EXPECT_EQ(GR_State_GetRenderState(GR_RS_FOGENABLE), 0u);
}

TEST_F(StateBlock, RecoveryResendsTheSamplerStatesOfAllEightStages) {
    // A device that needs a reset makes BeginFrame recover it, and the recovery resends the
    // sampler states of stages 0 to 7.
    d->injectLoss(gpu::Health::NeedsReset);
    ASSERT_TRUE(GR_D3D_BeginFrame());
    for (int unit = 0; unit < 8; ++unit) {
        EXPECT_GE(SamplerSends(unit, gpu::SS_MAGFILTER), 1) << unit;
        EXPECT_GE(SamplerSends(unit, gpu::SS_ADDRESSV), 1) << unit;
    }
    EXPECT_EQ(SamplerSends(8), 0) << "stage 8's sampler is fixed";
    GR_D3D_EndFrame(false);
}

TEST_F(StateBlock, RemoteDebuggerBufferHoldsRenderStatesOneToThirtyFive) {
    uint8_t buffer[140];
    // 35 states of 4 bytes each fill the 140-byte buffer, and state n starts at byte 4 × (n − 1).
    EXPECT_EQ(GR_State_WriteToBuffer(buffer), 35);
    EXPECT_EQ(buffer[0], 0) << "state 1, ztestenable";
    EXPECT_EQ(buffer[4 * 5], 5) << "state 6, srcblend";
    EXPECT_EQ(buffer[4 * 30], 0xFF) << "state 31, stencil mask";
}

}  // namespace

}  // namespace ZK_UNITY_ID
