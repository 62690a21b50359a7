/*
 * Recognises palettes in binary image, table and game files and reads them into a Palette of 8-bit
 * components. Each format has a test on the file's bytes or size and a reader that returns the
 * number of colours, or palette_refused after noting why. A reader may rely on what its test
 * established, such as a minimum size, so the test has to come first. The readers find and check
 * the bytes of the colour table, then hand them to put_8_bit_colors or put_6_bit_colors, which do
 * the writing.
 */
#include "palette/binary_formats.h"

#include <cstring>

#include "palette/palette_refusal.h"
#include "palette/source_palette.h"
#include "wad/wad_file.h"

constexpr std::size_t palette_bytes = 3 * palette_entries;
constexpr int largest_six_bit_component = 63;

static std::uint32_t little_endian_16(const std::uint8_t* at) {
    // The bytes 00 01 give 256.
    return static_cast<std::uint32_t>(at[0] | at[1] << 8);
}

static std::uint32_t little_endian_32(const std::uint8_t* at) {
    // The halves are unsigned, so a top byte of 80 or more in hexadecimal can be shifted into the
    // highest bit without touching a sign.
    return little_endian_16(at) | little_endian_16(at + 2) << 16;
}

static bool begins_with(const PaletteBytes* file, const char* magic) {
    const std::size_t length = std::strlen(magic);
    // The length is compared first, so that a file shorter than the magic is not read past its
    // end.
    return file->size >= length && std::memcmp(file->data, magic, length) == 0;
}

// `count` colours of three 8-bit components each in `order` (red, green, blue positions
// within an entry of `stride` bytes).
struct ColorLayout {
    int stride;
    int red, green, blue;
};
constexpr ColorLayout rgb_layout{3, 0, 1, 2};

// The caller must have checked that `count` entries are there. With the layout {4, 2, 1, 0}, entry
// 2 starts at byte 8 and takes red from 10, green from 9 and blue from 8. Colours from `count` on
// keep what they held.
static int put_8_bit_colors(Palette* palette, const std::uint8_t* entries, int count, ColorLayout layout) {
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries + static_cast<std::ptrdiff_t>(i) * layout.stride;
        palette->colors[i] = PaletteColor{entry[layout.red], entry[layout.green], entry[layout.blue]};
    }
    return count;
}

bool is_gif(const PaletteBytes* file) {
    return begins_with(file, "GIF87a") || begins_with(file, "GIF89a");
}

// A table of 2^(n+1) colours, its size n in the low three bits of `flags`, whose high bit
// says whether it is there.
constexpr int gif_table_present = 0x80;

static int gif_table_colors(std::uint8_t flags) {
    // Low bits of 7 give 2 << 7 = 256 colours, the most a Palette takes, and 0 gives 2.
    return 2 << (flags & 7);
}

static int read_gif_table(Palette* palette, const PaletteBytes* file, std::size_t at, std::uint8_t flags,
                          const char* which) {
    const int colors = gif_table_colors(flags);
    // `at` must not lie beyond the end of the file, or this unsigned difference would wrap and let
    // the table through.
    if (file->size - at < static_cast<std::size_t>(3 * colors)) {
        note_palette_refusal("it ends inside its %s colour table of %d colours", which, colors);
        return palette_refused;
    }
    return put_8_bit_colors(palette, file->data + at, colors, rgb_layout);
}

int read_gif_palette(Palette* palette, const PaletteBytes* file, const PaletteReadOptions*) {
    // Signature, then the logical screen: width, height, flags, background, aspect.
    constexpr std::size_t screen_end = 13;
    constexpr std::uint8_t extension = 0x21, image = 0x2C, trailer = 0x3B;
    constexpr std::size_t image_descriptor = 9;  // left, top, width, height, flags
    const char* truncated = "it ends before the colour table of its first image";
    if (file->size < screen_end) {
        note_palette_refusal("it ends inside its GIF header");
        return palette_refused;
    }
    const std::uint8_t* data = file->data;
    // A global table is taken at once, even if the first image has one of its own.
    if (data[10] & gif_table_present)
        return read_gif_table(palette, file, screen_end, data[10], "global");
    std::size_t at = screen_end;
    // Walks the blocks up to the first image. Leaving the loop, by its condition or by a break,
    // means that the file ended too soon.
    while (at < file->size) {
        const std::uint8_t block = data[at++];
        if (block == extension) {
            // The label, then data sub-blocks, each its length first, up to an empty one.
            ++at;
            for (;;) {
                // The label and the last sub-block may have carried `at` past the end, so it is
                // tested before each length is read.
                if (at >= file->size) {
                    note_palette_refusal("%s", truncated);
                    return palette_refused;
                }
                const std::uint8_t length = data[at++];
                if (length == 0)
                    break;
                at += length;
            }
        } else if (block == image) {
            // `at` is at most the file's size here, having moved one byte from inside the file, so
            // the difference cannot wrap. The break leaves the block loop.
            if (file->size - at < image_descriptor)
                break;
            // The flags are the last of the nine bytes, so the table begins right after them.
            const std::uint8_t flags = data[at + image_descriptor - 1];
            // Later images are not searched: the first one decides.
            if (!(flags & gif_table_present)) {
                note_palette_refusal("it has neither a global colour table nor one of its first image");
                return palette_refused;
            }
            return read_gif_table(palette, file, at + image_descriptor, flags, "first image's");
        } else if (block == trailer) {
            note_palette_refusal("it ends without an image or a colour table");
            return palette_refused;
        } else {
            // `at` has already moved past the block's first byte, hence the 1 taken off.
            note_palette_refusal("byte %zu (%02X) begins no GIF block", at - 1, block);
            return palette_refused;
        }
    }
    note_palette_refusal("%s", truncated);
    return palette_refused;
}

// "BM", the file header (size, reserved, offset of the pixels), then an information
// header whose own size, first, tells its version.
constexpr std::size_t bmp_file_header = 14;

static bool is_bmp_header_size(std::uint32_t size) {
    static const std::uint32_t sizes[] = {12, 40, 52, 56, 64, 108, 124};
    for (const std::uint32_t known : sizes)
        if (size == known)
            return true;
    return false;
}

bool is_bmp(const PaletteBytes* file) {
    // The header size is tested as well as the two letters, so that other data that happens to
    // begin with "BM" is not claimed.
    return begins_with(file, "BM") && file->size >= bmp_file_header + 4 &&
           is_bmp_header_size(little_endian_32(file->data + bmp_file_header));
}

int read_bmp_palette(Palette* palette, const PaletteBytes* file, const PaletteReadOptions*) {
    constexpr std::uint32_t core_header = 12;  // the oldest one: 16-bit sizes, 3-byte colours
    const std::uint8_t* data = file->data;
    // is_bmp has made sure that these four bytes exist.
    const std::uint32_t header = little_endian_32(data + bmp_file_header);
    if (file->size - bmp_file_header < header) {
        note_palette_refusal("it ends inside its BMP header of %u bytes", header);
        return palette_refused;
    }
    const std::uint8_t* info = data + bmp_file_header;
    const bool core = header == core_header;
    // The oldest header has 16-bit width and height, so its bit count comes four bytes sooner.
    const std::uint32_t bits = little_endian_16(info + (core ? 10 : 14));
    // The oldest header has no colour count. The others are at least 40 bytes long, so bytes 32 to
    // 35 lie inside them.
    const std::uint32_t used = core ? 0 : little_endian_32(info + 32);
    if (bits > 8) {
        note_palette_refusal("it is a true-colour BMP image (%u bits a pixel), with no colour table", bits);
        return palette_refused;
    }
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
        note_palette_refusal("its header gives %u bits a pixel, which no BMP image has", bits);
        return palette_refused;
    }
    const std::uint32_t indexes = 1u << bits;
    // At most 8 bits a pixel remain here, so this also holds the count to the 256 entries of a
    // Palette.
    if (used > indexes) {
        note_palette_refusal("its header gives %u colours, more than %u bits a pixel can index", used, bits);
        return palette_refused;
    }
    // A count of 0 stands for the full table: 16 colours at 4 bits a pixel.
    const int colors = static_cast<int>(used != 0 ? used : indexes);
    // BMP stores blue first, and all but the oldest header follow each colour with a fourth byte,
    // which is skipped.
    const ColorLayout layout = core ? ColorLayout{3, 2, 1, 0} : ColorLayout{4, 2, 1, 0};
    // For a 40-byte header the table starts at byte 54, and 16 colours of 4 bytes need 64 bytes
    // from there.
    const std::size_t table = bmp_file_header + header;
    if (file->size - table < static_cast<std::size_t>(colors * layout.stride)) {
        note_palette_refusal("it ends inside its colour table of %d colours", colors);
        return palette_refused;
    }
    return put_8_bit_colors(palette, data + table, colors, layout);
}

// The 128-byte header: manufacturer 10, version 5 (the one with a 256-colour palette),
// encoding, bits a pixel at 3; the number of planes at 65.
constexpr std::size_t pcx_header = 128;
constexpr std::uint8_t pcx_palette_marker = 12;

bool is_pcx(const PaletteBytes* file) {
    return file->size >= pcx_header && file->data[0] == 10 && file->data[1] == 5 && file->data[3] == 8 &&
           file->data[65] == 1;
}

int read_pcx_palette(Palette* palette, const PaletteBytes* file, const PaletteReadOptions*) {
    // The size is tested first: at least 897 bytes keep the marker's index, 769 from the end,
    // inside the file and behind the header.
    if (file->size < pcx_header + 1 + palette_bytes ||
        file->data[file->size - palette_bytes - 1] != pcx_palette_marker) {
        note_palette_refusal("it does not end in a 256-colour palette (the byte 12, then 768 bytes)");
        return palette_refused;
    }
    return put_8_bit_colors(palette, file->data + file->size - palette_bytes, palette_entries, rgb_layout);
}

constexpr std::size_t photoshop_table_size = palette_bytes + 4;

bool is_photoshop_table(const PaletteBytes* file) {
    // The size of 772 bytes is the only sign of this format, and it cannot be mistaken for raw
    // palettes, being no multiple of 768.
    return file->size == photoshop_table_size;
}

int read_photoshop_table(Palette* palette, const PaletteBytes* file, const PaletteReadOptions*) {
    const std::uint8_t* count_bytes = file->data + palette_bytes;
    // This count has its high byte first, unlike the others here: 01 00 is 256. The two bytes
    // after it are not looked at, and a count of 0 is accepted.
    const int count = count_bytes[0] << 8 | count_bytes[1];
    if (count > palette_entries) {
        note_palette_refusal("its colour count %d is outside 0 to 256", count);
        return palette_refused;
    }
    return put_8_bit_colors(palette, file->data, count, rgb_layout);
}

// The palette, the shade table count S (16 bits, little-endian), S tables of 256 bytes,
// then the blend table of 256 x 256 bytes.
constexpr std::size_t shade_table_bytes = 256;
constexpr std::size_t palette_data_blend_table = 65536;

bool is_palette_data(const PaletteBytes* file) {
    // The first test makes sure that the two count bytes exist. With S = 34 the size must be 770 +
    // 8,704 + 65,536 = 75,010 bytes exactly.
    return file->size >= palette_bytes + 2 &&
           file->size == palette_bytes + 2 + little_endian_16(file->data + palette_bytes) * shade_table_bytes +
                             palette_data_blend_table;
}

// 768 bytes of 6-bit components, refused above 63, in 8 bits.
static int put_6_bit_colors(Palette* palette, const std::uint8_t* components) {
    // Every component is tested before any colour is written, so a refusal leaves the palette as
    // it was. Component 7 is told as part of colour 2, as 7 / 3 is 2.
    for (std::size_t i = 0; i < palette_bytes; ++i)
        if (components[i] > largest_six_bit_component) {
            note_palette_refusal("colour %zu has the component %d, above 63, in what must be a 6-bit palette", i / 3,
                                 components[i]);
            return palette_refused;
        }
    for (int i = 0; i < palette_entries; ++i)
        palette->colors[i] = PaletteColor{from_dac_units(components[3 * i]), from_dac_units(components[3 * i + 1]),
                                          from_dac_units(components[3 * i + 2])};
    return palette_entries;
}

int read_palette_data(Palette* palette, const PaletteBytes* file, const PaletteReadOptions*) {
    return put_6_bit_colors(palette, file->data);
}

bool is_raw_palettes(const PaletteBytes* file) {
    // An empty file would pass the remainder test alone.
    return file->size > 0 && file->size % palette_bytes == 0;
}

int read_raw_palettes(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options) {
    const std::size_t palettes = file->size / palette_bytes;
    // A negative number becomes a huge one in this conversion and is refused below like any other
    // that is too high.
    const auto chosen = static_cast<std::size_t>(options->palette_number);
    if (chosen >= palettes && palettes == 1) {
        note_palette_refusal("there is no palette %zu: its 768 bytes hold one palette only", chosen);
        return palette_refused;
    }
    if (chosen >= palettes) {
        note_palette_refusal("there is no palette %zu: its %zu bytes hold %zu palettes, 0 to %zu", chosen, file->size,
                             palettes, palettes - 1);
        return palette_refused;
    }
    const std::uint8_t* components = file->data + chosen * palette_bytes;
    // The whole file is searched, not just the chosen palette: a dark palette with no component
    // above 63 would otherwise be taken for 6 bits and brightened, though its neighbours show that
    // the file holds 8.
    for (std::size_t i = 0; i < file->size; ++i)
        if (file->data[i] > largest_six_bit_component)
            return put_8_bit_colors(palette, components, palette_entries, rgb_layout);
    // The loop found nothing above 63, so the test inside put_6_bit_colors cannot refuse here.
    return put_6_bit_colors(palette, components);
}

bool is_wad_file(const PaletteBytes* file) {
    return is_wad(file->data, file->size);
}

int read_wad_palette(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options) {
    WadFile wad{};
    WadFault fault{};
    if (!open_wad(file->data, file->size, &wad, &fault)) {
        note_palette_refusal("%s", fault.text);
        return palette_refused;
    }
    WadLump lump{};
    switch (find_last_lump(&wad, "PLAYPAL", &lump, &fault)) {
    case LumpSearch::found: break;
    case LumpSearch::missing: note_palette_refusal("it is a WAD file with no PLAYPAL lump"); return palette_refused;
    case LumpSearch::outside: note_palette_refusal("%s", fault.text); return palette_refused;
    }
    // Bytes after the last whole palette are ignored: 10,752 and 10,753 bytes both give 14
    // palettes.
    const std::size_t palettes = lump.size / palette_bytes;
    const auto chosen = static_cast<std::size_t>(options->palette_number);
    // Tested before the number, because palettes - 1 in the next message would wrap at 0.
    if (palettes == 0) {
        note_palette_refusal("its PLAYPAL lump of %zu bytes holds no whole palette of 768", lump.size);
        return palette_refused;
    }
    if (chosen >= palettes) {
        note_palette_refusal("there is no palette %zu: its PLAYPAL lump of %zu bytes holds %zu, 0 to %zu", chosen,
                             lump.size, palettes, palettes - 1);
        return palette_refused;
    }
    // A WAD's components are taken as 8 bits whatever their values, without the search that raw
    // palettes get.
    return put_8_bit_colors(palette, lump.data + chosen * palette_bytes, palette_entries, rgb_layout);
}
