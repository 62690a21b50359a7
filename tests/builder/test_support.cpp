/*
 * Runs blend table builds inside the test process, on temporary streams and an emulated PC, and
 * checks the tables they give. Each test starts with a reset of the PC and an empty display
 * geometry; the build fixture then initialises the display, which must come after that reset. The
 * geometry is global state and holds the frame buffer, so the fixtures free the buffer before they
 * clear the geometry. A build takes its palette from one stream, writes to another and returns
 * what was written as a string.
 */
#include "test_support.h"

#include <cstdlib>

#include "builder/blend_table_builder.h"
#include "builder/build_problem.h"
#include "display/display_builder.h"
#include "emupc/emupc_testing.h"

const std::vector<Color8> test_colors = {
    {255, 255, 255}, {200, 30, 10}, {20, 180, 40}, {10, 40, 220},
    {120, 100, 20},  {60, 10, 130}, {250, 200, 90}, {0, 0, 0},
    {90, 160, 240},  {140, 70, 60},
};

std::FILE* stream_holding(const std::string& text) {
    std::FILE* stream = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), stream);
    // Needed for more than the position: C asks for a reposition between writing a stream and
    // reading it.
    std::rewind(stream);
    return stream;
}

std::string stream_contents(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    // The character stays an int until it is compared, so that a byte FFh in a raw table or a PNG
    // is not taken for the end of the stream.
    for (int c = std::getc(stream); c != EOF; c = std::getc(stream))
        text.push_back(static_cast<char>(c));
    return text;
}

void expect_blend_table(const Palette& palette, int n, const Table& table) {
    ASSERT_EQ(table.size(), static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        EXPECT_EQ(table[r][r], r) << "diagonal at " << r;
        for (int c = 0; c < n; ++c) {
            if (c == r)
                continue;
            const int k = table[r][c];
            EXPECT_EQ(k, table[c][r]) << "symmetry at [" << r << "][" << c << "]";
            ASSERT_TRUE(k >= 0 && k < n) << "[" << r << "][" << c << "] = " << k;
            const PaletteColor a = palette.colors[r], b = palette.colors[c];
            // The sums are made as int and halved downwards, so they cannot overflow a byte: 255
            // and 200 give 455, then 227.
            const PaletteColor mix{static_cast<std::uint8_t>((a.red + b.red) / 2),
                                   static_cast<std::uint8_t>((a.green + b.green) / 2),
                                   static_cast<std::uint8_t>((a.blue + b.blue) / 2)};
            EXPECT_EQ(k, plain_nearest(palette, n, mix)) << "[" << r << "][" << c << "]";
        }
    }
}

void BuilderTest::SetUp() {
    emupc::reset();
    display_geometry = DisplayGeometry{};
}

void BuilderTest::TearDown() {
    // The display layer never releases its frame buffer; each test's init_display makes one.
    std::free(display_geometry.frame_buffer);
    display_geometry = DisplayGeometry{};
}

void BuilderTest::restart_machine() {
    // The buffer goes first: once the geometry is replaced, nothing points to it any more.
    std::free(display_geometry.frame_buffer);
    emupc::reset();
    display_geometry = DisplayGeometry{};
}

void BlendTableBuild::SetUp() {
    BuilderTest::SetUp();
    init_display();
}

std::string BlendTableBuild::build(const std::string& source, int* result) {
    std::FILE* in = stream_holding(source);
    std::FILE* out = std::tmpfile();
    const int built = build_blend_table(in, out, &command);
    if (result != nullptr)
        *result = built;
    // Read before the close, since a temporary file is gone once it is closed.
    const std::string written = stream_contents(out);
    std::fclose(in);
    std::fclose(out);
    return written;
}

std::string reported_build_problem() {
    testing::internal::CaptureStderr();
    report_build_problem("p.txt", "p.map");
    return testing::internal::GetCapturedStderr();
}
