#include "Support/Support_Dialog.h"

#include <chrono>
#include <thread>

#include "Debug/InputQuery.h"
#include "Host/Host_Dialog.h"
#include "Host/Host_Events.h"
#include "Host/Host_Message.h"
#include "Services/Options.h"

int ErrorDialog_Run(const char* text, bool ignoreAllowed) {
    // An injected answer needs no settling time.
    const bool wait = !Host_HasDialogAnswerHook();
    for (int i = 0; i < 2; ++i) {
        if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Host_PumpEvents();
    }
    ErrorRecord& record = ErrorDialog_Record();
    record.text = text;
    record.ignoreAllowed = ignoreAllowed;
    const int result = ErrorDialog_ShowRecord();
    record.text = nullptr;   // the text belongs to the caller
    return result;
}

void Platform_ShowMessage(const char* text) { Host_ShowWindowMessage(text, g_OptHeadless); }

char* Runner_ChooseGameFile() { return nullptr; }
