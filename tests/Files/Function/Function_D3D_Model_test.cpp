// 3D models and lights through their built-ins: the model text in files and buffers (with texts a
// Python script writes byte by byte), recordings per texture and their recolouring, the light table
// and what the device receives of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "BuiltinCall.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Array.h"
#include "Code/Code_Function.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics/Graphics_3D_Model.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Light.h"
#include "Graphics_API/GraphicsRecorder.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/ErrorReport.h"
#include "Services/Paths.h"
#include "Services/RunSettings.h"
#include "ProgramFolder.h"

using builtin::Args;
using builtin::N;
using builtin::S;

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode so CR LF pairs reach the comparisons unchanged; a missing
// file just gives an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets a private folder named by process id, a 64x48 recording rig and an open D3D
// frame. TearDown frees the functions and models, clears the error flags, restores the major
// version, ends the frame and removes the folder.
class D3DModels : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TEST_TMPDIR");
        // TEST_TMPDIR is used when set, else /tmp; the pid in the name keeps concurrent test
        // processes from sharing files.
        root = fs::path(tmp ? tmp : "/tmp") / ("models_" + std::to_string(::getpid()));
        fs::create_directories(root);
        save = root / "save";
        fs::create_directories(save);
        // The trailing slash matters: a name given to save or load is joined to this text, which
        // is why the tests read outputs at save / name.
        Runner_SetSavePrePend((save.string() + "/").c_str());
        ASSERT_TRUE(r.Open(64, 48));
        // The recording device is what the tests inspect for draw calls, vertices, lights and
        // render states.
        d = r.Recording();
        ASSERT_TRUE(GR_D3D_BeginFrame());
        // Taken before Register overwrites the global, so TearDown can put it back.
        savedMajor = g_General.major;
        // Major 1 registers the d3d_* names the model tests call; the light test re-registers with
        // 2 for the draw_light_* names.
        Register(1);
        Error_SetLastText(nullptr);
    }
    void TearDown() override {
        Function_FreeAll();
        Model3D_FreeAll();
        g_ErrorAborting = g_ErrorAbort = false;
        Error_SetLastText(nullptr);
        g_General.major = savedMajor;
        GR_D3D_EndFrame(false);
        Runner_SetSavePrePend("");
        fs::remove_all(root);
    }
    // Registration depends on g_General.major, so the global is set first and the table is emptied
    // before Function_D3D_Init fills it again.
    void Register(uint32_t major) {
        g_General.major = major;
        Function_FreeAll();
        Function_D3D_Init();
    }
    static double Call(const char* name, Args&& args) { return builtin::Number(name, std::move(args)); }
    // Collects the first row of an array result until the first missing cell; a result that is not
    // an array gives an empty vector. The result is freed before returning.
    static std::vector<double> Row(const char* name, Args&& args) {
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
    // Runs the Python writer into the save area.
    void WriteTexts() { ASSERT_EQ(std::system(("python3 " + FromProgramFolder(ZK_MODEL_TEXT_WRITER) + " " + save.string()).c_str()), 0); }
    // The commands the Python writer also knows.
    static void BuildPythonCommands(int m) {
        // Builds five commands, the last a cylinder. Saving them must match the Python writer's
        // saved.txt and buffer.bin byte for byte.
        Call("d3d_model_primitive_begin", {N(m), N(4)});
        Call("d3d_model_vertex_colour", {N(m), N(1), N(2), N(3), N(255), N(0.5)});
        Call("d3d_model_vertex_normal_texture_color",
             {N(m), N(-1.25), N(2.5), N(3), N(0), N(0), N(-1), N(0.125), N(1), N(16711935), N(0.75)});
        Call("d3d_model_primitive_end", {N(m)});
        Call("d3d_model_cylinder", {N(m), N(0), N(0), N(0), N(10), N(20), N(30), N(2), N(1), N(1), N(24)});
    }
    // Flattens command i into its kind followed by ten slots. Slots Model3D_IsIntegerSlot marks
    // are read from the integer member and the rest from the float member, so compared values keep
    // their stored precision.
    static std::vector<double> Values(int m, int i) {
        const ModelCommand& c = Model3D_Get(m)->Command(i);
        std::vector<double> out{static_cast<double>(c.kind)};
        for (int k = 0; k < 10; ++k)
            out.push_back(Model3D_IsIntegerSlot(c.kind, k) ? c.values[k].i : c.values[k].f);
        return out;
    }
    // Flushes pending draws, then turns every Draw call into its vertex list. Vertices are 36
    // bytes each, and a draw whose c field isn't 36 gives an empty list. The calls are cleared
    // afterwards, so the next Draws sees only newer calls.
    std::vector<std::vector<Vertex3D>> Draws() {
        GR_Draw_Flush();
        std::vector<std::vector<Vertex3D>> out;
        size_t n = 0;
        for (const gpu::Call& c : d->calls()) {
            if (c.op != gpu::Op::Draw) continue;
            // n counts Draw calls only, matching the index drawVertices expects.
            std::vector<uint8_t> bytes = d->drawVertices(n++);
            std::vector<Vertex3D> v(c.c == 36 ? bytes.size() / 36 : 0);
            if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 36);
            out.push_back(v);
        }
        d->clearCalls();
        return out;
    }
    // Gives an empty string when no error text is set, so callers can search the result directly.
    static std::string LastError() { return Error_LastText() ? Error_LastText() : ""; }

    fs::path root, save;
    rig::EngineRig r{GR_Backend::Recording};
    gpu::RecordingDevice* d = nullptr;
    uint32_t savedMajor = 0;
};

// The file form starts with a version line of 100 and a count line, then one line per command
// ending in CR LF. Each line holds the kind and ten fields, each right-aligned in 11 characters
// with four decimals. The buffer form holds the same text with single spaces, LF endings and a
// zero byte after every line.
TEST_F(D3DModels, AFileHoldsRightAlignedFieldsAndCrLfAndABufferSingleSpacesLfAndZeroBytes) {
    const int m = static_cast<int>(Call("d3d_model_create", {}));
    Call("d3d_model_vertex_colour", {N(m), N(1), N(2), N(3), N(255), N(0.5)});
    Call("d3d_model_save", {N(m), S("one.txt")});
    const std::string line = std::string("3") + "     1.0000" + "     2.0000" + "     3.0000" + "   255.0000" +
                             "     0.5000" + "     0.0000" + "     0.0000" + "     0.0000" + "     0.0000" +
                             "     0.0000";
    // One character for the kind plus ten fields of 11 characters gives 111.
    ASSERT_EQ(line.size(), 111u);
    EXPECT_EQ(ReadFile(save / "one.txt"), "100\r\n1\r\n" + line + "\r\n");

    // The buffer starts at 16 bytes with BUFFER_GROW, so the longer model text only fits if saving
    // grows it.
    const int b = Buffer_Create(16, BUFFER_GROW, 1);
    Call("d3d_model_save_buffer", {N(m), N(b)});
    IBuffer* buf = Buffer_Find(b);
    ASSERT_NE(buf, nullptr);
    const std::string want = std::string("100\n") + '\0' + "1\n" + '\0' +
                             "3 1.0000 2.0000 3.0000 255.0000 0.5000 0.0000 0.0000 0.0000 0.0000 0.0000\n" + '\0';
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf->data), static_cast<size_t>(buf->usedSize)), want);
    EXPECT_EQ(buf->position, 0) << "sought back to the start";
    Buffer_Free(b);
}

TEST_F(D3DModels, OurSaversWriteWhatTheFormatsLayoutSaysAndTheReaderTakesItBack) {
    WriteTexts();
    const int m = static_cast<int>(Call("d3d_model_create", {}));
    BuildPythonCommands(m);
    Call("d3d_model_save", {N(m), S("ours.txt")});
    EXPECT_EQ(ReadFile(save / "ours.txt"), ReadFile(save / "saved.txt"));
    const int b = Buffer_Create(16, BUFFER_GROW, 1);
    Call("d3d_model_save_buffer", {N(m), N(b)});
    const std::string python = ReadFile(save / "buffer.bin");
    IBuffer* buf = Buffer_Find(b);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf->data), static_cast<size_t>(buf->usedSize)), python);

    std::vector<std::vector<double>> built;
    for (int i = 0; i < 5; ++i) built.push_back(Values(m, i));
    EXPECT_EQ(built.back(), (std::vector<double>{11, 0, 0, 0, 10, 20, 30, 2, 1, 1, 24})) << "closed, 24 steps";
    const int n = static_cast<int>(Call("d3d_model_create", {}));
    EXPECT_EQ(Call("d3d_model_load", {N(n), S("saved.txt")}), 1);
    ASSERT_EQ(Model3D_Get(n)->Count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Values(n, i), built[static_cast<size_t>(i)]) << "file, command " << i;
    // Cleared first, so the count of 5 afterwards comes from the buffer load alone.
    Call("d3d_model_clear", {N(n)});
    // The position that save_buffer left at 0 lets this load read from the start.
    Call("d3d_model_load_buffer", {N(n), N(b)});
    ASSERT_EQ(Model3D_Get(n)->Count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Values(n, i), built[static_cast<size_t>(i)]) << "buffer, command " << i;
    // The console carries a line naming the load_buffer call.
    EXPECT_NE(std::string(r.console.Text()).find("Calling d3d_model_load_buffer"), std::string::npos);
    Buffer_Free(b);
}

// Four prepared texts are loaded into models that each start with one vertex at (9, 9, 9). The
// refused texts still count as found by the built-in; their refusal shows only through
// LoadFromBytes.
TEST_F(D3DModels, TheReaderSkipsBlankLinesRefusesOtherVersionsAndTrustsNoCount) {
    WriteTexts();
    struct Case {
        const char* file;
        bool loads;
        std::vector<std::vector<double>> commands;
    };
    const Case cases[] = {
        {"messy.txt", true,
         {{0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
          {2, 1.5, -2.25, 3, 0, 0, 0, 0, 0, 0, 0},
          {3, 7, 8, 9, 16711680, 0.25, 0, 0, 0, 0, 0}}},
        // Two billion announced, three lines there (the last one short): three commands, nothing more
        // allocated than they need.
        {"short.txt", true,
         {{2, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, {2, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0}, {2, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"refused_101.txt", false, {}},
        {"refused_space.txt", false, {}},
    };
    for (const Case& c : cases) {
        const int m = static_cast<int>(Call("d3d_model_create", {}));
        // This seed vertex is absent from every expected list, so a load that finds the file
        // replaces the model's commands even when the text is refused.
        Call("d3d_model_vertex", {N(m), N(9), N(9), N(9)});
        EXPECT_EQ(Call("d3d_model_load", {N(m), S(c.file)}), 1) << c.file << ": found";
        std::vector<std::vector<double>> got;
        for (int i = 0; i < Model3D_Get(m)->Count(); ++i) got.push_back(Values(m, i));
        EXPECT_EQ(got, c.commands) << c.file;
        // Checks the parser directly on a model that already holds a command; the return value
        // tells whether the text was accepted.
        C3DModel probe;
        probe.AddCommand(MODEL_VERTEX, nullptr, 0);
        std::string text = ReadFile(save / c.file);
        EXPECT_EQ(probe.LoadFromBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()), c.loads) << c.file;
    }
    // A missing file: result 0, the message, and the model as it was.
    const int m = static_cast<int>(Call("d3d_model_create", {}));
    Call("d3d_model_vertex", {N(m), N(1), N(2), N(3)});
    EXPECT_EQ(Call("d3d_model_load", {N(m), S("nope.txt")}), 0);
    EXPECT_NE(std::string(r.console.Text()).find("d3d_model_load - unable to find file nope.txt\n"), std::string::npos);
    EXPECT_EQ(Model3D_Get(m)->Count(), 1);
    // Nothing in an empty text.
    C3DModel empty;
    EXPECT_FALSE(empty.LoadFromBytes(nullptr, 0));
}

// Two escape attempts are tried: a relative "../" name and an absolute path under root. Neither
// may produce a file.
TEST_F(D3DModels, NamesThatLeaveTheSaveAreaWriteNothing) {
    const int m = static_cast<int>(Call("d3d_model_create", {}));
    Call("d3d_model_vertex", {N(m), N(1), N(2), N(3)});
    const fs::path outside = root / "outside.txt";
    Call("d3d_model_save", {N(m), S("../x.txt")});
    Call("d3d_model_save", {N(m), S(outside.string().c_str())});
    EXPECT_FALSE(fs::exists(root / "x.txt"));
    EXPECT_FALSE(fs::exists(outside));
    // A name in a folder of the save area is written, the folder made.
    Call("d3d_model_save", {N(m), S("sub/in.txt")});
    EXPECT_TRUE(fs::exists(save / "sub" / "in.txt"));
    // This path resolves back to the file just written, yet the load still answers 0.
    EXPECT_EQ(Call("d3d_model_load", {N(m), S("../save/sub/in.txt")}), 0) << "no escapes when reading either";
}

// Create answers the slot index. After slot 0 is destroyed, the next create takes 0 again and the
// one after takes 2, since 1 is still in use.
TEST_F(D3DModels, TheTableReusesTheFirstEmptySlot) {
    EXPECT_EQ(Call("d3d_model_create", {}), 0);
    EXPECT_EQ(Call("d3d_model_create", {}), 1);
    Call("d3d_model_destroy", {N(0)});
    EXPECT_EQ(Call("d3d_model_create", {}), 0);
    EXPECT_EQ(Call("d3d_model_create", {}), 2);
    // Invalid indices are ignored.
    Call("d3d_model_vertex", {N(7), N(1), N(2), N(3)});
    Call("d3d_model_draw", {N(-1), N(0), N(0), N(0), N(-1)});
    Call("d3d_model_destroy", {N(99)});
    // Index 7 was never created, so the vertex call on it did not bring a model into being.
    EXPECT_EQ(Model3D_Get(7), nullptr);
}

// The first draw with texture -1 records one vertex. A primitive added afterwards does not reach
// that recording, because drawing with -1 again reuses it. Drawing with the page builds a second
// recording from all commands, giving two vertices.
TEST_F(D3DModels, ARecordingIsPerTextureAndKeepsItsGeometryUntilCleared) {
    // Four white pixels make a 2x2 page; the size argument is in bytes, 4 pixels x 4 bytes.
    std::vector<uint32_t> px(4, 0xFFFFFFFFu);
    const int page = GR_Texture_CreatePageFromPixels(2, 2, px.data(), px.size() * 4);
    const int m = static_cast<int>(Call("d3d_model_create", {}));
    Call("d3d_model_primitive_begin", {N(m), N(1)});
    Call("d3d_model_vertex", {N(m), N(1), N(0), N(0)});
    Call("d3d_model_primitive_end", {N(m)});
    // Flushed and cleared so the Draws below sees only the model's draw.
    GR_Draw_Flush();
    d->clearCalls();
    Call("d3d_model_draw", {N(m), N(0), N(0), N(0), N(-1)});
    EXPECT_EQ(Draws().at(0).size(), 1u);
    Call("d3d_model_primitive_begin", {N(m), N(1)});
    Call("d3d_model_vertex", {N(m), N(2), N(0), N(0)});
    Call("d3d_model_primitive_end", {N(m)});
    Call("d3d_model_draw", {N(m), N(0), N(0), N(0), N(-1)});
    std::vector<std::vector<Vertex3D>> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].size(), 1u) << "the same texture keeps the old geometry";
    Call("d3d_model_draw", {N(m), N(0), N(0), N(0), N(page)});
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].size(), 2u) << "another texture records the new command too";
    EXPECT_EQ(Model3D_Get(m)->RecordingCount(), 2);
    // A freed page makes its recording invalid: it is replaced, not drawn with a stale texture.
    GR_Texture_FreePage(page);
    Call("d3d_model_draw", {N(m), N(0), N(0), N(0), N(page)});
    // The count staying at 2 shows the stale recording was rebuilt rather than a third one added.
    EXPECT_EQ(Model3D_Get(m)->RecordingCount(), 2);
    EXPECT_EQ(Model3D_Get(m)->FirstRecording()->next->texture, nullptr);
    Call("d3d_model_clear", {N(m)});
    EXPECT_EQ(Model3D_Get(m)->RecordingCount(), 0);
}

// Model m mixes a vertex that takes the draw colour with one given its own green, while model own
// has only the coloured vertex. Both are drawn once in white, then again in red. Only m's
// recording is rebuilt, and its coloured vertex keeps its value.
TEST_F(D3DModels, AColourChangeRecoloursOnlyTheDrawColourVertices) {
    const int m = static_cast<int>(Call("d3d_model_create", {}));
    Call("d3d_model_primitive_begin", {N(m), N(1)});
    Call("d3d_model_vertex", {N(m), N(1), N(0), N(0)});
    Call("d3d_model_vertex_colour", {N(m), N(2), N(0), N(0), N(0x00FF00), N(1)});
    Call("d3d_model_primitive_end", {N(m)});
    const int own = static_cast<int>(Call("d3d_model_create", {}));
    Call("d3d_model_primitive_begin", {N(own), N(1)});
    Call("d3d_model_vertex_colour", {N(own), N(2), N(0), N(0), N(0x00FF00), N(1)});
    Call("d3d_model_primitive_end", {N(own)});

    GR_Draw_SetColourWord(0xFFFFFFFFu);
    Call("d3d_model_draw", {N(m), N(0), N(0), N(0), N(-1)});
    Call("d3d_model_draw", {N(own), N(0), N(0), N(0), N(-1)});
    // The white round builds both recordings; its draws are discarded so only the red round is
    // examined.
    Draws();
    // Baseline for the buffer counter, so the difference counts only buffers made by the red
    // round.
    const int before = g_GRBatchStats.buffersCreated;
    GR_Draw_SetColourWord(0xFFFF0000u);
    Call("d3d_model_draw", {N(m), N(0), N(0), N(0), N(-1)});
    Call("d3d_model_draw", {N(own), N(0), N(0), N(0), N(-1)});
    std::vector<std::vector<Vertex3D>> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_EQ(draws[0].size(), 2u);
    EXPECT_EQ(draws[0][0].colour, 0xFFFF0000u) << "recoloured";
    EXPECT_EQ(draws[0][1].colour, 0xFF01FF00u) << "its own green kept";
    EXPECT_EQ(g_GRBatchStats.buffersCreated - before, 1) << "only the recoloured recording makes a new buffer";
    // Bit 0 of a recording's colour word is set here for the model whose vertices all carry their
    // own colour.
    EXPECT_EQ(Model3D_Get(own)->FirstRecording()->colour & 1, 1u) << "never recoloured";
}

// --- lights -----------------------------------------------------------------------------------------

TEST_F(D3DModels, DirectionalAndPointLightsFillTheTableAndTheDevice) {
    // Major 2 is needed for the draw_light_* names and draw_get_lighting.
    Register(2);
    // The ambient word starts as 0xFFFFFFFF, read back as a double.
    EXPECT_EQ(Call("draw_light_get_ambient", {}), 4294967295.0);
    Call("draw_light_enable", {N(0), N(1)});
    // Worked case: the direction (0, 0, 2) is normalised and stored negated as (0, 0, -1) with w
    // 1, while the device gets (0, 0, 1). Colour 255 becomes (1, 0, 0, 1).
    Call("draw_light_define_direction", {N(0), N(0), N(0), N(2), N(255)});
    const GR_LightEntry& l = GR_Light_Get(0);
    EXPECT_EQ((std::vector<float>{l.direction[0], l.direction[1], l.direction[2], l.direction[3]}),
              (std::vector<float>{0, 0, -1, 1}));
    EXPECT_EQ((std::vector<float>{l.colour[0], l.colour[1], l.colour[2], l.colour[3]}),
              (std::vector<float>{1, 0, 0, 1}));
    const gpu::FixedLight& dev = d->lights().lights[0];
    EXPECT_EQ((std::vector<float>{dev.direction[0], dev.direction[1], dev.direction[2]}),
              (std::vector<float>{0, 0, 1}));
    EXPECT_TRUE(dev.enabled) << "a definition leaves enabled alone";
    // The row reads enabled, type, x, y, z, the fourth value and the colour word; here type 0 and
    // colour 0xFF0000FF, which is 255 with full alpha.
    EXPECT_EQ(Row("draw_light_get", {N(0)}), (std::vector<double>{1, 0, 0, 0, -1, 1, 4278190335.0}));

    Call("draw_light_define_point", {N(3), N(10), N(20), N(30), N(0), N(65280)});
    const gpu::FixedLight& p = d->lights().lights[3];
    // With range 0, attenuation1 stays 0 instead of being 1 divided by 0.
    EXPECT_EQ(p.attenuation1, 0) << "no division by a range of 0";
    EXPECT_EQ((std::vector<float>{p.position[0], p.position[1], p.position[2], p.range}),
              (std::vector<float>{10, 20, 30, 0}));
    // Type 1 marks a point light; the colour 65280 comes back with full alpha as 0xFF00FF00.
    EXPECT_EQ(Row("draw_light_get", {N(3)}), (std::vector<double>{0, 1, 10, 20, 30, 0, 4278255360.0}));
    Call("draw_light_define_point", {N(3), N(0), N(0), N(0), N(50), N(0x0000FF)});
    // Range 50 gives attenuation1 = 1 / 50 = 0.02.
    EXPECT_FLOAT_EQ(d->lights().lights[3].attenuation1, 0.02f);

    Call("draw_light_define_ambient", {N(0x40402010)});
    EXPECT_EQ(d->lights().ambient, 0x40102040u) << "red and blue exchanged";
    // The getter answers the word as the script gave it, not the device's swapped form.
    EXPECT_EQ(Call("draw_light_get_ambient", {}), static_cast<double>(0x40402010u));

    Call("draw_set_lighting", {N(1)});
    EXPECT_EQ(Call("draw_get_lighting", {}), 1);
    // The render state reaches the device only once pending work is flushed.
    GR_Draw_Flush();
    EXPECT_EQ(d->renderState(gpu::RS_LIGHTING), 1u);

    // The lights go to the device again whenever the device's state is put back.
    d->clearCalls();
    // Reapplying state must emit a Lights call, so the device's lights survive a state reset.
    GR_D3D_ReapplyState();
    bool resent = false;
    for (const gpu::Call& c : d->calls()) resent |= c.op == gpu::Op::Lights;
    EXPECT_TRUE(resent);
}

TEST_F(D3DModels, BadIndicesAndAZeroDirectionChangeNothingOrAddNothing) {
    // Major 1 brings back the d3d_light_* names; light 2 is defined first so any stray write to it
    // would show.
    Register(1);
    Call("d3d_light_define_point", {N(2), N(1), N(2), N(3), N(4), N(255)});
    struct Case {
        const char* name;
        std::vector<double> args;
    };
    const Case cases[] = {
        {"d3d_light_define_point", {8, 5, 5, 5, 5, 0}},
        {"d3d_light_define_point", {-1, 5, 5, 5, 5, 0}},
        {"d3d_light_define_direction", {8, 1, 0, 0, 0}},
        {"d3d_light_enable", {8, 1}},
    };
    // Each case calls the worker directly with its raw argument array, then checks the non-fatal
    // range message. Indices 8 and -1 fall outside 0-7.
    for (const Case& c : cases) {
        Error_SetLastText(nullptr);
        Args args;
        std::vector<RValue> values;
        int id = -1;
        ASSERT_TRUE(Function_Find(c.name, &id));
        for (double v : c.args) values.push_back(N(v));
        RValue result = RValue_MakeUndefined();
        Function_Entry(id)->function(result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        EXPECT_NE(LastError().find("Light index out of range - must be between 0 and 7 (inclusive)"), std::string::npos)
            << c.name;
        EXPECT_FALSE(g_ErrorAbort) << "not fatal";
    }
    // Slot 3 of position holds the range 4 given before the bad calls.
    EXPECT_EQ(GR_Light_Get(2).position[3], 4) << "light 2 untouched";
    // No light is enabled afterwards, including by d3d_light_enable with index 8.
    for (int i = 0; i < GR_LIGHT_COUNT; ++i) EXPECT_EQ(GR_Light_Get(i).enabled, 0) << i;

    // A zero direction must not be normalised into NaNs: the table keeps (0, 0, 0, 1) and the
    // device gets (0, 0, 0).
    Call("d3d_light_define_direction", {N(1), N(0), N(0), N(0), N(0xFFFFFF)});
    const GR_LightEntry& l = GR_Light_Get(1);
    for (float f : l.direction) EXPECT_TRUE(std::isfinite(f));
    EXPECT_EQ((std::vector<float>{l.direction[0], l.direction[1], l.direction[2], l.direction[3]}),
              (std::vector<float>{0, 0, 0, 1}));
    const gpu::FixedLight& dev = d->lights().lights[1];
    EXPECT_EQ((std::vector<float>{dev.direction[0], dev.direction[1], dev.direction[2]}),
              (std::vector<float>{0, 0, 0}));

    Register(2);
    Error_SetLastText(nullptr);
    // An out-of-range get answers no array, so Row is empty, and the message names the call.
    EXPECT_TRUE(Row("draw_light_get", {N(9)}).empty());
    EXPECT_NE(LastError().find("draw_light_get() - light index out of range"), std::string::npos);
    Error_SetLastText(nullptr);
    // Two arguments where one is expected give the wrong-count message.
    Row("draw_light_get", {N(1), N(2)});
    EXPECT_NE(LastError().find("draw_light_get() - wrong number of arguments - should take light index"),
              std::string::npos);
    // Twin names share their worker.
    Register(1);
    // The worker registered for the older name under major 1 is compared with the one under the
    // newer name under major 2.
    int a = -1;
    ASSERT_TRUE(Function_Find("d3d_light_define_point", &a));
    auto older = Function_Entry(a)->function;
    Register(2);
    ASSERT_TRUE(Function_Find("draw_light_define_point", &a));
    EXPECT_EQ(Function_Entry(a)->function, older);
}

}  // namespace
