// The output replaced by a rename: a rename that fails is a failed commit, told with its
// reason, and the old output stays as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "tests/support/files.h"

namespace {

TEST(OutputFile, ARenameThatFailsKeepsTheOldOutputAndSaysWhy) {
    ScratchDirectory scratch;
    const std::string output = scratch.path("out.map");
    write_file(output, "the old table");
    std::FILE* stream = open_output_file(output.c_str());
    ASSERT_NE(stream, nullptr);
    ASSERT_GE(std::fputs("a new table", stream), 0);
    // The new file beside the output taken away: the rename that would put it in place
    // cannot but fail.
    const std::vector<std::string> names = scratch.names();
    ASSERT_EQ(names.size(), 2u);
    const std::string written = names[0] == "out.map" ? names[1] : names[0];
    ASSERT_EQ(std::remove(scratch.path(written).c_str()), 0);

    errno = 0;
    EXPECT_FALSE(commit_output_file());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(file_contents(output), "the old table");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"out.map"});
}

}  // namespace
