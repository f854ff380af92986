/*
 * Manages the layers of rooms: each room holds a doubly linked list of layers kept in ascending
 * depth order, and each layer holds a doubly linked list of elements (backgrounds, instances,
 * sprites, tilemaps, particle systems, tiles). Three hash maps per room find layers by id,
 * elements by id and instance elements by instance id, and every link or unlink below has to keep
 * them in step with the lists. Records come from one free-list pool per type and go back to it
 * through FreeLayer or Layer_FreeElement. A room's layers are built from loaded data, copied from
 * another room or read back from the stored form RoomLayer_Write produces. Instance elements are
 * later bound to live instances, and an instance's layerId and onLayer must then agree with the
 * element that holds it.
 */
#include "Room/Room_Layers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Buffer/IBuffer.h"
#include "Code/Code_DataView.h"
#include "Object/Instance.h"
#include "Object/Instance_Geometry.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Event.h"
#include "Services/RunLoop.h"
#include "Services/Console.h"
#include "Services/RunSettings.h"

// Shared state of the layer system: id counters, the target room, the script instance and the tile
// mask.
LayerGlobals g_Layers;

namespace {

// A free list of records, taken from and given back to its front. An empty pool allocates its batch
// and doubles the batch. Sanitizer builds allocate record by record so that a record used after it
// went back is caught.
template <typename T>
struct Pool {
    // Kept so that Release can restart growth from the first batch size.
    int32_t firstBatch;
    // Number of records the next Grow allocates; it doubles after each Grow, so 32, 64, 128 and so
    // on.
    int32_t batch;
    // Head of the free list; records are chained through their own next member, so T must have
    // one.
    T* free = nullptr;
    int32_t freeCount = 0;
    // Arrays owned by the pool; they are deleted only by Release, never one record at a time.
    std::vector<T*> blocks;

    explicit Pool(int32_t first) : firstBatch(first), batch(first) {}

    T* Take() {
#if defined(ZK_SANITIZE)
        return new T();
#else
        // An empty list grows first, so Take always hands out a record from the free list.
        if (free == nullptr) Grow();
        T* r = free;
        // The link is read before the record is reset, because resetting to T{} clears next as
        // well.
        free = static_cast<T*>(r->next);
        --freeCount;
        *r = T{};
        return r;
#endif
    }
    // A given-back record keeps its old contents until Take resets it.
    void Give(T* r) {
#if defined(ZK_SANITIZE)
        delete r;
        ++freeCount;
#else
        r->next = free;
        free = r;
        ++freeCount;
#endif
    }
    // Allocates one array of `batch` records and puts every one of them on the free list.
    void Grow() {
#if defined(ZK_SANITIZE)
        return;
#else
        T* block = new T[static_cast<size_t>(batch)];
        blocks.push_back(block);
        // Giving back from the last index down leaves block[0] at the front, so records are taken
        // in address order.
        for (int32_t i = batch - 1; i >= 0; --i) Give(&block[i]);
        batch *= 2;
#endif
    }
    // Frees every block at once, records still handed out included, so it belongs after all
    // records of the pool are done with.
    void Release() {
        for (T* b : blocks) delete[] b;
        blocks.clear();
        free = nullptr;
        freeCount = 0;
        // A pool released and grown again starts over at its first batch size.
        batch = firstBatch;
    }
};

// One pool per record type; the number is the first batch, for example 1024 tiles but only 32
// layers.
Pool<CLayer> g_layerPool(32);
Pool<CLayerBackgroundElement> g_backgroundPool(32);
Pool<CLayerInstanceElement> g_instancePool(256);
Pool<CLayerSpriteElement> g_spritePool(64);
Pool<CLayerTilemapElement> g_tilemapPool(32);
Pool<CLayerParticleElement> g_particlePool(32);
Pool<CLayerTileElement> g_tilePool(1024);

// Keys -1 and 0x7fffffff cannot be stored in a CHashMap: such an id is simply not in the map.
bool Storable(int32_t key) { return key != -1 && key != 0x7fffffff; }

// A key that cannot be stored is dropped without notice, so a later MapFind for it gives null.
template <typename V>
void MapPut(CHashMap<int32_t, V>& map, int32_t key, V value) {
    if (Storable(key)) map.Insert(key, value);
}
// Removes the key only while it still maps to this value.
template <typename V>
void MapRemove(CHashMap<int32_t, V>& map, int32_t key, V value) {
    if (!Storable(key)) return;
    // FindIndex may hand back a slot that holds another key, so both the key and the value are
    // compared before removing.
    const int32_t place = map.FindIndex(key);
    // Checking the value too keeps a newer record registered under the same key from being removed
    // when an older one is detached.
    if (place >= 0 && map.elements[place].key == key && map.elements[place].value == value) map.RemoveAt(place);
}
// Gives null for an unstorable key, a missing key or a slot holding another key, so V has to be a
// pointer type.
template <typename V>
V MapFind(const CHashMap<int32_t, V>& map, int32_t key) {
    if (!Storable(key)) return nullptr;
    const int32_t place = map.FindIndex(key);
    return place >= 0 && map.elements[place].key == key ? map.elements[place].value : nullptr;
}

// Null stays null; the copy belongs to the caller and is freed with delete[] wherever ownsName is
// set for it.
char* CopyName(const char* name) {
    if (name == nullptr) return nullptr;
    const size_t n = std::strlen(name);
    char* copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    return copy;
}

// Names borrowed from loaded data are not deleted, only owned copies; elements are not touched, so
// callers empty the layer first.
void FreeLayer(CLayer* layer) {
    if (layer->ownsName) delete[] layer->name;
    layer->name = nullptr;
    layer->ownsName = false;
    g_layerPool.Give(layer);
}

// ---- links ---------------------------------------------------------------------------------------------

void UnlinkElement(CLayer* layer, CLayerElement* e) {
    // The element has to be in this layer's list; the room's maps are left alone and the count
    // drops by one.
    if (e->prev) e->prev->next = e->next;
    else layer->elements.first = e->next;
    if (e->next) e->next->prev = e->prev;
    else layer->elements.last = e->prev;
    e->next = e->prev = nullptr;
    e->layer = nullptr;
    --layer->elements.count;
}

// Puts an unlinked element at the end or, when atEnd is false, at the front, without touching any
// map.
void LinkElementRaw(CLayer* layer, CLayerElement* e, bool atEnd) {
    e->layer = layer;
    if (atEnd) {
        e->prev = layer->elements.last;
        e->next = nullptr;
        if (layer->elements.last) layer->elements.last->next = e;
        else layer->elements.first = e;
        layer->elements.last = e;
    } else {
        e->next = layer->elements.first;
        e->prev = nullptr;
        if (layer->elements.first) layer->elements.first->prev = e;
        else layer->elements.last = e;
        layer->elements.first = e;
    }
    ++layer->elements.count;
}

// Takes a layer out of the room's list only; layerById still holds it until the caller removes it.
void UnlinkLayer(CRoom* room, CLayer* layer) {
    if (layer->prev) layer->prev->next = layer->next;
    else room->layers.first = layer->next;
    if (layer->next) layer->next->prev = layer->prev;
    else room->layers.last = layer->prev;
    layer->next = layer->prev = nullptr;
    --room->layers.count;
}

// A null `before` appends at the end; for example, with layers at depths 0 and 200, linking before
// the 200 layer places the new one between them.
void LinkLayerBefore(CRoom* room, CLayer* layer, CLayer* before) {
    layer->next = before;
    layer->prev = before ? before->prev : room->layers.last;
    if (layer->prev) layer->prev->next = layer;
    else room->layers.first = layer;
    if (before) before->prev = layer;
    else room->layers.last = layer;
    ++room->layers.count;
}

// Takes an element out of its layer and every map of the room.
void DetachElement(CRoom* room, CLayerElement* e) {
    // An element that is in no layer skips the unlink but is still taken out of the maps.
    if (e->layer) UnlinkElement(e->layer, e);
    MapRemove<CLayerElement*>(room->elementById, e->id, e);
    // Clearing the one-entry cache keeps FindLayerElement from handing back a record that has gone
    // back to its pool.
    if (room->lastElement == e) room->lastElement = nullptr;
    if (e->kind == LAYER_ELEMENT_INSTANCE) {
        auto* ie = static_cast<CLayerInstanceElement*>(e);
        // Removed only while the instance id still maps to this element, so another element for
        // the same instance stays registered.
        MapRemove(room->elementByInstance, ie->instanceId, ie);
    }
}

// An instance that is marked counts as gone.
CInstance* LiveInstance(int32_t id) {
    CInstance* p = Instance_FindById(id);
    return p && !p->marked ? p : nullptr;
}

// Ids start above both the last id handed out and the highest id read from loaded data: with 5 and
// 10, the next id is 11.
int32_t NewLayerId() {
    g_Layers.lastLayerId = std::max(g_Layers.lastLayerId, g_Layers.highestStoredLayerId) + 1;
    return g_Layers.lastLayerId;
}

// Makes an unlinked, not ready copy with the same id; a background element without a background
// gives null and is left out of the copy.
CLayerElement* CloneElement(const CLayerElement* s) {
    CLayerElement* e = nullptr;
    switch (s->kind) {
        case LAYER_ELEMENT_BACKGROUND: {
            auto* src = static_cast<const CLayerBackgroundElement*>(s);
            // Null here makes the caller skip this element instead of copying it.
            if (src->background == nullptr) return nullptr;
            auto* b = Layer_NewBackgroundElement();
            *b->background = *src->background;
            e = b;
            break;
        }
        case LAYER_ELEMENT_INSTANCE: {
            auto* ie = Layer_NewInstanceElement();
            // Only the instance id is copied; the binding is not, since Take reset the instance
            // pointer, and Prepare binds again later.
            ie->instanceId = static_cast<const CLayerInstanceElement*>(s)->instanceId;
            e = ie;
            break;
        }
        case LAYER_ELEMENT_SPRITE: {
            // The whole record is copied, links and layer included; the shared fields are
            // overwritten at the end.
            auto* se = Layer_NewSpriteElement();
            *se = *static_cast<const CLayerSpriteElement*>(s);
            e = se;
            break;
        }
        case LAYER_ELEMENT_TILEMAP: {
            auto* src = static_cast<const CLayerTilemapElement*>(s);
            auto* t = Layer_NewTilemapElement();
            t->tileset = src->tileset;
            t->x = src->x;
            t->y = src->y;
            t->frame = src->frame;
            // Cells are deep-copied so the copy owns them; a source without cells leaves width and
            // height at zero from the reset.
            if (src->cells && src->width > 0 && src->height > 0) {
                const size_t n = static_cast<size_t>(src->width) * static_cast<size_t>(src->height);
                t->cells = new uint32_t[n];
                std::memcpy(t->cells, src->cells, n * 4);
                t->ownsCells = true;
                t->width = src->width;
                t->height = src->height;
            }
            e = t;
            break;
        }
        case LAYER_ELEMENT_PARTICLE: {
            auto* pe = Layer_NewParticleSystemElement();
            // The particle system value is shared, not duplicated.
            pe->particleSystem = static_cast<const CLayerParticleElement*>(s)->particleSystem;
            e = pe;
            break;
        }
        case LAYER_ELEMENT_TILE: {
            auto* te = Layer_NewTileElement();
            *te = *static_cast<const CLayerTileElement*>(s);
            e = te;
            break;
        }
        default: return nullptr;
    }
    e->kind = s->kind;
    e->id = s->id;
    e->ownsName = s->ownsName;
    // An owned name is duplicated; a borrowed one keeps pointing at the same text.
    e->name = s->ownsName ? CopyName(s->name) : s->name;
    // Links, layer and readiness from the whole-record copies are reset so the copy starts
    // detached.
    e->ready = false;
    e->layer = nullptr;
    e->next = e->prev = nullptr;
    return e;
}

}  // namespace

// ---- system ------------------------------------------------------------------------------------------

void Layer_InitSystem() {
    // A second call does nothing, so every caller may invoke it freely.
    if (g_Layers.initialised) return;
    // Each pool grows once up front so that its first batch is ready before layers are built.
    g_layerPool.Grow();
    g_backgroundPool.Grow();
    g_instancePool.Grow();
    g_spritePool.Grow();
    g_tilemapPool.Grow();
    g_particlePool.Grow();
    g_tilePool.Grow();
    g_Layers.tileMask = 0x7fffffffu;
    g_Layers.initialised = true;
}

void Layer_ReleaseSystem() {
    // The script instance is deleted before the globals are reset, since the reset drops the
    // pointer.
    delete g_Layers.scriptInstance;
    g_Layers = LayerGlobals{};
    // The pools go last; any record still linked into a room is freed with its pool's blocks.
    g_layerPool.Release();
    g_backgroundPool.Release();
    g_instancePool.Release();
    g_spritePool.Release();
    g_tilemapPool.Release();
    g_particlePool.Release();
    g_tilePool.Release();
}

void Layer_EnsureScriptInstance() {
    // Made once on demand; RoomLayers_ResetState and Layer_ReleaseSystem delete it.
    if (g_Layers.scriptInstance == nullptr) g_Layers.scriptInstance = new CInstance(0, 0, 0, -1, false);
}

// ---- lookups -----------------------------------------------------------------------------------------

CRoom* Layer_GetTargetRoom() {
    const int32_t target = g_Layers.targetRoom;
    // A target of -1 or the current room means the running room.
    if (target == -1 || target == g_RunLoop.currentRoom) return g_RunRoom;
    CRoom* room = Room_Find(target);
    // A target id that names no room also falls back to the running room.
    return room ? room : g_RunRoom;
}

CLayer* Layer_Find(CRoom* room, int32_t id) {
    if (room == nullptr) return nullptr;
    CLayer* layer = MapFind(room->layerById, id);
    // The id is compared again so that only a layer whose own id matches is returned.
    return layer && layer->id == id ? layer : nullptr;
}

bool Layer_NamesEqual(const char* a, const char* b) {
    // Null on either side is never equal, even when both are null.
    if (a == nullptr || b == nullptr) return false;
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        // Only ASCII letters are folded, so "Back" equals "BACK" but other bytes must match
        // exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
        if (x == 0) return true;
    }
}

CLayer* Layer_FindByName(CRoom* room, const char* name) {
    // The first match in depth order wins, so two layers with one name resolve to the shallower
    // one.
    if (room == nullptr || name == nullptr) return nullptr;
    for (CLayer* l = room->layers.first; l; l = l->next)
        if (Layer_NamesEqual(l->name, name)) return l;
    return nullptr;
}

CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly) {
    if (room == nullptr) return nullptr;
    // The list is in ascending depth, so the walk stops at the first layer deeper than the one
    // asked for.
    for (CLayer* l = room->layers.first; l && l->depth <= depth; l = l->next)
        if (l->depth == depth && (!dynamicOnly || l->dynamic) && !l->deleting) return l;
    return nullptr;
}

CLayerElement* FindLayerElement(CRoom* room, int32_t id, CLayer** outLayer) {
    // The room's last found element is tried first; a miss goes to the id map and makes the result
    // the new cached element.
    if (room == nullptr) return nullptr;
    CLayerElement* e = room->lastElement;
    if (e == nullptr || e->id != id) {
        e = MapFind(room->elementById, id);
        if (e == nullptr || e->id != id) return nullptr;
        room->lastElement = e;
    }
    // The layer is written only when an element was found; on a miss outLayer keeps its value.
    if (outLayer) *outLayer = e->layer;
    return e;
}

CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name) {
    // A linear walk; a null name never matches, since Layer_NamesEqual rejects null.
    if (layer == nullptr) return nullptr;
    for (CLayerElement* e = layer->elements.first; e; e = e->next)
        if (Layer_NamesEqual(e->name, name)) return e;
    return nullptr;
}

CLayerElement* Layer_FindElementInLayer(CLayer* layer, int32_t id) {
    // A linear walk of one layer, with no use of the room's maps.
    if (layer == nullptr) return nullptr;
    for (CLayerElement* e = layer->elements.first; e; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId) {
    // Gives -1 when no element holds the instance id or the element is not in a layer.
    if (room == nullptr) return -1;
    CLayerInstanceElement* e = MapFind(room->elementByInstance, instanceId);
    return e && e->instanceId == instanceId && e->layer ? e->layer->id : -1;
}

// ---- layers ------------------------------------------------------------------------------------------

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name) {
    // The name is copied, and owned only when one was given.
    if (room == nullptr) return nullptr;
    CLayer* layer = g_layerPool.Take();
    layer->id = NewLayerId();
    layer->depth = depth;
    layer->name = CopyName(name);
    layer->ownsName = name != nullptr;
    Layer_InsertSorted(room, layer);
    return layer;
}

CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth) {
    // A dynamic layer gets no name.
    if (room == nullptr) return nullptr;
    CLayer* layer = g_layerPool.Take();
    layer->id = NewLayerId();
    layer->depth = depth;
    layer->dynamic = true;
    Layer_InsertSorted(room, layer);
    return layer;
}

void Layer_InsertSorted(CRoom* room, CLayer* layer) {
    // Registers the layer in layerById as well as the list, so Layer_Find sees it right away.
    if (room == nullptr || layer == nullptr) return;
    CLayer* before = room->layers.first;
    while (before && before->depth <= layer->depth) before = before->next;
    LinkLayerBefore(room, layer, before);
    MapPut(room->layerById, layer->id, layer);
}

void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth) {
    // An unchanged depth does nothing.
    if (room == nullptr || layer == nullptr || layer->depth == depth) return;
    const int32_t old = layer->depth;
    layer->depth = depth;
    if (depth < old) {
        CLayer* p = layer->prev;
        while (p && p->depth >= depth) p = p->prev;
        // When no layer was passed the order is still sorted and the layer stays where it is.
        if (p == layer->prev) return;
        UnlinkLayer(room, layer);
        // Linking before p's successor, or before the first layer when p is null, puts the layer
        // just after the last shallower one.
        LinkLayerBefore(room, layer, p ? p->next : room->layers.first);
    } else {
        CLayer* n = layer->next;
        while (n && n->depth <= depth) n = n->next;
        if (n == layer->next) return;
        UnlinkLayer(room, layer);
        LinkLayerBefore(room, layer, n);
    }
}

void Layer_Destroy(CRoom* room, int32_t layerId) {
    CLayer* layer = Layer_Find(room, layerId);
    // The deleting flag turns away a second call from a destroy event and stops new elements from
    // joining the layer meanwhile.
    if (layer == nullptr || layer->deleting) return;
    layer->deleting = true;
    // Destroy events may move or destroy other elements: each round takes the layer's first element
    // as it stands.
    while (CLayerElement* e = layer->elements.first) Layer_DestroyElement(room, layer, e, true);
    // The layer leaves the list and the map only after it is empty, so destroy handlers still find
    // it.
    UnlinkLayer(room, layer);
    MapRemove(room->layerById, layer->id, layer);
    FreeLayer(layer);
}

// ---- elements ----------------------------------------------------------------------------------------

CLayerBackgroundElement* Layer_NewBackgroundElement() {
    // Each background element owns a CLayerBackground made here and deleted in Layer_FreeElement.
    auto* e = g_backgroundPool.Take();
    e->kind = LAYER_ELEMENT_BACKGROUND;
    e->background = new CLayerBackground();
    return e;
}
// Every factory below only takes a reset record and sets its kind; the id stays zero until the
// element is added.
CLayerInstanceElement* Layer_NewInstanceElement() {
    auto* e = g_instancePool.Take();
    e->kind = LAYER_ELEMENT_INSTANCE;
    return e;
}
CLayerSpriteElement* Layer_NewSpriteElement() {
    auto* e = g_spritePool.Take();
    e->kind = LAYER_ELEMENT_SPRITE;
    return e;
}
CLayerTilemapElement* Layer_NewTilemapElement() {
    auto* e = g_tilemapPool.Take();
    e->kind = LAYER_ELEMENT_TILEMAP;
    return e;
}
CLayerParticleElement* Layer_NewParticleSystemElement() {
    auto* e = g_particlePool.Take();
    e->kind = LAYER_ELEMENT_PARTICLE;
    return e;
}
CLayerTileElement* Layer_NewTileElement() {
    auto* e = g_tilePool.Take();
    e->kind = LAYER_ELEMENT_TILE;
    return e;
}

// Does not unlink or unmap; callers detach first or the maps would keep a record that went back to
// its pool.
void Layer_FreeElement(CLayerElement* e) {
    if (e == nullptr) return;
    if (e->ownsName) delete[] e->name;
    e->name = nullptr;
    e->ownsName = false;
    switch (e->kind) {
        case LAYER_ELEMENT_BACKGROUND: {
            auto* b = static_cast<CLayerBackgroundElement*>(e);
            delete b->background;
            b->background = nullptr;
            g_backgroundPool.Give(b);
            break;
        }
        case LAYER_ELEMENT_INSTANCE: g_instancePool.Give(static_cast<CLayerInstanceElement*>(e)); break;
        case LAYER_ELEMENT_SPRITE: g_spritePool.Give(static_cast<CLayerSpriteElement*>(e)); break;
        case LAYER_ELEMENT_TILEMAP: {
            auto* t = static_cast<CLayerTilemapElement*>(e);
            // Borrowed cells that point into loaded data are not deleted.
            if (t->ownsCells) delete[] t->cells;
            t->cells = nullptr;
            t->ownsCells = false;
            g_tilemapPool.Give(t);
            break;
        }
        case LAYER_ELEMENT_PARTICLE: g_particlePool.Give(static_cast<CLayerParticleElement*>(e)); break;
        case LAYER_ELEMENT_TILE: g_tilePool.Give(static_cast<CLayerTileElement*>(e)); break;
        // A record of an unknown kind goes back to no pool.
        default: break;
    }
}

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool prepare) {
    // On -1 the element is neither linked nor freed and stays the caller's.
    if (room == nullptr || layer == nullptr || element == nullptr || layer->deleting) return -1;
    // Any id the element had is replaced by a fresh one.
    element->id = g_Layers.nextElementId++;
    // New elements go to the front, so the most recently added element comes first.
    Layer_LinkElement(room, layer, element, false);
    if (prepare) LayerElement_Prepare(room, layer, element);
    return element->id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool prepare, bool dynamicOnly) {
    // Without dynamicOnly only an existing layer at that depth will do; with it a missing dynamic
    // layer is created.
    if (room == nullptr || element == nullptr) return -1;
    CLayer* layer = Layer_FindAtDepth(room, depth, dynamicOnly);
    if (layer == nullptr) {
        if (!dynamicOnly) return -1;
        layer = Layer_CreateDynamic(room, depth);
    }
    return Layer_AddElement(room, layer, element, prepare);
}

// Keeps the element's own id, unlike Layer_AddElement, and registers it in the id map and, for an
// instance element, in the instance map.
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd) {
    if (room == nullptr || layer == nullptr || element == nullptr) return;
    LinkElementRaw(layer, element, atEnd);
    MapPut(room->elementById, element->id, element);
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        MapPut(room->elementByInstance, ie->instanceId, ie);
    }
}

// Takes the element out of the room and frees it; with destroyInstance the live, active instance
// it names is destroyed too.
void Layer_DestroyElement(CRoom* room, CLayer*, CLayerElement* element, bool destroyInstance) {
    if (room == nullptr || element == nullptr) return;
    DetachElement(room, element);
    CInstance* victim = nullptr;
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        // An element whose instance id is -14 never destroys an instance.
        if (destroyInstance && ie->instanceId != -14) {
            CInstance* p = LiveInstance(ie->instanceId);
            // A deactivated instance is left alive.
            if (p && !p->deactivated) victim = p;
        }
    }
    // Reset comes before freeing so the instance bound to the element loses its layer membership
    // first.
    LayerElement_ResetState(element);
    Layer_FreeElement(element);
    // The element is gone from the layer and the room: the handlers may walk, move or destroy what
    // is left.
    if (victim) Instance_Destroy(victim);
}

void Layer_DeleteElement(CRoom* room, int32_t elementId, bool removeEmptyDynamicLayer, bool destroyInstance) {
    CLayer* layer = nullptr;
    CLayerElement* e = FindLayerElement(room, elementId, &layer);
    if (e == nullptr) return;
    // The id is kept because the destroy events may free the layer record itself.
    const int32_t layerId = layer ? layer->id : -1;
    Layer_DestroyElement(room, layer, e, destroyInstance);
    if (!removeEmptyDynamicLayer || layer == nullptr) return;
    // The destroy events may have taken the layer away already.
    CLayer* still = Layer_Find(room, layerId);
    // Comparing the pointer as well makes sure it is the same layer record, and only an empty
    // dynamic layer is removed.
    if (still == layer && still->dynamic && still->elements.count == 0) Layer_Destroy(room, layerId);
}

void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* layer) {
    // Moving into its own layer or into a layer being destroyed does nothing.
    if (room == nullptr || element == nullptr || layer == nullptr || element->layer == layer || layer->deleting) return;
    if (element->layer) UnlinkElement(element->layer, element);
    CInstance* bound = nullptr;
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        bound = static_cast<CLayerInstanceElement*>(element)->instance;
        if (bound) {
            // A bound instance follows its element, so its layer id names the new layer.
            bound->layerId = layer->id;
            bound->onLayer = true;
        }
    }
    LinkElementRaw(layer, element, false);
    // The element keeps its id; the instance map is not changed, since the element record stays
    // the same.
    MapPut(room->elementById, element->id, element);
    // Relinks a deactivated instance's element at the end of its new layer.
    if (bound) Layer_UpdateInstanceElement(room, bound);
}

void LayerElement_Prepare(CRoom* room, CLayer* layer, CLayerElement* element) {
    // Already ready elements are left as they are.
    if (room == nullptr || element == nullptr || element->ready) return;
    // Only instance elements need binding; every other kind is ready at once.
    if (element->kind != LAYER_ELEMENT_INSTANCE) {
        element->ready = true;
        return;
    }
    auto* ie = static_cast<CLayerInstanceElement*>(element);
    CInstance* p = LiveInstance(ie->instanceId);
    // Without a live instance the element stays not ready and is tried again on the next
    // activation.
    if (p == nullptr) return;
    // Only the first other instance element in the instance's current layer that holds it is
    // removed.
    if (p->layerId != -1 && p->onLayer) {
        // Binding takes the instance from the element that holds it now.
        if (CLayer* other = Layer_Find(room, p->layerId)) {
            for (CLayerElement* e = other->elements.first; e; e = e->next) {
                if (e == ie || e->kind != LAYER_ELEMENT_INSTANCE) continue;
                if (static_cast<CLayerInstanceElement*>(e)->instance != p) continue;
                DetachElement(room, e);
                Layer_FreeElement(e);
                break;
            }
        }
    }
    // The element's own layer wins over the layer passed in, which matters when the element is not
    // linked.
    CLayer* home = ie->layer ? ie->layer : layer;
    ie->instance = p;
    p->layerId = home ? home->id : -1;
    p->onLayer = true;
    // From here on the instance id finds this element, not the one just freed.
    MapPut(room->elementByInstance, ie->instanceId, ie);
    ie->ready = true;
}

void LayerElement_ResetState(CLayerElement* element) {
    // Undoes Prepare: the element stays linked and mapped, only the binding and readiness go.
    if (element == nullptr) return;
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        // Only the instance this element holds: a live instance of that id bound elsewhere keeps its
        // place, and a pointer of an instance that is gone is never followed.
        CInstance* p = Instance_FindById(ie->instanceId);
        if (p && p == ie->instance) {
            p->onLayer = false;
            p->layerId = -1;
        }
        ie->instance = nullptr;
    }
    element->ready = false;
}

// ---- instances on layers -----------------------------------------------------------------------------

namespace {

// Removes a bound or unbound instance element for good and clears its instance's membership.
void DropInstanceElement(CRoom* room, CLayerInstanceElement* ie, CInstance* instance) {
    // The instance may be null, as when Layer_RemoveInstanceId finds no bound instance.
    DetachElement(room, ie);
    Layer_FreeElement(ie);
    if (instance) {
        instance->onLayer = false;
        instance->layerId = -1;
    }
}

void DestroyIfEmptyDynamic(CRoom* room, CLayer* layer) {
    // The layer may be freed by this call, so callers do not touch it afterwards.
    if (layer->dynamic && layer->elements.count == 0) Layer_Destroy(room, layer->id);
}

}  // namespace

void AddInstanceToLayer(CRoom* room, CLayer* layer, CInstance* instance) {
    // An instance already on a layer is left alone, and so is a layer being destroyed.
    if (room == nullptr || layer == nullptr || instance == nullptr || instance->onLayer || layer->deleting) return;
    CLayerInstanceElement* ie = MapFind(room->elementByInstance, instance->id);
    // A slot holding another instance id counts as no element.
    if (ie && ie->instanceId != instance->id) ie = nullptr;
    bool made = false;
    if (ie == nullptr) {
        ie = Layer_NewInstanceElement();
        ie->id = g_Layers.nextElementId++;
        ie->instanceId = instance->id;
        // With no element waiting for this instance a new one is made with a fresh id.
        made = true;
    } else if (ie->instance != nullptr) {
        // An element already bound to an instance means the instance is on a layer: a message is
        // written and nothing changes.
        dbg_output_csol->Output("Attempting to add instance %d multiple times to a layer", instance->id);
        return;
    }
    ie->instance = instance;
    instance->layerId = layer->id;
    instance->onLayer = true;
    // The instance takes its layer's depth, so an instance added at depth 99.5 onto a layer at 100
    // ends at 100.
    instance->depth = static_cast<float>(layer->depth);
    ie->ready = true;
    if (made) {
        // Deactivated instances are linked at the end, others at the front.
        Layer_LinkElement(room, layer, ie, instance->deactivated);
    } else if (ie->layer != layer) {
        // An unbound element waiting on another layer follows the instance, so that the element's
        // layer and the instance's layer id agree.
        if (ie->layer) UnlinkElement(ie->layer, ie);
        LinkElementRaw(layer, ie, instance->deactivated);
        MapPut(room->elementById, ie->id, static_cast<CLayerElement*>(ie));
    } else if (instance->deactivated) {
        // The element is already on the right layer; a deactivated instance only needs it moved to
        // the end.
        Layer_UpdateInstanceElement(room, instance);
    }
}

void Layer_AddInstance(CRoom* room, CInstance* instance) {
    // Does nothing outside layer mode or for an instance already on a layer.
    if (!g_General.layerMode || room == nullptr || instance == nullptr || instance->onLayer) return;
    // The layer the instance remembers comes first, when it still exists and is not being
    // destroyed.
    if (instance->layerId != -1) {
        CLayer* layer = Layer_Find(room, instance->layerId);
        if (layer && !layer->deleting) {
            AddInstanceToLayer(room, layer, instance);
            return;
        }
    }
    const int32_t depth = Instance_TruncToInt32(instance->depth);
    // Otherwise a dynamic layer at the instance's integer depth is used, made when none exists.
    CLayer* layer = Layer_FindAtDepth(room, depth, true);
    if (layer == nullptr) layer = Layer_CreateDynamic(room, depth);
    AddInstanceToLayer(room, layer, instance);
}

void Layer_RemoveInstance(CRoom* room, CLayer* layer, CInstance* instance) {
    // Only an instance marked as on a layer is removed.
    if (room == nullptr || layer == nullptr || instance == nullptr || !instance->onLayer) return;
    CLayerInstanceElement* ie = MapFind(room->elementByInstance, instance->id);
    if (ie == nullptr || ie->instanceId != instance->id || ie->layer == nullptr) return;
    // An element found on another layer than the one given is reported and left alone.
    if (ie->layer != layer) {
        dbg_output_csol->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->id,
                                layer->id);
        return;
    }
    DropInstanceElement(room, ie, instance);
    // A dynamic layer left empty is destroyed along with the element.
    DestroyIfEmptyDynamic(room, layer);
}

void Layer_RemoveInstanceId(CRoom* room, CLayer* layer, int32_t instanceId) {
    // Works by id so it can run after the instance itself is gone; -1 is turned away.
    if (room == nullptr || layer == nullptr || instanceId == -1) return;
    CLayerInstanceElement* ie = MapFind(room->elementByInstance, instanceId);
    if (ie == nullptr || ie->instanceId != instanceId || ie->layer == nullptr) return;
    if (ie->layer != layer) {
        dbg_output_csol->Output("Layer system integrity compromised, instance %d not on layer %d\n", instanceId,
                                layer->id);
        return;
    }
    CInstance* p = Instance_FindById(instanceId);
    // The instance's fields are cleared only when it is the one this element holds.
    DropInstanceElement(room, ie, p && p == ie->instance ? p : nullptr);
    DestroyIfEmptyDynamic(room, layer);
}

void Layer_DetachInstance(CRoom* room, CInstance* instance) {
    if (room == nullptr || instance == nullptr) return;
    // A layer id naming no layer in this room only clears the instance's fields.
    CLayer* layer = instance->layerId != -1 ? Layer_Find(room, instance->layerId) : nullptr;
    if (layer) {
        Layer_RemoveInstance(room, layer, instance);
        return;
    }
    instance->onLayer = false;
    instance->layerId = -1;
}

void Layer_ForgetInstance(CRoom* room, CInstance* instance) {
    if (room == nullptr || instance == nullptr) return;
    // Detaching first goes through the checked removal path when the instance is marked on a
    // layer.
    if (instance->onLayer) Layer_DetachInstance(room, instance);
    // Whatever still holds the instance lets it go, so no element keeps a deleted instance.
    CLayerInstanceElement* ie = MapFind(room->elementByInstance, instance->id);
    if (ie && ie->instance == instance) {
        // The layer is taken before the drop because unlinking clears the element's layer pointer
        // and the record goes back to its pool.
        CLayer* layer = ie->layer;
        DropInstanceElement(room, ie, instance);
        if (layer) DestroyIfEmptyDynamic(room, layer);
    }
}

void Layer_InstanceDepthChanged(CRoom* room, CInstance* instance) {
    // Only instances on a layer can move; a layer whose depth still matches the integer depth
    // keeps the instance.
    if (room == nullptr || instance == nullptr || !instance->onLayer) return;
    CLayer* layer = Layer_Find(room, instance->layerId);
    if (layer == nullptr || Instance_TruncToInt32(instance->depth) == layer->depth) return;
    const float depth = instance->depth;
    Layer_DetachInstance(room, instance);
    // The layer id is cleared so Layer_AddInstance picks a layer by depth rather than returning to
    // the old one.
    instance->layerId = -1;
    instance->depth = depth;
    Layer_AddInstance(room, instance);
}

void Layer_UpdateInstanceElement(CRoom* room, CInstance* instance) {
    // Repositions the instance's element within its own layer: at the end while deactivated, at
    // the front otherwise.
    if (!g_General.layerMode || room == nullptr || instance == nullptr || !instance->onLayer) return;
    if (Layer_Find(room, instance->layerId) == nullptr) return;
    CLayerInstanceElement* ie = MapFind(room->elementByInstance, instance->id);
    // An element missing, naming another instance or in no layer leaves things as they are.
    if (ie == nullptr || ie->instanceId != instance->id || ie->layer == nullptr) return;
    CLayer* layer = ie->layer;
    UnlinkElement(layer, ie);
    LinkElementRaw(layer, ie, instance->deactivated);
}

void Layer_MoveDeactivatedToEnd(CLayer* layer) {
    if (layer == nullptr) return;
    // The walk goes backwards from the last element, keeping prev before each move since relinking
    // changes it.
    CLayerElement* e = layer->elements.last;
    // The count taken at the start bounds the walk, so elements moved to the end are not walked
    // again and again.
    for (int32_t n = layer->elements.count; n > 0 && e; --n) {
        CLayerElement* prev = e->prev;
        if (e->kind == LAYER_ELEMENT_INSTANCE) {
            CInstance* p = static_cast<CLayerInstanceElement*>(e)->instance;
            if (p && p->deactivated) {
                UnlinkElement(layer, e);
                LinkElementRaw(layer, e, true);
            }
        }
        e = prev;
    }
}

// ---- tile data ---------------------------------------------------------------------------------------

bool Tilemap_SizeFits(int64_t width, int64_t height) {
    // Accepts a width and height whose cells take at most kTilemapMaxBytes at 4 bytes each; the
    // check divides so the product cannot overflow, and zero width always fits.
    return width >= 0 && height >= 0 && (width == 0 || height <= kTilemapMaxBytes / 4 / width);
}

void Tilemap_Resize(CLayerTilemapElement* t, int32_t newWidth, int32_t newHeight) {
    // An unchanged size does nothing; this is checked before the clamp below.
    if (t == nullptr || (newWidth == t->width && newHeight == t->height)) return;
    // Sizes below 1 are raised to 1, so a request of 0 by 5 gives 1 by 5.
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    // A size that does not fit is ignored and the old cells stay.
    if (!Tilemap_SizeFits(newWidth, newHeight)) return;
    const size_t n = static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight);
    // New cells start at zero; only the overlap is copied, row by row, so going from 3 by 2 to 2
    // by 4 copies two rows of two cells.
    auto* cells = new uint32_t[n]();
    if (t->cells) {
        const int32_t rows = std::min(t->height, newHeight), cols = std::min(t->width, newWidth);
        for (int32_t row = 0; row < rows; ++row)
            std::memcpy(cells + static_cast<size_t>(row) * static_cast<size_t>(newWidth),
                        t->cells + static_cast<size_t>(row) * static_cast<size_t>(t->width),
                        static_cast<size_t>(std::max(cols, 0)) * 4);
    }
    // Borrowed cells are not deleted; the tilemap owns its cells from here on.
    if (t->ownsCells) delete[] t->cells;
    t->cells = cells;
    t->ownsCells = true;
    t->width = newWidth;
    t->height = newHeight;
}

// ---- a room's layers ---------------------------------------------------------------------------------

namespace {

// Reinterprets the 32 bits of a word as a float without changing them.
float FloatOf(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
// Swaps bytes 0 and 2 and keeps bytes 1 and 3: 0x00112233 becomes 0x00332211.
int32_t SwapBytes02(int32_t c) {
    const uint32_t u = static_cast<uint32_t>(c);
    return static_cast<int32_t>((u & 0xFF00FF00u) | ((u & 0xFFu) << 16) | ((u >> 16) & 0xFFu));
}

// Reads the layer record at `ref` into a new layer of the room (not yet inserted). False when a word,
// list, record, string or cell array does not fit.
bool BuildLayer(CRoom* room, const DataView& v, uint32_t ref, CLayer* layer) {
    // Nine header words come first; background layers use up to 19.
    uint32_t w[19] = {};
    // A zero reference counts as a failure, as does a record too short for the header.
    if (ref == 0 || !v.Has(ref, 9 * 4)) return false;
    for (size_t k = 0; k < 9; ++k) v.U32(ref + 4 * k, &w[k]);
    const char* name;
    // The name points into the loaded data; ownsName stays false so FreeLayer never deletes it.
    if (!v.StringRef(w[0], &name)) return false;
    layer->name = name;
    layer->id = static_cast<int32_t>(w[1]);
    layer->depth = static_cast<int32_t>(w[3]);
    layer->xOffset = FloatOf(w[4]);
    layer->yOffset = FloatOf(w[5]);
    layer->hSpeed = FloatOf(w[6]);
    layer->vSpeed = FloatOf(w[7]);
    layer->visible = w[8] != 0;
    // The third header word picks the layer's contents; any other value gives an empty layer that
    // still counts as built.
    switch (w[2]) {
        case 1: {
            if (!v.Has(ref, 19 * 4)) return false;
            for (size_t k = 9; k < 19; ++k) v.U32(ref + 4 * k, &w[k]);
            CLayerBackgroundElement* e = Layer_NewBackgroundElement();
            CLayerBackground* b = e->background;
            b->visible = w[9] != 0;
            b->foreground = w[10] != 0;
            b->sprite = static_cast<int32_t>(w[11]);
            b->htiled = w[12] != 0;
            b->vtiled = w[13] != 0;
            b->stretch = w[14] != 0;
            // The low 24 bits are the blend with bytes 0 and 2 swapped, and the top byte is alpha,
            // so 0xFF gives 1.0 and 0x80 gives about 0.502.
            b->blend = SwapBytes02(static_cast<int32_t>(w[15] & 0xFFFFFFu));
            b->alpha = static_cast<float>(w[15] >> 24) / 255.0f;
            b->imageIndex = FloatOf(w[16]);
            b->imageSpeed = FloatOf(w[17]);
            b->speedType = static_cast<int32_t>(w[18]);
            b->xscale = b->yscale = 1.0f;
            // The element borrows the layer's name pointer.
            e->name = layer->name;
            Layer_AddElement(room, layer, e, false);
            return true;
        }
        case 2: {
            uint32_t n;
            // The instance id list starts right after the header.
            if (!v.List(ref + 36, v.size, &n)) return false;
            for (uint32_t k = 0; k < n; ++k) {
                uint32_t id;
                v.U32(ref + 40 + 4 * static_cast<size_t>(k), &id);
                CLayerInstanceElement* e = Layer_NewInstanceElement();
                e->instanceId = static_cast<int32_t>(id);
                // Instance elements keep the order of the list's ids and are linked without
                // binding; Prepare binds them later.
                e->id = g_Layers.nextElementId++;
                Layer_LinkElement(room, layer, e, false);
            }
            return true;
        }
        case 3: {
            if (!v.Has(ref, 11 * 4)) return false;
            // Two list references follow the header, the first of tile records of 12 words and the
            // second of sprite records of 11 words; a zero reference skips its list.
            uint32_t lists[2];
            v.U32(ref + 36, &lists[0]);
            v.U32(ref + 40, &lists[1]);
            for (int which = 0; which < 2; ++which) {
                if (lists[which] == 0) continue;
                uint32_t n;
                if (!v.List(lists[which], v.size, &n)) return false;
                const size_t words = which == 0 ? 12 : 11;
                for (uint32_t k = 0; k < n; ++k) {
                    uint32_t rec, r[12] = {};
                    v.U32(lists[which] + 4 + 4 * static_cast<size_t>(k), &rec);
                    // A zero or short record fails the whole layer, though elements already read
                    // stay linked in it.
                    if (rec == 0 || !v.Has(rec, words * 4)) return false;
                    for (size_t j = 0; j < words; ++j) v.U32(rec + 4 * j, &r[j]);
                    if (which == 0) {
                        CLayerTileElement* t = Layer_NewTileElement();
                        t->visible = true;
                        t->x = static_cast<float>(static_cast<int32_t>(r[0]));
                        t->y = static_cast<float>(static_cast<int32_t>(r[1]));
                        t->sprite = static_cast<int32_t>(r[2]);
                        t->left = static_cast<int32_t>(r[3]);
                        t->top = static_cast<int32_t>(r[4]);
                        t->width = static_cast<int32_t>(r[5]);
                        t->height = static_cast<int32_t>(r[6]);
                        t->xscale = FloatOf(r[9]);
                        t->yscale = FloatOf(r[10]);
                        // Unlike the background, the tile blend is taken without the byte swap.
                        t->blend = static_cast<int32_t>(r[11] & 0xFFFFFFu);
                        t->alpha = static_cast<float>(r[11] >> 24) / 255.0f;
                        Layer_AddElement(room, layer, t, false);
                    } else {
                        const char* spriteName;
                        // The sprite name is borrowed from the loaded data like the layer name.
                        if (!v.StringRef(r[0], &spriteName)) return false;
                        CLayerSpriteElement* s = Layer_NewSpriteElement();
                        s->name = spriteName;
                        s->sprite = static_cast<int32_t>(r[1]);
                        s->x = static_cast<float>(static_cast<int32_t>(r[2]));
                        s->y = static_cast<float>(static_cast<int32_t>(r[3]));
                        s->xscale = FloatOf(r[4]);
                        s->yscale = FloatOf(r[5]);
                        s->blend = static_cast<int32_t>(r[6] & 0xFFFFFFu);
                        s->alpha = static_cast<float>(r[6] >> 24) / 255.0f;
                        s->imageSpeed = FloatOf(r[7]);
                        s->speedType = static_cast<int32_t>(r[8]);
                        s->imageIndex = FloatOf(r[9]);
                        s->angle = FloatOf(r[10]);
                        s->id = g_Layers.nextElementId++;
                        Layer_LinkElement(room, layer, s, false);
                    }
                }
            }
            return true;
        }
        case 4: {
            if (!v.Has(ref, 12 * 4)) return false;
            for (size_t k = 9; k < 12; ++k) v.U32(ref + 4 * k, &w[k]);
            // The tileset, width and height are words 9 to 11, and the cells follow at byte 48.
            const int32_t width = static_cast<int32_t>(w[10]), height = static_cast<int32_t>(w[11]);
            if (!Tilemap_SizeFits(width, height)) return false;
            const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
            const size_t at = static_cast<size_t>(ref) + 48;
            // All cells have to lie inside the data view before anything is made.
            if (!v.Has(at, n * 4)) return false;
            CLayerTilemapElement* t = Layer_NewTilemapElement();
            t->tileset = static_cast<int32_t>(w[9]);
            t->width = width;
            t->height = height;
            t->name = layer->name;
            if (n > 0) {
                const uint8_t* p = v.base + at;
                // When the data is 4-aligned the tilemap borrows the cells in place, with
                // ownsCells false, so the loaded data has to outlive the element.
                if (reinterpret_cast<uintptr_t>(p) % alignof(uint32_t) == 0) {
                    // Little-endian words on a 4-aligned address are read in place.
                    t->cells = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(p));
                } else {
                    t->cells = new uint32_t[n];
                    t->ownsCells = true;
                    for (size_t k = 0; k < n; ++k) v.U32(at + 4 * k, &t->cells[k]);
                }
            }
            Layer_AddElement(room, layer, t, false);
            return true;
        }
        default: return true;
    }
}

}  // namespace

bool BuildRoomLayers(CRoom* room, const DataView& v, uint32_t list) {
    // A room or list of zero means there is nothing to build, which counts as success.
    if (room == nullptr || list == 0) return true;
    Layer_InitSystem();
    uint32_t count;
    if (!v.List(list, v.size, &count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ref;
        // Each entry of the list is a reference to one layer record.
        v.U32(list + 4 + 4 * static_cast<size_t>(i), &ref);
        // The layer comes straight from the pool, so its id is the stored one rather than one from
        // NewLayerId.
        CLayer* layer = g_layerPool.Take();
        const bool ok = BuildLayer(room, v, ref, layer);
        // Even a failed layer is inserted, so that the room's clear frees what it made.
        Layer_InsertSorted(room, layer);
        if (!ok) return false;
        // Tracking the highest stored id keeps NewLayerId from handing out an id a loaded layer
        // already uses; a failed layer is not counted.
        g_Layers.highestStoredLayerId = std::max(g_Layers.highestStoredLayerId, layer->id);
    }
    return true;
}

void CopyRoomLayers(CRoom* destination, CRoom* source) {
    // Copying a room onto itself does nothing, since clearing the destination would empty the
    // source.
    if (destination == nullptr || source == nullptr || destination == source) return;
    // The destination loses all its layers first, and its instances keep living since clearing
    // does not destroy them.
    RoomLayers_Clear(destination);
    for (CLayer* s = source->layers.first; s; s = s->next) {
        CLayer* layer = g_layerPool.Take();
        // Layer ids are kept, so a layer has the same id in both rooms.
        layer->id = s->id;
        layer->depth = s->depth;
        layer->xOffset = s->xOffset;
        layer->yOffset = s->yOffset;
        layer->hSpeed = s->hSpeed;
        layer->vSpeed = s->vSpeed;
        layer->visible = s->visible;
        layer->beginScript = s->beginScript;
        layer->endScript = s->endScript;
        layer->shader = s->shader;
        // A layer with a begin or end script makes sure the shared script instance exists.
        if (layer->beginScript != -1 || layer->endScript != -1) Layer_EnsureScriptInstance();
        layer->ownsName = s->ownsName;
        layer->name = s->ownsName ? CopyName(s->name) : s->name;
        for (CLayerElement* e = s->elements.first; e; e = e->next)
            if (CLayerElement* copy = CloneElement(e)) Layer_LinkElement(destination, layer, copy, false);
        // The source is already in depth order, so appending each layer keeps the destination
        // sorted without Layer_InsertSorted.
        LinkLayerBefore(destination, layer, nullptr);
        MapPut(destination->layerById, layer->id, layer);
    }
}

void RoomLayers_Activate(CRoom* room) {
    // Does nothing outside layer mode.
    if (!g_General.layerMode || room == nullptr) return;
    // Binding can free an element elsewhere in the room: the walk goes by id.
    std::vector<int32_t> pending;
    for (CLayer* l = room->layers.first; l; l = l->next)
        for (CLayerElement* e = l->elements.first; e; e = e->next)
            if (!e->ready) pending.push_back(e->id);
    for (int32_t id : pending) {
        CLayerElement* e = MapFind(room->elementById, id);
        // An id whose element is gone, or already ready, is skipped.
        if (e && e->id == id && !e->ready) LayerElement_Prepare(room, e->layer, e);
    }
    if (g_InstanceIdTable) {
        std::vector<CInstance*> instances;
        CHashIterator<CInstance> it(g_InstanceIdTable);
        for (CInstance* p = it.First(); p; p = it.Next())
            if (!p->marked) instances.push_back(p);
        // Instances already on a layer are turned away inside Layer_AddInstance.
        for (CInstance* p : instances) Layer_AddInstance(room, p);
    }
    // Last, each layer moves elements holding deactivated instances to its end.
    for (CLayer* l = room->layers.first; l; l = l->next) Layer_MoveDeactivatedToEnd(l);
}

void RoomLayers_ResetState(CRoom* room) {
    // Unbinds every instance element but leaves all layers and elements in place.
    if (room == nullptr) return;
    for (CLayer* l = room->layers.first; l; l = l->next)
        for (CLayerElement* e = l->elements.first; e; e = e->next) LayerElement_ResetState(e);
    // The script instance goes too, and Layer_EnsureScriptInstance makes a new one when it is
    // needed again.
    delete g_Layers.scriptInstance;
    g_Layers.scriptInstance = nullptr;
}

void RoomLayers_Clear(CRoom* room) {
    if (room == nullptr) return;
    // Elements are destroyed with destroyInstance false, so the instances they hold stay alive.
    while (CLayer* layer = room->layers.first) {
        while (CLayerElement* e = layer->elements.first) Layer_DestroyElement(room, layer, e, false);
        UnlinkLayer(room, layer);
        FreeLayer(layer);
    }
    // The maps are reinitialised only after every layer is freed; no layer is removed from
    // layerById one by one.
    room->layerById.Init();
    room->elementById.Init();
    room->elementByInstance.Init();
    room->lastElement = nullptr;
}

// ---- stored form -------------------------------------------------------------------------------------

namespace {

// Always writes little-endian, whatever the host order.
void PutU32(IBuffer* b, uint32_t v) {
    uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
    b->WriteBytes(bytes, 1, 4);
}
void PutS32(IBuffer* b, int32_t v) { PutU32(b, static_cast<uint32_t>(v)); }
void PutF32(IBuffer* b, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    PutU32(b, u);
}
// Booleans take a full word, 1 or 0.
void PutBool(IBuffer* b, bool v) { PutS32(b, v ? 1 : 0); }
void PutString(IBuffer* b, const char* text) {
    if (text == nullptr) text = "\x04";   // the buffer's form of an absent text
    // The terminator is written too, as the reader's String expects.
    b->WriteBytes(text, 1, static_cast<int>(std::strlen(text)) + 1);
}

// Reads the stored form with every length checked against the bytes left in the buffer.
struct StoredReader {
    // Reads straight from the buffer's bytes and moves its position.
    IBuffer* b;
    // Once false it stays false, and every later read gives 0 or null without touching the buffer.
    bool ok = true;

    // A position outside the buffer counts as no bytes left.
    int64_t Left() const { return b->position >= 0 && b->position <= b->size ? b->size - b->position : 0; }
    uint32_t U32() {
        if (!ok || Left() < 4) {
            ok = false;
            return 0;
        }
        const uint8_t* p = b->data + b->position;
        b->position += 4;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    float F32() { return FloatOf(U32()); }
    bool Bool() { return S32() != 0; }
    // A new copy of the next text.
    char* String() {
        // The terminator is searched only within the bytes left, so text without one fails.
        if (!ok || Left() < 1) {
            ok = false;
            return nullptr;
        }
        const char* p = reinterpret_cast<const char*>(b->data + b->position);
        const void* end = std::memchr(p, 0, static_cast<size_t>(Left()));
        if (end == nullptr) {
            ok = false;
            return nullptr;
        }
        const size_t n = static_cast<size_t>(static_cast<const char*>(end) - p);
        char* copy = new char[n + 1];
        std::memcpy(copy, p, n + 1);
        // The position moves past the terminator as well as the text.
        b->position += static_cast<int>(n + 1);
        return copy;
    }
    // A count whose items of at least `itemBytes` each still fit.
    int32_t Count(int64_t itemBytes) {
        // Rejects negative counts and counts whose items at their smallest cannot fit: with 10
        // bytes left and 52-byte items, any count above zero fails.
        const int32_t n = S32();
        if (!ok || n < 0 || (itemBytes > 0 && n > Left() / itemBytes)) ok = false;
        return ok ? n : 0;
    }
};

}  // namespace

// Writes one layer: the header fields, then a counted group each of backgrounds, tilemaps, sprites
// and tiles, in that order; instance and particle elements are not written.
void RoomLayer_Write(CLayer* layer, IBuffer* buffer) {
    if (layer == nullptr || buffer == nullptr) return;
    PutS32(buffer, layer->id);
    PutString(buffer, layer->name);
    PutS32(buffer, layer->depth);
    PutF32(buffer, layer->xOffset);
    PutF32(buffer, layer->yOffset);
    PutF32(buffer, layer->hSpeed);
    PutF32(buffer, layer->vSpeed);
    PutBool(buffer, layer->visible);
    PutBool(buffer, layer->dynamic);
    PutS32(buffer, layer->beginScript);
    PutS32(buffer, layer->endScript);
    PutS32(buffer, layer->shader);
    // Counts elements of one kind, leaving out background elements without a background, just as
    // the background loop below does.
    auto count = [&](int kind) {
        int32_t n = 0;
        for (CLayerElement* e = layer->elements.first; e; e = e->next)
            if (e->kind == kind && (kind != LAYER_ELEMENT_BACKGROUND || static_cast<CLayerBackgroundElement*>(e)->background))
                ++n;
        return n;
    };
    PutS32(buffer, count(LAYER_ELEMENT_BACKGROUND));
    for (CLayerElement* e = layer->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_BACKGROUND) continue;
        const CLayerBackground* b = static_cast<CLayerBackgroundElement*>(e)->background;
        if (b == nullptr) continue;
        PutBool(buffer, b->visible);
        PutBool(buffer, b->foreground);
        PutS32(buffer, b->sprite);
        PutBool(buffer, b->htiled);
        PutBool(buffer, b->vtiled);
        PutF32(buffer, b->xscale);
        PutF32(buffer, b->yscale);
        PutBool(buffer, b->stretch);
        PutS32(buffer, b->blend);
        PutF32(buffer, b->alpha);
        PutF32(buffer, b->imageIndex);
        PutF32(buffer, b->imageSpeed);
        PutS32(buffer, b->speedType);
    }
    PutS32(buffer, count(LAYER_ELEMENT_TILEMAP));
    for (CLayerElement* e = layer->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_TILEMAP) continue;
        const auto* t = static_cast<CLayerTilemapElement*>(e);
        // A tilemap without cells is written as 0 by 0 with no cell words, followed by its mask.
        const bool hasCells = t->cells != nullptr && t->width > 0 && t->height > 0;
        PutS32(buffer, t->tileset);
        PutString(buffer, t->name);
        PutF32(buffer, t->x);
        PutF32(buffer, t->y);
        PutS32(buffer, hasCells ? t->width : 0);
        PutS32(buffer, hasCells ? t->height : 0);
        PutF32(buffer, t->frame);
        if (hasCells) {
            const size_t n = static_cast<size_t>(t->width) * static_cast<size_t>(t->height);
            for (size_t k = 0; k < n; ++k) PutU32(buffer, t->cells[k]);
        }
        PutU32(buffer, t->mask);
    }
    PutS32(buffer, count(LAYER_ELEMENT_SPRITE));
    for (CLayerElement* e = layer->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_SPRITE) continue;
        const auto* s = static_cast<CLayerSpriteElement*>(e);
        PutS32(buffer, s->sprite);
        PutF32(buffer, s->imageSpeed);
        PutS32(buffer, s->speedType);
        PutF32(buffer, s->xscale);
        PutF32(buffer, s->yscale);
        PutF32(buffer, s->angle);
        PutU32(buffer, static_cast<uint32_t>(s->blend));
        PutF32(buffer, s->alpha);
        PutF32(buffer, s->x);
        PutF32(buffer, s->y);
    }
    PutS32(buffer, count(LAYER_ELEMENT_TILE));
    for (CLayerElement* e = layer->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_TILE) continue;
        const auto* t = static_cast<CLayerTileElement*>(e);
        PutBool(buffer, t->visible);
        PutS32(buffer, t->sprite);
        PutF32(buffer, t->x);
        PutF32(buffer, t->y);
        PutS32(buffer, t->width);
        PutS32(buffer, t->height);
        PutF32(buffer, t->xscale);
        PutF32(buffer, t->yscale);
        PutF32(buffer, t->zero);
        PutU32(buffer, static_cast<uint32_t>(t->blend));
        PutF32(buffer, t->alpha);
        PutS32(buffer, t->left);
        PutS32(buffer, t->top);
    }
}

// Reads one layer in the form RoomLayer_Write produces; on failure the buffer's position goes back
// and the room is left unchanged.
bool ReadRoomLayers(CRoom* room, IBuffer* buffer) {
    if (room == nullptr || buffer == nullptr || buffer->data == nullptr) return false;
    Layer_InitSystem();
    StoredReader r{buffer};
    // Saved so that fail can put the buffer back where reading began.
    const int startPosition = buffer->position;
    CLayer* layer = g_layerPool.Take();
    // The stored layer id is kept as it is.
    layer->id = r.S32();
    // A stored absent text is read back as its marker text, owned like any other; null comes only
    // from a failed read.
    char* name = r.String();
    layer->name = name;
    layer->ownsName = name != nullptr;
    layer->depth = r.S32();
    layer->xOffset = r.F32();
    layer->yOffset = r.F32();
    layer->hSpeed = r.F32();
    layer->vSpeed = r.F32();
    layer->visible = r.Bool();
    layer->dynamic = r.Bool();
    layer->beginScript = r.S32();
    layer->endScript = r.S32();
    layer->shader = r.S32();

    // Elements are gathered first and join the room only when the whole layer has been read.
    std::vector<CLayerElement*> groups;
    // Frees every element gathered so far and the layer, none of which is in the room yet.
    auto fail = [&]() {
        for (CLayerElement* e : groups) Layer_FreeElement(e);
        FreeLayer(layer);
        buffer->position = startPosition;
        return false;
    };
    // The first count is read unconditionally; later groups check ok before reading their count.
    for (int32_t n = r.Count(13 * 4), k = 0; r.ok && k < n; ++k) {
        CLayerBackgroundElement* e = Layer_NewBackgroundElement();
        groups.push_back(e);
        CLayerBackground* b = e->background;
        b->visible = r.Bool();
        b->foreground = r.Bool();
        b->sprite = r.S32();
        b->htiled = r.Bool();
        b->vtiled = r.Bool();
        b->xscale = r.F32();
        b->yscale = r.F32();
        b->stretch = r.Bool();
        b->blend = r.S32();
        b->alpha = r.F32();
        b->imageIndex = r.F32();
        b->imageSpeed = r.F32();
        b->speedType = r.S32();
    }
    for (int32_t n = r.ok ? r.Count(8 * 4 + 1) : 0, k = 0; r.ok && k < n; ++k) {
        CLayerTilemapElement* t = Layer_NewTilemapElement();
        groups.push_back(t);
        t->tileset = r.S32();
        char* elementName = r.String();
        t->name = elementName;
        t->ownsName = elementName != nullptr;
        t->x = r.F32();
        t->y = r.F32();
        const int32_t width = r.S32(), height = r.S32();
        t->frame = r.F32();
        if (!r.ok || !Tilemap_SizeFits(width, height) ||
            static_cast<int64_t>(width) * height > (r.Left() - 4) / 4) {
            r.ok = false;
            // Breaking out leaves ok false, so the later groups are skipped and fail runs.
            break;
        }
        const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
        // A tilemap without cells keeps width and height at zero.
        if (cells > 0) {
            t->cells = new uint32_t[cells];
            t->ownsCells = true;
            t->width = width;
            t->height = height;
            for (size_t c = 0; c < cells; ++c) t->cells[c] = r.U32();
        }
        t->mask = r.U32();
    }
    for (int32_t n = r.ok ? r.Count(10 * 4) : 0, k = 0; r.ok && k < n; ++k) {
        CLayerSpriteElement* s = Layer_NewSpriteElement();
        groups.push_back(s);
        s->sprite = r.S32();
        s->imageSpeed = r.F32();
        s->speedType = r.S32();
        s->xscale = r.F32();
        s->yscale = r.F32();
        s->angle = r.F32();
        s->blend = static_cast<int32_t>(r.U32());
        s->alpha = r.F32();
        s->x = r.F32();
        s->y = r.F32();
    }
    for (int32_t n = r.ok ? r.Count(13 * 4) : 0, k = 0; r.ok && k < n; ++k) {
        CLayerTileElement* t = Layer_NewTileElement();
        groups.push_back(t);
        t->visible = r.Bool();
        t->sprite = r.S32();
        t->x = r.F32();
        t->y = r.F32();
        t->width = r.S32();
        t->height = r.S32();
        t->xscale = r.F32();
        t->yscale = r.F32();
        t->zero = r.F32();
        t->blend = static_cast<int32_t>(r.U32());
        t->alpha = r.F32();
        t->left = r.S32();
        t->top = r.S32();
    }
    if (!r.ok) return fail();

    if (layer->beginScript != -1 || layer->endScript != -1) Layer_EnsureScriptInstance();
    // Only a fully read layer joins the room, in depth order.
    Layer_InsertSorted(room, layer);
    const bool running = room == g_RunRoom;
    for (CLayerElement* e : groups) {
        // Elements get fresh ids rather than stored ones.
        e->id = g_Layers.nextElementId++;
        Layer_LinkElement(room, layer, e, false);
        // Elements are bound at once only when the room is the running room; other rooms are bound
        // when activated.
        if (running) LayerElement_Prepare(room, layer, e);
    }
    return true;
}
