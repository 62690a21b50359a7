// The palette of a PNG image, read with libpng. Its errors come back here alone, through
// setjmp, so that nothing of libpng reaches the other readers or their callers.
#include <png.h>

#include <algorithm>
#include <iterator>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "palette/binary_formats.h"
#include "palette/palette_refusal.h"
#include "palette/source_palette.h"

// The largest picture decoded for its colours, in pixels and in its data as the image holds
// it: 4096 x 2048 pixels (a 4K screen) of 8-bit RGBA. The decoding takes time in step with
// both, a tenth of a second or so at most (bench/README.md); no palette needs more.
constexpr std::uint64_t largest_png_pixels = std::uint64_t{1} << 23;
constexpr std::uint64_t largest_png_pixel_bytes = std::uint64_t{32} << 20;

// The most libpng may allocate for a chunk it keeps: a palette of 256 colours, and its
// transparency, are far smaller.
constexpr png_alloc_size_t largest_png_chunk = 4096;

// The bytes libpng reads from, and how far it has come.
struct PngSource {
    const PaletteBytes* file;
    std::size_t at;
};

static void on_png_error(png_structp png, png_const_charp message) {
    note_palette_refusal("it is a broken PNG image (%s)", message);
    png_longjmp(png, 1);
}

// libpng's warnings are about ancillary chunks, which hold no colours: not worth a line.
static void on_png_warning(png_structp, png_const_charp) {}

static void read_png_bytes(png_structp png, png_bytep out, std::size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->file->size - source->at < length)
        png_error(png, "the file ends early");
    std::memcpy(out, source->file->data + source->at, length);
    source->at += length;
}

// The distinct colours of a truecolour or grey image, each with the place in reading
// order where it is first seen (an interlaced image shows its pixels out of that order):
// a small open-addressing table keyed by the 24-bit colour.
constexpr int color_slots = 1024;
constexpr std::int32_t empty_slot = -1;

struct SeenColor {
    std::int32_t rgb;
    std::uint64_t first_place;
};

static std::int32_t slot_rgb[color_slots];
static std::int16_t slot_entry[color_slots];
static SeenColor seen[palette_entries];
static std::int16_t seen_count;

// Notes the colour at `place`: true, or false when it would be the 257th.
static bool see_color(std::int32_t rgb, std::uint64_t place) {
    auto slot = static_cast<std::uint32_t>(rgb) * 2654435761u >> 22;
    for (; slot_rgb[slot] != empty_slot; slot = (slot + 1) % color_slots)
        if (slot_rgb[slot] == rgb) {
            SeenColor& color = seen[slot_entry[slot]];
            color.first_place = std::min(color.first_place, place);
            return true;
        }
    if (seen_count == palette_entries)
        return false;
    slot_rgb[slot] = rgb;
    slot_entry[slot] = seen_count;
    seen[seen_count++] = SeenColor{rgb, place};
    return true;
}

// What a read holds that a libpng error, coming back through setjmp, must still release.
static png_structp reader;
static png_infop reader_info;
static png_bytep row;

// Every row of every pass (one pass unless interlaced), with each pixel's place in the
// whole picture.
static int read_png_pixels(Palette* palette, png_uint_32 width, png_uint_32 height, bool interlaced) {
    std::fill(std::begin(slot_rgb), std::end(slot_rgb), empty_slot);
    seen_count = 0;
    png_set_expand_gray_1_2_4_to_8(reader);
    png_set_scale_16(reader);
    png_set_strip_alpha(reader);
    png_set_gray_to_rgb(reader);
    png_read_update_info(reader, reader_info);
    row = static_cast<png_bytep>(std::malloc(png_get_rowbytes(reader, reader_info)));
    if (row == nullptr) {
        note_palette_refusal("not enough memory for a row of %u pixels", width);
        return palette_refused;
    }
    const int passes = interlaced ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        if (columns == 0 || rows == 0)
            continue;
        for (png_uint_32 y = 0; y < rows; ++y) {
            png_read_row(reader, row, nullptr);
            const std::uint64_t picture_row = interlaced ? PNG_ROW_FROM_PASS_ROW(y, pass) : y;
            std::int32_t before = empty_slot;
            for (png_uint_32 x = 0; x < columns; ++x) {
                const png_bytep pixel = row + 3 * static_cast<std::size_t>(x);
                const std::int32_t rgb = pixel[0] << 16 | pixel[1] << 8 | pixel[2];
                // The colour of the pixel before in the row was seen there, earlier in
                // reading order in every pass.
                if (rgb == before)
                    continue;
                before = rgb;
                const std::uint64_t column = interlaced ? PNG_COL_FROM_PASS_COL(x, pass) : x;
                if (!see_color(rgb, picture_row * width + column)) {
                    note_palette_refusal("its picture has more than 256 colours");
                    return palette_refused;
                }
            }
        }
    }
    std::sort(seen, seen + seen_count,
              [](const SeenColor& a, const SeenColor& b) { return a.first_place < b.first_place; });
    for (std::int16_t i = 0; i < seen_count; ++i)
        palette->colors[i] = PaletteColor{static_cast<std::uint8_t>(seen[i].rgb >> 16),
                                          static_cast<std::uint8_t>(seen[i].rgb >> 8), static_cast<std::uint8_t>(seen[i].rgb)};
    return seen_count;
}

static int read_png_colors(Palette* palette, PngSource* source) {
    png_set_read_fn(reader, source, read_png_bytes);
    limit_png_reading(reader);
    png_read_info(reader, reader_info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, color_type = 0, interlace = 0;
    png_get_IHDR(reader, reader_info, &width, &height, &depth, &color_type, &interlace, nullptr, nullptr);
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        if (!png_get_PLTE(reader, reader_info, &entries, &count)) {
            note_palette_refusal("its indexed picture has no palette");
            return palette_refused;
        }
        for (int i = 0; i < count; ++i)
            palette->colors[i] = PaletteColor{entries[i].red, entries[i].green, entries[i].blue};
        return count;
    }
    if (static_cast<std::uint64_t>(width) * height > largest_png_pixels) {
        note_palette_refusal("its picture of %u x %u pixels is larger than the %llu pixels decoded for colours", width,
                             height, static_cast<unsigned long long>(largest_png_pixels));
        return palette_refused;
    }
    if (static_cast<std::uint64_t>(png_get_rowbytes(reader, reader_info)) * height > largest_png_pixel_bytes) {
        note_palette_refusal("its picture of %u x %u pixels holds more than the %llu MiB of pixels decoded for colours",
                             width, height, static_cast<unsigned long long>(largest_png_pixel_bytes >> 20));
        return palette_refused;
    }
    return read_png_pixels(palette, width, height, interlace == PNG_INTERLACE_ADAM7);
}

void limit_png_reading(png_struct_def* png) {
    // Text, colour profiles and every other ancillary chunk hold no colours: passed over
    // unread, never inflated, as a text chunk of a few kilobytes may inflate to megabytes.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, largest_png_chunk);
}

bool is_png(const PaletteBytes* file) {
    static const png_byte signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return file->size >= sizeof signature && std::memcmp(file->data, signature, sizeof signature) == 0;
}

int read_png_palette(Palette* palette, const PaletteBytes* file, const PaletteReadOptions*) {
    reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    reader_info = reader == nullptr ? nullptr : png_create_info_struct(reader);
    row = nullptr;
    if (reader_info == nullptr) {
        png_destroy_read_struct(&reader, nullptr, nullptr);
        note_palette_refusal("not enough memory to read a PNG image");
        return palette_refused;
    }
    PngSource source{file, 0};
    int count = palette_refused;
    if (setjmp(png_jmpbuf(reader)) == 0)
        count = read_png_colors(palette, &source);
    std::free(row);
    png_destroy_read_struct(&reader, &reader_info, nullptr);
    return count;
}
