#include "gamedata/Looks.h"

namespace gamedata {

namespace {
// The game folder a catalogue file lies in: "game/<folder>/resources.toml" (any prefix before it).
std::string FolderOf(const std::string& file) {
    const size_t end = file.rfind('/');
    if (end == std::string::npos || end == 0) return {};
    const size_t start = file.rfind('/', end - 1);
    return file.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}
}  // namespace

LookInfo LookOf(const SpriteRec& s, const Catalogue& c) {
    LookInfo look;
    look.catalogue = &c;
    for (const ObjectRec& o : c.objects)
        if (o.declared && (o.sprite == s.name || o.mask == s.name)) look.users.push_back(o.name);
    if (s.declared) {
        look.folder = FolderOf(s.at.file);
    } else if (!look.users.empty()) {
        for (const ObjectRec& o : c.objects)
            if (o.name == look.users.front()) look.folder = FolderOf(o.at.file);
    } else if (s.name.rfind("spr_vorlo", 0) == 0) {
        look.folder = "player";  // the player's form sprites are picked by the game's code, not an object
    }
    return look;
}

}  // namespace gamedata
