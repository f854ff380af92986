#pragma once
// The profiler: per frame, a call tree of engine sections, code objects and built-in calls with
// their call counts and times. The totals go to the remote debugger with every status reply and to a
// text file (-profiledump) every few seconds and at the end of the run.
//
// Every profiled place tests one flag, "profiling this frame", before it opens or closes a section,
// so a profiler that is off costs one byte test per place.
#include <atomic>
#include <cstdint>

#include "Services/ProfileHook.h"

class DebugWriter;

// Category of a section: 0 a built-in function (id = its index), 1 a code object (id = its index),
// 6 an engine section (the ids below).
enum ProfilerSection : uint32_t {
    kProfHandleCollision = 0,
    kProfCollisionInstance,
    kProfComputeBoundingBox,
    kProfPreciseCollision,
    kProfHandleStep,
    kProfHandleInstanceMovement,
    kProfPhysicsWorldUpdate,
    kProfUpdateActiveLists,
    kProfHandleAlarm,
    kProfHandleMouse,
    kProfHandleOther,
    kProfParticleUpdateAll,
    kProfDrawRoom,
    kProfDrawTheRoom,
    kProfGraphicsFlush,
    kProfSpriteDraw,
    kProfSpriteDrawSimple,
    kProfSoundTick,
    kProfProcessMessages,
    kProfMainloopProcess,
    kProfRoomSpeedSync,
    kProfDoAStep,
    kProfRoundTrip,
    kProfProfileCode,
    kProfTickDebugger,
    kProfStartFrame,
    kProfEndFrame,
    kProfSectionCount
};

// "Profiling this frame" (g_ProfilingThisFrame) is declared with the hooks that let the layers below
// this one reach the profiler (Services/ProfileHook.h).
inline bool Profiler_Active() { return g_ProfilingThisFrame.load(std::memory_order_relaxed); }

void Profiler_OpenSection(uint32_t category, uint32_t id);
void Profiler_CloseSection();

// Opens a section as the child of the innermost open one (only while profiling this frame).
inline void Profiler_Begin(int category, int id) {
    if (Profiler_Active()) Profiler_OpenSection(static_cast<uint32_t>(category), static_cast<uint32_t>(id));
}
// Closes the innermost section; an unpaired close is ignored.
inline void Profiler_End() {
    if (Profiler_Active()) Profiler_CloseSection();
}
// Closes the section left open when an exception leaves a profiled scope.
inline void Profiler_EndIfActive() { Profiler_End(); }

// Opens a section for the scope when profiling this frame.
class ProfilerScope {
public:
    ProfilerScope(int category, int id) : m_on(Profiler_Active()) {
        if (m_on) Profiler_OpenSection(static_cast<uint32_t>(category), static_cast<uint32_t>(id));
    }
    ~ProfilerScope() {
        if (m_on && Profiler_Active()) Profiler_CloseSection();
    }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;

private:
    bool m_on;
};

// Set up at game start with the -profiledump file (null for none) and its interval in seconds.
void Profiler_Init(const char* dumpFile, int intervalSeconds);
void Profiler_Shutdown();
bool Profiler_Initialised();
// Both take effect at the next frame begin; switching off or suspending ends this frame's measuring.
void Profiler_SetEnabled(bool enabled);
void Profiler_SetSuspended(bool suspended);
bool Profiler_Enabled();
bool Profiler_Suspended();

void Profiler_FrameBegin();
void Profiler_FrameEnd();
void Profiler_StepBegin();
void Profiler_StepEnd();

// The profile block of the debugger's status reply; the totals start again after it.
void Profiler_WriteToBuffer(DebugWriter* reply);
// Writes the dump file (when initialised with one).
void Profiler_Dump();
// The end of the run: one last dump when dumping to a file.
void Profiler_FinalDump();

// For tests: the node count and the frames counted since the last reset.
int Profiler_NodeCount();
int Profiler_FrameCount();
