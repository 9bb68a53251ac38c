#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Little-endian fields of bytes already read from a Windows file format; the caller has checked
// that the field lies inside the bytes.
namespace plataforma::bytes_le {

using Bytes = std::span<const std::byte>;

[[nodiscard]] inline std::uint8_t u8(Bytes bytes, std::size_t desde) {
    return std::to_integer<std::uint8_t>(bytes[desde]);
}

[[nodiscard]] inline std::uint16_t u16(Bytes bytes, std::size_t desde) {
    return static_cast<std::uint16_t>(u8(bytes, desde) | (u8(bytes, desde + 1) << 8U));
}

[[nodiscard]] inline std::uint32_t u32(Bytes bytes, std::size_t desde) {
    return static_cast<std::uint32_t>(u16(bytes, desde)) |
           (static_cast<std::uint32_t>(u16(bytes, desde + 2)) << 16U);
}

}  // namespace plataforma::bytes_le
