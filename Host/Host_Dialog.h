#pragma once
// The error dialog: the text with the buttons "Copy", "Abort" and, when allowed, "Ignore". Copy puts
// the text on the clipboard and shows the dialog again. Without a window the text goes to standard
// error instead.

enum HostDialogAnswer {
    HOST_DIALOG_FAILED = -1,   // no dialog could be shown (the text went to standard error)
    HOST_DIALOG_IGNORE = 0,
    HOST_DIALOG_ABORT = 1,
};

HostDialogAnswer Host_ShowErrorDialog(const char* caption, const char* text, bool ignoreAllowed);

// Tests: while a hook is set, Host_ShowErrorDialog shows nothing and answers what the hook returns.
using HostDialogAnswerHook = HostDialogAnswer (*)(const char* caption, const char* text, bool ignoreAllowed,
                                                  void* user);
void Host_SetDialogAnswerHook(HostDialogAnswerHook hook, void* user);
bool Host_HasDialogAnswerHook();
