#pragma once

namespace harvelo::pictures {

// Pictures with more pixels than this are refused: a normal contact photo has a few megapixels, and
// the decoders must not be made to allocate gigabytes by a crafted header.
inline constexpr long long kMaxPicturePixels = 50'000'000;

}  // namespace harvelo::pictures
