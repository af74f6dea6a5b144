#pragma once
// The double-byte table of code page 932 (generated; see scripts/gen_cp932_table.py).

namespace kz::cp932 {

inline constexpr int kLeadCount = 60;   // 81-9F and E0-FC
inline constexpr int kTrailCount = 188; // 40-7E and 80-FC

// Index of a lead byte in the table, or -1 when the byte does not open a double-byte character.
constexpr int leadIndex(unsigned char b)
{
    if (b >= 0x81 && b <= 0x9F) return b - 0x81;
    if (b >= 0xE0 && b <= 0xFC) return b - 0xE0 + 31;
    return -1;
}

// Index of a trail byte in the table, or -1 when the byte cannot follow a lead byte.
constexpr int trailIndex(unsigned char b)
{
    if (b >= 0x40 && b <= 0x7E) return b - 0x40;
    if (b >= 0x80 && b <= 0xFC) return b - 0x80 + 63;
    return -1;
}

extern const char16_t kDoubleByteTable[kLeadCount][kTrailCount];

} // namespace kz::cp932
