/*
 * Takes a palette file from a stream or from memory to a filled palette. read_palette_file gathers
 * the stream into one allocated block, whose permitted size depends on what the bytes so far look
 * like, and hands it to read_palette_bytes, which runs the reader of the first table entry that
 * recognises the content. The readers give 8-bit components, and the conversion to DAC units comes
 * once, after them. The refusal store keeps the first reason noted, so a read must forget the last
 * one before it begins.
 */
#include "palette/palette_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "palette/binary_formats.h"
#include "palette/palette_bytes.h"
#include "palette/palette_refusal.h"
#include "palette/palette_warnings.h"
#include "palette/source_palette.h"
#include "mapdata/number_reader.h"

constexpr std::size_t read_chunk = std::size_t{64} << 10;

// A byte no text palette holds: a control character other than white space, or one that
// never stands in UTF-8 text.
static bool is_never_text(std::uint8_t byte) {
    return (byte < 0x20 && !is_number_space(byte)) || byte == 0x7F || byte == 0xC0 || byte == 0xC1 || byte >= 0xF5;
}

// The length of the UTF-8 sequence that begins at `at`, or 0 when there is none.
static std::size_t utf8_sequence(const std::uint8_t* at, std::size_t left) {
    const std::uint8_t lead = at[0];
    // Bytes 0x80 to 0xC1 begin no sequence, so a stray continuation byte gives 0. 0xC3 0xA9 gives
    // 2, but 0xC3 as the last byte gives 0, since `left` is then 1.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || length > left)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((at[i] & 0xC0) != 0x80)
            return 0;
    return length;
}

bool is_text_bytes(const PaletteBytes* file) {
    std::size_t end = file->size;
    if (end > 0 && file->data[end - 1] == 0x1A)
        --end;
    for (std::size_t at = 0; at < end;) {
        const std::uint8_t byte = file->data[at];
        if (byte < 0x80) {
            if (is_never_text(byte))
                return false;
            ++at;
            continue;
        }
        const std::size_t length = utf8_sequence(file->data + at, end - at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

static int read_text_file(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options) {
    // is_text_bytes lets an empty file through, so it is named as empty here, before fmemopen is
    // asked for a stream of no bytes.
    if (file->size == 0) {
        note_palette_refusal("it is empty");
        return palette_refused;
    }
    // The stream keeps the reading of the builder's own format exactly what it always was.
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(file->data), file->size, "r");
    if (stream == nullptr) {
        note_palette_refusal("%s", std::strerror(errno));
        return palette_refused;
    }
    const int count = read_text_palette_in_8_bits(palette, stream, options->six_bit);
    std::fclose(stream);
    return count;
}

// One entry a format, tried in this order: the images by their signatures first, then
// text, then the binary palettes by their sizes, which no two of them share.
struct PaletteFormat {
    // Begins with its article because the refusal in read_recognised_format puts it in
    // mid-sentence: "a PNG image holds one palette only".
    const char* name;
    bool (*recognises)(const PaletteBytes* file);
    int (*read)(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options);
    bool holds_several;  // palettes to choose from with --palette
};

// The first entry that recognises the file decides, and a refusal by its reader is final: no later
// entry is tried. With text ahead of the formats known by size, a text of exactly 768 bytes is
// read as text and not as a raw palette.
static const PaletteFormat palette_formats[] = {
    {"a PNG image", is_png, read_png_palette, false},
    {"a GIF image", is_gif, read_gif_palette, false},
    {"a BMP image", is_bmp, read_bmp_palette, false},
    {"a PCX image", is_pcx, read_pcx_palette, false},
    {"a WAD file", is_wad_file, read_wad_palette, true},
    {"a text palette", is_text_bytes, read_text_file, false},
    {"a Photoshop colour table", is_photoshop_table, read_photoshop_table, false},
    {"a palette data file", is_palette_data, read_palette_data, false},
    {"a file of raw palettes", is_raw_palettes, read_raw_palettes, true},
};

static bool is_image(const PaletteBytes* file) {
    return is_png(file) || is_gif(file) || is_bmp(file) || is_pcx(file);
}

// The bound for what has been read so far: an image or a WAD may be large, text and
// other binary palettes not.
static std::size_t size_bound(const PaletteBytes* read, bool never_text_seen) {
    if (is_wad_file(read))
        return largest_palette_wad;
    if (is_image(read))
        return largest_palette_image;
    return never_text_seen ? largest_binary_palette : largest_text_palette;
}

// The branches test in the same order as size_bound, so that the reason given belongs to the bound
// it quotes; a new kind of file needs a branch in both.
static void refuse_too_large(const PaletteBytes* read, bool never_text_seen, std::size_t bound) {
    if (is_wad_file(read))
        note_palette_refusal("it is a WAD file of more than %zu bytes, larger than one read for its palette", bound);
    else if (is_image(read))
        note_palette_refusal("it is an image of more than %zu bytes, larger than one read for its palette", bound);
    else if (never_text_seen)
        note_palette_refusal("it is no text, and larger than any binary palette (%zu bytes)", bound);
    else if (std::memchr(read->data, '\n', read->size) == nullptr)
        note_palette_refusal("its first line goes on beyond %zu bytes, longer than any palette's", bound);
    else
        note_palette_refusal("it is text of more than %zu bytes, longer than any text palette", bound);
}

#ifdef GLAZEMIX_EXACT_READ_BUFFERS
constexpr bool exact_read_buffers = true;
#else
constexpr bool exact_read_buffers = false;
#endif

// All of `stream` into *file (its data allocated), up to the bound of what it shows:
// true, or false with the refusal noted and nothing kept. The block keeps the room it
// grew by, unless exact_read_buffers asks for one of the file's size.
static bool read_bounded(std::FILE* stream, PaletteBytes* file) {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t room = 0;
    bool never_text_seen = false;
    for (;;) {
        // Keeps a whole chunk free for the fread below. The room goes 64 KiB, 128 KiB, 256 KiB; at
        // 192 KiB read, 64 KiB are still free and nothing grows.
        if (room - size < read_chunk) {
            room = room == 0 ? read_chunk : 2 * room;
            auto* grown = static_cast<std::uint8_t*>(std::realloc(data, room));
            // A failed realloc leaves the old block allocated, so it is freed here.
            if (grown == nullptr) {
                std::free(data);
                note_palette_refusal("not enough memory for %zu bytes of it", room);
                return false;
            }
            data = grown;
        }
        const std::size_t got = std::fread(data + size, 1, read_chunk, stream);
        // Looks at the new bytes only and stops at the first that no text holds. The flag stays
        // set from then on, which raises the bound from that of text to that of binary palettes.
        for (std::size_t i = size; i < size + got && !never_text_seen; ++i)
            never_text_seen = is_never_text(data[i]);
        size += got;
        const PaletteBytes read{data, size};
        const std::size_t bound = size_bound(&read, never_text_seen);
        // Checked after every chunk, so at most one chunk is read past the bound. Text of exactly
        // 1,048,576 bytes (16 chunks) passes; one byte more, found by the 17th read, refuses it.
        if (size > bound) {
            refuse_too_large(&read, never_text_seen, bound);
            std::free(data);
            return false;
        }
        // fread gives less than it was asked for only at the end of the stream or on an error;
        // ferror below tells the two apart.
        if (got < read_chunk)
            break;
    }
    if (std::ferror(stream)) {
        note_palette_refusal("%s", std::strerror(errno));
        std::free(data);
        return false;
    }
    if (exact_read_buffers) {
        auto* exact = static_cast<std::uint8_t*>(std::malloc(size));
        // malloc may return null for a size of 0, which is no failure: an empty file goes on with
        // null data and size 0.
        if (exact == nullptr && size > 0) {
            std::free(data);
            note_palette_refusal("not enough memory for %zu bytes of it", size);
            return false;
        }
        if (size > 0)
            std::memcpy(exact, data, size);
        std::free(data);
        data = exact;
    }
    *file = PaletteBytes{data, size};
    return true;
}

static int read_recognised_format(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options) {
    for (const PaletteFormat& format : palette_formats) {
        if (!format.recognises(file))
            continue;
        // Palette 0, the default, suits every format; a higher number is refused here, before the
        // reader runs, for a format with a single palette.
        if (options->palette_number > 0 && !format.holds_several) {
            note_palette_refusal("there is no palette %d: %s holds one palette only", options->palette_number,
                                 format.name);
            return palette_refused;
        }
        return format.read(palette, file, options);
    }
    note_palette_refusal("it is no text, no PNG, GIF, BMP or PCX image, no WAD, and its %zu bytes fit no binary palette",
                         file->size);
    return palette_refused;
}

int read_palette_bytes(Palette* palette, const PaletteBytes* file, const PaletteReadOptions* options) {
    forget_palette_refusal();
    forget_palette_warnings();
    std::memset(palette, 0, sizeof *palette);
    const int count = read_recognised_format(palette, file, options);
    if (count == palette_refused) {
        forget_palette_warnings();
        std::memset(palette, 0, sizeof *palette);
    } else {
        // Blackens whatever lies beyond the count, even where the reader wrote there.
        for (int i = count; i < palette_entries; ++i)
            palette->colors[i] = PaletteColor{0, 0, 0};
        // Readers of 6-bit formats have widened their values by now, and this brings them back
        // unchanged: 63 becomes 255, then 63 again.
        if (!options->eight_bit)
            take_to_dac_units(palette);
    }
    return count;
}

const char* unreadable_palette_stream(std::FILE* stream) {
    struct stat file {};
    return fstat(fileno(stream), &file) == 0 && S_ISDIR(file.st_mode) ? "it is a directory" : nullptr;
}

int read_palette_file(Palette* palette, std::FILE* stream, const PaletteReadOptions* options) {
    forget_palette_refusal();
    // Starts as null with size 0, so that the free at the end is harmless when nothing was read.
    PaletteBytes file{};
    int count = palette_refused;
    if (const char* reason = unreadable_palette_stream(stream); reason != nullptr)
        note_palette_refusal("%s", reason);
    else if (read_bounded(stream, &file))
        count = read_palette_bytes(palette, &file, options);
    // A directory or a failed read never reaches read_palette_bytes, so the palette and the
    // warnings of an earlier read are cleared here as well.
    if (count == palette_refused) {
        forget_palette_warnings();
        std::memset(palette, 0, sizeof *palette);
    }
    std::free(const_cast<std::uint8_t*>(file.data));
    return count;
}
