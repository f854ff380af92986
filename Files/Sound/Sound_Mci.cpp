/*
 * Drives an MP3 player and a CD audio player by sending text commands to the media-control host
 * through Mci_SendString. The MP3 side keeps one alias, MediaFile<n>. Play raises its number, Stop
 * closes it and sets the number back to 0, and the mode queries and SetVolume all address that
 * alias. The CD side ignores every result and reads each answer into one shared 20-byte buffer, so
 * a pointer returned by Cd is overwritten by the next call. Most CD queries reopen the device and
 * check for a disc first, and any query that switches to a millisecond format sets tmsf again
 * afterwards.
 */
#include "Sound/Sound_Mci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Services/Console.h"
#include "Services/Paths.h"
#include "Sound/Host/Sound_MciHost.h"
#include "Sound/Sound_Main.h"

namespace {

// Number n of the open alias MediaFile<n>, or 0 for none. Play increments it before opening, so
// the first file opened is MediaFile1.
int g_alias = 0;
// Shared by Send and MCIMusic_SetVolume. It is emptied before each lookup, so a lookup that writes
// nothing reports an empty text.
char g_errorText[1024];

// The CD player's answer and command buffers, sized as the commands expect.
char g_cdAnswer[20];
char g_cdCommand[256];

// Sends one MP3 player command; on failure writes the line with `arg` (may be null) and the error.
bool Send(const char* command, char* answer, size_t size, const char* line, const char* arg) {
    // A code of 0 is success. Callers that want no reply pass a null answer with size 0.
    const uint32_t code = Mci_SendString(command, answer, size);
    if (code == 0) return true;
    g_errorText[0] = 0;
    Mci_GetErrorString(code, g_errorText, sizeof g_errorText);
    // With arg the line takes arg and then the error text; without it, only the error text. Each
    // caller's format must match that count of %s.
    if (arg) dbg_csol->Output(line, arg, g_errorText);
    else dbg_csol->Output(line, g_errorText);
    return false;
}

// Asks for the mode of the current alias and compares it, ignoring case, with word and with also
// when also isn't null. A failed query leaves answer all zeros, so neither comparison matches and
// the result is false.
bool ModeIs(const char* word, const char* also) {
    char command[1024];
    char answer[1024] = {0};
    std::snprintf(command, sizeof command, "status MediaFile%d mode", g_alias);
    Send(command, answer, sizeof answer, "error getting mp3 status - %s\n", nullptr);
    return strcasecmp(answer, word) == 0 || (also && strcasecmp(answer, also) == 0);
}

// CD commands ignore the outcome; the answer is read whatever it is.
const char* Cd(const char* command) {
    // Emptied first so a command that writes nothing returns "" and not the previous answer.
    g_cdAnswer[0] = 0;
    Mci_SendString(command, g_cdAnswer, sizeof g_cdAnswer);
    // Ends the string even if the host filled all 20 bytes.
    g_cdAnswer[sizeof g_cdAnswer - 1] = 0;
    return g_cdAnswer;
}
// Formats one integer into the shared command buffer and sends it. The result is the shared answer
// buffer, valid only until the next Cd call.
const char* CdF(const char* fmt, int a) {
    std::snprintf(g_cdCommand, sizeof g_cdCommand, fmt, a);
    return Cd(g_cdCommand);
}

// Two characters of the answer from `at` (fewer when it ends first) read as a number.
int Field(const char* answer, size_t at) {
    // Example: for the answer "03:02:15:00", at 0 reads "03" and gives 3, and at 3 reads "02" and
    // gives 2. When at is the last character, only that one digit is read. Text that is not digits
    // reads as 0 through atoi.
    const size_t len = std::strlen(answer);
    if (at >= len) return 0;
    char field[3] = {answer[at], at + 1 < len ? answer[at + 1] : '\0', '\0'};
    return std::atoi(field);
}

}  // namespace

// ---- MP3 music player ----

// At start no music is open.
void MCIMusic_Init() {
    g_alias = 0;
    g_errorText[0] = 0;
}
void MCIMusic_Tick() {
    // The host may be absent, and then there is nothing to pump.
    if (MciHost* h = Mci_Host()) h->Pump();
}
void MCIMusic_Quit() {
    // Stops and closes any open file while the host still exists, and only then releases the host.
    MCIMusic_Stop();
    Mci_ReleaseDefaultHost();
}
int MCIMusic_AliasNumber() { return g_alias; }

void MCIMusic_Play(const char* file, bool loop) {
    // A null file does nothing and leaves g_alias as it was.
    if (!file) return;
    std::string path;
    // A path starting with a slash or backslash is used as given. Any other path is appended to
    // the game directory directly, with no separator inserted.
    if (file[0] == '\\' || file[0] == '/') path = file;
    else path = std::string(Platform_GetGameDirectory()) + file;
    // A new number is taken on every call, before the open is tried, so g_alias names this file
    // whether or not the open succeeds.
    const int n = ++g_alias;
    char command[1024];
    const char* p = path.c_str();
    std::snprintf(command, sizeof command, "open \"%s\" type mpegvideo alias MediaFile%d", p, n);
    Send(command, nullptr, 0, "error opening mp3 file %s - %s\n", p);
    // Each later step runs even when an earlier one failed; failures are only logged to the
    // console.
    std::snprintf(command, sizeof command, "set MediaFile%d time format milliseconds", n);
    Send(command, nullptr, 0, "error opening set file time format for %s - %s\n", p);
    std::snprintf(command, sizeof command, "set MediaFile%d seek exactly on", n);
    Send(command, nullptr, 0, "error opening set file seek exactly for %s - %s\n", p);
    // With loop the play command gets "repeat".
    std::snprintf(command, sizeof command, loop ? "play MediaFile%d repeat" : "play MediaFile%d", n);
    Send(command, nullptr, 0, "error playing file for %s - %s\n", p);
    // Gives the new alias the music channel's current volume.
    MCIMusic_SetVolume(Sound_Music().volume);
}

// Open means playing or paused. Any other mode, or a failed query, reads as closed.
bool MCIMusic_IsOpen() { return ModeIs("playing", "paused"); }
bool MCIMusic_IsPlaying() { return ModeIs("playing", nullptr); }

void MCIMusic_Stop() {
    // Nothing is sent when no alias is recorded. When the alias is recorded but neither playing
    // nor paused, nothing is sent and g_alias keeps its value.
    if (g_alias == 0 || !MCIMusic_IsOpen()) return;
    char command[1024];
    // Seek to start, then stop, then close, each tried even if the one before it failed.
    std::snprintf(command, sizeof command, "seek MediaFile%d to start", g_alias);
    Send(command, nullptr, 0, "error stopping mp3 file seeking - %s\n", nullptr);
    std::snprintf(command, sizeof command, "stop MediaFile%d", g_alias);
    Send(command, nullptr, 0, "error stopping mp3 - %s\n", nullptr);
    std::snprintf(command, sizeof command, "close MediaFile%d", g_alias);
    Send(command, nullptr, 0, "error closing mp3 - %s\n", nullptr);
    // Set to 0 even when the close failed.
    g_alias = 0;
}

void MCIMusic_SetVolume(float volume) {
    if (g_alias == 0) return;
    // Scales by 1000 and truncates: 0.5 becomes 500, 1.0 becomes 1000, 0.0015 becomes 1.
    const int level = static_cast<int>(volume * 1000.0f);
    char command[1024];
    std::snprintf(command, sizeof command, "setaudio MediaFile%d volume to %d", g_alias, level);
    // Handles the error itself instead of using Send because its message also carries the float
    // volume and the integer level.
    const uint32_t code = Mci_SendString(command, nullptr, 0);
    if (code == 0) return;
    g_errorText[0] = 0;
    Mci_GetErrorString(code, g_errorText, sizeof g_errorText);
    dbg_csol->Output("error setting mp3 volume to %g(%d) - %s\n", static_cast<double>(volume), level, g_errorText);
}

// ---- CD audio player ----

void CDAudio_Init() {
    // Closes and reopens so the device starts from a fresh open; both results are ignored.
    Cd("close cdaudio");
    Cd("open cdaudio");
}

bool CDAudio_Present() {
    Cd("open cdaudio");
    // Present only when the answer is exactly "true", case included.
    return std::strcmp(Cd("status cdaudio media present"), "true") == 0;
}

int CDAudio_TrackCount() {
    Cd("open cdaudio");
    if (!CDAudio_Present()) return 0;
    // A non-numeric answer reads as 0 tracks.
    return std::atoi(Cd("status cdaudio number of tracks"));
}

bool CDAudio_IsPlaying() {
    Cd("open cdaudio");
    if (!CDAudio_Present()) return false;
    return std::strcmp(Cd("status cdaudio mode"), "playing") == 0;
}

bool CDAudio_IsPaused() {
    Cd("open cdaudio");
    if (!CDAudio_Present()) return false;
    const char* mode = Cd("status cdaudio mode");
    // A stopped disc also counts as paused.
    return std::strcmp(mode, "paused") == 0 || std::strcmp(mode, "stopped") == 0;
}

int CDAudio_Track() {
    Cd("open cdaudio");
    // In tmsf the position reads tt:mm:ss:ff with the track first, so the first field is the track
    // number.
    Cd("set cdaudio time format tmsf wait");
    if (!CDAudio_Present()) return 0;
    return Field(Cd("status cdaudio position"), 0);
}

int CDAudio_Length() {
    Cd("open cdaudio");
    // Length of the whole disc in milliseconds. Afterwards the format goes back to tmsf, which the
    // other calls expect.
    Cd("set cdaudio time format ms wait");
    const int ms = CDAudio_Present() ? std::atoi(Cd("status cdaudio length wait")) : 0;
    Cd("set cdaudio time format tmsf wait");
    return ms;
}

int CDAudio_TrackLength(int track) {
    Cd("open cdaudio");
    // Returns 0 for a track outside 1..count, and for any track when no disc is present, because
    // the count is then 0.
    if (track <= 0 || track > CDAudio_TrackCount()) return 0;
    Cd("set cdaudio time format milliseconds wait");
    const int ms = CDAudio_Present() ? std::atoi(CdF("status cdaudio length track %d", track)) : 0;
    Cd("set cdaudio time format tmsf wait");
    return ms;
}

int CDAudio_Position() {
    Cd("open cdaudio");
    Cd("set cdaudio time format milliseconds wait");
    // The position over the whole disc in milliseconds, not within the current track.
    const int ms = CDAudio_Present() ? std::atoi(Cd("status cdaudio position")) : 0;
    Cd("set cdaudio time format tmsf wait");
    return ms;
}

int CDAudio_TrackPosition() {
    Cd("open cdaudio");
    Cd("set cdaudio time format tmsf wait");
    if (!CDAudio_Present()) return 0;
    const char* a = Cd("status cdaudio position");
    const size_t len = std::strlen(a);
    // tt:mm:ss:ff, cut after the first and second colon; a shorter answer reads as 0.
    const int minutes = len >= 5 ? Field(a, 3) : 0;
    const int seconds = len >= 8 ? Field(a, 6) : 0;
    // Example: "02:03:15:40" gives 3 minutes and 15 seconds, so 3*60000 + 15*1000 = 195000. The
    // frame field is dropped.
    return minutes * 60000 + seconds * 1000;
}

void CDAudio_Play(int first, int last) {
    if (!CDAudio_Present()) return;
    Cd("set cdaudio time format tmsf wait");
    // The tmsf format is set even when the range turns out reversed and nothing plays. A first
    // below 1 is raised to 1.
    if (last < first) return;
    if (first < 1) first = 1;
    // Play stops at the start of the track after last, so last plays in full. Example: first 2 and
    // last 4 on a 10-track disc send "from 2 to 5". When last is the final track or beyond it,
    // play runs from first to the end of the disc.
    if (last < CDAudio_TrackCount()) {
        std::snprintf(g_cdCommand, sizeof g_cdCommand, "play cdaudio from %d to %d", first, last + 1);
        Cd(g_cdCommand);
    } else {
        CdF("play cdaudio from %d", first);
    }
}

void CDAudio_Stop() {
    if (CDAudio_Present()) Cd("stop cdaudio");
}
void CDAudio_Pause() {
    if (CDAudio_Present()) Cd("pause cdaudio");
}
void CDAudio_Resume() {
    // A plain play continues from where the device stands.
    if (CDAudio_Present()) Cd("play cdaudio");
}

void CDAudio_SetPosition(int ms) {
    if (!CDAudio_Present()) return;
    Cd("set cdaudio time format milliseconds wait");
    // In millisecond format a playing disc restarts at ms with play, while a paused or stopped one
    // is only moved with seek. Afterwards the format goes back to tmsf.
    CdF(CDAudio_IsPlaying() ? "play cdaudio from %d" : "seek cdaudio to %d", ms);
    Cd("set cdaudio time format tmsf");
}

void CDAudio_SetTrackPosition(int ms) {
    if (!CDAudio_Present()) return;
    const int track = CDAudio_Track();
    // A track of 0 means no disc or an unreadable position, and then nothing is sent.
    if (track <= 0) return;
    char position[64];
    // Example: ms 125000 on track 3 gives "3:2:5", meaning 2 minutes and 5 seconds into track 3.
    std::snprintf(position, sizeof position, "%d:%d:%d", CDAudio_Track(), ms / 60000, (ms % 60000) / 1000);
    Cd("set cdaudio time format tmsf wait");
    const bool playing = CDAudio_IsPlaying();
    std::snprintf(g_cdCommand, sizeof g_cdCommand, "%s%s", playing ? "play cdaudio from " : "seek cdaudio to ", position);
    Cd(g_cdCommand);
    Cd("set cdaudio time format tmsf");
}

void CDAudio_OpenDoor() {
    Cd("open cdaudio");
    Cd("set cdaudio door open");
}
void CDAudio_CloseDoor() {
    Cd("open cdaudio");
    Cd("set cdaudio door closed");
}

std::string MCI_Command(const char* command) {
    char answer[256] = {0};
    // A null command gives "" without touching the host.
    if (!command) return std::string();
    // The host's answer fills the buffer with its terminator: 255 characters at most.
    if (Mci_SendString(command, answer, sizeof answer) != 0) return std::string();
    // Ends the string in case the host wrote all 256 bytes.
    answer[sizeof answer - 1] = 0;
    return answer;
}
