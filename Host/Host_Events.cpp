#include "Host/Host_Events.h"

#include <SDL.h>

void Host_PumpEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_PumpEvents();
}

void Host_PostQuit() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void Host_DiscardQuit() {
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_FlushEvent(SDL_QUIT);
}
