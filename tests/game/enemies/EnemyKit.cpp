/*
 * Builds enemy test scenes from cell maps and drives them step by step. A scene is built either
 * through the level controller (BuildSection) or directly (BuildBare); a bare scene keeps the ids
 * of what it made, so RoomStart can later skip instances that are gone. Mark and Inventory, and
 * the Trace rows, find instances by id rather than by pointer. DrawCalls and Logged read the rig's
 * call log from a given line on.
 */
#include "EnemyKit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"

namespace enemykit {

// Starts from the default legend and sets the enemy letters, with the other three fields of each
// cell left empty.
std::map<char, gamerig::Cell> Legend() {
    std::map<char, gamerig::Cell> legend = gamerig::DefaultLegend();
    legend['p'] = {"PUDRO", "", "", ""};
    legend['r'] = {"HOBRUN", "", "", ""};
    legend['b'] = {"BUBBLE PUDRO", "", "", ""};
    legend['k'] = {"KRENNO", "", "", ""};
    legend['K'] = {"RED KRENNO", "", "", ""};
    legend['h'] = {"HYPER KRENNO", "", "", ""};
    legend['j'] = {"JUMPING KRENNO", "", "", ""};
    legend['s'] = {"SAUVRO", "", "", ""};
    legend['m'] = {"MORVASH PLANT", "", "", ""};
    legend['X'] = {"END BOSS", "", "", ""};
    return legend;
}

namespace {

// The caller's cells are applied after the enemy legend, so a character in both takes the caller's
// cell.
gamerig::CellMap Map(const std::vector<std::string>& rows, const std::map<char, gamerig::Cell>& cells) {
    gamerig::CellMap map;
    map.rows = rows;
    map.legend = Legend();
    for (const auto& [c, cell] : cells) map.legend[c] = cell;
    return map;
}

}  // namespace

// Rows 0 to 11 are empty and row 12 is ground: Flat(24) gives 13 strings of 24 characters.
std::vector<std::string> Flat(int width) {
    std::vector<std::string> rows(13, std::string(width, '.'));
    rows[12] = std::string(width, '#');
    return rows;
}

CInstance* BuildSection(gamerig::GameRig& rig, const std::vector<std::string>& rows, const std::map<char, gamerig::Cell>& cells) {
    return rig.StartLevel(Map(rows, cells).LevelText(), {.introCard = false});
}

// Ids are kept rather than pointers, so an instance destroyed before RoomStart can be found
// missing instead of being read through a freed pointer.
Bare BuildBare(gamerig::GameRig& rig, const std::vector<std::string>& rows, const std::map<char, gamerig::Cell>& cells) {
    Bare bare;
    std::vector<CInstance*> made;
    bare.anchor = gamerig::PlaceDirect(rig, Map(rows, cells), &made, false);
    for (CInstance* i : made) bare.made.push_back(i->id);
    return bare;
}

// The flag makes a second call return 0 without performing any event.
int RoomStart(Bare& bare) {
    if (bare.roomStarted) return 0;
    bare.roomStarted = true;
    int reached = 0;
    // The reverse walk visits the last created first; ids no longer found, or found marked, are
    // not counted in the result.
    for (auto id = bare.made.rbegin(); id != bare.made.rend(); ++id) {
        CInstance* i = Instance_FindById(*id);
        if (!i || i->marked) continue;
        kit::EventPerform(i, i, 7 /* other */, 4 /* room start */);
        ++reached;
    }
    return reached;
}

// Armed to 3 in step 10: Later gives 13 and ThisStep gives 12. A value of 0 or less gives -1.
int AlarmStep(int step, int value, Armed where) {
    if (value < 1) return -1;
    return where == Armed::ThisStep ? step + value - 1 : step + value;
}

void PlaceView(gamerig::GameRig& rig, double x, double y) {
    // view_object -1 stops the view from following; the trailing 0 selects view 0.
    rig.Set(nullptr, "view_object", -1, 0);
    rig.Set(nullptr, "view_xview", x, 0);
    rig.Set(nullptr, "view_yview", y, 0);
}

CInstance* StillPlayer(gamerig::GameRig& rig) {
    const std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
    if (players.empty()) return nullptr;
    rig.Set(players[0], "disablecontrols", 1);
    return players[0];
}

void Perform(CInstance* self, CInstance* other, int type, int number) { kit::EventPerform(self, other, type, number); }
// The collision event's number is the other instance's object index.
void PerformCollision(CInstance* self, CInstance* other) { Perform(self, other, 4, other->object_index); }

// Takes the highest id among live instances of every object, or 0 when there are none.
int Mark(gamerig::GameRig& rig) {
    int mark = 0;
    for (int object = 0; object < Object_GetCount(); ++object)
        for (CInstance* i : rig.Instances(object)) mark = std::max(mark, i->id);
    return mark;
}

// Only ids above the mark are kept, and the id sort puts them in creation order; an object without
// a name reads "?".
std::vector<Made> Inventory(gamerig::GameRig& rig, int mark) {
    std::vector<Made> out;
    for (int object = 0; object < Object_GetCount(); ++object)
        for (CInstance* i : rig.Instances(object)) {
            if (i->id <= mark) continue;
            const CObject* o = Object_Lookup(object);
            out.push_back({o && o->name ? o->name : "?", i->x, i->y, rig.Get(i, "hspeed").Real(), rig.Get(i, "vspeed").Real(),
                           i->sprite_index, i->image_index, i->image_xscale, i->image_yscale, i});
        }
    std::sort(out.begin(), out.end(), [](const Made& a, const Made& b) { return a.instance->id < b.instance->id; });
    return out;
}

std::vector<Made> Of(const std::vector<Made>& inventory, const char* object) {
    std::vector<Made> out;
    for (const Made& m : inventory)
        if (m.object == object) out.push_back(m);
    return out;
}

CInstance* Spawn(gamerig::GameRig& rig, int object, double x, double y, const std::function<void(CInstance*)>& writes) {
    CInstance* made = rig.Create(object, x, y);
    // `writes` is skipped when it is empty or when creation returned null.
    if (made && writes) writes(made);
    return made;
}

void Trace::Step(gamerig::GameRig& rig, int n) {
    // Instances added since the last call are still alive: take their ids now.
    for (size_t k = ids.size(); k < instances.size(); ++k) ids.push_back(instances[k] ? instances[k]->id : -1);
    for (int k = 0; k < n; ++k) {
        rig.Step();
        std::string row = std::to_string(rig.StepNumber());
        for (int id : ids) {
            CInstance* i = Instance_FindById(id);
            const bool active = i && !i->marked && !i->deactivated;
            for (const char* name : names) {
                char cell[40];
                // %.9g prints values such as 0.25 or 192 without trailing zeros and fits the
                // 40-byte cell.
                if (active) std::snprintf(cell, sizeof cell, " %.9g", rig.Get(i, name).Real());
                else std::snprintf(cell, sizeof cell, " -");
                row += cell;
            }
        }
        rows.push_back(row);
    }
}

// The header names each column "name#index" in the same instance-then-name order that Step writes
// the cells.
std::string Trace::Table() const {
    std::string out = "step";
    for (size_t i = 0; i < instances.size(); ++i)
        for (const char* name : names) out += std::string(" ") + name + "#" + std::to_string(i);
    for (const std::string& r : rows) out += "\n" + r;
    return out;
}

size_t Count(const std::vector<std::string>& lines, const std::string& part) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::vector<std::vector<double>> DrawCalls(const gamerig::GameRig& rig, size_t from) {
    std::vector<std::vector<double>> out;
    for (size_t i = from; i < rig.Log().size(); ++i) {
        const std::string& l = rig.Log()[i];
        const size_t open = l.find("call draw_sprite_ext(");
        if (open == std::string::npos) continue;
        std::vector<double> args;
        const char* p = l.c_str() + l.find('(', open) + 1;
        // Each argument is read by strtod, then commas and spaces are skipped. For example, "(5,
        // 1, 100, 100)" gives {5, 1, 100, 100}, and 1.67772e+07 parses as written.
        while (*p && *p != ')') {
            char* end = nullptr;
            args.push_back(std::strtod(p, &end));
            p = end;
            while (*p == ',' || *p == ' ') ++p;
        }
        out.push_back(args);
    }
    return out;
}

CInstance* SectionTest::Build(const std::vector<std::string>& rows, const std::map<char, gamerig::Cell>& cells) {
    CInstance* ctrl = BuildSection(rig, rows, cells);
    const std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
    // With stillPlayer off, the first obj_vorlo is taken as it is, with its controls unchanged.
    player = players.empty() ? nullptr : stillPlayer ? StillPlayer(rig) : players[0];
    // A player that starts inside the ground is pushed out by its first move, which every step
    // count of the test then carries.
    if (player && kit::Cond(kit::Call(B::place_meeting, player, player, player->x, player->y, R::obj_solid)))
        ADD_FAILURE() << "the player starts inside the ground: box " << rig.Num(player, "bbox_left") << ","
                      << rig.Num(player, "bbox_top") << " to " << rig.Num(player, "bbox_right") << ","
                      << rig.Num(player, "bbox_bottom") << "; write its 'P' on the row just above the floor";
    return ctrl;
}

CInstance* SectionTest::Live(Ref r) const {
    // Only instances of the reference's own object are searched, so a reused id under another
    // object never matches.
    if (r.object < 0) return nullptr;
    for (CInstance* i : rig.Instances(r.object))
        if (i->id == r.id) return i;
    return nullptr;
}

void SectionTest::Remove(Ref r) {
    if (CInstance* i = Live(r)) kit::Destroy(i, i);
}

size_t SectionTest::Logged(size_t from, const std::string& part) const {
    size_t n = 0;
    // A `from` at or past the end of the log counts nothing.
    for (size_t k = from; k < rig.Log().size(); ++k) n += rig.Log()[k].find(part) != std::string::npos;
    return n;
}

}  // namespace enemykit
