// The block, item and enemy palettes: the tabs on the title row, each tab's entries in rows of 15 in
// the window frame its rows need, the tab switch (which takes every entry-row button, whoever owns
// it), and a pick handed to a placement cursor under its exact name.
#include "EditorRig.h"

namespace ZK_UNITY_ID {

using editortest::EditorTest;

// Expectations for one tab. x is its title-row button's left edge. icon is the frame of its first
// entry in the palette's icon sprite, so it is the running sum of the earlier tabs' counts. count
// is its number of entries, frame is the window's image_index while it is shown, and title is the
// window's text.
struct TabRow {
    const char* name;
    int x, icon, count, frame;
    const char* title;
    const char* firstEntry;
    const char* lastEntry;
};
// One palette to check: tool is the number passed to Tool() to open it, object is the window
// object it must create, and sprite is the icon sprite that its tab and entry buttons both use.
struct PaletteCase {
    const char* label;
    int tool, object, sprite;
    std::vector<TabRow> tabs;
};

// Icons run on from tab to tab: 0+31=31, 31+21=52, 52+14=66, 66+15=81. Tab buttons sit 24 px apart
// and end at 325.
const PaletteCase kItem{"ITEM", 2, R::obj_ewindow_item, R::spr_editor_item_icons,
                        {{"MAIN", 229, 0, 31, 2, "ITEM", "COIN", "FALLING SPIKE"},
                         {"PLATFORMS", 253, 31, 21, 1, "ITEM - PLATFORM", "MOVING PLATFORM", "SKULL RAFT"},
                         {"DROWSK", 277, 52, 14, 0, "ITEM - DROWSK", "SMALL TURNIP", "DIG SAND"},
                         {"ANIMATED TILES", 301, 66, 15, 0, "ITEM - ANIMATED TILES", "WATER TOP", "MELLOP HOUSE 3"},
                         {"NPC", 325, 81, 19, 1, "ITEM - NPC", "DORVEL NPC", "NONE NPC"}}};
// Frames follow the row count: CASTLE's 49 entries take (49+14)/15 = 4 rows, so frame 3;
// PERSISTENT's 7 take one row, so frame 0.
const PaletteCase kEnemy{"ENEMY", 4, R::obj_ewindow_enemy, R::spr_editor_enemy_icons,
                         {{"MAIN", 205, 0, 42, 2, "ENEMY", "PUDRO", "CHARGING TUNBAR"},
                          {"CAVE", 229, 42, 31, 2, "ENEMY - CAVE", "TOLVIC BEETLE", "GULMOR"},
                          {"DROWSK", 253, 73, 17, 1, "ENEMY - DROWSK", "HUSHLO GUY", "QUILLOP"},
                          {"CASTLE", 277, 90, 49, 3, "ENEMY - CASTLE", "OSSIK", "KORRIP WRENCH"},
                          {"PERSISTENT", 301, 139, 7, 0, "ENEMY - PERSISTENT", "BULLET GENERATOR", "QUAZZEL"},
                          {"BOSS", 325, 146, 15, 0, "ENEMY - BOSS", "VUMBA VUMBA", "END BOSS"}}};

class ObjectPalettes : public EditorTest {
public:
    void SetUp() override {
        EditorTest::SetUp();
        Level();
        OpenSettled();
    }
    // Returns nullptr when the tool left no window or more than one, so a single ASSERT_NE in the
    // caller catches both cases.
    CInstance* OpenPalette(int tool) {
        Tool(tool);
        const std::vector<CInstance*> open = All(R::obj_editor_window);
        return open.size() == 1 ? open[0] : nullptr;
    }
    // The window's buttons on the entry rows (below y 40), in the room's order.
    std::vector<CInstance*> EntriesOf(const CInstance* w) const {
        std::vector<CInstance*> out;
        for (CInstance* b : ButtonsOf(w))
            if (b->y > 40) out.push_back(b);
        return out;
    }
    // A grid of 15 columns at a 24 px pitch. For example, entry 37 has column 37%15 = 7, giving x
    // 13+168 = 181, and row 37/15 = 2, giving y 63+48 = 111.
    static int EntryX(int i) { return 13 + 24 * (i % 15); }
    static int EntryY(int i) { return 63 + 24 * (i / 15); }
    // The cursor a pick left, if exactly one.
    CInstance* OnlyCursor() const {
        const std::vector<CInstance*> c = rig.Instances(R::obj_editor_sticky);
        return c.size() == 1 ? c[0] : nullptr;
    }
};

TEST_F(ObjectPalettes, EachTabShowsItsEntriesInRowsOfFifteenInTheFrameItsRowsNeed) {
    for (const PaletteCase* p : {&kItem, &kEnemy}) {
        SCOPED_TRACE(p->label);
        CInstance* w = OpenPalette(p->tool);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->object_index, p->object);
        // num_options holds the number of tabs.
        EXPECT_EQ(rig.Num(w, "num_options"), static_cast<double>(p->tabs.size()));
        // The close button, then the tab buttons on the title row.
        const std::vector<CInstance*> own = ButtonsOf(w);
        // The strict inequality guarantees that own[k + 1] exists for every tab, since own[0] is
        // the close button.
        ASSERT_GT(own.size(), p->tabs.size());
        for (size_t k = 0; k < p->tabs.size(); ++k) {
            const TabRow& t = p->tabs[k];
            CInstance* b = own[k + 1];
            EXPECT_EQ(b->x, t.x) << t.name;
            EXPECT_EQ(b->y, 39);
            EXPECT_EQ(Text(b, "text"), t.name);
            EXPECT_EQ(Text(b, "notify"), t.name);
            EXPECT_EQ(rig.Num(b, "image"), p->sprite);
            EXPECT_EQ(rig.Num(b, "frame"), t.icon) << "the icon of the tab's first entry";
        }
        // Every tab, the one shown (0) first: a click rebuilds the entries and sounds.
        for (size_t k = 0; k < p->tabs.size(); ++k) {
            const TabRow& t = p->tabs[k];
            SCOPED_TRACE(t.name);
            // The click lands 11 px right of the tab's left edge and 11 px below its top at y 39.
            const int at = Click(t.x + 11, 50);
            EXPECT_EQ(SoundsAt(at), std::vector<std::string>{"play snd_correct"});
            ASSERT_EQ(All(R::obj_editor_window).size(), 1u) << "a tab click keeps the window";
            EXPECT_EQ(rig.Num(w, "tab"), static_cast<double>(k));
            EXPECT_EQ(rig.Num(w, "image_index"), t.frame);
            // Checks the table itself: the frame is the number of rows rounded up, less one. For
            // example, 42 entries give (42+14)/15 - 1 = 2.
            EXPECT_EQ((t.count + 14) / 15 - 1, t.frame) << "the frame is the rows less one";
            EXPECT_EQ(Text(w, "text"), t.title);
            const std::vector<CInstance*> entries = EntriesOf(w);
            ASSERT_EQ(static_cast<int>(entries.size()), t.count);
            for (int i = 0; i < t.count; ++i) {
                EXPECT_EQ(entries[i]->x, EntryX(i)) << i;
                EXPECT_EQ(entries[i]->y, EntryY(i)) << i;
                EXPECT_EQ(rig.Num(entries[i], "frame"), t.icon + i) << i;
                EXPECT_EQ(rig.Num(entries[i], "image"), p->sprite);
                EXPECT_EQ(Text(entries[i], "text"), Text(entries[i], "notify"));
            }
            EXPECT_EQ(Text(entries.front(), "notify"), t.firstEntry);
            EXPECT_EQ(Text(entries.back(), "notify"), t.lastEntry);
            // The editor keeps its own 15 toolbar buttons through every tab switch.
            EXPECT_EQ(ButtonsOf(Ed()).size(), 15u) << "the toolbar stays";
        }
        // Re-clicking the shown tab builds the same entries anew.
        const TabRow& last = p->tabs.back();
        const std::vector<CInstance*> shown = EntriesOf(w);
        const size_t count = shown.size();
        // The id is recorded so the test can tell whether the entries after the re-click are new
        // instances rather than the old ones left in place.
        const double firstId = shown.front()->id;
        const int at = Click(last.x + 11, 50);
        EXPECT_EQ(Count(SoundsAt(at), "play snd_correct"), 1);
        const std::vector<CInstance*> after = EntriesOf(w);
        ASSERT_EQ(after.size(), count);
        EXPECT_NE(after.front()->id, firstId) << "built again";
        EXPECT_EQ(Text(after.back(), "notify"), last.lastEntry);
        // The point at x 360 on the title row hits the close button, which must leave no window
        // and no cursor behind.
        Click(360, 50);   // CLOSE
        EXPECT_TRUE(All(R::obj_editor_window).empty());
        EXPECT_EQ(OnlyCursor(), nullptr);
    }
}

TEST_F(ObjectPalettes, ATabClickTakesEveryEntryRowButtonAndKeepsTheTitleRowAndToolbar) {
    CInstance* w = OpenPalette(4);
    ASSERT_NE(w, nullptr);
    // A button of another owner on the entry rows, and one on the title row.
    CInstance* stranger = rig.Create(R::obj_button, 100, 63);
    rig.Set(stranger, "notifyto", Ed()->id);
    CInstance* titled = rig.Create(R::obj_button, 100, 39);
    rig.Set(titled, "notifyto", Ed()->id);
    const double strangerId = stranger->id, titledId = titled->id;
    // The CASTLE tab has 49 entries.
    Click(kEnemy.tabs[3].x + 11, 50);   // CASTLE
    bool strangerLeft = false, titledLeft = false;
    for (CInstance* b : All(R::obj_button)) {
        strangerLeft |= b->id == strangerId;
        titledLeft |= b->id == titledId;
    }
    EXPECT_FALSE(strangerLeft);
    EXPECT_TRUE(titledLeft);
    EXPECT_EQ(EntriesOf(w).size(), 49u);
    // One close button, 6 tab buttons and 49 entries, which shows that the foreign buttons were
    // not counted as the window's.
    EXPECT_EQ(ButtonsOf(w).size(), 1u + 6u + 49u);
}

TEST_F(ObjectPalettes, APickGivesACursorItsExactNameAndAnythingElseClosesWithout) {
    struct Pick {
        int tool, tab;   // tab -1: no tabs
        const char* name;
    };
    // Entry positions found by name in the tab shown.
    const Pick picks[] = {{2, 2, "SHELL TUTNIP"}, {4, 3, "BALL & CHAIN"}, {4, 0, "VULCANO BLOSSOM"}, {3, -1, "BRICK"}};
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.name);
        CInstance* w = OpenPalette(p.tool);
        ASSERT_NE(w, nullptr);
        // Only tools 2 and 4 reach this call, because the tool-3 case has tab -1; tool 2 maps to
        // the item palette and any other tool to the enemy palette.
        if (p.tab >= 0) Click((p.tool == 2 ? kItem : kEnemy).tabs[p.tab].x + 11, 50);
        const std::vector<CInstance*> entries = EntriesOf(w);
        int at = -1;
        for (size_t i = 0; i < entries.size(); ++i)
            if (Text(entries[i], "notify") == p.name) at = static_cast<int>(i);
        ASSERT_GE(at, 0);
        // Clicks 11 px inside the entry's top-left corner, at the position EntryX and EntryY give
        // for its index.
        const int step = Click(EntryX(at) + 11, EntryY(at) + 11);
        EXPECT_EQ(SoundsAt(step), std::vector<std::string>{"play snd_correct"});
        EXPECT_TRUE(All(R::obj_editor_window).empty());
        CInstance* c = OnlyCursor();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(rig.Num(c, "mode"), 0);
        EXPECT_EQ(Text(c, "o_name"), p.name);
        // A pick places the cursor on the OBJECTS submap.
        EXPECT_EQ(rig.Num(c, "current_map"), SubMap("OBJECTS"));
        // The cursor is destroyed and a step is run so that the next pick starts with no cursor,
        // and OnlyCursor sees only the new one.
        kit::Call(B::instance_destroy, c, c);
        rig.Step();
    }
    // Notes that name neither a tab nor an entry: close, no cursor. "MAIN" is a tab name, never an entry.
    for (const int tool : {2, 3, 4}) {
        // Four notes that match nothing: an unknown word, a real entry name in lower case
        // (matching is case sensitive), a number, and CLOSE.
        for (const kit::Value& note : {kit::Value("NOPE"), kit::Value("brick"), kit::Value(4.0), kit::Value("CLOSE")}) {
            CInstance* w = OpenPalette(tool);
            ASSERT_NE(w, nullptr);
            rig.Set(w, "note", note);
            // The note is delivered by firing user event 0 directly rather than by a click; the
            // step after it lets the close take effect.
            kit::EventUser(w, w, 0);
            rig.Step();
            EXPECT_TRUE(All(R::obj_editor_window).empty()) << tool;
            EXPECT_EQ(OnlyCursor(), nullptr) << tool;
        }
    }
}

// The block palette has no tabs: num_options is 0 and the window opens straight onto its 38
// entries, which need (38+14)/15 = 3 rows and so frame 2.
TEST_F(ObjectPalettes, TheBlockPaletteShowsItsThirtyEightBlocksInThreeRows) {
    CInstance* w = OpenPalette(3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->object_index, R::obj_ewindow_block);
    EXPECT_EQ(rig.Num(w, "image_index"), 2);
    EXPECT_EQ(rig.Num(w, "num_options"), 0);
    EXPECT_EQ(Text(w, "text"), "BLOCK");
    const std::vector<CInstance*> entries = EntriesOf(w);
    ASSERT_EQ(entries.size(), 38u);
    int rows[3] = {0, 0, 0};
    for (int i = 0; i < 38; ++i) {
        EXPECT_EQ(entries[i]->x, EntryX(i));
        EXPECT_EQ(entries[i]->y, EntryY(i));
        EXPECT_EQ(rig.Num(entries[i], "image"), R::spr_editor_block_icons);
        EXPECT_EQ(rig.Num(entries[i], "frame"), i);
        // Each entry is counted under the row its y gives: (y - 63) / 24 is 0, 1 or 2.
        ++rows[(static_cast<int>(entries[i]->y) - 63) / 24];
    }
    EXPECT_EQ(rows[0], 15);
    EXPECT_EQ(rows[1], 15);
    EXPECT_EQ(rows[2], 8);
    EXPECT_EQ(Text(entries[0], "notify"), "QUESTION BLOCK");
    EXPECT_EQ(Text(entries[11], "notify"), "BRICK");
    EXPECT_EQ(Text(entries[37], "notify"), "GRAY FEMALE BLOCK");
    // The last block, entry 37, lands at column 7 of row 2, the same point EntryX and EntryY give.
    EXPECT_EQ(entries[37]->x, 181);
    EXPECT_EQ(entries[37]->y, 111);
    Click(360, 50);   // CLOSE
    EXPECT_TRUE(All(R::obj_editor_window).empty());
    EXPECT_EQ(OnlyCursor(), nullptr);
}

}  // namespace
