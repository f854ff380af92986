#pragma once
// Platform dialogs of the runner: the error dialog and plain message boxes.

// Shows the error dialog "Code Error" with the text (Ignore only when allowed), after letting the
// window settle for two rounds of 100 ms and event pumping. 1 for Abort, 0 for Ignore, -1 when no
// dialog could be shown.
int ErrorDialog_Run(const char* text, bool ignoreAllowed);
// The length of each of those two settling rounds (100 ms unless set); test programs, which show no
// window to settle, set 0.
void ErrorDialog_SetSettleMs(int ms);

// A modal message box with the text under the game's caption, or a line on standard error when
// there is no window; never a box with -headless.
void Platform_ShowMessage(const char* text);

// The open-file dialog for the game file ("All Files (*.*)"): a path (the caller frees it with
// MM_Free) or null. There is no such dialog on this platform: always null.
char* Runner_ChooseGameFile();

// The error dialog's record: the text shown (null after Clear) and whether Ignore is offered.
struct ErrorRecord {
    const char* text = nullptr;
    bool ignoreAllowed = false;
};
ErrorRecord& ErrorDialog_Record();
// Shows the record until Abort or Ignore: Copy puts the record's text (nothing after Clear) on the
// clipboard, Clear forgets it and shows a single space. 1 Abort, 0 Ignore, -1 when no dialog could
// be shown.
int ErrorDialog_ShowRecord();
