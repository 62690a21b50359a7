// The palette reader on the PNG files that cost the most to read within the size bound:
// an indexed picture whose text chunks inflate to gigabytes (1,000 zTXt chunks of 7 MB of
// zeros each, 6.8 MB of file), and truecolour pictures that must be decoded for their
// colours, 16-bit RGBA of one colour with every row Paeth-filtered, as large as the reader
// decodes.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "palette/palette_file.h"

namespace {

using Bytes = std::string;

void put_32_be(Bytes* bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->push_back(static_cast<char>(value >> shift & 0xFF));
}

void put_chunk(Bytes* png, const char* type, const Bytes& data) {
    put_32_be(png, static_cast<std::uint32_t>(data.size()));
    const Bytes typed = type + data;
    *png += typed;
    put_32_be(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                    static_cast<uInt>(typed.size()))));
}

Bytes png_start(std::uint32_t width, std::uint32_t height, int depth, int colour_type) {
    Bytes png = "\x89PNG\r\n\x1A\n";
    Bytes header;
    put_32_be(&header, width);
    put_32_be(&header, height);
    header += {static_cast<char>(depth), static_cast<char>(colour_type), 0, 0, 0};
    put_chunk(&png, "IHDR", header);
    return png;
}

// Rows of zeros, each `row_bytes` long (a row's filter byte, `filter`, first), deflated.
Bytes deflated_rows(const std::vector<std::size_t>& row_bytes, char filter) {
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    Bytes out;
    Bytes row;
    char buffer[1 << 16];
    for (std::size_t y = 0; y <= row_bytes.size(); ++y) {
        const bool last = y == row_bytes.size();
        row.assign(last ? 0 : row_bytes[y], '\0');
        if (!last)
            row[0] = filter;
        stream.next_in = reinterpret_cast<Bytef*>(row.data());
        stream.avail_in = static_cast<uInt>(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

Bytes text_chunk_bomb() {
    Bytes png = png_start(1, 1, 8, 3);
    put_chunk(&png, "PLTE", Bytes("\x10\x20\x30\x40\x50\x60", 6));
    // Keyword, its end, the compression method, then the text deflated.
    const Bytes text = Bytes("Comment\0\0", 9) + deflated_rows({7'000'000}, '\0');
    for (int i = 0; i < 1000; ++i)
        put_chunk(&png, "zTXt", text);
    put_chunk(&png, "IDAT", deflated_rows({2}, '\0'));
    put_chunk(&png, "IEND", "");
    return png;
}

// A picture of one colour, every row filtered by `filter`, its data deflated into IDAT
// chunks of `idat_size` bytes each.
struct Bomb {
    std::uint32_t width, height;
    int depth, colour_type, channels;
    bool interlaced;
    char filter;
    std::size_t idat_size;
};

Bytes picture_bomb(const Bomb& bomb) {
    Bytes png = png_start(bomb.width, bomb.height, bomb.depth, bomb.colour_type);
    png[28] = bomb.interlaced ? 1 : 0;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
    // Adam7: each pass takes every n-th column and row from an offset.
    static const int starts[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const int steps[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    std::vector<std::size_t> rows;
    for (int pass = 0; pass < (bomb.interlaced ? 7 : 1); ++pass) {
        const std::uint32_t columns =
            bomb.interlaced ? (bomb.width + steps[pass][0] - 1 - starts[pass][0]) / steps[pass][0] : bomb.width;
        const std::uint32_t lines =
            bomb.interlaced ? (bomb.height + steps[pass][1] - 1 - starts[pass][1]) / steps[pass][1] : bomb.height;
        if (columns == 0)
            continue;
        const std::size_t bits = std::size_t{columns} * static_cast<std::size_t>(bomb.depth * bomb.channels);
        rows.insert(rows.end(), lines, 1 + (bits + 7) / 8);
    }
    const Bytes data = deflated_rows(rows, bomb.filter);
    for (std::size_t at = 0; at < data.size(); at += bomb.idat_size)
        put_chunk(&png, "IDAT", data.substr(at, bomb.idat_size));
    put_chunk(&png, "IEND", "");
    return png;
}

// An indexed picture whose palette follows as many empty ancillary chunks as fit the size
// bound.
Bytes chunk_count_bomb() {
    Bytes png = png_start(1, 1, 8, 3);
    Bytes empty_chunk;
    put_chunk(&empty_chunk, "quIt", "");
    const std::size_t count = (largest_palette_image - 200) / empty_chunk.size();
    png.reserve(count * empty_chunk.size() + 200);
    for (std::size_t i = 0; i < count; ++i)
        png += empty_chunk;
    put_chunk(&png, "PLTE", Bytes("\x10\x20\x30\x40\x50\x60", 6));
    put_chunk(&png, "IDAT", deflated_rows({2}, '\0'));
    put_chunk(&png, "IEND", "");
    return png;
}

// Labelled with what the file is, its size and the colours read (-1: refused).
void read_png(benchmark::State& state, const Bytes& png, const std::string& what) {
    int count = 0;
    for (auto _ : state) {
        std::FILE* stream = fmemopen(const_cast<char*>(png.data()), png.size(), "r");
        Palette palette;
        count = read_palette_file(&palette, stream, &default_palette_read_options);
        std::fclose(stream);
    }
    state.SetLabel(what + ": " + std::to_string(png.size()) + " bytes, " + std::to_string(count) + " colours");
}

void BM_text_chunk_bomb(benchmark::State& state) {
    static const Bytes png = text_chunk_bomb();
    read_png(state, png, "1,000 zTXt chunks of 7 MB");
}
BENCHMARK(BM_text_chunk_bomb)->Unit(benchmark::kMillisecond);

void BM_chunk_count_bomb(benchmark::State& state) {
    static const Bytes png = chunk_count_bomb();
    read_png(state, png, "empty ancillary chunks");
}
BENCHMARK(BM_chunk_count_bomb)->Unit(benchmark::kMillisecond);

const Bomb bombs[] = {
    // 16-bit RGBA, the most data a pixel: the largest picture decoded, in IDAT chunks of 8
    // KiB and of a byte each, then interlaced; and one of twice its size.
    {2048, 2048, 16, 6, 4, false, 4, 8192},
    {2048, 2048, 16, 6, 4, false, 4, 1},
    {2048, 2048, 16, 6, 4, true, 4, 8192},
    {4096, 2048, 16, 6, 4, false, 4, 8192},
    // The largest picture decoded: 8-bit RGBA, grey of 8 bits and of 1 (the most pixels a
    // byte).
    {4096, 2048, 8, 6, 4, false, 4, 8192},
    {4096, 2048, 8, 6, 4, true, 4, 8192},
    {4096, 2048, 8, 0, 1, false, 4, 8192},
    {4096, 2048, 1, 0, 1, false, 4, 8192},
    // The largest picture that a bound of 2^26 pixels let through.
    {8192, 8192, 16, 6, 4, false, 4, 8192},
};

void BM_picture_bomb(benchmark::State& state) {
    const Bomb& bomb = bombs[state.range(0)];
    read_png(state, picture_bomb(bomb),
             std::to_string(bomb.width) + " x " + std::to_string(bomb.height) + " " + std::to_string(bomb.depth) +
                 "-bit " + (bomb.channels == 4 ? "RGBA" : "grey") + (bomb.interlaced ? " interlaced" : "") +
                 ", IDAT of " + std::to_string(bomb.idat_size));
}
BENCHMARK(BM_picture_bomb)->DenseRange(0, static_cast<int>(std::size(bombs)) - 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
