// The only file that includes toml++: the library is header-only and heavy to compile, so one
// translation unit builds it and the rest of the builder sees plain records.
#include "gamedata/Catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string_view>

// Must be defined before the toml++ include: it makes toml::parse throw toml::parse_error and
// return the table directly, which is what the try/catch blocks in ReadToml and LoadCatalogue rely
// on.
#define TOML_EXCEPTIONS 1
#include <toml++/toml.h>

namespace gamedata {
namespace fs = std::filesystem;

namespace {
// Turns a Kind into an index for the per-kind arrays (declaredAt, ledger, indexOf, ledgerLine, the
// name tables below).
constexpr size_t K(Kind k) { return static_cast<size_t>(k); }

// One FNV-1a step over a whole string: each byte is xored in, then the hash is multiplied by the
// 64-bit FNV prime. Callers chain it as Fnv(Fnv(digest, name), text), so both a file's shown name
// and its contents move the catalogue digest.
uint64_t Fnv(uint64_t h, const std::string& bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// `ok` only tells whether the file could be opened; the caller reports the failure and decides
// whether to go on.
std::string ReadFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Holds the reading state while one catalogue is filled. Records are written straight into `c` by
// ledger index, so every ledger must be read and every record vector filled before any TOML file
// is read.
struct Reader {
    Catalogue& c;
    std::string currentDir;  // folder of the file being read
    // Where each resource was declared, to report a second declaration.
    std::map<std::string, SourcePos> declaredAt[K(Kind::Count)];

    // Errors are collected rather than thrown, so one run reports every problem in every file.
    void Error(const SourcePos& at, const std::string& msg) { c.errors.push_back(at.Where() + ": " + msg); }

    // Takes the line where toml++ saw the node begin, so errors point at the record or entry
    // itself.
    SourcePos Pos(const std::string& file, const toml::node& n) {
        return SourcePos{file, static_cast<int>(n.source().begin.line)};
    }

    // Claims the declaration of `name` of kind `k`; false (with an error) when it is declared twice
    // or the ledger does not hold it.
    bool Claim(Kind k, const std::string& name, const SourcePos& at) {
        // The position is recorded before the ledger check, so a name missing from the ledger and
        // declared twice gets the "declared twice" message on its second declaration.
        auto [it, fresh] = declaredAt[K(k)].emplace(name, at);
        if (!fresh) {
            Error(at, std::string(KindName(k)) + " " + name + " is declared twice (first at " + it->second.Where() + ")");
            return false;
        }
        // Index is -1 for a name no ledger line gave, so records cannot invent resources; only
        // overlays may add objects and rooms, and they do so before their records are read.
        if (c.Index(k, name) < 0) {
            Error(at, std::string(KindName(k)) + " " + name + " is not in the ledger " + KindLedgerFile(k));
            return false;
        }
        return true;
    }

    // Reads one key with toml++'s value<T>(). An absent key, or a value that cannot be read as T,
    // silently gives `fallback`; KnownKeys only catches misspelt keys, not wrong types.
    template <class T>
    T Get(const toml::table& t, const char* key, T fallback) {
        if (auto v = t[key].value<T>()) return *v;
        return fallback;
    }
    // Reads a two-element array such as size = [32, 16]. On any other shape it returns false and
    // leaves *a and *b untouched, so the record's defaults stay; a non-integer element becomes 0.
    bool Pair(const toml::table& t, const char* key, int* a, int* b) {
        const toml::array* arr = t[key].as_array();
        if (!arr || arr->size() != 2) return false;
        *a = (*arr)[0].value_or(0);
        *b = (*arr)[1].value_or(0);
        return true;
    }

    // Reports each key of a record that is not among the known ones, at the key's own line: a
    // misspelt key would otherwise leave its field at the default without a word.
    void KnownKeys(const std::string& record, const toml::table& t, const SourcePos& at,
                   std::initializer_list<std::string_view> known) {
        for (auto&& [key, value] : t) {
            // Compares each key against the list as a string_view, so no copy is made for keys
            // that are accepted.
            if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
            Error(SourcePos{at.file, static_cast<int>(value.source().begin.line)},
                  record + ": unknown key \"" + std::string(key.str()) + "\"");
        }
    }
    // The accepted keys per kind. Rooms are read outside Each and pass their own list.
    void KnownKeys(const std::string& record, const toml::table& t, const SourcePos& at, Kind k) {
        switch (k) {
            case Kind::Sprite:
                return KnownKeys(record, t, at, {"size", "origin", "frames", "frame_used", "shape", "precise", "glyphs",
                                                 "proportional", "box", "frame_sizes"});
            case Kind::Background: return KnownKeys(record, t, at, {"size", "tile_sheet", "grid"});
            case Kind::Sound: return KnownKeys(record, t, at, {"seconds", "family"});
            case Kind::Path: return KnownKeys(record, t, at, {"kind", "closed", "precision", "points"});
            case Kind::Shader: return KnownKeys(record, t, at, {"vertex", "fragment"});
            case Kind::Object:
                return KnownKeys(record, t, at,
                                 {"sprite", "mask", "parent", "depth", "visible", "solid", "persistent", "events"});
            // Kinds without a list accept no keys at all. For example, a script record must be an
            // empty table, and any key in it is reported.
            default: return KnownKeys(record, t, at, {});
        }
    }

    // Iterates the records of one kind's table: name = { ... }.
    void Each(const std::string& file, const toml::table& root, Kind k,
              const std::function<void(const std::string&, const toml::table&, const SourcePos&)>& fn) {
        // Each kind's records sit in a top-level table named by KindName, e.g. sprite = { spr_a =
        // {...}, spr_b = {...} } for Kind::Sprite.
        const toml::node* node = root.get(KindName(k));
        if (!node) return;
        const toml::table* tbl = node->as_table();
        if (!tbl) {
            Error(Pos(file, *node), std::string(KindName(k)) + " must be a table of records");
            return;
        }
        for (auto&& [key, value] : *tbl) {
            const std::string name(key.str());
            SourcePos at = Pos(file, value);
            const toml::table* rec = value.as_table();
            if (!rec) {
                Error(at, name + " must be an inline table");
                continue;
            }
            // A record that fails Claim is neither key-checked nor read, so a second declaration
            // never overwrites the first.
            if (!Claim(k, name, at)) continue;
            KnownKeys(name, *rec, at, k);
            fn(name, *rec, at);
        }
    }

    void ReadResources(const std::string& file, const toml::table& root) {
        Each(file, root, Kind::Sprite, [&](const std::string& name, const toml::table& t, const SourcePos& at) {
            // Claim has already proved the name is in the ledger, so the Index here is never -1.
            SpriteRec& s = c.sprites[c.Index(Kind::Sprite, name)];
            s.declared = true;
            s.at = at;
            Pair(t, "size", &s.width, &s.height);
            Pair(t, "origin", &s.originX, &s.originY);
            s.frames = Get<int>(t, "frames", 1);
            s.highestFrameUsed = Get<int>(t, "frame_used", -1);
            s.shape = Get<std::string>(t, "shape", "rect");
            // Precise collision defaults to on exactly when a shape is written. For example, {
            // shape = "ellipse" } gives precise = true, and a record without shape gives false
            // unless precise is set.
            s.precise = Get<bool>(t, "precise", t.contains("shape"));
            s.font = Get<std::string>(t, "glyphs", "");
            s.proportional = Get<bool>(t, "proportional", false);
            // The box is taken only with exactly four elements; otherwise s.box is left as it was,
            // and CheckCatalogue later checks it only when it is set.
            if (const toml::array* b = t["box"].as_array(); b && b->size() == 4) {
                std::array<int, 4> box{};
                for (size_t i = 0; i < 4; ++i) box[i] = (*b)[i].value_or(0);
                s.box = box;
            }
            // A malformed entry still adds a {0, 0} size, so the count keeps matching the frames.
            // CheckCatalogue then reports the 0x0 entry as lying outside the frame.
            if (const toml::array* fs = t["frame_sizes"].as_array())
                for (const toml::node& n : *fs) {
                    const toml::array* wh = n.as_array();
                    s.frameSizes.push_back({wh && wh->size() == 2 ? (*wh)[0].value_or(0) : 0,
                                            wh && wh->size() == 2 ? (*wh)[1].value_or(0) : 0});
                }
        });
        Each(file, root, Kind::Background, [&](const std::string& name, const toml::table& t, const SourcePos& at) {
            BackgroundRec& b = c.backgrounds[c.Index(Kind::Background, name)];
            b.declared = true;
            b.at = at;
            Pair(t, "size", &b.width, &b.height);
            b.tileSheet = Get<bool>(t, "tile_sheet", false);
            b.grid = Get<int>(t, "grid", 0);
        });
        Each(file, root, Kind::Sound, [&](const std::string& name, const toml::table& t, const SourcePos& at) {
            SoundRec& s = c.sounds[c.Index(Kind::Sound, name)];
            s.declared = true;
            s.at = at;
            // The fallback is the field's current value. A declared sound without seconds keeps
            // the record's default, because ApplyDefaults only fills in sounds that were never
            // declared.
            s.seconds = Get<double>(t, "seconds", s.seconds);
            s.family = Get<std::string>(t, "family", s.family);
        });
        Each(file, root, Kind::Script, [&](const std::string& name, const toml::table& t, const SourcePos& at) {
            ScriptRec& s = c.scripts[c.Index(Kind::Script, name)];
            s.declared = true;
            s.at = at;
        });
        Each(file, root, Kind::Path, [&](const std::string& name, const toml::table& t, const SourcePos& at) {
            PathRec& p = c.paths[c.Index(Kind::Path, name)];
            p.declared = true;
            p.at = at;
            p.kind = Get<int>(t, "kind", 0);
            p.closed = Get<bool>(t, "closed", false);
            p.precision = Get<int>(t, "precision", 4);
            if (const toml::array* pts = t["points"].as_array()) {
                for (const toml::node& pn : *pts) {
                    const toml::array* pt = pn.as_array();
                    if (!pt || pt->size() != 3) {
                        Error(at, name + ": a point is [x, y, speed]");
                        continue;
                    }
                    // Missing coordinates become 0, and a missing speed becomes 100.
                    p.points.push_back({(*pt)[0].value_or(0.0f), (*pt)[1].value_or(0.0f), (*pt)[2].value_or(100.0f)});
                }
            }
        });
        Each(file, root, Kind::Shader, [&](const std::string& name, const toml::table& t, const SourcePos& at) {
            ShaderRec& s = c.shaders[c.Index(Kind::Shader, name)];
            s.declared = true;
            s.at = at;
            // The programs lie in files beside the catalogue file.
            for (auto [key, into] : {std::pair{"vertex", &s.vertex}, std::pair{"fragment", &s.fragment}}) {
                const std::string rel = Get<std::string>(t, key, "");
                if (rel.empty()) {
                    Error(at, name + " names no " + key + " program");
                    continue;
                }
                bool ok;
                *into = ReadFile(currentDir + "/" + rel, &ok);
                if (!ok) Error(at, name + ": cannot read " + rel);
                // The program file's relative name and its text are folded into the digest, so
                // editing a shader source changes the digest even though no TOML file changed.
                c.digest = Fnv(Fnv(c.digest, rel), *into);
            }
        });
        Each(file, root, Kind::Object, [&](const std::string& name, const toml::table& t, const SourcePos& at) {
            ObjectRec& o = c.objects[c.Index(Kind::Object, name)];
            o.declared = true;
            o.at = at;
            o.sprite = Get<std::string>(t, "sprite", "");
            o.mask = Get<std::string>(t, "mask", "");
            o.parent = Get<std::string>(t, "parent", "");
            // Inline tables give one line for the whole record, so errors about sprite, mask and
            // parent all point at the record's line; CheckCatalogue uses these positions when a
            // name does not resolve.
            o.spriteAt = o.maskAt = o.parentAt = at;
            o.depth = Get<int>(t, "depth", 0);
            o.visible = Get<bool>(t, "visible", true);
            o.solid = Get<bool>(t, "solid", false);
            o.persistent = Get<bool>(t, "persistent", false);
            if (const toml::array* ev = t["events"].as_array()) {
                for (const toml::node& en : *ev) {
                    EventDecl e;
                    // Each event takes the record's position, which CheckCatalogue uses for
                    // unknown collision targets and duplicate events.
                    e.at = at;
                    // A non-string entry reads as an empty string, which ParseEvent rejects as an
                    // unknown event.
                    e.written = en.value_or(std::string());
                    if (!ParseEvent(e.written, &e)) {
                        Error(at, name + ": unknown event \"" + e.written + "\"");
                        continue;
                    }
                    o.events.push_back(e);
                }
            }
        });
        // Rooms are an array of tables ([[room]] entries) named by their "name" key, unlike the
        // name = { ... } tables above. Non-table entries are skipped without a message.
        if (const toml::array* rooms = root["room"].as_array()) {
            for (const toml::node& rn : *rooms) {
                const toml::table* t = rn.as_table();
                SourcePos at = Pos(file, rn);
                if (!t) continue;
                std::string name = Get<std::string>(*t, "name", "");
                // A room without a name reaches Claim with an empty name and is reported like any
                // name the ledger lacks.
                if (!Claim(Kind::Room, name, at)) continue;
                KnownKeys(name, *t, at, {"name", "caption", "size", "speed", "colour", "persistent", "show_colour",
                                         "creation_code", "backgrounds", "views", "instances"});
                RoomRec& r = c.rooms[c.Index(Kind::Room, name)];
                r.declared = true;
                r.at = at;
                r.caption = Get<std::string>(*t, "caption", "");
                Pair(*t, "size", &r.width, &r.height);
                r.speed = Get<int>(*t, "speed", 60);
                // Read as a 64-bit integer and cut to 32 bits, so a value such as 0xFF00FF is kept
                // as written.
                r.colour = static_cast<uint32_t>(Get<int64_t>(*t, "colour", 0));
                r.persistent = Get<bool>(*t, "persistent", false);
                r.showColour = Get<bool>(*t, "show_colour", true);
                r.creationCode = Get<bool>(*t, "creation_code", false);
                if (const toml::array* bgs = (*t)["backgrounds"].as_array()) {
                    for (const toml::node& bn : *bgs) {
                        const toml::table* bt = bn.as_table();
                        if (!bt) continue;
                        RoomBackground b;
                        b.at = Pos(file, bn);
                        KnownKeys(name + " background", *bt, b.at,
                                  {"background", "foreground", "htiled", "vtiled", "hspeed", "vspeed", "at"});
                        b.background = Get<std::string>(*bt, "background", "");
                        b.foreground = Get<bool>(*bt, "foreground", false);
                        // Note the asymmetric defaults: horizontal tiling is on and vertical
                        // tiling is off unless written.
                        b.htiled = Get<bool>(*bt, "htiled", true);
                        b.vtiled = Get<bool>(*bt, "vtiled", false);
                        b.hspeed = Get<int>(*bt, "hspeed", 0);
                        b.vspeed = Get<int>(*bt, "vspeed", 0);
                        Pair(*bt, "at", &b.x, &b.y);
                        r.backgrounds.push_back(b);
                    }
                }
                if (const toml::array* views = (*t)["views"].as_array()) {
                    // Only the first view is read; any further entries in views are ignored
                    // without a message.
                    if (!views->empty() && (*views)[0].as_table()) {
                        const toml::table& vt = *(*views)[0].as_table();
                        KnownKeys(name + " view", vt, Pos(file, (*views)[0]), {"border", "speed", "follow"});
                        Pair(vt, "border", &r.hborder, &r.vborder);
                        Pair(vt, "speed", &r.hspeed, &r.vspeed);
                        r.follow = Get<std::string>(vt, "follow", "");
                        // followAt keeps the view's own line, so an unknown follow object is
                        // reported there rather than at the room.
                        r.followAt = Pos(file, (*views)[0]);
                    }
                }
                if (const toml::array* insts = (*t)["instances"].as_array()) {
                    for (const toml::node& in : *insts) {
                        const toml::table* it = in.as_table();
                        if (!it) continue;
                        RoomInstance i;
                        i.at = Pos(file, in);
                        KnownKeys(name + " instance", *it, i.at, {"object", "at", "creation_code"});
                        i.object = Get<std::string>(*it, "object", "");
                        Pair(*it, "at", &i.x, &i.y);
                        i.creationCode = Get<bool>(*it, "creation_code", false);
                        r.instances.push_back(i);
                    }
                }
            }
        }
        // Variables and built-ins the module's code names: a set, in the order first declared.
        auto names = [&](const toml::node* n, std::vector<std::string>& into) {
            const toml::array* a = n ? n->as_array() : nullptr;
            if (!a) return;
            for (const toml::node& e : *a) {
                std::string s = e.value_or(std::string());
                if (!s.empty() && std::find(into.begin(), into.end(), s) == into.end()) into.push_back(s);
            }
        };
        if (const toml::table* v = root["variables"].as_table()) {
            names(v->get("instance"), c.instanceVariables);
            names(v->get("builtin"), c.builtinVariables);
        }
        names(root.get("builtins"), c.builtins);
    }

    // game.toml is read like any resource file, plus the settings and lists that only it carries.
    void ReadGame(const std::string& file, const toml::table& root) {
        if (const toml::table* g = root["general"].as_table()) {
            // Missing keys keep whatever general already held, so values not written in the file
            // stay at their defaults.
            c.general.gameName = Get<std::string>(*g, "name", c.general.gameName);
            c.general.displayName = Get<std::string>(*g, "display_name", c.general.displayName);
            Pair(*g, "window", &c.general.width, &c.general.height);
        }
        if (const toml::array* order = root["room_order"].as_array())
            for (const toml::node& n : *order) c.general.roomOrder.push_back(n.value_or(std::string()));
        if (const toml::array* g = root["globals"].as_array())
            for (const toml::node& n : *g) c.globals.push_back(n.value_or(std::string()));
        ReadResources(file, root);
    }

    // `shown` is the name used in messages and in the digest instead of the real path, so the
    // digest does not depend on where the tree lies.
    void ReadToml(const std::string& path, const std::string& shown, bool game) {
        bool ok;
        std::string text = ReadFile(path, &ok);
        if (!ok) {
            c.errors.push_back(shown + ": cannot be read");
            return;
        }
        // The file is listed as soon as it is read, even if parsing fails below.
        c.files.push_back(shown);
        currentDir = fs::path(path).parent_path().string();
        c.digest = Fnv(Fnv(c.digest, shown), text);
        try {
            toml::table root = toml::parse(text, shown);
            if (game) ReadGame(shown, root);
            else ReadResources(shown, root);
        } catch (const toml::parse_error& e) {
            // toml::parse reads the whole text before anything is taken from it, so a syntax error
            // drops every record of that file and leaves just this one message.
            c.errors.push_back(shown + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
        }
    }

    // Each ledger line is "<index> <name>". Indices must run 0, 1, 2, … in file order, and blank
    // or '#' lines are skipped.
    void ReadLedger(const std::string& dir, Kind k) {
        const std::string shown = std::string("ledger/") + KindLedgerFile(k);
        bool ok;
        std::string text = ReadFile(dir + "/" + KindLedgerFile(k), &ok);
        if (!ok) {
            c.errors.push_back(shown + ": cannot be read");
            return;
        }
        c.digest = Fnv(Fnv(c.digest, shown), text);
        std::istringstream in(text);
        std::string line;
        int lineNo = 0;
        auto& names = c.ledger[K(k)];
        while (std::getline(in, line)) {
            ++lineNo;
            if (line.empty() || line[0] == '#') continue;
            std::istringstream ls(line);
            int index = -1;
            std::string name, extra;
            ls >> index >> name >> extra;
            SourcePos at{shown, lineNo};
            // The index must equal the count of names accepted so far. For example, "0 a" then "2
            // b" reports expected "1 <name>"; the bad line is not counted, so the next line is
            // still expected to be 1.
            if (name.empty() || !extra.empty() || index != static_cast<int>(names.size())) {
                Error(at, "expected \"" + std::to_string(names.size()) + " <name>\"");
                continue;
            }
            // The repeated name is still appended, so later lines keep their numbering; indexOf
            // keeps the first index for the name.
            if (!c.indexOf[K(k)].emplace(name, index).second) Error(at, name + " is listed twice");
            names.push_back(name);
            c.ledgerLine[K(k)].push_back(lineNo);
        }
    }

    // Each pins line is "<kind> <index> <name>". It asserts where a name must lie in its ledger,
    // so a ledger edit that moves a pinned name is caught.
    void ReadPins(const std::string& dir) {
        const std::string shown = "ledger/pins.txt";
        bool ok;
        std::string text = ReadFile(dir + "/pins.txt", &ok);
        if (!ok) {
            c.errors.push_back(shown + ": cannot be read");
            return;
        }
        c.digest = Fnv(Fnv(c.digest, shown), text);
        std::istringstream in(text);
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            if (line.empty() || line[0] == '#') continue;
            std::istringstream ls(line);
            std::string kind, name, extra;
            int index = -1;
            ls >> kind >> index >> name >> extra;
            SourcePos at{shown, lineNo};
            Kind k = Kind::Count;
            // The kind word is matched against KindName, so pins use the same words as the TOML
            // tables, e.g. "sprite 3 spr_x".
            for (size_t i = 0; i < K(Kind::Count); ++i)
                if (kind == KindName(static_cast<Kind>(i))) k = static_cast<Kind>(i);
            if (k == Kind::Count || index < 0 || name.empty() || !extra.empty()) {
                Error(at, "expected \"<kind> <index> <name>\"");
                continue;
            }
            c.pins.push_back(Pin{k, index, name, at});
            // A pinned name that no ledger lists gives Index -1, so the message reads "the ledger
            // has it at -1".
            if (c.Index(k, name) != index)
                Error(at, name + " is pinned at " + std::to_string(index) + " but the ledger has it at " +
                              std::to_string(c.Index(k, name)));
        }
    }
};
}  // namespace

// These three tables are indexed by K(k), so their order must match the order of Kind's
// enumerators.
const char* KindName(Kind k) {
    static const char* const names[] = {"object", "sprite", "sound", "background", "room", "shader", "path", "script"};
    return names[K(k)];
}
const char* KindPrefix(Kind k) {
    // Scripts have no prefix, so every other kind's prefix can be tested against a name while
    // scripts match nothing.
    static const char* const names[] = {"obj_", "spr_", "snd_", "bg_", "rm_", "sha_", "pth_", ""};
    return names[K(k)];
}
const char* KindLedgerFile(Kind k) {
    static const char* const names[] = {"objects.txt", "sprites.txt", "sounds.txt", "backgrounds.txt",
                                        "rooms.txt", "shaders.txt", "paths.txt", "scripts.txt"};
    return names[K(k)];
}

// The folders are read in this fixed order, which keeps the digest and the "first at" position of
// duplicate declarations the same from run to run.
const std::vector<std::string>& GameFolders() {
    static const std::vector<std::string> folders = {
        "level", "level_runtime", "player", "blocks", "shell", "editor", "editor_palettes",
        "forms", "mechanisms", "ground_enemies", "enemy_parts", "world_enemies", "hazards", "bosses"};
    return folders;
}

// Returns -1 for a name not in the ledger of kind k; many callers test `< 0` for this.
int Catalogue::Index(Kind k, const std::string& name) const {
    auto it = indexOf[K(k)].find(name);
    return it == indexOf[K(k)].end() ? -1 : it->second;
}

SourcePos Catalogue::LedgerPos(Kind k, int index) const {
    const auto& lines = ledgerLine[K(k)];
    const int line = index >= 0 && index < static_cast<int>(lines.size()) ? lines[index] : 0;
    return SourcePos{std::string("ledger/") + KindLedgerFile(k), line};
}

const char* EventTypeName(int type) {
    static const char* const names[] = {"Create", "Destroy", "Alarm", "Step", "Collision", "Keyboard", "Mouse", "Other",
                                        "Draw", "KeyPress", "KeyRelease", "Trigger", "CleanUp", "Gesture", "PreCreate"};
    // Event types are the positions in this table, 0 to 14; any other value gives an empty name.
    return type >= 0 && type < 15 ? names[type] : "";
}

// The forms are tried in this order: "Collision:<object>", the fixed aliases, "UserEvent<k>", then
// "<Type>" or "<Type>_<n>". For example, "Alarm_3" gives type 2, number 3, and "Draw" gives type
// 8, number 0.
bool ParseEvent(const std::string& text, EventDecl* out) {
    struct Alias {
        const char* name;
        int type, number;
    };
    static const Alias aliases[] = {{"BeginStep", 3, 1}, {"EndStep", 3, 2},   {"AnimationEnd", 7, 7},
                                    {"RoomStart", 7, 4}, {"RoomEnd", 7, 5},   {"GameStart", 7, 2},
                                    {"GameEnd", 7, 3},   {"OutsideRoom", 7, 0}};
    out->collisionTarget.clear();
    // The target is kept as text and resolved into `number` by CheckCatalogue. "Collision:" with
    // nothing after it is rejected.
    if (text.rfind("Collision:", 0) == 0) {
        out->type = 4;
        out->number = -1;
        out->collisionTarget = text.substr(10);
        return !out->collisionTarget.empty();
    }
    for (const Alias& a : aliases)
        if (text == a.name) {
            out->type = a.type;
            out->number = a.number;
            return true;
        }
    // Needs at least one character after "UserEvent". "UserEvent4" gives type 7, number 14;
    // "UserEvent16" is rejected; a bare "UserEvent" falls through and fails as an unknown type
    // name.
    if (text.rfind("UserEvent", 0) == 0 && text.size() > 9) {
        int k = 0;
        for (size_t i = 9; i < text.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
            k = k * 10 + (text[i] - '0');
        }
        if (k > 15) return false;
        out->type = 7;
        out->number = 10 + k;
        return true;
    }
    std::string base = text;
    int number = 0;
    // The number follows the last underscore and may have 1 to 4 digits. "Alarm_" and
    // "Alarm_12345" are both rejected.
    size_t us = text.rfind('_');
    if (us != std::string::npos) {
        base = text.substr(0, us);
        std::string num = text.substr(us + 1);
        if (num.empty() || num.size() > 4) return false;
        number = 0;
        for (char ch : num) {
            if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
            number = number * 10 + (ch - '0');
        }
    }
    for (int t = 0; t < 15; ++t) {
        // A bare "Collision" or "Collision_2" is therefore rejected; only the "Collision:" form
        // names a collision.
        if (t == 4) continue;  // collisions are written with their target
        if (base == EventTypeName(t)) {
            out->type = t;
            out->number = number;
            return true;
        }
    }
    return false;
}

uint32_t NameHash31(const std::string& name) {
    // MurmurHash3, x86 32-bit, seed 0.
    const uint8_t* data = reinterpret_cast<const uint8_t*>(name.data());
    const size_t len = name.size();
    const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
    uint32_t h = 0;
    auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    const size_t blocks = len / 4;
    for (size_t i = 0; i < blocks; ++i) {
        uint32_t k;
        // memcpy reads each 4-byte block in host byte order without an unaligned load.
        std::memcpy(&k, data + i * 4, 4);
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64;
    }
    const uint8_t* tail = data + blocks * 4;
    uint32_t k = 0;
    // Folds in the 1 to 3 bytes left over. For example, "spr_a" (5 bytes) is one block "spr_" plus
    // a one-byte tail 'a'.
    switch (len & 3) {
        case 3: k ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
        case 2: k ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = rotl(k, 15);
            k *= c2;
            h ^= k;
    }
    // The final mix spreads every input bit over the whole word.
    h ^= static_cast<uint32_t>(len);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    // Clearing the top bit leaves a 31-bit value. CheckCatalogue rejects two sprite names whose
    // values are equal.
    return h & 0x7fffffffu;
}

namespace {
// Defaults for what no record declares, each noted for the report.
void ApplyDefaults(Catalogue& c) {
    // Counts of undeclared records per kind, for one summary note per kind.
    size_t defaulted[K(Kind::Count)] = {};
    for (size_t i = 0; i < c.sprites.size(); ++i) {
        SpriteRec& s = c.sprites[i];
        if (s.declared) continue;
        ++defaulted[K(Kind::Sprite)];
        // Only undeclared sprites whose names start with "spr_vorlo_" get these values; other
        // undeclared sprites keep the record's own defaults.
        if (s.name.rfind("spr_vorlo_", 0) == 0) {
            s.width = s.height = 32;
            s.originX = 16;
            s.originY = 0;
            s.frames = 4;
        }
    }
    for (BackgroundRec& b : c.backgrounds) {
        if (b.declared) continue;
        ++defaulted[K(Kind::Background)];
        // Three backgrounds get fixed sizes; any other undeclared background keeps the record's
        // defaults.
        if (b.name == "bg_logo") b.width = 384, b.height = 128;
        else if (b.name == "bg_anniversary") b.width = 224, b.height = 200;
        else if (b.name == "bg_tiles") b.width = 816, b.height = 512, b.tileSheet = true;
    }
    for (size_t i = 0; i < c.sounds.size(); ++i) {
        SoundRec& s = c.sounds[i];
        // This is set before the `declared` test, so it holds for declared sounds too: ledger
        // index 45 is streamed and index 46 is decoded on load.
        s.streamed = i <= 45;
        if (s.declared) continue;
        ++defaulted[K(Kind::Sound)];
        static const std::map<std::string, double> jingles = {
            {"snd_flagsong", 5}, {"snd_bossclear", 5}, {"snd_gameover", 4}, {"snd_dead", 3}};
        static const std::map<std::string, double> effects = {{"snd_krumpf", 1}, {"snd_wrong", 0.8}};
        // Music is told apart only by name: any name containing "music", or snd_hammerbattle. It
        // counts only among the first 46 indices.
        const bool music = s.name.find("music") != std::string::npos || s.name == "snd_hammerbattle";
        if (i <= 45 && music) {
            s.family = "music";
            s.seconds = 8;
        } else if (i <= 45) {
            s.family = "jingle";
            auto j = jingles.find(s.name);
            s.seconds = j != jingles.end() ? j->second : 3;
        } else {
            auto e = effects.find(s.name);
            s.seconds = e != effects.end() ? e->second : 0.25;
        }
    }
    for (ObjectRec& o : c.objects) if (!o.declared) ++defaulted[K(Kind::Object)];
    // One note per kind that had undeclared records, with the count and a fixed description of
    // that kind's defaults.
    for (size_t k = 0; k < K(Kind::Count); ++k) {
        if (!defaulted[k]) continue;
        std::string what = std::to_string(defaulted[k]) + " " + KindName(static_cast<Kind>(k)) + "(s) without a record: ";
        switch (static_cast<Kind>(k)) {
            case Kind::Sprite: what += "16x16, origin (0,0), 1 frame (player sprites 32x32, origin (16,0), 4 frames)"; break;
            case Kind::Background: what += "512x432 (bg_logo 384x128, bg_anniversary 224x200, bg_tiles 816x512)"; break;
            case Kind::Sound: what += "music 8 s, jingles 3 s (flagsong, bossclear 5 s, gameover 4 s, dead 3 s), effects 0.25 s (krumpf 1 s, wrong 0.8 s)"; break;
            case Kind::Object: what += "no parent, no sprite or mask, depth 0, visible, not solid, not persistent, no events"; break;
            default: what += "defaults"; break;
        }
        c.notes.push_back("default: " + what);
    }
    // Each resource the defaults made, with what it got.
    for (const SpriteRec& s : c.sprites)
        if (!s.declared)
            c.notes.push_back("  sprite " + s.name + ": " + std::to_string(s.width) + "x" + std::to_string(s.height) + ", origin (" +
                              std::to_string(s.originX) + "," + std::to_string(s.originY) + "), " + std::to_string(s.frames) + " frame(s)");
    for (const BackgroundRec& b : c.backgrounds)
        if (!b.declared) c.notes.push_back("  background " + b.name + ": " + std::to_string(b.width) + "x" + std::to_string(b.height));
    for (const SoundRec& s : c.sounds)
        if (!s.declared) {
            char secs[32];
            // %g prints 0.25 as "0.25" and 8 as "8", without trailing zeros.
            std::snprintf(secs, sizeof secs, "%g", s.seconds);
            c.notes.push_back("  sound " + s.name + ": " + s.family + ", " + secs + " s, " + (s.streamed ? "streamed" : "decoded on load"));
        }
    for (const ObjectRec& o : c.objects)
        if (!o.declared) c.notes.push_back("  object " + o.name + ": no record");
}
}  // namespace

// The order matters. Ledgers come first, since Claim and Index need them; pins are then checked
// against the ledgers; one record per ledger name is made, so a record's position equals its
// ledger index; then TOML files and overlays are read; ApplyDefaults runs only once every declared
// flag is final; and CheckCatalogue runs last, so names resolve against overlay objects and rooms
// too.
Catalogue LoadCatalogue(const LoadOptions& options) {
    Catalogue c;
    // The FNV-1a 64-bit offset basis. Every ledger, pins file, TOML file and shader program read
    // afterwards is chained into it in reading order.
    c.digest = 14695981039346656037ull;
    Reader r{c, {}, {}};
    for (size_t k = 0; k < K(Kind::Count); ++k) r.ReadLedger(options.ledgerDir, static_cast<Kind>(k));
    r.ReadPins(options.ledgerDir);
    // Appends one named, default record per ledger name, in ledger order, to records that
    // LoadCatalogue has just created empty.
    auto fill = [&](Kind k, auto& recs) {
        for (const std::string& n : c.Ledger(k)) {
            recs.emplace_back();
            recs.back().name = n;
        }
    };
    fill(Kind::Sprite, c.sprites);
    fill(Kind::Background, c.backgrounds);
    fill(Kind::Sound, c.sounds);
    fill(Kind::Object, c.objects);
    fill(Kind::Script, c.scripts);
    fill(Kind::Path, c.paths);
    fill(Kind::Shader, c.shaders);
    fill(Kind::Room, c.rooms);

    r.ReadToml(options.catalogueDir + "/game.toml", "game/game.toml", true);
    for (const std::string& folder : GameFolders()) {
        const std::string path = options.catalogueDir + "/" + folder + "/resources.toml";
        // A folder without resources.toml is skipped without a message; game.toml, by contrast, is
        // always read and reported if missing.
        if (fs::exists(path)) r.ReadToml(path, "game/" + folder + "/resources.toml", false);
    }
    for (const std::string& overlay : options.overlays) {
        // Test-only objects and rooms take no ledger index: they are appended after the game's.
        bool ok;
        // Overlay text is not folded into the digest, although shader programs named by overlay
        // records are, through ReadResources.
        std::string text = ReadFile(overlay, &ok);
        if (!ok) {
            c.errors.push_back(overlay + ": cannot be read");
            continue;
        }
        try {
            toml::table root = toml::parse(text, overlay);
            if (const toml::table* objs = root["object"].as_table()) {
                for (auto&& [key, value] : *objs) {
                    std::string name(key.str());
                    // Names already in the ledger are refused, so test objects never replace or
                    // renumber game objects.
                    if (c.Index(Kind::Object, name) >= 0) {
                        r.Error(r.Pos(overlay, value), "test object " + name + " takes a game object's name");
                        continue;
                    }
                    int index = static_cast<int>(c.objects.size());
                    c.ledger[K(Kind::Object)].push_back(name);
                    c.ledgerLine[K(Kind::Object)].push_back(0);
                    c.indexOf[K(Kind::Object)][name] = index;
                    c.objects.emplace_back();
                    c.objects.back().name = name;
                }
            }
            // Test rooms likewise, after the game's rooms and outside the room order.
            if (const toml::array* rooms = root["room"].as_array()) {
                for (const toml::node& rn : *rooms) {
                    const toml::table* t = rn.as_table();
                    if (!t) continue;
                    const std::string name = (*t)["name"].value_or(std::string());
                    // Test room names are refused the same way; room_order is never changed, so
                    // test rooms run only when something names them directly.
                    if (c.Index(Kind::Room, name) >= 0) {
                        r.Error(r.Pos(overlay, rn), "test room " + name + " takes a game room's name");
                        continue;
                    }
                    const int index = static_cast<int>(c.rooms.size());
                    c.ledger[K(Kind::Room)].push_back(name);
                    c.ledgerLine[K(Kind::Room)].push_back(0);
                    c.indexOf[K(Kind::Room)][name] = index;
                    c.rooms.emplace_back();
                    c.rooms.back().name = name;
                }
            }
            // Sprites, sounds and other kinds in an overlay must already be in their ledgers,
            // since only objects and rooms were appended above.
            r.ReadResources(overlay, root);
        } catch (const toml::parse_error& e) {
            c.errors.push_back(overlay + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
        }
    }
    ApplyDefaults(c);
    CheckCatalogue(c);
    return c;
}

// Resolves every name written in records to an index, and checks the rules that need the whole
// catalogue. Each problem adds to c.errors, so a caller tests errors afterwards.
void CheckCatalogue(Catalogue& c) {
    auto err = [&](const SourcePos& at, const std::string& m) { c.errors.push_back(at.Where() + ": " + m); };
    auto resolve = [&](Kind k, const std::string& name, const SourcePos& at, const std::string& what) {
        // An empty name means "none" and gives -1 without an error; an unknown name gives -1 with
        // an error.
        if (name.empty()) return -1;
        int i = c.Index(k, name);
        if (i < 0) err(at, what + " " + name + " is not a known " + KindName(k));
        return i;
    };
    for (ObjectRec& o : c.objects) {
        o.spriteIndex = resolve(Kind::Sprite, o.sprite, o.spriteAt, o.name + ": sprite");
        o.maskIndex = resolve(Kind::Sprite, o.mask, o.maskAt, o.name + ": mask");
        int p = resolve(Kind::Object, o.parent, o.parentAt, o.name + ": parent");
        // No parent and an unknown parent both end as -100, so the cycle walk below stops at once.
        o.parentIndex = p < 0 ? -100 : p;
        std::set<std::pair<int, int>> seen;
        for (EventDecl& e : o.events) {
            // A collision's number becomes its target object's index. An unresolved target is
            // already reported and is left out of the duplicate check.
            if (e.type == 4) {
                e.number = resolve(Kind::Object, e.collisionTarget, e.at, o.name + ": collision target");
                if (e.number < 0) continue;
            }
            // Duplicates are found by (type, number), not by the written text, so different
            // spellings of one event collide.
            if (!seen.emplace(e.type, e.number).second)
                err(e.at, o.name + ": event " + e.written + " is declared twice");
        }
    }
    // Parent cycles.
    for (size_t i = 0; i < c.objects.size(); ++i) {
        int p = c.objects[i].parentIndex;
        size_t steps = 0;
        // The walk stops at a missing parent, at the start object, or after objects.size() + 1
        // steps. With A→B→A, both A and B are reported; with C→A→B→A, C's walk runs out of steps
        // without a message for C.
        while (p >= 0 && steps <= c.objects.size()) {
            if (p == static_cast<int>(i)) {
                err(c.objects[i].at, c.objects[i].name + ": its parent chain comes back to it");
                break;
            }
            p = c.objects[p].parentIndex;
            ++steps;
        }
    }
    for (RoomRec& r : c.rooms) {
        for (RoomInstance& in : r.instances)
            in.objectIndex = resolve(Kind::Object, in.object, in.at, r.name + ": instance of");
        for (RoomBackground& b : r.backgrounds)
            b.backgroundIndex = resolve(Kind::Background, b.background, b.at, r.name + ": background");
        // An empty follow is skipped, leaving followIndex at whatever the record holds.
        if (!r.follow.empty()) r.followIndex = resolve(Kind::Object, r.follow, r.followAt, r.name + ": view follows");
        if (r.backgrounds.size() > 8) err(r.at, r.name + ": a room has at most 8 backgrounds");
    }
    for (const std::string& name : c.general.roomOrder)
        if (c.Index(Kind::Room, name) < 0) c.errors.push_back("game/game.toml: room_order names unknown room " + name);
    std::map<uint32_t, std::string> hashes;
    for (SpriteRec& s : c.sprites) {
        // The sprite's index comes from its offset in the vector. Undeclared sprites are reported
        // at their ledger line, since they have no record.
        const SourcePos at = s.declared ? s.at : c.LedgerPos(Kind::Sprite, static_cast<int>(&s - c.sprites.data()));
        if (s.width <= 0 || s.height <= 0 || s.frames <= 0) err(at, s.name + ": size and frames must be positive");
        // highestFrameUsed defaults to -1, so a sprite with no frame_used always passes.
        if (s.highestFrameUsed >= s.frames)
            err(at, s.name + ": frame " + std::to_string(s.highestFrameUsed) + " is used but it has " +
                        std::to_string(s.frames) + " frame(s)");
        // An empty frame_sizes list means "not given" and is allowed; otherwise it needs one entry
        // per frame.
        if (!s.frameSizes.empty() && static_cast<int>(s.frameSizes.size()) != s.frames)
            err(at, s.name + ": frame_sizes gives " + std::to_string(s.frameSizes.size()) + " size(s) for " +
                        std::to_string(s.frames) + " frame(s)");
        for (const auto& [fw, fh] : s.frameSizes)
            if (fw <= 0 || fh <= 0 || fw > s.width || fh > s.height)
                err(at, s.name + ": a frame size " + std::to_string(fw) + "x" + std::to_string(fh) + " lies outside its " +
                            std::to_string(s.width) + "x" + std::to_string(s.height) + " frame");
        if (s.box) {
            auto [l, t, rr, b] = *s.box;
            // Box edges are inclusive pixel coordinates. For a 16x16 sprite, [0, 0, 15, 15] passes
            // and a right edge of 16 fails.
            if (l < 0 || t < 0 || rr >= s.width || b >= s.height || l > rr || t > b)
                err(at, s.name + ": its mask box lies outside its " + std::to_string(s.width) + "x" +
                            std::to_string(s.height) + " frame");
        }
        if (s.width > 2048 || s.height > 2048) err(at, s.name + ": a frame does not fit a 2048x2048 texture page");
        static const std::set<std::string> shapes = {"rect", "ellipse", "diamond", "slope_tl", "slope_tr", "slope_bl", "slope_br", "image"};
        if (!shapes.count(s.shape)) err(at, s.name + ": unknown shape " + s.shape);
        // The first sprite keeps the hash entry, so each later sprite with the same 31-bit hash is
        // reported against that first name.
        auto [it, fresh] = hashes.emplace(NameHash31(s.name), s.name);
        if (!fresh) err(at, s.name + " shares its name hash with " + it->second);
    }
    // Backgrounds are checked only for a positive size that fits one 2048x2048 page, reported at
    // the record, or at the ledger line when undeclared.
    for (BackgroundRec& b : c.backgrounds)
        if (b.width > 2048 || b.height > 2048 || b.width <= 0 || b.height <= 0)
            err(b.declared ? b.at : c.LedgerPos(Kind::Background, static_cast<int>(&b - c.backgrounds.data())),
                b.name + ": does not fit a 2048x2048 texture page");
}

}  // namespace gamedata
