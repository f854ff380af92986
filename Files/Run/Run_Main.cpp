#include "Run/Run_Main.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <ctime>

#include <cmath>

#include "Code/Code_GC.h"
#include "Debug/Debug_Overlay.h"
#include "Debug/Profiler.h"
#include "Debug/Debug_Tags.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_VM.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GR_Text.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "IO/IO_Events.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_Main.h"
#include "IO/IO_VirtualButtons.h"
#include "Platform/MemoryManager.h"
#include "Code/Code_Main.h"
#include "Steam/Steam_Main.h"
#include "Extension/Extension_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Physics/Physics_Fixture.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_Dispatch.h"
#include "Script/Script_Options.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Run/Run_Event.h"
#include "Run/Run_GameSave.h"
#include "Run/Run_UsageReport.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/FrameTimer.h"
#include "Services/RunSettings.h"
#include "Services/Process.h"
#include "Services/Options.h"
#include "Run/Run_Values.h"
#include "Networking/Network_Main.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Support/Support_Timer.h"


namespace {

// What effects need of the current room and the game's pace.
EffectRoomInfo EffectRoom() {
    EffectRoomInfo r{0, 0, 30, g_RunLoop.fps};
    if (g_RunRoom) {
        r.width = g_RunRoom->width;
        r.height = g_RunRoom->height;
        r.gameSpeed = g_RunRoom->speed;
    }
    if (g_General.layerMode) r.gameSpeed = static_cast<int>(g_FrameTimer.GetFPS());
    return r;
}
const bool kEffectRoomInstalled = (g_EffectRoomQuery = EffectRoom, true);

// Particle systems as elements of the current room's layers.
int ParticleElementAtDepth(int system, int depth) {
    if (!g_RunRoom) return -1;
    CLayerParticleElement* e = Layer_NewParticleSystemElement();
    e->particleSystem = system;
    return Layer_AddElementAtDepth(g_RunRoom, depth, e, true, true);
}
int ParticleElementOnLayer(int system, int layerId, float* depth) {
    CRoom* target = Layer_GetTargetRoom();
    CLayer* layer = target ? Layer_Find(target, layerId) : nullptr;
    if (!layer || !g_RunRoom) return -2;
    if (target != g_RunRoom) return ParticleElementAtDepth(system, 0);
    CLayerParticleElement* e = Layer_NewParticleSystemElement();
    e->particleSystem = system;
    const int id = Layer_AddElement(g_RunRoom, layer, e, true);
    if (id < 0) {
        Layer_FreeElement(e);
        return -1;
    }
    *depth = static_cast<float>(layer->depth);
    return id;
}
void ParticleElementDelete(int element) {
    if (g_RunRoom) Layer_DeleteElement(g_RunRoom, element, true, false);
}
const bool kParticleLayersInstalled =
    (g_ParticleLayerHooks = {ParticleElementAtDepth, ParticleElementOnLayer, ParticleElementDelete}, true);

}  // namespace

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

int RunFrame() {
    RunLoopState& s = g_RunLoop;
    Profiler_FrameBegin();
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
    if (s.pacing) {
        DebugOverlay_PushMarker(0xFF804040u, "TimingWait");
        Profiler_Begin(6, kProfRoomSpeedSync);
        Timer_FrameSleep(g_OptManualVSync ? 0 : wait);
        Profiler_End();
        DebugOverlay_PopMarker();
    }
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

    // While the debugger holds the game, frames are still paced but neither stepped nor drawn.
    if (!s.waitingForDebugger && !Debug_Paused()) {
        GR_Window_ServiceResetCountdown();
        GR_D3D_BeginFrame();
        Profiler_StepBegin();
        StepFrame();
        Profiler_StepEnd();
        IO_DrawVirtualButtons();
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
                Gamepad_ReannounceAll();
                Run_GameStart();
                break;
            default:
                if (g_pendingRoom >= 0) SwitchRoom(g_pendingRoom);
                else g_pendingRoom = ROOM_PENDING_NONE;  // no other code is ever set
                break;
        }
    }
    Profiler_FrameEnd();
    Debug_Update();
    return rate;
}

namespace {
// Every phase is followed by the deferred lists; the step ends once a room code is pending.
bool PhaseEnds() {
    Run_ProcessDeferredLists();
    return g_pendingRoom != ROOM_PENDING_NONE;
}

// The "Update" pass before any event: previous positions and animation. Instances made by an
// animation-end handler during it are passed over, as a dispatch pass does.
void UpdatePass(bool* anyTimeLine, bool* anyPath) {
    *anyTimeLine = *anyPath = false;
    if (g_RunRoom == nullptr) return;
    const uint64_t v = g_DispatchSerial++;
    CInstance* next;
    for (CInstance* p = g_RunRoom->activeInstances.first; p != nullptr; p = next) {
        next = p->next;
        if (p->marked || p->creationSerial > v) continue;
        p->xprevious = p->x;
        p->yprevious = p->y;
        p->path_positionprevious = p->path_position;
        Instance_AdvanceAnimation(p);
        if (p->timeline_running) *anyTimeLine = true;
        if (p->path_index >= 0) *anyPath = true;
    }
}
}  // namespace

void Instance_AdvanceAnimation(CInstance* instance) {
    // The image count below is the sprite's too (GetImageNumber): found once for both.
    const CSprite* sprite = Sprite_Find(instance->sprite_index);
    if (!g_General.layerMode || sprite == nullptr) {
        instance->image_index += instance->image_speed;
    } else if (sprite->playbackSpeedType == 1) {
        // Frames per game frame.
        instance->image_index += instance->image_speed * sprite->playbackSpeed;
    } else {
        // Frames per second.
        const double fps = g_FrameTimer.GetFPS();
        if (fps != 0.0)
            instance->image_index += static_cast<float>(sprite->playbackSpeed / fps * instance->image_speed);
    }
    const int n = sprite != nullptr ? sprite->frameCount : 0;
    if (std::trunc(instance->image_index) < static_cast<float>(n)) {
        if (instance->image_index >= 0) return;
        instance->image_index += static_cast<float>(n);
    } else {
        instance->image_index -= static_cast<float>(n);
    }
    Instance_PerformEvent(instance, instance, EVENT_OTHER, 7);
}

bool Run_UpdateMotion(bool anyPath) {
    if (g_RunRoom == nullptr) return false;
    ProfilerScope section(6, kProfHandleInstanceMovement);
    // A physics room's instances move with their bodies, and its collisions come from the world.
    if (CPhysicsWorld* world = g_RunRoom->physicsWorldObject) {
        const int32_t speed = g_General.major > 1 ? static_cast<int32_t>(g_FrameTimer.GetFPS()) : g_RunRoom->speed;
        Profiler_Begin(6, 6);
        world->Step(speed, anyPath, g_RunRoom->activeInstances.first);
        Profiler_End();
        return true;
    }
    const uint64_t v = g_DispatchSerial++;
    CInstance* next;
    for (CInstance* p = g_RunRoom->activeInstances.first; p != nullptr; p = next) {
        next = p->next;
        if (p->marked || p->deactivated) continue;
        p->ApplyFrictionGravity();
        if (p->AdvancePath() && p->creationSerial <= v) Instance_PerformEvent(p, p, EVENT_OTHER, 8);
        const double x = static_cast<double>(p->x) + p->hspeed;
        const double y = static_cast<double>(p->y) + p->vspeed;
        p->SetPosition(static_cast<float>(x), static_cast<float>(y));
    }
    return false;
}

void StepFrame() {
    RunLoopState& s = g_RunLoop;
    Profiler_FrameBegin();
    uint64_t now = Timer_GetMicros();
    s.deltaTime = now - s.lastStepStart;
    s.lastStepStart = now;
    DebugOverlay_PushMarker(0xFF808080u, "Garbage Collector");
    GC_Collect();
    DebugOverlay_PopMarker();
    GR_State_ResetDirty();
    Game_ProcessPending();
    DebugOverlay_PushMarker(0xFF00FF00u, "IO&Zeko");
    IO_StartStep();
    Platform_StepServices();
    DebugOverlay_PopMarker();
    // A game that pauses while its window is not the active one does nothing more this step.
    if (g_GameOptions.freezeOnLostFocus && g_GRWindow.window != nullptr && !g_GRWindow.shared.focus) return;

    DebugOverlay_PushMarker(0xFF0000FFu, "Update");
    bool anyTimeLine, anyPath;
    UpdatePass(&anyTimeLine, &anyPath);
    if (g_General.layerMode) Room_UpdateLayers(g_RunRoom);

    bool physicsStepped = false;
    const bool stopped = [&] {
        Dispatch_StepEvent(1);
        if (PhaseEnds()) return true;
        // Network events run here, inside the poll; Steam results posted now reach this step's async phase.
        Network_Poll();
        if (PhaseEnds()) return true;
        Steam_Update();
        if (PhaseEnds()) return true;
        if (anyTimeLine) Dispatch_TimeLines();
        if (PhaseEnds()) return true;
        Dispatch_Alarms();
        if (PhaseEnds()) return true;
        IO_DispatchKeyboardEvents();
        if (PhaseEnds()) return true;
        Joystick_DispatchEvents();
        if (PhaseEnds()) return true;
        IO_DispatchMouseEvents();
        if (PhaseEnds()) return true;
        Dispatch_StepEvent(0);
        if (PhaseEnds()) return true;
        physicsStepped = Run_UpdateMotion(anyPath);
        if (PhaseEnds()) return true;
        Dispatch_BoundaryEvents();
        if (PhaseEnds()) return true;
        Dispatch_AsyncEvents();
        if (PhaseEnds()) return true;
        if (!physicsStepped) Collision_Step();
        if (PhaseEnds()) return true;
        Dispatch_StepEvent(2);
        return PhaseEnds();
    }();
    if (stopped) {
        DebugOverlay_PopMarker();
        return;
    }
    if (Profiler_Active()) Profiler_Begin(6, 11);
    Particle_UpdateAll();
    if (Profiler_Active()) Profiler_End();
    DebugOverlay_PopMarker();

    DebugOverlay_PushMarker(0xFF00FFFFu, "Draw");
    Room_RemoveDestroyed(g_RunRoom);
    if (g_RunValues.drawEvents) {
        GR_Frame_Render();
        Run_ProcessDeferredLists();
    }
    DebugOverlay_PopMarker();
    UsageReport_Send();

    DebugOverlay_PushMarker(0xFF008080u, "Scroll");
    if (g_RunRoom) Room_ScrollBackgrounds(g_RunRoom);
    Run_ProcessDeferredLists();
    ++s.roomStepCount;
    DebugOverlay_PopMarker();
}

void Run_Start() {
    RunLoopState& s = g_RunLoop;
    if (!g_General.debuggerDisabled) Profiler_Init(g_OptProfileDumpFile, g_OptProfileDumpCount);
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

int Run_StoreCount() { return g_storeCount; }

void Run_AdoptRoomStore(CRoom** rooms, int count) {
    MM_Free(g_store);
    g_store = rooms;
    g_storeCount = count;
}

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
    // A failing initialisation has been shown as an aborting error, which ends the game.
    if (!Extension_RunInit()) return;
    if (g_General.layerMode) GR_Draw_SetColour(g_GameOptions.startDrawColour);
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
    // A failing finalisation is shown as an aborting error; the rest of the clean-up still runs so
    // that no sound plays on and no drawing state or collision entry outlives the game.
    Extension_RunFinal();
    GR_Window_SetCursor(0);
    Audio_StopAll(true);
    GR_Text_Reset();  // font, alignment, drawing colour and alpha
    Collision_ResetTree();
    GC_Collect();
}

void SwitchRoom(int n) {
    MemoryManager::LogEvent("SwitchRoom to %s", Room_GetName(n));
    if (Debug_TagsWanted())
        Debug_AddTag(DEBUG_TAG_GAME, "Room switch from %s to %s", Room_GetName(g_RunLoop.currentRoom), Room_GetName(n));
    Run_RoomEnd(false);
    Run_RoomStart(n, false);
}

void Run_RoomStart(int n, bool starting) {
    g_pendingRoom = ROOM_PENDING_NONE;
    if (starting) IO_Clear();
    if (n < 0) n = 0;
    GrowStore(n + 1);
    g_RunLoop.currentRoom = n;
    ++g_RunLoop.roomStarts;
    CRoom* room = g_store[n];
    const bool restored = room != nullptr;
    if (restored) {
        for (CInstance* p = room->activeInstances.first; p; p = p->next) {
            Object_AddInstance(p->objectDef, p);
            if (g_InstanceIdTable) g_InstanceIdTable->Insert(p->id, p);
        }
        for (CInstance* p = room->deactivatedInstances.first; p; p = p->next)
            if (g_InstanceIdTable) g_InstanceIdTable->Insert(p->id, p);
    } else {
        room = new CRoom();
        g_store[n] = room;
        g_RunRoom = room;
        Room_Copy(room, Room_Find(n), false, true);
    }
    g_RunRoom = room;
    Effect_Clear();
    Particle_RoomStartLayers();
    GR_Window_SizeForRoom();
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
    RoomLayers_Activate(room);
    if (g_General.layerMode) Camera_PrepareRoom();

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
    // Changes queued by the room's last events belong to it: in place before its instances are
    // carried, stored or freed, none waits for the next room's first phase.
    Run_ProcessDeferredLists();
    Particle_RoomEnd();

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
    RoomLayers_ResetState(room);
    if (g_General.layerMode) Camera_FreeScriptInstance();

    const int index = g_RunLoop.currentRoom;
    if (room->persistent) {
        // The stored room's instances, sleeping ones too, leave the id table until it comes back, so
        // the next room's instance of one of their ids is the only record of it.
        for (CInstance* p = room->activeInstances.first; p; p = p->next) {
            if (p->marked || p->deactivated || p->persistent) continue;
            Object_RemoveInstance(p->objectDef, p);
            if (g_InstanceIdTable && g_InstanceIdTable->Find(p->id) == p) g_InstanceIdTable->Delete(p->id);
        }
        for (CInstance* p = room->deactivatedInstances.first; p; p = p->next)
            if (g_InstanceIdTable && g_InstanceIdTable->Find(p->id) == p) g_InstanceIdTable->Delete(p->id);
    } else {
        if (index >= 0 && index < g_storeCount && g_store[index] == room) g_store[index] = nullptr;
        Room_Destroy(room);
    }
    Collision_ResetTree();
    IO_VirtualButtonsClear();
    g_RunRoom = nullptr;
    if (ActivationList) ActivationList->count = 0;
    Run_ClearChangeLists();
}

void Run_FreeCarriedInstances() {
    for (int i = 0; i < g_carriedCount; ++i) delete g_carried[i];
    ResetCarried(0);
}

void Run_ClearChangeLists() {
    if (ObjectChangeList) ObjectChangeList->count = 0;
    if (DepthChangeList) DepthChangeList->count = 0;
}

namespace {
// An error that aborts ends the game at the next room change.
void AbortRunOnError() { Run_SetPendingRoom(ROOM_PENDING_ABORT); }
[[maybe_unused]] const bool g_errorHookInstalled = (g_ErrorHooks.abortRun = AbortRunOnError, true);
// The physics world raises its collision and end-of-path events, and marks the instances it moves,
// through the run loop.
[[maybe_unused]] const bool g_physicsHooksInstalled =
    (g_PhysicsHooks.performEvent = Instance_PerformEvent, g_PhysicsHooks.markMoved = Collision_MarkMoved, true);
}  // namespace

void Room_ReleaseCurrent() {
    Run_ReleaseRoomStore(g_RunRoom);
    delete g_RunRoom;
    g_RunRoom = nullptr;
}
