// Small scripts many objects share: leaving the view, zero-filled numbers, word wrapping by the
// current font, turning toward an angle, one number of a pair, and copying a range of characters.
#include <cmath>
#include <string>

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

// The width of a text in the current font with every "#" measured as the character it is. The
// runner draws this game's text with "#" as a line break, so the measure escapes it ("\#"), which
// the text functions read as one literal "#".
kit::Value MeasuredWidth(CInstance* self, CInstance* other, const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '#') escaped += '\\';
        escaped += c;
    }
    return kit::Call(B::string_width, self, other, kit::Value(escaped.c_str()));
}

}  // namespace

// Words joined by single spaces (each followed by one); once the text so far is wider than `width`
// in the current font, the word starts a new line with "#". The whole text is measured each time,
// so every word after the first break gets its own "#": the message box wraps such text itself.
RValue& qvl_Script_string_make_width(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value text = Arg(argc, args, 0), width = Arg(argc, args, 1);
    std::string rest = text.IsString() ? text.Text() : "";
    rest += ' ';
    std::string out;
    size_t from = 0;
    for (size_t space = rest.find(' '); space != std::string::npos; space = rest.find(' ', from)) {
        const std::string word = rest.substr(from, space - from);
        from = space + 1;
        std::string line = out + word + " ";
        if (kit::Gt(MeasuredWidth(self, other, line), width))
            line = out + "#" + word + " ";
        out = std::move(line);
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

// Characters `first` through `last` (both counted from 1 and included) one by one as string_char_at
// gives them: positions below 1 give the first character. The loop ends at the text's end, past
// which a position adds nothing.
RValue& qvl_Script_string_copy_improved(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    QVL_TRACE();
    const kit::Value text = Arg(argc, args, 0), last = Arg(argc, args, 2);
    const double length = kit::Call(B::string_length, self, other, text).Real();
    std::string out;
    for (double i = Arg(argc, args, 1).Real(); kit::Le(i, last) && kit::ToInt(i) <= length; i += 1) {
        const kit::Value c = kit::Call(B::string_char_at, self, other, text, i);
        if (c.IsString()) out += c.Text();
    }
    return kit::Return(result, kit::Value(out.c_str()));
}
