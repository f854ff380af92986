/*
 * Answers MCI-style command strings for music. CD commands succeed as if no disc were present, and
 * an "open ... type mpegvideo alias ..." command loads an MP3 from the game folder into a player
 * kept under its lower-cased alias, which later commands name. Each player streams through two
 * buffers on its own direct source and needs Pump to be called regularly to refill them and to
 * restart the source after it runs dry. Mci_Host returns a host set through Mci_SetHost or else a
 * DefaultHost made on first use, and the free functions forward to it.
 */
#include "Sound/Host/Sound_MciHost.h"

#include <mpg123.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Paths.h"
#include "Sound/Host/Sound_Mp3Stream.h"
#include "Sound/ZKOpenAL/AL.h"

using namespace zkal;

namespace {

// One open alias: a decoder on the file's bytes, a direct source of its own and two buffers.
class Mp3Player {
public:
    static constexpr size_t kBlockBytes = 16384;

    // Buffers must be unqueued before the source and buffers are deleted; the source is deleted
    // first.
    ~Mp3Player() {
        alSourceStop(source);
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        for (ALint i = 0; i < queued; ++i) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
        }
        alDeleteSources(1, &source);
        alDeleteBuffers(2, buffers);
    }
    // No AL objects are made when the stream does not open. alGetError clears any pending AL
    // error.
    bool Open(std::vector<uint8_t> bytes) {
        if (!stream.Open(std::move(bytes))) return false;
        alGenSources(1, &source);
        // The music keeps its level wherever the listener is.
        alSourcei(source, AL_SOURCE_DIRECT, 1);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        alGenBuffers(2, buffers);
        alGetError();
        return true;
    }
    void Play(bool repeat) {
        loop = repeat;
        // A paused player resumes where it stopped; any other state starts over from the
        // beginning.
        if (state == State::Paused) {
            alSourcePlay(source);
            state = State::Playing;
            return;
        }
        Rewind();
        ended = false;
        ALuint queue[2];
        int n = 0;
        for (int i = 0; i < 2; ++i)
            if (Fill(i)) queue[n++] = buffers[i];
        state = State::Playing;
        // A file that yields nothing leaves the player stopped with nothing queued.
        if (n == 0) {
            state = State::Stopped;
            return;
        }
        alSourceQueueBuffers(source, n, queue);
        alSourcePlay(source);
    }
    void Stop() {
        alSourceStop(source);
        Unqueue();
        state = State::Stopped;
    }
    void Pause() {
        if (state != State::Playing) return;
        alSourcePause(source);
        state = State::Paused;
    }
    void Rewind() {
        // Stopping first unqueues every buffer, so nothing decoded at the old position is played
        // after the rewind.
        Stop();
        stream.Rewind();
    }
    // 1000 gives full gain and 500 gives 0.5; the level is not clamped.
    void SetVolume(int level) { alSourcef(source, AL_GAIN, static_cast<float>(level) / 1000.0f); }
    const char* Mode() const {
        return state == State::Playing ? "playing" : state == State::Paused ? "paused" : "stopped";
    }
    // Refills the buffers the source has played; at the end of the file the last buffer plays out.
    void Pump() {
        if (state != State::Playing) return;
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; ++i) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            // The buffer is found by comparing names, so any name other than buffers[0] refills
            // block 1.
            const int index = b == buffers[0] ? 0 : 1;
            // Once the stream has ended, played buffers are dropped, and the queue shrinks until
            // it is empty.
            if (!ended && Fill(index)) alSourceQueueBuffers(source, 1, &b);
        }
        ALint st = 0, queued = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &st);
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        if (st == AL_STOPPED) {
            // An empty queue means the file has played out, so Mode reports "stopped"; otherwise
            // the source ran dry and is started again.
            if (queued == 0) state = State::Stopped;
            else alSourcePlay(source);
        }
    }

private:
    enum class State { Stopped, Playing, Paused };

    // Decodes into block `i` and gives it to its buffer; false when nothing is left.
    bool Fill(int i) {
        uint8_t* block = blocks[i];
        size_t filled = 0;
        // Counts rewinds within this block: at most one rewind per fill, and the second empty read
        // ends the stream.
        int wraps = 0;
        while (filled < kBlockBytes) {
            const size_t got = stream.Read(block + filled, kBlockBytes - filled);
            filled += got;
            if (got > 0) continue;
            // A looping file starts again without a gap; a file that yields nothing is not looped.
            if (!loop || ++wraps > 1) {
                ended = true;
                break;
            }
            stream.Rewind();
        }
        if (filled == 0) return false;
        // A short final read is given to its buffer with only its filled length.
        alBufferData(buffers[i], stream.Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, block,
                     static_cast<ALsizei>(filled), static_cast<ALsizei>(stream.Rate()));
        return true;
    }
    void Unqueue() {
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        for (ALint i = 0; i < queued; ++i) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
        }
    }

    Mp3Stream stream;
    ALuint source = 0;
    ALuint buffers[2] = {};
    uint8_t blocks[2][kBlockBytes] = {};
    State state = State::Stopped;
    bool loop = false;
    bool ended = false;
};

// Splits a command into words; a word that starts with a quote runs to the closing quote (which must
// end the word). False for an unclosed quote.
bool Words(const char* text, std::vector<std::string>* out) {
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        std::string w;
        // Worked example: `open "My Song.mp3" type` gives open, My Song.mp3 and type; `"a"b`
        // fails, and `""` gives an empty word.
        if (*p == '"') {
            const char* end = std::strchr(p + 1, '"');
            if (!end) return false;
            w.assign(p + 1, end);
            p = end + 1;
            if (*p && *p != ' ' && *p != '\t') return false;
        } else {
            while (*p && *p != ' ' && *p != '\t') w.push_back(*p++);
        }
        out->push_back(std::move(w));
    }
    return true;
}

// The word counts must match; a null pattern entry matches any word, and the rest compare without
// case. {"play", nullptr} matches "PLAY music" but not "play music repeat".
bool Is(const std::vector<std::string>& w, std::initializer_list<const char*> words) {
    if (w.size() != words.size()) return false;
    size_t i = 0;
    for (const char* x : words) {
        if (x && strcasecmp(w[i].c_str(), x) != 0) return false;
        ++i;
    }
    return true;
}

void Answer(char* answer, size_t size, const char* text) {
    // Nothing is written to a null or zero-sized answer; a longer text is cut to fit.
    if (answer && size > 0) std::snprintf(answer, size, "%s", text);
}

// The game-folder file a music path names: the game folder prefix or leading separators are dropped
// and the rest resolved inside the game folder; '\' reads as '/'.
bool ReadMusicFile(const std::string& path, std::vector<uint8_t>* out) {
    std::string name = path;
    for (char& c : name)
        if (c == '\\') c = '/';
    std::string folder = Platform_GetGameDirectory();
    for (char& c : folder)
        if (c == '\\') c = '/';
    // Worked example: with game folder /game, the path \game\music\a.mp3 becomes
    // /game/music/a.mp3, then music/a.mp3. The prefix comparison is case-sensitive.
    if (!folder.empty() && name.compare(0, folder.size(), folder) == 0) name.erase(0, folder.size());
    size_t start = 0;
    while (start < name.size() && name[start] == '/') ++start;
    name.erase(0, start);
    if (name.empty()) return false;
    char resolved[4096];
    if (!LoadSave_ResolveBundlePath(resolved, sizeof resolved, name.c_str())) return false;
    size_t size = 0;
    uint8_t* bytes = LoadSave_ReadWholeFile(resolved, &size);
    if (!bytes) return false;
    out->assign(bytes, bytes + size);
    // The whole file is copied into the vector, and the loader's buffer is freed.
    MemoryManager::Free(bytes);
    return true;
}

class DefaultHost : public MciHost {
public:
    uint32_t SendString(const char* command, char* answer, size_t size) override {
        // The answer is cleared first, so every return leaves it a valid string.
        Answer(answer, size, "");
        std::vector<std::string> w;
        if (!command || !Words(command, &w) || w.empty()) return MCI_HOST_BAD_SYNTAX;
        if (w.size() >= 2 && strcasecmp(w[1].c_str(), "cdaudio") == 0) {
            // No disc: the presence check says so, every other CD command quietly succeeds.
            if (Is(w, {"status", "cdaudio", "media", "present"})) Answer(answer, size, "false");
            return 0;
        }
        if (Is(w, {"open", nullptr, "type", "mpegvideo", "alias", nullptr})) {
            std::vector<uint8_t> bytes;
            auto player = std::make_unique<Mp3Player>();
            // The file is read and the player opened before anything is stored, so a failure
            // leaves the aliases as they were. Opening an alias that is already in use replaces
            // and destroys its old player.
            if (!ReadMusicFile(w[1], &bytes) || !player->Open(std::move(bytes))) return MCI_HOST_OPEN_FAILED;
            m_players[Lower(w[5])] = std::move(player);
            return 0;
        }
        // Everything after this point needs an alias as the second word.
        if (w.size() < 2) return MCI_HOST_UNKNOWN_COMMAND;
        auto it = m_players.find(Lower(w[1]));
        if (it == m_players.end()) return MCI_HOST_BAD_ALIAS;
        Mp3Player& p = *it->second;
        // Time-format and seek-mode settings are accepted and have no effect.
        if (Is(w, {"set", nullptr, "time", "format", "milliseconds"}) || Is(w, {"set", nullptr, "seek", "exactly", "on"}))
            return 0;
        if (Is(w, {"play", nullptr})) return p.Play(false), 0;
        if (Is(w, {"play", nullptr, "repeat"})) return p.Play(true), 0;
        if (Is(w, {"pause", nullptr})) return p.Pause(), 0;
        if (Is(w, {"status", nullptr, "mode"})) return Answer(answer, size, p.Mode()), 0;
        if (Is(w, {"setaudio", nullptr, "volume", "to", nullptr})) {
            char* end = nullptr;
            // The whole word must be a decimal number: "50x" or an empty word is rejected as bad
            // syntax.
            const long level = std::strtol(w[4].c_str(), &end, 10);
            if (end == w[4].c_str() || *end) return MCI_HOST_BAD_SYNTAX;
            p.SetVolume(static_cast<int>(level));
            return 0;
        }
        if (Is(w, {"seek", nullptr, "to", "start"})) return p.Rewind(), 0;
        if (Is(w, {"stop", nullptr})) return p.Stop(), 0;
        if (Is(w, {"close", nullptr})) {
            // Erasing the player runs its destructor, which stops the source and deletes its AL
            // objects.
            m_players.erase(it);
            return 0;
        }
        return MCI_HOST_UNKNOWN_COMMAND;
    }
    void GetErrorString(uint32_t code, char* text, size_t size) override {
        const char* t = code == MCI_HOST_OPEN_FAILED   ? "The file cannot be opened."
                        : code == MCI_HOST_BAD_ALIAS   ? "The device name is not open."
                        : code == MCI_HOST_BAD_SYNTAX  ? "The command is not well formed."
                        : code == 0                    ? ""
                                                       : "The command is not understood.";
        Answer(text, size, t);
    }
    void Pump() override {
        // Called regularly so every open player refills its played buffers.
        for (auto& kv : m_players) kv.second->Pump();
    }
    void Release() { m_players.clear(); }

private:
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    std::map<std::string, std::unique_ptr<Mp3Player>> m_players;
};

DefaultHost* g_default = nullptr;
// A host set here takes precedence over the default; setting null falls back to the default.
MciHost* g_host = nullptr;

}  // namespace

MciHost* Mci_Host() {
    if (g_host) return g_host;
    if (!g_default) g_default = new DefaultHost;
    return g_default;
}

void Mci_SetHost(MciHost* host) { g_host = host; }

void Mci_ReleaseDefaultHost() {
    // The next Mci_Host call makes a new default host when no other host is set.
    delete g_default;
    g_default = nullptr;
}

uint32_t Mci_SendString(const char* command, char* answer, size_t size) {
    return Mci_Host()->SendString(command, answer, size);
}

void Mci_GetErrorString(uint32_t code, char* text, size_t size) { Mci_Host()->GetErrorString(code, text, size); }
