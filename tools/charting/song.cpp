/*
 * Finds a tick's section by bar number, relying on sections in playing order because the first one
 * ending later wins.
 */
#include "tools/charting/song.h"

#include <stdexcept>

namespace charting {

const Section& Song::section_at(int tick) const {
    if (sections.empty()) throw std::logic_error("song without sections");
    const int bar = tick / bar_ticks();
    for (const auto& section : sections)
        if (bar < section.first_bar + section.bars) return section;
    return sections.back();
}

}  // namespace charting
