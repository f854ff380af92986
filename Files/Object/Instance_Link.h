#pragma once
// Intrusive list links of instances (the collision system's check and update lists, the
// interpreter's with-list). A link that is in no list points at its own instance both ways and has
// no owner.
class CInstance;
struct InstanceLinkList;

struct InstanceLink {
    CInstance* next;
    CInstance* prev;
    InstanceLinkList* owner;
};

struct InstanceLinkList {
    CInstance* first;
    CInstance* last;
};
