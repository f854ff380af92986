// The skeleton runtime. Bones carry a local rotation (degrees), scale and offset from their parent;
// a bone's world matrix is its parent's times its local one, the root's placed at the skeleton's
// position and turned by the flips and the y-down switch. Timelines key offsets from the setup pose:
// rotate keys add to the setup rotation, translate keys to the setup offset, scale keys multiply the
// setup scale. Between keys values interpolate linearly (rotations the short way) unless the earlier
// key is stepped; before the first key a timeline leaves its bone alone.
#include "Animation/Skeleton_Runtime.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
// Shared by every skeleton and read at each UpdateWorldTransform: it reverses the root's y sign,
// so flipY together with y-down gives no net flip.
bool g_yDown = false;

// An angle difference into [-180, 180).
float Wrap180(float d) {
    // std::fmod keeps the sign of its first argument, so a negative remainder is moved up by 360.
    // Examples: 190 gives 10 - 180 = -170; -190 gives -10 + 360 - 180 = 170; exactly 180 gives
    // -180.
    d = std::fmod(d + 180.0f, 360.0f);
    if (d < 0) d += 360.0f;
    return d - 180.0f;
}

// The index of the last key at or before t, or -1 when t is before the first.
template <typename K>
int KeyAt(const std::vector<K>& keys, float t) {
    int found = -1;
    // The scan stops at the first key later than t, so keys must be in ascending time order. Among
    // equal times the last one wins, and an empty list gives -1.
    for (size_t i = 0; i < keys.size() && keys[i].time <= t; ++i) found = static_cast<int>(i);
    return found;
}

// The keyed value(s) at t; false before the first key.
bool Sample(const std::vector<SkeletonKey>& keys, float t, bool angle, float* a, float* b) {
    const int i = KeyAt(keys, t);
    if (i < 0) return false;
    const SkeletonKey& k0 = keys[static_cast<size_t>(i)];
    // A stepped key, or the last key, holds its value for all later times.
    if (k0.stepped || static_cast<size_t>(i) + 1 == keys.size()) {
        *a = k0.a;
        *b = k0.b;
        return true;
    }
    const SkeletonKey& k1 = keys[static_cast<size_t>(i) + 1];
    const float span = k1.time - k0.time;
    // A zero span gives p = 1 (the later key's values) instead of dividing by zero. For angles
    // only a takes the short way: keys 350 then 10 at p = 0.5 give 350 + Wrap180(-340) * 0.5 =
    // 360, which is not wrapped back.
    const float p = span > 0 ? (t - k0.time) / span : 1.0f;
    *a = angle ? k0.a + Wrap180(k1.a - k0.a) * p : k0.a + (k1.a - k0.a) * p;
    *b = k0.b + (k1.b - k0.b) * p;
    return true;
}

// For looping with a positive duration, time is folded into [0, duration): duration 2 and time 5
// give 1, and -0.5 gives 1.5. Otherwise time passes through unchanged, and Sample then holds the
// last key past the end.
float LoopTime(const SkeletonAnimationData& anim, float time, bool loop) {
    if (loop && anim.duration > 0) {
        const float t = std::fmod(time, anim.duration);
        return t < 0 ? t + anim.duration : t;
    }
    return time;
}

// (x, y) through a bone's world matrix.
void ToWorld(const SkeletonBone& bone, float x, float y, float* ox, float* oy) {
    *ox = bone.a * x + bone.b * y + bone.worldX;
    *oy = bone.c * x + bone.d * y + bone.worldY;
}

// Two segments cross when each one's ends lie on different sides of the other. The remaining
// collinear and touching cases count only when the touching point lies within the other segment's
// box. A touch at an endpoint counts as crossing.
bool SegmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    const auto side = [](float px, float py, float qx, float qy, float rx, float ry) {
        // The sign of the cross product (q - p) × (r - p): 1 when r is to the left of p→q, -1 when
        // it is to the right, 0 when collinear.
        const float v = (qx - px) * (ry - py) - (qy - py) * (rx - px);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    const int d1 = side(ax, ay, bx, by, cx, cy), d2 = side(ax, ay, bx, by, dx, dy);
    const int d3 = side(cx, cy, dx, dy, ax, ay), d4 = side(cx, cy, dx, dy, bx, by);
    if (d1 != d2 && d3 != d4) return true;
    const auto on = [](float px, float py, float qx, float qy, float rx, float ry) {
        return std::min(px, qx) <= rx && rx <= std::max(px, qx) && std::min(py, qy) <= ry && ry <= std::max(py, qy);
    };
    return (d1 == 0 && on(ax, ay, bx, by, cx, cy)) || (d2 == 0 && on(ax, ay, bx, by, dx, dy)) ||
           (d3 == 0 && on(cx, cy, dx, dy, ax, ay)) || (d4 == 0 && on(cx, cy, dx, dy, bx, by));
}

}  // namespace

// Takes effect for every skeleton at its next UpdateWorldTransform; poses already computed are not
// changed.
void Skeleton_SetYDown(bool on) { g_yDown = on; }
bool Skeleton_GetYDown() { return g_yDown; }

// m_skin is set from the initializer list before SetToSetupPose, so slot attachments resolve
// through the default skin. The world transform is computed at once, so a new skeleton is posed.
Skeleton::Skeleton(const SkeletonData& data) : m_data(&data), m_skin(data.defaultSkin) {
    m_bones.resize(data.bones.size());
    m_slots.resize(data.slots.size());
    for (size_t i = 0; i < m_bones.size(); ++i) m_bones[i].parent = data.bones[i].parent;
    for (size_t i = 0; i < m_slots.size(); ++i) m_slots[i].bone = data.slots[i].bone;
    SetToSetupPose();
    UpdateWorldTransform();
}

// Only the local values are reset. World matrices stay stale until UpdateWorldTransform runs.
void Skeleton::SetBonesToSetupPose() {
    for (size_t i = 0; i < m_bones.size(); ++i) {
        const SkeletonBoneData& s = m_data->bones[i];
        SkeletonBone& b = m_bones[i];
        b.x = s.x;
        b.y = s.y;
        b.rotation = s.rotation;
        b.scaleX = s.scaleX;
        b.scaleY = s.scaleY;
    }
}

void Skeleton::SetSlotsToSetupPose() {
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const SkeletonSlotData& s = m_data->slots[i];
        SkeletonSlot& slot = m_slots[i];
        slot.r = s.r;
        slot.g = s.g;
        slot.b = s.b;
        slot.a = s.a;
        // Slot attachments are looked up by name through the current skin, then the default skin.
        // An unknown name leaves the slot empty.
        slot.attachment = s.attachment.empty() ? nullptr : FindAttachment(static_cast<int>(i), s.attachment);
    }
}

// Bones are processed in one pass in array order, and each child reads its parent's world matrix
// from this same pass. A parent must therefore come before its children, or the child uses last
// frame's matrix.
void Skeleton::UpdateWorldTransform() {
    // Example: with flipY false and y-down on, fy is -1. With both on, fy is 1.
    const float fx = flipX ? -1.0f : 1.0f, fy = (flipY != g_yDown) ? -1.0f : 1.0f;
    for (SkeletonBone& b : m_bones) {
        const float r = b.rotation * kDegToRad, cs = std::cos(r), sn = std::sin(r);
        // The local matrix is the rotation times the scale: [cos·sx, -sin·sy; sin·sx, cos·sy].
        const float la = cs * b.scaleX, lb = -sn * b.scaleY, lc = sn * b.scaleX, ld = cs * b.scaleY;
        // Any bone without a parent is placed as a root. The flips negate the matrix rows and the
        // offset from the skeleton's (x, y).
        if (b.parent < 0) {
            b.a = fx * la;
            b.b = fx * lb;
            b.c = fy * lc;
            b.d = fy * ld;
            b.worldX = x + fx * b.x;
            b.worldY = y + fy * b.y;
            continue;
        }
        const SkeletonBone& p = m_bones[static_cast<size_t>(b.parent)];
        // The child's offset is carried through the parent's matrix, and its matrix is the product
        // parent × local.
        b.worldX = p.a * b.x + p.b * b.y + p.worldX;
        b.worldY = p.c * b.x + p.d * b.y + p.worldY;
        b.a = p.a * la + p.b * lc;
        b.b = p.a * lb + p.b * ld;
        b.c = p.c * la + p.d * lc;
        b.d = p.c * lb + p.d * ld;
    }
}

// An empty name selects the default skin. An unknown name returns false and keeps the skin. Slots
// keep the attachments they already hold until they are set again.
bool Skeleton::SetSkin(const std::string& name) {
    const int skin = name.empty() ? m_data->defaultSkin : m_data->FindSkin(name);
    if (skin < 0) return false;
    m_skin = skin;
    return true;
}

// The current skin is searched first, then the default skin when it differs. With neither skin
// present the result is null.
const SkeletonAttachment* Skeleton::FindAttachment(int slot, const std::string& name) const {
    if (m_skin >= 0)
        if (const SkeletonAttachment* a = m_data->skins[static_cast<size_t>(m_skin)].Find(slot, name)) return a;
    if (m_data->defaultSkin >= 0 && m_data->defaultSkin != m_skin)
        return m_data->skins[static_cast<size_t>(m_data->defaultSkin)].Find(slot, name);
    return nullptr;
}

// An empty name clears the slot. A slot out of range, or a name that no skin has, returns false
// and leaves the slot unchanged.
bool Skeleton::SetAttachment(int slot, const std::string& name) {
    if (slot < 0 || static_cast<size_t>(slot) >= m_slots.size()) return false;
    if (name.empty()) {
        m_slots[static_cast<size_t>(slot)].attachment = nullptr;
        return true;
    }
    const SkeletonAttachment* a = FindAttachment(slot, name);
    if (a == nullptr) return false;
    m_slots[static_cast<size_t>(slot)].attachment = a;
    return true;
}

// Each keyed property moves toward setup + key (for scale, setup × key) by alpha; alpha 1 sets it
// exactly. Example: rotation 0, setup 90, key 0, alpha 0.5 gives 45. A timeline before its first
// key leaves the bone as earlier tracks left it.
void Skeleton_ApplyAnimation(const SkeletonAnimationData& anim, Skeleton& skeleton, float time, bool loop,
                             float alpha) {
    const float t = LoopTime(anim, time, loop);
    const SkeletonData& data = skeleton.Data();
    for (const SkeletonBoneTimeline& tl : anim.bones) {
        float va = 0, vb = 0;
        if (!Sample(tl.keys, t, tl.kind == SkeletonBoneTimeline::Rotate, &va, &vb)) continue;
        SkeletonBone& bone = skeleton.Bones()[static_cast<size_t>(tl.bone)];
        const SkeletonBoneData& setup = data.bones[static_cast<size_t>(tl.bone)];
        switch (tl.kind) {
        case SkeletonBoneTimeline::Rotate:
            bone.rotation += Wrap180(setup.rotation + va - bone.rotation) * alpha;
            break;
        case SkeletonBoneTimeline::Translate:
            bone.x += (setup.x + va - bone.x) * alpha;
            bone.y += (setup.y + vb - bone.y) * alpha;
            break;
        case SkeletonBoneTimeline::Scale:
            bone.scaleX += (setup.scaleX * va - bone.scaleX) * alpha;
            bone.scaleY += (setup.scaleY * vb - bone.scaleY) * alpha;
            break;
        }
    }
    // Attachments switch only when alpha is above 0.5. In a mix, the new animation's attachments
    // take over halfway through, after the old animation has set its own.
    if (alpha <= 0.5f) return;
    for (const SkeletonAttachmentTimeline& tl : anim.attachments) {
        const int i = KeyAt(tl.keys, t);
        if (i >= 0) skeleton.SetAttachment(tl.slot, tl.keys[static_cast<size_t>(i)].name);
    }
}

// Fires the event keys passed between last and now. When now is before last, nothing fires. A last
// of -1 (a fresh track) makes a key at time 0 fire.
void Skeleton_EventsBetween(const SkeletonAnimationData& anim, float last, float now, bool loop,
                            const std::function<void(const SkeletonEventKey&)>& fire) {
    if (anim.events.empty() || now < last) return;
    // Keys in (from, to], or [0, to] when `from` is before the start.
    const auto range = [&](float from, float to) {
        for (const SkeletonEventKey& k : anim.events)
            if ((from < 0 ? k.time >= 0 : k.time > from) && k.time <= to) fire(k);
    };
    const float d = anim.duration;
    // Without looping, the range stops at the duration, so keys after it never fire. With a
    // duration of 0 or less, the range stops at now.
    if (!loop || d <= 0) {
        range(last, std::min(now, d > 0 ? d : now));
        return;
    }
    // Example: d = 2, last = -1, now = 2.5. Keys in [0, 2] fire; last then becomes 2, which gives
    // pass 1 with a = 0 and b = 0.5, and keys in (0, 0.5] fire.
    if (last < 0) {
        range(-1, std::min(now, d));
        if (now < d) return;
        last = d;  // the first pass is done; go on as from its end
    }
    // Example: d = 2, last = 1.5, now = 2.5 gives passes 0 and 1, so keys in (1.5, 2] and then [0,
    // 0.5] fire. Whole passes skipped between the two add no more firings.
    const float passLast = std::floor(last / d), passNow = std::floor(now / d);
    const float a = last - passLast * d, b = now - passNow * d;
    if (passNow == passLast) {
        range(a, b);
        return;
    }
    range(a, d);   // the rest of the pass the step started in
    range(-1, b);  // the pass it ends in, from its start
}

// Mixes are keyed by the ordered pair (from, to). Unknown names are ignored, and setting an
// existing pair again replaces its duration.
void SkeletonStateData::SetMix(const std::string& from, const std::string& to, float duration) {
    const int f = m_data->FindAnimation(from), t = m_data->FindAnimation(to);
    if (f < 0 || t < 0) return;
    for (Mix& m : m_mixes)
        if (m.from == f && m.to == t) {
            m.duration = duration;
            return;
        }
    m_mixes.push_back({f, t, duration});
}

// A pair with no mix set uses defaultMix.
float SkeletonStateData::GetMix(int from, int to) const {
    for (const Mix& m : m_mixes)
        if (m.from == from && m.to == to) return m.duration;
    return defaultMix;
}

// A track index outside [0, kSkeletonMaxEntries) or an unknown animation returns false with no
// change. The new track's lastTime of -1 lets keys at time 0 fire on the first Apply.
bool SkeletonState::SetAnimation(int track, int animation, bool loop) {
    if (track < 0 || track >= static_cast<int>(kSkeletonMaxEntries) || animation < 0 ||
        static_cast<size_t>(animation) >= m_data->Data().animations.size())
        return false;
    // Tracks below this one are filled with default Tracks, the same value ClearTrack writes for
    // an empty track.
    if (static_cast<size_t>(track) >= m_tracks.size()) m_tracks.resize(static_cast<size_t>(track) + 1);
    Track& t = m_tracks[static_cast<size_t>(track)];
    Track next;
    next.animation = animation;
    next.loop = loop;
    next.lastTime = -1;
    // Only the current animation carries on as mixFrom, at its own time and loop flag. Any mix it
    // was itself in is dropped. Restarting the same animation also mixes when the pair's duration
    // is positive.
    if (t.animation >= 0) {
        next.mixDuration = m_data->GetMix(t.animation, animation);
        if (next.mixDuration > 0) {
            next.mixFrom = t.animation;
            next.mixFromTime = t.time;
            next.mixFromLoop = t.loop;
        }
    }
    t = next;
    return true;
}

// The track is emptied in place and the list keeps its length. An index out of range is ignored.
void SkeletonState::ClearTrack(int track) {
    if (track >= 0 && static_cast<size_t>(track) < m_tracks.size()) m_tracks[static_cast<size_t>(track)] = Track{};
}

void SkeletonState::ClearTracks() { m_tracks.clear(); }

// Returns null for an index out of range or an empty track. The pointer is invalidated when a
// later SetAnimation grows the list.
const SkeletonState::Track* SkeletonState::GetTrack(int track) const {
    if (track < 0 || static_cast<size_t>(track) >= m_tracks.size()) return nullptr;
    const Track& t = m_tracks[static_cast<size_t>(track)];
    return t.animation >= 0 ? &t : nullptr;
}

SkeletonState::Track* SkeletonState::GetTrack(int track) {
    return const_cast<Track*>(static_cast<const SkeletonState*>(this)->GetTrack(track));
}

// Advances only the times; Apply poses from them. Once mixTime reaches mixDuration, mixFrom
// becomes -1 and only the new animation applies.
void SkeletonState::Update(float seconds) {
    for (Track& t : m_tracks) {
        if (t.animation < 0) continue;
        t.time += seconds;
        if (t.mixFrom >= 0) {
            t.mixFromTime += seconds;
            t.mixTime += seconds;
            if (t.mixTime >= t.mixDuration) t.mixFrom = -1;
        }
    }
}

// Tracks apply in index order, so a higher track overrides what lower ones set. In a mix, the old
// animation applies fully first, then the new one blends over it by alpha.
void SkeletonState::Apply(Skeleton& skeleton) {
    const std::vector<SkeletonAnimationData>& anims = m_data->Data().animations;
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        Track& t = m_tracks[i];
        if (t.animation < 0) continue;
        const SkeletonAnimationData& anim = anims[static_cast<size_t>(t.animation)];
        float alpha = 1.0f;
        // The duration check keeps the division defined. Example: mixTime 0.05 of 0.2 gives alpha
        // 0.25.
        if (t.mixFrom >= 0 && t.mixDuration > 0) {
            Skeleton_ApplyAnimation(anims[static_cast<size_t>(t.mixFrom)], skeleton, t.mixFromTime, t.mixFromLoop, 1.0f);
            alpha = std::min(1.0f, t.mixTime / t.mixDuration);
        }
        Skeleton_ApplyAnimation(anim, skeleton, t.time, t.loop, alpha);
        if (listener) {
            const int track = static_cast<int>(i);
            // Only the current animation's events fire; the animation being mixed out fires none.
            Skeleton_EventsBetween(anim, t.lastTime, t.time, t.loop,
                                   [&](const SkeletonEventKey& k) { listener(track, k); });
            // A handler of those events may have started an animation on a new track, which moves
            // the tracks, or cleared them all: the track is looked up again.
            if (i >= m_tracks.size()) break;
        }
        // Storing the time after the events makes the next Apply's range start here. If a handler
        // started a new animation on this track, its lastTime of -1 is replaced here by its time.
        m_tracks[i].lastTime = m_tracks[i].time;
    }
}

// Reads bone world matrices, so the skeleton's world transform must be updated first. With no
// bounding-box attachment, all four limits stay 0.
void SkeletonBounds::Update(const Skeleton& skeleton) {
    m_polygons.clear();
    minX = minY = maxX = maxY = 0;
    bool first = true;
    for (const SkeletonSlot& slot : skeleton.Slots()) {
        const SkeletonAttachment* a = slot.attachment;
        if (a == nullptr || a->kind != SkeletonAttachmentKind::BoundingBox) continue;
        Polygon p;
        p.attachment = a;
        p.points.resize(a->vertices.size());
        Skeleton_WorldVertices(*a, skeleton.Bones()[static_cast<size_t>(slot.bone)], p.points.data());
        for (size_t i = 0; i + 1 < p.points.size(); i += 2) {
            const float x = p.points[i], y = p.points[i + 1];
            // The first vertex seeds all four limits.
            if (first) {
                minX = maxX = x;
                minY = maxY = y;
                first = false;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        m_polygons.push_back(std::move(p));
    }
}

// Casts a ray toward +x and toggles at each edge crossing (even-odd rule). The first polygon
// containing the point is returned. The division only runs when yi and yj lie on opposite sides of
// y, so they differ. With n = 0, j wraps around but the loop does not run.
const SkeletonBounds::Polygon* SkeletonBounds::ContainsPoint(float x, float y) const {
    for (const Polygon& p : m_polygons) {
        const size_t n = p.points.size() / 2;
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = p.points[2 * i], yi = p.points[2 * i + 1], xj = p.points[2 * j], yj = p.points[2 * j + 1];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        if (inside) return &p;
    }
    return nullptr;
}

// Tests every edge, including the closing edge from the last point to the first. A segment lying
// wholly inside a polygon crosses no edge and gives null.
const SkeletonBounds::Polygon* SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    for (const Polygon& p : m_polygons) {
        const size_t n = p.points.size() / 2;
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            if (SegmentsCross(x1, y1, x2, y2, p.points[2 * j], p.points[2 * j + 1], p.points[2 * i], p.points[2 * i + 1]))
                return &p;
    }
    return nullptr;
}

// The half-size is scaled, turned by the region's rotation and moved by its offset, then carried
// through the bone. Four corners are written as x,y pairs: (-,-), (-,+), (+,+), (+,-).
void Skeleton_RegionWorldCorners(const SkeletonAttachment& region, const SkeletonBone& bone, float out[8]) {
    const float r = region.rotation * kDegToRad, cs = std::cos(r), sn = std::sin(r);
    const float hw = region.width * 0.5f * region.scaleX, hh = region.height * 0.5f * region.scaleY;
    const float local[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    for (int i = 0; i < 4; ++i) {
        const float lx = local[i][0] * cs - local[i][1] * sn + region.x;
        const float ly = local[i][0] * sn + local[i][1] * cs + region.y;
        ToWorld(bone, lx, ly, &out[2 * i], &out[2 * i + 1]);
    }
}

// out needs room for vertices.size() floats. A trailing odd value is not written.
void Skeleton_WorldVertices(const SkeletonAttachment& attachment, const SkeletonBone& bone, float* out) {
    for (size_t i = 0; i + 1 < attachment.vertices.size(); i += 2)
        ToWorld(bone, attachment.vertices[i], attachment.vertices[i + 1], &out[i], &out[i + 1]);
}
