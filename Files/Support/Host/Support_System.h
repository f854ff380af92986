#pragma once
// System information for scripts.

// This game's identifier of the machine in a new memory-manager text: 32 lower-case hexadecimal
// digits, the same on every call on one machine, different for each game; "NOT SUPPORTED" when the
// machine has no identifier. The system's own identifier is only a key here and never leaves.
void OS_GetMachineId(char** out);
// The same over the identifier in the given file and the given game name.
char* OS_MachineIdFrom(const char* machineIdFile, const char* gameName);

// The system's version as major × 65,536 + minor (from uname's release), -1 when unknown.
double OS_GetVersion();
// The same from a release text such as "6.1.0-13-amd64".
double OS_VersionFromRelease(const char* release);
// The user's language code ("de" for "de_DE.UTF-8") from LC_ALL, LC_MESSAGES, then LANG; "--" when
// none is set or the code is not a known language. A constant text.
const char* OS_GetLanguage();
// The same from a locale text.
const char* OS_LanguageFromLocale(const char* locale);
// The user's country code ("DE" for "de_DE.UTF-8") in a new memory-manager text; "" when none.
char* OS_GetRegion();
char* OS_RegionFromLocale(const char* locale);
// True when a network interface other than loopback is up.
bool OS_IsNetworkConnected();
// The screen's pixels per inch; 96 when the screen cannot be asked.
double Display_GetDpiX();
double Display_GetDpiY();
// The machine-information fragment of the usage report in a new memory-manager text: "cpu" (the
// processor's model name), "cpuN" (logical processors), "w64" (1), "phyM" (physical memory in MB),
// "ldM" (memory in use, percent) and "mon" (displays), each written as "\"key\" : \"value\", ".
char* OS_GetMachineInfo();
// A new ds_map of the display adapters (under the store lock): per adapter i
// "video_adapter_<i>_name", "_device_name", "_driver_version_high", "_driver_version_low" (0) and
// "_device_identifier" (a GUID text of zeros). The caller owns it.
int OS_GetVideoAdapterInfo();
// os_get_info: the adapter map with the machine identifier under "udid" when the machine has one.
int OS_GetInfo();
// Processor cores and logical processors.
void CPU_GetCoreCounts(int* cores, int* logical);

// set_program_priority: -3 .. 3 to the process's and the calling thread's nice value (19, 10, 5, 0,
// -5, -10, -20); any other value is normal (0). Best effort: a value the system refuses is ignored.
int Process_NiceForPriority(int priority);
void Process_SetPriority(int priority);
// The main window has the keyboard focus.
bool Window_HasFocus();
// Replaces the slot's text with a copy of the text without its leading and trailing bytes of 32 or
// less read as signed (control characters, spaces and every byte from 128 up); a null text leaves
// the slot null. Memory-manager texts.
void Text_SetTrimmed(char** slot, const char* text);
