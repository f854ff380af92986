#pragma once
// A game with a physics room, written by the data-file writer and started headless: objects whose
// shapes are boxes made of four points around their origin, on one 16 x 16 sprite, and the
// physics built-ins registered.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Files/Function/BuiltinTestSupport.h"
#include "Files/Room/RoomTestSupport.h"
#include "Files/Sprite/MaskedSprite.h"
#include "Function/Function_Families.h"
#include "Physics/Physics_Fixture.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "Sprite/Sprite_Registry.h"

namespace phystest {

using builtintest::N;

constexpr float kPi = 3.1415927f;

class PhysicsTest : public roomtest::RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Function_FreeAll();
        Function_Physics_Init();
        sprite_ = Sprite_AddRecord(NewBoxSprite(16, 16, 8, 8));
        savedDebug_ = dbg_csol;
        dbg_csol = &debug_;
    }
    void TearDown() override {
        dbg_csol = savedDebug_;
        RoomTest::TearDown();
        Function_FreeAll();
    }

    // A physics object with a box of half extents (hw, hh) pixels; collisions lists the objects it
    // has a collision event for.
    zkdata::ObjectEntry Body(const std::string& name, float density, std::vector<uint32_t> collisions = {},
                             float hw = 8, float hh = 8, int parent = -100) const {
        std::vector<std::pair<int, uint32_t>> events;
        for (uint32_t c : collisions) events.push_back({4, c});
        zkdata::ObjectEntry o = Object(name, events);
        o.parent = parent;
        o.sprite = static_cast<uint32_t>(sprite_);
        o.usesPhysics = 1;
        o.shape = 1;
        o.density = density;
        o.restitution = 0;
        o.linearDamping = 0;
        o.angularDamping = 0;
        o.friction = 0.2f;
        o.points = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        return o;
    }

    static zkdata::RoomEntry PhysicsRoom(std::vector<zkdata::RoomInstanceRecord> instances, int speed = 30,
                                         float gx = 0, float gy = 10, float f = 0.1f) {
        zkdata::RoomEntry r;
        r.name = "rm_physics";
        r.speed = speed;
        r.physics = 1;
        r.gravityX = gx;
        r.gravityY = gy;
        r.pixelsToMetres = f;
        r.instances = std::move(instances);
        return r;
    }

    void Start(const std::vector<zkdata::ObjectEntry>& objects, const std::vector<zkdata::RoomEntry>& rooms) {
        std::vector<int32_t> order;
        for (size_t i = 0; i < rooms.size(); ++i) order.push_back(static_cast<int32_t>(i));
        LoadGame(objects, rooms, order);
        Run_GameStart();
    }

    static CPhysicsWorld* World() { return g_RunRoom ? g_RunRoom->physicsWorldObject : nullptr; }
    static CInstance* ById(int id) { return Instance_FindById(id); }
    static b2Body* BodyOf(int id) {
        CInstance* i = ById(id);
        return i && i->physicsObject ? i->physicsObject->body : nullptr;
    }
    static void Steps(int n) {
        for (int k = 0; k < n; ++k) Run_UpdateMotion(false);
    }
    // The collision events of the log, in order.
    static std::vector<std::string> CollisionLines() {
        std::vector<std::string> lines;
        for (const std::string& l : Log())
            if (l.rfind("ev 4.", 0) == 0) lines.push_back(l);
        return lines;
    }
    // Calls a built-in as the given instance and answers its number (undefined: NaN).
    static double Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        RValue r = builtintest::Call(name, std::move(args), self, nullptr);
        const double d = RValue_Kind(&r) == VALUE_REAL ? r.val : std::nan("");
        RValue_Free(&r);
        return d;
    }
    // The last error's text, then the error state cleared so that the next one shows.
    static std::string TakeError() {
        std::string text = g_ErrorOccurred ? Error_LastText() : "";
        g_ErrorOccurred = false;
        g_ErrorAborting = false;
        Error_SetLastText(nullptr);
        Run_SetPendingRoom(ROOM_PENDING_NONE);
        return text;
    }

    // Runs f as a relaunched pass, where a fatal error ends the game rather than the process, and
    // answers the error it raised.
    template <typename F>
    static std::string FatalOf(F f) {
        const bool relaunched = g_Relaunched;
        g_Relaunched = true;
        f();
        g_Relaunched = relaunched;
        return TakeError();
    }
    // The debug console's lines since the last call.
    std::string TakeDebug() {
        std::string all = debug_.All();
        debug_.pieces.clear();
        return all;
    }
    static std::vector<RValue> Args(std::vector<double> values) {
        std::vector<RValue> args;
        for (double v : values) args.push_back(N(v));
        return args;
    }

    int sprite_ = -1;
    builtintest::PieceConsole debug_;
    tagIConsole* savedDebug_ = nullptr;
};

}  // namespace phystest
