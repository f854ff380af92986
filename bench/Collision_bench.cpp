// The collision system under load: list-mode queries from many movers, the pair-list phase and the
// R-tree. Every benchmark checks its results once, outside the timed loop, against a brute model.
//
// Scenes come from splitmix64 (seed 0x5EED) mapped to [0, 1) as (z >> 11) * 2^-53, drawn in this
// order: for each solid its x then y; for each mover its x, y, hspeed, vspeed. Positions are u * 1920
// and u * 1080 stored as single precision; speeds are -2 + 4u in double precision. Sprites are 16 x 16
// boxes with the origin at the top left, not precise.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "Code/Code_RValue.h"
#include "Code/Code_VariableNames.h"
#include "Files/Sprite/MaskedSprite.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_CollisionQuery.h"
#include "Run/Run_Event.h"
#include "Runner/Runner_Globals.h"
#include "Sprite/Sprite_Registry.h"

namespace {

constexpr double kRoomWidth = 1920.0, kRoomHeight = 1080.0;
// Object indices double as the object argument of the collision queries: movers test against
// kSolid, and the crowd tests against kMover.
constexpr int kSolid = 0, kMover = 1;
// One event number serves both Object_SetEvent and Instance_PerformEventAll, so the dispatcher
// runs the handler that was set.
constexpr int kStepEvent = 3;

// The state starts at the seed on each construction, so every SplitMix replays the same sequence.
// This lets the engine scene and the brute model be built from identical draws.
struct SplitMix {
    uint64_t state = 0x5EED;
    double Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits of z, scaled by 2^-53, give a double in [0, 1).
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }
};

void Fail(const char* what) {
    std::fprintf(stderr, "collision benchmark check failed: %s\n", what);
    // The run aborts rather than skipping, so a mismatch stops the whole benchmark binary.
    std::abort();
}

// Run-wide state, a room, a box sprite and two objects: solids (0) and movers (1).
class World {
public:
    // The run-wide state must exist before the room. Both objects get the box sprite before
    // insertion, and the slot numbers for "hs" and "vs" are looked up once for the handlers.
    World() {
        RunWide_Init();
        g_RunRoom = new CRoom;
        sprite_ = Sprite_AddRecord(NewBoxSprite(16, 16));
        for (int k = 0; k < 2; ++k) {
            CObject* o = Object_Construct(k);
            o->spriteIndex = sprite_;
            Object_Insert(o);
        }
        hsSlot = VariableName_GetSlot(false, "hs");
        vsSlot = VariableName_GetSlot(false, "vs");
    }
    ~World() { RunWide_Release(); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Ids start at 100000 and rise by one per instance. The instance is linked into the room list
    // by depth and into the id table, and its bounding box is computed after solid is set.
    CInstance* Add(int object, float x, float y, bool solid) {
        auto* i = new CInstance(x, y, nextId_, object, true);
        InstanceList_InsertByDepth(&g_RunRoom->activeInstances, i);
        g_InstanceIdTable->Insert(nextId_++, i);
        i->solid = solid;
        i->ComputeBoundingBox(false);
        return i;
    }

    static double Get(CInstance* i, int slot) { return i->GetSlot(slot)->val; }
    // The old slot value is freed before being overwritten.
    static void Set(CInstance* i, int slot, double v) {
        RValue* r = i->GetSlot(slot);
        RValue_Free(r);
        *r = RValue_MakeReal(v);
    }

    int hsSlot = 0, vsSlot = 0;

private:
    int sprite_ = 0;
    int nextId_ = 100000;
};

// The handlers receive no world argument, so they reach the slots through this pointer. It must be
// set before the first step and is cleared afterwards.
World* g_world = nullptr;
long g_bounces = 0;

// This is a floored modulo into [0, size): Wrap(-1.5, 1920) = -1.5 - (-1) * 1920 = 1918.5.
double Wrap(double v, double size) { return v - std::floor(v / size) * size; }

// The mover's step event, a compiled handler.
void MoverStep(CInstance* self, CInstance*) {
    // The x test uses the current y, and the y test uses the unmoved x. Both speeds are stored
    // before the single move. BruteScene::Step repeats these steps in this order with the same
    // float casts, so results compare exactly.
    double hs = World::Get(self, g_world->hsSlot), vs = World::Get(self, g_world->vsSlot);
    if (Collision_PlaceMeeting(self, kSolid, static_cast<float>(self->x + hs), self->y)) {
        hs = -hs;
        ++g_bounces;
    }
    if (Collision_PlaceMeeting(self, kSolid, self->x, static_cast<float>(self->y + vs))) {
        vs = -vs;
        ++g_bounces;
    }
    World::Set(self, g_world->hsSlot, hs);
    World::Set(self, g_world->vsSlot, vs);
    self->SetPosition(static_cast<float>(Wrap(self->x + hs, kRoomWidth)), static_cast<float>(Wrap(self->y + vs, kRoomHeight)));
}

// The same scene as plain data: float positions, double speeds, the box of a 16 x 16 sprite at
// (round(x), round(y)) with ties to even.
struct Body {
    float x, y;
    double hs, vs;
};
struct BruteScene {
    std::vector<Body> solids, movers;
    long bounces = 0;
    // nearbyint under the default rounding mode rounds ties to even: 2.5 becomes 2 and 3.5 becomes
    // 4.
    static int Left(float v) { return static_cast<int>(std::nearbyint(static_cast<double>(v))); }
    // Two 16-wide boxes overlap when their rounded left edges differ by less than 16 on both axes.
    // A left edge of 10 meets 25 but not 26.
    bool Meets(float x, float y) const {
        const int l = Left(x), t = Left(y);
        for (const Body& s : solids)
            if (std::abs(Left(s.x) - l) < 16 && std::abs(Left(s.y) - t) < 16) return true;
        return false;
    }
    // Movers step one at a time in vector order, and the solids never move.
    void Step() {
        for (Body& m : movers) {
            if (Meets(static_cast<float>(m.x + m.hs), m.y)) {
                m.hs = -m.hs;
                ++bounces;
            }
            if (Meets(m.x, static_cast<float>(m.y + m.vs))) {
                m.vs = -m.vs;
                ++bounces;
            }
            m.x = static_cast<float>(Wrap(m.x + m.hs, kRoomWidth));
            m.y = static_cast<float>(Wrap(m.y + m.vs, kRoomHeight));
        }
    }
};

BruteScene MakeScene(int movers, int solids) {
    SplitMix r;
    BruteScene s;
    for (int k = 0; k < solids; ++k) {
        const float x = static_cast<float>(r.Next() * kRoomWidth);
        s.solids.push_back({x, static_cast<float>(r.Next() * kRoomHeight), 0, 0});
    }
    // Separate statements fix the draw order for each mover as x, y, hs, vs, matching the header.
    for (int k = 0; k < movers; ++k) {
        Body b;
        b.x = static_cast<float>(r.Next() * kRoomWidth);
        b.y = static_cast<float>(r.Next() * kRoomHeight);
        b.hs = -2.0 + 4.0 * r.Next();
        b.vs = -2.0 + 4.0 * r.Next();
        s.movers.push_back(b);
    }
    return s;
}

// The engine's step for the scene until the run loop's StepFrame is there: the step event through
// the dispatcher for every instance of the room, then the collision phase.
void EngineStep() {
    // Events run before the collision phase, the same order in every frame of both checks and
    // timing.
    Instance_PerformEventAll(kStepEvent, 0);
    Collision_Step();
}

// The movers of a scene as instances, with their speeds in the step's slots.
std::vector<CInstance*> AddMovers(World& world, const std::vector<Body>& bodies) {
    // The returned instances are in the order of bodies, so movers[k] pairs with bodies[k] in
    // CheckMovers.
    std::vector<CInstance*> movers;
    for (const Body& b : bodies) {
        CInstance* i = world.Add(kMover, b.x, b.y, false);
        World::Set(i, world.hsSlot, b.hs);
        World::Set(i, world.vsSlot, b.vs);
        movers.push_back(i);
    }
    return movers;
}

// The engine's movers must stand where the plain model's do before anything is timed.
void CheckMovers(const World& world, const std::vector<CInstance*>& movers, const std::vector<Body>& bodies,
                 const char* what) {
    for (size_t k = 0; k < movers.size(); ++k) {
        const Body& b = bodies[k];
        // Exact equality holds only because the engine and the model perform the same float and
        // double operations in the same order.
        if (movers[k]->x != b.x || movers[k]->y != b.y || World::Get(movers[k], world.hsSlot) != b.hs ||
            World::Get(movers[k], world.vsSlot) != b.vs)
            Fail(what);
    }
}

void BM_MoverScene(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0)), s = static_cast<int>(state.range(1));
    BruteScene brute = MakeScene(n, s);
    World world;
    g_world = &world;
    for (const Body& b : brute.solids) world.Add(kSolid, b.x, b.y, true);
    const std::vector<CInstance*> movers = AddMovers(world, brute.movers);
    // The handler is set on the mover object, then the event lists are rebuilt before the first
    // step.
    Object_SetEvent(Object_Lookup(kMover), kStepEvent, 0, MoverStep);
    Object_RebuildEventLists();

    g_bounces = 0;
    // Sixty lock-step frames of engine and model come before the comparison, so any divergence in
    // bounces or motion shows up.
    for (int k = 0; k < 60; ++k) {
        EngineStep();
        brute.Step();
    }
    CheckMovers(world, movers, brute.movers, "mover scene positions or speeds");
    if (g_bounces != brute.bounces) Fail("mover scene bounce count");

    // Timing continues the same scene from frame 60 onward; nothing is reset between iterations.
    for (auto _ : state) EngineStep();
    // An inverted rate of iterations * 1e-6 reports seconds per million iterations, that is
    // microseconds per step. For example, 2,000 iterations in 0.5 s give 250.
    state.counters["us_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The event lists are freed and the pointer cleared before World's destructor releases the
    // run-wide state at scope end.
    Object_FreeEventLists();
    g_world = nullptr;
}
BENCHMARK(BM_MoverScene)->Args({2000, 200})->Args({10000, 200})->Unit(benchmark::kMicrosecond);

// The general case for the list walk: the movers bounce off one another (place_meeting against
// their own object), so every query moves the caller within the very list it walks. The brute model
// steps the movers in list order against every other mover's current place.
void CrowdStep(CInstance* self, CInstance*) {
    double hs = World::Get(self, g_world->hsSlot), vs = World::Get(self, g_world->vsSlot);
    if (Collision_PlaceMeeting(self, kMover, static_cast<float>(self->x + hs), self->y)) {
        hs = -hs;
        ++g_bounces;
    }
    if (Collision_PlaceMeeting(self, kMover, self->x, static_cast<float>(self->y + vs))) {
        vs = -vs;
        ++g_bounces;
    }
    World::Set(self, g_world->hsSlot, hs);
    World::Set(self, g_world->vsSlot, vs);
    self->SetPosition(static_cast<float>(Wrap(self->x + hs, kRoomWidth)), static_cast<float>(Wrap(self->y + vs, kRoomHeight)));
}

struct BruteCrowd {
    std::vector<Body> movers;
    long bounces = 0;
    // The self index is skipped, and every other mover is tested at its current place, including
    // those already moved this step. The engine's list order must match the vector order for the
    // counts to agree.
    bool Meets(size_t self, float x, float y) const {
        const int l = BruteScene::Left(x), t = BruteScene::Left(y);
        for (size_t k = 0; k < movers.size(); ++k)
            if (k != self && std::abs(BruteScene::Left(movers[k].x) - l) < 16 && std::abs(BruteScene::Left(movers[k].y) - t) < 16)
                return true;
        return false;
    }
    void Step() {
        for (size_t k = 0; k < movers.size(); ++k) {
            Body& m = movers[k];
            if (Meets(k, static_cast<float>(m.x + m.hs), m.y)) {
                m.hs = -m.hs;
                ++bounces;
            }
            if (Meets(k, m.x, static_cast<float>(m.y + m.vs))) {
                m.vs = -m.vs;
                ++bounces;
            }
            m.x = static_cast<float>(Wrap(m.x + m.hs, kRoomWidth));
            m.y = static_cast<float>(Wrap(m.y + m.vs, kRoomHeight));
        }
    }
};

void BM_CrowdScene(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Drawing zero solids means the generator's draws go only to the movers.
    BruteCrowd brute{MakeScene(n, 0).movers};
    World world;
    g_world = &world;
    const std::vector<CInstance*> movers = AddMovers(world, brute.movers);
    Object_SetEvent(Object_Lookup(kMover), kStepEvent, 0, CrowdStep);
    Object_RebuildEventLists();

    g_bounces = 0;
    for (int k = 0; k < 20; ++k) {
        EngineStep();
        brute.Step();
    }
    CheckMovers(world, movers, brute.movers, "crowd scene positions or speeds");
    if (g_bounces != brute.bounces) Fail("crowd scene bounce count");

    for (auto _ : state) EngineStep();
    state.counters["us_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Object_FreeEventLists();
    g_world = nullptr;
}
BENCHMARK(BM_CrowdScene)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_PlaceMeeting(benchmark::State& state) {
    const int s = static_cast<int>(state.range(0));
    // The single mover drawn here is unused; only the solids enter the world.
    BruteScene brute = MakeScene(1, s);
    World world;
    for (const Body& b : brute.solids) world.Add(kSolid, b.x, b.y, true);
    CInstance* self = world.Add(kMover, 0, 0, false);
    // This generator restarts at the seed, so for k < s query k falls exactly on solid k's
    // position and must hit. Later queries use fresh draws.
    SplitMix r;
    for (int k = 0; k < 200; ++k) {
        const float x = static_cast<float>(r.Next() * kRoomWidth), y = static_cast<float>(r.Next() * kRoomHeight);
        if (Collision_PlaceMeeting(self, kSolid, x, y) != brute.Meets(x, y)) Fail("place_meeting");
    }
    float x = 0;
    for (auto _ : state) {
        // x sweeps from 0 to 1900 in steps of 1.5, about 1,267 queries per sweep, at a fixed y of
        // 500.
        x = x >= 1900 ? 0 : x + 1.5f;
        benchmark::DoNotOptimize(Collision_PlaceMeeting(self, kSolid, x, 500));
    }
}
BENCHMARK(BM_PlaceMeeting)->Arg(100)->Arg(1000)->Arg(10000);

// E movers, each asking two place_meeting, one collision_rectangle and one instance_place a step.
void BM_EnemyScene(benchmark::State& state) {
    // Enemies never move, so each call of step returns the same count, and one check before timing
    // covers every timed call.
    const int e = static_cast<int>(state.range(0)), s = static_cast<int>(state.range(1));
    BruteScene brute = MakeScene(e, s);
    World world;
    for (const Body& b : brute.solids) world.Add(kSolid, b.x, b.y, true);
    std::vector<CInstance*> enemies;
    for (const Body& b : brute.movers) enemies.push_back(world.Add(kMover, b.x, b.y, false));
    auto step = [&] {
        long hits = 0;
        for (CInstance* i : enemies) {
            hits += Collision_PlaceMeeting(i, kSolid, i->x + 2, i->y);
            hits += Collision_PlaceMeeting(i, kSolid, i->x, i->y + 2);
            hits += Collision_Rectangle(i, i->x - 8, i->y + 16, i->x + 24, i->y + 20, kSolid, false, true, nullptr) != nullptr;
            hits += Collision_Place(i, i->x - 2, i->y, kSolid, nullptr) != nullptr;
        }
        return hits;
    };
    long expect = 0;
    for (const Body& b : brute.movers) {
        // The instance_place query at x - 2 is counted with the same box test as the two
        // place_meeting queries.
        expect += brute.Meets(b.x + 2, b.y) + brute.Meets(b.x, b.y + 2) + brute.Meets(b.x - 2, b.y);
        bool rect = false;
        for (const Body& o : brute.solids) {
            const int l = BruteScene::Left(o.x), t = BruteScene::Left(o.y);
            // The rectangle spans x - 8 to x + 24 and y + 16 to y + 20 with inclusive right and
            // bottom edges. A solid with left edge l covers [l, l + 16).
            rect = rect || (l + 16 > b.x - 8 && l <= b.x + 24 && t + 16 > b.y + 16 && t <= b.y + 20);
        }
        expect += rect;
    }
    if (step() != expect) Fail("enemy scene hits");
    for (auto _ : state) benchmark::DoNotOptimize(step());
}
BENCHMARK(BM_EnemyScene)->Args({100, 200})->Args({500, 1000})->Unit(benchmark::kMicrosecond);

long g_pairEvents = 0;
// Each delivered pair event adds one here, so the count can be compared with the brute pair count.
void CountPair(CInstance*, CInstance*) { ++g_pairEvents; }

// The pair-list phase over |A| x |B| instances packed into a small area so that many pairs meet.
void BM_CollisionPairs(benchmark::State& state) {
    const int a = static_cast<int>(state.range(0)), b = static_cast<int>(state.range(1));
    World world;
    SplitMix r;
    std::vector<Body> as, bs;
    // All of A's draws come before all of B's, every position falling in a 400 x 400 square so
    // that many boxes overlap.
    for (int k = 0; k < a; ++k) as.push_back({static_cast<float>(r.Next() * 400), static_cast<float>(r.Next() * 400), 0, 0});
    for (int k = 0; k < b; ++k) bs.push_back({static_cast<float>(r.Next() * 400), static_cast<float>(r.Next() * 400), 0, 0});
    for (const Body& p : as) world.Add(kSolid, p.x, p.y, false);
    for (const Body& p : bs) world.Add(kMover, p.x, p.y, false);
    // CountPair is set as event 4 on the solid object, with the mover object as the second
    // argument.
    Object_SetEvent(Object_Lookup(kSolid), 4, kMover, CountPair);
    Object_RebuildEventLists();
    long expect = 0;
    for (const Body& p : as)
        for (const Body& q : bs)
            expect += std::abs(BruteScene::Left(p.x) - BruteScene::Left(q.x)) < 16 && std::abs(BruteScene::Left(p.y) - BruteScene::Left(q.y)) < 16;
    g_pairEvents = 0;
    Collision_Step();
    if (g_pairEvents != expect) Fail("pair-list events");
    for (auto _ : state) Collision_Step();
    state.counters["us_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Object_FreeEventLists();
}
BENCHMARK(BM_CollisionPairs)->Args({100, 100})->Args({500, 500})->Unit(benchmark::kMicrosecond);

// Each tag is a distinct non-null pointer used only as an identity: k = 0 gives 64 and k = 1 gives
// 128.
CInstance* Tag(int k) { return reinterpret_cast<CInstance*>(static_cast<uintptr_t>(k + 1) * 64); }

// Insert, remove and search at 10,000 entries.
void BM_RTree(benchmark::State& state) {
    constexpr int kEntries = 10000;
    SplitMix r;
    std::vector<RTreeRect> boxes;
    for (int k = 0; k < kEntries; ++k) {
        const int x = static_cast<int>(r.Next() * kRoomWidth), y = static_cast<int>(r.Next() * kRoomHeight);
        // The corners are inclusive, so x to x + 15 covers 16 cells, as the sprite boxes do.
        boxes.push_back({x, y, x + 15, y + 15});
    }
    RTree tree(1024);
    for (int k = 0; k < kEntries; ++k) tree.InsertRect(boxes[k], Tag(k));
    const RTreeRect q = {500, 500, 600, 560};
    std::set<CInstance*> found, expect;
    // Returning true lets the search go on, so found gathers every match for comparison with the
    // linear scan.
    tree.SearchWith(q, [&](CInstance* i) {
        found.insert(i);
        return true;
    });
    for (int k = 0; k < kEntries; ++k)
        if (boxes[k].maxX >= q.minX && q.maxX >= boxes[k].minX && boxes[k].maxY >= q.minY && q.maxY >= boxes[k].minY) expect.insert(Tag(k));
    if (found != expect) Fail("R-tree search");
    int k = 0;
    for (auto _ : state) {
        // One move (remove and insert) and one search a round.
        tree.Remove(boxes[k], Tag(k), false);
        // XOR with 64 toggles bit 6 of minX, shifting the box 64 cells and back on its next turn.
        // For example, 500 becomes 436. Width and height stay 16.
        boxes[k] = {boxes[k].minX ^ 64, boxes[k].minY, (boxes[k].minX ^ 64) + 15, boxes[k].maxY};
        tree.InsertRect(boxes[k], Tag(k));
        int hits = 0;
        // The search uses another entry's box as its region. ++hits > 0 is true for every hit, so
        // every match is visited.
        tree.SearchWith(boxes[(k * 7) % kEntries], [&](CInstance*) { return ++hits > 0; });
        benchmark::DoNotOptimize(hits);
        k = (k + 1) % kEntries;
    }
}
BENCHMARK(BM_RTree);

}  // namespace
