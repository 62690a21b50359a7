/*
 * Loads the shade maps, the palette and, where there is one, the blend table of a map file into a
 * ShadeMapSet and a BlendTable. The bytes read into memory are sorted into text, WAD, palette data
 * or raw maps, and a reader for that kind fills the set. finish_read then puts a separately named
 * palette over the result, or releases what was loaded when the read was refused. Problems are
 * noted close to where they are found, so the callers only pass the refusal on. The default file
 * skips the sorting and goes straight to the text reader.
 */
#include "mapfiles/map_file_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "mapdata/byte_maps.h"
#include "mapdata/map_files.h"
#include "mapdata/map_problem.h"
#include "mapdata/shade_map_reader.h"
#include "palette/binary_formats.h"
#include "palette/palette_file.h"
#include "palette/palette_refusal.h"
#include "palette/source_palette.h"
#include "wad/wad_file.h"

// The maps begin at byte 770: 768 bytes of palette, then the 2 of the shade count. This holds only
// while Palette is 256 colours of three bytes without padding.
constexpr std::size_t palette_data_maps_start = sizeof(Palette) + 2;

// The whole of a regular file in memory: true, or false with the problem noted.
static bool read_whole_file(std::FILE* stream, const char* name, PaletteBytes* file) {
    struct stat found {};
    // The size is asked of the open stream, not of the name, so it belongs to the file being read
    // even if the name now leads elsewhere.
    if (fstat(fileno(stream), &found) != 0) {
        note_map_problem(name, "couldn't read: %s.", std::strerror(errno));
        return false;
    }
    const auto size = static_cast<std::size_t>(found.st_size);
    // Tested before the allocation, so that an outsized file costs no memory.
    if (size > largest_map_file) {
        note_map_problem(name, "its %zu bytes are more than any map file mapview reads (%zu); the file is not used.", size,
                         largest_map_file);
        return false;
    }
    // malloc(0) may return nullptr, which would make an empty file look like a shortage of memory.
    // After a true return the buffer is the caller's to free.
    auto* data = static_cast<std::uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (data == nullptr) {
        note_map_problem(name, "not enough memory for its %zu bytes; the file is not used.", size);
        return false;
    }
    // A file that shrank since fstat gives a short count without an error. The bytes got, not the
    // size expected, become the file's size, and the later size tests work from that.
    const std::size_t got = std::fread(data, 1, size, stream);
    if (std::ferror(stream)) {
        note_map_problem(name, "couldn't read: %s.", std::strerror(errno));
        std::free(data);
        return false;
    }
    *file = PaletteBytes{data, got};
    return true;
}

// Maps of 256 bytes each, all 256 colours counted.
static bool take_maps(const std::uint8_t* bytes, std::size_t count, const char* name, const char* what,
                      ShadeMapSet* set) {
    if (count > largest_map_count) {
        note_map_problem(name, "%s holds %zu maps, more than the %zu a set holds; the file is not used.", what, count,
                         largest_map_count);
        return false;
    }
    set->color_count = palette_entries;
    return take_byte_maps(bytes, count, name, set);
}

static bool refuse_palette(const char* name) {
    note_map_problem(name, "couldn't read the palette: %s; the file is not used.", palette_refusal());
    return false;
}

// The palette of the file itself, as the palette readers read it.
static bool read_own_palette(const PaletteBytes* file, const char* name, const MapFileChoice* choice,
                             ShadeMapSet* set) {
    // The right side runs only on a refusal; it notes the reason and gives false, so the
    // expression says whether the palette was read.
    return read_palette_bytes(&set->palette, file, &choice->palette) != palette_refused || refuse_palette(name);
}

// A WAD of maps, of a blend table, or of both: a patch may hold only what it changes.
static MapFileRead read_wad_maps(const PaletteBytes* file, const char* name, const MapFileChoice* choice,
                                 ShadeMapSet* set, BlendTable* table) {
    WadFile wad{};
    WadFault fault{};
    if (!open_wad(file->data, file->size, &wad, &fault)) {
        note_map_problem(name, "%s; the file is not used.", fault.text);
        return MapFileRead::refused;
    }
    WadLump maps{};
    const LumpSearch maps_search = find_last_lump(&wad, "COLORMAP", &maps, &fault);
    // This refuses the whole file, whereas the same result for TRANMAP further down costs only the
    // blend table.
    if (maps_search == LumpSearch::outside) {
        note_map_problem(name, "%s; the file is not used.", fault.text);
        return MapFileRead::refused;
    }
    // 8,704 bytes make 34 maps; 8,705 leave a remainder of 1 and are refused, as the division
    // below would drop the odd byte unnoticed.
    if (maps_search == LumpSearch::found && maps.size % byte_map_size != 0) {
        note_map_problem(name, "its COLORMAP lump of %zu bytes is no whole number of maps of 256 bytes; the file is not used.",
                         maps.size);
        return MapFileRead::refused;
    }
    WadLump blend{};
    WadFault blend_fault{};
    const LumpSearch blend_search = find_last_lump(&wad, "TRANMAP", &blend, &blend_fault);
    if (maps_search == LumpSearch::missing && blend_search == LumpSearch::missing) {
        note_map_problem(name, "it is a WAD file with neither a COLORMAP nor a TRANMAP lump; the file is not used.");
        return MapFileRead::refused;
    }
    // With a palette file the WAD's own palette is not looked at, so a patch without a PLAYPAL
    // lump can still be shown.
    if (choice->palette_file == nullptr && !read_own_palette(file, name, choice, set))
        return MapFileRead::refused;
    // Set here as well as in take_maps, which is not called for a WAD that holds only a TRANMAP
    // lump.
    set->color_count = palette_entries;
    if (maps_search == LumpSearch::found && !take_maps(maps.data, maps.size / byte_map_size, name, "its COLORMAP lump", set))
        return MapFileRead::refused;

    // Only a missing lump gives `maps`, which leaves the blend table to the current directory. A
    // lump that is there but unusable still gives `maps_and_table`, with its problem noted and the
    // maps kept.
    switch (blend_search) {
    case LumpSearch::missing: return MapFileRead::maps;
    case LumpSearch::outside: note_map_problem(name, "%s; no blend table loaded.", blend_fault.text); break;
    case LumpSearch::found:
        if (blend.size == byte_blend_table_size)
            take_byte_blend_table(blend.data, name, table);
        else
            note_map_problem(name, "its TRANMAP lump of %zu bytes is no blend table of 256 x 256; no blend table loaded.",
                             blend.size);
        break;
    }
    return MapFileRead::maps_and_table;
}

static MapFileRead read_palette_data_maps(const PaletteBytes* file, const char* name, const MapFileChoice* choice,
                                          ShadeMapSet* set, BlendTable* table) {
    if (choice->palette_file == nullptr && !read_own_palette(file, name, choice, set))
        return MapFileRead::refused;
    // is_palette_data has matched the size with the stored count, so the size alone gives it here:
    // 75,010 bytes less 770 and 65,536 leave 8,704, which is 34 maps. Without that test first, the
    // subtraction could wrap.
    const std::size_t count = (file->size - palette_data_maps_start - byte_blend_table_size) / byte_map_size;
    const std::uint8_t* maps = file->data + palette_data_maps_start;
    if (!take_maps(maps, count, name, "its shade count", set))
        return MapFileRead::refused;
    // The blend table starts where the last map ends, at byte 9,474 for 34 maps. Whatever becomes
    // of it, the maps are kept.
    take_byte_blend_table(maps + count * byte_map_size, name, table);
    return MapFileRead::maps_and_table;
}

static MapFileRead read_binary_maps(const PaletteBytes* file, const char* name, const MapFileChoice* choice,
                                    ShadeMapSet* set, BlendTable* table) {
    // The signature goes before the sizes, since a WAD may have any length, multiples of 256
    // included. The two size tests cannot both hold: a palette data file has 66,306 + S x 256
    // bytes, which leaves 2 when divided by 256.
    if (is_wad(file->data, file->size))
        return read_wad_maps(file, name, choice, set, table);
    if (is_palette_data(file))
        return read_palette_data_maps(file, name, choice, set, table);
    if (file->size % byte_map_size != 0) {
        note_map_problem(name,
                         "it is no text and no WAD, and its %zu bytes fit neither a palette data file nor maps of 256 "
                         "bytes; the file is not used.",
                         file->size);
        return MapFileRead::refused;
    }
    // Only the presence of a palette file is tested here; finish_read reads it once the maps are
    // taken.
    if (choice->palette_file == nullptr) {
        note_map_problem(name, "raw maps (%zu of 256 bytes) bring no palette: name one with --palette-file; the file is not used.",
                         file->size / byte_map_size);
        return MapFileRead::refused;
    }
    return take_maps(file->data, file->size / byte_map_size, name, "it", set) ? MapFileRead::maps
                                                                              : MapFileRead::refused;
}

// The palette of --palette-file, read from `palette_stream`, in place of the file's own:
// true, or false with the problem noted under its name.
static bool read_named_palette(std::FILE* palette_stream, const MapFileChoice* choice, ShadeMapSet* set) {
    // Overwrites set->palette, so it has to run after the map file is read, or a palette from that
    // file would replace the chosen one.
    if (read_palette_file(&set->palette, palette_stream, &choice->palette) == palette_refused) {
        note_map_problem(choice->palette_file, "couldn't read the palette: %s; the maps are not shown.",
                         palette_refusal());
        return false;
    }
    return true;
}

// The shade map file, read from `stream` from its start as it always was.
static MapFileRead read_text_maps(std::FILE* stream, const char* name, const MapFileChoice* choice, ShadeMapSet* set) {
    // With a palette file the number picks a palette in that file, so it is refused only without
    // one. Number 0 is the single palette of the text file.
    if (choice->palette_file == nullptr && choice->palette.palette_number > 0) {
        note_map_problem(name, "couldn't read the palette: there is no palette %d: a shade map file holds one palette "
                         "only; the file is not used.",
                         choice->palette.palette_number);
        return MapFileRead::refused;
    }
    // read_whole_file has moved the stream on, and read_shade_maps is given the stream, not the
    // bytes in memory.
    std::rewind(stream);
    return read_shade_maps(stream, name, set) ? MapFileRead::maps : MapFileRead::refused;
}

// The palette file's palette in place of the map file's own; nothing kept of a file
// refused.
static MapFileRead finish_read(MapFileRead read, std::FILE* palette_stream, const MapFileChoice* choice,
                               ShadeMapSet* set, BlendTable* table) {
    // The palette file is left unread when the maps were refused already, so no second problem is
    // noted for it.
    if (read != MapFileRead::refused && palette_stream != nullptr && !read_named_palette(palette_stream, choice, set))
        read = MapFileRead::refused;
    // A refusal can come after maps or a table were loaded, as when the palette file fails last,
    // so the release stands here and not in each reader.
    if (read == MapFileRead::refused) {
        release_shade_maps(set);
        release_blend_table(table);
        *set = ShadeMapSet{};
    }
    return read;
}

// Empties both results before reading, so that finish_read can release them however early a reader
// gives up. The bytes and the streams stay the caller's to free and close.
MapFileRead read_map_bytes(const PaletteBytes* file, std::FILE* stream, const char* name, std::FILE* palette_stream,
                           const MapFileChoice* choice, ShadeMapSet* set, BlendTable* table) {
    *set = ShadeMapSet{};
    *table = BlendTable{nullptr, 0};
    const MapFileRead read = is_text_bytes(file) ? read_text_maps(stream, name, choice, set)
                                                 : read_binary_maps(file, name, choice, set, table);
    return finish_read(read, palette_stream, choice, set, table);
}

MapFileRead read_map_file(std::FILE* stream, const char* name, std::FILE* palette_stream, const MapFileChoice* choice,
                          ShadeMapSet* set, BlendTable* table) {
    PaletteBytes file{};
    // read_map_bytes is not reached on this path, so the results are emptied here.
    if (!read_whole_file(stream, name, &file)) {
        *set = ShadeMapSet{};
        *table = BlendTable{nullptr, 0};
        return MapFileRead::refused;
    }
    const MapFileRead read = read_map_bytes(&file, stream, name, palette_stream, choice, set, table);
    // The cast undoes the const of PaletteBytes for a buffer that came from malloc. It has to
    // outlast read_map_bytes, whose readers work on it.
    std::free(const_cast<std::uint8_t*>(file.data));
    return read;
}

MapFileRead read_chosen_map_file(const MapFileChoice* choice, ShadeMapSet* set, BlendTable* table) {
    const char* name = choice->shade_map_file != nullptr ? choice->shade_map_file : default_shade_map_file_name;
    std::FILE* stream = open_map_file(name);
    if (stream == nullptr) {
        note_unopened_map_file(name, choice->shade_map_file == nullptr);
        // Set field by field, not with ShadeMapSet{}, because the palette has to stay as it was
        // when the map file cannot be opened.
        set->color_count = 0;
        set->map_count = 0;
        set->maps = nullptr;
        *table = BlendTable{nullptr, 0};
        return MapFileRead::refused;
    }
    std::FILE* palette_stream = nullptr;
    if (choice->palette_file != nullptr) {
        // Opened before the map file is read, so that a palette file that cannot be opened refuses
        // the maps without any reading.
        palette_stream = open_map_file(choice->palette_file);
        if (palette_stream == nullptr) {
            note_unopened_map_file(choice->palette_file, false);
            std::fclose(stream);
            *set = ShadeMapSet{};
            *table = BlendTable{nullptr, 0};
            return MapFileRead::refused;
        }
    }
    MapFileRead read = MapFileRead::refused;
    // A default file that held a WAD would not be recognised as one, for it is not sorted by
    // content. finish_read is called directly because read_map_bytes, which calls it for a named
    // file, is passed over.
    if (choice->shade_map_file != nullptr) {
        read = read_map_file(stream, name, palette_stream, choice, set, table);
    } else {
        *table = BlendTable{nullptr, 0};
        read = finish_read(read_text_maps(stream, name, choice, set), palette_stream, choice, set, table);
    }
    std::fclose(stream);
    if (palette_stream != nullptr)
        std::fclose(palette_stream);
    return read;
}
