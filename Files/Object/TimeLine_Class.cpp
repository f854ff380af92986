/*
 * Stores a time line as two parallel arrays, steps and code words, kept the same length and in
 * ascending step order. Every insertion and removal edits both arrays at the same place. The low
 * bit of a code word tells a script reference from an owned CEvent pointer, and Release frees only
 * the latter, so clearing, replacing or removing a moment destroys its event. Load fills both
 * arrays from a record and sorts them together; Prepare then prepares each event with the global
 * event variables set.
 */
#include "Object/TimeLine_Class.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "Code/Code_DataView.h"
#include "Object/Event_Class.h"
#include "Run/Run_Event.h"

CTimeLine::~CTimeLine() { Clear(); }

// Zero and odd words own nothing; an even non-zero word is a CEvent this time line owns.
void CTimeLine::Release(uintptr_t word) {
    if (word != 0 && !IsScript(word)) delete reinterpret_cast<CEvent*>(word);
}

uintptr_t CTimeLine::GetEvent(int place) const {
    return place >= 0 && place < m_codes.length ? m_codes.items[place] : 0;
}

int CTimeLine::GetTime(int place) const { return place >= 0 && place < m_steps.length ? m_steps.items[place] : 0; }

// A linear scan; with steps sorted, the first hit is the earliest of any equal steps.
int CTimeLine::FindMoment(int step) const {
    for (int i = 0; i < m_steps.length; ++i)
        if (m_steps.items[i] == step) return i;
    return -1;
}

int CTimeLine::FirstMomentFrom(double position) const {
    const int n = m_steps.length;
    if (n == 0) return 0;
    // Past the last step no moment remains: steps 10, 20, 30 with position 35 give 3.
    if (position > m_steps.items[n - 1]) return n;
    // For example, steps 10, 20, 30 with position 12.5 give 1, and position 10 gives 0.
    for (int i = 0; i < n; ++i)
        if (position <= m_steps.items[i]) return i;
    return n;
}

int CTimeLine::LastMomentUpTo(double position) const {
    const int n = m_steps.length;
    // Before the first step, no moment has been reached.
    if (n == 0 || position < m_steps.items[0]) return -1;
    // For example, steps 10, 20, 30 with position 25 give 1, and position 20 also gives 1.
    for (int i = n - 1; i >= 0; --i)
        if (m_steps.items[i] <= position) return i;
    return -1;
}

// place must be in 0 .. count. Both arrays grow first, then the tail moves up one slot so the
// order is kept.
void CTimeLine::InsertAt(int place, int step, uintptr_t code) {
    const int n = m_steps.length;
    m_steps.SetLength(n + 1);
    m_codes.SetLength(n + 1);
    // The elements from place to the old end; count 4 with place 1 moves 3.
    const size_t after = static_cast<size_t>(n - place);
    std::memmove(m_steps.items + place + 1, m_steps.items + place, after * sizeof(int32_t));
    std::memmove(m_codes.items + place + 1, m_codes.items + place, after * sizeof(uintptr_t));
    m_steps.items[place] = step;
    m_codes.items[place] = code;
}

// place must be in 0 .. count - 1. The word is released before the arrays close over it.
void CTimeLine::RemoveAt(int place) {
    const int n = m_steps.length;
    Release(m_codes.items[place]);
    const size_t after = static_cast<size_t>(n - place - 1);
    std::memmove(m_steps.items + place, m_steps.items + place + 1, after * sizeof(int32_t));
    std::memmove(m_codes.items + place, m_codes.items + place + 1, after * sizeof(uintptr_t));
    m_steps.SetLength(n - 1);
    m_codes.SetLength(n - 1);
}

void CTimeLine::AddMomentScript(int step, int script) {
    // Scans back from the end to the last moment not after the step, and the new moment goes just
    // after it. For steps 10, 30 and step 20, c stops at 0 and the insert is at place 1.
    int c = m_steps.length - 1;
    while (c >= 0 && m_steps.items[c] > step) --c;
    // A moment already at the step is left as it is.
    if (c >= 0 && m_steps.items[c] == step) return;
    InsertAt(c + 1, step, ScriptWord(script));
}

void CTimeLine::SetMomentScript(int step, int script) {
    const int place = FindMoment(step);
    if (place < 0) {
        AddMomentScript(step, script);
        return;
    }
    // The old event is destroyed; a script word is simply overwritten.
    Release(m_codes.items[place]);
    m_codes.items[place] = ScriptWord(script);
}

void CTimeLine::ClearMoment(int step) {
    const int n = m_steps.length;
    if (n == 0) return;
    // d stops at the first step not below the target, or at the last moment.
    int d = 0;
    while (d < n - 1 && m_steps.items[d] < step) ++d;
    // This also catches a target beyond the last step, where d sits on the last moment.
    if (m_steps.items[d] != step) return;
    RemoveAt(d);
}

void CTimeLine::Clear() {
    for (int i = 0; i < m_codes.length; ++i) Release(m_codes.items[i]);
    m_codes.SetLength(0);
    m_steps.SetLength(0);
}

bool CTimeLine::Load(const DataView& block, size_t record) {
    Clear();
    uint32_t moments;
    // The count is read from offset 4, after the name word.
    if (!block.U32(record + 4, &moments)) return false;
    // Each moment takes 8 bytes of the record.
    if (moments > (block.size - record - 8) / 8) return false;
    // An empty time line succeeds without growing the arrays.
    if (moments == 0) return true;
    const int n = static_cast<int>(moments);
    m_steps.SetLength(n);
    m_codes.SetLength(n);
    // Zeroed first, so that Clear after a failed event releases only the events already made.
    std::memset(m_codes.items, 0, sizeof(uintptr_t) * moments);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        const size_t at = record + 8 + 8 * static_cast<size_t>(i);
        uint32_t eventRef = 0;
        // The count check above keeps every pair inside the block, since 8 + 8 × M bytes from the
        // record fit within its size.
        block.S32(at, &m_steps.items[i]);
        block.U32(at + 4, &eventRef);
        // Every moment gets its own CEvent, even one with reference 0, so each loaded word is an
        // event pointer.
        auto* event = new CEvent();
        m_codes.items[i] = reinterpret_cast<uintptr_t>(event);
        // A failed event ends the loop; its event is already stored, and Clear frees it.
        if (eventRef != 0) ok = event->Load(block, eventRef);
    }
    if (!ok) {
        Clear();
        return false;
    }
    // The searches need ascending steps; a file out of order is put in order, equal steps keeping
    // the file's order.
    if (!std::is_sorted(m_steps.items, m_steps.items + n)) {
        // Sorts a permutation of places, then rebuilds both arrays from copies so that steps and
        // code words stay paired. Steps 20, 10, 20 give the order 1, 0, 2 and become 10, 20, 20,
        // with the first 20's code kept before the second's.
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [this](int a, int b) { return m_steps.items[a] < m_steps.items[b]; });
        std::vector<int32_t> steps(m_steps.items, m_steps.items + n);
        std::vector<uintptr_t> codes(m_codes.items, m_codes.items + n);
        for (int i = 0; i < n; ++i) {
            m_steps.items[i] = steps[static_cast<size_t>(order[static_cast<size_t>(i)])];
            m_codes.items[i] = codes[static_cast<size_t>(order[static_cast<size_t>(i)])];
        }
    }
    return true;
}

bool CTimeLine::Prepare() {
    event_type = 100000;
    for (int i = 0; i < m_steps.length; ++i) {
        event_number = m_steps.items[i];
        // A script word, or a zero word read through EventOf, gives null and is skipped.
        CEvent* event = EventOf(m_codes.items[i]);
        if (event != nullptr && !event->Prepare()) return false;
    }
    return true;
}
