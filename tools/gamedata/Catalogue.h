#pragma once
// The game's resource catalogue: the TOML records of game/game.toml and game/<folder>/resources.toml,
// the index ledgers that fix every resource's index, and the checks that hold them together. The
// builder turns a checked catalogue into the data file and the C++ that agrees with it.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gamedata {

struct SourcePos {
    std::string file;
    int line = 0;
    std::string Where() const { return file + ":" + std::to_string(line); }
};

enum class Kind { Object, Sprite, Sound, Background, Room, Shader, Path, Script, Count };
const char* KindName(Kind k);        // "object", "sprite", ...: the catalogue's table names
const char* KindPrefix(Kind k);      // "obj_", "spr_", ...; "" for scripts (some have plain names)
const char* KindLedgerFile(Kind k);  // "objects.txt", ...

// One handler an object declares: (event type, event number), the name as written and where.
struct EventDecl {
    int type = 0;
    int number = 0;
    std::string collisionTarget;  // for collisions: the other object's name (number set on resolve)
    std::string written;
    SourcePos at;
};

struct SpriteRec {
    std::string name;
    SourcePos at;
    bool declared = false;
    int width = 16, height = 16, originX = 0, originY = 0, frames = 1;
    std::optional<std::array<int, 4>> box;  // left, top, right, bottom (inclusive)
    std::string shape = "rect";             // rect, ellipse, diamond, slope_tl, slope_tr, slope_bl, slope_br
    bool precise = false;
    int highestFrameUsed = -1;  // the highest frame index the game uses
    std::string font;           // sprite fonts: the glyph string, rendered with the font face
    bool proportional = false;
    // Placeholder art only: frame k's content is painted at frameSizes[k] from the top-left corner,
    // the rest of the frame left clear (a sprite whose frames are windows of different heights).
    std::vector<std::array<int, 2>> frameSizes;
};

struct BackgroundRec {
    std::string name;
    SourcePos at;
    bool declared = false;
    int width = 512, height = 432;
    bool tileSheet = false;
    int grid = 0;  // above 0: one-pixel lines on every multiple of it, clear elsewhere
};

struct SoundRec {
    std::string name;
    SourcePos at;
    bool declared = false;
    double seconds = 0.25;
    std::string family = "effect";  // music, jingle, effect
    bool streamed = false;          // sounds 0-45 stream
};

struct ObjectRec {
    std::string name;
    SourcePos at;
    bool declared = false;
    std::string sprite, mask, parent;  // empty: none
    SourcePos spriteAt, maskAt, parentAt;
    int depth = 0;
    bool visible = true, solid = false, persistent = false;
    std::vector<EventDecl> events;
    // Resolved indices.
    int spriteIndex = -1, maskIndex = -1, parentIndex = -100;
};

struct ScriptRec {
    std::string name;
    SourcePos at;
    bool declared = false;
};

struct PathRec {
    std::string name;
    SourcePos at;
    bool declared = false;
    int kind = 0, precision = 4;
    bool closed = false;
    std::vector<std::array<float, 3>> points;
};

struct ShaderRec {
    std::string name;
    SourcePos at;
    bool declared = false;
    std::string vertex, fragment;  // GLSL sources (desktop); the ES pair is derived from them
};

struct RoomInstance {
    std::string object;
    SourcePos at;
    int x = 0, y = 0;
    bool creationCode = false;
    int objectIndex = -1;
};

struct RoomBackground {
    std::string background;
    SourcePos at;
    bool visible = true, foreground = false, htiled = true, vtiled = false, stretch = false;
    int x = 0, y = 0, hspeed = 0, vspeed = 0;
    int backgroundIndex = -1;
};

struct RoomRec {
    std::string name, caption;
    SourcePos at;
    bool declared = false;
    int width = 384, height = 216, speed = 60;
    uint32_t colour = 0;
    bool showColour = true, persistent = false, creationCode = false;
    std::vector<RoomBackground> backgrounds;  // at most 8
    std::vector<RoomInstance> instances;
    // View 0's borders, follow speeds and follow object (the other views are off).
    int hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    std::string follow;
    SourcePos followAt;
    int followIndex = -1;
};

struct General {
    std::string gameName = "vorlo", displayName = "Vorlo";
    int width = 384, height = 216;
    std::vector<std::string> roomOrder;
};

// One pinned index: a resource whose index never moves.
struct Pin {
    Kind kind;
    int index;
    std::string name;
    SourcePos at;
};

struct Catalogue {
    General general;
    std::array<std::vector<std::string>, static_cast<size_t>(Kind::Count)> ledger;
    std::array<std::map<std::string, int>, static_cast<size_t>(Kind::Count)> indexOf;
    std::array<std::vector<int>, static_cast<size_t>(Kind::Count)> ledgerLine;  // line of each entry
    std::vector<Pin> pins;

    std::vector<SpriteRec> sprites;  // one per ledger entry, in index order (test overlays append)
    std::vector<BackgroundRec> backgrounds;
    std::vector<SoundRec> sounds;
    std::vector<ObjectRec> objects;
    std::vector<ScriptRec> scripts;
    std::vector<PathRec> paths;
    std::vector<ShaderRec> shaders;
    std::vector<RoomRec> rooms;

    // The module's variables: its own (globals first, in their declared order, then instance
    // variables) and the built-in variables and functions its code names.
    std::vector<std::string> globals, instanceVariables, builtinVariables, builtins;

    std::vector<std::string> errors;  // "file:line: message"
    std::vector<std::string> notes;   // defaults applied, for the report
    std::vector<std::string> files;   // every file read, for the digest
    uint64_t digest = 0;              // of every file read

    int Index(Kind k, const std::string& name) const;  // -1 when the ledger lacks it
    const std::vector<std::string>& Ledger(Kind k) const { return ledger[static_cast<size_t>(k)]; }
    // Where a resource is declared: its record, else its ledger line.
    SourcePos LedgerPos(Kind k, int index) const;
};

struct LoadOptions {
    std::string catalogueDir;          // the game/ folder
    std::string ledgerDir;             // tools/gamedata/ledger
    std::vector<std::string> overlays; // test-only catalogue files, merged after the game's
};

// Reads the ledgers, the pins and every catalogue file, fills the records (defaults for what no
// record declares) and runs the checks. Problems land in `errors`; the caller stops when any.
Catalogue LoadCatalogue(const LoadOptions& options);

// The checks alone (run by LoadCatalogue): references, parent cycles, frames, masks, name hashes.
void CheckCatalogue(Catalogue& c);

// Handler names. Event type names as the compiled functions are named ("Create", "Alarm", ...).
const char* EventTypeName(int type);
// Parses a handler as the catalogue writes it ("Create", "Step_2", "BeginStep", "UserEvent3",
// "Collision:obj_x", ...). False when the text names no event.
bool ParseEvent(const std::string& text, EventDecl* out);

// The 31-bit name hash the sprite name map keys on.
uint32_t NameHash31(const std::string& name);

// The folders of the game subsystems, in subsystem order.
const std::vector<std::string>& GameFolders();

}  // namespace gamedata
