// The modifiers a section's build leaves on its cells. An item modifier hands its item to the block
// or bubble on its cell and goes; a block that holds nothing first becomes a question block with the
// same look. A text modifier gives a door or warp note block its warp point and then the warp
// point its destination, a marker its number or a ranged object its stretch; it goes after three
// steps at the latest. A message modifier gives a message block its text. Destination markers only
// stand and are found by name.
#include "shell/Modifiers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "kit/Kit.h"
#include "level/Level_Tree.h"
#include "qvl_module.h"
#include "qvl_resources.h"

bool modifiers::TextNumber(const char* text, double* value) {
    std::string digits;
    for (const char* c = text ? text : ""; *c; ++c)
        if (std::isdigit(static_cast<unsigned char>(*c))) digits += *c;
    if (digits.empty()) return false;
    // A long run of digits reads as a huge number or infinity; either is capped.
    *value = std::min(std::strtod(digits.c_str(), nullptr), kNumberCap);
    return true;
}

std::pair<std::string, std::string> modifiers::SplitAtComma(const char* text) {
    std::string front, back;
    bool comma = false;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == ',') comma = true;
        else (comma ? back : front) += *c;
    }
    return {front, back};
}

std::pair<double, double> modifiers::Range(double modifierX, double markerX) {
    return {std::min(modifierX, markerX), std::max(modifierX, markerX)};
}

double modifiers::LeftLimit(double modifierX, double markerX, double xmin) {
    return markerX < modifierX ? markerX : xmin;
}

namespace {

constexpr int kSteps = 3;   // a text or message modifier's life when nothing takes it
constexpr double kLeaf = 4, kBeanstalk = -28;   // items a bubble cannot carry

std::string TextOf(CInstance* i, const CompiledVariable& v) {
    const kit::Value t = kit::Get(i, v);
    return t.IsString() ? t.Text() : "";
}

// ---- Item modifiers ----

// A block that keeps one item: it takes the code.
void Contents(CInstance* self, CInstance* other) {
    kit::Set(other, V::sprout, kit::Get(self, V::modify));
    kit::Destroy(self, other);
}

// A triple block keeps one item per cell, left cell first.
void TripleContents(CInstance* self, CInstance* other) {
    const double mx = kit::Num(self, V::x), ox = kit::Num(other, V::x);
    const int cell = kit::Eq(mx, ox + 32) ? 2 : kit::Eq(mx, ox + 16) ? 1 : 0;
    kit::Set(other, V::sprout, kit::Get(self, V::modify), cell);
    kit::Destroy(self, other);
}

// A block that holds nothing becomes a question block with its look; the modifier stays and gives
// that block its item in the next step.
void Replace(CInstance* self, CInstance* other, int sprite, bool still) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::kOther, [&] {
        const int block = kit::Create(s, o, kit::Num(s, V::x), kit::Num(s, V::y), R::obj_block);
        kit::SetOf(block, V::sprite_index, sprite);
        if (still) kit::SetOf(block, V::image_speed, 0);
        kit::Destroy(s, o);
    });
}

// ---- Text modifiers ----

// A door or warp note block gets a warp point on the modifier's row (doors are two cells high),
// unless it already overlaps one.
void WarpPoint(CInstance* self, CInstance* other, double x, double y) {
    CInstance* s = self;
    CInstance* o = other;
    kit::With(s, o, kit::kOther, [&] {
        if (kit::Cond(kit::Call(B::place_meeting, s, o, kit::Num(s, V::x), kit::Num(s, V::y), R::obj_postchange))) return;
        kit::Create(s, o, x, y, R::obj_postchange);
    });
}

// The destination marker `cc_text` names, or noone.
kit::Value Marker(CInstance* self, CInstance* other) {
    return kit::CallScript(qvl_Script_scr_find_marker, self, other, kit::Get(self, V::cc_text));
}

// A ranged object works between the modifier and the marker its text names.
void RangeRule(CInstance* self, CInstance* other) {
    const kit::Value m = Marker(self, other);
    if (kit::Ne(m, kit::kNoone)) {
        const auto [lo, hi] = modifiers::Range(kit::Num(self, V::x), kit::GetOf(m.Int(), V::x).Real());
        kit::Set(other, V::xmin, lo);
        kit::Set(other, V::xmax, hi);
    }
    kit::Destroy(self, other);
}

// The number in the text, written by `write` when there is one.
template <class Write> void NumberRule(CInstance* self, CInstance* other, Write write) {
    double n = 0;
    if (modifiers::TextNumber(TextOf(self, V::cc_text).c_str(), &n)) write(n);
    kit::Destroy(self, other);
}

}  // namespace

// ---- obj_cc_modifier: one rule per target ----

static_assert(R::obj_block == 31);
static_assert(R::obj_block_hidden == 35);
static_assert(R::obj_block_triple == 36);
static_assert(R::obj_block_triple_hidden == 37);
static_assert(R::obj_block_spiked == 38);
static_assert(R::obj_block_winged == 39);
static_assert(R::obj_block_large == 40);
void qvl_Object_obj_cc_modifier_Collision_31(CInstance* self, CInstance* other) { QVL_TRACE(); Contents(self, other); }
void qvl_Object_obj_cc_modifier_Collision_35(CInstance* self, CInstance* other) { QVL_TRACE(); Contents(self, other); }
void qvl_Object_obj_cc_modifier_Collision_36(CInstance* self, CInstance* other) { QVL_TRACE(); TripleContents(self, other); }
void qvl_Object_obj_cc_modifier_Collision_37(CInstance* self, CInstance* other) { QVL_TRACE(); TripleContents(self, other); }
void qvl_Object_obj_cc_modifier_Collision_38(CInstance* self, CInstance* other) { QVL_TRACE(); Contents(self, other); }
void qvl_Object_obj_cc_modifier_Collision_39(CInstance* self, CInstance* other) { QVL_TRACE(); Contents(self, other); }
void qvl_Object_obj_cc_modifier_Collision_40(CInstance* self, CInstance* other) { QVL_TRACE(); Contents(self, other); }
static_assert(R::obj_block_bump == 51);
void qvl_Object_obj_cc_modifier_Collision_51(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Replace(self, other, R::spr_block_bump, false);
}
static_assert(R::obj_brick == 52);
void qvl_Object_obj_cc_modifier_Collision_52(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Replace(self, other, R::spr_brick, false);
}
static_assert(R::obj_flipblock == 57);
void qvl_Object_obj_cc_modifier_Collision_57(CInstance* self, CInstance* other) {
    QVL_TRACE();
    Replace(self, other, R::spr_flipblock, true);
}
static_assert(R::obj_noteblock == 58);
static_assert(R::obj_noteblock_hidden == 59);
void qvl_Object_obj_cc_modifier_Collision_58(CInstance* self, CInstance* other) { QVL_TRACE(); Contents(self, other); }
void qvl_Object_obj_cc_modifier_Collision_59(CInstance* self, CInstance* other) { QVL_TRACE(); Contents(self, other); }

// A bubble shows what it carries; a leaf or a beanstalk cannot ride in one, and the modifier goes.
static_assert(R::obj_bubble_item == 265);
void qvl_Object_obj_cc_modifier_Collision_265(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value code = kit::Get(self, V::modify);
    if (kit::Ne(code, kLeaf) && kit::Ne(code, kBeanstalk)) {
        kit::Set(other, V::item, code);
        kit::Set(other, V::sprite, kit::CallScript(qvl_Script_scr_constant_get_sprite, self, other, code));
    }
    kit::Destroy(self, other);
}

// ---- obj_cc_text ----

void qvl_Object_obj_cc_text_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, kSteps, 0);
}

void qvl_Object_obj_cc_text_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

void qvl_Object_obj_cc_text_Other_10(CInstance* self, CInstance*) {
    QVL_TRACE();
    const auto [front, back] = modifiers::SplitAtComma(TextOf(self, V::cc_text).c_str());
    kit::Set(self, V::cc_text, kit::Value(front.c_str()));
    kit::Set(self, V::cc_text2, kit::Value(back.c_str()));
}

// The speed marker and the moving rope take the number.
static_assert(R::obj_speedmarker == 543);
void qvl_Object_obj_cc_text_Collision_543(CInstance* self, CInstance* other) {
    QVL_TRACE();
    NumberRule(self, other, [&](double n) { kit::Set(other, V::setspeed, n); });
}
static_assert(R::obj_movingrope == 258);
void qvl_Object_obj_cc_text_Collision_258(CInstance* self, CInstance* other) {
    QVL_TRACE();
    NumberRule(self, other, [&](double n) {
        kit::Set(other, V::ropelength, n);
        const kit::Value rope = kit::Get(other, V::rope);
        if (kit::Ne(rope, kit::kNoone)) kit::SetOf(rope.Int(), V::image_yscale, kit::Get(other, V::ropelength));
    });
}

// A timed platform takes its count of seconds.
static_assert(R::obj_platformtimed == 247);
void qvl_Object_obj_cc_text_Collision_247(CInstance* self, CInstance* other) {
    QVL_TRACE();
    NumberRule(self, other, [&](double n) { kit::Set(other, V::time, n); });
}

static_assert(R::obj_door == 309);
void qvl_Object_obj_cc_text_Collision_309(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WarpPoint(self, other, kit::Num(other, V::x), kit::Num(self, V::y));
}
static_assert(R::obj_door_locked == 310);
void qvl_Object_obj_cc_text_Collision_310(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WarpPoint(self, other, kit::Num(other, V::x), kit::Num(self, V::y));
}
static_assert(R::obj_door_boss == 311);
void qvl_Object_obj_cc_text_Collision_311(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WarpPoint(self, other, kit::Num(other, V::x), kit::Num(self, V::y));
}
static_assert(R::obj_door_bomb == 314);
void qvl_Object_obj_cc_text_Collision_314(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WarpPoint(self, other, kit::Num(other, V::x), kit::Num(self, V::y));
}
static_assert(R::obj_noteblock_warp == 62);
void qvl_Object_obj_cc_text_Collision_62(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WarpPoint(self, other, kit::Num(other, V::x), kit::Num(other, V::y));
}
static_assert(R::obj_warpnoteblock_hidden == 63);
void qvl_Object_obj_cc_text_Collision_63(CInstance* self, CInstance* other) {
    QVL_TRACE();
    WarpPoint(self, other, kit::Num(other, V::x), kit::Num(other, V::y));
}

// The warp point learns where it leads: a marker of another section (only a name that is a section
// of the level counts), else a destination marker of this one.
static_assert(R::obj_postchange == 315);
void qvl_Object_obj_cc_text_Collision_315(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::EventUser(self, other, 0);
    const std::string section = TextOf(self, V::cc_text2);
    if (!section.empty() && level::SectionMap(section.c_str()) >= 0) {
        const double x = kit::Num(other, V::x), y = kit::Num(other, V::y);
        const int warp = kit::Create(self, other, x, y, R::obj_warproom);
        kit::With(self, other, kit::kOther, [&] { kit::Destroy(self, other); });
        kit::SetOf(warp, V::my_dest, kit::Get(self, V::cc_text));
        kit::SetOf(warp, V::my_section, kit::Value(section.c_str()));
    } else {
        const kit::Value m = Marker(self, other);
        if (kit::Ne(m, kit::kNoone)) {
            kit::Set(other, V::postx, kit::GetOf(m.Int(), V::x));
            kit::Set(other, V::posty, kit::GetOf(m.Int(), V::y));
        }
    }
    kit::Destroy(self, other);
}

// Generators and roaming enemies: the stretch they work in.
static_assert(R::obj_bulletgenerator == 227);
static_assert(R::obj_stormgenerator == 228);
static_assert(R::obj_finbogenerator == 229);
static_assert(R::obj_quazzel == 163);
static_assert(R::obj_nimbal == 129);
static_assert(R::obj_scorchsun == 135);
void qvl_Object_obj_cc_text_Collision_227(CInstance* self, CInstance* other) { QVL_TRACE(); RangeRule(self, other); }
void qvl_Object_obj_cc_text_Collision_228(CInstance* self, CInstance* other) { QVL_TRACE(); RangeRule(self, other); }
void qvl_Object_obj_cc_text_Collision_229(CInstance* self, CInstance* other) { QVL_TRACE(); RangeRule(self, other); }
void qvl_Object_obj_cc_text_Collision_163(CInstance* self, CInstance* other) { QVL_TRACE(); RangeRule(self, other); }
void qvl_Object_obj_cc_text_Collision_129(CInstance* self, CInstance* other) { QVL_TRACE(); RangeRule(self, other); }
void qvl_Object_obj_cc_text_Collision_135(CInstance* self, CInstance* other) { QVL_TRACE(); RangeRule(self, other); }

// This enemy only roams as far left as its marker.
static_assert(R::obj_classicgrothmar == 215);
void qvl_Object_obj_cc_text_Collision_215(CInstance* self, CInstance* other) {
    QVL_TRACE();
    const kit::Value m = Marker(self, other);
    if (kit::Ne(m, kit::kNoone))
        kit::Set(other, V::xmin,
                 modifiers::LeftLimit(kit::Num(self, V::x), kit::GetOf(m.Int(), V::x).Real(), kit::Num(other, V::xmin)));
    kit::Destroy(self, other);
}

// ---- obj_cc_message ----

void qvl_Object_obj_cc_message_Create_0(CInstance* self, CInstance*) {
    QVL_TRACE();
    kit::Set(self, V::alarm, kSteps, 0);
}

void qvl_Object_obj_cc_message_Alarm_0(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Destroy(self, other);
}

static_assert(R::obj_messageblock == 64);
void qvl_Object_obj_cc_message_Collision_64(CInstance* self, CInstance* other) {
    QVL_TRACE();
    kit::Set(other, V::varmsg, kit::Get(self, V::cc_text));
    kit::Destroy(self, other);
}
