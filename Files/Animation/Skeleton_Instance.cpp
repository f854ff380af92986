// An instance's skeleton animation: the per-instance operations the skeleton built-ins reach, and the
// posing by frame.
#include "Animation/Skeleton_Instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Animation/Skeleton_Atlas.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_Matrix.h"
#include "IO/IO_Gesture.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/Console.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"

namespace {

// g_speedSource is set through Skeleton_SetGameSpeedSource. Without it the game speed is taken as
// 30.
int (*g_speedSource)() = nullptr;
// g_perform runs one of an instance's events. The two kinds below are the ones this file passes to
// it.
void (*g_perform)(CInstance*, int) = nullptr;
constexpr int kAnimationUpdateEvent = 58, kAnimationEventEvent = 59;

// kRadToDeg turns the atan2 results of GetBoneState into degrees.
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

// A number under a text key of a map, if there.
bool MapNumber(CDS_Map* map, const char* key, float* out) {
    // The key is built as a string RValue and freed right after the lookup. Only real values are
    // copied; a missing key or another value kind leaves *out unchanged.
    RValue k = RValue_MakeReal(0);
    RValue_SetString(&k, key);
    const RValue* v = map->Find(&k);
    RValue_Free(&k);
    if (v == nullptr || v->kind != VALUE_REAL) return false;
    *out = static_cast<float>(v->val);
    return true;
}

}  // namespace

void Skeleton_SetGameSpeedSource(int (*source)()) { g_speedSource = source; }
void Skeleton_SetEventPerformer(void (*perform)(CInstance*, int)) { g_perform = perform; }
// Skeleton_GameSpeed answers the source's speed when one is set, otherwise 30.
int Skeleton_GameSpeed() { return g_speedSource != nullptr ? g_speedSource() : 30; }

// The instance registers with the sprite, and the destructor or LeaveSprite unregisters it. The
// skeleton, state data and state are all built over the sprite's data.
SkeletonAnimationInstance::SkeletonAnimationInstance(CSkeletonSprite& sprite, CInstance* owner)
    : m_sprite(&sprite), m_owner(owner), m_data(sprite.MutableData()) {
    sprite.AddUser(this);
    m_skeleton = std::make_unique<Skeleton>(*m_data);
    // Read guarantees a bone 0. Its setup scales are kept so that Pose can combine them with each
    // placement's scale.
    m_setupScaleX = m_data->bones[0].scaleX;
    m_setupScaleY = m_data->bones[0].scaleY;
    m_stateData = std::make_unique<SkeletonStateData>(*m_data);
    m_state = std::make_unique<SkeletonState>(*m_stateData);
    // The listener sends every event key the state fires into OnAnimationEvent.
    m_state->listener = [this](int track, const SkeletonEventKey& key) { OnAnimationEvent(track, key); };
    // When the data has animations, the first one loops on track 0 and m_track0 records it.
    if (!m_data->animations.empty()) {
        m_state->SetAnimation(0, 0, true);
        m_track0 = 0;
    }
    if (m_data->defaultSkin >= 0) m_skeleton->SetSkin("");
    m_skeleton->SetSlotsToSetupPose();
    // Frame 0 shows the first animation's start.
    m_state->Apply(*m_skeleton);
    m_skeleton->UpdateWorldTransform();
    m_bounds.Update(*m_skeleton);
}

SkeletonAnimationInstance::~SkeletonAnimationInstance() {
    if (m_sprite != nullptr) m_sprite->RemoveUser(this);
}

void SkeletonAnimationInstance::LeaveSprite() {
    if (m_sprite != nullptr) m_sprite->RemoveUser(this);
    m_sprite = nullptr;
}

// The frame count is the duration times the game speed, rounded half up: 1.25 s at 30 gives 37.5 +
// 0.5, which truncates to 38.
float SkeletonAnimationInstance::FramesOf(const SkeletonAnimationData& anim) const {
    return std::trunc(anim.duration * static_cast<float>(Skeleton_GameSpeed()) + 0.5f);
}

void SkeletonAnimationInstance::SetAnimation(const char* name) { SetAnimationOnTrack(name, 0); }

// A null name picks the first animation, and only on track 0. Setting track 0 resets m_frame, so
// PoseChanged measures its next step from frame 0.
void SkeletonAnimationInstance::SetAnimationOnTrack(const char* name, int track) {
    int anim = -1;
    if (name == nullptr) anim = track == 0 && !m_data->animations.empty() ? 0 : -1;
    else anim = m_data->FindAnimation(name);
    if (anim < 0 || !m_state->SetAnimation(track, anim, true)) return;
    if (track == 0) {
        m_track0 = anim;
        m_frame = 0;
    }
}

// The answer points into the skeleton data's name string. It is "" when the track holds nothing.
const char* SkeletonAnimationInstance::GetAnimation(int track) {
    const SkeletonState::Track* t = m_state->GetTrack(track);
    if (t == nullptr) return "";
    return m_data->animations[static_cast<size_t>(t->animation)].name.c_str();
}

// If either name is null the call does nothing.
void SkeletonAnimationInstance::SetMix(const char* from, const char* to, float duration) {
    if (from != nullptr && to != nullptr) m_stateData->SetMix(from, to, duration);
}

// An unknown or null name logs a warning and answers 0. GetAnimationFrames below behaves the same.
float SkeletonAnimationInstance::GetAnimationDuration(const char* name) {
    const int a = name != nullptr ? m_data->FindAnimation(name) : -1;
    if (a < 0) {
        dbg_csol->Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
        return 0;
    }
    return m_data->animations[static_cast<size_t>(a)].duration;
}

int SkeletonAnimationInstance::GetAnimationFrames(const char* name) {
    const int a = name != nullptr ? m_data->FindAnimation(name) : -1;
    if (a < 0) {
        dbg_csol->Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
        return 0;
    }
    return static_cast<int>(FramesOf(m_data->animations[static_cast<size_t>(a)]));
}

float SkeletonAnimationInstance::GetTrackTime(int track) const {
    const SkeletonState::Track* t = m_state->GetTrack(track);
    return t != nullptr ? t->time : 0.0f;
}

int SkeletonAnimationInstance::GetTrackFrames(int track) const {
    const SkeletonState::Track* t = m_state->GetTrack(track);
    return t != nullptr ? static_cast<int>(FramesOf(m_data->animations[static_cast<size_t>(t->animation)])) : 0;
}

void SkeletonAnimationInstance::ClearTrack(int track) {
    if (track >= 0 && track < m_state->TrackCount()) m_state->ClearTrack(track);
}

// The track time in seconds becomes frames and is wrapped into the animation's frame span. If the
// speed is not positive the answer is 0.
int SkeletonAnimationInstance::GetFrame(int track) {
    const SkeletonState::Track* t = m_state->GetTrack(track);
    const float speed = static_cast<float>(Skeleton_GameSpeed());
    if (t == nullptr || !(speed > 0)) return 0;
    const float d = m_data->animations[static_cast<size_t>(t->animation)].duration;
    return static_cast<int>(Math_WrapF(t->time * speed, d * speed));
}

// SetFrame is the inverse of GetFrame: the frame is wrapped into the span, then divided back into
// seconds. Both time and lastTime take the new value. m_dirty makes the next Pose reapply even at
// an unchanged frame.
void SkeletonAnimationInstance::SetFrame(int track, int frame) {
    SkeletonState::Track* t = m_state->GetTrack(track);
    const float speed = static_cast<float>(Skeleton_GameSpeed());
    if (t == nullptr || !(speed > 0)) return;
    const float d = m_data->animations[static_cast<size_t>(t->animation)].duration;
    t->time = Math_WrapF(static_cast<float>(frame), d * speed) / speed;
    t->lastTime = t->time;
    m_dirty = true;
}

// After a skin change the slots are reset to the setup pose.
void SkeletonAnimationInstance::SetSkin(const char* name) {
    m_skeleton->SetSkin(name != nullptr ? name : "");
    m_skeleton->SetSlotsToSetupPose();
}

const char* SkeletonAnimationInstance::GetSkin() {
    const int skin = m_skeleton->Skin();
    return skin >= 0 ? m_data->skins[static_cast<size_t>(skin)].name.c_str() : "";
}

// FindMade answers the first attachment made with the name, or null.
const SkeletonAttachment* SkeletonAnimationInstance::FindMade(const std::string& name) const {
    for (const std::unique_ptr<Made>& m : m_made)
        if (m->attachment.name == name) return &m->attachment;
    return nullptr;
}

// Skin attachments must belong to the named slot. Made attachments are tied to no slot and match
// by name alone.
bool SkeletonAnimationInstance::FindAttachment(const char* slot, const char* name) {
    const int s = slot != nullptr ? m_data->FindSlot(slot) : -1;
    if (s < 0 || name == nullptr) return false;
    for (const SkeletonSkinData& skin : m_data->skins)
        if (skin.Find(s, name) != nullptr) return true;
    return FindMade(name) != nullptr;
}

// Each call builds a one-page, one-region atlas from the sprite frame's texture-page entry. The
// atlas is owned together with the attachment by a Made. m_made holds unique_ptrs, so the
// attachment and atlas addresses that slots keep stay valid as the vector grows.
void SkeletonAnimationInstance::CreateAttachment(const char* name, int sprite, int frame, float xorigin, float yorigin,
                                                 float xscale, float yscale, float angle) {
    CSprite* s = Sprite_Find(sprite);
    if (s == nullptr || name == nullptr) return;
    const TexturePageEntry* e = s->FrameEntry(frame);
    const TexturePage* page = e != nullptr ? GR_Texture_GetPage(GR_Texture_FromPageField(static_cast<uint16_t>(e->texture_page))) : nullptr;
    if (e == nullptr || page == nullptr) {
        dbg_csol->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", s->name ? s->name : "");
        return;
    }
    auto made = std::make_unique<Made>();
    made->atlas = std::make_unique<SkeletonAtlas>();
    const int p = made->atlas->AddPage(s->name ? s->name : "", page->width, page->height,
                                       GR_Texture_FromPageField(static_cast<uint16_t>(e->texture_page)));
    const int region = made->atlas->AddRegion(name, p, e->x, e->y, e->width, e->height, false);
    SkeletonAttachment& a = made->attachment;
    a.name = name;
    a.kind = SkeletonAttachmentKind::Region;
    a.region = region;
    a.atlas = made->atlas.get();
    a.width = e->width;
    a.height = e->height;
    // The placement is the given origin less the frame's target offset: xorigin 16 with target_x 4
    // gives x = 12.
    a.x = xorigin - e->target_x;
    a.y = yorigin - e->target_y;
    a.scaleX = xscale;
    a.scaleY = yscale;
    a.rotation = angle;
    m_made.push_back(std::move(made));
}

// A null name empties the slot. Otherwise the current skin is searched first, then the other skins
// in order, then made attachments. An unknown name leaves the slot as it was.
void SkeletonAnimationInstance::SetAttachment(const char* slot, const char* name) {
    const int s = slot != nullptr ? m_data->FindSlot(slot) : -1;
    if (s < 0) return;
    SkeletonSlot& target = m_skeleton->Slots()[static_cast<size_t>(s)];
    if (name == nullptr) {
        target.attachment = nullptr;
        return;
    }
    const SkeletonAttachment* found = nullptr;
    const int current = m_skeleton->Skin();
    if (current >= 0) found = m_data->skins[static_cast<size_t>(current)].Find(s, name);
    for (size_t i = 0; found == nullptr && i < m_data->skins.size(); ++i)
        if (static_cast<int>(i) != current) found = m_data->skins[i].Find(s, name);
    if (found == nullptr) found = FindMade(name);
    if (found != nullptr) target.attachment = found;
}

const char* SkeletonAnimationInstance::GetAttachment(const char* slot) {
    const int s = slot != nullptr ? m_data->FindSlot(slot) : -1;
    if (s < 0) return "";
    const SkeletonAttachment* a = m_skeleton->Slots()[static_cast<size_t>(s)].attachment;
    return a != nullptr ? a->name.c_str() : "";
}

// GetBoneData reads the bone's setup data, not its current pose. The map is only touched while
// DsMutexGuard is held, and "parent" is added as a string entry only when the bone has one.
bool SkeletonAnimationInstance::GetBoneData(const char* bone, int map) {
    const int b = bone != nullptr ? m_data->FindBone(bone) : -1;
    DsMutexGuard lock;
    CDS_Map* m = DS_FindMap(map);
    if (b < 0 || m == nullptr) return false;
    const SkeletonBoneData& d = m_data->bones[static_cast<size_t>(b)];
    m->Clear();
    m->AddEntry("length", d.length, nullptr);
    m->AddEntry("x", d.x, nullptr);
    m->AddEntry("y", d.y, nullptr);
    m->AddEntry("angle", d.rotation, nullptr);
    m->AddEntry("xscale", d.scaleX, nullptr);
    m->AddEntry("yscale", d.scaleY, nullptr);
    if (d.parent >= 0) m->AddEntry("parent", 0, m_data->bones[static_cast<size_t>(d.parent)].name.c_str());
    return true;
}

// SetBoneData writes into the bone's setup data in m_data. Only keys present with real values
// change their field.
bool SkeletonAnimationInstance::SetBoneData(const char* bone, int map) {
    const int b = bone != nullptr ? m_data->FindBone(bone) : -1;
    DsMutexGuard lock;
    CDS_Map* m = DS_FindMap(map);
    if (b < 0 || m == nullptr) return false;
    SkeletonBoneData& d = m_data->bones[static_cast<size_t>(b)];
    MapNumber(m, "length", &d.length);
    MapNumber(m, "x", &d.x);
    MapNumber(m, "y", &d.y);
    MapNumber(m, "angle", &d.rotation);
    MapNumber(m, "xscale", &d.scaleX);
    MapNumber(m, "yscale", &d.scaleY);
    return true;
}

// GetBoneState reports the current local pose plus world values. The world angles come from atan2
// of the 2×2 world matrix's columns, and the scales from the column lengths: a = 0 and c = 1 give
// worldAngleX 90 and worldScaleX 1.
bool SkeletonAnimationInstance::GetBoneState(const char* bone, int map) {
    const int b = bone != nullptr ? m_data->FindBone(bone) : -1;
    DsMutexGuard lock;
    CDS_Map* m = DS_FindMap(map);
    if (b < 0 || m == nullptr) return false;
    const SkeletonBone& s = m_skeleton->Bones()[static_cast<size_t>(b)];
    m->Clear();
    m->AddEntry("x", s.x, nullptr);
    m->AddEntry("y", s.y, nullptr);
    m->AddEntry("angle", s.rotation, nullptr);
    m->AddEntry("xscale", s.scaleX, nullptr);
    m->AddEntry("yscale", s.scaleY, nullptr);
    m->AddEntry("worldX", s.worldX, nullptr);
    m->AddEntry("worldY", s.worldY, nullptr);
    m->AddEntry("worldAngleX", std::atan2(s.c, s.a) * kRadToDeg, nullptr);
    m->AddEntry("worldAngleY", std::atan2(s.d, s.b) * kRadToDeg, nullptr);
    m->AddEntry("worldScaleX", std::sqrt(s.a * s.a + s.c * s.c), nullptr);
    m->AddEntry("worldScaleY", std::sqrt(s.b * s.b + s.d * s.d), nullptr);
    m->AddEntry("appliedAngle", s.rotation, nullptr);
    m->AddEntry("worldSignX", m_skeleton->flipX ? -1 : 1, nullptr);
    // worldSignY is -1 when flipY differs from the y-down setting.
    m->AddEntry("worldSignY", (m_skeleton->flipY != Skeleton_GetYDown()) ? -1 : 1, nullptr);
    const int parent = m_data->bones[static_cast<size_t>(b)].parent;
    if (parent >= 0) m->AddEntry("parent", 0, m_data->bones[static_cast<size_t>(parent)].name.c_str());
    return true;
}

// SetBoneState changes only the local pose. World values follow at the next UpdateWorldTransform.
bool SkeletonAnimationInstance::SetBoneState(const char* bone, int map) {
    const int b = bone != nullptr ? m_data->FindBone(bone) : -1;
    DsMutexGuard lock;
    CDS_Map* m = DS_FindMap(map);
    if (b < 0 || m == nullptr) return false;
    SkeletonBone& s = m_skeleton->Bones()[static_cast<size_t>(b)];
    MapNumber(m, "x", &s.x);
    MapNumber(m, "y", &s.y);
    MapNumber(m, "angle", &s.rotation);
    MapNumber(m, "xscale", &s.scaleX);
    MapNumber(m, "yscale", &s.scaleY);
    return true;
}

// GetMinMax answers false if the last update found no bounding polygons. Otherwise it recomputes
// the world transform and the bounds before reading them.
bool SkeletonAnimationInstance::GetMinMax(float out[4]) {
    if (m_bounds.Polygons().empty()) return false;
    m_skeleton->UpdateWorldTransform();
    m_bounds.Update(*m_skeleton);
    out[0] = m_bounds.minX;
    out[1] = m_bounds.minY;
    out[2] = m_bounds.maxX;
    out[3] = m_bounds.maxY;
    return true;
}

// GetBoundsCount refreshes the bounds from the current world transform without recomputing that
// transform.
int SkeletonAnimationInstance::GetBoundsCount() {
    m_bounds.Update(*m_skeleton);
    return static_cast<int>(m_bounds.Polygons().size());
}

// The index is checked both before and after the update, because the update can change the number
// of polygons. `points` must have room for 2 × count floats.
bool SkeletonAnimationInstance::GetBounds(int index, const char** name, int* count, float* points) {
    if (index < 0 || static_cast<size_t>(index) >= m_bounds.Polygons().size()) return false;
    m_skeleton->UpdateWorldTransform();
    m_bounds.Update(*m_skeleton);
    if (static_cast<size_t>(index) >= m_bounds.Polygons().size()) return false;
    const SkeletonBounds::Polygon& p = m_bounds.Polygons()[static_cast<size_t>(index)];
    if (name != nullptr) *name = p.attachment->name.c_str();
    if (count != nullptr) *count = static_cast<int>(p.points.size() / 2);
    if (points != nullptr) std::memcpy(points, p.points.data(), p.points.size() * sizeof(float));
    return true;
}

// The event runs on the instance being drawn now, not on m_owner. The event data is swapped in
// only for the handler's run, then the map is destroyed and the previous value restored.
void SkeletonAnimationInstance::OnAnimationEvent(int track, const SkeletonEventKey& key) {
    CInstance* drawn = g_GRFrame.drawnInstance;
    // Once a handler has let go of the sprite, the pose's later keys call no handler.
    if (drawn == nullptr || g_perform == nullptr || m_sprite == nullptr) return;
    const SkeletonEventData& e = m_data->events[static_cast<size_t>(key.event)];
    const int map = DS_CreateMapFromPairs(5, "name", 0.0, e.name.c_str(), "track", static_cast<double>(track), nullptr,
                                          "integer", static_cast<double>(key.intValue), nullptr, "float",
                                          static_cast<double>(key.floatValue), nullptr, "string", 0.0,
                                          key.stringValue.c_str());
    const int saved = Gesture_EventData();
    Gesture_SetEventData(map);
    g_perform(drawn, kAnimationEventEvent);
    DS_DestroyMap(map);
    Gesture_SetEventData(saved);
}

// The scales are kept as magnitudes, and PoseChanged turns their signs into flips. "changed"
// compares the placement with the values the last pose stored. An unchanged pose with no instance
// returns at once.
void SkeletonAnimationInstance::Pose(int frame, float x, float y, float xscale, float yscale, float angle,
                                     CInstance* instance) {
    const float sx = std::fabs(xscale * m_setupScaleX), sy = std::fabs(yscale * m_setupScaleY);
    SkeletonBone& root = m_skeleton->Bones()[0];
    const bool changed = m_dirty || frame != m_frame || x != m_skeleton->x || y != m_skeleton->y || sx != root.scaleX ||
                         sy != root.scaleY || angle != root.rotation;
    if (!changed && instance == nullptr) return;
    if (changed) PoseChanged(frame, x, y, xscale, yscale, angle, sx, sy);
    // An animation event's handler may have let go of the sprite: its update event no longer runs.
    if (instance != nullptr && g_perform != nullptr && m_sprite != nullptr) g_perform(instance, kAnimationUpdateEvent);
    // The world transform and bounds are recomputed after the update event, so bone changes made
    // by its handler show in them.
    m_skeleton->UpdateWorldTransform();
    m_bounds.Update(*m_skeleton);
}

// Track 0 steps by the frame difference taken modulo its frame count. Only a wrap from the last
// frame to frame 0 counts as a single step forward: with 30 frames, 29 to 0 gives -29 + 30 = 1,
// while 28 to 1 stays -27.
void SkeletonAnimationInstance::PoseChanged(int frame, float x, float y, float xscale, float yscale, float angle,
                                            float sx, float sy) {
    SkeletonBone& root = m_skeleton->Bones()[0];
    const int frames = GetTrackFrames(0);
    if (frames > 0) {
        const int a = frame % frames, m = m_frame % frames;
        int step = a - m;
        if (m - a >= frames - 1) step += frames;
        const SkeletonState::Track* t = m_state->GetTrack(0);
        const float duration = m_data->animations[static_cast<size_t>(t->animation)].duration;
        // The step becomes seconds as step / frames × duration, so 1 step of a 30-frame, 1 s
        // animation is 1/30 s. With no animation on track 0, frames is 0 and nothing advances.
        m_state->Update(static_cast<float>(step) / static_cast<float>(frames) * duration);
        m_state->Apply(*m_skeleton);
    }
    m_frame = frame;
    m_skeleton->x = x;
    m_skeleton->y = y;
    // The flips take the sign of the combined scale, while the root bone keeps only the magnitudes
    // and the angle.
    m_skeleton->flipX = xscale * m_setupScaleX < 0;
    m_skeleton->flipY = yscale * m_setupScaleY < 0;
    root.scaleX = sx;
    root.scaleY = sy;
    root.rotation = angle;
    m_dirty = false;
}

bool SkeletonAnimationInstance::GetBoundingBox(int frame, float x, float y, float xscale, float yscale, float angle,
                                               int out[4]) {
    if (m_bounds.Polygons().empty()) return false;
    SkeletonInUse use;
    Pose(frame, x, y, xscale, yscale, angle);
    // A handler run during Pose may call LeaveSprite, so each collision test checks m_sprite
    // before using the bounds.
    if (m_sprite == nullptr) return false;  // a handler let go of the sprite while it was posed
    // Adding 0.5 before the int cast rounds positive bounds to the nearest whole number: 10.6
    // gives 11.
    out[0] = static_cast<int>(m_bounds.minX + 0.5f);
    out[1] = static_cast<int>(m_bounds.minY + 0.5f);
    out[2] = static_cast<int>(m_bounds.maxX + 0.5f);
    out[3] = static_cast<int>(m_bounds.maxY + 0.5f);
    return true;
}

bool SkeletonAnimationInstance::CollidePoint(const Placement& at, float px, float py) {
    SkeletonInUse use;
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle);
    if (m_sprite == nullptr) return false;
    return m_bounds.ContainsPoint(px, py) != nullptr;
}

bool SkeletonAnimationInstance::CollideLine(const Placement& at, float x1, float y1, float x2, float y2) {
    SkeletonInUse use;
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle);
    if (m_sprite == nullptr) return false;
    return m_bounds.IntersectsSegment(x1, y1, x2, y2) != nullptr;
}

bool SkeletonAnimationInstance::CollideRect(const Placement& at, float x1, float y1, float x2, float y2) {
    SkeletonInUse use;
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle);
    if (m_sprite == nullptr) return false;
    // The first segment is the rectangle's diagonal and the other four are its edges. The test
    // stops at the first segment that meets a polygon.
    const float s[5][4] = {{x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& e : s)
        if (m_bounds.IntersectsSegment(e[0], e[1], e[2], e[3]) != nullptr) return true;
    return false;
}

bool SkeletonAnimationInstance::CollideSkeleton(const Placement& at, SkeletonAnimationInstance& other,
                                                const Placement& otherAt) {
    SkeletonInUse use;
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle);
    other.Pose(otherAt.frame, otherAt.x, otherAt.y, otherAt.xscale, otherAt.yscale, otherAt.angle);
    if (m_sprite == nullptr || other.m_sprite == nullptr) return false;
    for (const SkeletonBounds::Polygon& p : other.m_bounds.Polygons()) {
        const size_t n = p.points.size() / 2;
        // Each polygon is walked as closed: j starts at the last point, so the edge from the last
        // point back to the first is tested first.
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            if (m_bounds.IntersectsSegment(p.points[2 * j], p.points[2 * j + 1], p.points[2 * i], p.points[2 * i + 1]))
                return true;
    }
    return false;
}

namespace {
constexpr double kDegToRadD = 3.14159265358979323846 / 180.0;
}

bool SkeletonAnimationInstance::CollideEllipse(const Placement& at, int left, int top, int right, int bottom) {
    SkeletonInUse use;
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle);
    if (m_sprite == nullptr) return false;
    if (m_bounds.Polygons().empty()) return false;
    // Integer halves give the centre and radii: left 0 and right 10 give cx = 5 and rx = 5. Only
    // points inside both the ellipse's box and the skeleton's bounds are scanned.
    const int cx = (left + right) / 2, rx = (right - left) / 2, cy = (top + bottom) / 2, ry = (bottom - top) / 2;
    const int i0 = std::max(left, static_cast<int>(m_bounds.minX)), i1 = std::min(right, static_cast<int>(m_bounds.maxX));
    const int j0 = std::max(top, static_cast<int>(m_bounds.minY)), j1 = std::min(bottom, static_cast<int>(m_bounds.maxY));
    const double th = at.angle * kDegToRadD, cs = std::cos(th), sn = std::sin(th);
    const bool plain = at.xscale == 1 && at.yscale == 1 && std::fabs(at.angle) < 0.0001f;
    const double w = m_bounds.maxX - m_bounds.minX, h = m_bounds.maxY - m_bounds.minY;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            // A zero radius admits only the points on that axis's centre line.
            const double ex = rx != 0 ? static_cast<double>(i - cx) / rx : (i == cx ? 0.0 : 2.0);
            const double ey = ry != 0 ? static_cast<double>(j - cy) / ry : (j == cy ? 0.0 : 2.0);
            // Points whose normalised distance from the centre exceeds 1 lie outside the ellipse
            // and are skipped. At i = 10 with cx = 5 and rx = 5, ex is exactly 1 and the point is
            // kept.
            if (ex * ex + ey * ey > 1.0) continue;
            double mx, my;
            if (plain) {
                mx = std::floor(i - at.x + (at.x - m_bounds.minX));
                my = std::floor(j - at.y + (at.y - m_bounds.minY));
            } else {
                mx = std::floor(((i - at.x) * cs - (j - at.y) * sn) / at.xscale + (at.x - m_bounds.minX));
                my = std::floor(((j - at.y) * cs + (i - at.x) * sn) / at.yscale + (at.y - m_bounds.minY));
            }
            // The point, mapped into the bounds box, must fall inside the box's width and height
            // before the polygon test runs.
            if (mx < 0 || mx >= w || my < 0 || my >= h) continue;
            if (m_bounds.ContainsPoint(static_cast<float>(i), static_cast<float>(j)) != nullptr) return true;
        }
    return false;
}

bool SkeletonAnimationInstance::CollideSprite(const Placement& at, CSprite& sprite, int left, int top, int right,
                                              int bottom, int frame, float sx, float sy, float sxscale, float syscale,
                                              float sangle) {
    SkeletonInUse use;
    // A handler run by the pose may delete the other sprite: it is read only while its slot holds it.
    const uint32_t sprites = Sprite_Generation();
    const int32_t index = sprite.index;
    Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle);
    // The sprite is looked up again only when a sprite was added or removed during the pose. If
    // its slot no longer holds this sprite, the test answers false.
    if (m_sprite == nullptr || (Sprite_Generation() != sprites && Sprite_Find(index) != &sprite)) return false;
    if (sprite.frameCount <= 0 || m_bounds.Polygons().empty()) return false;
    sprite.UnpackMasks(frame);
    const SpriteMask* mask = sprite.precise ? sprite.MaskForFrame(frame) : nullptr;
    const int i0 = std::max(left, static_cast<int>(m_bounds.minX)), i1 = std::min(right, static_cast<int>(m_bounds.maxX));
    const int j0 = std::max(top, static_cast<int>(m_bounds.minY)), j1 = std::min(bottom, static_cast<int>(m_bounds.maxY));
    const double th = sangle * kDegToRadD, cs = std::cos(th), sn = std::sin(th);
    // A zero scale is treated as 1, so the division cannot be by zero.
    const double xs = sxscale != 0 ? sxscale : 1, ys = syscale != 0 ? syscale : 1;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            // Each point is turned and scaled back around (sx, sy) into the frame's pixel space,
            // then shifted by the origin.
            const double mx = std::trunc(((i - sx) * cs - (j - sy) * sn) / xs + sprite.xorigin);
            const double my = std::trunc(((j - sy) * cs + (i - sx) * sn) / ys + sprite.yorigin);
            if (mx < 0 || mx >= sprite.width || my < 0 || my >= sprite.height) continue;
            if (mask != nullptr) {
                // The mask is read row by row. Indices past its byte count, or bytes that are
                // zero, count as empty.
                const size_t at2 = static_cast<size_t>(my) * static_cast<size_t>(sprite.width) + static_cast<size_t>(mx);
                if (at2 >= static_cast<size_t>(mask->byteCount) || mask->bytes[at2] == 0) continue;
            }
            if (m_bounds.ContainsPoint(static_cast<float>(i), static_cast<float>(j)) != nullptr) return true;
        }
    return false;
}

// SetMadeAttachment accepts only made attachments, after checking the slot index against the
// skeleton's slots.
bool SkeletonAnimationInstance::SetMadeAttachment(int slot, const std::string& name) {
    if (slot < 0 || static_cast<size_t>(slot) >= m_skeleton->Slots().size()) return false;
    const SkeletonAttachment* a = FindMade(name);
    if (a == nullptr) return false;
    m_skeleton->Slots()[static_cast<size_t>(slot)].attachment = a;
    return true;
}

// CopyFrom copies the source's state: track 0's animation, the skin, the made attachments, each
// slot's attachment by name, the mixes and the placement. It finishes by posing at the source's
// frame.
void SkeletonAnimationInstance::CopyFrom(const SkeletonAnimationInstance& source) {
    if (source.m_track0 >= 0)
        for (int t = 0; t < source.m_state->TrackCount(); ++t)
            m_state->SetAnimation(0, source.m_track0, true);
    const int skin = source.m_skeleton->Skin();
    SetSkin(skin >= 0 ? m_data->skins[static_cast<size_t>(skin)].name.c_str() : "");
    for (const std::unique_ptr<Made>& m : source.m_made) {
        // Only region attachments are made, each with one page and one region at index 0. The copy
        // gets its own atlas, so its attachment never points into the source's.
        if (m->attachment.kind != SkeletonAttachmentKind::Region) continue;
        auto made = std::make_unique<Made>();
        made->atlas = std::make_unique<SkeletonAtlas>();
        const SkeletonAtlasPage& page = m->atlas->Pages()[0];
        const SkeletonAtlasRegion& region = m->atlas->Regions()[0];
        const int p = made->atlas->AddPage(page.name, page.width, page.height, page.texture);
        made->atlas->AddRegion(region.name, p, region.x, region.y, region.width, region.height, region.rotated);
        made->attachment = m->attachment;
        made->attachment.atlas = made->atlas.get();
        m_made.push_back(std::move(made));
    }
    for (size_t i = 0; i < m_skeleton->Slots().size(); ++i) {
        const SkeletonAttachment* a = source.m_skeleton->Slots()[i].attachment;
        SetAttachment(m_data->slots[i].name.c_str(), a != nullptr ? a->name.c_str() : nullptr);
    }
    // Mixes are stored by animation index and are set again through their names.
    for (const SkeletonStateData::Mix& mix : source.m_stateData->Mixes())
        m_stateData->SetMix(m_data->animations[static_cast<size_t>(mix.from)].name,
                            m_data->animations[static_cast<size_t>(mix.to)].name, mix.duration);
    m_drawCollision = source.m_drawCollision;
    const SkeletonBone& root = source.m_skeleton->Bones()[0];
    Pose(source.m_frame, source.m_skeleton->x, source.m_skeleton->y, root.scaleX, root.scaleY, root.rotation);
}
