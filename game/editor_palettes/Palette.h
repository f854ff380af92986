#pragma once
// The frame every palette window follows: entry buttons in rows of 15 under the title strip, tab
// buttons on the title row left of the close button, the hand-over of a picked catalogue name to a
// new placement cursor, and the tab switch. Entry buttons lie below y 40 and title-row buttons above
// it; the tab switch relies on that.
#include "kit/Kit.h"

namespace palette {

// Entry button i: rows of 15 at a pitch of 24 from (13, 63).
double EntryX(int i);
double EntryY(int i);
// Tab button k of n: left of the close button on the title row.
double TabX(int k, int n);
constexpr double kTabY = 39;

// A button of the window at (x, y) that reports `name` and shows it as its label, with an icon.
kit::Value AddButton(CInstance* window, CInstance* other, double x, double y, const char* name, int icon, int frame);

// A new placement cursor carrying the object type `name` into the section's "OBJECTS" map, dressed
// in the type's look. Answers its id.
kit::Value HandOver(CInstance* window, CInstance* other, const kit::Value& name);

// Shows tab `tab`: the entry buttons go (the close and tab buttons stay) and the window's user
// event 1 builds the tab's entries.
void SwitchTab(CInstance* window, CInstance* other, int tab);

}  // namespace palette
