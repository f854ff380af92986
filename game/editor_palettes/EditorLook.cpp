// The editor looks: what a placeholder or the placement cursor shows for an object type, a modifier
// value or a marker name. Each script sets only what the entry names on every instance of its
// target (a with target, truncated to an integer) and returns 0; a name it does not know (or a
// value that is not a string) changes nothing, and the placeholder shows its outline.
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "Function/Function_Math.h"
#include "editor_palettes/EditorLook_Table.h"
#include "level/Level_Build.h"
#include "level/Level_Names.h"

namespace {

using namespace editorlook;

constexpr int kPart = 32000;   // a two-dimensional index: row * 32000 + column
constexpr double kPi = 3.14159265358979323846;
constexpr double kRingRadius = 72;

static_assert(std::size(kLooks) == 307, "one look per object type");

// The last cell first, so the row is made at its full length at once (and, with the parts set from
// the last row up, the row table too): every placeholder draws its parts every frame, and rows grown
// cell by cell end up scattered over the heap.
void SetPart(CInstance* self, int row, double sprite, double frame, double dx, double dy, double alpha) {
    const double cells[5] = {sprite, frame, dx, dy, alpha};
    for (int c = 4; c >= 0; --c) kit::Set(self, V::a_s, cells[c], row * kPart + c);
}

// A value that is not a string reads as "", which names nothing.
const char* NameOf(const kit::Value& v) { return v.IsString() && v.Text() ? v.Text() : ""; }

void ApplyObjectLook(CInstance* self, CInstance* other, const Look& look) {
    kit::Set(self, V::sprite_index, look.sprite);
    if (look.set & kSpeed) kit::Set(self, V::image_speed, look.speed);
    if (look.set & kFrame) kit::Set(self, V::image_index, look.frame);
    if (look.set & kAlpha) kit::Set(self, V::image_alpha, look.alpha);
    if (look.set & kXOffset) kit::Set(self, V::x_offset, look.xOffset);
    if (look.set & kYOffset) kit::Set(self, V::y_offset, look.yOffset);
    if (look.set & kXDirect) kit::Set(self, V::x_direct, look.xDirect);
    if (look.set & kYDirect) kit::Set(self, V::y_direct, look.yDirect);
    if (look.parts == kCircle) {
        // Ten ghosts at 30-degree steps on a ring: the cosine in double precision, the sine rounded
        // to single precision, each 0 below 0.00001 (so the quarter turns lie exactly on the axes).
        kit::Set(self, V::a_l, 10);
        for (int k = 9; k >= 0; --k) {
            const double angle = k * kPi / 6;
            const float sine = static_cast<float>(std::sin(angle));
            const double x = F_Cos(angle) * kRingRadius;
            const double y = (std::fabs(sine) < 0.00001f ? 0.0 : static_cast<double>(sine)) * kRingRadius;
            SetPart(self, k, R::spr_sprook, 1, x, y, 0.8);
        }
        return;
    }
    if (look.parts == 0) return;
    kit::Set(self, V::a_l, look.parts);
    for (int i = look.parts - 1; i >= 0; --i) {
        const LookPart& p = kParts[look.firstPart + i];
        SetPart(self, i, p.sprite, p.frame, p.dx, p.dy, p.alpha);
    }
}

// Modifier items, in the level format's item order.
enum class ItemSetting { None, Animated, SecondFrame };
struct ItemLook {
    int sprite;
    ItemSetting setting;
};
constexpr ItemLook kItemLooks[] = {
    {R::spr_mushroom, ItemSetting::None},         {R::spr_fireflower, ItemSetting::Animated},
    {R::spr_hammersuit, ItemSetting::None},       {R::spr_leaf, ItemSetting::None},
    {R::spr_brakkasuit, ItemSetting::None},       {R::spr_frogsuit, ItemSetting::None},
    {R::spr_bombshroom, ItemSetting::None},       {R::spr_iceflower, ItemSetting::Animated},
    {R::spr_superflower, ItemSetting::None},      {R::spr_carrot, ItemSetting::None},
    {R::spr_ninjasuit, ItemSetting::None},        {R::spr_beeshroom, ItemSetting::None},
    {R::spr_blueshell, ItemSetting::None},        {R::spr_penguinsuit, ItemSetting::None},
    {R::spr_propellershroom, ItemSetting::Animated}, {R::spr_boomerangflower, ItemSetting::None},
    {R::spr_walljumpshroom, ItemSetting::None},   {R::spr_acorn, ItemSetting::None},
    {R::spr_cloudflower, ItemSetting::None},      {R::spr_rockshroom, ItemSetting::None},
    {R::spr_pyreflower, ItemSetting::None},       {R::spr_flintaksuit, ItemSetting::None},
    {R::spr_karatesuit, ItemSetting::None},       {R::spr_regalcrown, ItemSetting::None},
    {R::spr_hatch, ItemSetting::None},            {R::spr_hatch_r, ItemSetting::None},
    {R::spr_hatch_y, ItemSetting::None},          {R::spr_hatch_b, ItemSetting::None},
    {R::spr_pellodshoe, ItemSetting::None},       {R::spr_fizzolshoe, ItemSetting::None},
    {R::spr_grumbalshoe, ItemSetting::None},      {R::spr_cirrikshoe, ItemSetting::SecondFrame},
    {R::spr_1up, ItemSetting::None},              {R::spr_3upmoon, ItemSetting::None},
    {R::spr_poison, ItemSetting::None},           {R::spr_star, ItemSetting::None},
    {R::spr_key, ItemSetting::None},              {R::spr_spring, ItemSetting::None},
    {R::spr_spring_super, ItemSetting::None},     {R::spr_pswitch, ItemSetting::Animated},
    {R::spr_eswitch, ItemSetting::None},          {R::spr_propellerblock, ItemSetting::None},
    {R::spr_beanstalk, ItemSetting::None},
};
static_assert(std::size(kItemLooks) == 43, "one look per item");
constexpr int kTextIcon = 53;

// Markers, in the level format's marker order. A door with a layer over it (lock, boss lock or
// boards) has it as its one part.
struct MarkerLook {
    int sprite;
    int frame;   // -1: not set
    double xOffset, yOffset;
    int layer;   // -1: none
    double layerY;
};
constexpr MarkerLook kMarkerLooks[] = {
    {R::spr_editor_warp_icons, -1, 8, 0, -1, 0},  // the four pipe ends
    {R::spr_editor_warp_icons, 1, 8, 0, -1, 0},
    {R::spr_editor_warp_icons, 2, 0, 8, -1, 0},
    {R::spr_editor_warp_icons, 3, 0, 8, -1, 0},
    {R::spr_door, -1, 0, 16, -1, 0},  // the doors
    {R::spr_door, -1, 0, 16, R::spr_door_lock, 12},
    {R::spr_door, -1, 0, 16, R::spr_door_bosslock, 12},
    {R::spr_door_hidden, -1, 0, 16, -1, 0},
    {R::spr_door_hidden, -1, 0, 16, R::spr_door_lock, 12},
    {R::spr_door, -1, 0, 16, R::spr_door_boards, 16},
    {R::spr_editor_warp_icons, 10, 0, 0, -1, 0},  // the warp marker and the cannons
    {R::spr_editor_warp_icons, 11, 8, 0, -1, 0},
    {R::spr_editor_warp_icons, 12, 8, 8, -1, 0},
    {R::spr_up, -1, 0, 0, -1, 0},  // the path arrows
    {R::spr_down, -1, 0, 0, -1, 0},
    {R::spr_left, -1, 0, 0, -1, 0},
    {R::spr_right, -1, 0, 0, -1, 0},
    {R::spr_endmarker, -1, 0, 0, -1, 0},
    {R::spr_speedmarker, -1, 0, 0, -1, 0},
    {R::spr_editor_modifier_icons, 49, 0, 0, -1, 0},
    {R::spr_editor_modifier_icons, 50, 0, 0, -1, 0},
    {R::spr_editor_modifier_icons, 51, 0, 0, -1, 0},
    {R::spr_editor_modifier_icons, 52, 0, 0, -1, 0},
};
static_assert(std::size(kMarkerLooks) == 23, "one look per marker");

// The text after a prefix of the value, when the value starts with it.
bool After(const char* value, const char* prefix, const char** rest) {
    const size_t n = std::strlen(prefix);
    if (std::strncmp(value, prefix, n) != 0) return false;
    *rest = value + n;
    return true;
}

}  // namespace

RValue& qvl_Script_scr_gen_object_editor(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value target = level::Arg(argc, args, 0);
    const int row = level::ObjectTypeIndex(NameOf(level::Arg(argc, args, 1)));
    if (row < 0) return kit::Return(result, kit::Value(0));
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::ToInt(target.Real()), [&] { ApplyObjectLook(s, o, kLooks[row]); });
    return kit::Return(result, kit::Value(0));
}

RValue& qvl_Script_scr_gen_modifier_editor(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value target = level::Arg(argc, args, 0);
    const char* value = NameOf(level::Arg(argc, args, 1));
    const int item = level::ItemIndex(value);
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::ToInt(target.Real()), [&] {
        if (item >= 0) {
            kit::Set(s, V::sprite_index, kItemLooks[item].sprite);
            if (kItemLooks[item].setting == ItemSetting::Animated) kit::Set(s, V::image_speed, 0.15);
            if (kItemLooks[item].setting == ItemSetting::SecondFrame) kit::Set(s, V::image_index, 1);
            kit::Set(s, V::image_alpha, 0.7);
            return;
        }
        kit::Set(s, V::sprite_index, R::spr_editor_modifier_icons);
        kit::Set(s, V::image_index, kTextIcon);
        kit::Set(s, V::image_alpha, 0.7);
        const char* rest = nullptr;
        if (After(value, "TEXT:", &rest)) {
            kit::Set(s, V::cc_text, kit::Value(rest));
            kit::Set(s, V::cc_font, kit::GetGlobal(V::font));
        } else if (After(value, "DESTINATION:", &rest)) {
            kit::Set(s, V::image_blend, 16304216);
            kit::Set(s, V::cc_text, kit::Value(rest));
            kit::Set(s, V::cc_font, kit::GetGlobal(V::font));
        } else if (After(value, "MESSAGE:", &rest)) {
            // The message is laid out in its own font, which stays the drawing font.
            kit::Call(B::draw_set_font, s, o, kit::GetGlobal(V::messagefont));
            kit::Set(s, V::cc_text, kit::CallScript(qvl_Script_string_make_width, s, o, kit::Value(rest), 280));
            kit::Set(s, V::cc_font, kit::GetGlobal(V::messagefont));
        }
    });
    return kit::Return(result, kit::Value(0));
}

RValue& qvl_Script_scr_gen_marker_editor(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value target = level::Arg(argc, args, 0);
    const int row = level::MarkerIndex(NameOf(level::Arg(argc, args, 1)));
    if (row < 0) return kit::Return(result, kit::Value(0));
    const MarkerLook& look = kMarkerLooks[row];
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::ToInt(target.Real()), [&] {
        kit::Set(s, V::sprite_index, look.sprite);
        if (look.frame >= 0) kit::Set(s, V::image_index, look.frame);
        if (look.xOffset != 0) kit::Set(s, V::x_offset, look.xOffset);
        if (look.yOffset != 0) kit::Set(s, V::y_offset, look.yOffset);
        if (look.layer >= 0) {
            kit::Set(s, V::a_l, 1);
            SetPart(s, 0, look.layer, 0, 0, look.layerY, 1);
        }
    });
    return kit::Return(result, kit::Value(0));
}
