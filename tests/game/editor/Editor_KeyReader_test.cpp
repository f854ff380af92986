// The text field (obj_keyreader) in the rig: characters typed through the window's key and character
// messages, each mode's filter, Backspace and Ctrl, one key per step for every field, and the owner's
// notice of each change.
#include <string>
#include <vector>

#include "EditorRig.h"

namespace ZK_UNITY_ID {

using builtin::N;
using builtin::S;
using editortest::EditorTest;

constexpr int kCtrl = 17;

class KeyReader : public EditorTest {
public:
    // In the editor, with nothing open: what the fields take is all that typing changes.
    void SetUp() override {
        EditorTest::SetUp();
        Level();
        OpenSettled();
        rig.LogCalls({"audio_play_sound"});
    }
    double LastKey() const { return rig.Num(Ed(), "keyboard_lastkey"); }
    std::string LastChar() const { return Text(Ed(), "keyboard_lastchar"); }
    // A field of the mode; its owner, when wanted, an instance without events of its own.
    CInstance* Field(int mode, bool owned = true) {
        CInstance* reader = rig.Create(R::obj_keyreader, 0, 0);
        rig.Set(reader, "mode", mode);
        if (owned) {
            owner = rig.Create(R::obj_cursorparent, 0, 0);
            rig.Set(reader, "notifyto", owner->id);
        }
        return reader;
    }
    // Each character typed, the field reading it in its step.
    void Keys(const std::string& text) {
        rig.Type(text);
        rig.Step();
    }
    // The fields' sounds (the editor's own, as Space's grid switch, left out). Read from the calls:
    // a quick typist's kicks overlap, and the sound system may refuse a voice beyond its limit.
    std::vector<std::string> SoundsFrom(int step) const {
        std::vector<std::string> out;
        for (const std::string& line : LinesFrom(step, "call audio_play_sound("))
            if (line.find(") obj_keyreader") != std::string::npos) out.push_back(line);
        return out;
    }
    // User event 8 performed since `step`, on any instance.
    int Notices(int step) const {
        int n = 0;
        for (const std::string& line : rig.UserEvents())
            if (std::stoi(line) >= step && line.find(": ue 8 ") != std::string::npos) ++n;
        return n;
    }
    static std::vector<std::string> Kicks(int n, int sound = R::snd_kick) {
        return std::vector<std::string>(n, PlayCall(sound, 0, 0, "obj_keyreader"));
    }
    // The message field's test, in its font: the text wrapped at 280 px must stay under 286 x 88 px.
    static kit::Value Wrapped(const std::string& text) {
        builtin::Number("draw_set_font", {N(kit::GetGlobal(V::messagefont).Real())});
        CInstance* any = g_RunRoom->activeInstances.first;
        return kit::CallScript(qvl_Script_string_make_width, any, any, kit::Value(text.c_str()), 280);
    }
    static double Width(const kit::Value& t) { return builtin::Number("string_width", {S(t.Text())}); }
    static double Height(const kit::Value& t) { return builtin::Number("string_height", {S(t.Text())}); }
    static bool Fits(const std::string& text) {
        const kit::Value w = Wrapped(text);
        return Height(w) < 88 && Width(w) < 286;
    }

    CInstance* owner = nullptr;
};

TEST_F(KeyReader, EachModeFiltersCasesAndLimitsTheText) {
    const struct {
        int mode;
        std::string typed;
        std::string words;
        int added;   // characters added: one sound and one notice each
    } cases[] = {
        {0, "a", "A", 1},
        {0, "/?*:<>|\\#", "", 0},                     // a path's characters and the "#" mark
        {0, "a b", "A B", 3},                          // a space is kept
        {0, "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXY", 25},   // the 26th is refused
        {0, "x9;=-", "X9;=-", 5},
        {1, "a/?*", "A/?*", 4},
        {1, "#", "", 0},
        {1, "abcdefghijklmnopqrstuvwxyz1234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 30},
        {2, "aB?/", "aB?/", 4},
        {2, "#", "", 0},
        {7, "Do #it", "Do it", 5},                     // any other mode is the message field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " typed \"" + c.typed + "\"");
        CInstance* reader = Field(c.mode);
        const int from = rig.StepNumber() + 1;
        Keys(c.typed);
        EXPECT_EQ(Text(reader, "words"), c.words);
        EXPECT_EQ(SoundsFrom(from), Kicks(c.added));
        EXPECT_EQ(Notices(from), c.added);
        builtin::Number("instance_destroy", {N(reader->id)});
        rig.Step();
    }
}

// The message field takes a character only while the text, wrapped as the message box wraps it,
// stays inside the box: a single word stops short of the width, and words stop at the fifth line.
TEST_F(KeyReader, TheMessageFieldStopsWhereTheWrappedTextWouldLeaveTheBox) {
    CInstance* reader = Field(2);
    std::string word(60, 'w');
    size_t fit = 0;
    while (fit < word.size() && Fits(word.substr(0, fit + 1))) ++fit;
    ASSERT_LT(fit, word.size()) << "the word must outgrow the box";
    ASSERT_GT(fit, 10u);
    int from = rig.StepNumber() + 1;
    Keys(word);
    EXPECT_EQ(Text(reader, "words"), word.substr(0, fit));
    EXPECT_EQ(SoundsFrom(from), Kicks(static_cast<int>(fit)));
    EXPECT_FALSE(Fits(word.substr(0, fit + 1)));

    // Short words: refused characters are skipped, later ones still tried against the kept text.
    builtin::Number("instance_destroy", {N(reader->id)});
    reader = Field(2);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "ab cd ";
    std::string kept;
    for (char ch : text)
        if (Fits(kept + ch)) kept += ch;
    ASSERT_LT(kept.size(), text.size());
    Keys(text);
    EXPECT_EQ(Text(reader, "words"), kept);
    const double line = Height(kit::Value("M"));
    EXPECT_EQ(Height(Wrapped(kept)), 5 * line) << "five lines of the message font fit, a sixth does not";
    EXPECT_EQ(Text(reader, "words").find('#'), std::string::npos) << "the wrapping is only for the test";
}

TEST_F(KeyReader, BackspaceCtrlAndKeysWithoutTextAddNothing) {
    CInstance* reader = Field(0);
    // Backspace on nothing: no sound, no notice.
    int from = rig.StepNumber() + 1;
    Keys("\b");
    EXPECT_EQ(Text(reader, "words"), "");
    EXPECT_TRUE(SoundsFrom(from).empty());
    EXPECT_EQ(Notices(from), 0);
    Keys("ab");
    from = rig.StepNumber() + 1;
    Keys("\b");
    EXPECT_EQ(Text(reader, "words"), "A");
    EXPECT_EQ(SoundsFrom(from), Kicks(1, R::snd_kick2));
    EXPECT_EQ(Notices(from), 1);

    // With Ctrl held neither Backspace nor a letter does anything, and the key is used up.
    from = rig.StepNumber() + 1;
    rig.Press(kCtrl);
    rig.Step();
    Keys("\b");
    Keys("z");
    rig.Release(kCtrl);
    rig.Step(2);
    EXPECT_EQ(Text(reader, "words"), "A");
    EXPECT_TRUE(SoundsFrom(from).empty());
    EXPECT_EQ(Notices(from), 0);

    // Keys outside the accepted ranges, even with a character: the keypad, Enter, Tab; then a key of
    // the accepted range with no character after a taken key.
    const struct {
        int vk;
        int character;
    } keys[] = {{96, '0'}, {105, '9'}, {13, '\r'}, {9, '\t'}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.vk);
        rig.KeyChar(k.vk, k.character);
        rig.Step();
        rig.Release(k.vk);
        rig.Step();
        EXPECT_EQ(Text(reader, "words"), "A");
    }
    Keys("c");
    rig.Press('D');
    rig.Step();
    rig.Release('D');
    rig.Step();
    EXPECT_EQ(Text(reader, "words"), "AC");
    EXPECT_EQ(LastChar(), "#");
    EXPECT_EQ(SoundsFrom(from), Kicks(1));
}

TEST_F(KeyReader, EveryFieldTakesAKeyOnceAndOnlyFromItsOwnStep) {
    // No owner: the text and the sounds, no notice anywhere.
    CInstance* loose = Field(1, false);
    CInstance* message = Field(2);
    int from = rig.StepNumber() + 1;
    Keys("a?");
    EXPECT_EQ(Text(loose, "words"), "A?");
    EXPECT_EQ(Text(message, "words"), "a?");
    EXPECT_EQ(SoundsFrom(from), Kicks(4));
    EXPECT_EQ(Notices(from), 2) << "only the owned field tells";

    // A held key: one character per repeat, at most one per step.
    from = rig.StepNumber() + 1;
    rig.KeyChar('B', 'b');
    rig.Step();
    rig.KeyChar('B', 'b', true);
    rig.KeyChar('B', 'b', true);
    rig.Step();
    rig.KeyChar('B', 'b', true);
    rig.Step();
    rig.Release('B');
    rig.Step();
    EXPECT_EQ(Text(loose, "words"), "A?BBB");
    EXPECT_EQ(Text(message, "words"), "a?bbb");

    // A field made after its key's step was run misses the key; the others took it already.
    builtin::Number("instance_destroy", {N(loose->id)});
    builtin::Number("instance_destroy", {N(message->id)});
    rig.Step();
    rig.Type("q");
    rig.Step();   // nobody reads the key: it is still the last key
    ASSERT_EQ(LastKey(), 'Q');
    CInstance* late = Field(0);
    rig.Step(2);
    EXPECT_EQ(Text(late, "words"), "");
}

// The rig types as a US keyboard does: Shift goes down a step before a character that needs it, and
// the key and its character arrive together, a step apart from the next character.
TEST_F(KeyReader, TypingSendsTheKeyAndItsCharacterWithShiftHeldFromTheStepBefore) {
    const int from = rig.StepNumber();
    rig.Type("a?");
    // The shifted character's step has not run yet; Shift's has.
    EXPECT_EQ(rig.StepNumber(), from + 2);
    EXPECT_EQ(builtin::Number("keyboard_check", {N(16)}), 1);
    EXPECT_EQ(LastKey(), 16);
    rig.Step();
    EXPECT_EQ(LastKey(), 191);
    EXPECT_EQ(LastChar(), "?");
    rig.Type("b");
    rig.Step();
    EXPECT_EQ(builtin::Number("keyboard_check", {N(16)}), 0);
    EXPECT_EQ(LastKey(), 'B');
    EXPECT_EQ(LastChar(), "b");
}

}  // namespace
