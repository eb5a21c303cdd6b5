#pragma once
// Composes a level's song from its style: the form's sections, a chord per bar, a lead melody
// built from two-bar motifs that return (question and answer phrases that end on held notes),
// the accompaniment, the bass and the drums. The same style always gives the same song.
#include "tools/charting/level_style.h"
#include "tools/charting/song.h"

namespace charting {

Song compose(const LevelStyle& style);

// MIDI note of scale step `index` above `tonic` (negative steps go below; a whole scale is an octave).
int scale_note(const std::vector<int>& scale, int tonic, int index);

}  // namespace charting
