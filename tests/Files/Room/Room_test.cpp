// Rooms read from the ROOM chunk, copied into a live room, and the live room's legacy tiles.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "Code/Code_Main.h"
#include "Files/Code/VarsTestSupport.h"
#include "Files/Room/RoomTestSupport.h"
#include "Services/Console.h"

namespace ZK_UNITY_ID {

using namespace roomtest;

namespace {

// Bit 0 of flags turns views on and bit 2 (value 4) stops the display clear: flags 1 gives views
// with clearing, flags 5 views without; bit 1 is clear in both, so clearViewBackground stays
// false.
TEST_F(RoomTest, AnEntryReadsItsFlagsGravityAndViewsAndAnEmptyInstanceListZeroesItsWord) {
    zkdata::RoomEntry a{.name = "rm_a", .caption = "A", .width = 320, .height = 200, .speed = 50, .persistent = 1,
                        .colour = 0x123456, .showColour = 0, .creationCode = kRoomCode, .flags = 1};
    // Physics gravity is kept as integers: -9.8 and 9.8 are truncated toward zero to -9 and 9.
    a.gravityX = -9.8f;
    a.gravityY = 9.8f;
    a.physics = 1;
    // One view record in entry order; the checks read visible 1, xview 10, hview 150, wport 600,
    // borders 40 and 48, hspeed 4 and object 0.
    a.views = {{1, 10, 20, 300, 150, 5, 6, 600, 300, 40, 48, 4, 3, 0}};
    // Visible and foreground, background index 3 at x -20, vspeed -1 and no stretch, so xscale
    // stays 1 and the blend is white.
    a.backgrounds = {{1, 1, 3, -20, 30, 0, 1, 2, -1, 0}};
    a.instances = {Inst(0, 100001)};
    zkdata::RoomEntry b{.name = "rm_b", .flags = 5};
    LoadGame({Object("o", {})}, {a, b}, {0, 1});

    const CRoom* ra = Room_Find(0);
    ASSERT_NE(ra, nullptr);
    EXPECT_STREQ(ra->name, "rm_a");
    EXPECT_STREQ(ra->caption, "A");
    EXPECT_EQ(ra->width, 320);
    EXPECT_EQ(ra->height, 200);
    EXPECT_EQ(ra->speed, 50);
    EXPECT_TRUE(ra->persistent);
    EXPECT_EQ(ra->colour, 0x123456u);
    EXPECT_FALSE(ra->showColour);
    ASSERT_NE(ra->creationCode, nullptr);
    EXPECT_EQ(ra->creationCode->m_index, kRoomCode);
    EXPECT_TRUE(ra->enableViews);
    EXPECT_FALSE(ra->clearViewBackground);
    EXPECT_TRUE(ra->clearDisplayBuffer) << "bit 2 clear: the display is cleared";
    EXPECT_TRUE(ra->physicsWorld);
    EXPECT_EQ(ra->physicsGravityX, -9) << "truncated toward zero";
    EXPECT_EQ(ra->physicsGravityY, 9);
    // Neither entry sets a pixels-to-metres scale, so the 0.1 comes from the reader.
    EXPECT_FLOAT_EQ(ra->physicsPixelsToMetres, 0.1f);
    const RoomView& v = ra->views[0];
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.xview, 10);
    EXPECT_EQ(v.hview, 150);
    EXPECT_EQ(v.wport, 600);
    EXPECT_EQ(v.hborder, 40);
    EXPECT_EQ(v.vborder, 48);
    EXPECT_EQ(v.hspeed, 4);
    EXPECT_EQ(v.object, 0);
    EXPECT_EQ(v.surfaceId, -1);
    EXPECT_EQ(ra->views[1].wview, 640) << "views the entry lacks keep their defaults";
    const RoomBackground& bg = ra->backgrounds[0];
    EXPECT_TRUE(bg.visible && bg.foreground);
    EXPECT_EQ(bg.index, 3);
    EXPECT_EQ(bg.x, -20.0f);
    EXPECT_FALSE(bg.htiled);
    EXPECT_EQ(bg.vspeed, -1.0f);
    EXPECT_EQ(bg.xscale, 1.0f) << "no stretch";
    EXPECT_EQ(bg.blend, 0xFFFFFF);

    const CRoom* rb = Room_Find(1);
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->enableViews);
    EXPECT_FALSE(rb->clearViewBackground);
    EXPECT_FALSE(rb->clearDisplayBuffer) << "bit 2 set: do not clear";
    EXPECT_EQ(rb->creationCode, nullptr);
    EXPECT_EQ(rb->instanceDefinitions, nullptr);
    // Offsets are bytes into the loaded block: entry + 48 is word 12, the instance list, and entry
    // + 52 is word 13, the tile list, as the later tests use them.
    EXPECT_EQ(zkdata::ReadU32(block_, entryAt_[1] + 48), 0u) << "word 12 of an empty instance list is zeroed";
    EXPECT_NE(zkdata::ReadU32(block_, entryAt_[0] + 48), 0u);
}

TEST_F(RoomTest, InstanceCodeWordsBecomeCodeTablePositionsOnceEvenWhenTwoRoomsListTheRecord) {
    zkdata::RoomEntry a{.name = "a"}, b{.name = "b"};
    a.instances = {Inst(0, 100001, 0, 0, true)};
    b.instances = {Inst(0, 100002)};
    LoadGame({Object("o", {})}, {a, b}, {0, 1});
    const size_t record = recordAt_[0][0];
    // Byte 16 of an instance record holds the creation code word and byte 36 the pre-create word;
    // after the load they hold code table positions, which Code_GetByIndex maps back to the code
    // with the original index.
    const int32_t creation = static_cast<int32_t>(zkdata::ReadU32(block_, record + 16));
    const int32_t preCreate = static_cast<int32_t>(zkdata::ReadU32(block_, record + 36));
    ASSERT_NE(Code_GetByIndex(creation), nullptr);
    EXPECT_EQ(Code_GetByIndex(creation)->m_index, kCreationCode);
    ASSERT_NE(Code_GetByIndex(preCreate), nullptr);
    EXPECT_EQ(Code_GetByIndex(preCreate)->m_index, kPreCreateCode);
    // The "none" word of room b's record becomes an empty slot.
    EXPECT_EQ(Code_GetByIndex(static_cast<int32_t>(zkdata::ReadU32(block_, recordAt_[1][0] + 16))), nullptr);

    // Room b's list now names room a's record: in one load it is translated once.
    const uint32_t listB = zkdata::ReadU32(block_, entryAt_[1] + 48);
    // Room b's first list entry now names room a's record, and the raw code indices are put back;
    // a second translation would look a table position up as a code index, which the check on
    // again would catch.
    zkdata::WriteU32(block_, listB + 4, static_cast<uint32_t>(record));
    zkdata::WriteU32(block_, record + 16, kCreationCode);
    zkdata::WriteU32(block_, record + 36, kPreCreateCode);
    ASSERT_TRUE(LoadRooms());
    const int32_t again = static_cast<int32_t>(zkdata::ReadU32(block_, record + 16));
    ASSERT_NE(Code_GetByIndex(again), nullptr);
    EXPECT_EQ(Code_GetByIndex(again)->m_index, kCreationCode);
    // Room b's definition points into the block at room a's record, not at a copy of it.
    EXPECT_EQ(Room_Find(1)->instanceDefinitions->records[0], block_.data() + record);
}

TEST_F(RoomTest, AnEntryReachingOutsideTheDataFailsTheLoadAndNamesTheRoom) {
    struct Case {
        const char* name;
        size_t word;       // word of room "bad" to damage
        uint32_t value;    // relative to the block size
    };
    // Each case writes block size minus value into one word of room bad: the caption and
    // backgrounds point at the very end, the instance list 2 bytes before it so its 4-byte count
    // cannot fit, the tile list 1 byte before it.
    const Case cases[] = {{"caption", 1, 0}, {"backgrounds", 10, 0}, {"instances", 12, 2}, {"tiles", 13, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zkdata::RoomEntry good{.name = "good"}, bad{.name = "bad"};
        bad.instances = {Inst(0, 100001)};
        // Room bad is outside the room order {0}, yet LoadRooms still checks it and fails.
        LoadGame({Object("o", {})}, {good, bad}, {0});
        TErrStreamConsole log;
        // The debug console is swapped for a capturing one so the log can be searched for the
        // room's name, then restored.
        tagIConsole* saved = dbg_output_csol;
        dbg_output_csol = &log;
        zkdata::WriteU32(block_, entryAt_[1] + 4 * c.word, static_cast<uint32_t>(block_.size()) - c.value);
        EXPECT_FALSE(LoadRooms());
        dbg_output_csol = saved;
        EXPECT_NE(std::string(log.Text()).find("Room bad"), std::string::npos) << log.Text();
    }
    // A list that runs past the end: its count does not fit.
    zkdata::RoomEntry r{.name = "r"};
    r.tiles = {zkdata::RoomTileRecord{}};
    LoadGame({Object("o", {})}, {r}, {0});
    const uint32_t tiles = zkdata::ReadU32(block_, entryAt_[0] + 52);
    // The tile list's count word becomes 0x10000000 records, far more than the bytes after it can
    // hold.
    zkdata::WriteU32(block_, tiles, 0x10000000u);
    EXPECT_FALSE(LoadRooms());
}

// The id table holds one entry per id: a room entry listing one instance id twice is damaged, and a
// copy from definitions that do (made at run time) makes the first of them only.
TEST_F(RoomTest, OneInstanceIdListedTwiceIsADamagedEntryAndACopyMakesItOnce) {
    zkdata::RoomEntry good{.name = "good"}, bad{.name = "bad"};
    good.instances = {Inst(0, 100001), Inst(0, 100002)};
    bad.instances = {Inst(0, 100003), Inst(0, 100004), Inst(0, 100005)};
    LoadGame({Object("o", {})}, {good, bad}, {0});
    // Byte 12 of a record is the instance id: room bad's third record now repeats its first one's
    // 100003.
    zkdata::WriteU32(block_, recordAt_[1][2] + 12, 100003);
    TErrStreamConsole log;
    tagIConsole* saved = dbg_output_csol;
    dbg_output_csol = &log;
    EXPECT_FALSE(LoadRooms());
    dbg_output_csol = saved;
    EXPECT_NE(std::string(log.Text()).find("Room bad: damaged entry"), std::string::npos) << log.Text();

    // Reloads with the good room only, then builds a room at run time whose two definitions share
    // one id.
    LoadGame({Object("o", {})}, {good}, {0});
    auto* made = new CRoom();
    Room_InitNew(made);
    const int first = Room_AddInstanceDefinition(made, 1, 1, 0);
    Room_AddInstanceDefinition(made, 2, 2, 0);
    // Copies the first definition's id into the id word, byte 12, of the second record.
    std::memcpy(made->instanceDefinitions->records[1] + 12, &first, 4);
    auto* live = new CRoom();
    // Only instances copied into the current room enter the id table, so live is made g_RunRoom
    // before the copy.
    g_RunRoom = live;
    Room_Copy(live, made, false, true);
    // The second definition, repeating the id, is skipped: one instance and one created id, the
    // first definition's, at x 1.
    EXPECT_EQ(live->activeInstances.count, 1);
    EXPECT_EQ(live->createdIds, (std::vector<int32_t>{first}));
    CInstance* p = Instance_FindById(first);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 1.0f);
    // Deleting the instance also takes its id out of the table.
    Room_DeleteInstance(live, p);
    EXPECT_EQ(Instance_FindById(first), nullptr);
    Room_Destroy(made);
}

TEST_F(RoomTest, CopyingMakesInstancesWithExchangedColoursAndTilesWithout) {
    zkdata::RoomEntry a{.name = "a"};
    zkdata::RoomInstanceRecord i = Inst(0, 100007, 12, 34, true);
    // Instance colours have red and blue exchanged and the top byte as alpha: 0xFF0000FF gives
    // blend 0xFF0000 with alpha 1, and 0x80123456 below gives blend 0x563412 with alpha 128/255.
    i.colour = 0xFF0000FFu;
    i.xscale = -2;
    i.rotation = 90;
    zkdata::RoomInstanceRecord half = Inst(0, 100008);
    half.colour = 0x80123456u;
    // Object index -1: no instance is made for this record, so only two ids are created.
    zkdata::RoomInstanceRecord skipped = Inst(-1, 100009);
    a.instances = {i, skipped, half};
    // The same colour on a tile keeps its byte order: blend 0x0000FF with alpha 1.
    zkdata::RoomTileRecord t{.x = 5, .y = 6, .background = 2, .left = 1, .top = 2, .width = 8, .height = 9,
                             .depth = 100, .id = 10000001, .xscale = 2, .yscale = 3, .colour = 0xFF0000FFu};
    a.tiles = {t};
    LoadGame({Object("o", {})}, {a}, {0});

    auto* live = new CRoom();
    // Made the current room so the copied instances can be found by id.
    g_RunRoom = live;
    Room_Copy(live, Room_Find(0), false, true);
    ASSERT_EQ(live->activeInstances.count, 2) << "a negative object index is skipped";
    EXPECT_EQ(live->createdIds, (std::vector<int32_t>{100007, 100008}));
    CInstance* p = Instance_FindById(100007);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 12.0f);
    EXPECT_EQ(p->y, 34.0f);
    EXPECT_EQ(p->image_blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(p->image_alpha, 1.0f);
    EXPECT_EQ(p->image_xscale, -2.0f);
    EXPECT_EQ(p->image_angle, 90.0f);
    ASSERT_NE(p->creationCode, nullptr);
    EXPECT_EQ(p->creationCode->m_index, kCreationCode);
    EXPECT_EQ(p->preCreateCode->m_index, kPreCreateCode);
    CInstance* q = Instance_FindById(100008);
    EXPECT_EQ(q->image_blend, 0x563412u);
    EXPECT_FLOAT_EQ(q->image_alpha, 128.0f / 255.0f);
    EXPECT_EQ(q->creationCode, nullptr);
    ASSERT_EQ(live->tiles.size(), 1u);
    const RoomTile& tile = live->tiles[0];
    EXPECT_EQ(tile.blend, 0x0000FF) << "tiles keep the colour's order";
    EXPECT_FLOAT_EQ(tile.alpha, 1.0f);
    EXPECT_EQ(tile.depth, 100.0f);
    EXPECT_EQ(tile.id, 10000001);
    EXPECT_EQ(tile.width, 8);
    EXPECT_EQ(tile.yscale, 3.0f);
    EXPECT_TRUE(tile.visible);
    // The live room shares the template's record data but holds no definitions of its own.
    EXPECT_EQ(live->data, Room_Find(0)->data) << "a copy refers to the template's record";
    EXPECT_EQ(live->instanceDefinitions, nullptr);
    EXPECT_EQ(Room_Find(0)->activeInstances.count, 0) << "the template holds definitions only";
}

TEST_F(RoomTest, RunTimeDefinitionsTakeTheNextIdsAndADuplicateOwnsCopies) {
    auto* made = new CRoom();
    Room_InitNew(made);
    // A run-time definition takes the counter plus one, 100051, and the counter moves to it.
    Room_SetLastInstanceId(100050);
    // Coordinates are stored truncated toward zero, 3.7 to 3 and -2.5 to -2; the colour defaults
    // to 0xFFFFFFFF.
    EXPECT_EQ(Room_AddInstanceDefinition(made, 3.7f, -2.5f, 4), 100051);
    EXPECT_EQ(Room_GetLastInstanceId(), 100051u);
    ASSERT_EQ(made->instanceDefinitions->records.size(), 1u);
    const RoomInstanceDef d = RoomInstanceDef_Read(made->instanceDefinitions->records[0]);
    EXPECT_EQ(d.x, 3);
    EXPECT_EQ(d.y, -2);
    EXPECT_EQ(d.object, 4);
    EXPECT_EQ(d.colour, 0xFFFFFFFFu);
    // Background 99 does not exist: the call raises a fatal error with this text and returns -1.
    const std::string text = varstest::FatalMessageOf(
        [&] { EXPECT_EQ(Room_AddTileDefinition(made, 99, 0, 0, 8, 8, 0, 0, 0, 1, 1, 0xFFFFFFFFu), -1); });
    EXPECT_EQ(text, "Background does not exist.");

    auto* duplicate = new CRoom();
    // A room that owns its definitions gets its own copies of the records, so they stay readable
    // after made is destroyed; this copy makes no instances.
    duplicate->ownsDefinitions = true;
    Room_Copy(duplicate, made, false, false);
    ASSERT_EQ(duplicate->instanceDefinitions->records.size(), 1u);
    EXPECT_NE(duplicate->instanceDefinitions->records[0], made->instanceDefinitions->records[0]);
    Room_Destroy(made);
    EXPECT_EQ(RoomInstanceDef_Read(duplicate->instanceDefinitions->records[0]).id, 100051) << "the copy outlives it";
    EXPECT_EQ(duplicate->activeInstances.count, 0);
    Room_Destroy(duplicate);
}

TEST_F(RoomTest, BackgroundsScrollByTheirSpeeds) {
    CRoom room;
    room.backgrounds[2].hspeed = 1.5f;
    room.backgrounds[2].vspeed = -2;
    // Each call moves every background by its speeds: two calls take background 2 by 2 × 1.5 = 3
    // and 2 × -2 = -4, while background 0, with no speed, stays at 0.
    Room_ScrollBackgrounds(&room);
    Room_ScrollBackgrounds(&room);
    EXPECT_EQ(room.backgrounds[2].x, 3.0f);
    EXPECT_EQ(room.backgrounds[2].y, -4.0f);
    EXPECT_EQ(room.backgrounds[0].x, 0.0f);
}

// --- tiles ------------------------------------------------------------------------------------------

RoomTile Tile(float x, float y, float depth, int w = 10, int h = 10, float xs = 1, float ys = 1) {
    RoomTile t;
    t.x = x;
    t.y = y;
    t.depth = depth;
    t.width = w;
    t.height = h;
    t.xscale = xs;
    t.yscale = ys;
    return t;
}

TEST(RoomTiles, SortDeepestFirstKeepingEqualDepthsInOrder) {
    CRoom room;
    // The three tiles get ids 10000001 to 10000003 in add order, at depths 5, 9 and 5.
    Room_SetLastTileId(10000000);
    for (float d : {5.0f, 9.0f, 5.0f}) Room_AddTile(&room, Tile(0, 0, d));
    // Deepest first: depth 9 (id 10000002) leads, then the two depth-5 tiles in their add order,
    // 10000001 before 10000003.
    Room_SortTiles(&room);
    ASSERT_EQ(room.tiles.size(), 3u);
    EXPECT_EQ(room.tiles[0].depth, 9.0f);
    EXPECT_EQ(room.tiles[1].id, 10000001);
    EXPECT_EQ(room.tiles[2].id, 10000003);
    EXPECT_EQ(Room_FindTileIndex(&room, 10000003), 2);
    EXPECT_EQ(Room_FindTileIndex(&room, 10000003), 2) << "through the cache";
    EXPECT_EQ(Room_FindTileIndex(&room, 4), -1);
}

TEST(RoomTiles, CoverIsHalfOpenAndFollowsNegativeScales) {
    struct Case {
        float px, py;
        bool covered;
    };
    // Width 10 at xscale -2 reaches 20 pixels to the left of x 100.
    const RoomTile left = Tile(100, 0, 0, 10, 10, -2, 1);  // spans x 80 .. 100
    // Spans are half-open: x 80 and y 0 lie inside, x 100 and y 10 outside, and 79.9 misses on the
    // left.
    const Case cases[] = {{80, 0, true}, {99.9f, 9.9f, true}, {100, 5, false}, {79.9f, 5, false}, {90, 10, false}};
    for (const Case& c : cases) EXPECT_EQ(RoomTile_Covers(left, c.px, c.py), c.covered) << c.px << "," << c.py;
}

TEST(RoomTiles, FindAtPicksTheNearestCentreOfTheDepthAndTheFirstOnATie) {
    CRoom room;
    Room_AddTile(&room, Tile(0, 0, 7, 20, 20));    // centre 10,10
    Room_AddTile(&room, Tile(0, 0, 3, 20, 20));    // other depth
    Room_AddTile(&room, Tile(10, 0, 7, 20, 20));   // centre 20,10
    Room_AddTile(&room, Tile(5, 5, 7, 10, 10));    // centre 10,10: ties the first
    // At (16, 10) tiles 0 and 2 cover the point, tile 3 (x 5 to 15) does not; their centres at x
    // 10 and 20 are 6 and 4 away, so tile 2 wins.
    EXPECT_EQ(Room_FindTileAt(&room, 7, 16, 10), 2);
    // At (10, 10) tiles 0 and 3 both have their centre on the point; the tie goes to the earlier,
    // 0.
    EXPECT_EQ(Room_FindTileAt(&room, 7, 10, 10), 0);
    EXPECT_EQ(Room_FindTileAt(&room, 3, 10, 10), 1);
    EXPECT_EQ(Room_FindTileAt(&room, 7, 40, 40), -1);
    // Removes every depth-7 tile covering (12, 12), all three of them, leaving only the depth-3
    // tile.
    Room_DeleteTilesAt(&room, 7, 12, 12);
    ASSERT_EQ(room.tiles.size(), 1u);
    EXPECT_EQ(room.tiles[0].depth, 3.0f);
}

// Past a few dozen tiles the search goes through a grid kept across adds and deletes; whatever the
// changes, it must answer as asking every tile does (nearest centre of the depth, first on a tie).
TEST(RoomTiles, FindAtOnManyTilesAnswersAsAskingEveryTile) {
    // Reference answer: of the tiles at that depth covering the point, the one whose centre, x
    // plus half of width times xscale, is nearest; strict less-than keeps the first on a tie.
    auto scan = [](const CRoom& room, float depth, float x, float y) {
        int best = -1;
        double bestD = 0;
        for (int i = 0; i < static_cast<int>(room.tiles.size()); ++i) {
            const RoomTile& t = room.tiles[static_cast<size_t>(i)];
            if (t.depth != depth || !RoomTile_Covers(t, x, y)) continue;
            const double cx = (2.0 * t.x + t.width * static_cast<double>(t.xscale)) / 2.0 - x;
            const double cy = (2.0 * t.y + t.height * static_cast<double>(t.yscale)) / 2.0 - y;
            if (best < 0 || cx * cx + cy * cy < bestD) {
                best = i;
                bestD = cx * cx + cy * cy;
            }
        }
        return best;
    };
    // Twelve fixed mt19937 seeds, so any failing sequence replays exactly.
    for (unsigned seed = 0; seed < 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // 0.0 and -0.0 compare equal, so the scan treats them as one depth and the grid search
        // must as well.
        const float depths[] = {0.0f, -0.0f, 5, 9};
        auto randomTile = [&] {
            switch (pick(8)) {
                case 0: return Tile(16.0f * pick(12) + 8, 16.0f * pick(12), depths[pick(4)], 40, 24);   // over several cells
                case 1: return Tile(16.0f * pick(12), 16.0f * pick(12), depths[pick(4)], 16, 16, -1, 2);   // mirrored
                case 2: return Tile(0, 0, depths[pick(4)], 16, 16, 30, 30);   // too large for the grid
                case 3: return Tile(-16.0f * pick(3), 16.0f * pick(12), depths[pick(4)], 16, 16);
                default: return Tile(16.0f * pick(12), 16.0f * pick(12), depths[pick(4)], 16, 16);   // the editor's cell
            }
        };
        CRoom room;
        // 150 tiles put the room well past the few dozen at which the grid search takes over.
        for (int k = 0; k < 150; ++k) Room_AddTile(&room, randomTile());
        for (int op = 0; op < 300; ++op) {
            const int n = static_cast<int>(room.tiles.size());
            // Of twenty outcomes, cases 0 to 4 sort, shift, re-depth, delete at a point or move
            // one tile, five delete one tile, and the other ten add one.
            switch (pick(20)) {
                case 0: Room_SortTiles(&room); break;
                case 1: Room_ShiftTileLayer(&room, depths[pick(4)], 16, -8); break;
                case 2: Room_SetTileLayerDepth(&room, depths[pick(4)], depths[pick(4)]); break;
                case 3: Room_DeleteTilesAt(&room, depths[pick(4)], 16.0f * pick(12), 16.0f * pick(12)); break;
                case 4:
                    if (n) {
                        room.tiles[static_cast<size_t>(pick(n))].x += 24;   // as tile_set_position writes it
                        // After the direct write, Room_TilesChanged is called before the next
                        // query is compared with the scan.
                        Room_TilesChanged(&room);
                    }
                    break;
                case 5: case 6: case 7: case 8: case 9:
                    if (n) Room_DeleteTile(&room, pick(n));
                    break;
                default: Room_AddTile(&room, randomTile());
            }
            for (int q = 0; q < 20; ++q) {
                // Query points reach past the sheet on every side and include half-pixel x values,
                // so edges and misses are asked too.
                const float depth = depths[pick(4)], x = pick(220) - 20.0f + 0.5f * pick(2), y = pick(200) - 4.0f;
                ASSERT_EQ(Room_FindTileAt(&room, depth, x, y), scan(room, depth, x, y))
                    << "op " << op << ", " << room.tiles.size() << " tiles, depth " << depth << " at " << x << "," << y;
            }
        }
    }
}

TEST(RoomTiles, DepthLayerOperationsActOnThatDepthOnly) {
    CRoom room;
    Room_AddTile(&room, Tile(0, 0, 4));
    Room_AddTile(&room, Tile(0, 0, 5));
    Room_AddTile(&room, Tile(1, 1, 4));
    Room_HideTileLayer(&room, 4);
    EXPECT_FALSE(room.tiles[0].visible);
    EXPECT_TRUE(room.tiles[1].visible);
    Room_ShowTileLayer(&room, 4);
    EXPECT_TRUE(room.tiles[2].visible);
    Room_ShiftTileLayer(&room, 4, 3, -1);
    // Shifting layer 4 by (3, -1) moves tile 2 from (1, 1) to (4, 0); tile 1, at depth 5, stays
    // put.
    EXPECT_EQ(room.tiles[2].x, 4.0f);
    EXPECT_EQ(room.tiles[2].y, 0.0f);
    EXPECT_EQ(room.tiles[1].x, 0.0f);
    // Layer 5 moves to depth 4, so deleting layer 4 removes all three tiles.
    Room_SetTileLayerDepth(&room, 5, 4);
    Room_DeleteTileLayer(&room, 4);
    EXPECT_TRUE(room.tiles.empty());
    EXPECT_EQ(room.tiles.capacity(), 0u) << "no tile left, no storage";
}

TEST(RoomTiles, DeletingOutsideTheArrayChangesNothingAndTheLastTileFreesTheStorage) {
    CRoom room;
    Room_AddTile(&room, Tile(0, 0, 1));
    // Indices -1 and 1 lie outside the one-tile array; neither call removes anything.
    Room_DeleteTile(&room, -1);
    Room_DeleteTile(&room, 1);
    ASSERT_EQ(room.tiles.size(), 1u);
    Room_DeleteTile(&room, 0);
    EXPECT_TRUE(room.tiles.empty());
    EXPECT_EQ(room.tiles.capacity(), 0u);
    // With the array empty no index is found, whatever lastTileIndex still holds.
    EXPECT_EQ(Room_FindTileIndex(&room, room.lastTileIndex), -1);
}

}  // namespace

}  // namespace ZK_UNITY_ID
