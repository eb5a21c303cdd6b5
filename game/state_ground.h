#pragma once
// The component on a tile's visible piece (the template tile's one child): where the tile started,
// where a slide or the assembling animation moves it, and whether that animation has begun.
#include "platform/base/math.h"
#include "platform/core/component.h"

class state_ground : public platform::ComponentOf<state_ground> {
public:
    platform::Vec3 _posPlatform{0};  // the tile's local position when the piece started; kept for reference
    platform::Vec3 _posTo{0};        // local position the tile is moved to; set by the track builder
    bool _isDoneMove = false;        // the assembling animation of this tile has started

    // Records the parent tile's local position and clears `_isDoneMove`; `_posTo` is left alone.
    void start() override;
};
