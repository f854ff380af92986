// A headless run of the room fixture runner: the first room is built, its instances run their
// creation sequence, the room's creation code runs and the process ends there with code 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Runner/RunnerProcess.h"
#include "datafile/DataFileWriter.h"
#include "ProgramFolder.h"

namespace ZK_UNITY_ID {

using namespace zkdata;

namespace {

constexpr int kEvent = 0, kPreCreate = 1, kCreation = 2, kRoomCode = 3;

std::vector<uint8_t> FixtureGame() {
    DataFileWriter w;
    General g;
    g.gameName = "RoomFixture";
    g.major = 1;
    g.roomOrder = {0};
    w.GeneralChunk(g);
    w.ScriptChunk({});
    ObjectEntry o{.name = "obj_fixture"};
    o.events.resize(15);
    o.events[0] = {{0, kEvent}};
    o.events[7] = {{2, kEvent}, {4, kEvent}};
    o.events[14] = {{0, kEvent}};
    w.ObjectChunk(g.version, {o});
    RoomEntry r{.name = "rm_fixture", .creationCode = kRoomCode};
    for (int id : {100001, 100002}) {
        RoomInstanceRecord i;
        i.id = id;
        i.creationCode = kCreation;
        i.preCreateCode = kPreCreate;
        r.instances.push_back(i);
    }
    w.RoomChunk({r});
    w.StringPoolChunk();
    return w.Finish();
}

TEST(RoomProcess, AHeadlessRunEndsRightAfterTheFirstRoomCreationCode) {
    // -frames bounds the run should the end after the creation code ever be lost.
    std::string log;
    const ProcessResult r = RunFixtureGame(FromProgramFolder(ZK_ROOM_FIXTURE_RUNNER), "zk_room_process", FixtureGame(), 5, &log);
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 0) << r.err << log;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    for (const char* line : {"Process Chunk: OBJT", "Process Chunk: ROOM", "Preparing 1 objects:\n\tObjects 0: obj_fixture\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    const std::string sequence =
        "Run_Start\n"
        "event 14.0 100001\npre-create code 100001\nevent 0.0 100001\ncreation code 100001\n"
        "event 14.0 100002\npre-create code 100002\nevent 0.0 100002\ncreation code 100002\n"
        "event 7.2 100001\nevent 7.2 100002\n"
        "room creation code ran\n";
    EXPECT_NE(log.find(sequence), std::string::npos) << log;
    EXPECT_EQ(log.find("event 7.4"), std::string::npos) << "the run ends before room start";
    EXPECT_EQ(log.find("Entering main loop."), std::string::npos) << log;
}

}  // namespace

}  // namespace ZK_UNITY_ID
