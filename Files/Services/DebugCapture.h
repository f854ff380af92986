#pragma once
// The debugger's capture of console text: while the switch is on, each console line is kept in a
// 32,768-byte text that the debugger's status reply hands over and empties. Nothing in the runner
// switches it on; the debugger link and tests do.
class CStream;

// Whether console text goes into the capture (off at start).
bool Debug_CaptureOn();
void Debug_SetCapture(bool on);

// Appends a text; a text that would take the held text past 32,766 characters is dropped whole. The
// buffer is made on first use.
void Debug_CaptureText(const char* text);

// Writes the held text to a reply as u32 (length + 1), the text and its zero byte, and empties it.
// With no buffer yet: u32 1 and a zero byte.
void Debug_WriteCapturedText(CStream* reply);

// Copies the held text (at most capacity - 1 characters) into out and empties the capture; answers
// its length, or -1 when no buffer was made yet.
long Debug_TakeCapturedText(char* out, unsigned long capacity);

// Frees the buffer (run end, tests).
void Debug_ReleaseCapture();
