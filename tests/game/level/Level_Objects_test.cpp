// A section's objects by the level format's names: every row of the vocabulary from its own data
// file, the player-start rule as the section build walks the map, and what matches nothing.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LevelBuild.h"

using builtin::N;
using builtin::S;

namespace ZK_UNITY_ID {

// One catalogue line: the level-format name, the expected object's name (compared through
// object_get_name), a pixel x offset from the cell, and an optional "variable=value" setting.
struct Row {
    std::string name, object;
    double offset = 0;
    std::string variable, value;   // the setting, if any
};

// Blank lines and lines starting with '#' are skipped; other lines are split on tabs. If the file
// cannot be opened the result is empty, and the test's row-count assertion fails.
std::vector<Row> CatalogueRows() {
    std::ifstream in(std::string(ZK_LEVEL_TEST_DATA) + "/object_catalogue.tsv");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        Row r;
        std::string offset, setting;
        std::getline(fields, r.name, '\t');
        std::getline(fields, r.object, '\t');
        std::getline(fields, offset, '\t');
        std::getline(fields, setting, '\t');
        // std::stod throws on an empty or non-numeric offset field, so a malformed line fails the
        // test instead of giving offset 0.
        r.offset = std::stod(offset);
        // Splits at the first '=', so the value may itself contain '='. A setting without '='
        // leaves the variable empty.
        if (const size_t eq = setting.find('='); eq != std::string::npos) {
            r.variable = setting.substr(0, eq);
            r.value = setting.substr(eq + 1);
        }
        rows.push_back(r);
    }
    return rows;
}

class ObjectsTest : public leveltest::BuildTest {
protected:
    void Place(const kit::Value& key, const kit::Value& name) {
        // Every placement must return 0, whether or not it makes anything.
        EXPECT_EQ(Script(qvl_Script_scr_gen_object_level, key, name).Real(), 0);
    }
    static std::string ObjectName(double index) { return builtin::Text("object_get_name", {N(index)}); }
    // Walks an OBJECTS map as the section build does (the map's own order); the keys in walk order.
    std::vector<std::string> Walk(const std::vector<std::pair<const char*, const char*>>& entries) {
        // A real ds_map is used so the walk follows the map's own iteration order, as the section
        // build does, not the order the entries were listed in.
        const double map = builtin::Number("ds_map_create", {});
        for (const auto& [k, v] : entries) builtin::Number("ds_map_add", {N(map), S(k), S(v)});
        std::vector<std::string> order;
        // The size is read once, and the walk steps find_first and find_next exactly that many
        // times.
        const int n = static_cast<int>(builtin::Number("ds_map_size", {N(map)}));
        std::string key = builtin::Text("ds_map_find_first", {N(map)});
        for (int i = 0; i < n; ++i) {
            order.push_back(key);
            RValue value = builtin::Result("ds_map_find_value", builtin::Args{N(map), S(key.c_str())});
            Place(kit::Value(key.c_str()), kit::Value::Adopt(value));
            key = builtin::Text("ds_map_find_next", {N(map), S(key.c_str())});
        }
        // The map is destroyed after the walk, so repeated calls leave none behind.
        builtin::Number("ds_map_destroy", {N(map)});
        return order;
    }
};

TEST_F(ObjectsTest, EveryNameMakesItsObjectAtItsCellWithItsSetting) {
    const std::vector<Row> rows = CatalogueRows();
    // Pins the catalogue's size, so lost or added lines are caught before the per-row checks.
    ASSERT_EQ(rows.size(), 307u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Enter(R::rm_template);
        // Cell "3,5" is x 48, y 80; each row's x adds its catalogue offset.
        Place(kit::Value("3,5"), kit::Value(r.name.c_str()));
        // The placed object comes first; its Create may make others (the flagpole raises its flag).
        const std::vector<leveltest::Placed> made = Made();
        ASSERT_GE(made.size(), 1u);
        EXPECT_EQ(ObjectName(made[0].object), r.object);
        EXPECT_EQ(made[0].x, 48 + r.offset);
        CInstance* i = rig.Instances(made[0].object)[0];
        // Made at its cell: the entrances from the room's bottom edge move there in their Create.
        EXPECT_EQ(rig.Num(i, "ystart"), 80);
        // Only sprout, image_index and sprite_index settings are checked. Any other non-empty
        // variable in the data fails here until a branch is added for it.
        if (r.variable == "sprout" || r.variable == "image_index")
            EXPECT_EQ(rig.Num(i, r.variable.c_str()), std::stod(r.value));
        else if (r.variable == "sprite_index")
            EXPECT_EQ(builtin::Text("sprite_get_name", {N(rig.Num(i, "sprite_index"))}), r.value);
        else
            EXPECT_TRUE(r.variable.empty()) << r.variable;
    }
}

TEST_F(ObjectsTest, TheFirstStartTheWalkReachesIsTheOnlyOne) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> entries;
        int object;
    };
    // The walk reaches "10,5" first, so VORLO is made there: x 160 + 8 = 168, y 80. The start at
    // "3,5", whether VORLO or JUMP VORLO, then makes nothing.
    const Case cases[] = {{{{"3,5", "VORLO"}, {"10,5", "VORLO"}}, R::obj_vorlo},
                          {{{"3,5", "JUMP VORLO"}, {"10,5", "VORLO"}}, R::obj_vorlo}};
    for (const Case& c : cases) {
        Enter(R::rm_template);
        const std::vector<std::string> order = Walk(c.entries);
        // If the map ever walked "3,5" first, the expected placements would be wrong, so the order
        // is asserted rather than assumed.
        ASSERT_EQ(order.front(), "10,5") << "the map's order decides";
        EXPECT_EQ(Made(), (std::vector<leveltest::Placed>{{c.object, 168, 80}}));
    }
    // Any start object already there keeps every start entry from making one.
    for (int start : {R::obj_vorlo, R::obj_warpvorlo, R::obj_jumpspawn, R::obj_vinespawn}) {
        Enter(R::rm_template);
        rig.Create(start, 0, 0);
        // Resets the baseline so the pre-made start object is not counted as made by the entries.
        baseline = Everything();
        for (const char* name : {"VORLO", "WARP VORLO", "JUMP VORLO", "VINE VORLO"}) Place(kit::Value("3,5"), kit::Value(name));
        EXPECT_EQ(Made(), std::vector<leveltest::Placed>{}) << start;
    }
}

TEST_F(ObjectsTest, OnlyExactNamesMatchAndKeysReadByTheCellRule) {
    // Case, padding, emptiness and a number all miss. "SHELL TURNIP" matches nothing, while the
    // vocabulary's own spelling "SHELL TUTNIP" matches below.
    for (const kit::Value& name : {kit::Value("coin"), kit::Value("COIN "), kit::Value(""), kit::Value(5),
                                   kit::Value("SHELL TURNIP"), kit::Value(" COIN")}) {
        Enter(R::rm_template);
        Place(kit::Value("3,5"), name);
        EXPECT_EQ(Made(), std::vector<leveltest::Placed>{}) << (name.IsString() ? name.Text() : "(number)");
    }
    struct Case {
        kit::Value key;
        const char* name;
        leveltest::Placed made;
    };
    // Keys read as follows. "1,2,3" gives column 1 (x 16) and reads "2,3" as row 23 (y 368). "7"
    // gives column 7 and row 0. "x,y" gives 0,0. "-2,40" keeps the negative column (x -24) and row
    // 40 (y 640).
    const Case cases[] = {{kit::Value("3,5"), "SHELL TUTNIP", {R::obj_veggie_shell, 48, 80}},
                          {kit::Value("1,2,3"), "COIN", {R::obj_coin, 16, 368}},
                          {kit::Value("7"), "COIN", {R::obj_coin, 112, 0}},
                          {kit::Value("x,y"), "COIN", {R::obj_coin, 0, 0}},
                          {kit::Value("-2,40"), "KRENNO", {R::obj_krenno, -24, 640}}};
    for (const Case& c : cases) {
        Enter(R::rm_template);
        Place(c.key, kit::Value(c.name));
        EXPECT_EQ(Made(), std::vector<leveltest::Placed>{c.made}) << c.key.Text();
    }
}

TEST_F(ObjectsTest, AnUnsetNpcFrameIsTheOneCreateLeft) {
    // DORVEL NPC sets frame 0. NONE NPC sets none, so its instance keeps the 18 its Create left;
    // instances are read in creation order.
    Place(kit::Value("3,5"), kit::Value("DORVEL NPC"));
    Place(kit::Value("4,5"), kit::Value("NONE NPC"));
    const std::vector<CInstance*> npcs = rig.Instances(R::obj_npc);
    ASSERT_EQ(npcs.size(), 2u);
    EXPECT_EQ(rig.Num(npcs[0], "image_index"), 0);
    EXPECT_EQ(rig.Num(npcs[1], "image_index"), 18);
}

}  // namespace
