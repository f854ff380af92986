#include "gamedata/Builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "datafile/DataFileWriter.h"
#include "gamedata/Art.h"
#include "gamedata/Looks.h"
#include "gamedata/Shaders.h"
#include "gamedata/Sounds.h"

namespace gamedata {
namespace fs = std::filesystem;
using zkdata::Label;

namespace {
constexpr size_t K(Kind k) { return static_cast<size_t>(k); }

std::string Hex64(uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%016llxull", static_cast<unsigned long long>(v));
    return buf;
}

// C++ keywords and names the standard headers make awkward get a trailing underscore in V:: and B::.
std::string Identifier(const std::string& name) {
    static const std::set<std::string> reserved = {
        "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char", "class",
        "compl", "const", "continue", "default", "delete", "do", "double", "else", "enum", "explicit", "export",
        "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace",
        "new", "not", "not_eq", "operator", "or", "or_eq", "private", "protected", "public", "register", "return",
        "short", "signed", "sizeof", "static", "struct", "switch", "template", "this", "throw", "true", "try",
        "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while", "xor",
        "xor_eq", "errno", "assert", "NULL"};
    return reserved.count(name) ? name + "_" : name;
}

struct Events {
    int object;
    const EventDecl* e;
};

std::vector<Events> SortedEvents(const Catalogue& c) {
    std::vector<Events> all;
    for (size_t i = 0; i < c.objects.size(); ++i)
        for (const EventDecl& e : c.objects[i].events)
            if (e.type != 4 || e.number >= 0) all.push_back({static_cast<int>(i), &e});
    std::stable_sort(all.begin(), all.end(), [](const Events& a, const Events& b) {
        return std::tie(a.object, a.e->type, a.e->number) < std::tie(b.object, b.e->type, b.e->number);
    });
    return all;
}

std::string RoomCodeName(const RoomRec& r) { return "qvl_Room_" + r.name + "_Create"; }
std::string InstanceCodeName(const RoomRec& r, size_t n) {
    return "qvl_Instance_" + r.name + "_" + std::to_string(n) + "_Create";
}
}  // namespace

std::string HandlerName(const Catalogue& c, const ObjectRec& o, const EventDecl& e) {
    return "qvl_Object_" + o.name + "_" + EventTypeName(e.type) + "_" + std::to_string(e.number);
}

std::vector<FunctionEntry> FunctionTable(const Catalogue& c) {
    std::vector<FunctionEntry> t;
    for (const std::string& s : c.Ledger(Kind::Script)) t.push_back({"qvl_Script_" + s, true});
    for (const Events& ev : SortedEvents(c)) t.push_back({HandlerName(c, c.objects[ev.object], *ev.e), false});
    for (const RoomRec& r : c.rooms) {
        if (r.creationCode) t.push_back({RoomCodeName(r), false});
        for (size_t n = 0; n < r.instances.size(); ++n)
            if (r.instances[n].creationCode) t.push_back({InstanceCodeName(r, n), false});
    }
    return t;
}

namespace {
std::vector<fs::path> SourceFiles(const std::string& dir) {
    std::vector<fs::path> files;
    if (!fs::exists(dir)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const fs::path& p = entry.path();
        if (entry.is_regular_file() && (p.extension() == ".cpp" || p.extension() == ".h")) files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    return files;
}
}  // namespace

std::set<std::string> ScanDefinitions(const std::string& dir) {
    std::set<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const fs::path& p : SourceFiles(dir)) {
        std::ifstream in(p);
        std::string line;
        while (std::getline(in, line)) {
            // A definition starts its line: "void qvl_..." or "RValue& qvl_...", then "(".
            size_t at = 0;
            if (line.rfind("void ", 0) == 0) at = 5;
            else if (line.rfind("RValue& ", 0) == 0) at = 8;
            else continue;
            if (line.compare(at, 4, "qvl_") != 0) continue;
            size_t end = at;
            while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
            const size_t last = line.find_last_not_of(" \t\r");
            const bool declaration = last != std::string::npos && line[last] == ';';
            if (end < line.size() && line[end] == '(' && !declaration) out.insert(line.substr(at, end - at));
        }
    }
    return out;
}


std::vector<std::string> ScanResourceTokens(const std::string& dir, const Catalogue& c) {
    static const std::pair<const char*, Kind> prefixes[] = {
        {"obj_", Kind::Object}, {"spr_", Kind::Sprite}, {"snd_", Kind::Sound}, {"bg_", Kind::Background},
        {"rm_", Kind::Room},    {"sha_", Kind::Shader}, {"pth_", Kind::Path},  {"scr_", Kind::Script}};
    auto ident = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    std::vector<std::string> out;
    for (const fs::path& p : SourceFiles(dir)) {
        std::ifstream in(p);
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            for (size_t i = 0; i < line.size();) {
                if (!ident(line[i]) || (i > 0 && ident(line[i - 1]))) {
                    ++i;
                    continue;
                }
                size_t end = i;
                while (end < line.size() && ident(line[end])) ++end;
                const std::string token = line.substr(i, end - i);
                for (const auto& [prefix, kind] : prefixes)
                    if (token.rfind(prefix, 0) == 0 && c.Index(kind, token) < 0)
                        out.push_back(fs::relative(p, dir).string() + ":" + std::to_string(lineNo) +
                                      ": unknown resource name " + token);
                i = end;
            }
        }
    }
    return out;
}

bool WriteIfChanged(const std::string& path, const std::string& bytes) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            if (ss.str() == bytes) return false;
        }
    }
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp);
    }
    fs::rename(tmp, path);
    return true;
}

namespace {
struct DataWriter {
    const Catalogue& c;
    const BuildOptions& opt;
    zkdata::DataFileWriter w;
    std::map<std::string, int> functionIndex;
    std::vector<zkdata::TexturePageEntry> tpag;
    std::vector<Label> tpagLabels;
    Packer packer;
    std::vector<std::string>* report;
    std::vector<std::string> placeholders;  // sprites no painter had a rule for

    Label AddImage(const Image& img, bool trim) {
        Placement p = packer.Add(img, trim);
        tpag.push_back({p.x, p.y, p.width, p.height, p.targetX, p.targetY, p.targetWidth, p.targetHeight,
                        p.boundingWidth, p.boundingHeight, p.page});
        tpagLabels.push_back(w.NewLabel());
        return tpagLabels.back();
    }
    int Fn(const std::string& name) const {
        auto it = functionIndex.find(name);
        return it == functionIndex.end() ? -1 : it->second;
    }
    void F(float v) { w.F32(v); }

    void General() {
        zkdata::General g;
        g.debuggerDisabled = 1;
        g.version = 16;
        g.major = 1;
        g.fileName = c.general.gameName;
        g.configName = std::string("Default");
        g.gameName = c.general.gameName;
        g.displayName = c.general.displayName;
        g.width = static_cast<uint32_t>(c.general.width);
        g.height = static_cast<uint32_t>(c.general.height);
        g.flags = 0;
        g.featureMask = 4;  // the gamepad code polls its controller slots
        size_t instances = 0;
        for (const RoomRec& r : c.rooms) instances += r.instances.size();
        g.lastInstanceId = static_cast<uint32_t>(100000 + instances);
        for (int i = 0; i < 8; ++i) g.userDigest[i] = static_cast<uint8_t>(c.digest >> (8 * i));
        for (const std::string& r : c.general.roomOrder) g.roomOrder.push_back(static_cast<uint32_t>(c.Index(Kind::Room, r)));
        w.GeneralChunk(g);
    }

    void Options() {
        w.BeginChunk("OPTN");
        const uint32_t flags = 0x4 | 0x20 | 0x200 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x40000 | 0x400000 | 0x800000;
        w.U32(0x80000000u);
        w.U32(2);
        w.U32(flags);
        w.U32(0);
        w.S32(-1);     // word 4
        w.U32(0);      // window colour
        w.U32(0);      // no display-mode request
        w.U32(0);
        w.U32(0);
        w.U32(0);      // words 9, 10
        w.U32(0);
        w.U32(0);      // 11, 12 not read
        w.U32(0);
        w.Ref(zkdata::kNone);  // word 13: no text
        w.U32(255);    // word 14
        w.U32(2);
        w.Ref(w.Str("@@SleepMargin"));
        w.Ref(w.Str("0"));
        w.Ref(w.Str("@@DrawColour"));
        w.Ref(w.Str("4294967295"));
        w.EndChunk();
    }

    void Empty(const char* tag) {
        w.BeginChunk(tag);
        w.U32(0);
        w.EndChunk();
    }

    void Sounds(std::vector<std::vector<uint8_t>>& audio) {
        std::vector<Label> labels;
        for (size_t i = 0; i < c.sounds.size(); ++i) labels.push_back(w.NewLabel());
        w.RecordListChunk("SOND", labels, [&](size_t i) {
            const SoundRec& s = c.sounds[i];
            w.Ref(w.Str(s.name));
            w.U32(s.streamed ? 102 : 103);
            w.Ref(w.Str(".ogg"));
            w.Ref(w.Str(s.name + ".ogg"));
            w.U32(0);
            F(1.0f);
            F(1.0f);
            w.U32(0);
            w.U32(static_cast<uint32_t>(i));
        });
        for (const SoundRec& s : c.sounds) {
            uint32_t serial = 0;
            for (unsigned char ch : s.name) serial = serial * 31 + ch;
            audio.push_back(EncodeOgg(SynthesiseSound(s), serial));
        }
        w.RecordListChunk("AGRP", {w.NewLabel()}, [&](size_t) { w.Ref(w.Str("audiogroup_default")); });
    }

    void Sprites() {
        std::vector<Label> labels;
        for (size_t i = 0; i < c.sprites.size(); ++i) labels.push_back(w.NewLabel());
        w.RecordListChunk("SPRT", labels, [&](size_t i) {
            const SpriteRec& s = c.sprites[i];
            SpriteArt art = PaintSprite(s, opt.fontFile, LookOf(s, c));
            if (art.placeholder) placeholders.push_back(s.name);
            w.Ref(w.Str(s.name));
            w.S32(s.width);
            w.S32(s.height);
            w.S32(art.box[0]);
            w.S32(art.box[2]);
            w.S32(art.box[3]);
            w.S32(art.box[1]);
            w.S32(1);  // transparent
            w.S32(0);  // smooth
            w.S32(1);  // preload
            w.S32(s.box ? 2 : 1);
            w.S32(s.precise ? 1 : 0);
            w.S32(s.originX);
            w.S32(s.originY);
            w.S32(static_cast<int32_t>(art.frames.size()));
            for (const Image& f : art.frames) w.Ref(AddImage(f, true));
            w.U32(static_cast<uint32_t>(art.masks.size()));
            const size_t rowBytes = static_cast<size_t>(s.width + 7) / 8;
            for (const auto& m : art.masks) {
                std::vector<uint8_t> packed(rowBytes * s.height, 0);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x)
                        if (m[static_cast<size_t>(y) * s.width + x]) packed[y * rowBytes + x / 8] |= 0x80 >> (x % 8);
                w.Bytes(packed);
            }
            w.Align(4);
        });
    }

    void Backgrounds() {
        std::vector<Label> labels;
        for (size_t i = 0; i < c.backgrounds.size(); ++i) labels.push_back(w.NewLabel());
        w.RecordListChunk("BGND", labels, [&](size_t i) {
            const BackgroundRec& b = c.backgrounds[i];
            w.Ref(w.Str(b.name));
            w.S32(b.tileSheet ? 1 : 0);
            w.S32(0);
            w.S32(1);
            w.Ref(AddImage(PaintBackground(b), false));
        });
    }

    void Paths() {
        std::vector<Label> labels;
        for (size_t i = 0; i < c.paths.size(); ++i) labels.push_back(w.NewLabel());
        w.RecordListChunk("PATH", labels, [&](size_t i) {
            const PathRec& p = c.paths[i];
            w.Ref(w.Str(p.name));
            w.S32(p.kind);
            w.S32(p.closed ? 1 : 0);
            w.S32(p.precision);
            w.U32(static_cast<uint32_t>(p.points.size()));
            for (const auto& pt : p.points) {
                F(pt[0]);
                F(pt[1]);
                F(pt[2]);
            }
        });
    }

    void Scripts() {
        std::vector<zkdata::ScriptEntry> entries;
        for (size_t i = 0; i < c.scripts.size(); ++i)
            entries.push_back({c.scripts[i].name, static_cast<uint32_t>(Fn("qvl_Script_" + c.scripts[i].name))});
        w.ScriptChunk(entries);
    }

    void Shaders() {
        std::vector<zkdata::ShaderEntry> entries;
        for (const ShaderRec& s : c.shaders) {
            const ShaderSources src = ShaderSourcesFor(s);
            zkdata::ShaderEntry e;
            e.name = s.name;
            e.sources = {src.esVertex, src.esFragment, src.vertex, src.fragment};  // no HLSL here
            entries.push_back(std::move(e));
        }
        w.ShaderChunk(entries);
    }

    void Fonts() {
        w.BeginChunk("FONT");
        w.U32(0);
        w.Zeros(512);
        w.EndChunk();
    }

    void Objects() {
        std::vector<Label> labels;
        for (size_t i = 0; i < c.objects.size(); ++i) labels.push_back(w.NewLabel());
        w.RecordListChunk("OBJT", labels, [&](size_t i) {
            const ObjectRec& o = c.objects[i];
            w.Ref(w.Str(o.name));
            w.S32(o.spriteIndex);
            w.S32(o.visible ? 1 : 0);
            w.S32(o.solid ? 1 : 0);
            w.S32(o.depth);
            w.S32(o.persistent ? 1 : 0);
            w.S32(o.parentIndex);
            w.S32(o.maskIndex);
            // Physics off, with the usual settings.
            w.S32(0);
            w.S32(0);
            w.S32(1);
            F(0.5f);
            F(0.1f);
            w.S32(0);
            F(0.1f);
            F(0.1f);
            w.U32(0);
            F(0.2f);
            w.S32(1);
            w.S32(0);
            // Event block: 15 types, each a list of event entries with one code action.
            std::vector<std::vector<const EventDecl*>> byType(15);
            for (const EventDecl& e : o.events)
                if (e.type != 4 || e.number >= 0) byType[e.type].push_back(&e);
            for (auto& list : byType)
                std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->number < b->number; });
            std::vector<Label> typeLabels;
            for (int t = 0; t < 15; ++t) typeLabels.push_back(w.NewLabel());
            w.List(typeLabels);
            for (int t = 0; t < 15; ++t) {
                w.Place(typeLabels[t]);
                std::vector<Label> entries;
                for (size_t k = 0; k < byType[t].size(); ++k) entries.push_back(w.NewLabel());
                w.List(entries);
                for (size_t k = 0; k < byType[t].size(); ++k) {
                    const EventDecl& e = *byType[t][k];
                    w.Place(entries[k]);
                    w.U32(static_cast<uint32_t>(e.number));
                    w.U32(1);
                    Label action = w.NewLabel();
                    w.Ref(action);
                    w.Place(action);
                    const uint32_t head[8] = {1, 603, 7, 0, 0, 1, 2, 0};  // a code action applied to self
                    for (uint32_t v : head) w.U32(v);
                    w.S32(Fn(HandlerName(c, o, e)));
                    w.U32(1);
                    w.S32(-1);
                    w.U32(0);
                    w.U32(0);
                }
            }
        });
    }

    void Rooms() {
        std::vector<Label> labels;
        for (size_t i = 0; i < c.rooms.size(); ++i) labels.push_back(w.NewLabel());
        uint32_t nextId = 100001;
        w.RecordListChunk("ROOM", labels, [&](size_t i) {
            const RoomRec& r = c.rooms[i];
            Label bgList = w.NewLabel(), viewList = w.NewLabel(), instList = w.NewLabel(), tileList = w.NewLabel();
            w.Ref(w.Str(r.name));
            w.Ref(w.Str(r.caption));
            w.S32(r.width);
            w.S32(r.height);
            w.S32(r.speed);
            w.S32(r.persistent ? 1 : 0);
            w.U32(r.colour);
            w.S32(r.showColour ? 1 : 0);
            w.S32(r.creationCode ? Fn(RoomCodeName(r)) : -1);
            w.U32(1 | 2);  // views on, clear the view background; room data version 0
            w.Ref(bgList);
            w.Ref(viewList);
            w.Ref(instList);
            w.Ref(tileList);
            w.S32(0);
            w.Zeros(16);
            F(0.0f);
            F(10.0f);
            F(0.1f);
            // Eight backgrounds.
            std::vector<Label> bgs, views, insts;
            for (int k = 0; k < 8; ++k) bgs.push_back(w.NewLabel()), views.push_back(w.NewLabel());
            for (size_t k = 0; k < r.instances.size(); ++k) insts.push_back(w.NewLabel());
            w.Place(bgList);
            w.List(bgs);
            for (int k = 0; k < 8; ++k) {
                w.Place(bgs[k]);
                const bool has = k < static_cast<int>(r.backgrounds.size());
                const RoomBackground b = has ? r.backgrounds[k] : RoomBackground{};
                const int32_t words[10] = {has && b.visible, b.foreground, has ? b.backgroundIndex : -1, b.x, b.y,
                                           b.htiled, b.vtiled, b.hspeed, b.vspeed, b.stretch};
                for (int32_t v : words) w.S32(v);
            }
            w.Place(viewList);
            w.List(views);
            for (int k = 0; k < 8; ++k) {
                w.Place(views[k]);
                const bool first = k == 0;
                const int32_t words[14] = {first, 0, 0, 384, 216, 0, 0, 384, 216, first ? r.hborder : 32,
                                           first ? r.vborder : 32, first ? r.hspeed : -1, first ? r.vspeed : -1,
                                           first ? r.followIndex : -1};
                for (int32_t v : words) w.S32(v);
            }
            w.Place(instList);
            w.List(insts);
            for (size_t k = 0; k < r.instances.size(); ++k) {
                const RoomInstance& in = r.instances[k];
                w.Place(insts[k]);
                w.S32(in.x);
                w.S32(in.y);
                w.S32(in.objectIndex);
                w.U32(nextId++);
                w.S32(in.creationCode ? Fn(InstanceCodeName(r, k)) : -1);
                F(1.0f);
                F(1.0f);
                w.U32(0xffffffffu);
                F(0.0f);
                w.S32(-1);
            }
            w.Place(tileList);
            w.U32(0);
        });
    }

    std::vector<uint8_t> Write() {
        int i = 0;
        for (const FunctionEntry& f : FunctionTable(c)) functionIndex[f.name] = i++;
        std::vector<std::vector<uint8_t>> audio;
        General();
        Options();
        w.BeginChunk("LANG");
        w.U32(1);
        w.U32(0);
        w.U32(0);
        w.EndChunk();
        Empty("EXTN");
        Sounds(audio);
        Sprites();
        Backgrounds();
        Paths();
        Scripts();
        Shaders();
        Fonts();
        Empty("TMLN");
        Objects();
        Rooms();
        w.TpagChunk(tpag, tpagLabels);
        w.StringPoolChunk();
        std::vector<zkdata::TextureEntry> pages;
        for (const Image& page : packer.pages) pages.push_back({0, 0, EncodePng(page)});
        w.TxtrChunk(1, pages);
        std::vector<Label> audioLabels;
        for (size_t k = 0; k < audio.size(); ++k) audioLabels.push_back(w.NewLabel());
        w.RecordListChunk("AUDO", audioLabels, [&](size_t k) {
            w.U32(static_cast<uint32_t>(audio[k].size()));
            w.Bytes(audio[k]);
            w.Align(4);
        });
        report->push_back("texture pages: " + std::to_string(packer.pages.size()) + ", entries: " + std::to_string(tpag.size()));
        std::string drawn = "placeholder sprites: " + std::to_string(placeholders.size()) + " of " + std::to_string(c.sprites.size());
        for (size_t k = 0; k < placeholders.size(); ++k) drawn += (k ? ", " : ": ") + placeholders[k];
        report->push_back(drawn);
        return w.Finish();
    }
};

std::string ResourcesHeader(const Catalogue& c) {
    std::ostringstream o;
    o << "#pragma once\n// Generated by the game data builder from the catalogue and the ledgers; do not edit.\n"
         "// Every resource's index, so game code names resources only by name.\n#include <cstdint>\n\n"
         "namespace R {\n";
    for (size_t k = 0; k < K(Kind::Count); ++k) {
        const Kind kind = static_cast<Kind>(k);
        o << "\n// " << KindName(kind) << "s\n";
        const auto& names = c.Ledger(kind);
        for (size_t i = 0; i < names.size(); ++i) o << "inline constexpr int " << names[i] << " = " << i << ";\n";
        o << "inline constexpr int " << KindName(kind) << "_count = " << names.size() << ";\n";
    }
    o << "\n}  // namespace R\n\n// The digest of the catalogue and ledgers this build comes from; the data file's GEN8 carries it too.\n"
      << "inline constexpr uint64_t qvl_CatalogueDigest = " << Hex64(c.digest) << ";\n\n"
      << "// Object indices for forming collision handler names.\n";
    const auto& objs = c.Ledger(Kind::Object);
    for (size_t i = 0; i < objs.size(); ++i) o << "#define QVL_IDX_" << objs[i] << " " << i << "\n";
    return o.str();
}

std::vector<std::string> ModuleVariables(const Catalogue& c) {
    std::vector<std::string> own = c.globals;
    for (const std::string& v : c.instanceVariables)
        if (std::find(own.begin(), own.end(), v) == own.end()) own.push_back(v);
    return own;
}

std::string ModuleHeader(const Catalogue& c, const std::vector<FunctionEntry>& table) {
    std::ostringstream o;
    o << "#pragma once\n// Generated by the game data builder; do not edit. The game module's variables (V::),\n"
         "// built-ins (B::) and every catalogued compiled function.\n"
         "#include \"Code/Code_CompiledModule.h\"\n#include \"qvl_resources.h\"\n\nstruct RValue;\nclass CInstance;\n\n"
         "// Variable entries: .id is the variable id once the runner has bound the module.\nnamespace V {\n";
    for (const std::string& v : ModuleVariables(c)) o << "extern CompiledVariable " << Identifier(v) << ";\n";
    for (const std::string& v : c.builtinVariables) o << "extern CompiledVariable " << Identifier(v) << ";\n";
    o << "}  // namespace V\n\n// Built-in entries: .slot is the function table slot once bound.\nnamespace B {\n";
    for (const std::string& b : c.builtins) o << "extern CompiledBuiltin " << Identifier(b) << ";\n";
    o << "}  // namespace B\n\n";
    for (const FunctionEntry& f : table) {
        if (f.script) o << "RValue& " << f.name << "(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);\n";
        else o << "void " << f.name << "(CInstance* self, CInstance* other);\n";
    }
    return o.str();
}

std::string ModuleSource(const Catalogue& c, const std::vector<FunctionEntry>& table,
                         const std::vector<std::string>& stubs) {
    std::ostringstream o;
    const std::vector<std::string> own = ModuleVariables(c);
    o << "// Generated by the game data builder; do not edit. The compiled-module descriptor of the game.\n"
         "#include \"qvl_module.h\"\n\n#include \"Code/Code_CallStack.h\"\n#include \"Services/Console.h\"\n\n"
         "extern \"C\" uint8_t qvl_data_begin[];\nextern \"C\" uint8_t qvl_data_end[];\n\nnamespace V {\n";
    for (size_t i = 0; i < own.size(); ++i)
        o << "CompiledVariable " << Identifier(own[i]) << "{\"" << own[i] << "\", " << i << "};\n";
    for (const std::string& v : c.builtinVariables) o << "CompiledVariable " << Identifier(v) << "{\"" << v << "\", -1};\n";
    o << "}  // namespace V\n\nnamespace B {\n";
    for (const std::string& b : c.builtins) o << "CompiledBuiltin " << Identifier(b) << "{\"" << b << "\", -1};\n";
    o << "}  // namespace B\n\nnamespace {\nCompiledVariable* g_variables[] = {\n";
    for (const std::string& v : own) o << "    &V::" << Identifier(v) << ",\n";
    for (const std::string& v : c.builtinVariables) o << "    &V::" << Identifier(v) << ",\n";
    o << "    nullptr};\nCompiledBuiltin* g_builtins[] = {\n";
    for (const std::string& b : c.builtins) o << "    &B::" << Identifier(b) << ",\n";
    o << "    nullptr};\n\n"
         "// A catalogued function that no game source defines yet says so once (once every one is\n"
         "// defined, nothing calls it).\n"
         "[[maybe_unused]] void NotImplemented(const char* name, bool* said) {\n"
         "    if (*said) return;\n    *said = true;\n    dbg_csol->Output(\"not implemented: %s\\n\", name);\n}\n}  // namespace\n\n";
    const std::set<std::string> stubSet(stubs.begin(), stubs.end());
    for (const FunctionEntry& f : table) {
        if (!stubSet.count(f.name)) continue;
        if (f.script)
            o << "__attribute__((weak)) RValue& " << f.name << "(CInstance*, CInstance*, RValue& result, int, RValue**) {\n"
              << "    static bool said = false;\n    NotImplemented(\"" << f.name << "\", &said);\n    return result;\n}\n";
        else
            o << "__attribute__((weak)) void " << f.name << "(CInstance*, CInstance*) {\n"
              << "    static bool said = false;\n    NotImplemented(\"" << f.name << "\", &said);\n}\n";
    }
    o << "\nnamespace {\nCompiledFunction g_functions[] = {\n";
    for (const FunctionEntry& f : table) {
        if (f.script) o << "    {\"" << f.name << "\", CompiledFunction::FromScript(" << f.name << ")},\n";
        else o << "    {\"" << f.name << "\", " << f.name << "},\n";
    }
    if (table.empty()) o << "    {nullptr, nullptr},\n";
    o << "};\n}  // namespace\n\n"
         "void CompiledModule_Describe(CompiledModuleDescriptor* d) {\n"
         "    *d = CompiledModuleDescriptor{};\n"
         "    d->data = qvl_data_begin;\n"
         "    d->dataSize = static_cast<size_t>(qvl_data_end - qvl_data_begin);\n"
      << "    d->globalCount = " << own.size() << ";\n"
      << "    d->instanceCount = " << own.size() << ";\n"
      << "    d->functionCount = " << table.size() << ";\n"
      << "    d->variables = g_variables;\n    d->builtins = g_builtins;\n    d->functions = g_functions;\n"
         "    d->callStackHead = &g_CallStackHead;\n}\n";
    return o.str();
}

std::string AsmStub(const std::string& dataPath) {
    std::string escaped;
    for (char ch : dataPath) {
        if (ch == '"' || ch == '\\') escaped += '\\';
        escaped += ch;
    }
    return "/* Generated by the game data builder: the data file, embedded in the game executable. */\n"
           "    .section .rodata.qvl_data,\"a\"\n    .balign 16\n    .globl qvl_data_begin\nqvl_data_begin:\n"
           // (the directive's name in two pieces: the compiler cache declines a file that spells it)
           "    .inc" "bin \"" + escaped + "\"\n    .globl qvl_data_end\nqvl_data_end:\n"
           "    .section .note.GNU-stack,\"\",%progbits\n";
}
}  // namespace

BuildResult Build(const Catalogue& c, const BuildOptions& options) {
    BuildResult r;
    std::vector<std::string> report;
    DataWriter dw{c, options, {}, {}, {}, {}, {}, &report, {}};
    r.dataFile = dw.Write();
    r.functions = FunctionTable(c);
    for (const FunctionEntry& f : r.functions)
        if (!options.defined.count(f.name)) r.stubs.push_back(f.name);
    r.resourcesHeader = ResourcesHeader(c);
    r.moduleHeader = ModuleHeader(c, r.functions);
    r.moduleSource = ModuleSource(c, r.functions, r.stubs);
    r.asmStub = AsmStub(options.dataFilePath);

    std::ostringstream o;
    o << "Game data build report\n\ncatalogue digest " << Hex64(c.digest) << "\ndata file " << r.dataFile.size() << " bytes\n";
    for (const std::string& line : report) o << line << "\n";
    o << "\nCounts\n";
    for (size_t k = 0; k < K(Kind::Count); ++k) {
        const Kind kind = static_cast<Kind>(k);
        size_t declared = 0;
        auto count = [&](const auto& recs) {
            for (const auto& rec : recs) declared += rec.declared;
        };
        switch (kind) {
            case Kind::Object: count(c.objects); break;
            case Kind::Sprite: count(c.sprites); break;
            case Kind::Sound: count(c.sounds); break;
            case Kind::Background: count(c.backgrounds); break;
            case Kind::Room: count(c.rooms); break;
            case Kind::Shader: count(c.shaders); break;
            case Kind::Path: count(c.paths); break;
            default: count(c.scripts); break;
        }
        o << "  " << KindName(kind) << "s: " << c.Ledger(kind).size() << " (" << declared << " with a record)\n";
    }
    o << "  compiled functions: " << r.functions.size() << "\n  module variables: " << ModuleVariables(c).size()
      << " own, " << c.builtinVariables.size() << " built-in; built-ins: " << c.builtins.size() << "\n\nDefaults applied\n";
    for (const std::string& n : c.notes) o << "  " << n << "\n";
    o << "\nNot implemented yet (weak stubs): " << r.stubs.size() << "\n";
    for (const std::string& s : r.stubs) o << "  " << s << "\n";
    r.report = o.str();
    return r;
}

}  // namespace gamedata
