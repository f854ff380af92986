// The section panel in the rig: its buttons in the level map's order, creating, deleting and
// switching sections, the refusals and what the name box shows.
#include <string>
#include <vector>

#include "EditorRig.h"

namespace ZK_UNITY_ID {

using builtin::N;
using builtin::S;
using editortest::EditorTest;

std::string Play(const char* sound) { return std::string("play ") + sound; }

class SectionPanel : public EditorTest {
public:
    // The level (a new one with `extra` more sections S1, S2, ...) opened on `section`, the panel open.
    void OpenWith(int extra = 0, const char* section = "MAIN") {
        Level();
        for (int i = 1; i <= extra; ++i) Script(qvl_Script_scr_level_add_section, kit::Value(("S" + std::to_string(i)).c_str()));
        OpenSettled(kit::Value(section));
        rig.LogCalls({"draw_text"});
        Tool(9);
    }
    CInstance* Panel() const {
        const auto all = All(R::obj_ewindow_section);
        return all.size() == 1 ? all[0] : nullptr;
    }
    CInstance* Reader() const {
        const auto all = All(R::obj_keyreader);
        return all.size() == 1 ? all[0] : nullptr;
    }
    std::string Typed() const { return Text(Reader(), "words"); }
    void Name(const std::string& text) {
        rig.Type(text);
        rig.Step();
    }
    int Delete() { return Click(50, 74); }
    int Create() { return Click(320, 74); }
    // The section buttons' names, in the order they stand (row by row).
    std::vector<std::string> Listed() const {
        std::vector<std::string> out;
        for (CInstance* b : ButtonsOf(Panel()))
            if (b->y > 80) out.push_back(Text(b, "notify"));
        return out;
    }
    // The level's section names in the map's own order.
    static std::vector<std::string> MapOrder() {
        std::vector<std::string> out;
        const double data = kit::GetGlobal(V::leveldata).Real();
        for (std::string k = builtin::Text("ds_map_find_first", {N(data)}); k != "(not a string)";
             k = builtin::Text("ds_map_find_next", {N(data), S(k.c_str())}))
            out.push_back(k);
        return out;
    }
    // What the name box shows in a step.
    std::string Shown(int step) const {
        const std::vector<std::string> lines = LinesAt(step, "call draw_text(192, 70, \"");
        if (lines.size() != 1) return "<" + std::to_string(lines.size()) + " draws>";
        const std::string& l = lines[0];
        const size_t open = l.find('"'), close = l.rfind('"');
        return l.substr(open + 1, close - open - 1);
    }
    // The steps from `from` on in a row that show the text.
    int ShownFor(int from, const std::string& text) const {
        int n = 0;
        while (Shown(from + n) == text) ++n;
        return n;
    }
    std::string Section() const {
        const kit::Value s = kit::GetGlobal(V::section);
        return s.Text() ? s.Text() : "<not text>";
    }
};

TEST_F(SectionPanel, ItListsTheSectionsInTheMapsOrderFifteenToARow) {
    OpenWith();
    CInstance* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Text(panel, "text"), "SECTIONS");
    EXPECT_EQ(rig.Num(panel, "num_options"), 0);
    EXPECT_EQ(rig.Num(panel, "image_index"), 1);
    const struct {
        int x, y, sprite, image, frame;
        const char* notify;
        const char* text;
    } commands[] = {{349, 39, R::spr_button, R::spr_editor_top_icons, 14, "?CLOSE", "CLOSE"},
                    {13, 63, R::spr_button_l, R::spr_check_x, 1, "?DELETE SECTION", "DELETE SECTION"},
                    {288, 63, R::spr_button_l, R::spr_check_x, 0, "?CREATE SECTION", "CREATE SECTION"},
                    {13, 87, R::spr_button, R::spr_editor_top_icons, 13, "MAIN", "MAIN"}};
    const std::vector<CInstance*> buttons = ButtonsOf(panel);
    ASSERT_EQ(buttons.size(), std::size(commands));
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(commands[i].notify);
        EXPECT_EQ(buttons[i]->x, commands[i].x);
        EXPECT_EQ(buttons[i]->y, commands[i].y);
        EXPECT_EQ(rig.Num(buttons[i], "sprite_index"), commands[i].sprite);
        EXPECT_EQ(rig.Num(buttons[i], "image"), commands[i].image);
        EXPECT_EQ(rig.Num(buttons[i], "frame"), commands[i].frame);
        EXPECT_EQ(Text(buttons[i], "notify"), commands[i].notify);
        EXPECT_EQ(Text(buttons[i], "text"), commands[i].text);
    }
    EXPECT_EQ(Shown(rig.StepNumber()), "type a section name");

    // CAVE's bucket comes before MAIN's, TOWER's after it: the list follows the map, not the order
    // of creation. A creation keeps the edited section and empties the name.
    const int maps = gamerig::LiveMaps();
    Name("cave");
    EXPECT_EQ(Shown(rig.StepNumber()), "CAVE");
    int step = Create();
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    EXPECT_EQ(gamerig::LiveMaps(), maps + 6) << "the section map and its five entry maps";
    EXPECT_GE(level::SectionMap("CAVE"), 0);
    EXPECT_EQ(Typed(), "");
    EXPECT_EQ(Section(), "MAIN");
    Name("tower");
    Create();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"CAVE", "MAIN", "TOWER"}));
    EXPECT_EQ(Listed(), MapOrder());
    for (CInstance* b : ButtonsOf(Panel()))
        if (b->y > 80) { EXPECT_EQ(rig.Num(b, "frame"), Text(b, "notify") == "MAIN" ? 13 : 9); }

    // Up to 16 sections: a second row, and a taller window; deleting one takes both back.
    for (int i = 4; i <= 16; ++i) {
        Name("s" + std::to_string(i));
        Create();
    }
    ASSERT_EQ(Listed().size(), 16u);
    EXPECT_EQ(Listed(), MapOrder());
    EXPECT_EQ(rig.Num(Panel(), "image_index"), 2);
    int i = 0;
    for (CInstance* b : ButtonsOf(Panel())) {
        if (b->y <= 80) continue;
        EXPECT_EQ(b->x, 13 + 24 * (i % 15)) << i;
        EXPECT_EQ(b->y, 87 + 24 * (i / 15)) << i;
        ++i;
    }
    Name("s16");
    step = Delete();
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    EXPECT_EQ(Listed().size(), 15u);
    EXPECT_EQ(rig.Num(Panel(), "image_index"), 1);
    EXPECT_EQ(ButtonsOf(Panel()).size(), 18u);
    EXPECT_EQ(All(R::obj_button).size(), 15u + 18u) << "the toolbar stays";
}

TEST_F(SectionPanel, EachRefusalSaysWhyAndChangesNothing) {
    const struct {
        int extra;   // sections beside MAIN
        const char* typed;
        bool create;
        const char* error;   // null: accepted
        const char* left;    // the name afterwards
    } cases[] = {
        {0, "", false, "type something first", ""},
        {0, "main", false, "cannot delete main", ""},
        {0, "nope", false, "section does not exist", ""},
        {0, "", true, "type something first", ""},
        {2, "s2", true, "section already exists", ""},
        {74, "new", true, "too many sections", ""},
        {74, "s7", true, "section already exists", ""},
        {73, "new", true, nullptr, ""},   // the 75th section can still be made
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.create ? "create " : "delete ") + "\"" + c.typed + "\" with " + std::to_string(c.extra));
        OpenWith(c.extra);
        Name(c.typed);
        const std::string level = LevelJson();
        const std::vector<std::string> listed = Listed();
        const int step = c.create ? Create() : Delete();
        EXPECT_EQ(Typed(), c.left);
        if (!c.error) {
            EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
            EXPECT_EQ(MapOrder().size(), 75u);
            continue;
        }
        EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_wrong")});
        EXPECT_EQ(Text(Panel(), "error"), c.error);
        EXPECT_EQ(LevelJson(), level);
        EXPECT_EQ(Section(), "MAIN");
        EXPECT_EQ(Listed(), listed);
    }

    // The message stays exactly while snd_wrong plays, then the hint; typing replaces it.
    OpenWith();
    Name("nope");
    const int release = Delete();
    rig.Step(60);
    // From the refusal's own step through the 48 steps snd_wrong lasts.
    EXPECT_EQ(ShownFor(release, "section does not exist"), 1 + 48);
    EXPECT_EQ(Shown(release + 49), "type a section name");
    Delete();
    Name("x");
    EXPECT_EQ(Shown(rig.StepNumber()), "X");
}

TEST_F(SectionPanel, DeletingAndChoosingSectionsRestartsTheEditorWhereTheEditedOneChanges) {
    // Deleting the edited section: back on MAIN after a restart.
    OpenWith(2, "S1");
    ASSERT_EQ(Section(), "S1");
    Name("s1");
    int step = Delete();
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    rig.Step();
    EXPECT_EQ(LinesFrom(step, "restart "), std::vector<std::string>{"restart rm_editor"});
    EXPECT_EQ(Section(), "MAIN");
    ASSERT_NE(Ed(), nullptr);
    EXPECT_EQ(SectionData(), level::SectionMap("MAIN"));
    EXPECT_EQ(MapOrder().size(), 2u);

    // Deleting another: the panel stays with its list rebuilt; the section's six maps are freed.
    m_change = rig.StepNumber();
    ToStep(2);
    Tool(9);
    const int s2 = level::SectionMap("S2");
    ASSERT_GE(s2, 0);
    const int maps = gamerig::LiveMaps();
    Name("s2");
    step = Delete();
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Listed(), std::vector<std::string>{"MAIN"});
    EXPECT_EQ(Section(), "MAIN");
    EXPECT_EQ(gamerig::LiveMaps(), maps - 6);
    EXPECT_EQ(builtin::Number("ds_exists", {N(s2), N(1)}), 0);
    rig.Step();
    EXPECT_TRUE(LinesFrom(step, "restart ").empty());

    // A section's button, the edited one too, restarts the editor on that section.
    Name("cave");
    Create();
    for (const char* chosen : {"MAIN", "CAVE"}) {
        SCOPED_TRACE(chosen);
        int x = -1, y = -1;
        for (CInstance* b : ButtonsOf(Panel()))
            if (b->y > 80 && Text(b, "notify") == chosen) x = static_cast<int>(b->x), y = static_cast<int>(b->y);
        ASSERT_GE(x, 0);
        step = Click(x + 11, y + 11);
        EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
        rig.Step();
        EXPECT_EQ(LinesFrom(step, "restart "), std::vector<std::string>{"restart rm_editor"});
        EXPECT_EQ(Section(), chosen);
        ASSERT_NE(Ed(), nullptr);
        EXPECT_EQ(SectionData(), level::SectionMap(chosen));
        m_change = rig.StepNumber();
        ToStep(2);
        Tool(9);
    }

    // Closing takes the name field along; a new panel starts empty.
    Name("ab");
    step = Click(360, 50);
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_TRUE(All(R::obj_keyreader).empty());
    EXPECT_EQ(All(R::obj_button).size(), 15u);
    Tool(9);
    EXPECT_EQ(Typed(), "");
}

// A hand-made level may hold a plain number under a section's name, and that number may be the index
// of another section's map: deleting the name must not free that map.
TEST_F(SectionPanel, DeletingANameThatHoldsNoSectionMapFreesNoMap) {
    Level();
    const int tiles = level::NestedMap(level::SectionMap("MAIN"), "TILES");
    ASSERT_GE(tiles, 0);
    builtin::Number("ds_map_add", {N(tiles), S("2,3"), S("1,0")});
    builtin::Number("ds_map_add", {N(kit::GetGlobal(V::leveldata).Real()), S("X"), N(tiles)});
    OpenSettled();
    Tool(9);
    const size_t lines = rig.ConsoleLines().size();
    Name("x");
    const int step = Delete();
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    EXPECT_EQ(MapOrder(), std::vector<std::string>{"MAIN"});
    EXPECT_EQ(builtin::Number("ds_exists", {N(tiles), N(1)}), 1);
    EXPECT_EQ(builtin::Text("ds_map_find_value", {N(tiles), S("2,3")}), "1,0");
    EXPECT_EQ(level::NestedMap(level::SectionMap("MAIN"), "TILES"), tiles);
    EXPECT_EQ(rig.ConsoleLines().size(), lines) << "no error report";
}

}  // namespace
