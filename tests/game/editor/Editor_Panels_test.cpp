// The editor's panels in the rig: the quit strip, the music, background and settings panels.
#include <string>
#include <vector>

#include "EditorRig.h"
#include "level/Level_Names.h"
#include "TempFolder.h"

namespace ZK_UNITY_ID {

using builtin::N;
using editortest::EditorTest;

// The key code sent through rig.Press and rig.Release to deliver escape to the open strip.
constexpr int kEscape = 27;

// Builds the console line that SoundsAt reports for a played sound, e.g. Play("snd_correct") gives
// "play snd_correct".
std::string Play(const char* sound) { return std::string("play ") + sound; }

// --- the quit strip ----------------------------------------------------------------------------

TEST_F(EditorTest, QuitLeavesForTheMenuWithoutSavingAndEscapeKeepsTheEditor) {
    Level();
    OpenSettled(kit::Value("MAIN"), 0, 0, "quitting");
    Tool(12);   // SAVE
    // The save lands under the rig's save folder, named after the level name "quitting" given to
    // OpenSettled.
    const std::string file = rig.SaveFolder() + "Level/quitting.json";
    const std::string saved = TempFolder::Read(file);
    // A non-empty save is needed so the final comparison proves the quit left the file untouched
    // rather than matching two empty reads.
    ASSERT_FALSE(saved.empty());
    // An edit after the save.
    builtin::Number("ds_map_replace", {N(SectionData()), builtin::S("MUSIC"), builtin::S("CAVE")});
    // The map after an unsaved edit; later checks compare against it to show that neither escape
    // nor QUIT reverts or reloads the section.
    const std::string edited = LevelJson();

    // Escape closes the strip and stays.
    Tool(14);
    // Tool 14 opens exactly one quit strip; a second strip would make the [0] picks below
    // ambiguous.
    ASSERT_EQ(All(R::obj_ewindow_quit).size(), 1u);
    CInstance* strip = All(R::obj_ewindow_quit)[0];
    EXPECT_EQ(Text(strip, "text"), "ARE YOU SURE? all unsaved changes will be lost");
    EXPECT_EQ(rig.Num(strip, "num_options"), 0);
    EXPECT_EQ(rig.Num(strip, "image_speed"), 0);
    const std::vector<CInstance*> buttons = ButtonsOf(strip);
    // The strip holds a single button, QUIT, which is both its note and its label; there is no
    // separate close button.
    ASSERT_EQ(buttons.size(), 1u) << "no close button";
    EXPECT_EQ(buttons[0]->x, 349);
    EXPECT_EQ(buttons[0]->y, 39);
    EXPECT_EQ(Text(buttons[0], "notify"), "QUIT");
    EXPECT_EQ(Text(buttons[0], "text"), "QUIT");
    EXPECT_EQ(rig.Num(buttons[0], "image"), R::spr_editor_top_icons);
    EXPECT_EQ(rig.Num(buttons[0], "frame"), 14);
    // Taken after opening, so the room check below only sees lines logged while the strip was up.
    const int opened = rig.StepNumber();
    // Escape is pressed and released across two steps, so both the press and the release are seen
    // by the game.
    rig.Press(kEscape);
    rig.Step();
    rig.Release(kEscape);
    rig.Step();
    EXPECT_TRUE(All(R::obj_ewindow_quit).empty());
    // Fifteen buttons remain, all the editor's own, so the strip's QUIT button went with it and
    // none of the toolbar did.
    EXPECT_EQ(ButtonsOf(Ed()).size(), 15u);
    EXPECT_EQ(All(R::obj_button).size(), 15u);
    EXPECT_TRUE(LinesFrom(opened + 1, "room ").empty());
    EXPECT_NE(Ed(), nullptr) << "still in the editor";
    EXPECT_EQ(LevelJson(), edited);

    // A note that is not exactly QUIT does nothing at all.
    Tool(14);
    // Reopened with the same tool, so this is a fresh strip and the only one.
    strip = All(R::obj_ewindow_quit)[0];
    // Near misses: the wrong case, another word, and a trailing space. Only an exact match to
    // "QUIT" may act.
    for (const char* note : {"quit", "CLOSE", "QUIT "}) {
        rig.Set(strip, "note", kit::Value(note));
        const int before = rig.StepNumber();
        // Runs the strip's user event 0 directly, with the note already set, in place of a button
        // click.
        kit::EventUser(strip, strip, 0);
        rig.Step();
        EXPECT_TRUE(LinesFrom(before + 1, "play ").empty()) << note;
        EXPECT_EQ(All(R::obj_ewindow_quit).size(), 1u) << note;
        EXPECT_TRUE(LinesFrom(before + 1, "room ").empty()) << note;
    }

    // QUIT: the sound, then the main menu. The strip itself neither saves nor frees the level (the
    // menu's own start replaces it).
    rig.Set(strip, "note", kit::Value("QUIT"));
    // Read before the event, because the event plays its sound at once, in the current step.
    const int step = rig.StepNumber();
    kit::EventUser(strip, strip, 0);
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    // The level's data is still a live number after QUIT, so the strip did not free it.
    const kit::Value data = kit::GetGlobal(V::leveldata);
    ASSERT_TRUE(data.IsNumber());
    EXPECT_EQ(builtin::Number("ds_exists", {N(data.Real()), N(1)}), 1);
    EXPECT_EQ(LevelJson(), edited);
    // The room change shows up only after the following step, not during the event itself.
    rig.Step();
    EXPECT_EQ(LinesFrom(step + 1, "room "), std::vector<std::string>{"room rm_mainmenu"});
    EXPECT_EQ(Ed(), nullptr);
    // The file on disk still equals the earlier save, so QUIT wrote nothing.
    EXPECT_EQ(TempFolder::Read(file), saved);
}


// --- the list panels ---------------------------------------------------------------------------

class Panels : public EditorTest {
public:
    // A section with the given music, background and options, opened in the editor.
    void OpenOn(const char* music, const char* background, const std::string& options = "\"KEEP_POWERUP\":0,") {
        // Any options text is spliced straight before "DAREDEVIL", so it must be empty or end with
        // a comma. An empty string leaves KEEP_POWERUP out of the file.
        Level(std::string("{\"MAIN\":{\"WIDTH\":30,\"HEIGHT\":20,\"MUSIC\":\"") + music + "\",\"BACKGROUND\":\"" +
              background + "\"," + options +
              "\"DAREDEVIL\":0,\"RAIN\":0,\"SNOW\":0,\"CLASSIC_SCROLL\":0,\"TILES\":{},\"TILES_BG\":{},"
              "\"OBJECTS\":{},\"MARKERS\":{},\"MODIFIERS\":{}}}");
        OpenSettled();
        // Audio logging starts only after the editor has settled, so the lines a test reads come
        // from its own clicks.
        rig.LogCalls({"audio_play_sound", "audio_stop_sound"});
    }
    // A value that is not text (a number or nothing) comes back as "<not text>", so a failed check
    // shows what kind of value was stored.
    std::string Stored(const char* key) const {
        const kit::Value v = kit::Call(B::ds_map_find_value, Ed(), Ed(), SectionData(), key);
        return v.Text() ? v.Text() : "<not text>";
    }
    kit::Value StoredValue(const char* key) const { return kit::Call(B::ds_map_find_value, Ed(), Ed(), SectionData(), key); }
    // Clicks entry i of the open list panel; answers the release's step.
    int Choose(int i) { return Click(13 + 24 * (i % 15) + 11, 63 + 24 * (i / 15) + 11); }
    // The audio calls of a step, without the sound lines.
    std::vector<std::string> AudioCalls(int step) const { return LinesAt(step, "call audio_"); }
    // A linear search by exact name that answers -1 when absent; "CLOSE" names no entry, so
    // callers route it to the close button instead.
    static int Index(const char* (*name)(int), int count, const char* wanted) {
        for (int i = 0; i < count; ++i)
            if (std::string(name(i)) == wanted) return i;
        return -1;
    }
    std::vector<CInstance*> Animators() const { return All(R::obj_bganimator); }
};

// The expected log line for stopping a sound, attributed to the music panel.
std::string Stop(int sound) { return "call audio_stop_sound(" + std::to_string(sound) + ") obj_ewindow_music"; }

TEST_F(Panels, TheMusicPanelPlaysTheChoiceAndStoresItsNameOnlyWhenTheTrackChanges) {
    OpenOn("LAND", "CLASSIC");
    Tool(7);
    ASSERT_EQ(All(R::obj_ewindow_music).size(), 1u);
    CInstance* panel = All(R::obj_ewindow_music)[0];
    EXPECT_EQ(rig.Num(panel, "image_index"), 2);
    EXPECT_EQ(Text(panel, "text"), "MUSIC");
    const std::vector<CInstance*> buttons = ButtonsOf(panel);
    // The first button is not a list entry; entry i is buttons[i + 1], so 41 entries make 42
    // buttons.
    ASSERT_EQ(buttons.size(), 42u);
    for (int i = 0; i < 41; ++i) {
        CInstance* b = buttons[i + 1];
        EXPECT_EQ(b->x, 13 + 24 * (i % 15)) << i;
        EXPECT_EQ(b->y, 63 + 24 * (i / 15)) << i;
        EXPECT_EQ(Text(b, "notify"), level::MusicName(i));
        EXPECT_EQ(Text(b, "text"), level::MusicName(i));
        EXPECT_EQ(rig.Num(b, "image"), R::spr_editor_music_icons);
        EXPECT_EQ(rig.Num(b, "frame"), i);
    }
    // Anchors of the list's order (the choices are matched by name, never by position).
    EXPECT_EQ(level::MusicCount(), 41);
    for (const auto& [i, name] : {std::pair{0, "LAND"}, {19, "BONUS"}, {26, "FINAL BOSS"}, {30, "MINIGAME"}, {39, "DARK"}})
        EXPECT_EQ(Text(buttons[i + 1], "notify"), name);
    // The last entry, 40, is column 10, row 2: x = 13 + 240 = 253, y = 63 + 48 = 111.
    EXPECT_EQ(buttons[41]->x, 253);
    EXPECT_EQ(buttons[41]->y, 111);
    EXPECT_EQ(Text(buttons[41], "notify"), "NO MUSIC");

    struct Row {
        const char* choice;
        std::vector<std::string> calls;   // the audio calls of the click's step
        const char* stored;
    };
    // The confirmation sound that every click, including CLOSE, plays first.
    const auto correct = PlayCall(R::snd_correct, 0, 0, "obj_ewindow_music");
    // The rows run in order, and each starts from the music the previous row left. A choice equal
    // to the stored one, or CLOSE, gives only the sound. A new track stops the old one and plays
    // the new one. MINIGAME plays snd_bonusmusic.
    const Row rows[] = {
        {"NO MUSIC", {correct, Stop(R::snd_music_land)}, "NO MUSIC"},
        {"NO MUSIC", {correct}, "NO MUSIC"},
        {"FINAL BOSS", {correct, Stop(44), PlayCall(R::snd_music_finalboss, 99, 1, "obj_ewindow_music")}, "FINAL BOSS"},
        {"MINIGAME",
         {correct, Stop(R::snd_music_finalboss), PlayCall(R::snd_bonusmusic, 99, 1, "obj_ewindow_music")},
         "MINIGAME"},
        {"MINIGAME", {correct}, "MINIGAME"},
        {"CLOSE", {correct}, "MINIGAME"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.choice);
        // Each row closes the panel, so every row but the first reopens it.
        if (All(R::obj_ewindow_music).empty()) Tool(7);
        const std::string before = LevelJson();
        const int i = Index(level::MusicName, level::MusicCount(), r.choice);
        // A name outside the list (CLOSE) clicks the close button at (360, 50).
        const int step = i < 0 ? Click(360, 50) : Choose(i);
        EXPECT_EQ(AudioCalls(step), r.calls);
        EXPECT_EQ(Stored("MUSIC"), r.stored);
        // A row with only the sound must leave the JSON exactly as it was, not just the MUSIC
        // value.
        if (r.calls.size() == 1) { EXPECT_EQ(LevelJson(), before) << "the map untouched"; }
        EXPECT_TRUE(All(R::obj_ewindow_music).empty()) << "closed in every case";
        EXPECT_EQ(All(R::obj_button).size(), 15u);
    }
    // After the last row, the editor's current track is the one MINIGAME played.
    EXPECT_EQ(rig.Num(Ed(), "music"), R::snd_bonusmusic);
}

TEST_F(Panels, TheBackgroundPanelKeepsExactlyOneAnimatorForAnAnimatedChoice) {
    OpenOn("NO MUSIC", "CLASSIC");
    Tool(8);
    ASSERT_EQ(All(R::obj_ewindow_background).size(), 1u);
    CInstance* panel = All(R::obj_ewindow_background)[0];
    EXPECT_EQ(rig.Num(panel, "image_index"), 1);
    const std::vector<CInstance*> buttons = ButtonsOf(panel);
    ASSERT_EQ(buttons.size(), 31u);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(buttons[i + 1]->x, 13 + 24 * (i % 15)) << i;
        EXPECT_EQ(buttons[i + 1]->y, 63 + 24 * (i / 15)) << i;
        EXPECT_EQ(Text(buttons[i + 1], "notify"), level::BackgroundName(i));
        EXPECT_EQ(rig.Num(buttons[i + 1], "image"), R::spr_editor_background_icons);
        EXPECT_EQ(rig.Num(buttons[i + 1], "frame"), i);
    }
    EXPECT_EQ(level::BackgroundCount(), 30);
    for (const auto& [i, name] : {std::pair{0, "CLASSIC"}, {1, "STARRY NIGHT"}, {15, "ICE"}, {18, "WATERFALL"}, {29, "STORM"}})
        EXPECT_EQ(Text(buttons[i + 1], "notify"), name);
    // The editor's background_index is read at element 0, the slot the chosen background is
    // written to.
    auto slot = [&] { return rig.Num(Ed(), "background_index", 0); };
    // A choice through the panel's own button.
    int step = Choose(Index(level::BackgroundName, level::BackgroundCount(), "WATERFALL"));
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    EXPECT_TRUE(All(R::obj_ewindow_background).empty());
    ASSERT_EQ(Animators().size(), 1u);
    EXPECT_EQ(Stored("BACKGROUND"), "WATERFALL");

    // The rest through the panel's user event, so the slot is what the row says when it runs.
    struct Row {
        const char* what;
        int slotBefore;    // -1: as it stands
        const char* choice;
        int animators;     // after
        bool newAnimator;
        const char* stored;   // after (the map is set to "X" before, to see a write)
    };
    // The rows run in order and inherit the animators left by earlier rows. WATERFALL already at
    // its first frame keeps its animator and writes nothing. At a later frame it gets a new
    // animator and stores the name. CLOUDS leaves none. CLOSE keeps what is there and writes
    // nothing.
    const Row rows[] = {
        {"WATERFALL at its first frame", R::bg_waterfall_0, "WATERFALL", 1, false, "X"},
        {"WATERFALL at a later frame", R::bg_waterfall_0 + 2, "WATERFALL", 1, true, "WATERFALL"},
        {"FOREST, then CLOUDS", -1, "FOREST", 1, true, "FOREST"},
        {"CLOUDS", -1, "CLOUDS", 0, false, "CLOUDS"},
        {"STARRY NIGHT", -1, "STARRY NIGHT", 1, true, "STARRY NIGHT"},
        {"ICE after STARRY NIGHT", -1, "ICE", 1, true, "ICE"},
        {"CLOSE", -1, "CLOSE", 1, false, "X"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Tool(8);
        CInstance* p = All(R::obj_ewindow_background)[0];
        // Only rows with a slot value overwrite element 0 before the event; -1 rows keep what the
        // earlier rows left.
        if (r.slotBefore >= 0) rig.Set(Ed(), "background_index", r.slotBefore, 0);
        // The sentinel "X" makes a missing write visible: the stored value stays "X".
        builtin::Number("ds_map_replace", {N(SectionData()), builtin::S("BACKGROUND"), builtin::S("X")});
        // Captured so the check below can tell whether the animator is the same instance or a new
        // one.
        const std::vector<CInstance*> old = Animators();
        rig.Set(p, "note", kit::Value(r.choice));
        step = rig.StepNumber();
        // Counted within the same step, because the event's sound is logged at once; exactly one
        // more is expected.
        const size_t soundsBefore = SoundsAt(step).size();
        kit::EventUser(p, p, 0);
        EXPECT_EQ(SoundsAt(step).size(), soundsBefore + 1) << "snd_correct";
        EXPECT_TRUE(All(R::obj_ewindow_background).empty());
        const std::vector<CInstance*> now = Animators();
        ASSERT_EQ(now.size(), static_cast<size_t>(r.animators));
        // Identity is compared only when both sides have an animator; the CLOUDS row and the row
        // after it have an empty side.
        if (!now.empty() && !old.empty()) { EXPECT_EQ(now[0] != old[0], r.newAnimator); }
        EXPECT_EQ(Stored("BACKGROUND"), r.stored);
        if (std::string(r.choice) != "CLOSE" && r.slotBefore < 0) {
            // With the slot left as it stood, the event stores what scr_gen_background gives for
            // the chosen name.
            EXPECT_EQ(slot(), kit::CallScript(qvl_Script_scr_gen_background, Ed(), Ed(), r.choice).Real());
        }
        // A step between rows lets the closed panel's teardown finish before Tool 8 opens the next
        // one.
        rig.Step();
    }
}

// --- the settings panel ------------------------------------------------------------------------

TEST_F(Panels, TheSettingsPanelFlipsEachOptionIntoTheMapAndStaysOpen) {
    OpenOn("NO MUSIC", "CLASSIC");
    Tool(10);
    ASSERT_EQ(All(R::obj_ewindow_settings).size(), 1u);
    CInstance* panel = All(R::obj_ewindow_settings)[0];
    EXPECT_EQ(rig.Num(panel, "image_index"), 4);
    // Toggles are found by object, so the five here are the settings panel's and no others.
    const std::vector<CInstance*> toggles = rig.Instances(R::obj_button_toggle);
    ASSERT_EQ(toggles.size(), 5u);
    // The notes shorten two of the map keys: KEEP stands for KEEP_POWERUP and CLASSIC for
    // CLASSIC_SCROLL.
    const char* notify[5] = {"KEEP", "DAREDEVIL", "RAIN", "SNOW", "CLASSIC"};
    const char* keys[5] = {"KEEP_POWERUP", "DAREDEVIL", "RAIN", "SNOW", "CLASSIC_SCROLL"};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(toggles[r]->x, 329);
        EXPECT_EQ(toggles[r]->y, 63 + 24 * r);
        EXPECT_EQ(Text(toggles[r], "notify"), notify[r]);
        // Each toggle reports to the panel by id, which is how a click reaches the panel's write.
        EXPECT_EQ(rig.Num(toggles[r], "notifyto"), panel->id);
        EXPECT_EQ(rig.Num(toggles[r], "toggle"), 0);
        EXPECT_EQ(Text(toggles[r], "text"), "") << "no label";
        EXPECT_EQ(rig.Num(toggles[r], "image"), -1) << "no icon";
    }
    // Each row writes its own key, twice: on, then off; the panel stays open.
    for (int r = 0; r < 5; ++r) {
        for (int v : {1, 0}) {
            // Clicks 20 pixels into the toggle and 11 into its row. Row 2 is at y = 63 + 48 + 11 =
            // 122.
            const int step = Click(329 + 20, 63 + 24 * r + 11);
            EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")}) << keys[r];
            // Each key starts at 0, so the first click stores 1 and the second stores 0.
            EXPECT_EQ(StoredValue(keys[r]).Real(), v) << keys[r];
            EXPECT_EQ(rig.Num(toggles[r], "toggle"), v) << keys[r];
            for (int k = 0; k < 5; ++k)
                if (k != r) { EXPECT_EQ(StoredValue(keys[k]).Real(), 0) << keys[k] << " untouched"; }
            ASSERT_EQ(All(R::obj_ewindow_settings).size(), 1u);
        }
    }
    // CLOSE: one sound, the panel and its toggles gone, no key changed.
    const std::string before = LevelJson();
    // The close button shares its position with the list panels' close button.
    const int step = Click(360, 50);
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    EXPECT_TRUE(All(R::obj_ewindow_settings).empty());
    EXPECT_TRUE(rig.Instances(R::obj_button_toggle).empty());
    EXPECT_EQ(LevelJson(), before);
}

TEST_F(Panels, ASettingThatIsNotTheNumberZeroFlipsToZero) {
    // KEEP_POWERUP missing from the file (the load makes it 0); RAIN 0.7.
    OpenOn("NO MUSIC", "CLASSIC", "");
    // RAIN is set to a value that is neither 0 nor 1, after the load.
    builtin::Number("ds_map_replace", {N(SectionData()), builtin::S("RAIN"), N(0.7)});
    Tool(10);
    const std::vector<CInstance*> toggles = rig.Instances(R::obj_button_toggle);
    ASSERT_EQ(toggles.size(), 5u);
    rig.LogCalls({"draw_text"});
    // Only this step's drawing is logged, because draw_text logging began just before it.
    rig.Step();
    // Row 0's toggle draws "off" at (329 + 10, 63 + 7).
    EXPECT_EQ(Count(LinesAt(rig.StepNumber(), "call draw_text"), "call draw_text(339, 70, \"off\") obj_button_toggle"), 1)
        << "a missing key shows off";
    EXPECT_EQ(StoredValue("KEEP_POWERUP").Real(), 0) << "the load gave the missing key its default";
    EXPECT_TRUE(StoredValue("KEEP_POWERUP").IsNumber());
    Click(349, 74);
    EXPECT_EQ(StoredValue("KEEP_POWERUP").Real(), 1);
    Click(349, 74);
    EXPECT_EQ(StoredValue("KEEP_POWERUP").Real(), 0);
    // Row 2 is RAIN. A stored 0.7 is not the number 0, so the click stores 0 rather than 1.
    Click(349, 63 + 48 + 11);
    EXPECT_EQ(StoredValue("RAIN").Real(), 0);
}

TEST_F(Panels, TheSettingsPanelDrawsAButtonAnIconAStripAndALabelPerRow) {
    OpenOn("NO MUSIC", "CLASSIC");
    // The view is settled away from the origin, and the expected draw positions below include that
    // offset: each row's y is 16 more than in the other tests.
    Settle(32, 16);
    Tool(10);
    rig.LogCalls({"draw_sprite_ext", "draw_sprite", "draw_background_part", "draw_text"});
    rig.Step();
    std::vector<std::string> drawn;
    const std::string by = " obj_ewindow_settings";
    // Keeps only the calls logged by the settings panel and strips that suffix, so other objects'
    // drawing does not shift the indices.
    for (const std::string& line : LinesAt(rig.StepNumber(), "call "))
        if (line.size() > by.size() && line.compare(line.size() - by.size(), by.size(), by) == 0)
            drawn.push_back(line.substr(0, line.size() - by.size()));
    // Twenty-three calls: three for the window, then button, icon, option strip and label for each
    // of the five rows, in that order.
    ASSERT_EQ(drawn.size(), 3u + 5 * 4) << "the base's frame, strip and title, then four calls a row";
    EXPECT_EQ(drawn[2], "call draw_text(52, 62, \"SETTINGS\")");
    const std::string button = "call draw_sprite_ext(" + std::to_string(R::spr_button) + ", 0, 45, ";
    const std::string option = "call draw_sprite_ext(" + std::to_string(R::spr_editor_option) + ", 0, 69, ";
    const std::string tiles = "call draw_background_part(" + std::to_string(R::bg_tiles) + ", ";
    const std::vector<std::string> icons = {
        "call draw_sprite(" + std::to_string(R::spr_mushroom) + ", 0, 48, 82)",
        "call draw_sprite(" + std::to_string(R::spr_skullraft) + ", 0, 48, 106)",
        tiles + "224, 496, 16, 16, 48, 130)",
        tiles + "576, 432, 16, 16, 48, 154)",
        tiles + "784, 96, 16, 16, 48, 178)",
    };
    const char* labels[5] = {"keep powerups when damaged", "daredevil mode", "rain storm", "snow", "classic scrolling"};
    for (int r = 0; r < 5; ++r) {
        const int y = 16 + 63 + 24 * r;
        // The log prints numbers to six significant digits, so the blend colour appears as
        // 1.67772e+07 and the alpha as 0.7.
        EXPECT_EQ(drawn[3 + 4 * r], button + std::to_string(y) + ", 1, 1, 0, 1.67772e+07, 0.7)");
        EXPECT_EQ(drawn[4 + 4 * r], icons[r]);
        EXPECT_EQ(drawn[5 + 4 * r], option + std::to_string(y) + ", 1, 1, 0, 1.67772e+07, 0.7)");
        // Each label sits 7 pixels below its row's y, at x 76.
        EXPECT_EQ(drawn[6 + 4 * r], "call draw_text(76, " + std::to_string(y + 7) + ", \"" + labels[r] + "\")");
    }
}

}  // namespace
