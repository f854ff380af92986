#include "Run/Run_Main.h"

#include <cstdlib>
#include <ctime>

#include "Code/Code_GC.h"
#include "Debug/Debug_Overlay.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "IO/IO_Events.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Main.h"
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
    // No room is ever current yet; rooms bring their own speed.
    return 60;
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
        DebugOverlay_EndFrame();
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

void Run_GameStart() {
    g_RunValues.score = 0;
    g_RunValues.lives = -1;
    g_RunValues.cursorSprite = -1;
    g_RunLoop.roomStepCount = 0;
    g_RunValues.transitionKind = 0;
    Run_FreeCarriedInstances();
    g_pendingRoom = Room_OrderAt(0);
    Run_RoomStart(g_pendingRoom, true);
    if (g_pendingRoom >= 0) SwitchRoom(g_pendingRoom);
    MemoryManager::PrintTotal();
}

void Run_GameEnd() {
    Audio_StopAll(true);
    Run_RoomEnd(true);
    GC_Collect();
    g_RunLoop.currentRoom = -1;
    g_RunLoop.roomStarted = false;
}

void SwitchRoom(int n) {
    Run_RoomEnd(false);
    Run_RoomStart(n, false);
}

void Run_RoomStart(int n, bool starting) {
    g_pendingRoom = ROOM_PENDING_NONE;
    if (starting) IO_Clear();
    g_RunLoop.currentRoom = n;
    // The room would be built here and its instances created. Its creation code runs last; a
    // headless runner has then done its work and ends with code 0. Until rooms exist, every first
    // room counts as one whose creation code has just run.
    if (g_OptHeadless) {
        // The sound tables sit in containers that the exit tears down: give the sounds back first.
        Audio_Shutdown();
        std::exit(0);
    }
    g_RunLoop.roomStarted = true;
}

void Run_RoomEnd(bool) {
    // The room's end events, the carrying of persistent instances and the freeing of the room come
    // with rooms.
}

void Run_FreeCarriedInstances() {}

void Run_ClearChangeLists() {}
