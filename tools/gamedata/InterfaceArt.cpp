// The looks of the editor's buttons, windows and palettes, the menus, the HUD's boxes and the
// message boxes: panels in the night blue of the menus with a light rim, buttons that light up and
// press in, and a 16x16 pictogram for every tool and palette entry.
#include <string>

#include "gamedata/Draw.h"
#include "gamedata/InterfaceIcons.h"
#include "gamedata/InterfaceText.h"
#include "gamedata/Looks.h"
#include "gamedata/Palette.h"

namespace gamedata {

namespace {

using namespace palette;
using draw::FillRect;
using draw::FrameRect;
using draw::Put;

// A panel: a body with a rounded rim, a lighter line under the top edge.
void Panel(Image& img, int w, int h, uint32_t body, uint32_t rim, uint32_t light) {
    FillRect(img, 1, 1, w - 2, h - 2, body);
    FrameRect(img, 0, 0, w, h, rim);
    FillRect(img, 2, 1, w - 4, 1, light);
    // Rounded corners: the corner pixels stay clear.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}}) img.At(x, y) = 0;
}

// A field to type or show a name in: sunk into the panel, dark with a light lower rim.
void Field(Image& img, int w, int h) {
    FillRect(img, 0, 0, w, h, kNight);
    FillRect(img, 0, 0, w, 1, kBlack);
    FillRect(img, 0, 0, 1, h, kBlack);
    FillRect(img, 0, h - 1, w, 1, kBlueDark);
    FillRect(img, w - 1, 0, 1, h, kBlueDark);
}

// A button: raised (0), lit under the pointer (1) or pressed in (2).
void Button(Image& img, int w, int h, int frame) {
    const uint32_t face = frame == 1 ? kBlue : frame == 2 ? kNavy : kBlueDark;
    const uint32_t high = frame == 2 ? kNight : kSky, low = frame == 2 ? kSky : kNavy;
    FillRect(img, 1, 1, w - 2, h - 2, face);
    FillRect(img, 1, 1, w - 2, 1, high);
    FillRect(img, 1, 1, 1, h - 2, high);
    FillRect(img, 1, h - 2, w - 2, 1, low);
    FillRect(img, w - 2, 1, 1, h - 2, low);
    FrameRect(img, 0, 0, w, h, frame == 1 ? kGold : kInk);
}

// Words centred in a box, with a dark outline.
void Caption(Image& img, const std::string& text, uint32_t ink, int maxScale) {
    int scale = maxScale;
    while (scale > 1 && (PixelTextWidth(text, scale) + 2 > img.width || 5 * scale + 2 > img.height)) --scale;
    const int x = (img.width - PixelTextWidth(text, scale)) / 2, y = (img.height - 5 * scale) / 2;
    Image words = draw::Blank(img.width, img.height);
    DrawPixelText(words, x, y, text, scale, ink);
    draw::Outline(words, kInk);
    for (size_t i = 0; i < img.pixels.size(); ++i)
        if (words.pixels[i] >> 24) img.pixels[i] = words.pixels[i];
}

// The pointer: an arrow from the top-left corner, its tip at the hot spot.
void Cursor(Image& img) {
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x <= y && x < 8; ++x) Put(img, x, y, kWhite);
    FillRect(img, 3, 10, 2, 4, kWhite);
    FillRect(img, 5, 9, 2, 1, kWhite);
    draw::Outline(img, kInk);
    Put(img, 0, 0, kWhite);
}

// A speaker's face; odd frames open the mouth (the portraits talk two frames at a time).
void Portrait(Image& img, int frame) {
    const int who = frame / 2;
    const uint32_t skins[] = {kSkin, kTan, kCream, kBrown, kGreenLight, kViolet};
    const uint32_t hairs[] = {kBrownDark, kGold, kRed, kBlack, kGreyLight, kOrange, kBlue, kPurple};
    const uint32_t backs[] = {kBlueDark, kPurpleDark, kGreenDark, kRedDark, kNavy};
    FillRect(img, 0, 0, 32, 32, backs[who % 5]);
    FrameRect(img, 0, 0, 32, 32, kInk);
    const uint32_t skin = skins[who % 6], hair = hairs[(who / 2 + who) % 8];
    draw::FillEllipse(img, 7, 7, 18, 20, skin);
    // Hair, or a cap on every third speaker.
    if (who % 3 == 2) {
        FillRect(img, 6, 5, 20, 5, hair);
        FillRect(img, 16, 9, 12, 2, hair);
    } else {
        draw::FillEllipse(img, 6, 3, 20, 10, hair);
        if (who % 2) FillRect(img, 6, 8, 3, 12, hair);
    }
    FillRect(img, 12, 14, 2, 3, kInk);
    FillRect(img, 19, 14, 2, 3, kInk);
    if (who % 4 == 1) FillRect(img, 11, 12, 4, 1, kInk), FillRect(img, 18, 12, 4, 1, kInk);
    if (frame % 2) FillRect(img, 14, 20, 5, 3, kRedDark);
    else FillRect(img, 14, 21, 5, 1, kInk);
    FillRect(img, 8, 27, 16, 5, backs[(who + 2) % 5] == backs[who % 5] ? kGrey : backs[(who + 2) % 5]);
}

bool PaintByName(const SpriteRec& s, int frame, Image& img) {
    const std::string& n = s.name;
    const int w = s.width, h = s.height;
    // A frame may paint only part of the sprite (windows of several heights).
    const bool sized = static_cast<size_t>(frame) < s.frameSizes.size();
    const int fw = sized ? std::min(w, s.frameSizes[frame][0]) : w, fh = sized ? std::min(h, s.frameSizes[frame][1]) : h;
    if (n == "spr_cursor") Cursor(img);
    else if (n == "spr_editor_top") Panel(img, w, h, kNavy, kInk, kBlueDark);
    else if (n == "spr_editor_window") {
        Panel(img, fw, fh, kNavy, kInk, kBlueDark);
        FillRect(img, 2, 24, fw - 4, 1, kBlueDark);  // under the title strip
    } else if (n == "spr_editor_window_top") {
        Panel(img, fw, fh, kBlueDark, kInk, kBlue);
    } else if (n == "spr_box_level_filter" || n == "spr_box_level_name" || n == "spr_editor_option") Field(img, w, h);
    else if (n == "spr_button" || n == "spr_button_m" || n == "spr_button_l") Button(img, w, h, frame);
    else if (n == "spr_editor_tilemenu" || n == "spr_editor_messagebox") {
        Panel(img, w, h, kNavy, kInk, kBlueDark);
        if (n == "spr_editor_tilemenu")
            for (int y = 3; y < h - 2; y += 16)
                for (int x = 3; x < w - 2; x += 16) Put(img, x, y, kBlueDark);  // the cells' corners
    } else if (n == "spr_messagebox" || n == "spr_dialogue_box") {
        Panel(img, w, h, kNavy, kWhite, kBlueDark);
        FrameRect(img, 2, 2, w - 4, h - 4, kBlueDark);
    } else if (n == "spr_pause") {
        Panel(img, w, h, kNavy, kWhite, kBlueDark);
        Image title = draw::Blank(w, 11);
        Caption(title, "PAUSE", kGold, 1);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < w; ++x)
                if (title.At(x, y) >> 24) img.At(x, y + 1) = title.At(x, y);
    } else if (n == "spr_gameover" || n == "spr_vorlostart") {
        // Banners: the words on a plate as wide as the sprite.
        Panel(img, w, h, kNavy, kInk, kBlueDark);
        Caption(img, n == "spr_gameover" ? "GAME OVER" : "VORLO START", n == "spr_gameover" ? kRed : kGold, 2);
    } else if (n == "spr_challenge_arrow") {
        // A pointer to the right, its shaft at the origin's row.
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 9; ++x) {
                const int d = y < 7 ? y : 13 - y;
                if (x >= 2 && x < 2 + d) Put(img, x, y, kGold);
            }
        draw::Outline(img, kInk);
    } else if (n == "spr_dialogue_portrait") Portrait(img, frame);
    else if (n == "spr_check_x") Icon(img, frame == 0 ? IconKind::Check : IconKind::Cross, 0);
    else if (n == "spr_square_d") Icon(img, IconKind::Destination, 0);
    else if (n == "spr_square_f") Icon(img, IconKind::Text, 0);
    else return PaintIconSet(s, frame, img);
    return true;
}

}  // namespace

bool PaintInterface(const SpriteRec& s, const LookInfo& look, int frame, Image& img) {
    return PaintEntryIcon(s, look, frame, img) || PaintByName(s, frame, img);
}

}  // namespace gamedata
