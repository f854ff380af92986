// Our skeleton JSON into skeleton data. The text comes from outside the program: json-c reads it
// under its depth limit, every value is checked for its type and range, every name another entry
// refers to must exist (a bone's parent before the bone, so no parent chain can loop), and counts
// are bounded. The first rule broken is the error text.
#include "Animation/Skeleton_Data.h"

#include <json-c/json.h>

#include <cmath>
#include <stdexcept>

#include "Animation/Skeleton_Atlas.h"
#include "Support/Support_Json.h"

namespace {

// ReadAll compares the root's "format" text with this constant and its "version" with kVersion. It
// refuses a mismatch before it reads any bone.
constexpr const char* kFormat = "zkskeleton";
constexpr int kVersion = 1;

// Refused is thrown by every check in this file and is caught only in SkeletonData::Read, which
// turns what() into the error text. Exceptions of any other type pass through Read.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Refuse never returns, so a caller needs no return after it. The first check that fails unwinds
// the whole read.
[[noreturn]] void Refuse(const std::string& why) { throw Refused(why); }

// Child answers the member under the key, or null when the object has no such key.
json_object* Child(json_object* o, const char* key) {
    json_object* v = nullptr;
    return json_object_object_get_ex(o, key, &v) ? v : nullptr;
}

// A member counts as a number if it is a JSON int or a JSON double, so both 2 and 2.0 pass. A
// string that holds digits does not.
bool IsNumber(json_object* v) {
    const json_type t = json_object_get_type(v);
    return t == json_type_int || t == json_type_double;
}

// An absent key yields the fallback unchecked. A present value must be finite and within ±1e30, so
// the cast to float cannot overflow: 1e31 is refused and 2.5 becomes 2.5f.
float Number(json_object* o, const char* key, float fallback, const std::string& where) {
    json_object* v = Child(o, key);
    if (v == nullptr) return fallback;
    if (!IsNumber(v)) Refuse(where + ": " + key + " is not a number");
    const double d = json_object_get_double(v);
    if (!std::isfinite(d) || std::fabs(d) > 1e30) Refuse(where + ": " + key + " is out of range");
    return static_cast<float>(d);
}

// Only the JSON int type passes: 3.0 is refused as not whole even though its value is whole. The
// range check comes before narrowing, so 3000000000 is refused rather than wrapped.
int Integer(json_object* o, const char* key, int fallback, const std::string& where) {
    json_object* v = Child(o, key);
    if (v == nullptr) return fallback;
    if (json_object_get_type(v) != json_type_int) Refuse(where + ": " + key + " is not a whole number");
    const int64_t i = json_object_get_int64(v);
    if (i < INT32_MIN || i > INT32_MAX) Refuse(where + ": " + key + " is out of range");
    return static_cast<int>(i);
}

// A null fallback makes the key required. An absent key or a JSON null takes the fallback. The
// string is copied with its length, so bytes after an embedded NUL are kept.
std::string Text(json_object* o, const char* key, const char* fallback, const std::string& where) {
    json_object* v = Child(o, key);
    if (v == nullptr || json_object_get_type(v) == json_type_null) {
        if (fallback == nullptr) Refuse(where + ": " + key + " is missing");
        return fallback;
    }
    if (json_object_get_type(v) != json_type_string) Refuse(where + ": " + key + " is not a text");
    return std::string(json_object_get_string(v), static_cast<size_t>(json_object_get_string_len(v)));
}

// An array member (null when absent), at most `limit` long.
json_object* Array(json_object* o, const char* key, size_t limit, const std::string& where) {
    json_object* v = Child(o, key);
    if (v == nullptr) return nullptr;
    if (json_object_get_type(v) != json_type_array) Refuse(where + ": " + key + " is not a list");
    // The length is checked before any element is touched, so an oversized list is refused without
    // being walked.
    if (json_object_array_length(v) > limit) Refuse(where + ": " + key + " has too many entries");
    return v;
}

// Object answers null for an absent key, and refuses a member that is present but not an object
// rather than ignoring it.
json_object* Object(json_object* o, const char* key, const std::string& where) {
    json_object* v = Child(o, key);
    if (v == nullptr) return nullptr;
    if (json_object_get_type(v) != json_type_object) Refuse(where + ": " + key + " is not an object");
    return v;
}

// Every element must be an object. A JSON null element has type json_type_null and is refused like
// any other non-object.
json_object* Item(json_object* array, size_t i, const std::string& where) {
    json_object* v = json_object_array_get_idx(array, i);
    if (json_object_get_type(v) != json_type_object) Refuse(where + " is not an object");
    return v;
}

// An absent key gives an empty vector, the same as an empty list. Elements are checked only for
// being finite numbers, not against Number's ±1e30 bound.
std::vector<float> Numbers(json_object* o, const char* key, size_t limit, const std::string& where) {
    std::vector<float> out;
    json_object* a = Array(o, key, limit, where);
    if (a == nullptr) return out;
    for (size_t i = 0; i < json_object_array_length(a); ++i) {
        json_object* v = json_object_array_get_idx(a, i);
        if (!IsNumber(v) || !std::isfinite(json_object_get_double(v)))
            Refuse(where + ": " + key + " holds something other than numbers");
        out.push_back(static_cast<float>(json_object_get_double(v)));
    }
    return out;
}

// Members answers the key count of an object. Callers use it to bound timeline maps before
// iterating them.
size_t Members(json_object* o) { return static_cast<size_t>(json_object_object_length(o)); }

// The type defaults to "region". Region and mesh attachments resolve their atlas region through
// findRegion, while a bounding box needs none.
SkeletonAttachment ReadAttachment(json_object* o, const std::string& name, const SkeletonAtlas& atlas,
                                  const std::string& where) {
    SkeletonAttachment a;
    a.name = name;
    const std::string type = Text(o, "type", "region", where);
    // The atlas path defaults to the attachment's own name. The region index is the pointer's
    // offset into the atlas's region vector.
    const auto findRegion = [&]() {
        const std::string path = Text(o, "path", name.c_str(), where);
        const SkeletonAtlasRegion* r = atlas.FindRegion(path);
        if (r == nullptr) Refuse(where + ": region " + path + " is not in the atlas");
        return static_cast<int>(r - atlas.Regions().data());
    };
    if (type == "region") {
        a.kind = SkeletonAttachmentKind::Region;
        a.region = findRegion();
        const SkeletonAtlasRegion& r = atlas.Regions()[static_cast<size_t>(a.region)];
        a.x = Number(o, "x", 0, where);
        a.y = Number(o, "y", 0, where);
        a.rotation = Number(o, "rotation", 0, where);
        a.scaleX = Number(o, "scaleX", 1, where);
        a.scaleY = Number(o, "scaleY", 1, where);
        // The width and height default to the region's drawn size, so an attachment that omits
        // them draws at its atlas size.
        a.width = Number(o, "width", static_cast<float>(r.width), where);
        a.height = Number(o, "height", static_cast<float>(r.height), where);
        return a;
    }
    // Vertices are flat x, y pairs, so the list may hold twice the point limit: 65536 points means
    // at most 131072 numbers.
    const size_t limit = 2 * kSkeletonMaxMeshVertices;
    a.vertices = Numbers(o, "vertices", limit, where);
    // An odd count is refused. Otherwise there are half as many points as numbers, so 6 numbers
    // give 3 points.
    if (a.vertices.size() % 2 != 0) Refuse(where + ": vertices are not x, y pairs");
    const size_t points = a.vertices.size() / 2;
    // A bounding box keeps only its vertices and must have at least three points, enough to
    // enclose an area.
    if (type == "boundingbox") {
        a.kind = SkeletonAttachmentKind::BoundingBox;
        if (points < 3) Refuse(where + ": a bounding box needs three points");
        return a;
    }
    // Any type other than region, boundingbox or mesh is refused. This check runs after the
    // vertices are read, so a bad vertices list is reported first.
    if (type != "mesh") Refuse(where + ": unknown attachment type " + type);
    a.kind = SkeletonAttachmentKind::Mesh;
    a.region = findRegion();
    a.uvs = Numbers(o, "uvs", limit, where);
    // Each x, y vertex pair needs exactly one u, v pair.
    if (a.uvs.size() != a.vertices.size()) Refuse(where + ": uvs and vertices differ in number");
    // Triangle indices arrive as floats. Each must be whole and within 0..points-1: with 4 points,
    // 3 is kept while 4 and 1.5 are refused.
    for (float t : Numbers(o, "triangles", 3 * limit, where)) {
        if (t < 0 || t != std::floor(t) || t >= static_cast<float>(points))
            Refuse(where + ": a triangle names a missing vertex");
        a.triangles.push_back(static_cast<int>(t));
    }
    // The count must be a multiple of three. This is checked only after every index has passed.
    if (a.triangles.size() % 3 != 0) Refuse(where + ": triangles are not index triples");
    return a;
}

// Keys of one timeline; times must not go backwards.
std::vector<SkeletonKey> ReadKeys(json_object* array, const char* a, const char* b, float fallback,
                                  const std::string& where, float* duration) {
    // `a` and `b` are the key names of the one or two values, and `b` is null for rotate. Both
    // values share the fallback. Each key's time raises *duration when it is later.
    std::vector<SkeletonKey> keys;
    if (json_object_get_type(array) != json_type_array) Refuse(where + " is not a list");
    if (json_object_array_length(array) > kSkeletonMaxEntries) Refuse(where + " has too many keys");
    for (size_t i = 0; i < json_object_array_length(array); ++i) {
        json_object* k = Item(array, i, where + " key");
        SkeletonKey key;
        key.time = Number(k, "time", 0, where);
        // Times must be non-negative and non-decreasing, so equal times pass: 0, 0.5, 0.5 is
        // accepted, while 0.5 followed by 0.2 is refused.
        if (key.time < 0 || (!keys.empty() && key.time < keys.back().time)) Refuse(where + ": key times go backwards");
        key.a = Number(k, a, fallback, where);
        if (b != nullptr) key.b = Number(k, b, fallback, where);
        const std::string curve = Text(k, "curve", "linear", where);
        if (curve != "linear" && curve != "stepped") Refuse(where + ": unknown curve " + curve);
        key.stepped = curve == "stepped";
        *duration = std::max(*duration, key.time);
        keys.push_back(key);
    }
    return keys;
}

// The animation is read after bones, slots and events, because its bone maps, slot maps and event
// keys are resolved against `d` by name. Every timeline or key adds to `anim` in place.
void ReadAnimation(json_object* o, SkeletonData& d, SkeletonAnimationData& anim) {
    const std::string where = "animation " + anim.name;
    if (json_object* bones = Object(o, "bones", where)) {
        // The map is bounded by its key count before it is walked.
        if (Members(bones) > kSkeletonMaxEntries) Refuse(where + ": too many bones");
        json_object_object_foreach(bones, boneName, timelines) {
            const int bone = d.FindBone(boneName);
            if (bone < 0) Refuse(where + ": bone " + boneName + " not found");
            if (json_object_get_type(timelines) != json_type_object) Refuse(where + ": bone " + boneName + " is not an object");
            json_object_object_foreach(timelines, kind, keys) {
                SkeletonBoneTimeline t;
                t.bone = bone;
                const std::string at = where + ", " + boneName + " " + kind;
                // Rotate reads "angle". Translate reads "x" and "y" defaulting to 0, and scale
                // reads them defaulting to 1. Each kind under a bone makes one timeline.
                if (std::string(kind) == "rotate") {
                    t.kind = SkeletonBoneTimeline::Rotate;
                    t.keys = ReadKeys(keys, "angle", nullptr, 0, at, &anim.duration);
                } else if (std::string(kind) == "translate") {
                    t.kind = SkeletonBoneTimeline::Translate;
                    t.keys = ReadKeys(keys, "x", "y", 0, at, &anim.duration);
                } else if (std::string(kind) == "scale") {
                    t.kind = SkeletonBoneTimeline::Scale;
                    t.keys = ReadKeys(keys, "x", "y", 1, at, &anim.duration);
                } else {
                    Refuse(at + ": unknown timeline");
                }
                anim.bones.push_back(std::move(t));
            }
        }
    }
    // A slot may hold only "attachment" timelines, and any other kind is refused.
    if (json_object* slots = Object(o, "slots", where)) {
        if (Members(slots) > kSkeletonMaxEntries) Refuse(where + ": too many slots");
        json_object_object_foreach(slots, slotName, timelines) {
            const int slot = d.FindSlot(slotName);
            if (slot < 0) Refuse(where + ": slot " + slotName + " not found");
            if (json_object_get_type(timelines) != json_type_object) Refuse(where + ": slot " + slotName + " is not an object");
            json_object_object_foreach(timelines, kind, keys) {
                const std::string at = where + ", " + slotName + " " + kind;
                if (std::string(kind) != "attachment") Refuse(at + ": unknown timeline");
                if (json_object_get_type(keys) != json_type_array) Refuse(at + " is not a list");
                if (json_object_array_length(keys) > kSkeletonMaxEntries) Refuse(at + " has too many keys");
                SkeletonAttachmentTimeline t;
                t.slot = slot;
                for (size_t i = 0; i < json_object_array_length(keys); ++i) {
                    json_object* k = Item(keys, i, at + " key");
                    SkeletonAttachmentKey key;
                    key.time = Number(k, "time", 0, at);
                    if (key.time < 0 || (!t.keys.empty() && key.time < t.keys.back().time))
                        Refuse(at + ": key times go backwards");
                    // A missing name gives an empty text, which empties the slot. The name is not
                    // checked against any skin here.
                    key.name = Text(k, "name", "", at);
                    anim.duration = std::max(anim.duration, key.time);
                    t.keys.push_back(std::move(key));
                }
                anim.attachments.push_back(std::move(t));
            }
        }
    }
    // Each event key must name an event declared at the root. Its values default to that event's
    // declared ones.
    if (json_object* events = Array(o, "events", kSkeletonMaxEntries, where)) {
        for (size_t i = 0; i < json_object_array_length(events); ++i) {
            json_object* k = Item(events, i, where + " event");
            SkeletonEventKey key;
            key.time = Number(k, "time", 0, where);
            if (key.time < 0 || (!anim.events.empty() && key.time < anim.events.back().time))
                Refuse(where + ": event times go backwards");
            const std::string name = Text(k, "name", nullptr, where + " event");
            key.event = -1;
            // The search runs to the end without stopping, so when root events share a name the
            // last one is used. Their names are not checked for duplicates.
            for (size_t e = 0; e < d.events.size(); ++e)
                if (d.events[e].name == name) key.event = static_cast<int>(e);
            if (key.event < 0) Refuse(where + ": event " + name + " not found");
            const SkeletonEventData& ev = d.events[static_cast<size_t>(key.event)];
            key.intValue = Integer(k, "int", ev.intValue, where);
            key.floatValue = Number(k, "float", ev.floatValue, where);
            key.stringValue = Text(k, "string", ev.stringValue.c_str(), where);
            anim.duration = std::max(anim.duration, key.time);
            anim.events.push_back(std::move(key));
        }
    }
}

// The order is bones, slots, skins, events, then animations, and each step looks names up only in
// earlier ones. Reordering would turn valid references into "not found".
void ReadAll(json_object* root, const SkeletonAtlas& atlas, SkeletonData& d) {
    if (json_object_get_type(root) != json_type_object) Refuse("not a skeleton");
    if (Text(root, "format", "", "skeleton") != kFormat) Refuse("not a skeleton");
    if (Integer(root, "version", 0, "skeleton") != kVersion) Refuse("unknown skeleton version");

    json_object* bones = Array(root, "bones", kSkeletonMaxEntries, "skeleton");
    // At least one bone is required, so every later use of bones[0] has a bone to read.
    if (bones == nullptr || json_object_array_length(bones) == 0) Refuse("a skeleton needs a bone");
    for (size_t i = 0; i < json_object_array_length(bones); ++i) {
        json_object* o = Item(bones, i, "bone " + std::to_string(i));
        SkeletonBoneData b;
        b.name = Text(o, "name", nullptr, "bone " + std::to_string(i));
        const std::string where = "bone " + b.name;
        // A duplicate bone name is refused. The same rule holds for slots, skins and animations.
        if (d.FindBone(b.name) >= 0) Refuse(where + " is there twice");
        const std::string parent = Text(o, "parent", "", where);
        // A parent must appear earlier in the list, and only bone 0 may have none. So ["root",
        // "arm" with parent root] is accepted, while arm listed before root is refused.
        if (!parent.empty()) {
            b.parent = d.FindBone(parent);
            if (b.parent < 0) Refuse(where + ": parent " + parent + " not found before it");
        } else if (i > 0) {
            Refuse(where + ": only the first bone has no parent");
        }
        b.length = Number(o, "length", 0, where);
        b.x = Number(o, "x", 0, where);
        b.y = Number(o, "y", 0, where);
        b.rotation = Number(o, "rotation", 0, where);
        b.scaleX = Number(o, "scaleX", 1, where);
        b.scaleY = Number(o, "scaleY", 1, where);
        d.bones.push_back(std::move(b));
    }

    if (json_object* slots = Array(root, "slots", kSkeletonMaxEntries, "skeleton")) {
        for (size_t i = 0; i < json_object_array_length(slots); ++i) {
            json_object* o = Item(slots, i, "slot " + std::to_string(i));
            SkeletonSlotData s;
            s.name = Text(o, "name", nullptr, "slot " + std::to_string(i));
            const std::string where = "slot " + s.name;
            if (d.FindSlot(s.name) >= 0) Refuse(where + " is there twice");
            const std::string bone = Text(o, "bone", nullptr, where);
            s.bone = d.FindBone(bone);
            if (s.bone < 0) Refuse(where + ": bone " + bone + " not found");
            // The colour is optional. Given, it needs exactly four numbers in 0..1; a fifth number
            // is refused by Numbers' limit as too many entries.
            const std::vector<float> colour = Numbers(o, "color", 4, where);
            if (!colour.empty()) {
                if (colour.size() != 4) Refuse(where + ": color needs four numbers");
                for (float c : colour)
                    if (c < 0 || c > 1) Refuse(where + ": color is outside 0..1");
                s.r = colour[0];
                s.g = colour[1];
                s.b = colour[2];
                s.a = colour[3];
            }
            // The setup attachment's name is stored unchecked against the skins.
            s.attachment = Text(o, "attachment", "", where);
            d.slots.push_back(std::move(s));
        }
    }

    // One attachment count covers all skins and slots together, not each skin alone.
    size_t attachments = 0;
    if (json_object* skins = Array(root, "skins", kSkeletonMaxEntries, "skeleton")) {
        for (size_t i = 0; i < json_object_array_length(skins); ++i) {
            json_object* o = Item(skins, i, "skin " + std::to_string(i));
            SkeletonSkinData skin;
            skin.name = Text(o, "name", nullptr, "skin " + std::to_string(i));
            const std::string where = "skin " + skin.name;
            if (d.FindSkin(skin.name) >= 0) Refuse(where + " is there twice");
            if (json_object* slots = Object(o, "attachments", where)) {
                json_object_object_foreach(slots, slotName, named) {
                    const int slot = d.FindSlot(slotName);
                    if (slot < 0) Refuse(where + ": slot " + slotName + " not found");
                    if (json_object_get_type(named) != json_type_object) Refuse(where + ": slot " + slotName + " is not an object");
                    json_object_object_foreach(named, attachmentName, body) {
                        if (++attachments > kSkeletonMaxEntries) Refuse("too many attachments");
                        const std::string at = where + ", attachment " + attachmentName;
                        if (json_object_get_type(body) != json_type_object) Refuse(at + " is not an object");
                        skin.entries.push_back({slot, ReadAttachment(body, attachmentName, atlas, at)});
                    }
                }
            }
            // At most one skin can match "default", because duplicate skin names are refused.
            if (skin.name == "default") d.defaultSkin = static_cast<int>(d.skins.size());
            d.skins.push_back(std::move(skin));
        }
    }

    if (json_object* events = Array(root, "events", kSkeletonMaxEntries, "skeleton")) {
        for (size_t i = 0; i < json_object_array_length(events); ++i) {
            json_object* o = Item(events, i, "event " + std::to_string(i));
            SkeletonEventData e;
            e.name = Text(o, "name", nullptr, "event " + std::to_string(i));
            const std::string where = "event " + e.name;
            e.intValue = Integer(o, "int", 0, where);
            e.floatValue = Number(o, "float", 0, where);
            e.stringValue = Text(o, "string", "", where);
            d.events.push_back(std::move(e));
        }
    }

    if (json_object* animations = Array(root, "animations", kSkeletonMaxEntries, "skeleton")) {
        for (size_t i = 0; i < json_object_array_length(animations); ++i) {
            json_object* o = Item(animations, i, "animation " + std::to_string(i));
            SkeletonAnimationData anim;
            anim.name = Text(o, "name", nullptr, "animation " + std::to_string(i));
            if (d.FindAnimation(anim.name) >= 0) Refuse("animation " + anim.name + " is there twice");
            ReadAnimation(o, d, anim);
            d.animations.push_back(std::move(anim));
        }
    }
}

// FindByName is a linear search that answers the first index whose name matches, or -1.
template <typename T>
int FindByName(const std::vector<T>& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

// The first entry with both the slot and the name wins. The same name may appear under different
// slots.
const SkeletonAttachment* SkeletonSkinData::Find(int slot, const std::string& name) const {
    for (const Entry& e : entries)
        if (e.slot == slot && e.attachment.name == name) return &e.attachment;
    return nullptr;
}

// Each lookup scans its whole list, so its cost grows with the number of entries.
int SkeletonData::FindBone(const std::string& name) const { return FindByName(bones, name); }
int SkeletonData::FindSlot(const std::string& name) const { return FindByName(slots, name); }
int SkeletonData::FindSkin(const std::string& name) const { return FindByName(skins, name); }
int SkeletonData::FindAnimation(const std::string& name) const { return FindByName(animations, name); }

// `error` may be null; scratch then takes the message. The error text is cleared first, so it is
// empty on success.
std::unique_ptr<SkeletonData> SkeletonData::Read(const char* text, size_t length, const SkeletonAtlas& atlas,
                                                 std::string* error) {
    std::string scratch;
    std::string& err = error != nullptr ? *error : scratch;
    err.clear();
    // Texts over 16 MiB (16 << 20 bytes) are refused before parsing.
    if (text == nullptr || length > kSkeletonMaxText) {
        err = "skeleton text missing or too long";
        return nullptr;
    }
    bool parsed = false;
    json_object* root = Json_Parse(text, length, &parsed);
    if (!parsed || root == nullptr) {
        // json-c's json_object_put accepts null, so this releases the root whether or not parsing
        // produced one.
        json_object_put(root);
        err = "not JSON";
        return nullptr;
    }
    auto data = std::make_unique<SkeletonData>();
    // On a refusal the partly filled data is dropped and null is returned. The root is released on
    // both paths.
    try {
        ReadAll(root, atlas, *data);
    } catch (const Refused& why) {
        err = why.what();
        data.reset();
    }
    json_object_put(root);
    return data;
}
