/*
 * Tests how an instance writes its state to a byte buffer and reads it back. Saved writes into a
 * growing Buffer_Standard and copies out only the used bytes. Load wraps bytes in a fixed IBuffer
 * and calls ReadState on a blank instance; its join flag decides whether a loaded active instance
 * joins its object's lists. Encode builds the expected record by hand from typed four-byte items,
 * so the golden test compares byte for byte. Fill gives each stored field a distinct value, so a
 * swapped or dropped field shows up.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Buffer/IBuffer.h"
#include "Code/Code_Array.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_VariableNames.h"
#include "Files/Object/InstanceTestSupport.h"
#include "Services/Console.h"

namespace ZK_UNITY_ID {

using namespace insttest;

namespace {

using Bytes = std::vector<unsigned char>;
using Ptr = std::unique_ptr<CInstance>;

class InstanceState : public InstanceTest {
protected:
    // Restores the console only if CaptureDebugOutput swapped it. Otherwise dbg_output_csol would
    // keep pointing at m_captured after the fixture is gone.
    void TearDown() override {
        if (m_savedConsole) dbg_output_csol = m_savedConsole;
        InstanceTest::TearDown();
    }
    // Collects what the debug-output console receives for the rest of the test.
    TErrStreamConsole& CaptureDebugOutput() {
        m_savedConsole = dbg_output_csol;
        dbg_output_csol = &m_captured;
        return m_captured;
    }

private:
    TErrStreamConsole m_captured;
    tagIConsole* m_savedConsole = nullptr;
};

// The buffer starts empty and grows. Only the first usedSize bytes of data are the record; the
// rest is spare capacity.
Bytes Saved(CInstance* i) {
    Buffer_Standard b(0, BUFFER_GROW, 1);
    i->WriteState(&b);
    return Bytes(b.data, b.data + b.usedSize);
}

// Reads a record into a blank instance (position 0, 0, no id, object 0, not joined).
bool Load(CInstance* blank, Bytes bytes, bool join) {
    // A fixed buffer over the caller's bytes cannot grow. A record that ends early therefore fails
    // in ReadState, which the forged-count test depends on.
    IBuffer b(bytes.data(), static_cast<int>(bytes.size()), BUFFER_FIXED, 1, false);
    return blank->ReadState(&b, join);
}

// The record written out by hand: each item four bytes, little-endian.
struct Item {
    char type;   // 'i' s32, 'u' u32, 'f' f32
    double value;
};
// Float items keep their bit pattern through memcpy, so 1.5f is written exactly as the instance
// stores it.
Bytes Encode(const std::vector<Item>& items) {
    Bytes out;
    for (const Item& it : items) {
        uint32_t bits;
        if (it.type == 'f') {
            auto f = static_cast<float>(it.value);
            std::memcpy(&bits, &f, 4);
        } else if (it.type == 'u') {
            bits = static_cast<uint32_t>(it.value);
        } else {
            // Going through int32_t first keeps negative values defined: -1 becomes 0xFFFFFFFF.
            // Converting a negative double straight to uint32_t is undefined.
            bits = static_cast<uint32_t>(static_cast<int32_t>(it.value));
        }
        // Bytes go low first whatever the host's order: 100007 (0x000186A7) becomes A7 86 01 00.
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<unsigned char>(bits >> (8 * k)));
    }
    return out;
}

// An instance with a different value in every stored field.
void Fill(CInstance* i) {
    i->id = 100007;
    i->deactivated = true;
    i->object_index = 3;
    i->sprite_index = 4;
    i->image_index = 1.5f;
    i->image_speed = 0.25f;
    i->image_xscale = -2;
    i->image_yscale = 3;
    i->image_angle = 45;
    i->image_alpha = 0.5f;
    i->image_blend = 0x123456;
    i->mask_index = 5;
    i->depth = -100;
    i->preciseCollision = true;
    i->x = 10.5f;
    i->y = 20.25f;
    i->xstart = 1;
    i->ystart = 2;
    i->xprevious = 3;
    i->yprevious = 4;
    i->direction = 90;
    i->speed = 6;
    i->friction = 0.125f;
    i->gravity_direction = 270;
    i->gravity = 0.75f;
    i->hspeed = 7;
    i->vspeed = -8;
    i->bbox_left = 11;
    i->bbox_top = 12;
    i->bbox_right = 13;
    i->bbox_bottom = 14;
    i->visible = true;
    i->solid = false;
    i->persistent = true;
    // a * 10 - 1 puts the unset value -1 in alarm 0 and 109 in alarm 11; the round trip checks
    // alarm 11.
    for (int a = 0; a < kInstanceAlarmCount; ++a) i->alarm[a] = a * 10 - 1;
    i->marked = true;
    i->path_index = 2;
    i->path_position = 0.5f;
    i->path_positionprevious = 0.25f;
    i->path_speed = -4;
    i->path_scale = 2;
    i->path_orientation = 30;
    i->path_endaction = 3;
    i->pathOriginX = 100;
    i->pathOriginY = 200;
    i->timeline_index = 6;
    i->timelinePositionPrevious = 8;
    i->timeline_position = 9;
    i->timeline_speed = 1.5f;
    i->timeline_running = true;
    i->timeline_loop = false;
    i->wasOutside = true;
    i->layerId = 77;
    i->bboxDirty = false;
}

// With no variable names registered, the record is just the 64 fixed items, 256 bytes, with
// nothing after them.
TEST_F(InstanceState, GoldenRecordOfAnInstanceWithoutVariablesIs256Bytes) {
    Ptr i(new CInstance(0, 0, 0, -1, false));
    Fill(i.get());
    // Flags are written as 1 or 0 ints, the blend as an unsigned, and the depth as a float. The
    // box comes left, right, top, bottom, unlike the field order.
    std::vector<Item> items = {
        {'i', 100007}, {'i', 1}, {'i', 3}, {'i', 4},
        {'f', 1.5}, {'f', 0.25}, {'f', -2}, {'f', 3}, {'f', 45}, {'f', 0.5},
        {'u', 0x123456}, {'i', 5}, {'f', -100}, {'i', 1},
        {'f', 10.5}, {'f', 20.25}, {'f', 1}, {'f', 2}, {'f', 3}, {'f', 4}, {'f', 90}, {'f', 6}, {'f', 0.125},
        {'f', 270}, {'f', 0.75}, {'f', 7}, {'f', -8},
        {'i', 11}, {'i', 13}, {'i', 12}, {'i', 14},   // left, right, top, bottom
        {'i', 1}, {'i', 0}, {'i', 1},
    };
    for (int a = 0; a < kInstanceAlarmCount; ++a) items.push_back({'i', a * 10.0 - 1});
    const std::vector<Item> tail = {
        {'i', 1}, {'i', 2},
        {'f', 0.5}, {'f', 0.25}, {'f', -4}, {'f', 2}, {'f', 30},
        {'i', 3}, {'f', 100}, {'f', 200},
        {'i', 6}, {'f', 8}, {'f', 9}, {'f', 1.5},
        {'i', 1}, {'i', 0}, {'i', 1}, {'i', 77},
    };
    items.insert(items.end(), tail.begin(), tail.end());
    // 34 leading items, the alarms and 18 tail items make 64 only when there are 12 alarms. This
    // assert flags a changed alarm count before the byte comparison does.
    ASSERT_EQ(items.size(), 64u);
    const Bytes written = Saved(i.get());
    EXPECT_EQ(written.size(), 256u);
    EXPECT_EQ(written, Encode(items));
}

// Three names are registered, so the record carries three values. never_set is never assigned, so
// it must come back unset rather than be skipped.
TEST_F(InstanceState, RoundTripRestoresEveryFieldAndTheVariables) {
    VariableName_GetSlot(false, "hp");
    VariableName_GetSlot(false, "title");
    VariableName_GetSlot(false, "never_set");
    MakeObject(3, -1, 0);
    Ptr i(new CInstance(0, 0, 0, -1, false));
    Fill(i.get());
    i->deactivated = false;
    i->AddRealProperty("hp", 42, 0);
    i->AddStringProperty("title", "knight", 0);
    const Bytes written = Saved(i.get());
    EXPECT_GT(written.size(), 260u);

    // The blank instance starts at object 0. ReadState switches it to the stored object 3, which
    // MakeObject(3) above makes available to look up.
    Ptr back(new CInstance(0, 0, 0, 0, false));
    ASSERT_TRUE(Load(back.get(), written, true));
    // Taking the object's defaults marked the box dirty; the stored box is kept as it was read.
    EXPECT_TRUE(back->bboxDirty);
    // Clearing the flag keeps the second save from recomputing the box, so the resaved record can
    // equal the first byte for byte.
    back->bboxDirty = false;
    EXPECT_EQ(Saved(back.get()), written);
    EXPECT_EQ(back->id, 100007);
    EXPECT_EQ(back->image_blend, 0x123456u);
    EXPECT_EQ(back->bbox_right, 13);
    EXPECT_EQ(back->alarm[11], 109);
    EXPECT_EQ(back->layerId, 77);
    EXPECT_EQ(back->FindSlotByName("hp")->val, 42.0);
    EXPECT_STREQ(RValue_GetCString(back->FindSlotByName("title")), "knight");
    EXPECT_EQ(back->FindSlotByName("never_set")->kind, VALUE_UNSET);
    // Joined because it was active; the stored depth and flags win over the object's.
    EXPECT_EQ(CountOf(Object_Lookup(3)->instances, back.get()), 1);
    // The depth is -100 from the record, not the depth 0 object 3 was made with.
    EXPECT_EQ(back->depth, -100.0f);
}

// Fill leaves deactivated true. The record resolves the object, but even with join set the
// instance stays out of its instances list.
TEST_F(InstanceState, ADeactivatedInstanceDoesNotJoinItsObject) {
    MakeObject(3);
    Ptr i(new CInstance(0, 0, 0, -1, false));
    Fill(i.get());
    Ptr back(new CInstance(0, 0, 0, 0, false));
    ASSERT_TRUE(Load(back.get(), Saved(i.get()), true));
    EXPECT_TRUE(back->deactivated);
    EXPECT_EQ(back->objectDef, Object_Lookup(3));
    EXPECT_EQ(Object_Lookup(3)->instances.count, 0);
}

// With a box {0, 0, 15, 15} and origin {8, 8} at (100.4, 50.6), the position rounds to (100, 51).
// That gives left 92, right 107, top 43 and bottom 58.
TEST_F(InstanceState, ADirtyBoxIsRecomputedBeforeItIsStored) {
    const int sprite = AddSprite(0, 0, 15, 15, 8, 8);
    Ptr i(new CInstance(100.4f, 50.6f, 100000, -1, false));
    i->sprite_index = sprite;
    i->mask_index = -1;
    i->bboxDirty = true;
    const Bytes written = Saved(i.get());
    const Bytes box = Encode({{'i', 92}, {'i', 107}, {'i', 43}, {'i', 58}});
    // The box begins at item 27, byte 108, and is stored left, right, top, bottom.
    EXPECT_TRUE(std::equal(box.begin(), box.end(), written.begin() + 27 * 4));
    EXPECT_FALSE(i->bboxDirty);
}

// The record is saved while three names exist. Two more are registered before loading, so the
// reader finds its own count of five differs from the saved three.
TEST_F(InstanceState, AVariableCountMismatchWarnsAndReadsExactlyTheSavedValues) {
    for (const char* name : {"a", "b", "c"}) VariableName_GetSlot(false, name);
    Ptr i(new CInstance(0, 0, 100000, -1, false));
    i->AddRealProperty("a", 1, 0);
    i->AddRealProperty("b", 2, 0);
    i->AddRealProperty("c", 3, 0);
    Bytes written = Saved(i.get());
    written.push_back(0xAB);   // what follows the record stays unread
    VariableName_GetSlot(false, "d");
    VariableName_GetSlot(false, "e");
    TErrStreamConsole& out = CaptureDebugOutput();
    Ptr back(new CInstance(0, 0, 0, 0, false));
    IBuffer b(written.data(), static_cast<int>(written.size()), BUFFER_FIXED, 1, false);
    ASSERT_TRUE(back->ReadState(&b, false));
    // The reader stops just before the extra 0xAB byte: it read as many values as the record
    // holds, not as many as there are names now.
    EXPECT_EQ(b.position, static_cast<int>(written.size()) - 1);
    ASSERT_NE(out.Text(), nullptr);
    EXPECT_EQ(std::string(out.Text()), "WARNING! game_load variable mismatch - unpredictable results!\n");
    EXPECT_EQ(back->FindSlotByName("c")->val, 3.0);
    EXPECT_EQ(back->FindSlotByName("d")->kind, VALUE_UNSET);
    EXPECT_EQ(back->FindSlotByName("e")->kind, VALUE_UNSET);
}

TEST_F(InstanceState, ForgedCountsAndShortRecordsAreRefused) {
    VariableName_GetSlot(false, "a");
    Ptr i(new CInstance(0, 0, 100000, -1, false));
    i->AddRealProperty("a", 1, 0);
    const Bytes good = Saved(i.get());
    // 256 fixed bytes, then the count at offset 256, then 12 bytes for the one real variable.
    ASSERT_EQ(good.size(), 256u + 4 + 4 + 8);
    auto withCount = [&](int32_t n) {
        Bytes b = good;
        std::memcpy(b.data() + 256, &n, 4);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each case must make ReadState return false: counts below zero or past the bytes that follow,
    // and records cut at several points.
    const Case cases[] = {
        {"negative count", withCount(-1)},
        {"lowest count", withCount(INT32_MIN)},
        {"count beyond the bytes", withCount(4)},
        {"huge count", withCount(0x7FFFFFFF)},
        {"cut in the fixed part", Bytes(good.begin(), good.begin() + 100)},
        {"cut before the count", Bytes(good.begin(), good.begin() + 256)},
        {"cut inside a value", Bytes(good.begin(), good.end() - 3)},
    };
    for (const Case& c : cases) {
        Ptr back(new CInstance(0, 0, 0, 0, false));
        EXPECT_FALSE(Load(back.get(), c.bytes, true)) << c.what;
    }
    Ptr back(new CInstance(0, 0, 0, 0, false));
    // The saved count of 1 written back through withCount loads, so the refusals above come from
    // the forged values and not from the helper.
    EXPECT_TRUE(Load(back.get(), withCount(1), true));
}

}  // namespace

}  // namespace ZK_UNITY_ID
