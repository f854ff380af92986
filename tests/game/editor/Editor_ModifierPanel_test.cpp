// The modifier and warp panels in the rig: their tabs and lists, the text fields, and the cursor a
// choice arms (what it will place and into which of the section's maps).
#include <string>
#include <vector>

#include "EditorRig.h"
#include "level/Level_Names.h"

namespace ZK_UNITY_ID {

using builtin::N;
using builtin::S;
using editortest::EditorTest;

// Play builds the sound text the tests expect SoundsAt to report for a step: Play("snd_correct")
// gives "play snd_correct", so a step that played one sound compares equal to a one-entry vector.
std::string Play(const char* sound) { return std::string("play ") + sound; }

// Numbers passed to Tool(): the tests find obj_ewindow_warp after tool 5 and obj_ewindow_modifier
// after tool 6.
constexpr int kWarpTool = 5, kModifierTool = 6;

class MarkerPanels : public EditorTest {
public:
    // The order matters: the base rig first, then a level, then the opened and settled editor.
    // Every test therefore starts with the toolbar and no panel.
    void SetUp() override {
        EditorTest::SetUp();
        Level();
        OpenSettled();
    }
    // Returns null when the object has no instance or has several. Callers can then ASSERT_NE on
    // it, and Cursor can report a missing or doubled cursor the same way.
    CInstance* Only(int object) const {
        const auto all = All(object);
        return all.size() == 1 ? all[0] : nullptr;
    }
    // Entry i of a list: 15 to a row from (13, 63).
    int Entry(int i) { return Click(13 + 24 * (i % 15) + 11, 63 + 24 * (i / 15) + 11); }
    // Tabs sit 24 pixels apart from x 277 on the row at y 50, and the click lands 11 pixels in.
    // Tab(2), for example, clicks (277 + 48 + 11, 50) = (336, 50).
    int Tab(int t) { return Click(277 + 24 * t + 11, 50); }
    // The single Step lets the key readers take in the typed keys before a test reads their words.
    void Keys(const std::string& text) {
        rig.Type(text);
        rig.Step();
    }
    // What the sticky cursor was armed with: its mode, its o_name text, and the section map it
    // will write into, compared against SubMap.
    struct Armed {
        double mode;
        std::string name;
        int map;
    };
    // When there is not exactly one cursor, mode and map come back as -1 and the name as a marker
    // text. A failed EXPECT then says why instead of crashing on null.
    Armed Cursor() const {
        CInstance* c = Only(R::obj_editor_sticky);
        if (!c) return {-1, "<no single cursor>", -1};
        return {rig.Num(c, "mode"), Text(c, "o_name"), static_cast<int>(rig.Num(c, "current_map"))};
    }
    // The text drawn at view (x, y) in a step by the modifier panel.
    std::string DrawnAt(int step, int x, int y) const {
        // The logged call is matched up to the quote that opens its string argument. For x 20 and
        // y 70 the head is `call draw_text(20, 70, "`.
        const std::string head = "call draw_text(" + std::to_string(x) + ", " + std::to_string(y) + ", \"";
        const std::vector<std::string> lines = LinesAt(step, head);
        // Any count other than one draw becomes "<n draws>", so the hint loop below stops on a
        // step with no draw or with several.
        if (lines.size() != 1) return "<" + std::to_string(lines.size()) + " draws>";
        // The text is whatever lies between the end of head and the last quote on the line.
        const size_t close = lines[0].rfind('"');
        return lines[0].substr(head.size(), close - head.size());
    }
    // Gives the expected message_preview by running the game's string_make_width script on the
    // text with a width of 280. The first active instance serves as both self and other.
    static std::string Wrapped(const std::string& text) {
        builtin::Number("draw_set_font", {N(kit::GetGlobal(V::messagefont).Real())});
        CInstance* any = g_RunRoom->activeInstances.first;
        const kit::Value w = kit::CallScript(qvl_Script_string_make_width, any, any, kit::Value(text.c_str()), 280);
        return w.Text();
    }
};

TEST_F(MarkerPanels, TheModifierPanelOpensOnItsItemsAndSwitchesTabs) {
    Tool(kModifierTool);
    CInstance* panel = Only(R::obj_ewindow_modifier);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Text(panel, "text"), "MODIFIER");
    EXPECT_EQ(rig.Num(panel, "num_options"), 3);
    EXPECT_EQ(rig.Num(panel, "image_index"), 2);
    std::vector<CInstance*> buttons = ButtonsOf(panel);
    // 47 buttons: the close button and three tabs, then 43 items.
    ASSERT_EQ(buttons.size(), 47u);
    // The close button, then the three tabs.
    const struct {
        int x, frame;
        const char* name;
    } top[] = {{349, 14, "CLOSE"}, {277, 0, "ITEM"}, {301, 43, "ARROW"}, {325, 53, "TEXT"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->x, top[i].x);
        EXPECT_EQ(buttons[i]->y, 39);
        EXPECT_EQ(Text(buttons[i], "notify"), top[i].name);
        EXPECT_EQ(rig.Num(buttons[i], "frame"), top[i].frame);
        if (i > 0) { EXPECT_EQ(rig.Num(buttons[i], "image"), R::spr_editor_modifier_icons); }
    }
    // Counts the items on each row. At 15 to a row, 43 items split 15, 15, 13.
    int rows[3] = {};
    for (int i = 0; i < 43; ++i) {
        CInstance* b = buttons[4 + i];
        EXPECT_EQ(b->x, 13 + 24 * (i % 15)) << i;
        EXPECT_EQ(b->y, 63 + 24 * (i / 15)) << i;
        EXPECT_EQ(Text(b, "notify"), level::ItemName(i));
        EXPECT_EQ(Text(b, "text"), level::ItemName(i));
        EXPECT_EQ(rig.Num(b, "frame"), i);
        // The row comes from the button's y. Item 30 sits at y 63 + 48 = 111, and (111 - 63) / 24
        // = 2.
        ++rows[(static_cast<int>(b->y) - 63) / 24];
    }
    EXPECT_EQ(rows[0], 15);
    EXPECT_EQ(rows[1], 15);
    EXPECT_EQ(rows[2], 13);

    // Tab 1 is ARROW at x 301.
    const int step = Tab(1);
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    EXPECT_EQ(Text(panel, "text"), "MODIFIER - ARROW");
    EXPECT_EQ(rig.Num(panel, "image_index"), 0);
    buttons = ButtonsOf(panel);
    // The four top buttons stay and the 43 items give way to 10 arrows.
    ASSERT_EQ(buttons.size(), 14u);
    const char* arrows[] = {"UP", "DOWN", "LEFT", "RIGHT", "END", "SPEED", "CLOCKWISE", "COUNTERCLOCKWISE",
                            "CLOCKWISE BOTTOM", "COUNTERCLOCKWISE BOTTOM"};
    for (int i = 0; i < 10; ++i) {
        CInstance* b = buttons[4 + i];
        EXPECT_EQ(b->x, 13 + 24 * i);
        EXPECT_EQ(b->y, 63);
        EXPECT_EQ(Text(b, "notify"), arrows[i]);
        // Arrow frames continue past the 43 item frames, at 43 to 52.
        EXPECT_EQ(rig.Num(b, "frame"), 43 + i);
    }
    EXPECT_EQ(ButtonsOf(Ed()).size(), 15u) << "the toolbar stays";
    // Every button is the toolbar's 15 plus the panel's 14, so none of the item list's buttons are
    // left behind.
    EXPECT_EQ(All(R::obj_button).size(), 15u + 14u);
}

TEST_F(MarkerPanels, AChoiceArmsTheCursorForItsMapAndClosesThePanel) {
    const struct {
        const char* what;
        int tool, tab;   // tab -1: the panel as it opens
        int entry;
        double mode;
        const char* map;
    } cases[] = {
        {"BRAKKA SUIT", kModifierTool, -1, 4, 1, "MODIFIERS"},
        {"BEANSTALK", kModifierTool, 0, 42, 1, "MODIFIERS"},
        {"COUNTERCLOCKWISE BOTTOM", kModifierTool, 1, 9, 2, "MARKERS"},
        {"DOOR", kWarpTool, -1, 4, 2, "MARKERS"},
        {"DIAGONAL WARP CANNON", kWarpTool, -1, 12, 2, "MARKERS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tool(c.tool);
        // Tab -1 keeps the panel as it opens. Tab 0 clicks ITEM again while it is already showing.
        if (c.tab >= 0) Tab(c.tab);
        // The level is snapshotted before the choice, to show that arming alone writes nothing.
        const std::string level = LevelJson();
        const int step = Entry(c.entry);
        EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
        const Armed a = Cursor();
        EXPECT_EQ(a.mode, c.mode);
        EXPECT_EQ(a.name, c.what);
        // Items and arrows go to MODIFIERS and MARKERS with modes 1 and 2 as the table gives them,
        // and the warp markers go to MARKERS with mode 2.
        EXPECT_EQ(a.map, SubMap(c.map));
        EXPECT_TRUE(All(R::obj_editor_window).empty());
        EXPECT_EQ(All(R::obj_button).size(), 15u) << "the panel's buttons went with it";
        // Extra steps give any delayed write a chance to show up in the JSON.
        rig.Step(10);
        EXPECT_EQ(LevelJson(), level) << "nothing is written before a placement";
    }
}

TEST_F(MarkerPanels, TheWarpPanelListsThirteenMarkersAndAnyOtherNoteOnlyCloses) {
    Tool(kWarpTool);
    CInstance* panel = Only(R::obj_ewindow_warp);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(rig.Num(panel, "image_index"), 0);
    const std::vector<CInstance*> buttons = ButtonsOf(panel);
    // The close button plus 13 markers, marker i drawn with frame i.
    ASSERT_EQ(buttons.size(), 14u);
    for (int i = 0; i < 13; ++i) {
        CInstance* b = buttons[1 + i];
        EXPECT_EQ(b->x, 13 + 24 * i);
        EXPECT_EQ(b->y, 63) << "one row";
        EXPECT_EQ(Text(b, "notify"), level::MarkerName(i));
        EXPECT_EQ(rig.Num(b, "image"), R::spr_editor_warp_icons);
        EXPECT_EQ(rig.Num(b, "frame"), i);
    }
    EXPECT_EQ(Text(buttons[13], "notify"), "DIAGONAL WARP CANNON");

    // CLOSE, a name in the wrong case, an arrow (not a warp) and a number: the sound, no cursor.
    const kit::Value notes[] = {kit::Value("CLOSE"), kit::Value("door"), kit::Value("UP"), kit::Value(4)};
    for (const kit::Value& note : notes) {
        // Each note closes the panel, so it is reopened before the next one.
        if (!Only(R::obj_ewindow_warp)) Tool(kWarpTool);
        panel = Only(R::obj_ewindow_warp);
        rig.Set(panel, "note", note);
        rig.Step();
        // The step is read after the Step, so SoundsAt(step) covers the sound played by the direct
        // event call. That call feeds notes no button sends, such as lower case or a number.
        const int step = rig.StepNumber();
        kit::EventUser(panel, panel, 0);
        EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
        EXPECT_TRUE(All(R::obj_editor_sticky).empty());
        EXPECT_TRUE(All(R::obj_editor_window).empty());
        EXPECT_EQ(All(R::obj_button).size(), 15u);
    }
}

TEST_F(MarkerPanels, TheTextTabArmsTheTypedTextWithItsPrefix) {
    const struct {
        const char* typed;
        int button;            // 0 TEXT MODIFIER, 1 DESTINATION MARKER, 2 MESSAGE MODIFIER
        const char* field;     // the text field
        const char* armed;     // null: refused
    } cases[] = {
        {"door", 1, "DOOR", "DESTINATION:DOOR"},
        {"door", 2, "DOOR", "MESSAGE:door"},
        {"Pipe1", 0, "PIPE1", "TEXT:PIPE1"},
        {"", 0, "", nullptr},
        {"", 2, "", nullptr},
        {"?", 0, "", nullptr},   // the text field refuses "?", the message field takes it
        {"?", 2, "", "MESSAGE:?"},
        {" ", 0, " ", "TEXT: "},
    };
    // Click points indexed by the case's button number: TEXT MODIFIER (214, 74), DESTINATION
    // MARKER (238, 74), MESSAGE MODIFIER (318, 98).
    const int at[3][2] = {{214, 74}, {238, 74}, {318, 98}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\" on " + std::to_string(c.button));
        Tool(kModifierTool);
        Tab(2);
        CInstance* panel = Only(R::obj_ewindow_modifier);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(Text(panel, "text"), "MODIFIER - TEXT");
        EXPECT_EQ(rig.Num(panel, "image_index"), 4);
        // The text field is reader 0, whose words are checked, and the message field is the
        // second.
        ASSERT_EQ(All(R::obj_keyreader).size(), 2u);
        Keys(c.typed);
        EXPECT_EQ(Text(All(R::obj_keyreader)[0], "words"), c.field);
        // The preview keeps the typed case: "door" shows lower case in the preview while the field
        // holds "DOOR". Nothing typed leaves the preview empty.
        EXPECT_EQ(Text(panel, "message_preview"), *c.typed ? Wrapped(c.typed) : "");
        // draw_text calls are logged only for the click and the steps after it, which is what
        // DrawnAt reads.
        rig.LogCalls({"draw_text"});
        const int step = Click(at[c.button][0], at[c.button][1]);
        if (c.armed) {
            EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
            const Armed a = Cursor();
            EXPECT_EQ(a.mode, 1);
            EXPECT_EQ(a.name, c.armed);
            EXPECT_EQ(a.map, SubMap("MODIFIERS"));
            EXPECT_TRUE(All(R::obj_editor_window).empty());
            EXPECT_TRUE(All(R::obj_keyreader).empty());
        } else {
            EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_wrong")});
            EXPECT_TRUE(All(R::obj_editor_sticky).empty());
            ASSERT_EQ(Only(R::obj_ewindow_modifier), panel);
            rig.Step(60);
            // The hint is the text field's, also for the message choice.
            int shown = 0;
            while (DrawnAt(step + shown, 20, 70) == "type something first") ++shown;
            // From the refusal's own step through the 48 steps snd_wrong lasts.
            EXPECT_EQ(shown, 1 + 48);
            // The first step after the hint's 49 shows the field's usual prompt again.
            EXPECT_EQ(DrawnAt(step + 49, 20, 70), "type a modifier name");
        }
        // Logging is switched off so the next case starts without these calls.
        rig.LogCalls({});
    }
}

TEST_F(MarkerPanels, RebuildingTheTextTabOrClosingThePanelDropsTheTypedText) {
    Tool(kModifierTool);
    CInstance* panel = Only(R::obj_ewindow_modifier);
    // With again 0 the test leaves for ITEM and then rebuilds TEXT; with again 2 it clicks TEXT
    // while on it. Either way both fields and the preview must come back empty.
    for (int again : {0, 2}) {
        SCOPED_TRACE(again);
        Tab(2);
        Keys("ab c");
        ASSERT_EQ(Text(All(R::obj_keyreader)[0], "words"), "AB C");
        ASSERT_EQ(Text(panel, "message_preview"), Wrapped("ab c"));
        Tab(again);   // ITEM then TEXT, or TEXT itself
        if (again == 0) {
            EXPECT_TRUE(All(R::obj_keyreader).empty());
            Tab(2);
        }
        const std::vector<CInstance*> fields = All(R::obj_keyreader);
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(Text(fields[0], "words"), "");
        EXPECT_EQ(Text(fields[1], "words"), "");
        EXPECT_EQ(Text(panel, "message_preview"), "");
        // Seven buttons: close, the three tabs and the three text-tab buttons.
        EXPECT_EQ(ButtonsOf(panel).size(), 7u);
    }
    // The close button, which starts at x 349 on the tab row.
    const int step = Click(360, 50);
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    EXPECT_TRUE(All(R::obj_editor_window).empty());
    EXPECT_TRUE(All(R::obj_keyreader).empty());
    EXPECT_TRUE(All(R::obj_editor_sticky).empty());
    EXPECT_EQ(All(R::obj_button).size(), 15u);
}

// The panels only arm: the cursor they leave places their value into its map with a click.
TEST_F(MarkerPanels, TheArmedCursorPlacesTheChosenMarkerAndTheTypedMessage) {
    // Moves to the centre of a 16-pixel cell: column 6, row 9 is view (104, 152).
    auto placeAt = [&](int column, int row) {
        rig.MovePointer(column * 16 + 8, row * 16 + 8);
        rig.Step(6);   // the cursor waits five steps with the button up
        rig.PressButton(1);
        rig.Step();
        rig.ReleaseButton(1);
        rig.Step();
    };
    Tool(kWarpTool);
    Entry(4);
    placeAt(6, 9);
    const auto value = [&](const char* map, const char* key) {
        const kit::Value v = kit::Call(B::ds_map_find_value, Ed(), Ed(), SubMap(map), key);
        return std::string(v.Text() ? v.Text() : "<none>");
    };
    EXPECT_EQ(value("MARKERS", "6,9"), "DOOR");
    EXPECT_EQ(rig.Instances(R::obj_editor_marker).size(), 1u);

    Tool(kModifierTool);
    Tab(2);
    Keys("Hi there");
    Click(318, 98);
    placeAt(7, 9);
    EXPECT_EQ(value("MODIFIERS", "7,9"), "MESSAGE:Hi there");
    // The message goes into MODIFIERS only, leaving the DOOR marker's map without that cell.
    EXPECT_EQ(value("MARKERS", "7,9"), "<none>");
    EXPECT_EQ(rig.Instances(R::obj_editor_modifier).size(), 1u);
}

}  // namespace
