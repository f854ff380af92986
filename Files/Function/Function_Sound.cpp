/*
 * Registers the sound, CD/MCI and audio built-ins of the script language. The audio built-ins read
 * their arguments through a fixed Args copy, so reads past argc see undefined values, and they
 * call the audio system only through g_ops. g_ops is a mutable table of function pointers,
 * initialised from kAudioOps; Function_Sound_Ops hands it out for replacement and
 * Function_Sound_ResetOps restores it. Almost every audio built-in returns at once when
 * g_OptNoAudio is set. The older sound built-ins go through Sound_LegacyActive and an existing
 * sound instead, and the CD and MCI ones check neither.
 */
#include "Function/Function_Sound.h"

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Sound/Sound_Mci.h"

namespace {

// Aggregate initialisation fills the members of AudioBuiltinOps in declaration order. A name
// listed out of place silently binds to the wrong member if the signatures match.
const AudioBuiltinOps kAudioOps = {
    Audio_PlaySound,      Audio_StopSound,     Audio_PauseSound,     Audio_ResumeSound,
    Audio_PauseAll,       Audio_ResumeAll,     Audio_StopAll,        Audio_IsPlaying,
    Audio_IsPaused,       Audio_Exists,        Audio_GetType,        Audio_GetName,
    Audio_SoundGain,      Audio_SoundPitch,    Audio_SoundGetGain,   Audio_SoundGetPitch,
    Audio_SoundLength,    Audio_SetTrackPos,   Audio_GetTrackPos,    Audio_SoundGetListenerMask,
    Audio_SoundSetListenerMask, Audio_SetChannelCount, Audio_IsNewSystem,
    Audio_ListenerSetPosition, Audio_ListenerSetVelocity, Audio_ListenerSetOrientation, Audio_ListenerGetData,
    Audio_SetMasterGain, Audio_GetMasterGain, Audio_GetListenerMask, Audio_SetListenerMask, Audio_GetListenerInfo,
    Audio_GetListenerCount, Audio_EmitterCreate, Audio_EmitterFree, Audio_EmitterExists, Audio_EmitterSetPosition,
    Audio_EmitterSetVelocity, Audio_EmitterGetPosition, Audio_EmitterGetVelocity, Audio_EmitterSetFalloff,
    Audio_EmitterSetGain, Audio_EmitterGetGain, Audio_EmitterSetPitch, Audio_EmitterGetPitch,
    Audio_EmitterGetListenerMask, Audio_EmitterSetListenerMask, Audio_SetFalloffModel, Audio_PlaySoundAt,
    Audio_PlaySoundOn,
    AudioGroups_Load, AudioGroups_Unload, AudioGroups_IsLoaded, AudioGroups_GetProgress, AudioGroups_GetName,
    Audio_GroupStopAll, Audio_GroupSetGain,
    Audio_CreateBufferSound, Audio_FreeBufferSound, Audio_CreatePlayQueue, Audio_FreePlayQueue, Audio_QueueSound,
    Audio_CreateStream, Audio_DestroyStream, Audio_GetRecorderCount, Audio_GetRecorderInfo, Audio_StartRecording,
    Audio_StopRecording,
    Audio_CreateSyncGroup, Audio_DestroySyncGroup, Audio_PlayInSyncGroup, Audio_StartSyncGroup, Audio_StopSyncGroup,
    Audio_PauseSyncGroup, Audio_ResumeSyncGroup, Audio_SyncGroupGetTrackPos, Audio_SyncGroupIsPlaying,
    Audio_SyncGroupDebug, Audio_Debug,
};
// Every built-in calls through this copy, so a replaced entry takes effect on the next call, and
// the defaults stay in kAudioOps for a reset.
AudioBuiltinOps g_ops = kAudioOps;

// The arguments a built-in reads: those the call passed, then undefined values, so a built-in that
// reads more than it was given never reads past the call's array.
constexpr int kMaxRead = 9;
struct Args {
    RValue v[kMaxRead];
    Args(int argc, const RValue* args) {
        // With argc 2, v[0] and v[1] are copied and v[2] to v[8] are undefined. A null args array
        // gives nine undefined values. The widest reader, audio_play_sound_at, reads up to index
        // 8, which fits.
        for (int i = 0; i < kMaxRead; ++i) v[i] = i < argc && args ? args[i] : RValue_MakeUndefined();
    }
    int32_t I(int i) const { return ZKGetInt32(v, i); }
    double R(int i) const { return ZKGetReal(v, i); }
    float F(int i) const { return ZKGetFloat(v, i); }
};

// The result is replaced by a real, whatever kind it held before.
void SetReal(RValue& r, double d) { r = RValue_MakeReal(d); }

// Result kinds of the family.
#define AUDIO_OFF_RETURN \
    if (g_OptNoAudio) return

#define BI(name) void F_##name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

BI(audio_play_sound) {
    AUDIO_OFF_RETURN;
    result.kind = VALUE_REAL;
    Args a(argc, args);
    const int sound = a.I(0);
    const double priority = a.R(1);
    const int loop = a.I(2);
    // The loop flag is read as an integer and the priority as a real.
    SetReal(result, g_ops.PlaySound(sound, priority, loop));
}
BI(audio_stop_sound) { AUDIO_OFF_RETURN; g_ops.StopSound(Args(argc, args).I(0)); }
BI(audio_pause_sound) { AUDIO_OFF_RETURN; g_ops.PauseSound(Args(argc, args).I(0)); }
BI(audio_resume_sound) { AUDIO_OFF_RETURN; g_ops.ResumeSound(Args(argc, args).I(0)); }
BI(audio_pause_all) { AUDIO_OFF_RETURN; g_ops.PauseAll(); (void)argc; (void)args; }
BI(audio_resume_all) { AUDIO_OFF_RETURN; g_ops.ResumeAll(); (void)argc; (void)args; }
// StopAll is given false here.
BI(audio_stop_all) { AUDIO_OFF_RETURN; g_ops.StopAll(false); (void)argc; (void)args; }
BI(audio_is_playing) { AUDIO_OFF_RETURN; result.kind = VALUE_REAL; SetReal(result, g_ops.IsPlaying(Args(argc, args).I(0)) ? 1 : 0); }
BI(audio_is_paused) { AUDIO_OFF_RETURN; result.kind = VALUE_REAL; SetReal(result, g_ops.IsPaused(Args(argc, args).I(0)) ? 1 : 0); }
BI(audio_exists) { AUDIO_OFF_RETURN; result.kind = VALUE_REAL; SetReal(result, g_ops.Exists(Args(argc, args).I(0)) ? 1 : 0); }
BI(audio_get_type) { AUDIO_OFF_RETURN; result.kind = VALUE_REAL; SetReal(result, g_ops.GetType(Args(argc, args).I(0))); }
BI(audio_get_name) {
    AUDIO_OFF_RETURN;
    const char* name = g_ops.GetName(Args(argc, args).I(0));
    // A null name from the audio system becomes an empty string.
    RValue_CreateString(&result, name ? name : "");
}
BI(audio_sound_gain) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    const int id = a.I(0);
    const float gain = a.F(1);
    const int time = a.I(2);
    g_ops.SoundGain(id, gain, time);
}
BI(audio_sound_pitch) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    const int id = a.I(0);
    const float pitch = a.F(1);
    g_ops.SoundPitch(id, pitch);
}
BI(audio_sound_get_gain) { AUDIO_OFF_RETURN; result.kind = VALUE_REAL; SetReal(result, g_ops.SoundGetGain(Args(argc, args).I(0))); }
BI(audio_sound_get_pitch) { AUDIO_OFF_RETURN; result.kind = VALUE_REAL; SetReal(result, g_ops.SoundGetPitch(Args(argc, args).I(0))); }
BI(audio_sound_length) { AUDIO_OFF_RETURN; result.kind = VALUE_REAL; SetReal(result, g_ops.SoundLength(Args(argc, args).I(0))); }
BI(audio_sound_set_track_position) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    const int id = a.I(0);
    const float seconds = a.F(1);
    g_ops.SetTrackPos(id, seconds);
}
BI(audio_sound_get_track_position) { AUDIO_OFF_RETURN; result.kind = VALUE_REAL; SetReal(result, g_ops.GetTrackPos(Args(argc, args).I(0))); }
BI(audio_sound_get_listener_mask) {
    AUDIO_OFF_RETURN;
    result.kind = VALUE_REAL;
    SetReal(result, static_cast<double>(g_ops.GetListenerMask(Args(argc, args).I(0))));
}
BI(audio_sound_set_listener_mask) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    const int id = a.I(0);
    // The mask is read as a signed integer and reinterpreted as unsigned, so -1 becomes
    // 0xFFFFFFFF, every bit set.
    const uint32_t mask = static_cast<uint32_t>(a.I(1));
    g_ops.SetListenerMask(id, mask);
}
BI(audio_channel_num) { AUDIO_OFF_RETURN; g_ops.SetChannelCount(Args(argc, args).I(0)); }
BI(audio_system) { AUDIO_OFF_RETURN; result.kind = VALUE_REAL; SetReal(result, g_ops.IsNewSystem()); (void)argc; (void)args; }

// The deprecated music built-ins play nothing and say so.
#define DEPRECATED(name)                                        \
    BI(name) {                                                  \
        AUDIO_OFF_RETURN;                                       \
        (void)result; (void)argc; (void)args;                   \
        dbg_csol->Output(#name " :: deprecated function\n");    \
    }
// Each of these prints "<name> :: deprecated function" to the debug console and leaves result
// unchanged.
DEPRECATED(audio_play_music)
DEPRECATED(audio_stop_music)
DEPRECATED(audio_pause_music)
DEPRECATED(audio_resume_music)
DEPRECATED(audio_music_gain)
BI(audio_music_is_playing) {
    AUDIO_OFF_RETURN;
    (void)argc; (void)args;
    result.kind = VALUE_REAL;
    // Unlike the other deprecated built-ins, this one also answers 0.
    SetReal(result, 0);
    dbg_csol->Output("audio_music_is_playing :: deprecated function\n");
}

BI(audio_debug) {
    AUDIO_OFF_RETURN;
    // Any value above 0 passes true; 0 or a negative value passes false. The result is always 0.
    g_ops.Debug(Args(argc, args).I(0) > 0);
    SetReal(result, 0);
}

// ---- Listener and emitters ----
BI(audio_listener_position) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    // The forms without an index act on listener 0. audio_listener_position(x, y, z) calls the
    // same entry as audio_listener_set_position(0, x, y, z).
    g_ops.ListenerSetPosition(0, a.F(0), a.F(1), a.F(2));
}
BI(audio_listener_velocity) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.ListenerSetVelocity(0, a.F(0), a.F(1), a.F(2));
}
BI(audio_listener_orientation) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.ListenerSetOrientation(0, a.F(0), a.F(1), a.F(2), a.F(3), a.F(4), a.F(5));
}
BI(audio_listener_set_position) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.ListenerSetPosition(a.I(0), a.F(1), a.F(2), a.F(3));
}
BI(audio_listener_set_velocity) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.ListenerSetVelocity(a.I(0), a.F(1), a.F(2), a.F(3));
}
BI(audio_listener_set_orientation) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.ListenerSetOrientation(a.I(0), a.F(1), a.F(2), a.F(3), a.F(4), a.F(5), a.F(6));
}
BI(audio_listener_get_data) { AUDIO_OFF_RETURN; SetReal(result, g_ops.ListenerGetData(Args(argc, args).I(0))); }
// Like the listener forms without an index, this sets listener 0's gain.
BI(audio_master_gain) { AUDIO_OFF_RETURN; g_ops.SetMasterGain(0, Args(argc, args).F(0)); }
BI(audio_set_master_gain) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.SetMasterGain(a.I(0), a.F(1));
}
BI(audio_get_master_gain) { AUDIO_OFF_RETURN; SetReal(result, g_ops.GetMasterGain(Args(argc, args).I(0))); }
BI(audio_get_listener_mask) {
    AUDIO_OFF_RETURN;
    (void)argc; (void)args;
    SetReal(result, static_cast<double>(g_ops.GetGlobalListenerMask()));
}
BI(audio_set_listener_mask) { AUDIO_OFF_RETURN; g_ops.SetGlobalListenerMask(static_cast<uint32_t>(Args(argc, args).I(0))); }
BI(audio_get_listener_info) { AUDIO_OFF_RETURN; SetReal(result, g_ops.GetListenerInfo(Args(argc, args).I(0))); }
BI(audio_get_listener_count) { AUDIO_OFF_RETURN; (void)argc; (void)args; SetReal(result, g_ops.GetListenerCount()); }
BI(audio_emitter_create) { AUDIO_OFF_RETURN; (void)argc; (void)args; SetReal(result, g_ops.EmitterCreate()); }
BI(audio_emitter_free) { AUDIO_OFF_RETURN; g_ops.EmitterFree(Args(argc, args).I(0)); }
BI(audio_emitter_exists) { AUDIO_OFF_RETURN; SetReal(result, g_ops.EmitterExists(Args(argc, args).I(0)) ? 1 : 0); }
BI(audio_emitter_position) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.EmitterSetPosition(a.I(0), a.F(1), a.F(2), a.F(3));
}
BI(audio_emitter_velocity) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.EmitterSetVelocity(a.I(0), a.F(1), a.F(2), a.F(3));
}
BI(audio_emitter_falloff) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.EmitterSetFalloff(a.I(0), a.F(1), a.F(2), a.F(3));
}
BI(audio_emitter_gain) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.EmitterSetGain(a.I(0), a.F(1));
}
BI(audio_emitter_pitch) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.EmitterSetPitch(a.I(0), a.F(1));
}
BI(audio_emitter_get_gain) { AUDIO_OFF_RETURN; SetReal(result, g_ops.EmitterGetGain(Args(argc, args).I(0))); }
BI(audio_emitter_get_pitch) { AUDIO_OFF_RETURN; SetReal(result, g_ops.EmitterGetPitch(Args(argc, args).I(0))); }
// The six coordinate getters pick one value of the emitter's position or velocity.
#define EMITTER_COORD(name, getter, field)                          \
    BI(name) {                                                      \
        AUDIO_OFF_RETURN;                                           \
        float v[3];                                                 \
        g_ops.getter(Args(argc, args).I(0), &v[0], &v[1], &v[2]);   \
        SetReal(result, v[field]);                                  \
    }
// All three coordinates are fetched and one is picked. audio_emitter_get_vy reads the velocity and
// returns v[1].
EMITTER_COORD(audio_emitter_get_x, EmitterGetPosition, 0)
EMITTER_COORD(audio_emitter_get_y, EmitterGetPosition, 1)
EMITTER_COORD(audio_emitter_get_z, EmitterGetPosition, 2)
EMITTER_COORD(audio_emitter_get_vx, EmitterGetVelocity, 0)
EMITTER_COORD(audio_emitter_get_vy, EmitterGetVelocity, 1)
EMITTER_COORD(audio_emitter_get_vz, EmitterGetVelocity, 2)
BI(audio_emitter_get_listener_mask) {
    AUDIO_OFF_RETURN;
    SetReal(result, static_cast<double>(g_ops.EmitterGetListenerMask(Args(argc, args).I(0))));
}
BI(audio_emitter_set_listener_mask) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.EmitterSetListenerMask(a.I(0), static_cast<uint32_t>(a.I(1)));
}
BI(audio_falloff_set_model) { AUDIO_OFF_RETURN; g_ops.SetFalloffModel(Args(argc, args).I(0)); }
BI(audio_play_sound_at) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    // Nine arguments: the sound, six reals, an integer at index 7 and a real at index 8.
    SetReal(result, g_ops.PlaySoundAt(a.I(0), a.F(1), a.F(2), a.F(3), a.F(4), a.F(5), a.F(6), a.I(7), a.R(8)));
}
BI(audio_play_sound_on) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    // The sound, two integers, then a real priority.
    SetReal(result, g_ops.PlaySoundOn(a.I(0), a.I(1), a.I(2), a.R(3)));
}

// ---- Audio groups ----
BI(audio_group_load) { AUDIO_OFF_RETURN; SetReal(result, g_ops.GroupLoad(Args(argc, args).I(0)) ? 1 : 0); }
BI(audio_group_unload) { AUDIO_OFF_RETURN; SetReal(result, g_ops.GroupUnload(Args(argc, args).I(0)) ? 1 : 0); }
BI(audio_group_is_loaded) { AUDIO_OFF_RETURN; SetReal(result, g_ops.GroupIsLoaded(Args(argc, args).I(0)) ? 1 : 0); }
BI(audio_group_load_progress) { AUDIO_OFF_RETURN; SetReal(result, g_ops.GroupProgress(Args(argc, args).I(0))); }
BI(audio_group_name) {
    AUDIO_OFF_RETURN;
    const char* name = g_ops.GroupName(Args(argc, args).I(0));
    RValue_CreateString(&result, name ? name : "");
}
BI(audio_group_stop_all) { AUDIO_OFF_RETURN; g_ops.GroupStopAll(Args(argc, args).I(0)); }
BI(audio_group_set_gain) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    g_ops.GroupSetGain(a.I(0), a.F(1), a.I(2));
}

// ---- Buffer sounds, queues, streams, recording ----
BI(audio_create_buffer_sound) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    // All six arguments are passed as integers.
    SetReal(result, g_ops.CreateBufferSound(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4), a.I(5)));
}
BI(audio_free_buffer_sound) { AUDIO_OFF_RETURN; SetReal(result, g_ops.FreeBufferSound(Args(argc, args).I(0))); }
BI(audio_create_play_queue) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    SetReal(result, g_ops.CreatePlayQueue(a.I(0), a.I(1), a.I(2)));
}
BI(audio_free_play_queue) { AUDIO_OFF_RETURN; SetReal(result, g_ops.FreePlayQueue(Args(argc, args).I(0))); }
BI(audio_queue_sound) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    SetReal(result, g_ops.QueueSound(a.I(0), a.I(1), a.I(2), a.I(3)));
}
BI(audio_create_stream) {
    AUDIO_OFF_RETURN;
    // The name is read straight from the call when one was passed; otherwise an empty ZKStringArg
    // goes to CreateStream. The Args copy is not used here.
    const ZKStringArg name = argc > 0 ? ZKGetString(args, 0) : ZKStringArg();
    SetReal(result, g_ops.CreateStream(name.c_str()));
}
BI(audio_destroy_stream) { AUDIO_OFF_RETURN; SetReal(result, g_ops.DestroyStream(Args(argc, args).I(0))); }
BI(audio_get_recorder_count) { AUDIO_OFF_RETURN; (void)argc; (void)args; SetReal(result, g_ops.GetRecorderCount()); }
BI(audio_get_recorder_info) { AUDIO_OFF_RETURN; SetReal(result, g_ops.GetRecorderInfo(Args(argc, args).I(0))); }
BI(audio_start_recording) { AUDIO_OFF_RETURN; SetReal(result, g_ops.StartRecording(Args(argc, args).I(0))); }
// The one built-in of the family that runs under -noaudio too.
BI(audio_stop_recording) { SetReal(result, g_ops.StopRecording(Args(argc, args).I(0))); }

// ---- Sync groups ----
BI(audio_create_sync_group) { AUDIO_OFF_RETURN; SetReal(result, g_ops.CreateSyncGroup(Args(argc, args).I(0) > 0)); }
BI(audio_play_in_sync_group) {
    AUDIO_OFF_RETURN;
    Args a(argc, args);
    SetReal(result, g_ops.PlayInSyncGroup(a.I(0), a.I(1)));
}
// Each of these calls its entry with argument 0 and answers 0, whatever the entry did.
#define SYNC_ZERO(name, op)                      \
    BI(name) {                                   \
        AUDIO_OFF_RETURN;                        \
        g_ops.op(Args(argc, args).I(0));         \
        SetReal(result, 0);                      \
    }
SYNC_ZERO(audio_destroy_sync_group, DestroySyncGroup)
SYNC_ZERO(audio_start_sync_group, StartSyncGroup)
SYNC_ZERO(audio_stop_sync_group, StopSyncGroup)
SYNC_ZERO(audio_pause_sync_group, PauseSyncGroup)
SYNC_ZERO(audio_resume_sync_group, ResumeSyncGroup)
SYNC_ZERO(audio_sync_group_debug, SyncGroupDebug)
BI(audio_sync_group_get_track_pos) { AUDIO_OFF_RETURN; SetReal(result, g_ops.SyncGroupGetTrackPos(Args(argc, args).I(0))); }
BI(audio_sync_group_is_playing) { AUDIO_OFF_RETURN; SetReal(result, g_ops.SyncGroupIsPlaying(Args(argc, args).I(0)) ? 1 : 0); }


// The older sound system's built-ins: each returns at once unless that system answers them, then
// works on an existing sound (or reports "Sound does not exist.").
#define LEGACY_SOUND(name, newAudioCounts, body)                        \
    BI(name) {                                                          \
        (void)result;                                                   \
        if (!Sound_LegacyActive(newAudioCounts)) return;                \
        Args a(argc, args);                                             \
        CSound* s = Sound_Checked(a.I(0));                              \
        if (!s) return;                                                 \
        body;                                                           \
    }
// sound_play and sound_loop differ only in the loop flag. sound_volume stores the volume on the
// record before applying it with a third value of 1. sound_fade applies argument 1 with argument 2
// as its time and stores nothing.
LEGACY_SOUND(sound_play, true, Sound_PlayRecord(s, false))
LEGACY_SOUND(sound_loop, true, Sound_PlayRecord(s, true))
LEGACY_SOUND(sound_volume, true, { s->volume = a.R(1); Sound_SetVolume(s->slot, s->volume, 1); })
LEGACY_SOUND(sound_fade, true, Sound_SetVolume(s->slot, a.R(1), a.I(2)))
// These take their arguments and change nothing.
#define LEGACY_CHECK_ONLY(name, newAudioCounts) LEGACY_SOUND(name, newAudioCounts, (void)s)
LEGACY_CHECK_ONLY(sound_pan, true)
LEGACY_CHECK_ONLY(sound_effect_set, true)
LEGACY_CHECK_ONLY(sound_effect_chorus, true)
LEGACY_CHECK_ONLY(sound_effect_compressor, true)
LEGACY_CHECK_ONLY(sound_effect_echo, true)
LEGACY_CHECK_ONLY(sound_effect_flanger, true)
LEGACY_CHECK_ONLY(sound_effect_gargle, true)
LEGACY_CHECK_ONLY(sound_effect_equalizer, true)
LEGACY_CHECK_ONLY(sound_effect_reverb, true)
LEGACY_CHECK_ONLY(sound_3d_set_sound_position, true)
// Only -noaudio turns these three away, so under the audio system they report every index.
LEGACY_CHECK_ONLY(sound_3d_set_sound_velocity, false)
LEGACY_CHECK_ONLY(sound_3d_set_sound_distance, false)
LEGACY_CHECK_ONLY(sound_3d_set_sound_cone, false)
BI(sound_stop) {
    (void)result;
    const int index = Args(argc, args).I(0);  // read (and its kind checked) before anything else
    // When the legacy system is inactive, nothing but the argument read happens.
    if (!Sound_LegacyActive(true)) return;
    if (CSound* s = Sound_Checked(index)) Sound_Stop(s->fileName.c_str(), s->slot);
}
BI(sound_stop_all) {
    (void)result; (void)argc; (void)args;
    if (Sound_LegacyActive(true)) Sound_StopAll();
}
BI(sound_isplaying) {
    // When the legacy system is inactive, result is left as it was.
    if (!Sound_LegacyActive(true)) return;
    // Sound_Data is used here, not Sound_Checked, so a missing sound answers 0 without a report.
    CSound* s = Sound_Data(Args(argc, args).I(0));
    // GetSoundId runs first and its value is discarded by the comma operator; the answer comes
    // from Sound_IsPlaying alone.
    const bool playing = s && (s->GetSoundId(), Sound_IsPlaying(s->fileName.c_str(), s->slot));
    SetReal(result, playing ? 1 : 0);
}
BI(sound_global_volume) {
    (void)result;
    // The volume is read as a float and set only while the legacy system is active.
    if (Sound_LegacyActive(true)) Sound_SetMasterVolume(Args(argc, args).F(0));
}
// These two accept their arguments and do nothing.
BI(sound_background_tempo) { (void)result; (void)argc; (void)args; }
BI(sound_set_search_directory) { (void)result; (void)argc; (void)args; }

// The CD player and the raw command; none of them looks at the audio flags.
#define CD_NUMBER(name, call) \
    BI(name) { Args a(argc, args); (void)a; SetReal(result, static_cast<double>(call)); }
#define CD_ACTION(name, call) \
    BI(name) { (void)result; Args a(argc, args); (void)a; call; }
// Each CD action returns without touching result.
CD_ACTION(cd_init, CDAudio_Init())
CD_NUMBER(cd_present, CDAudio_Present() ? 1 : 0)
CD_NUMBER(cd_number, CDAudio_TrackCount())
CD_NUMBER(cd_playing, CDAudio_IsPlaying() ? 1 : 0)
CD_NUMBER(cd_paused, CDAudio_IsPaused() ? 1 : 0)
CD_NUMBER(cd_track, CDAudio_Track())
CD_NUMBER(cd_length, CDAudio_Length())
CD_NUMBER(cd_track_length, CDAudio_TrackLength(a.I(0)))
CD_NUMBER(cd_position, CDAudio_Position())
CD_NUMBER(cd_track_position, CDAudio_TrackPosition())
CD_ACTION(cd_play, CDAudio_Play(a.I(0), a.I(1)))
CD_ACTION(cd_stop, CDAudio_Stop())
CD_ACTION(cd_pause, CDAudio_Pause())
CD_ACTION(cd_resume, CDAudio_Resume())
CD_ACTION(cd_set_position, CDAudio_SetPosition(a.I(0)))
CD_ACTION(cd_set_track_position, CDAudio_SetTrackPosition(a.I(0)))
CD_ACTION(cd_open_door, CDAudio_OpenDoor())
CD_ACTION(cd_close_door, CDAudio_CloseDoor())
BI(MCI_command) {
    const ZKStringArg command = argc > 0 ? ZKGetString(args, 0) : ZKStringArg();
    // The reply's c_str is copied into result before the temporary string ends with the statement.
    RValue_CreateString(&result, MCI_Command(command.c_str()).c_str());
    (void)argc;
}


// The same row shape as the other families: name, function and argument count.
#define ROW(name, argc) {#name, F_##name, argc}

const FunctionRow kEntries[] = {
    ROW(sound_play, 1), ROW(sound_loop, 1), ROW(sound_stop, 1),
    ROW(sound_stop_all, 0), ROW(sound_isplaying, 1), ROW(sound_volume, 2),
    ROW(sound_fade, 3), ROW(sound_pan, 2), ROW(sound_background_tempo, 1),
    ROW(sound_global_volume, 1), ROW(sound_set_search_directory, 1),
    ROW(sound_effect_set, 2), ROW(sound_effect_chorus, 8),
    ROW(sound_effect_compressor, 7), ROW(sound_effect_echo, 6),
    ROW(sound_effect_flanger, 8), ROW(sound_effect_gargle, 3),
    ROW(sound_effect_equalizer, 4), ROW(sound_effect_reverb, 5),
    ROW(sound_3d_set_sound_position, 4), ROW(sound_3d_set_sound_velocity, 4),
    ROW(sound_3d_set_sound_distance, 3), ROW(sound_3d_set_sound_cone, 7),
    ROW(cd_init, 0), ROW(cd_present, 0), ROW(cd_number, 0),
    ROW(cd_playing, 0), ROW(cd_paused, 0), ROW(cd_track, 0),
    ROW(cd_length, 0), ROW(cd_track_length, 1), ROW(cd_position, 0),
    ROW(cd_track_position, 0), ROW(cd_play, 2), ROW(cd_stop, 0),
    ROW(cd_pause, 0), ROW(cd_resume, 0), ROW(cd_set_position, 1),
    ROW(cd_set_track_position, 1), ROW(cd_open_door, 0), ROW(cd_close_door, 0),
    ROW(MCI_command, 1),
    ROW(audio_listener_position, 3), ROW(audio_listener_velocity, 3),
    ROW(audio_listener_orientation, 6), ROW(audio_emitter_position, 4),
    ROW(audio_emitter_velocity, 4), ROW(audio_system, 0),
    ROW(audio_emitter_create, 0), ROW(audio_emitter_free, 1),
    ROW(audio_play_sound, 3), ROW(audio_play_sound_on, 4), ROW(audio_play_sound_at, 9),
    ROW(audio_falloff_set_model, 1), ROW(audio_stop_sound, 1), ROW(audio_pause_sound, 1),
    ROW(audio_resume_sound, 1), ROW(audio_pause_all, 0), ROW(audio_resume_all, 0), ROW(audio_is_playing, 1),
    ROW(audio_is_paused, 1), ROW(audio_exists, 1), ROW(audio_master_gain, 1),
    ROW(audio_emitter_exists, 1), ROW(audio_get_type, 1), ROW(audio_emitter_gain, 2),
    ROW(audio_emitter_pitch, 2), ROW(audio_emitter_falloff, 4), ROW(audio_channel_num, 1),
    ROW(audio_play_music, 2), ROW(audio_stop_music, 0), ROW(audio_pause_music, 0), ROW(audio_resume_music, 0),
    ROW(audio_music_is_playing, 0), ROW(audio_music_gain, 2), ROW(audio_sound_gain, 3), ROW(audio_sound_pitch, 2),
    ROW(audio_stop_all, 0), ROW(audio_sound_length, 1), ROW(audio_emitter_get_gain, 1),
    ROW(audio_emitter_get_pitch, 1), ROW(audio_emitter_get_x, 1),
    ROW(audio_emitter_get_y, 1), ROW(audio_emitter_get_z, 1),
    ROW(audio_emitter_get_vx, 1), ROW(audio_emitter_get_vy, 1),
    ROW(audio_emitter_get_vz, 1), ROW(audio_listener_set_position, 4),
    ROW(audio_listener_set_velocity, 4), ROW(audio_listener_set_orientation, 7),
    ROW(audio_listener_get_data, 1), ROW(audio_set_master_gain, 2),
    ROW(audio_get_master_gain, 1), ROW(audio_sound_get_gain, 1), ROW(audio_sound_get_pitch, 1),
    ROW(audio_get_name, 1), ROW(audio_sound_set_track_position, 2), ROW(audio_sound_get_track_position, 1),
    ROW(audio_group_load, 1), ROW(audio_group_unload, 1),
    ROW(audio_group_is_loaded, 1), ROW(audio_group_load_progress, 1),
    ROW(audio_group_name, 1), ROW(audio_group_stop_all, 1),
    ROW(audio_group_set_gain, 3), ROW(audio_create_buffer_sound, 6),
    ROW(audio_free_buffer_sound, 1), ROW(audio_create_play_queue, 3),
    ROW(audio_free_play_queue, 0), ROW(audio_queue_sound, 4),
    ROW(audio_start_recording, 1), ROW(audio_stop_recording, 1),
    ROW(audio_get_recorder_count, 0), ROW(audio_get_recorder_info, 1),
    ROW(audio_sound_get_listener_mask, 1), ROW(audio_sound_set_listener_mask, 2),
    ROW(audio_emitter_get_listener_mask, 1), ROW(audio_emitter_set_listener_mask, 2),
    ROW(audio_get_listener_mask, 0), ROW(audio_set_listener_mask, 1),
    ROW(audio_get_listener_info, 0), ROW(audio_get_listener_count, 0),
    ROW(audio_create_sync_group, 1), ROW(audio_destroy_sync_group, 1),
    ROW(audio_play_in_sync_group, 4), ROW(audio_start_sync_group, 1),
    ROW(audio_pause_sync_group, 1), ROW(audio_resume_sync_group, 1),
    ROW(audio_stop_sync_group, 1), ROW(audio_sync_group_get_track_pos, 1),
    ROW(audio_sync_group_debug, 1), ROW(audio_sync_group_is_playing, 1),
    ROW(audio_create_stream, 1), ROW(audio_destroy_stream, 1),
    ROW(audio_debug, 1),
};
// The build fails if the table ever holds other than 135 rows.
static_assert(sizeof kEntries / sizeof kEntries[0] == 135, "the sound, CD and audio families have 135 built-ins");

}  // namespace

// Returns a reference, so writes to the table change what every built-in calls.
AudioBuiltinOps& Function_Sound_Ops() { return g_ops; }
// Copies the defaults back over the whole table, undoing any replaced entries.
void Function_Sound_ResetOps() { g_ops = kAudioOps; }

void Function_Sound_Init() {
    // Unlike the shader and skeleton families, these rows are registered with 0 as the second
    // argument.
    Function_AddRows(kEntries, 0);
}
