// PNG files read back by the test suites: the picture as 8-bit RGB, and the palette
// indexes of a picture stored with a palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a PNG file stores its pixels, as far as the tests ask.
enum class PngStorage { other, indexed, rgb_8bit };  // rgb_8bit: 8 bits a channel, no alpha

// A picture as the tests compare it; rows from the top.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width x height x 3
    PngStorage storage = PngStorage::other;
    std::vector<std::uint8_t> indexes;  // width x height, for an indexed PNG only
    bool operator==(const RgbImage&) const = default;
};

// The PNG file at `path`; one that cannot be read fails the test and gives an empty image.
RgbImage read_png(const std::string& path);
// The same from a PNG file's bytes.
RgbImage decode_png(const std::string& bytes);
