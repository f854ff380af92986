// The generated game module and data file as the engine sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BuiltinCall.h"
#include "Code/Code_CompiledModule.h"
#include "Code/Code_Variable.h"
#include "Variable/Variable_BuiltIn.h"
#include "GameRig.h"
#include "Graphics_API/GR_PNG.h"
#include "Run/Run_Main.h"
#include "Code/Code_RValue.h"
#include "Host/Gpu/GlFunctions.h"
#include "Host/Gpu/Gpu.h"
#include "Host/Window/HostWindow.h"
#include "Files/Code/LoadTest.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Code/Code_DataView.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Services/Options.h"
#include "Support/Support_Timer.h"
#include "Graphics_API/Graphics_Load.h"
#include "Files/Runner/RunnerProcess.h"
#include "GameArt.h"
#include "HqFilters.h"
#include "Background/Background_Main.h"
#include "Object/Object_Main.h"
#include "Path/Path_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_Load.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "datafile/DataFileWriter.h"
#include "qvl_module.h"
#include "ProgramFolder.h"
#include "TempFolder.h"

namespace ZK_UNITY_ID {

namespace fs = std::filesystem;

using gameart::DataFile;

TEST(GameModuleTest, EmbeddedDataIsTheBuiltDataFileAndItsDigestIsTheModules) {
    CompiledModuleDescriptor d{};
    CompiledModule_Describe(&d);
    const std::vector<uint8_t> file = DataFile();
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(d.dataSize, file.size());
    EXPECT_EQ(std::memcmp(d.data, file.data(), file.size()), 0);
    // The 40 globals first, then the instance variables the game's objects declare.
    EXPECT_GE(d.globalCount, 40);
    EXPECT_EQ(d.instanceCount, d.globalCount);
    ASSERT_GE(d.functionCount, R::script_count);
    for (int i = 0; i < R::script_count; ++i)
        EXPECT_EQ(std::strncmp(d.functions[i].name, "qvl_Script_", 11), 0) << d.functions[i].name;
    EXPECT_STREQ(d.functions[R::scr_gen_music].name, "qvl_Script_scr_gen_music");

    const size_t general = *zkdata::FindChunk(file, "GEN8") + 8;
    uint64_t digest = 0;
    std::memcpy(&digest, file.data() + general + 76, 8);
    EXPECT_EQ(digest, qvl_CatalogueDigest);
}

class GameDataLoadTest : public LoadTest {};

TEST_F(GameDataLoadTest, TheGameDataFileLoadsWithTheGameModule) {
    ASSERT_TRUE(CompiledModule_Load(CompiledModule_Describe));
    std::vector<uint8_t> block = DataFile();
    EXPECT_TRUE(Load(block)) << DebugLog();
    EXPECT_EQ(DebugLog().find("unknown Chunk"), std::string::npos);
    EXPECT_EQ(Script_GetCount(), R::script_count);
    EXPECT_STREQ(Script_GetName(R::FS_init), "FS_init");
    EXPECT_EQ(Script_FindByName("scr_gen_music"), R::scr_gen_music);
    EXPECT_EQ(Script_FindByName("turn_towards_direction"), R::turn_towards_direction);
    // The module's own variables are bound to the global slots in order.
    EXPECT_EQ(V::carrieditem.id, 0);
    EXPECT_EQ(V::pallik.id, 38);
    // Every room reads whole, in the catalogue's order; the logo room keeps its size and instance.
    EXPECT_EQ(Room_GetCount(), R::room_count);
    for (int i = 0; i < R::room_count; ++i) EXPECT_NE(Room_Find(i), nullptr) << i;
    const CRoom* logo = Room_Find(R::rm_logo);
    ASSERT_NE(logo, nullptr);
    EXPECT_STREQ(logo->name, "rm_logo");
    EXPECT_EQ(logo->width, 768);
    EXPECT_EQ(logo->height, 216);
    EXPECT_EQ(logo->colour, 0u);
    ASSERT_NE(logo->instanceDefinitions, nullptr);
    EXPECT_EQ(logo->instanceDefinitions->records.size(), 1u);
    Runner_ReleaseDataFile();
}

// The built-in mark the compiled code reads on every access answers as the names do, for every
// entry of the module (own slots and built-in indices overlap, so the id alone cannot tell).
TEST_F(GameDataLoadTest, EveryModuleVariableIsMarkedBuiltInExactlyWhenItsIdNamesIt) {
    Variable_BuiltIn_Init();  // the runner's built-in variables, which the module binds against
    ASSERT_TRUE(CompiledModule_Load(CompiledModule_Describe));
    std::vector<uint8_t> block = DataFile();
    ASSERT_TRUE(Load(block)) << DebugLog();
    const CompiledModuleDescriptor* d = CompiledModule_Get();
    ASSERT_NE(d, nullptr);
    int builtIns = 0, own = 0, ownInBuiltInRange = 0;
    for (CompiledVariable** v = d->variables; *v != nullptr; ++v) {
        const int id = (*v)->id;
        const bool named = id >= 0 && id < Variable_BuiltIn_Count() && std::strcmp(Variable_BuiltIn_Name(id), (*v)->name) == 0;
        EXPECT_EQ((*v)->builtIn, named) << (*v)->name << " " << id;
        if (named) ++builtIns;
        else ++own;
        if (!named && id >= 0 && id < Variable_BuiltIn_Count()) ++ownInBuiltInRange;
    }
    EXPECT_GT(builtIns, 50);
    EXPECT_GT(own, 50);
    EXPECT_GT(ownInBuiltInRange, 50);
    EXPECT_TRUE(V::x.builtIn);
    EXPECT_FALSE(V::pallik.builtIn);
    Runner_ReleaseDataFile();
}

TEST_F(GameDataLoadTest, RegistriesHoldTheLedgersAtTheirIndices) {
    ASSERT_TRUE(CompiledModule_Load(CompiledModule_Describe));
    std::vector<uint8_t> block = DataFile();
    ASSERT_TRUE(Load(block)) << DebugLog();
    EXPECT_EQ(Object_GetCount(), R::object_count);
    EXPECT_EQ(Sprite_GetCount(), R::sprite_count);
    // The game runs the new audio system, so its sounds are that system's.
    EXPECT_EQ(Audio_GetNameCount(), R::sound_count);
    EXPECT_EQ(Background_GetCount(), R::background_count);
    EXPECT_EQ(Path_GetCount(), R::path_count);

    // Names at both ends and in the middle of each ledger, pinned and unpinned slots alike.
    struct Sample { const char* name; int index; int (*find)(const char*); };
    const Sample samples[] = {
        {"obj_vorlo", R::obj_vorlo, Object_FindByName},
        {"obj_enemyparent", R::obj_enemyparent, Object_FindByName},
        {"obj_cclockwiseb", R::obj_cclockwiseb, Object_FindByName},
        {"spr_messagefont", R::spr_messagefont, Sprite_FindByName},
        {"spr_pudro", R::spr_pudro, Sprite_FindByName},
        {"snd_coin", R::snd_coin, Audio_Find},
        {"bg_tiles", R::bg_tiles, Background_FindByName},
        {"bg_unnamed", R::bg_unnamed, Background_FindByName},
        {"pth_bubbles", R::pth_bubbles, Path_FindByName},
        {"pth_leafpath", R::pth_leafpath, Path_FindByName},
        {"rm_logo", R::rm_logo, Room_FindByName},
    };
    for (const Sample& s : samples) EXPECT_EQ(s.find(s.name), s.index) << s.name;
    EXPECT_EQ(R::obj_vorlo, 0);
    EXPECT_EQ(R::obj_enemyparent, 321);
    EXPECT_EQ(R::bg_tiles, 46);
    // The three shaders are in the shader table at their indices (headless: kept, not compiled).
    ASSERT_EQ(Shader_Count(), 3);
    const char* shaders[] = {"sha_hq2x", "sha_hq4x", "sha_invert"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Shader_FindByName(shaders[i]), i);
        EXPECT_FALSE(Shader_Get(i)->hasError) << shaders[i];
        EXPECT_EQ(Shader_Get(i)->attributes.size(), 3u) << shaders[i];
    }

    // A catalogued sprite font, a defaulted sprite and a player-scheme sprite keep their geometry through the loader.
    struct Geometry { int index, width, height, frames, xorigin; };
    const Geometry sprites[] = {{R::spr_messagefont, 8, 16, 94, 0},
                                {R::spr_endmarker, 16, 16, 1, 0},
                                {R::spr_vorlo_big_jump, 32, 32, 4, 16}};
    for (const Geometry& g : sprites) {
        const CSprite* s = Sprite_Find(g.index);
        ASSERT_NE(s, nullptr) << g.index;
        EXPECT_EQ(s->width, g.width) << g.index;
        EXPECT_EQ(s->height, g.height) << g.index;
        EXPECT_EQ(s->frameCount, g.frames) << g.index;
        EXPECT_EQ(s->xorigin, g.xorigin);
        EXPECT_EQ(s->yorigin, 0);
        // No box given: the whole frame collides, as a rectangle rather than through masks.
        EXPECT_EQ(s->bboxLeft, 0);
        EXPECT_EQ(s->bboxTop, 0);
        EXPECT_EQ(s->bboxRight, g.width - 1);
        EXPECT_EQ(s->bboxBottom, g.height - 1);
        EXPECT_FALSE(s->precise);
    }
    Runner_ReleaseDataFile();
}

// Every sprite of the game has a painter: the build report counts the placeholders drawn for the
// others, and that count is the check that none is left.
TEST_F(GameDataLoadTest, TheBuilderDrewNoPlaceholder) {
    std::ifstream report(fs::path(FromProgramFolder(ZK_GAMEDATA_PATH)).parent_path() / "qvl_report.txt");
    ASSERT_TRUE(report.good());
    std::string line, drawn;
    while (std::getline(report, line))
        if (line.rfind("placeholder sprites: ", 0) == 0) drawn = line;
    ASSERT_FALSE(drawn.empty()) << "the report counts the placeholders";
    EXPECT_EQ(drawn.rfind("placeholder sprites: 0 of ", 0), 0u) << drawn;
}

TEST_F(GameDataLoadTest, AFunctionNotWrittenYetSaysSoOnce) {
    // The build report lists the catalogued functions that are still stubs; call the first twice.
    std::ifstream report(fs::path(FromProgramFolder(ZK_GAMEDATA_PATH)).parent_path() / "qvl_report.txt");
    std::string line, stub;
    bool listing = false;
    while (std::getline(report, line)) {
        if (line.rfind("Not implemented yet", 0) == 0) listing = true;
        else if (listing && line.rfind("  qvl_", 0) == 0) {
            stub = line.substr(2);
            break;
        }
    }
    if (stub.empty()) GTEST_SKIP() << "every catalogued function is written";
    CompiledModuleDescriptor d{};
    CompiledModule_Describe(&d);
    const CompiledFunction* f = nullptr;
    for (int i = 0; i < d.functionCount; ++i)
        if (stub == d.functions[i].name) f = &d.functions[i];
    ASSERT_NE(f, nullptr) << stub;
    RValue result{};
    for (int i = 0; i < 2; ++i) {
        if (stub.rfind("qvl_Script_", 0) == 0) f->AsScript()(nullptr, nullptr, result, 0, nullptr);
        else f->function(nullptr, nullptr);
    }
    const std::string log = DebugLog(), said = "not implemented: " + stub + "\n";
    const size_t first = log.find(said);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(said, first + 1), std::string::npos) << log;
}

TEST(GameExecutableTest, HeadlessRunStartsRoomZeroAndRunsFrames) {
    // A folder of this run's own: two copies of the test at once must not wipe each other's log.
    const TempFolder tmp;
    const fs::path dir = tmp.path();
    const std::string xdg = (dir / "xdg").string();
    const ProcessResult r = RunProgram(FromProgramFolder(ZK_VORLO_PATH), {"-headless", "-frames", "20", "-debugoutput", "log.txt"}, dir,
                                       {{"XDG_DATA_HOME", xdg.c_str()}});
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err << log;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_NE(log.find("Run_Start"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("unknown Chunk"), std::string::npos) << log;
}

namespace {
std::string StringAt(const std::vector<uint8_t>& b, uint32_t ref) {
    return ref < 4 || ref >= b.size() ? std::string() : std::string(reinterpret_cast<const char*>(b.data() + ref), zkdata::ReadU32(b, ref - 4));
}

// Compiles one stage; answers the info log, empty when it compiled.
std::string Compile(const gpu::GlFunctions& gl, GLenum stage, const std::string& source, GLuint* out) {
    GLuint s = gl.CreateShader(stage);
    const char* text = source.c_str();
    gl.ShaderSource(s, 1, &text, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    *out = s;
    if (ok) return {};
    char log[2048] = "";
    gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
    return log[0] ? log : "compile failed";
}
}  // namespace

TEST(GameShadersTest, TheThreeShadersCompileAndLinkUnderTheOffscreenDriver) {
    // The host's window and OpenGL driver make a core context current, as the runner's device does.
    std::string error;
    std::unique_ptr<HostWindow> window = HostWindow::create(64, 64, HostWindow::Centred, HostWindow::Centred, 0, &error);
    ASSERT_TRUE(window) << error;
    std::unique_ptr<gpu::Driver> driver = gpu::OpenGlDriver(*window, &error);
    ASSERT_TRUE(driver) << error;
    gpu::GlFunctions gl;
    const char* missing = nullptr;
    ASSERT_TRUE(gl.Load(&missing)) << missing;

    const std::vector<uint8_t> b = DataFile();
    const size_t shdr = *zkdata::FindChunk(b, "SHDR") + 8;
    ASSERT_EQ(zkdata::ReadU32(b, shdr), 3u);
    const char* names[] = {"sha_hq2x", "sha_hq4x", "sha_invert"};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t e = zkdata::ReadU32(b, shdr + 4 + 4 * i);
        EXPECT_EQ(StringAt(b, zkdata::ReadU32(b, e)), names[i]);
        EXPECT_EQ(zkdata::ReadU32(b, e + 4), 0x80000001u);
        GLuint vs = 0, fs = 0;
        EXPECT_EQ(Compile(gl, GL_VERTEX_SHADER, StringAt(b, zkdata::ReadU32(b, e + 16)), &vs), "") << names[i];
        EXPECT_EQ(Compile(gl, GL_FRAGMENT_SHADER, StringAt(b, zkdata::ReadU32(b, e + 20)), &fs), "") << names[i];
        GLuint program = gl.CreateProgram();
        gl.AttachShader(program, vs);
        gl.AttachShader(program, fs);
        gl.LinkProgram(program);
        GLint linked = 0;
        gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked) << names[i];
        EXPECT_GE(gl.GetUniformLocation(program, "qv_BaseTexture"), 0) << names[i];
        EXPECT_GE(gl.GetUniformLocation(program, "qv_Matrices"), 0) << names[i];
        gl.DeleteProgram(program);
        gl.DeleteShader(vs);
        gl.DeleteShader(fs);
    }
    driver.reset();
    window.reset();
}

namespace {

// The SHDR chunk of the game's data file loaded into the shader table of an engine on the offscreen
// OpenGL device: the engine's own path from data to device programs.
class GameShaderTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Open(64, 64)) << engine.console.Text();
        block = DataFile();
        const size_t at = *zkdata::FindChunk(block, "SHDR");
        DataView v;
        v.base = block.data();
        v.size = block.size();
        ASSERT_TRUE(Shader_Load(v, at + 8, zkdata::ReadU32(block, at + 4)));
    }
    void TearDown() override { Shader_FreeAll(); }
    rig::EngineRig engine;
    std::vector<uint8_t> block;
};

// A 384 × 216 picture of pixel-art blocks: a few colours, some of them translucent.
std::vector<uint32_t> PixelArt() {
    const uint32_t palette[] = {0xFF000000u, 0xFFFFFFFFu, 0xFFE04010u, 0xFF20A040u, 0xFF3050E0u, 0x80FFFF00u};
    std::vector<uint32_t> px(384 * 216);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int by = 0; by < 216; by += 3)
        for (int bx = 0; bx < 384; bx += 2) {
            const uint32_t c = palette[next() % 6];
            const int w = 1 + static_cast<int>(next() % 3), h = 1 + static_cast<int>(next() % 4);
            for (int y = by; y < std::min(216, by + h); ++y)
                for (int x = bx; x < std::min(384, bx + w); ++x) px[static_cast<size_t>(y) * 384 + x] = c;
        }
    return px;
}

}  // namespace

TEST_F(GameShaderTableTest, TheThreeShadersCompileThroughTheShaderTable) {
    const char* names[] = {"sha_hq2x", "sha_hq4x", "sha_invert"};
    ASSERT_EQ(Shader_Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Shader_FindByName(names[i]), i);
        const Shader* s = Shader_Get(i);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->hasError) << names[i] << ": " << s->errorText;
        EXPECT_NE(s->program, nullptr) << names[i];
        EXPECT_GE(s->matrices, 0) << names[i];
        EXPECT_EQ(s->baseTextureStage, 0) << names[i];
    }
}

TEST_F(GameShaderTableTest, Hq2xOnADoubledPictureMatchesItsFormula) {
    gpu::Device* d = g_D3D.device;
    const std::vector<uint32_t> art = PixelArt();
    gpu::Texture* src = d->createTexture({384, 216, gpu::PixelFormat::BGRA8, false, 0});
    gpu::Texture* dst = d->createTexture({768, 432, gpu::PixelFormat::BGRA8, true, 0});
    ASSERT_TRUE(src && dst);
    ASSERT_TRUE(d->upload(src, 0, 0, 384, 216, art.data(), 384 * 4));
    DrawThrough("sha_hq2x", src, dst, rig::kWhite);

    std::vector<uint32_t> out(768 * 432);
    ASSERT_TRUE(d->download(dst, 0, 0, 768, 432, out.data()));
    int worst = 0, worstX = 0, worstY = 0;
    for (int py = 0; py < 432; ++py)
        for (int px = 0; px < 768; ++px) {
            const uint32_t want = Hq2xReference(art, px, py), got = out[static_cast<size_t>(py) * 768 + px];
            for (int shift = 0; shift < 32; shift += 8) {
                int diff = std::abs(static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF));
                if (diff > worst) worst = diff, worstX = px, worstY = py;
            }
        }
    EXPECT_LE(worst, 1) << "at " << worstX << "," << worstY;
    d->setColourTarget(0, d->backBuffer());
    d->destroy(src);
    d->destroy(dst);
}

TEST_F(GameShaderTableTest, InvertTurnsTheDrawnColoursOverAndKeepsAlpha) {
    gpu::Device* d = g_D3D.device;
    const std::vector<uint32_t> white(16, rig::kWhite);
    gpu::Texture* src = d->createTexture({4, 4, gpu::PixelFormat::BGRA8, false, 0});
    gpu::Texture* dst = d->createTexture({8, 8, gpu::PixelFormat::BGRA8, true, 0});
    ASSERT_TRUE(src && dst);
    ASSERT_TRUE(d->upload(src, 0, 0, 4, 4, white.data(), 16));
    DrawThrough("sha_invert", src, dst, 0x80FF4000u);
    std::vector<uint32_t> out(64);
    ASSERT_TRUE(d->download(dst, 0, 0, 8, 8, out.data()));
    EXPECT_TRUE(rig::Differences(out, 8, 0x8000BFFFu).empty());
    d->setColourTarget(0, d->backBuffer());
    d->destroy(src);
    d->destroy(dst);
}

using gameart::Art;
using gameart::BackgroundArt;

// The first room through the engine's frame render on the offscreen OpenGL driver, without the game
// controller (its drawing then adds nothing to the application surface drawn into the window): the
// view at (0, 0) shows `bg_logo` at (0, 44) on the room's black; `bg_anniversary` lies outside it.
// The screenshot is kept as rm_logo.png among the test program's artefacts.
TEST(GameScreenshotTest, TheFirstRoomShowsTheLogoBackgroundOnBlack) {
    const Art logo = BackgroundArt(DataFile(), R::bg_logo);
    ASSERT_EQ(logo.width, 384);
    ASSERT_EQ(logo.height, 128);

    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    ASSERT_EQ(g_RunLoop.currentRoom, R::rm_logo);
    rig.Step(2);
    builtin::Number("screen_save", {builtin::S("rm_logo.png")});
    const std::string shot = rig.SaveFolder() + "rm_logo.png";
    std::ifstream in(shot, std::ios::binary);
    const std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(png.empty()) << shot;
    fs::create_directories(FromProgramFolder(ZK_ARTEFACT_DIR));
    fs::copy_file(shot, fs::path(FromProgramFolder(ZK_ARTEFACT_DIR)) / "rm_logo.png", fs::copy_options::overwrite_existing);

    int w = 0, h = 0;
    const uint32_t* px = GR_PNG_Decode(png.data(), png.size(), &w, &h, false);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 384);
    ASSERT_EQ(h, 216);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool onLogo = y >= 44 && y < 44 + logo.height;
            const uint32_t want = onLogo ? logo.pixels[static_cast<size_t>(y - 44) * logo.width + x] & 0xFFFFFFu : 0;
            const uint32_t got = px[static_cast<size_t>(y) * w + x] & 0xFFFFFFu;
            if (got == want) continue;
            if (wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) + " not " + std::to_string(want);
        }
    GR_PNG_Release();
    EXPECT_EQ(wrong, 0) << "first at " << first;
}

namespace {
// A frame of the game on the offscreen OpenGL driver with the overlay's word as -debug sets it,
// saved as a PNG among the artefacts and decoded.
std::vector<uint32_t> DebugShot(gamerig::GameRig& rig, const char* name, int* w, int* h) {
    builtin::Number("screen_save", {builtin::S(name)});
    const std::string shot = rig.SaveFolder() + name;
    std::ifstream in(shot, std::ios::binary);
    const std::vector<uint8_t> png{std::istreambuf_iterator<char>(in), {}};
    if (png.empty()) return {};
    fs::create_directories(FromProgramFolder(ZK_ARTEFACT_DIR));
    fs::copy_file(shot, fs::path(FromProgramFolder(ZK_ARTEFACT_DIR)) / name, fs::copy_options::overwrite_existing);
    const uint32_t* px = GR_PNG_Decode(png.data(), png.size(), w, h, false);
    std::vector<uint32_t> out;
    if (px) out.assign(px, px + static_cast<size_t>(*w) * *h);
    GR_PNG_Release();
    return out;
}
}  // namespace

// With -debug the frame-rate line (bright glyphs outlined in black) stands at the top left and the
// timing bars run below it. The rig's clock stands still within a frame, so here it moves on at every
// reading: the frame's phases get lengths and the bars a width. The second picture shows the panel,
// for a person to look at.
uint64_t g_readingClock = 0;
uint64_t ReadingClock() { return g_readingClock += 50; }

TEST(GameScreenshotTest, DebugShowsTheFrameRateLineAndBars) {
    const int savedFlags = g_OptDebugOverlayFlags;
    gamerig::Options options{CompiledModule_Describe};
    options.opengl = true;
    options.controller = true;
    gamerig::GameRig rig(options);
    ASSERT_TRUE(rig.Start());
    Timer_SetClock(ReadingClock);
    g_OptDebugOverlayFlags = 2;
    rig.Step(120);
    int w = 0, h = 0;
    const std::vector<uint32_t> px = DebugShot(rig, "debug_overlay.png", &w, &h);
    ASSERT_FALSE(px.empty());
    int bright = 0, bar = 0;
    for (int y = 0; y < std::min(h, 21); ++y)
        for (int x = 0; x < std::min(w, 120); ++x) {
            const uint32_t c = px[static_cast<size_t>(y) * w + x] & 0xFFFFFFu;
            const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            if (y < 15 && r > 200 && g > 200 && b > 200) ++bright;
            // A bar: a saturated colour that neither the glyphs (white) nor their outline (black) has.
            if (y >= 10 && std::max({r, g, b}) - std::min({r, g, b}) > 60) ++bar;
        }
    EXPECT_GT(bright, 20);
    EXPECT_GT(bar, 0);

    // The panel and its menu opened by their taps through the pointer, at the window's grid cells.
    const int gw = GR_Window_GetWidth(), gh = GR_Window_GetHeight();
    const int cells[][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 9}, {0, 9},
                            {5, 5}, {0, 5}, {5, 5}, {9, 5}, {5, 5}, {5, 0}, {5, 5}, {5, 9}};
    for (const auto& c : cells) {
        rig.MovePointer((2 * c[0] + 1) * gw / 20, (2 * c[1] + 1) * gh / 20);
        rig.PressButton(1);
        rig.Step(1);
        rig.ReleaseButton(1);
        rig.Step(1);
    }
    EXPECT_EQ(g_OptDebugOverlayFlags, 1 | 2 | 8);
    DebugShot(rig, "debug_overlay_panel.png", &w, &h);
    g_OptDebugOverlayFlags = savedFlags;
}

}  // namespace ZK_UNITY_ID
