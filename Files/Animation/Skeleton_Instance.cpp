// An instance's skeleton animation: the per-instance operations the skeleton built-ins reach, and the
// posing by frame.
#include "Animation/Skeleton_Instance.h"

#include <cmath>
#include <cstring>

#include "Animation/Skeleton_Atlas.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/Console.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Data_Structures.h"

namespace {

int (*g_speedSource)() = nullptr;

constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

// A number under a text key of a map, if there.
bool MapNumber(CDS_Map* map, const char* key, float* out) {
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
int Skeleton_GameSpeed() { return g_speedSource != nullptr ? g_speedSource() : 30; }

SkeletonAnimationInstance::SkeletonAnimationInstance(CSkeletonSprite& sprite)
    : m_sprite(&sprite), m_data(sprite.MutableData()) {
    m_skeleton = std::make_unique<Skeleton>(*m_data);
    m_setupScaleX = m_data->bones[0].scaleX;
    m_setupScaleY = m_data->bones[0].scaleY;
    m_stateData = std::make_unique<SkeletonStateData>(*m_data);
    m_state = std::make_unique<SkeletonState>(*m_stateData);
    if (!m_data->animations.empty()) {
        m_state->SetAnimation(0, 0, true);
        m_track0 = 0;
    }
    if (m_data->defaultSkin >= 0) m_skeleton->SetSkin("");
    m_skeleton->SetSlotsToSetupPose();
}

SkeletonAnimationInstance::~SkeletonAnimationInstance() = default;

float SkeletonAnimationInstance::FramesOf(const SkeletonAnimationData& anim) const {
    return std::trunc(anim.duration * static_cast<float>(Skeleton_GameSpeed()) + 0.5f);
}

void SkeletonAnimationInstance::SetAnimation(const char* name) { SetAnimationOnTrack(name, 0); }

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

const char* SkeletonAnimationInstance::GetAnimation(int track) {
    const SkeletonState::Track* t = m_state->GetTrack(track);
    if (t == nullptr) return "";
    return m_data->animations[static_cast<size_t>(t->animation)].name.c_str();
}

void SkeletonAnimationInstance::SetMix(const char* from, const char* to, float duration) {
    if (from != nullptr && to != nullptr) m_stateData->SetMix(from, to, duration);
}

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

int SkeletonAnimationInstance::GetFrame(int track) {
    const SkeletonState::Track* t = m_state->GetTrack(track);
    const float speed = static_cast<float>(Skeleton_GameSpeed());
    if (t == nullptr || !(speed > 0)) return 0;
    const float d = m_data->animations[static_cast<size_t>(t->animation)].duration;
    return static_cast<int>(Math_WrapF(t->time * speed, d * speed));
}

void SkeletonAnimationInstance::SetFrame(int track, int frame) {
    SkeletonState::Track* t = m_state->GetTrack(track);
    const float speed = static_cast<float>(Skeleton_GameSpeed());
    if (t == nullptr || !(speed > 0)) return;
    const float d = m_data->animations[static_cast<size_t>(t->animation)].duration;
    t->time = Math_WrapF(static_cast<float>(frame), d * speed) / speed;
    t->lastTime = t->time;
    m_dirty = true;
}

void SkeletonAnimationInstance::SetSkin(const char* name) {
    m_skeleton->SetSkin(name != nullptr ? name : "");
    m_skeleton->SetSlotsToSetupPose();
}

const char* SkeletonAnimationInstance::GetSkin() {
    const int skin = m_skeleton->Skin();
    return skin >= 0 ? m_data->skins[static_cast<size_t>(skin)].name.c_str() : "";
}

const SkeletonAttachment* SkeletonAnimationInstance::FindMade(const std::string& name) const {
    for (const std::unique_ptr<Made>& m : m_made)
        if (m->attachment.name == name) return &m->attachment;
    return nullptr;
}

bool SkeletonAnimationInstance::FindAttachment(const char* slot, const char* name) {
    const int s = slot != nullptr ? m_data->FindSlot(slot) : -1;
    if (s < 0 || name == nullptr) return false;
    for (const SkeletonSkinData& skin : m_data->skins)
        if (skin.Find(s, name) != nullptr) return true;
    return FindMade(name) != nullptr;
}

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
    a.x = xorigin - e->target_x;
    a.y = yorigin - e->target_y;
    a.scaleX = xscale;
    a.scaleY = yscale;
    a.rotation = angle;
    m_made.push_back(std::move(made));
}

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
    m->AddEntry("worldSignY", (m_skeleton->flipY != Skeleton_GetYDown()) ? -1 : 1, nullptr);
    const int parent = m_data->bones[static_cast<size_t>(b)].parent;
    if (parent >= 0) m->AddEntry("parent", 0, m_data->bones[static_cast<size_t>(parent)].name.c_str());
    return true;
}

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

int SkeletonAnimationInstance::GetBoundsCount() {
    m_bounds.Update(*m_skeleton);
    return static_cast<int>(m_bounds.Polygons().size());
}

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

void SkeletonAnimationInstance::Pose(int frame, float x, float y, float xscale, float yscale, float angle) {
    const float sx = std::fabs(xscale * m_setupScaleX), sy = std::fabs(yscale * m_setupScaleY);
    SkeletonBone& root = m_skeleton->Bones()[0];
    const bool changed = m_dirty || frame != m_frame || x != m_skeleton->x || y != m_skeleton->y || sx != root.scaleX ||
                         sy != root.scaleY || angle != root.rotation;
    if (!changed) return;
    const int frames = GetTrackFrames(0);
    if (frames > 0) {
        const int a = frame % frames, m = m_frame % frames;
        int step = a - m;
        if (m - a >= frames - 1) step += frames;
        const SkeletonState::Track* t = m_state->GetTrack(0);
        const float duration = m_data->animations[static_cast<size_t>(t->animation)].duration;
        m_state->Update(static_cast<float>(step) / static_cast<float>(frames) * duration);
        m_state->Apply(*m_skeleton);
    }
    m_frame = frame;
    m_skeleton->x = x;
    m_skeleton->y = y;
    m_skeleton->flipX = xscale * m_setupScaleX < 0;
    m_skeleton->flipY = yscale * m_setupScaleY < 0;
    root.scaleX = sx;
    root.scaleY = sy;
    root.rotation = angle;
    m_dirty = false;
    m_skeleton->UpdateWorldTransform();
    m_bounds.Update(*m_skeleton);
}
