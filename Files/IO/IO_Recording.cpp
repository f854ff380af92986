/*
 * Turns the step state into fixed-size little-endian records, writing one each step while
 * recording or reading one each step during playback. IO_OpenRecording reads the options, opens
 * the file and installs ReadPlayback and WriteRecord as step hooks. The hooks share the file, the
 * mode flag and one record buffer. Pack and unpack walk the fields in the same order, so changing
 * one means changing the other: 2 + 1025×2 + 4 + 4 + 3×256 + 2×10×4 + 3×30 + 2×10 + 4×4 gives the
 * 3,034 bytes.
 */
#include "IO/IO_Recording.h"

#include <cstring>

#include "Services/Console.h"
#include "Services/LoadSave.h"
#include "Services/Options.h"

namespace {

FILE* g_file = nullptr;
bool g_playback = false;
uint8_t g_record[kIORecordSize];

// Appends at p with no bounds check, so the caller's buffer must hold the whole record.
struct Writer {
    uint8_t* p;
    void U8s(const uint8_t* bytes, int n) {
        std::memcpy(p, bytes, static_cast<size_t>(n));
        p += n;
    }
    void U16(uint16_t v) {
        *p++ = static_cast<uint8_t>(v);
        *p++ = static_cast<uint8_t>(v >> 8);
    }
    // Writes the lowest byte first whatever the host's byte order, so a file plays back on any
    // machine.
    void I32(int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) *p++ = static_cast<uint8_t>(u >> (8 * i));
    }
    void I32s(const int32_t* v, int n) {
        for (int i = 0; i < n; ++i) I32(v[i]);
    }
};

struct Reader {
    const uint8_t* p;
    void U8s(uint8_t* bytes, int n) {
        std::memcpy(bytes, p, static_cast<size_t>(n));
        p += n;
    }
    uint16_t U16() {
        uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        p += 2;
        return v;
    }
    int32_t I32() {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
        p += 4;
        return static_cast<int32_t>(u);
    }
    void I32s(int32_t* v, int n) {
        for (int i = 0; i < n; ++i) v[i] = I32();
    }
};

constexpr int kMouseSlots = kIOMouseDevices * kIOMouseButtons;

// A playback step: a whole record or nothing (the state keeps its held keys after the last one).
bool ReadPlayback() {
    if (!g_playback || !g_file) return false;
    // A short read at the end of the file leaves the step state untouched but still returns true,
    // so the latch is skipped and the last record's keys stay held.
    if (std::fread(g_record, 1, kIORecordSize, g_file) == static_cast<size_t>(kIORecordSize)) {
        IO_UnpackRecord(g_record, g_IOStep);
        // Recounts the length, capped at 1,024, because the unpacked string carries no length of
        // its own.
        int n = 0;
        while (n < kIOKeyStringMax && g_IOStep.keyString[n] != 0) ++n;
        g_IOKeyStringLength = n;
    }
    return true;
}

void WriteRecord() {
    // After a failure closes the file, the hooks stay installed but return here at once.
    if (g_playback || !g_file) return;
    IO_PackRecord(g_IOStep, g_record);
    if (std::fwrite(g_record, 1, kIORecordSize, g_file) != static_cast<size_t>(kIORecordSize) ||
        std::fflush(g_file) != 0) {
        dbg_output_csol->Output("Input recording stopped: cannot write to \"%s\"\n", g_OptInputFile ? g_OptInputFile : "");
        IO_CloseRecording();
    }
}

}  // namespace

void IO_PackRecord(const IO_State& s, uint8_t out[kIORecordSize]) {
    Writer w{out};
    w.U16(s.lastChar);
    bool ended = false;
    // Once the terminator is seen, every later code is written as 0, so leftover characters behind
    // it never reach the file and equal states give equal records.
    for (int i = 0; i < kIOKeyStringSize; ++i) {
        uint16_t c = ended ? 0 : s.keyString[i];
        ended = ended || c == 0;
        w.U16(c);
    }
    w.I32(s.lastKey);
    w.I32(s.currentKey);
    w.U8s(s.keyDown, kIOKeyCount);
    w.U8s(s.keyReleased, kIOKeyCount);
    w.U8s(s.keyPressed, kIOKeyCount);
    w.I32s(s.mouseLastButton, kIOMouseDevices);
    w.I32s(s.mouseButton, kIOMouseDevices);
    w.U8s(s.mouseDown, kMouseSlots);
    w.U8s(s.mouseReleased, kMouseSlots);
    w.U8s(s.mousePressed, kMouseSlots);
    w.U8s(s.wheelUp, kIOMouseDevices);
    w.U8s(s.wheelDown, kIOMouseDevices);
    w.I32(s.cursorX);
    w.I32(s.cursorY);
    w.I32(s.lastWindowMouseX);
    w.I32(s.lastWindowMouseY);
}

void IO_UnpackRecord(const uint8_t in[kIORecordSize], IO_State& s) {
    Reader r{in};
    s.lastChar = r.U16();
    for (uint16_t& c : s.keyString) c = r.U16();
    s.keyString[kIOKeyStringMax] = 0;   // a record without a terminator still ends here
    s.lastKey = r.I32();
    s.currentKey = r.I32();
    r.U8s(s.keyDown, kIOKeyCount);
    r.U8s(s.keyReleased, kIOKeyCount);
    r.U8s(s.keyPressed, kIOKeyCount);
    r.I32s(s.mouseLastButton, kIOMouseDevices);
    r.I32s(s.mouseButton, kIOMouseDevices);
    r.U8s(s.mouseDown, kMouseSlots);
    r.U8s(s.mouseReleased, kMouseSlots);
    r.U8s(s.mousePressed, kMouseSlots);
    r.U8s(s.wheelUp, kIOMouseDevices);
    r.U8s(s.wheelDown, kIOMouseDevices);
    s.cursorX = r.I32();
    s.cursorY = r.I32();
    s.lastWindowMouseX = r.I32();
    s.lastWindowMouseY = r.I32();
}

void IO_OpenRecording() {
    // Closing first lets a second call reopen without leaking the earlier file.
    IO_CloseRecording();
    if (!(g_OptRecord || g_OptPlayback) || !g_OptInputFile || !*g_OptInputFile) return;
    g_playback = g_OptPlayback;
    // Playback wins when both options are set, and it switches the record option off.
    if (g_playback) g_OptRecord = false;
    // "w+b" truncates an existing file, so a new recording replaces the old one.
    g_file = File_OpenUTF8(g_OptInputFile, g_playback ? "rb" : "w+b");
    if (!g_file) {
        dbg_output_csol->Output("Cannot open \"%s\" for input %s\n", g_OptInputFile, g_playback ? "playback" : "recording");
        g_playback = false;
        return;
    }
    // One packed write and one flush a step: the stream's own buffer would only add a copy.
    std::setvbuf(g_file, nullptr, _IONBF, 0);
    // The hooks are set only after a successful open; on failure they stay as they were.
    g_IOHooks.readPlayback = ReadPlayback;
    g_IOHooks.writeRecord = WriteRecord;
}

void IO_CloseRecording() {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    g_playback = false;
}

bool IO_Recording() { return g_file && !g_playback; }
bool IO_PlayingBack() { return g_file && g_playback; }
