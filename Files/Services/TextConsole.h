#pragma once
// The runner's text console: each message goes to standard output, to a log file and, while the
// debugger's capture is on, into the capture.
#include "Services/Console.h"

class TConsole : public tagIConsole {
public:
    // debug: this is the debug-output console, logging to the -debugoutput file; otherwise it logs
    // to the -output file.
    explicit TConsole(bool debug) : m_debug(debug) {}
    bool Open(const char*, const char*) override { return true; }
    // Prints one message; a null format prints nothing. Data of the older format (major below 2)
    // prints the format and arguments to standard output whole; the message is then formatted into
    // 4,096 bytes (longer messages are cut) for the capture and the log file (opened "a+" for each
    // message so nothing is lost at a crash); newer data prints that cut text with CR LF and LF CR
    // folded into LF. Nothing reaches standard output when headless; it is flushed after every
    // message. One lock keeps messages of different threads whole.
    void OutputV(const char* fmt, va_list ap) override;
    bool IsDebug() const { return m_debug; }

private:
    bool m_debug;
};
