#pragma once
// Keyboard and mouse state.

// Clears all keyboard and mouse state.
void IO_Clear();
