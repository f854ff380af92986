// A room's piece of the saved game: its settings, backgrounds, views, tiles, layers and instances as
// typed items in a fixed order, with no tags between them.
#include <cmath>
#include <cstring>
#include <vector>

#include "Buffer/Buffer_Items.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_StringHelpers.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"

namespace {

// Bytes of the smallest stored tile, layer and instance, to refuse counts the bytes cannot hold.
constexpr int kTileBytes = 14 * 4;
constexpr int kLayerBytes = 4;
constexpr int kInstanceBytes = 64 * 4;

void PutU32(IBuffer* b, uint32_t v) { Buffer_PutItem(b, BUFFER_U32, v); }

int32_t Truncated(float v) {
    const double t = std::trunc(static_cast<double>(v));
    return !(t == t) ? 0 : t >= 2147483647.0 ? INT32_MAX : t <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(t);
}

// A text item; false when none is left. The one-byte text a null was written as reads back as null.
bool ReadText(BufferItemReader& r, IBuffer* b, char** out) {
    if (!r.ok || b->position >= b->usedSize) {
        r.ok = false;
        return false;
    }
    char* text = b->ReadString();
    if (text && std::strcmp(text, "\x04") == 0) {
        MM_Free(text);
        text = nullptr;
    }
    MM_Free(*out);
    *out = text;
    return true;
}

}  // namespace

void Room_WriteState(CRoom* room, IBuffer* b) {
    if (room->physicsWorld) Error_Show("ERROR: game_save unavailable for rooms using physics", true);
    b->WriteString(room->caption);
    Buffer_PutInt(b, room->width);
    Buffer_PutInt(b, room->height);
    Buffer_PutInt(b, room->speed);
    Buffer_PutBool(b, room->persistent);
    PutU32(b, room->colour);
    Buffer_PutBool(b, room->showColour);
    b->WriteString(room->creationCodeText);
    for (const RoomBackground& g : room->backgrounds) {
        Buffer_PutBool(b, g.visible);
        Buffer_PutBool(b, g.foreground);
        Buffer_PutInt(b, g.index);
        Buffer_PutFloat(b, g.x);
        Buffer_PutFloat(b, g.y);
        Buffer_PutBool(b, g.htiled);
        Buffer_PutBool(b, g.vtiled);
        for (float v : {g.hspeed, g.vspeed, g.xscale, g.yscale}) Buffer_PutFloat(b, v);
        Buffer_PutInt(b, g.blend);
        Buffer_PutFloat(b, g.alpha);
    }
    Buffer_PutBool(b, room->enableViews);
    for (const RoomView& v : room->views) {
        Buffer_PutBool(b, v.visible);
        for (float f : {v.xview, v.yview, v.wview, v.hview}) Buffer_PutInt(b, Truncated(f));
        for (int32_t n : {v.xport, v.yport, v.wport, v.hport}) Buffer_PutInt(b, n);
        Buffer_PutFloat(b, v.angle);
        for (int32_t n : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object, v.surfaceId, v.camera}) Buffer_PutInt(b, n);
    }
    Buffer_PutInt(b, static_cast<int32_t>(room->tiles.size()));
    for (const RoomTile& t : room->tiles) {
        Buffer_PutFloat(b, t.x);
        Buffer_PutFloat(b, t.y);
        for (int32_t n : {t.background, t.left, t.top, t.width, t.height}) Buffer_PutInt(b, n);
        Buffer_PutFloat(b, t.depth);
        Buffer_PutInt(b, t.id);
        Buffer_PutFloat(b, t.xscale);
        Buffer_PutFloat(b, t.yscale);
        Buffer_PutInt(b, t.blend);
        Buffer_PutFloat(b, t.alpha);
        Buffer_PutBool(b, t.visible);
    }
    int32_t layers = 0;
    for (CLayer* l = room->layers.first; l; l = l->next) ++layers;
    Buffer_PutInt(b, layers);
    for (CLayer* l = room->layers.first; l; l = l->next) RoomLayer_Write(l, b);
    for (InstanceList* list : {&room->activeInstances, &room->deactivatedInstances}) {
        Buffer_PutInt(b, list->count);
        for (CInstance* p = list->first; p; p = p->next) p->WriteState(b);
    }
}

bool Room_ReadState(CRoom* room, IBuffer* b, bool isCurrentRoom) {
    BufferItemReader r(b);
    ReadText(r, b, &room->caption);
    room->width = r.Int();
    room->height = r.Int();
    room->speed = r.Int();
    room->persistent = r.Bool();
    room->colour = r.Unsigned();
    room->showColour = r.Bool();
    ReadText(r, b, &room->creationCodeText);
    for (RoomBackground& g : room->backgrounds) {
        g.visible = r.Bool();
        g.foreground = r.Bool();
        g.index = r.Int();
        g.x = r.Float();
        g.y = r.Float();
        g.htiled = r.Bool();
        g.vtiled = r.Bool();
        for (float* v : {&g.hspeed, &g.vspeed, &g.xscale, &g.yscale}) *v = r.Float();
        g.blend = r.Int();
        g.alpha = r.Float();
    }
    room->enableViews = r.Bool();
    for (RoomView& v : room->views) {
        v.visible = r.Bool();
        for (float* f : {&v.xview, &v.yview, &v.wview, &v.hview}) *f = static_cast<float>(r.Int());
        for (int32_t* n : {&v.xport, &v.yport, &v.wport, &v.hport}) *n = r.Int();
        v.angle = r.Float();
        for (int32_t* n : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object, &v.surfaceId, &v.camera}) *n = r.Int();
    }
    const int32_t tiles = r.Count(kTileBytes);
    Room_TilesChanged(room);
    room->tiles.reserve(static_cast<size_t>(tiles));
    for (int32_t i = 0; r.ok && i < tiles; ++i) {
        RoomTile t;
        t.x = r.Float();
        t.y = r.Float();
        for (int32_t* n : {&t.background, &t.left, &t.top, &t.width, &t.height}) *n = r.Int();
        t.depth = r.Float();
        t.id = r.Int();
        t.xscale = r.Float();
        t.yscale = r.Float();
        t.blend = r.Int();
        t.alpha = r.Float();
        t.visible = r.Bool();
        if (!r.ok) break;
        // Adding gives the next id; the saved one goes back and the counter is left as it was.
        const int index = Room_AddTile(room, t);
        room->tiles[static_cast<size_t>(index)].id = t.id;
        Room_SetLastTileId(Room_GetLastTileId() - 1);
    }
    const int32_t layers = r.Count(kLayerBytes);
    for (int32_t i = 0; r.ok && i < layers; ++i)
        if (!ReadRoomLayers(room, b)) r.ok = false;
    // Active instances by depth, then the deactivated ones in their saved order. The list moves still
    // due when the game was saved are made here, as the activation list that would have made them is
    // not saved: one woken since the last move, saved in the sleeping list, goes to the active list
    // (left there, it would run its events from its object's lists unmoved and, destroyed, never
    // reach the purge); one put to sleep, saved in the active list, goes after the ones saved asleep,
    // in its saved order (left there, a wake would never bring it back into its object's lists).
    std::vector<CInstance*> fellAsleep;
    for (InstanceList* list : {&room->activeInstances, &room->deactivatedInstances}) {
        const int32_t count = r.Count(kInstanceBytes);
        for (int32_t i = 0; r.ok && i < count; ++i) {
            auto* p = new CInstance(0, 0, 0, -1, false);
            if (!p->ReadState(b, false)) {
                delete p;
                r.ok = false;
                break;
            }
            if (!p->deactivated)
                InstanceList_InsertByDepth(&room->activeInstances, p);
            else if (list == &room->activeInstances)
                fellAsleep.push_back(p);
            else
                Room_AppendInstance(list, p);
        }
    }
    for (CInstance* p : fellAsleep) Room_AppendInstance(&room->deactivatedInstances, p);
    if (isCurrentRoom) Room_JoinInstances(room);
    return r.ok;
}

void Room_JoinInstances(CRoom* room) {
    for (InstanceList* list : {&room->activeInstances, &room->deactivatedInstances}) {
        for (CInstance* p = list->first; p; p = p->next) {
            if (!p->deactivated) Object_AddInstance(p->objectDef, p);
            if (g_InstanceIdTable) g_InstanceIdTable->Insert(p->id, p);
            Layer_AddInstance(room, p);
        }
    }
}
