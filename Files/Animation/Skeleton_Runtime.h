#pragma once
// The skeleton runtime: a posable skeleton over shared skeleton data (local and world bone
// transforms, slots in draw order with their attachments and colours, skins, flips and position),
// animations applied at a time with a mix weight, an animation state with tracks, mixes and event
// keys fired once per pass, the world polygons of bounding boxes, and the world corners of regions and
// meshes. Angles are degrees; data are y up, and the y-down switch turns the world for a screen whose
// y grows downwards.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Animation/Skeleton_Data.h"

class SkeletonAtlas;

struct SkeletonBone {
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local, relative to the parent
    // World: x' = a·x + b·y + worldX, y' = c·x + d·y + worldY.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

struct SkeletonSlot {
    int bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    const SkeletonAttachment* attachment = nullptr;
};

// Screens whose y grows downwards: every skeleton's world is turned over y (run-wide switch).
void Skeleton_SetYDown(bool on);
bool Skeleton_GetYDown();

class Skeleton {
public:
    explicit Skeleton(const SkeletonData& data);

    const SkeletonData& Data() const { return *m_data; }
    std::vector<SkeletonBone>& Bones() { return m_bones; }
    const std::vector<SkeletonBone>& Bones() const { return m_bones; }
    std::vector<SkeletonSlot>& Slots() { return m_slots; }
    const std::vector<SkeletonSlot>& Slots() const { return m_slots; }

    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();  // colours and setup attachments from the current skin, else the default skin
    void SetToSetupPose() {
        SetBonesToSetupPose();
        SetSlotsToSetupPose();
    }
    // World transforms from the local ones, root first.
    void UpdateWorldTransform();

    // A skin by name (empty: the default skin); false, and no change, when there is none.
    bool SetSkin(const std::string& name);
    int Skin() const { return m_skin; }
    // The attachment of the slot with the name: the current skin, then the default skin.
    const SkeletonAttachment* FindAttachment(int slot, const std::string& name) const;
    // Empty name: the slot is emptied. False when no skin has the attachment.
    bool SetAttachment(int slot, const std::string& name);

    float x = 0, y = 0;
    bool flipX = false, flipY = false;
    float r = 1, g = 1, b = 1, a = 1;

private:
    const SkeletonData* m_data;
    std::vector<SkeletonBone> m_bones;
    std::vector<SkeletonSlot> m_slots;
    int m_skin = -1;
};

// Poses the skeleton at `time` of the animation mixed in by `alpha` (1: the animation's values
// alone). Looping times wrap over the duration. Attachment keys apply when alpha is 1 or above 0.5.
void Skeleton_ApplyAnimation(const SkeletonAnimationData& anim, Skeleton& skeleton, float time, bool loop,
                             float alpha);
// The event keys a step from `last` to `now` passes: (last, now], across the wrap when looping; each
// key once per pass.
void Skeleton_EventsBetween(const SkeletonAnimationData& anim, float last, float now, bool loop,
                            const std::function<void(const SkeletonEventKey&)>& fire);

// Mix durations between animations by name pair, and the default for pairs without one.
class SkeletonStateData {
public:
    explicit SkeletonStateData(const SkeletonData& data) : m_data(&data) {}
    void SetMix(const std::string& from, const std::string& to, float duration);
    float GetMix(int from, int to) const;
    const SkeletonData& Data() const { return *m_data; }
    struct Mix {
        int from, to;
        float duration;
    };
    const std::vector<Mix>& Mixes() const { return m_mixes; }
    float defaultMix = 0;

private:
    const SkeletonData* m_data;
    std::vector<Mix> m_mixes;
};

// Tracks of animations. A new animation on a busy track cross-fades from the old one over the mix
// duration; Apply poses the tracks in order, later tracks over earlier ones.
class SkeletonState {
public:
    explicit SkeletonState(const SkeletonStateData& data) : m_data(&data) {}
    struct Track {
        int animation = -1;
        bool loop = true;
        float time = 0, lastTime = 0;
        int mixFrom = -1;  // the animation faded out, -1 none
        float mixFromTime = 0;
        bool mixFromLoop = true;
        float mixTime = 0, mixDuration = 0;
    };
    // False (nothing changes) for a negative track or a missing animation.
    bool SetAnimation(int track, int animation, bool loop);
    void ClearTrack(int track);
    void ClearTracks();
    const Track* GetTrack(int track) const;
    Track* GetTrack(int track);
    int TrackCount() const { return static_cast<int>(m_tracks.size()); }
    // Moves every track on by `seconds`.
    void Update(float seconds);
    // Poses the skeleton and fires the event keys passed since the last Apply.
    void Apply(Skeleton& skeleton);
    // Called for each event key fired, with its track.
    std::function<void(int track, const SkeletonEventKey& key)> listener;

private:
    const SkeletonStateData* m_data;
    std::vector<Track> m_tracks;
};

// The world polygons of the bounding boxes the slots show, with their box.
class SkeletonBounds {
public:
    void Update(const Skeleton& skeleton);
    struct Polygon {
        const SkeletonAttachment* attachment;
        std::vector<float> points;  // x, y pairs
    };
    const std::vector<Polygon>& Polygons() const { return m_polygons; }
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The first polygon holding the point (even-odd), or null.
    const Polygon* ContainsPoint(float x, float y) const;
    // The first polygon an edge of which the segment crosses, or null.
    const Polygon* IntersectsSegment(float x1, float y1, float x2, float y2) const;

private:
    std::vector<Polygon> m_polygons;
};

// A region attachment's four world corners (x, y pairs) under its slot's bone: 1 bottom-left,
// 2 top-left, 3 top-right, 4 bottom-right.
void Skeleton_RegionWorldCorners(const SkeletonAttachment& region, const SkeletonBone& bone, float out[8]);
// A mesh's or bounding box's points in the world (x, y pairs; `out` holds vertices.size() floats).
void Skeleton_WorldVertices(const SkeletonAttachment& attachment, const SkeletonBone& bone, float* out);
