#pragma once
// Layers of a room and their elements (backgrounds, instances, sprites, tilemaps, particle systems
// and legacy tiles): ids, depth order, lookups, creation and destruction, instances on layers, the
// tile word, and a room's layers at load, copy, start, end and in the saved room state.
//
// Run-wide state kept here (made by Layer_InitSystem, released by Layer_ReleaseSystem): the id
// counters, the target room, the forced draw depth, the layer-script instance, the global tile mask
// and the record pools.
#include <cstddef>
#include <cstdint>

class CRoom;
class CInstance;
class IBuffer;
struct DataView;

enum LayerElementKind : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLE = 6,
    LAYER_ELEMENT_TILE = 7,
};

class CLayer;

struct CLayerElement {
    int32_t kind = 0;
    int32_t id = -1;
    bool ready = false;
    const char* name = nullptr;   // shared with where it came from (game data, its layer's name)
    bool ownsName = false;        // a name read from a saved state belongs to the element
    CLayer* layer = nullptr;      // null while unlinked
    CLayerElement* next = nullptr;
    CLayerElement* prev = nullptr;
};

struct CLayerBackground {
    bool visible = true;
    bool foreground = false;
    int32_t sprite = -1;
    bool htiled = false;
    bool vtiled = false;
    float xscale = 1;
    float yscale = 1;
    bool stretch = false;
    int32_t blend = -1;
    float alpha = 1;
    float imageIndex = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;
};

struct CLayerBackgroundElement : CLayerElement {
    CLayerBackground* background = nullptr;  // owned
};

struct CLayerInstanceElement : CLayerElement {
    int32_t instanceId = -1;
    CInstance* instance = nullptr;  // set while bound
};

struct CLayerSpriteElement : CLayerElement {
    int32_t sprite = -1;
    float imageIndex = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float xscale = 1, yscale = 1;
    float angle = 0;
    int32_t blend = -1;
    float alpha = 1;
    float x = 0, y = 0;
};

struct CLayerTilemapElement : CLayerElement {
    int32_t tileset = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float frame = 0;
    uint32_t* cells = nullptr;   // width × height words, row-major
    bool ownsCells = false;      // false when the cells lie in the loaded game data
    uint32_t mask = 0x7fffffffu;
};

struct CLayerParticleElement : CLayerElement {
    int32_t particleSystem = -1;
};

struct CLayerTileElement : CLayerElement {
    bool visible = false;
    int32_t sprite = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float xscale = 1, yscale = 1;
    float zero = 0;   // always 0; kept and saved with the tile
    int32_t blend = -1;
    float alpha = 1;
    int32_t left = 0, top = 0;
};

struct LayerElementList {
    CLayerElement* first = nullptr;
    CLayerElement* last = nullptr;
    int32_t count = 0;
};

class CLayer {
public:
    int32_t id = -1;
    int32_t depth = 0;
    float xOffset = 0, yOffset = 0;
    float hSpeed = 0, vSpeed = 0;
    bool visible = true;
    bool deleting = false;
    bool dynamic = false;
    const char* name = nullptr;
    bool ownsName = false;       // false for no name or a name in the loaded game data
    int32_t beginScript = -1;
    int32_t endScript = -1;
    int32_t shader = -1;
    LayerElementList elements;
    CLayer* next = nullptr;
    CLayer* prev = nullptr;
};

struct LayerList {
    CLayer* first = nullptr;
    CLayer* last = nullptr;
    int32_t count = 0;
};

// ---- run-wide state ---------------------------------------------------------------------------------
struct LayerGlobals {
    int32_t lastLayerId = 0;
    int32_t highestStoredLayerId = 0;
    int32_t nextElementId = 0;
    int32_t targetRoom = -1;
    bool forceDepth = false;
    int32_t forcedDepth = 0;
    CInstance* scriptInstance = nullptr;
    uint32_t tileMask = 0x7fffffffu;
    bool initialised = false;
};
extern LayerGlobals g_Layers;

// Fills the pools with their first batches and sets the global tile mask; once per run (again only
// after Layer_ReleaseSystem).
void Layer_InitSystem();
// Frees the pools (every room's layers must be cleared first) and resets the globals.
void Layer_ReleaseSystem();

// ---- lookups ----------------------------------------------------------------------------------------
CRoom* Layer_GetTargetRoom();
CLayer* Layer_Find(CRoom* room, int32_t id);
CLayer* Layer_FindByName(CRoom* room, const char* name);
CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
CLayerElement* FindLayerElement(CRoom* room, int32_t id, CLayer** outLayer);
CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name);
CLayerElement* Layer_FindElementInLayer(CLayer* layer, int32_t id);
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);
// ASCII case-folded equality; a null text never matches.
bool Layer_NamesEqual(const char* a, const char* b);

// ---- layers -----------------------------------------------------------------------------------------
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth);
void Layer_InsertSorted(CRoom* room, CLayer* layer);
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth);
void Layer_Destroy(CRoom* room, int32_t layerId);

// ---- elements ---------------------------------------------------------------------------------------
// Fresh records of each kind from their pools, at the pool defaults.
CLayerBackgroundElement* Layer_NewBackgroundElement();   // with a fresh background record
CLayerInstanceElement* Layer_NewInstanceElement();
CLayerSpriteElement* Layer_NewSpriteElement();
CLayerTilemapElement* Layer_NewTilemapElement();
CLayerParticleElement* Layer_NewParticleSystemElement();
CLayerTileElement* Layer_NewTileElement();
// Returns an unlinked element to its pool, freeing what it owns.
void Layer_FreeElement(CLayerElement* element);

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool prepare);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool prepare, bool dynamicOnly);
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd);
// Takes the element out of the layer and the room's maps first, then (for an instance element whose
// instance is to be destroyed) runs the destroy events, so handlers never meet a half-removed
// element.
void Layer_DestroyElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance);
void Layer_DeleteElement(CRoom* room, int32_t elementId, bool removeEmptyDynamicLayer, bool destroyInstance);
void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* layer);
void LayerElement_Prepare(CRoom* room, CLayer* layer, CLayerElement* element);
void LayerElement_ResetState(CLayerElement* element);

// ---- instances on layers ----------------------------------------------------------------------------
void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_AddInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstanceId(CRoom* room, CLayer* layer, int32_t instanceId);
void Layer_DetachInstance(CRoom* room, CInstance* instance);
// An instance leaves the room for good: it is detached, and an element still holding it lets go.
void Layer_ForgetInstance(CRoom* room, CInstance* instance);
void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance);
void Layer_UpdateInstanceElement(CRoom* room, CInstance* instance);
void Layer_MoveDeactivatedToEnd(CLayer* layer);
// The placeholder instance that layer scripts run on, made on first need.
void Layer_EnsureScriptInstance();

// ---- tile data --------------------------------------------------------------------------------------
constexpr uint32_t kTileIndexMask = 0x7ffffu;
constexpr uint32_t kTileMirror = 0x10000000u;
constexpr uint32_t kTileFlip = 0x20000000u;
constexpr uint32_t kTileRotate = 0x40000000u;
// Largest cell array a tilemap may hold, in bytes (31 bits).
constexpr int64_t kTilemapMaxBytes = 0x7fffffff;
// Whether width × height cells (64-bit product) fit kTilemapMaxBytes; negative sizes do not.
bool Tilemap_SizeFits(int64_t width, int64_t height);
// Sizes of 1 or less become 1; rows are kept up to the smaller sizes. Nothing changes when the new
// cell array would be too large.
void Tilemap_Resize(CLayerTilemapElement* tilemap, int32_t newWidth, int32_t newHeight);

// ---- a room's layers --------------------------------------------------------------------------------
// Builds the layers from the ROOM layer list at `list` (0 = none). False, making nothing further,
// when a list, record or cell array does not fit the data.
bool BuildRoomLayers(CRoom* room, const DataView& v, uint32_t list);
void CopyRoomLayers(CRoom* destination, CRoom* source);
void RoomLayers_Activate(CRoom* room);
void RoomLayers_ResetState(CRoom* room);
void RoomLayers_Clear(CRoom* room);
void RoomLayer_Write(CLayer* layer, IBuffer* buffer);
// Reads one stored layer into the room. False, adding nothing, when a count is negative or does not
// fit the bytes left, or a field is missing.
bool ReadRoomLayers(CRoom* room, IBuffer* buffer);
