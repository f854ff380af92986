#pragma once
// Run-wide state, in two lifetimes.
//
// The process: the consoles, the error state, the value runtime, the clock, the options ini and the
// first game path (a relaunched pass keeps both), the argument list and a launch request. Made by
// RunWide_Init before the first pass and released by RunWide_Release after the last.
//
// A pass of the restart loop: every table a game fills (variables, code, scripts, sprites, rooms,
// textures, the graphics state, the general settings) and the pass's own values (game file path,
// game folder, run values). Made by Runner_InitPass at the top of each pass and released by
// Runner_ReleaseGlobals at its end, so the next pass starts clean. Nothing is built by static
// constructors.

// The process's state, then a first pass's (so a test can use the tables without running a pass).
void RunWide_Init();
// Everything: the pass's state, then the process's.
void RunWide_Release();

void Runner_InitPass();
void Runner_ReleaseGlobals();
