#pragma once
// Game scenes from text rows, one character per 16-pixel cell, for the tests of the game's forms,
// mechanisms and enemies. A legend says what a character puts in its cell: an object of the level
// format ("MOVING PLATFORM"), a marker ("RIGHT"), both, a tile ("8,1" ground, "30,0" one-way) or a
// text modifier ("TEXT:3"). The same map is placed by either route:
//  - direct: the empty test room rm_fixture sized to the map, then each entry created at its cell by
//    the level builder's own object and marker scripts (catalogue offsets and settings), ground as
//    obj_solid and one-way cells as obj_solidtop, then Room Start performed on every created
//    instance in the order the level controller's pass visits them (last created first);
//  - level: the map as a one-section level text built by the level controller.
// Needs a game module linked in (the builder's scripts) and, for the direct route, the test module
// (rm_fixture and obj_test_creator).
#include <map>
#include <string>
#include <vector>

#include "GameRig.h"

namespace gamerig {

struct Cell {
    std::string object;    // level format object name, or empty
    std::string marker;    // marker name, or empty
    std::string tile;      // "C,R" of the tile sheet, or empty
    std::string modifier;  // modifier text ("TEXT:3"), or empty
    // Rows above the character's cell the object is placed in, by both routes: an object taller
    // than a cell whose top is at its cell is written where its feet are ('P' on the row above the
    // floor stands on it). Keep such a character off the map's top rows.
    int rise = 0;
};

// '#' ground, '=' one-way, 'P' the player (two cells tall, its top one row above the character: a
// 'P' written on the row above the floor stands on the floor), '>' '<' '^' 'v' direction markers,
// 'E' end, 'S' speed;
// terrain: 'w' water top ('W' its second look), 'f' waterfall, '|' vine, 'g' gnarvel, 'z' zappik,
// 'L' lava, '/' '\\' its slopes, ']' '[' its steep slopes; 'o' a coin.
std::map<char, Cell> DefaultLegend();

struct CellMap {
    std::vector<std::string> rows;
    std::map<char, Cell> legend = DefaultLegend();

    int Columns() const;
    int Width() const { return Columns() * 16; }
    int Height() const { return static_cast<int>(rows.size()) * 16; }
    // The level text of the map as one section "MAIN".
    std::string LevelText() const;
};

// Direct: an instance of the scene to call the game's code from (a test creator), or null when the
// room did not start; `created` receives the instances the route made, in creation order; without
// `roomStart` the caller performs Room Start itself (or never).
// Level: the level controller, or null.
CInstance* PlaceDirect(GameRig& rig, const CellMap& map, std::vector<CInstance*>* created = nullptr,
                       bool roomStart = true);
CInstance* PlaceLevel(GameRig& rig, const CellMap& map);

// One row of a per-step trace: the motion and the alarms of one instance after a step.
struct TraceRow {
    int step;
    double x, y, hspeed, vspeed, speed, direction;
    double alarm[12];
};
// Runs n steps and records every chosen instance after each one (trace[k] for instances[k]).
std::vector<std::vector<TraceRow>> StepTraced(GameRig& rig, const std::vector<CInstance*>& instances, int n);

// Built-in motion replayed as the engine stores and steps it, for expected values: positions,
// speeds, friction and gravity in single precision; a step is friction, then gravity, then the move.
// Writing speed or direction recomputes hspeed/vspeed, writing either of those recomputes speed and
// direction, each snapped to a whole number within 0.0001.
struct Float32Motion {
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    float speed = 0, direction = 0;
    float friction = 0, gravity = 0, gravity_direction = 270;

    void AddH(double d) { SetH(static_cast<double>(hspeed) + d); }
    void AddV(double d) { SetV(static_cast<double>(vspeed) + d); }
    void SetH(double h);
    void SetV(double v);
    void SetSpeed(double s);
    void SetDirection(double d);
    void Step();
    void Move() {
        x = static_cast<float>(static_cast<double>(x) + hspeed);
        y = static_cast<float>(static_cast<double>(y) + vspeed);
    }

private:
    void FromPolar();
    void FromCartesian();
};

}  // namespace gamerig
