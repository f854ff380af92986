/*
 * Holds the current frame and the frame callbacks, both empty until VM_Init or a run fills them.
 */
#include "Code/VM_Frame.h"

VMFrame* g_VMFrame = nullptr;
// Both callbacks stay null until VM_Init or VM_Exec sets them, so callers must test them.
VMFrameOps g_VMFrameOps = {nullptr, nullptr};
