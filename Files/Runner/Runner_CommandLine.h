#pragma once
// The runner's command line: split into tokens, matched against the runner's options (their state is
// in Runner_Options.h) and kept as the parameter list that parameter_count and parameter_string read.
#include <cstddef>

// Resets the option state and the parameter list, then takes every token of the text in turn. An
// option that takes values takes the following tokens; a token that matches nothing is ignored but
// still counted as a parameter. Null text leaves both empty.
void Runner_ParseCommandLine(const char* text);
// The same parse over tokens that are already separated (a process's argument vector, or the values
// a relaunch hands over): each is taken whole, quotes and blanks included.
void Runner_ParseArguments(int count, const char* const* args);

// Reads the next token at or after pos: characters below '!' separate tokens (bytes of 0x80 and up
// are ordinary, so UTF-8 stays whole), '"' toggles quoting and is dropped. The token goes into the
// argument buffer and a copy is appended to the parameter list. Answers the position after it; at the
// end of the text the buffer is left empty and nothing is appended.
size_t Runner_NextArgument(size_t pos, const char* text);
// The token read last.
const char* Runner_Argument();

// Parameter list: every token in order, the program name first when the text starts with it.
int Runner_ParameterCount();
// Parameter n, or "" when n is outside 0 to count - 1.
const char* Runner_Parameter(int n);

// Frees the parameter list and the argument buffer.
void Runner_CommandLineRelease();
