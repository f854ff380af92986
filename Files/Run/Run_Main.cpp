#include "Run/Run_Main.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <ctime>

#include "Code/Code_GC.h"
#include "Graphics_API/GR_Text.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "IO/IO_Events.h"
#include "IO/IO_Http.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_Main.h"
#include "Platform/MemoryManager.h"
#include "Code/Code_Main.h"
#include "Extension/Extension_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_Event.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_FrameTimer.h"
#include "Runner/Runner_General.h"
#include "Runner/Runner_Main.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_StartUp.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Support/Support_Timer.h"

RunLoopState g_RunLoop;

namespace {
int g_pendingRoom = ROOM_PENDING_NONE;
StepHandler g_stepHandler = nullptr;
}

void Run_SetStepHandler(StepHandler handler) { g_stepHandler = handler; }

int Run_GetPendingRoom() { return g_pendingRoom; }

void Run_SetPendingRoom(int code) { g_pendingRoom = code; }

uint64_t Run_FrameWait(double rate, uint64_t elapsed) {
    if (!(rate > 0.0)) return 0;
    double w = 1000000.0 / rate - static_cast<double>(elapsed);
    if (!(w > 0.0)) return 0;
    // Truncated to whole microseconds, then held as a float as the pacing code does; the cap keeps
    // the conversion defined for any rate.
    if (w >= 1000000.0) return 1000000;
    float f = static_cast<float>(static_cast<int64_t>(w));
    return f > 1000000.0f ? 1000000 : static_cast<uint64_t>(f);
}

int Run_RoomSpeed() {
    if (g_RunRoom == nullptr) return 60;
    return g_RunRoom->speed > 0 ? g_RunRoom->speed : 1;
}

int RunFrame() {
    RunLoopState& s = g_RunLoop;
    uint64_t now = Timer_GetMicros();
    if (now < s.frameStart) s.frameStart = s.secondStart = now;  // the clock went back

    int rate;
    bool paced = true;
    if (g_General.layerMode) {
        g_FrameTimer.Tick();
        rate = 60;
        if (g_FrameTimer.rate > 0.0) {
            double fps = g_FrameTimer.GetFPS();
            rate = fps < 2147483647.0 ? static_cast<int>(fps) : 2147483647;
        } else {
            paced = false;
        }
    } else {
        rate = Run_RoomSpeed();
    }
    s.targetFps = rate;
    s.wallClock = static_cast<int64_t>(std::time(nullptr));

    uint64_t wait = paced ? Run_FrameWait(rate, now - s.frameStart) : 0;
    s.lastWait = wait;
    if (s.pacing) Timer_FrameSleep(g_OptManualVSync ? 0 : wait);
    if (g_RunState == 0) return rate;

    s.frameStart = Timer_GetMicros();
    if (s.secondStart > s.frameStart) s.secondStart = s.frameStart;
    if (s.frameStart / 1000000 > s.secondStart / 1000000) {
        s.fps = s.framesThisSecond;
        s.framesThisSecond = 0;
        s.secondStart = s.frameStart;
    }
    ++s.framesThisSecond;
    if (!g_OptNoAudio) Sound_Tick();

    if (!s.waitingForDebugger) {
        GR_Window_ServiceResetCountdown();
        GR_D3D_BeginFrame();
        StepFrame();
        // A frame that ends with a room change pending is not presented.
        GR_D3D_EndFrame(g_pendingRoom < 0 && g_RunValues.drawEvents);
        if (Runner_LaunchPending()) g_pendingRoom = ROOM_PENDING_ABORT;
        switch (g_pendingRoom) {
            case ROOM_PENDING_NONE:
                break;
            case ROOM_PENDING_END_GAME:
            case ROOM_PENDING_ABORT:
                g_RunState = 0;
                return rate;
            case ROOM_PENDING_RESTART:
                Run_GameEnd();
                Run_GameStart();
                Gamepad_ReannounceAll();
                break;
            default:
                if (g_pendingRoom >= 0) SwitchRoom(g_pendingRoom);
                else g_pendingRoom = ROOM_PENDING_NONE;  // no other code is ever set
                break;
        }
    }
    return rate;
}

void StepFrame() {
    RunLoopState& s = g_RunLoop;
    uint64_t now = Timer_GetMicros();
    s.deltaTime = now - s.lastStepStart;
    s.lastStepStart = now;
    GC_Collect();
    IO_StartStep();
    IO_DispatchKeyboardEvents();
    Joystick_DispatchEvents();
    IO_DispatchMouseEvents();
    Async_ProcessQueue();
    // The further phases of a step come with rooms, instances and events.
    if (g_stepHandler) g_stepHandler();
    // A step after which a room change is pending is not a completed step.
    if (g_pendingRoom != ROOM_PENDING_NONE) return;
    ++s.roomStepCount;
}

void Run_Start() {
    RunLoopState& s = g_RunLoop;
    if (g_RunState == 0) {
        g_RunState = 1;
        Run_GameStart();
    }
    g_RunState = 1;
    s.waitingForDebugger = false;
    s.frameStart = s.secondStart = s.lastStepStart = Timer_GetMicros();
    s.fps = 0;
    s.framesThisSecond = 0;
    Platform_ProcessMessages();
    dbg_csol->Output("**********************************.\n");
    dbg_csol->Output("Entering main loop.\n");
    dbg_csol->Output("**********************************.\n");
}

// --- the room store and the carried persistent instances -------------------------------------------

namespace {
CRoom** g_store = nullptr;  // one slot per room index
int g_storeCount = 0;
CInstance** g_carried = nullptr;
int g_carriedCount = 0;
int g_carriedCapacity = 0;

void GrowStore(int count) {
    if (count <= g_storeCount) return;
    g_store = static_cast<CRoom**>(MM_Realloc(g_store, sizeof(CRoom*) * static_cast<size_t>(count)));
    for (int i = g_storeCount; i < count; ++i) g_store[i] = nullptr;
    g_storeCount = count;
}

void Carry(CInstance* instance) {
    if (g_carriedCount == g_carriedCapacity) {
        g_carriedCapacity = g_carriedCount + 5;
        g_carried = static_cast<CInstance**>(MM_Realloc(g_carried, sizeof(CInstance*) * static_cast<size_t>(g_carriedCapacity)));
    }
    g_carried[g_carriedCount++] = instance;
}

void ResetCarried(int capacity) {
    MM_Free(g_carried);
    g_carried = capacity > 0 ? static_cast<CInstance**>(MM_Alloc(sizeof(CInstance*) * static_cast<size_t>(capacity))) : nullptr;
    g_carriedCapacity = capacity;
    g_carriedCount = 0;
}

// A game that cannot start ends as a failed load does: with code 1, or in a relaunched pass with
// the end of the game.
void FailStart() {
    dbg_output_csol->Output("Failed to load the game\n");
    if (g_OptHeadless) std::fputs("Failed to load the game\n", stderr);
    if (!g_Relaunched) std::exit(1);
    g_pendingRoom = ROOM_PENDING_END_GAME;
}

// The creation code of a newly built room: with the global object as self in script-object mode,
// else with a temporary instance that belongs to no object.
void RunRoomCreationCode(CRoom* room) {
    RValue result = RValue_MakeReal(0.0);
    if (g_General.scriptObjects) {
        CInstance* global = reinterpret_cast<CInstance*>(g_pGlobal);
        Code_Execute(global, global, room->creationCode, &result, 0);
    } else {
        auto* temporary = new CInstance(0, 0, 0, -1, false);
        Code_Execute(temporary, temporary, room->creationCode, &result, 0);
        delete temporary;
    }
    RValue_Free(&result);
}
}  // namespace

CRoom* Run_StoredRoom(int index) { return index >= 0 && index < g_storeCount ? g_store[index] : nullptr; }

int Run_CarriedCount() { return g_carriedCount; }

void Run_ReleaseRoomStore(CRoom* keep) {
    for (int i = 0; i < g_storeCount; ++i)
        if (g_store[i] != keep) Room_Destroy(g_store[i]);
    MM_Free(g_store);
    g_store = nullptr;
    g_storeCount = 0;
}

void Run_GameStart() {
    Object_RebuildEventLists();
    g_RunValues.score = 0;
    g_RunValues.lives = -1;
    g_RunValues.cursorSprite = -1;
    g_RunLoop.roomStepCount = 0;
    g_RunValues.transitionKind = 0;
    const char* missing = nullptr;
    if (!Extension_InitAll(&missing)) {
        dbg_output_csol->Output("Could not locate initialization function %s\n", missing);
        FailStart();
        return;
    }
    // The default arrow when the game shows the cursor, else none.
    GR_Window_SetCursor(g_GROptions.showCursorOption ? 0 : -1);
    // An empty room order has no first room to build.
    if (Room_GetFirst() < 0) {
        dbg_output_csol->Output("The room order is empty: there is no room to start the game in\n");
        FailStart();
        return;
    }
    Run_ReleaseRoomStore(nullptr);
    GrowStore(Room_GetCount());
    Run_FreeCarriedInstances();
    if (!g_RunLoop.waitingForDebugger) {
        g_pendingRoom = Room_GetFirst();
        Run_RoomStart(g_pendingRoom, true);
        if (g_pendingRoom >= 0) SwitchRoom(g_pendingRoom);
    }
    MemoryManager::PrintTotal();
}

void Run_GameEnd() {
    Run_RoomEnd(true);
    Run_ReleaseRoomStore(nullptr);
    g_RunRoom = nullptr;
    g_RunLoop.currentRoom = -1;
    g_RunLoop.roomStarted = false;
    const char* missing = nullptr;
    // A missing finalisation function is reported; the rest of the clean-up still runs so that no
    // sound plays on and no drawing state or collision entry outlives the game.
    if (!Extension_FinalizeAll(&missing)) dbg_output_csol->Output("Could not locate finalization function %s\n", missing);
    GR_Window_SetCursor(0);
    Audio_StopAll(true);
    GR_Text_Reset();  // font, alignment, drawing colour and alpha
    Collision_ResetTree();
    GC_Collect();
}

void SwitchRoom(int n) {
    MemoryManager::LogEvent("SwitchRoom to %s", Room_GetName(n));
    Run_RoomEnd(false);
    Run_RoomStart(n, false);
}

void Run_RoomStart(int n, bool starting) {
    g_pendingRoom = ROOM_PENDING_NONE;
    if (starting) IO_Clear();
    if (n < 0) n = 0;
    GrowStore(n + 1);
    g_RunLoop.currentRoom = n;
    CRoom* room = g_store[n];
    const bool restored = room != nullptr;
    if (restored) {
        for (CInstance* p = room->activeInstances.first; p; p = p->next) {
            Object_AddInstance(p->objectDef, p);
            if (g_InstanceIdTable) g_InstanceIdTable->Insert(p->id, p);
        }
    } else {
        room = new CRoom();
        g_store[n] = room;
        g_RunRoom = room;
        Room_Copy(room, Room_Find(n), false, true);
    }
    g_RunRoom = room;
    // A restored room's instances were out of the system while it was stored.
    if (restored || g_CollisionTreeRoot == nullptr) Collision_RebuildTree();

    for (int i = 0; i < g_carriedCount; ++i) {
        CInstance* carried = g_carried[i];
        CInstance* same = nullptr;
        for (CInstance* p = room->activeInstances.first; p && !same; p = p->next)
            if (p->id == carried->id) same = p;
        if (same) {
            same->CopyFrom(carried, true);
            same->RebuildPhysics(room);
        } else {
            same = new CInstance(carried->x, carried->y, carried->id, carried->object_index, false);
            same->CopyFrom(carried, true);
            same->RebuildPhysics(room);
            InstanceList_InsertByDepth(&room->activeInstances, same);
            if (g_InstanceIdTable) g_InstanceIdTable->Insert(same->id, same);
            Collision_AddInstance(same);
        }
        same->carriedOver = true;
        same->layerId = -1;
        same->onLayer = false;
        delete carried;
        g_carried[i] = nullptr;
    }
    ResetCarried(0);

    if (!restored) {
        // Handlers may end the room or the game; the list is taken so that a nested start cannot
        // free it under the walk.
        std::vector<int32_t> created;
        created.swap(room->createdIds);
        for (int32_t id : created) {
            CInstance* p = Instance_FindById(id);
            if (p == nullptr) continue;
            if (p->carriedOver) {
                p->carriedOver = false;
                continue;
            }
            if (p->marked) continue;
            RValue result = RValue_MakeReal(0.0);
            Instance_PerformEvent(p, p, EVENT_PRECREATE, 0);
            if (!p->marked && p->preCreateCode) Code_Execute(p, p, p->preCreateCode, &result, 0);
            if (!p->marked) Instance_PerformEvent(p, p, EVENT_CREATE, 0);
            if (!p->marked && p->creationCode) Code_Execute(p, p, p->creationCode, &result, 0);
            RValue_Free(&result);
            p->created = true;
        }
    }
    Room_RemoveDestroyed(room);
    if (starting) {
        Instance_PerformEventAll(EVENT_OTHER, 2);
        Room_RemoveDestroyed(room);
    }
    if (!restored && room->creationCode) {
        RunRoomCreationCode(room);
        if (g_OptHeadless) {
            // A headless run has done its work once a room's creation code ran. The sound tables sit
            // in containers that the exit tears down: give the sounds back first.
            Audio_Shutdown();
            std::exit(0);
        }
    }
    Instance_PerformEventAll(EVENT_OTHER, 4);
    Room_RemoveDestroyed(room);
    g_RunLoop.roomStarted = true;
}

void Run_RoomEnd(bool ending) {
    CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    Room_RemoveDestroyed(room);
    const int pending = g_pendingRoom;
    g_pendingRoom = ROOM_PENDING_NONE;
    Instance_PerformEventAll(EVENT_OTHER, 5);
    Room_RemoveDestroyed(room);
    if (ending) {
        Room_CleanUpPersistent(room);
        Instance_PerformEventAll(EVENT_OTHER, 3);
        Room_RemoveDestroyed(room);
    }
    g_pendingRoom = pending;

    ResetCarried(10);
    for (CInstance* p = room->activeInstances.first; p; p = p->next) {
        if (p->marked || p->deactivated || !p->persistent) continue;
        auto* copy = new CInstance(p->x, p->y, p->id, p->object_index, false);
        copy->CopyFrom(p, false);
        Carry(copy);
        p->marked = true;
        ++g_RoomPendingRemovals;
    }
    Room_RemoveDestroyed(room);

    const int index = g_RunLoop.currentRoom;
    if (room->persistent) {
        for (CInstance* p = room->activeInstances.first; p; p = p->next) {
            if (p->marked || p->deactivated || p->persistent) continue;
            Object_RemoveInstance(p->objectDef, p);
            if (g_InstanceIdTable && g_InstanceIdTable->Find(p->id) == p) g_InstanceIdTable->Delete(p->id);
        }
    } else {
        if (index >= 0 && index < g_storeCount && g_store[index] == room) g_store[index] = nullptr;
        Room_Destroy(room);
    }
    Collision_ResetTree();
    g_RunRoom = nullptr;
    if (ActivationList) ActivationList->count = 0;
}

void Run_FreeCarriedInstances() {
    for (int i = 0; i < g_carriedCount; ++i) delete g_carried[i];
    ResetCarried(0);
}

void Run_ClearChangeLists() {
    if (ObjectChangeList) ObjectChangeList->count = 0;
    if (DepthChangeList) DepthChangeList->count = 0;
}
