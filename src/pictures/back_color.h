#pragma once
#include <cstdint>

#include "pictures/rgb_image.h"

namespace harvelo::pictures {

// The background colour as callers pass it: a negative value names a system colour by its low byte;
// any other value carries red in its lowest byte, then green, then blue; the top byte is ignored.
// White as every caller passes it: 0x1FFFFFFF.
using BackColor = std::int32_t;
inline constexpr BackColor kWhiteBackColor = 0x1FFFFFFF;

// The opaque colour a BackColor stands for. System colours are the desktop's default scheme; an
// index without a colour gives black.
Rgb backColorToRgb(BackColor colour);

}  // namespace harvelo::pictures
