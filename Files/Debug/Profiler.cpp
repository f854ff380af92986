/*
 * Builds a per-frame call tree of profiled sections and their times. FrameBegin clears the
 * open-section stack and points at the root. OpenSection finds or adds the current node's child
 * for a category and id and pushes a marker; CloseSection pops it and adds the elapsed time to
 * that node. FrameEnd adds up frame time, can append a history record and can trigger a periodic
 * text dump. The tree and totals in g_profiler survive across frames until Reset, which
 * WriteToBuffer calls after each debugger reply. Profiler time is kept in overhead and taken off
 * every measurement.
 */
#include "Debug/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Debug/Debug_Wire.h"
#include "Services/LoadSave.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Services/RunSettings.h"
#include "Support/Support_Timer.h"


namespace {

// The packed key keeps the category in the top 4 bits and the id in the low 28; for example,
// category 6 and id 21 pack to 0x60000015.
constexpr uint32_t kCategoryShift = 28;
constexpr uint32_t kIdMask = (1u << kCategoryShift) - 1;

// Indexed by the category 6 id; SectionName checks the id against kProfSectionCount first.
const char* const kSectionNames[kProfSectionCount] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame"};

// Operating-system names by the type code os_type gives; this runner reports 0.
const char* const kOsNames[] = {"Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux",
                                "WindowsPhone", "Tizen", "Windows8Native", "WiiU", "3DS", "PSVita", "BB10",
                                "PS4", "XboxOne", "PS3", "Xbox360", "Windows UWP"};
// Dump checks it against the 19 names before it indexes kOsNames.
constexpr int kOsType = 0;

// A call-tree node in CProfiler::nodes, with node 0 as the root. Children are linked by index as a
// first child and next siblings, with -1 for none, so a section opened under two different parents
// gets a node under each.
struct ProfilerNode {
    uint32_t id;        // category << 28 | id; 0 for the root
    uint64_t calls;
    uint64_t total;     // microseconds inside, the profiler's own time excluded
    int32_t firstChild;
    int32_t nextSibling;
    // Cleared only when FrameEnd writes a history record.
    uint32_t recent;    // microseconds since the last history record
};

// An open section: node is its index in nodes, and start is the open time minus the overhead so
// far, so any profiler time added before the close can be subtracted.
struct Marker {
    uint32_t category;
    uint32_t id;
    uint64_t node;
    uint64_t start;
};

struct CProfiler {
    // Zeroed at each frame begin, and each OpenSection adds its own cost. Start and end readings
    // are shifted by it.
    uint64_t overhead = 0;   // microseconds spent inside the profiler this frame
    // The stack of open sections, innermost last; current is that section's node, or 0 for the
    // root when the stack is empty.
    std::vector<Marker> markers;
    std::vector<ProfilerNode> nodes;
    bool initialised = false;
    std::atomic<bool> enabled{false};
    std::atomic<bool> suspended{false};
    std::atomic<bool> inFrame{false};
    // Set only when not dumping to a file and g_General.major is below 2.
    bool recordHistory = false;
    bool dumpToFile = false;
    std::string dumpFile;
    uint64_t lastDump = 0;
    std::vector<std::string> codeNames;
    bool codeNamesBuilt = false;
    int32_t dumpInterval = 0;
    int32_t frameCount = 0;
    int functionCount = 0;
    int codeCount = 0;
    uint64_t frameStart = 0;
    // Totals in microseconds since the last Reset.
    uint64_t totalFrame = 0;
    uint64_t totalBetweenFrames = 0;
    uint64_t stepStart = 0;
    uint64_t totalStep = 0;
    uint64_t lastStep = 0;
    int32_t current = 0;
    // History words for the debugger. historyCapacity tracks the reserve on its own and only
    // doubles.
    std::vector<uint32_t> history;
    size_t historyCapacity = 0;
};

CProfiler g_profiler;
uint64_t g_previousOverhead = 0;

uint64_t Now() { return Timer_GetMicros(); }

// Leaves the root as node 0 with no children. OpenSection reads nodes[current], so nodes must hold
// the root while profiling.
void AddRoot() {
    g_profiler.nodes.clear();
    g_profiler.nodes.push_back(ProfilerNode{0, 0, 0, -1, -1, 0});
    g_profiler.current = 0;
}

// Starts the tree and totals again; history and the dump clock are kept.
void Reset() {
    CProfiler& p = g_profiler;
    p.frameCount = 0;
    p.totalFrame = p.totalStep = p.totalBetweenFrames = 0;
    p.markers.clear();
    AddRoot();
}

// Turns a packed key into the decimal number the debugger gets, category × 100000 + id; 0x60000015
// gives 600021, and the root gives 0.
uint32_t SectionNumber(uint32_t packed) { return (packed >> kCategoryShift) * 100000u + (packed & kIdMask); }

// Places each listed code object's name at its index. Indices out of range, and objects with no
// name, stay empty and print as "<?>".
void BuildCodeNames() {
    CProfiler& p = g_profiler;
    p.codeNames.assign(static_cast<size_t>(std::max(p.codeCount, 0)), std::string());
    for (CCode* c = Code_FirstListed(); c; c = c->m_pNext)
        if (c->m_index >= 0 && c->m_index < p.codeCount && c->m_pName) p.codeNames[size_t(c->m_index)] = c->m_pName;
    p.codeNamesBuilt = true;
}

// Only categories 0, 1 and 6 have names; any other key, an unknown index or an empty name gives
// "<?>".
std::string SectionName(uint32_t packed) {
    const uint32_t category = packed >> kCategoryShift, id = packed & kIdMask;
    if (category == 0) {
        const char* name = nullptr;
        if (Function_GetByIndex(static_cast<int>(id), &name, nullptr, nullptr, nullptr) && name) return name;
    } else if (category == 1) {
        if (id < g_profiler.codeNames.size() && !g_profiler.codeNames[id].empty()) return g_profiler.codeNames[id];
    } else if (category == 6 && id < kProfSectionCount) {
        return std::string("[") + kSectionNames[id] + "]";
    }
    return "<?>";
}

// One line through the 1,024-byte line buffer.
void Line(FILE* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Line(FILE* f, const char* fmt, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    // Two bytes short of the buffer, so longer output is cut to 1,021 characters before the
    // newline is written.
    std::vsnprintf(line, sizeof line - 2, fmt, ap);
    va_end(ap);
    std::fputs(line, f);
    std::fputc('\n', f);
}

}  // namespace

// A dump file switches profiling on at once; otherwise it waits for Profiler_SetEnabled. The
// function and code-object counts taken here size the code name table later.
void Profiler_Init(const char* dumpFile, int intervalSeconds) {
    CProfiler& p = g_profiler;
    p.initialised = true;
    p.enabled = false;
    p.suspended = false;
    p.inFrame = false;
    p.dumpToFile = dumpFile != nullptr && *dumpFile;
    p.recordHistory = !p.dumpToFile && g_General.major < 2;
    p.overhead = 0;
    p.lastDump = 0;
    p.frameStart = 0;
    p.stepStart = p.lastStep = 0;
    p.codeNames.clear();
    p.codeNamesBuilt = false;
    p.dumpInterval = intervalSeconds;
    p.functionCount = Function_Count();
    p.codeCount = Code_TableCount();
    p.markers.clear();
    p.markers.reserve(10);
    p.nodes.reserve(128);
    g_ProfilingThisFrame = false;
    Reset();
    p.history.clear();
    if (p.recordHistory) {
        p.history.reserve(32768);
        p.historyCapacity = 32768;
    }
    p.dumpFile.clear();
    if (p.dumpToFile) {
        p.enabled = true;
        char resolved[1024];
        // A bare file name goes to the save area when LoadSave_ResolveSavePath succeeds. A path,
        // or a failed resolve, is used as given.
        if (!std::strchr(dumpFile, '/') && !std::strchr(dumpFile, '\\') &&
            LoadSave_ResolveSavePath(resolved, sizeof resolved, dumpFile))
            p.dumpFile = resolved;
        else
            p.dumpFile = dumpFile;
    }
}

void Profiler_Shutdown() {
    CProfiler& p = g_profiler;
    if (!p.initialised) return;
    p.initialised = false;
    p.enabled = false;
    g_ProfilingThisFrame = false;
    // Swapping with empty vectors releases their storage, which clear would keep. With initialised
    // false, Dump and FinalDump return at once.
    std::vector<Marker>().swap(p.markers);
    std::vector<ProfilerNode>().swap(p.nodes);
    std::vector<uint32_t>().swap(p.history);
    std::vector<std::string>().swap(p.codeNames);
    p.codeNamesBuilt = false;
    p.dumpFile.clear();
    p.dumpToFile = false;
    p.historyCapacity = 0;
}

bool Profiler_Initialised() { return g_profiler.initialised; }

// Switching off clears the flag at once, so profiled places stop now. Switching on only takes
// effect when the next FrameBegin sets the flag.
void Profiler_SetEnabled(bool enabled) {
    g_profiler.enabled = enabled;
    if (!enabled) g_ProfilingThisFrame = false;
}

void Profiler_SetSuspended(bool suspended) {
    g_profiler.suspended = suspended;
    if (suspended) g_ProfilingThisFrame = false;
}

bool Profiler_Enabled() { return g_profiler.enabled; }
bool Profiler_Suspended() { return g_profiler.suspended; }

void Profiler_FrameBegin() {
    CProfiler& p = g_profiler;
    // Profiling needs initialised, enabled and not suspended. Otherwise frameStart is zeroed, so
    // the idle gap is not counted once profiling resumes.
    if (!p.initialised || !p.enabled || p.suspended) {
        g_ProfilingThisFrame = false;
        p.inFrame = false;
        p.frameStart = 0;
        return;
    }
    p.inFrame = true;
    g_previousOverhead = p.overhead;
    p.overhead = 0;
    // Sections left open by the previous frame are dropped, and new ones hang under the root.
    p.markers.clear();
    p.current = 0;
    const uint64_t now = Now();
    // Adds the time from the previous frame's begin to this one: begins at 1,000,000 and 1,016,667
    // add 16,667 µs. Nothing is added on the first profiled frame.
    if (p.frameStart != 0) p.totalBetweenFrames += now - p.frameStart;
    p.frameStart = now;
    g_ProfilingThisFrame = true;
}

void Profiler_OpenSection(uint32_t category, uint32_t id) {
    CProfiler& p = g_profiler;
    const uint64_t t0 = Now();
    const uint32_t packed = category << kCategoryShift | (id & kIdMask);
    int32_t last = -1;
    int32_t found = -1;
    // Walks the current node's sibling list for this key. A new node goes on the end of the list,
    // so children keep their first-open order.
    for (int32_t n = p.nodes[size_t(p.current)].firstChild; n >= 0; n = p.nodes[size_t(n)].nextSibling) {
        if (p.nodes[size_t(n)].id == packed) {
            found = n;
            break;
        }
        last = n;
    }
    if (found < 0) {
        found = static_cast<int32_t>(p.nodes.size());
        // Doubles the capacity ahead of push_back. Links are indices, so moving the nodes keeps
        // the tree intact.
        if (p.nodes.size() + 1 >= p.nodes.capacity()) p.nodes.reserve(p.nodes.capacity() * 2);
        p.nodes.push_back(ProfilerNode{packed, 0, 0, -1, -1, 0});
        if (last < 0) p.nodes[size_t(p.current)].firstChild = found;
        else p.nodes[size_t(last)].nextSibling = found;
    }
    p.current = found;
    if (p.markers.size() == p.markers.capacity()) p.markers.reserve(p.markers.capacity() + 10);
    p.markers.push_back(Marker{category, id, static_cast<uint64_t>(found), 0});
    // Read after all the bookkeeping, so the whole cost of this open goes into overhead.
    const uint64_t t1 = Now();
    p.overhead += t1 - t0;
    p.markers.back().start = t1 - p.overhead;
}

void Profiler_CloseSection() {
    CProfiler& p = g_profiler;
    if (p.markers.empty()) return;
    const uint64_t now = Now();
    const Marker top = p.markers.back();
    p.markers.pop_back();
    // Takes off the profiler time spent inside the section. For example, start is t1−5 with
    // overhead 5; at the close, overhead is 8 and now is t1+100, so elapsed is 100+5−8 = 97.
    const uint32_t elapsed = static_cast<uint32_t>(now - (p.overhead + top.start));
    ProfilerNode& node = p.nodes[size_t(top.node)];
    node.calls += 1;
    node.total += elapsed;
    node.recent += elapsed;
    // Goes back to the enclosing section's node, or to the root.
    p.current = p.markers.empty() ? 0 : static_cast<int32_t>(p.markers.back().node);
}

// The profiled places of the layers below reach the sections through the hooks.
[[maybe_unused]] const bool g_profileHooksInstalled =
    (g_ProfileHooks.open = Profiler_OpenSection, g_ProfileHooks.close = Profiler_CloseSection, true);

void Profiler_StepBegin() {
    if (!Profiler_Active()) return;
    CProfiler& p = g_profiler;
    // Measured in the same overhead-free time. lastStep is zeroed so that a frame with no StepEnd
    // records 0.
    p.stepStart = Now() - p.overhead;
    p.lastStep = 0;
    Profiler_OpenSection(6, kProfDoAStep);
}

void Profiler_StepEnd() {
    if (!Profiler_Active()) return;
    CProfiler& p = g_profiler;
    Profiler_CloseSection();
    // For example, stepStart is t−2 with overhead 2; at the end, overhead is 6 and now is t+50,
    // giving 46 µs.
    p.lastStep = Now() - p.overhead - p.stepStart;
    p.totalStep += p.lastStep;
}

void Profiler_FrameEnd() {
    CProfiler& p = g_profiler;
    // Cleared before the Active test, so a reply can carry the totals even when profiling stopped
    // mid-frame.
    p.inFrame = false;
    if (!Profiler_Active()) return;
    const uint64_t now = Now();
    p.frameCount += 1;
    const uint32_t frameTime = static_cast<uint32_t>(now - p.overhead - p.frameStart);
    p.totalFrame += frameTime;
    if (p.recordHistory) {
        // Makes room for the three header words plus three words per node.
        const size_t need = 3 * p.nodes.size() + p.history.size() + 3;
        while (p.historyCapacity < need) p.historyCapacity = p.historyCapacity ? p.historyCapacity * 2 : 32768;
        p.history.reserve(p.historyCapacity);
        p.history.push_back(frameTime);
        p.history.push_back(static_cast<uint32_t>(p.lastStep));
        p.history.push_back(static_cast<uint32_t>(p.nodes.size()));
        if (p.nodes.size() > 1) {
            for (ProfilerNode& n : p.nodes) {
                p.history.push_back(SectionNumber(n.id));
                p.history.push_back(n.recent);
                n.recent = 0;
                // Next sibling in the high 16 bits, first child in the low 16; -1 becomes 0xFFFF,
                // so links of 3 and -1 give 0x0003FFFF.
                p.history.push_back(static_cast<uint32_t>(n.nextSibling) << 16 |
                                    (static_cast<uint32_t>(n.firstChild) & 0xFFFFu));
            }
        }
    }
    if (p.dumpToFile && p.dumpInterval > 0) {
        // The first profiled frame starts the clock. An interval of 5 dumps once more than
        // 5,000,000 µs have passed. Dumps do not reset the totals.
        if (p.lastDump == 0) p.lastDump = now;
        if (now - p.lastDump > static_cast<uint64_t>(p.dumpInterval) * 1000000u) {
            Profiler_Dump();
            p.lastDump = now;
        }
    }
}

void Profiler_WriteToBuffer(DebugWriter* w) {
    CProfiler& p = g_profiler;
    // Gives only a zero frame count mid-frame or with no frames counted. Otherwise it sends the
    // frames, the millisecond totals, the nodes (five words each) and the history, then calls
    // Reset.
    if (p.inFrame || p.frameCount == 0) {
        w->S32(0);
        return;
    }
    w->S32(p.frameCount);
    w->F32(static_cast<float>(static_cast<double>(p.totalFrame) / 1000.0));
    w->F32(static_cast<float>(static_cast<double>(p.totalStep) / 1000.0));
    w->F32(static_cast<float>(static_cast<double>(p.totalBetweenFrames) / 1000.0));
    w->S32(static_cast<int32_t>(p.nodes.size()));
    if (p.nodes.size() > 1) {
        for (const ProfilerNode& n : p.nodes) {
            w->U32(SectionNumber(n.id));
            w->U32(static_cast<uint32_t>(n.calls));
            // Sent as 32 bits.
            w->U32(static_cast<uint32_t>(n.total));
            w->S32(n.firstChild);
            w->S32(n.nextSibling);
        }
    }
    if (p.recordHistory) {
        w->U32(1);
        // Four bytes per history word.
        w->Bytes(p.history.data(), p.history.size() * 4);
        p.history.clear();
    } else {
        w->U32(0);
    }
    Reset();
}

void Profiler_Dump() {
    CProfiler& p = g_profiler;
    if (!p.initialised || !p.dumpToFile) return;
    if (dbg_csol) dbg_csol->Output("Dumping profile data to %s\n", p.dumpFile.c_str());
    // Mode "w" overwrites the file each time with the totals since the last Reset.
    FILE* f = std::fopen(p.dumpFile.c_str(), "w");
    if (!f) {
        if (dbg_csol) dbg_csol->Output("...FAILED to open file\n");
        return;
    }
    if (!p.codeNamesBuilt) BuildCodeNames();
    struct Merged {
        uint32_t id;
        uint64_t calls;
        uint64_t total;
    };
    std::vector<Merged> merged;
    // Skips the root and merges nodes with the same key from different places in the tree, so each
    // row is a section's total wherever it was called.
    for (size_t i = 1; i < p.nodes.size(); ++i) {
        const ProfilerNode& n = p.nodes[i];
        auto at = std::find_if(merged.begin(), merged.end(), [&](const Merged& m) { return m.id == n.id; });
        if (at == merged.end()) merged.push_back(Merged{n.id, n.calls, n.total});
        else {
            at->calls += n.calls;
            at->total += n.total;
        }
    }
    // Largest total first; ties keep the order they were first seen in.
    std::stable_sort(merged.begin(), merged.end(), [](const Merged& a, const Merged& b) { return a.total > b.total; });
    const double frames = p.frameCount;
    const double frameMs = static_cast<double>(p.totalFrame) / 1000.0;
    const double stepMs = static_cast<double>(p.totalStep) / 1000.0;
    Line(f, "%s (%s)", g_GameFilePath ? g_GameFilePath : "", kOsType >= 0 && kOsType < 19 ? kOsNames[kOsType] : "?");
    Line(f, "%-30s %d", "Frame Count:", p.frameCount);
    Line(f, "%-30s %d", "Frame total ms:", static_cast<int>(frameMs));
    Line(f, "%-30s %.2f", "Average frame time(ms):", frames > 0 ? frameMs / frames : 0.0);
    Line(f, "%-30s %.2f", "Average step time(ms):", frames > 0 ? stepMs / frames : 0.0);
    Line(f, "%s", "");
    Line(f, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Merged& m : merged) {
        const double total = static_cast<double>(m.total);
        // For example, 50,000 µs over 100 frames with 400 calls prints 0.500 ms per frame, 0.125
        // ms per call and 4.000 calls per frame.
        Line(f, "%-50s %-12.3f %-12.3f %.3f", SectionName(m.id).c_str(), frames > 0 ? total / frames * 0.001 : 0.0,
             m.calls ? total / static_cast<double>(m.calls) * 0.001 : 0.0,
             frames > 0 ? static_cast<double>(m.calls) / frames : 0.0);
    }
    std::fclose(f);
}

void Profiler_FinalDump() {
    if (g_profiler.initialised && g_profiler.dumpToFile) Profiler_Dump();
}

// Counts the root, so it is 1 just after a reset.
int Profiler_NodeCount() { return static_cast<int>(g_profiler.nodes.size()); }
int Profiler_FrameCount() { return g_profiler.frameCount; }
