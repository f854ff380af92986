#pragma once
// The game's one palette: every generated picture takes its colours from here, so the player, the
// blocks, the enemies and the scenes sit together. Colours are 0xAARRGGBB, fully opaque; a painter
// that needs a shade between two entries picks the nearer entry rather than mixing its own.
#include <cstdint>

namespace gamedata::palette {

constexpr uint32_t kClear = 0x00000000;

// Greys and outlines
constexpr uint32_t kBlack = 0xFF101018;
constexpr uint32_t kInk = 0xFF2A2438;       // outlines of figures and blocks
constexpr uint32_t kGreyDark = 0xFF55505F;
constexpr uint32_t kGrey = 0xFF8A8696;
constexpr uint32_t kGreyLight = 0xFFC4C0CC;
constexpr uint32_t kWhite = 0xFFF6F4F0;

// Warm
constexpr uint32_t kRedDark = 0xFF8C1C2C;
constexpr uint32_t kRed = 0xFFD8343C;
constexpr uint32_t kOrange = 0xFFF07A28;
constexpr uint32_t kGoldDark = 0xFFB07818;
constexpr uint32_t kGold = 0xFFF2B82C;
constexpr uint32_t kYellow = 0xFFFCE45C;
constexpr uint32_t kCream = 0xFFFCF0C0;

// Earth
constexpr uint32_t kBrownDark = 0xFF4C2C1C;
constexpr uint32_t kBrown = 0xFF8C5430;
constexpr uint32_t kTan = 0xFFC88C58;
constexpr uint32_t kSkin = 0xFFF4C098;
constexpr uint32_t kBrick = 0xFFB0502C;
constexpr uint32_t kMortar = 0xFFE0B08C;

// Green
constexpr uint32_t kGreenDark = 0xFF1C5C2C;
constexpr uint32_t kGreen = 0xFF3CA03C;
constexpr uint32_t kGreenLight = 0xFF8CD850;
constexpr uint32_t kOlive = 0xFF7C8C30;

// Blue and sky
constexpr uint32_t kNavy = 0xFF1C2460;
constexpr uint32_t kBlueDark = 0xFF2C48A8;
constexpr uint32_t kBlue = 0xFF3C7CE8;
constexpr uint32_t kSky = 0xFF74B4F8;
constexpr uint32_t kSkyLight = 0xFFB4DCFC;
constexpr uint32_t kCyan = 0xFF48D0E0;
constexpr uint32_t kWater = 0xFF2C8CD0;

// Purple and pink
constexpr uint32_t kPurpleDark = 0xFF3C2060;
constexpr uint32_t kPurple = 0xFF7C48C0;
constexpr uint32_t kViolet = 0xFFB088E8;
constexpr uint32_t kPink = 0xFFF088B8;

// Hot
constexpr uint32_t kLavaDark = 0xFFA8200C;
constexpr uint32_t kLava = 0xFFF0541C;
constexpr uint32_t kFlame = 0xFFFCA424;

// Stone and night
constexpr uint32_t kStoneDark = 0xFF3C3848;
constexpr uint32_t kStone = 0xFF6C6878;
constexpr uint32_t kNight = 0xFF181830;

}  // namespace gamedata::palette
