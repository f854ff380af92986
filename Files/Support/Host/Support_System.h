#pragma once
// System information for scripts.

// This game's identifier of the machine in a new memory-manager text: 32 lower-case hexadecimal
// digits, the same on every call on one machine, different for each game; "NOT SUPPORTED" when the
// machine has no identifier. The system's own identifier is only a key here and never leaves.
void OS_GetMachineId(char** out);
// The same over the identifier in the given file and the given game name.
char* OS_MachineIdFrom(const char* machineIdFile, const char* gameName);
