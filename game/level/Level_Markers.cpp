// A section's modifiers and markers: each "MODIFIERS" entry becomes one invisible modifier object
// that later hands an item or a text to what it overlaps; each "MARKERS" entry becomes the marker's
// object (warps, doors, the warp marker, cannons and the autoscroller's path markers).
#include <cstring>
#include <iterator>

#include "level/Level_Build.h"
#include "level/Level_Names.h"
#include "qvl_resources.h"

namespace {

struct Item {
    const char* name;
    int constant;
};

// The item names a modifier may hold and their item constants: the power-ups in power-up order,
// then the other items.
constexpr Item kItems[] = {
    {"MUSHROOM", 1},          {"FIRE FLOWER", 2},        {"HAMMER SUIT", 3},      {"LEAF", 4},
    {"BRAKKA SUIT", 5},       {"FROG SUIT", 6},          {"BOMB SHROOM", 7},      {"ICE FLOWER", 8},
    {"SUPER FLOWER", 9},      {"CARROT", 10},            {"NINJA SUIT", 11},      {"BEE SHROOM", 12},
    {"SHELL SUIT", 13},       {"PENGUIN SUIT", 14},      {"PROPELLER SHROOM", 15}, {"BOOMERANG FLOWER", 16},
    {"WALL JUMP SHROOM", 17}, {"ACORN", 18},             {"CLOUD FLOWER", 19},    {"ROCK SHROOM", 20},
    {"PYRE FLOWER", 21},      {"FLINTAK SUIT", 22},      {"KARATE SUIT", 23},     {"REGAL CROWN", 24},
    {"GREEN PALLIK", -10},    {"RED PALLIK", -11},       {"YELLOW PALLIK", -12},  {"BLUE PALLIK", -13},
    {"PELLOD SHOE", -14},     {"FIZZOL SHOE", -15},      {"GRUMBAL SHOE", -16},   {"CIRRIK SHOE", -17},
    {"1UP", -18},             {"3UP", -19},              {"POISON SHROOM", -20},  {"STAR", -21},
    {"KEY", -22},             {"SPRING", -23},           {"SUPER SPRING", -24},   {"P-SWITCH", -25},
    {"E-SWITCH", -26},        {"PROPELLER BLOCK", -27},  {"BEANSTALK", -28},
};

// Text modifiers by prefix, tested in this order; the text after the prefix is the object's cc_text.
struct TextKind {
    const char* prefix;
    int object;
};
constexpr TextKind kTexts[] = {
    {"TEXT:", R::obj_cc_text}, {"DESTINATION:", R::obj_cc_dest}, {"MESSAGE:", R::obj_cc_message}};

struct Marker {
    const char* name;
    int object;
    int dx, dy;
};

// Doors stand one cell below their marker, cannons one cell to its right.
constexpr Marker kMarkers[] = {
    {"WARP TOP", R::obj_warptop, 0, 0},
    {"WARP BOTTOM", R::obj_warpbottom, 0, 0},
    {"WARP LEFT", R::obj_warpleft, 0, 0},
    {"WARP RIGHT", R::obj_warpright, 0, 0},
    {"DOOR", R::obj_door, 0, 16},
    {"LOCKED DOOR", R::obj_door_locked, 0, 16},
    {"BOSS DOOR", R::obj_door_boss, 0, 16},
    {"HIDDEN DOOR", R::obj_door_hidden, 0, 16},
    {"HIDDEN LOCKED DOOR", R::obj_door_hidden_locked, 0, 16},
    {"BOMB DOOR", R::obj_door_bomb, 0, 16},
    {"WARP MARKER", R::obj_postchange, 0, 0},
    {"WARP CANNON", R::obj_warpcannon, 16, 0},
    {"DIAGONAL WARP CANNON", R::obj_giantwarpcannon, 16, 0},
    {"UP", R::obj_up, 0, 0},
    {"DOWN", R::obj_down, 0, 0},
    {"LEFT", R::obj_left, 0, 0},
    {"RIGHT", R::obj_right, 0, 0},
    {"END", R::obj_endmarker, 0, 0},
    {"SPEED", R::obj_speedmarker, 0, 0},
    {"CLOCKWISE", R::obj_clockwise, 0, 0},
    {"COUNTERCLOCKWISE", R::obj_cclockwise, 0, 0},
    {"CLOCKWISE BOTTOM", R::obj_clockwiseb, 0, 0},
    {"COUNTERCLOCKWISE BOTTOM", R::obj_cclockwiseb, 0, 0},
};

template <class Row, size_t N> int IndexIn(const Row (&rows)[N], const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(rows[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace

int level::ItemCount() { return static_cast<int>(std::size(kItems)); }
const char* level::ItemName(int index) { return index >= 0 && index < ItemCount() ? kItems[index].name : nullptr; }
int level::ItemIndex(const char* name) { return IndexIn(kItems, name); }
int level::MarkerCount() { return static_cast<int>(std::size(kMarkers)); }
const char* level::MarkerName(int index) { return index >= 0 && index < MarkerCount() ? kMarkers[index].name : nullptr; }
int level::MarkerIndex(const char* name) { return IndexIn(kMarkers, name); }

// scr_gen_modifier_level(key, name): an item modifier, else a text modifier by prefix, else nothing.
// The variable is set after Create, which never reads it.
RValue& qvl_Script_scr_gen_modifier_level(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value key = level::Arg(argc, args, 0), name = level::Arg(argc, args, 1);
    level::CellPos at;
    if (!name.IsString() || !level::EntryCell(key, &at)) return kit::Return(result, kit::Value(0));
    for (const Item& item : kItems)
        if (kit::Eq(name, item.name)) {
            const kit::Value made = kit::Create(self, other, at.x, at.y, R::obj_cc_modifier);
            kit::SetOf(made.Int(), V::modify, item.constant);
            return kit::Return(result, kit::Value(0));
        }
    const char* text = name.Text();
    for (const TextKind& kind : kTexts) {
        const size_t n = std::strlen(kind.prefix);
        if (std::strncmp(text, kind.prefix, n) != 0) continue;
        const kit::Value made = kit::Create(self, other, at.x, at.y, kind.object);
        const double length = kit::Call(B::string_length, self, other, name).Real();
        const kit::Value rest = kit::CallScript(qvl_Script_string_copy_improved, self, other, name,
                                                static_cast<double>(n + 1), length);
        kit::SetOf(made.Int(), V::cc_text, rest);
        break;
    }
    return kit::Return(result, kit::Value(0));
}

// scr_gen_marker_level(key, name): the marker's object at its cell (whole-name match only).
RValue& qvl_Script_scr_gen_marker_level(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value key = level::Arg(argc, args, 0), name = level::Arg(argc, args, 1);
    level::CellPos at;
    if (!name.IsString() || !level::EntryCell(key, &at)) return kit::Return(result, kit::Value(0));
    for (const Marker& m : kMarkers)
        if (kit::Eq(name, m.name)) {
            kit::Create(self, other, at.x + m.dx, at.y + m.dy, m.object);
            break;
        }
    return kit::Return(result, kit::Value(0));
}
