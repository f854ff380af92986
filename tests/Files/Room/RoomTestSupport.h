#pragma once
// A game of objects and rooms written by the data-file writer and loaded the way the runner loads
// it (a writable block, the room order), with the event test module: event handlers are handler 0,
// instance pre-create codes handler 6, instance creation codes handler 7 and room creation codes
// handler 5, so the log tells them apart.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Files/Object/EventTestSupport.h"
#include "Object/Instance.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Main.h"

namespace roomtest {

constexpr int kEventHandler = 0;
constexpr int kRoomCode = 5;
constexpr int kPreCreateCode = 6;
constexpr int kCreationCode = 7;

// The ids of a room's instance list, in its order.
inline std::vector<int> Ids(const InstanceList& list) {
    std::vector<int> ids;
    for (const CInstance* p = list.first; p; p = p->next) ids.push_back(p->id);
    return ids;
}

class RoomTest : public eventtest::EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        // A headless run ends the process after a room creation code.
        g_OptHeadless = false;
        delete g_RunRoom;
        g_RunRoom = nullptr;
        g_RunLoop.currentRoom = -1;
        Room_Init();
        Room_SetLastInstanceId(200000);
        Clear();
        eventtest::g_hook = [this](int handler, CInstance* self) {
            Log().push_back(Describe(handler, self));
            if (hook_) hook_(handler, self);
        };
    }
    void TearDown() override {
        hook_ = nullptr;
        Run_GameEnd();
        eventtest::g_hook = nullptr;
        Run_FreeCarriedInstances();
        Room_Free();
        EventTest::TearDown();
    }

    void LoadGame(const std::vector<zkdata::ObjectEntry>& objects, const std::vector<zkdata::RoomEntry>& rooms,
                  const std::vector<int32_t>& order) {
        zkdata::DataFileWriter w;
        zkdata::General g;
        w.GeneralChunk(g);
        w.ObjectChunk(16, objects);
        entryAt_.clear();
        recordAt_.clear();
        for (const zkdata::RoomLabels& l : w.RoomChunk(rooms)) {
            entryAt_.push_back(l.entry ? w.OffsetOf(l.entry) : 0);
            recordAt_.emplace_back();
            for (zkdata::Label r : l.instances) recordAt_.back().push_back(w.OffsetOf(r));
        }
        w.StringPoolChunk();
        block_ = w.Finish();
        g_General.version = 16;
        const size_t objt = zkdata::FindChunk(block_, "OBJT").value();
        const DataView v{block_.data(), block_.size(), block_.data()};
        ASSERT_TRUE(Object_Load(v, objt + 8, zkdata::ReadU32(block_, objt + 4)));
        ASSERT_TRUE(LoadRooms());
        std::vector<uint8_t> list(4 + 4 * order.size());
        zkdata::WriteU32(list, 0, static_cast<uint32_t>(order.size()));
        for (size_t i = 0; i < order.size(); ++i) zkdata::WriteU32(list, 4 + 4 * i, static_cast<uint32_t>(order[i]));
        ASSERT_TRUE(Room_LoadOrder(DataView{list.data(), list.size()}, 0, list.size()));
    }

    // Reads the block's ROOM chunk again (after a test damaged it).
    bool LoadRooms() {
        const size_t room = zkdata::FindChunk(block_, "ROOM").value();
        const DataView v{block_.data(), block_.size(), block_.data()};
        return Room_Load(v, room + 8, zkdata::ReadU32(block_, room + 4));
    }

    // One line per handler run, written while the instance lives: "ev T.N id", "pre id", "code id",
    // "room".
    static std::vector<std::string>& Log() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Clear() { Log().clear(); }
    static std::string Describe(int handler, const CInstance* self) {
        switch (handler) {
            case kEventHandler:
                return "ev " + std::to_string(event_type) + "." + std::to_string(event_number) + " " +
                       std::to_string(self->id);
            case kPreCreateCode: return "pre " + std::to_string(self->id);
            case kCreationCode: return "code " + std::to_string(self->id);
            case kRoomCode: return "room";
            default: return "handler " + std::to_string(handler);
        }
    }
    // What a test's handlers do besides writing their line.
    std::function<void(int handler, CInstance* self)> hook_;

    // An object whose events all run handler 0.
    static zkdata::ObjectEntry Object(const std::string& name, std::vector<std::pair<int, uint32_t>> events,
                                      bool persistent = false) {
        std::vector<Ev> evs;
        for (auto [type, number] : events) evs.push_back({type, number, kEventHandler});
        zkdata::ObjectEntry o = Obj(name, -100, evs);
        o.persistent = persistent ? 1 : 0;
        return o;
    }

    static zkdata::RoomInstanceRecord Inst(int object, int id, float x = 0, float y = 0, bool codes = false) {
        zkdata::RoomInstanceRecord r;
        r.object = object;
        r.id = id;
        r.x = static_cast<int32_t>(x);
        r.y = static_cast<int32_t>(y);
        if (codes) {
            r.creationCode = kCreationCode;
            r.preCreateCode = kPreCreateCode;
        }
        return r;
    }

    // An instance layer "l<id>" holding the instances given.
    static zkdata::RoomLayerRecord LayerOf(int32_t id, std::vector<int32_t> instances) {
        zkdata::RoomLayerRecord l;
        l.name = "l" + std::to_string(id);
        l.id = id;
        l.type = 2;
        l.instances = std::move(instances);
        return l;
    }

    std::vector<size_t> entryAt_;                 // each room's entry in the block
    std::vector<std::vector<size_t>> recordAt_;   // each room's instance records
};

}  // namespace roomtest
