// Virtual buttons: the options reader, the per-step hit test into the step state, and the save form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Buffer/IBuffer.h"
#include "Code/Code_Constant.h"
#include "Files/Graphics_API/GpuRigCore.h"
#include "Files/IO/InputTestSupport.h"
#include "Graphics_API/GR_GUI.h"
#include "IO/IO_Main.h"
#include "IO/IO_VirtualButtons.h"
#include "Support/Support_Ini.h"

namespace ZK_UNITY_ID {

namespace {

using iotest::InputTest;

// Adds helpers that skip the message handlers: contacts go straight into g_IOPointersStep, the
// copy the hit test reads, and results come back as three-digit flag strings. InputTest has
// already run IO_Init and a first step, so every slot starts free.
class VirtualButtonTest : public InputTest {
protected:
    // A held contact at a window point in the step copy (identity window-to-GUI transform).
    static void Touch(int record, int x, int y) {
        // Only the top flag bit is set. The hit test treats such a record as a held contact, and
        // the rows below rely on that; no other bits are needed.
        g_IOPointersStep[record].flags = static_cast<int32_t>(0x80000000u);
        g_IOPointersStep[record].x = x;
        g_IOPointersStep[record].y = y;
    }
    // The touches in the step copy, then a step start: its latch brings nothing new and its button
    // test reads the touches.
    static void Step(const std::vector<std::pair<int, int>>& touches) {
        // Records past touches.size() are not rewritten. They still read as empty because the hit
        // test clears each contact it consumes (see ContactsAreConsumedByTheTest), so a touch from
        // the previous step does not linger.
        for (size_t i = 0; i < touches.size(); ++i) Touch(static_cast<int>(i), touches[i].first, touches[i].second);
        IO_StartStep();
    }
    // Digits for down, pressed and released in that order. For example, "010" is a press in its
    // first step and "001" is a release. Each query gives 0 or 1, so adding it to '0' yields one
    // digit.
    static std::string Key(int k) {
        return std::string() + char('0' + IO_KeyDown(k)) + char('0' + IO_KeyPressed(k)) + char('0' + IO_KeyReleased(k));
    }
    static std::string Mouse(int b) {
        return std::string() + char('0' + IO_ButtonDown(b, 0)) + char('0' + IO_ButtonPressed(b, 0)) +
               char('0' + IO_ButtonReleased(b, 0));
    }
};

// The key button spans 10..30 on both axes and the mouse button spans 15..35, so their overlap is
// 15..30. One contact drives every button it lies in. A button's edge at x2 or y2 is outside it,
// which is why (30,30) releases the key.
TEST_F(VirtualButtonTest, ATouchPressesThenHoldsThenReleasesEveryButtonUnderIt) {
    ASSERT_EQ(IO_VirtualKeyAdd(10, 10, 20, 20, 65), 1);
    // Key 0 drives no key. Giving this slot button 1 makes it drive mouse button 1 instead.
    int mouse = IO_VirtualKeyAdd(15, 15, 20, 20, 0);   // overlaps the key button
    ASSERT_EQ(mouse, 2);
    // Handles are one-based, so handle 2 is slot index 1.
    IO_VirtualButton(mouse - 1)->button = 1;
    struct Row { std::vector<std::pair<int, int>> touches; const char* key; const char* button; };
    const Row rows[] = {
        {{}, "000", "000"},
        {{{20, 20}}, "010", "010"},            // down/pressed/released: the first step only presses
        {{{20, 20}}, "100", "100"},
        {{{12, 12}}, "100", "001"},            // left the mouse button only
        {{{29, 29}, {34, 34}}, "100", "010"},  // two contacts
        {{{30, 30}}, "001", "100"},            // x2 and y2 are outside the key button
        {{}, "000", "001"},
        {{}, "000", "000"},
    };
    // Each row is one step: write its contacts, run the latch and the hit test, then compare both
    // buttons' flags.
    for (size_t i = 0; i < std::size(rows); ++i) {
        Step(rows[i].touches);
        EXPECT_EQ(Key(65), rows[i].key) << "step " << i;
        EXPECT_EQ(Mouse(1), rows[i].button) << "step " << i;
    }
}

TEST_F(VirtualButtonTest, ContactsAreConsumedByTheTest) {
    IO_VirtualKeyAdd(0, 0, 10, 10, 65);
    Step({{5, 5}});
    EXPECT_EQ(g_IOPointersStep[0].flags, 0);
    // A second hit test without a new latch sees no contact, so key 65 is released. The press from
    // the same step is not cleared, and both show as "011".
    IO_UpdateVirtualButtons();   // the same copy again: nothing held any more
    EXPECT_EQ(Key(65), "011");   // this step's press stays; the release is ORed in
}

// Keys -3 and 300 fall outside the key table, and key 0 with button 0 drives nothing. Buttons 4
// and -1 fall outside mouse buttons 1–3. All five slots cover (5,5).
TEST_F(VirtualButtonTest, KeysAndButtonsOutsideTheirRangesDriveNothing) {
    const int keys[] = {-3, 0, 300, 0, 0};
    const int buttons[] = {0, 0, 0, 4, -1};
    for (size_t i = 0; i < std::size(keys); ++i) {
        int h = IO_VirtualKeyAdd(0, 0, 10, 10, keys[i]);
        IO_VirtualButton(h - 1)->button = buttons[i];
    }
    // Three steps cover press, hold and release. Each must leave every key and button at "000".
    for (int step = 0; step < 3; ++step) {
        Step(step == 2 ? std::vector<std::pair<int, int>>{} : std::vector<std::pair<int, int>>{{5, 5}});
        for (int k = 0; k < kIOKeyCount; ++k) ASSERT_EQ(Key(k), "000") << "key " << k;
        for (int b = 1; b <= 3; ++b) ASSERT_EQ(Mouse(b), "000") << "button " << b;
    }
}

// Handle 33 is slot 32. Only the first 32 slots take part in the hit test, so this one never hits.
// The 32 earlier slots sit at (100,100), away from the contact, so key 10 stays untouched too.
TEST_F(VirtualButtonTest, SlotsFrom32OnNeverHit) {
    for (int i = 0; i < 32; ++i) IO_VirtualKeyAdd(100, 100, 1, 1, 10);
    ASSERT_EQ(IO_VirtualKeyAdd(0, 0, 10, 10, 65), 33);
    Step({{5, 5}});
    Step({{5, 5}});
    EXPECT_EQ(Key(65), "000");
    EXPECT_EQ(Key(10), "000");
}

// There are kIOVirtualButtonSlots handles, 1 through 128, as the bad handle 129 and the good
// handle 128 show. Once all are taken, both add and alloc return -1.
TEST_F(VirtualButtonTest, HandlesAndSlots) {
    for (int i = 1; i <= kIOVirtualButtonSlots; ++i) ASSERT_EQ(IO_VirtualKeyAdd(i, 0, 1, 1, 65), i);
    EXPECT_EQ(IO_VirtualKeyAdd(0, 0, 1, 1, 65), -1);
    EXPECT_EQ(IO_VirtualButtonAlloc(), -1);
    EXPECT_TRUE(IO_VirtualKeyDelete(7));
    // Deleting handle 7 frees slot 6. Alloc returns that slot index, not a handle, because it is
    // the lowest free slot.
    EXPECT_EQ(IO_VirtualButtonAlloc(), 6);
    for (int bad : {0, -1, 129}) {
        EXPECT_FALSE(IO_VirtualKeyDelete(bad));
        EXPECT_FALSE(IO_VirtualKeyShow(bad));
        EXPECT_FALSE(IO_VirtualKeyHide(bad));
    }
    EXPECT_TRUE(IO_VirtualKeyShow(128));
    // Showing sets IO_VB_SHOWN next to IO_VB_IN_USE, and hiding removes only IO_VB_SHOWN.
    EXPECT_EQ(IO_VirtualButton(127)->flags, IO_VB_IN_USE | IO_VB_SHOWN);
    EXPECT_TRUE(IO_VirtualKeyHide(128));
    EXPECT_EQ(IO_VirtualButton(127)->flags, IO_VB_IN_USE);
    IO_VirtualButtonFree(-1);
    IO_VirtualButtonFree(128);
    // Clear empties every slot, so the next alloc returns slot 0 and slot 127's flags read 0.
    IO_VirtualButtonsClear();
    EXPECT_EQ(IO_VirtualButtonAlloc(), 0);
    EXPECT_EQ(IO_VirtualButton(127)->flags, 0);
}

// NUM_BUTTONS=8 reads sections IO_BUTTON_0 to IO_BUTTON_7. The missing section 6 still yields an
// in-use, all-zero slot. X2 and Y2 are X+W and Y+H, so 40 and 60. A KEY not written as a known
// "VK_" constant takes its first byte: 'A' gives 65, "vk_Space" gives 'v', and the two-byte é
// gives 0xC3. MB_LEFT and MB_RIGHT count only as BUTTON (1 and 2). An unknown name gives 0.
TEST_F(VirtualButtonTest, OptionsFileButtons) {
    // The constant table resolves names such as VK_SPACE and MB_LEFT. It is freed at the end of
    // the test.
    Code_Constant_Init();
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromText(
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=8\nTEXTURE=pad.png\n"
        "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nU=5\nV=6\nKEY=A\n"
        "[IO_BUTTON_1]\nKEY=VK_SPACE\n"
        "[IO_BUTTON_2]\nKEY=vk_Space\n"   // only "VK_" as written names a constant
        "[IO_BUTTON_3]\nKEY=MB_LEFT\nBUTTON=MB_LEFT\n"
        "[IO_BUTTON_4]\nKEY=MB_RIGHT\nBUTTON=MB_RIGHT\n"
        "[IO_BUTTON_5]\nKEY=VK_NOSUCHKEY\nBUTTON=LEFT\n"
        "[IO_BUTTON_7]\nKEY=\xC3\xA9\n"));
    IO_InitVirtualButtons(&ini);
    struct Expect { int x1, y1, x2, y2, w, h, u, v, key, button; };
    const Expect expect[] = {
        {10, 20, 40, 60, 30, 40, 5, 6, 65, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 32, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 'v', 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},        {0, 0, 0, 0, 0, 0, 0, 0, 0, 2},  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        {0, 0, 0, 0, 0, 0, 0, 0, 0xC3, 0},
    };
    for (int i = 0; i < 8; ++i) {
        const VirtualButton& b = *IO_VirtualButton(i);
        const Expect& e = expect[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(b.flags, IO_VB_IN_USE);
        EXPECT_EQ(b.index, i);
        EXPECT_EQ((std::vector<int>{b.x1, b.y1, b.x2, b.y2, b.width, b.height, b.u, b.v, b.key, b.button}),
                  (std::vector<int>{e.x1, e.y1, e.x2, e.y2, e.w, e.h, e.u, e.v, e.key, e.button}));
    }
    // The next free slot is 8, which shows that exactly the eight listed slots were taken.
    EXPECT_EQ(IO_VirtualButtonAlloc(), 8);
    // A room end removes them too.
    IO_VirtualButtonsClear();
    EXPECT_EQ(IO_VirtualButtonAlloc(), 0);
    Code_Constant_Free();
}

TEST_F(VirtualButtonTest, AHugeButtonCountStopsAtAFullTable) {
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromText("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2147483647\n[IO_BUTTON_127]\nKEY=Z\n"));
    // Slots fill up to the table's end and no further. Slot 127 still comes from IO_BUTTON_127, so
    // KEY=Z gives 'Z'.
    IO_InitVirtualButtons(&ini);   // returns at once rather than asking for two billion sections
    EXPECT_EQ(IO_VirtualButtonAlloc(), -1);
    EXPECT_EQ(IO_VirtualButton(127)->key, 'Z');
}

// The save form of the table.
class VirtualButtonBufferTest : public VirtualButtonTest {
protected:
    // Serialises the whole table into a buffer that grows as needed and returns only its used
    // bytes.
    static std::vector<unsigned char> Written() {
        IBuffer buffer(0, BUFFER_GROW, 1);
        EXPECT_TRUE(IO_WriteStateToBuffer(&buffer));
        return std::vector<unsigned char>(buffer.data, buffer.data + buffer.usedSize);
    }
    // A raw byte copy of all 128 slots, so comparisons also cover fields the tests do not name.
    static std::vector<unsigned char> Table() {
        std::vector<unsigned char> t(sizeof(VirtualButton) * kIOVirtualButtonSlots);
        std::memcpy(t.data(), IO_VirtualButton(0), t.size());
        return t;
    }
    // Writes n little-endian at offset at. For example, 128 becomes 0x80 0 0 0.
    static void PutS32(std::vector<unsigned char>& bytes, size_t at, int32_t n) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(static_cast<uint32_t>(n) >> (8 * i));
    }
};

TEST_F(VirtualButtonBufferTest, AnEmptyTableIsTheGoldenBytes) {
    // The header holds 4 bytes of version and 4 bytes of slot count, and each slot takes 44 bytes.
    // That gives 8 + 128 × 44 = 5640 bytes, all zero after the header.
    std::vector<unsigned char> golden(5640, 0);
    PutS32(golden, 0, 851);
    PutS32(golden, 4, 128);
    EXPECT_EQ(Written(), golden);
}

TEST_F(VirtualButtonBufferTest, WriteReadWriteGivesTheSameBytes) {
    IO_VirtualKeyAdd(-5, 7, 30, 40, 65);
    IO_VirtualKeyAdd(1, 2, 3, 4, 66);
    IO_VirtualKeyShow(2);
    IO_VirtualButton(1)->button = 3;
    // A value that needs more than 16 bits. The byte-for-byte table check shows it survives the
    // round trip.
    IO_VirtualButton(1)->u = -70000;
    std::vector<unsigned char> first = Written();
    // Slot 0 is in use only (1), while slot 1 is in use and shown (3). The slot index sits 2 bytes
    // into each 44-byte slot.
    EXPECT_EQ(first[8], 1);          // slot 0 flags
    EXPECT_EQ(first[8 + 44], 3);     // slot 1 flags
    EXPECT_EQ(first[8 + 44 + 2], 1); // slot 1 index
    std::vector<unsigned char> table = Table();
    IO_VirtualButtonsClear();
    IBuffer in(first.data(), static_cast<int>(first.size()), BUFFER_FIXED, 1, false);
    ASSERT_TRUE(IO_ReadStateFromBuffer(&in));
    // The reader consumes exactly the 5640 bytes that were written.
    EXPECT_EQ(in.position, 5640);
    EXPECT_EQ(Table(), table);
    EXPECT_EQ(Written(), first);
}

TEST_F(VirtualButtonBufferTest, ABadTableIsRefusedAndChangesNothing) {
    IO_VirtualKeyAdd(1, 2, 3, 4, 65);
    std::vector<unsigned char> good = Written();
    // The live table now has two slots where the saved one has one. A refused read must leave the
    // live table, not the saved one, in place.
    IO_VirtualKeyAdd(9, 9, 9, 9, 66);   // the live table now differs from the saved one
    std::vector<unsigned char> live = Table();
    struct Case { const char* what; size_t at; int32_t value; size_t length; };
    // The cases are a wrong version, counts above 128 or below 0, data one byte short of its
    // count, and a header cut off after 6 bytes. Each one must fail, leave the read position at 0
    // and leave the table unchanged.
    const Case cases[] = {
        {"version 850", 0, 850, 5640}, {"count 200", 4, 200, 5640}, {"count -1", 4, -1, 5640},
        {"one byte short", 4, 128, 5639}, {"count 129", 4, 129, 5640}, {"no count", 0, 851, 6},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = good;
        PutS32(bytes, c.at, c.value);
        bytes.resize(c.length);
        IBuffer in(bytes.data(), static_cast<int>(bytes.size()), BUFFER_FIXED, 1, false);
        EXPECT_FALSE(IO_ReadStateFromBuffer(&in)) << c.what;
        EXPECT_EQ(in.position, 0) << c.what;
        EXPECT_EQ(Table(), live) << c.what;
    }
    // A shorter count reads only those slots.
    std::vector<unsigned char> one = good;
    PutS32(one, 4, 1);
    one.resize(8 + 44);
    IBuffer in(one.data(), static_cast<int>(one.size()), BUFFER_FIXED, 1, false);
    ASSERT_TRUE(IO_ReadStateFromBuffer(&in));
    EXPECT_EQ(IO_VirtualButton(1)->key, 66);
}

// Shown buttons are white quads in window space, scaled from the GUI size to the window.
TEST(VirtualButtonDraw, ShownButtonsAreWhiteQuadsInWindowSpace) {
    rig::EngineRig r(GR_Backend::Recording);
    ASSERT_TRUE(r.Open(200, 100));
    gpu::RecordingDevice* d = r.Recording();
    ASSERT_NE(d, nullptr);
    // Starts and ends with an empty table, since this test has no InputTest fixture to reset it.
    IO_ResetVirtualButtons();
    IO_VirtualKeyAdd(10, 10, 20, 20, 65);               // hidden: not drawn
    // A shown button at x 0..50 and y 5..15 in GUI units.
    IO_VirtualKeyShow(IO_VirtualKeyAdd(0, 5, 50, 10, 66));
    // Drains vertices left over from opening, so the next call sees only this draw.
    rig::DrawnVertices(d);
    g_GUIDisplay.width = 100;                           // half the window each way
    g_GUIDisplay.height = 50;
    IO_DrawVirtualButtons();
    std::vector<BatchVertex> v = rig::DrawnVertices(d);
    ASSERT_EQ(v.size(), 6u);
    // With a 200×100 window and a 100×50 GUI the scale is 2, so the button maps to x 0..100 and y
    // 10..30. It is drawn as two triangles, six vertices in all.
    const float expect[6][2] = {{0, 10}, {100, 10}, {100, 30}, {100, 30}, {0, 30}, {0, 10}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expect[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expect[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].z, 0.5f);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
    }
    // Without a GUI size the window's is used; a GUI size of 0 draws nothing.
    g_GUIDisplay.width = g_GUIDisplay.height = -1;
    IO_DrawVirtualButtons();
    v = rig::DrawnVertices(d);
    ASSERT_EQ(v.size(), 6u);
    // With -1 the window size is used and the scale is 1, so the third vertex is the button's own
    // far corner (50,15).
    EXPECT_FLOAT_EQ(v[2].x, 50);
    EXPECT_FLOAT_EQ(v[2].y, 15);
    g_GUIDisplay.width = 0;
    IO_DrawVirtualButtons();
    EXPECT_TRUE(rig::DrawnVertices(d).empty());
    IO_ResetVirtualButtons();
    GR_GUI_ResetDisplay();
}

}  // namespace

}  // namespace ZK_UNITY_ID
