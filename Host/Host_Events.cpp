/*
 * Wraps SDL event calls and POSIX signal handling for the host loop. The SDL wrappers do nothing
 * until their subsystem is initialised. SIGINT and SIGTERM set a flag that Host_QuitSignalled
 * polls.
 */
#include "Host/Host_Events.h"

#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>

#include <chrono>
#include <thread>

namespace {

volatile sig_atomic_t g_quitSignal = 0;

// A second signal restores the default action and re-raises, so a repeated interrupt ends the
// process.
void OnQuitSignal(int sig) {
    if (g_quitSignal) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    g_quitSignal = 1;
}

}  // namespace

void Host_UseDummyDevices() {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_DEFAULT);
}

void Host_PumpEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_PumpEvents();
}

void Host_WaitEvents(uint32_t micros, bool windowEvents) {
    // The event wait counts whole milliseconds; a shorter rest is slept.
    if (windowEvents && micros >= 1000 && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>(micros / 1000));
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

// Timer slack is in nanoseconds; 1 makes sleeps wake closer to their deadline.
void Host_UsePreciseSleeps() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

void Host_PostQuit() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void Host_DiscardQuit() {
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_FlushEvent(SDL_QUIT);
}

void Host_CatchQuitSignals() {
    struct sigaction a {};
    a.sa_handler = OnQuitSignal;
    // SA_RESTART resumes system calls the signal interrupted instead of failing them.
    a.sa_flags = SA_RESTART;
    sigemptyset(&a.sa_mask);
    sigaction(SIGINT, &a, nullptr);
    sigaction(SIGTERM, &a, nullptr);
}

bool Host_QuitSignalled() { return g_quitSignal != 0; }
