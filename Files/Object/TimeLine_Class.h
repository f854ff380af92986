#pragma once
// A time line: moments, each a step number and the code that runs when a playing instance's
// position passes that step. Moments stand in ascending step order.
//
// A moment's code word is pointer-sized: an owned CEvent pointer (aligned, so even), a script
// reference written as 2 x script index + 1 (odd), or 0 for no code.
#include <cstddef>
#include <cstdint>

#include "Platform/cARRAY_STRUCTURE.h"

class CEvent;
struct DataView;

class CTimeLine {
public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    int GetCount() const { return m_steps.length; }
    // The moment's code word; 0 outside 0 .. count - 1.
    uintptr_t GetEvent(int place) const;
    // The moment's step; 0 outside 0 .. count - 1.
    int GetTime(int place) const;
    // Place of the first moment at exactly that step, or -1.
    int FindMoment(int step) const;
    // Place of the first moment at or after the position; the count when none; 0 when empty.
    int FirstMomentFrom(double position) const;
    // Place of the last moment at or before the position; -1 when none or empty.
    int LastMomentUpTo(double position) const;

    // Inserts a moment running the script at its place in step order; nothing when a moment
    // already stands at the step.
    void AddMomentScript(int step, int script);
    // The moment at the step runs the script instead of what it held (its event is destroyed).
    void SetMomentScript(int step, int script);
    // Removes the moment at the step, destroying its event; nothing when there is none.
    void ClearMoment(int step);
    // Removes every moment.
    void Clear();

    // Reads a TMLN record: u32 name, u32 moment count M, then M pairs {s32 step, u32 event record
    // offset (0: an event without code)}. Moments are kept sorted by step (stably, so a file in
    // ascending order loads unchanged). False when the record or an event lies outside the block.
    bool Load(const DataView& block, size_t record);
    // Sets event_type 100000 and, moment by moment, event_number to the step while the moment's
    // event is prepared; false at the first failure.
    bool Prepare();

    static bool IsScript(uintptr_t word) { return (word & 1u) != 0; }
    static int ScriptOf(uintptr_t word) { return static_cast<int>((word - 1) / 2); }
    static uintptr_t ScriptWord(int script) { return static_cast<uintptr_t>(script) * 2 + 1; }
    static CEvent* EventOf(uintptr_t word) { return IsScript(word) ? nullptr : reinterpret_cast<CEvent*>(word); }

private:
    void InsertAt(int place, int step, uintptr_t code);
    void RemoveAt(int place);
    static void Release(uintptr_t word);

    cARRAY_STRUCTURE<uintptr_t> m_codes;
    cARRAY_STRUCTURE<int32_t> m_steps;
};
