// The action library: ready-made one-step actions on the calling instance. Each is a thin reader of
// its arguments over the module that owns the behaviour; several names share one worker.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Debug/InputQuery.h"
#include "Function/Function_Action.h"
#include "Function/Function_Families.h"
#include "Function/Function_Math.h"
#include "Code/Code_Result.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Text.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_Window.h"
#include "IO/IO_Main.h"
#include "Motion/Motion_Main.h"
#include "Object/Event_Class.h"
#include "Object/Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Code/Code_StringHelpers.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Run/Run_CollisionQuery.h"
#include "Run/Run_Commands.h"
#include "Run/Run_Event.h"
#include "Run/Run_GameSave.h"
#include "Run/Run_HighScore.h"
#include "Run/Run_Main.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_Splash.h"
#include "Run/Run_Values.h"
#include "Script/Script_Main.h"
#include "Script/Script_Options.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_CD.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Dialog.h"
#include "Platform/OutOfMemory.h"
#include "Support/Support_Random.h"
#include "Support/Support_Text.h"
#include "Support/Support_Timer.h"
#include "Variable/Variable_Support.h"
#include "Code/Code_Number.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Services/LoadSave.h"
#include "IO/IO_Process.h"
#include "IO/IO_ScriptFiles.h"
#include <string>

// The one particle system and the per-slot type and emitter ids that the particle actions share;
// -1 means none. Function_Action_Init sets every field to -1.
ActionParticles g_ActionParticles;

namespace {

using Args = RValue*;

// Every worker has the routine signature that kActions registers. A worker that sets nothing
// leaves result as the caller passed it.
#define ACTION(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Offsets for the relative flag: positions from the calling instance.
float RelX(CInstance* self) { return g_ArgumentRelative && self ? self->x : 0.0f; }
float RelY(CInstance* self) { return g_ArgumentRelative && self ? self->y : 0.0f; }
// Argument i as a float, shifted by the calling instance's position while the relative flag is
// set; without an instance the shift is 0.
float ArgX(CInstance* self, int argc, Args args, int i) { return ZKGetFloat(argc, args, i) + RelX(self); }
float ArgY(CInstance* self, int argc, Args args, int i) { return ZKGetFloat(argc, args, i) + RelY(self); }
// A value added to the current one under the relative flag.
float RelValue(float current, float value) { return g_ArgumentRelative ? current + value : value; }

// Truth values go back to scripts as the reals 1 and 0.
void SetBool(RValue& result, bool v) { Function_SetReal(result, v ? 1.0 : 0.0); }

// The display text of an argument with '#' turned into line breaks; freed with the holder.
class ShownText {
public:
    // A missing argument converts as the undefined value. With hash set, each '#' becomes a line
    // break, so "Score#Lives" shows on two lines.
    ShownText(int argc, Args args, int i, bool hash) {
        RValue undefined = RValue_MakeUndefined();
        m_text = RValue_ToNewText(i < argc ? &args[i] : &undefined);
        if (hash && m_text) Text_HashToNewline(m_text);
    }
    ~ShownText() { MM_Free(m_text); }
    ShownText(const ShownText&) = delete;
    ShownText& operator=(const ShownText&) = delete;
    // Gives an empty string when the conversion produced no text, so callers can pass the result
    // on without a null test.
    const char* c_str() const { return m_text ? m_text : ""; }

private:
    char* m_text = nullptr;
};

// Guards every index into the particle slot tables.
bool ValidSlot(int slot) { return slot >= 0 && slot < kActionParticleSlots; }

// ---- motion ----

ACTION(F_ActionNothing) { (void)result, (void)self, (void)other, (void)argc, (void)args; }

// The flag is global: it stays in force for every later action that reads it until another call
// changes it.
ACTION(F_ActionSetRelative) { g_ArgumentRelative = ZKGetBool(argc, args, 0); }

// Cell directions of the 3 by 3 grid read from the bottom row up; the centre (4) stops.
constexpr float kMoveDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};

// The argument is nine characters; each '1' marks a cell that may be chosen. A string of another
// length is an error, and a string without any '1' leaves speed and direction untouched.
ACTION(F_ActionMove) {
    if (!self) return;
    ZKStringArg text = ZKGetString(argc, args, 0);
    const char* cells = text.c_str();
    if (cells == nullptr || std::strlen(cells) != 9) {
        Error_Report("Wrong argument to action_move().", false);
        return;
    }
    if (std::strchr(cells, '1') == nullptr) return;
    // Speed is set before the cell is drawn so that the centre cell can override it with zero.
    self->SetSpeed(RelValue(self->speed, ZKGetFloat(argc, args, 1)));
    uint32_t cell;
    // Draws cells until one holds '1'; the strchr test above guarantees such a cell exists. With
    // "000000001", only cell 8 qualifies and the direction becomes 45.
    do cell = Random_NextInt(9);
    while (cells[cell] != '1');
    if (cell == 4) {
        self->SetDirection(0);
        self->SetSpeed(0);
    } else {
        self->SetDirection(kMoveDirections[cell]);
    }
}

ACTION(F_ActionSetMotion) {
    if (!self) return;
    const float direction = ZKGetFloat(argc, args, 0), speed = ZKGetFloat(argc, args, 1);
    // Relative mode adds the given vector to the current motion through AddMotion; otherwise
    // direction and speed are replaced outright.
    if (g_ArgumentRelative) {
        self->AddMotion(direction, speed);
    } else {
        self->SetDirection(direction);
        self->SetSpeed(speed);
    }
}

ACTION(F_ActionMovePoint) {
    if (self) Motion_MoveTowardsPoint(self, ArgX(self, argc, args, 0), ArgY(self, argc, args, 1), ZKGetFloat(argc, args, 2));
}
ACTION(F_ActionSetHSpeed) {
    if (self) self->SetHSpeed(RelValue(self->hspeed, ZKGetFloat(argc, args, 0)));
}
ACTION(F_ActionSetVSpeed) {
    if (self) self->SetVSpeed(RelValue(self->vspeed, ZKGetFloat(argc, args, 0)));
}
ACTION(F_ActionSetGravity) {
    if (!self) return;
    // Direction and amount each follow the relative flag on their own.
    self->gravity_direction = RelValue(self->gravity_direction, ZKGetFloat(argc, args, 0));
    self->gravity = RelValue(self->gravity, ZKGetFloat(argc, args, 1));
}
ACTION(F_ActionSetFriction) {
    if (self) self->friction = RelValue(self->friction, ZKGetFloat(argc, args, 0));
}
ACTION(F_ActionMoveTo) {
    if (self) self->SetPosition(ArgX(self, argc, args, 0), ArgY(self, argc, args, 1));
}
ACTION(F_ActionMoveStart) {
    // Returns the instance to the position it was created at.
    if (self) self->SetPosition(self->xstart, self->ystart);
}

// A draw from [minimum, minimum + size), snapped down to a multiple of snap when snap > 0. An empty
// or negative range keeps the minimum; a range past the generator's reach is cut to it.
double RandomIn(double minimum, double maximum, int snap) {
    // Draws only when the range spans at least 1; a range at or above 2^31 - 1 is cut so the count
    // fits an int32. For example, minimum 10, maximum 50 and snap 16 draw from 10 on, and a draw
    // of 37 snaps to 32.
    const double size = maximum - minimum;
    double v = minimum;
    if (size >= 1) v += Random_NextInt(size >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(size));
    return snap > 0 ? std::floor(v / snap) * snap : v;
}

// Without a room there is no area to pick from. The area starts as the whole room; with a sprite
// or mask it narrows so that the bounding box stays inside.
ACTION(F_ActionMoveRandom) {
    if (!self || g_RunRoom == nullptr) return;
    const int hsnap = ZKGetInt32(argc, args, 0), vsnap = ZKGetInt32(argc, args, 1);
    double xmin = 0, xmax = g_RunRoom->width, ymin = 0, ymax = g_RunRoom->height;
    if (Sprite_Exists(self->sprite_index) || Sprite_Exists(self->mask_index)) {
        // Recomputes a stale box first, so the offsets follow the current sprite and scale.
        if (self->bboxDirty) self->ComputeBoundingBox(true);
        // For example, x 100, bbox_left 92, bbox_right 108 and room width 640 give xmin 8 and xmax
        // 632.
        xmin = std::round(self->x - self->bbox_left);
        xmax = std::round(g_RunRoom->width + self->x - self->bbox_right);
        ymin = std::round(self->y - self->bbox_top);
        ymax = std::round(g_RunRoom->height + self->y - self->bbox_bottom);
    }
    // Up to 99 draws; the first collision-free spot wins. If none is free, the instance stays
    // where it was.
    for (int attempt = 0; attempt < 99; ++attempt) {
        const float nx = static_cast<float>(RandomIn(xmin, xmax, hsnap));
        const float ny = static_cast<float>(RandomIn(ymin, ymax, vsnap));
        if (Collision_PlaceFree(self, nx, ny)) {
            self->SetPosition(nx, ny);
            return;
        }
    }
}

ACTION(F_ActionSnap) {
    if (self) Motion_MoveSnap(self, ZKGetFloat(argc, args, 0), ZKGetFloat(argc, args, 1));
}
ACTION(F_ActionWrap) {
    if (!self || g_RunRoom == nullptr) return;
    const int d = ZKGetInt32(argc, args, 0);
    // Direction 0 wraps horizontally, 1 vertically and 2 both; any other value wraps neither way.
    Motion_ActionWrap(self, d == 0 || d == 2, d == 1 || d == 2, static_cast<float>(g_RunRoom->width),
                      static_cast<float>(g_RunRoom->height));
}
ACTION(F_ActionReverseXdir) {
    if (self) self->SetHSpeed(-self->hspeed);
}
ACTION(F_ActionReverseYdir) {
    if (self) self->SetVSpeed(-self->vspeed);
}
ACTION(F_ActionMoveContact) {
    if (self) Motion_MoveContact(self, ZKGetFloat(argc, args, 0), ZKGetFloat(argc, args, 1), ZKGetBool(argc, args, 2));
}
ACTION(F_ActionBounce) {
    if (self) Motion_MoveBounce(self, ZKGetBool(argc, args, 0), ZKGetBool(argc, args, 1));
}
ACTION(F_ActionPath) {
    // Argument 0 is the path and argument 1 the speed; argument 3 goes in negated and argument 2
    // last.
    if (self)
        self->StartPath(ZKGetInt32(argc, args, 0), ZKGetFloat(argc, args, 1), 1.0f, 0.0f, !ZKGetBool(argc, args, 3),
                        ZKGetInt32(argc, args, 2));
}
ACTION(F_ActionPathEnd) {
    // Path index -1 with the stop ending takes the instance off its path.
    if (self) self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, PATH_END_STOP);
}
ACTION(F_ActionPathPosition) {
    if (self) self->SetPathPosition(RelValue(self->path_position, ZKGetFloat(argc, args, 0)));
}
ACTION(F_ActionPathSpeed) {
    if (self) self->SetPathSpeed(RelValue(self->path_speed, ZKGetFloat(argc, args, 0)));
}
ACTION(F_ActionLinearStep) {
    if (self)
        Motion_LinearStep(self, ArgX(self, argc, args, 0), ArgY(self, argc, args, 1), ZKGetFloat(argc, args, 2), -3,
                          ZKGetBool(argc, args, 3));
}
ACTION(F_ActionPotentialStep) {
    if (self)
        Motion_PotentialStep(self, ArgX(self, argc, args, 0), ArgY(self, argc, args, 1), ZKGetFloat(argc, args, 2), -3,
                             ZKGetInt32(argc, args, 3) > 0);
}

// ---- instances and sprites ----

ACTION(F_ActionCreateObject) {
    // Creates the instance with no check on self, so without an instance the position is absolute.
    Instance_Create(ZKGetInt32(argc, args, 0), ArgX(self, argc, args, 1), ArgY(self, argc, args, 2));
}
ACTION(F_ActionCreateObjectMotion) {
    Instance_CreateMoving(ZKGetInt32(argc, args, 0), ArgX(self, argc, args, 1), ArgY(self, argc, args, 2),
                          ZKGetFloat(argc, args, 3), ZKGetFloat(argc, args, 4));
}
// Takes four object indices, of which any may be missing. For example, {3, -1, -1, 7} yields 3 or
// 7.
ACTION(F_ActionCreateObjectRandom) {
    int objects[4];
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        objects[i] = ZKGetInt32(argc, args, i);
        any = any || Object_Exists(objects[i]);
    }
    // Without at least one existing object, the redraw loop below would never end, so nothing is
    // created.
    if (!any) return;
    int pick;
    do pick = objects[Random_NextInt(4)];
    while (!Object_Exists(pick));
    Instance_Create(pick, ArgX(self, argc, args, 4), ArgY(self, argc, args, 5));
}
ACTION(F_ActionChangeObject) {
    if (self) Instance_Change(self, ZKGetInt32(argc, args, 0), ZKGetBool(argc, args, 1));
}
ACTION(F_ActionKillObject) { Instance_Destroy(self); }
ACTION(F_ActionKillPosition) { Instance_DestroyAtPosition(ArgX(self, argc, args, 0), ArgY(self, argc, args, 1)); }
ACTION(F_ActionSetSprite) {
    if (!self) return;
    Instance_SetSprite(self, ZKGetInt32(argc, args, 0));
    const float scale = ZKGetFloat(argc, args, 1);
    // A zero or negative scale keeps the current scales and changes only the sprite.
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}
ACTION(F_ActionSpriteSet) {
    if (!self) return;
    Instance_SetSprite(self, ZKGetInt32(argc, args, 0));
    const float subimage = ZKGetFloat(argc, args, 1);
    // A negative subimage keeps the current frame; the animation speed is set in every case.
    if (subimage >= 0) self->image_index = subimage;
    self->image_speed = ZKGetFloat(argc, args, 2);
}
ACTION(F_ActionSpriteTransform) {
    if (!self) return;
    const float xs = ZKGetFloat(argc, args, 0), ys = ZKGetFloat(argc, args, 1);
    const int mirror = ZKGetInt32(argc, args, 3);
    // Mirror 1 flips x, 2 flips y and 3 flips both. For example, xs 2 with mirror 3 gives x scale
    // -2 and a negated y scale.
    self->SetImageXScale(mirror == 1 || mirror == 3 ? -xs : xs);
    self->SetImageYScale(mirror == 2 || mirror == 3 ? -ys : ys);
    self->SetImageAngle(ZKGetFloat(argc, args, 2));
}
ACTION(F_ActionSpriteColor) {
    if (!self) return;
    // Argument 0 is the blend colour and argument 1 the alpha.
    self->image_blend = static_cast<uint32_t>(ZKGetInt32(argc, args, 0));
    self->image_alpha = ZKGetFloat(argc, args, 1);
}

// ---- sounds, rooms, alarms, timing, time lines ----

ACTION(F_ActionSound) {
    const int index = ZKGetInt32(argc, args, 0);
    const bool loop = ZKGetBool(argc, args, 1);
    // The new audio system takes the index as it stands; only the old system checks the sound and
    // reports a missing one.
    if (Option_UseNewAudio()) {
        Audio_PlaySound(index, 1.0, loop ? 1 : 0);
        return;
    }
    CSound* s = Sound_Exists(index) ? Sound_Data(index) : nullptr;
    if (s == nullptr) {
        Error_Report("Trying to play non-existing sound.", false);
        return;
    }
    Sound_PlayRecord(s, loop);
}
ACTION(F_ActionEndSound) {
    const int index = ZKGetInt32(argc, args, 0);
    if (Option_UseNewAudio()) {
        Audio_StopSound(index);
        return;
    }
    CSound* s = Sound_Exists(index) ? Sound_Data(index) : nullptr;
    if (s == nullptr) {
        Error_Report("Trying to stop non-existing sound.", false);
        return;
    }
    // The old system stops a sound by its file name and sound id.
    Sound_Stop(s->fileName.c_str(), s->GetSoundId());
}
ACTION(F_ActionIfSound) {
    const int index = ZKGetInt32(argc, args, 0);
    if (Option_UseNewAudio()) {
        SetBool(result, Audio_IsPlaying(index));
        return;
    }
    CSound* s = Sound_Exists(index) ? Sound_Data(index) : nullptr;
    // A missing sound reads as not playing, without an error.
    SetBool(result, s != nullptr && Sound_IsPlaying(s->fileName.c_str(), s->GetSoundId()));
}
ACTION(F_ActionPreviousRoom) { Room_GotoPrevious(); }
ACTION(F_ActionNextRoom) { Room_GotoNext(); }
ACTION(F_ActionCurrentRoom) { Room_Restart(); }
ACTION(F_ActionAnotherRoom) { Room_Goto(ZKGetInt32(argc, args, 0)); }
// True unless the current room is the first room; the next-room test compares against the last
// room in the same way.
ACTION(F_ActionIfPreviousRoom) { SetBool(result, g_RunLoop.currentRoom != Room_GetFirst()); }
ACTION(F_ActionIfNextRoom) { SetBool(result, g_RunLoop.currentRoom != Room_GetLast()); }
ACTION(F_ActionSetAlarm) {
    if (!self) return;
    int steps = ZKGetInt32(argc, args, 0);
    const int alarm = ZKGetInt32(argc, args, 1);
    // Relative mode adds only to an alarm that is already counting. An alarm at 10 plus 5 becomes
    // 15, while an alarm at -1 is simply set to 5.
    if (g_ArgumentRelative && self->GetAlarm(alarm) >= 0) steps += self->GetAlarm(alarm);
    self->SetAlarm(alarm, steps);
}
ACTION(F_ActionSleep) {
    // A true second argument renders and presents the frame before the pause, so the screen shows
    // the latest drawing while the game waits.
    if (ZKGetBool(argc, args, 1)) Action_RedrawFrame();
    // Milliseconds become microseconds: 250 becomes 250000. The wait is capped at 3000000, so 5000
    // still sleeps 3 seconds.
    const double micros = std::round(ZKGetReal(argc, args, 0) * 1000.0);
    // NaN and negative waits are no wait.
    Timer_SleepMicros(micros > 0 ? static_cast<int64_t>(std::fmin(micros, 3000000.0)) : 0);
}
ACTION(F_ActionSetTimeline) {
    if (!self) return;
    self->timeline_index = ZKGetInt32(argc, args, 0);
    self->timeline_position = ZKGetFloat(argc, args, 1);
    // Setting a time line this way always starts it running.
    self->timeline_running = true;
}
ACTION(F_ActionTimelineSet) {
    if (!self) return;
    self->timeline_index = ZKGetInt32(argc, args, 0);
    self->timeline_position = ZKGetFloat(argc, args, 1);
    // The time line runs when argument 2 is 0 and loops only when argument 3 is 1.
    self->timeline_running = ZKGetInt32(argc, args, 2) == 0;
    self->timeline_loop = ZKGetInt32(argc, args, 3) == 1;
}
ACTION(F_ActionSetTimelinePosition) {
    if (self) self->timeline_position = RelValue(self->timeline_position, ZKGetFloat(argc, args, 0));
}
ACTION(F_ActionSetTimelineSpeed) {
    if (self) self->timeline_speed = RelValue(self->timeline_speed, ZKGetFloat(argc, args, 0));
}
ACTION(F_ActionTimelineStart) {
    if (self) self->timeline_running = true;
}
ACTION(F_ActionTimelinePause) {
    if (self) self->timeline_running = false;
}
ACTION(F_ActionTimelineStop) {
    if (!self) return;
    // Stopping also rewinds the time line to position 0, unlike pausing.
    self->timeline_position = 0;
    self->timeline_running = false;
}

// ---- messages, game and resources ----

ACTION(F_ActionMessage) {
    ShownText text(argc, args, 0, true);
    // The message shows with '#' turned into line breaks; the input state is cleared once it
    // closes.
    Platform_ShowMessage(text.c_str());
    IO_Clear();
}
ACTION(F_ActionShowInfo) { IO_Clear(); }
ACTION(F_ActionShowVideo) {
    ZKStringArg file = ZKGetString(argc, args, 0);
    const bool full = ZKGetBool(argc, args, 1);
    // The full-screen flag sets the splash to full screen, or else to the main window.
    g_SplashSettings.fullscreen = full;
    g_SplashSettings.main = !full;
    if (!Splash_ShowVideo(file.c_str() ? file.c_str() : "", ZKGetBool(argc, args, 2)))
        Error_Report("Video file not found (or name too long).", false);
    IO_Clear();
}
ACTION(F_ActionEndGame) { Run_EndGame(); }
ACTION(F_ActionRestartGame) { Run_RestartGame(); }
ACTION(F_ActionSaveGame) {
    ZKStringArg name = ZKGetString(argc, args, 0);
    Game_Save(name.c_str() ? name.c_str() : "");
}
ACTION(F_ActionLoadGame) {
    ZKStringArg name = ZKGetString(argc, args, 0);
    Game_Load(name.c_str() ? name.c_str() : "");
}
// A script-chosen file name for reading: the save area first, then the game folder. False when
// neither holds a file of that name (a link leading out of its folder is no file there).
bool ResolveExisting(const char* name, char* out, size_t size) {
    // A null or empty name is no file.
    if (name == nullptr || *name == '\0') return false;
    const std::string found = ScriptFile_FoundPath(name);
    // A path that does not fit with its terminator is treated as missing; the copy includes the
    // terminator.
    if (found.empty() || found.size() >= size) return false;
    std::memcpy(out, found.c_str(), found.size() + 1);
    return true;
}
// The checks every replace action makes; the resolved path in `path` when they pass.
bool ReplaceChecks(bool exists, int argc, Args args, char* path, size_t size) {
    // Existence is checked before the name, and each failed check reports its own message.
    if (!exists) {
        Error_Report("Trying to replace non-existing resource.", false);
        return false;
    }
    ZKStringArg name = ZKGetString(argc, args, 1);
    if (!ResolveExisting(name.c_str(), path, size)) {
        Error_Report("File does not exist.", false);
        return false;
    }
    return true;
}
ACTION(F_ActionReplaceSprite) {
    const int index = ZKGetInt32(argc, args, 0);
    char path[4096];
    if (!ReplaceChecks(Sprite_Exists(index), argc, args, path, sizeof path)) return;
    // The replacement keeps the sprite's precise, transparency, smoothing, preload and origin
    // settings; only argument 2 comes from the script.
    CSprite* s = Sprite_Find(index);
    Sprite_Replace(index, path, ZKGetInt32(argc, args, 2), s->precise, s->transparent, s->smooth, s->preload, s->xorigin,
                   s->yorigin);
}
ACTION(F_ActionReplaceSound) {
    const int index = ZKGetInt32(argc, args, 0);
    char path[4096];
    if (!ReplaceChecks(Sound_Exists(index), argc, args, path, sizeof path)) return;
    CSound* s = Sound_Data(index);
    // Keeps the sound's kind and preload setting.
    Sound_Replace(index, path, s->kind, s->preload);
}
ACTION(F_ActionReplaceBackground) {
    const int index = ZKGetInt32(argc, args, 0);
    char path[4096];
    if (!ReplaceChecks(Background_Exists(index), argc, args, path, sizeof path)) return;
    CBackground* b = Background_Find(index);
    // Keeps the background's transparency, smoothing and preload setting.
    Background_Replace(index, path, b->GetTransparent(), b->GetSmooth(), b->GetPreload());
}
ACTION(F_ActionExecuteScript) {
    // Arguments 1 to 5 go into five copies; any that are missing stay undefined. For example, argc
    // 3 fills copies 0 and 1 from arguments 1 and 2.
    RValue copies[5];
    for (int i = 0; i < 5; ++i) {
        copies[i] = RValue_MakeUndefined();
        if (i + 1 < argc) RValue_Copy(&copies[i], &args[i + 1]);
    }
    // The script always sees five arguments; the index goes on without a test.
    const bool ok = Script_Execute(ZKGetInt32(argc, args, 0), self, other, 5, &result, copies);
    // The script's return value is written straight into result; an error is reported only when
    // one is pending. The copies are freed in every case.
    if (!ok && Code_HasPendingError()) Error_Report(Code_PendingErrorText(), false);
    for (RValue& v : copies) RValue_Free(&v);
}
ACTION(F_ActionInherited) {
    // Uses the event being run right now to find the object that owns it. That object's parent
    // runs the same event type and number, and nothing happens without an existing parent.
    CObject* owner = Object_Lookup(event_object);
    if (owner == nullptr || !Object_Exists(owner->parentIndex)) return;
    Instance_PerformObjectEvent(self, other, owner->parentIndex, event_type, event_number);
}
void SetCaption(RValue* caption, int argc, Args args, int i) {
    // The old caption value is freed before the new string replaces it.
    RValue_Free(caption);
    ShownText text(argc, args, i, false);
    RValue_SetString(caption, text.c_str());
}
ACTION(F_ActionSetCaption) {
    RunValues& v = g_RunValues;
    // Marks the captions as set. The arguments alternate between a show flag and a caption text
    // for score, lives and health.
    v.captionsSet = true;
    v.showScore = ZKGetBool(argc, args, 0);
    SetCaption(&v.captionScore, argc, args, 1);
    v.showLives = ZKGetBool(argc, args, 2);
    SetCaption(&v.captionLives, argc, args, 3);
    v.showHealth = ZKGetBool(argc, args, 4);
    SetCaption(&v.captionHealth, argc, args, 5);
}
ACTION(F_ActionFullscreen) {
    const int mode = ZKGetInt32(argc, args, 0);
    // Mode 1 forces windowed, 2 forces full screen and any other value toggles the current state.
    GR_Window_SetFullscreen(mode == 1 ? false : mode == 2 ? true : !GR_Window_GetFullscreen());
}
ACTION(F_ActionSnapshot) {
    ZKStringArg name = ZKGetString(argc, args, 0);
    Run_SaveScreen(name.c_str() ? name.c_str() : "");
}
ACTION(F_ActionSetCursor) {
    const int show = ZKGetInt32(argc, args, 1);
    // Argument 0 is the cursor sprite. A show value above 0 passes 0 to the window, and anything
    // else passes -1.
    g_RunValues.cursorSprite = ZKGetInt32(argc, args, 0);
    g_GROptions.showCursorOption = show > 0;
    GR_Window_SetCursor(show > 0 ? 0 : -1);
}
ACTION(F_ActionWebpage) {
    ZKStringArg address = ZKGetString(argc, args, 0);
    // Action_OpenWebpage refuses anything but web and mail addresses, so other text only reports
    // the failure.
    if (!Action_OpenWebpage(address.c_str())) Error_Report("Failed to open the webpage.", false);
}
ACTION(F_ActionEffect) {
    // Argument 5 goes first; the position follows the relative flag.
    Effect_Create(ZKGetBool(argc, args, 5), ZKGetInt32(argc, args, 0), ArgX(self, argc, args, 1),
                  ArgY(self, argc, args, 2), ZKGetInt32(argc, args, 3), static_cast<uint32_t>(ZKGetInt32(argc, args, 4)));
}
ACTION(F_ActionCdPlay) { CD_Play(ZKGetInt32(argc, args, 0), ZKGetInt32(argc, args, 1)); }
ACTION(F_ActionCdStop) { CD_Stop(); }
ACTION(F_ActionCdPause) { CD_Pause(); }
ACTION(F_ActionCdResume) { CD_Resume(); }
ACTION(F_ActionCdPresent) { SetBool(result, CD_Present()); }
ACTION(F_ActionCdPlaying) { SetBool(result, CD_Playing()); }

// ---- conditions ----

ACTION(F_ActionIf) {
    // The condition is argument 0 itself, copied as the result; with no argument, result stays as
    // given.
    if (argc > 0) RValue_Copy(&result, &args[0]);
}
ACTION(F_ActionIfEmpty) {
    if (!self) return;
    const float x = ArgX(self, argc, args, 0), y = ArgY(self, argc, args, 1);
    // A non-zero argument 2 picks Collision_PlaceEmpty over Collision_PlaceFree; the position
    // follows the relative flag.
    SetBool(result, ZKGetInt32(argc, args, 2) != 0 ? Collision_PlaceEmpty(self, x, y) : Collision_PlaceFree(self, x, y));
}
ACTION(F_ActionIfCollision) {
    if (!self) return;
    const float x = ArgX(self, argc, args, 0), y = ArgY(self, argc, args, 1);
    // The collision test is the negation of the same two checks.
    SetBool(result, !(ZKGetInt32(argc, args, 2) != 0 ? Collision_PlaceEmpty(self, x, y) : Collision_PlaceFree(self, x, y)));
}
ACTION(F_ActionIfObject) {
    if (!self) return;
    SetBool(result, Collision_PlaceMeeting(self, ZKGetInt32(argc, args, 0), ArgX(self, argc, args, 1), ArgY(self, argc, args, 2)));
}
// Operation 1: less, 2: greater, any other: equal.
bool CompareOp(double a, double b, int op) { return op == 1 ? a < b : op == 2 ? a > b : a == b; }
ACTION(F_ActionIfNumber) {
    // Compares the instance count of the given object against argument 1.
    SetBool(result, CompareOp(Instance_Count(ZKGetInt32(argc, args, 0)), ZKGetReal(argc, args, 1), ZKGetInt32(argc, args, 2)));
}
ACTION(F_ActionIfQuestion) {
    ShownText text(argc, args, 0, true);
    // Asks with an empty title; the input state is cleared after the answer.
    SetBool(result, Dialog_Question("", text.c_str()));
    IO_Clear();
}
ACTION(F_ActionIfDice) { SetBool(result, Action_Dice(ZKGetReal(argc, args, 0))); }
ACTION(F_ActionIfMouse) {
    // Buttons 1 to 3 are true while down or on the step they are released. Any other value is true
    // when IO_GetMouseButton(0) gives 0.
    const int b = ZKGetInt32(argc, args, 0);
    if (b >= 1 && b <= 3)
        SetBool(result, IO_ButtonDown(b, 0) || IO_ButtonReleased(b, 0));
    else
        SetBool(result, IO_GetMouseButton(0) == 0);
}
bool OffGrid(double v, double snap) { return snap > 0 && std::fabs(v - std::round(v / snap) * snap) >= 0.001; }
ACTION(F_ActionIfAligned) {
    if (!self) return;
    SetBool(result, !(OffGrid(self->x, ZKGetReal(argc, args, 0)) || OffGrid(self->y, ZKGetReal(argc, args, 1))));
}
ACTION(F_ActionCompare) {
    RValue undefined = RValue_MakeUndefined();
    // Missing arguments compare as undefined. The comparison uses g_MathEpsilon, so close reals
    // count as equal.
    const int c = RValue_Compare(argc > 0 ? &args[0] : &undefined, argc > 1 ? &args[1] : &undefined, g_MathEpsilon);
    const int op = ZKGetInt32(argc, args, 2);
    // Op 1 is less, 2 greater, 3 at most, 4 at least and any other value equal.
    SetBool(result, op == 1 ? c < 0 : op == 2 ? c > 0 : op == 3 ? c <= 0 : op == 4 ? c >= 0 : c == 0);
}
ACTION(F_ActionIfScore) { SetBool(result, CompareOp(g_RunValues.score, ZKGetReal(argc, args, 0), ZKGetInt32(argc, args, 1))); }
// The lives threshold is read as an int32, while score and health thresholds keep the full real.
ACTION(F_ActionIfLife) { SetBool(result, CompareOp(g_RunValues.lives, ZKGetInt32(argc, args, 0), ZKGetInt32(argc, args, 1))); }
ACTION(F_ActionIfHealth) { SetBool(result, CompareOp(g_RunValues.health, ZKGetReal(argc, args, 0), ZKGetInt32(argc, args, 1))); }

// ---- score, lives, health ----

// Score and lives are kept as the variables keep them: a sum outside the 32-bit range, like a number
// outside it written to score or lives, is -2147483648.
ACTION(F_ActionSetScore) {
    // The int32 argument widens to double before the sum, so the addition itself cannot overflow
    // before Var_Round applies the rule.
    const double v = ZKGetInt32(argc, args, 0);
    g_RunValues.score = Var_Round(g_ArgumentRelative ? g_RunValues.score + v : v);
}
ACTION(F_ActionSetLife) {
    const double old = g_RunValues.lives, v = ZKGetInt32(argc, args, 0);
    g_RunValues.lives = Var_Round(g_ArgumentRelative ? old + v : v);
    // Event other 6 fires only when lives cross from above 0 to 0 or below. Going from 1 to 0
    // fires it; going from 0 to -1 does not.
    if (old > 0 && g_RunValues.lives <= 0) Instance_PerformEventAll(EVENT_OTHER, 6);
}
ACTION(F_ActionSetHealth) {
    const double old = g_RunValues.health, v = ZKGetReal(argc, args, 0);
    g_RunValues.health = g_ArgumentRelative ? old + v : v;
    // Health is a real and not rounded; event other 9 follows the same crossing rule as lives.
    if (old > 0 && g_RunValues.health <= 0) Instance_PerformEventAll(EVENT_OTHER, 9);
}
// The caption's display text followed by the number.
void DrawCounter(CInstance* self, int argc, Args args, double value) {
    ShownText caption(argc, args, 2, true);
    std::string text = caption.c_str();
    // The value is truncated to an int32 and appended. For example, caption "Score: " with score
    // 1500 draws "Score: 1500".
    text += std::to_string(Number_TruncInt32(value));
    GR_Text_Draw(ArgX(self, argc, args, 0), ArgY(self, argc, args, 1), text.c_str(), -1, -1);
}
ACTION(F_ActionDrawScore) { DrawCounter(self, argc, args, g_RunValues.score); }
ACTION(F_ActionDrawLife) { DrawCounter(self, argc, args, g_RunValues.lives); }
ACTION(F_ActionDrawLifeImages) {
    // A missing sprite draws nothing and reports no error.
    CSprite* sprite = Sprite_Find(ZKGetInt32(argc, args, 2));
    if (sprite == nullptr) return;
    const float x = ArgX(self, argc, args, 0), y = ArgY(self, argc, args, 1);
    // Any 32-bit count a script sets: the row walks only what the view, GUI or surface can show.
    sprite->DrawRow(0, x, y, Number_TruncInt32(g_RunValues.lives));
}
ACTION(F_ActionDrawHealth) {
    // The corner offsets come from the relative flag once and apply to both corners. Argument 4 is
    // read twice: as the back colour index and, compared with 0.5, as the flag passed after the
    // colours.
    const float ox = RelX(self), oy = RelY(self);
    const int back = ZKGetInt32(argc, args, 4), bar = ZKGetInt32(argc, args, 5);
    HealthColours c = Action_HealthColours(back, bar);
    GR_Draw_Healthbar(ZKGetFloat(argc, args, 0) + ox, ZKGetFloat(argc, args, 1) + oy, ZKGetFloat(argc, args, 2) + ox,
                      ZKGetFloat(argc, args, 3) + oy, static_cast<float>(g_RunValues.health), c.back, c.empty, c.half, c.full, 0,
                      ZKGetReal(argc, args, 4) > 0.5, true);
}
ACTION(F_ActionDrawVariable) {
    ShownText text(argc, args, 0, false);
    GR_Text_Draw(ArgX(self, argc, args, 1), ArgY(self, argc, args, 2), text.c_str(), -1, -1);
}
ACTION(F_ActionHighscoreShow) {
    if (g_RunRoom == nullptr) return;
    // Calls draw_highscore with a 200-by-200 box centred on the room. A 640-by-480 room gives
    // (220, 140) to (420, 340); the registered arguments are not read and the return value is
    // dropped.
    const int hw = g_RunRoom->width / 2, hh = g_RunRoom->height / 2;
    int id = -1;
    // Nothing is drawn when no function of that name is registered.
    if (!Function_Find("draw_highscore", &id)) return;
    RValue box[4] = {RValue_MakeReal(hw - 100), RValue_MakeReal(hh - 100), RValue_MakeReal(hw + 100), RValue_MakeReal(hh + 100)};
    RValue unused = RValue_MakeUndefined();
    Function_Entry(id)->function(unused, self, other, 4, box);
    RValue_Free(&unused);
}
ACTION(F_ActionHighscoreClear) { HighScore_Clear(); }

// ---- particles ----

ActionParticles& AP() { return g_ActionParticles; }

void EnsureSystem() {
    // A new system is made when there is none or the remembered one no longer exists.
    if (AP().system < 0 || !Particle_SystemExists(AP().system)) AP().system = Particle_SystemCreate();
}
// The type of the slot, made when empty; -1 for a slot outside the table.
int TypeSlot(int slot) {
    // Creates the particle system and the slot's type on first use, so any type action works
    // without a prior create.
    if (!ValidSlot(slot)) return -1;
    EnsureSystem();
    if (AP().types[slot] < 0) AP().types[slot] = Particle_TypeCreate();
    return AP().types[slot];
}
// Looks up a slot without creating a type; an empty slot gives -1.
int SlotType(int slot) { return ValidSlot(slot) ? AP().types[slot] : -1; }

ACTION(F_ActionPartsystCreate) {
    EnsureSystem();
    // An existing system is reused and cleared rather than replaced. Every slot's type and emitter
    // id is then set to -1.
    Particle_SystemClear(AP().system);
    Particle_SystemDepth(AP().system, ZKGetFloat(argc, args, 0));
    for (int i = 0; i < kActionParticleSlots; ++i) AP().types[i] = AP().emitters[i] = -1;
}
ACTION(F_ActionPartsystDestroy) {
    // Clearing the id makes the next particle action build a fresh system.
    if (AP().system >= 0) Particle_SystemDestroy(AP().system);
    AP().system = -1;
}
ACTION(F_ActionPartsystClear) {
    if (AP().system >= 0) Particle_ClearParticles(AP().system);
}
ACTION(F_ActionParttypeCreateOld) {
    const int t = TypeSlot(ZKGetInt32(argc, args, 0));
    if (t < 0) return;
    Particle_TypeShape(t, ZKGetInt32(argc, args, 1));
    // Argument 2 is the minimum size and argument 3 the maximum; arguments 4 and 5 are two
    // colours.
    Particle_TypeSize(t, ZKGetFloat(argc, args, 2), ZKGetFloat(argc, args, 3), 0, 0);
    Particle_TypeColour2(t, ZKGetInt32(argc, args, 4), ZKGetInt32(argc, args, 5));
}
ACTION(F_ActionParttypeCreate) {
    const int t = TypeSlot(ZKGetInt32(argc, args, 0));
    if (t < 0) return;
    Particle_TypeShape(t, ZKGetInt32(argc, args, 1));
    Particle_TypeSprite(t, ZKGetInt32(argc, args, 2), true, false, false);
    Particle_TypeSize(t, ZKGetFloat(argc, args, 3), ZKGetFloat(argc, args, 4), ZKGetFloat(argc, args, 5), 0);
}
ACTION(F_ActionParttypeColor) {
    const int t = TypeSlot(ZKGetInt32(argc, args, 0));
    if (t < 0) return;
    const int c1 = ZKGetInt32(argc, args, 2), c2 = ZKGetInt32(argc, args, 3);
    // A non-zero argument 1 uses Particle_TypeColour2; 0 mixes the two colours instead. The two
    // alphas are set either way.
    if (ZKGetInt32(argc, args, 1) != 0)
        Particle_TypeColour2(t, c1, c2);
    else
        Particle_TypeColourMix(t, c1, c2);
    Particle_TypeAlpha2(t, ZKGetFloat(argc, args, 4), ZKGetFloat(argc, args, 5));
}
ACTION(F_ActionParttypeLife) {
    const int t = TypeSlot(ZKGetInt32(argc, args, 0));
    if (t >= 0) Particle_TypeLife(t, ZKGetInt32(argc, args, 1), ZKGetInt32(argc, args, 2));
}
ACTION(F_ActionParttypeSpeed) {
    const int t = TypeSlot(ZKGetInt32(argc, args, 0));
    if (t < 0) return;
    // The speed increase is argument 5 negated; the direction range comes from arguments 3 and 4.
    Particle_TypeSpeed(t, ZKGetFloat(argc, args, 1), ZKGetFloat(argc, args, 2), -ZKGetFloat(argc, args, 5), 0);
    Particle_TypeDirection(t, ZKGetFloat(argc, args, 3), ZKGetFloat(argc, args, 4), 0, 0);
}
ACTION(F_ActionParttypeGravity) {
    const int t = TypeSlot(ZKGetInt32(argc, args, 0));
    if (t >= 0) Particle_TypeGravity(t, ZKGetFloat(argc, args, 1), ZKGetFloat(argc, args, 2));
}
ACTION(F_ActionParttypeSecondary) {
    const int t = TypeSlot(ZKGetInt32(argc, args, 0));
    if (t < 0) return;
    // The step particles use argument 2 with slot argument 1, and the death particles use argument
    // 4 with slot argument 3. An empty slot passes -1 instead of creating a type.
    Particle_TypeStep(t, ZKGetInt32(argc, args, 2), SlotType(ZKGetInt32(argc, args, 1)));
    Particle_TypeDeath(t, ZKGetInt32(argc, args, 4), SlotType(ZKGetInt32(argc, args, 3)));
}
ACTION(F_ActionPartemitCreate) {
    const int slot = ZKGetInt32(argc, args, 0);
    if (!ValidSlot(slot)) return;
    EnsureSystem();
    // The slot's emitter is made on first use; later calls only move its region. Arguments 2 to 5
    // are the region and argument 1 the shape.
    if (AP().emitters[slot] < 0) AP().emitters[slot] = Particle_EmitterCreate(AP().system);
    Particle_EmitterRegion(AP().system, AP().emitters[slot], ZKGetFloat(argc, args, 2), ZKGetFloat(argc, args, 3),
                           ZKGetFloat(argc, args, 4), ZKGetFloat(argc, args, 5), ZKGetInt32(argc, args, 1), 0);
}
ACTION(F_ActionPartemitDestroy) {
    const int slot = ZKGetInt32(argc, args, 0);
    if (!ValidSlot(slot)) return;
    EnsureSystem();
    if (AP().emitters[slot] >= 0) Particle_EmitterDestroy(AP().system, AP().emitters[slot]);
}
void Emit(int argc, Args args, bool stream) {
    const int slot = ZKGetInt32(argc, args, 0);
    if (!ValidSlot(slot)) return;
    EnsureSystem();
    // Bursts and streams need the slot's emitter to exist already; the type slot, in contrast, is
    // created on demand.
    if (AP().emitters[slot] < 0) {
        Error_Report("The particle emitter must first be created.", false);
        return;
    }
    const int type = TypeSlot(ZKGetInt32(argc, args, 1));
    if (type < 0) return;
    // Argument 2 is the particle count, streamed every step or burst once.
    if (stream)
        Particle_EmitterStream(AP().system, AP().emitters[slot], type, ZKGetInt32(argc, args, 2));
    else
        Particle_EmitterBurst(AP().system, AP().emitters[slot], type, ZKGetInt32(argc, args, 2));
}
ACTION(F_ActionPartemitBurst) { Emit(argc, args, false); }
ACTION(F_ActionPartemitStream) { Emit(argc, args, true); }

// ---- drawing ----

ACTION(F_ActionDrawSprite) {
    CSprite* sprite = Sprite_Find(ZKGetInt32(argc, args, 0));
    if (sprite == nullptr) {
        Error_Report("Trying to draw a non-existing sprite.", false);
        return;
    }
    int sub = ZKGetInt32(argc, args, 3);
    // A negative subimage takes the instance's current frame, truncated, or frame 0 without an
    // instance. The sprite draws unscaled and unrotated, in white at full alpha.
    if (sub < 0) sub = self ? static_cast<int>(self->image_index) : 0;
    sprite->DrawExt(sub, ArgX(self, argc, args, 1), ArgY(self, argc, args, 2), 1, 1, 0, 0xFFFFFF, 1);
}
ACTION(F_ActionDrawBackground) {
    CBackground* back = Background_Find(ZKGetInt32(argc, args, 0));
    if (back == nullptr) {
        Error_Report("Trying to draw a non-existing background.", false);
        return;
    }
    const bool tiled = ZKGetInt32(argc, args, 3) > 0;
    // Without a room, both sizes are 0. One flag tiles both axes.
    const float w = g_RunRoom ? static_cast<float>(g_RunRoom->width) : 0, h = g_RunRoom ? static_cast<float>(g_RunRoom->height) : 0;
    back->DrawTiled(ArgX(self, argc, args, 1), ArgY(self, argc, args, 2), 1, 1, tiled, tiled, 0, 0, w, h, 0xFFFFFF, 1);
}
ACTION(F_ActionDrawText) {
    ShownText text(argc, args, 0, true);
    GR_Text_Draw(ArgX(self, argc, args, 1), ArgY(self, argc, args, 2), text.c_str(), -1, -1);
}
ACTION(F_ActionDrawTextTransformed) {
    ShownText text(argc, args, 0, true);
    GR_Text_DrawTransformed(ArgX(self, argc, args, 1), ArgY(self, argc, args, 2), text.c_str(), -1, -1,
                            ZKGetFloat(argc, args, 3), ZKGetFloat(argc, args, 4), ZKGetFloat(argc, args, 5));
}
// The four corner arguments, offset under the relative flag.
struct Box {
    float x1, y1, x2, y2;
};
Box ArgBox(CInstance* self, int argc, Args args) {
    // Both corners shift by the instance's position under the relative flag.
    return {ArgX(self, argc, args, 0), ArgY(self, argc, args, 1), ArgX(self, argc, args, 2), ArgY(self, argc, args, 3)};
}
ACTION(F_ActionDrawRectangle) {
    Box b = ArgBox(self, argc, args);
    GR_Draw_Rectangle(b.x1, b.y1, b.x2, b.y2, ZKGetInt32(argc, args, 4) > 0);
}
ACTION(F_ActionDrawGradientHor) {
    Box b = ArgBox(self, argc, args);
    const uint32_t c1 = static_cast<uint32_t>(ZKGetInt32(argc, args, 4)), c2 = static_cast<uint32_t>(ZKGetInt32(argc, args, 5));
    // The same two colours go in as c1, c2, c2, c1 here and as c1, c1, c2, c2 for the vertical
    // gradient.
    GR_Draw_RectangleColour(b.x1, b.y1, b.x2, b.y2, c1, c2, c2, c1, false);
}
ACTION(F_ActionDrawGradientVert) {
    Box b = ArgBox(self, argc, args);
    const uint32_t c1 = static_cast<uint32_t>(ZKGetInt32(argc, args, 4)), c2 = static_cast<uint32_t>(ZKGetInt32(argc, args, 5));
    GR_Draw_RectangleColour(b.x1, b.y1, b.x2, b.y2, c1, c1, c2, c2, false);
}
ACTION(F_ActionDrawEllipse) {
    Box b = ArgBox(self, argc, args);
    GR_Draw_Ellipse(b.x1, b.y1, b.x2, b.y2, ZKGetBool(argc, args, 4));
}
ACTION(F_ActionDrawEllipseGradient) {
    Box b = ArgBox(self, argc, args);
    GR_Draw_EllipseColour(b.x1, b.y1, b.x2, b.y2, static_cast<uint32_t>(ZKGetInt32(argc, args, 4)),
                          static_cast<uint32_t>(ZKGetInt32(argc, args, 5)), false);
}
ACTION(F_ActionDrawLine) {
    Box b = ArgBox(self, argc, args);
    GR_Draw_Line(b.x1, b.y1, b.x2, b.y2);
}
ACTION(F_ActionDrawArrow) {
    Box b = ArgBox(self, argc, args);
    GR_Draw_Arrow(b.x1, b.y1, b.x2, b.y2, ZKGetFloat(argc, args, 4));
}
ACTION(F_ActionColor) { GR_Draw_SetColour(static_cast<uint32_t>(ZKGetInt32(argc, args, 0))); }
ACTION(F_ActionFont) {
    // Argument 0 is the font and argument 1 the horizontal alignment.
    GR_Text_SetFont(ZKGetInt32(argc, args, 0));
    GR_Text_SetHalign(ZKGetInt32(argc, args, 1));
}

// One registration: the script name, the worker it calls and the argument count given to
// Function_Add.
struct ActionName {
    const char* name;
    TRoutine worker;
    int argc;
};

// Registration order: the tables' order, then the names bound to the empty worker.
const ActionName kActions[] = {
    {"action_set_relative", F_ActionSetRelative, 1},
    {"action_move", F_ActionMove, 2},
    {"action_set_motion", F_ActionSetMotion, 2},
    {"action_move_point", F_ActionMovePoint, 3},
    {"action_set_hspeed", F_ActionSetHSpeed, 1},
    {"action_set_vspeed", F_ActionSetVSpeed, 1},
    {"action_set_gravity", F_ActionSetGravity, 2},
    {"action_set_friction", F_ActionSetFriction, 1},
    {"action_move_to", F_ActionMoveTo, 2},
    {"action_move_start", F_ActionMoveStart, 0},
    {"action_move_random", F_ActionMoveRandom, 2},
    {"action_snap", F_ActionSnap, 2},
    {"action_wrap", F_ActionWrap, 1},
    {"action_reverse_xdir", F_ActionReverseXdir, 0},
    {"action_reverse_ydir", F_ActionReverseYdir, 0},
    {"action_move_contact", F_ActionMoveContact, 3},
    {"action_bounce", F_ActionBounce, 2},
    {"action_path", F_ActionPath, 4},
    {"action_path_end", F_ActionPathEnd, 0},
    {"action_path_position", F_ActionPathPosition, 1},
    {"action_path_speed", F_ActionPathSpeed, 1},
    {"action_linear_step", F_ActionLinearStep, 4},
    {"action_potential_step", F_ActionPotentialStep, 4},
    {"action_create_object", F_ActionCreateObject, 3},
    {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
    {"action_create_object_random", F_ActionCreateObjectRandom, 6},
    {"action_change_object", F_ActionChangeObject, 2},
    {"action_kill_object", F_ActionKillObject, 0},
    {"action_kill_position", F_ActionKillPosition, 2},
    {"action_set_sprite", F_ActionSetSprite, 2},
    {"action_sprite_set", F_ActionSpriteSet, 3},
    {"action_sprite_transform", F_ActionSpriteTransform, 4},
    {"action_sprite_color", F_ActionSpriteColor, 2},
    {"action_sprite_colour", F_ActionSpriteColor, 2},
    {"action_sound", F_ActionSound, 2},
    {"action_end_sound", F_ActionEndSound, 1},
    {"action_if_sound", F_ActionIfSound, 1},
    {"action_previous_room", F_ActionPreviousRoom, 0},
    {"action_next_room", F_ActionNextRoom, 0},
    {"action_current_room", F_ActionCurrentRoom, 0},
    {"action_another_room", F_ActionAnotherRoom, 1},
    {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
    {"action_if_next_room", F_ActionIfNextRoom, 0},
    {"action_set_alarm", F_ActionSetAlarm, 2},
    {"action_sleep", F_ActionSleep, 2},
    {"action_set_timeline", F_ActionSetTimeline, 2},
    {"action_timeline_set", F_ActionTimelineSet, 4},
    {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
    {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
    {"action_timeline_start", F_ActionTimelineStart, 0},
    {"action_timeline_pause", F_ActionTimelinePause, 0},
    {"action_timeline_stop", F_ActionTimelineStop, 0},
    {"action_message", F_ActionMessage, 1},
    {"action_show_info", F_ActionShowInfo, 0},
    {"action_show_video", F_ActionShowVideo, 3},
    {"action_end_game", F_ActionEndGame, 0},
    {"action_restart_game", F_ActionRestartGame, 0},
    {"action_save_game", F_ActionSaveGame, 1},
    {"action_load_game", F_ActionLoadGame, 1},
    {"action_replace_sprite", F_ActionReplaceSprite, 3},
    {"action_replace_sound", F_ActionReplaceSound, 2},
    {"action_replace_background", F_ActionReplaceBackground, 2},
    {"action_execute_script", F_ActionExecuteScript, 6},
    {"action_inherited", F_ActionInherited, 0},
    {"action_set_caption", F_ActionSetCaption, 6},
    {"action_fullscreen", F_ActionFullscreen, 1},
    {"action_snapshot", F_ActionSnapshot, 1},
    {"action_set_cursor", F_ActionSetCursor, 2},
    {"action_webpage", F_ActionWebpage, 1},
    {"action_effect", F_ActionEffect, 6},
    {"action_cd_play", F_ActionCdPlay, 2},
    {"action_cd_stop", F_ActionCdStop, 0},
    {"action_cd_pause", F_ActionCdPause, 0},
    {"action_cd_resume", F_ActionCdResume, 0},
    {"action_cd_present", F_ActionCdPresent, 0},
    {"action_cd_playing", F_ActionCdPlaying, 0},
    {"action_if", F_ActionIf, 1},
    {"action_if_empty", F_ActionIfEmpty, 3},
    {"action_if_collision", F_ActionIfCollision, 3},
    {"action_if_object", F_ActionIfObject, 3},
    {"action_if_number", F_ActionIfNumber, 3},
    {"action_if_question", F_ActionIfQuestion, 1},
    {"action_if_dice", F_ActionIfDice, 1},
    {"action_if_mouse", F_ActionIfMouse, 1},
    {"action_if_aligned", F_ActionIfAligned, 2},
    {"action_if_variable", F_ActionCompare, 3},
    {"action_if_score", F_ActionIfScore, 2},
    {"action_if_life", F_ActionIfLife, 2},
    {"action_if_health", F_ActionIfHealth, 2},
    {"action_set_score", F_ActionSetScore, 1},
    {"action_set_life", F_ActionSetLife, 1},
    {"action_set_health", F_ActionSetHealth, 1},
    {"action_draw_score", F_ActionDrawScore, 3},
    {"action_draw_life", F_ActionDrawLife, 3},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3},
    {"action_draw_health", F_ActionDrawHealth, 6},
    {"action_draw_variable", F_ActionDrawVariable, 3},
    {"action_highscore_show", F_ActionHighscoreShow, 11},
    {"action_highscore_clear", F_ActionHighscoreClear, 0},
    {"action_partsyst_create", F_ActionPartsystCreate, 1},
    {"action_partsyst_destroy", F_ActionPartsystDestroy, 0},
    {"action_partsyst_clear", F_ActionPartsystClear, 0},
    {"action_parttype_create_old", F_ActionParttypeCreateOld, 6},
    {"action_parttype_create", F_ActionParttypeCreate, 6},
    {"action_parttype_color", F_ActionParttypeColor, 6},
    {"action_parttype_colour", F_ActionParttypeColor, 6},
    {"action_parttype_life", F_ActionParttypeLife, 3},
    {"action_parttype_speed", F_ActionParttypeSpeed, 6},
    {"action_parttype_gravity", F_ActionParttypeGravity, 3},
    {"action_parttype_secondary", F_ActionParttypeSecondary, 5},
    {"action_partemit_create", F_ActionPartemitCreate, 6},
    {"action_partemit_destroy", F_ActionPartemitDestroy, 1},
    {"action_partemit_burst", F_ActionPartemitBurst, 3},
    {"action_partemit_stream", F_ActionPartemitStream, 3},
    {"action_draw_sprite", F_ActionDrawSprite, 4},
    {"action_draw_background", F_ActionDrawBackground, 4},
    {"action_draw_text", F_ActionDrawText, 3},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
    {"action_draw_line", F_ActionDrawLine, 4},
    {"action_draw_arrow", F_ActionDrawArrow, 5},
    {"action_color", F_ActionColor, 1},
    {"action_colour", F_ActionColor, 1},
    {"action_font", F_ActionFont, 2},
    {"action_path_old", F_ActionNothing, 3},
    {"action_draw_font", F_ActionNothing, 1},
    {"action_draw_font_old", F_ActionNothing, 6},
    {"action_fill_color", F_ActionNothing, 1},
    {"action_fill_colour", F_ActionNothing, 1},
    {"action_line_color", F_ActionNothing, 1},
    {"action_line_colour", F_ActionNothing, 1},
    {"action_highscore", F_ActionNothing, 0},
};

}  // namespace

bool Action_Dice(double sides) {
    // Two sides or fewer, and NaN, always succeed.
    if (!(sides > 1)) return true;
    // round(sides * 1000) is script-chosen: saturate into the generator's range.
    const int32_t n = Number_TruncInt32(std::round(sides * 1000.0));
    return Random_NextInt(n) <= 1000;
}

HealthColours Action_HealthColours(int back, int bar) {
    static constexpr uint32_t kBack[17] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                           0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                           0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
    // Indices outside 0 to 16 fall back to black.
    auto backColour = [](int i) { return i >= 0 && i <= 16 ? kBack[i] : 0x000000u; };
    HealthColours c{backColour(back), 0, 0, 0};
    // Bars 0 and 1 give three colours for empty, half and full. Bars 2 to 17 give one solid
    // colour, the back table entry at bar - 1, so bar 5 uses entry 4; any other bar leaves all
    // three at 0.
    if (bar == 0) {
        c.empty = 0x0000FF, c.half = 0x00FFFF, c.full = 0x00FF00;
    } else if (bar == 1) {
        c.empty = 0x000000, c.half = 0x808080, c.full = 0xFFFFFF;
    } else if (bar >= 2 && bar <= 17) {
        c.empty = c.half = c.full = backColour(bar - 1);
    }
    return c;
}

void Function_Action_Init() {
    g_ArgumentRelative = false;
    g_ActionParticles.system = -1;
    for (int i = 0; i < kActionParticleSlots; ++i) g_ActionParticles.types[i] = g_ActionParticles.emitters[i] = -1;
    // Clears the relative flag and the particle slots, then registers every name in table order.
    for (const ActionName& a : kActions) Function_Add(a.name, a.worker, a.argc, 0);
}

namespace {
ActionShellOpener g_shellOpener = Shell_Open;
}

// A null opener restores Shell_Open.
void Action_SetShellOpener(ActionShellOpener opener) { g_shellOpener = opener ? opener : Shell_Open; }

bool Action_OpenWebpage(const char* address) {
    if (address == nullptr) return false;
    // Script text never reaches a shell: only web and mail addresses go to the opener, as one argument.
    static const char* const kSchemes[] = {"http://", "https://", "mailto:"};
    bool allowed = false;
    for (const char* scheme : kSchemes) allowed = allowed || std::strncmp(address, scheme, std::strlen(scheme)) == 0;
    return allowed && g_shellOpener(address, "", ".");
}

void Action_RedrawFrame() {
    // Renders the frame and ends it, then begins the next one, so drawing after the call goes into
    // a fresh frame.
    GR_Frame_Render();
    GR_D3D_EndFrame(true);
    GR_D3D_BeginFrame();
}
