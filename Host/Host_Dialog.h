#pragma once
// Platform dialogs over SDL message boxes: the error dialog ("Copy", "Clear", "Abort" and, when
// allowed, "Ignore"), a message box, a yes/no question, and text and login prompts, which have no
// SDL form and read a line from standard input when it is a terminal. Without a window, with
// -headless, or when standard input is not a terminal, nothing waits: the text goes to standard
// error and the answer is OK for a message, No for a question and Cancel for a prompt.
#include <string>

enum HostDialogAnswer {
    HOST_DIALOG_FAILED = -1,   // no dialog could be shown (the text went to standard error)
    HOST_DIALOG_IGNORE = 0,
    HOST_DIALOG_ABORT = 1,
    HOST_DIALOG_COPY = 2,      // the caller copies the text and shows the dialog again
    HOST_DIALOG_CLEAR = 3,     // the caller forgets the text and shows the dialog again
};

// One showing of the error dialog: the button pressed.
HostDialogAnswer Host_ShowErrorDialog(const char* caption, const char* text, bool ignoreAllowed);

// Tests: while a hook is set, Host_ShowErrorDialog shows nothing and answers what the hook returns.
using HostDialogAnswerHook = HostDialogAnswer (*)(const char* caption, const char* text, bool ignoreAllowed,
                                                  void* user);
void Host_SetDialogAnswerHook(HostDialogAnswerHook hook, void* user);
bool Host_HasDialogAnswerHook();

enum HostPromptKind {
    HOST_PROMPT_MESSAGE = 0,
    HOST_PROMPT_QUESTION = 1,
    HOST_PROMPT_INPUT = 2,    // one line of text
    HOST_PROMPT_LOGIN = 3,    // user name and password
};

struct HostPrompt {
    HostPromptKind kind = HOST_PROMPT_MESSAGE;
    const char* caption = "";
    const char* text = "";             // message, question or prompt; login: unused
    const char* defaultText = "";      // input: the field's text; login: the user name
    const char* defaultPassword = "";  // login only
};

struct HostPromptAnswer {
    bool ok = false;        // OK or Yes
    std::string text;       // input: the typed text; login: the user name
    std::string password;   // login only; the caller wipes it
};

// Shows the prompt and waits for the answer (never waits when headless, see above).
void Host_ShowPrompt(const HostPrompt& prompt, HostPromptAnswer* answer, bool headless);

// Tests and the game rig: while a hook is set, every prompt (and every message box of
// Host_ShowWindowMessage) goes to the hook instead, which fills the answer.
using HostPromptHook = void (*)(const HostPrompt& prompt, HostPromptAnswer* answer, void* user);
void Host_SetPromptHook(HostPromptHook hook, void* user);
HostPromptHook Host_GetPromptHook(void** user);
