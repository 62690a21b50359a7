// One run in-process, as glazemix makes it: the picture it leaves on screen, the file,
// and the keystroke that stops it.
#include <gtest/gtest.h>

#include "builder/run_sequence.h"
#include "display/display_builder.h"
#include "emupc/emupc_testing.h"
#include "test_support.h"

namespace {

class BuilderRun : public BuilderTest {
protected:
    ScratchDirectory scratch;

    // check_arguments and run_builder on `colors`, as glazemix_main runs them, up to the
    // point where the mode would be restored. Returns the file written.
    std::string run(const std::vector<Color8>& colors) {
        write_file(scratch.path("pal.txt"), source_palette_text(colors));
        std::string source = scratch.path("pal.txt"), output = scratch.path("out.map");
        char program[] = "glazemix";
        char* argv[] = {program, source.data(), output.data(), nullptr};
        EXPECT_EQ(check_arguments(3, argv, &command.options), -1);
        init_display();
        EXPECT_EQ(run_builder(&command), 0);
        return file_contents(output);
    }
};

// Palette index of each screen pixel after `rows` complete rows of a build of `table`.
std::vector<std::uint8_t> expected_picture(const Table& table, int rows) {
    std::vector<std::uint8_t> picture(360 * 360, 0);
    const auto at = [&](int x, int y) -> std::uint8_t& { return picture[static_cast<std::size_t>(y * 360 + x)]; };
    const int n = static_cast<int>(table.size());
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            at(k, i + 6) = at(i + 6, k) = static_cast<std::uint8_t>(i);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (r == c || std::max(r, c) < rows)
                at(c + 6, r + 6) = static_cast<std::uint8_t>(table[r][c]);
    return picture;
}

int differing_pixels(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
    int differ = 0;
    for (std::size_t i = 0; i < want.size(); ++i)
        differ += got[i] != want[i];
    return differ;
}

TEST_F(BuilderRun, FinishedPictureShowsBarsAndTable) {
    const int n = static_cast<int>(test_colors.size());
    const std::string file = run(test_colors);
    const Table table = table_from_file(file, n);
    expect_blend_table(dac_palette(test_colors), n, table);

    const emupc::Picture picture = emupc::screen_picture();
    ASSERT_EQ(picture.width, 360);
    ASSERT_EQ(picture.height, 360);
    EXPECT_EQ(differing_pixels(picture.indexes, expected_picture(table, n)), 0);
    // The colours on screen are the palette's, channel by channel.
    const Palette palette = dac_palette(test_colors);
    for (std::size_t p = 0; p < picture.indexes.size(); ++p) {
        const PaletteColor& c = palette.colors[picture.indexes[p]];
        ASSERT_EQ(picture.rgb[3 * p + 0], emupc::dac_to_8bit(c.red)) << p;
        ASSERT_EQ(picture.rgb[3 * p + 1], emupc::dac_to_8bit(c.green)) << p;
        ASSERT_EQ(picture.rgb[3 * p + 2], emupc::dac_to_8bit(c.blue)) << p;
    }
}

TEST_F(BuilderRun, FullPaletteCoversTheCornerUpTo261) {
    std::vector<Color8> colors;
    for (int i = 0; i < 256; ++i)
        colors.push_back(Color8{(i * 37) % 256, (i * 91 + 17) % 256, 255 - i});
    const Table table = table_from_file(run(colors), 256);
    expect_blend_table(dac_palette(colors), 256, table);
    const emupc::Picture picture = emupc::screen_picture();
    EXPECT_EQ(differing_pixels(picture.indexes, expected_picture(table, 256)), 0);
}

// A keystroke stops the build after the row in which a poll finds it, and the key wait
// that takes it is the last keyboard call: no second wait.
TEST_F(BuilderRun, KeystrokeStopsTheBuildAfterTheRowWhosePollFindsIt) {
    const struct {
        const char* script;  // as VGA_KEYS gives it
        int rows_done;
        long keyboard_calls;
    } cases[] = {
        // Waiting at the start: the diagonal and both bars, nothing of the pairs.
        {"0:x", 1, 2},
        // At the fifth poll: rows 0 to 3 are complete; the lower triangle stops below
        // row 3, the upper right of column 3.
        {"4:q", 4, 5},
    };
    const int n = static_cast<int>(test_colors.size());
    const Table table = table_from_file(run(test_colors), n);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        restart_machine();
        std::string why;
        ASSERT_TRUE(emupc::set_key_script(c.script, &why)) << why;
        EXPECT_EQ(run(test_colors), "10\r\n\r\n");
        EXPECT_EQ(differing_pixels(emupc::screen_picture().indexes, expected_picture(table, c.rows_done)), 0);
        EXPECT_EQ(emupc::queued_keys(), 0u);
        EXPECT_EQ(emupc::keyboard_calls(), c.keyboard_calls);
    }
}

// A table that is not symmetric, and one whose diagonal is searched: every cell is
// shown where its entry belongs, and a stop leaves the square of the rows done.
TEST_F(BuilderRun, EveryCellOfATableThatIsNotSymmetricIsShownInItsPlace) {
    const int n = static_cast<int>(test_colors.size());
    for (const bool searched_diagonal : {false, true}) {
        SCOPED_TRACE(searched_diagonal ? "subtract" : "ratio 25");
        restart_machine();
        if (searched_diagonal)
            command.options.rules.mode = blend_subtract;
        else
            command.options.rules.ratio = 25;
        const Table table = table_from_file(run(test_colors), n);
        EXPECT_NE(table[1][2], table[2][1]);
        EXPECT_EQ(differing_pixels(emupc::screen_picture().indexes, expected_picture(table, n)), 0);
        if (searched_diagonal)
            continue;
        restart_machine();
        std::string why;
        ASSERT_TRUE(emupc::set_key_script("4:q", &why)) << why;
        run(test_colors);
        EXPECT_EQ(differing_pixels(emupc::screen_picture().indexes, expected_picture(table, 4)), 0);
    }
}

}  // namespace
