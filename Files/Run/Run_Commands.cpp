#include "Run/Run_Commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "IO/IO_LoadSave.h"
#include "IO/IO_Zip.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_Event.h"
#include "Run/Run_Main.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_StartUp.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Image.h"
#include "Support/Support_Stream.h"

namespace {

char g_numbered[160];

bool Live(const CInstance* p) { return p != nullptr && !p->marked && !p->deactivated; }

CInstance* Created(CInstance* p) {
    if (p == nullptr) return nullptr;
    Instance_PerformEvent(p, p, EVENT_PRECREATE, 0);
    Instance_PerformEvent(p, p, EVENT_CREATE, 0);
    p->created = true;
    return p;
}

bool ObjectForCreate(int object) {
    if (Object_Exists(object)) return true;
    Error_Report(Run_NumberedMessage("Creating instance for non-existing object: ", object), false);
    return false;
}

void DestroyEvents(CInstance* p) {
    p->destroyEventsDone = true;
    Instance_PerformEvent(p, p, EVENT_DESTROY, 0);
    Instance_PerformEvent(p, p, EVENT_CLEANUP, 0);
    p->marked = true;
    ++g_RoomPendingRemovals;
}

// Walks the live instances of the target (-3 the room's active list, else the object's
// descendants-inclusive list) and keeps the one whose squared distance `better` prefers; the first
// found wins a tie. The best distance is held in double so that large coordinates still compare.
template <typename Better>
CInstance* Search(float x, float y, int target, double start, Better better) {
    if (target >= 100000 || g_RunRoom == nullptr) return nullptr;
    CInstance* best = nullptr;
    double bestDistance = start;
    auto consider = [&](CInstance* p) {
        if (!Live(p)) return;
        const double dx = static_cast<double>(x) - p->x, dy = static_cast<double>(y) - p->y;
        const double d = dx * dx + dy * dy;
        if (better(d, bestDistance)) {
            best = p;
            bestDistance = d;
        }
    };
    if (target == -3) {
        for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next) consider(p);
    } else {
        CObject* o = Object_Lookup(target);
        if (o == nullptr) return nullptr;
        for (auto* n = o->instancesAll.first; n; n = n->next) consider(n->item);
    }
    return best;
}

}  // namespace

const char* Run_NumberedMessage(const char* text, int number) {
    std::snprintf(g_numbered, sizeof g_numbered, "%s%d", text, number);
    return g_numbered;
}

CInstance* Instance_Create(int object, float x, float y) {
    if (!ObjectForCreate(object) || g_RunRoom == nullptr) return nullptr;
    return Created(Room_CreateInstance(g_RunRoom, x, y, object));
}

CInstance* Instance_CreateMoving(int object, float x, float y, float speed, float direction) {
    if (!ObjectForCreate(object) || g_RunRoom == nullptr) return nullptr;
    CInstance* p = Room_CreateInstance(g_RunRoom, x, y, object);
    if (p != nullptr) {
        p->SetSpeed(speed);
        p->SetDirection(direction);
    }
    return Created(p);
}

CInstance* Instance_CreateDepth(int object, float x, float y, float depth) {
    if (!ObjectForCreate(object) || g_RunRoom == nullptr) return nullptr;
    return Created(Room_CreateInstanceAtDepth(g_RunRoom, x, y, depth, object));
}

CInstance* Instance_CreateLayer(int object, float x, float y, int layerId) {
    if (!ObjectForCreate(object) || g_RunRoom == nullptr) return nullptr;
    CLayer* layer = Layer_Find(g_RunRoom, layerId);
    if (layer == nullptr) {
        dbg_output_csol->Output("Specified layer does not exist");
        return nullptr;
    }
    return Created(Room_CreateInstanceOnLayer(g_RunRoom, x, y, layer, object));
}

CInstance* Instance_CreateLayerByName(int object, float x, float y, const char* name) {
    if (!ObjectForCreate(object) || g_RunRoom == nullptr) return nullptr;
    CLayer* layer = Layer_FindByName(g_RunRoom, name);
    if (layer == nullptr) {
        ZKError("instance_create_layer :: specified layer \"%s\" does not exist", name ? name : "");
        return nullptr;
    }
    return Created(Room_CreateInstanceOnLayer(g_RunRoom, x, y, layer, object));
}

void Instance_Destroy(CInstance* p) {
    if (p == nullptr || p->destroyEventsDone) return;
    DestroyEvents(p);
}

void Instance_Change(CInstance* p, int object, bool performEvents) {
    if (!Object_Exists(object)) {
        Error_Report(Run_NumberedMessage("Asking to change into non-existing object: ", object), false);
        return;
    }
    if (p == nullptr || p->object_index == object) return;
    if (performEvents && !p->destroyEventsDone) {
        Instance_PerformEvent(p, p, EVENT_DESTROY, 0);
        Instance_PerformEvent(p, p, EVENT_CLEANUP, 0);
    }
    p->ChangeObject(object);
    if (performEvents) {
        Instance_PerformEvent(p, p, EVENT_PRECREATE, 0);
        Instance_PerformEvent(p, p, EVENT_CREATE, 0);
    }
}

void Instance_SetSprite(CInstance* p, int sprite) {
    if (!Sprite_Exists(sprite)) {
        Error_Report(Run_NumberedMessage("Setting instance to non-existing sprite: ", sprite), false);
        return;
    }
    if (p) p->SetSpriteIndex(sprite);
}

void Instance_DestroyAtPosition(float x, float y) {
    if (g_RunRoom == nullptr) return;
    CInstance* next;
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = next) {
        next = p->next;
        if (!p->destroyEventsDone && p->CollisionPoint(x, y, true)) DestroyEvents(p);
    }
}

void Instance_ChangeAtPosition(float x, float y, int object, bool performEvents) {
    if (!Object_Exists(object)) {
        Error_Report(Run_NumberedMessage("Asking to change into non-existing object: ", object), false);
        return;
    }
    if (g_RunRoom == nullptr) return;
    CInstance* next;
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = next) {
        next = p->next;
        if (p->CollisionPoint(x, y, true)) Instance_Change(p, object, performEvents);
    }
}

int Instance_Count(int target) {
    int count = 0;
    if (target == -3) {
        if (g_RunRoom)
            for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next) count += Live(p);
        return count;
    }
    if (target > 99999) return Live(Instance_FindById(target)) ? 1 : 0;
    CObject* o = Object_Lookup(target);
    if (o == nullptr) return 0;
    for (auto* n = o->instancesAll.first; n; n = n->next) count += Live(n->item);
    if (ObjectChangeList)
        for (int32_t i = 0; i < ObjectChangeList->count; ++i) {
            CInstance* p = ObjectChangeList->items[i];
            if (p->object_index == target && Live(p)) ++count;
        }
    return count;
}

int Instance_IdAt(int n) {
    if (g_RunRoom == nullptr || n < 0 || n >= g_RunRoom->activeInstances.count) return -4;
    CInstance* p = g_RunRoom->activeInstances.first;
    for (int k = 0; p && k < n; ++k) p = p->next;
    return p ? p->id : -4;
}

CInstance* Instance_Nearest(float x, float y, int target) {
    return Search(x, y, target, 3.4028234663852886e38, [](double d, double best) { return d < best; });
}

CInstance* Instance_Furthest(float x, float y, int target) {
    return Search(x, y, target, -1.0, [](double d, double best) { return d > best; });
}

bool Room_Goto(int room) {
    Run_SetPendingRoom(room);
    g_RunValues.transitionKind = 0;
    if (Room_Exists(room)) return true;
    Error_Report(Run_NumberedMessage("Unexisting room number: ", room), true);
    Run_SetPendingRoom(ROOM_PENDING_ABORT);
    return false;
}

void Room_GotoPrevious() {
    const int current = g_RunLoop.currentRoom;
    if (current == Room_GetFirst()) {
        Error_Report("Moving to previous room before the first room.", true);
        Run_SetPendingRoom(ROOM_PENDING_ABORT);
        return;
    }
    Room_Goto(Room_GetPrevious(current));
}

void Room_GotoNext() {
    const int current = g_RunLoop.currentRoom;
    if (current == Room_GetLast()) {
        Error_Report("Moving to next room after the last room.", true);
        Run_SetPendingRoom(ROOM_PENDING_ABORT);
        return;
    }
    Room_Goto(Room_GetNext(current));
}

void Room_Restart() { Room_Goto(g_RunLoop.currentRoom); }

void Run_EndGame() { Run_SetPendingRoom(ROOM_PENDING_END_GAME); }

void Run_RestartGame() { Run_SetPendingRoom(ROOM_PENDING_RESTART); }

// --- screen and archive --------------------------------------------------------------------------------

void Run_SaveScreen(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        Error_Report("Trying to save screen to empty image file name.", false);
        return;
    }
    char resolved[1024];
    if (!LoadSave_ResolveSavePath(resolved, sizeof resolved, name)) return;
    int width = 0, height = 0;
    uint32_t* pixels = GR_Screen_ReadPixels(INT_MAX, INT_MAX, 0, 0, &width, &height);
    if (pixels == nullptr) return;
    Image_SwapRedBlue(pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
    write_png_file(name, reinterpret_cast<const uint8_t*>(pixels), width, height);
    MM_Free(pixels);
}

namespace {

constexpr size_t kUnzipPathSize = 1024;

// An entry name that stays inside the destination: relative, no ".." component, no backslash and
// no drive part.
bool SafeEntryName(const char* name) {
    if (name[0] == '\0' || name[0] == '/' || std::strchr(name, '\\') || std::strchr(name, ':')) return false;
    for (const char* p = name; *p;) {
        const char* end = std::strchr(p, '/');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') return false;
        if (end == nullptr) break;
        p = end + 1;
    }
    return true;
}

// An entry read as it comes onto the disk, never trusting its declared size: more bytes than it
// declares, a read error, or fewer bytes than it declares fail it.
struct EntrySource {
    ZipEntry* entry;
    uint64_t declared;
    uint64_t got;
    bool failed;
};

int64_t ReadEntryChunk(void* context, void* buffer, uint64_t size) {
    auto* s = static_cast<EntrySource*>(context);
    const int64_t n = Zip_Read(s->entry, buffer, size);
    if (n == 0 && s->got < s->declared) dbg_output_csol->Output("read underflow detected\n");
    if (n < 0 || (n == 0 && s->got < s->declared) || static_cast<uint64_t>(n) > s->declared - s->got) {
        s->failed = true;
        return -1;
    }
    s->got += static_cast<uint64_t>(n);
    return n;
}

// The sum of the sizes the entries declare, held at limit + 1 once it passes the limit.
uint64_t DeclaredTotal(ZipArchive* zip, int64_t count, uint64_t limit) {
    uint64_t total = 0;
    for (int64_t i = 0; i < count && total <= limit; ++i) {
        const char* name = nullptr;
        uint64_t size = 0;
        if (Zip_EntryInfo(zip, i, &name, &size)) total = size > limit - total ? limit + 1 : total + size;
    }
    return total;
}

}  // namespace

int Run_Unzip(const char* archive, const char* destination) {
    char path[kUnzipPathSize];
    if (archive == nullptr || destination == nullptr || !LoadSave_ResolveSavePath(path, sizeof path, archive) ||
        !LoadSave_SaveFileExists(archive)) {
        if (archive == nullptr || !LoadSave_ResolveBundlePath(path, sizeof path, archive)) path[0] = '\0';
    }
    // The archive is opened beneath its folder, so a link cannot lead the read out of it.
    const int fd = path[0] ? LoadSave_OpenResolved(path, O_RDONLY | O_NONBLOCK) : -1;
    ZipArchive* zip = Zip_OpenDescriptor(fd);
    if (zip == nullptr) {
        if (fd >= 0) close(fd);
        dbg_output_csol->Output("Unable to open %s for decompression\n", archive ? archive : "");
        return 0;
    }
    const int64_t count = Zip_EntryCount(zip);
    // An entry never inflates past the size it declares, so the declared sizes bound the whole: an
    // archive that would pass the engine's inflation limit is refused before anything is written.
    const uint64_t limit = CStream_GetInflateLimit();
    if (DeclaredTotal(zip, count, limit) > limit) {
        dbg_output_csol->Output("UNZIP: %s inflates past %llu bytes; nothing unpacked\n", archive,
                                static_cast<unsigned long long>(limit));
        Zip_Close(zip);
        return 0;
    }
    for (int64_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        uint64_t size = 0;
        if (!Zip_EntryInfo(zip, i, &name, &size) || size == 0) continue;  // folders write nothing
        char target[kUnzipPathSize];
        const int n = std::snprintf(target, sizeof target, "%s/%s", destination, name);
        if (!SafeEntryName(name) || n < 0 || static_cast<size_t>(n) >= sizeof target) {
            dbg_output_csol->Output("UNZIP: refused entry %s\n", name);
            continue;
        }
        // Written as it inflates; a failure leaves no part of the entry behind.
        EntrySource source{Zip_OpenEntry(zip, i), size, 0, false};
        const bool written = source.entry && LoadSave_WriteSaveFileFrom(target, ReadEntryChunk, &source);
        Zip_CloseEntry(source.entry);
        if (!source.entry || source.failed)
            dbg_output_csol->Output("UNZIP: skipped entry %s that could not be read whole\n", name);
        else if (!written)
            dbg_output_csol->Output("UNZIP: Failed to write compressed file entry :o\n");
    }
    Zip_Close(zip);
    return static_cast<int>(count > INT_MAX ? INT_MAX : count);
}
