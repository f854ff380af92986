#pragma once
// A map's walk held against a model of it: per bucket of the count the map was made with, the ids of
// its keys in insertion order, each key's value being its id.
#include <gtest/gtest.h>

#include <vector>

#include "Support/Support_Data_Structures.h"

inline ::testing::AssertionResult WalksAsModelled(CDS_Map* map, const std::vector<std::vector<int>>& model) {
    std::vector<int> want, got, back;
    for (const auto& b : model) want.insert(want.end(), b.begin(), b.end());
    for (MapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key)) got.push_back(static_cast<int>(e->value.val));
    if (got != want) return ::testing::AssertionFailure() << "the walk differs from the model";
    for (MapEntry* e = map->FindLast(); e; e = map->FindPrevious(&e->key)) back.insert(back.begin(), static_cast<int>(e->value.val));
    if (back != want) return ::testing::AssertionFailure() << "the backward walk differs from the model";
    return ::testing::AssertionSuccess();
}
