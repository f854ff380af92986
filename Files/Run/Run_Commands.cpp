/*
 * Carries out the instance and room commands against the current room g_RunRoom. Creation first
 * checks the object, then has the room make the instance and runs its pre-create and create events
 * through Created. Destroy and change by position walk the room's active list. Counts and
 * nearest/furthest searches take the same target codes: -3 for all instances, ids from 100000, and
 * any other value as an object index. Room moves only store a pending room code. Messages with a
 * number share one buffer, so each must be used before the next is built.
 */
#include "Run/Run_Commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Services/LoadSave.h"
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
#include "Run/Run_Values.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Image.h"
#include "Support/Support_Stream.h"

namespace {

// Shared by every Run_NumberedMessage call. snprintf cuts a longer message to 159 characters plus
// the terminator, and the next call overwrites it.
char g_numbered[160];

// Null, marked and deactivated instances all count as gone for the counts and the distance
// searches.
bool Live(const CInstance* p) { return p != nullptr && !p->marked && !p->deactivated; }

// Runs pre-create before create, with the new instance as both self and other, then flags it
// created. A null from the room passes straight through and no events run.
CInstance* Created(CInstance* p) {
    if (p == nullptr) return nullptr;
    Instance_PerformEvent(p, p, EVENT_PRECREATE, 0);
    Instance_PerformEvent(p, p, EVENT_CREATE, 0);
    p->created = true;
    return p;
}

// A missing object is reported as a non-fatal error and stops the creation before the room is
// consulted.
bool ObjectForCreate(int object) {
    if (Object_Exists(object)) return true;
    Error_Report(Run_NumberedMessage("Creating instance for non-existing object: ", object), false);
    return false;
}

// Walks the live instances of the target (-3 the room's active list, else the object's
// descendants-inclusive list) and keeps the one whose squared distance `better` prefers; the first
// found wins a tie. The best distance is held in double so that large coordinates still compare.
template <typename Better>
CInstance* Search(float x, float y, int target, double start, Better better) {
    // An instance id (100000 and above) is never searched and yields null, as does a run with no
    // room.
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
        // An index with no object behind it gives null.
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
    // The object is checked first, so a missing object is reported even when there is no room.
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
        // Only a debug-console line, not an error report, unlike the by-name form below.
        dbg_output_csol->Output("Specified layer does not exist");
        return nullptr;
    }
    return Created(Room_CreateInstanceOnLayer(g_RunRoom, x, y, layer, object));
}

CInstance* Instance_CreateLayerByName(int object, float x, float y, const char* name) {
    if (!ObjectForCreate(object) || g_RunRoom == nullptr) return nullptr;
    CLayer* layer = Layer_FindByName(g_RunRoom, name);
    if (layer == nullptr) {
        // A null name is printed as an empty string in the fatal message.
        ZKError("instance_create_layer :: specified layer \"%s\" does not exist", name ? name : "");
        return nullptr;
    }
    return Created(Room_CreateInstanceOnLayer(g_RunRoom, x, y, layer, object));
}

void Instance_Change(CInstance* p, int object, bool performEvents) {
    // The object is checked before the instance, so a bad object is reported even with a null
    // instance.
    if (!Object_Exists(object)) {
        Error_Report(Run_NumberedMessage("Asking to change into non-existing object: ", object), false);
        return;
    }
    // Changing into the current object does nothing at all, not even events.
    if (p == nullptr || p->object_index == object) return;
    // Destroy and clean-up are skipped when the destroy events already ran, but the create events
    // after the change still run.
    if (performEvents && !p->destroyEventsDone) {
        Instance_PerformEvent(p, p, EVENT_DESTROY, 0);
        Instance_PerformEvent(p, p, EVENT_CLEANUP, 0);
    }
    // Destroy and clean-up run before ChangeObject and pre-create and create after it, so each
    // pair runs under its own object.
    p->ChangeObject(object);
    if (performEvents) {
        Instance_PerformEvent(p, p, EVENT_PRECREATE, 0);
        Instance_PerformEvent(p, p, EVENT_CREATE, 0);
    }
}

void Instance_SetSprite(CInstance* p, int sprite) {
    // The sprite is checked before the instance, so a valid sprite with a null instance does
    // nothing.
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
        // The successor is read before Instance_Destroy, so unlinking the current instance does
        // not cut the walk short.
        next = p->next;
        // Uses the precise point test. Instances whose destroy events already ran are left alone;
        // marked or deactivated ones are not filtered here.
        if (!p->destroyEventsDone && p->CollisionPoint(x, y, true)) Instance_Destroy(p);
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
        // Unlike the destroy walk there is no destroyEventsDone check, so every instance whose
        // precise shape holds the point is changed.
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
    // Any value above 99999 is looked up as an id and counts 1 only when that instance exists and
    // is live.
    if (target > 99999) return Live(Instance_FindById(target)) ? 1 : 0;
    CObject* o = Object_Lookup(target);
    if (o == nullptr) return 0;
    for (auto* n = o->instancesAll.first; n; n = n->next) count += Live(n->item);
    // Entries of this step's object-change list are added when their object_index equals the
    // target exactly; descendants are not matched here.
    if (ObjectChangeList)
        for (int32_t i = 0; i < ObjectChangeList->count; ++i) {
            CInstance* p = ObjectChangeList->items[i];
            if (p->object_index == target && Live(p)) ++count;
        }
    return count;
}

int Instance_IdAt(int n) {
    // Returns -4 with no room or with n outside 0 to count-1; for example, with 3 instances, n = 3
    // gives -4.
    if (g_RunRoom == nullptr || n < 0 || n >= g_RunRoom->activeInstances.count) return -4;
    CInstance* p = g_RunRoom->activeInstances.first;
    // A linear walk of n links; the p check stops early if the list is shorter than its count.
    for (int k = 0; p && k < n; ++k) p = p->next;
    return p ? p->id : -4;
}

CInstance* Instance_Nearest(float x, float y, int target) {
    // Starts at the largest float value, so the first live instance with a smaller squared
    // distance becomes the candidate. Strict less-than keeps the earliest of equal distances.
    return Search(x, y, target, 3.4028234663852886e38, [](double d, double best) { return d < best; });
}

CInstance* Instance_Furthest(float x, float y, int target) {
    // Starts at -1 so any live instance, even one at distance 0, beats it; the largest squared
    // distance wins.
    return Search(x, y, target, -1.0, [](double d, double best) { return d > best; });
}

bool Room_Goto(int room) {
    // The pending room and the transition kind are set before the existence check, so a missing
    // room first stores its number and then has it replaced by the abort code.
    Run_SetPendingRoom(room);
    g_RunValues.transitionKind = 0;
    if (Room_Exists(room)) return true;
    // The true argument makes this a fatal report, unlike the creation errors.
    Error_Report(Run_NumberedMessage("Unexisting room number: ", room), true);
    Run_SetPendingRoom(ROOM_PENDING_ABORT);
    return false;
}

void Room_GotoPrevious() {
    const int current = g_RunLoop.currentRoom;
    // Moving back from the first room is a fatal report plus the abort code; there is no
    // wraparound to the last room.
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

// Restart re-queues the current room through Room_Goto, with the same existence check.
void Room_Restart() { Room_Goto(g_RunLoop.currentRoom); }

// --- screen and archive --------------------------------------------------------------------------------

void Run_SaveScreen(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        Error_Report("Trying to save screen to empty image file name.", false);
        return;
    }
    char resolved[1024];
    // Nothing is written, and nothing is reported here, when the name cannot be resolved into the
    // save area.
    if (!LoadSave_ResolveSavePath(resolved, sizeof resolved, name)) return;
    int width = 0, height = 0;
    uint32_t* pixels = GR_Screen_ReadPixels(INT_MAX, INT_MAX, 0, 0, &width, &height);
    if (pixels == nullptr) return;
    // The pixel count is formed in size_t so width times height cannot overflow int. Red and blue
    // are swapped in place before the PNG is written.
    Image_SwapRedBlue(pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
    write_png_file(name, reinterpret_cast<const uint8_t*>(pixels), width, height);
    // The pixel buffer from the screen read is released here once the file is written.
    MM_Free(pixels);
}
