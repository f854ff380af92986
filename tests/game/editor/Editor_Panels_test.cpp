// The editor's panels in the rig: the quit strip, the music, background and settings panels.
#include <string>
#include <vector>

#include "EditorRig.h"
#include "TempFolder.h"

namespace {

using builtin::N;
using editortest::EditorTest;

constexpr int kEscape = 27;

std::string Play(const char* sound) { return std::string("play ") + sound; }

// --- the quit strip ----------------------------------------------------------------------------

TEST_F(EditorTest, QuitLeavesForTheMenuWithoutSavingAndEscapeKeepsTheEditor) {
    Level();
    rig.MovePointer(200, 150);
    Open(kit::Value("MAIN"), 0, 0, "quitting");
    ToStep(2);
    Tool(12);   // SAVE
    const std::string file = rig.SaveFolder() + "Level/quitting.json";
    const std::string saved = TempFolder::Read(file);
    ASSERT_FALSE(saved.empty());
    // An edit after the save.
    builtin::Number("ds_map_replace", {N(SectionData()), builtin::S("MUSIC"), builtin::S("CAVE")});
    const std::string edited = LevelJson();

    // Escape closes the strip and stays.
    Tool(14);
    ASSERT_EQ(All(R::obj_ewindow_quit).size(), 1u);
    CInstance* strip = All(R::obj_ewindow_quit)[0];
    EXPECT_EQ(Text(strip, "text"), "ARE YOU SURE? all unsaved changes will be lost");
    EXPECT_EQ(Num(strip, "num_options"), 0);
    EXPECT_EQ(Num(strip, "image_speed"), 0);
    const std::vector<CInstance*> buttons = ButtonsOf(strip);
    ASSERT_EQ(buttons.size(), 1u) << "no close button";
    EXPECT_EQ(buttons[0]->x, 349);
    EXPECT_EQ(buttons[0]->y, 39);
    EXPECT_EQ(Text(buttons[0], "notify"), "QUIT");
    EXPECT_EQ(Text(buttons[0], "text"), "QUIT");
    EXPECT_EQ(Num(buttons[0], "image"), R::spr_editor_top_icons);
    EXPECT_EQ(Num(buttons[0], "frame"), 14);
    const int opened = rig.StepNumber();
    rig.Press(kEscape);
    rig.Step();
    rig.Release(kEscape);
    rig.Step();
    EXPECT_TRUE(All(R::obj_ewindow_quit).empty());
    EXPECT_EQ(ButtonsOf(Ed()).size(), 15u);
    EXPECT_EQ(All(R::obj_button).size(), 15u);
    EXPECT_TRUE(LinesFrom(opened + 1, "room ").empty());
    EXPECT_NE(Ed(), nullptr) << "still in the editor";
    EXPECT_EQ(LevelJson(), edited);

    // A note that is not exactly QUIT does nothing at all.
    Tool(14);
    strip = All(R::obj_ewindow_quit)[0];
    for (const char* note : {"quit", "CLOSE", "QUIT "}) {
        rig.Set(strip, "note", kit::Value(note));
        const int before = rig.StepNumber();
        kit::EventUser(strip, strip, 0);
        rig.Step();
        EXPECT_TRUE(LinesFrom(before + 1, "play ").empty()) << note;
        EXPECT_EQ(All(R::obj_ewindow_quit).size(), 1u) << note;
        EXPECT_TRUE(LinesFrom(before + 1, "room ").empty()) << note;
    }

    // QUIT: the sound, then the main menu. The strip itself neither saves nor frees the level (the
    // menu's own start replaces it).
    rig.Set(strip, "note", kit::Value("QUIT"));
    const int step = rig.StepNumber();
    kit::EventUser(strip, strip, 0);
    EXPECT_EQ(SoundsAt(step), std::vector<std::string>{Play("snd_correct")});
    const kit::Value data = kit::GetGlobal(V::leveldata);
    ASSERT_TRUE(data.IsNumber());
    EXPECT_EQ(builtin::Number("ds_exists", {N(data.Real()), N(1)}), 1);
    EXPECT_EQ(LevelJson(), edited);
    rig.Step();
    EXPECT_EQ(LinesFrom(step + 1, "room "), std::vector<std::string>{"room rm_mainmenu"});
    EXPECT_EQ(Ed(), nullptr);
    EXPECT_EQ(TempFolder::Read(file), saved);
}

}  // namespace
