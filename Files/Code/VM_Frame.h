#pragma once
// The interpreter's frame of one code run, as error reports see it. The interpreter owns the frame
// record and fills g_VMFrameOps; until it does, no frame is ever current.

struct VMFrame;

// The current frame (the head of the frame chain), or null while no bytecode runs.
extern VMFrame* g_VMFrame;

// Where a frame's executing instruction is in its source.
struct VMFrameSource {
    const char* codeName = nullptr;   // the frame's code name
    bool hasLineTable = false;        // the fields below are filled only when the code has a line table
    int line = -1;                    // line number, or -1
    char* directiveName = nullptr;    // name token of the "#line" directive governing the line, or
                                      // null; allocated with malloc, the caller frees it
    const char* lineText = nullptr;   // text of the source line
};

struct VMFrameOps {
    void (*describe)(VMFrame* frame, VMFrameSource* out);
    // Ends the frame's current run: pc to the code size, call depth 0.
    void (*finish)(VMFrame* frame);
};

extern VMFrameOps g_VMFrameOps;
