// Small scripts many objects share: leaving the view, zero-filled numbers, word wrapping by the
// current font, turning toward an angle, one number of a pair, and copying a range of characters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Graphics_API/GR_Text.h"
#include "Support/Support_Text.h"

#include "level/Level_Build.h"

using level::Arg;

// 1 once the bounding box is more than 16 px clear of view 0 on any side (projectiles ask every
// step: at most four reads and compares, in this order).
RValue& qvl_Script_outside_view(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    QVL_TRACE();
    const bool outside =
        kit::Lt(kit::Get(self, V::bbox_right), kit::Get(self, V::view_xview, 0).Real() - 16) ||
        kit::Gt(kit::Get(self, V::bbox_left),
                kit::Get(self, V::view_xview, 0).Real() + kit::Get(self, V::view_wview, 0).Real() + 16) ||
        kit::Lt(kit::Get(self, V::bbox_bottom), kit::Get(self, V::view_yview, 0).Real() - 16) ||
        kit::Gt(kit::Get(self, V::bbox_top),
                kit::Get(self, V::view_yview, 0).Real() + kit::Get(self, V::view_hview, 0).Real() + 16);
    return kit::Return(result, kit::Value(outside ? 1 : 0));
}

// The number right-aligned in `width` characters with its fill as zeros (a sign stays after them).
RValue& qvl_Script_string_add_zeros(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value text = kit::Call(B::string_format, self, other, Arg(argc, args, 0), Arg(argc, args, 1), 0);
    return kit::Return(result, kit::Call(B::string_replace_all, self, other, text, " ", "0"));
}

namespace {

// True where the runner's text measure ends a line: at CR, at LF and at "#" not written as "\\#".
bool EndsLine(const std::string& text, size_t i) {
    const char c = text[i];
    return c == '\r' || c == '\n' || (c == '#' && (i == 0 || text[i - 1] != '\\'));
}

}  // namespace

// Words joined by single spaces (each followed by one); a word that would make the text wider than
// `width` in the current font starts a new line with "#". The text's width is its widest line, so
// once one line is too wide (a word longer than the width) every later word gets a line of its own.
// Only the line being filled is measured again for each word: completed lines keep their width, so
// a long message lays out in time linear in its length.
RValue& qvl_Script_string_make_width(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value text = Arg(argc, args, 0), width = Arg(argc, args, 1);
    std::string rest = text.IsString() ? text.Text() : "";
    rest += ' ';
    std::string out;
    out.reserve(rest.size() + rest.size() / 8);
    double widest = 0;      // of the completed lines
    size_t lineStart = 0;   // where the line being filled begins in `out`
    // string_width of out[from, to), measured in place (the end marked for the call).
    const auto measure = [&](size_t from, size_t to) {
        const char kept = out[to];
        out[to] = '\0';
        const double w = GR_Text_Width(out.c_str() + from, -1, -1);
        out[to] = kept;
        return w;
    };
    size_t from = 0;
    for (size_t space = rest.find(' '); space != std::string::npos; space = rest.find(' ', from)) {
        const size_t mark = out.size();
        out.append(rest, from, space - from);
        out += ' ';
        if (kit::Gt(std::max(widest, measure(lineStart, out.size())), width)) {
            out.resize(mark);
            out += '#';
            out.append(rest, from, space - from);
            out += ' ';
        }
        from = space + 1;
        // The breaks this word brought (the one put before it, and any inside it) complete lines.
        for (size_t i = mark; i < out.size(); ++i) {
            if (!EndsLine(out, i)) continue;
            widest = std::max(widest, measure(lineStart, i));
            lineStart = i + 1;
        }
    }
    return kit::Return(result, kit::Value(out.c_str()));
}

// Turns `direction` by at most `step` toward `target`, the shorter way round; no wrap into 0-360
// here (the built-in's setter does what it does).
RValue& qvl_Script_turn_towards_direction(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const double t = Arg(argc, args, 0).Real(), s = Arg(argc, args, 1).Real();
    const double d = kit::Get(self, V::direction).Real();
    double to = t;
    if (kit::Gt(std::fabs(t - d), 180)) {
        if (kit::Gt(t, 180)) to = kit::Gt(std::fabs(t - 360 - d) - s, 0) ? d - s : t;
        else to = kit::Gt(std::fabs(t + 360 - d) - s, 0) ? d + s : t;
    } else if (kit::Gt(std::fabs(t - d) - s, 0)) {
        to = kit::Le(t, d) ? d - s : d + s;
    }
    kit::Set(self, V::direction, to);
    return kit::Return(result, kit::Value(0));
}

// The number before the first comma (part above 0.5) or after it.
RValue& qvl_Script_string_explode(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value text = Arg(argc, args, 0);
    const double p = kit::Call(B::string_pos, self, other, ",", text).Real();
    kit::Value part;
    if (kit::Cond(Arg(argc, args, 1))) {
        part = kit::Call(B::string_copy, self, other, text, 1, p - 1);
    } else {
        const double length = kit::Call(B::string_length, self, other, text).Real();
        part = kit::Call(B::string_copy, self, other, text, p + 1, length - p);
    }
    return kit::Return(result, kit::Call(B::real, self, other, part));
}

// Characters `first` through `last` (both counted from 1 and included), as string_char_at gives
// them one by one: positions below 1 give the first character, positions past the end nothing. The
// text is walked once, so a long message is copied in time linear in its length.
RValue& qvl_Script_string_copy_improved(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value text = Arg(argc, args, 0), last = Arg(argc, args, 2);
    const std::string whole = text.IsString() ? text.Text() : kit::Call(B::string, self, other, text).Text();
    const double length = kit::Call(B::string_length, self, other, text).Real();
    std::string out;
    const char* at = whole.c_str();   // the start of character `index`
    int64_t index = 1;
    for (double i = Arg(argc, args, 1).Real(); kit::Le(i, last) && kit::ToInt(i) <= length; i += 1) {
        const int64_t want = std::max<int64_t>(1, kit::ToInt(i));
        for (; index < want && *at; ++index) UTF8_DecodeChar(at);
        if (!*at) break;
        const char* end = at;
        UTF8_DecodeChar(end);
        out.append(at, end);
    }
    return kit::Return(result, kit::Value(out.c_str()));
}
