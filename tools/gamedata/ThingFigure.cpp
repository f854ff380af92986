// The player: a small figure with a capped head, a body in its form's suit and booted feet, posed by
// the action its sprite names and animated through the sprite's frames. The mount, its egg and the
// statue are drawn here too.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "gamedata/LookKit.h"
#include "gamedata/ThingArt.h"

namespace gamedata::thing {

namespace {
namespace p = palette;
using look::Has;
using look::Ramp;
using look::Starts;

// A form's suit: the body's colours, the cap and the extra it wears.
enum class Extra { None, Tail, Wings, Shell, Crown, Propeller, Band, Helmet, Belly, Cape, Stone };
struct Suit {
    Ramp body;
    uint32_t cap;
    Extra extra;
};

// Looks up a form's suit by the form part of the sprite name. Any form not in the table falls back
// to the "big" suit rather than failing. The reference stays valid because it points into a
// function-level static map.
const Suit& SuitOf(const std::string& form) {
    static const std::map<std::string, Suit> suits = {
        {"big", {{p::kRedDark, p::kRed, p::kPink}, p::kRed, Extra::None}},
        {"fire", {{p::kGreyLight, p::kWhite, p::kWhite}, p::kRed, Extra::None}},
        {"hammer", {{p::kStoneDark, p::kGreyDark, p::kGrey}, p::kGreyDark, Extra::Helmet}},
        {"leaf", {{p::kBrownDark, p::kBrown, p::kTan}, p::kBrown, Extra::Tail}},
        {"brakka", {{p::kRedDark, p::kOrange, p::kGold}, p::kOrange, Extra::Tail}},
        {"frog", {{p::kGreenDark, p::kGreen, p::kGreenLight}, p::kGreen, Extra::Belly}},
        {"bomb", {{p::kBlack, p::kStoneDark, p::kStone}, p::kBlack, Extra::None}},
        {"ice", {{p::kWater, p::kCyan, p::kSkyLight}, p::kSkyLight, Extra::None}},
        {"super", {{p::kGoldDark, p::kGold, p::kYellow}, p::kGold, Extra::Cape}},
        {"carrot", {{p::kGoldDark, p::kOrange, p::kCream}, p::kGreenLight, Extra::None}},
        {"ninja", {{p::kNavy, p::kPurpleDark, p::kPurple}, p::kPurpleDark, Extra::Band}},
        {"bee", {{p::kGoldDark, p::kYellow, p::kCream}, p::kBlack, Extra::Wings}},
        {"shell", {{p::kBlueDark, p::kBlue, p::kSky}, p::kBlue, Extra::Shell}},
        {"penguin", {{p::kBlack, p::kNight, p::kStoneDark}, p::kNight, Extra::Belly}},
        {"propeller", {{p::kNavy, p::kBlueDark, p::kBlue}, p::kBlueDark, Extra::Propeller}},
        {"boomerang", {{p::kGreenDark, p::kOlive, p::kGreenLight}, p::kOlive, Extra::None}},
        {"walljump", {{p::kPurple, p::kPink, p::kCream}, p::kPink, Extra::None}},
        {"squirrel", {{p::kBrown, p::kTan, p::kCream}, p::kTan, Extra::Tail}},
        {"cloud", {{p::kGrey, p::kGreyLight, p::kWhite}, p::kSky, Extra::None}},
        {"crown", {{p::kPurpleDark, p::kViolet, p::kPink}, p::kViolet, Extra::Crown}},
        {"flintak", {{p::kBrownDark, p::kBrownDark, p::kBrown}, p::kBrownDark, Extra::None}},
        {"karate", {{p::kGreyLight, p::kCream, p::kWhite}, p::kBlack, Extra::Band}},
        {"pyre", {{p::kLavaDark, p::kLava, p::kFlame}, p::kLavaDark, Extra::None}},
        {"rock", {{p::kStoneDark, p::kStone, p::kGrey}, p::kStone, Extra::Helmet}},
        {"statue", {{p::kStoneDark, p::kGrey, p::kGreyLight}, p::kGrey, Extra::Stone}},
    };
    // A form missing from the table gets the "big" entry, so a misspelt or new form still draws as
    // the plain red figure.
    const auto it = suits.find(form);
    return it == suits.end() ? suits.at("big") : it->second;
}

// Where the figure stands in its frame.
struct Place {
    int cx, top, bottom;
};

// Uses the sprite's box when it has one and it spans at least 10 rows. The centre is the box's
// midpoint rounded up, so a box from x 4 to 11 gives cx (4+11+1)/2 = 8.
Place PlaceOf(const SpriteRec& s) {
    if (s.box && s.box->at(3) - s.box->at(1) >= 10)
        return {(s.box->at(0) + s.box->at(2) + 1) / 2, s.box->at(1), s.box->at(3)};
    // The origin is used as the centre only if it lies at least 3 columns inside both edges.
    // Otherwise the figure is centred on half the width.
    const int cx = s.originX >= 3 && s.originX <= s.width - 3 ? s.originX : s.width / 2;
    // Without a usable box, the figure is at most 27 rows tall and stands on the last row. A
    // 32-row frame gives top 5 and bottom 31.
    const int tall = std::min(s.height, 27);
    return {cx, s.height - tall, s.height - 1};
}

// A pose: how the legs, the arm and the body sit in one frame.
struct Pose {
    int stepA = 0, stepB = 0;  // x offsets of the front and back feet
    int liftA = 0, liftB = 0;  // how far each foot is lifted
    int armX = 1, armY = 0;    // the front hand, from the shoulder
    int lean = 0;              // head forward (+) or back (-)
    int squash = 0;            // rows taken off the height (ducking)
    bool front = false;        // facing the viewer
    bool back = false;         // seen from behind (climbing)
    bool sit = false;          // legs forward, sitting
};

// Builds the pose for one frame f of n. The frame's share of a full turn drives a swing of -2..2,
// and that swing moves the feet and arm. An unknown action keeps the defaults, a standing side
// view with the hand just below the shoulder.
Pose PoseOf(const std::string& action, int f, int n) {
    Pose q;
    // If n is zero or negative, phase is 0, so swing is 0 and the figure stands still instead of
    // dividing by zero.
    const double phase = n > 0 ? 2 * M_PI * f / n : 0;
    // With n = 4, frames 0, 1, 2, 3 give swing 0, 2, 0 and -2. At frame 2, sin(pi) is not exactly
    // zero but still rounds to 0.
    const int swing = static_cast<int>(std::lround(std::sin(phase) * 2));
    if (action == "walk" || action == "carry" || action == "hold" || action == "pull") {
        q.stepA = swing, q.stepB = -swing;
        // Lifts whichever foot is swung back, so at swing 2 the back foot is off the ground and at
        // -2 the front foot is.
        q.liftA = swing < 0 ? 1 : 0, q.liftB = swing > 0 ? 1 : 0;
        // When walking, the arm swings against the front foot: swing 2 gives armX 0, swing -2
        // gives 2, swing 0 gives 1. The other carrying actions hold the hand forward at 3 and one
        // row higher.
        q.armX = action == "walk" ? -swing / 2 + 1 : 3, q.armY = action == "walk" ? 1 : -1;
        // This runs after the shared walk settings, so pull keeps the stepping feet but replaces
        // the arm and leans back.
        if (action == "pull") q.lean = -1, q.armX = 3, q.armY = 0;
    } else if (action == "run") {
        q.stepA = swing * 2, q.stepB = -swing * 2, q.lean = 1;
        q.liftA = swing < 0 ? 2 : 0, q.liftB = swing > 0 ? 2 : 0;
        q.armX = -swing + 1, q.armY = 0;
    } else if (action == "jump" || action == "runjump" || action == "fall" || action == "float" || action == "flap" ||
               action == "fly") {
        // Every airborne action shares one fixed spread. Only the hand moves, bobbing one row on
        // odd frames.
        q.stepA = 2, q.stepB = -2, q.liftA = 3, q.liftB = 1, q.armX = 2, q.armY = -4 + (f % 2);
    } else if (action == "skid") {
        q.stepA = 3, q.stepB = -1, q.lean = -1, q.armX = -2, q.armY = -2;
    } else if (action == "climb" || action == "wallclimb") {
        // Climbing is drawn from behind. Odd frames lift the front foot and even frames lift the
        // back foot, so the feet alternate as it climbs.
        q.back = true, q.liftA = f % 2 ? 2 : 0, q.liftB = f % 2 ? 0 : 2, q.armY = -5;
    } else if (action == "swim" || action == "swim2" || action == "swim3") {
        q.stepA = swing - 2, q.stepB = -swing - 2, q.liftA = 2, q.lean = 2, q.armX = 3, q.armY = -3 + swing;
    } else if (action == "duck" || action == "ducking") {
        q.squash = 1, q.armX = 2;
    } else if (action == "goal" || action == "warp" || action == "start" || action == "dead") {
        // "dead" and "goal" raise both arms and bob them by frame parity, while "warp" and "start"
        // keep the arms low.
        q.front = true, q.armY = action == "dead" || action == "goal" ? -4 + (f % 2) : 1;
    } else if (action == "shoot" || action == "shoot2" || action == "melee") {
        q.armX = 3 + (f % 2), q.armY = -1, q.stepA = 1, q.stepB = -1;
    } else if (action == "slide" || action == "ride") {
        q.sit = true, q.stepA = 3, q.armX = 2, q.armY = -1, q.lean = action == "slide" ? -1 : 0;
    } else if (action == "kick") {
        q.stepA = 3, q.liftA = 2, q.armX = -1, q.armY = -1;
    }
    return q;
}

// Draws a two-pixel-wide leg from the hip to just above the foot, then a 3x2 boot on the foot's
// rows (fy-1 and fy). A leg drawn behind the body uses the dark suit shade and a black boot, and a
// leg in front uses the mid shade and a brown boot.
void Leg(Image& img, int hipX, int hipY, int footY, int step, int lift, const Ramp& suit, bool back) {
    const int fx = hipX + step, fy = footY - lift;
    draw::Line(img, hipX, hipY, fx, fy - 1, back ? suit.dark : suit.mid);
    draw::Line(img, hipX + 1, hipY, fx + 1, fy - 1, back ? suit.dark : suit.mid);
    draw::FillRect(img, fx, fy - 1, 3, 2, back ? p::kBlack : p::kBrownDark);  // the boot, toe forward
}

// The figure, facing right; `front` and `back` views are symmetric.
void Figure(Image& img, const Place& at, const Suit& suit, const Pose& q, int f) {
    // Worked through for top 5 and bottom 31: full 27 and tall 27, so headR is round(4.86) = 5,
    // legH round(7.56) = 8, hipY 23, headCY 11, bodyW 9 and bodyTop 15. Ducking cuts tall to
    // 27*2/3 = 18 and shortens the legs.
    const int full = at.bottom - at.top + 1;
    const int tall = q.squash ? full * 2 / 3 : full;
    const int top = at.bottom - tall + 1;
    const int headR = std::max(3, static_cast<int>(std::lround(tall * 0.18)));
    const int legH = q.sit ? 2 : std::max(2, static_cast<int>(std::lround(tall * (q.squash ? 0.15 : 0.28))));
    const int hipY = at.bottom - legH;
    const int headCY = top + headR + 1;
    const int bodyW = std::max(4, headR * 2 - 1);
    const int bodyL = at.cx - bodyW / 2;
    const int bodyTop = headCY + headR - 1;
    // Only the head and what sits on it shift with lean. The body and legs stay on at.cx.
    const int cx = at.cx + q.lean;

    // Behind the body: the back leg and what the form wears on its back.
    if (!q.sit) Leg(img, at.cx - 2, hipY, at.bottom, q.stepB, q.liftB, suit.body, true);
    // These extras are drawn before the body so that the body paints over their inner part, and
    // only the edge that sticks out behind shows.
    if (suit.extra == Extra::Tail) {
        const int ty = hipY - 2 - (f % 2);
        look::Disc(img, bodyL - 2, ty, std::max(2, headR - 1), suit.body.light);
        look::Disc(img, bodyL - 3, ty - 1, std::max(1, headR - 2), p::kCream);
    } else if (suit.extra == Extra::Wings) {
        const int wy = bodyTop + (f % 2);
        look::Disc(img, bodyL - 1, wy, std::max(2, headR - 1), p::kSkyLight);
    } else if (suit.extra == Extra::Cape) {
        // The cape is a row shorter on odd frames, which makes it flutter.
        draw::FillRect(img, bodyL - 2, bodyTop, 3, hipY - bodyTop + 1 - (f % 2), p::kRed);
    }

    // The body and its shading.
    draw::FillRect(img, bodyL, bodyTop, bodyW, hipY - bodyTop + 1, suit.body.mid);
    // The left column is shaded light and the right column dark, so the body looks lit from the
    // left.
    draw::FillRect(img, bodyL, bodyTop, 1, hipY - bodyTop + 1, suit.body.light);
    draw::FillRect(img, bodyL + bodyW - 1, bodyTop, 1, hipY - bodyTop + 1, suit.body.dark);
    // The white belly panel is hidden when seen from behind. Side on, it starts one column further
    // in so the lit left edge stays visible.
    if (suit.extra == Extra::Belly && !q.back)
        draw::FillRect(img, bodyL + 1 + (q.front ? 0 : 1), bodyTop + 1, bodyW - 2 - (q.front ? 0 : 1), hipY - bodyTop - 1, p::kWhite);
    // Only plain and band forms get a belt on the row above the hip: black for band forms, dark
    // brown otherwise.
    if (suit.extra == Extra::Band || suit.extra == Extra::None)
        draw::FillRect(img, bodyL, hipY - 1, bodyW, 1, suit.extra == Extra::Band ? p::kBlack : p::kBrownDark);  // the belt
    // The shell sits on the body's left edge, which is its back while the figure faces right, with
    // a white glint one pixel up and left.
    if (suit.extra == Extra::Shell) {
        look::Disc(img, bodyL, bodyTop + (hipY - bodyTop) / 2, std::max(2, headR - 1), p::kBlueDark);
        look::Disc(img, bodyL - 1, bodyTop + (hipY - bodyTop) / 2 - 1, 1, p::kWhite);
    }

    // Legs in front of the body: two when facing the viewer, one (front) side on.
    if (q.sit) {
        // Sitting, the thigh runs forward level from the hip by 3 + stepA columns, and the boot
        // stands upright at its end.
        draw::FillRect(img, at.cx, hipY - 1, 3 + q.stepA, 2, suit.body.mid);
        draw::FillRect(img, at.cx + 3 + q.stepA, hipY - 2, 2, 3, p::kBrownDark);
    } else if (q.front || q.back) {
        // In front and back views, both legs stand at fixed spots one column either side of the
        // centre, ignoring the side-on steps. Only the lifts animate.
        Leg(img, at.cx - 2, hipY, at.bottom, -1, q.liftB, suit.body, false);
        Leg(img, at.cx + 1, hipY, at.bottom, 0, q.liftA, suit.body, false);
    } else {
        Leg(img, at.cx, hipY, at.bottom, q.stepA, q.liftA, suit.body, false);
    }

    // The head: skin, the cap over it, an eye and a nose facing right (none seen from behind).
    const uint32_t skin = suit.extra == Extra::Stone ? p::kGreyLight : p::kSkin;
    // The half-pixel offsets and the extra 0.3 of radius round out the small disc. Seen from
    // behind, the same disc is then painted over in the cap colour, so only the cap shows.
    look::Disc(img, cx + 0.5, headCY + 0.5, headR + 0.3, skin);
    if (q.back) {
        look::Disc(img, cx + 0.5, headCY + 0.5, headR + 0.3, suit.cap);
    } else {
        // The cap covers the upper headR rows of the head's box, from headCY - headR down to the
        // row above the eyes. The skin disc shows only below it.
        draw::FillRect(img, cx - headR, headCY - headR, headR * 2 + 1, headR, suit.cap);
        // The brim sits on the row just above the eyes and reaches two columns past the head's
        // front edge.
        if (!q.front) draw::FillRect(img, cx, headCY - 1, headR + 2, 1, suit.cap);  // the brim, forward
        const int ex = q.front ? cx - 2 : cx + headR - 2;
        // The eye is 2 wide once headR reaches 4 and 1 wide on smaller heads. In the front view, a
        // second eye goes three columns to the right.
        look::Eye(img, ex, headCY, headR >= 4 ? 2 : 1);
        if (q.front) look::Eye(img, cx + 1, headCY, headR >= 4 ? 2 : 1);
        else draw::Put(img, cx + headR + 1, headCY + 1, skin);  // the nose
    }
    switch (suit.extra) {
        case Extra::Crown:
            // Gold spikes stand on every other column across the head, two rows above its top,
            // over a gold band on the row between.
            for (int k = -headR + 1; k <= headR - 1; k += 2) draw::FillRect(img, cx + k, headCY - headR - 2, 1, 2, p::kGold);
            draw::FillRect(img, cx - headR + 1, headCY - headR - 1, headR * 2 - 1, 1, p::kGold);
            break;
        case Extra::Propeller: {
            // On odd frames the blades span the full head width, and on even frames they shrink to
            // three pixels, so the propeller seems to turn.
            const int span = f % 2 ? headR : 1;
            draw::FillRect(img, cx - span, headCY - headR - 2, span * 2 + 1, 1, p::kGreyLight);
            draw::Put(img, cx, headCY - headR - 1, p::kGrey);
            break;
        }
        // The helmet greys only the top two rows of the cap.
        case Extra::Helmet: draw::FillRect(img, cx - headR, headCY - headR, headR * 2 + 1, 2, p::kGrey); break;
        case Extra::Band:
            // The headband runs across the eye row. It is red when the cap is black, so it stays
            // visible, and black otherwise.
            draw::FillRect(img, cx - headR, headCY - 1, headR * 2 + 1, 1, suit.cap == p::kBlack ? p::kRed : p::kBlack);
            break;
        default: break;
    }

    // The front arm and its hand (a glove).
    const int shoulderX = q.front || q.back ? bodyL + bodyW : at.cx, shoulderY = bodyTop + 1;
    // The hand is a 2x2 white glove. A walking pose at swing 0 (armX 1, armY 1) puts it at
    // shoulderX + 1, shoulderY + 3.
    const int hx = shoulderX + q.armX, hy = shoulderY + 2 + q.armY;
    draw::Line(img, shoulderX, shoulderY, hx, hy, suit.body.dark);
    draw::FillRect(img, hx, hy, 2, 2, p::kWhite);
    if (q.front || q.back) {
        // The left arm mirrors armX about the body. From behind, odd frames drop it 2 rows, so the
        // climbing hands alternate.
        const int lx = bodyL - 1 - q.armX, ly = hy + (q.back && f % 2 ? 2 : 0);
        draw::Line(img, bodyL - 1, shoulderY, lx, ly, suit.body.dark);
        draw::FillRect(img, lx - 1, ly, 2, 2, p::kWhite);
    }
    // The outline comes last so that it traces the whole figure, extras included.
    draw::Outline(img, p::kInk);
}

// The player rolled into a ball: its suit turning, a stripe marking the turn.
void Ball(Image& img, const Suit& suit, int f, int n) {
    // The radius fits the smaller side with 1.5 pixels to spare, so the ball's outline stays
    // inside the frame.
    const double cx = img.width / 2.0, cy = img.height / 2.0, r = std::min(img.width, img.height) / 2.0 - 1.5;
    look::Ball(img, cx, cy, r, suit.body);
    // The stripe turns one full circle over the animation. If n is 0 or less it counts as 1, which
    // avoids dividing by zero.
    const double a = 2 * M_PI * f / std::max(1, n);
    draw::Line(img, static_cast<int>(cx - std::cos(a) * (r - 2)), static_cast<int>(cy - std::sin(a) * (r - 2)),
               static_cast<int>(cx + std::cos(a) * (r - 2)), static_cast<int>(cy + std::sin(a) * (r - 2)), suit.cap);
    // The eye rides 0.6 radians ahead of the stripe, halfway out from the centre, so it turns with
    // the ball.
    look::Eye(img, static_cast<int>(cx + std::cos(a + 0.6) * r * 0.5), static_cast<int>(cy + std::sin(a + 0.6) * r * 0.5));
}

// The mount: a round, big-headed rider's beast with a saddle, in its colour kind.
void Mount(Image& img, const std::string& name, int f) {
    // The colour comes from the first of the "_r", "_y" and "_b" markers that Has finds in the
    // name, checked in that order. Green is used when none is found.
    const Ramp ramp = Has(name, "_r") ? Ramp{p::kRedDark, p::kRed, p::kPink}
                      : Has(name, "_y") ? Ramp{p::kGoldDark, p::kGold, p::kYellow}
                      : Has(name, "_b") ? Ramp{p::kBlueDark, p::kBlue, p::kSky}
                                        : Ramp{p::kGreenDark, p::kGreen, p::kGreenLight};
    const int w = img.width, h = img.height;
    // The centre is held at column 16 at most, so a wide frame leaves room on the right for the
    // tongue.
    const int cx = std::min(16, w / 2), bottom = h - 1;
    const bool jump = Has(name, "jump"), lick = Has(name, "lick");
    const int step = f % 2 ? 2 : -2;
    // Legs, body, head with its snout to the right, eye, saddle.
    for (int k : {-3, 2}) {
        // Walking, the two legs at cx-3 and cx+2 step two columns in opposite directions, swapping
        // each frame. Jumping, both stay in place, raised 3 rows.
        const int lx = cx + k + (jump ? 0 : (k < 0 ? step : -step)), ly = bottom - (jump ? 3 : 0);
        draw::FillRect(img, lx, ly - 5, 3, 5, ramp.dark);
        draw::FillRect(img, lx, ly - 1, 4, 2, p::kOrange);
    }
    look::Ball(img, cx - 1, bottom - 11, 7, ramp);
    draw::FillRect(img, cx - 9, bottom - 10, 4, 2, ramp.mid);  // the tail
    look::Ball(img, cx + 6, bottom - 20, 6, ramp);
    draw::FillRect(img, cx + 8, bottom - 19, 6, 5, ramp.mid);
    draw::FillRect(img, cx + 8, bottom - 15, 6, 1, ramp.dark);  // the mouth
    look::Eye(img, cx + 7, bottom - 23, 3);
    draw::FillRect(img, cx - 5, bottom - 18, 7, 3, p::kRed);
    draw::FillRect(img, cx - 5, bottom - 16, 7, 1, p::kWhite);
    if (lick) {
        // The tongue runs from cx + 14. On odd frames it reaches the right edge, and on even
        // frames it goes halfway: in a 48-wide frame with cx 16, that is 18 or 9 columns.
        const int reach = f % 2 ? w - (cx + 14) : (w - (cx + 14)) / 2;
        draw::FillRect(img, cx + 14, bottom - 16, reach, 2, p::kPink);
    }
    if (Has(name, "hold")) look::Disc(img, cx + 14, bottom - 16, 2.5, p::kGreyLight);  // something in its mouth
    draw::Outline(img, p::kInk);
}

// The mount's egg: whole, wobbling, cracking open, the mount's head out, and the shell gone.
void Egg(Image& img, const std::string& name, int f) {
    // The spots take the mount's colour, using the same name markers as the mount, with green as
    // the default.
    const uint32_t spot = Has(name, "_r") ? p::kRed : Has(name, "_y") ? p::kGold : Has(name, "_b") ? p::kBlue : p::kGreen;
    // Frames 1 and 2 tip the egg one column left and then right. Every other frame stands it
    // upright.
    const int lean = f == 1 ? -1 : f == 2 ? 1 : 0;
    // Frames 0 to 4 draw the shell. Frame 3 adds a crack across row 8, and frame 4 fills a block
    // above the crack with colour 0, for the head to show through.
    if (f < 5) {
        look::Disc(img, 8 + lean, 9.5, 6, p::kWhite);
        draw::FillRect(img, 3 + lean, 9, 10, 6, p::kWhite);
        look::Disc(img, 6 + lean, 8, 1.6, spot), look::Disc(img, 10 + lean, 11, 1.6, spot);
        if (f >= 3) draw::Line(img, 3, 8, 12, 8, p::kInk);
        if (f >= 4) draw::FillRect(img, 4, 3, 8, 5, 0);
    }
    // From frame 4 the head shows. At frame 5 it sits 3 rows lower, at 9, in the frame where no
    // shell is drawn.
    if (f >= 4) {
        look::Disc(img, 8, f == 5 ? 9 : 6, 4, spot);
        look::Eye(img, 9, f == 5 ? 7 : 4);
    }
    draw::Outline(img, p::kInk);
}

}  // namespace

// Paints frame f of a player, statue, mount or egg sprite into img and returns true. For any other
// name it draws nothing and returns false.
bool PaintFigure(const SpriteRec& s, int f, Image& img) {
    const std::string& n = s.name;
    if (Starts(n, "spr_vorlo") && n != "spr_vorlohud") {
        // spr_vorlo_<form>_<action>, or spr_vorlo_<action> for the plain form.
        std::string rest = n.size() > 10 ? n.substr(10) : "";
        std::string form = "big", action = rest;
        // The name splits at the first underscore: "spr_vorlo_fire_walk" gives form "fire" and
        // action "walk". "spr_vorlo_swim2" has no underscore after the prefix, so it keeps the big
        // form with action "swim2".
        if (const size_t u = rest.find('_'); u != std::string::npos) form = rest.substr(0, u), action = rest.substr(u + 1);
        const Suit& suit = SuitOf(form);
        if (action == "roll") {
            Ball(img, suit, f, s.frames);
        } else if (action == "spin") {
            // A turn: right, towards the viewer, away, towards the viewer again, right.
            Pose q = PoseOf("walk", 0, 1);
            // Frame f mod 4 picks the view: 0 is side on, 1 is front, 2 is from behind, and 3 is
            // from behind with the whole image then mirrored.
            const int view = f % 4;
            q.front = view == 1, q.back = view == 2 || view == 3;
            Figure(img, PlaceOf(s), suit, q, f);
            if (view == 3) draw::MirrorX(img);
        } else {
            Figure(img, PlaceOf(s), suit, PoseOf(action, f, s.frames), f);
        }
        return true;
    }
    if (n == "spr_statue") {
        // The statue is the standing walk pose at frame 0 in the stone suit, which also greys the
        // skin.
        Figure(img, PlaceOf(s), SuitOf("statue"), PoseOf("walk", 0, 1), 0);
        return true;
    }
    // Only names with the "spr_pallik_" prefix are mounts, and those that contain "fire" are left
    // for other painters.
    if (Starts(n, "spr_pallik_") && !Has(n, "fire")) {
        Mount(img, n, f);
        return true;
    }
    if (Starts(n, "spr_hatch")) {
        Egg(img, n, f);
        return true;
    }
    return false;
}

}  // namespace gamedata::thing
