// The editor looks of object types, modifier values and marker names on fresh placeholders: what
// each sets and what it leaves, names that match nothing, the ring computed on every call, and the
// look table's structure against the level format's list of types and the data file's sprites.
#include <cmath>
#include <set>
#include <sstream>
#include <tuple>

#include "EditorRig.h"
#include "editor_palettes/EditorLook_Table.h"
#include "level/Level_Names.h"

namespace ZK_UNITY_ID {

using builtin::N;
using builtin::S;
using editortest::EditorTest;

// One extra drawn part of a look, read from one row of the instance's a_s array: sprite, frame,
// offset from the instance, and alpha.
struct Part {
    double sprite, frame, dx, dy, alpha;
    // Compares all five fields exactly through std::tie, so the expectations below must give the
    // exact doubles the look scripts store.
    bool operator==(const Part& o) const {
        return std::tie(sprite, frame, dx, dy, alpha) == std::tie(o.sprite, o.frame, o.dx, o.dy, o.alpha);
    }
};
// Lets gtest print a Part in failure messages; the table test also streams parts into its per-type
// key.
std::ostream& operator<<(std::ostream& os, const Part& p) {
    return os << "(" << p.sprite << ", " << p.frame << ", " << p.dx << ", " << p.dy << ", " << p.alpha << ")";
}
// A snapshot of the look fields of one placeholder; count is its a_l, the number of a_s rows that
// Read copies into parts.
struct LookOf {
    double sprite, frame, speed, alpha, xOffset, yOffset, xDirect, yDirect, blend, count;
    std::vector<Part> parts;
};

// Each test starts from a level with the pointer parked at 200, 150 and runs to step 1 after Open,
// so that the look scripts can be called as Ed().
class Looks : public EditorTest {
public:
    void SetUp() override {
        EditorTest::SetUp();
        Level();
        rig.MovePointer(200, 150);
        Open();
        ToStep(1);
    }
    // A new instance at 64, 64 carries only its defaults, which ExpectDefaultsBut checks.
    CInstance* Fresh(int object = R::obj_editor_object) { return rig.Create(object, 64, 64); }
    // Runs the look script as the editor, passing the target's id and the name; the script must
    // return 0 whether or not the name matches anything.
    void Apply(CompiledScriptFn script, CInstance* target, const kit::Value& name) {
        const kit::Value r = kit::CallScript(script, Ed(), Ed(), target->id, name);
        EXPECT_EQ(r.Real(), 0);
    }
    // Reads the fields through the rig; a_s is read with flat indices, so row r, column k is at r
    // * 32000 + k. For example, the frame of the third part (r = 2) is at 64001.
    LookOf Read(CInstance* i) const {
        LookOf l{rig.Num(i, "sprite_index"), rig.Num(i, "image_index"), rig.Num(i, "image_speed"), rig.Num(i, "image_alpha"),
                 rig.Num(i, "x_offset"),     rig.Num(i, "y_offset"),    rig.Num(i, "x_direct"),    rig.Num(i, "y_direct"),
                 rig.Num(i, "image_blend"),  rig.Num(i, "a_l"),         {}};
        // Only the first a_l rows are read, so rows left over from an earlier look beyond a_l are
        // not seen.
        for (int r = 0; r < l.count; ++r)
            l.parts.push_back({rig.Num(i, "a_s", r * 32000), rig.Num(i, "a_s", r * 32000 + 1), rig.Num(i, "a_s", r * 32000 + 2),
                               rig.Num(i, "a_s", r * 32000 + 3), rig.Num(i, "a_s", r * 32000 + 4)});
        return l;
    }
    // One fresh placeholder per call, so every name is judged against the untouched defaults.
    LookOf Object(const kit::Value& name) {
        CInstance* p = Fresh();
        Apply(qvl_Script_scr_gen_object_editor, p, name);
        return Read(p);
    }
    // A letter drawn from the sprite font: its frames start at '!' (33), so 'N' is frame 45.
    // Labels are drawn at alpha 0.8.
    static Part Label(char c, double dx, double dy) { return {static_cast<double>(R::spr_spritefont), c - 33.0, dx, dy, 0.8}; }
};

// The defaults a fresh placeholder starts from: no sprite, frame 0, still, opaque, white, no parts.
void ExpectDefaultsBut(const LookOf& l, const std::set<std::string>& changed, const std::string& what) {
    // Each field is paired as (value read, default); 16777215 is 0xFFFFFF, a white blend, and a
    // sprite of -1 means none.
    const std::pair<const char*, std::pair<double, double>> all[] = {
        {"sprite", {l.sprite, -1}},     {"frame", {l.frame, 0}},       {"speed", {l.speed, 0}},
        {"alpha", {l.alpha, 1}},        {"x_offset", {l.xOffset, 0}}, {"y_offset", {l.yOffset, 0}},
        {"x_direct", {l.xDirect, 1}},   {"y_direct", {l.yDirect, 1}}, {"blend", {l.blend, 16777215}},
        {"a_l", {l.count, 0}}};
    // Only the fields outside changed are checked here; the caller checks the changed ones itself.
    for (const auto& [name, v] : all)
        if (!changed.count(name)) { EXPECT_EQ(v.first, v.second) << what << ": " << name; }
}

TEST_F(Looks, AnObjectTypeSetsOnlyWhatItsRowNamesAndOtherNamesChangeNothing) {
    LookOf vorlo = Object(kit::Value("VORLO"));
    EXPECT_EQ(vorlo.sprite, R::spr_vorlo_big_walk);
    EXPECT_EQ(vorlo.xOffset, 8);
    ExpectDefaultsBut(vorlo, {"sprite", "x_offset"}, "VORLO");
    // Wrong case, padding, a number, an undefined value, an unknown type and an empty name all
    // match no row and change nothing.
    for (const kit::Value& name : {kit::Value("vorlo"), kit::Value(" VORLO"), kit::Value("VORLO "), kit::Value(5),
                                   kit::Value(), kit::Value("SHELL TURNIP"), kit::Value("")})
        ExpectDefaultsBut(Object(name), {}, "no match");
    EXPECT_EQ(Object(kit::Value("END BOSS")).sprite, R::spr_endboss);
    // The spelling SHELL TUTNIP has a row, whereas SHELL TURNIP above matches none.
    EXPECT_NE(Object(kit::Value("SHELL TUTNIP")).sprite, -1);

    // The ring: ten ghosts at 30-degree steps, the quarter turns exactly on the axes.
    const LookOf ring = Object(kit::Value("SPROOK CIRCLE"));
    // The ring's anchor is the font letter 'c', with its ghosts as parts.
    ASSERT_EQ(ring.count, 10);
    EXPECT_EQ(ring.sprite, R::spr_spritefont);
    EXPECT_EQ(ring.frame, 'c' - 33);
    for (const Part& p : ring.parts) {
        EXPECT_EQ(p.sprite, R::spr_sprook);
        EXPECT_EQ(p.frame, 1);
        EXPECT_EQ(p.alpha, 0.8);
        // Every ghost lies 72 px from the anchor.
        EXPECT_NEAR(std::hypot(p.dx, p.dy), 72, 1e-4);
    }
    // Part k sits at 30k degrees: k = 0, 3, 6 and 9 give 0, 90, 180 and 270 degrees. These are
    // compared exactly, so the computed sine and cosine must land exactly on the axes.
    EXPECT_EQ(ring.parts[0], (Part{static_cast<double>(R::spr_sprook), 1, 72, 0, 0.8}));
    EXPECT_EQ(ring.parts[3], (Part{static_cast<double>(R::spr_sprook), 1, 0, 72, 0.8}));
    EXPECT_EQ(ring.parts[6], (Part{static_cast<double>(R::spr_sprook), 1, -72, 0, 0.8}));
    EXPECT_EQ(ring.parts[9], (Part{static_cast<double>(R::spr_sprook), 1, 0, -72, 0.8}));
    // At k = 2, 60 degrees: 72 × cos 60° = 36 and 72 × sin 60° ≈ 62.3538.
    EXPECT_NEAR(ring.parts[2].dx, 36, 1e-9);
    EXPECT_NEAR(ring.parts[2].dy, 62.35382795333862, 1e-12);

    // The NPC without a look of its own: the font's first frame with the three labels.
    const LookOf none = Object(kit::Value("NONE NPC"));
    EXPECT_EQ(none.sprite, R::spr_spritefont);
    EXPECT_FLOAT_EQ(none.alpha, 0.8);
    EXPECT_EQ(none.xOffset, 4);
    EXPECT_EQ(none.yOffset, -12);
    ExpectDefaultsBut(none, {"sprite", "alpha", "x_offset", "y_offset", "a_l"}, "NONE NPC");
    // N, P and C are spaced at dx -4, 4 and 11, all 12 below.
    EXPECT_EQ(none.parts, (std::vector<Part>{Label('N', -4, 12), Label('P', 4, 12), Label('C', 11, 12)}));

    // Twice on one instance: a row without parts leaves the first row's parts.
    CInstance* twice = Fresh();
    Apply(qvl_Script_scr_gen_object_editor, twice, kit::Value("CHECKPOINT"));
    Apply(qvl_Script_scr_gen_object_editor, twice, kit::Value("COIN"));
    const LookOf both = Read(twice);
    EXPECT_EQ(both.sprite, R::spr_coin);
    EXPECT_EQ(both.count, 1);
    EXPECT_EQ(both.xOffset, 10);
}

// Every type is run through the object look, and the drawn result must be unique and drawable.
TEST_F(Looks, TheTableHasOneDistinctLookPerTypeWithSpritesAndFramesTheDataHas) {
    // The look table has one row per type of the level format, in the same order.
    ASSERT_EQ(level::ObjectTypeCount(), 307);
    ASSERT_EQ(static_cast<int>(std::size(editorlook::kLooks)), level::ObjectTypeCount());
    // The palettes' slices begin and end where the types do.
    const std::pair<int, const char*> edges[] = {{0, "VORLO"}, {7, "AUTOSCROLLER"}, {8, "COIN"},   {107, "NONE NPC"},
                                                 {306, "END BOSS"}};
    for (const auto& [i, name] : edges) EXPECT_STREQ(level::ObjectTypeName(i), name);
    std::set<std::string> names, looks;
    for (int i = 0; i < level::ObjectTypeCount(); ++i) {
        const char* name = level::ObjectTypeName(i);
        names.insert(name);
        // Name and index must map back and forth for every type.
        EXPECT_EQ(level::ObjectTypeIndex(name), i);
        const LookOf l = Object(kit::Value(name));
        // The key holds every look field except blend and count, followed by each part. An equal
        // key means two types would look alike in the editor.
        std::ostringstream key;
        key << l.sprite << "/" << l.frame << "/" << l.speed << "/" << l.alpha << "/" << l.xOffset << "/" << l.yOffset << "/"
            << l.xDirect << "/" << l.yDirect;
        std::vector<std::pair<double, double>> drawn = {{l.sprite, l.frame}};
        for (const Part& p : l.parts) {
            key << "|" << p;
            drawn.push_back({p.sprite, p.frame});
        }
        EXPECT_TRUE(looks.insert(key.str()).second) << name << " gives the look of another type";
        // The main sprite and every part's sprite must exist in the data, with a frame below that
        // sprite's frame count.
        for (const auto& [sprite, frame] : drawn) {
            ASSERT_EQ(builtin::Number("sprite_exists", {N(sprite)}), 1) << name;
            EXPECT_LT(frame, builtin::Number("sprite_get_number", {N(sprite)})) << name << ": sprite " << sprite;
        }
    }
    // 307 distinct names, so no type name is repeated.
    EXPECT_EQ(names.size(), 307u);
}

TEST_F(Looks, SpotRowsOfEachNotation) {
    const double font = R::spr_spritefont;
    LookOf l = Object(kit::Value("CHECKPOINT"));
    // Speed is kept in single precision, hence the float comparison.
    EXPECT_FLOAT_EQ(l.speed, 0.15);
    EXPECT_EQ(std::make_pair(l.xOffset, l.yOffset), std::make_pair(10.0, 16.0));
    EXPECT_EQ(l.parts, (std::vector<Part>{{static_cast<double>(R::spr_checkpoint), 0, 0, 0, 1}}));
    l = Object(kit::Value("MULTICOIN BLOCK"));
    // The label 'm' sits at dx 0 and 'c' at dx 8, both 4 below.
    EXPECT_EQ(l.parts, (std::vector<Part>{Label('m', 0, 4), Label('c', 8, 4)}));
    l = Object(kit::Value("HV EXPAND PLATFORM"));
    ASSERT_EQ(l.count, 8);
    // All eight parts of the expanding platform are half transparent.
    for (const Part& p : l.parts) EXPECT_EQ(p.alpha, 0.5);
    EXPECT_EQ(Object(kit::Value("LEFT CONVEYOR BELT")).speed, -0.25);
    EXPECT_EQ(Object(kit::Value("RIGHT CONVEYOR BELT")).speed, 0.25);
    for (const auto& [name, n] : {std::make_pair("LARGE FIREBAR", 10), std::make_pair("FIREBAR", 5)}) {
        l = Object(kit::Value(name));
        ASSERT_EQ(l.count, n) << name;
        // The fire balls stack straight up at dx 8: part i sits at dy -8(i + 1), so the fifth
        // FIREBAR ball is at (8, -40).
        for (int i = 0; i < n; ++i) EXPECT_EQ(std::make_pair(l.parts[i].dx, l.parts[i].dy), std::make_pair(8.0, -8.0 * (i + 1))) << name;
    }
    const LookOf left = Object(kit::Value("LEFT MORVASH PLANT"));
    const LookOf right = Object(kit::Value("RIGHT MORVASH PLANT"));
    EXPECT_EQ(left.sprite, right.sprite);
    // The left plant is the right one mirrored: x_direct -1 with its x_offset 32 further right, so
    // the flipped sprite covers the same cell.
    EXPECT_EQ(std::make_pair(left.xDirect, left.xOffset), std::make_pair(-1.0, right.xOffset + 32));
    EXPECT_EQ(Object(kit::Value("MALGRIX")).count, 8);
    (void)font;
}

TEST_F(Looks, ModifierValuesGiveItemsOrTheTextIconWithTheirText) {
    auto modifier = [&](const kit::Value& value) {
        CInstance* m = Fresh(R::obj_editor_modifier);
        Apply(qvl_Script_scr_gen_modifier_editor, m, value);
        return m;
    };
    struct Case {
        kit::Value value;
        double sprite, frame, speed, blend;
        const char* text;
        bool font;   // cc_font set to global.font
    };
    const double icon = R::spr_editor_modifier_icons;
    // TEXT: and DESTINATION: show the icon's frame 53 with the text after the colon and set the
    // font; DESTINATION also tints. A lowercase prefix matches nothing.
    const Case cases[] = {
        {kit::Value("TEXT:"), icon, 53, 0, 16777215, "", true},
        {kit::Value("TEXT:A"), icon, 53, 0, 16777215, "A", true},
        {kit::Value("DESTINATION:X"), icon, 53, 0, 16304216, "X", true},
        {kit::Value("text:A"), icon, 53, 0, 16777215, "", false},
        {kit::Value("UNKNOWN ITEM"), icon, 53, 0, 16777215, "", false},
        {kit::Value(5), icon, 53, 0, 16777215, "", false},
        {kit::Value("CIRRIK SHOE"), static_cast<double>(R::spr_cirrikshoe), 1, 0, 16777215, "", false},
        {kit::Value("FIRE FLOWER"), static_cast<double>(R::spr_fireflower), 0, 0.15, 16777215, "", false},
        {kit::Value("MUSHROOM"), static_cast<double>(R::spr_mushroom), 0, 0, 16777215, "", false},
        {kit::Value("BEANSTALK"), static_cast<double>(R::spr_beanstalk), 0, 0, 16777215, "", false},
    };
    for (const Case& c : cases) {
        // Text() gives null for the numeric case, so that case is labelled "a number".
        const std::string what = c.value.Text() ? c.value.Text() : "a number";
        CInstance* m = modifier(c.value);
        EXPECT_EQ(rig.Num(m, "sprite_index"), c.sprite) << what;
        EXPECT_EQ(rig.Num(m, "image_index"), c.frame) << what;
        // The engine keeps speed and alpha in single precision.
        EXPECT_FLOAT_EQ(rig.Num(m, "image_speed"), c.speed) << what;
        // Every modifier look, matched or not, is drawn at alpha 0.7.
        EXPECT_FLOAT_EQ(rig.Num(m, "image_alpha"), 0.7) << what;
        EXPECT_EQ(rig.Num(m, "image_blend"), c.blend) << what;
        EXPECT_EQ(Text(m, "cc_text"), c.text) << what;
        // The font is checked only for the prefixed cases, where it is set.
        if (c.font) { EXPECT_EQ(rig.Num(m, "cc_font"), kit::GetGlobal(V::font).Real()) << what; }
    }
    // A long message: line breaks only between words, every line within 280 px in the message font,
    // none that could have taken its next word; the font is left set.
    std::string words;
    // Forty words, with LONGERWORD at every third index (0, 3, 6 and so on) and WORD elsewhere.
    for (int i = 0; i < 40; ++i) words += (i ? " " : "") + std::string(i % 3 ? "WORD" : "LONGERWORD");
    CInstance* msg = modifier(kit::Value(("MESSAGE:" + words).c_str()));
    const std::string wrapped = Text(msg, "cc_text");
    EXPECT_EQ(rig.Num(msg, "cc_font"), kit::GetGlobal(V::messagefont).Real());
    // Every word followed by one space; a line break "#" goes before a word.
    std::string joined;
    // Dropping every '#' must give back the words, each followed by one space. This shows that
    // breaks are inserted before a word and replace nothing.
    for (char ch : wrapped)
        if (ch != '#') joined += ch;
    EXPECT_EQ(joined, words + " ");
    std::vector<std::string> lines;
    std::stringstream in(wrapped);
    // Each line is trimmed of the space left before the break that follows it.
    for (std::string line; std::getline(in, line, '#');) lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    // More than two lines, so the wrapping runs over several breaks.
    ASSERT_GT(lines.size(), 2u) << wrapped;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Measured in the font the look left current.
        EXPECT_LE(builtin::Number("string_width", {S(lines[i].c_str())}), 280) << lines[i];
    }
    // Every line is as full as fits: with its next word it would be too wide.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // A line joined to the first word of the next must exceed 280 px, or that word should have
        // stayed on the line.
        const std::string more = lines[i] + " " + lines[i + 1].substr(0, lines[i + 1].find(' '));
        EXPECT_GT(builtin::Number("string_width", {S(more.c_str())}), 280) << more;
    }
    EXPECT_EQ(wrapped, Text(msg, "cc_text"));
    // The same width script, called in the font the look left current, rebuilds exactly the stored
    // text.
    EXPECT_EQ(wrapped, kit::CallScript(qvl_Script_string_make_width, Ed(), Ed(), kit::Value(words.c_str()), 280).Text())
        << "laid out in the message font, which the look leaves current";
}

TEST_F(Looks, MarkerNamesGiveTheirIconsAndTheDoorsTheirLayer) {
    auto marker = [&](const char* name) {
        CInstance* m = Fresh(R::obj_editor_marker);
        Apply(qvl_Script_scr_gen_marker_editor, m, kit::Value(name));
        return Read(m);
    };
    LookOf l = marker("LOCKED DOOR");
    EXPECT_EQ(l.sprite, R::spr_door);
    EXPECT_EQ(l.yOffset, 16);
    // The lock is drawn 12 below the door and the boards 16 below it.
    EXPECT_EQ(l.parts, (std::vector<Part>{{static_cast<double>(R::spr_door_lock), 0, 0, 12, 1}}));
    EXPECT_EQ(marker("BOMB DOOR").parts, (std::vector<Part>{{static_cast<double>(R::spr_door_boards), 0, 0, 16, 1}}));
    EXPECT_EQ(marker("BOSS DOOR").parts, (std::vector<Part>{{static_cast<double>(R::spr_door_bosslock), 0, 0, 12, 1}}));
    l = marker("WARP TOP");
    EXPECT_EQ(std::make_tuple(l.sprite, l.frame, l.xOffset), std::make_tuple(double(R::spr_editor_warp_icons), 0.0, 8.0));
    ExpectDefaultsBut(l, {"sprite", "x_offset"}, "WARP TOP");
    l = marker("DIAGONAL WARP CANNON");
    EXPECT_EQ(std::make_tuple(l.frame, l.xOffset, l.yOffset), std::make_tuple(12.0, 8.0, 8.0));
    EXPECT_EQ(marker("COUNTERCLOCKWISE BOTTOM").frame, 52);
    EXPECT_EQ(marker("UP").sprite, R::spr_up);
    // Marker names are matched case-sensitively as well.
    ExpectDefaultsBut(marker("up"), {}, "up");
    // Every marker of the level format has a look.
    for (int i = 0; i < level::MarkerCount(); ++i) EXPECT_NE(marker(level::MarkerName(i)).sprite, -1) << level::MarkerName(i);
    // Every item name gets its own sprite rather than the modifier icon used for unmatched values.
    for (int i = 0; i < level::ItemCount(); ++i) {
        CInstance* m = Fresh(R::obj_editor_modifier);
        Apply(qvl_Script_scr_gen_modifier_editor, m, kit::Value(level::ItemName(i)));
        EXPECT_NE(rig.Num(m, "sprite_index"), R::spr_editor_modifier_icons) << level::ItemName(i);
    }
}

}  // namespace
