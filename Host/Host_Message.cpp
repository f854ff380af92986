/*
 * Shows a message as an SDL modal box on the window handed to Host_SetMessageWindow, or as a line
 * on standard error when headless, with no window, or when the box cannot be shown. For window
 * messages, an installed prompt hook takes the message instead of either.
 */
#include "Host/Host_Message.h"

#include <SDL.h>
#include <cstdio>

#include "Host/Host_Dialog.h"

namespace {
SDL_Window* g_window = nullptr;
}

void Host_SetMessageWindow(void* sdlWindow) { g_window = static_cast<SDL_Window*>(sdlWindow); }

void* Host_GetMessageWindow() { return g_window; }

void Host_ShowMessage(const char* caption, const char* text, bool headless) {
    if (!headless && g_window &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, g_window) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

void Host_ShowWindowMessage(const char* text, bool headless) {
    void* user = nullptr;
    // The hook replaces both the box and the standard-error line; its answer is not read, and the
    // caption is empty when no window is set.
    if (HostPromptHook hook = Host_GetPromptHook(&user)) {
        HostPrompt prompt;
        prompt.caption = g_window ? SDL_GetWindowTitle(g_window) : "";
        prompt.text = text;
        HostPromptAnswer answer;
        hook(prompt, &answer, user);
        return;
    }
    if (!headless && g_window) {
        if (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(g_window, 0);
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, SDL_GetWindowTitle(g_window), text,
                                     g_window) == 0)
            return;
    }
    std::fprintf(stderr, "%s\n", text);
}
