/*
 * Shows host prompts for script dialogs, either modally at once or queued as asynchronous requests
 * in the HTTP request list. Queue builds a DialogRecord, hangs it on a new request as user data
 * with a result and a cleanup callback, and pushes it on a newest-first list. Each Dialog_Step
 * opens the oldest unshown record; Open shows the prompt, and Complete stores the answer and
 * status under the HTTP mutex and marks the request finished. The result callback then builds the
 * reply map and unqueues the record, and the request's cleanup wipes its texts and frees it.
 */
#include "Debug/InputQuery.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Graphics_API/Graphics_API.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Host_Dialog.h"
#include "Host/Window/HostWindow.h"
#include "IO/IO_Http.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Support/Support_Data_Structures.h"
#include "Platform/Thread.h"

namespace {

// CutDefault bounds strnlen by this minus one, so a default keeps at most 8193 bytes.
constexpr size_t kEditBytes = 8194;     // a default text keeps at most kEditBytes - 1 bytes
// Counted as UTF-8 lead bytes by CutTyped, not as bytes.
constexpr size_t kTypedChars = 4096;    // the longest typed answer, in characters

enum DialogKind : uint32_t { DIALOG_INPUT = 0, DIALOG_QUESTION = 1, DIALOG_MESSAGE = 2, DIALOG_LOGIN = 3 };

// One queued asynchronous dialog; the request's user data, freed with the request. Each dialog
// keeps its own texts, so a modal dialog never answers a queued one.
struct DialogRecord {
    DialogKind kind = DIALOG_MESSAGE;
    std::string caption;       // login: the default user name
    std::string text;          // login: the default password
    std::string defaultText;   // input only
    HttpRequest* request = nullptr;
    // Dialog_Step walks these links to the end to find the oldest dialog.
    DialogRecord* older = nullptr;   // the dialog queue, newest first
    // Set before the prompt opens, so a record still waiting for delivery is never opened twice.
    bool shown = false;
    // For input, question and message this counts the terminator (data.size() + 1); for login it
    // is the user name's length alone, and the password starts one byte after it.
    size_t received = 0;       // bytes of the answer that form its first text
};

DialogRecord* g_queue = nullptr;

// Zeroes the current bytes before clearing, so the answer's characters do not linger in the
// string's buffer.
void Wipe(std::string& s) {
    if (!s.empty()) explicit_bzero(&s[0], s.size());
    s.clear();
}

// A null text gives an empty default; otherwise it stops at the first zero or after kEditBytes - 1
// bytes.
std::string CutDefault(const char* text) {
    if (!text) return std::string();
    return std::string(text, strnlen(text, kEditBytes - 1));
}

// At most kTypedChars UTF-8 characters.
void CutTyped(std::string* text) {
    size_t chars = 0;
    for (size_t i = 0; i < text->size(); ++i) {
        // Continuation bytes (10xxxxxx) do not start a character.
        if ((static_cast<unsigned char>((*text)[i]) & 0xC0) == 0x80) continue;
        // The cut falls on a lead byte, so no multi-byte sequence is split: 4097 two-byte
        // characters are cut at byte 8192, keeping 4096 whole ones.
        if (++chars > kTypedChars) {
            explicit_bzero(&(*text)[i], text->size() - i);
            text->resize(i);
            return;
        }
    }
}

void Unqueue(DialogRecord* record) {
    // Walking pointer-to-link unlinks the head and inner records alike; a record that is not
    // queued is left as it is.
    for (DialogRecord** at = &g_queue; *at; at = &(*at)->older) {
        if (*at != record) continue;
        *at = record->older;
        record->older = nullptr;
        return;
    }
}

// Runs when the request is removed, possibly before the dialog was delivered, so the record is
// unqueued here as well as wiped and freed.
void OnCleanUp(HttpRequest* request) {
    auto* record = static_cast<DialogRecord*>(request->data);
    if (record) {
        Unqueue(record);
        Wipe(record->caption);
        Wipe(record->text);
        Wipe(record->defaultText);
        delete record;
    }
    request->data = nullptr;
    if (!request->response.empty()) explicit_bzero(request->response.data(), request->response.size());
}

// The answer's first text and what follows its terminator.
std::string FirstText(const HttpRequest* r, size_t received) {
    const auto* bytes = reinterpret_cast<const char*>(r->response.data());
    // An empty response has no data and gives an empty text; the bound min(received, size) keeps
    // the scan inside the response.
    return bytes ? std::string(bytes, strnlen(bytes, std::min(received, r->response.size()))) : std::string();
}

// Takes the delivered dialog off the queue; the next one opens at the next frame step.
void FinishAsync(HttpRequest* r) {
    if (auto* record = static_cast<DialogRecord*>(r->data)) Unqueue(record);
}

int OnInputResult(HttpRequest* r, int* map) {
    const auto* record = static_cast<DialogRecord*>(r->data);
    // Without a record, received is 0 and the result is empty.
    const std::string result = FirstText(r, record ? record->received : 0);
    *map = DS_CreateMapFromPairs(4, "id", static_cast<double>(r->id), nullptr, "result", 0.0, result.c_str(),
                                 "value", std::atof(result.c_str()), nullptr, "status",
                                 static_cast<double>(r->httpStatus), nullptr);
    FinishAsync(r);
    return 63;
}

int OnLoginResult(HttpRequest* r, int* map) {
    const auto* record = static_cast<DialogRecord*>(r->data);
    const size_t received = record ? record->received : 0;
    std::string user = FirstText(r, received);
    std::string password;
    // Example: user "ab", password "cd" gives response "ab\0cd\0" (size 6) and received 2; 3 < 6,
    // so the password is read from index 3 with a bound of 3, giving "cd".
    if (received + 1 < r->response.size()) {
        const auto* rest = reinterpret_cast<const char*>(r->response.data()) + received + 1;
        password.assign(rest, strnlen(rest, r->response.size() - received - 1));
    }
    *map = DS_CreateMapFromPairs(4, "id", static_cast<double>(r->id), nullptr, "username", 0.0, user.c_str(),
                                 "password", 0.0, password.c_str(), "status", static_cast<double>(r->httpStatus),
                                 nullptr);
    // The local password copy is zeroed once the map has its own copy.
    Wipe(password);
    FinishAsync(r);
    return 63;
}

int OnMessageResult(HttpRequest* r, int* map) {
    *map = DS_CreateMapFromPairs(2, "id", static_cast<double>(r->id), nullptr, "status",
                                 static_cast<double>(r->httpStatus), nullptr);
    FinishAsync(r);
    return 63;
}

int32_t Queue(DialogKind kind, const char* caption, const char* text, const char* defaultText) {
    GR_D3D_ApplyPendingReset();
    auto* record = new DialogRecord();
    record->kind = kind;
    // For login, caption and text carry the default user name and password and are cut like
    // defaults; other kinds copy them whole, with null becoming empty.
    record->caption = kind == DIALOG_LOGIN ? CutDefault(caption) : std::string(caption ? caption : "");
    record->text = kind == DIALOG_LOGIN ? CutDefault(text) : std::string(text ? text : "");
    record->defaultText = CutDefault(defaultText);
    HttpRequest* request = Http_AddRequest(nullptr);
    // The request's fields and the queue are filled while holding the mutex that Complete also
    // takes.
    MutexLock lock(Http_Mutex());
    record->request = request;
    request->data = record;
    request->cleanUp = OnCleanUp;
    request->result = kind == DIALOG_LOGIN     ? OnLoginResult
                      : kind == DIALOG_MESSAGE ? OnMessageResult
                                               : OnInputResult;
    request->done = true;   // the async phase delivers it once it is answered
    record->older = g_queue;
    g_queue = record;
    // Callers get the request id, which every result map reports as "id".
    return request->id;
}

// Stores the answer: state 7, the status, the answer bytes (taken over and wiped from the source).
void Complete(DialogRecord* record, int status, std::string* answer, size_t received) {
    MutexLock lock(Http_Mutex());
    HttpRequest* r = record->request;
    // The trailing zero added next guarantees FirstText a terminator inside the response.
    r->response.assign(answer->begin(), answer->end());
    r->response.push_back(0);
    Wipe(*answer);
    r->httpStatus = status;
    record->received = received;
    // The finished state is stored last, after the response, status and received count are in
    // place.
    r->state.store(HTTP_STATE_FINISHED);
}

void Open(DialogRecord* record) {
    record->shown = true;
    HostPrompt prompt;
    prompt.caption = record->caption.c_str();
    prompt.text = record->text.c_str();
    HostPromptAnswer answer;
    std::string data;
    switch (record->kind) {
        case DIALOG_INPUT:
            prompt.kind = HOST_PROMPT_INPUT;
            prompt.defaultText = record->defaultText.c_str();
            Host_ShowPrompt(prompt, &answer, g_OptHeadless);
            if (answer.ok) {
                CutTyped(&answer.text);
                data = answer.text;
            }
            // OK gives status 1 and the cut text; Cancel gives status 0, an empty text and
            // received 1.
            Complete(record, answer.ok ? 1 : 0, &data, data.size() + 1);
            break;
        case DIALOG_QUESTION:
            prompt.kind = HOST_PROMPT_QUESTION;
            Host_ShowPrompt(prompt, &answer, g_OptHeadless);
            dbg_csol->Output(answer.ok ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
            // The answer is "1" after OK and empty after Cancel; the status tells the same.
            data = answer.ok ? "1" : "";
            Complete(record, answer.ok ? 1 : 0, &data, data.size() + 1);
            break;
        case DIALOG_MESSAGE:
            prompt.kind = HOST_PROMPT_MESSAGE;
            Host_ShowPrompt(prompt, &answer, g_OptHeadless);
            data = "OK";
            Complete(record, 1, &data, data.size() + 1);
            break;
        case DIALOG_LOGIN: {
            prompt.kind = HOST_PROMPT_LOGIN;
            // The login prompt has a fixed caption; the record's caption and text are shown as the
            // default user name and password.
            prompt.caption = "Login";
            prompt.text = "";
            prompt.defaultText = record->caption.c_str();
            prompt.defaultPassword = record->text.c_str();
            Host_ShowPrompt(prompt, &answer, g_OptHeadless);
            size_t n = 0;
            if (answer.ok) {
                CutTyped(&answer.text);
                CutTyped(&answer.password);
                n = answer.text.size();
                data = answer.text;
                data.push_back('\0');   // the user name and the password as two texts
                data += answer.password;
            }
            // The status: the user name's length plus one, 0 after Cancel or for an empty name.
            Complete(record, n ? static_cast<int>(n) + 1 : 0, &data, n);
            break;
        }
    }
    // The prompt's own copies are zeroed after the answer was copied into the request.
    Wipe(answer.text);
    Wipe(answer.password);
}

const char* NoFileDialog(const char* which) {
    // Both file dialogs only log and return null.
    dbg_csol->Output("%s: there are no file dialogs here, nothing chosen\n", which);
    return nullptr;
}

}  // namespace

// Modal: on OK, *text (null or a block from MM_Alloc) is freed and replaced by a new block with
// the cut answer; on Cancel *text is left unchanged and false is returned.
bool Dialog_InputQuery(const char* caption, const char* prompt, const char* defaultText, char** text) {
    GR_D3D_ApplyPendingReset();
    const std::string shownDefault = CutDefault(defaultText);
    HostPrompt p;
    p.kind = HOST_PROMPT_INPUT;
    p.caption = caption ? caption : "";
    p.text = prompt ? prompt : "";
    p.defaultText = shownDefault.c_str();
    HostPromptAnswer answer;
    Host_ShowPrompt(p, &answer, g_OptHeadless);
    if (!answer.ok) return false;
    CutTyped(&answer.text);
    if (*text) MM_Free(*text);
    *text = static_cast<char*>(MM_Alloc(answer.text.size() + 1));
    std::memcpy(*text, answer.text.c_str(), answer.text.size() + 1);
    return true;
}

bool Dialog_Question(const char* caption, const char* text) {
    GR_D3D_ApplyPendingReset();
    HostPrompt p;
    p.kind = HOST_PROMPT_QUESTION;
    p.caption = caption ? caption : "";
    p.text = text ? text : "";
    HostPromptAnswer answer;
    Host_ShowPrompt(p, &answer, g_OptHeadless);
    dbg_csol->Output(answer.ok ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
    return answer.ok;
}

int32_t Dialog_GetStringAsync(const char* caption, const char* prompt, const char* defaultText) {
    return Queue(DIALOG_INPUT, caption, prompt, defaultText);
}
int32_t Dialog_ShowQuestionAsync(const char* caption, const char* text) {
    return Queue(DIALOG_QUESTION, caption, text, nullptr);
}
int32_t Dialog_ShowMessageAsync(const char* caption, const char* text) {
    return Queue(DIALOG_MESSAGE, caption, text, nullptr);
}
int32_t Dialog_GetLoginAsync(const char* userName, const char* password) {
    return Queue(DIALOG_LOGIN, userName, password, nullptr);
}

void Dialog_Step() {
    // The oldest record is the last one on the list.
    DialogRecord* oldest = g_queue;
    while (oldest && oldest->older) oldest = oldest->older;
    // A shown record stays queued until its result is delivered, so only one asynchronous dialog
    // is open at a time and the next opens at a later step.
    if (oldest && !oldest->shown) Open(oldest);
}

int Dialog_QueuedCount() {
    int n = 0;
    // Counts shown but undelivered dialogs too.
    for (const DialogRecord* r = g_queue; r; r = r->older) ++n;
    return n;
}

const char* Dialog_GetOpenFileName(const char*, const char*, const char*, const char*) {
    return NoFileDialog("get_open_filename");
}
const char* Dialog_GetSaveFileName(const char*, const char*, const char*, const char*) {
    return NoFileDialog("get_save_filename");
}
