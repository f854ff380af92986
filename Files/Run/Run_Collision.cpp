#include "Run/Run_Collision.h"

#include "Object/Instance.h"

bool g_CollisionTree = false;
bool g_CollisionRounding = false;
InstanceLinkList g_CollisionCheckList = {nullptr, nullptr};
InstanceLinkList g_CollisionUpdateList = {nullptr, nullptr};

namespace {

void Unlink(InstanceLinkList* list, CInstance* instance, InstanceLink CInstance::*member) {
    InstanceLink& link = instance->*member;
    // The ends of a list point at themselves.
    CInstance* next = link.next == instance ? nullptr : link.next;
    CInstance* prev = link.prev == instance ? nullptr : link.prev;
    if (prev) (prev->*member).next = next ? next : prev;
    else list->first = next;
    if (next) (next->*member).prev = prev ? prev : next;
    else list->last = prev;
    link.next = link.prev = instance;
    link.owner = nullptr;
}

void PushFront(InstanceLinkList* list, CInstance* instance, InstanceLink CInstance::*member) {
    InstanceLink& link = instance->*member;
    if (link.owner) Unlink(link.owner, instance, member);
    link.owner = list;
    link.prev = instance;
    if (list->first) {
        link.next = list->first;
        (list->first->*member).prev = instance;
    } else {
        link.next = instance;
        list->last = instance;
    }
    list->first = instance;
}

void Clear(InstanceLinkList* list, InstanceLink CInstance::*member) {
    while (list->first) Unlink(list, list->first, member);
}

}  // namespace

void Collision_MarkMoved(CInstance* instance) {
    if (!g_CollisionTree) return;
    PushFront(&g_CollisionUpdateList, instance, &CInstance::updateLink);
    PushFront(&g_CollisionCheckList, instance, &CInstance::checkLink);
}

void Collision_QueueCheck(CInstance* instance) {
    if (!g_CollisionTree) return;
    PushFront(&g_CollisionCheckList, instance, &CInstance::checkLink);
}

void Collision_TreeUpdateInstance(CInstance*, const int32_t*) {}

void Collision_RemoveInstance(CInstance* instance) {
    if (instance->checkLink.owner) Unlink(instance->checkLink.owner, instance, &CInstance::checkLink);
    if (instance->updateLink.owner) Unlink(instance->updateLink.owner, instance, &CInstance::updateLink);
}

void Collision_ResetTree() {
    Clear(&g_CollisionCheckList, &CInstance::checkLink);
    Clear(&g_CollisionUpdateList, &CInstance::updateLink);
}
