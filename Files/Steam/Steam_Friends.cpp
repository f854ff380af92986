// The friends service group: the overlay-open state and persona names.
#include "IO/IO_Http.h"
#include "Services/Console.h"
#include "Steam/Steam_Main.h"
#include "Support/Support_Data_Structures.h"

namespace {

// Keeps the most recent overlay state that its callback member reports, starting as not shown.
class CSteamFriendsCallbacks {
public:
    void OnOverlayActivated(GameOverlayActivated_t* p) {
        // Any nonzero value of the notice's active field counts as shown.
        active = p->active != 0;
        dbg_csol->Output(active ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    }
    bool active = false;
    CCallback<CSteamFriendsCallbacks, GameOverlayActivated_t> callback{this,
                                                                       &CSteamFriendsCallbacks::OnOverlayActivated};
};
// Set only between Steam_Friends_Init and Steam_Friends_Shutdown. While it is null,
// Steam_IsOverlayActive answers false.
CSteamFriendsCallbacks* g_friends = nullptr;

}  // namespace

void Steam_Friends_Init() { g_friends = new CSteamFriendsCallbacks; }

void Steam_Friends_Shutdown() {
    // Deleting the object also destroys its callback member with it.
    delete g_friends;
    g_friends = nullptr;
}

bool Steam_IsOverlayActive() { return g_friends != nullptr && g_friends->active; }

// Returns a request id in both cases. When Steam already knows the name, the event carrying that
// id is posted at once, before the id is returned.
int32_t Steam_RequestPersonaName(SteamId_t user) {
    ISteamFriends* friends = Steam_Interface(&SteamInterfaces::friends);
    // True: Steam fetches the name first, and no event follows for this id.
    if (friends->RequestUserInformation(user, true)) return Steam_NextRequestId();
    // A null name is stored as "" in the event map.
    const char* name = friends->GetFriendPersonaName(user);
    const int32_t id = Steam_NextRequestId();
    const int map = DS_CreateMapFromPairs(3, "event_type", 0.0, "user_persona_name", "id", static_cast<double>(id),
                                          nullptr, "persona_name", 0.0, name ? name : "");
    // The Steam id goes in as a 64-bit integer because a double cannot hold every 64-bit value
    // exactly.
    DS_MapAddInt64(map, "steamid", static_cast<int64_t>(user));
    Async_PostEvent(map, 69);
    return id;
}
