#pragma once
// Audio groups: group 0 comes with the game data file; every other group keeps its sound data in
// "audiogroup<n>.dat" beside the game, loaded by a script on a loader thread and unloaded once none
// of its sounds plays. Without groups in the data file every sound belongs to group 0.
#include <cstddef>
#include <cstdint>

struct AudioSound;
struct DataView;
class Thread;

struct AudioGroup {
    int state = 0;  // 0 unloaded, 1 loading, 2 loaded, 3 unloading
    int index = 0;
    int soundCount = 0;
    int soundsListed = 0;
    int soundsPrepared = 0;
    int progress = 0;  // percent, under the loader's TermMutex
    uint8_t* image = nullptr;
    size_t imageSize = 0;
    char* name = nullptr;
    Thread* loader = nullptr;
    AudioSound** sounds = nullptr;
    bool loadedInPlace = false;  // the stepped device's load ran without a thread

    void SetState(int s);
};

class AudioGroupSet {
public:
    explicit AudioGroupSet(int count);
    ~AudioGroupSet();
    AudioGroupSet(const AudioGroupSet&) = delete;
    AudioGroupSet& operator=(const AudioGroupSet&) = delete;

    void SortSounds();
    bool Load(int index);
    bool Unload(int index);
    bool IsLoaded(int index) const;
    int GetProgress(int index);
    const char* GetName(int index) const;
    void Tick();
    // Waits for every loader thread to end.
    void JoinLoaders();
    int Count() const { return m_count; }
    AudioGroup* Group(int index) { return index >= 0 && index < m_count ? m_groups[index] : nullptr; }

    // Tests: the loader calls the hook after each prepared sound (on its own thread); forcing a thread
    // runs the loader on one even with the stepped device.
    using LoaderHook = void (*)(int group, int prepared);
    static void SetLoaderHook(LoaderHook hook);
    static void ForceThreadedLoader(bool on);

private:
    static int LoaderMain(Thread* self);
    static void Prepare(AudioGroup* g);

    int m_count = 0;
    AudioGroup** m_groups = nullptr;
};

// AudioGroup_Load (the AGRP step, declared with the other data-file steps in Sound_Main.h) makes the
// table; these read it.
// The run's group table (null without groups), its size, and group 0 or a loaded group.
AudioGroupSet* AudioGroups_Set();
int AudioGroups_Count();
bool AudioGroups_IsLoaded(int index);
void AudioGroups_JoinLoaders();
// Frees the table with every group's file image, names and loader.
void AudioGroups_Destroy();
// Reads a group file image: the AUDO payload's offset and length; false when it is damaged.
bool AudioGroup_CheckFile(const uint8_t* image, size_t size, size_t* payload, size_t* length);

// The group operations of the built-ins (false, 0 or "<undefined>" without a group table, except
// for group 0, which is always loaded).
bool AudioGroups_Load(int index);
bool AudioGroups_Unload(int index);
int AudioGroups_GetProgress(int index);
const char* AudioGroups_GetName(int index);
