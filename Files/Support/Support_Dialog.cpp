/*
 * Shows the runner's error dialog from one shared record and passes plain messages to the host.
 * ErrorDialog_Run settles the window and fills the record. It then lets ErrorDialog_ShowRecord
 * loop on the host dialog until Ignore, Abort or failure, and afterwards drops the text pointer.
 */
#include "Support/Support_Dialog.h"

#include <chrono>
#include <thread>

#include "Host/Host_Dialog.h"
#include "Host/Host_Events.h"
#include "Host/Host_Message.h"
#include "Host/Window/HostWindow.h"
#include "Services/Options.h"

namespace {
int g_settleMs = 100;
}  // namespace

// Negative values count as 0, which turns the waits off.
void ErrorDialog_SetSettleMs(int ms) { g_settleMs = ms > 0 ? ms : 0; }

int ErrorDialog_Run(const char* text, bool ignoreAllowed) {
    // An injected answer needs no settling time.
    const bool wait = !Host_HasDialogAnswerHook() && g_settleMs > 0;
    for (int i = 0; i < 2; ++i) {
        if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(g_settleMs));
        Host_PumpEvents();
    }
    ErrorRecord& record = ErrorDialog_Record();
    record.text = text;
    record.ignoreAllowed = ignoreAllowed;
    const int result = ErrorDialog_ShowRecord();
    // A pointer to the caller's string kept in the shared record could outlive that string.
    record.text = nullptr;   // the text belongs to the caller
    return result;
}

void Platform_ShowMessage(const char* text) { Host_ShowWindowMessage(text, g_OptHeadless); }

char* Runner_ChooseGameFile() { return nullptr; }

namespace {
ErrorRecord g_errorRecord;
}  // namespace

ErrorRecord& ErrorDialog_Record() { return g_errorRecord; }

int ErrorDialog_ShowRecord() {
    // Copy and Clear show the dialog again with the record as they left it. Any result outside the
    // five listed also shows it again.
    for (;;) {
        const char* shown = g_errorRecord.text ? g_errorRecord.text : " ";
        switch (Host_ShowErrorDialog("Code Error", shown, g_errorRecord.ignoreAllowed)) {
            case HOST_DIALOG_COPY:
                if (g_errorRecord.text) HostWindow::setClipboardText(g_errorRecord.text);
                break;
            case HOST_DIALOG_CLEAR:
                g_errorRecord.text = nullptr;
                break;
            case HOST_DIALOG_IGNORE: return 0;
            case HOST_DIALOG_ABORT: return 1;
            case HOST_DIALOG_FAILED: return -1;
        }
    }
}
