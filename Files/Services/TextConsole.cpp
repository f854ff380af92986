#include "Services/TextConsole.h"

#include <cstdio>
#include <mutex>

#include "Services/DebugCapture.h"
#include "Services/Options.h"
#include "Services/RunSettings.h"

namespace {
// The debugger's keep-alive thread prints too; one lock for both consoles keeps lines whole. It is
// recursive: a memory report raised while a message is printed (the capture's first buffer) prints
// through the consoles again on the same thread.
std::recursive_mutex g_outputLock;

// Writes text to standard output with every CR LF and LF CR pair folded into one LF.
void PutFolded(const char* text) {
    char out[4096];
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) {
            out[n++] = '\n';
            ++p;
        } else {
            out[n++] = *p;
        }
    }
    std::fwrite(out, 1, n, stdout);
}
}  // namespace

void TConsole::OutputV(const char* fmt, va_list ap) {
    if (!fmt) return;
    std::lock_guard<std::recursive_mutex> lock(g_outputLock);
    const bool newer = g_General.major >= 2;
    if (!newer && !g_OptHeadless) {
        va_list whole;
        va_copy(whole, ap);
        std::vfprintf(stdout, fmt, whole);
        va_end(whole);
    }
    char text[4096];
    std::vsnprintf(text, sizeof text, fmt, ap);
    if (Debug_CaptureOn()) Debug_CaptureText(text);
    const char* path = m_debug ? g_OptDebugOutputFile : g_OptOutputFile;
    if (path) {
        if (FILE* f = std::fopen(path, "a+")) {
            std::fputs(text, f);
            std::fclose(f);
        }
    }
    if (newer && !g_OptHeadless) PutFolded(text);
    std::fflush(stdout);
}
