#pragma once
// The representative legacy room of the frame benchmark, built straight into the current room (no
// test framework, so the benchmark shares it): 384 x 216, a tiled background, 400 tiles of one tile
// set at three depths, 150 sprites on 4 pages and 100 glyph-sized quads from a fifth page, drawn by
// GR_Frame_Render into the application surface and shown in the window. The device must be open.
#include <cstdint>
#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"

namespace rig {

struct RepresentativeRoom {
    static constexpr int kW = 384, kH = 216;
    static constexpr int kTiles = 400, kSprites = 150, kGlyphs = 100, kSpritePages = 4;
    // Colours (ARGB) of the pages: tile set, sprite pages, glyph page; the background's script colour.
    static constexpr uint32_t kTileColour = 0xFF3060A0u, kGlyphColour = 0xFFF0F0F0u;
    static constexpr uint32_t kSpriteColour[kSpritePages] = {0xFFC02020u, 0xFF20C020u, 0xFF2020C0u, 0xFFC0C020u};
    static constexpr uint32_t kBackgroundBgr = 0x402010;

    // Fills the current room (made when there is none). False when a page could not be made.
    bool Build() {
        if (!g_RunRoom) g_RunRoom = new CRoom;
        CRoom* room = g_RunRoom;
        room->width = kW;
        room->height = kH;
        room->showColour = true;
        room->colour = 0;
        room->enableViews = false;
        g_GRAppSurface.requestedW = kW;
        g_GRAppSurface.requestedH = kH;
        g_GRAppSurface.inUse = false;

        // The background, tiled over the room.
        const int back = Background_CreateEmpty();
        Background_Find(back)->CreateFromColour(32, 32, kBackgroundBgr, false);
        room->backgrounds[0].visible = true;
        room->backgrounds[0].index = back;
        room->backgrounds[0].htiled = room->backgrounds[0].vtiled = true;

        // The tile set: a 64 x 64 image of 16 x 16 tiles; tiles at depths 1000, 500 and -500.
        const int set = Background_CreateEmpty();
        Background_Find(set)->CreateFromColour(64, 64, Bgr(kTileColour), false);
        for (int i = 0; i < kTiles; ++i) {
            RoomTile t;
            t.background = set;
            t.left = (i % 4) * 16;
            t.top = (i / 4 % 4) * 16;
            t.width = t.height = 16;
            t.x = static_cast<float>((i * 16) % kW);
            t.y = static_cast<float>((i * 16) / kW * 16 % kH);
            t.depth = i < 250 ? 1000.0f : i < 350 ? 500.0f : -500.0f;
            t.id = 10000000 + i;
            room->tiles.push_back(t);
        }

        // Four sprite pages of one colour each, one 16 x 16 entry on each; the glyph page has an 8 x 8 one.
        entries.reserve(kSpritePages + 1);
        for (int p = 0; p <= kSpritePages; ++p) {
            const uint32_t colour = p < kSpritePages ? kSpriteColour[p] : kGlyphColour;
            std::vector<uint32_t> px(64 * 64, colour);
            const int page = GR_Texture_CreatePageFromPixels(64, 64, px.data(), px.size() * 4);
            if (!GR_Texture_Exists(page)) return false;
            const int16_t side = p < kSpritePages ? 16 : 8;
            entries.push_back(TexturePageEntry{0, 0, side, side, 0, 0, side, side, side, side, static_cast<int16_t>(page)});
        }
        for (TexturePageEntry& e : entries) GR_TPE_Register(&e);
        for (int p = 0; p <= kSpritePages; ++p) {
            auto* s = new CSprite();
            s->width = s->height = entries[static_cast<size_t>(p)].width;
            s->frameCount = 1;
            s->entries = static_cast<TexturePageEntry**>(MM_Alloc(sizeof(TexturePageEntry*)));
            s->entries[0] = &entries[static_cast<size_t>(p)];
            s->ComputeRadius();
            sprites.push_back(Sprite_AddRecord(s));
        }

        // Instances: the sprites of one page share a depth between the tile depths, glyphs in front.
        int id = 100001;
        for (int i = 0; i < kSprites; ++i) {
            const int page = i * kSpritePages / kSprites;
            Add(id++, static_cast<float>((i * 37) % (kW - 16)), static_cast<float>((i * 23) % (kH - 16)),
                sprites[static_cast<size_t>(page)], 100.0f - static_cast<float>(page));
        }
        for (int i = 0; i < kGlyphs; ++i)
            Add(id++, static_cast<float>(8 + (i % 40) * 9), static_cast<float>(4 + (i / 40) * 10),
                sprites[kSpritePages], -1000.0f);
        return true;
    }

    static uint32_t Bgr(uint32_t argb) { return (argb & 0xFF) << 16 | (argb & 0xFF00) | (argb >> 16 & 0xFF); }

    std::vector<TexturePageEntry> entries;
    std::vector<int> sprites;

private:
    static void Add(int id, float x, float y, int sprite, float depth) {
        auto* p = new CInstance(x, y, id, -1, false);
        p->sprite_index = sprite;
        p->depth = depth;
        p->visible = true;
        InstanceList_InsertByDepth(&g_RunRoom->activeInstances, p);
        g_InstanceIdTable->Insert(id, p);
    }
};

}  // namespace rig
