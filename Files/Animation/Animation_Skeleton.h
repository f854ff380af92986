#pragma once
// Skeleton sprites: a skeleton animation drawn in place of frames, and the skeleton animation an
// instance of a skeleton sprite owns. The sprite loads its atlas and skeleton data from files or the
// game data, lists their names and draws posed skeletons; instances are not given skeleton animations
// of their own yet, so draws use a temporary one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CInstance;
class CSkeletonInstance;
class Skeleton;
class SkeletonAtlas;
class SkeletonBounds;
struct SkeletonData;
class SkeletonAnimationInstance;

// The texts of a skeleton stored in the game data are scrambled: each byte has a running 8-bit key
// added, the key starting at this seed and becoming key × (key + 1) mod 256 after every byte.
constexpr uint8_t kSkeletonScrambleSeed = 0x5A;
// Undoes (or, with `scramble`, does) the scrambling of `n` bytes in place.
void Skeleton_Scramble(uint8_t* bytes, size_t n, bool scramble);

// Held while a skeleton is posed where scripts may run (the drawn instance's animation events and
// update), for the whole draw or collision test that uses the pose. What is let go of meanwhile (a
// sprite's skeleton data and atlas, instances' animations) is freed when the outermost holder ends,
// so the running pose never reads freed data; an animation let go of that way no longer has a sprite,
// calls no further handler, and its draw or test stops there.
class SkeletonInUse {
public:
    SkeletonInUse();
    ~SkeletonInUse();
    SkeletonInUse(const SkeletonInUse&) = delete;
    SkeletonInUse& operator=(const SkeletonInUse&) = delete;
};

// Deletes an instance's animation, or, while a skeleton is in use, takes it off its sprite and
// deletes it when the use ends.
void Skeleton_ReleaseAnimation(SkeletonAnimationInstance* animation);

class CSkeletonSprite {
public:
    CSkeletonSprite();
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // The SPRT entry's skeleton body: the JSON and atlas texts (scrambled), the texture's byte count,
    // width and height, and the texture data (`dataSize` bytes, a PNG). Prints nothing.
    bool LoadFromData(const char* json, size_t jsonSize, const char* atlas, size_t atlasSize, const uint32_t words[3],
                      const uint8_t* data, size_t dataSize);
    // A skeleton JSON file with its atlas beside it: "<folder><name>.atlas" and "<folder><name>.json"
    // from the path's folder and the name before its extension.
    bool LoadFromPath(const char* path);
    // Both files from the save area, else the game's folder, with the console lines of a load.
    bool LoadFromFiles(const char* name, const char* folder);
    // Atlas and skeleton data both read.
    bool IsValid() const { return m_atlas != nullptr && m_data != nullptr; }
    // Frees the skeleton data, then the atlas and its pages. Instances holding an animation made over
    // these data drop it first (they make a new one from their sprite when next asked).
    void Free();
    // The animations made over these data register while they live, so that Free can reach them.
    void AddUser(SkeletonAnimationInstance* animation) { m_users.push_back(animation); }
    void RemoveUser(SkeletonAnimationInstance* animation);
    const SkeletonAtlas* Atlas() const { return m_atlas.get(); }
    const SkeletonData* Data() const { return m_data.get(); }
    // The setup values scripts may change (skeleton_bone_data_set).
    SkeletonData* MutableData() { return m_data.get(); }
    void DrawFrame(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);

    // Poses and draws: by frame (with the calling instance, whose own skeleton state is used when it
    // has one), by time in seconds, with another instance's skeleton state, and the bounding polygons.
    // A null animation or skin name means the first animation and the default skin.
    void Draw(const char* animation, const char* skin, float frame, float x, float y, float xscale, float yscale,
              float angle, uint32_t colour, float alpha, CInstance* self);
    void DrawAtTime(const char* animation, const char* skin, float time, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
    void DrawInstance(CSkeletonInstance* other, const char* animation, const char* skin, float frame, float x, float y,
                      float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale, float angle,
                       uint32_t colour);
    // Appends the data's animation names, skin names or one ds_map per slot to an existing ds_list.
    void ListAnimations(int list);
    void ListSkins(int list);
    void ListSlots(int list);

    // A posed skeleton into the batch: regions as six vertices (corners 2, 3, 4 and 4, 1, 2), meshes one
    // vertex per triangle index, coloured by slot × skeleton × colour and alpha.
    void DrawSkeleton(const Skeleton& skeleton, uint32_t colour, float alpha) const;
    // The box and every polygon's outline in the current colour.
    void DrawBounds(const SkeletonBounds& bounds) const;

private:
    std::unique_ptr<SkeletonAtlas> m_atlas;
    std::unique_ptr<SkeletonData> m_data;
    std::vector<SkeletonAnimationInstance*> m_users;
};

// The skeleton animation of one instance: tracks, mixes, skin, slot attachments, bones and the
// current pose's bounding polygons. Texts handed out stay valid until the skeleton changes.
class CSkeletonInstance {
public:
    virtual ~CSkeletonInstance() = default;

    virtual void SetAnimation(const char* name) = 0;   // track 0
    virtual void SetAnimationOnTrack(const char* name, int track) = 0;
    virtual const char* GetAnimation(int track) = 0;    // null when the track plays nothing
    virtual void SetMix(const char* from, const char* to, float duration) = 0;
    virtual float GetAnimationDuration(const char* name) = 0;
    virtual int GetAnimationFrames(const char* name) = 0;
    virtual void ClearTrack(int track) = 0;
    virtual int GetFrame(int track) = 0;
    virtual void SetFrame(int track, int frame) = 0;

    virtual void SetSkin(const char* name) = 0;
    virtual const char* GetSkin() = 0;

    virtual bool FindAttachment(const char* slot, const char* name) = 0;
    // An attachment made from a frame of a sprite, placed by the offsets, scales and angle.
    virtual void CreateAttachment(const char* name, int sprite, int frame, float xorigin, float yorigin, float xscale,
                                  float yscale, float angle) = 0;
    // A null name empties the slot.
    virtual void SetAttachment(const char* slot, const char* name) = 0;
    virtual const char* GetAttachment(const char* slot) = 0;
    virtual void SetDrawCollision(bool on) = 0;

    // A bone's setup data or current state to or from a ds_map; true on success.
    virtual bool GetBoneData(const char* bone, int map) = 0;
    virtual bool SetBoneData(const char* bone, int map) = 0;
    virtual bool GetBoneState(const char* bone, int map) = 0;
    virtual bool SetBoneState(const char* bone, int map) = 0;

    // Left, top, right, bottom of the current pose's bounding polygons; false when there are none.
    virtual bool GetMinMax(float out[4]) = 0;
    virtual int GetBoundsCount() = 0;
    // Polygon `index`: its attachment name, point count and (when `points` is given, room for
    // 2 × count) its points as x, y pairs; false when there is no such polygon.
    virtual bool GetBounds(int index, const char** name, int* count, float* points) = 0;
};
