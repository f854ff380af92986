#include "EnemyKit.h"

#include <algorithm>
#include <cstdio>

#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"

namespace enemykit {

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

CInstance* BuildSection(gamerig::GameRig& rig, const std::vector<std::string>& rows) {
    gamerig::CellMap map;
    map.rows = rows;
    map.legend = Legend();
    rig.LevelGlobals();
    kit::SetGlobal(V::vorlostart, 1);
    rig.PutLevelData(map.LevelText());
    const int room = Room_FindByName("rm_template");
    rig.GoTo(room);
    const CRoom* stored = Room_Find(room);
    if (stored && g_RunRoom && stored != g_RunRoom &&
        (stored->width != g_RunRoom->width || stored->height != g_RunRoom->height))
        rig.Step();
    const std::vector<CInstance*> controllers = rig.Instances(R::obj_levelmanager);
    return controllers.empty() ? nullptr : controllers[0];
}

Bare BuildBare(gamerig::GameRig& rig, const std::vector<std::string>& rows, const std::map<char, gamerig::Cell>& cells) {
    gamerig::CellMap map;
    map.rows = rows;
    map.legend = Legend();
    for (const auto& [c, cell] : cells) map.legend[c] = cell;
    Bare bare;
    std::vector<CInstance*> made;
    bare.anchor = gamerig::PlaceDirect(rig, map, &made, false);
    for (CInstance* i : made) bare.made.push_back(i->id);
    return bare;
}

int RoomStart(Bare& bare) {
    if (bare.roomStarted) return 0;
    bare.roomStarted = true;
    int reached = 0;
    for (auto id = bare.made.rbegin(); id != bare.made.rend(); ++id) {
        CInstance* i = Instance_FindById(*id);
        if (!i || i->marked) continue;
        kit::EventPerform(i, i, 7 /* other */, 4 /* room start */);
        ++reached;
    }
    return reached;
}

int AlarmStep(int step, int value, Armed where) {
    if (value < 1) return -1;
    return where == Armed::ThisStep ? step + value - 1 : step + value;
}

void PlaceView(gamerig::GameRig& rig, double x, double y) {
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
void PerformCollision(CInstance* self, CInstance* other) { Perform(self, other, 4, other->object_index); }

int Mark(gamerig::GameRig& rig) {
    int mark = 0;
    for (int object = 0; object < Object_GetCount(); ++object)
        for (CInstance* i : rig.Instances(object)) mark = std::max(mark, i->id);
    return mark;
}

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
                if (active) std::snprintf(cell, sizeof cell, " %.9g", rig.Get(i, name).Real());
                else std::snprintf(cell, sizeof cell, " -");
                row += cell;
            }
        }
        rows.push_back(row);
    }
}

std::string Trace::Table() const {
    std::string out = "step";
    for (size_t i = 0; i < instances.size(); ++i)
        for (const char* name : names) out += std::string(" ") + name + "#" + std::to_string(i);
    for (const std::string& r : rows) out += "\n" + r;
    return out;
}

}  // namespace enemykit
