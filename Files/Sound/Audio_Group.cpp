/*
 * Keeps the run's table of audio groups read from the data file's AGRP step and moves each group
 * through the states unloaded, loading, loaded and unloading. Load reads and checks
 * audiogroup<n>.dat and points the group's sounds into it through Audio_WAVsForGroup. It then
 * prepares them on a loader thread or, with the stepped device, at once. Tick runs each audio
 * frame: it promotes a finished load to loaded and posts the load event, and it frees an unloading
 * group's image once none of its sounds plays. SortSounds must run first, because Load and Prepare
 * use the lists it builds.
 */
#include "Sound/Audio_Group.h"

#include <cstdio>
#include <cstring>

#include "Code/Code_DataView.h"
#include "Code/Code_StringHelpers.h"
#include "IO/IO_Http.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Sound_Main.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"

namespace {

// Async event type posted by Tick when a group finishes loading.
constexpr int kEventSaveLoad = 72;

// The run's only table. It is null until AudioGroup_Load finds groups, and null again after
// AudioGroups_Destroy.
AudioGroupSet* g_groups = nullptr;
// The hook and the forcing switch are file-wide, so they apply to every set and every group's
// loader.
AudioGroupSet::LoaderHook g_loaderHook = nullptr;
bool g_forceThreaded = false;

// Names for the log line of SetState. Any value other than 0, 1 or 2 prints as unloading.
const char* StateName(int s) {
    switch (s) {
        case 0: return "Unloaded";
        case 1: return "Loading...";
        case 2: return "Loaded";
        default: return "Unloading...";
    }
}

}  // namespace

// Every state change is logged through the debug console, with the group's index.
void AudioGroup::SetState(int s) {
    state = s;
    dbg_csol->Output("Audio group %d -> %s\n", index, StateName(s));
}

// A count of zero or less makes an empty set with no array at all. Each group is told its own
// index, because Prepare and the hook report it.
AudioGroupSet::AudioGroupSet(int count) : m_count(count > 0 ? count : 0) {
    if (m_count == 0) return;
    m_groups = new AudioGroup*[static_cast<size_t>(m_count)];
    for (int i = 0; i < m_count; ++i) {
        m_groups[i] = new AudioGroup;
        m_groups[i]->index = i;
    }
}

// The loader ends before the sound list and the file image it reads are freed.
AudioGroupSet::~AudioGroupSet() {
    JoinLoaders();
    for (int i = 0; i < m_count; ++i) {
        AudioGroup* g = m_groups[i];
        // Only the pointer list of the sounds goes here. The sounds themselves belong to the main
        // sound table.
        delete g->loader;
        delete[] g->sounds;
        MemoryManager::Free(g->image);
        MemoryManager::Free(g->name);
        delete g;
    }
    delete[] m_groups;
}

void AudioGroupSet::JoinLoaders() {
    for (int i = 0; i < m_count; ++i)
        if (m_groups[i]->loader) m_groups[i]->loader->Join();
}

// Both setters write the file-wide values above.
void AudioGroupSet::SetLoaderHook(LoaderHook hook) { g_loaderHook = hook; }
void AudioGroupSet::ForceThreadedLoader(bool on) { g_forceThreaded = on; }

// Two passes over the main sound table. The first counts each group's sounds; the second allocates
// each group's list at that count and fills it. Sounds whose group index is outside the table are
// left out of both. Counts are reset first, so a second call recounts from zero.
void AudioGroupSet::SortSounds() {
    for (int i = 0; i < m_count; ++i) {
        m_groups[i]->soundCount = 0;
        m_groups[i]->soundsListed = 0;
    }
    const int n = Audio_SoundCount();
    for (int i = 0; i < n; ++i) {
        const AudioSound* s = Audio_SoundAt(i);
        if (s && s->group >= 0 && s->group < m_count) ++m_groups[s->group]->soundCount;
    }
    for (int i = 0; i < n; ++i) {
        AudioSound* s = Audio_SoundAt(i);
        if (!s || s->group < 0 || s->group >= m_count) continue;
        AudioGroup* g = m_groups[s->group];
        // The list is sized on first use from the first pass's count, so soundsListed never passes
        // soundCount.
        if (!g->sounds) g->sounds = new AudioSound*[static_cast<size_t>(g->soundCount)];
        g->sounds[g->soundsListed++] = s;
    }
}

// Layout: the tag AUDO sits at byte 8, a 32-bit length in host byte order at byte 12, and the
// payload starts at byte 16. A zero length, or one running past the end, is refused. For example,
// a 1,000-byte image accepts lengths 1 to 984.
bool AudioGroup_CheckFile(const uint8_t* image, size_t size, size_t* payload, size_t* length) {
    if (!image || size < 16 || std::memcmp(image + 8, "AUDO", 4) != 0) return false;
    uint32_t len;
    std::memcpy(&len, image + 12, 4);
    if (len == 0 || len > size - 16) return false;
    *payload = 16;
    *length = len;
    return true;
}

// Prepares each listed sound in order and keeps progress as a whole percentage of soundCount: the
// 3rd of 8 sounds gives 300 / 8 = 37. With a loader, progress is written under its TermMutex, the
// lock GetProgress takes to read it. The hook runs after each sound, on whichever thread prepares
// it.
void AudioGroupSet::Prepare(AudioGroup* g) {
    for (int i = 0; i < g->soundsListed; ++i) {
        Audio_PrepareSound(g->sounds[i], g->index);
        ++g->soundsPrepared;
        if (g->loader) {
            MutexLock lock(*g->loader->TermMutex());
            g->progress = g->soundsPrepared * 100 / g->soundCount;
        } else {
            g->progress = g->soundsPrepared * 100 / g->soundCount;
        }
        if (g_loaderHook) g_loaderHook(g->index, g->soundsPrepared);
    }
}

// Thread entry point: the group comes back through the data pointer that Load passed to Start.
int AudioGroupSet::LoaderMain(Thread* self) {
    Prepare(static_cast<AudioGroup*>(self->Data()));
    return 0;
}

// Group 0 comes with the game file and cannot be loaded here. A group with no sorted sounds, or
// one not in the unloaded state, is refused. Failing to read or to check the file leaves the group
// unloaded, and nothing points into a freed image.
bool AudioGroupSet::Load(int index) {
    if (index <= 0 || index >= m_count) return false;
    AudioGroup* g = m_groups[index];
    if (g->soundCount <= 0 || g->state != 0) return false;
    char name[128];
    std::snprintf(name, sizeof name, "audiogroup%d.dat", index);
    size_t size = 0;
    uint8_t* image = LoadSave_ReadBundleFile(name, &size);
    if (!image) {
        dbg_csol->Output("Failed to load %s\n", name);
        return false;
    }
    // Every length, offset and entry size is checked against the file before a sound points into it.
    size_t payload = 0, length = 0;
    // The view's base is the group image, so entry offsets in the group file resolve the same way
    // as those in the game file. Audio_WAVsForGroup checks every entry before it assigns any
    // sound.
    const DataView view{image, size, nullptr};
    if (!AudioGroup_CheckFile(image, size, &payload, &length) || !Audio_WAVsForGroup(view, payload, length, index)) {
        dbg_csol->Output("Format error loading %s\n", name);
        MemoryManager::Free(image);
        return false;
    }
    // From here the group owns the image until Tick frees it on unload, or until the set is
    // destroyed.
    g->image = image;
    g->imageSize = size;
    g->SetState(1);
    g->soundsPrepared = 0;
    g->progress = 0;
    g->loadedInPlace = false;
    // With the stepped device the work is done here, so the event lands on the same frame every run.
    if (Audio_SteppedOutput() && !g_forceThreaded) {
        Prepare(g);
        g->loadedInPlace = true;
        return true;
    }
    // Each group makes its thread object once and reuses it for later loads.
    if (!g->loader) {
        g->loader = new Thread;
        g->loader->Init();
    }
    g->loader->Join();  // a finished thread still attached would refuse the start
    if (!g->loader->Start(LoaderMain, g, Thread::Normal)) {
        // Nothing prepares the sounds: they are prepared here instead of leaving the group loading.
        Prepare(g);
        g->loadedInPlace = true;
    }
    return true;
}

// Only a loaded group can start unloading. Its playing sounds get the soft stop now, and Tick
// frees the image later, once none of them plays.
bool AudioGroupSet::Unload(int index) {
    if (index <= 0 || index >= m_count) return false;
    AudioGroup* g = m_groups[index];
    if (g->state != 2) return false;
    g->SetState(3);
    Audio_GroupStopAll(index);
    return true;
}

// Group 0 always counts as loaded.
bool AudioGroupSet::IsLoaded(int index) const {
    if (index == 0) return true;
    return index > 0 && index < m_count && m_groups[index]->state == 2;
}

// Percent done: 100 for group 0 and for loaded groups, and 0 for unknown, unloaded or unloading
// groups. While loading, a load done in place reads progress directly, and a threaded load reads
// it under the loader's TermMutex.
int AudioGroupSet::GetProgress(int index) {
    if (index == 0) return 100;
    if (index < 0 || index >= m_count) return 0;
    AudioGroup* g = m_groups[index];
    switch (g->state) {
        case 2: return 100;
        case 1:
            if (g->loadedInPlace) return g->progress;
            if (!g->loader) return 0;
            {
                MutexLock lock(*g->loader->TermMutex());
                return g->progress;
            }
        default: return 0;
    }
}

const char* AudioGroupSet::GetName(int index) const {
    if (index < 0 || index >= m_count || !m_groups[index]->name) return "<undefined>";
    return m_groups[index]->name;
}

// Group 0 is never visited. An unloading group waits, frame after frame, until Audio_GroupIsIdle
// reports no active voice on its sounds; then its buffers and image go. A loading group becomes
// loaded once its work ran in place or its thread stopped running, and the load event is posted on
// that frame.
void AudioGroupSet::Tick() {
    for (int i = 1; i < m_count; ++i) {
        AudioGroup* g = m_groups[i];
        if (g->state == 3) {
            if (!Audio_GroupIsIdle(i)) continue;
            for (int k = 0; k < g->soundsListed; ++k) {
                AudioSound* s = g->sounds[k];
                s->DeleteBuffer();
                // The file goes: nothing keeps pointing into it.
                s->data = nullptr;
                s->compressedData = nullptr;
                s->compressedSize = 0;
            }
            MemoryManager::Free(g->image);
            g->image = nullptr;
            g->imageSize = 0;
            g->SetState(0);
        } else if (g->state == 1) {
            const bool finished = g->loadedInPlace || (g->loader && !g->loader->Running());
            if (!finished) continue;
            // Join releases the finished thread, so a later Load can start it again.
            if (g->loader) g->loader->Join();
            g->SetState(2);
            // The event map holds type "audiogroup_load" and the group's index as group_id.
            Async_PostEvent(DS_CreateMapFromPairs(2, "type", 0.0, "audiogroup_load", "group_id",
                                                  static_cast<double>(i), static_cast<const char*>(nullptr)),
                            kEventSaveLoad);
        }
    }
}

// Reads the AGRP step: a 32-bit count, then count offsets, each pointing at an entry whose first
// word is a string reference to the name. Any earlier table is destroyed first. A count too large
// for the step (a 20-byte step allows 4), or an unreadable entry, fails and leaves no table. A
// count of zero succeeds with no table.
bool AudioGroup_Load(const DataView& v, size_t offset, size_t length) {
    dbg_csol->Output("AudioGroup_Load()\n");
    AudioGroups_Destroy();
    uint32_t count;
    if (length < 4 || !v.U32(offset, &count) || count > (length - 4) / 4) return false;
    if (count == 0) return true;
    auto* set = new AudioGroupSet(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0, nameRef = 0;
        const char* name = nullptr;
        if (!v.U32(offset + 4 + 4 * size_t{i}, &entry) || !v.U32(entry, &nameRef) || !v.StringRef(nameRef, &name)) {
            delete set;
            return false;
        }
        // Names are copied, so the table does not depend on the data block staying alive.
        set->Group(static_cast<int>(i))->name = name ? ZKStrDup(name) : nullptr;
    }
    g_groups = set;
    return true;
}

AudioGroupSet* AudioGroups_Set() { return g_groups; }
int AudioGroups_Count() { return g_groups ? g_groups->Count() : 0; }
// Index 0 is loaded even without a table; other indices need a table that says so.
bool AudioGroups_IsLoaded(int index) { return index == 0 || (g_groups && g_groups->IsLoaded(index)); }
void AudioGroups_JoinLoaders() {
    if (g_groups) g_groups->JoinLoaders();
}
void AudioGroups_Destroy() {
    delete g_groups;
    g_groups = nullptr;
}

bool AudioGroups_Load(int index) { return g_groups && g_groups->Load(index); }
bool AudioGroups_Unload(int index) { return g_groups && g_groups->Unload(index); }
// Group 0 reports 100 even when there is no table.
int AudioGroups_GetProgress(int index) {
    if (index == 0) return 100;
    return g_groups ? g_groups->GetProgress(index) : 0;
}
const char* AudioGroups_GetName(int index) { return g_groups ? g_groups->GetName(index) : "<undefined>"; }
