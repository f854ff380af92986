#pragma once
// The headless game rig: runs a compiled game module and its data in this process, one RunFrame at
// a time on a fake clock, with the recording graphics back end (every draw event runs), the
// stepped audio device and a temporary game folder and save area. Tests start in a room, step,
// press keys, read and set variables, and compare logs stamped with the step.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Code/Code_Array.h"
#include "Code/Code_CompiledModule.h"
#include "Files/IO/FakeGamepadDevices.h"
#include "TempFolder.h"
#include "kit/Kit_Value.h"

class CInstance;
namespace gpu {
class RecordingDevice;
}

namespace gamerig {

struct Options {
    // The module to run (its data file comes with it).
    CompiledModuleDescribeFn describe = nullptr;
    // Keep the game controller (obj_persistent in rm_logo) and start from room 0 as the game does;
    // by default it is left out and the rig sets what its Create would.
    bool controller = false;
    int seed = 1;
    // Gamepad 0: a standard controller on the fake controller layer, or nothing attached.
    bool gamepad = false;
    // The display size the recording device and the desktop report (0: the defaults, 1024 × 768 and
    // the system's).
    int displayWidth = 0, displayHeight = 0;
    // Shaders that fail to compile at load, by name, as a device that refuses them would.
    std::vector<std::string> brokenShaders = {};
    // Draw on the OpenGL device of the offscreen window instead of recording (pictures to read back).
    bool opengl = false;
};

// How a level is entered. Without the intro card the section's first step is the play's: the
// level is entered as a section change of a level already under way enters it.
struct LevelStart {
    bool introCard = true;
};

class GameRig {
public:
    explicit GameRig(Options options);
    ~GameRig();
    GameRig(const GameRig&) = delete;
    GameRig& operator=(const GameRig&) = delete;

    // Starts the game; in `room` when one is given (-1: the first room of the order). False when
    // the game could not start.
    bool Start(int room = -1);
    // Goes to the room at once, as a change asked for at the end of a frame.
    void GoTo(int room);
    CInstance* Create(int object, double x, double y);
    // Runs n frames; a key pressed or released before is seen in the first of them.
    void Step(int n = 1);
    // Keys go through the host key queue the window pump drains, as real key messages.
    void Press(int vk);
    void Release(int vk);
    void Seed(int seed);
    // The pointer in window coordinates, and its buttons (1 left, 2 right, 3 middle), through the
    // window's mouse handlers as real messages; seen from the next step.
    void MovePointer(int x, int y);
    void PressButton(int button);
    void ReleaseButton(int button);
    // Wheel notches through the window's wheel handler (positive up, negative down); a step sees
    // whether the wheel turned, not how far.
    void Wheel(int notches);
    // Text as a keyboard on a US layout gives it: per character a key down, its character message
    // and a key up, seen from the next step ('\b' is Backspace); the next character a step later,
    // and Shift held down from the step before a character that needs it. A key reader takes one
    // key per step, so the last character is seen in the first step the caller runs.
    void Type(const std::string& text);
    // One key-down of any key with the character message it brings, and no key up (the key stays
    // held; `repeat` marks the window's auto-repeat of a held key); seen from the next step.
    void KeyChar(int vk, int character, bool repeat = false);

    // Variables by name: built-in variables and the game's instance variables.
    kit::Value Get(CInstance* instance, const char* name, int index = ARRAY_INDEX_NONE) const;
    void Set(CInstance* instance, const char* name, const kit::Value& value, int index = ARRAY_INDEX_NONE);
    // A variable by name read as a number (undefined reads 0).
    double Num(CInstance* instance, const char* name, int index = ARRAY_INDEX_NONE) const {
        return Get(instance, name, index).Real();
    }
    // Script by index, with self and other the given instance.
    kit::Value CallScript(int script, CInstance* self);
    // The active instances of exactly this object, in the room's order.
    std::vector<CInstance*> Instances(int object) const;

    // Steps run since the start (the log's stamp).
    int StepNumber() const { return m_step; }
    // "<step>: <what>" lines: rooms started ("room <name>", "restart <name>" when the room it was
    // in starts again), sounds played, stopped and ended, dialogs, and the built-in calls made
    // through the kit for the names given to LogCalls.
    const std::vector<std::string>& Log() const { return m_log; }
    // The sounds played from log line `line` on (a mark taken as `Log().size()`), by name.
    std::vector<std::string> PlayedSince(size_t line) const;
    // The step of the first log line that is `what` (after its "<step>: ") from step `from` on; -1
    // when none.
    int LogStep(const std::string& what, int from = 0) const;
    void LogCalls(std::vector<std::string> names) { m_callNames = std::move(names); }
    // "<step>: <line>" for every line the runner's consoles wrote since the start.
    const std::vector<std::string>& ConsoleLines() const { return m_console; }
    void NoteConsole(const std::string& line) { m_console.push_back(std::to_string(m_step) + ": " + line); }
    void Note(const std::string& what);
    // "<step>: ue <n> <object>#<id> by <object>#<id>" for every user event performed through the
    // kit since the start (self, then other; "-" for none). Cleared by ClearUserEvents.
    const std::vector<std::string>& UserEvents() const { return m_userEvents; }
    void ClearUserEvents() { m_userEvents.clear(); }
    void NoteUserEvent(const std::string& line) { m_userEvents.push_back(std::to_string(m_step) + ": " + line); }

    gpu::RecordingDevice* Recording() const;
    // The fake controller layer the run reads (devices, buttons and sticks set directly).
    iotest::FakeGamepadDevices& Gamepads() { return m_pads; }
    std::string GameFolder() const { return m_tmp / "game/"; }
    // The game's save area once started (under the rig's temporary folder).
    std::string SaveFolder() const;
    // Answer the error dialog, message boxes and prompts give (0 ignore/ok/yes, 1 abort/cancel/no).
    void AnswerDialogs(int answer) { m_dialogAnswer = answer; }

    // Level files: a text as the game folder's "Level/<name>.json" (a level shipped with the game),
    // and a text decoded straight into global.leveldata (the tree it held is destroyed first; the
    // new map, or -1 when the text does not parse).
    void PutLevelFile(const std::string& name, const std::string& text);
    int PutLevelData(const std::string& text);
    // Starts a level as the game does: the run globals as the controller's Create and a cleared
    // attempt leave them (the carried item, mount and level music none, section "MAIN"), the text
    // into global.leveldata, then the play room as EnterLevel enters it. The controller of the play
    // room, or null.
    CInstance* StartLevel(const std::string& text, LevelStart start = {});
    // The play room on the level already in global.leveldata (put there by the game's loader, say),
    // stepped once more when the section's size made it restart. The controller, or null.
    CInstance* EnterLevel(LevelStart start = {});
    // The level controller's start-up barrier lifted as when its intro has run (barrier 0, alarm 6
    // off), so the action key works from the first frame; nothing without a controller.
    void LiftStartBarrier(CInstance* ctrl);
    // The run globals StartLevel sets, without level data (global.leveldata none), and the fonts the
    // controller's Create would have made.
    void LevelGlobals();

private:
    void AfterFrame();

    Options m_options;
    TempFolder m_tmp;
    std::vector<std::string> m_log;
    std::vector<std::string> m_callNames;
    std::vector<std::string> m_userEvents;
    std::vector<std::string> m_console;
    class Console;
    std::unique_ptr<Console> m_consoleSink;
    void* m_savedConsoles[3] = {};
    std::string m_savedXdg;
    bool m_hadXdg = false;
    bool m_started = false;
    int m_step = 0;
    int m_room = -1;
    int m_roomStarts = 0;
    int m_dialogAnswer = 0;
    int m_pointerX = 0, m_pointerY = 0;
    iotest::FakeGamepadDevices m_pads;
    std::map<int, int> m_playing;   // voice id -> sound, while it plays
};

// A level text from small ASCII maps: one section per map, a legend from characters to
// "<ENTRY MAP>=<value>" ("TILES=1,0", "OBJECTS=goomba", "MARKERS=door", "MODIFIERS=DESTINATION:A");
// a space or a character without legend is an empty cell. Section keys default to a plain section
// of the map's size; `keys` replaces or adds any of them with its JSON text ("\"x\"", "1e400"),
// and a key given as "-" is left out.
struct LevelSection {
    std::string name = "MAIN";
    std::vector<std::string> rows;
    std::map<char, std::string> legend;
    std::map<std::string, std::string> keys;
};
std::string LevelText(const std::vector<LevelSection>& sections);

// The rig being run (one at a time).
GameRig* Current();

// Data structures alive now, to tell leaks by counts before and after.
int LiveMaps();
int LiveLists();

}  // namespace gamerig
