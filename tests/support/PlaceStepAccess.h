#pragma once
// Reaches the private operations that bring a place's tab forward, for tests.

#include "places/Place.h"

struct PlaceStepAccess {
    static platform::Task<bool> showWarpTab(const Place& place, std::string tab) {
        return place.showWarpTab(std::move(tab));
    }
    static platform::Task<std::optional<platform::ax::Element>> reopen(const Place& place, std::string tab) {
        return place.reopen(std::move(tab));
    }
};
