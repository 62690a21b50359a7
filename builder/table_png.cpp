// The PNG format of the blend table. The only file of the builder that uses libpng,
// whose errors end in a longjmp back into write_png_table.
#include <png.h>

#include <csetjmp>
#include <cstdlib>

#include "builder/table_formats.h"
#include "mapdata/scratch_memory.h"

// libpng's own handlers would print to standard error; a failed write is told by the
// caller, from errno, in one line of the program's own.
[[noreturn]] static void give_up(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

static void ignore_warning(png_structp, png_const_charp) {}

// libpng's memory, the compressor's some 270 KiB among it, is taken from the scratch
// memory, whose pages the table's search touched already: a fresh process pays for the
// first touch of every page. Blocks are taken one after another and given back all at
// once, when the scratch memory is taken again; what does not fit comes from the heap.
struct PngMemory {
    unsigned char* start;
    unsigned char* next;
    unsigned char* end;
};

static png_voidp take_png_memory(png_structp png, png_alloc_size_t size) {
    auto* memory = static_cast<PngMemory*>(png_get_mem_ptr(png));
    const png_alloc_size_t rounded = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    if (rounded < size || rounded > static_cast<png_alloc_size_t>(memory->end - memory->next))
        return std::malloc(size);
    png_voidp block = memory->next;
    memory->next += rounded;
    return block;
}

static void give_back_png_memory(png_structp png, png_voidp block) {
    const auto* memory = static_cast<const PngMemory*>(png_get_mem_ptr(png));
    const auto* byte = static_cast<const unsigned char*>(block);
    if (byte < memory->start || byte >= memory->end)
        std::free(block);
}

bool write_png_table(const BlendTable* table, const Palette* palette, std::FILE* stream) {
    const int n = table->size;
    auto* const scratch = static_cast<unsigned char*>(take_scratch(nullptr));
    PngMemory memory = {scratch, scratch, scratch + scratch_size};
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, give_up, ignore_warning, &memory,
                                                take_png_memory, give_back_png_memory);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;
    if (info != nullptr && !setjmp(png_jmpbuf(png))) {
        png_color colours[palette_entries];
        for (int i = 0; i < n; ++i)
            colours[i] = {palette->colors[i].red, palette->colors[i].green, palette->colors[i].blue};
        png_init_io(png, stream);
        png_set_IHDR(png, info, static_cast<png_uint_32>(n), static_cast<png_uint_32>(n), 8, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, colours, n);
        // Filters seldom help an indexed picture. The fastest compression makes a file
        // some 15 % larger than the default level in a third of the time: a millisecond
        // less for 256 colours, about as long as all the rest of a run.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        png_byte row[largest_table];
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c)
                row[c] = static_cast<png_byte>(table->rows[r][c]);
            png_write_row(png, row);
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return written;
}
