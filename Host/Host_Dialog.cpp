#include "Host/Host_Dialog.h"

#include <SDL.h>
#include <cstdio>

#include "Host/Host_Message.h"

namespace {
HostDialogAnswerHook g_hook = nullptr;
void* g_hookUser = nullptr;

enum { BUTTON_COPY = 1063, BUTTON_ABORT = 3, BUTTON_IGNORE = 4 };
}

void Host_SetDialogAnswerHook(HostDialogAnswerHook hook, void* user) {
    g_hook = hook;
    g_hookUser = user;
}

bool Host_HasDialogAnswerHook() { return g_hook != nullptr; }

HostDialogAnswer Host_ShowErrorDialog(const char* caption, const char* text, bool ignoreAllowed) {
    if (g_hook) return g_hook(caption, text, ignoreAllowed, g_hookUser);
    SDL_Window* window = static_cast<SDL_Window*>(Host_GetMessageWindow());
    if (!window) {
        std::fprintf(stderr, "%s\n%s\n", caption, text);
        return HOST_DIALOG_FAILED;
    }

    const int escapeButton = ignoreAllowed ? BUTTON_IGNORE : BUTTON_ABORT;
    SDL_MessageBoxButtonData buttons[3];
    int count = 0;
    buttons[count++] = {0, BUTTON_COPY, "Copy"};
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, BUTTON_ABORT, "Abort"};
    if (ignoreAllowed) buttons[count++] = {0, BUTTON_IGNORE, "Ignore"};
    buttons[count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = window;
    data.title = caption;
    data.message = text;
    data.numbuttons = count;
    data.buttons = buttons;

    for (;;) {
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) != 0) {
            std::fprintf(stderr, "%s\n%s\n", caption, text);
            return HOST_DIALOG_FAILED;
        }
        if (pressed == BUTTON_COPY) {
            SDL_SetClipboardText(text);
            continue;
        }
        if (pressed < 0) pressed = escapeButton;   // closed without a button
        return pressed == BUTTON_IGNORE ? HOST_DIALOG_IGNORE : HOST_DIALOG_ABORT;
    }
}
