// The layer model: ids and depth order, elements, instances on layers, a room's layers from the data
// file, copies, room start and end, and the stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Files/Room/RoomTestSupport.h"
#include "Files/Sprite/MaskedSprite.h"
#include "Graphics_API/GR_Layers.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Options.h"
#include "Files/Graphics_API/ParticleProbe.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Layers.h"
#include "Run/Run_Commands.h"
#include "Run/Run_GameSave.h"
#include "Services/Console.h"
#include "Services/FrameTimer.h"
#include "Sprite/Sprite_Registry.h"

namespace ZK_UNITY_ID {

using namespace roomtest;

namespace {

// Element ids of a layer from the first to the last.
std::vector<int32_t> Ids(const CLayer* layer) {
    std::vector<int32_t> ids;
    for (CLayerElement* e = layer->elements.first; e; e = e->next) ids.push_back(e->id);
    return ids;
}
// Kinds of a layer's elements from the first to the last, so a test can check how elements were
// grouped or reordered without casting each one.
std::vector<int32_t> Kinds(const CLayer* layer) {
    std::vector<int32_t> kinds;
    for (CLayerElement* e = layer->elements.first; e; e = e->next) kinds.push_back(e->kind);
    return kinds;
}
// Layer ids of a room from the first layer to the last, which is also ascending depth order, since
// the order test shows layers kept sorted by depth.
std::vector<int32_t> LayerIds(const CRoom* room) {
    std::vector<int32_t> ids;
    for (CLayer* l = room->layers.first; l; l = l->next) ids.push_back(l->id);
    return ids;
}

// Fixture that switches the engine into layer mode at major version 2, rebuilds the layer system
// and the function table, and sends console output to a captured stream that tests read back with
// ConsoleText.
class LayerTest : public RoomTest {
protected:
    // The base fixture is set up first. The previous major version and console are stored before
    // being replaced, so TearDown can put them back exactly.
    void SetUp() override {
        RoomTest::SetUp();
        g_General.layerMode = true;
        savedMajor_ = g_General.major;
        g_General.major = 2;
        Layer_InitSystem();
        Function_FreeAll();
        Function_Layer_Init();
        saved_ = dbg_output_csol;
        dbg_output_csol = &console_;
    }
    // The console is restored and every room made by NewRoom is deleted before the base teardown
    // runs. Functions and the layer system are released after that, and the global mode and
    // version are reset.
    void TearDown() override {
        dbg_output_csol = saved_;
        for (CRoom* r : rooms_) delete r;
        RoomTest::TearDown();
        Function_FreeAll();
        Layer_ReleaseSystem();
        g_General.layerMode = false;
        g_General.major = savedMajor_;
    }
    uint32_t savedMajor_ = 0;
    // Rooms made here are owned by rooms_ and deleted in TearDown, so a test never frees them
    // itself.
    CRoom* NewRoom() {
        rooms_.push_back(new CRoom());
        return rooms_.back();
    }
    // Text() may return null when nothing was written, so an empty console reads back as "" and
    // compares equal to an empty string.
    std::string ConsoleText() const { return console_.Text() ? console_.Text() : ""; }

    // A game of one object (destroy events logged) and rooms of data version 2.
    void LoadLayerGame(std::vector<zkdata::RoomEntry> rooms, bool persistent = false) {
        // Ors 2 into bits 16 and up of each room's flags (2u << 16 = 0x20000), leaving the lower
        // flag bits as the entry had them.
        for (zkdata::RoomEntry& r : rooms) r.flags |= 2u << 16;
        std::vector<int32_t> order;
        // The room order is just 0, 1, 2 … in the order given, so SwitchRoom(1) reaches the second
        // entry.
        for (size_t i = 0; i < rooms.size(); ++i) order.push_back(static_cast<int32_t>(i));
        LoadGame({Object("o", {{1, 0}}, persistent)}, rooms, order);
    }

    // Builds a record of type 2, the type every instance layer in these tests uses. The instance
    // ids listed are the ones the loader places on this layer.
    static zkdata::RoomLayerRecord InstancesLayer(int32_t id, int32_t depth, std::vector<int32_t> instances,
                                                   const char* name = "inst") {
        zkdata::RoomLayerRecord l;
        l.name = name;
        l.id = id;
        l.type = 2;
        l.depth = depth;
        l.instances = std::move(instances);
        return l;
    }

    // Captures everything written through dbg_output_csol while the fixture runs.
    TErrStreamConsole console_;
    tagIConsole* saved_ = nullptr;
    std::vector<CRoom*> rooms_;
};

// ---- ids and order ---------------------------------------------------------------------------------------

TEST_F(LayerTest, EqualDepthsKeepInsertionOrderAndSetDepthLandsBeforeOrAfterEquals) {
    // Layers at equal depth keep the order they were created in: A before B at 100, with low at 0
    // in front and high at 200 at the end.
    CRoom* room = NewRoom();
    CLayer* a = Layer_Create(room, 100, "A");
    CLayer* b = Layer_Create(room, 100, "B");
    CLayer* low = Layer_Create(room, 0, "low");
    CLayer* high = Layer_Create(room, 200, "high");
    EXPECT_EQ(LayerIds(room), (std::vector<int32_t>{low->id, a->id, b->id, high->id}));

    // Each case moves one layer and gives the full expected order afterwards. The cases run in
    // sequence, so each starts from the order the previous one left.
    struct Case { CLayer* layer; int32_t depth; std::vector<CLayer*> order; };
    const Case cases[] = {
        {low, 100, {a, b, low, high}},    // down: after the layers already at 100
        {low, 0, {low, a, b, high}},      // up to where nothing is smaller: the front
        {high, 100, {low, high, a, b}},   // up: before the layers already at 100
        {high, 100, {low, high, a, b}},   // unchanged depth: nothing moves
        {b, 150, {low, high, a, b}},      // its own successor is already greater: stays
    };
    // The count check shows a depth change relinks a layer in place and never adds or drops one.
    for (const Case& c : cases) {
        Layer_SetDepth(room, c.layer, c.depth);
        std::vector<int32_t> want;
        for (CLayer* l : c.order) want.push_back(l->id);
        EXPECT_EQ(LayerIds(room), want) << c.layer->name << " to " << c.depth;
        EXPECT_EQ(room->layers.count, 4);
    }

    // The renderer draws from the last layer to the first; the forced depth replaces each depth. The
    // recording device shows which systems drew.
    g_GROptions.backend = GR_Backend::Recording;
    // Uses the recording backend, so drawing needs no real device and probe can report which
    // particle systems were drawn.
    ASSERT_TRUE(GR_D3D_Init(640, 480, 0));
    ASSERT_TRUE(GR_D3D_BeginFrame());
    probe::Clear();
    // Puts one probe particle system on a layer as a particle element and returns its handle, so
    // the drawn order can be matched to layers.
    auto addSystem = [&](CLayer* layer) {
        CLayerParticleElement* e = Layer_NewParticleSystemElement();
        e->particleSystem = probe::ParticleSystem();
        Layer_AddElement(room, layer, e, true);
        return e->particleSystem;
    };
    // The order is now low, high, A, B. Drawing from the last layer gives B, A, then high; low has
    // no system, yet it is drawn last and so sets the final depth.
    const int inA = addSystem(a), inHigh = addSystem(high), inB = addSystem(b);
    const GR_VisibleRect rect{0, 0, 640, 480};
    GR_Room_DrawLayers(room, rect);
    EXPECT_EQ(probe::Drawn(), (std::vector<int>{inB, inA, inHigh}));
    EXPECT_EQ(GR_Draw_GetDepth(), static_cast<float>(low->depth)) << "the last layer drawn sets the depth last";
    probe::Clear();
    // With forceDepth set, every layer draws at forcedDepth (5) whatever its own depth. A is
    // hidden to show invisible layers are skipped.
    g_Layers.forceDepth = true;
    g_Layers.forcedDepth = 5;
    a->visible = false;
    GR_Room_DrawLayers(room, rect);
    EXPECT_EQ(probe::Drawn(), (std::vector<int>{inB, inHigh})) << "an invisible layer is skipped";
    EXPECT_EQ(GR_Draw_GetDepth(), 5.0f);
    // Ends the frame and releases particles and the device, so later tests start without a live
    // recording device.
    GR_D3D_EndFrame(false);
    Particle_Shutdown();
    GR_D3D_Release();
}

TEST_F(LayerTest, StoredLayerIdsRaiseTheNextIdAndElementIdsGrowAcrossRooms) {
    // Ids 40 and 7 are stored out of order. The next id must come from the largest (40 → 41), not
    // from the last record read.
    zkdata::RoomEntry r{.name = "r"};
    r.layers = std::vector<zkdata::RoomLayerRecord>{InstancesLayer(40, 0, {}), InstancesLayer(7, 10, {})};
    LoadLayerGame({r});
    CRoom* other = NewRoom();
    // A layer made in a different room still takes 41, so the layer id counter is shared across
    // rooms.
    CLayer* made = Layer_Create(other, 0, nullptr);
    EXPECT_EQ(made->id, 41);
    EXPECT_EQ(Layer_CreateDynamic(other, 0)->id, 42);

    // Element ids also come from one shared counter: an element added in a second room gets a
    // larger id than one added earlier elsewhere.
    const int32_t first = Layer_AddElement(other, made, Layer_NewSpriteElement(), false);
    CRoom* second = NewRoom();
    const int32_t next = Layer_AddElement(second, Layer_Create(second, 0, nullptr), Layer_NewTileElement(), false);
    EXPECT_GT(next, first);
}

TEST_F(LayerTest, LookupsFoldAsciiCaseAndTheElementCacheEmptiesWhenItsElementGoes) {
    CRoom* room = NewRoom();
    // A named layer and a dynamic one share depth 0. FindAtDepth's flag picks between them: true
    // finds the dynamic layer, false the named one.
    CLayer* named = Layer_Create(room, 0, "Walls");
    Layer_CreateDynamic(room, 0);
    EXPECT_EQ(Layer_FindByName(room, "wALLS"), named);
    EXPECT_EQ(Layer_FindByName(room, nullptr), nullptr);
    EXPECT_EQ(Layer_FindAtDepth(room, 0, true)->dynamic, true);
    EXPECT_EQ(Layer_FindAtDepth(room, 0, false), named);

    // FindLayerElement reports the owning layer through its out parameter when one is given, and
    // remembers the element in room->lastElement.
    const int32_t id = Layer_AddElement(room, named, Layer_NewSpriteElement(), false);
    CLayer* found = nullptr;
    CLayerElement* e = FindLayerElement(room, id, &found);
    EXPECT_EQ(found, named);
    EXPECT_EQ(room->lastElement, e);
    EXPECT_EQ(FindLayerElement(room, id, nullptr), e);
    // Deleting the element clears lastElement, so a later lookup of the same id cannot return the
    // freed element from the cache.
    Layer_DeleteElement(room, id, true, false);
    EXPECT_EQ(room->lastElement, nullptr);
    EXPECT_EQ(FindLayerElement(room, id, nullptr), nullptr);
}

TEST_F(LayerTest, ADynamicLayerGoesWithItsLastDeletedElementButNotWhenItIsMovedAway) {
    // Only layers made by Layer_CreateDynamic are removed automatically. "target" is created
    // normally and survives to the end.
    CRoom* room = NewRoom();
    CLayer* target = Layer_Create(room, 0, "target");
    CLayer* dyn = Layer_CreateDynamic(room, 5);
    const int32_t moved = Layer_AddElement(room, dyn, Layer_NewSpriteElement(), false);
    // Moving the only element off the dynamic layer leaves it empty, yet the layer stays.
    Layer_MoveElement(room, FindLayerElement(room, moved, nullptr), target);
    EXPECT_EQ(Layer_Find(room, dyn->id), dyn) << "moving the last element away keeps the layer";
    EXPECT_EQ(Ids(target), (std::vector<int32_t>{moved}));

    const int32_t dynId = dyn->id;
    const int32_t deleted = Layer_AddElement(room, dyn, Layer_NewSpriteElement(), false);
    Layer_DeleteElement(room, deleted, false, false);
    EXPECT_NE(Layer_Find(room, dynId), nullptr) << "without the flag the empty layer stays";
    const int32_t again = Layer_AddElement(room, dyn, Layer_NewTileElement(), false);
    Layer_DeleteElement(room, again, true, false);
    EXPECT_EQ(Layer_Find(room, dynId), nullptr);
    EXPECT_EQ(room->layers.count, 1);
}

// ---- tilemaps ----------------------------------------------------------------------------------------

TEST(Tilemap, SizesAreCheckedIn64BitsAndResizeKeepsTheOverlap) {
    // Each case gives a width, a height and whether the size is allowed. Widths and heights are
    // int64_t so that products such as 0x40000000 × 0x40000000 = 2^60 are tested without 32-bit
    // wrapping.
    struct Size { int64_t w, h; bool fits; };
    const Size sizes[] = {{0, 0, true}, {3, 2, true}, {-1, 5, false}, {5, -1, false}, {65536, 8191, true},
                          {65536, 8192, false}, {0x7fffffff, 2, false}, {0x40000000, 0x40000000, false}};
    // Negative sides fail. The limit falls between 65536 × 8191 = 536,805,376 cells (allowed) and
    // 65536 × 8192 = 2^29 cells (refused).
    for (const Size& s : sizes) EXPECT_EQ(Tilemap_SizeFits(s.w, s.h), s.fits) << s.w << " x " << s.h;

    // Tilemap_Resize is used on a bare element. It allocates cells, which are freed by hand at the
    // end.
    CLayerTilemapElement t;
    Tilemap_Resize(&t, 3, 2);
    for (uint32_t i = 0; i < 6; ++i) t.cells[i] = i + 1;   // row 0: 1 2 3, row 1: 4 5 6
    // Going from 3×2 to 2×3 keeps the overlapping top-left 2×2 block row by row. Cells 3 and 6
    // fall off the right, and the new third row is zero.
    Tilemap_Resize(&t, 2, 3);
    ASSERT_EQ(t.width, 2);
    EXPECT_EQ(std::vector<uint32_t>(t.cells, t.cells + 6), (std::vector<uint32_t>{1, 2, 4, 5, 0, 0}));
    Tilemap_Resize(&t, 0x10000, 0x10000);
    EXPECT_EQ(t.width, 2) << "a size too large changes nothing";
    // A zero or negative side is raised to 1, giving a 1×1 map. Its one cell keeps the old
    // top-left value, 1.
    Tilemap_Resize(&t, 0, -7);
    EXPECT_EQ(t.width, 1);
    EXPECT_EQ(t.height, 1);
    EXPECT_EQ(t.cells[0], 1u);
    delete[] t.cells;
}

// ---- the destroy events --------------------------------------------------------------------------------

TEST_F(LayerTest, DestroyEventsThatDestroyTheirLayerOrMoveSiblingsMeetNoHalfRemovedElement) {
    // Three instances sit on layer 1. Layer 2 ("other") gives a place for the destroy event to
    // move the sprite sibling to.
    zkdata::RoomEntry r{.name = "r"};
    r.instances = {Inst(0, 100001), Inst(0, 100002), Inst(0, 100003)};
    r.layers = std::vector<zkdata::RoomLayerRecord>{InstancesLayer(1, 0, {100001, 100002, 100003}),
                                                    InstancesLayer(2, 50, {}, "other")};
    LoadLayerGame({r});
    Run_GameStart();
    CRoom* room = g_RunRoom;
    ASSERT_EQ(Layer_Find(room, 1)->elements.count, 3);
    // A sibling behind the instances, which the first destroy event moves away.
    CLayerSpriteElement* behind = Layer_NewSpriteElement();
    // The sprite's id is taken by hand from the shared counter before Layer_LinkElement links it,
    // so the hook can find it by that id.
    const int32_t sprite = behind->id = g_Layers.nextElementId++;
    Layer_LinkElement(room, Layer_Find(room, 1), behind, true);

    std::vector<int> destroyed;
    // Runs inside every destroy event (kEventHandler with event_type 1). It records the instance,
    // then acts on layer 1 again while the outer Layer_Destroy is still removing it.
    hook_ = [&](int handler, CInstance* self) {
        if (handler != kEventHandler || event_type != 1) return;
        destroyed.push_back(self->id);
        CLayer* own = Layer_Find(g_RunRoom, 1);
        // After layer 1 is gone, later events only record their instance and skip the nested work.
        if (own == nullptr) return;
        // Walk and move a sibling, then destroy the layer as a whole and its instances.
        for (CLayerElement* e = own->elements.first; e; e = e->next) ASSERT_NE(e->layer, nullptr);
        if (CLayerElement* s = FindLayerElement(g_RunRoom, sprite, nullptr)) Layer_MoveElement(g_RunRoom, s, Layer_Find(g_RunRoom, 2));
        // Calls the script function layer_destroy_instances for layer 1 with the instance as both
        // self and other, then destroys layer 1 again from inside its own destroy.
        RValue result = RValue_MakeReal(0);
        RValue arg = RValue_MakeReal(1);
        int id;
        ASSERT_TRUE(Function_Find("layer_destroy_instances", &id));
        Function_Entry(id)->function(result, self, self, 1, &arg);
        Layer_Destroy(g_RunRoom, 1);
    };
    Layer_Destroy(room, 1);
    // Sorted because the order events run in is not what is tested. Each id appearing once proves
    // the nested destroys ran no event twice.
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<int>{100001, 100002, 100003})) << "each destroy event runs once";
    EXPECT_EQ(Layer_Find(room, 1), nullptr);
    EXPECT_EQ(Ids(Layer_Find(room, 2)), (std::vector<int32_t>{sprite}));
    // The instance-to-element table ends empty, so every destroyed instance's entry was removed
    // along with its element.
    EXPECT_EQ(room->elementByInstance.used, 0);
}

// ---- instances on layers -------------------------------------------------------------------------------

TEST_F(LayerTest, InstancesGoToTheirLayerOrADynamicLayerOfTheirDepthNeverToANamedOne) {
    zkdata::RoomEntry r{.name = "r"};
    // 100001 is listed on layer 1. 100002 is in the room but on no layer's list.
    r.instances = {Inst(0, 100001), Inst(0, 100002)};
    r.layers = std::vector<zkdata::RoomLayerRecord>{InstancesLayer(1, 0, {100001}), InstancesLayer(2, 50, {}, "named")};
    LoadLayerGame({r});
    Run_GameStart();
    CRoom* room = g_RunRoom;
    CInstance* onData = Instance_FindById(100001);
    EXPECT_TRUE(onData->onLayer);
    EXPECT_EQ(onData->layerId, 1);

    // Depths 50.7 and 50.2 both land on a layer of depth 50. The named layer at 50 from the data
    // is passed over in favour of a dynamic one.
    CInstance* p = Room_CreateInstanceAtDepth(room, 0, 0, 50.7f, 0);
    CInstance* q = Room_CreateInstanceAtDepth(room, 0, 0, 50.2f, 0);
    CLayer* dyn = Layer_Find(room, p->layerId);
    ASSERT_NE(dyn, nullptr);
    EXPECT_TRUE(dyn->dynamic) << "not the named layer of that depth";
    EXPECT_EQ(dyn->depth, 50);
    EXPECT_EQ(q->layerId, p->layerId) << "a second one joins the same dynamic layer";

    // Already on a layer: nothing; a bound element of an instance whose flag is clear: the line.
    const int32_t count = dyn->elements.count;
    AddInstanceToLayer(room, Layer_Find(room, 2), p);
    EXPECT_EQ(dyn->elements.count, count);
    EXPECT_EQ(ConsoleText(), "");
    // With the flag cleared while p's element is still bound, AddInstanceToLayer finds the element
    // and logs a warning instead of adding it a second time. The flag is then put back.
    p->onLayer = false;
    AddInstanceToLayer(room, Layer_Find(room, 2), p);
    EXPECT_NE(ConsoleText().find("Attempting to add instance " + std::to_string(p->id) + " multiple times to a layer"),
              std::string::npos);
    p->onLayer = true;

    // The depth changes: off to a dynamic layer of the new depth; the emptied dynamic layers go.
    const int32_t oldLayer = dyn->id;
    // Only setting depth does nothing by itself. Layer_InstanceDepthChanged moves the instance to
    // a dynamic layer of depth 7, and once both have left, the old dynamic layer at 50 is removed.
    p->depth = 7;
    Layer_InstanceDepthChanged(room, p);
    q->depth = 7;
    Layer_InstanceDepthChanged(room, q);
    EXPECT_EQ(Layer_Find(room, oldLayer), nullptr);
    EXPECT_EQ(Layer_Find(room, p->layerId)->depth, 7);
}

TEST_F(LayerTest, CreatingOnALayerTakesItsDepthAndAMissingLayerMakesNothing) {
    zkdata::RoomEntry r{.name = "r"};
    r.layers = std::vector<zkdata::RoomLayerRecord>{InstancesLayer(1, 25, {}, "named")};
    LoadLayerGame({r});
    Run_GameStart();
    // Creating on layer 1 gives the instance that layer's depth, 25, and the layer is found by id
    // even though it is named, not dynamic.
    CInstance* p = Instance_CreateLayer(0, 1, 2, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->depth, 25.0f);
    EXPECT_EQ(p->layerId, 1) << "a named layer when asked for by id";
    // The name lookup folds case, so "NAMED" finds "named".
    EXPECT_EQ(Instance_CreateLayerByName(0, 1, 2, "NAMED")->layerId, 1);
    // Active instances are counted before the call to show that a missing layer id creates no
    // instance at all.
    const int32_t before = g_RunRoom->activeInstances.count;
    EXPECT_EQ(Instance_CreateLayer(0, 1, 2, 99), nullptr);
    EXPECT_EQ(g_RunRoom->activeInstances.count, before);
    EXPECT_NE(ConsoleText().find("Specified layer does not exist"), std::string::npos);
    // A null layer also yields no instance.
    EXPECT_EQ(Room_CreateInstanceOnLayer(g_RunRoom, 0, 0, nullptr, 0), nullptr);
}

TEST_F(LayerTest, DeactivatedInstancesStandAtTheEndWhereTheRendererStops) {
    zkdata::RoomEntry r{.name = "r"};
    r.instances = {Inst(0, 100001), Inst(0, 100002), Inst(0, 100003)};
    r.layers = std::vector<zkdata::RoomLayerRecord>{InstancesLayer(1, 0, {100001, 100002, 100003})};
    LoadLayerGame({r});
    Run_GameStart();
    CRoom* room = g_RunRoom;
    CLayer* layer = Layer_Find(room, 1);
    // Element order is recorded before anything changes. Every later expectation is written in
    // terms of these three ids.
    const std::vector<int32_t> before = Ids(layer);
    CInstance* middle = Instance_FindById(100002);
    // Deactivating moves that instance's element to the end. Reactivating moves it to the front,
    // giving before[1], before[0], before[2].
    middle->SetDeactivated(true);
    EXPECT_EQ(Ids(layer), (std::vector<int32_t>{before[0], before[2], before[1]}));
    middle->SetDeactivated(false);
    EXPECT_EQ(Ids(layer), (std::vector<int32_t>{before[1], before[0], before[2]}));

    // Two deactivated at once: the walk from the end puts them at the end in reverse order.
    Instance_FindById(100003)->deactivated = true;
    Instance_FindById(100001)->deactivated = true;
    Layer_MoveDeactivatedToEnd(layer);
    EXPECT_EQ(Ids(layer), (std::vector<int32_t>{before[1], before[2], before[0]}));
}

TEST_F(LayerTest, ACarriedPersistentInstanceJoinsTheLayerHoldingItsIdInTheNextRoom) {
    // Room a lists 100001 on layer 1. Room b lists the same id on layer 2 but holds no such
    // instance, so only the carried instance can fill it.
    zkdata::RoomEntry a{.name = "a"}, b{.name = "b"};
    a.instances = {Inst(0, 100001)};
    a.layers = std::vector<zkdata::RoomLayerRecord>{InstancesLayer(1, 0, {100001})};
    b.layers = std::vector<zkdata::RoomLayerRecord>{InstancesLayer(2, 30, {100001}, "there")};
    // The true marks the single object persistent, so 100001 survives the switch to room b.
    LoadLayerGame({a, b}, true);
    Run_GameStart();
    SwitchRoom(1);
    CInstance* kept = Instance_FindById(100001);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->onLayer);
    EXPECT_EQ(kept->layerId, 2);
    // The carried instance joins layer 2 once; it is not added again and no dynamic layer is made
    // for it.
    EXPECT_EQ(Layer_Find(g_RunRoom, 2)->elements.count, 1);
}

TEST_F(LayerTest, AnInstanceAddedToALayerOfAnotherRoomJoinsItWhenThatRoomStarts) {
    zkdata::RoomEntry a{.name = "a"}, b{.name = "b"};
    b.instances = {Inst(0, 100005)};
    b.layers = std::vector<zkdata::RoomLayerRecord>{InstancesLayer(1, 0, {}), InstancesLayer(2, 40, {}, "there")};
    LoadLayerGame({a, b});
    Run_GameStart();
    RValue result = RValue_MakeReal(0);
    // args[0] is the target room index (1, room b). After the first call, the same array holds
    // layer 2 and instance 100005 for layer_add_instance.
    RValue args[2] = {RValue_MakeReal(1), RValue_MakeReal(0)};
    int set, add;
    ASSERT_TRUE(Function_Find("layer_set_target_room", &set));
    ASSERT_TRUE(Function_Find("layer_add_instance", &add));
    // Calls are made with no self or other, as a global script call would be.
    Function_Entry(set)->function(result, nullptr, nullptr, 1, args);
    args[0] = RValue_MakeReal(2);
    args[1] = RValue_MakeReal(100005);
    Function_Entry(add)->function(result, nullptr, nullptr, 2, args);
    // The assignment is recorded in room b's data: Layer_GetInstanceLayerId on Room_Find(1)
    // already reports layer 2 before that room runs.
    EXPECT_EQ(Layer_GetInstanceLayerId(Room_Find(1), 100005), 2);
    EXPECT_TRUE(g_RunRoom->layers.count == 0) << "the running room is untouched";
    // The target room is reset so that later layer calls act on the running room again.
    g_Layers.targetRoom = -1;
    SwitchRoom(1);
    CInstance* p = Instance_FindById(100005);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->onLayer);
    EXPECT_EQ(p->layerId, 2);
}

TEST_F(LayerTest, WithoutLayersInUseRoomStartRunsNoLayerCode) {
    // Turned off before loading. The layer from the data is still built, but instances are not
    // placed on it.
    g_General.layerMode = false;
    zkdata::RoomEntry r{.name = "r"};
    r.instances = {Inst(0, 100001)};
    r.layers = std::vector<zkdata::RoomLayerRecord>{InstancesLayer(1, 0, {100001})};
    LoadLayerGame({r});
    Run_GameStart();
    CInstance* p = Instance_FindById(100001);
    EXPECT_FALSE(p->onLayer);
    // An instance made at depth 3 would normally get a dynamic layer. With layers off,
    // Layer_AddInstance adds none, so the count stays at the one data layer.
    Layer_AddInstance(g_RunRoom, Room_CreateInstanceAtDepth(g_RunRoom, 0, 0, 3, 0));
    EXPECT_EQ(g_RunRoom->layers.count, 1) << "no dynamic layer is made";
}

// ---- the data file -------------------------------------------------------------------------------------

TEST_F(LayerTest, LayersBuiltFromTheDataReverseTheirElementsAndReadColoursByKind) {
    zkdata::RoomEntry r{.name = "r"};
    // Type 1 is a background layer. Its record's seventh word, 0x80112233, is the colour, whose
    // top byte 0x80 becomes the alpha 128/255.
    zkdata::RoomLayerRecord bg{.name = "sky", .id = 3, .type = 1, .depth = 100};
    bg.background = {1, 0, 9, 1, 0, 1, 0x80112233u, 0, 0, 0};
    zkdata::RoomLayerRecord assets{.name = "assets", .id = 4, .type = 3, .depth = 10};
    // Adds two tiles and two sprites to the assets layer (type 3). Index 0 of each record is k,
    // and the colour word is the same as the background's.
    for (uint32_t k = 1; k <= 2; ++k) {
        std::array<uint32_t, 12> tile{};
        tile[0] = k;   // x tells T1 from T2
        tile[11] = 0x80112233u;
        assets.tiles.push_back(tile);
        zkdata::RoomLayerSprite s{.name = "S" + std::to_string(k)};
        s.words[0] = k;
        s.words[5] = 0x80112233u;
        assets.sprites.push_back(s);
    }
    // A 2×2 tilemap (type 4). Its last cell has high bits set to show the stored cell value is
    // kept whole.
    zkdata::RoomLayerRecord map{.name = "map", .id = 5, .type = 4, .depth = 20, .tileset = 2, .width = 2, .height = 2};
    map.cells = {1, 2, 3, 0x10000004u};
    // Type 9 matches none of the kinds above.
    zkdata::RoomLayerRecord odd{.name = "odd", .id = 6, .type = 9, .depth = 30};
    r.layers = std::vector<zkdata::RoomLayerRecord>{bg, assets, map, odd};
    LoadLayerGame({r});
    CRoom* room = Room_Find(0);
    // Layers come back sorted by depth: 10, 20, 30, 100 → ids 4, 5, 6, 3, not the order they were
    // stored in.
    ASSERT_EQ(LayerIds(room), (std::vector<int32_t>{4, 5, 6, 3}));

    auto* be = static_cast<CLayerBackgroundElement*>(Layer_Find(room, 3)->elements.first);
    // 0x80112233 without its alpha byte is 0x112233. Swapping bytes 0 and 2 gives 0x332211.
    EXPECT_EQ(be->background->blend, 0x332211) << "background colours exchange bytes 0 and 2";
    EXPECT_FLOAT_EQ(be->background->alpha, 128.0f / 255.0f);
    EXPECT_EQ(be->background->sprite, 9);
    EXPECT_STREQ(be->name, "sky");

    CLayer* a = Layer_Find(room, 4);
    // Sprites come before tiles. Within each group the elements are reversed, so S2 and the tile
    // with x = 2 come first.
    ASSERT_EQ(Kinds(a), (std::vector<int32_t>{LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_TILE,
                                              LAYER_ELEMENT_TILE}));
    auto* s2 = static_cast<CLayerSpriteElement*>(a->elements.first);
    auto* t2 = static_cast<CLayerTileElement*>(a->elements.first->next->next);
    EXPECT_STREQ(s2->name, "S2");
    EXPECT_EQ(s2->blend, 0x112233) << "sprites keep the stored order";
    EXPECT_EQ(t2->x, 2.0f);
    EXPECT_EQ(t2->blend, 0x112233);
    EXPECT_TRUE(t2->visible);

    auto* t = static_cast<CLayerTilemapElement*>(Layer_Find(room, 5)->elements.first);
    ASSERT_NE(t->cells, nullptr);
    EXPECT_EQ(t->cells[3], 0x10000004u);
    // The mask is not in the record, so the loaded map has 0x7fffffff.
    EXPECT_EQ(t->mask, 0x7fffffffu);
    EXPECT_EQ(Layer_Find(room, 6)->elements.count, 0) << "an unknown type gives an empty layer";
}

TEST_F(LayerTest, ALayerListThatDoesNotFitTheDataFailsTheLoad) {
    zkdata::RoomEntry r{.name = "r"};
    // The tilemap is stored first and the instance layer second, so list + 4 and list + 8 point at
    // those two records.
    zkdata::RoomLayerRecord map{.name = "map", .id = 5, .type = 4, .tileset = 2, .width = 2, .height = 2};
    map.cells = {1, 2, 3, 4};
    zkdata::RoomLayerRecord inst = InstancesLayer(1, 0, {100001});
    r.layers = std::vector<zkdata::RoomLayerRecord>{map, inst};
    LoadLayerGame({r});
    // The room entry's word at offset 88 gives where the layer list starts. The list holds a
    // count, then one record offset per layer.
    const uint32_t list = zkdata::ReadU32(block_, entryAt_[0] + 88);
    const uint32_t mapRecord = zkdata::ReadU32(block_, list + 4);
    const uint32_t instRecord = zkdata::ReadU32(block_, list + 8);
    struct Damage { uint32_t at, value; };
    const Damage damages[] = {
        {mapRecord + 40, 0x7fffffffu},              // width: the cells run past the data
        {mapRecord + 44, 0xffffffffu},              // negative height
        {instRecord + 36, 0x40000000u},             // an instance count beyond the data
        {list, 0x20000000u},                        // a layer count beyond the data
        {list + 4, static_cast<uint32_t>(block_.size() - 8)},   // a record cut by the end
    };
    // Each case writes one bad word and checks that loading fails, then puts back the old word and
    // checks that loading succeeds again. This shows each failure comes from that one word alone.
    for (const Damage& d : damages) {
        const uint32_t old = zkdata::ReadU32(block_, d.at);
        zkdata::WriteU32(block_, d.at, d.value);
        EXPECT_FALSE(LoadRooms()) << "at " << d.at;
        zkdata::WriteU32(block_, d.at, old);
        EXPECT_TRUE(LoadRooms());
    }
}

// ---- copies and room start -----------------------------------------------------------------------------

TEST_F(LayerTest, ACopyKeepsIdsReversesElementsResetsMasksAndDynamicLayersBecomePlain) {
    CRoom* source = NewRoom();
    CLayer* l = Layer_Create(source, 0, "l");
    // Layer_AddElement with false puts each new element at the front, so l ends up holding c, b,
    // a.
    const int32_t a = Layer_AddElement(source, l, Layer_NewSpriteElement(), false);
    CLayerTilemapElement* map = Layer_NewTilemapElement();
    Tilemap_Resize(map, 2, 2);
    map->cells[3] = 7;
    // The mask is set to a value other than the default so the copy can be shown to reset it.
    map->mask = 0x0fffffff;
    const int32_t b = Layer_AddElement(source, l, map, false);
    const int32_t c = Layer_AddElement(source, l, Layer_NewTileElement(), false);
    Layer_CreateDynamic(source, 9);

    CRoom* copy = NewRoom();
    // The copy keeps layer and element ids but reverses each layer's elements. The tilemap cells
    // are copied into a new array, and the dynamic layer at depth 9 arrives as a plain layer.
    CopyRoomLayers(copy, source);
    CLayer* cl = Layer_Find(copy, l->id);
    ASSERT_NE(cl, nullptr);
    EXPECT_EQ(Ids(l), (std::vector<int32_t>{c, b, a}));
    EXPECT_EQ(Ids(cl), (std::vector<int32_t>{a, b, c}));
    auto* cmap = static_cast<CLayerTilemapElement*>(FindLayerElement(copy, b, nullptr));
    EXPECT_NE(cmap->cells, map->cells);
    EXPECT_EQ(cmap->cells[3], 7u);
    EXPECT_EQ(cmap->mask, 0x7fffffffu) << "a copy does not keep the mask";
    EXPECT_FALSE(copy->layers.last->dynamic);

    CRoom* again = NewRoom();
    // Copying the copy reverses its elements again, giving back the source's c, b, a.
    CopyRoomLayers(again, copy);
    EXPECT_EQ(Ids(Layer_Find(again, l->id)), (std::vector<int32_t>{c, b, a}));
    // Copying into a room that already has layers replaces them: the result has the source's 2
    // layers, not 4.
    CopyRoomLayers(again, source);   // replaces what it held
    EXPECT_EQ(again->layers.count, 2);
}

// ---- stored form ---------------------------------------------------------------------------------------

TEST_F(LayerTest, StoredLayersReadBackGroupedWithNewIdsAndWriteTheSameBytes) {
    CRoom* room = NewRoom();
    // A layer with no name and a begin script, holding one element of each kind. Since each is
    // added at the front, the layer holds particle, tile, background, tilemap, tile, sprite.
    CLayer* l = Layer_Create(room, 4, nullptr);
    l->beginScript = 3;
    CLayerSpriteElement* s = Layer_NewSpriteElement();
    s->imageIndex = 3;
    s->blend = -1;
    Layer_AddElement(room, l, s, false);
    Layer_AddElement(room, l, Layer_NewTileElement(), false);
    CLayerTilemapElement* map = Layer_NewTilemapElement();
    Tilemap_Resize(map, 2, 1);
    // The mask and a cell with its top bit set are given values other than the defaults, to show
    // that a save keeps both.
    map->cells[1] = 0x80000005u;
    map->mask = 0x0fffffff;
    Layer_AddElement(room, l, map, false);
    Layer_AddElement(room, l, Layer_NewBackgroundElement(), false);
    Layer_AddElement(room, l, Layer_NewTileElement(), false);
    Layer_AddElement(room, l, Layer_NewParticleSystemElement(), false);

    IBuffer first;
    RoomLayer_Write(l, &first);
    // Rewinds so that reading starts at the first byte written.
    first.Seek(BUFFER_SEEK_START, 0);
    CRoom* fresh = NewRoom();
    ASSERT_TRUE(ReadRoomLayers(fresh, &first));
    CLayer* back = fresh->layers.first;
    ASSERT_NE(back, nullptr);
    // A layer with no name comes back named "\x04". A search for an empty name does not match it.
    EXPECT_STREQ(back->name, "\x04") << "no name comes back as the absent-text character";
    EXPECT_EQ(Layer_FindByName(fresh, ""), nullptr);
    EXPECT_NE(g_Layers.scriptInstance, nullptr) << "a layer with a script makes the script instance";
    // Read back, elements are grouped tiles, sprite, tilemap, background. The particle system is
    // not among them, so five elements return out of six.
    EXPECT_EQ(Kinds(back), (std::vector<int32_t>{LAYER_ELEMENT_TILE, LAYER_ELEMENT_TILE, LAYER_ELEMENT_SPRITE,
                                                 LAYER_ELEMENT_TILEMAP, LAYER_ELEMENT_BACKGROUND}));
    std::vector<int32_t> ids = Ids(back);
    // The two tiles get separate fresh ids, and every id can be found through the room.
    EXPECT_NE(ids[0], ids[1]);
    for (int32_t id : ids) EXPECT_NE(FindLayerElement(fresh, id, nullptr), nullptr);
    auto* bs = static_cast<CLayerSpriteElement*>(FindLayerElement(fresh, ids[2], nullptr));
    EXPECT_EQ(bs->imageIndex, 0.0f) << "the image index is not stored";
    EXPECT_EQ(bs->blend, -1);
    auto* bm = static_cast<CLayerTilemapElement*>(FindLayerElement(fresh, ids[3], nullptr));
    EXPECT_EQ(bm->mask, 0x0fffffffu) << "a save keeps the mask";
    EXPECT_EQ(bm->cells[1], 0x80000005u);

    IBuffer second;
    RoomLayer_Write(back, &second);
    // The second write lists the groups in the regrouped order, which the element groups do not
    // show: the bytes are the same.
    ASSERT_EQ(second.usedSize, first.usedSize);
    EXPECT_EQ(std::memcmp(first.data, second.data, static_cast<size_t>(first.usedSize)), 0);
}

TEST_F(LayerTest, AStoredLayerWithABadCountOrCutShortIsRefusedWhole) {
    CRoom* room = NewRoom();
    CLayer* l = Layer_Create(room, 0, "l");
    CLayerTilemapElement* map = Layer_NewTilemapElement();
    Tilemap_Resize(map, 2, 2);
    Layer_AddElement(room, l, map, false);
    Layer_AddElement(room, l, Layer_NewSpriteElement(), false);
    IBuffer good;
    RoomLayer_Write(l, &good);
    const int size = good.usedSize;
    // Offsets of the fields: the header is 4 + 2 ("l\0") + 10 × 4 bytes, then the background count.
    const int backgrounds = 46, tilemaps = 50, width = tilemaps + 4 + 4 + 4 + 4 + 4;
    struct Damage { int at; int32_t value; int cut; };
    // Cases: bad counts (negative, huge, more tilemaps than stored), a bad width (too large,
    // negative), and buffers cut by 1 byte or down to 10 bytes.
    const Damage damages[] = {
        {backgrounds, -1, 0}, {backgrounds, 0x01000000, 0}, {tilemaps, 1000, 0},
        {width, 0x7fffffff, 0}, {width, -2, 0}, {0, 0, 1}, {0, 0, size - 10},
    };
    for (const Damage& d : damages) {
        // A fixed buffer of the exact size gets a copy of the good bytes, then either one word is
        // overwritten or its size is shortened.
        IBuffer bad(size, BUFFER_FIXED, 1);
        std::memcpy(bad.data, good.data, static_cast<size_t>(size));
        if (d.cut == 0) std::memcpy(bad.data + d.at, &d.value, 4);
        else bad.size = size - d.cut;
        CRoom* target = NewRoom();
        // Besides creating no layer, a refused read must leave the shared element id counter as it
        // was, so no id is used up by a partial read.
        const int32_t next = g_Layers.nextElementId;
        EXPECT_FALSE(ReadRoomLayers(target, &bad)) << d.at << " " << d.value << " cut " << d.cut;
        EXPECT_EQ(target->layers.count, 0);
        EXPECT_EQ(g_Layers.nextElementId, next);
    }
}

}  // namespace

// ---- per step ----------------------------------------------------------------------------------------

namespace {

// Each step moves the layers by their speeds and animates their elements; the walk of a layer stops at
// a deactivated instance's element.
TEST_F(LayerTest, UpdateLayersMovesLayersAndAnimatesTheirElements) {
    // At 60 frames per second, a per-second speed of 30 adds 30/60 = 0.5 frame each step.
    g_FrameTimer.SetFPS(60);
    CSprite* four = NewBoxSprite(8, 8);
    // Four frames, so sprite indices wrap modulo 4.
    four->frameCount = 4;
    const int sprite = Sprite_AddRecord(four);
    const int tiles = Background_CreateEmpty();
    CBackground* set = Background_Find(tiles);
    set->framesPerTile = 4;
    set->tileWord0 = 100000;   // 10 frames per second
    CRoom* room = NewRoom();
    CLayer* layer = Layer_Create(room, 0, "a");
    layer->hSpeed = 2;
    layer->vSpeed = -1;
    struct Case {
        float index, speed;
        int32_t unit;
        float expected;
    };
    // Traced: 3.5 + 1 = 4.5 → 0.5 after wrapping at 4. 1.0 + 30/60 = 1.5. 0.25 − 1 = −0.75 → 3.25
    // after adding one count of 4.
    const Case cases[] = {
        {3.5f, 1, 1, 0.5f},      // per game frame, wrapped by one count
        {1.0f, 30, 0, 1.5f},     // per second at 60 frames per second
        {0.25f, -1, 1, 3.25f},   // negative: gains one count
    };
    std::vector<CLayerSpriteElement*> sprites;
    for (const Case& c : cases) {
        CLayerSpriteElement* s = Layer_NewSpriteElement();
        s->sprite = sprite;
        s->imageIndex = c.index;
        s->imageSpeed = c.speed;
        s->speedType = c.unit;
        Layer_AddElement(room, layer, s, false);
        sprites.push_back(s);
    }
    CLayerBackgroundElement* back = Layer_NewBackgroundElement();
    back->background->sprite = sprite;
    back->background->imageIndex = 2;
    back->background->speedType = 1;
    Layer_AddElement(room, layer, back, false);
    CLayerTilemapElement* map = Layer_NewTilemapElement();
    // Per the comment on tileWord0, the tileset runs at 10 frames per second. One step at 60 fps
    // adds 10/60 to the frame, wrapped at framesPerTile, 4.
    map->tileset = tiles;
    map->frame = 3.9f;
    Layer_AddElement(room, layer, map, false);

    // One step adds the layer's speeds to its offsets: x 0 + 2, y 0 − 1.
    Room_UpdateLayers(room);
    EXPECT_EQ(layer->xOffset, 2.0f);
    EXPECT_EQ(layer->yOffset, -1.0f);
    for (size_t i = 0; i < sprites.size(); ++i) EXPECT_FLOAT_EQ(sprites[i]->imageIndex, cases[i].expected) << i;
    EXPECT_FLOAT_EQ(back->background->imageIndex, 3.0f);
    EXPECT_NEAR(map->frame, std::fmod(3.9 + 10.0 / 60.0, 4.0), 1e-5);

    // A deactivated instance's element ends the walk: the elements after it stay.
    auto* sleeper = new CInstance(0, 0, 100009, -1, false);
    sleeper->deactivated = true;
    CLayerInstanceElement* ie = Layer_NewInstanceElement();
    ie->instanceId = sleeper->id;
    ie->instance = sleeper;
    // Linked with false, the element goes to the front of the layer, so the walk meets it before
    // any sprite.
    Layer_LinkElement(room, layer, ie, false);
    const float first = sprites[0]->imageIndex;
    Room_UpdateLayers(room);
    EXPECT_EQ(sprites[0]->imageIndex, first) << "the walk stopped at the first element";
    EXPECT_EQ(layer->xOffset, 4.0f) << "the layer still moves";
    ie->instance = nullptr;
    delete sleeper;
    // The frame rate is reset to 0 so later tests start without a frame rate set.
    g_FrameTimer.SetFPS(0);
}

}  // namespace

namespace {

// A loaded game's current room takes its instances back onto the layers that held them.
TEST_F(LayerTest, ALoadedGamePutsTheRunningRoomsInstancesBackOnTheirLayers) {
    zkdata::RoomEntry r{.name = "r"};
    r.instances = {Inst(0, 100001), Inst(0, 100002)};
    r.layers = std::vector<zkdata::RoomLayerRecord>{InstancesLayer(1, 0, {100001, 100002})};
    LoadLayerGame({r});
    Run_GameStart();
    // A growing buffer holds the save. It is rewound before loading, and Game_ProcessPending
    // carries out the pending load.
    const int buffer = Buffer_Create(1024, BUFFER_GROW, 1);
    ASSERT_TRUE(Game_SaveBuffer(buffer));
    Buffer_Find(buffer)->Seek(BUFFER_SEEK_START, 0);
    ASSERT_TRUE(Game_LoadBuffer(buffer));
    ASSERT_TRUE(Game_ProcessPending());
    for (int id : {100001, 100002}) {
        CInstance* p = Instance_FindById(id);
        ASSERT_NE(p, nullptr) << id;
        EXPECT_TRUE(p->onLayer) << id;
        EXPECT_EQ(Layer_GetInstanceLayerId(g_RunRoom, id), 1) << id;
    }
    // After loading, the layer holds exactly the two instance elements, with no copies left over
    // from before the save.
    EXPECT_EQ(Layer_Find(g_RunRoom, 1)->elements.count, 2);
    Buffer_Free(buffer);
}

}  // namespace

namespace {

TEST_F(LayerTest, ParticleSystemsAreElementsTakenOffAtRoomEndAndPutBackAtStart) {
    CRoom* room = NewRoom();
    // Particle systems act on g_RunRoom, so it is pointed at the test room and restored at the
    // end.
    CRoom* const savedRoom = g_RunRoom;
    g_RunRoom = room;
    CLayer* fx = Layer_Create(room, 300, "fx");
    // The system made for a layer gets an element on that layer and takes the layer's depth, 300.
    const int onLayer = Particle_SystemCreate(fx->id, false);
    ASSERT_GE(onLayer, 0);
    CLayer* found = nullptr;
    ASSERT_NE(FindLayerElement(room, Particle_SystemFind(onLayer)->elementId, &found), nullptr);
    EXPECT_EQ(found, fx);
    EXPECT_EQ(Particle_SystemFind(onLayer)->depth, 300.0f);
    // Even with no layer given, the new system gets an element in the room.
    const int plain = Particle_SystemCreate();
    ASSERT_NE(FindLayerElement(room, Particle_SystemFind(plain)->elementId, nullptr), nullptr);
    // A missing layer id returns −1, and the handle after plain is not a live system, so the
    // failed call created nothing.
    EXPECT_EQ(Particle_SystemCreate(12345, true), -1) << "a missing layer makes nothing";
    EXPECT_FALSE(Particle_SystemExists(plain + 1));
    // A missing layer leaves the system drawn at its depth.
    Particle_SystemDepth(plain, 40);
    // After the depth is set to 40, moving to missing layer 999 leaves the element on a layer of
    // depth 40.
    Particle_SystemLayer(plain, 999);
    const int element = Particle_SystemFind(plain)->elementId;
    ASSERT_NE(FindLayerElement(room, element, &found), nullptr);
    EXPECT_EQ(found->depth, 40);
    // Room end removes the layer-bound, non-persistent system, and takes the surviving system off
    // its layer: its elementId is set to −1 and its element is gone.
    Particle_RoomEnd();
    EXPECT_FALSE(Particle_SystemExists(onLayer)) << "made for a layer as not persistent";
    ASSERT_TRUE(Particle_SystemExists(plain));
    EXPECT_EQ(Particle_SystemFind(plain)->elementId, -1);
    EXPECT_EQ(FindLayerElement(room, element, nullptr), nullptr);
    // Room start gives the surviving system a new element on a layer of its kept depth, 40.
    Particle_RoomStartLayers();
    ASSERT_NE(FindLayerElement(room, Particle_SystemFind(plain)->elementId, &found), nullptr);
    EXPECT_EQ(found->depth, 40);
    Particle_Shutdown();
    g_RunRoom = savedRoom;
}

}  // namespace

}  // namespace ZK_UNITY_ID
