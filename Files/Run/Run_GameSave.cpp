#include "Run/Run_GameSave.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Buffer/Buffer_Items.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/Code_Number.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Variable.h"
#include "Debug/Debug_Tags.h"
#include "Graphics_API/GR_Frame.h"
#include "Services/LoadSave.h"
#include "IO/IO_VirtualButtons.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Class.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_Main.h"
#include "Services/Console.h"
#include "Services/RunSettings.h"
#include "Run/Run_Values.h"

namespace {

constexpr int kSaveBufferBytes = 131072;

int g_queued = -1;      // the buffer waiting to be loaded
int g_temporary = -1;   // a file load's buffer, freed after the load

void Warn(const char* fmt, const char* text = "") {
    if (dbg_output_csol) dbg_output_csol->Output(fmt, text);
}

void Tag(const char* text) {
    if (Debug_TagsWanted()) Debug_AddTag(DEBUG_TAG_GAME, "%s", text);
}

const char* CaptionText(const RValue& caption) { return RValue_GetCString(&caption); }

// --- the staging of a load ---------------------------------------------------------------------------

struct RunStateStage {
    int32_t gameId = 0, room = -1, pending = -1, transitionKind = 0, score = 0, lives = 0, cursorSprite = -1,
            stepCount = 0;
    bool showScore = false, captionsSet = false, showLives = false, showHealth = false, drawEvents = true;
    double health = 0;
    char* captions[3] = {};   // score, lives, health; null for no text
};

struct LoadStage {
    RunStateStage run;
    GlobalsStage globals;
    CameraStage cameras;
    CRoom** rooms = nullptr;   // a memory-manager block of roomCount slots
    int32_t roomCount = 0;
    int32_t lastInstanceId = 0, lastTileId = 0;
};

void FreeStage(LoadStage* s) {
    for (char*& c : s->run.captions) {
        MM_Free(c);
        c = nullptr;
    }
    Variable_FreeGlobalsStage(&s->globals);
    CameraStage_Free(&s->cameras);
    for (int32_t i = 0; i < s->roomCount; ++i) {
        CRoom* room = s->rooms[i];
        if (room == nullptr) continue;
        // The read rooms' cameras are the staged ones (freed above), never live ones.
        for (RoomView& v : room->views) v.camera = -1;
        // Nothing of these rooms entered the run: no clean-up events, just the records.
        Room_DeleteAllActive(room);
        Room_DeleteAllDeactivated(room);
        Room_Destroy(room);
    }
    MM_Free(s->rooms);
    s->rooms = nullptr;
    s->roomCount = 0;
}

// A text item into *out (a new memory-manager copy, null for the one-byte text a null was written as).
bool ReadCaption(IBuffer* b, char** out) {
    RValue v = RValue_MakeUndefined();
    const bool ok = b->Read(BUFFER_STRING, &v) == 0 && RValue_Kind(&v) == VALUE_STRING;
    const char* text = ok ? RValue_GetCString(&v) : nullptr;
    *out = text && std::strcmp(text, "\x04") != 0 ? ZKStrDup(text) : nullptr;
    RValue_Free(&v);
    return ok;
}

// Rows 1 to 18. A version other than ours stops at once.
bool ReadRunState(IBuffer* b, RunStateStage* s, int32_t* version) {
    BufferItemReader r(b);
    const int32_t read = r.Int();
    if (!r.ok) return false;
    *version = read;
    if (read != kGameSaveVersion) return false;
    s->gameId = r.Int();
    s->room = r.Int();
    s->pending = r.Int();
    s->transitionKind = r.Int();
    s->score = r.Int();
    s->showScore = r.Bool();
    s->captionsSet = r.Bool();
    if (!r.ok || !ReadCaption(b, &s->captions[0])) return false;
    s->lives = r.Int();
    s->showLives = r.Bool();
    if (!r.ok || !ReadCaption(b, &s->captions[1])) return false;
    RValue health = RValue_MakeUndefined();
    if (b->Read(BUFFER_F64, &health) != 0) return false;
    s->health = health.val;
    s->showHealth = r.Bool();
    if (!r.ok || !ReadCaption(b, &s->captions[2])) return false;
    s->cursorSprite = r.Int();
    s->stepCount = r.Int();
    s->drawEvents = r.Bool();
    return r.ok;
}

// Rows 21 to 24 into fresh rooms that enter nothing of the run (no id table, object list or tree).
bool ReadRooms(IBuffer* b, LoadStage* s) {
    BufferItemReader r(b);
    const int32_t count = r.Count(4);
    s->lastInstanceId = r.Int();
    s->lastTileId = r.Int();
    if (!r.ok) return false;
    s->rooms = static_cast<CRoom**>(MM_Alloc(sizeof(CRoom*) * static_cast<size_t>(count > 0 ? count : 1)));
    s->roomCount = count;
    for (int32_t i = 0; i < count; ++i) s->rooms[i] = nullptr;
    // Reading tiles moves the tile counter and puts it back; it is kept as it was either way.
    const uint32_t tileCounter = Room_GetLastTileId();
    bool ok = true;
    for (int32_t i = 0; ok && i < count; ++i) {
        const bool present = r.Bool();
        if (!r.ok) {
            ok = false;
            break;
        }
        if (!present) continue;
        s->rooms[i] = new CRoom();
        ok = Room_ReadState(s->rooms[i], b, false);
    }
    Room_SetLastTileId(tileCounter);
    return ok;
}

// Every instance of the room has an id of its own: the id table keeps one entry per id, and a
// second instance of one id would outlive its entry.
bool DistinctIds(const CRoom* room) {
    std::vector<int32_t> ids;
    for (const InstanceList* list : {&room->activeInstances, &room->deactivatedInstances})
        for (const CInstance* p = list->first; p; p = p->next) ids.push_back(p->id);
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// What the header asks of the rooms: its current room is one that was read, and its pending code is
// nothing, a game code or a room that exists. No room holds two instances of one id.
bool Consistent(const LoadStage& s) {
    for (int32_t i = 0; i < s.roomCount; ++i)
        if (s.rooms[i] && !DistinctIds(s.rooms[i])) return false;
    const int32_t room = s.run.room;
    if (room < 0 || room >= s.roomCount || s.rooms[room] == nullptr) return false;
    const int32_t p = s.run.pending;
    return p == ROOM_PENDING_NONE || p == ROOM_PENDING_END_GAME || p == ROOM_PENDING_RESTART ||
           p == ROOM_PENDING_ABORT || Room_Exists(p);
}

void SetCaption(RValue* caption, const char* text) {
    RValue_Clear(caption);
    if (text) RValue_SetString(caption, text);
}

// Swaps everything in; nothing here can fail.
void Commit(LoadStage* s) {
    // The running room's instances and every trace of them go first.
    if (CRoom* old = g_RunRoom) {
        Room_DeleteAllActive(old);
        Room_DeleteAllDeactivated(old);
    }
    Object_ClearAllInstanceLists();
    if (g_InstanceIdTable) g_InstanceIdTable->Clear(kDisposeLeave);
    Collision_ResetTree();
    Run_ClearChangeLists();
    // The stored rooms are replaced; their views forget their cameras, which the load replaces too.
    for (int i = 0; i < Run_StoreCount(); ++i) {
        CRoom* old = Run_StoredRoom(i);
        if (old == nullptr) continue;
        for (RoomView& v : old->views) v.camera = -1;
        Room_Destroy(old);
    }
    g_RunRoom = nullptr;
    Run_AdoptRoomStore(s->rooms, s->roomCount);
    s->rooms = nullptr;
    s->roomCount = 0;
    Room_SetLastInstanceId(static_cast<uint32_t>(s->lastInstanceId));
    Room_SetLastTileId(static_cast<uint32_t>(s->lastTileId));

    RunValues& v = g_RunValues;
    const RunStateStage& r = s->run;
    v.gameId = r.gameId;
    Run_SetPendingRoom(r.pending);
    v.transitionKind = r.transitionKind;
    v.score = r.score;
    v.showScore = r.showScore;
    v.captionsSet = r.captionsSet;
    SetCaption(&v.captionScore, r.captions[0]);
    v.lives = r.lives;
    v.showLives = r.showLives;
    SetCaption(&v.captionLives, r.captions[1]);
    v.health = r.health;
    v.showHealth = r.showHealth;
    SetCaption(&v.captionHealth, r.captions[2]);
    v.cursorSprite = r.cursorSprite;
    g_RunLoop.roomStepCount = r.stepCount;
    v.drawEvents = r.drawEvents;
    Variable_CommitGlobals(&s->globals);
    CameraStage_Commit(&s->cameras);

    // The current room's instances join the run: object lists, the id table, layers and the tree.
    CRoom* room = Run_StoredRoom(r.room);
    g_RunRoom = room;
    g_RunLoop.currentRoom = r.room;
    if (g_General.layerMode) Camera_RefreshSlots();
    Room_JoinInstances(room);
    RoomLayers_Activate(room);
    Collision_RebuildTree();
    GR_Window_SizeForRoom();
}

}  // namespace

// --- saving ------------------------------------------------------------------------------------------

void Game_WriteRunState(IBuffer* b) {
    const RunValues& v = g_RunValues;
    Buffer_PutInt(b, kGameSaveVersion);
    Buffer_PutInt(b, v.gameId);
    Buffer_PutInt(b, g_RunLoop.currentRoom);
    Buffer_PutInt(b, Run_GetPendingRoom());
    Buffer_PutInt(b, v.transitionKind);
    Buffer_PutInt(b, Number_TruncInt32(v.score));
    Buffer_PutBool(b, v.showScore);
    Buffer_PutBool(b, v.captionsSet);
    b->WriteString(CaptionText(v.captionScore));
    Buffer_PutInt(b, Number_TruncInt32(v.lives));
    Buffer_PutBool(b, v.showLives);
    b->WriteString(CaptionText(v.captionLives));
    Buffer_PutItem(b, BUFFER_F64, v.health);
    Buffer_PutBool(b, v.showHealth);
    b->WriteString(CaptionText(v.captionHealth));
    Buffer_PutInt(b, v.cursorSprite);
    Buffer_PutInt(b, g_RunLoop.roomStepCount);
    Buffer_PutBool(b, v.drawEvents);
}

void Game_WriteRooms(IBuffer* b) {
    const int count = Run_StoreCount();
    Buffer_PutInt(b, count);
    Buffer_PutInt(b, static_cast<int32_t>(Room_GetLastInstanceId()));
    Buffer_PutInt(b, static_cast<int32_t>(Room_GetLastTileId()));
    for (int i = 0; i < count; ++i) {
        CRoom* room = Run_StoredRoom(i);
        Buffer_PutBool(b, room != nullptr);
        if (room) Room_WriteState(room, b);
    }
}

bool Game_SaveBuffer(int bufferIndex) {
    IBuffer* b = Buffer_Find(bufferIndex);
    if (b == nullptr) return false;
    Game_WriteRunState(b);
    Variable_SaveGlobals(b);
    Camera_WriteAll(b);
    Game_WriteRooms(b);
    IO_WriteStateToBuffer(b);
    Tag("Save game");
    return true;
}

bool Game_Save(const char* name) {
    if (name == nullptr) return false;
    const int index = Buffer_Create(kSaveBufferBytes, BUFFER_GROW, 1);
    bool ok = Game_SaveBuffer(index);
    IBuffer* b = Buffer_Find(index);
    if (ok) ok = LoadSave_WriteSaveFile(name, b->data, static_cast<size_t>(b->position));
    Buffer_Free(index);
    if (!ok) Warn("WARNING: Game save failed, could not write %s\n", name);
    return ok;
}

// --- loading -----------------------------------------------------------------------------------------

bool Game_LoadBuffer(int bufferIndex) {
    if (g_temporary >= 0) {
        Warn("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (Buffer_Find(bufferIndex) == nullptr) {
        if (dbg_output_csol) dbg_output_csol->Output("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    g_queued = bufferIndex;
    Tag("Load game");
    return true;
}

bool Game_Load(const char* name) {
    if (name == nullptr) {
        Warn("WARNING: Game load failed, null filename passed\n");
        return false;
    }
    size_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(name, &size);
    if (bytes == nullptr) bytes = LoadSave_ReadBundleFile(name, &size);
    if (bytes == nullptr || size > static_cast<size_t>(Buffer_MaxSize(1))) {
        MM_Free(bytes);
        Warn("WARNING: Game load failed, %s not found\n", name);
        return false;
    }
    const int index = Buffer_CreateOverData(bytes, static_cast<int>(size), true);
    // A refused queue frees the file's buffer instead of leaving it behind.
    if (!Game_LoadBuffer(index)) {
        Buffer_Free(index);
        return false;
    }
    g_temporary = index;
    return true;
}

void Game_ClearPending() {
    if (g_temporary >= 0) Buffer_Free(g_temporary);
    g_temporary = g_queued = -1;
}

bool Game_ProcessPending() {
    if (g_queued < 0) return false;
    IBuffer* b = Buffer_Find(g_queued);
    const int temporary = g_temporary;
    g_queued = g_temporary = -1;
    if (b == nullptr) {
        Warn("WARNING: Game load failed, its buffer was freed before the load\n");
        return false;
    }
    const int start = b->position;
    LoadStage stage;
    int32_t version = kGameSaveVersion;
    bool ok = ReadRunState(b, &stage.run, &version);
    if (version != kGameSaveVersion) {
        if (dbg_output_csol)
            dbg_output_csol->Output("WARNING: Game load failed, saved game version %d is not %d\n", version,
                                    kGameSaveVersion);
    } else {
        ok = ok && Variable_ReadGlobalsAside(b, &stage.globals) && CameraStage_Read(&stage.cameras, b) &&
             ReadRooms(b, &stage) && Consistent(stage);
        // The input state is the last piece and changes only when all of it was read.
        ok = ok && IO_ReadStateFromBuffer(b);
        if (!ok) Warn("WARNING: Game load failed, the saved game is damaged\n");
    }
    if (ok) {
        Commit(&stage);
    } else {
        b->position = start;
    }
    FreeStage(&stage);
    if (temporary >= 0) Buffer_Free(temporary);
    return ok;
}
