/*
 * Shows error dialogs and prompts through SDL message boxes, falling back to the terminal or
 * standard error when no box can be shown. Two process-wide hooks, each set by its setter, take
 * over completely while set: the answer hook replaces Host_ShowErrorDialog and the prompt hook
 * replaces Host_ShowPrompt. Input and login prompts read standard input through AskLine and
 * ReadLine only when not headless and standard input is a terminal. A password read turns terminal
 * echo off for the read and restores it afterwards.
 */
#include "Host/Host_Dialog.h"

#include <SDL.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "Host/Host_Message.h"

namespace {
HostDialogAnswerHook g_hook = nullptr;
void* g_hookUser = nullptr;
HostPromptHook g_promptHook = nullptr;
void* g_promptUser = nullptr;

// Ids that SDL_ShowMessageBox reports for the pressed button; the switch in Host_ShowErrorDialog
// and ShowQuestionBox map them back to answers.
enum { BUTTON_COPY = 1063, BUTTON_CLEAR = 1064, BUTTON_ABORT = 3, BUTTON_IGNORE = 4, BUTTON_YES = 1066,
       BUTTON_NO = 1067 };

// One line from standard input without its line break; false at the end of input.
bool ReadLine(std::string* line, bool echo) {
    termios saved{};
    // Echo is turned off only when it is unwanted and tcgetattr succeeds, so a non-terminal input
    // is read unchanged and never has its settings written back.
    const bool quiet = !echo && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    line->clear();
    bool got = false;
    // Stops at the first newline or at end of input; got is false only when end of input came
    // before any character, so a bare Enter still counts as an answer.
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        got = true;
        if (c == '\n') break;
        line->push_back(static_cast<char>(c));
    }
    // Drops a trailing carriage return so CRLF input gives the same text as LF input.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The typed newline was not echoed, so one is written to keep the next output on its own
        // line.
        std::fputc('\n', stderr);
    }
    return got;
}

// Asks on the terminal; an empty line keeps the default.
bool AskLine(const char* label, const char* defaultText, std::string* out, bool echo) {
    // The default is shown in brackets only when echoing, so a default password is never printed.
    if (echo && defaultText && *defaultText) std::fprintf(stderr, "%s [%s]: ", label, defaultText);
    else std::fprintf(stderr, "%s: ", label);
    std::fflush(stderr);
    if (!ReadLine(out, echo)) return false;
    // An empty line takes a non-null default: with default "guest" and an empty line, out becomes
    // "guest".
    if (out->empty() && defaultText) *out = defaultText;
    return true;
}

// Returns false when SDL cannot show the box, leaving *yes untouched, so the caller's answer keeps
// its No.
bool ShowQuestionBox(SDL_Window* window, const char* caption, const char* text, bool* yes) {
    SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, BUTTON_YES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, BUTTON_NO, "No"},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = window;
    data.title = caption;
    data.message = text;
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
    *yes = pressed == BUTTON_YES;
    return true;
}
}  // namespace

void Host_SetDialogAnswerHook(HostDialogAnswerHook hook, void* user) {
    g_hook = hook;
    g_hookUser = user;
}

bool Host_HasDialogAnswerHook() { return g_hook != nullptr; }

HostDialogAnswer Host_ShowErrorDialog(const char* caption, const char* text, bool ignoreAllowed) {
    // The hook's answer is returned without showing anything or touching SDL.
    if (g_hook) return g_hook(caption, text, ignoreAllowed, g_hookUser);
    SDL_Window* window = static_cast<SDL_Window*>(Host_GetMessageWindow());
    if (!window) {
        std::fprintf(stderr, "%s\n%s\n", caption, text);
        return HOST_DIALOG_FAILED;
    }

    // Closing the box without a button counts as Ignore when ignoring is allowed, else as Abort.
    const int escapeButton = ignoreAllowed ? BUTTON_IGNORE : BUTTON_ABORT;
    SDL_MessageBoxButtonData buttons[4];
    int count = 0;
    buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, BUTTON_ABORT, "Abort"};
    if (ignoreAllowed) buttons[count++] = {0, BUTTON_IGNORE, "Ignore"};
    // The escape flag goes on the last button added so far: Ignore when present, otherwise Abort,
    // which then carries both the return and escape defaults.
    buttons[count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[count++] = {0, BUTTON_COPY, "Copy"};
    buttons[count++] = {0, BUTTON_CLEAR, "Clear"};

    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = window;
    data.title = caption;
    data.message = text;
    data.numbuttons = count;
    data.buttons = buttons;

    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        std::fprintf(stderr, "%s\n%s\n", caption, text);
        return HOST_DIALOG_FAILED;
    }
    switch (pressed < 0 ? escapeButton : pressed) {   // closed without a button: the escape button
        case BUTTON_COPY: return HOST_DIALOG_COPY;
        case BUTTON_CLEAR: return HOST_DIALOG_CLEAR;
        case BUTTON_IGNORE: return HOST_DIALOG_IGNORE;
        default: return HOST_DIALOG_ABORT;
    }
}

void Host_SetPromptHook(HostPromptHook hook, void* user) {
    g_promptHook = hook;
    g_promptUser = user;
}

HostPromptHook Host_GetPromptHook(void** user) {
    if (user) *user = g_promptUser;
    return g_promptHook;
}

void Host_ShowPrompt(const HostPrompt& prompt, HostPromptAnswer* answer, bool headless) {
    *answer = HostPromptAnswer();
    if (g_promptHook) {
        g_promptHook(prompt, answer, g_promptUser);
        return;
    }
    // Headless forces both no window and no terminal, so no branch below waits.
    SDL_Window* window = headless ? nullptr : static_cast<SDL_Window*>(Host_GetMessageWindow());
    const bool terminal = !headless && isatty(STDIN_FILENO);
    switch (prompt.kind) {
        case HOST_PROMPT_MESSAGE:
            // A message is answered OK before the box is tried, so the standard-error fallback
            // also reports OK.
            answer->ok = true;
            if (window && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, prompt.caption, prompt.text, window) == 0)
                return;
            std::fprintf(stderr, "%s: %s\n", prompt.caption, prompt.text);
            return;
        case HOST_PROMPT_QUESTION:
            if (window && ShowQuestionBox(window, prompt.caption, prompt.text, &answer->ok)) return;
            std::fprintf(stderr, "%s: %s (answered No)\n", prompt.caption, prompt.text);
            return;
        case HOST_PROMPT_INPUT:
            if (terminal) {
                std::fprintf(stderr, "%s\n", prompt.caption);
                answer->ok = AskLine(prompt.text, prompt.defaultText, &answer->text, true);
                // At end of input the partly read text is dropped so a cancelled answer carries
                // none.
                if (!answer->ok) answer->text.clear();
                return;
            }
            std::fprintf(stderr, "%s: %s (no input here: cancelled)\n", prompt.caption, prompt.text);
            return;
        case HOST_PROMPT_LOGIN:
            if (terminal) {
                std::fprintf(stderr, "%s\n", prompt.caption);
                // The password is asked only if the user name was read, since && stops at the
                // first failure.
                answer->ok = AskLine("Username", prompt.defaultText, &answer->text, true) &&
                             AskLine("Password", prompt.defaultPassword, &answer->password, false);
                if (!answer->ok) answer->text.clear(), answer->password.clear();
                return;
            }
            std::fprintf(stderr, "%s: no input here: cancelled\n", prompt.caption);
            return;
    }
}
