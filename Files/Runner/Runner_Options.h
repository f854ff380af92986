#pragma once
// Option state of the runner, set by the command-line parse at the top of every pass.

extern bool g_OptHeadless;     // -headless: no dialogs, no splash, no standard output from consoles
extern bool g_OptNoErrors;     // -noerrors: errors are logged but never shown in the dialog
extern bool g_OptTrace;        // -trace
extern bool g_OptVMTrace;      // -vmtrace
extern char* g_OptOutputFile;       // -output: the main console also appends here
extern char* g_OptDebugOutputFile;  // -debugoutput: the debug console appends here

// Process state of the restart loop.
extern bool g_Relaunched;      // this pass was started by another game's launch request

void Options_Reset();
