// The palette file reader the programs call: every format from a small fixture made
// here, recognised by content alone; --palette and --six-bit; broken, truncated and lying
// files; the bound on what is read; the warnings of a short palette in the own format.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>

#include "palette/binary_formats.h"
#include "palette/palette_file.h"
#include "palette/palette_refusal.h"
#include "palette/palette_warnings.h"
#include "palette/source_palette.h"
#include "test_support.h"
#include "tests/support/wad_fixtures.h"

namespace {

using Bytes = std::string;

struct ReadResult {
    int count;
    Palette palette;
    std::vector<std::string> warnings;
};

ReadResult read_bytes(const Bytes& bytes, PaletteReadOptions options = default_palette_read_options) {
    ReadResult result{};
    // A pattern first, so that entries the reader fails to write show.
    std::memset(&result.palette, 0x5A, sizeof result.palette);
    std::FILE* stream = stream_holding(bytes);
    result.count = read_palette_file(&result.palette, stream, &options);
    std::fclose(stream);
    for (int i = 0; i < palette_warning_count(); ++i)
        result.warnings.emplace_back(palette_warning(i));
    forget_palette_warnings();
    return result;
}

void put_16_le(Bytes* bytes, int value) {
    bytes->push_back(static_cast<char>(value & 0xFF));
    bytes->push_back(static_cast<char>(value >> 8 & 0xFF));
}

void put_32_le(Bytes* bytes, std::uint32_t value) {
    put_16_le(bytes, static_cast<int>(value & 0xFFFF));
    put_16_le(bytes, static_cast<int>(value >> 16));
}

// `colors` as `count` entries of red, green, blue (black after the colours), 8 bits each.
Bytes rgb_entries(const std::vector<Color8>& colors, int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        const Color8 c = i < static_cast<int>(colors.size()) ? colors[static_cast<std::size_t>(i)] : Color8{0, 0, 0};
        bytes += {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)};
    }
    return bytes;
}

// The same colours as 6-bit DAC values.
Bytes six_bit_entries(const std::vector<Color8>& colors) {
    Bytes bytes = rgb_entries(colors, 256);
    for (char& byte : bytes)
        byte = static_cast<char>(static_cast<std::uint8_t>(byte) >> 2);
    return bytes;
}

// A PNG picture of `width` x `height` pixels: `pixels` row after row in the layout of
// `color_type` and `depth`, the PLTE of an indexed one from `plte`.
struct PngPicture {
    int width, height, color_type, depth;
    bool interlaced;
    std::vector<std::uint8_t> pixels;
    std::vector<Color8> plte;
};

void append_png_bytes(png_structp png, png_bytep data, std::size_t length) {
    static_cast<Bytes*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

Bytes png_file(const PngPicture& picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes bytes;
    png_set_write_fn(png, &bytes, append_png_bytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 picture.depth, picture.color_type, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    for (const Color8& c : picture.plte)
        plte.push_back(png_color{static_cast<png_byte>(c.red), static_cast<png_byte>(c.green),
                                 static_cast<png_byte>(c.blue)});
    if (!plte.empty())
        png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    png_write_info(png, info);
    const std::size_t row_bytes = picture.pixels.size() / static_cast<std::size_t>(picture.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < picture.height; ++y)
        rows.push_back(const_cast<png_bytep>(picture.pixels.data()) + static_cast<std::size_t>(y) * row_bytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// An RGB picture whose pixel (x, y) has colour colors[index(x, y)].
Bytes rgb_png(int width, int height, bool interlaced, const std::vector<Color8>& colors,
              int (*index)(int x, int y, int width)) {
    PngPicture picture{width, height, PNG_COLOR_TYPE_RGB, 8, interlaced, {}, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Color8& c = colors[static_cast<std::size_t>(index(x, y, width))];
            picture.pixels.insert(picture.pixels.end(), {static_cast<std::uint8_t>(c.red),
                                                         static_cast<std::uint8_t>(c.green),
                                                         static_cast<std::uint8_t>(c.blue)});
        }
    return png_file(picture);
}

// In reading order the colours appear as 0, 1, 2, ... but an interlaced file shows
// pixel (4, 0), colour 4, second.
int cycling_index(int x, int y, int width) {
    return (y * width + x) % static_cast<int>(test_colors.size());
}

// The colours last to first, each twice, across the rows.
int doubled_backwards_index(int x, int y, int width) {
    return static_cast<int>(test_colors.size()) - 1 - (y * width + x) / 2;
}

std::vector<Color8> backwards(std::vector<Color8> colors) {
    std::reverse(colors.begin(), colors.end());
    return colors;
}

// An RGBA picture of test_colors, each in two pixels with different alphas.
Bytes rgba_png() {
    PngPicture picture{static_cast<int>(test_colors.size()), 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}};
    for (int y = 0; y < 2; ++y)
        for (const Color8& c : test_colors)
            picture.pixels.insert(picture.pixels.end(),
                                  {static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                                   static_cast<std::uint8_t>(c.blue), static_cast<std::uint8_t>(y == 0 ? 255 : 17)});
    return png_file(picture);
}

Bytes indexed_png() {
    PngPicture picture{4, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {9, 0, 3, 3}, test_colors};
    return png_file(picture);
}

// 16-bit grey: white, black, mid-grey.
Bytes grey_png() {
    PngPicture picture{3, 1, PNG_COLOR_TYPE_GRAY, 16, false, {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}, {}};
    return png_file(picture);
}

// A GIF of one pixel with `colors` in a table of 2^(size_bits+1) entries: the global
// one, or the first image's after a graphic control extension.
Bytes gif_file(const std::vector<Color8>& colors, int size_bits, bool global) {
    Bytes bytes = "GIF89a";
    put_16_le(&bytes, 1);
    put_16_le(&bytes, 1);
    const char table_flags = static_cast<char>(0x80 | size_bits);
    bytes += {global ? table_flags : '\0', '\0', '\0'};
    const Bytes table = rgb_entries(colors, 2 << size_bits);
    if (global)
        bytes += table;
    bytes += Bytes("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
    bytes += Bytes("\x2C\0\0\0\0\x01\0\x01\0", 9);
    bytes.push_back(global ? '\0' : table_flags);
    if (!global)
        bytes += table;
    bytes += Bytes("\x02\x02\x44\x01\x00\x3B", 6);
    return bytes;
}

// A BMP of 2 x 2 pixels with an information header of `header_size` bytes (12: the old
// core one), `bits` a pixel and `used` colours of `colors` in its table.
Bytes bmp_file(std::uint32_t header_size, int bits, std::uint32_t used, const std::vector<Color8>& colors) {
    const bool core = header_size == 12;
    const int entries = used != 0 ? static_cast<int>(used) : bits <= 8 ? 1 << bits : 0;
    Bytes table;
    for (int i = 0; i < entries; ++i) {
        const Color8 c = i < static_cast<int>(colors.size()) ? colors[static_cast<std::size_t>(i)] : Color8{0, 0, 0};
        table += {static_cast<char>(c.blue), static_cast<char>(c.green), static_cast<char>(c.red)};
        if (!core)
            table.push_back('\0');
    }
    const Bytes pixels(16, '\0');
    const std::uint32_t offset = 14 + header_size + static_cast<std::uint32_t>(table.size());
    Bytes bytes = "BM";
    put_32_le(&bytes, offset + static_cast<std::uint32_t>(pixels.size()));
    put_32_le(&bytes, 0);
    put_32_le(&bytes, offset);
    put_32_le(&bytes, header_size);
    if (core) {
        put_16_le(&bytes, 2);
        put_16_le(&bytes, 2);
        put_16_le(&bytes, 1);
        put_16_le(&bytes, bits);
    } else {
        put_32_le(&bytes, 2);
        put_32_le(&bytes, 2);
        put_16_le(&bytes, 1);
        put_16_le(&bytes, bits);
        for (const std::uint32_t field : {0u, 0u, 2835u, 2835u, used, 0u})
            put_32_le(&bytes, field);
        bytes += Bytes(header_size - 40, '\0');
    }
    return bytes + table + pixels;
}

// A PCX image of 8 bits in one plane, its 256-colour palette at the end.
Bytes pcx_file(const std::vector<Color8>& colors) {
    Bytes header(128, '\0');
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    header[65] = 1;
    return header + Bytes("\xC4\x07\xC4\x02", 4) + '\x0C' + rgb_entries(colors, 256);
}

Bytes photoshop_table(const std::vector<Color8>& colors, int count) {
    return rgb_entries(colors, 256) + static_cast<char>(count >> 8) + static_cast<char>(count & 0xFF) + "\xFF\xFF";
}

// The palette in 6 bits, `shade_tables` tables of 256 bytes, then the blend table.
Bytes palette_data_file(const Bytes& six_bit_palette, int shade_tables, int tables_present) {
    Bytes bytes = six_bit_palette;
    put_16_le(&bytes, shade_tables);
    return bytes + Bytes(static_cast<std::size_t>(tables_present) * 256 + 65536, '\x07');
}

Bytes paint_net_text() {
    Bytes text = "; paint.net Palette File\r\n; Lines that start with a semicolon are comments\r\n";
    char line[16];
    for (std::size_t i = 0; i < test_colors.size(); ++i) {
        const Color8& c = test_colors[i];
        std::snprintf(line, sizeof line, i % 2 ? "FF%02X%02X%02X\r\n" : "80%02x%02x%02x\r\n", c.red, c.green, c.blue);
        text += line;
        if (i == 3)
            text += "; the rest\r\n";
    }
    return text;
}

Bytes gimp_rgba_text() {
    Bytes text = "GIMP Palette\nName: with alpha\nColumns: 4\nChannels: RGBA\n#\n";
    for (const Color8& c : test_colors)
        text += std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + " 128\tname\n";
    return text;
}

// The own format, padded with spaces to exactly one raw palette's size.
Bytes text_of_raw_palette_size() {
    Bytes text = source_palette_text(test_colors);
    return text + Bytes(768 - text.size(), ' ');
}

Palette dac_palette_of(const std::vector<Color8>& colors) {
    return dac_palette(colors);
}

// A WAD whose last PLAYPAL holds `playpal`, after another one and among other lumps.
Bytes wad_with_playpal(const Bytes& playpal) {
    return wad_bytes({{"PLAYPAL", rgb_entries({{1, 2, 3}}, 256)}, {"COLORMAP", Bytes(8704, '\0')}, {"playpal", playpal},
                      {"ENDOOM", "x"}},
                     "IWAD");
}

TEST(PaletteFile, EveryFormatReadsToItsColours) {
    std::vector<Color8> padded_to_16 = test_colors;
    padded_to_16.resize(16, Color8{0, 0, 0});
    std::vector<Color8> padded_to_256 = test_colors;
    padded_to_256.resize(256, Color8{0, 0, 0});
    const std::vector<Color8> greys = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}};
    // In 8 bits, a 6-bit source's DAC values are shown as the DAC shows them.
    std::vector<Color8> six_bit_padded_to_256;
    for (const Color8& c : padded_to_256) {
        const auto in_8_bits = [](int v) { return (v >> 2) << 2 | (v >> 2) >> 4; };
        six_bit_padded_to_256.push_back({in_8_bits(c.red), in_8_bits(c.green), in_8_bits(c.blue)});
    }
    const struct {
        const char* name;
        Bytes bytes;
        std::vector<Color8> expected;
        bool six_bit_source = false;
    } cases[] = {
        {"indexed PNG", indexed_png(), test_colors},
        {"RGB PNG", rgb_png(5, 4, false, test_colors, doubled_backwards_index), backwards(test_colors)},
        {"interlaced RGB PNG", rgb_png(8, 8, true, test_colors, cycling_index), test_colors},
        {"RGBA PNG", rgba_png(), test_colors},
        {"16-bit grey PNG", grey_png(), greys},
        {"GIF, global table", gif_file(test_colors, 3, true), padded_to_16},
        {"GIF, local table", gif_file(test_colors, 3, false), padded_to_16},
        {"BMP, 8 bits, colours used", bmp_file(40, 8, 10, test_colors), test_colors},
        {"BMP, 4 bits, version 5 header", bmp_file(124, 4, 0, test_colors), padded_to_16},
        {"BMP, core header", bmp_file(12, 1, 0, test_colors), {test_colors[0], test_colors[1]}},
        {"PCX", pcx_file(test_colors), padded_to_256},
        {"Photoshop colour table", photoshop_table(test_colors, 10), test_colors},
        {"raw 8-bit palette", rgb_entries(test_colors, 256), padded_to_256},
        {"raw 6-bit palette", six_bit_entries(test_colors), padded_to_256, true},
        {"two raw palettes", rgb_entries(test_colors, 256) + rgb_entries({}, 256), padded_to_256},
        {"palette data file", palette_data_file(six_bit_entries(test_colors), 2, 2), padded_to_256, true},
        {"WAD", wad_with_playpal(rgb_entries(test_colors, 256) + rgb_entries({}, 256)), padded_to_256},
        {"Paint.NET", paint_net_text(), test_colors},
        {"Paint.NET, CR line ends", with_cr_line_ends(paint_net_text()), test_colors},
        {"GIMP RGBA", gimp_rgba_text(), test_colors},
        {"GIMP RGBA, CR line ends", with_cr_line_ends(gimp_rgba_text()), test_colors},
        {"own format in 768 bytes", text_of_raw_palette_size(), test_colors},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = read_bytes(c.bytes);
        EXPECT_STREQ(palette_refusal(), "");
        EXPECT_EQ(r.count, static_cast<int>(c.expected.size()));
        const Palette expected = dac_palette_of(c.expected);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(r.palette.colors[i].red, expected.colors[i].red) << "entry " << i;
            EXPECT_EQ(r.palette.colors[i].green, expected.colors[i].green) << "entry " << i;
            EXPECT_EQ(r.palette.colors[i].blue, expected.colors[i].blue) << "entry " << i;
        }
        EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];

        const ReadResult in_8_bits = read_bytes(c.bytes, PaletteReadOptions{0, false, true});
        EXPECT_EQ(in_8_bits.count, r.count);
        const std::vector<Color8>& expected_8 = c.six_bit_source ? six_bit_padded_to_256 : c.expected;
        for (int i = 0; i < 256; ++i) {
            const Color8 e = i < static_cast<int>(expected_8.size()) ? expected_8[static_cast<std::size_t>(i)] : Color8{};
            const PaletteColor got = in_8_bits.palette.colors[i];
            EXPECT_TRUE(got.red == e.red && got.green == e.green && got.blue == e.blue) << "8 bits, entry " << i;
        }
    }
}

TEST(PaletteFile, PaletteOptionChoosesAmongRawPalettes) {
    const std::vector<Color8> second = {{1, 2, 3}, {250, 251, 252}};
    const Bytes three = rgb_entries(test_colors, 256) + rgb_entries(second, 256) + rgb_entries({{99, 98, 97}}, 256);
    const ReadResult chosen = read_bytes(three, PaletteReadOptions{1, false, false});
    EXPECT_EQ(chosen.count, 256);
    EXPECT_EQ(chosen.palette.colors[1].red, 250 >> 2);
    EXPECT_EQ(chosen.palette.colors[1].blue, 252 >> 2);
    EXPECT_EQ(read_bytes(three, PaletteReadOptions{2, false, false}).palette.colors[0].green, 98 >> 2);
    // A WAD's PLAYPAL holds the game's palettes (Doom's 14) one after another.
    const ReadResult from_wad = read_bytes(wad_with_playpal(three), PaletteReadOptions{1, false, true});
    EXPECT_EQ(from_wad.count, 256);
    EXPECT_EQ(from_wad.palette.colors[1].red, 250);
    EXPECT_EQ(from_wad.palette.colors[1].blue, 252);

    const struct {
        Bytes bytes;
        std::int16_t number;
        const char* reason;
    } refused[] = {
        {three, 3, "there is no palette 3: its 2304 bytes hold 3 palettes, 0 to 2"},
        {rgb_entries(test_colors, 256), 1, "there is no palette 1: its 768 bytes hold one palette only"},
        {gif_file(test_colors, 3, true), 1, "there is no palette 1: a GIF image holds one palette only"},
        {source_palette_text(test_colors), 32767, "there is no palette 32767: a text palette holds one palette only"},
        {wad_with_playpal(three.substr(0, 1536)), 2,
         "there is no palette 2: its PLAYPAL lump of 1536 bytes holds 2, 0 to 1"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.reason);
        const ReadResult r = read_bytes(c.bytes, PaletteReadOptions{c.number, false, false});
        EXPECT_EQ(r.count, palette_refused);
        EXPECT_STREQ(palette_refusal(), c.reason);
    }
}

// 16 dark colours, components 0 to 63, in each text format.
std::vector<Color8> dark_colors(int count, int brightest) {
    std::vector<Color8> colors;
    for (int i = 0; i < count; ++i)
        colors.push_back(Color8{i * 3 % 64, brightest - i, 63 - i * 2});
    return colors;
}

std::string jasc_of(const std::vector<Color8>& colors) {
    std::string text = "JASC-PAL\n0100\n" + std::to_string(colors.size()) + "\n";
    for (const Color8& c : colors)
        text += std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + "\n";
    return text;
}

std::string hex_of(const std::vector<Color8>& colors) {
    std::string text;
    char line[16];
    for (const Color8& c : colors) {
        std::snprintf(line, sizeof line, "#%02X%02X%02X\n", c.red, c.green, c.blue);
        text += line;
    }
    return text;
}

TEST(PaletteFile, SixBitTakesTextComponentsAsTheyAre) {
    const std::vector<Color8> dark = dark_colors(16, 63);
    Palette as_written{};
    for (std::size_t i = 0; i < dark.size(); ++i)
        as_written.colors[i] = PaletteColor{static_cast<std::uint8_t>(dark[i].red),
                                            static_cast<std::uint8_t>(dark[i].green),
                                            static_cast<std::uint8_t>(dark[i].blue)};
    const std::string hint =
        "every component is 63 or less, as in a palette of 6-bit DAC values; if it is one, give --six-bit, or its "
        "colours come out four times too dark";
    for (const std::string& text : {source_palette_text(dark), jasc_of(dark), hex_of(dark)}) {
        SCOPED_TRACE(text.substr(0, 20));
        const ReadResult six_bit = read_bytes(text, PaletteReadOptions{0, true, false});
        EXPECT_EQ(six_bit.count, 16);
        EXPECT_EQ(std::memcmp(&six_bit.palette, &as_written, sizeof as_written), 0) << "palettes differ";
        EXPECT_TRUE(six_bit.warnings.empty());

        // Without the option: read as 8-bit components, and the hint.
        const ReadResult eight_bit = read_bytes(text);
        const Palette divided = dac_palette(dark);
        EXPECT_EQ(std::memcmp(&eight_bit.palette, &divided, sizeof divided), 0) << "palettes differ";
        EXPECT_EQ(eight_bit.warnings, std::vector<std::string>{hint});
    }
    // No hint for fewer colours, a component above 63, or a 6-bit binary palette.
    for (const Bytes& quiet : {source_palette_text(dark_colors(15, 63)), hex_of(dark_colors(16, 64)),
                               six_bit_entries(test_colors)}) {
        const ReadResult r = read_bytes(quiet);
        EXPECT_GT(r.count, 0);
        EXPECT_TRUE(r.warnings.empty()) << r.warnings[0];
    }
}

TEST(PaletteFile, SixBitRefusesComponentsAbove63) {
    const struct {
        Bytes text;
        const char* reason;
    } cases[] = {
        {"2\n1 2 3\n4 64 6\n", "line 3: the component 64 is outside 0 to 63, as --six-bit takes them"},
        {"1 -1 2 3", "line 1: the component -1 is outside 0 to 63, as --six-bit takes them"},
        {"1\n99999999999999999999 1 1", "line 2: a component is beyond 64 bits, not 0 to 63 as --six-bit takes them"},
        {jasc_of(dark_colors(2, 64)), "line 4 is not a colour of red, green and blue 0 to 63"},
        {hex_of(dark_colors(2, 64)), "line 1 is not a colour in the form RRGGBB of 6-bit components 00 to 3F"},
        {"; Paint.NET\nFF3F3F40\n", "line 2 is not a colour in the form AARRGGBB of 6-bit components 00 to 3F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(read_bytes(c.text, PaletteReadOptions{0, true, false}).count, palette_refused);
        EXPECT_STREQ(palette_refusal(), c.reason);
    }
}

Bytes with_ihdr_size(Bytes png, std::uint32_t width, std::uint32_t height) {
    // IHDR's data follows the signature, its length and type; its CRC covers type and data.
    for (int i = 0; i < 4; ++i) {
        png[16 + static_cast<std::size_t>(i)] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + static_cast<std::size_t>(i)] = static_cast<char>(height >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

// One black pixel of the colour type and depth given.
Bytes one_pixel_png(int color_type, int depth) {
    const int channels = color_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : color_type == PNG_COLOR_TYPE_RGB ? 3 : 1;
    PngPicture picture{1, 1, color_type, depth, false, std::vector<std::uint8_t>(static_cast<std::size_t>(channels * depth / 8)), {}};
    return png_file(picture);
}

// 257 colours, all different, in one row.
Bytes png_of_257_colours() {
    std::vector<Color8> colors;
    for (int i = 0; i < 257; ++i)
        colors.push_back(Color8{i % 256, i / 256, 7});
    return rgb_png(257, 1, false, colors, [](int x, int, int) { return x; });
}

Bytes lump_beyond_the_end() {
    Bytes wad = wad_bytes({{"PLAYPAL", rgb_entries(test_colors, 256)}});
    wad.replace(wad.size() - 16, 4, Bytes("\xA0\x86\x01\0", 4));  // at byte 100000
    return wad;
}

TEST(PaletteFile, BrokenTruncatedAndLyingFilesAreRefused) {
    const Bytes png = rgb_png(5, 4, false, test_colors, doubled_backwards_index);
    Bytes bad_crc = indexed_png();
    bad_crc[30] = static_cast<char>(bad_crc[30] ^ 1);
    const Bytes gif = gif_file(test_colors, 3, false);
    Bytes gif_without_tables = gif_file(test_colors, 3, false);
    gif_without_tables[10 + 3 + 8 + 9] = '\0';
    Bytes bmp_header_cut = bmp_file(40, 8, 10, test_colors).substr(0, 30);
    Bytes pcx_without_marker = pcx_file(test_colors);
    pcx_without_marker[pcx_without_marker.size() - 769] = 0;
    const struct {
        const char* name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"PNG of 257 colours", png_of_257_colours(), "its picture has more than 256 colours"},
        {"PNG cut short", png.substr(0, png.size() - 30), "it is a broken PNG image (the file ends early)"},
        {"PNG with a bad CRC", bad_crc, "it is a broken PNG image (IHDR: CRC error)"},
        {"PNG of width 0", with_ihdr_size(png, 0, 4), "it is a broken PNG image (Invalid IHDR data)"},
        {"PNG of 100000 x 100000 pixels", with_ihdr_size(png, 100000, 100000),
         "its picture of 100000 x 100000 pixels is larger than the 8388608 pixels decoded for colours"},
        {"PNG of a pixel more than 4096 x 2048", with_ihdr_size(png, 4097, 2048),
         "its picture of 4097 x 2048 pixels is larger than the 8388608 pixels decoded for colours"},
        {"16-bit RGBA PNG of more than 32 MiB", with_ihdr_size(one_pixel_png(PNG_COLOR_TYPE_RGB_ALPHA, 16), 2049, 2048),
         "its picture of 2049 x 2048 pixels holds more than the 32 MiB of pixels decoded for colours"},
        {"GIF header cut", gif.substr(0, 10), "it ends inside its GIF header"},
        // Tables cut by their last byte: the last colour is not whole.
        {"GIF table cut", gif_file(test_colors, 7, true).substr(0, 13 + 3 * 256 - 1),
         "it ends inside its global colour table of 256 colours"},
        {"GIF extension cut", gif.substr(0, 17), "it ends before the colour table of its first image"},
        {"GIF local table cut", gif.substr(0, 13 + 8 + 10 + 3 * 16 - 1),
         "it ends inside its first image's colour table of 16 colours"},
        {"GIF without tables", gif_without_tables, "it has neither a global colour table nor one of its first image"},
        {"GIF of a stray byte", Bytes("GIF87a\1\0\1\0\0\0\0\x99", 14), "byte 13 (99) begins no GIF block"},
        {"true-colour BMP", bmp_file(40, 24, 0, {}), "it is a true-colour BMP image (24 bits a pixel), with no colour table"},
        {"BMP of 3 bits", bmp_file(40, 3, 2, test_colors), "its header gives 3 bits a pixel, which no BMP image has"},
        {"BMP lying about its colours", bmp_file(40, 4, 17, test_colors),
         "its header gives 17 colours, more than 4 bits a pixel can index"},
        {"BMP header cut", bmp_header_cut, "it ends inside its BMP header of 40 bytes"},
        {"BMP table cut", bmp_file(40, 8, 10, test_colors).substr(0, 14 + 40 + 4 * 10 - 1),
         "it ends inside its colour table of 10 colours"},
        {"core BMP table cut", bmp_file(12, 4, 0, test_colors).substr(0, 14 + 12 + 3 * 16 - 1),
         "it ends inside its colour table of 16 colours"},
        {"PCX without its marker", pcx_without_marker,
         "it does not end in a 256-colour palette (the byte 12, then 768 bytes)"},
        {"PCX cut short", pcx_file(test_colors).substr(0, 500),
         "it does not end in a 256-colour palette (the byte 12, then 768 bytes)"},
        {"Photoshop table counting 300", photoshop_table(test_colors, 300), "its colour count 300 is outside 0 to 256"},
        {"palette data file above 6 bits", palette_data_file(rgb_entries(test_colors, 256), 1, 1),
         "colour 0 has the component 255, above 63, in what must be a 6-bit palette"},
        {"palette data file lying about its shade tables", palette_data_file(six_bit_entries(test_colors), 3, 2),
         "it is no text, no PNG, GIF, BMP or PCX image, no WAD, and its 66818 bytes fit no binary palette"},
        {"binary bytes of no format", Bytes("\1\2\3", 3),
         "it is no text, no PNG, GIF, BMP or PCX image, no WAD, and its 3 bytes fit no binary palette"},
        {"WAD without a PLAYPAL", wad_bytes({{"COLORMAP", "x"}}), "it is a WAD file with no PLAYPAL lump"},
        {"WAD of a short PLAYPAL", wad_bytes({{"PLAYPAL", Bytes(767, '\1')}}),
         "its PLAYPAL lump of 767 bytes holds no whole palette of 768"},
        {"WAD cut inside its directory", wad_with_playpal(rgb_entries(test_colors, 256)).substr(0, 2000),
         "its directory of 4 lumps at byte 10253 goes beyond the end of the file at byte 2000"},
        {"WAD header cut", Bytes("IWAD\4\0\0", 7), "it ends inside its WAD header of 12 bytes"},
        {"WAD with its PLAYPAL beyond the end", lump_beyond_the_end(),
         "its lump PLAYPAL of 768 bytes at byte 100000 goes beyond the end of the file at byte 796"},
        {"empty", "", "it is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = read_bytes(c.bytes);
        EXPECT_EQ(r.count, palette_refused);
        EXPECT_STREQ(palette_refusal(), c.reason);
        for (const PaletteColor& color : r.palette.colors)
            EXPECT_TRUE(color.red == 0 && color.green == 0 && color.blue == 0);
    }
}

// The largest picture decoded for its colours: 4096 x 2048 pixels, 32 MiB of 8-bit RGBA.
TEST(PaletteFile, LargestPngPictureIsDecoded) {
    PngPicture picture{4096, 2048, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, std::vector<std::uint8_t>(std::size_t{32} << 20), {}};
    for (std::size_t at = 0; at < picture.pixels.size(); at += 4)
        picture.pixels[at] = 0x80;
    picture.pixels[picture.pixels.size() - 3] = 0xFF;  // the last pixel's green
    const ReadResult r = read_bytes(png_file(picture));
    EXPECT_STREQ(palette_refusal(), "");
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.palette.colors[1].red, 0x80 >> 2);
    EXPECT_EQ(r.palette.colors[1].green, 63);
}

// Text, and every other chunk that holds no colours, is passed over unread: libpng keeps
// none of them, and never inflates a text chunk. A large one is no reason to refuse a file.
TEST(PaletteFile, PngChunksWithoutColoursAreNotRead) {
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop written = png_create_info_struct(writer);
    Bytes bytes;
    png_set_write_fn(writer, &bytes, append_png_bytes, nullptr);
    png_set_IHDR(writer, written, 1, 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const png_color plte[] = {{1, 2, 3}, {40, 50, 60}};
    png_set_PLTE(writer, written, plte, 2);
    std::string long_text(200000, 'x');
    png_text texts[3] = {};
    const char* compressions[] = {"tEXt", "zTXt", "iTXt"};
    for (int i = 0; i < 3; ++i) {
        texts[i].compression = i == 0 ? PNG_TEXT_COMPRESSION_NONE : i == 1 ? PNG_TEXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_zTXt;
        texts[i].key = const_cast<char*>(compressions[i]);
        texts[i].text = long_text.data();
    }
    png_set_text(writer, written, texts, 3);
    png_set_gAMA(writer, written, 0.45);
    png_write_info(writer, written);
    png_byte pixel[] = {1};
    png_write_row(writer, pixel);
    png_write_end(writer, written);
    png_destroy_write_struct(&writer, &written);

    const ReadResult r = read_bytes(bytes);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.palette.colors[1].blue, 60 >> 2);

    // What libpng keeps of the chunks, read as the palette reader has it read them, and
    // as libpng reads them by default.
    for (const bool limited : {true, false}) {
        SCOPED_TRACE(limited ? "limited" : "by default");
        png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(reader);
        std::FILE* stream = stream_holding(bytes);
        png_init_io(reader, stream);
        if (limited)
            limit_png_reading(reader);
        png_read_info(reader, info);
        png_textp kept = nullptr;
        EXPECT_EQ(png_get_text(reader, info, &kept, nullptr), limited ? 0 : 3);
        EXPECT_EQ(png_get_valid(reader, info, PNG_INFO_gAMA) != 0, !limited);
        EXPECT_NE(png_get_valid(reader, info, PNG_INFO_PLTE), 0u);
        png_destroy_read_struct(&reader, &info, nullptr);
        std::fclose(stream);
    }
}

// UTF-8 names and a DOS end-of-file mark keep a file text; a byte that no UTF-8 text has
// does not.
TEST(PaletteFile, TextIsToldFromBinaryByItsBytes) {
    const ReadResult utf8 = read_bytes("GIMP Palette\n255 0 0 Rouge vif\n0 0 255 \xE9\x9D\x92\n");
    EXPECT_EQ(utf8.count, 2);
    EXPECT_EQ(read_bytes(source_palette_text(test_colors) + "\x1A").count, 10);
    EXPECT_EQ(read_bytes("GIMP Palette\n255 0 0 Rouge\xE9\n").count, palette_refused);
    EXPECT_EQ(read_bytes(Bytes("2 0 0 0 255 255 255\n\0", 21)).count, palette_refused);
}

TEST(PaletteFile, ReadsNoMoreThanTheLargestPaletteOfWhatTheFileShows) {
    std::FILE* zeros = std::fopen("/dev/zero", "r");
    ASSERT_NE(zeros, nullptr);
    Palette palette;
    EXPECT_EQ(read_palette_file(&palette, zeros, &default_palette_read_options), palette_refused);
    std::fclose(zeros);
    EXPECT_STREQ(palette_refusal(), "it is no text, and larger than any binary palette (16843266 bytes)");

    const struct {
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"1" + Bytes(largest_text_palette, '0'), "its first line goes on beyond 1048576 bytes, longer than any palette's"},
        {"0\n" + Bytes(largest_text_palette, ' '), "it is text of more than 1048576 bytes, longer than any text palette"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_bytes(c.bytes).count, palette_refused);
        EXPECT_STREQ(palette_refusal(), c.reason);
    }
    // At the bound itself, a text palette is still read.
    EXPECT_EQ(read_bytes("1 1 2 3" + Bytes(largest_text_palette - 7, '\n')).count, 1);
}

// A palette in the own format that stops short is read as it always was, with one
// warning that names the line and what the components left become.
TEST(PaletteFile, ShortOwnFormatPaletteIsWarnedOf) {
    const struct {
        Bytes text;
        std::vector<std::string> warnings;
    } cases[] = {
        {"3 40 80 x 12 16", {"line 1: 'x' is not a number; the remaining 7 components repeat 80"}},
        {"4\n8 12 16\n20 24 44\n",
         {"line 3: the palette ends after 6 of its 12 components; the remaining 6 components repeat 44"}},
        {"1\n1 2\n", {"line 2: the palette ends after 2 of its 3 components; the last component repeats 2"}},
        {"2 ;", {"line 1: ';' is not a number; the remaining 6 components are 0"}},
        {"12ab 16 20 24\n", {"line 1: 'ab' is not a number; the remaining 36 components are 0"}},
        {"2\n1 2 3 - 5 6\n", {"line 2: '-' is not a number; the component in its place repeats 3"}},
        {"2\n1 2 3\n\n4 -x", {"line 4: '-x' is not a number; the remaining 2 components repeat 4"}},
        {"1 7 +", {"line 1: '+' is not a number; the remaining 2 components repeat 7"}},
        {"1 7 - ",
         {"line 1: '-' is not a number; the component in its place repeats 7",
          "line 1: the palette ends after 2 of its 3 components; the last component repeats 7"}},
        {"1 5 abcdefghijklmnopqrstuvwxyz0123456789",
         {"line 1: 'abcdefghijklmnopqrstuvwx...' is not a number; the remaining 2 components repeat 5"}},
        {"1 99999999999999999999 x",
         {"line 1: 'x' is not a number; the remaining 2 components repeat the number before, beyond 64 bits"}},
        // A number longer than the reading takes at once is one component all the same.
        {"1 " + Bytes(60, '9') + " 5\n",
         {"line 1: the palette ends after 2 of its 3 components; the last component repeats 5"}},
        {"4\r8 12 16\r20 24 44\r",
         {"line 3: the palette ends after 6 of its 12 components; the remaining 6 components repeat 44"}},
        {"1\r\n\r\n1 2 x",
         {"line 3: 'x' is not a number; the last component repeats 2"}},
        {source_palette_text(test_colors), {}},
        {"0\n", {}},
        {"1 1 2 3 x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ReadResult r = read_bytes(c.text);
        EXPECT_NE(r.count, palette_refused);
        EXPECT_EQ(r.warnings, c.warnings);
    }
    // The colours themselves are those the reading always gave.
    const ReadResult stopped = read_bytes("3 40 80 x 12 16");
    EXPECT_EQ(stopped.palette.colors[0].blue, 80 >> 2);
    EXPECT_EQ(stopped.palette.colors[2].red, 80 >> 2);
    // The long number in its low eight bits, 7 here, where its first 40 digits alone
    // would give 0; the next number is the next component.
    const ReadResult long_number = read_bytes("1 1" + Bytes(43, '0') + "7 -1" + Bytes(50, '0') + " 12\n");
    EXPECT_EQ(long_number.palette.colors[0].red, 7 >> 2);
    EXPECT_EQ(long_number.palette.colors[0].green, 0);
    EXPECT_EQ(long_number.palette.colors[0].blue, 12 >> 2);
}

// The colours a JASC-PAL file counts are its palette; lines beyond them are told of.
TEST(PaletteFile, JascLinesBeyondItsCountAreWarnedOf) {
    const struct {
        Bytes text;
        std::vector<std::string> warnings;
    } cases[] = {
        {"JASC-PAL\n0100\n2\n1 2 3\n4 5 6\n7 8 9\n",
         {"line 6: a line more than the 2 colours that line 3 counts; it is ignored"}},
        {"JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n4 5 6\r\n\r\n7 8 9\r\n10 11 12\r\n\r\n",
         {"line 7: 2 lines more than the 2 colours that line 3 counts; they are ignored"}},
        {"JASC-PAL\r0100\r2\r1 2 3\r4 5 6\r7 8 9\r",
         {"line 6: a line more than the 2 colours that line 3 counts; it is ignored"}},
        {"JASC-PAL\n0100\n2\n1 2 3\n4 5 6\n\n \n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ReadResult r = read_bytes(c.text);
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.palette.colors[1].blue, 6 >> 2);
        EXPECT_EQ(r.palette.colors[2].red, 0);
        EXPECT_EQ(r.warnings, c.warnings);
    }
}

}  // namespace
