// Cloud files, the publishing of workshop files through them, and screenshots. Nothing here posts a
// script event: the built-ins answer at once and publishing reports to the debug console.
#include <cstdint>
#include <cstring>
#include <string>

#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Steam/Steam_Main.h"

namespace {

// Looked up again on every call; each caller in this file uses the result directly.
ISteamRemoteStorage* Storage() { return Steam_Interface(&SteamInterfaces::remoteStorage); }

// Set when a publish starts and cleared when a share fails or the publish result arrives, so only
// one publish runs at a time.
bool g_publishing = false;
// Stays set once any share of the current publish fails, even if a later share succeeds.
bool g_shareFailed = false;
// Share answers still awaited before the publish itself may be sent.
int32_t g_pendingShares = 0;
// Copies of the publish arguments, kept because the publish call is made later, after the shares
// answer.
std::string g_keptFile, g_keptPreview, g_keptTitle, g_keptDescription;

class RemoteStorageCallbacks {
public:
    // Prints r->result in both failure cases, including an IO failure. Clears g_publishing
    // whatever the outcome, which lets the next publish start.
    void OnPublished(RemoteStoragePublishFileResult_t* r, bool ioFailure) {
        if (!ioFailure && r->result == kSteamResultOK)
            dbg_csol->Output("workshop publish success\n");
        else
            dbg_csol->Output("Error publishing to workshop - error code %d\n", r->result);
        g_publishing = false;
    }
    // One call result in the single callbacks object, which is safe only because g_publishing
    // blocks a second publish.
    CCallResult<RemoteStorageCallbacks, RemoteStoragePublishFileResult_t> call;
};
RemoteStorageCallbacks* g_storageCallbacks = nullptr;

// Called only after the last share of a publish has answered without failure. An empty kept
// preview is passed when no preview was given.
void PublishAfterShares() {
    ISteamRemoteStorage* storage = Storage();
    const SteamAPICall_t call = storage->PublishWorkshopFile(
        g_keptFile.c_str(), g_keptPreview.c_str(), Steam_AppId(), g_keptTitle.c_str(), g_keptDescription.c_str(), 0,
        nullptr, 0);
    g_storageCallbacks->call.Set(call, g_storageCallbacks, &RemoteStorageCallbacks::OnPublished);
}

// Allocated once per share by StartShare and deleted by its own callback; m_forPublish sends the
// answer to the publish bookkeeping instead of only logging it.
class CFileShareResultHandler final : public SteamHandler {
public:
    explicit CFileShareResultHandler(bool forPublish) : m_forPublish(forPublish) {}
    void OnFileShared(RemoteStorageFileShareResult_t* r, bool ioFailure) {
        if (m_forPublish) {
            OnPublishShare(r, ioFailure);
        } else if (ioFailure) {
            dbg_csol->Output("File share failed : IO Failure\n");
        } else if (r->result != kSteamResultOK) {
            dbg_csol->Output("File share failed with error: %d\n", r->result);
        } else {
            dbg_csol->Output("File share success\n");
        }
        // The handler must come from new, as StartShare does, and no member may be touched after
        // this.
        delete this;
    }
    CCallResult<CFileShareResultHandler, RemoteStorageFileShareResult_t> call;

private:
    // With a preview, g_pendingShares starts at 2. If the first answer fails, g_shareFailed is set
    // and the count falls to 1, so it returns. If the second then succeeds, the count reaches 0,
    // but the failure still clears g_publishing and no publish is sent.
    static void OnPublishShare(RemoteStorageFileShareResult_t* r, bool ioFailure) {
        if (ioFailure) {
            dbg_csol->Output("File share failed: IO Failure\n");
            g_shareFailed = true;
        } else if (r->result != kSteamResultOK) {
            dbg_csol->Output("File share failed with error: %d\n", r->result);
            g_shareFailed = true;
        } else {
            dbg_csol->Output("File share success\n");
        }
        if (--g_pendingShares > 0) return;
        // After Steam_RemoteStorage_Shutdown the callbacks object is gone, so the publish is
        // dropped rather than sent.
        if (g_shareFailed || g_storageCallbacks == nullptr)
            g_publishing = false;
        else
            PublishAfterShares();
    }
    bool m_forPublish;
};

// The handler owns itself until its answer arrives.
void StartShare(const char* name, bool forPublish) {
    auto* h = new CFileShareResultHandler(forPublish);
    h->call.Set(Storage()->FileShare(name), h, &CFileShareResultHandler::OnFileShared);
}

bool LoggedOn() {
    ISteamUser* user = Steam_Interface(&SteamInterfaces::user);
    return user != nullptr && user->BLoggedOn();
}

// The callback member registers at construction with this object as target. requested latches
// until Steam_TakeScreenshotRequest reads and clears it.
class ScreenshotCallbacks {
public:
    void OnScreenshotRequested(ScreenshotRequested_t*) { requested = true; }
    bool requested = false;
    CCallback<ScreenshotCallbacks, ScreenshotRequested_t> callback{this, &ScreenshotCallbacks::OnScreenshotRequested};
};
ScreenshotCallbacks* g_screenshots = nullptr;

}  // namespace

// Looks in the save area first, then in the bundle, so a saved copy shadows a bundled file of the
// same name. On failure out is left empty, which requires size > 0.
bool Steam_ResolveLocalFile(const char* name, char* out, size_t size) {
    if (LoadSave_SaveFileExists(name) && LoadSave_ResolveSavePath(out, size, name)) return true;
    if (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(out, size, name)) return true;
    out[0] = '\0';
    return false;
}

// Must run before any publish, because the share answers check this pointer before publishing.
void Steam_RemoteStorage_Init() {
    g_storageCallbacks = new RemoteStorageCallbacks;
    g_publishing = false;
}

// Also frees the kept publish strings' memory, not just their contents.
void Steam_RemoteStorage_Shutdown() {
    delete g_storageCallbacks;
    g_storageCallbacks = nullptr;
    g_keptFile.clear();
    g_keptFile.shrink_to_fit();
    g_keptPreview.clear();
    g_keptPreview.shrink_to_fit();
    g_keptTitle.clear();
    g_keptTitle.shrink_to_fit();
    g_keptDescription.clear();
    g_keptDescription.shrink_to_fit();
}

// Forgets the file first, then writes it. Returns 1 only when FileWrite succeeds.
int Steam_WriteCloudFile(const char* name, const void* data, int32_t length) {
    ISteamRemoteStorage* storage = Storage();
    storage->FileForget(name);
    if (!storage->FileWrite(name, data, length)) return 0;
    storage->SetSyncPlatforms(name, -1);
    return 1;
}

int Steam_WriteCloudFileFromFile(const char* steamName, const char* localName) {
    char path[1024];
    if (!Steam_ResolveLocalFile(localName, path, sizeof path)) {
        dbg_csol->Output("Failed to find local file %s\n", localName);
        return 0;
    }
    size_t size = 0;
    uint8_t* bytes = LoadSave_ReadWholeFile(path, &size);
    // The size is capped at INT32_MAX because FileWrite takes an int32_t length.
    if (bytes == nullptr || size > static_cast<size_t>(INT32_MAX)) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path);
        MM_Free(bytes);
        return 0;
    }
    const int written = Steam_WriteCloudFile(steamName, bytes, static_cast<int32_t>(size));
    MM_Free(bytes);
    return written;
}

// The caller owns the block and frees it with MM_Free. One extra byte holds a terminator so the
// data can be read as text. A missing file, a size of zero or a short read all give nullptr.
char* Steam_ReadCloudFile(const char* name) {
    ISteamRemoteStorage* storage = Storage();
    if (!storage->FileExists(name)) {
        dbg_csol->Output("File read failed: file does not exist\n");
        return nullptr;
    }
    const int32_t size = storage->GetFileSize(name);
    if (size <= 0) return nullptr;
    auto* block = static_cast<char*>(MM_Alloc(static_cast<size_t>(size) + 1));
    if (storage->FileRead(name, block, size) < size) {
        MM_Free(block);
        return nullptr;
    }
    block[size] = '\0';
    return block;
}

// Returns 1 once the share has started, not when it succeeds; the outcome only reaches the debug
// console.
int Steam_ShareCloudFile(const char* name) {
    if (!LoggedOn()) {
        dbg_csol->Output("File share failed: must be logged on\n");
        return 0;
    }
    if (!Storage()->FileExists(name)) {
        dbg_csol->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0;
    }
    dbg_csol->Output("Uploading %s to cloud...\n", name);
    StartShare(name, false);
    return 1;
}

// An empty preview means none. The checks run in order (busy, file, preview, logged on), and the
// first that fails returns 0 before any state changes.
int Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description) {
    if (g_publishing) {
        dbg_csol->Output("Workshop publish already in progress...\n");
        return 0;
    }
    ISteamRemoteStorage* storage = Storage();
    const bool hasPreview = preview[0] != '\0';
    if (!storage->FileExists(file)) {
        dbg_csol->Output("Write file \"%s\" to remote storage first\n", file);
        return 0;
    }
    if (hasPreview && !storage->FileExists(preview)) {
        dbg_csol->Output("Write file \"%s\" to remote storage first\n", preview);
        return 0;
    }
    if (!LoggedOn()) {
        dbg_csol->Output("Workshop publish error - user must be logged on\n");
        return 0;
    }
    dbg_csol->Output("workshop publish - uploading to cloud...\n");
    // Both shares are counted before either can answer.
    g_pendingShares = hasPreview ? 2 : 1;
    g_publishing = true;
    g_shareFailed = false;
    g_keptFile = file;
    g_keptPreview = preview;
    g_keptTitle = title;
    g_keptDescription = description;
    // Both shares share the counter set above, so the publish starts only from whichever answer
    // arrives last.
    StartShare(file, true);
    if (hasPreview) StartShare(preview, true);
    return 1;
}

// Hooking is asked for only when the screenshots interface is available; the request flag is
// created either way.
void Steam_Screenshots_Init() {
    g_screenshots = new ScreenshotCallbacks;
    if (ISteamScreenshots* s = Steam_Interface(&SteamInterfaces::screenshots)) s->HookScreenshots(true);
}

void Steam_Screenshots_Shutdown() {
    delete g_screenshots;
    g_screenshots = nullptr;
}

// Reports each screenshot request once: reading the flag clears it.
bool Steam_TakeScreenshotRequest() {
    if (g_screenshots == nullptr || !g_screenshots->requested) return false;
    g_screenshots->requested = false;
    return true;
}

// Returns -1 when the file cannot be found locally; otherwise returns the library's screenshot
// handle as a double.
double Steam_SendScreenshot(const char* file, int width, int height) {
    char path[1024];
    if (!Steam_ResolveLocalFile(file, path, sizeof path)) {
        dbg_csol->Output("steam_send_screenshot: failed to find file %s\n", file);
        return -1;
    }
    return static_cast<double>(
        Steam_Interface(&SteamInterfaces::screenshots)->AddScreenshotToLibrary(path, nullptr, width, height));
}
