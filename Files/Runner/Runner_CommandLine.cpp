/*
 * Turns a command line into a list of parameter strings and applies the recognised options to the
 * global option variables. Both entry points, one for a single text and one for an argument array,
 * first reset the options and empty the list. They then drive ParseTokens through a callback that
 * yields one new parameter at a time. For the single text, Runner_NextArgument splits tokens at
 * separator bytes, removes quote marks, keeps the last token in the growing argument buffer and
 * appends a copy to the list. Array entries are taken whole. Every token stays in the list for
 * Runner_Parameter, whether it matched an option or not, until Runner_CommandLineRelease frees it
 * all.
 */
#include "Runner/Runner_CommandLine.h"

#include <climits>
#include <cstring>

#include "Code/Code_Main.h"
#include "Platform/MemoryManager.h"
#include "Services/Options.h"
#include "Support/Support_Ini.h"

namespace {
// The argument buffer grows to the longest token seen, so no token is ever cut.
char* g_argument = nullptr;
size_t g_argumentCapacity = 0;

char** g_parameters = nullptr;
int g_parameterCount = 0;
int g_parameterCapacity = 0;

// Space and every control byte below it separate tokens; the unsigned cast keeps bytes of 128 and
// above inside tokens.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) < '!'; }

// Frees the strings but keeps the pointer array and its capacity for the next parse.
void ClearParameters() {
    for (int i = 0; i < g_parameterCount; ++i) MM_Free(g_parameters[i]);
    g_parameterCount = 0;
}

// The array starts at 16 slots and doubles when full. The copy takes length + 1 bytes, so the
// token must have its terminating zero at `length`.
void AppendParameter(const char* token, size_t length) {
    if (g_parameterCount == g_parameterCapacity) {
        int cap = g_parameterCapacity ? g_parameterCapacity * 2 : 16;
        MemoryManager::ReallocRef(&g_parameters, sizeof(char*) * static_cast<size_t>(cap), __FILE__, __LINE__);
        g_parameterCapacity = cap;
    }
    auto* copy = static_cast<char*>(MM_Alloc(length + 1));
    std::memcpy(copy, token, length + 1);
    g_parameters[g_parameterCount++] = copy;
}

using Apply = void (*)(const char* const* values);
struct OptionDef {
    const char* name;
    int valueCount;
    Apply apply;
};

// Exact, case-sensitive names. Options that take values take the tokens that follow.
constexpr OptionDef kOptions[] = {
    {"-debug", 0, [](const char* const*) {
         // Only while no game is known yet: neither "data.win" beside the program nor an earlier -game.
         if (!g_GameFilePath || !*g_GameFilePath) Options_SetDebugMode();
     }},
    {"-trace", 0, [](const char* const*) { g_OptTrace = true; }},
    {"-vmtrace", 0, [](const char* const*) { g_OptVMTrace = true; }},
    {"-ext", 0, [](const char* const*) { g_OptNoExternalCalls = true; }},
    {"-noerrors", 0, [](const char* const*) { g_OptNoErrors = true; }},
    {"-oldexec", 0, [](const char* const*) {
         g_OptOldExec = true;
         g_NewExecution = false;
     }},
    {"-noaudio", 0, [](const char* const*) { g_OptNoAudio = true; }},
    {"-inawindow", 0, [](const char* const*) { g_OptInAWindow = true; }},
    {"-game", 1, [](const char* const* v) { Options_SetText(&g_GameFilePath, v[0]); }},
    {"-exit", 1, [](const char* const* v) { Options_SetText(&g_OptExitGame, v[0]); }},
    {"-dir", 1, [](const char* const* v) { Options_SetText(&g_OptDir, v[0]); }},
    {"-record", 1, [](const char* const* v) {
         Options_SetText(&g_OptInputFile, v[0]);
         // A -record seen after -playback leaves playback in force, while -playback clears
         // recording whatever the order.
         if (!g_OptPlayback) g_OptRecord = true;
     }},
    {"-playback", 1, [](const char* const* v) {
         Options_SetText(&g_OptInputFile, v[0]);
         g_OptPlayback = true;
         g_OptRecord = false;
     }},
    {"-steam", 0, [](const char* const*) { g_OptSteam = true; }},
    {"-software", 0, [](const char* const*) { g_OptSoftwareVertexProcessing = true; }},
    {"-intel", 0, [](const char* const*) { g_OptIntel = true; }},
    {"-audiodebug", 0, [](const char* const*) {
         // Each -audiodebug adds 0x10 to the overlay flags, stopping before the sum would pass
         // INT_MAX.
         if (g_OptDebugOverlayFlags <= INT_MAX - 0x10) g_OptDebugOverlayFlags += 0x10;
     }},
    {"-networkdebug", 0, [](const char* const*) { g_OptNetworkDebug = true; }},
    {"-vanillaGFX", 0, [](const char* const*) { g_OptVanillaGFX = true; }},
    {"-output", 1, [](const char* const* v) { Options_SetText(&g_OptOutputFile, v[0]); }},
    {"-debugoutput", 1, [](const char* const* v) { Options_SetText(&g_OptDebugOutputFile, v[0]); }},
    {"-headless", 0, [](const char* const*) { g_OptHeadless = true; }},
    {"-profiledump", 2, [](const char* const* v) {
         Options_SetText(&g_OptProfileDumpFile, v[0]);
         g_OptProfileDumpCount = Ini_TextToInt(v[1]);
     }},
    {"-sleepmargin", 1, [](const char* const* v) {
         g_OptSleepMargin = Ini_TextToInt(v[0]);
         g_OptSleepMarginLocked = true;
     }},
    {"-multivb", 0, [](const char* const*) {
         g_OptSingleVertexBuffer = false;
         g_OptVertexBufferLocked = true;
     }},
    {"-novb", 0, [](const char* const*) {
         g_OptNoVertexBuffers = true;
         g_OptVertexBufferLocked = true;
     }},
    {"-compresstextures", 0, [](const char* const*) { g_OptCompressTextures = true; }},
    {"-manualvsync", 0, [](const char* const*) {
         g_OptManualVSync = true;
         g_OptManualVSyncLocked = true;
     }},
    {"-nodirectinput", 0, [](const char* const*) { g_OptNoDirectInput = true; }},
};

// The player's launch argument: the text after "qvplayer://" (or "qvplayer:"), less one trailing '/'.
void SetLaunchArgs(const char* token) {
    // Skips the scheme prefix, 11 characters with its two slashes or 9 without, so the prefix
    // followed by "level2/" stores "level2". The previous launch text is freed.
    const char* text = token + (std::strncmp(token, "qvplayer://", 11) == 0 ? 11 : 9);
    size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == '/') --n;
    auto* copy = static_cast<char*>(MM_Alloc(n + 1));
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    MM_Free(g_OptLaunchArgs);
    g_OptLaunchArgs = copy;
}

// Reads one token; answers the new parameter (owned by the list) or null at the end of the text.
const char* NextToken(size_t* pos, const char* text) {
    int before = g_parameterCount;
    *pos = Runner_NextArgument(*pos, text);
    // The end of the text is recognised by the list not growing, since Runner_NextArgument appends
    // only when it finds a token.
    return g_parameterCount > before ? g_parameters[g_parameterCount - 1] : nullptr;
}

// Takes the tokens one by one from `next` (the new parameter, or null at the end) and applies them.
template <typename Next>
void ParseTokens(Next next) {
    while (const char* token = next()) {
        if (std::strncmp(token, "qvplayer:", 9) == 0) {
            SetLaunchArgs(token);
            continue;
        }
        // Tokens that match no option are passed over; they are only kept in the parameter list.
        for (const OptionDef& o : kOptions) {
            if (std::strcmp(token, o.name) != 0) continue;
            // A value missing at the end of the line reads as the empty argument the tokenizer
            // leaves behind: "-sleepmargin" alone sets a margin of 0, "-game" alone an empty path
            // (no game given).
            const char* values[2] = {nullptr, nullptr};
            // Values are taken as the next tokens whatever they look like, so "-game -debug" sets
            // the game path to "-debug" and does not turn on debug mode. Two slots cover the
            // largest value count in the table.
            for (int i = 0; i < o.valueCount; ++i) {
                values[i] = next();
                if (!values[i]) values[i] = "";
            }
            o.apply(values);
            break;
        }
    }
}

// Keeps a token that is already separated as the argument and as a parameter.
const char* TakeWhole(const char* token) {
    // Array entries need no splitting, so spaces and quote marks inside them are kept as given.
    size_t n = std::strlen(token);
    if (n + 1 > g_argumentCapacity) {
        MemoryManager::ReallocRef(&g_argument, n + 1, __FILE__, __LINE__);
        g_argumentCapacity = n + 1;
    }
    std::memcpy(g_argument, token, n + 1);
    AppendParameter(g_argument, n);
    return g_parameters[g_parameterCount - 1];
}
}  // namespace

size_t Runner_NextArgument(size_t pos, const char* text) {
    while (text[pos] != '\0' && IsSeparator(text[pos])) ++pos;
    // At the end of the text, the argument buffer is emptied and nothing is appended. The returned
    // position stays on the terminator, so later calls keep reporting the end.
    if (text[pos] == '\0') {
        if (g_argument) g_argument[0] = '\0';
        return pos;
    }
    size_t length = 0, end = pos;
    // A quote mark toggles quoting, which lets separators through. Quote marks are not counted, so
    // `"a b"c` gives the four-character token `a bc`.
    for (bool quoted = false; text[end] != '\0' && (quoted || !IsSeparator(text[end])); ++end) {
        if (text[end] == '"') quoted = !quoted;
        else ++length;
    }
    if (length + 1 > g_argumentCapacity) {
        MemoryManager::ReallocRef(&g_argument, length + 1, __FILE__, __LINE__);
        g_argumentCapacity = length + 1;
    }
    size_t n = 0;
    for (size_t i = pos; i < end; ++i)
        if (text[i] != '"') g_argument[n++] = text[i];
    g_argument[n] = '\0';
    AppendParameter(g_argument, n);
    return end;
}

// The most recently read token, or "" before any buffer exists.
const char* Runner_Argument() { return g_argument ? g_argument : ""; }

void Runner_ParseCommandLine(const char* text) {
    Options_Reset();
    ClearParameters();
    // A null text still leaves the options reset and the parameter list empty.
    if (!text) return;
    size_t pos = 0;
    ParseTokens([&]() { return NextToken(&pos, text); });
}

void Runner_ParseArguments(int count, const char* const* args) {
    Options_Reset();
    ClearParameters();
    int i = 0;
    ParseTokens([&]() -> const char* {
        while (i < count && args[i] == nullptr) ++i;
        return i < count ? TakeWhole(args[i++]) : nullptr;
    });
}

int Runner_ParameterCount() { return g_parameterCount; }

const char* Runner_Parameter(int n) {
    // An index outside the list gives the empty string, not null.
    return n >= 0 && n < g_parameterCount ? g_parameters[n] : "";
}

// Capacities go back to zero along with the freed buffers, so a later parse allocates afresh.
void Runner_CommandLineRelease() {
    ClearParameters();
    MM_Free(g_parameters);
    g_parameters = nullptr;
    g_parameterCapacity = 0;
    MM_Free(g_argument);
    g_argument = nullptr;
    g_argumentCapacity = 0;
}
