#pragma once
// The builder's pictures: every sprite's frames at the catalogued sizes, origins, boxes and masks (drawn
// by the painters of its look, or as a placeholder where no painter has a rule), the backgrounds, and
// the packing of both onto 2048x2048 texture pages.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/Catalogue.h"

namespace gamedata {

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// One placed image: where it went and how it was trimmed (the eleven TPAG fields).
struct Placement {
    int16_t x, y, width, height, targetX, targetY, targetWidth, targetHeight, boundingWidth, boundingHeight, page;
};

struct SpriteArt {
    std::vector<Image> frames;
    std::vector<std::vector<uint8_t>> masks;  // per frame, one byte per pixel (1 solid), when precise
    std::array<int, 4> box{};                 // left, top, right, bottom
    bool placeholder = false;                 // no painter had a rule for it
};

// Which painters draw a sprite (see Looks.h for how it is decided).
struct LookInfo {
    std::string folder;               // the game folder the look belongs to; empty when nothing tells
    std::vector<std::string> users;   // objects that show the sprite or take it as their mask
    const Catalogue* catalogue = nullptr;  // the whole catalogue, for pictures made of other sprites'
    std::string fontFile;             // the sprite fonts' face (PaintSprite sets it)
};

// The frames and masks of one sprite. `fontFile` is the face for sprite fonts; `look` says which
// painters draw it (none: a placeholder).
SpriteArt PaintSprite(const SpriteRec& s, const std::string& fontFile, const LookInfo& look = {});
// One frame of a sprite as PaintSprite draws it.
Image PaintFrame(const SpriteRec& s, const std::string& fontFile, const LookInfo& look, int frame);
Image PaintBackground(const BackgroundRec& b);

// Packs images (trimmed to their ink when `trim`) onto pages; answers one placement per image.
struct Packer {
    int pageSize = 2048;
    std::vector<Image> pages;
    Placement Add(const Image& img, bool trim);

private:
    struct Shelf {
        int page, y, height, x;
    };
    std::vector<Shelf> m_shelves;
    std::vector<int> m_pageFill;  // next free row of each page
    void NewPage();
};

// PNG bytes of an image (RGBA).
std::vector<uint8_t> EncodePng(const Image& img);

}  // namespace gamedata
