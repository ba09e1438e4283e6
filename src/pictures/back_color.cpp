#include "pictures/back_color.h"

#include <array>

namespace harvelo::pictures {
namespace {

// Default desktop scheme, by system colour index (scroll bar, desktop, captions, menus, window,
// frame, texts, borders, workspace, highlight, button face and shadows, grey text, tooltips, ...).
constexpr std::array<std::uint32_t, 31> kSystemColours{
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};

}  // namespace

Rgb backColorToRgb(BackColor colour) {
  if (colour < 0) {
    const unsigned index = static_cast<std::uint32_t>(colour) & 0xFFu;
    const std::uint32_t rgb = index < kSystemColours.size() ? kSystemColours[index] : 0;
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb)};
  }
  const auto value = static_cast<std::uint32_t>(colour);
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16)};
}

}  // namespace harvelo::pictures
