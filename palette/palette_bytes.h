// A palette file as the readers see it: all its bytes in memory, read with a bound on
// their number, and the conversions of components that every format shares. The readers
// give 8 bits a component; read_palette_file takes them to DAC units unless asked not to.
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

// A DAC value (0-63) in 8 bits, as the DAC shows it: (v << 2) | (v >> 4), so that 63 is
// 255 and to_dac_units gives v back.
constexpr std::uint8_t from_dac_units(std::uint8_t v) {
    return static_cast<std::uint8_t>(v << 2 | v >> 4);
}
