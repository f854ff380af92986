#include "Services/TextConsole.h"

#include <cstdio>

#include "Services/Options.h"

void (*g_ConsoleToDebugger)(const char* text) = nullptr;

void TConsole::OutputV(const char* fmt, va_list ap) {
    char text[4096];
    vsnprintf(text, sizeof text, fmt, ap);
    if (g_ConsoleToDebugger) g_ConsoleToDebugger(text);
    const char* path = m_debug ? g_OptDebugOutputFile : g_OptOutputFile;
    if (path) {
        if (FILE* f = std::fopen(path, "a+")) {
            std::fputs(text, f);
            std::fclose(f);
        }
    }
    if (!g_OptHeadless) std::fputs(text, stdout);
}
