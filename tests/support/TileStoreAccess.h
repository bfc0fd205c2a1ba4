#pragma once
// Reaches the store's private members from tests: the save that every change ends with.

#include "store/TileStore.h"

struct TileStoreAccess {
    static void save(TileStore& store) { store.save(); }
};
