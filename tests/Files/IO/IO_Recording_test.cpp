// Input recording and playback through the step's input phase and a real file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/IO/InputTestSupport.h"
#include "IO/IO_Main.h"
#include "IO/IO_Recording.h"
#include "IO/IO_VirtualButtons.h"
#include "IO/IO_Window.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "TempFolder.h"

namespace ZK_UNITY_ID {

namespace {

using Record = std::vector<uint8_t>;

// Collects each debug console message, so tests can assert that nothing was reported, or exactly
// one line.
class LineConsole : public tagIConsole {
public:
    void OutputV(const char* fmt, va_list ap) override {
        char line[512];
        std::vsnprintf(line, sizeof line, fmt, ap);
        lines.emplace_back(line);
    }
    std::vector<std::string> lines;
};

// TearDown ends IO and resets the step hooks and the record, playback and file options, so the
// next test starts with neither recording nor playback.
class RecordingTest : public RunWideTest {
protected:
    void SetUp() override {
        RunWideTest::SetUp();
        m_saved = dbg_output_csol;
        dbg_output_csol = &console;
    }
    void TearDown() override {
        IO_End();
        g_IOHooks = IO_StepHooks{};
        g_OptRecord = g_OptPlayback = false;
        Options_SetText(&g_OptInputFile, nullptr);
        dbg_output_csol = m_saved;
        RunWideTest::TearDown();
    }
    // A run's start-up with the command line's options.
    static void Start(bool record, bool playback, const std::string& file) {
        g_OptRecord = record;
        g_OptPlayback = playback;
        Options_SetText(&g_OptInputFile, file.c_str());
        IO_Init();
    }
    // IO_End closes any open record or playback file before the hooks and options are replaced;
    // Start then opens again as a fresh run would.
    static void Restart(bool record, bool playback, const std::string& file) {
        IO_End();
        g_IOHooks = IO_StepHooks{};
        Start(record, playback, file);
    }
    // Packs the current step's state into kIORecordSize bytes, the unit written to and read from
    // the file for each step.
    static Record StepRecord() {
        Record r(kIORecordSize);
        IO_PackRecord(g_IOStep, r.data());
        return r;
    }
    LineConsole console;
    TempFolder folder;

private:
    tagIConsole* m_saved = nullptr;
};

TEST_F(RecordingTest, ARecordedRunReplaysStepByStepAndKeepsHeldKeysAfterTheEnd) {
    const std::string file = folder / "input.rec";
    Start(true, false, file);
    ASSERT_TRUE(IO_Recording());
    IO_VirtualKeyAdd(0, 0, 50, 50, 'V');
    // Step by step: messages before the step, and a touch on the virtual key in step 3.
    const std::vector<std::function<void()>> script = {
        [] {},
        [] { IO_OnKeyDown('A', 0, false); IO_OnChar('a'); },
        [] { IO_OnMouseDown(1, 7, 8); IO_SetWindowMouse(7, 8); },
        [] { g_IOPointersStep[0] = PointerRecord{static_cast<int32_t>(0x80000000u), 10, 10, 0, 0}; },
        [] { IO_OnKeyUp('A', 0); IO_OnKeyDown('B', 0, false); IO_OnChar('b'); },
    };
    std::vector<Record> recorded;
    // A step's messages arrive before IO_StartStep, which folds them into g_IOStep and writes one
    // record.
    for (const auto& before : script) {
        before();
        IO_StartStep();
        recorded.push_back(StepRecord());
    }
    // Key tables are one byte per key code: down at 2060, released at 2316, pressed at 2572. The
    // touch at 10,10 lies inside the virtual key's 50 by 50 box, so 'V' is pressed in step 3 and
    // released in step 4.
    EXPECT_EQ(recorded[3][2572 + 'V'], 1) << "the touched virtual key is pressed in the record";
    EXPECT_EQ(recorded[4][2060 + 'V'], 0);
    EXPECT_EQ(recorded[4][2316 + 'V'], 1);
    // The file grows by one record per step: 5 steps give 5 * kIORecordSize bytes.
    EXPECT_EQ(TempFolder::Read(file).size(), script.size() * kIORecordSize);

    // "-record" beside "-playback": only playback, the file is neither truncated nor written.
    Restart(true, true, file);
    EXPECT_TRUE(IO_PlayingBack());
    EXPECT_FALSE(g_OptRecord);
    // These values must survive the replay. mouse_x keeps 123, and the window mouse and the Q
    // press are ignored.
    g_IOStep.mouseX[0] = 123;
    IO_SetWindowMouse(99, 98);
    IO_OnKeyDown('Q', 0, false);   // real input is not used while playing back
    for (size_t i = 0; i < recorded.size(); ++i) {
        IO_StartStep();
        EXPECT_EQ(StepRecord(), recorded[i]) << "step " << i;
    }
    EXPECT_EQ(IO_GetDeviceMouseX(0), 123) << "mouse_x keeps its value during playback";
    // One step past the end of the file: B from the last record stays down but is no longer
    // pressed, mouse button 1 stays held, and the typed string is "ab".
    IO_StartStep();
    EXPECT_EQ(IO_KeyDown('B'), 1);
    EXPECT_EQ(IO_KeyPressed('B'), 0);
    EXPECT_EQ(IO_KeyDown('Q'), 0);
    EXPECT_EQ(IO_ButtonDown(1, 0), 1);
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "ab");
    EXPECT_EQ(TempFolder::Read(file).size(), recorded.size() * kIORecordSize);
    EXPECT_TRUE(console.lines.empty());
}

// The golden layout runs as follows. lastChar is at 0. keyString holds 1,025 two-byte codes from
// 2, so lastKey lands at 2052. lastKey and currentKey take 4 bytes each, followed by three
// 256-byte key tables. Ten 4-byte last buttons start at 2828 and ten buttons at 2868. Three
// 30-byte mouse tables follow, then two 10-byte wheel tables, then four 4-byte cursor values
// ending at byte 3034.
TEST_F(RecordingTest, TheRecordLayoutIsFieldByFieldLittleEndian) {
    IO_State s;
    std::memset(&s, 0xAB, sizeof s);   // stale values after the string's terminator must not leak
    s.lastChar = 0x1234;
    s.keyString[0] = 'h';
    s.keyString[1] = 0x263A;
    s.keyString[2] = 0;
    s.lastKey = -2;
    s.currentKey = 0x01020304;
    std::memset(s.keyDown, 0, sizeof s.keyDown);
    std::memset(s.keyReleased, 0, sizeof s.keyReleased);
    std::memset(s.keyPressed, 0, sizeof s.keyPressed);
    s.keyDown[1] = 1;
    s.keyReleased[2] = 1;
    s.keyPressed[3] = 1;
    for (int d = 0; d < kIOMouseDevices; ++d) s.mouseLastButton[d] = d, s.mouseButton[d] = 10 + d;
    std::memset(s.mouseDown, 0, 30);
    std::memset(s.mouseReleased, 0, 30);
    std::memset(s.mousePressed, 0, 30);
    s.mouseDown[0] = s.mouseReleased[1] = s.mousePressed[29] = 1;
    std::memset(s.wheelUp, 0, 10);
    std::memset(s.wheelDown, 0, 10);
    s.wheelUp[9] = s.wheelDown[0] = 1;
    s.cursorX = 640, s.cursorY = -1, s.lastWindowMouseX = 5, s.lastWindowMouseY = 6;

    Record golden(kIORecordSize, 0);
    // Writes the low n bytes of v, lowest first, so -2 becomes FE FF FF FF.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) golden[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(0, 0x1234, 2);
    put(2, 'h', 2);
    put(4, 0x263A, 2);
    put(2052, static_cast<uint32_t>(-2), 4);
    put(2056, 0x01020304, 4);
    golden[2060 + 1] = golden[2316 + 2] = golden[2572 + 3] = 1;   // down, released, pressed
    for (int d = 0; d < 10; ++d) put(2828 + 4 * d, d, 4), put(2868 + 4 * d, 10 + d, 4);
    golden[2908] = golden[2938 + 1] = golden[2968 + 29] = 1;
    golden[2998 + 9] = golden[3008] = 1;
    put(3018, 640, 4);
    put(3022, static_cast<uint32_t>(-1), 4);
    put(3026, 5, 4);
    put(3030, 6, 4);
    Record packed(kIORecordSize);
    IO_PackRecord(s, packed.data());
    EXPECT_EQ(packed, golden);

    // Unpacking and then packing again must give the same bytes, so no field is lost in either
    // direction.
    IO_State back;
    std::memset(&back, 0, sizeof back);
    IO_UnpackRecord(golden.data(), back);
    Record again(kIORecordSize);
    IO_PackRecord(back, again.data());
    EXPECT_EQ(again, golden);
}

// Each case lists K's down and pressed flags after successive steps, for files that are empty, end
// in a partial record or hold whole records.
TEST_F(RecordingTest, PlaybackFilesOfEveryShape) {
    Record held(kIORecordSize, 0);
    held[2060 + 'K'] = 1;      // K held
    held[2572 + 'K'] = 1;
    Record devices(kIORecordSize, 0);
    for (int d = 1; d < 10; ++d) devices[2908 + d * 3] = 1, devices[2828 + 4 * d] = 1, devices[2998 + d] = 1;
    Record longString(kIORecordSize, 0);
    for (int i = 0; i < 1025; ++i) longString[2 + 2 * i] = 'x';
    struct Case {
        const char* what;
        std::vector<Record> records;
        size_t cut;   // bytes dropped from the end of the file
        std::vector<std::string> afterSteps;   // key K down/pressed after each step
    };
    // Truncated: the first record presses K, the cut second record is not applied, and K stays
    // down with pressed cleared. Whole: the zero second record releases K.
    const Case cases[] = {
        {"empty file", {}, 0, {"00", "00"}},
        {"truncated last record", {held, held}, 1, {"11", "10", "10"}},
        {"whole records", {held, Record(kIORecordSize, 0)}, 0, {"11", "00", "00"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes;
        for (const Record& r : c.records) bytes.append(r.begin(), r.end());
        bytes.resize(bytes.size() - c.cut);
        const std::string file = folder / ("play" + std::to_string(run++));
        TempFolder::Write(file, bytes);
        Restart(false, true, file);
        ASSERT_TRUE(IO_PlayingBack());
        for (const std::string& expect : c.afterSteps) {
            IO_StartStep();
            EXPECT_EQ(std::string() + char('0' + IO_KeyDown('K')) + char('0' + IO_KeyPressed('K')), expect);
        }
    }
    // 1,025 non-zero codes: the string still ends within its 1,024 characters.
    {
        const std::string file = folder / "string";
        TempFolder::Write(file, std::string(longString.begin(), longString.end()));
        Restart(false, true, file);
        IO_StartStep();
        // 1,025 'x' codes leave no terminator in the record, yet the unpacked string stops at
        // 1,024 characters.
        EXPECT_EQ(std::strlen(IO_GetKeyboardString()), 1024u);
        EXPECT_EQ(g_IOKeyStringLength, 1024);
    }
    // Devices 1-9 take their values from the record.
    {
        const std::string file = folder / "devices";
        TempFolder::Write(file, std::string(devices.begin(), devices.end()));
        Restart(false, true, file);
        IO_StartStep();
        // Each of devices 1 to 9 has button 1 down, last button 1 and wheel up in the record,
        // while device 0 is all zero.
        for (int d = 1; d < 10; ++d) {
            EXPECT_EQ(IO_ButtonDown(1, d), 1) << d;
            EXPECT_EQ(IO_GetLastButton(d), 1) << d;
            EXPECT_EQ(IO_WheelUp(d), 1) << d;
        }
        EXPECT_EQ(IO_ButtonDown(1, 0), 0);
    }
    EXPECT_TRUE(console.lines.empty());
}

// An unopenable file prints one line naming it and leaves that mode off. /dev/full opens for
// recording but its writes fail, which turns recording off within two steps and reports once.
TEST_F(RecordingTest, FilesThatFailAreReportedOnce) {
    Start(false, true, folder / "missing/input.rec");
    EXPECT_FALSE(IO_PlayingBack());
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find("missing/input.rec"), std::string::npos);
    IO_StartStep();
    IO_OnKeyDown('A', 0, false);
    IO_StartStep();
    // Without a playback file the step uses the real key messages.
    EXPECT_EQ(IO_KeyDown('A'), 1) << "without a file the real input is used";

    Restart(true, false, folder / "missing/out.rec");
    EXPECT_FALSE(IO_Recording());
    // The second failure adds exactly one more line.
    EXPECT_EQ(console.lines.size(), 2u);

    console.lines.clear();
    Restart(true, false, "/dev/full");
    ASSERT_TRUE(IO_Recording());
    IO_StartStep();
    IO_StartStep();
    EXPECT_FALSE(IO_Recording());
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find("/dev/full"), std::string::npos);
}

}  // namespace

}  // namespace ZK_UNITY_ID
