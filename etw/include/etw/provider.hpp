#pragma once
// The event-tracing providers the capture can enable.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "etw/guid.hpp"

namespace etw {

enum class Provider : uint8_t { D3D9 = 0, DXGKRNL = 1, DXGI = 2, DwmCore = 3, Default = 4 };

// Lower-case display name: the settings value and the option-list label.
std::string_view name(Provider p);
// The variant name, for debug output.
std::string_view debug_name(Provider p);
Guid guid(Provider p);
// The provider with that number (0..4), if any.
std::optional<Provider> provider_from_byte(uint8_t value);

std::ostream& operator<<(std::ostream& os, Provider p);  // display form

namespace guids {
inline constexpr Guid kD3D9{
    0x783ACA0A, 0x790E, 0x4D7F, {0x84, 0x51, 0xAA, 0x85, 0x05, 0x11, 0xC6, 0xB9}};
inline constexpr Guid kDxgKrnl{
    0x802EC45A, 0x1E99, 0x4B83, {0x99, 0x20, 0x87, 0xC9, 0x82, 0x77, 0xBA, 0x9D}};
inline constexpr Guid kDxgi{
    0xCA11C036, 0x0102, 0x4A2D, {0xA6, 0xAD, 0xF0, 0x3C, 0xFE, 0xD5, 0xD3, 0xC9}};
inline constexpr Guid kDwmCore{
    0x9E9BBA3C, 0x2E38, 0x40CB, {0x99, 0xF4, 0x9E, 0x82, 0x81, 0x42, 0x51, 0x64}};
}  // namespace guids

}  // namespace etw
