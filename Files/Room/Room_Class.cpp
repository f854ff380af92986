/*
 * Builds and maintains rooms. Room_ReadEntry turns a ROOM entry of the data image into a template
 * room, and it rewrites the code words of each instance record into code-table positions once per
 * load. Room_Copy makes a playable room from a template: it creates instances and tiles from the
 * template's records, or it takes the template's live tiles, and then it copies any live
 * instances. Instances made at run time draw the next instance id and pass through Enter, which
 * builds the physics fixture, inserts the instance by depth, registers its id and, for the running
 * room only, adds it to collision. Deactivation and destruction are applied in batches by
 * Room_ApplyActivation and Room_RemoveDestroyed, which share the count g_RoomPendingRemovals.
 * Room_ReadReset frees the set of patched records that a load builds up.
 */
#include "Room/Room_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Code/Code_DataView.h"
#include "Code/Code_Main.h"
#include "Code/Code_StringHelpers.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Physics/Physics_Fixture.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_Event.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Services/ErrorReport.h"
#include "Services/FrameTimer.h"
#include "Services/RunSettings.h"
#include "Services/Console.h"

// Room_ApplyActivation raises this for woken instances that are already marked.
// Room_RemoveDestroyed sets it back to 0 after each call, whether or not it walked the list.
int g_RoomPendingRemovals = 0;

namespace {

// Data records this load has already patched: a record two rooms list is translated once.
std::unordered_set<size_t>* g_patchedRecords = nullptr;

// A ROOM entry is 22 words (88 bytes). Entries with room data version 2 or more have a 23rd word,
// which is the layer list reference.
constexpr size_t kEntryWords = 22;
// Each legacy background record is 10 words and fills one of the eight background slots.
constexpr size_t kBackgroundWords = 10;
// Each view record is 14 words, and word 13 is the followed object.
constexpr size_t kViewWords = 14;
// A room's own data record is 23 words (92 bytes): the 22 entry words plus the layer-list word.
constexpr size_t kOwnDataSize = 23 * 4;

// Exchanges the low and high bytes of a 24-bit colour and keeps the middle byte: 0x112233 becomes
// 0x332211. Bits above 23 are dropped.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0x00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

// Nulls the field after freeing, so it never keeps a freed address.
void FreeText(char** text) {
    MM_Free(*text);
    *text = nullptr;
}

void FreeDefinitions(RoomDefinitions** list) {
    delete *list;
    *list = nullptr;
}

// Both definition lists are deleted. The data record is freed only when the room made it;
// otherwise it points into the data image.
void ReleaseDefinitions(CRoom* room) {
    FreeDefinitions(&room->instanceDefinitions);
    FreeDefinitions(&room->tileDefinitions);
    if (room->ownsDefinitions) delete[] room->data;
    room->data = nullptr;
}

// Never returns null: a null source gives an empty list, and any other source gives the list's own
// copies in source order.
RoomDefinitions* CopyDefinitions(const RoomDefinitions* source, size_t size) {
    auto* list = new RoomDefinitions;
    if (source)
        for (const uint8_t* r : source->records) list->AddCopy(r, size);
    return list;
}

// Uses memcpy, so the word may sit at any byte alignment.
void PutWord(uint8_t* record, size_t offset, int32_t v) { std::memcpy(record + offset, &v, 4); }

// Reads a list of record references at `list` (0 = an empty list); each record must hold `bytes`.
bool ReadRecordList(const DataView& v, uint32_t list, size_t bytes, size_t limit, std::vector<size_t>* out) {
    out->clear();
    // The caller's vector was emptied above, so a zero reference yields no records and succeeds.
    if (list == 0) return true;
    uint32_t count;
    // The list is a count word followed by that many reference words.
    if (!v.List(list, v.size, &count)) return false;
    // Only the first `limit` references are read and checked. With ten view records, eight are
    // kept and the last two are never looked at.
    for (uint32_t i = 0; i < count && out->size() < limit; ++i) {
        uint32_t ref;
        v.U32(list + 4 + 4 * static_cast<size_t>(i), &ref);
        // One null or short record fails the whole entry; it is not skipped.
        if (ref == 0 || !v.Has(ref, bytes)) return false;
        out->push_back(ref);
    }
    return true;
}

// True when two of the instance records carry one id.
bool RepeatsAnId(const DataView& v, const std::vector<size_t>& records) {
    // The id is the word at byte 12 of each record. Sorting a copy puts equal ids side by side:
    // ids 5, 3, 5 become 3, 5, 5, and adjacent_find stops at the pair of 5s. An empty list has no
    // repeat.
    std::vector<int32_t> ids(records.size());
    for (size_t k = 0; k < records.size(); ++k) v.S32(records[k] + 12, &ids[k]);
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) != ids.end();
}

void AppendInstance(InstanceList* list, CInstance* instance) { InstanceList_Append(list, instance); }

// An instance made from a definition record or at run time enters the room's lists and id table.
void Enter(CRoom* room, CInstance* instance) {
    instance->BuildPhysicsFixture(room);
    InstanceList_InsertByDepth(&room->activeInstances, instance);
    // With no id table, the instance is only listed.
    if (g_InstanceIdTable) g_InstanceIdTable->Insert(instance->id, instance);
    // Only the running room's instances are in the collision system; stored copies join at room start.
    if (room == g_RunRoom) Collision_AddInstance(instance);
}

// The id's entry is removed only when it maps to this very instance. Deleting one of two instances
// that share an id therefore leaves the other's entry in place.
void ForgetId(CInstance* instance) {
    if (g_InstanceIdTable && g_InstanceIdTable->Find(instance->id) == instance) g_InstanceIdTable->Delete(instance->id);
}

}  // namespace

// Each record gets its own heap array. Growing `owned` moves only the unique_ptrs, so the pointer
// kept in `records` stays valid.
void RoomDefinitions::AddCopy(const void* record, size_t size) {
    owned.emplace_back(new uint8_t[size]);
    std::memcpy(owned.back().get(), record, size);
    records.push_back(owned.back().get());
}

// Copying rather than casting lets the record be read from any byte address.
RoomInstanceDef RoomInstanceDef_Read(const uint8_t* record) {
    RoomInstanceDef d;
    std::memcpy(&d, record, sizeof d);  // the host is little-endian like the file
    return d;
}

RoomTileDef RoomTileDef_Read(const uint8_t* record) {
    RoomTileDef d;
    std::memcpy(&d, record, sizeof d);
    return d;
}

// --- the record -----------------------------------------------------------------------------------------

void Room_AppendInstance(InstanceList* list, CInstance* instance) { AppendInstance(list, instance); }

// Room_Clear sets the same defaults as the member initialisers and empties everything else.
CRoom::CRoom() { Room_Clear(this); }

// Layers are cleared before the definitions and texts are freed. Live instances are not deleted
// here, which is why Room_Destroy calls Room_Clear before the delete.
CRoom::~CRoom() {
    RoomLayers_Clear(this);
    ReleaseDefinitions(this);
    FreeText(&caption);
    FreeText(&creationCodeText);
    FreeText(&name);
    delete physicsWorldObject;
    Room_FreeTileFinder(this);
}

// The name is kept. Afterwards the room borrows no data record, and its instances, cameras,
// definitions, tiles and layers are gone.
void Room_Clear(CRoom* room) {
    FreeText(&room->caption);
    FreeText(&room->creationCodeText);
    room->creationCode = nullptr;
    room->speed = 30;
    room->width = 640;
    room->height = 480;
    room->persistent = false;
    room->colour = 0xC0C0C0;
    room->showColour = true;
    room->physicsWorld = false;
    room->enableViews = false;
    room->clearViewBackground = false;
    room->clearDisplayBuffer = false;
    for (RoomBackground& b : room->backgrounds) b = RoomBackground{};
    for (RoomView& v : room->views) {
        // Each view's camera is destroyed before the view returns to its defaults, which set
        // camera to -1.
        Camera_Destroy(v.camera);
        v = RoomView{};
    }
    // This must run before ownsDefinitions is cleared, because ReleaseDefinitions reads the flag
    // to decide whether `data` is the room's to free.
    ReleaseDefinitions(room);
    room->ownsDefinitions = false;
    Room_DeleteAllActive(room);
    Room_DeleteAllDeactivated(room);
    room->createdIds.clear();
    room->tiles.clear();
    // Gives back the tile storage, not just the count.
    room->tiles.shrink_to_fit();
    room->lastTileIndex = -1;
    // Tells the search grid that the list changed, so the grid holds no stale tiles.
    Room_TilesChanged(room);
    RoomLayers_Clear(room);
}

void Room_Destroy(CRoom* room) {
    if (room == nullptr) return;
    // In layer mode, the clean-up event runs for each active instance that is not destroyed, not
    // deactivated and not persistent. Room_CleanUpPersistent deals with the persistent ones
    // separately.
    if (g_General.layerMode) {
        CRoom* current = g_RunRoom;
        // This room is made the running one while the events run, and the previous room is put
        // back afterwards.
        g_RunRoom = room;
        for (CInstance* p = room->activeInstances.first; p; p = p->next)
            if (!p->marked && !p->deactivated && !p->persistent) Instance_PerformEvent(p, p, EVENT_CLEANUP, 0);
        g_RunRoom = current;
    }
    // Clearing first deletes the instances, which the destructor leaves alone.
    Room_Clear(room);
    delete room;
}

// The room keeps its own copy, so the caller's string is not held.
void Room_SetName(CRoom* room, const char* name) {
    FreeText(&room->name);
    room->name = ZKStrDup(name);
}

// After this, the next load translates every instance record afresh.
void Room_ReadReset() {
    delete g_patchedRecords;
    g_patchedRecords = nullptr;
}

// Every check on words, strings, lists, records, writability and ids comes before Room_Clear, so a
// false from those leaves the room untouched. Only a failing layer build returns false after the
// room has been refilled.
bool Room_ReadEntry(CRoom* room, const DataView& v, size_t e) {
    // One spare word holds the 23rd entry word. It is read only for data version 2 or more and
    // otherwise stays 0.
    int32_t w[kEntryWords + 1] = {};
    if (!v.Has(e, kEntryWords * 4)) return false;
    for (size_t k = 0; k < kEntryWords; ++k) v.S32(e + 4 * k, &w[k]);
    // The version is the signed top half of word 9, and the low bits of word 9 are flags. For
    // example, 0x00020001 gives version 2 with views enabled.
    const int16_t dataVersion = static_cast<int16_t>(static_cast<uint32_t>(w[9]) >> 16);
    if (dataVersion >= 2 && !v.S32(e + 4 * kEntryWords, &w[kEntryWords])) return false;
    const char *name, *caption;
    // Words 0 and 1 are string references for the name and the caption.
    if (!v.StringRef(static_cast<uint32_t>(w[0]), &name) || !v.StringRef(static_cast<uint32_t>(w[1]), &caption))
        return false;
    std::vector<size_t> backgrounds, views, instances, tiles;
    // Words 10 to 13 are the lists of backgrounds, views, instance records and tile records.
    // Backgrounds and views are capped at the eight slots; the other two lists are unbounded.
    if (!ReadRecordList(v, static_cast<uint32_t>(w[10]), kBackgroundWords * 4, 8, &backgrounds) ||
        !ReadRecordList(v, static_cast<uint32_t>(w[11]), kViewWords * 4, 8, &views) ||
        !ReadRecordList(v, static_cast<uint32_t>(w[12]), kRoomInstanceDefSize, SIZE_MAX, &instances) ||
        !ReadRecordList(v, static_cast<uint32_t>(w[13]), kRoomTileDefSize, SIZE_MAX, &tiles))
        return false;
    // Instance records are translated in place: a read-only image cannot hold the code positions.
    if (!instances.empty() && v.writable == nullptr) return false;
    // The id table keeps one entry per id: a second instance of one id would outlive its entry.
    if (RepeatsAnId(v, instances)) return false;

    // From here on the room is rewritten, and its old instances are deleted.
    Room_Clear(room);
    // The room points at its entry in the image without owning it, since Room_Clear left
    // ownsDefinitions false.
    room->data = const_cast<uint8_t*>(v.base + e);
    Room_SetName(room, name);
    // A caption that resolves to null becomes an empty text.
    room->caption = ZKStrDup(caption ? caption : "");
    room->width = w[2];
    room->height = w[3];
    room->speed = w[4];
    room->persistent = w[5] != 0;
    room->colour = static_cast<uint32_t>(w[6]);
    room->showColour = w[7] != 0;
    room->creationCodeText = ZKStrDup("");
    // -1 means no creation code. Any other index is entered into the code table, and the room
    // keeps the code found at the returned position.
    room->creationCode = w[8] == -1 ? nullptr : Code_GetByIndex(Code_AddToTable(w[8], 0));
    room->enableViews = (w[9] & 1) != 0;
    room->clearViewBackground = (w[9] & 2) != 0;
    // Bit 2 is inverted: when it is set, the display buffer is not cleared.
    room->clearDisplayBuffer = (w[9] & 4) == 0;
    // Below general version 6, the physics settings keep Room_Clear's defaults.
    if (g_General.version >= 6) {
        room->physicsWorld = w[14] != 0;
        float gx, gy;
        // Words 19 to 21 hold float bits. A gravity of 9.8 is kept as 9, -9.8 as -9, and 3e9 as 0.
        std::memcpy(&gx, &w[19], 4);
        std::memcpy(&gy, &w[20], 4);
        // Whole units, truncated toward zero; a value outside int32 keeps 0.
        room->physicsGravityX = (gx > -2147483648.0f && gx < 2147483648.0f) ? static_cast<int32_t>(gx) : 0;
        room->physicsGravityY = (gy > -2147483648.0f && gy < 2147483648.0f) ? static_cast<int32_t>(gy) : 0;
        std::memcpy(&room->physicsPixelsToMetres, &w[21], 4);
    }
    // Any earlier world is dropped, so a room without physics ends with none.
    delete room->physicsWorldObject;
    room->physicsWorldObject = nullptr;
    if (room->physicsWorld) {
        // Newer games step the world at the game's speed, older ones at the room's.
        const int32_t speed = g_General.major > 1 ? static_cast<int32_t>(g_General.gameSpeed) : room->speed;
        // The world receives the whole-number gravity kept above, not the file's floats.
        room->physicsWorldObject = new CPhysicsWorld(room->physicsPixelsToMetres, speed);
        room->physicsWorldObject->SetGravity(static_cast<float>(room->physicsGravityX),
                                             static_cast<float>(room->physicsGravityY));
    }
    for (size_t k = 0; k < backgrounds.size(); ++k) {
        int32_t b[kBackgroundWords];
        for (size_t j = 0; j < kBackgroundWords; ++j) v.S32(backgrounds[k] + 4 * j, &b[j]);
        RoomBackground& r = room->backgrounds[k];
        r = RoomBackground{};
        r.visible = b[0] != 0;
        r.foreground = b[1] != 0;
        r.index = b[2];
        r.x = static_cast<float>(b[3]);
        r.y = static_cast<float>(b[4]);
        r.htiled = b[5] != 0;
        r.vtiled = b[6] != 0;
        r.hspeed = static_cast<float>(b[7]);
        r.vspeed = static_cast<float>(b[8]);
        // Word 9 asks for stretching to the room. A 320×240 background in a 640×480 room gets an
        // xscale and yscale of 2. A missing background or a zero side keeps the scale at 1.
        if (b[9] != 0 && Background_Exists(r.index)) {
            const CBackground* bg = Background_Find(r.index);
            if (bg->GetWidth() > 0) r.xscale = static_cast<float>(room->width) / static_cast<float>(bg->GetWidth());
            if (bg->GetHeight() > 0) r.yscale = static_cast<float>(room->height) / static_cast<float>(bg->GetHeight());
        }
    }
    // Views beyond the list keep what Room_Clear left.
    for (size_t k = 0; k < views.size(); ++k) {
        int32_t b[kViewWords];
        for (size_t j = 0; j < kViewWords; ++j) v.S32(views[k] + 4 * j, &b[j]);
        RoomView& r = room->views[k];
        r.visible = b[0] != 0;
        r.xview = static_cast<float>(b[1]);
        r.yview = static_cast<float>(b[2]);
        r.wview = static_cast<float>(b[3]);
        r.hview = static_cast<float>(b[4]);
        r.xport = b[5];
        r.yport = b[6];
        r.wport = b[7];
        r.hport = b[8];
        r.angle = 0;
        r.hborder = b[9];
        r.vborder = b[10];
        r.hspeed = b[11];
        r.vspeed = b[12];
        r.object = b[13];
        // Only in layer mode is a camera built from the view's settings, and the view then holds
        // that camera's id.
        if (g_General.layerMode) r.camera = Camera_CreateFromView(&r)->id;
    }
    if (instances.empty()) {
        // With no instances, the entry's instance-list word (byte 48, word 12) is set to 0.
        v.PutU32(e + 48, 0);
    } else {
        // The set lives across entries until Room_ReadReset, so a record shared by two rooms is
        // found already patched.
        if (g_patchedRecords == nullptr) g_patchedRecords = new std::unordered_set<size_t>;
        room->instanceDefinitions = new RoomDefinitions;
        for (size_t ref : instances) {
            // Records are taken from the writable image, so the patch below changes what every
            // later copy reads.
            uint8_t* record = v.writable + ref;
            room->instanceDefinitions->records.push_back(record);
            // A record seen before is still listed for this room but is not translated again. Its
            // words already hold table positions, and a second pass would treat a position as a
            // code index.
            if (!g_patchedRecords->insert(ref).second) continue;
            const RoomInstanceDef d = RoomInstanceDef_Read(record);
            // Byte 16 is creationCode and byte 36 is preCreateCode. Room_Copy passes the stored
            // positions to Code_GetByIndex.
            PutWord(record, 16, Code_AddToTable(d.creationCode, 0));
            PutWord(record, 36, Code_AddToTable(d.preCreateCode, 0));
        }
    }
    room->tileDefinitions = new RoomDefinitions;
    // Tile records stay in the image and are only read.
    for (size_t ref : tiles) room->tileDefinitions->records.push_back(const_cast<uint8_t*>(v.base + ref));
    // Room data version 2 or more carries the layer list.
    if (dataVersion >= 2 && !BuildRoomLayers(room, v, static_cast<uint32_t>(w[kEntryWords]))) return false;
    return true;
}

// Frees any definitions the room held (its record only if it owned it). The room then gets a
// zeroed 92-byte record of its own and empty lists.
void Room_InitNew(CRoom* room) {
    ReleaseDefinitions(room);
    room->ownsDefinitions = true;
    room->data = new uint8_t[kOwnDataSize]();
    // Word 4 is the one Room_ReadEntry reads as speed.
    PutWord(room->data, 16, 30);
    room->instanceDefinitions = new RoomDefinitions;
    room->tileDefinitions = new RoomDefinitions;
}

namespace {
// Null by default, so every record creates its instance.
RoomInstanceFilter g_instanceFilter = nullptr;
}  // namespace

void Room_SetInstanceFilter(RoomInstanceFilter filter) { g_instanceFilter = filter; }

// Copies settings, views with cloned cameras, the physics world and layers. Next it either builds
// instances and tiles from the source's records or takes its live tiles, and last it copies every
// live instance of the source.
void Room_Copy(CRoom* target, CRoom* source, bool clearFirst, bool createInstances) {
    // With clearFirst false, the target's existing instances stay, and the copied ones join them.
    if (clearFirst) Room_Clear(target);
    // A null source leaves the target cleared, or unchanged when clearFirst is false.
    if (source == nullptr) return;
    FreeText(&target->caption);
    target->caption = ZKStrDup(source->caption);
    target->width = source->width;
    target->height = source->height;
    target->speed = source->speed;
    target->persistent = source->persistent;
    target->colour = source->colour;
    target->showColour = source->showColour;
    FreeText(&target->creationCodeText);
    target->creationCodeText = ZKStrDup(source->creationCodeText);
    target->creationCode = source->creationCode;
    target->physicsWorld = source->physicsWorld;
    target->physicsGravityX = source->physicsGravityX;
    target->physicsGravityY = source->physicsGravityY;
    target->physicsPixelsToMetres = source->physicsPixelsToMetres;
    for (int k = 0; k < 8; ++k) target->backgrounds[k] = source->backgrounds[k];
    target->enableViews = source->enableViews;
    target->clearViewBackground = source->clearViewBackground;
    target->clearDisplayBuffer = source->clearDisplayBuffer;
    for (int k = 0; k < 8; ++k) {
        // The target keeps its own view surfaces, and every other view field comes from the
        // source.
        const int32_t surface = target->views[k].surfaceId, camera = target->views[k].camera;
        target->views[k] = source->views[k];
        target->views[k].surfaceId = surface;
        // The copy draws through a camera of its own.
        const CCamera* clone = Camera_Clone(source->views[k].camera);
        target->views[k].camera = clone ? clone->id : -1;
        // The target's old camera is destroyed unless it is the source's own camera.
        if (camera != source->views[k].camera) Camera_Destroy(camera);
    }
    // The copy's world has the source's settings and none of its bodies; it is there before any
    // instance enters the copy.
    delete target->physicsWorldObject;
    target->physicsWorldObject =
        source->physicsWorldObject ? new CPhysicsWorld(*source->physicsWorldObject) : nullptr;
    CopyRoomLayers(target, source);

    // An owning target gets fresh copies of the source's record and lists, so definitions added
    // later change only the copy.
    if (target->ownsDefinitions) {
        FreeDefinitions(&target->instanceDefinitions);
        FreeDefinitions(&target->tileDefinitions);
        delete[] target->data;
        target->data = new uint8_t[kOwnDataSize]();
        // A source's own record is copied as 92 bytes and an image entry as its 22 words; the rest
        // of the record stays zero.
        if (source->data) std::memcpy(target->data, source->data, source->ownsDefinitions ? kOwnDataSize : kEntryWords * 4);
        target->instanceDefinitions = CopyDefinitions(source->instanceDefinitions, kRoomInstanceDefSize);
        target->tileDefinitions = CopyDefinitions(source->tileDefinitions, kRoomTileDefSize);
    } else {
        // A non-owning target shares the source's record and is left with no definition lists.
        ReleaseDefinitions(target);
        target->data = source->data;
    }

    // Instances come from the source's records; a source without a record creates none.
    if (createInstances && source->data) {
        if (source->instanceDefinitions) {
            std::unordered_set<int32_t> entered;
            for (const uint8_t* record : source->instanceDefinitions->records) {
                const RoomInstanceDef d = RoomInstanceDef_Read(record);
                // A negative object index is skipped without a message.
                if (d.object < 0) continue;
                if (g_instanceFilter && !g_instanceFilter(source, d.object)) continue;
                // room_instance_add takes any object index: one that names nothing makes no instance.
                if (!Object_Exists(d.object)) {
                    dbg_csol->Output("Creating instance for non-existing object: %d\n", d.object);
                    continue;
                }
                // One instance per id: of definitions that repeat an id, the first makes it.
                if (!entered.insert(d.id).second) continue;
                // The record's id is used as it stands, whereas run-time creation draws a new id.
                auto* p = new CInstance(static_cast<float>(d.x), static_cast<float>(d.y), d.id, d.object, true);
                p->creationCode = Code_GetByIndex(d.creationCode);
                p->preCreateCode = Code_GetByIndex(d.preCreateCode);
                p->SetImageXScale(d.xscale);
                p->SetImageYScale(d.yscale);
                // The low 24 bits give the blend, with red and blue exchanged. The top byte is
                // alpha: 0xFF gives 1.0 and 0x80 gives 128/255, about 0.5.
                p->image_blend = SwapRedBlue(d.colour & 0xFFFFFFu);
                p->image_alpha = static_cast<float>(d.colour >> 24) / 255.0f;
                p->SetImageAngle(d.rotation);
                Enter(target, p);
                // createdIds lists, in creation order, the ids made from records.
                target->createdIds.push_back(d.id);
            }
        }
        if (source->tileDefinitions) {
            // The target's tiles are replaced, not added to, and the search grid is told.
            target->tiles.clear();
            Room_TilesChanged(target);
            for (const uint8_t* record : source->tileDefinitions->records) {
                const RoomTileDef d = RoomTileDef_Read(record);
                RoomTile t;
                t.x = static_cast<float>(d.x);
                t.y = static_cast<float>(d.y);
                t.background = d.background;
                t.left = d.left;
                t.top = d.top;
                t.width = d.width;
                t.height = d.height;
                t.depth = static_cast<float>(d.depth);
                t.id = d.id;
                t.xscale = d.xscale;
                t.yscale = d.yscale;
                // Tile blends keep the record's byte order, unlike instance blends.
                t.blend = static_cast<int32_t>(d.colour & 0xFFFFFFu);
                t.alpha = static_cast<float>(d.colour >> 24) / 255.0f;
                t.visible = true;
                target->tiles.push_back(t);
            }
        }
    } else if (!target->ownsDefinitions) {
        // Without created instances, a non-owning target takes the source's live tiles.
        target->tiles = source->tiles;
        Room_TilesChanged(target);
    }

    // Active copies go in by depth and deactivated ones keep their order. These copies do not pass
    // through Enter, so no physics fixture or collision entry is made for them here.
    for (CInstance* s = source->activeInstances.first; s; s = s->next) {
        auto* p = new CInstance(0, 0, s->id, s->object_index, false);
        p->CopyFrom(s, true);
        InstanceList_InsertByDepth(&target->activeInstances, p);
        if (g_InstanceIdTable) g_InstanceIdTable->Insert(p->id, p);
    }
    for (CInstance* s = source->deactivatedInstances.first; s; s = s->next) {
        auto* p = new CInstance(0, 0, s->id, s->object_index, false);
        p->CopyFrom(s, false);
        AppendInstance(&target->deactivatedInstances, p);
        if (g_InstanceIdTable) g_InstanceIdTable->Insert(p->id, p);
    }
}

// --- live instances -------------------------------------------------------------------------------------

CInstance* Room_CreateInstance(CRoom* room, float x, float y, int object) {
    // An instance of a missing object is made at depth 0.
    return Room_CreateInstanceAtDepth(room, x, y, Object_Exists(object) ? static_cast<float>(Object_Lookup(object)->depth) : 0.0f,
                                      object);
}

namespace {

CInstance* MakeInstance(CRoom* room, float x, float y, float depth, int object) {
    // The counter is raised before the instance is made, so each call takes the next id: after a
    // last id of 7, the new one is 8.
    const uint32_t id = Room_GetLastInstanceId() + 1;
    Room_SetLastInstanceId(id);
    auto* p = new CInstance(x, y, static_cast<int>(id), object, true);
    p->depth = depth;
    Enter(room, p);
    return p;
}

}  // namespace

CInstance* Room_CreateInstanceAtDepth(CRoom* room, float x, float y, float depth, int object) {
    if (room == nullptr) return nullptr;
    CInstance* p = MakeInstance(room, x, y, depth, object);
    // Only an instance in the running room is placed on a layer here.
    if (room == g_RunRoom) Layer_AddInstance(room, p);
    return p;
}

CInstance* Room_CreateInstanceOnLayer(CRoom* room, float x, float y, CLayer* layer, int object) {
    if (room == nullptr || layer == nullptr) return nullptr;
    CInstance* p = MakeInstance(room, x, y, static_cast<float>(layer->depth), object);
    // The instance is added to the given layer whatever room is running.
    AddInstanceToLayer(room, layer, p);
    return p;
}

// Works in two passes. First, woken instances leave the sleeping list. Then every deactivated
// instance in the active list moves to the end of the sleeping list, in active-list order.
void Room_ApplyActivation(CRoom* room, CInstance* const* changed, int32_t count) {
    if (room == nullptr) return;
    // The woken ones leave the sleeping list in its order. Only an instance whose flag changed can
    // be awake there, so they are found among those rather than by a walk over every sleeper; the
    // packed copy numbers the list in order.
    static std::vector<CInstance*> woken;
    // The vector is static, so its storage is reused from call to call; it is emptied on entry.
    woken.clear();
    for (int32_t i = 0; i < count; ++i) {
        CInstance* p = changed[i];
        // Only instances still in the sleeping list with the flag now clear are woken.
        if (p->roomList == &room->deactivatedInstances && !p->deactivated) woken.push_back(p);
    }
    // A single woken instance needs no ordering. With more, the packed copy's slots give list
    // order, and unique drops any instance listed twice in `changed`.
    if (woken.size() > 1) {
        InstanceList_Packed(&room->deactivatedInstances);
        std::sort(woken.begin(), woken.end(), [](const CInstance* a, const CInstance* b) { return a->packedSlot < b->packedSlot; });
        woken.erase(std::unique(woken.begin(), woken.end()), woken.end());
    }
    for (CInstance* p : woken) {
        InstanceList_Remove(&room->deactivatedInstances, p);
        InstanceList_InsertByDepth(&room->activeInstances, p);
        // Rejoins its object's list; the pass below does the reverse for new sleepers.
        Object_AddInstance(p->objectDef, p);
        // Destroyed since it was woken: a purge before this move could not find it here, so it is
        // counted for the next one.
        if (p->marked) ++g_RoomPendingRemovals;
    }
    // next is read before any unlink, because moving p rewrites its links.
    CInstance* next;
    for (CInstance* p = room->activeInstances.first; p; p = next) {
        next = p->next;
        // Woken instances have the flag clear, so this pass does not send them back.
        if (!p->deactivated) continue;
        InstanceList_Remove(&room->activeInstances, p);
        AppendInstance(&room->deactivatedInstances, p);
        Object_RemoveInstance(p->objectDef, p);
    }
}

void Room_RemoveDestroyed(CRoom* room) {
    // Every instance marked destroyed is counted when it is marked in the active list or brought
    // into it marked (Room_ApplyActivation): with none since the last purge there is nothing to look
    // for in the list.
    if (room != nullptr && g_RoomPendingRemovals > 0) {
        // Taking many instances out of the tree one by one costs more than building it again.
        const bool rebuild = g_RoomPendingRemovals > 250 && room == g_RunRoom;
        // With more than 250 pending removals in the running room, the collision tree is dropped
        // before the deletions and rebuilt once afterwards. Other rooms' instances are not in the
        // tree.
        if (rebuild) Collision_DropTree();
        CInstance* next;
        // next is taken first because Room_DeleteInstance frees p.
        for (CInstance* p = room->activeInstances.first; p; p = next) {
            next = p->next;
            if (p->marked) Room_DeleteInstance(room, p);
        }
        if (rebuild) Collision_RebuildTree();
    }
    // Reset even when the room is null or the list was not walked.
    g_RoomPendingRemovals = 0;
}

void Room_DeleteInstance(CRoom* room, CInstance* instance) {
    // The layer and id entries go while the instance is still intact, before the unlink and the
    // delete.
    Layer_ForgetInstance(room, instance);
    ForgetId(instance);
    // The flag may have changed before the room moved the instance: it leaves whichever list holds it.
    Room_RemoveFromLists(room, instance);
    delete instance;  // leaves the deferred lists, object lists and collision system on the way
}

// No clean-up event runs here. Each instance leaves its layer and the id table and is deleted from
// the head until the list is empty.
void Room_DeleteAllActive(CRoom* room) {
    while (CInstance* p = room->activeInstances.first) {
        Layer_ForgetInstance(room, p);
        ForgetId(p);
        InstanceList_Remove(&room->activeInstances, p);
        delete p;
    }
}

// Does the same for the sleeping list.
void Room_DeleteAllDeactivated(CRoom* room) {
    while (CInstance* p = room->deactivatedInstances.first) {
        Layer_ForgetInstance(room, p);
        ForgetId(p);
        InstanceList_Remove(&room->deactivatedInstances, p);
        delete p;
    }
}

void Room_RemoveFromLists(CRoom* room, CInstance* instance) {
    InstanceList_Remove(&room->activeInstances, instance);
    InstanceList_Remove(&room->deactivatedInstances, instance);
}

void Room_CleanUpPersistent(CRoom* room) {
    if (room == nullptr) return;
    CInstance* next;
    // Only persistent active instances get the event, and none are removed. next is read before
    // each event runs.
    for (CInstance* p = room->activeInstances.first; p; p = next) {
        next = p->next;
        if (p->persistent) Instance_PerformEvent(p, p, EVENT_CLEANUP, 0);
    }
}

// --- run-time definitions -------------------------------------------------------------------------------

int Room_AddInstanceDefinition(CRoom* room, float x, float y, int object) {
    // The list is made on first use.
    if (room->instanceDefinitions == nullptr) room->instanceDefinitions = new RoomDefinitions;
    const uint32_t id = Room_GetLastInstanceId() + 1;
    Room_SetLastInstanceId(id);
    // Coordinates are truncated toward zero, so 12.9 becomes 12. The code words are 0, scales 1,
    // colour 0xFFFFFFFF (white with alpha 1.0) and rotation 0.
    const RoomInstanceDef d{static_cast<int32_t>(x), static_cast<int32_t>(y), object, static_cast<int32_t>(id), 0, 1.0f,
                            1.0f, 0xFFFFFFFFu, 0.0f, 0};
    room->instanceDefinitions->AddCopy(&d, sizeof d);
    return static_cast<int>(id);
}

int Room_AddTileDefinition(CRoom* room, int background, int left, int top, int width, int height, float x, float y,
                           float depth, float xscale, float yscale, uint32_t colour) {
    // A missing background reports the error and adds nothing; no id is drawn.
    if (!Background_Exists(background)) {
        Error_Report("Background does not exist.", false);
        return -1;
    }
    if (room->tileDefinitions == nullptr) room->tileDefinitions = new RoomDefinitions;
    // Tiles draw ids from their own counter, separate from instances.
    const uint32_t id = Room_GetLastTileId() + 1;
    Room_SetLastTileId(id);
    // x, y and depth are stored truncated to whole numbers.
    const RoomTileDef d{static_cast<int32_t>(x), static_cast<int32_t>(y), background, left, top, width, height,
                        static_cast<int32_t>(depth), static_cast<int32_t>(id), xscale, yscale, colour};
    room->tileDefinitions->AddCopy(&d, sizeof d);
    return static_cast<int>(id);
}

// Leaves an empty list, never null.
void Room_ClearTileDefinitions(CRoom* room) {
    FreeDefinitions(&room->tileDefinitions);
    room->tileDefinitions = new RoomDefinitions;
}

// --- per step -------------------------------------------------------------------------------------------

void Room_ScrollBackgrounds(CRoom* room) {
    if (room == nullptr) return;
    // Every one of the eight slots moves by its speed on each call, visible or not.
    for (RoomBackground& b : room->backgrounds) {
        b.x += b.hspeed;
        b.y += b.vspeed;
    }
}

namespace {

// One step of an image index at the speed (frames per game frame for unit 1, else per second), put
// back into 0 .. count by one count either way; an index without a sprite to count is not wrapped.
void AdvanceImage(float* index, float speed, int32_t unit, int32_t sprite, double fps) {
    // With unit 1, the speed counts frames per step. Otherwise it is per second: 15 at 60 fps adds
    // 0.25. A zero fps adds nothing, but the index still wraps.
    if (unit == 1)
        *index += speed;
    else if (fps != 0.0)
        *index += static_cast<float>(speed / fps);
    const CSprite* s = Sprite_Find(sprite);
    if (s == nullptr) return;
    // A skeleton sprite counts as one frame.
    const int32_t count = s->kind == SPRITE_KIND_SKELETON ? 1 : s->frameCount;
    if (count <= 0) return;
    // With 4 frames, 4.25 becomes 0.25 and -0.5 becomes 3.5, but 9 becomes 5.
    if (*index >= static_cast<float>(count))
        *index -= static_cast<float>(count);
    else if (*index < 0)
        *index += static_cast<float>(count);
}

// A tile set's animation: frames per second from its frame time (the two tile-set words as one
// count of microseconds), spread over the game's steps and kept within its frame count.
void AdvanceTilemap(CLayerTilemapElement* map, double fps) {
    const CBackground* set = Background_Find(map->tileset);
    if (set == nullptr || fps == 0.0 || set->framesPerTile <= 0) return;
    // The low word and the high word form the 64-bit frame time.
    const uint64_t frameTime = set->tileWord0 | (static_cast<uint64_t>(set->tileWord1) << 32);
    if (frameTime == 0) return;
    // Frames per second is 1000000 / frameTime, spread over fps steps. A frame time of 100000
    // gives 10 frames a second, which is 1/6 of a frame per step at 60.
    const double frame = map->frame + 1000000.0 / static_cast<double>(frameTime) / fps;
    // fmod keeps a frame from growing past the count: with 4 frames, 4.1 becomes about 0.1.
    map->frame = static_cast<float>(std::fmod(frame, static_cast<double>(set->framesPerTile)));
}

}  // namespace

void Room_UpdateLayers(CRoom* room) {
    // Outside layer mode, or with no room, nothing moves.
    if (!g_General.layerMode || room == nullptr) return;
    const double fps = g_FrameTimer.GetFPS();
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
        // Layer offsets move by their speeds on every call. Instance elements are only checked
        // here and are not advanced.
        layer->xOffset += layer->hSpeed;
        layer->yOffset += layer->vSpeed;
        for (CLayerElement* e = layer->elements.first; e; e = e->next) {
            if (e->kind == LAYER_ELEMENT_INSTANCE) {
                // Elements of deactivated instances are kept at the end of the layer.
                const CInstance* p = static_cast<CLayerInstanceElement*>(e)->instance;
                // break rather than continue: by that ordering, only sleeping instances' elements
                // follow, so the rest of the layer is skipped.
                if (p && p->deactivated) break;
            } else if (e->kind == LAYER_ELEMENT_BACKGROUND) {
                CLayerBackground* b = static_cast<CLayerBackgroundElement*>(e)->background;
                if (b) AdvanceImage(&b->imageIndex, b->imageSpeed, b->speedType, b->sprite, fps);
            } else if (e->kind == LAYER_ELEMENT_SPRITE) {
                auto* s = static_cast<CLayerSpriteElement*>(e);
                AdvanceImage(&s->imageIndex, s->imageSpeed, s->speedType, s->sprite, fps);
            } else if (e->kind == LAYER_ELEMENT_TILEMAP) {
                AdvanceTilemap(static_cast<CLayerTilemapElement*>(e), fps);
            }
        }
    }
}

bool GameData_Contains(const void* p) {
    auto* b = static_cast<const uint8_t*>(p);
    // False while no game file is loaded.
    return g_pGameFile != nullptr && b >= g_pGameFile && b <= g_pGameFile + g_GameFileSize;
}
