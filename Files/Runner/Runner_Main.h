#pragma once
// The runner's process-level requests.

// Posts the quit request to the main window; the main loop stops when it reads it.
void Runner_PostQuit();
