#pragma once
// The skeleton animation an instance owns: a skeleton over its sprite's data, an animation state
// with track 0 looping the first animation at start, the frame it was last posed at, and the bounds of
// that pose. Frames count at the game speed: an animation of d seconds has d × speed frames, rounded.
#include <memory>
#include <string>

#include "Animation/Animation_Skeleton.h"
#include "Animation/Skeleton_Runtime.h"

class CSprite;

// The game speed frames are counted at (frames per second); 30 until a source is installed. The
// room and frame-timer owners install the source at start-up.
void Skeleton_SetGameSpeedSource(int (*source)());
int Skeleton_GameSpeed();
// Runs an instance's other event `number` (58 animation update, 59 animation event); installed by
// the event owner at start-up, nothing runs until then.
void Skeleton_SetEventPerformer(void (*perform)(CInstance* instance, int number));


class SkeletonAnimationInstance final : public CSkeletonInstance {
public:
    // A skeleton of the sprite's data in its setup pose, the default skin, the first animation on
    // track 0. The sprite must be valid. An instance's own animation names the instance as its owner:
    // when the sprite's data go, the owner's field is cleared and the animation deleted; any other
    // holder must let it go before the data.
    explicit SkeletonAnimationInstance(CSkeletonSprite& sprite, CInstance* owner = nullptr);
    ~SkeletonAnimationInstance() override;

    void SetAnimation(const char* name) override;
    void SetAnimationOnTrack(const char* name, int track) override;
    const char* GetAnimation(int track) override;
    void SetMix(const char* from, const char* to, float duration) override;
    float GetAnimationDuration(const char* name) override;
    int GetAnimationFrames(const char* name) override;
    void ClearTrack(int track) override;
    int GetFrame(int track) override;
    void SetFrame(int track, int frame) override;
    void SetSkin(const char* name) override;
    const char* GetSkin() override;
    bool FindAttachment(const char* slot, const char* name) override;
    void CreateAttachment(const char* name, int sprite, int frame, float xorigin, float yorigin, float xscale,
                          float yscale, float angle) override;
    void SetAttachment(const char* slot, const char* name) override;
    const char* GetAttachment(const char* slot) override;
    void SetDrawCollision(bool on) override { m_drawCollision = on; }
    bool GetBoneData(const char* bone, int map) override;
    bool SetBoneData(const char* bone, int map) override;
    bool GetBoneState(const char* bone, int map) override;
    bool SetBoneState(const char* bone, int map) override;
    bool GetMinMax(float out[4]) override;
    int GetBoundsCount() override;
    bool GetBounds(int index, const char** name, int* count, float* points) override;

    // The seconds a track has played (0 for a track without an animation).
    float GetTrackTime(int track) const;
    // Becomes a copy of another animation of the same sprite's data: its track-0 animation, skin,
    // attachments made from sprites, every slot's attachment by name, mixes and draw-collision flag,
    // posed at its frame and place (root scale and rotation; its flips are not carried over).
    void CopyFrom(const SkeletonAnimationInstance& source);
    // Only among the attachments made from sprites; false (the slot unchanged) when none has the name.
    bool SetMadeAttachment(int slot, const std::string& name);
    // Frames of a track's animation; 0 for a track without one.
    int GetTrackFrames(int track) const;
    // Poses the skeleton at frame n placed at (x, y) with the scales (negative ones flip) and the
    // root turned by the angle; the animation state moves on by the frames since the last pose
    // (a step from the last frame to the first counts as one forward). Nothing is recomputed when
    // nothing changed.
    // With an instance, its animation update event runs before the world transforms, where scripts
    // may move bones.
    void Pose(int frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance = nullptr);

    // The placed skeleton's box for the instance's bounding box: min and max each + 0.5, truncated
    // (left, top, right, bottom); false when the last bounds held no polygon.
    bool GetBoundingBox(int frame, float x, float y, float xscale, float yscale, float angle, int out[4]);
    // Collision tests of the placed skeleton's bounding polygons (each poses first).
    struct Placement {
        int frame;
        float x, y, xscale, yscale, angle;
    };
    bool CollidePoint(const Placement& at, float px, float py);
    bool CollideLine(const Placement& at, float x1, float y1, float x2, float y2);
    // A segment test of the diagonal, then the four edges: a rectangle inside a polygon gives false.
    bool CollideRect(const Placement& at, float x1, float y1, float x2, float y2);
    // Integer points of the ellipse in the rectangle and the bounds' box, taken back into the
    // unturned frame; the radii may be 0 (only the centre line then).
    bool CollideEllipse(const Placement& at, int left, int top, int right, int bottom);
    bool CollideSkeleton(const Placement& at, SkeletonAnimationInstance& other, const Placement& otherAt);
    // Integer points of the sprite's rectangle and the bounds' box whose mask pixel is set.
    bool CollideSprite(const Placement& at, CSprite& sprite, int left, int top, int right, int bottom, int frame,
                       float sx, float sy, float sxscale, float syscale, float sangle);

    Skeleton& GetSkeleton() { return *m_skeleton; }
    const CSkeletonSprite* Sprite() const { return m_sprite; }
    CInstance* Owner() const { return m_owner; }
    // The sprite's data are going: the animation no longer leaves the sprite's list when it goes.
    void ForgetSprite() { m_sprite = nullptr; }
    // Leaves the sprite's list now, as an animation let go of while it may still be posed.
    void LeaveSprite();
    const SkeletonBounds& Bounds() const { return m_bounds; }
    bool DrawCollision() const { return m_drawCollision; }

private:
    float FramesOf(const SkeletonAnimationData& anim) const;
    // A user event key while an instance is drawn: event_data names a map of it for the instance's
    // animation event.
    void OnAnimationEvent(int track, const SkeletonEventKey& key);
    void PoseChanged(int frame, float x, float y, float xscale, float yscale, float angle, float sx, float sy);
    const SkeletonAttachment* FindMade(const std::string& name) const;

    CSkeletonSprite* m_sprite;
    CInstance* m_owner;
    SkeletonData* m_data;
    std::unique_ptr<Skeleton> m_skeleton;
    std::unique_ptr<SkeletonStateData> m_stateData;
    std::unique_ptr<SkeletonState> m_state;
    SkeletonBounds m_bounds;
    int m_frame = 0;
    bool m_dirty = false;
    bool m_drawCollision = false;
    float m_setupScaleX = 1, m_setupScaleY = 1;
    int m_track0 = -1;  // the animation last started on track 0
    // Attachments made from sprite frames, each with the one-page atlas its region lives on.
    struct Made {
        std::unique_ptr<SkeletonAtlas> atlas;
        SkeletonAttachment attachment;
    };
    std::vector<std::unique_ptr<Made>> m_made;
    std::string m_text;  // the last text handed out
};
