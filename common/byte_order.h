// Numbers stored in file and image bytes: hexadecimal digits, little-endian values.
#pragma once

#include <array>
#include <cstdint>

// The two upper-case hexadecimal digits of every byte value.
inline constexpr std::array<std::array<char, 2>, 256> hex_pairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> pairs{};
    for (int value = 0; value < 256; ++value) pairs[value] = {digits[value >> 4], digits[value & 0x0F]};
    return pairs;
}();

inline uint16_t load_le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline int16_t load_le16_signed(const unsigned char* p) { return static_cast<int16_t>(load_le16(p)); }

inline uint32_t load_le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
