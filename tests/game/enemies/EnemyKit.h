#pragma once
// What the enemies' tests share. Sections come from cell maps (one character per 16-px cell) built
// by the level controller in the play room, so placement, the terrain merge, the Room Start pass and
// culling are the game's own; the real player stands in the map; bare scenes skip the controller
// for unit-style tests. On top of the rig: the enemy legend, the view seam, direct event calls, the
// inventory of what was created since a mark, the creation contract, traces, the step an alarm goes
// off in and the single-precision replay of an enemy's fall; and the fixture a family's tests
// derive from (SectionTest).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CellMap.h"
#include "GameRig.h"
#include "Object/Instance.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace enemykit {

// The rig's options for an enemy test: the module the program links, on the recording device.
inline gamerig::Options RigOptions() {
    gamerig::Options o;
    o.describe = CompiledModule_Describe;
    return o;
}
// The same on the OpenGL device (offscreen), for the pictures.
inline gamerig::Options OpenGlOptions() {
    gamerig::Options o = RigOptions();
    o.opengl = true;
    return o;
}

// The default legend with the letters of the families whose tests came first: 'p' PUDRO, 'r' HOBRUN
// (the round pudro), 'b' BUBBLE PUDRO; the shelled walkers 'k' KRENNO, 'K' RED KRENNO, 'h' HYPER
// KRENNO, 'j' JUMPING KRENNO; 's' SAUVRO; 'm' MORVASH PLANT (the upward pipe plant); 'X' the END BOSS
// item. It stops growing here: a new family passes its own characters as `cells` to BuildSection,
// Build or BuildBare. The player ('P') is two cells tall and placed one row above its character, so a
// 'P' written on the row just above the floor stands on the floor.
std::map<char, gamerig::Cell> Legend();

// `width` × 13 cells with a floor of ground on row 12 (its top at y 192): a thing written on row 11
// stands on it.
std::vector<std::string> Flat(int width = 24);

// Builds the map as the level section "MAIN" of a started rig, without the intro card, stepping
// through the size restart: step 1 is then the first step after the build (with the game
// controller, its start freeze follows). `cells` adds characters to the enemy legend (or replaces
// some). The level controller, or null.
CInstance* BuildSection(gamerig::GameRig& rig, const std::vector<std::string>& rows,
                        const std::map<char, gamerig::Cell>& cells = {});

// The bare mode, for unit-style scenes: the map's ground (obj_solid), one-way cells (obj_solidtop)
// and objects created directly in the empty test room sized to the map, with no level controller,
// so nothing culls and view 0 is where the test places it; Room Start waits for RoomStart. Needs
// the game with the test objects (the empty room and the test creator).
struct Bare {
    // The instance the scene's game code runs as, null when the room did not start.
    CInstance* anchor = nullptr;
    // What the map created, by id, in creation order.
    std::vector<int> made;
    bool roomStarted = false;
};
// `cells` adds characters to the enemy legend (or replaces some).
Bare BuildBare(gamerig::GameRig& rig, const std::vector<std::string>& rows,
               const std::map<char, gamerig::Cell>& cells = {});
// Performs Room Start on what the map created and still exists, in the order the level controller's
// pass visits it (last created first), once: a later call does nothing. How many it reached.
int RoomStart(Bare& bare);

// The view seam: the camera stops following and view 0 shows (x, y) at its top left.
void PlaceView(gamerig::GameRig& rig, double x, double y);

// The section's player (the first obj_vorlo) with its controls off, so it stays where it stands;
// null when there is none.
CInstance* StillPlayer(gamerig::GameRig& rig);

// Performs an event of `self` with `other` as the other instance, outside the frame loop.
void Perform(CInstance* self, CInstance* other, int type, int number);
inline void PerformUser(CInstance* self, CInstance* other, int n) { Perform(self, other, 7 /* other */, 10 + n); }
void PerformCollision(CInstance* self, CInstance* other);

// The id every instance created from now on exceeds (ids only grow).
int Mark(gamerig::GameRig& rig);
// One instance created since a mark, as an end table reads it.
struct Made {
    std::string object;
    double x, y, hspeed, vspeed;
    int sprite;
    double frame, xscale, yscale;
    CInstance* instance;
};
std::vector<Made> Inventory(gamerig::GameRig& rig, int mark);
// The entries of an inventory of one object.
std::vector<Made> Of(const std::vector<Made>& inventory, const char* object);

// The creation contract: the instance is created and `writes` run right after its Create, before
// any later event, as an owner that creates it does.
CInstance* Spawn(gamerig::GameRig& rig, int object, double x, double y,
                 const std::function<void(CInstance*)>& writes = nullptr);

// Chosen variables of chosen instances after each step, printed as a table in failure messages.
// The instances are known by id from the first step on, so one destroyed on the way (its memory
// freed, perhaps reused by a newer instance) reads as gone, never through the stale pointer.
struct Trace {
    std::vector<CInstance*> instances;
    std::vector<const char*> names;
    std::vector<std::string> rows = {};
    // Runs n steps, recording a row per step (an instance no longer active reads "-").
    void Step(gamerig::GameRig& rig, int n = 1);
    std::string Table() const;
    // The ids of `instances`, taken before their first step.
    std::vector<int> ids = {};
};

// Where an alarm was armed, for the step its event runs in. The alarm pass comes once a step, after
// Begin Step and before Step, alarms 0 to 11 in order, each ticking down once.
enum class Armed {
    // Create, Step, a collision, End Step, Room Start, the same or a higher-numbered alarm, or
    // between steps: its first tick is the next step's.
    Later,
    // A lower-numbered alarm, Begin Step or Animation End: this step's pass still ticks it, so it
    // goes off a step before its count says.
    ThisStep,
};
// The step whose alarm pass runs the event of an alarm armed to `value` in step `step`, or -1 when
// it never runs (an alarm found at 0 by its pass goes off without its event).
int AlarmStep(int step, int value, Armed where);

// An enemy's free fall and walk in single precision: the Step caps vspeed at 4 (while airborne),
// then gravity is added through the engine's motion rule, then the move.
struct EnemyFall {
    gamerig::Float32Motion m;
    bool airborne = true;
    void Step() {
        if (airborne && m.vspeed > 4) m.SetV(4);
        m.gravity = airborne ? 0.25f : 0.f;
        m.Step();
    }
};

// An instance by object and id, which outlives the instance itself.
struct Ref {
    int object = -1, id = -1;
    Ref() = default;
    Ref(CInstance* i) : object(i ? i->object_index : -1), id(i ? i->id : -1) {}
    Ref(int object, int id) : object(object), id(id) {}
};

// Lines that contain `part`.
size_t Count(const std::vector<std::string>& lines, const std::string& part);

// The arguments of the draw_sprite_ext calls logged from line `from` on, as numbers (turn the call
// log on with rig.LogCalls({"draw_sprite_ext"}) first).
std::vector<std::vector<double>> DrawCalls(const gamerig::GameRig& rig, size_t from);

// What a family's tests share: the rig on RigOptions, started; sections built from cell maps with
// the player kept still; the log and user events counted; instances referred to past their end.
// Numbers and sounds are the rig's (rig.Num, rig.PlayedSince).
class SectionTest : public ::testing::Test {
protected:
    SectionTest() : rig(RigOptions()) {}
    // The rig on other options (the OpenGL device for pictures, say).
    explicit SectionTest(const gamerig::Options& options) : rig(options) {}
    void SetUp() override { ASSERT_TRUE(rig.Start()); }

    // BuildSection, then the player (`player`, null when the map has none) kept still unless
    // `stillPlayer` is off. Fails the test when the player starts inside the ground. The level
    // controller, or null.
    CInstance* Build(const std::vector<std::string>& rows, const std::map<char, gamerig::Cell>& cells = {});

    // The live instance a reference names, or null once it is gone.
    CInstance* Live(Ref r) const;
    bool Alive(Ref r) const { return Live(r) != nullptr; }
    // Destroyed (its Destroy event runs) if still there.
    void Remove(Ref r);
    // Log lines from line `from` on that contain `part`.
    size_t Logged(size_t from, const std::string& part) const;
    // User-event lines (since the rig's last ClearUserEvents) that contain `part`.
    size_t UserEvents(const std::string& part) const { return Count(rig.UserEvents(), part); }
    // The player as the user-event log names it ("obj_vorlo#<id>").
    std::string PlayerTag() const { return "obj_vorlo#" + std::to_string(player->id); }

    gamerig::GameRig rig;
    CInstance* player = nullptr;
    // Build turns the player's controls off; a fixture whose tests play with the keys clears this.
    bool stillPlayer = true;
};

}  // namespace enemykit
