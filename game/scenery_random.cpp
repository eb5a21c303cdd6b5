#include "game/scenery_random.h"

float scenery_random::range(float min, float max) {
    if (source_) return source_(min, max);
    if (!(min < max)) return min;  // the distribution needs min < max
    return std::uniform_real_distribution<float>(min, max)(rng_);
}
