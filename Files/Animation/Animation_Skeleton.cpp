// Skeleton sprites: loading the atlas and the skeleton data from files or the game data, the page
// images the atlas names, the name lists, and drawing posed skeletons into the batch.
#include "Animation/Animation_Skeleton.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Animation/Skeleton_Atlas.h"
#include "Animation/Skeleton_Data.h"
#include "Animation/Skeleton_Instance.h"
#include "Animation/Skeleton_Runtime.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/LoadSave.h"
#include "Object/Instance.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Support/Support_Data_Structures.h"

namespace {

// The texture of a skeleton from the game data, waiting for its atlas's pages.
struct PendingTexture {
    // The skeleton's PNG bytes from the game data; CreatePage decodes these instead of reading a
    // file only while this is non-null, which is only during LoadFromData's atlas read.
    const uint8_t* bytes = nullptr;
    // Bytes to decode, never more than the data LoadFromData was given.
    size_t size = 0;
    // Page size taken from the entry's words; CreatePage uses these rather than the size the PNG
    // decodes to.
    int width = 0, height = 0;
};
// Reset at the start of LoadFromPath and right after LoadFromData's reads, so no other atlas read
// sees a texture that is not owned here.
PendingTexture g_pending;
// An atlas destroyed any other way leaves its page textures allocated.
bool g_freeing = false;  // pages are given back only while a sprite frees its atlas
std::vector<float> g_meshScratch;  // a mesh's world vertices; grows to the largest mesh drawn

// A whole file from the save area, else the game's folder; null when neither has it.
uint8_t* ReadEither(const std::string& name, size_t* size) {
    // The save area is checked first, so a saved file shadows a bundled one of the same name; the
    // caller frees the buffer with MM_Free.
    if (LoadSave_SaveFileExists(name.c_str())) return LoadSave_ReadSaveFile(name.c_str(), size);
    if (LoadSave_BundleFileExists(name.c_str())) return LoadSave_ReadBundleFile(name.c_str(), size);
    return nullptr;
}

// Atlas page callback: with a pending texture every page created decodes those same bytes and
// ignores the path, and success needs a texture plus positive sizes from the words; otherwise the
// page's path is read and decoded and the page takes the decoded size.
bool CreatePage(SkeletonAtlasPage& page, const std::string& path, void*) {
    int w = 0, h = 0;
    if (g_pending.bytes != nullptr) {
        const uint32_t* px = GR_PNG_Decode(g_pending.bytes, g_pending.size, &w, &h, false);
        // Four bytes per pixel; widening to size_t before multiplying keeps the product out of
        // int, e.g. 1024 × 512 gives 2,097,152 bytes.
        if (px != nullptr) page.texture = GR_Texture_CreatePageFromPixels(w, h, px, static_cast<size_t>(w) * h * 4);
        // Called after the pixels are handed over, and also when decoding failed.
        GR_PNG_Release();
        page.width = g_pending.width;
        page.height = g_pending.height;
        return page.texture >= 0 && page.width > 0 && page.height > 0;
    }
    size_t size = 0;
    uint8_t* file = ReadEither(path, &size);
    if (file == nullptr) return false;
    const uint32_t* px = GR_PNG_Decode(file, size, &w, &h, false);
    if (px != nullptr) {
        page.texture = GR_Texture_CreatePageFromPixels(w, h, px, static_cast<size_t>(w) * h * 4);
        page.width = w;
        page.height = h;
    }
    GR_PNG_Release();
    MM_Free(file);
    return page.texture >= 0;
}

// Resetting the id to -1 makes a second dispose of the same page do nothing.
void DisposePage(SkeletonAtlasPage& page, void*) {
    if (!g_freeing || page.texture < 0) return;
    GR_Texture_FreePage(page.texture);
    page.texture = -1;
}

SkeletonAtlasCallbacks PageCallbacks() {
    SkeletonAtlasCallbacks cb;
    cb.create = CreatePage;
    cb.dispose = DisposePage;
    return cb;
}

// An unknown list id does nothing; the local value is freed after Add either way.
void AddText(int list, const std::string& text) {
    CDS_List* l = DS_FindList(list);
    if (l == nullptr) return;
    RValue v = RValue_MakeReal(0);
    RValue_SetString(&v, text.c_str());
    l->Add(&v);
    RValue_Free(&v);
}

// Posing a skeleton for a draw or a collision test runs the drawn instance's handlers (animation update
// and animation events), and one may delete, replace or reload the very sprite being posed, or give the
// instance another sprite, while the pose is half done. What is let go of then is kept here until the
// outermost use has ended.
int g_inUse = 0;
// Raw pointers deleted by hand in ~SkeletonInUse; the data and atlases below are owned and go by
// clearing.
std::vector<SkeletonAnimationInstance*> g_leftAnimations;
std::vector<std::unique_ptr<SkeletonData>> g_leftData;
std::vector<std::unique_ptr<SkeletonAtlas>> g_leftAtlases;

}  // namespace

// Uses nest: only the count reaching zero frees what was left.
SkeletonInUse::SkeletonInUse() { ++g_inUse; }

SkeletonInUse::~SkeletonInUse() {
    // Returns early inside a nested use, or when nothing was left.
    if (--g_inUse > 0 || (g_leftAnimations.empty() && g_leftData.empty() && g_leftAtlases.empty())) return;
    // Animations first: their skeletons point into the data.
    for (SkeletonAnimationInstance* animation : g_leftAnimations) delete animation;
    g_leftAnimations.clear();
    g_leftData.clear();
    // Lets DisposePage give back the textures of each left atlas's pages as it is destroyed.
    g_freeing = true;
    g_leftAtlases.clear();
    g_freeing = false;
}

// Outside any use the animation is deleted at once; inside, it is taken off its sprite now and
// deleted when the outermost use ends.
void Skeleton_ReleaseAnimation(SkeletonAnimationInstance* animation) {
    if (animation == nullptr) return;
    if (g_inUse == 0) {
        delete animation;
        return;
    }
    animation->LeaveSprite();
    g_leftAnimations.push_back(animation);
}

// The key depends only on the byte's position, so unscrambling n bytes undoes scrambling the same
// n bytes; sums and differences wrap modulo 256 through the cast, and n of zero changes nothing.
void Skeleton_Scramble(uint8_t* bytes, size_t n, bool scramble) {
    uint8_t key = kSkeletonScrambleSeed;
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<uint8_t>(scramble ? bytes[i] + key : bytes[i] - key);
        key = static_cast<uint8_t>(key * (key + 1));
    }
}

CSkeletonSprite::CSkeletonSprite() = default;
CSkeletonSprite::~CSkeletonSprite() { Free(); }

// Removes the first match only; an animation not registered is ignored.
void CSkeletonSprite::RemoveUser(SkeletonAnimationInstance* animation) {
    auto at = std::find(m_users.begin(), m_users.end(), animation);
    if (at != m_users.end()) m_users.erase(at);
}

void CSkeletonSprite::Free() {
    // An instance's animation points into the data: the instance lets it go now rather than keep a
    // skeleton over freed bones. Animations held elsewhere (temporaries) must not outlive the data;
    // they are only told that the sprite is gone.
    while (!m_users.empty()) {
        SkeletonAnimationInstance* animation = m_users.back();
        m_users.pop_back();
        // Every user is told, but only an animation that is its owner's current skeleton is
        // detached and deleted here.
        animation->ForgetSprite();
        CInstance* owner = animation->Owner();
        if (owner != nullptr && owner->skeleton == animation) {
            owner->skeleton = nullptr;
            // The owner's box no longer matches now that its skeleton is gone.
            owner->bboxDirty = true;
            if (g_inUse > 0) g_leftAnimations.push_back(animation);
            else delete animation;
        }
    }
    // Inside a use the data and atlas move to the left lists, so this sprite is already empty
    // (IsValid false) while the running pose still reads them.
    if (g_inUse > 0) {
        if (m_data != nullptr) g_leftData.push_back(std::move(m_data));
        if (m_atlas != nullptr) g_leftAtlases.push_back(std::move(m_atlas));
        return;
    }
    // Data go before the atlas they were read against; the atlas is destroyed with g_freeing set
    // so its page textures are freed.
    m_data.reset();
    g_freeing = true;
    m_atlas.reset();
    g_freeing = false;
}

// Splits the path at its last slash and the last dot after it: "sprites/hero.json" gives folder
// "sprites/" and name "hero". A dot before the slash, as in "a.b/hero", is ignored and the whole
// tail is the name. The pending texture is cleared so pages are read from files, and a null path
// returns false without freeing what is loaded.
bool CSkeletonSprite::LoadFromPath(const char* path) {
    g_pending = PendingTexture{};
    if (path == nullptr) return false;
    const std::string p(path);
    const size_t slash = p.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = p.find_last_of('.');
    const size_t nameEnd = dot == std::string::npos || dot < nameStart ? p.size() : dot;
    return LoadFromFiles(p.substr(nameStart, nameEnd - nameStart).c_str(), p.substr(0, nameStart).c_str());
}

bool CSkeletonSprite::LoadFromFiles(const char* name, const char* folder) {
    // Any earlier load is freed first, so a failed load leaves the sprite empty apart from an
    // atlas kept below.
    Free();
    // A null folder or name counts as empty.
    const std::string base = std::string(folder ? folder : "") + (name ? name : "");
    size_t atlasSize = 0, jsonSize = 0;
    uint8_t* atlasText = ReadEither(base + ".atlas", &atlasSize);
    uint8_t* jsonText = ReadEither(base + ".json", &jsonSize);
    if (atlasText != nullptr && jsonText != nullptr) {
        std::string error;
        // The text is passed with its size; the empty folder argument leaves page paths as the
        // atlas names them, read through ReadEither.
        m_atlas = SkeletonAtlas::Read(reinterpret_cast<const char*>(atlasText), atlasSize, "", PageCallbacks(), &error);
        if (m_atlas == nullptr) {
            dbg_csol->Output("Error: %s\n", error.c_str());
        } else {
            if (!m_atlas->Regions().empty()) {
                const SkeletonAtlasRegion& r = m_atlas->Regions().front();
                dbg_csol->Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
            }
            if (!m_atlas->Pages().empty()) {
                const SkeletonAtlasPage& pg = m_atlas->Pages().front();
                dbg_csol->Output("First page name: %s, size: %d, %d\n", pg.name.c_str(), pg.width, pg.height);
            }
            // Skeleton data resolve their attachments against the atlas, so they are read only
            // once the atlas has been.
            m_data = SkeletonData::Read(reinterpret_cast<const char*>(jsonText), jsonSize, *m_atlas, &error);
            if (m_data == nullptr) {
                dbg_csol->Output("Error: %s\n", error.c_str());
            } else {
                // A negative default skin means none, printed as an empty name.
                const int skin = m_data->defaultSkin;
                dbg_csol->Output("Default skin name: %s\n",
                                 skin >= 0 ? m_data->skins[static_cast<size_t>(skin)].name.c_str() : "");
            }
        }
    }
    MM_Free(atlasText);
    MM_Free(jsonText);
    // Success means the data were read; when only the atlas read, it stays in m_atlas while
    // IsValid is false.
    return m_data != nullptr;
}

bool CSkeletonSprite::LoadFromData(const char* json, size_t jsonSize, const char* atlas, size_t atlasSize,
                                   const uint32_t words[3], const uint8_t* data, size_t dataSize) {
    Free();
    // Null texts and texts over the limits are refused before anything is copied, leaving the
    // sprite empty.
    if (json == nullptr || atlas == nullptr || jsonSize > kSkeletonMaxText || atlasSize > kSkeletonAtlasMaxText)
        return false;
    // The game data stays as it is: the texts are unscrambled in copies.
    std::vector<uint8_t> jsonText(json, json + jsonSize), atlasText(atlas, atlas + atlasSize);
    Skeleton_Scramble(jsonText.data(), jsonText.size(), false);
    Skeleton_Scramble(atlasText.data(), atlasText.size(), false);
    g_pending.bytes = data;
    // words[0] when it is below dataSize, else dataSize: words[0] 5000 with 4096 data bytes
    // decodes 4096. With null words the whole data is decoded but the sizes are 0, so CreatePage
    // fails.
    g_pending.size = words != nullptr && words[0] < dataSize ? words[0] : dataSize;
    // The top bit is masked off so each size stays non-negative as an int.
    g_pending.width = words != nullptr ? static_cast<int>(words[1] & 0x7FFFFFFF) : 0;
    g_pending.height = words != nullptr ? static_cast<int>(words[2] & 0x7FFFFFFF) : 0;
    std::string error;
    m_atlas = SkeletonAtlas::Read(reinterpret_cast<const char*>(atlasText.data()), atlasText.size(), "",
                                  PageCallbacks(), &error);
    if (m_atlas != nullptr)
        m_data = SkeletonData::Read(reinterpret_cast<const char*>(jsonText.data()), jsonText.size(), *m_atlas, &error);
    g_pending = PendingTexture{};
    // Failing data drop the atlas too, so a failed load keeps nothing.
    if (m_data == nullptr) Free();
    return IsValid();
}

// Slots draw in the skeleton's slot order. The colour's low byte is red, then green, then blue;
// each channel multiplies slot, skeleton and colour.
void CSkeletonSprite::DrawSkeleton(const Skeleton& skeleton, uint32_t colour, float alpha) const {
    const float cr = static_cast<float>(colour & 0xFF) / 255.0f, cg = static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                cb = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    const float z = GR_Draw_GetDepth();
    for (const SkeletonSlot& slot : skeleton.Slots()) {
        const SkeletonAttachment* a = slot.attachment;
        if (a == nullptr || a->kind == SkeletonAttachmentKind::BoundingBox) continue;
        // Truncates and keeps 8 bits: 0.5 gives 127, 1.0 gives 255.
        const auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int>(v * 255.0f)) & 0xFFu; };
        const uint32_t argb = byte(slot.a * skeleton.a * alpha) << 24 | byte(slot.r * skeleton.r * cr) << 16 |
                              byte(slot.g * skeleton.g * cg) << 8 | byte(slot.b * skeleton.b * cb);
        // An attachment made from another sprite carries its own atlas; the rest use this
        // sprite's.
        const SkeletonAtlas& atlas = a->atlas != nullptr ? *a->atlas : *m_atlas;
        // An attachment whose region index is outside the atlas is skipped, not drawn untextured.
        if (a->region < 0 || static_cast<size_t>(a->region) >= atlas.Regions().size()) continue;
        const SkeletonAtlasRegion& r = atlas.Regions()[static_cast<size_t>(a->region)];
        DeviceTexture* texture = GR_Texture_GetObject(atlas.Pages()[static_cast<size_t>(r.page)].texture);
        const SkeletonBone& bone = skeleton.Bones()[static_cast<size_t>(slot.bone)];
        if (a->kind == SkeletonAttachmentKind::Region) {
            float c[8];
            Skeleton_RegionWorldCorners(*a, bone, c);
            // Texture corners in the same order (bottom-left, top-left, top-right, bottom-right); a
            // region stored turned a quarter has them turned too.
            float uv[8] = {r.u, r.v2, r.u, r.v, r.u2, r.v, r.u2, r.v2};
            if (r.rotated) {
                const float t[8] = {r.u, r.v, r.u2, r.v, r.u2, r.v2, r.u, r.v2};
                std::memcpy(uv, t, sizeof uv);
            }
            BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, texture, 6);
            int k = 0;
            // Two triangles, corners 1, 2, 3 then 3, 0, 1: top-left, top-right, bottom-right, then
            // bottom-right, bottom-left, top-left.
            for (int corner : {1, 2, 3, 3, 0, 1})
                v[k++] = BatchVertex{c[2 * corner], c[2 * corner + 1], z, argb, uv[2 * corner], uv[2 * corner + 1]};
        } else {
            // Two floats per vertex; the shared scratch only grows.
            const size_t n = a->vertices.size();
            if (g_meshScratch.size() < n) g_meshScratch.resize(n);
            Skeleton_WorldVertices(*a, bone, g_meshScratch.data());
            const size_t count = a->triangles.size();
            for (size_t done = 0; done < count;) {
                // The largest multiple of three that fits a batch, so no triangle straddles two
                // batches: with a limit of 1000, 2500 indices go as 999, 999 and 502.
                const size_t chunk = std::min<size_t>(count - done, static_cast<size_t>(GR_Draw_MaxBatchVerts / 3 * 3));
                BatchVertex* v = GR_Draw_AllocBatch(GR_PRIM_TRIANGLELIST, texture, static_cast<int>(chunk));
                for (size_t i = 0; i < chunk; ++i) {
                    const auto p = static_cast<size_t>(a->triangles[done + i]);
                    v[i] = BatchVertex{g_meshScratch[2 * p], g_meshScratch[2 * p + 1], z, argb,
                                       r.u + a->uvs[2 * p] * (r.u2 - r.u), r.v + a->uvs[2 * p + 1] * (r.v2 - r.v)};
                }
                done += chunk;
            }
        }
    }
}

void CSkeletonSprite::DrawBounds(const SkeletonBounds& bounds) const {
    // With no polygons not even the box is drawn.
    if (bounds.Polygons().empty()) return;
    GR_Draw_Line(bounds.minX, bounds.minY, bounds.minX, bounds.maxY);
    GR_Draw_Line(bounds.minX, bounds.maxY, bounds.maxX, bounds.maxY);
    GR_Draw_Line(bounds.maxX, bounds.maxY, bounds.maxX, bounds.minY);
    GR_Draw_Line(bounds.maxX, bounds.minY, bounds.minX, bounds.minY);
    for (const SkeletonBounds::Polygon& p : bounds.Polygons()) {
        const size_t n = p.points.size() / 2;
        // j starts at the last point, so the first line closes the outline from the last point
        // back to the first.
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            GR_Draw_Line(p.points[2 * j], p.points[2 * j + 1], p.points[2 * i], p.points[2 * i + 1]);
    }
}

namespace {

// The instance's own skeleton animation when it has one of ours.
SkeletonAnimationInstance* OwnOf(CInstance* self) {
    // Null for no instance, or for a skeleton of another kind.
    return self != nullptr ? dynamic_cast<SkeletonAnimationInstance*>(self->skeleton) : nullptr;
}

// The setters run only when the name differs, so an animation already playing keeps its track
// state and an unchanged skin is not reset; null names always reach the setters.
void Choose(SkeletonAnimationInstance& s, const char* animation, const char* skin) {
    const char* current = s.GetAnimation(0);
    if (animation == nullptr || std::strcmp(current, animation) != 0) s.SetAnimation(animation);
    if (skin == nullptr || std::strcmp(s.GetSkin(), skin) != 0) s.SetSkin(skin);
}

}  // namespace

void CSkeletonSprite::Draw(const char* animation, const char* skin, float frame, float x, float y, float xscale,
                           float yscale, float angle, uint32_t colour, float alpha, CInstance* self) {
    if (!IsValid()) return;
    // Held for the whole function; the temporary, declared after it, is destroyed before the use
    // ends.
    SkeletonInUse drawing;
    Skeleton_SetYDown(true);
    SkeletonAnimationInstance* own = OwnOf(self);
    std::unique_ptr<SkeletonAnimationInstance> temporary;
    if (own == nullptr) {
        // Without one of its own, a fresh animation over this sprite is posed and dropped after
        // the draw.
        temporary = std::make_unique<SkeletonAnimationInstance>(*this);
        own = temporary.get();
    }
    Choose(*own, animation, skin);
    // The frame is truncated toward zero.
    own->Pose(static_cast<int>(frame), x, y, xscale, yscale, angle);
    if (own->Sprite() == nullptr) return;  // a handler let go of this sprite while it was posed
    DrawSkeleton(own->GetSkeleton(), colour, alpha);
}

// Turns seconds into a frame of the chosen track, rounded: 0.5 s of a 2 s animation with 60 frames
// gives 0.25 × 60 + 0.5 = 15.5, frame 15.
void CSkeletonSprite::DrawAtTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                                 float yscale, float angle, uint32_t colour, float alpha) {
    if (!IsValid()) return;
    SkeletonInUse drawing;
    Skeleton_SetYDown(true);
    SkeletonAnimationInstance s(*this);
    s.SetAnimation(animation);
    s.SetSkin(skin);
    // Without animations there is no duration: the setup pose is drawn.
    const int anim = animation != nullptr ? m_data->FindAnimation(animation) : (m_data->animations.empty() ? -1 : 0);
    int frame = 0;
    if (anim >= 0 && m_data->animations[static_cast<size_t>(anim)].duration > 0)
        frame = static_cast<int>(time / m_data->animations[static_cast<size_t>(anim)].duration *
                                     static_cast<float>(s.GetTrackFrames(0)) + 0.5f);
    s.Pose(frame, x, y, xscale, yscale, angle);
    if (s.Sprite() == nullptr) return;
    s.GetSkeleton().UpdateWorldTransform();
    DrawSkeleton(s.GetSkeleton(), colour, alpha);
}

// Only an animation of this very sprite can be copied; anything else draws nothing.
void CSkeletonSprite::DrawInstance(CSkeletonInstance* other, const char* animation, const char* skin, float frame,
                                   float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                                   float alpha) {
    auto* source = dynamic_cast<SkeletonAnimationInstance*>(other);
    if (!IsValid() || source == nullptr || source->Sprite() != this) return;
    SkeletonInUse drawing;
    Skeleton_SetYDown(true);
    SkeletonAnimationInstance copy(*this);
    copy.CopyFrom(*source);
    copy.SetAnimation(animation);
    copy.SetSkin(skin);
    copy.Pose(static_cast<int>(frame), x, y, xscale, yscale, angle);
    // A handler may have let go of either sprite during the pose, so both are checked.
    if (copy.Sprite() == nullptr || source->Sprite() == nullptr) return;
    // Slots follow the other skeleton: empty where it is empty, else its attachment among the ones
    // made from sprites (kept as they are when there is none of that name).
    const std::vector<SkeletonSlot>& theirs = source->GetSkeleton().Slots();
    for (size_t i = 0; i < theirs.size(); ++i) {
        if (theirs[i].attachment == nullptr) copy.GetSkeleton().Slots()[i].attachment = nullptr;
        else copy.SetMadeAttachment(static_cast<int>(i), theirs[i].attachment->name);
    }
    DrawSkeleton(copy.GetSkeleton(), colour, alpha);
}

// The colour is ignored: DrawBounds draws in the current colour.
void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xscale, float yscale,
                                    float angle, uint32_t) {
    if (!IsValid()) return;
    SkeletonInUse drawing;
    Skeleton_SetYDown(true);
    SkeletonAnimationInstance s(*this);
    s.SetAnimation(animation);
    s.Pose(static_cast<int>(frame), x, y, xscale, yscale, angle);
    if (s.Sprite() == nullptr) return;
    DrawBounds(s.Bounds());
}

void CSkeletonSprite::DrawFrame(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                                float alpha) {
    // The instance being drawn poses its own skeleton, with its animation update event.
    CInstance* drawn = g_GRFrame.drawnInstance;
    SkeletonAnimationInstance* own = drawn != nullptr ? dynamic_cast<SkeletonAnimationInstance*>(drawn->GetSkeleton()) : nullptr;
    // The drawn instance's own animation is posed with the instance passed in, so its handlers
    // run; otherwise a plain Draw with no instance uses a temporary, the first animation and the
    // default skin.
    if (own != nullptr && own->Sprite() == this && IsValid()) {
        SkeletonInUse drawing;
        Skeleton_SetYDown(true);
        own->Pose(frame, x, y, xscale, yscale, angle, drawn);
        if (own->Sprite() == nullptr) return;  // a handler let go of this sprite while it was posed
        DrawSkeleton(own->GetSkeleton(), colour, alpha);
        // Collision outlines follow the skeleton when the animation has them turned on.
        if (own->DrawCollision()) DrawBounds(own->Bounds());
        return;
    }
    Draw(nullptr, nullptr, static_cast<float>(frame), x, y, xscale, yscale, angle, colour, alpha, nullptr);
}

// Names append in the data's order; an unknown list adds nothing.
void CSkeletonSprite::ListAnimations(int list) {
    if (m_data == nullptr) return;
    for (const SkeletonAnimationData& a : m_data->animations) AddText(list, a.name);
}

void CSkeletonSprite::ListSkins(int list) {
    if (m_data == nullptr) return;
    for (const SkeletonSkinData& s : m_data->skins) AddText(list, s.name);
}

void CSkeletonSprite::ListSlots(int list) {
    // A missing list is caught before any map is made; it is still looked up again for every slot
    // before adding.
    if (m_data == nullptr || DS_FindList(list) == nullptr) return;
    for (const SkeletonSlotData& s : m_data->slots) {
        // A slot with no setup attachment shows "(none)".
        const char* attachment = s.attachment.empty() ? "(none)" : s.attachment.c_str();
        const int map = DS_CreateMapFromPairs(3, "name", 0.0, s.name.c_str(), "bone", 0.0,
                                              m_data->bones[static_cast<size_t>(s.bone)].name.c_str(), "attachment",
                                              0.0, attachment);
        RValue v = RValue_MakeReal(map);
        // Marks the value as a ds_map so the list holds it as one.
        DS_SetMark(&v, DS_KIND_MAP, map);
        CDS_List* l = DS_FindList(list);
        if (l != nullptr) l->Add(&v);
    }
}
