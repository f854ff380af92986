// A room's physics step against the physics library stepped alone. The scene: a static floor
// 1,600 pixels wide and n dynamic 16 x 16 boxes (density 1, friction 0.2) in rows of 40 above it,
// 0.1 metres a pixel, gravity (0, 10), 60 steps a second with one sub-step of 1/60 and 10
// iterations. The two forms build their bodies in the same order and are checked once to give the
// same positions after 60 steps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Object/Instance.h"
#include "Physics/Physics_Fixture.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Runner/Runner_Globals.h"

namespace {

constexpr float kScale = 0.1f;
constexpr int kRow = 40;

void Fail(const char* what) {
    std::fprintf(stderr, "physics benchmark check failed: %s\n", what);
    std::abort();
}

float BoxX(int k) { return 20.0f + 20.0f * static_cast<float>(k % kRow) + static_cast<float>((k / kRow) % 2) * 4.0f; }
float BoxY(int k) { return 780.0f - 20.0f * static_cast<float>(k / kRow); }

// The box of half extents (hw, hh) pixels as four clockwise points, metres.
std::vector<b2Vec2> BoxPoints(float hw, float hh) {
    return {{-hw * kScale, -hh * kScale}, {hw * kScale, -hh * kScale}, {hw * kScale, hh * kScale},
            {-hw * kScale, hh * kScale}};
}

// The runner's form: a room world and instances bound to box fixtures.
class RoomScene {
public:
    explicit RoomScene(int n) {
        RunWide_Init();
        g_RunRoom = new CRoom;
        g_RunRoom->speed = 60;
        world = new CPhysicsWorld(kScale, 60);
        g_RunRoom->physicsWorldObject = world;
        Add(0, 800, 800, 800, 8, 0.0f);
        for (int k = 0; k < n; ++k) Add(1, BoxX(k), BoxY(k), 8, 8, 1.0f);
        // Objects without collision events get no category: the scene puts every body in one
        // category that meets itself, through the world's own filter.
        world->categories[0] = {1, 1u, 1u};
        for (CInstance* i : instances) i->physicsObject->categorySlot = 0;
        world->RefreshFilters();
    }
    ~RoomScene() {
        for (CInstance* i : instances) delete i;
        delete g_RunRoom;
        g_RunRoom = nullptr;
        RunWide_Release();
    }
    RoomScene(const RoomScene&) = delete;
    RoomScene& operator=(const RoomScene&) = delete;

    void Step() { world->Step(60, false, nullptr); }

    CPhysicsWorld* world = nullptr;
    std::vector<CInstance*> instances;

private:
    void Add(int object, float x, float y, float hw, float hh, float density) {
        auto* i = new CInstance(x, y, 100000 + static_cast<int>(instances.size()), object, false);
        CPhysicsFixture* f = Physics_FixtureCreate();
        f->SetPolygonShape();
        for (const b2Vec2& p : BoxPoints(hw, hh)) f->AddPoint(p.x, p.y);
        f->density = density;
        if (world->BindFixture(f, i, 0, 0) != 0) Fail("bind");
        Physics_FixtureDelete(f->id);
        instances.push_back(i);
    }
};

// The same scene with the physics library alone.
class DirectScene {
public:
    explicit DirectScene(int n) : world(b2Vec2(0.0f, 10.0f)) {
        Add(b2_staticBody, 800, 800, 800, 8, 0.0f);
        for (int k = 0; k < n; ++k) Add(b2_dynamicBody, BoxX(k), BoxY(k), 8, 8, 1.0f);
    }
    void Step() {
        world.Step(1.0f / 60.0f, 10, 10);
        world.ClearForces();
    }
    b2World world;
    std::vector<b2Body*> bodies;

private:
    void Add(b2BodyType type, float x, float y, float hw, float hh, float density) {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x * kScale, y * kScale);
        def.angle = -0.0f;
        b2Body* body = world.CreateBody(&def);
        const std::vector<b2Vec2> points = BoxPoints(hw, hh);
        b2PolygonShape shape;
        shape.Set(points.data(), 4);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = density;
        fd.friction = 0.2f;
        body->CreateFixture(&fd);
        bodies.push_back(body);
    }
};

void CheckSame(int n) {
    static std::vector<int> checked;
    for (int c : checked)
        if (c == n) return;
    checked.push_back(n);
    RoomScene room(n);
    DirectScene direct(n);
    for (int s = 0; s < 60; ++s) {
        room.Step();
        direct.Step();
    }
    for (size_t k = 0; k < direct.bodies.size(); ++k) {
        const b2Vec2 p = direct.bodies[k]->GetPosition();
        if (room.instances[k]->x != p.x / kScale + 0.0f || room.instances[k]->y != p.y / kScale + 0.0f) {
            std::fprintf(stderr, "body %zu: %.9g %.9g against %.9g %.9g\n", k, room.instances[k]->x,
                         room.instances[k]->y, p.x / kScale, p.y / kScale);
            Fail("positions after 60 steps");
        }
    }
}

void BM_PhysicsStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CheckSame(n);
    RoomScene room(n);
    for (auto _ : state) room.Step();
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Box2DStepDirect(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CheckSame(n);
    DirectScene direct(n);
    for (auto _ : state) direct.Step();
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

// Target: at 1,000 bodies the room's step takes at most 1.3 times the library's alone, and under
// 4 ms in a release build.
BENCHMARK(BM_PhysicsStep)->ArgName("bodies")->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Box2DStepDirect)->ArgName("bodies")->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
