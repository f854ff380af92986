#pragma once
// Scenes for the modifier and note block tests: a section from rows with objects, markers and a
// floor, plus its modifiers by cell, built by the level controller as a level start builds it.
#include <string>
#include <tuple>
#include <vector>

#include "blocks/BlocksTest.h"

namespace blockstest {

struct Mod {
    int col, row;
    std::string text;
};

class SceneTest : public parentstest::ParentsTest {
protected:
    // `legend` adds to '#' (solid) and 'V' (the player); `mods` are the section's modifiers.
    static gamerig::LevelSection Section(std::vector<std::string> rows, std::map<char, std::string> legend,
                                         const std::vector<Mod>& mods, const std::string& name = "MAIN") {
        gamerig::LevelSection s;
        s.name = name;
        s.rows = std::move(rows);
        s.legend = std::move(legend);
        s.legend['#'] = parentstest::kSolid;
        s.legend['V'] = "OBJECTS=VORLO";
        std::string m;
        for (const Mod& x : mods)
            m += std::string(m.empty() ? "" : ",") + "\"" + std::to_string(x.col) + "," + std::to_string(x.row) +
                 "\":\"" + x.text + "\"";
        s.keys["MODIFIERS"] = "{" + m + "}";
        return s;
    }
    // A 24 x 14 section with a floor on rows 12 and 13 and whatever `rows` hold above it.
    static std::vector<std::string> Floor(std::vector<std::string> rows) {
        rows.resize(12);
        rows.push_back(std::string(24, '#'));
        rows.push_back(std::string(24, '#'));
        return rows;
    }
    void Scene(const std::vector<gamerig::LevelSection>& sections, const std::string& extra = "") {
        std::string text = gamerig::LevelText(sections);
        if (!extra.empty()) text.insert(1, extra + ",");
        ctrl = rig.StartLevel(text);
        ASSERT_NE(ctrl, nullptr);
    }
    CInstance* One(int object) const {
        const std::vector<CInstance*> all = rig.Instances(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    std::string Text(CInstance* i, const char* name) const {
        const kit::Value v = rig.Get(i, name);
        return v.IsString() ? v.Text() : "<not a string>";
    }
};

}  // namespace blockstest
