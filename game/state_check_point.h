#pragma once
// The checkpoint state of one level: the last marker the player's object passed and what a
// continue after a rewarded video needs to go on from there.
#include "platform/base/math.h"

struct _stateCheckPoint {
    platform::Vec3 _checkPoint_position{0};  // local position of the last marker passed
    bool _isGoToCheckPoint = false;          // a marker was passed: the next preparation continues from it
    float _timePlayerCheckPoint = 0;         // seconds into the song at that marker
    bool _side = true;                       // travel axis after the marker (true: along +x)
};
