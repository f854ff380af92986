#pragma once
// The collision map of the tile sheet bg_tiles: one letter per 16-px sheet cell, 51 cells across and
// 32 down, row after row. The level builder turns a front tile into terrain by its letter, and the
// data builder paints the placeholder sheet by the same letters, so the two can never disagree.
//
//   A  decoration, no terrain            I  slope rising right, 32 px wide   (obj_slope_r)
//   B  solid (obj_stopblock on row 0)    J  slope rising left, 32 px wide    (obj_slope_l)
//   C  one-way top (obj_solidtop)        K  steep slope rising right         (obj_slope_sr)
//   D  climbable (obj_climb right of     L  steep slope rising left          (obj_slope_sl)
//      sheet column 40, else net)       M  ceiling slope, 32 px, upper right (obj_islope_r)
//   E  water (obj_swim)                  N  ceiling slope, 32 px, upper left  (obj_islope_l)
//   F  ice (obj_slippery)                O  steep ceiling slope, upper right (obj_islope_sr)
//   G  solid, hurting on its top         P  steep ceiling slope, upper left  (obj_islope_sl)
//   H  solid, hurting in its cell
// Only the standard library: the data builder includes it without the engine.

namespace level {

inline constexpr int kSheetColumns = 51;
inline constexpr int kSheetRows = 32;

// Letter of sheet cell (c, r) at index r * kSheetColumns + c; the terminating zero follows the last.
inline constexpr char kCollisionMap[kSheetColumns * kSheetRows + 1] =
    "IAJAKLAACCIAJAKLAACCIAJAKLAACCCCCACCCACCCACCCACCCAA"  // 0
    "ACCAAAAABBACCAAAAABBACCAAAAABBAAAAAAAAAAAAAAAAAAAAA"  // 1
    "AAAAAAAABBAAAAAAAABBAAAAAAAABBAAAAAAAAAAAAAAAAAAAAA"  // 2
    "MANAOPCBBBMANAOPCBBBMANAOPCBBBBCBBCBBCBBCBBCBBCBBCB"  // 3
    "BCBAAABBBBBCBAAABBBBBCBAAABBBBBABBABBABBABBABBABBAB"  // 4
    "BABAAABBBBBABAAABBBBBABAAABBBBBABBABBABBBBBBBBBBBBB"  // 5
    "BBBAAABBBBBBBAAABBBBBBBAAABBBBBABBABBABAAAAAAAAAAAA"  // 6
    "BAAAAAAAAABAAAAAAAAABAAAAAAAAABBBBBBBBBAAAAAAAAAAAA"  // 7
    "IAJAKLAACCIAJAKLAACCIAJAKLAACCKAALAAAAAAAIAAAJAKAAL"  // 8
    "ACCAAAAABBACCAAAAABBACCAAAAABBIAJACJAKJAKMAAANAOAAP"  // 9
    "AAAAAAAABBAAAAAAAABBAAAAAAAABBKAALAAAAAAAIAAAJAKAAL"  // 10
    "MANAOPCBBBMANAOPCBBBMANAOPCBBBIAJACAAAAAAMAAANAOAAP"  // 11
    "BCBAAABBBBBCBAAABBBBBCBAAABBBBKAALBIALIALIAAAJAKAAL"  // 12
    "BABAAABBBBBABAAABBBBBABAAABBBBIAJABAAAAAAMAAANAOAAP"  // 13
    "BBBAAABBBBBBBAAABBBBBBBAAABBBBEBCBBBBBIAKIAAAJAKAAL"  // 14
    "BAAAAAAAAABAAAAAAAAABAAAAAAAAAEBABBBBBAAAMAAANAOAAP"  // 15
    "BCBBCBBCBBCBIAKIAKBBBBBBBBBBBBBBBBBBBBJALCCCAABCCCA"  // 16
    "BABBABBABBABAAAAAABBBBBBBBBBBBBBBBBBBBAAACCCAABAAAA"  // 17
    "BBBBBBBBBBBBJALJALBBBBBBBBBBBBBBBBBBBBBAACCCCCCAAAA"  // 18
    "BBBCCCBBBBCBAAAAAABBBBBBBBBBBBBBBBBBBBBBBAAAAAACCCC"  // 19
    "BBBCCCAAAAAAAAAAAAAABBBBBBBBBBBBBBBBBBBBBAAAAAAAAAA"  // 20
    "BBBAAAAAAAAAAAAAAAAABBBBBBBBBBBBBBBBBBBBBCCCBBBAAAA"  // 21
    "BCBBCBAAAAAAAAAAAAAABBBBBBBBBBBBBBABBBAAAAAKLKAAAAA"  // 22
    "BABBABAAAAAAAAAABBBBBBBBBBBBBBBBBBBBBABAAAAAAALAAAA"  // 23
    "IAKIAKAAAABBABBBBCBBBBBBBBBBBBBBBBBBBBBGAAAAAAAAAAA"  // 24
    "AAAAAAAAAAABBBGGAABBBBBBBBBBBBBBBBBBBBBHAAAAAAAAAAA"  // 25
    "JALJALAAAAABBBHHBBBBBBBBBBBBBBBBBBBBBBBBCCADAAAAAAA"  // 26
    "AAAAAAAAABBBAAABCBBBBBBBBBBBBBBBBBDDACAAAAADAAAABBB"  // 27
    "ABAABAABAAAAAAABABBCBAABCBBCBAABCBDDAAKLAAAAAAAABBB"  // 28
    "BBBBBBBBBCCCAAABBBBABAABABBABAABABDDDKAALAABBBBBBBB"  // 29
    "ABAABAABAFFFAAABAABBBAABBBBBBGBBCCDDDAAAPAABBBBBBBB"  // 30
    "AACCCCCCBFFFCCCBAABBBAAAAABBBHBBAADDDAAPAAABBBBBBBB";  // 31

static_assert(sizeof(kCollisionMap) == kSheetColumns * kSheetRows + 1, "51 x 32 letters");

}  // namespace level
