#include "platform/audio/null_audio_device.h"

#include <algorithm>
#include <cmath>

namespace platform {

NullAudioDevice::NullAudioDevice(int sample_rate)
    : AudioDevice(sample_rate), block_(static_cast<std::size_t>(block_frames) * AudioMixer::channels) {}

void NullAudioDevice::advance(double seconds) {
    // everything asked for so far applies before the first frame, however many commands it took
    do {
        mixer_->update();
        mixer_->mix(block_.data(), 0);
    } while (mixer_->backlogged());
    if (seconds > 0) seconds_ += seconds;
    const auto target = std::llround(seconds_ * sample_rate());
    while (frames_mixed_ < target) {
        const int n = static_cast<int>(std::min<std::int64_t>(block_frames, target - frames_mixed_));
        mixer_->mix(block_.data(), n);
        if (capture_)
            captured_.insert(captured_.end(), block_.begin(), block_.begin() + n * AudioMixer::channels);
        frames_mixed_ += n;
    }
    mixer_->update();
}

}  // namespace platform
