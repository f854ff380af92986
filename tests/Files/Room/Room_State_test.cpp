// A room's piece of the saved game: the round trip, sizes, tile ids, the id table, damaged records and
// the physics refusal.
#include <gtest/gtest.h>

#include <vector>

#include "Buffer/IBuffer.h"
#include "Code/Code_StringHelpers.h"
#include "Files/Room/RoomTestSupport.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"

namespace ZK_UNITY_ID {

using namespace roomtest;

namespace {

// Copies bytes 0 up to usedSize, the part a write filled, so two writes can be compared byte for
// byte.
std::vector<uint8_t> Bytes(const IBuffer& b) { return std::vector<uint8_t>(b.data, b.data + b.usedSize); }

// Every room made by Sample or Fresh is kept in rooms_ and destroyed in TearDown, before the base
// fixture's own teardown runs.
class RoomStateTest : public RoomTest {
protected:
    // A room of the test game with a tile, a view at a fractional place and two instances.
    CRoom* Sample() {
        // One object, so the instances below have object 0 to refer to; the game itself has no
        // rooms.
        LoadGame({Object("o", {})}, {}, {});
        auto* room = new CRoom();
        rooms_.push_back(room);
        room->caption = ZKStrDup("Level");
        room->width = 900;
        // The fractional 10.75 shows that view coordinates are saved truncated: it reads back as
        // 10.
        room->views[2].xview = 10.75f;
        room->views[2].visible = true;
        RoomTile t;
        t.x = 4;
        t.depth = 7;
        Room_AddTile(room, t);
        // Overwrites the id Room_AddTile gave, so the round trip must carry the id itself and
        // leave the tile counter alone.
        room->tiles[0].id = 12;
        // One instance in the active list and one deactivated one, so both lists are written and
        // each reads back with a count of 1.
        auto* a = new CInstance(30, 40, 100010, 0, false);
        InstanceList_InsertByDepth(&room->activeInstances, a);
        auto* d = new CInstance(50, 60, 100011, 0, false);
        d->deactivated = true;
        Room_AppendInstance(&room->deactivatedInstances, d);
        return room;
    }
    CRoom* Fresh() {
        auto* room = new CRoom();
        rooms_.push_back(room);
        return room;
    }
    void TearDown() override {
        for (CRoom* r : rooms_) Room_Destroy(r);
        RoomTest::TearDown();
    }
    std::vector<CRoom*> rooms_;
};

TEST_F(RoomStateTest, WriteReadWriteGivesEqualBytes) {
    CRoom* room = Sample();
    IBuffer first;
    Room_WriteState(room, &first);
    const uint32_t lastTile = Room_GetLastTileId();
    CRoom* copy = Fresh();
    // Rewinds the buffer: the reader consumes from position and must stop exactly at usedSize.
    first.position = 0;
    ASSERT_TRUE(Room_ReadState(copy, &first, false));
    EXPECT_EQ(first.position, first.usedSize) << "the reader takes exactly what was written";
    IBuffer second;
    Room_WriteState(copy, &second);
    EXPECT_EQ(Bytes(first), Bytes(second));
    EXPECT_STREQ(copy->caption, "Level");
    EXPECT_EQ(copy->views[2].xview, 10) << "view coordinates are saved truncated";
    ASSERT_EQ(copy->tiles.size(), 1u);
    EXPECT_EQ(copy->tiles[0].id, 12);
    EXPECT_EQ(Room_GetLastTileId(), lastTile) << "the tile counter is unchanged";
    EXPECT_EQ(copy->activeInstances.count, 1);
    EXPECT_EQ(copy->deactivatedInstances.count, 1);
    // Not the current room: its instances stay out of the id table.
    EXPECT_EQ(Instance_FindById(100010), nullptr);
}

TEST_F(RoomStateTest, AnEmptyRoomIsTheHeaderSixteenRecordsAndFourCounts) {
    CRoom* room = Fresh();
    IBuffer withNull;
    Room_WriteState(room, &withNull);
    // Caption and creation code text are both null here; made empty strings, they take 1008 down
    // to 1006, so each empty text is one byte shorter than a null one.
    EXPECT_EQ(withNull.usedSize, 1008) << "a null text takes two bytes";
    room->caption = ZKStrDup("");
    room->creationCodeText = ZKStrDup("");
    IBuffer empty;
    Room_WriteState(room, &empty);
    EXPECT_EQ(empty.usedSize, 1006);
    // Null texts come back null.
    CRoom* back = Fresh();
    withNull.position = 0;
    ASSERT_TRUE(Room_ReadState(back, &withNull, false));
    EXPECT_EQ(back->caption, nullptr);
}

TEST_F(RoomStateTest, ShortAndForgedRecordsAreRefused) {
    CRoom* room = Sample();
    IBuffer good;
    Room_WriteState(room, &good);
    const std::vector<uint8_t> bytes = Bytes(good);
    // Each cut, from no bytes at all to one byte short, leaves the state incomplete, and the
    // reader must return false instead of reading past the end.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{500}, bytes.size() - 300, bytes.size() - 1}) {
        IBuffer b;
        b.WriteBytes(bytes.data(), 1, static_cast<int>(cut));
        b.position = 0;
        CRoom* r = Fresh();
        EXPECT_FALSE(Room_ReadState(r, &b, false)) << cut;
    }
    // A tile count far beyond the bytes left ("Level", six numbers, a null text, the records).
    std::vector<uint8_t> forged = bytes;
    // Offset of the tile count, summed as the comment above lists it: 6 bytes for the caption, six
    // 4-byte numbers, 2 for the null text, then the fixed records and a count.
    const size_t tileCount = 6 + 24 + 2 + 416 + 4 + 544;
    const int32_t huge = 0x7fffffff;
    // 0x7fffffff tiles cannot fit in what is left, so the reader must refuse the count rather than
    // act on it.
    std::memcpy(forged.data() + tileCount, &huge, 4);
    IBuffer b;
    b.WriteBytes(forged.data(), 1, static_cast<int>(forged.size()));
    b.position = 0;
    EXPECT_FALSE(Room_ReadState(Fresh(), &b, false));
}

TEST_F(RoomStateTest, APhysicsRoomEndsTheGameButIsStillWritten) {
    CRoom* room = Fresh();
    room->physicsWorld = true;
    g_OptNoErrors = true;
    IBuffer b;
    // The write reports the error and asks for an abort, yet still emits all 1008 bytes, the size
    // of an empty room with null texts.
    Room_WriteState(room, &b);
    EXPECT_STREQ(Error_LastText(), "ERROR: game_save unavailable for rooms using physics");
    EXPECT_EQ(Run_GetPendingRoom(), ROOM_PENDING_ABORT);
    EXPECT_EQ(b.usedSize, 1008);
    // The error flags and the pending room are reset so later tests do not start in the aborting
    // state.
    g_ErrorAborting = false;
    g_OptNoErrors = false;
    Run_SetPendingRoom(-1);
}

}  // namespace

}  // namespace ZK_UNITY_ID
