/*
 * Formats a message, cut to 4095 characters, and sends it to a connected debugger. It appends it
 * to the debug output file or the normal output file, and prints it to stdout unless headless.
 */
#include "Debug/Debug_Console.h"

#include <cstdio>

#include "Debug/Debug_Link.h"
#include "Runner/Runner_Options.h"

void TConsole::OutputV(const char* fmt, va_list ap) {
    char text[4096];
    vsnprintf(text, sizeof text, fmt, ap);
    if (Debug_IsConnected()) Debug_SendOutput(text);
    const char* path = m_debug ? g_OptDebugOutputFile : g_OptOutputFile;
    if (path) {
        if (FILE* f = std::fopen(path, "a+")) {
            std::fputs(text, f);
            std::fclose(f);
        }
    }
    if (!g_OptHeadless) std::fputs(text, stdout);
}
