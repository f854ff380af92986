#pragma once
// Starting other programs without a shell: an argument vector, never a command text.
#include <string>
#include <vector>

// Splits a command text into words: blanks separate, double quotes group (a backslash escapes a quote
// or a backslash inside them). No other character means anything.
std::vector<std::string> HostProcess_SplitWords(const char* text);
// Starts argv[0] (looked up on PATH) with the vector, in the folder when it is not empty. The
// process id, or -1 when it could not start. With a recorder set, the recorder takes the vector
// instead and the answer is 0.
int HostProcess_Start(const std::vector<std::string>& argv, const char* folder);
// True once the process has ended (and has been reaped).
bool HostProcess_Ended(int pid);
// Replaces starting by recording (tests and -headless); null starts for real again.
using HostProcessRecorder = void (*)(const std::vector<std::string>& argv);
void HostProcess_SetRecorder(HostProcessRecorder recorder);
bool HostProcess_HasRecorder();
