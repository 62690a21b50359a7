// The PNG format of the blend table. The only file of the builder that uses libpng,
// whose errors end in a longjmp back into write_png_table.
#include <png.h>

#include <csetjmp>

#include "builder/table_formats.h"
#include "colour/colour_space.h"

// libpng's own handlers would print to standard error; a failed write is told by the
// caller, from errno, in one line of the program's own.
[[noreturn]] static void give_up(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

static void ignore_warning(png_structp, png_const_charp) {}

int write_png_table(const BlendTable* table, const Palette* palette, std::FILE* stream) {
    const int n = table->size;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, give_up, ignore_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile int written = 0;
    if (info != nullptr && !setjmp(png_jmpbuf(png))) {
        png_color colours[palette_entries];
        for (int i = 0; i < n; ++i)
            colours[i] = {static_cast<png_byte>(eight_bit_component(palette->colors[i].red)),
                          static_cast<png_byte>(eight_bit_component(palette->colors[i].green)),
                          static_cast<png_byte>(eight_bit_component(palette->colors[i].blue))};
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
        written = -1;
    }
    png_destroy_write_struct(&png, &info);
    return written;
}
