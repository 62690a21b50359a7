// A palette file as the readers see it: all its bytes in memory, read with a bound on
// their number, and the conversion of 8-bit intensities that every format shares.
#pragma once

#include <cstddef>
#include <cstdint>

struct PaletteBytes {
    const std::uint8_t* data;
    std::size_t size;
};

// 8-bit intensity to DAC units: the low 8 bits of the number, less their lowest two.
constexpr std::uint8_t to_dac_units(std::int64_t component) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(component) >> 2);
}
