#pragma once
// The runner's text console: each line goes to the connected debugger, to a log file and to
// standard output.
#include "Services/Console.h"

// Each line for a connected debugger; the debugger link installs it when the program starts (null:
// no link in the program).
extern void (*g_ConsoleToDebugger)(const char* text);

class TConsole : public tagIConsole {
public:
    // debug: this is the debug-output console, logging to the -debugoutput file; otherwise it logs
    // to the -output file.
    explicit TConsole(bool debug) : m_debug(debug) {}
    bool Open(const char*, const char*) override { return true; }
    // Formats into 4,096 bytes (longer lines are cut), then forwards the text to a connected
    // debugger, appends it to the log file (opened "a+" for each line so nothing is lost at a crash)
    // and prints it to standard output unless headless.
    void OutputV(const char* fmt, va_list ap) override;
    bool IsDebug() const { return m_debug; }

private:
    bool m_debug;
};
