#pragma once
// The runner's process: the entry that runs one game after another in passes of a restart loop,
// the process-level requests (quit, launching another game), the message pump and the crash
// handlers of headless runs.
#include <cstdint>

#include "Code/Code_CompiledModule.h"
#include "Services/Process.h"

// The process: records the main thread, keeps the arguments (argv[0] is the program), moves the '@'
// files once, then runs passes until none asks for another. `describe` builds the compiled module's
// descriptor (null: no compiled module). Answers the exit code: 0, or 1 when the last pass could not
// load, prepare or start its game.
int Runner_Main(int argc, const char* const* argv, CompiledModuleDescribeFn describe);

// Test option: every pass's main loop ends after this many frames (0: no limit).
void Runner_SetFrameLimit(int frames);

// The quit request, the message pump, the main thread and the per-step services are the process's
// services (Services/Process.h); the runner installs the launch request's hook.

// zkg_player_run: asks for another game to be run (resolved in the game's folder, else in the save
// area), with its own save-folder name; the current game is run again when it ends. Logs "Launching
// game from zkg_player_run..\n". False, and nothing asked, when the game cannot be found or a path
// or the save-folder name does not fit.
bool Runner_PlayerRun(const char* game, const char* saveFolder);
// zkg_player_restarted: 0 in the first pass of the process, 1 in every later one.
int Runner_PlayerRestarted();

// End of a pass: a launch request makes the next pass run the requested game (relaunched, with
// "-exit" naming the game to return to); else an "-exit" game makes the next pass run that game
// again; else the process ends after this pass. The next pass receives its paths as separate
// arguments, so no character of a path can change how it is read.
void Runner_PrepareRelaunch();
// Whether another pass follows.
bool Runner_RestartRequested();
// The argument list the next pass parses (after Runner_PrepareRelaunch).
int Runner_CommandLineCount();
const char* Runner_CommandLineArgument(int n);  // "" outside the list

// Headless crash handlers: a crash prints "Exception detected during headless!" and the script
// call stack to standard error and ends with code 1; an abort prints the runtime report line and
// ends with code 1. The texts are written with write(2), so they are safe inside a signal handler.
void Runner_InstallCrashHooks();
[[noreturn]] void Runner_ExceptionFilter(uint32_t code, const void* address);
[[noreturn]] void Runner_RuntimeReportHook(int type, const char* file, int line, const char* text);

// Frees the process state (the argument list and a launch request) at the end of the process.
void Runner_ProcessRelease();
