/*
 * Builds game scenes from rows of characters and replays built-in motion for expected values.
 * LevelText turns a map into level-format JSON that PlaceLevel hands to the rig's level start.
 * PlaceDirect instead sizes and enters the test room, creates the solids itself and calls the
 * builder's object, marker and modifier scripts cell by cell, recording each new instance and then
 * performing Room Start on them. StepTraced steps the rig and reads motion and alarms of chosen
 * instances after every step. Float32Motion recomputes its polar and Cartesian speeds on each
 * write, as the engine does, in single precision.
 */
#include "CellMap.h"

#include <algorithm>
#include <cmath>

#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Commands.h"
#include "Run/Run_Event.h"
#include "kit/Kit.h"

// The level builder's placement scripts, from the game module the test links.
RValue& qvl_Script_scr_gen_object_level(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& qvl_Script_scr_gen_marker_level(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue& qvl_Script_scr_gen_modifier_level(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);

namespace gamerig {

namespace {

// Event type and event number passed to Instance_PerformEvent to run Room Start.
constexpr int kEvOther = 7, kEvRoomStart = 4;

// Gathers instances object by object through rig.Instances, so marked and deactivated instances
// are left out and the order is by object index, then by the room's active list.
std::vector<CInstance*> AllInstances(GameRig& rig) {
    std::vector<CInstance*> all;
    for (int o = 0; o < Object_GetCount(); ++o) {
        if (!Object_Exists(o)) continue;
        for (CInstance* i : rig.Instances(o)) all.push_back(i);
    }
    return all;
}

// Cell key in the level format's "x,y" form; y is signed so an object risen above row 0 gets a
// negative row (x 3, y 0, rise 1 gives "3,-1").
std::string Key(size_t x, long y) { return std::to_string(x) + "," + std::to_string(y); }

}  // namespace

// Cell initialisers are positional: object, marker, tile, modifier, then rise, so 'P' is the
// object "VORLO" raised one row and '#' is only the tile "8,1".
std::map<char, Cell> DefaultLegend() {
    return {
        {'#', {"", "", "8,1", ""}},      {'=', {"", "", "30,0", ""}},  {'P', {"VORLO", "", "", "", 1}},
        {'>', {"", "RIGHT", "", ""}},    {'<', {"", "LEFT", "", ""}},  {'^', {"", "UP", "", ""}},
        {'v', {"", "DOWN", "", ""}},     {'E', {"", "END", "", ""}},   {'S', {"", "SPEED", "", ""}},
        {'w', {"WATER TOP", "", "", ""}},  {'W', {"WATER TOP 2", "", "", ""}},  {'f', {"WATERFALL", "", "", ""}},
        {'|', {"VINE", "", "", ""}},       {'g', {"GNARVEL", "", "", ""}},      {'z', {"ZAPPIK", "", "", ""}},
        {'L', {"LAVA", "", "", ""}},       {'/', {"LAVA RIGHT SLOPE", "", "", ""}},
        {'\\', {"LAVA LEFT SLOPE", "", "", ""}}, {']', {"LAVA RIGHT STEEP SLOPE", "", "", ""}},
        {'[', {"LAVA LEFT STEEP SLOPE", "", "", ""}}, {'o', {"COIN", "", "", ""}},
    };
}

// The longest row counts, so rows may be ragged; Width is this times 16.
int CellMap::Columns() const {
    size_t w = 0;
    for (const std::string& r : rows) w = std::max(w, r.size());
    return static_cast<int>(w);
}

// Each legend field becomes an entry of its own group; the groups go into the section's keys,
// which the shared LevelText writes after its own entry groups, so these replace them.
std::string CellMap::LevelText() const {
    LevelSection s;
    s.rows = rows;
    // Pre-seeded so every group is written, as "{}" when the map has none.
    std::map<std::string, std::string> entries = {{"TILES", ""}, {"OBJECTS", ""}, {"MARKERS", ""}, {"MODIFIERS", ""}};
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            // Characters with no legend entry, such as '.' or a space, leave their cell empty.
            const auto it = legend.find(rows[y][x]);
            if (it == legend.end()) continue;
            const Cell& c = it->second;
            // Pointers to the fields let the object field be recognised by address when the key is
            // chosen below.
            const std::pair<const char*, const std::string*> parts[] = {
                {"TILES", &c.tile}, {"OBJECTS", &c.object}, {"MARKERS", &c.marker}, {"MODIFIERS", &c.modifier}};
            for (const auto& [name, value] : parts) {
                if (value->empty()) continue;
                std::string& into = entries[name];
                // Only objects are shifted by rise: 'P' at column 3, row 5 with rise 1 is keyed
                // "3,4"; tiles, markers and modifiers keep their own cell.
                const std::string key = value == &c.object ? Key(x, static_cast<long>(y) - c.rise) : Key(x, y);
                // Appends "key":"value" pairs separated by commas, e.g. "3,4":"VORLO".
                into += std::string(into.empty() ? "" : ",") + "\"" + key + "\":\"" + *value + "\"";
            }
        }
    for (const auto& e : entries) s.keys[e.first] = "{" + e.second + "}";
    return gamerig::LevelText({s});
}

CInstance* PlaceLevel(GameRig& rig, const CellMap& map) { return rig.StartLevel(map.LevelText()); }

// Returns null when rm_fixture, obj_test_creator or the anchor instance is missing; otherwise the
// anchor, with every instance made after it recorded in `made`.
CInstance* PlaceDirect(GameRig& rig, const CellMap& map, std::vector<CInstance*>* created, bool roomStart) {
    // The empty test room, sized to the map before the go-to.
    const int room = Room_FindByName("rm_fixture");
    CRoom* stored = Room_Find(room);
    const int anchorObject = Object_FindByName("obj_test_creator");
    if (!stored || anchorObject < 0) return nullptr;
    // Set on the stored room before GoTo so the room starts at the map's size: 20 columns by 12
    // rows gives 320 by 192.
    stored->width = map.Width();
    stored->height = map.Height();
    // The globals must exist before the room starts and before the builder's scripts read them.
    rig.LevelGlobals();
    rig.GoTo(room);
    // The instance the builder's scripts run as; it has no event of its own that acts.
    CInstance* ctrl = rig.Create(anchorObject, 0, 0);
    if (!ctrl) return nullptr;
    // Snapshot taken after the anchor and any room-start instances exist, so those are never
    // counted as placed.
    const std::vector<CInstance*> before = AllInstances(rig);
    const int solid = Object_FindByName("obj_solid"), solidtop = Object_FindByName("obj_solidtop");
    std::vector<CInstance*> made;
    // Appends instances that are in neither the snapshot nor `made`; calls run in placement order,
    // but instances found in one call come in AllInstances order.
    auto track = [&] {
        for (CInstance* i : AllInstances(rig))
            if (std::find(before.begin(), before.end(), i) == before.end() &&
                std::find(made.begin(), made.end(), i) == made.end())
                made.push_back(i);
    };
    for (size_t y = 0; y < map.rows.size(); ++y)
        for (size_t x = 0; x < map.rows[y].size(); ++x) {
            const auto it = map.legend.find(map.rows[y][x]);
            if (it == map.legend.end()) continue;
            const Cell& c = it->second;
            // Only the ground and one-way tiles create anything; a cell's solid is at (x*16,
            // y*16). Other tile values place nothing on this route.
            if (c.tile == "8,1") rig.Create(solid, x * 16.0, y * 16.0);
            else if (c.tile == "30,0") rig.Create(solidtop, x * 16.0, y * 16.0);
            // Tracked before the scripts run so the solid precedes whatever the scripts make for
            // the same cell.
            track();
            const kit::Value key(Key(x, y).c_str());
            CInstance* self = ctrl;
            CInstance* other = ctrl;
            if (!c.object.empty()) {
                const kit::Value risen(Key(x, static_cast<long>(y) - c.rise).c_str());
                // The script runs with the anchor as both self and other, given the risen cell key
                // and the object name.
                kit::CallScript(qvl_Script_scr_gen_object_level, self, other, risen, c.object.c_str());
                track();
            }
            if (!c.marker.empty()) {
                kit::CallScript(qvl_Script_scr_gen_marker_level, self, other, key, c.marker.c_str());
                track();
            }
            if (!c.modifier.empty()) {
                kit::CallScript(qvl_Script_scr_gen_modifier_level, self, other, key, c.modifier.c_str());
                track();
            }
        }
    // Walks `made` backwards, so the last instance recorded gets Room Start first, each as its own
    // self and other.
    if (roomStart)
        for (auto i = made.rbegin(); i != made.rend(); ++i) Instance_PerformEvent(*i, *i, kEvOther, kEvRoomStart);
    if (created) *created = made;
    return ctrl;
}

// trace[k] gets one row per step for instances[k], n rows in all; when rig.Step runs no frame, a
// row is still recorded.
std::vector<std::vector<TraceRow>> StepTraced(GameRig& rig, const std::vector<CInstance*>& instances, int n) {
    std::vector<std::vector<TraceRow>> trace(instances.size());
    for (int s = 0; s < n; ++s) {
        rig.Step();
        for (size_t k = 0; k < instances.size(); ++k) {
            CInstance* i = instances[k];
            TraceRow r{rig.StepNumber(),
                       rig.Get(i, "x").Real(),
                       rig.Get(i, "y").Real(),
                       rig.Get(i, "hspeed").Real(),
                       rig.Get(i, "vspeed").Real(),
                       rig.Get(i, "speed").Real(),
                       rig.Get(i, "direction").Real(),
                       {}};
            // Reads each of the twelve alarms by array index.
            for (int a = 0; a < 12; ++a) r.alarm[a] = rig.Get(i, "alarm", a).Real();
            trace[k].push_back(r);
        }
    }
    return trace;
}

namespace {

constexpr double kPi32 = 3.1415927410125732;  // pi rounded to single precision, as the engine uses it

// Rounds to the nearest whole number only within 0.0001: 2.99995 becomes 3 while 2.9998 stays.
// Adding 0.0f turns a -0 result into +0.
float Snap(float v) {
    const float r = std::nearbyint(v);
    return std::fabs(r - v) < 9.999999747378752e-05f ? r + 0.0f : v;
}
// The product is rounded to float, so trigonometry sees the same single-precision angle each time.
double Radians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * kPi32 / 180.0); }

}  // namespace

// Writing an equal value changes nothing, so speed and direction are not recomputed or re-snapped.
void Float32Motion::SetH(double h) {
    const float v = static_cast<float>(h);
    if (v == hspeed) return;
    hspeed = v;
    FromCartesian();
}
void Float32Motion::SetV(double v) {
    const float f = static_cast<float>(v);
    if (f == vspeed) return;
    vspeed = f;
    FromCartesian();
}
// Unlike SetH and SetV, this always recomputes, even when the value is unchanged.
void Float32Motion::SetSpeed(double s) {
    speed = static_cast<float>(s);
    FromPolar();
}
// Normalises into [0, 360): -90 becomes 270, -720 (fmod gives -0) becomes 0, 450 becomes 90; the
// last fmod maps exactly 360 to 0.
void Float32Motion::SetDirection(double d) {
    float f = static_cast<float>(d);
    if (f < 0) {
        f = std::fmod(f, 360.0f);
        f = f < 0 ? f + 360.0f : 0.0f;
    } else if (f > 360.0f) {
        f = std::fmod(f, 360.0f);
    }
    direction = std::fmod(f, 360.0f);
    FromPolar();
}
// Friction moves speed toward zero and clamps at zero when it would cross: speed 0.3 with friction
// 0.5 gives 0; speed -2 gives -1.5. A stopped object is left alone.
void Float32Motion::Step() {
    if (friction != 0) {
        const float n = speed > 0 ? speed - friction : speed + friction;
        if ((speed > 0 && n < 0) || (speed < 0 && n > 0)) {
            speed = 0;
            FromPolar();
        } else if (speed != 0 && n != speed) {
            speed = n;
            FromPolar();
        }
    }
    // Gravity is added along its direction with y pointing down; at the default 270 vspeed grows
    // by gravity. Speed and direction are then derived again before the move.
    if (gravity != 0) {
        const double r = Radians(gravity_direction);
        hspeed = static_cast<float>(hspeed + gravity * std::cos(r));
        vspeed = static_cast<float>(vspeed - gravity * std::sin(r));
        FromCartesian();
    }
    Move();
}
// The minus on vspeed is there because screen y grows downward: speed 4 at direction 90 gives
// hspeed 0 after snapping and vspeed -4.
void Float32Motion::FromPolar() {
    const double r = Radians(direction);
    hspeed = Snap(static_cast<float>(speed * std::cos(r)));
    vspeed = Snap(static_cast<float>(-speed * std::sin(r)));
}
// Vertical motion is handled without atan2: 270 moving down, 90 moving up, 0 when stopped.
void Float32Motion::FromCartesian() {
    if (hspeed == 0) {
        direction = vspeed > 0 ? 270.0f : vspeed < 0 ? 90.0f : 0.0f;
    } else {
        // atan2 measures with y down, so the angle is mirrored: hspeed 3, vspeed -3 gives -45,
        // then 45; hspeed -3, vspeed 3 gives 135, then 225.
        const auto a = static_cast<float>(std::atan2(static_cast<double>(vspeed), static_cast<double>(hspeed)) * 180.0 / kPi32);
        direction = a <= 0 ? -a : 360.0f - a;
    }
    // A direction that snaps to 360 wraps to 0; speed is the float length, so 3 and 4 give 5.
    direction = std::fmod(Snap(direction), 360.0f);
    speed = Snap(std::sqrt(vspeed * vspeed + hspeed * hspeed));
}

}  // namespace gamerig
