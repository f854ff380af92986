#pragma once
// The shared, read-only data of a skeleton sprite as read from our skeleton JSON
// (tools/skeleton/README.md): bones, slots, skins with their region, mesh and bounding-box
// attachments, events and animations with their timelines. Names are resolved to indices when the
// text is read, so nothing later looks a name up twice or follows a bad index.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class SkeletonAtlas;

struct SkeletonBoneData {
    std::string name;
    int parent = -1;  // always an earlier bone
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SkeletonSlotData {
    std::string name;
    int bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    std::string attachment;  // the setup attachment's name, empty for none
};

enum class SkeletonAttachmentKind { Region, Mesh, BoundingBox };

struct SkeletonAttachment {
    std::string name;
    SkeletonAttachmentKind kind = SkeletonAttachmentKind::Region;
    int region = -1;  // region and mesh: index into the atlas's regions
    const SkeletonAtlas* atlas = nullptr;  // the atlas of the region when not the sprite's own
    // Region: placement in the slot's bone and size.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    // Mesh and bounding box: x, y pairs in the bone's space; a mesh's texture coordinates (0..1 over
    // its region) and triangles (indices into its points).
    std::vector<float> vertices;
    std::vector<float> uvs;
    std::vector<int> triangles;
};

struct SkeletonSkinData {
    std::string name;
    struct Entry {
        int slot;
        SkeletonAttachment attachment;
    };
    std::vector<Entry> entries;
    // The attachment of the slot with the name, or null.
    const SkeletonAttachment* Find(int slot, const std::string& name) const;
};

struct SkeletonEventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// Keys are in time order; stepped keys hold their value until the next one, others interpolate
// linearly (rotations the short way).
struct SkeletonKey {
    float time = 0;
    float a = 0, b = 0;  // angle, or x and y
    bool stepped = false;
};
struct SkeletonBoneTimeline {
    enum Kind { Rotate, Translate, Scale } kind = Rotate;
    int bone = 0;
    std::vector<SkeletonKey> keys;
};
struct SkeletonAttachmentKey {
    float time = 0;
    std::string name;  // empty: the slot is emptied
};
struct SkeletonAttachmentTimeline {
    int slot = 0;
    std::vector<SkeletonAttachmentKey> keys;
};
struct SkeletonEventKey {
    float time = 0;
    int event = 0;  // index into the events
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};
struct SkeletonAnimationData {
    std::string name;
    float duration = 0;  // the last key's time
    std::vector<SkeletonBoneTimeline> bones;
    std::vector<SkeletonAttachmentTimeline> attachments;
    std::vector<SkeletonEventKey> events;
};

// Limits no real skeleton reaches; past them the text is refused.
constexpr size_t kSkeletonMaxText = 16u << 20;
constexpr size_t kSkeletonMaxEntries = 10000;   // bones, slots, attachments, animations, events, keys per timeline
constexpr size_t kSkeletonMaxMeshVertices = 65536;

struct SkeletonData {
    std::vector<SkeletonBoneData> bones;
    std::vector<SkeletonSlotData> slots;
    std::vector<SkeletonSkinData> skins;
    std::vector<SkeletonEventData> events;
    std::vector<SkeletonAnimationData> animations;
    int defaultSkin = -1;  // the skin named "default", or -1

    int FindBone(const std::string& name) const;
    int FindSlot(const std::string& name) const;
    int FindSkin(const std::string& name) const;
    int FindAnimation(const std::string& name) const;

    // The skeleton data of a JSON text whose regions come from the atlas, or null with the reason in
    // *error.
    static std::unique_ptr<SkeletonData> Read(const char* text, size_t length, const SkeletonAtlas& atlas,
                                              std::string* error);
};
