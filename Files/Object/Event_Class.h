#pragma once
// One piece of event code: an object's handler or a time-line moment. The event holds the code
// object made from the code index of its first action.
#include <cstddef>
#include <cstdint>

class CCode;
class CInstance;
struct DataView;

// The action-relative flag (argument_relative): actions set it while they run; every event starts
// with it clear and gives it back to whatever ran around it.
extern bool g_ArgumentRelative;

class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Reads an event record {u32 action count, action offsets}; of the actions only the first is
    // read: its u32 at offset 32 is the code index. Without game code, or without actions, the
    // event has no code. False when the record or its first action lies outside the block or the
    // code index names no code entry of the game.
    bool Load(const DataView& block, size_t record);
    // Compiled code and bytecode need nothing more: always true.
    bool Prepare() { return true; }
    // Runs the code for self and other with the relative flag cleared, then puts the flag back.
    // Answers the run's success.
    bool Execute(CInstance* self, CInstance* other);
    // The event keeps its code (object_event_clear calls this).
    void Clear() {}

    CCode* GetCode() const { return m_pCode; }
    // Gives the event a code object (owned from then on), freeing the one it held.
    void SetCode(CCode* code);

private:
    CCode* m_pCode = nullptr;  // owned: nothing else frees a listed code object
    const char* m_pText = "";
};
