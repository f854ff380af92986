/*
 * Runs the game in-process for tests: Start writes the module's data as data.win in the rig's
 * folder, points save data and the clock at the rig and installs host hooks. It then starts the
 * runner with its consoles redirected into the rig. The hooks are plain functions, so they reach
 * the rig through g_current, and each appends a "step: what" line to the rig's log. Step pumps
 * input, advances the fake clock one frame, runs a frame and then reconciles ended sounds and room
 * changes. The destructor restores every hook, console and environment variable. Input helpers,
 * variable access and level helpers sit on top of this, and LevelText builds level JSON from
 * sections.
 */
#include "GameRig.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "Code/Code_Number.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "Function/Function_Math.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/GR_Shader.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Gamepad/HostGamepad.h"
#include "Host/Gpu/Gpu.h"
#include "Host/Gpu/GpuRecording.h"
#include "Host/Host_Dialog.h"
#include "Host/Host_KeptBlocks.h"
#include "Host/Input/HostInput.h"
#include "Host/Window/HostWindow.h"
#include "IO/IO_Main.h"
#include "IO/IO_Window.h"
#include "Object/Object_Main.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_Commands.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_CommandLine.h"
#include "Services/Console.h"
#include "Runner/Runner_Globals.h"
#include "Runner/Runner_Main.h"
#include "Services/Paths.h"
#include "Runner/Runner_StartUp.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sprite/Sprite_Registry.h"
#include "BuiltinCall.h"
#include "Sound/Sound_Main.h"
#include "Sound/Audio_Main.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Json.h"
#include "Support/Support_Random.h"
#include "Support/Support_Timer.h"
#include "kit/Kit_Calls.h"
#include "kit/Kit_Events.h"

namespace fs = std::filesystem;

namespace gamerig {
namespace {

// Set by Start and cleared by the destructor; the observer and dialog callbacks dereference it, so
// they may only fire while a rig is current.
GameRig* g_current = nullptr;
// Kept so DescribeFromFile, passed as a plain function pointer, can reach the describe function
// from the options; set in Start before Runner_StartUp calls it.
CompiledModuleDescribeFn g_describe = nullptr;

// The module as the rig runs it: its data is read from the game folder's data.win (the same bytes),
// so the game folder, working_directory and the libraries the game loads are the rig's folder's
// rather than the test program's.
void DescribeFromFile(CompiledModuleDescriptor* d) {
    g_describe(d);
    d->data = nullptr;
    d->dataSize = 0;
}
// Copied from the options in Start because the compile-fault hook takes a plain function; a shader
// fails when its name matches exactly.
std::vector<std::string> g_brokenShaders;
bool BrokenShader(const char* name) {
    return std::find(g_brokenShaders.begin(), g_brokenShaders.end(), name) != g_brokenShaders.end();
}

// Fake clock in microseconds, reset to 0 by Start and advanced by kFrameMicros per Step, so 60
// steps add 1000020.
uint64_t g_now = 0;
uint64_t FakeClock() { return g_now; }
constexpr uint64_t kFrameMicros = 16667;

// Without the controller its one placement, in the first room, is left out.
bool WithoutController(const CRoom* room, int object) {
    // Returns false only for obj_persistent placed in rm_logo, so just that placement is dropped;
    // Start installs this only when the controller is off.
    const CObject* o = Object_Lookup(object);
    return !(room && room->name && std::strcmp(room->name, "rm_logo") == 0 && o && o->name &&
             std::strcmp(o->name, "obj_persistent") == 0);
}

std::string SoundName(int sound) {
    const char* name = Audio_GetName(sound);
    return name ? name : "?";
}

// Plays and stops as the audio system reports them; a voice that ends by itself is found by the
// rig after each frame (the system notices it only when the voice is looked at again).
void OnAudio(AudioEvent event, const AudioVoice& voice, void* data) {
    // Voice id to sound index, shared with AfterFrame, which logs "end" for voices that have
    // stopped on their own.
    auto* playing = static_cast<std::map<int, int>*>(data);
    if (event == AudioEvent::Play) {
        (*playing)[voice.id] = voice.sound;
        g_current->Note("play " + SoundName(voice.sound));
    } else if (event == AudioEvent::Stop) {
        playing->erase(voice.id);
        g_current->Note("stop " + SoundName(voice.sound));
    }
}

HostDialogAnswer OnDialog(const char* caption, const char* text, bool, void* user) {
    g_current->Note(std::string("dialog ") + (caption ? caption : "") + ": " + (text ? text : ""));
    // Logs the dialog, then answers with the int the rig passed as user data (m_dialogAnswer).
    return static_cast<HostDialogAnswer>(*static_cast<int*>(user));
}

// Message boxes and prompts (show_message, questions, text and login prompts): logged the same way;
// answer 0 is OK/Yes with the defaults, anything else Cancel/No.
void OnPrompt(const HostPrompt& prompt, HostPromptAnswer* answer, void* user) {
    g_current->Note(std::string("dialog ") + prompt.caption + ": " + prompt.text);
    answer->ok = *static_cast<int*>(user) == 0;
    if (!answer->ok) return;
    // On Cancel/No the text and password are left as the hook received them.
    answer->text = prompt.defaultText;
    answer->password = prompt.defaultPassword;
}

// "call name(arg, ...) object", with the running event's object.
void OnCall(const CompiledBuiltin& b, CInstance* self, int argc, RValue** args) {
    // Builds a line such as call foo("a", 3) obj_player; strings are quoted, numbers formatted
    // into a 32-byte buffer, and "-" stands for no running instance.
    std::string line = std::string("call ") + b.name + "(";
    for (int i = 0; i < argc; ++i) {
        char text[32];
        if (const char* s = RValue_GetCString(args[i])) line += std::string("\"") + s + "\"";
        else line += (Number_FormatG(text, sizeof text, RValue_GetReal(args[i])), text);
        if (i + 1 < argc) line += ", ";
    }
    const CObject* o = self ? Object_Lookup(self->object_index) : nullptr;
    g_current->Note(line + ") " + (o && o->name ? o->name : "-"));
}

// Gives "name#id", "?" for an unnamed object and "-" for null.
std::string Named(CInstance* inst) {
    if (!inst) return "-";
    const CObject* o = Object_Lookup(inst->object_index);
    return std::string(o && o->name ? o->name : "?") + "#" + std::to_string(inst->id);
}

void OnUserEvent(CInstance* self, CInstance* other, int n) {
    g_current->NoteUserEvent("ue " + std::to_string(n) + " " + Named(self) + " by " + Named(other));
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Built-in variables are found first; user variable ids are offset by kVariableIdBase so the two
// ranges do not collide. Unknown names give -1.
int VariableIdByName(const char* name) {
    int id = Variable_BuiltIn_Find(name);
    if (id >= 0) return id;
    id = VariableName_Find(name);
    return id >= 0 ? id + kVariableIdBase : -1;
}

}  // namespace

GameRig* Current() { return g_current; }

// Collects the runner's console output as lines.
class GameRig::Console : public tagIConsole {
public:
    explicit Console(GameRig* rig) : m_rig(rig) {}
    void OutputV(const char* fmt, va_list ap) override {
        char text[4096];
        std::vsnprintf(text, sizeof text, fmt, ap);
        m_pending += text;
        for (size_t nl; (nl = m_pending.find('\n')) != std::string::npos; m_pending.erase(0, nl + 1))
            m_rig->NoteConsole(m_pending.substr(0, nl));
    }

private:
    GameRig* m_rig;
    std::string m_pending;
};

// Creates game, game/Level and save under the rig's folder; mkdir results are not checked. With
// ZK_NSFS_PATH the library is copied in and also reachable as nsfs.dll.
GameRig::GameRig(Options options) : m_options(options) {
    for (const char* d : {"game", "game/Level", "save"}) mkdir((m_tmp / d).c_str(), 0777);
#ifdef ZK_NSFS_PATH
    fs::copy_file(ZK_NSFS_PATH, m_tmp / "game/libnsfs.so", fs::copy_options::overwrite_existing);
    fs::create_symlink("libnsfs.so", m_tmp / "game/nsfs.dll");
#endif
}

GameRig::~GameRig() {
    if (m_consoleSink) {
        // The runner's own consoles come back before it is shut down.
        dbg_csol = static_cast<tagIConsole*>(m_savedConsoles[0]);
        dbg_output_csol = static_cast<tagIConsole*>(m_savedConsoles[1]);
        main_csol = static_cast<tagIConsole*>(m_savedConsoles[2]);
    }
    // Only a Start that reached Runner_StartUp is torn down, even when the game then failed to
    // start.
    if (m_started) {
        Run_GameEnd();
        Runner_Finish();
        Runner_Shutdown();
        Runner_ReleaseGlobals();
        RunWide_Release();
    }
    Audio_SetObserver(nullptr, nullptr);
    HostGamepad_SetDevices(nullptr);
    // Resets the recording display to 1024 by 768 and lifts the desktop size override (0, 0).
    gpu::SetRecordingDisplay(1024, 768);
    HostWindow::overrideDesktopSize(0, 0);
    Host_SetDialogAnswerHook(nullptr, nullptr);
    Host_SetPromptHook(nullptr, nullptr);
    kit::g_CallObserver = nullptr;
    kit::g_EventObserver = nullptr;
    Room_SetInstanceFilter(nullptr);
    Timer_SetClock(nullptr);
    Shader_SetCompileFault(nullptr);
    g_brokenShaders.clear();
    unsetenv("ZK_AUDIO_STEPPED");
    // Puts XDG_DATA_HOME back as it was before Start, or removes it.
    if (m_hadXdg) setenv("XDG_DATA_HOME", m_savedXdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    g_current = nullptr;
}

// Order matters: data.win is written before the arguments name it, hooks are installed before
// start-up so its dialogs and sounds are seen, and consoles are redirected before the subsystems
// start. Returns false when the game did not start.
bool GameRig::Start(int room) {
    g_current = this;
    CompiledModuleDescriptor d{};
    m_options.describe(&d);
    const std::string data = m_tmp / "game/data.win";
    WriteBytes(data, d.data, d.dataSize);

    if (const char* xdg = std::getenv("XDG_DATA_HOME")) {
        m_hadXdg = true;
        m_savedXdg = xdg;
    }
    // Save data goes under the rig's save folder; the previous value was remembered just above for
    // the destructor.
    setenv("XDG_DATA_HOME", (m_tmp / "save").c_str(), 1);
    setenv("ZK_AUDIO_STEPPED", "1", 1);
    g_now = 0;
    Timer_SetClock(FakeClock);
    Room_SetInstanceFilter(m_options.controller ? nullptr : WithoutController);
    Host_SetDialogAnswerHook(OnDialog, &m_dialogAnswer);
    Host_SetPromptHook(OnPrompt, &m_dialogAnswer);
    Audio_SetObserver(OnAudio, &m_playing);
    // A pad is added only with the option, but the device list is installed either way, possibly
    // empty.
    if (m_options.gamepad) m_pads.Add(true, 0x045e, 0x028e, "Xbox 360 Controller", HostPadGamepad);
    HostGamepad_SetDevices(&m_pads);
    // Applied only when both sizes are positive.
    if (m_options.displayWidth > 0 && m_options.displayHeight > 0) {
        gpu::SetRecordingDisplay(m_options.displayWidth, m_options.displayHeight);
        HostWindow::overrideDesktopSize(m_options.displayWidth, m_options.displayHeight);
    }
    g_brokenShaders = m_options.brokenShaders;
    Shader_SetCompileFault(g_brokenShaders.empty() ? nullptr : BrokenShader);

    // Every case starts the game anew: its texture pages and sounds are decoded once a program, and
    // the large blocks a start fills (pages, the device's textures) are the last start's, already mapped.
    GR_PNG_KeepDecodes(true);
    Audio_KeepDecodes(true);
    KeptBlocks_Keep(true);
    RunWide_Init();
    Runner_RecordMainThread();
    Runner_InitPass();
    // Program name, then -game pointing at the data.win written above.
    const char* args[] = {"vorlo", "-game", data.c_str()};
    Runner_ParseArguments(3, args);
    Console_ApplyOptions();
    // The runner's consoles write into the rig until it ends; their own sinks come back before
    // the pass releases them.
    m_consoleSink = std::make_unique<Console>(this);
    m_savedConsoles[0] = dbg_csol;
    m_savedConsoles[1] = dbg_output_csol;
    m_savedConsoles[2] = main_csol;
    dbg_csol = dbg_output_csol = main_csol = m_consoleSink.get();
    Runner_InitSubsystems();
    // The backend is chosen between subsystem start and game start-up.
    g_GROptions.backend = m_options.opengl ? GR_Backend::OpenGL : GR_Backend::Recording;
    g_describe = m_options.describe;
    // No observer when no call names are wanted; Step sets it again every frame.
    kit::g_CallObserver = m_callNames.empty() ? nullptr : OnCall;
    kit::g_EventObserver = OnUserEvent;
    Runner_StartUp(DescribeFromFile);
    m_started = true;
    if (!Runner_StartedGame()) return false;
    // Without pacing, each Step runs a frame at once.
    g_RunLoop.pacing = false;
    // A window on a real display gets the focus when it opens; the offscreen one is told so.
    GR_Window_Proc(HostMessage{HostMsg::SetFocus});
    if (!m_options.controller) {
        Math_SetEpsilon(0.00001);
        Audio_SetChannelCount(16);
    }
    // Seeded after start-up, before any step the test runs.
    Seed(m_options.seed);
    // Baseline for AfterFrame's room-change check; the first room is logged here since no frame
    // has run.
    m_room = g_RunLoop.currentRoom;
    m_roomStarts = g_RunLoop.roomStarts;
    Note(std::string("room ") + Room_GetName(m_room));
    // A negative room, or the room already running, means no go-to.
    if (room >= 0 && room != m_room) GoTo(room);
    return true;
}

// AfterFrame right after the switch logs the new room and any sounds ended by it.
void GameRig::GoTo(int room) {
    SwitchRoom(room);
    AfterFrame();
}

// Coordinates are narrowed to float for Instance_Create.
CInstance* GameRig::Create(int object, double x, double y) {
    return Instance_Create(object, static_cast<float>(x), static_cast<float>(y));
}

void GameRig::Step(int n) {
    // Stops early once g_RunState is no longer 1; m_step counts only the frames run.
    for (int i = 0; i < n && g_RunState == 1; ++i) {
        // The pump that ends one frame of the main loop, run just before the next: keys given
        // between steps arrive in this step.
        Platform_ProcessMessages();
        IO_CopyPointerRecords();
        ++m_step;
        g_now += kFrameMicros;
        // Reset each frame so names added to m_callNames between steps take effect.
        kit::g_CallObserver = m_callNames.empty() ? nullptr : OnCall;
        // The device's log holds the last frame's calls and what came after it: long tests would
        // otherwise grow it (and every draw's copied bytes) without bound.
        if (gpu::RecordingDevice* device = Recording()) device->clearCalls();
        RunFrame();
        AfterFrame();
    }
}

// A voice that can no longer be found, or has stopped, is logged as "end" and dropped.
void GameRig::AfterFrame() {
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        const AudioVoice* v = Audio_FindVoice(it->first);
        if (v && Audio_VoiceIsPlaying(v)) {
            ++it;
            continue;
        }
        Note("end " + SoundName(it->second));
        it = m_playing.erase(it);
    }
    // The run loop counts the rooms it starts: the same room started again is a restart.
    if (g_RunLoop.roomStarts != m_roomStarts) {
        const bool again = g_RunLoop.currentRoom == m_room;
        m_room = g_RunLoop.currentRoom;
        m_roomStarts = g_RunLoop.roomStarts;
        Note(std::string(again ? "restart " : "room ") + Room_GetName(m_room));
    }
}

void GameRig::Press(int vk) { HostInput_Inject(true, vk); }
void GameRig::Release(int vk) { HostInput_Inject(false, vk); }
void GameRig::Seed(int seed) { Random_SetSeed(seed); }

// The position is kept so button presses and releases happen where the pointer was last put.
void GameRig::MovePointer(int x, int y) {
    m_pointerX = x;
    m_pointerY = y;
    IO_SetWindowMouse(x, y);
}
void GameRig::PressButton(int button) { IO_OnMouseDown(button, m_pointerX, m_pointerY); }
void GameRig::ReleaseButton(int button) { IO_OnMouseUp(button, m_pointerX, m_pointerY); }

// One 120 wheel message per notch: 2 sends two of +120, -2 two of -120, 0 none.
void GameRig::Wheel(int notches) {
    for (int i = 0; i < notches; ++i) GR_Window_Wheel(120);
    for (int i = 0; i > notches; --i) GR_Window_Wheel(-120);
}

namespace {
constexpr int kShiftKey = 16;
// Parallel arrays: row i holds the unshifted and shifted characters of the key
// kPunctuationKeys[i].
const char* const kPunctuation[] = {";:", "=+", ",<", "-_", ".>", "/?", "`~", "[{", "\\|", "]}", "'\""};
const int kPunctuationKeys[] = {186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222};
// Index i holds the shifted character of digit key i.
const char kShiftedDigits[] = ")!@#$%^&*(";
// The key that gives a character on a US layout (shifted characters on their unshifted key).
int KeyOfCharacter(char c) {
    // Lower-case letters map to their upper-case key; letters, digits, space and backspace are
    // their own key codes; '@' is found at index 2 of kShiftedDigits and gives '2'. Characters
    // with no key give 0.
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\b') return c;
    for (size_t i = 0; i < std::size(kPunctuationKeys); ++i)
        if (std::strchr(kPunctuation[i], c)) return kPunctuationKeys[i];
    if (const char* d = std::strchr(kShiftedDigits, c)) return '0' + static_cast<int>(d - kShiftedDigits);
    return 0;
}
// Whether that key gives the character only with Shift held.
bool NeedsShift(char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c != '\0' && std::strchr(kShiftedDigits, c)) return true;
    for (const char* row : kPunctuation)
        if (c == row[1]) return true;
    return false;
}
}  // namespace

// Sends each character as down, char and up within one step, with a Step between characters and
// none after the last. "aB" sends a, steps, presses Shift, steps, then sends B and releases Shift.
void GameRig::Type(const std::string& text) {
    bool first = true;
    for (char c : text) {
        if (!first) Step();
        first = false;
        const int vk = KeyOfCharacter(c);
        const bool shift = NeedsShift(c);
        if (shift) {
            // Shift goes down a step before its character, as a hand presses it first.
            GR_Window_Proc(HostMessage{HostMsg::KeyDown, kShiftKey});
            Step();
        }
        GR_Window_Proc(HostMessage{HostMsg::KeyDown, vk});
        GR_Window_Proc(HostMessage{HostMsg::Char, static_cast<unsigned char>(c)});
        GR_Window_Proc(HostMessage{HostMsg::KeyUp, vk});
        if (shift) GR_Window_Proc(HostMessage{HostMsg::KeyUp, kShiftKey});
    }
}

// Sends a key down, flagged as a repeat when asked, and its character message; no key up is sent.
void GameRig::KeyChar(int vk, int character, bool repeat) {
    HostMessage down{HostMsg::KeyDown, vk};
    if (repeat) down.flags |= HostKeyRepeat;
    GR_Window_Proc(down);
    GR_Window_Proc(HostMessage{HostMsg::Char, character});
}

void GameRig::Note(const std::string& what) {
    // "call " lines are kept only when a wanted name is followed by '(': "foo" keeps call foo(1)
    // but not call foobar(1). Other lines are always kept, prefixed "step: ".
    if (what.rfind("call ", 0) == 0) {
        bool wanted = false;
        for (const std::string& n : m_callNames) wanted |= what.compare(5, n.size() + 1, n + "(") == 0;
        if (!wanted) return;
    }
    m_log.push_back(std::to_string(m_step) + ": " + what);
}

kit::Value GameRig::Get(CInstance* instance, const char* name, int index) const {
    kit::Value out;
    Variable_GetValue(instance, VariableIdByName(name), index, out.get());
    return out;
}

void GameRig::Set(CInstance* instance, const char* name, const kit::Value& value, int index) {
    Variable_SetValue(instance, VariableIdByName(name), index, const_cast<RValue*>(value.get()));
}

kit::Value GameRig::CallScript(int script, CInstance* self) {
    kit::Value result;
    // The script runs with the instance as both self and other and no arguments; an unknown id
    // leaves the result as constructed.
    if (const CompiledFunction* f = CompiledModule_Function(script)) f->AsScript()(self, self, *result.get(), 0, nullptr);
    return result;
}

// Walks the running room's active list, skipping marked and deactivated instances; empty when no
// room is running.
std::vector<CInstance*> GameRig::Instances(int object) const {
    std::vector<CInstance*> out;
    if (!g_RunRoom) return out;
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next)
        if (p->object_index == object && !p->marked && !p->deactivated) out.push_back(p);
    return out;
}

// The runner's save prefix once started and non-empty, otherwise the rig's own save/ folder.
std::string GameRig::SaveFolder() const {
    const char* prefix = m_started ? Platform_GetSavePrePend() : nullptr;
    return prefix && *prefix ? prefix : m_tmp / "save/";
}

void GameRig::PutLevelFile(const std::string& name, const std::string& text) {
    fs::create_directories(m_tmp / "game/Level");
    std::ofstream(m_tmp / ("game/Level/" + name + ".json"), std::ios::binary) << text;
}

// Destroys the map the leveldata global already names before decoding the new text, so repeated
// calls do not accumulate maps; returns the new map id.
int GameRig::PutLevelData(const std::string& text) {
    const int id = VariableIdByName("leveldata");
    kit::Value old;
    Variable_GetGlobal(id, ARRAY_INDEX_NONE, old.get());
    if (old.IsNumber() && DS_Exists(kit::ToInt(old.Real()), DS_KIND_MAP)) DS_DestroyMap(kit::ToInt(old.Real()));
    const int map = Json_Decode(text.c_str());
    const kit::Value held(map);
    Variable_SetGlobal(id, ARRAY_INDEX_NONE, held.get());
    return map;
}

// Runs scr_init_globals, if present, as the room's first active instance (null with no room), then
// writes the fixed values below over what it set.
void GameRig::LevelGlobals() {
    auto setGlobal = [](const char* name, const kit::Value& v) {
        Variable_SetGlobal(VariableIdByName(name), ARRAY_INDEX_NONE, v.get());
    };
    const int init = Script_FindByName("scr_init_globals");
    CInstance* any = g_RunRoom ? g_RunRoom->activeInstances.first : nullptr;
    if (init >= 0) CallScript(init, any);
    setGlobal("carrieditem", kit::Value(-4));
    setGlobal("carriedsprite", kit::Value(-4));
    setGlobal("shallihold", kit::Value(0));
    setGlobal("levelmusic", kit::Value(Audio_Find("snd_gameover")));
    setGlobal("section", kit::Value("MAIN"));
    // The HUD's digit font and the text font the pause menu draws with, as the controller's Create
    // makes them (once per run).
    auto addFont = [&](const char* global, const char* sprite, const char* glyphs, int proportional, int separation) {
        kit::Value current;
        Variable_GetGlobal(VariableIdByName(global), ARRAY_INDEX_NONE, current.get());
        // Skipped when the global already holds a number, a font made earlier in the run, or when
        // the sprite is missing.
        if (current.IsNumber() || Sprite_FindByName(sprite) < 0) return;
        RValue font = builtin::Result("font_add_sprite_ext", {builtin::N(Sprite_FindByName(sprite)), builtin::S(glyphs),
                                                             builtin::N(proportional), builtin::N(separation)});
        setGlobal(global, kit::Value::Adopt(font));
    };
    addFont("wdigits", "spr_numbers", "0123456789", 0, 0);
    addFont("messagefont", "spr_messagefont",
            "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", 0, 0);
    addFont("font", "spr_spritefont",
            "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", 1, -1);
}

// Globals first, then leveldata, since the level room reads both when it starts.
CInstance* GameRig::StartLevel(const std::string& text, LevelStart start) {
    LevelGlobals();
    PutLevelData(text);
    return EnterLevel(start);
}

// Without the intro card, vorlostart is set to 1 before the go-to. Returns the first
// obj_levelmanager instance, or null.
CInstance* GameRig::EnterLevel(LevelStart start) {
    // The level controller makes the card at the level's first room start; the flag says it is behind.
    if (!start.introCard) Variable_SetGlobal(VariableIdByName("vorlostart"), ARRAY_INDEX_NONE, kit::Value(1).get());
    const int room = Room_FindByName("rm_template");
    GoTo(room);
    // A section of another size restarts the room at the end of the next frame.
    const CRoom* stored = Room_Find(room);
    // The size check applies only when the running room is a different object from the stored one;
    // a differing size needs one Step for the restart to happen.
    if (stored && g_RunRoom && stored != g_RunRoom &&
        (stored->width != g_RunRoom->width || stored->height != g_RunRoom->height))
        Step();
    const std::vector<CInstance*> controllers = Instances(Object_FindByName("obj_levelmanager"));
    return controllers.empty() ? nullptr : controllers[0];
}

// Scans from log index `line` and returns the text after ": play ": "12: play snd_jump" gives
// "snd_jump".
std::vector<std::string> GameRig::PlayedSince(size_t line) const {
    std::vector<std::string> out;
    for (size_t k = line; k < m_log.size(); ++k) {
        const size_t at = m_log[k].find(": play ");
        if (at != std::string::npos) out.push_back(m_log[k].substr(at + 7));
    }
    return out;
}

// Returns the step of the first line at or after `from` whose text after "step: " equals `what`
// exactly, else -1; lines must have Note's "step: what" form.
int GameRig::LogStep(const std::string& what, int from) const {
    for (const std::string& line : m_log) {
        const size_t colon = line.find(": ");
        const int step = std::stoi(line.substr(0, colon));
        if (step >= from && line.compare(colon + 2, std::string::npos, what) == 0) return step;
    }
    return -1;
}

void GameRig::LiftStartBarrier(CInstance* ctrl) {
    if (!ctrl) return;
    // Clears barrier and sets alarm 6 to -1 on the controller; a null controller is ignored.
    Set(ctrl, "barrier", kit::Value(0));
    Set(ctrl, "alarm", kit::Value(-1), 6);
}

// One JSON object per section, named by sec.name. WIDTH is the longest row and HEIGHT the row
// count. Legend values read "GROUP=value", split at the first '=', so "TILES=8,1" at column 0, row
// 2 adds "0,2":"8,1" to TILES. Section keys then override anything. Keys come out in alphabetical
// order, and values are raw JSON, so strings carry their own quotes.
std::string LevelText(const std::vector<LevelSection>& sections) {
    std::string out = "{";
    for (size_t s = 0; s < sections.size(); ++s) {
        const LevelSection& sec = sections[s];
        size_t width = 0;
        for (const std::string& r : sec.rows) width = std::max(width, r.size());
        std::map<std::string, std::string> keys = {
            {"WIDTH", std::to_string(width)}, {"HEIGHT", std::to_string(sec.rows.size())}, {"KEEP_POWERUP", "0"},
            {"MUSIC", "\"LAND\""}, {"BACKGROUND", "\"CLASSIC\""}, {"RAIN", "0"}, {"SNOW", "0"},
            {"CLASSIC_SCROLL", "0"}, {"DAREDEVIL", "0"}};
        std::map<std::string, std::string> entries;
        for (const char* m : {"TILES", "TILES_BG", "OBJECTS", "MARKERS", "MODIFIERS"}) entries[m] = "";
        for (size_t y = 0; y < sec.rows.size(); ++y)
            for (size_t x = 0; x < sec.rows[y].size(); ++x) {
                const auto it = sec.legend.find(sec.rows[y][x]);
                if (it == sec.legend.end()) continue;
                const size_t eq = it->second.find('=');
                std::string& into = entries[it->second.substr(0, eq)];
                into += std::string(into.empty() ? "" : ",") + "\"" + std::to_string(x) + "," + std::to_string(y) +
                        "\":\"" + it->second.substr(eq + 1) + "\"";
            }
        for (const auto& e : entries) keys[e.first] = "{" + e.second + "}";
        for (const auto& k : sec.keys) keys[k.first] = k.second;
        out += std::string(s ? "," : "") + "\"" + sec.name + "\":{";
        bool first = true;
        for (const auto& k : keys) {
            // A value of "-" removes a key, letting a section drop a default.
            if (k.second == "-") continue;
            out += std::string(first ? "" : ",") + "\"" + k.first + "\":" + k.second;
            first = false;
        }
        out += "}";
    }
    return out + "}";
}

namespace {
// Counts the live structures of one kind across its whole table, e.g. for checking that maps are
// not leaked.
int Live(int kind) {
    int n = 0;
    for (int i = 0; i < DS_TableLength(kind); ++i) n += DS_Exists(i, kind) ? 1 : 0;
    return n;
}
}  // namespace

int LiveMaps() { return Live(DS_KIND_MAP); }
int LiveLists() { return Live(DS_KIND_LIST); }

// Null unless the current device is the recording device, as with the OpenGL backend.
gpu::RecordingDevice* GameRig::Recording() const { return dynamic_cast<gpu::RecordingDevice*>(g_D3D.device); }

}  // namespace gamerig
