#pragma once
// The script call stack of running compiled code: each compiled function links a frame in on entry
// and restores the head on exit. Error reports and crash handlers walk it from the head.

struct CallStackFrame {
    CallStackFrame* prev;   // the caller's frame
    const char* name;       // trace name of the code, such as "qvl_Script_scr_jump"
    int line;               // current source line, or -1
};

extern CallStackFrame* g_CallStackHead;

// For call paths that leave a compiled function early: the head goes back to the frame's caller.
inline void CallStack_Restore(CallStackFrame* frame) { g_CallStackHead = frame->prev; }

// Links a frame in for the lifetime of a scope, restoring the head on every exit.
class CallStackScope {
public:
    explicit CallStackScope(const char* name, int line = -1) : m_frame{g_CallStackHead, name, line} {
        g_CallStackHead = &m_frame;
    }
    ~CallStackScope() { g_CallStackHead = m_frame.prev; }
    CallStackScope(const CallStackScope&) = delete;
    CallStackScope& operator=(const CallStackScope&) = delete;
    CallStackFrame& Frame() { return m_frame; }

private:
    CallStackFrame m_frame;
};
