#pragma once
// Small platform queries shared by the dialogs, the text drawing and the buffer code.

// The value of an environment variable in a new memory-manager block, or null when it is not set.
char* Platform_GetEnvironmentVariable(const char* name);

// Whether vertex data must be byte-swapped for the device: never on this platform.
bool Vertex_NeedsByteSwap();

// Appends the platform family's constants to the constant table; Code_Constant_Init calls it last.
// None are registered on this platform yet.
void Platform_RegisterConstants();

// The process's current folder as a new memory-manager text (null when it cannot be read).
char* Platform_GetWorkingDirectory();
// Reads the temporary folder ($TMPDIR, else "/tmp") once and keeps it for the run; the release
// gives it back.
void Platform_InitTempDirectory();
void Platform_ReleaseTempDirectory();
// The kept temporary folder; outside init..release the environment's current answer (valid while the
// environment is unchanged).
const char* Platform_GetTempDirectory();
