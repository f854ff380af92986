/*
 * Holds the option flags, the two output paths and the restart-loop flag; Options_Reset clears the
 * flags and frees the paths but leaves g_Relaunched.
 */
#include "Runner/Runner_Options.h"

#include <cstdlib>

bool g_OptHeadless = false;
bool g_OptNoErrors = false;
bool g_OptTrace = false;
bool g_OptVMTrace = false;
char* g_OptOutputFile = nullptr;
char* g_OptDebugOutputFile = nullptr;
bool g_Relaunched = false;

void Options_Reset() {
    g_OptHeadless = g_OptNoErrors = g_OptTrace = g_OptVMTrace = false;
    std::free(g_OptOutputFile);
    g_OptOutputFile = nullptr;
    std::free(g_OptDebugOutputFile);
    g_OptDebugOutputFile = nullptr;
}
