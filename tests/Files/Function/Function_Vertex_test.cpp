// The vertex format and vertex buffer built-ins on the recording device: registration and the writer
// switch, format building and its refusals, both writer families, submits with their splitting,
// frozen buffers, buffers made from byte buffers, and bad calls under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/Buffer_Vertex.h"
#include "Code/Code_Function.h"
#include "Files/Graphics_API/GpuRig.h"
#include "Function/Function_Families.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_Functions.h"
#include "Services/Options.h"

namespace ZK_UNITY_ID {

using builtin::Args;
using builtin::N;

namespace {

// Drives the vertex format and vertex buffer built-ins through the function table on a recording
// device, checking ids, byte layouts, error texts and the draw calls each submit leaves. SetUp
// gives every test a fresh table, registering the buffer family before the format family, and
// empties the device's call log; TearDown frees buffers, then formats, then functions, before
// ending the frame. Tests call built-ins by name through Err and Num, read buffer bytes back with
// Bytes, and list (primitive, vertex count) pairs with Draws after GR_Draw_Flush hands batched
// work to the device. Format ids start at kFirstId and count up, while buffer ids are small slot
// numbers from 0.
constexpr double kFirstId = 16777216;

// Fixture over a recording-backend rig; the recording device pointer d is refreshed from the rig
// on each open, because reopening the rig replaces the device.
class VertexBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        // The rig must be open before the frame can begin, and the frame must be open before any
        // submit can reach the device.
        ASSERT_TRUE(rig.Open(64, 32));
        d = rig.Recording();
        ASSERT_TRUE(GR_D3D_BeginFrame());
        // Headless and no-errors mode keep error reports from stopping the run, so each test can
        // read the report text back.
        g_OptHeadless = g_OptNoErrors = true;
        // Run-time errors end the game instead of the process.
        g_Relaunched = true;
        // Starts from an empty function table so the two Init calls give the ids checked by the
        // registration test: 0–22 for the buffer family, 23–33 for the format family.
        Function_FreeAll();
        Function_VertexBuffer_Init();
        Function_VertexFormat_Init();
        // Drops the calls made while opening and beginning the frame, so Draws and drawCount see
        // only the test's own work.
        d->clearCalls();
    }
    void TearDown() override {
        // Buffers go before formats and functions, and the frame ends last, so nothing is left
        // open into the next test's SetUp.
        GR_VertexBuffer_FreeAll();
        GR_VertexFormat_FreeAll();
        Function_FreeAll();
        GR_D3D_EndFrame(false);
        g_OptHeadless = g_OptNoErrors = g_Relaunched = false;
    }

    // Calls the built-in and answers the error it reported ("" for none).
    static std::string Err(const char* name, Args&& args, double* result = nullptr) {
        // Clearing the last text and the aborting flag makes the answer describe this call alone;
        // without it an earlier error would show up again as this call's report.
        Error_SetLastText(nullptr);
        g_ErrorAborting = false;
        // The result starts at 12345, so a built-in that never sets it can be told apart from one
        // that answers -1 or 0, as the refused vertex_format_end shows.
        RValue r = builtin::Result(name, args, RValue_MakeReal(12345));
        if (result) *result = r.val;
        RValue_Free(&r);
        // A null last text means no report and is turned into the empty string.
        return Error_LastText() ? Error_LastText() : "";
    }
    // Calls a built-in that must not report, and answers its numeric result.
    static double Num(const char* name, Args&& args) {
        double r = 0;
        const std::string e = Err(name, std::move(args), &r);
        EXPECT_EQ(e, "") << name;
        return r;
    }
    static bool Has(const std::string& error, const char* text) { return error.find(text) != std::string::npos; }

    // position (two floats), colour, texcoord: stride 20.
    static double Format2D() {
        Num("vertex_format_begin", {});
        Num("vertex_format_add_position", {});
        Num("vertex_format_add_colour", {});
        Num("vertex_format_add_textcoord", {});
        return Num("vertex_format_end", {});
    }
    // position_3d, colour, texcoord: stride 24.
    static double Format3D() {
        Num("vertex_format_begin", {});
        Num("vertex_format_add_position_3d", {});
        Num("vertex_format_add_colour", {});
        Num("vertex_format_add_texcoord", {});
        return Num("vertex_format_end", {});
    }
    // Copies the first n bytes of the CPU copy. The buffer must exist and must not be frozen,
    // because freezing leaves data null, as the frozen-buffer test shows.
    static std::vector<uint8_t> Bytes(double buffer, size_t n) {
        const VertexBuffer* b = GR_VertexBuffer_Find(static_cast<int>(buffer));
        return std::vector<uint8_t>(b->data, b->data + n);
    }
    // For each draw the device recorded, keeps field a, the primitive type, and field b, the
    // vertex count.
    std::vector<std::pair<int, int>> Draws() const {
        std::vector<std::pair<int, int>> out;
        for (const gpu::Call& c : d->calls())
            if (c.op == gpu::Op::Draw) out.emplace_back(c.a, c.b);
        return out;
    }

    rig::EngineRig rig{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
};

// A built-in's registered name and its argument count. Tables list them in registration order, so
// a row's index gives its id within its family.
struct Row {
    const char* name;
    int argc;
};
// Eleven format built-ins, registered from id 23 onward.
const Row kFormatTable[] = {
    {"vertex_format_begin", 0},        {"vertex_format_delete", 1},        {"vertex_format_end", 0},
    {"vertex_format_add_position", 0}, {"vertex_format_add_position_3d", 0}, {"vertex_format_add_colour", 0},
    {"vertex_format_add_color", 0},    {"vertex_format_add_normal", 0},    {"vertex_format_add_textcoord", 0},
    {"vertex_format_add_texcoord", 0}, {"vertex_format_add_custom", 2},
};
// Twenty-three buffer built-ins, registered from id 0.
const Row kBufferTable[] = {
    {"vertex_create_buffer", 0},   {"vertex_create_buffer_ext", 1},
    {"vertex_delete_buffer", 1},   {"vertex_begin", 2},
    {"vertex_end", 1},             {"vertex_position", 3},
    {"vertex_position_3d", 4},     {"vertex_colour", 3},
    {"vertex_color", 3},           {"vertex_argb", 2},
    {"vertex_texcoord", 3},        {"vertex_normal", 4},
    {"vertex_float1", 2},          {"vertex_float2", 3},
    {"vertex_float3", 4},          {"vertex_float4", 5},
    {"vertex_ubyte4", 5},          {"vertex_submit", 3},
    {"vertex_freeze", 1},          {"vertex_get_number", 1},
    {"vertex_get_buffer_size", 1}, {"vertex_create_buffer_from_buffer", 2},
    {"vertex_create_buffer_from_buffer_ext", 4},
};
// The fourteen writers, submit and freeze whose handlers Function_VertexWrite_Init replaces; every
// other entry keeps its handler.
const char* const kSwitched[] = {"vertex_position", "vertex_position_3d", "vertex_colour", "vertex_color",
                                 "vertex_argb",     "vertex_texcoord",    "vertex_normal", "vertex_float1",
                                 "vertex_float2",   "vertex_float3",      "vertex_float4", "vertex_ubyte4",
                                 "vertex_submit",   "vertex_freeze"};

TEST_F(VertexBuiltins, FamiliesRegisterInOrderAndTheWriterSwitchKeepsNamesAndIndices) {
    // The buffer family registers first here, as in the runner's start-up.
    struct Family {
        const Row* rows;
        int count;
        int first;
    } families[] = {{kBufferTable, 23, 0}, {kFormatTable, 11, 23}};
    // 23 + 11 = 34 entries, so nothing else was registered.
    ASSERT_EQ(Function_Count(), 34);
    // Checks that every name resolves to the same id and argument count. It runs before and after
    // the swap, which shows the switch changes handlers only.
    auto check = [&](const char* when) {
        for (const Family& f : families)
            for (int i = 0; i < f.count; ++i) {
                int id = -1;
                ASSERT_TRUE(Function_Find(f.rows[i].name, &id)) << f.rows[i].name;
                EXPECT_EQ(id, f.first + i) << f.rows[i].name << " " << when;
                EXPECT_EQ(Function_Entry(id)->argc, f.rows[i].argc) << f.rows[i].name;
            }
    };
    check("at start");
    std::vector<TRoutine> before;
    for (int i = 0; i < 34; ++i) before.push_back(Function_Entry(i)->function);
    // Passing false installs the other handler set under the same names and ids.
    Function_VertexWrite_Init(false);
    check("after the release switch");
    int changed = 0;
    // Counts entries whose handler differs from the start; exactly the fourteen in kSwitched may
    // differ.
    for (int i = 0; i < 34; ++i) changed += Function_Entry(i)->function != before[static_cast<size_t>(i)];
    EXPECT_EQ(changed, 14);
    for (const char* name : kSwitched) {
        int id;
        ASSERT_TRUE(Function_Find(name, &id));
        EXPECT_NE(Function_Entry(id)->function, before[static_cast<size_t>(id)]) << name;
    }
    // Passing true puts every original handler back, so all 34 entries match again.
    Function_VertexWrite_Init(true);
    for (int i = 0; i < 34; ++i) EXPECT_EQ(Function_Entry(i)->function, before[static_cast<size_t>(i)]);

    // The runner's release-mode switch drives it.
    Runner_SetReleaseMode(false);
    int submit;
    ASSERT_TRUE(Function_Find("vertex_submit", &submit));
    EXPECT_NE(Function_Entry(submit)->function, before[static_cast<size_t>(submit)]);
    // True restores the original submit handler.
    Runner_SetReleaseMode(true);
    EXPECT_EQ(Function_Entry(submit)->function, before[static_cast<size_t>(submit)]);
}

TEST_F(VertexBuiltins, FormatIdsCountUpAndAreNeverReused) {
    EXPECT_EQ(Format2D(), kFirstId);
    // Deleting the only format does not free its id for reuse: the next build gets kFirstId + 1.
    Num("vertex_format_delete", {N(kFirstId)});
    EXPECT_EQ(GR_VertexFormat_Find(static_cast<int32_t>(kFirstId)), nullptr);
    EXPECT_EQ(Format2D(), kFirstId + 1);
    EXPECT_EQ(Format3D(), kFirstId + 2);
    // An empty format is a format too.
    Num("vertex_format_begin", {});
    // Four formats have been built, so a format with no elements takes kFirstId + 3.
    EXPECT_EQ(Num("vertex_format_end", {}), kFirstId + 3);
}

TEST_F(VertexBuiltins, ElementsGetOffsetsBitsAndUsageIndicesPerUsage) {
    const VertexFormat* f = GR_VertexFormat_Find(static_cast<int32_t>(Format2D()));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stride, 20u);
    // One bit per element in order, so three elements give bits 0–2, which is 7.
    EXPECT_EQ(f->elementMask, 7u);
    // One bit for each usage present, set by position, colour and texcoord.
    EXPECT_EQ(f->usageMask, (1u << 1) | (1u << 2) | (1u << 4));
    // Each offset is the running total of the earlier sizes: 0, then 0 + 8, then 8 + 4.
    const int offsets[] = {0, 8, 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f->elements[i].offset, offsets[i]);
        EXPECT_EQ(f->elements[i].bit, 1u << i);
    }

    // Two texture coordinates around a colour: indices 0 and 1; the colour has its own 0.
    Num("vertex_format_begin", {});
    Num("vertex_format_add_texcoord", {});
    Num("vertex_format_add_colour", {});
    // Custom type 4 with usage 4 adds a second FLOAT4 texcoord. Usage indices count per usage, so
    // it takes index 1 while the colour between the two texcoords keeps index 0.
    Num("vertex_format_add_custom", {N(4), N(4)});
    // Worked layout: texcoord 0–7, colour 8–11, float4 12–27, ubyte4 28–31, so the stride is 32.
    Num("vertex_format_add_custom", {N(6), N(14)});
    const VertexFormat* g = GR_VertexFormat_Find(static_cast<int32_t>(Num("vertex_format_end", {})));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->declaration, nullptr);
    ASSERT_EQ(g->declaration->count, 4);
    struct {
        int type, usage, index, offset;
    } want[] = {{gpu::VT_FLOAT2, gpu::VU_TEXCOORD, 0, 0},
                {gpu::VT_COLOUR, gpu::VU_COLOUR, 0, 8},
                {gpu::VT_FLOAT4, gpu::VU_TEXCOORD, 1, 12},
                {gpu::VT_UBYTE4, gpu::VU_SAMPLE, 0, 28}};
    for (int i = 0; i < 4; ++i) {
        const gpu::VertexElement& e = g->declaration->elements[i];
        EXPECT_EQ(e.type, want[i].type) << i;
        EXPECT_EQ(e.usage, want[i].usage) << i;
        EXPECT_EQ(e.usageIndex, want[i].index) << i;
        EXPECT_EQ(e.offset, want[i].offset) << i;
    }
    EXPECT_EQ(g->stride, 32u);
}

TEST_F(VertexBuiltins, AFormatTheDeviceCannotDescribeKeepsItsIdWithoutALayout) {
    // The device takes at most 16 elements.
    Num("vertex_format_begin", {});
    // Each custom type-1 element takes 4 bytes; 17 of them give 68, one more than the device's
    // limit.
    for (int i = 0; i < 17; ++i) Num("vertex_format_add_custom", {N(1), N(12)});
    const double id = Num("vertex_format_end", {});
    EXPECT_EQ(id, kFirstId);
    const VertexFormat* f = GR_VertexFormat_Find(static_cast<int32_t>(id));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->declaration, nullptr);
    // The format keeps its element list and stride even though no device layout was made.
    EXPECT_EQ(f->stride, 68u);
    const std::vector<std::string> lines = rig.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Could not create native vertex format"), lines.end());

    // Its buffers still write and submit; the device gets no layout for them.
    const double b = Num("vertex_create_buffer", {});
    Num("vertex_begin", {N(b), N(id)});
    // One float1 per element fills one 68-byte vertex.
    for (int i = 0; i < 17; ++i) Num("vertex_float1", {N(b), N(i)});
    Num("vertex_end", {N(b)});
    EXPECT_EQ(Err("vertex_submit", {N(b), N(1), N(-1)}), "");
    GR_Draw_Flush();
    ASSERT_EQ(d->drawCount(), 1u);
    // The device still receives the raw 68 bytes of the one vertex.
    EXPECT_EQ(d->drawVertices(0).size(), 68u);

    // Shut-down: every format goes; ids go on counting in the run.
    GR_VertexFormat_FreeAll();
    EXPECT_EQ(GR_VertexFormat_Find(static_cast<int32_t>(id)), nullptr);
    EXPECT_EQ(Format2D(), kFirstId + 1);
}

TEST_F(VertexBuiltins, BuilderRefusalsReportTheirTextsAndChangeNothing) {
    double r = 0;
    // Ending with no format open reports the error and leaves the result unset, so it keeps Err's
    // 12345.
    EXPECT_TRUE(Has(Err("vertex_format_end", {}, &r), "vertex_format_end(): Can't end format, you haven't started one yet."));
    EXPECT_EQ(r, 12345);   // no id
    EXPECT_TRUE(Has(Err("vertex_format_add_normal", {}), "vertex_format_add_normal(): haven't started a new format."));
    // A wrong argument count answers -1 and opens nothing, as the next line checks.
    EXPECT_TRUE(Has(Err("vertex_format_begin", {N(1)}, &r), "vertex_format_begin(): Illegal argument count"));
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(Has(Err("vertex_format_end", {}), "haven't started one yet"));   // the refused begin began nothing

    // A successful begin answers -1; a second begin while building is refused.
    EXPECT_EQ(Num("vertex_format_begin", {}), -1);
    EXPECT_TRUE(Has(Err("vertex_format_begin", {}), "Can't start a new format, still creating another one."));
    struct {
        double type, usage;
        const char* error;
    } custom[] = {{7, 1, "vertex_format_add_custom(): illegal types"},
                  {0, 1, "vertex_format_add_custom(): illegal types"},
                  {1, 15, "vertex_format_add_custom(): illegal usage"},
                  {1, 0, "vertex_format_add_custom(): illegal usage"}};
    for (const auto& c : custom) EXPECT_TRUE(Has(Err("vertex_format_add_custom", {N(c.type), N(c.usage)}), c.error));
    // With no arguments, both inputs read as invalid and the type check reports first.
    EXPECT_TRUE(Has(Err("vertex_format_add_custom", {}), "illegal types"));   // a short call reads nothing

    const char* adders[] = {"vertex_format_add_position", "vertex_format_add_position_3d", "vertex_format_add_colour",
                            "vertex_format_add_normal", "vertex_format_add_textcoord"};
    // Thirty-two elements fit in one format: the five adders in turn, with i % 5 picking 0..4.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(Err(adders[i % 5], {}), "") << i;
    // The 33rd element is refused for every adder, each report naming its own built-in.
    for (const char* a : adders) EXPECT_TRUE(Has(Err(a, {}), (std::string(a) + "(): Too many elements").c_str()));
    // vertex_format_add_color reports under the colour spelling, so the two names share one
    // handler.
    EXPECT_TRUE(Has(Err("vertex_format_add_color", {}), "vertex_format_add_colour(): Too many elements"));
    EXPECT_TRUE(Has(Err("vertex_format_add_custom", {N(1), N(1)}), "vertex_format_add_custom(): Too many elements"));
    const VertexFormat* f = GR_VertexFormat_Find(static_cast<int32_t>(Num("vertex_format_end", {})));
    ASSERT_NE(f, nullptr);
    // The refusals added nothing: 32 elements, every mask bit set.
    EXPECT_EQ(f->elementCount, 32);
    EXPECT_EQ(f->elementMask, 0xFFFFFFFFu);
}

TEST_F(VertexBuiltins, DeletingAFormatEmptiesTheCacheAndFailsItsBuffers) {
    const double fmt = Format2D();
    // An unknown id is ignored without a report.
    Num("vertex_format_delete", {N(12345678)});   // unknown: nothing
    // Looking the format up stores it in the cache that the delete below must empty.
    ASSERT_NE(GR_VertexFormat_Find(static_cast<int32_t>(fmt)), nullptr);   // now cached
    const double b = Num("vertex_create_buffer", {});
    Num("vertex_begin", {N(b), N(fmt)});
    Num("vertex_position", {N(b), N(1), N(2)});
    // The buffer stays in its begun state, but its format record is gone.
    Num("vertex_format_delete", {N(fmt)});
    EXPECT_EQ(GR_VertexFormat_Find(static_cast<int32_t>(fmt)), nullptr);
    // The validating writer finds no format and reports.
    EXPECT_TRUE(Has(Err("vertex_colour", {N(b), N(0), N(1)}), "VERTEX BUILDER: vertex format invalid\n\n"));
    // The release writers find no format record and take nothing.
    Function_VertexWrite_Init(false);
    // Records the used size so the release writer can be shown to store nothing.
    const uint32_t used = GR_VertexBuffer_Find(static_cast<int>(b))->used;
    Num("vertex_colour", {N(b), N(0), N(1)});
    EXPECT_EQ(GR_VertexBuffer_Find(static_cast<int>(b))->used, used);
    Function_VertexWrite_Init(true);
    // Clears the half-written vertex's mark, because vertex_end refuses a buffer whose vertex is
    // not finished.
    GR_VertexBuffer_Find(static_cast<int>(b))->writtenMask = 0;
    Num("vertex_end", {N(b)});
    // Submit looks up the deleted format and reports rather than drawing.
    EXPECT_TRUE(Has(Err("vertex_submit", {N(b), N(4), N(-1)}), "vertex_submit: vertex format invalid"));
}

TEST_F(VertexBuiltins, ValidatingWritersFillElementsInAnyOrder) {
    const double fmt = Format2D();
    const double a = Num("vertex_create_buffer", {});
    const double b = Num("vertex_create_buffer", {});
    // Buffer ids are slots from 0 in creation order.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    Num("vertex_begin", {N(a), N(fmt)});
    Num("vertex_begin", {N(b), N(fmt)});
    for (int v = 0; v < 2; ++v) {
        // A writer that stores successfully answers 0.
        EXPECT_EQ(Num("vertex_position", {N(a), N(v), N(2)}), 0);
        // Colour 0x0000FF with alpha 0.5 gives the same word as argb 0x7FFF0000, as the check
        // below confirms: the channel order is reversed and 0.5 becomes 0x7F.
        Num("vertex_colour", {N(a), N(0x0000FF), N(0.5)});
        Num("vertex_texcoord", {N(a), N(0.25), N(0.5)});
        // Buffer b writes its elements in another order, yet each lands at its format offset, so
        // both buffers end up with the same 40 bytes.
        Num("vertex_texcoord", {N(b), N(0.25), N(0.5)});
        Num("vertex_argb", {N(b), N(0x7FFF0000u)});
        Num("vertex_float2", {N(b), N(v), N(2)});   // the position is the first float2 not written
    }
    for (double buf : {a, b}) {
        EXPECT_EQ(Num("vertex_get_number", {N(buf)}), 2);
        // Two vertices of stride 20 use 40 bytes.
        EXPECT_EQ(GR_VertexBuffer_Find(static_cast<int>(buf))->used, 40u);
    }
    EXPECT_EQ(Bytes(a, 40), Bytes(b, 40));
    uint32_t word;
    // The colour of vertex 0 sits at offset 8, after the two position floats.
    std::memcpy(&word, Bytes(a, 12).data() + 8, 4);
    EXPECT_EQ(word, 0x7FFF0000u);
    float uv[2];
    std::memcpy(uv, Bytes(a, 20).data() + 12, 8);
    EXPECT_EQ(uv[0], 0.25f);

    // float2 fills the position first, then the texcoord.
    Num("vertex_begin", {N(a), N(fmt)});
    Num("vertex_float2", {N(a), N(1), N(2)});
    Num("vertex_float2", {N(a), N(3), N(4)});
    float both[4];
    std::memcpy(both, Bytes(a, 20).data(), 8);
    // The second float2 went to the texcoord at offset 12, the next float2 element not yet
    // written.
    std::memcpy(both + 2, Bytes(a, 20).data() + 12, 8);
    EXPECT_EQ(std::vector<float>(both, both + 4), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(VertexBuiltins, ValidatingWriterErrorsAreFatalAndStoreNothing) {
    const double fmt = Format2D();
    const double b = Num("vertex_create_buffer", {});
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* error;
    };
    // Cases run before any begin. Buffer 0 exists but is not building; 7 and -1 are not buffers;
    // too few arguments fail the count check.
    const Case notBegun[] = {
        {"vertex_position", {0, 1, 2}, "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"vertex_position", {7, 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_position", {-1, 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_position", {0, 1}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_ubyte4", {0, 1, 2, 3}, "VERTEX BUILDER: Illegal argument count"},
    };
    auto run = [&](const Case& c) {
        Args args;
        std::vector<RValue> v;
        for (double x : c.args) v.push_back(N(x));
        Error_SetLastText(nullptr);
        g_ErrorAborting = false;
        RValue r = RValue_MakeReal(9);
        int id;
        ASSERT_TRUE(Function_Find(c.name, &id));
        // Calls the handler directly so the result can start at 9 and be seen set to 0 after a
        // failure.
        Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(v.size()), v.data());
        EXPECT_EQ(r.val, 0) << c.error;
        const std::string e = Error_LastText() ? Error_LastText() : "";
        // Every writer error is reported as fatal.
        EXPECT_TRUE(Has(e, "FATAL ")) << c.error;
        EXPECT_TRUE(Has(e, c.error)) << e;
    };
    for (const Case& c : notBegun) run(c);
    Num("vertex_begin", {N(b), N(fmt)});
    Num("vertex_position", {N(b), N(1), N(2)});
    // Cases after the position of vertex 0 was written. Writing it again is refused until the
    // vertex is complete, and the normal and float4 writers fail because the format has no such
    // element.
    const Case begun[] = {
        {"vertex_position", {0, 5, 6}, "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"},
        {"vertex_normal", {0, 1, 2, 3}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {"vertex_float4", {0, 1, 2, 3, 4}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
    };
    for (const Case& c : begun) run(c);
    float xy[2];
    std::memcpy(xy, Bytes(b, 8).data(), 8);
    // The refused writes left the first position as written.
    EXPECT_EQ(xy[0], 1);
    EXPECT_EQ(xy[1], 2);
    // A half-written vertex cannot be ended.
    double r = 0;
    EXPECT_TRUE(Has(Err("vertex_end", {N(b)}, &r), "Must finish writing vertex before end."));
    // The refused end keeps the buffer building in its format.
    EXPECT_EQ(GR_VertexBuffer_Find(static_cast<int>(b))->buildingFormat, fmt);
}

TEST_F(VertexBuiltins, RunTimeErrorsOfBeginEndAndSize) {
    const double fmt = Format2D();
    const double b = Num("vertex_create_buffer", {});
    // Buffer 5 was never created.
    EXPECT_TRUE(Has(Err("vertex_begin", {N(5), N(fmt)}), "Illegal vertex buffer specified\n"));
    // fmt + 9 names no built format.
    EXPECT_TRUE(Has(Err("vertex_begin", {N(b), N(fmt + 9)}), "Illegal vertex format specified"));
    EXPECT_TRUE(Has(Err("vertex_end", {N(5)}), "Illegal vertex buffer specified."));
    double r = 0;
    EXPECT_TRUE(Has(Err("vertex_get_buffer_size", {N(5)}, &r), "Vertex Buffer index is out of range"));
    // The size query answers -1 for a missing buffer, while the count query below answers 0.
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(Has(Err("vertex_get_number", {N(5)}, &r), "vertex_get_number: specified vertex buffer doesn't exists"));
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(Has(Err("vertex_delete_buffer", {N(5)}), "vertex_delete_buffer: Invalid vertex buffer specified"));
    EXPECT_TRUE(Has(Err("vertex_create_buffer", {N(1)}, &r), "vertex_create_buffer: Illegal argument count"));
    EXPECT_EQ(r, -1);
    // vertex_end on a buffer never begun leaves no content format.
    Num("vertex_end", {N(b)});
    // Ending a buffer that was never begun sets no content format, which stays -1.
    EXPECT_EQ(GR_VertexBuffer_Find(static_cast<int>(b))->contentFormat, -1);
}

TEST_F(VertexBuiltins, BuffersGrowByHalfPlusAStrideAndReuseSlots) {
    const double fmt = Format2D();
    const double b = Num("vertex_create_buffer_ext", {N(10)});
    // A requested size of 10 still gives 256 bytes.
    EXPECT_EQ(Num("vertex_get_buffer_size", {N(b)}), 256);
    Num("vertex_begin", {N(b), N(fmt)});
    // 12 × 20 = 240 bytes, within 256.
    for (int v = 0; v < 12; ++v) {   // 240 bytes fit
        Num("vertex_position", {N(b), N(v), N(0)});
        Num("vertex_colour", {N(b), N(0), N(1)});
        Num("vertex_texcoord", {N(b), N(0), N(0)});
    }
    EXPECT_EQ(Num("vertex_get_buffer_size", {N(b)}), 256);
    Num("vertex_position", {N(b), N(12), N(0)});
    // The first write of vertex 13 grows the buffer by half its size plus one stride: 256 + 128 +
    // 20 = 404.
    EXPECT_EQ(Num("vertex_get_buffer_size", {N(b)}), 256 + 128 + 20);

    // Slot 0 is taken, so the new buffer takes 1.
    EXPECT_EQ(Num("vertex_create_buffer", {}), 1);
    EXPECT_EQ(Num("vertex_delete_buffer", {N(0)}), -1);
    EXPECT_EQ(GR_VertexBuffer_Find(0), nullptr);
    // Deleting buffer 0 freed its slot, which the next create takes again.
    EXPECT_EQ(Num("vertex_create_buffer", {}), 0);
    // The plain create gives 32768 bytes.
    EXPECT_EQ(Num("vertex_get_buffer_size", {N(0)}), 32768);
}

TEST_F(VertexBuiltins, ReleaseWritersStoreInCallOrderAndIgnoreBadCalls) {
    const double fmt = Format2D();
    const double b = Num("vertex_create_buffer_ext", {N(256)});
    const double frozen = Num("vertex_create_buffer", {});
    Num("vertex_begin", {N(frozen), N(fmt)});
    Num("vertex_position", {N(frozen), N(0), N(0)});
    Num("vertex_colour", {N(frozen), N(0), N(1)});
    Num("vertex_texcoord", {N(frozen), N(0), N(0)});
    Num("vertex_end", {N(frozen)});
    Num("vertex_freeze", {N(frozen)});
    // This buffer is complete and frozen, and serves below as a buffer the release writers must
    // skip.
    ASSERT_TRUE(GR_VertexBuffer_Find(static_cast<int>(frozen))->frozen);

    Function_VertexWrite_Init(false);
    // Outside begin/end, unknown numbers and the frozen buffer take nothing.
    const double bad[] = {-1, 2, 31, 32, 1e9, -2147483648.0, frozen, b};
    for (double n : bad) {
        Num("vertex_position", {N(n), N(1), N(2)});
        Num("vertex_float4", {N(n), N(1), N(2), N(3), N(4)});
        Num("vertex_position", {N(n)});   // short
    }
    // None of these calls stored anything in b.
    EXPECT_EQ(GR_VertexBuffer_Find(static_cast<int>(b))->used, 0u);
    // Release submit and freeze ignore an unknown buffer without a report, and freezing again does
    // nothing.
    Num("vertex_submit", {N(99), N(4), N(-1)});
    Num("vertex_freeze", {N(99)});
    Num("vertex_freeze", {N(frozen)});

    Function_VertexWrite_Init(true);
    // vertex_begin is not a switched entry, so the validating set is turned back on only around
    // this begin.
    Num("vertex_begin", {N(b), N(fmt)});
    Function_VertexWrite_Init(false);
    // Release writers append at the current write position: the texcoord lands at offset 0, then
    // the colour at 8, then the position at 12.
    Num("vertex_texcoord", {N(b), N(5), N(6)});   // out of format order: stored where it is written
    Num("vertex_colour", {N(b), N(0x0000FF), N(0.5)});
    Num("vertex_position", {N(b), N(1), N(2)});
    const VertexBuffer* rec = GR_VertexBuffer_Find(static_cast<int>(b));
    EXPECT_EQ(rec->used, 20u);
    // 8 + 4 + 8 = 20 bytes make one stride, so the vertex is counted.
    EXPECT_EQ(rec->vertexCount, 1);
    float f[2];
    std::memcpy(f, Bytes(b, 20).data(), 8);
    EXPECT_EQ(f[0], 5);
    uint32_t word;
    std::memcpy(&word, Bytes(b, 20).data() + 8, 4);
    // The colour at offset 8 is stored as in the validating writer.
    EXPECT_EQ(word, 0x7FFF0000u);
    // A short call writes zeros for what it did not pass.
    Num("vertex_float4", {N(b), N(7)});
    // float4 always stores 16 bytes: 20 + 16 = 36.
    EXPECT_EQ(rec->used, 36u);
    Function_VertexWrite_Init(true);
}

TEST_F(VertexBuiltins, SubmitDrawsThroughTheBatcherAndSplitsLists) {
    const double fmt = Format3D();
    // 100,000 vertices of stride 24 need 2,400,000 bytes.
    int byteBuffer = Buffer_Create(2400000, BUFFER_FIXED, 1);
    IBuffer* src = Buffer_Find(byteBuffer);
    src->usedSize = 2400000;
    // Writes each vertex's index into its first 4 bytes, so a draw's first vertex shows where its
    // part begins.
    for (int i = 0; i < 100000; ++i) std::memcpy(src->data + static_cast<size_t>(i) * 24, &i, 4);
    // Copies all 100,000 vertices from offset 0.
    const double b = Num("vertex_create_buffer_from_buffer_ext", {N(byteBuffer), N(fmt), N(0), N(100000)});
    EXPECT_EQ(Num("vertex_get_number", {N(b)}), 100000);

    Num("vertex_submit", {N(b), N(4), N(-1)});
    GR_Draw_Flush();
    // Allocations of 65,535 and 34,465 vertices; the device draws the second's whole triangles.
    EXPECT_EQ(Draws(), (std::vector<std::pair<int, int>>{{4, 65535}, {4, 34464}}));
    std::vector<uint8_t> second = d->drawVertices(1);
    ASSERT_EQ(second.size(), 34464u * 24);
    int first;
    std::memcpy(&first, second.data(), 4);
    // The second draw starts at vertex 65,535, right after the first part.
    EXPECT_EQ(first, 65535);

    // Points split at 65,536.
    d->clearCalls();
    Num("vertex_submit", {N(b), N(1), N(-1)});
    GR_Draw_Flush();
    // With points the first part holds 65,536 vertices, leaving 34,464.
    EXPECT_EQ(Draws(), (std::vector<std::pair<int, int>>{{1, 65536}, {1, 34464}}));

    // For this buffer, types 3, 5 and 6 report nothing and draw nothing.
    for (int strip : {3, 5, 6}) {
        d->clearCalls();
        EXPECT_EQ(Err("vertex_submit", {N(b), N(strip), N(-1)}), "");
        GR_Draw_Flush();
        EXPECT_TRUE(Draws().empty()) << strip;
    }
    Buffer_Free(byteBuffer);

    // A small buffer goes in one allocation with its bytes.
    const double s = Num("vertex_create_buffer", {});
    Num("vertex_begin", {N(s), N(fmt)});
    for (int v = 0; v < 3; ++v) {
        Num("vertex_position_3d", {N(s), N(v), N(0), N(0)});
        Num("vertex_colour", {N(s), N(0xFFFFFF), N(1)});
        Num("vertex_texcoord", {N(s), N(0), N(0)});
    }
    // A buffer that was never ended refuses submit.
    EXPECT_TRUE(Has(Err("vertex_submit", {N(s), N(4), N(-1)}), "vertex_submit: Must finish with vertex_end() before submitting."));
    Num("vertex_end", {N(s)});
    // Begun again: the finished content still draws, in the old format.
    Num("vertex_begin", {N(s), N(fmt)});
    Num("vertex_position_3d", {N(s), N(0), N(0), N(0)});
    d->clearCalls();
    double r = 0;
    // After an end, submit during a new begin reports nothing and answers -1, its success value
    // here.
    EXPECT_EQ(Err("vertex_submit", {N(s), N(4), N(-1)}, &r), "");
    EXPECT_EQ(r, -1);
    GR_Draw_Flush();
    // vertex_begin set the count back to 0, so nothing is drawn until the next vertices are finished.
    EXPECT_TRUE(Draws().empty());
    Num("vertex_colour", {N(s), N(0xFFFFFF), N(1)});
    Num("vertex_texcoord", {N(s), N(0), N(0)});
    // The finished vertex makes a count of 1, drawn as one point.
    Num("vertex_submit", {N(s), N(1), N(-1)});
    GR_Draw_Flush();
    EXPECT_EQ(Draws(), (std::vector<std::pair<int, int>>{{1, 1}}));

    // Type 7 is out of range for an unfrozen buffer.
    EXPECT_TRUE(Has(Err("vertex_submit", {N(s), N(7), N(-1)}), "vertex_submit: Primitive type error."));
    // Submit needs three arguments.
    EXPECT_TRUE(Has(Err("vertex_submit", {N(s), N(4)}), "vertex_submit: Illegal argument count"));
    // Buffer 40 does not exist.
    EXPECT_TRUE(Has(Err("vertex_submit", {N(40), N(4), N(-1)}), "vertex_submit: Illegal vertex buffer specified."));
}

TEST_F(VertexBuiltins, ForgedTextureValuesDrawUntextured) {
    const double fmt = Format2D();
    const double b = Num("vertex_create_buffer", {});
    Num("vertex_begin", {N(b), N(fmt)});
    for (int v = 0; v < 3; ++v) {
        Num("vertex_position", {N(b), N(v), N(0)});
        Num("vertex_colour", {N(b), N(0), N(1)});
        Num("vertex_texcoord", {N(b), N(0), N(0)});
    }
    Num("vertex_end", {N(b)});
    const uint32_t px[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const int page = GR_Texture_CreatePageFromPixels(2, 2, px, sizeof px);
    ASSERT_GE(page, 0);
    // A real page value maps to its texture object.
    EXPECT_EQ(GR_VertexBuffer_Texture(page), GR_Texture_GetObject(page));
    TexturePageEntry unregistered{};
    // Negative, out of range, large and the address of an unregistered entry: none names a created
    // page.
    const int64_t forged[] = {-1, 9999, 16385, 0x7FFF0000, reinterpret_cast<intptr_t>(&unregistered)};
    for (int64_t t : forged) {
        // Each forged value maps to no texture.
        EXPECT_EQ(GR_VertexBuffer_Texture(t), nullptr) << t;
        d->clearCalls();
        // The texture goes in as a 64-bit integer value rather than a real.
        Args args{N(b), N(4), RValue_MakeInt64(t)};
        Error_SetLastText(nullptr);
        RValue r = builtin::Result("vertex_submit", args);
        RValue_Free(&r);
        GR_Draw_Flush();
        // Submit still draws once, without a texture.
        EXPECT_EQ(Draws().size(), 1u) << t;
    }
    GR_Texture_FreePage(page);
}

TEST_F(VertexBuiltins, FrozenBuffersDrawFromTheirDeviceStream) {
    const double fmt = Format2D();
    const double b = Num("vertex_create_buffer", {});
    // Freeze takes one argument.
    EXPECT_TRUE(Has(Err("vertex_freeze", {N(b), N(1)}), "vertex_freeze: Illegal argument count"));
    Num("vertex_begin", {N(b), N(fmt)});
    // A building buffer cannot be frozen.
    EXPECT_TRUE(Has(Err("vertex_freeze", {N(b)}), "vertex_freeze: must end the vertex builder first"));
    for (int v = 0; v < 4; ++v) {
        Num("vertex_position", {N(b), N(v), N(v)});
        Num("vertex_argb", {N(b), N(0xFF00FF00u)});
        Num("vertex_texcoord", {N(b), N(0), N(0)});
    }
    Num("vertex_end", {N(b)});
    // Keeps the CPU bytes, since freezing drops them.
    const std::vector<uint8_t> bytes = Bytes(b, 80);
    // Freezing answers -1, leaves the buffer marked frozen and frees its CPU data.
    EXPECT_EQ(Num("vertex_freeze", {N(b)}), -1);
    const VertexBuffer* rec = GR_VertexBuffer_Find(static_cast<int>(b));
    EXPECT_TRUE(rec->frozen);
    EXPECT_EQ(rec->data, nullptr);
    // A frozen buffer counts as illegal for freeze, begin and the writers alike.
    EXPECT_TRUE(Has(Err("vertex_freeze", {N(b)}), "vertex_freeze: Illegal vertex buffer specified."));
    EXPECT_TRUE(Has(Err("vertex_begin", {N(b), N(fmt)}), "Illegal vertex buffer specified"));
    EXPECT_TRUE(Has(Err("vertex_position", {N(b), N(0), N(0)}), "VERTEX BUILDER: Illegal vertex buffer specified."));
    // The vertex count and the 32768 size stay readable after freezing.
    EXPECT_EQ(Num("vertex_get_number", {N(b)}), 4);
    EXPECT_EQ(Num("vertex_get_buffer_size", {N(b)}), 32768);

    for (int prim = 1; prim <= 5; ++prim) {
        d->clearCalls();
        // Frozen submits reach the device with no flush, so each type shows its draw at once.
        EXPECT_EQ(Err("vertex_submit", {N(b), N(prim), N(-1)}), "") << prim;
        std::vector<std::pair<int, int>> draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << prim;
        EXPECT_EQ(draws[0].first, prim);
        // Four vertices as a triangle list give one whole triangle, drawn as 3 vertices.
        if (prim == 4) { EXPECT_EQ(draws[0].second, 3); }
        // The device draws the frozen bytes unchanged.
        if (prim == 5) { EXPECT_EQ(d->drawVertices(0), bytes); }
    }
    // Type 6 is refused for a frozen buffer, although an unfrozen one took it without a report.
    EXPECT_TRUE(Has(Err("vertex_submit", {N(b), N(6), N(-1)}), "vertex_submit: Primitive type error."));
    // Deleting a frozen buffer answers -1 and frees its slot.
    EXPECT_EQ(Num("vertex_delete_buffer", {N(b)}), -1);
    EXPECT_EQ(GR_VertexBuffer_Find(static_cast<int>(b)), nullptr);
}

TEST_F(VertexBuiltins, DeviceObjectsGoWithTheDeviceAndLayoutsComeBackWithTheNext) {
    const double fmt = Format2D();
    double buffers[2];
    for (double& b : buffers) {
        b = Num("vertex_create_buffer", {});
        Num("vertex_begin", {N(b), N(fmt)});
        for (int v = 0; v < 3; ++v) {
            Num("vertex_position", {N(b), N(v), N(0)});
            Num("vertex_colour", {N(b), N(0), N(1)});
            Num("vertex_texcoord", {N(b), N(0), N(0)});
        }
        Num("vertex_end", {N(b)});
    }
    // Only buffer 0 gets a device stream; buffer 1 stays on its CPU bytes.
    Num("vertex_freeze", {N(buffers[0])});
    GR_D3D_EndFrame(false);
    // Releasing the device drops the frozen stream and the format's layout while the records stay.
    GR_D3D_Release();
    EXPECT_EQ(GR_VertexBuffer_Find(static_cast<int>(buffers[0]))->deviceBuffer, nullptr);
    EXPECT_EQ(GR_VertexFormat_Find(static_cast<int32_t>(fmt))->declaration, nullptr);

    // Reopens the rig and picks up the new recording device before the frame can begin.
    ASSERT_TRUE(rig.Open(64, 32));
    d = rig.Recording();
    ASSERT_TRUE(GR_D3D_BeginFrame());
    d->clearCalls();
    // The frozen buffer has lost its stream, so its submit reports nothing and draws nothing.
    EXPECT_EQ(Err("vertex_submit", {N(buffers[0]), N(4), N(-1)}), "");   // its stream went with the device
    EXPECT_EQ(Err("vertex_submit", {N(buffers[1]), N(4), N(-1)}), "");
    GR_Draw_Flush();
    // Only buffer 1, drawn from CPU bytes, gives a draw.
    ASSERT_EQ(d->drawCount(), 1u);
    const VertexFormat* f = GR_VertexFormat_Find(static_cast<int32_t>(fmt));
    // The first submit on the new device built the layout again.
    ASSERT_NE(f->declaration, nullptr);
    for (const gpu::Call& c : d->calls())
        if (c.op == gpu::Op::Draw) { EXPECT_EQ(c.d, 20); }  // the layout's stride
}

TEST_F(VertexBuiltins, BuffersFromByteBuffersCopyTheBytes) {
    const double fmt = Format3D();
    const int src = Buffer_Create(100, BUFFER_FIXED, 1);
    IBuffer* s = Buffer_Find(src);
    // Each byte holds its own index, so copied bytes show where they came from.
    for (int i = 0; i < 100; ++i) s->data[i] = static_cast<unsigned char>(i);
    s->usedSize = 100;
    const double b = Num("vertex_create_buffer_from_buffer", {N(src), N(fmt)});
    // 100 bytes at stride 24 hold 4 whole vertices, 96 bytes, the 4 left over making no vertex.
    EXPECT_EQ(Num("vertex_get_number", {N(b)}), 4);
    // The buffer is 256 bytes, and used keeps all 100 copied bytes.
    EXPECT_EQ(Num("vertex_get_buffer_size", {N(b)}), 256);
    EXPECT_EQ(Bytes(b, 100)[99], 99);
    EXPECT_EQ(GR_VertexBuffer_Find(static_cast<int>(b))->used, 100u);

    // The ext form: exactly stride × count, copied from the offset; what the source lacks stays zero.
    const double e = Num("vertex_create_buffer_from_buffer_ext", {N(src), N(fmt), N(90), N(2)});
    // 24 × 2 = 48 bytes, with no growth to 256.
    EXPECT_EQ(Num("vertex_get_buffer_size", {N(e)}), 48);
    EXPECT_EQ(Num("vertex_get_number", {N(e)}), 2);
    std::vector<uint8_t> ext = Bytes(e, 48);
    EXPECT_EQ(ext[0], 90);
    // Bytes 90–99 fill positions 0–9; the source ends there, so position 10 onward stays zero.
    EXPECT_EQ(ext[9], 99);
    EXPECT_EQ(ext[10], 0);

    // A format without elements holds no vertices.
    Num("vertex_format_begin", {});
    const double empty = Num("vertex_format_end", {});
    // With stride 0 the count is 0, and submit reports nothing.
    const double z = Num("vertex_create_buffer_from_buffer", {N(src), N(empty)});
    EXPECT_EQ(Num("vertex_get_number", {N(z)}), 0);
    EXPECT_EQ(Err("vertex_submit", {N(z), N(4), N(-1)}), "");

    const double from = src;
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* error;
    } cases[] = {
        {"vertex_create_buffer_from_buffer", {from}, "vertex_create_buffer_from_buffer: Illegal argument count"},
        {"vertex_create_buffer_from_buffer", {77, fmt}, "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
        {"vertex_create_buffer_from_buffer", {from, 5}, "vertex_create_buffer_from_buffer: specified vertex format doesn't exist"},
        {"vertex_create_buffer_from_buffer_ext", {from, fmt, 0}, "vertex_create_buffer_from_buffer_ext: Illegal argument count"},
        {"vertex_create_buffer_from_buffer_ext", {77, fmt, 0, 1}, "vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists"},
        {"vertex_create_buffer_from_buffer_ext", {from, 5, 0, 1}, "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist"},
        {"vertex_create_buffer_from_buffer_ext", {from, fmt, 0, -1}, "vertex_create_buffer_from_buffer_ext: could not create vertex buffer"},
        {"vertex_create_buffer_from_buffer_ext", {from, fmt, 0, 2147483647}, "vertex_create_buffer_from_buffer_ext: could not create vertex buffer"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> v;
        for (double x : c.args) v.push_back(N(x));
        Error_SetLastText(nullptr);
        g_ErrorAborting = false;
        RValue r = RValue_MakeReal(9);
        int id;
        ASSERT_TRUE(Function_Find(c.name, &id));
        Function_Entry(id)->function(r, nullptr, nullptr, static_cast<int>(v.size()), v.data());
        // Every refusal answers -1.
        EXPECT_EQ(r.val, -1) << c.error;
        EXPECT_TRUE(Has(Error_LastText() ? Error_LastText() : "", c.error)) << c.error;
    }
    Buffer_Free(src);
}

// A submitted triangle reaches the screen through the format's layout on OpenGL.
TEST(VertexBuiltinsGl, ATriangleOfAScriptFormatDrawsItsColour) {
    rig::EngineRig r;
    ASSERT_TRUE(r.Open(32, 32));
    Function_FreeAll();
    Function_VertexBuffer_Init();
    Function_VertexFormat_Init();
    ASSERT_TRUE(GR_D3D_BeginFrame());
    // Clears the target before drawing, so pixels outside the triangle keep the clear colour.
    GR_D3D_Clear(0, 1, 0, 0x7);
    builtin::Number("vertex_format_begin", {});
    builtin::Number("vertex_format_add_position", {});
    builtin::Number("vertex_format_add_colour", {});
    builtin::Number("vertex_format_add_texcoord", {});
    const double fmt = builtin::Number("vertex_format_end", {});
    const double b = builtin::Number("vertex_create_buffer", {});
    builtin::Number("vertex_begin", {N(b), N(fmt)});
    const double corners[][2] = {{0, 0}, {32, 0}, {0, 32}};
    for (const auto& c : corners) {
        builtin::Number("vertex_position", {N(b), N(c[0]), N(c[1])});
        // Colour 0x0000FF reads back as rig::kRed on screen.
        builtin::Number("vertex_colour", {N(b), N(0x0000FF), N(1)});   // red in the script's order
        builtin::Number("vertex_texcoord", {N(b), N(0), N(0)});
    }
    builtin::Number("vertex_end", {N(b)});
    builtin::Number("vertex_submit", {N(b), N(4), N(-1)});
    // Reads the pixels before the frame ends.
    std::vector<uint32_t> px = r.Screen(0, 0, 32, 32);
    GR_D3D_EndFrame(false);
    ASSERT_EQ(px.size(), 32u * 32);
    // Pixel (4, 4) lies inside the triangle (0,0), (32,0), (0,32), since 4 + 4 < 32.
    EXPECT_EQ(px[4 * 32 + 4], rig::kRed);
    // Pixel (28, 28) lies outside, since 28 + 28 > 32, so only the clear colour's low 24 bits are
    // checked, which must be zero.
    EXPECT_EQ(px[28 * 32 + 28] & 0xFFFFFFu, 0u);   // outside the triangle: the clear colour
    // No fixture here, so the test frees buffers, formats and functions itself.
    GR_VertexBuffer_FreeAll();
    GR_VertexFormat_FreeAll();
    Function_FreeAll();
}

}  // namespace

}  // namespace ZK_UNITY_ID
