/*
 * Keeps the older sound system's sound list, its slots, and the sound hardware that plays them
 * through the audio layer. Records come from the SOND chunk through Sound_Init, with wave images
 * attached from the AUDO chunk by Wave_Init, or from files at run time through Sound_Add and
 * Sound_Replace. A record's Prepare takes a slot through Sound_CreateFromWave, which gives each
 * non-music slot a hardware sound of one buffer and four sources. Sound_Play and its siblings
 * route by file name: an .mp3, .mid or .midi name goes to the music player and is remembered in
 * g_musicName, while any other name goes to the slot's hardware sound. Volume changes become
 * per-frame fades that SoundHardware::Tick advances when Sound_Tick runs; every play call does
 * nothing until Sound_InitHardware has made the hardware.
 */
#include "Sound/Sound_Main.h"

#include <vector>

#include "Code/Code_Constant.h"
#include "Code/Code_DataView.h"
#include "Debug/Profiler.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Main.h"
#include "Services/RunLoop.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/FrameTimer.h"
#include "Services/RunSettings.h"
#include "Services/Options.h"
#include "Script/Script_Options.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Sound_Mci.h"
#include "Sound/ZKOpenAL/ALCdevice.h"
#include "Support/Support_Stream.h"

using namespace zkal;

namespace {

// A slot handed out by Sound_AllocSlot; kind 1 marks a music slot, which never gets a hardware
// sound. Nothing in this file clears inUse, and ReleaseHardware drops all slots at once.
struct SoundSlot {
    bool inUse = false;
    int32_t kind = 0;
    HardwareSound* hardware = nullptr;
};

// The sound list: records and names side by side; an index names a sound while its record is set.
struct SoundList {
    // records[i] and names[i] describe the same sound; every change below resizes both vectors
    // together.
    std::vector<CSound*> records;
    std::vector<std::string> names;
};

SoundList g_list;
std::vector<SoundSlot> g_slots;
SoundHardware* g_hardware = nullptr;
SoundMusicState g_music;
// True while g_musicName holds the music last started by Sound_Play; Sound_Stop on that exact name
// clears both.
bool g_hasMusicName = false;
std::string g_musicName;   // file name of the sound last started as music
// CSound::Prepare sets this only around its load calls and puts it back to "" on every path,
// because it points into a record's fileName.
const char* g_loadName = "";  // labels the buffer SoundHardware::Load makes

// One SOND entry is a name reference at 0 followed by eight 4-byte fields at 4 through 32, so 4 +
// 8 * 4 = 36 bytes.
constexpr size_t kSondEntrySize = 36;

// Null when there is no current context device or when AsStepped answers null.
ALCdevice_stepped* SteppedDevice() {
    ALCdevice_struct* d = alcGetContextsDevice(alcGetCurrentContext());
    return d ? d->AsStepped() : nullptr;
}

// The comparison is case-sensitive. For "a.mp3" with ".mp3", n is 4 and the compare starts at
// index 1; "A.MP3" does not match.
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Slot indices start again from 0 after this.
void ReleaseHardware() {
    for (SoundSlot& s : g_slots) delete s.hardware;
    g_slots.clear();
}

// Fades step at this rate: the frame timer from major version 2 on, otherwise the room speed while
// a room runs, otherwise 30.
int FrameRate() {
    if (g_General.major >= 2) return static_cast<int>(g_FrameTimer.GetFPS());
    return g_RunRoom ? Run_RoomSpeed() : 30;
}

// At 30 fps a step lasts 1000 / 30 = 33 ms, so 500 ms gives 15 steps and 0 ms gives 1 step,
// applied on the next tick. A rate above 1000 would make the step 0, so it is held at 1 to keep
// the division defined.
int FadeSteps(int timeMs) {
    const int rate = FrameRate();
    int stepLength = rate > 0 ? 1000 / rate : 1000;
    if (stepLength < 1) stepLength = 1;
    const int steps = timeMs / stepLength;
    return steps < 1 ? 1 : steps;
}

// The slot's hardware sound when the slot exists.
SoundSlot* Slot(int slot) {
    // Null for a negative or past-the-end index, including the -1 carried by a record with no
    // slot.
    return slot >= 0 && slot < static_cast<int>(g_slots.size()) ? &g_slots[static_cast<size_t>(slot)] : nullptr;
}

}  // namespace

// ---- CSound ----

CSound::CSound() { Clear(); }
// Clear also deletes the owned file stream.
CSound::~CSound() { Clear(); }

// wave, waveSize and audioIndex are left untouched, so InitFromEntry can Clear first and the
// pointers set by Wave_Init survive.
void CSound::Clear() {
    kind = -1;
    extension.clear();
    fileName.clear();
    delete data;
    data = nullptr;
    volume = 1.0;
    pan = 0.0;
    effects = 0;
    preload = true;
    slot = -1;
}

// The whole 36-byte entry must fit before any field is read. Fields are read straight into
// members, so a failure part-way leaves partial values, and the second Clear removes them.
bool CSound::InitFromEntry(const DataView& v, size_t entry) {
    Clear();
    uint32_t extRef = 0, fileRef = 0;
    int32_t preloadWord = 0;
    float vol = 0, panning = 0;
    const char* ext = nullptr;
    const char* file = nullptr;
    if (!v.Has(entry, kSondEntrySize) || !v.S32(entry + 4, &kind) || !v.U32(entry + 8, &extRef) ||
        !v.U32(entry + 12, &fileRef) || !v.S32(entry + 16, &effects) || !v.F32(entry + 20, &vol) ||
        !v.F32(entry + 24, &panning) || !v.S32(entry + 28, &preloadWord) || !v.S32(entry + 32, &audioIndex) ||
        !v.StringRef(extRef, &ext) || !v.StringRef(fileRef, &file)) {
        Clear();
        return false;
    }
    // A null text reference gives the empty string.
    extension = ext ? ext : "";
    fileName = file ? file : "";
    volume = vol;
    pan = panning;
    preload = preloadWord != 0;
    return true;
}

bool CSound::LoadFromFile(const char* file, int newKind, bool newPreload) {
    Clear();
    // Only the save area and the game folder are read, as CStream::LoadFile reads them.
    if (!file || (!LoadSave_SaveFileExists(file) && !LoadSave_BundleFileExists(file))) return false;
    // Both helpers return allocated copies, which MemoryManager frees once they are copied.
    char* ext = File_GetExtension(file);
    char* name = File_GetName(file);
    extension = ext ? ext : "";
    fileName = name ? name : "";
    MemoryManager::Free(ext);
    MemoryManager::Free(name);
    data = new CStream;
    data->LoadFile(file, 0);
    kind = newKind;
    preload = newPreload;
    // A sound added without preload gets its slot later, from GetSoundId on first use.
    if (preload) Prepare();
    return true;
}

void CSound::PrepareIfPreload() {
    if (preload) Prepare();
}

int CSound::GetSoundId() {
    // -1 means not prepared. A Prepare that makes no slot leaves -1, so every later call tries
    // again.
    if (slot == -1) Prepare();
    return slot;
}

// Cases traced: kind 1 or 3 with ".mp3" gets a music slot and returns before the volume call; kind
// 2 with ".mp3" gets no slot; kind 0 or 2 with a wave image or stream gets a hardware sound, and
// the wave is preferred over the stream; kind 3 with another extension skips the middle branch and
// gets a music slot at the end; kind -1 gets nothing.
void CSound::Prepare() {
    g_loadName = fileName.c_str();
    // compare(0, 4, ".mp3") matches an extension that begins with ".mp3". Kind 0 never takes this
    // branch.
    if (kind != 0 && extension.compare(0, 4, ".mp3") == 0) {
        // Music plays by its file name; kind 2 with an MP3 extension gets no slot (nothing to load).
        if (kind == 1 || kind == 3) slot = Sound_CreateFromWave(nullptr, 0, kind);
        g_loadName = "";
        return;
    }
    if (kind >= 0 && kind != 3) {
        if (!wave && !data) {
            g_loadName = "";
            return;
        }
        slot = wave ? Sound_CreateFromWave(wave, waveSize, kind) : Sound_CreateFromStream(data, kind);
    }
    if (kind == 3) slot = Sound_CreateFromWave(nullptr, 0, 3);
    g_loadName = "";
    // A 0 ms time makes a one-step fade, so the record's volume lands on the next tick.
    if (slot >= 0) Sound_SetVolume(slot, volume, 0);
}

// ---- sound list ----

void Sound_ClearAll() {
    // Each CSound destructor deletes its own stream; the slot table is left as it is.
    for (CSound* s : g_list.records) delete s;
    g_list.records.clear();
    g_list.names.clear();
}

void Sound_FreeAll() { Sound_ClearAll(); }

// A deleted index stays in the list as null, so later indices keep their numbers.
bool Sound_Exists(int index) {
    return index >= 0 && index < static_cast<int>(g_list.records.size()) &&
           g_list.records[static_cast<size_t>(index)] != nullptr;
}
const char* Sound_GetName(int index) {
    return Sound_Exists(index) ? g_list.names[static_cast<size_t>(index)].c_str() : "<undefined>";
}
int Sound_Find(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_list.records.size(); ++i)
        if (g_list.records[i] && g_list.names[i] == name) return static_cast<int>(i);
    return -1;
}
CSound* Sound_Data(int index) { return Sound_Exists(index) ? g_list.records[static_cast<size_t>(index)] : nullptr; }
int Sound_GetCount() { return static_cast<int>(g_list.records.size()); }

// The record and name are appended before the load, so a failed load still grows Sound_GetCount by
// one while the caller gets -1.
int Sound_Add(const char* file, int kind, bool preload) {
    auto* s = new CSound;
    g_list.records.push_back(s);
    g_list.names.emplace_back(file ? file : "");
    const bool ok = s->LoadFromFile(file, kind, preload);
    return ok ? static_cast<int>(g_list.records.size()) - 1 : -1;
}

// Only the range is checked, so a deleted (null) index can be refilled here; the entry's name is
// left unchanged.
bool Sound_Replace(int index, const char* file, int kind, bool preload) {
    if (index < 0 || index >= static_cast<int>(g_list.records.size())) return false;
    CSound*& slot = g_list.records[static_cast<size_t>(index)];
    delete slot;
    slot = new CSound;
    return slot->LoadFromFile(file, kind, preload);
}

// The null hole keeps every other index valid, and Sound_Find then skips the entry.
bool Sound_Delete(int index) {
    if (!Sound_Exists(index)) return false;
    delete g_list.records[static_cast<size_t>(index)];
    g_list.records[static_cast<size_t>(index)] = nullptr;
    g_list.names[static_cast<size_t>(index)].clear();
    return true;
}

// The list holds a count at `offset` followed by count 4-byte entry offsets; an offset of 0 marks
// an absent sound that stays null. One bad entry empties the whole list and answers false.
bool Sound_Init(const DataView& v, size_t offset, size_t length) {
    dbg_csol->Output("Sound_Init()\n");
    Sound_ClearAll();
    uint32_t count;
    if (!v.List(offset, offset + length, &count)) return false;
    g_list.records.assign(count, nullptr);
    g_list.names.assign(count, std::string());
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0, nameRef = 0;
        v.U32(offset + 4 + 4 * size_t{i}, &entry);
        if (entry == 0) continue;
        const char* name = nullptr;
        auto* s = new CSound;
        // The name reference is the entry's first word, at entry + 0.
        if (!v.U32(entry, &nameRef) || !v.StringRef(nameRef, &name) || !s->InitFromEntry(v, entry)) {
            delete s;
            Sound_ClearAll();
            return false;
        }
        g_list.records[i] = s;
        g_list.names[i] = name ? name : "";  // a nameless entry gets the empty name
    }
    return true;
}

// Walks the records, so it must run after Sound_Init. Each audio entry is a 4-byte size followed
// by that many bytes. For at = 100 and size 2000, wave = base + 104, and bytes 104 through 2103
// must lie inside the block. The pointer is not owned and depends on the block staying alive.
bool Wave_Init(const DataView& v, size_t offset, size_t length) {
    dbg_csol->Output("Wave_Init()\n");
    uint32_t count;
    if (!v.List(offset, offset + length, &count)) return false;
    for (CSound* s : g_list.records) {
        if (!s) continue;
        // Reset first, so a record whose audio is rejected ends with no wave instead of an earlier
        // one.
        s->wave = nullptr;
        s->waveSize = 0;
        // An audio index outside the chunk, or an entry that does not fit the block, gives no wave.
        if (s->audioIndex < 0 || static_cast<uint32_t>(s->audioIndex) >= count) continue;
        uint32_t at = 0, size = 0;
        v.U32(offset + 4 + 4 * static_cast<size_t>(s->audioIndex), &at);
        if (at == 0 || !v.U32(at, &size) || !v.Has(size_t{at} + 4, size)) continue;
        s->wave = v.base + at + 4;
        s->waveSize = size;
    }
    return true;
}

// ---- slots ----

int Sound_AllocSlot(int kind) {
    // First fit: the lowest slot not in use is reused, otherwise one is appended.
    size_t i = 0;
    while (i < g_slots.size() && g_slots[i].inUse) ++i;
    if (i == g_slots.size()) g_slots.emplace_back();
    g_slots[i].inUse = true;
    // Kind 3 is stored as 1, so both kinds are music slots for SetVolume and get no hardware
    // sound.
    g_slots[i].kind = kind == 3 ? 1 : kind;
    g_slots[i].hardware = nullptr;
    return static_cast<int>(i);
}

int Sound_CreateFromWave(const uint8_t* wave, size_t size, int kind) {
    const int slot = Sound_AllocSlot(kind);
    SoundSlot& s = g_slots[static_cast<size_t>(slot)];
    // A slot also gets no hardware sound before Sound_InitHardware, and a null wave makes Load
    // answer null.
    if (s.kind != 1 && g_hardware) s.hardware = g_hardware->Load(wave, size);
    return slot;
}

int Sound_CreateFromStream(CStream* stream, int kind) {
    return Sound_CreateFromWave(stream ? stream->memory : nullptr, stream ? static_cast<size_t>(stream->size) : 0,
                                kind);
}

int Sound_SlotCount() { return static_cast<int>(g_slots.size()); }
HardwareSound* Sound_SlotHardware(int slot) {
    SoundSlot* s = Slot(slot);
    return s ? s->hardware : nullptr;
}

// The music name is remembered so that Sound_Stop and Sound_IsPlaying can recognise it by file
// name alone.
void Sound_Play(const char* file, int slot, bool loop) {
    if (g_OptNoAudio || !g_hardware) return;
    const std::string name = file ? file : "";
    if (EndsWith(name, ".mp3")) {
        g_hasMusicName = true;
        g_musicName = name;
        g_hardware->PlayMP3(name.c_str(), loop);
    } else if (EndsWith(name, ".mid") || EndsWith(name, ".midi")) {
        g_hasMusicName = true;
        g_musicName = name;
        g_hardware->PlayMIDI(name.c_str(), loop);
    } else if (SoundSlot* s = Slot(slot)) {
        // A slot with no hardware sound reaches Play as null, and Play then does nothing.
        g_hardware->Play(s->hardware, loop);
    }
}

void Sound_Stop(const char* file, int slot) {
    if (g_OptNoAudio || !g_hardware) return;
    // Music stops only for the exact name last started; any other name stops all four sources of
    // the slot.
    if (g_hasMusicName && file && g_musicName == file) {
        g_hardware->StopMusic();
        g_hasMusicName = false;
        g_musicName.clear();
    } else if (SoundSlot* s = Slot(slot)) {
        g_hardware->Stop(s->hardware);
    }
}

bool Sound_IsPlaying(const char* file, int slot) {
    if (g_OptNoAudio || !g_hardware) return false;
    // MIDI names ask PlayingMP3 too, since MIDI plays as the MP3 of the same name.
    if (g_hasMusicName && file && g_musicName == file) return g_hardware->PlayingMP3();
    if (SoundSlot* s = Slot(slot)) return g_hardware->Playing(s->hardware);
    return false;
}

void Sound_StopAll() {
    if (g_OptNoAudio || !g_hardware) return;
    // g_hasMusicName is not cleared here, so Sound_IsPlaying on that name keeps asking the music
    // player.
    for (SoundSlot& s : g_slots) g_hardware->Stop(s.hardware);
    g_hardware->StopMusic();
}

void Sound_SetVolume(int slot, double volume, int timeMs) {
    if (g_OptNoAudio || !g_hardware) return;
    SoundSlot* s = Slot(slot);
    if (!s) return;
    // Kind 1 slots, including kind 3, fade the music; every other slot fades its hardware sound.
    g_hardware->SetVolume(s->kind == 1, s->hardware, static_cast<float>(volume), timeMs);
}

void Sound_SetMasterVolume(double volume) {
    if (g_hardware) g_hardware->SetMasterVolume(static_cast<float>(volume));
}

const SoundMusicState& Sound_Music() { return g_music; }

// ---- built-in support ----

bool Sound_LegacyActive(bool newAudioCounts) { return !g_OptNoAudio && !(newAudioCounts && Option_UseNewAudio()); }

CSound* Sound_Checked(int index) {
    CSound* s = Sound_Data(index);
    if (!s) {
        Error_Report("Sound does not exist.", false);
        return nullptr;
    }
    // The slot is made here so the caller can use s->slot at once.
    s->GetSoundId();
    return s;
}

void Sound_PlayRecord(CSound* s, bool loop) {
    Sound_Play(s->fileName.c_str(), s->slot, loop);
    // A 1 ms time gives one fade step (1 / 33 rounds to 0, which is held at 1), so the record's
    // volume lands on the next tick, after the source has started at the hardware sound's current
    // volume.
    Sound_SetVolume(s->slot, s->volume, 1);
}

void SoundHardware_ReadIniOptions(void*) {}

// ---- hardware ----

int SoundHardware::Init() {
    // Under -noaudio nothing is opened and initialised stays false.
    if (g_OptNoAudio) return 0;
    MCIMusic_Init();
    initialised = true;
    g_music = SoundMusicState();
    // alutInit takes argc and argv; argc 0 with a single empty argument passes no options.
    int argc = 0;
    char empty[1] = {0};
    char* argv[1] = {empty};
    alutInit(&argc, argv);
    SoundHardware_CheckError();
    return 0;
}

void SoundHardware::Quit() {
    // The sound tables were loaded with the game even when no sound is heard.
    if (g_OptNoAudio || !initialised) {
        Audio_Shutdown();
        return;
    }
    Audio_Shutdown();
    alutExit();
    MCIMusic_Quit();
    initialised = false;
}

HardwareSound* SoundHardware::Load(const void* data, size_t size) {
    if (g_OptNoAudio) return nullptr;
    // A null image goes straight to the failure path below.
    const ALuint buffer = data ? alCreateBufferFromWAV(data, static_cast<int64_t>(size)) : 0;
    if (buffer == 0) {
        dbg_csol->Output("error on loading sfx\n");
        return nullptr;
    }
    const ALenum err = alGetError();
    if (err != AL_NO_ERROR) {
        dbg_csol->Output("AL error on load %08x(%d)\n", err, err);
        return nullptr;
    }
    auto* h = new HardwareSound;
    h->buffer = buffer;
    // All four sources share one buffer, so the same sound can overlap up to four times.
    alGenSources(4, h->sources);
    SoundHardware_CheckError();
    for (ALuint s : h->sources) {
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        SoundHardware_CheckError();
        alBufferSetName(buffer, g_loadName);
        SoundHardware_CheckError();
    }
    return h;
}

// Sources are used in turn (0, 1, 2, 3, 0), so a fifth play restarts the source of the first. Gain
// is the sound's volume times the master volume.
void SoundHardware::Play(HardwareSound* h, bool loop) {
    if (g_OptNoAudio || !h) return;
    const ALuint s = h->sources[h->nextSource];
    h->nextSource = (h->nextSource + 1) % 4;
    alSourcef(s, AL_GAIN, h->volume * masterVolume);
    SoundHardware_CheckError();
    alSourcei(s, AL_LOOPING, loop ? 1 : 0);
    SoundHardware_CheckError();
    alSourcePlay(s);
    SoundHardware_CheckError();
}

void SoundHardware::Stop(HardwareSound* h) {
    if (g_OptNoAudio || !h) return;
    for (ALuint s : h->sources) {
        alSourceStop(s);
        SoundHardware_CheckError();
    }
}

// True when any one of the four sources is playing.
bool SoundHardware::Playing(HardwareSound* h) {
    if (g_OptNoAudio || !h) return false;
    for (ALuint s : h->sources) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        SoundHardware_CheckError();
        if (state == AL_PLAYING) return true;
    }
    return false;
}

void SoundHardware::PlayMP3(const char* file, bool loop) {
    if (g_OptNoAudio) return;
    // Stopping first keeps only one music playing at a time.
    if (!g_music.file.empty()) StopMusic();
    g_music.file = file ? file : "";
    MCIMusic_Play(g_music.file.c_str(), loop);
}

// "theme.mid" becomes "theme.mp3", and "theme.midi" also becomes "theme.mp3" because its last four
// characters are replaced; a name with neither ending passes unchanged.
void SoundHardware::PlayMIDI(const char* file, bool loop) {
    if (g_OptNoAudio) return;
    // MIDI itself is never played: the MP3 of the same name is.
    std::string name = file ? file : "";
    if (EndsWith(name, ".midi")) name.replace(name.size() - 4, 4, "mp3");
    else if (EndsWith(name, ".mid")) name.replace(name.size() - 3, 3, "mp3");
    PlayMP3(name.c_str(), loop);
}

void SoundHardware::StopMusic() {
    if (g_OptNoAudio) return;
    g_music.file.clear();
    MCIMusic_Stop();
}

bool SoundHardware::PlayingMP3() { return !g_OptNoAudio && MCIMusic_IsPlaying(); }

// The fade starts from the current volume and replaces any running fade. From 1.0 to 0.4 over 15
// steps gives a step of -0.04.
void SoundHardware::SetVolume(bool music, HardwareSound* h, float volume, int timeMs) {
    if (g_OptNoAudio) return;
    const int steps = FadeSteps(timeMs);
    if (music) {
        g_music.volumeStep = (volume - g_music.volume) / static_cast<float>(steps);
        g_music.stepsLeft = steps;
    } else if (h) {
        h->volumeStep = (volume - h->volume) / static_cast<float>(steps);
        h->stepsLeft = steps;
    }
}

// The master volume reaches a source only when it starts or during a fade step; playing sources
// keep their gain until then.
void SoundHardware::SetMasterVolume(float volume) {
    if (!g_OptNoAudio) masterVolume = volume;
}

void SoundHardware::Tick() {
    if (g_OptNoAudio) return;
    Audio_CheckError("SoundHardware::Tick");
    MCIMusic_Tick();
    for (SoundSlot& slot : g_slots) {
        HardwareSound* h = slot.hardware;
        // Slots not in use, slots without hardware, and finished fades are skipped.
        if (!slot.inUse || !h || h->stepsLeft <= 0) continue;
        h->volume += h->volumeStep;
        if (h->volume < 0.0f) h->volume = 0.0f;
        if (h->volume > 1.0f) h->volume = 1.0f;
        --h->stepsLeft;
        for (ALuint s : h->sources) {
            ALint state = 0;
            alGetSourcei(s, AL_SOURCE_STATE, &state);
            SoundHardware_CheckError();
            // Stopped sources are skipped; they take the new gain at their next Play.
            if (state != AL_PLAYING) continue;
            alSourcef(s, AL_GAIN, h->volume * masterVolume);
            SoundHardware_CheckError();
        }
    }
    if (g_music.stepsLeft > 0) {
        --g_music.stepsLeft;
        g_music.volume += g_music.volumeStep;
        // The music volume is passed on at every step of its fade.
        MCIMusic_SetVolume(g_music.volume);
    }
}

// alGetError clears the pending error, so each error is reported once.
void SoundHardware_CheckError() {
    const ALenum err = alGetError();
    if (err != AL_NO_ERROR) dbg_csol->Output("AL Error : %08x(%d)\n", err, err);
}

void Sound_InitHardware() {
    // The hardware object is made once and reused across calls; ReleaseHardware then drops the
    // slots of any earlier run.
    if (!g_hardware) g_hardware = new SoundHardware;
    g_hardware->Init();
    ReleaseHardware();
    g_hasMusicName = false;
    g_musicName.clear();
    Audio_Init(g_hardware);
}

// Makes slots for preload records only, and always answers true.
bool Sound_Prepare() {
    for (CSound* s : g_list.records)
        if (s) s->PrepareIfPreload();
    return true;
}

void Sound_Tick() {
    if (g_OptNoAudio || !g_hardware) return;
    const bool profiled = Profiler_Active();
    if (profiled) Profiler_Begin(6, 17);
    // On an exception the profiler section is ended before the rethrow, so Begin and End stay
    // paired.
    try {
        g_hardware->Tick();
        Audio_Tick();
        // On the stepped device the frame's samples are mixed here, after the tick time is stamped,
        // so a sound started in this step begins in the next frame's block on every machine. The
        // Ogg channel groups take their one pass per frame before this mix.
        if (ALCdevice_stepped* stepped = SteppedDevice()) {
            Audio_OggPlayer().StepPasses();
            stepped->PumpFrame(g_RunLoop.targetFps);
        }
    } catch (...) {
        Profiler_EndIfActive();
        throw;
    }
    if (profiled) Profiler_End();
}

void Sound_ShutdownHardware() {
    if (!g_hardware) return;
    g_hardware->Quit();
    // The sources and buffers went with the layer; the records are ours.
    ReleaseHardware();
    // The music state is reset along with the hardware, so a later Init starts from defaults.
    g_music = SoundMusicState();
    delete g_hardware;
    g_hardware = nullptr;
}

SoundHardware* Sound_Hardware() { return g_hardware; }

namespace {
// Names in game code resolve to this registry's indices through the constant table.
[[maybe_unused]] const bool g_nameLookupEntered = (Code_Constant_SetAssetFinder(ASSET_NAME_SOUND, Sound_Find), true);
}  // namespace
