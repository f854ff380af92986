// The game built-ins on the hot path, called through the built-in table as compiled code calls them,
// against the collision system's direct queries on a 2,000-instance scene. Arg 0 times the direct
// query, arg 1 the built-in; each checks once, outside the timed loop, that the built-in answers as
// the direct query does. Target: the wrapper within 10% of the direct query.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Files/Sprite/MaskedSprite.h"
#include "Function/Function_Families.h"
#include "Function/Function_Game.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_CollisionQuery.h"
#include "Runner/Runner_Globals.h"
#include "Sprite/Sprite_Registry.h"

namespace {

// kSolid and kMover are also the object indices built by Object_Construct(k) in Scene.
constexpr int kSolid = 0, kMover = 1, kScene = 2000;

// Aborts, so a wrong answer stops the run instead of producing timings.
void Fail(const char* what) {
    std::fprintf(stderr, "game built-in benchmark check failed: %s\n", what);
    std::abort();
}

// 2,000 solids of 16 x 16 boxes spread over a 1920 x 1080 room (a fixed linear congruential walk),
// one mover, and the game family registered.
class Scene {
public:
    // Order matters here. The run state comes first, then the room that instances are inserted
    // into, then the sprite that both objects point at. The family is registered last.
    Scene() {
        RunWide_Init();
        g_RunRoom = new CRoom;
        const int sprite = Sprite_AddRecord(NewBoxSprite(16, 16));
        for (int k = 0; k < 2; ++k) {
            CObject* o = Object_Construct(k);
            o->spriteIndex = sprite;
            Object_Insert(o);
        }
        uint32_t seed = 12345;
        auto next = [&seed] {
            // Linear congruential step. next() keeps the top 24 bits over 2^24, a value in [0, 1),
            // scaled to room coordinates.
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (int k = 0; k < kScene; ++k) Add(kSolid, next() * 1920, next() * 1080);
        // The mover is added after all solids and placed at (0, 0); it is the self for every
        // query.
        self = Add(kMover, 0, 0);
        Function_Game_Init();
    }
    ~Scene() { RunWide_Release(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Looks up the built-in's table index; an unknown name aborts with that name as the message.
    static int Index(const char* name) {
        int id = -1;
        if (!Function_Find(name, &id)) Fail(name);
        return id;
    }
    // Calls the built-in as compiled code does and answers its number.
    double Call(int index, std::vector<RValue>& values) {
        // The pointers point into values, so values must stay alive and unresized for the call.
        RValue* args[8];
        const int count = static_cast<int>(values.size());
        for (int i = 0; i < count && i < 8; ++i) args[i] = &values[static_cast<size_t>(i)];
        // The result starts undefined; its number is read, then the result is freed before
        // returning.
        RValue result = RValue_MakeUndefined();
        Function_CallByIndex(self, nullptr, result, count, index, args);
        const double d = RValue_GetReal(&result);
        RValue_Free(&result);
        return d;
    }

    CInstance* self = nullptr;

private:
    CInstance* Add(int object, float x, float y) {
        // Ids start at 100001 and go up by one per instance. Each instance goes into both the
        // depth list and the id table.
        auto* i = new CInstance(x, y, nextId_, object, true);
        InstanceList_InsertByDepth(&g_RunRoom->activeInstances, i);
        g_InstanceIdTable->Insert(nextId_++, i);
        i->solid = object == kSolid;
        // The box is computed once here; the solids never move afterwards.
        i->ComputeBoundingBox(false);
        return i;
    }
    int nextId_ = 100001;
};

RValue N(double d) { return RValue_MakeReal(d); }

void BM_BuiltinCollisionRectangle(benchmark::State& state) {
    Scene scene;
    const int index = Scene::Index("collision_rectangle");
    // Order is x1, y1, x2, y2, object, then 0 and 1, matching the direct call's false and true.
    std::vector<RValue> args{N(0), N(0), N(0), N(0), N(kSolid), N(0), N(1)};
    auto direct = [&](float x) {
        CInstance* p = Collision_Rectangle(scene.self, x, 500, x + 40, 540, kSolid, false, true, nullptr);
        // -4 when nothing is hit; the check requires the built-in to answer the same number.
        return p ? p->id : -4;
    };
    auto wrapped = [&](float x) {
        args[0] = N(x);
        args[1] = N(500);
        args[2] = N(x + 40);
        args[3] = N(540);
        return scene.Call(index, args);
    };
    // Checks 52 positions, x = 0, 37, …, 1887, all along y 500..540.
    for (float x = 0; x < 1900; x += 37) if (wrapped(x) != direct(x)) Fail("collision_rectangle");
    float x = 0;
    for (auto _ : state) {
        // Slides x in steps of 1.5 and wraps to 0 at 1900, so both args query the same sequence.
        x = x >= 1900 ? 0 : x + 1.5f;
        if (state.range(0) == 0) benchmark::DoNotOptimize(direct(x));
        else benchmark::DoNotOptimize(wrapped(x));
    }
}
BENCHMARK(BM_BuiltinCollisionRectangle)->Arg(0)->Arg(1);

void BM_BuiltinPlaceMeeting(benchmark::State& state) {
    Scene scene;
    const int index = Scene::Index("place_meeting");
    std::vector<RValue> args{N(0), N(500), N(kSolid)};
    // Arguments are x, y, object, the same order as args.
    auto direct = [&](float x) { return Collision_PlaceMeeting(scene.self, kSolid, x, 500) ? 1.0 : 0.0; };
    auto wrapped = [&](float x) {
        args[0] = N(x);
        return scene.Call(index, args);
    };
    for (float x = 0; x < 1900; x += 37) if (wrapped(x) != direct(x)) Fail("place_meeting");
    float x = 0;
    for (auto _ : state) {
        x = x >= 1900 ? 0 : x + 1.5f;
        if (state.range(0) == 0) benchmark::DoNotOptimize(direct(x));
        else benchmark::DoNotOptimize(wrapped(x));
    }
}
BENCHMARK(BM_BuiltinPlaceMeeting)->Arg(0)->Arg(1);

void BM_BuiltinInstanceExists(benchmark::State& state) {
    Scene scene;
    const int index = Scene::Index("instance_exists");
    std::vector<RValue> args{N(kMover)};
    auto direct = [&] { return F_InstanceExists(scene.self, nullptr, kMover) ? 1.0 : 0.0; };
    // Also requires the mover to be found, so a scene without it aborts.
    if (scene.Call(index, args) != direct() || direct() != 1.0) Fail("instance_exists");
    for (auto _ : state) {
        if (state.range(0) == 0) benchmark::DoNotOptimize(direct());
        else benchmark::DoNotOptimize(scene.Call(index, args));
    }
}
BENCHMARK(BM_BuiltinInstanceExists)->Arg(0)->Arg(1);

}  // namespace
