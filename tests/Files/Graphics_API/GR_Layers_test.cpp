// The layer walk on the recording device: layer order and depths, the element kinds, layer scripts
// and the stop at a marked instance; tile maps with their flags, frames, culling and pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Files/Graphics_API/GpuRig.h"
#include "Files/Object/EventTestSupport.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_Layers.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_View.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Gpu/GpuRecording.h"
#include "Object/Instance.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"
#include "Object/Object_Class.h"
#include "Files/Graphics_API/ParticleProbe.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Layers.h"
#include "Script/Script_Main.h"

namespace ZK_UNITY_ID {

namespace {

using eventtest::g_hook;
using eventtest::g_runs;

class LayerDraw : public eventtest::EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        g_General.layerMode = true;
        savedMajor_ = g_General.major;
        g_General.major = 2;
        Layer_InitSystem();
        Particle_Shutdown();
        g_GROptions.backend = GR_Backend::Recording;
        g_GRWindow.clientW = g_GRWindow.windowedW = 640;
        g_GRWindow.clientH = g_GRWindow.windowedH = 480;
        ASSERT_TRUE(GR_D3D_Init(640, 480, 0));
        ASSERT_TRUE(GR_D3D_BeginFrame());
        Device()->clearCalls();
    }
    void TearDown() override {
        if (g_D3D.device) GR_D3D_EndFrame(false);
        RoomLayers_Clear(g_RunRoom);
        Layer_ReleaseSystem();

        probe::Clear();
        Particle_Shutdown();
        g_General.layerMode = false;
        g_General.major = savedMajor_;
        EventTest::TearDown();
    }
    uint32_t savedMajor_ = 0;
    gpu::RecordingDevice* Device() { return dynamic_cast<gpu::RecordingDevice*>(g_D3D.device); }

    std::vector<BatchVertex> Vertices() {
        GR_Draw_Flush();
        std::vector<BatchVertex> out;
        for (size_t n = 0; n < Device()->drawCount(); ++n) {
            std::vector<uint8_t> bytes = Device()->drawVertices(n);
            for (size_t at = 0; at + sizeof(BatchVertex) <= bytes.size(); at += sizeof(BatchVertex)) {
                BatchVertex v;
                std::memcpy(&v, bytes.data() + at, sizeof v);
                out.push_back(v);
            }
        }
        Device()->clearCalls();
        return out;
    }

    // A tile set of 4 columns × 2 rows of 16 × 16 tiles with 2-pixel borders (an 80 × 40 image), two
    // frames per tile and `tiles` tiles; frame table: tile t frame f → cell frames[2t + f].
    int TileSet(int tiles, std::vector<uint32_t> frames) {
        const int index = Background_CreateEmpty();
        CBackground* b = Background_Find(index);
        b->CreateFromColour(80, 40, 0xFFFFFF, false);
        b->tileWidth = b->tileHeight = 16;
        b->borderX = b->borderY = 2;
        b->tileColumns = 4;
        b->framesPerTile = 2;
        b->tileCount = tiles;
        frames_ = std::move(frames);
        b->tileFrames = reinterpret_cast<const uint8_t*>(frames_.data());
        return index;
    }

    CLayerTilemapElement* Map(CLayer* layer, int set, int w, int h, std::vector<uint32_t> cells) {
        CLayerTilemapElement* t = Layer_NewTilemapElement();
        t->tileset = set;
        t->width = w;
        t->height = h;
        cells.resize(static_cast<size_t>(w) * h);
        t->cells = new uint32_t[cells.size()];
        t->ownsCells = true;
        std::memcpy(t->cells, cells.data(), cells.size() * 4);
        if (layer) Layer_AddElement(g_RunRoom, layer, t, true);
        return t;
    }

    std::vector<uint32_t> frames_;
    const GR_VisibleRect screen_{0, 0, 640, 480};
};

TEST_F(LayerDraw, LayersDrawDeepestFirstWithTheirDepthsScriptsAndElementsUntilAMarkedInstance) {
    zkdata::DataFileWriter w;
    zkdata::General g;
    w.GeneralChunk(g);
    w.ScriptChunk({{"s", 8}});
    w.StringPoolChunk();
    block_ = w.Finish();
    ASSERT_TRUE(LoadChunk("SCPT", g.version, Script_Load));
    ASSERT_TRUE(LoadObjects({Obj("o", -100, {{8, 0, 0}})}));
    Layer_EnsureScriptInstance();
    CRoom* room = g_RunRoom;
    const int set = TileSet(6, std::vector<uint32_t>(12, 1));
    CLayer* front = Layer_Create(room, 0, "front");
    CLayer* hidden = Layer_Create(room, 50, "hidden");
    CLayer* mid = Layer_Create(room, 100, "mid");
    CLayer* deep = Layer_Create(room, 200, "deep");
    Map(deep, set, 1, 1, {1});
    hidden->visible = false;
    hidden->beginScript = hidden->endScript = 0;
    Map(hidden, set, 1, 1, {1});
    mid->beginScript = mid->endScript = 0;
    auto addInstance = [&](CLayer* layer, CInstance* p) {
        CLayerInstanceElement* e = Layer_NewInstanceElement();
        e->instance = p;
        e->instanceId = p->id;
        Layer_AddElement(room, layer, e, false);
    };
    CInstance* drawn = Make(100001, 0);
    drawn->depth = 7;
    drawn->visible = true;
    CInstance* marked = Make(100002, 0);
    marked->marked = true;
    // Elements join at the front: the list reads drawn, marked, afterMarked.
    CLayerParticleElement* afterMarked = Layer_NewParticleSystemElement();
    afterMarked->particleSystem = probe::ParticleSystem();
    Layer_AddElement(room, mid, afterMarked, false);
    addInstance(mid, marked);
    addInstance(mid, drawn);
    CLayerParticleElement* inFront = Layer_NewParticleSystemElement();
    inFront->particleSystem = probe::ParticleSystem();
    Layer_AddElement(room, front, inFront, false);
    probe::Clear();
    bool particleBeforeInstance = false;
    g_hook = [&](int, CInstance* self) {
        particleBeforeInstance = !probe::Drawn().empty();
        GR_Draw_SetColour(0x00FF00);
        GR_Draw_Rectangle(0, 0, 4, 4, false);
        EXPECT_EQ(self, drawn);
    };
    event_object = 77;
    GR_Room_DrawLayers(room, screen_);
    EXPECT_EQ(event_object, 77) << "the event context comes back after each script";
    // Begin script (layer id, draw 0), the instance's Draw event, end script.
    std::vector<std::vector<int>> seen;
    for (const eventtest::HandlerRun& r : g_runs) seen.push_back({r.handler, r.object, r.type, r.number});
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{100, mid->id, 8, 0}, {0, 0, 8, 0}, {100, mid->id, 8, 0}}));
    EXPECT_FALSE(particleBeforeInstance);
    EXPECT_EQ(probe::Drawn(), std::vector<int>{inFront->particleSystem}) << "the marked instance ends its layer";
    // The tile of the deep layer at 200, the instance's rectangle at its layer's depth, not its own.
    std::vector<float> depths;
    for (const BatchVertex& v : Vertices())
        if (!probe::IsProbe(v.colour) && (depths.empty() || depths.back() != v.z)) depths.push_back(v.z);
    EXPECT_EQ(depths, (std::vector<float>{200, 100}));
    EXPECT_EQ(GR_Draw_GetDepth(), 0);

    g_Layers.forceDepth = true;
    g_Layers.forcedDepth = -3;
    GR_Room_DrawLayers(room, screen_);
    for (const BatchVertex& v : Vertices()) EXPECT_EQ(v.z, -3);
}

TEST_F(LayerDraw, ABackgroundWithoutASpriteFillsTheViewportAndPutsTheTransformsBack) {
    CLayer* layer = Layer_Create(g_RunRoom, 0, "fill");
    CLayerBackgroundElement* e = Layer_NewBackgroundElement();
    e->background->blend = 0x0000FF;   // red as a script colour
    e->background->alpha = 0.5f;
    Layer_AddElement(g_RunRoom, layer, e, true);
    GR_View_Set(300, 200, 320, 240, 0);
    float before[3][16];
    for (int m = 0; m < 3; ++m) GR_Matrix_Get(m, before[m]);
    GR_Room_DrawLayers(g_RunRoom, screen_);
    std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, -1);
    EXPECT_EQ(v[3].y, 1);
    EXPECT_EQ(v[0].colour, GR_Colour_ToARGB(0x0000FF, 0.5f));
    for (int m = 0; m < 3; ++m) {
        float after[16];
        GR_Matrix_Get(m, after);
        EXPECT_EQ(0, std::memcmp(before[m], after, sizeof after)) << "matrix " << m;
    }
    e->background->visible = false;
    GR_Room_DrawLayers(g_RunRoom, screen_);
    EXPECT_TRUE(Vertices().empty());
}

TEST_F(LayerDraw, TileMapCellsTakeTheirFrameCellFlagsAndBorders) {
    // Tile 1: frames → cells 5, 0; tile 2: cells 1, 1; tile 3 (outside the count of 3): never drawn.
    const int set = TileSet(3, {0, 0, 5, 0, 1, 1, 2, 2});
    CLayer* layer = Layer_Create(g_RunRoom, 10, "l");
    layer->xOffset = 3;
    const uint32_t M = kTileMirror, F = kTileFlip, R = kTileRotate;
    CLayerTilemapElement* map = Map(layer, set, 6, 1, {1, 1 | M, 1 | F | R, 2, 3, 0});
    map->x = 10;
    map->y = 20;
    GR_Draw_SetDepth(10);
    GR_Room_DrawLayers(g_RunRoom, screen_);
    std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 4u * 6);
    // Cell 5: column 1, row 1 of the 80 × 40 image; a tile starts 2 pixels inside its border and the
    // next column 16 + 4 pixels on.
    const float ul = (2 + 20) / 80.0f, ur = ul + 16 / 80.0f, vt = (2 + 20) / 40.0f, vb = vt + 16 / 40.0f;
    auto corners = [&](size_t quad) {   // tl, tr, bl, br from the vertex order tl tr bl bl tr br
        const BatchVertex* q = &v[quad * 6];
        EXPECT_EQ(q[2].x, q[3].x);
        return std::vector<std::pair<float, float>>{{q[0].u, q[0].v}, {q[1].u, q[1].v}, {q[2].u, q[2].v},
                                                    {q[5].u, q[5].v}};
    };
    using P = std::vector<std::pair<float, float>>;
    EXPECT_EQ(corners(0), (P{{ul, vt}, {ur, vt}, {ul, vb}, {ur, vb}}));
    EXPECT_EQ(corners(1), (P{{ur, vt}, {ul, vt}, {ur, vb}, {ul, vb}})) << "mirrored";
    // Flipped, then turned: tl takes bl's, tr tl's, br tr's, bl br's.
    EXPECT_EQ(corners(2), (P{{ul, vt}, {ul, vb}, {ur, vt}, {ur, vb}})) << "flipped and rotated";
    const float u1 = (2 + 20) / 80.0f, v1 = 2 / 40.0f;
    EXPECT_EQ(corners(3)[0], (std::pair<float, float>{u1, v1})) << "cell 1: column 1, row 0";
    // Screen: origin (13, 20), one tile width per column, at the layer's depth.
    EXPECT_EQ(v[0].x, 13);
    EXPECT_EQ(v[0].y, 20);
    EXPECT_EQ(v[5].x, 29);
    EXPECT_EQ(v[5].y, 36);
    EXPECT_EQ(v[18].x, 13 + 3 * 16);
    EXPECT_EQ(v[0].z, 10);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);

    // Frame 1: tile 1's entry is 0 (nothing), tile 2 still draws; frames outside the table draw
    // nothing; the map's mask drops the flags.
    map->frame = 1;
    GR_Room_DrawLayers(g_RunRoom, screen_);
    EXPECT_EQ(Vertices().size(), 6u);
    map->frame = 2;
    GR_Room_DrawLayers(g_RunRoom, screen_);
    EXPECT_EQ(Vertices().size(), 0u);
    map->frame = 0;
    map->mask = kTileIndexMask;
    GR_Room_DrawLayers(g_RunRoom, screen_);
    v = Vertices();
    ASSERT_EQ(v.size(), 4u * 6);
    EXPECT_EQ(corners(1), corners(0));
    EXPECT_EQ(corners(2), corners(0));

    // A set without columns draws nothing (and divides by nothing).
    Background_Find(set)->tileColumns = 0;
    GR_Room_DrawLayers(g_RunRoom, screen_);
    EXPECT_EQ(Vertices().size(), 0u);
}

TEST_F(LayerDraw, OnlyCellsMeetingTheVisibleRectangleAreWrittenInPiecesWithTheRestGivenBack) {
    const int set = TileSet(2, {0, 0, 1, 1});
    Background_Find(set)->tileWidth = 32;
    struct Case {
        float x;
        int firstColumn;   // -1: nothing written
    };
    const Case cases[] = {{50, 0}, {-100, 3}, {700, -1}, {-100000, -1}};
    for (const Case& c : cases) {
        CLayerTilemapElement* map = Map(nullptr, set, 40, 1, std::vector<uint32_t>(40, 1));
        GR_Tilemap_Draw(screen_, nullptr, map, c.x, 0, 5);
        std::vector<BatchVertex> v = Vertices();
        if (c.firstColumn < 0) {
            EXPECT_TRUE(v.empty()) << c.x;
            EXPECT_EQ(Device()->drawCount(), 0u);
        } else {
            ASSERT_FALSE(v.empty()) << c.x;
            EXPECT_EQ(v[0].x, c.x + 32.0f * c.firstColumn) << c.x;
            EXPECT_EQ(v[0].z, 5);
        }
        Layer_FreeElement(map);
    }

    // 200 × 200 cells in view: pieces of 10,922 quads, the last of 7,234; with a few empty cells
    // the unused quads go back, so nothing stale is drawn.
    Background_Find(set)->tileWidth = 2;
    Background_Find(set)->tileHeight = 2;
    std::vector<uint32_t> cells(40000, 1);
    cells[39999] = cells[39998] = 0;
    CLayerTilemapElement* big = Map(nullptr, set, 200, 200, cells);
    GR_Tilemap_Draw(screen_, nullptr, big, 0, 0, 0);
    GR_Draw_Flush();
    std::vector<size_t> sizes;
    for (size_t n = 0; n < Device()->drawCount(); ++n) sizes.push_back(Device()->drawVertices(n).size() / sizeof(BatchVertex));
    EXPECT_EQ(sizes, (std::vector<size_t>{10922 * 6, 10922 * 6, 10922 * 6, 7232 * 6}));
    Device()->clearCalls();
    Layer_FreeElement(big);
}

TEST_F(LayerDraw, ASingleTileHonoursTheGlobalMaskAndTheFrameRemainder) {
    const int set = TileSet(3, {0, 0, 5, 6, 1, 1});
    g_Layers.tileMask = 0x0FFFFFFF;   // the flags are hidden
    GR_Tilemap_DrawTile(set, 1 | kTileMirror | kTileFlip | kTileRotate, 2, 40, 50, 9);
    std::vector<BatchVertex> v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].u, (2 + 20) / 80.0f) << "frame 2 of 2 frames is frame 0: cell 5";
    EXPECT_LT(v[0].u, v[1].u) << "not mirrored";
    EXPECT_EQ(v[0].x, 40);
    EXPECT_EQ(v[0].z, 9);
    g_Layers.tileMask = 0x7FFFFFFF;
    GR_Tilemap_DrawTile(set, 0, 0, 0, 0, 0);
    GR_Tilemap_DrawTile(set, 7, 0, 0, 0, 0);
    GR_Tilemap_DrawTile(-1, 1, 0, 0, 0, 0);
    EXPECT_TRUE(Vertices().empty()) << "empty, outside the set and no set draw nothing";
}

}  // namespace

TEST_F(LayerDraw, TheWalkStopsAtADeactivatedInstance) {
    ASSERT_TRUE(LoadObjects({Obj("o", -100, {{8, 0, 0}})}));
    CRoom* room = g_RunRoom;
    CLayer* layer = Layer_Create(room, 0, "l");
    // The list reads drawn, deactivated, particles (elements join at the front).
    CLayerParticleElement* after = Layer_NewParticleSystemElement();
    after->particleSystem = probe::ParticleSystem();
    Layer_AddElement(room, layer, after, false);
    CInstance* off = Make(100002, 0);
    off->visible = true;
    auto addInstance = [&](CInstance* p) {
        CLayerInstanceElement* e = Layer_NewInstanceElement();
        e->instance = p;
        e->instanceId = p->id;
        Layer_AddElement(room, layer, e, false);
    };
    addInstance(off);
    CInstance* drawn = Make(100001, 0);
    drawn->visible = true;
    addInstance(drawn);
    Deactivate(off);
    probe::Clear();
    std::vector<CInstance*> performed;
    g_hook = [&](int, CInstance* self) { performed.push_back(self); };
    GR_Room_DrawLayers(room, screen_);
    EXPECT_EQ(performed, std::vector<CInstance*>{drawn});
    EXPECT_TRUE(probe::Drawn().empty()) << "the deactivated instance ends the layer";
}

// Without layer scripts, a draw event that one object with one instance has visits only that
// instance's layer (so a marked instance before it there does not hide it); any other case walks
// every visible layer, which stops at the marked instance.
TEST_F(LayerDraw, ADrawEventOfOneInstanceVisitsOnlyItsLayer) {
    ASSERT_TRUE(LoadObjects({Obj("o"), Obj("m")}));
    // A handler of its own, so the object is listed for the event as game data would be.
    Object_SetEvent(Object_Lookup(0), 8, 0, eventtest::Handler<0>);
    Object_RebuildEventLists();
    ASSERT_EQ(Object_EventListCount(8, 0), 1);
    CRoom* room = g_RunRoom;
    CLayer* front = Layer_Create(room, 0, "front");
    CLayer* mid = Layer_Create(room, 100, "mid");
    CInstance* lone = Make(100001, 0);
    lone->visible = true;
    AddInstanceToLayer(room, mid, lone);
    CInstance* marked = Make(100002, 1);
    marked->visible = true;
    AddInstanceToLayer(room, mid, marked);   // ahead of lone in the list
    marked->marked = true;
    std::vector<int> performed;
    g_hook = [&](int, CInstance* self) { performed.push_back(self->id); };
    auto raise = [&] {
        performed.clear();
        GR_Frame_DrawEvent(screen_, 8, 0);
        return performed;
    };
    EXPECT_EQ(raise(), std::vector<int>{100001});
    mid->visible = false;
    EXPECT_TRUE(raise().empty()) << "its layer is hidden";
    mid->visible = true;
    // A second instance: every layer is walked, and mid stops at the marked instance.
    CInstance* second = Make(100003, 0);
    second->visible = true;
    AddInstanceToLayer(room, front, second);
    EXPECT_EQ(raise(), std::vector<int>{100003});
    // Back to one instance; then a layer script instance: always the whole walk.
    Layer_RemoveInstance(room, front, second);
    Object_RemoveInstance(second->objectDef, second);
    EXPECT_EQ(raise(), std::vector<int>{100001});
    Layer_EnsureScriptInstance();
    EXPECT_TRUE(raise().empty());
}

// On the OpenGL device: a tile map drawn from a page entry with 1-pixel borders shows each cell's own
// pixels, mirrored, rotated and flipped as the cell word asks, and never a border pixel.
TEST(TilemapPixels, CellsShowTheirTilesTurnedAsAskedAndNoBorder) {
    rig::EngineRig r;
    if (!r.Open(64, 32)) GTEST_SKIP() << "no OpenGL device";
    Layer_InitSystem();
    constexpr uint32_t kBorder = 0xFF0000FFu, kRed = 0xFFFF0000u, kYellow = 0xFFFFFF00u, kGreen = 0xFF00FF00u,
                       kWhite = 0xFFFFFFFFu;
    // A 32 × 16 page of border colour; the entry at (4, 2) holds three 8 × 8 cells in a row, each
    // inside a 1-pixel border: cell 1 red left, yellow right; cell 2 green top, white bottom.
    std::vector<uint32_t> page(32 * 16, kBorder);
    for (int cell = 1; cell < 3; ++cell)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                page[static_cast<size_t>(2 + 1 + y) * 32 + 4 + cell * 10 + 1 + x] =
                    cell == 1 ? (x < 4 ? kRed : kYellow) : (y < 4 ? kGreen : kWhite);
    TexturePageEntry entry{4, 2, 30, 10, 0, 0, 30, 10, 30, 10, 0};
    entry.texture_page = static_cast<int16_t>(GR_Texture_CreatePageFromPixels(32, 16, page.data(), page.size() * 4));
    const int set = Background_CreateEmpty();
    CBackground* b = Background_Find(set);
    b->entry = &entry;
    b->width = 30;
    b->height = 10;
    b->tileWidth = b->tileHeight = 8;
    b->borderX = b->borderY = 1;
    b->tileColumns = 3;
    b->framesPerTile = 1;
    b->tileCount = 3;
    const uint32_t frames[3] = {0, 1, 2};
    b->tileFrames = reinterpret_cast<const uint8_t*>(frames);
    CLayerTilemapElement* map = Layer_NewTilemapElement();
    map->tileset = set;
    map->width = 5;
    map->height = 1;
    map->cells = new uint32_t[5]{1, 1 | kTileMirror, 1 | kTileRotate, 2 | kTileFlip, 0};
    map->ownsCells = true;

    ASSERT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(0, 1, 0, 0x7);
    GR_Tilemap_Draw(GR_VisibleRect{0, 0, 64, 32}, nullptr, map, 16, 16, 0);
    GR_Draw_Flush();
    std::vector<uint32_t> px = r.Screen(0, 0, 64, 32);
    GR_D3D_EndFrame(false);
    ASSERT_EQ(px.size(), 64u * 32);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 64 + x]; };
    struct Case {
        int x, y;
        uint32_t argb;
        const char* what;
    } cases[] = {
        {17, 19, kRed, "plain: left"},       {22, 19, kYellow, "plain: right"},
        {25, 19, kYellow, "mirrored: left"}, {30, 19, kRed, "mirrored: right"},
        {35, 17, kRed, "rotated: top"},      {35, 22, kYellow, "rotated: bottom"},
        {43, 17, kWhite, "flipped: top"},    {43, 22, kGreen, "flipped: bottom"},
        {51, 19, 0u, "cell 0 draws nothing"},
        {15, 19, 0u, "left of the map"},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.argb) << c.what;
    // Every pixel of the four drawn cells is a tile pixel.
    for (int y = 16; y < 24; ++y)
        for (int x = 16; x < 48; ++x)
            ASSERT_TRUE(at(x, y) == kRed || at(x, y) == kYellow || at(x, y) == kGreen || at(x, y) == kWhite)
                << x << "," << y << ": " << std::hex << at(x, y);
    Layer_FreeElement(map);
    Layer_ReleaseSystem();
}

// On the OpenGL device: a tile drawn half a pixel down shows its top and bottom rows and no row of
// the tiles above and below it on the page.
TEST(TilemapPixels, ATileHalfAPixelDownShowsNoRowOfItsNeighbours) {
    rig::EngineRig r;
    if (!r.Open(32, 32)) GTEST_SKIP() << "no OpenGL device";
    Layer_InitSystem();
    constexpr uint32_t kAround = 0xFF0000FFu, kNeighbour = 0xFF00FF00u, kTop = 0xFFFFFF00u, kMiddle = 0xFFFF0000u,
                       kBottom = 0xFFFFFFFFu;
    // A 16 × 32 page of blue; the entry at (4, 4) holds three 8 × 8 cells one above the other with no
    // border: cells 0 and 2 green, cell 1 yellow on its top row, white on its bottom row, red between.
    auto tileRow = [&](int y) { return y == 0 ? kTop : y == 7 ? kBottom : kMiddle; };
    std::vector<uint32_t> page(16 * 32, kAround);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 8; ++x) page[static_cast<size_t>(4 + y) * 16 + 4 + x] = y >= 8 && y < 16 ? tileRow(y - 8) : kNeighbour;
    TexturePageEntry entry{4, 4, 8, 24, 0, 0, 8, 24, 8, 24, 0};
    entry.texture_page = static_cast<int16_t>(GR_Texture_CreatePageFromPixels(16, 32, page.data(), page.size() * 4));
    const int set = Background_CreateEmpty();
    CBackground* b = Background_Find(set);
    b->entry = &entry;
    b->width = 8;
    b->height = 24;
    b->tileWidth = b->tileHeight = 8;
    b->borderX = b->borderY = 0;
    b->tileColumns = 1;
    b->framesPerTile = 1;
    b->tileCount = 3;
    const uint32_t frames[3] = {0, 1, 2};
    b->tileFrames = reinterpret_cast<const uint8_t*>(frames);

    ASSERT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_Clear(0, 1, 0, 0x7);
    GR_Tilemap_DrawTile(set, 1, 0, 8, 8.5f, 0);
    GR_Draw_Flush();
    const std::vector<uint32_t> px = r.Screen(0, 0, 32, 32);
    GR_D3D_EndFrame(false);
    ASSERT_EQ(px.size(), 32u * 32);
    for (int y = 6; y <= 17; ++y)
        for (int x = 6; x <= 17; ++x) {
            const bool inside = x >= 8 && x <= 15 && y >= 8 && y <= 15;
            ASSERT_EQ(px[static_cast<size_t>(y) * 32 + x], inside ? tileRow(y - 8) : 0u) << x << "," << y;
        }
    Layer_ReleaseSystem();
}

}  // namespace ZK_UNITY_ID
