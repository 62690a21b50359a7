// Files for the test suites: whole files read and written, and a scratch directory for
// each test.
#pragma once

#include <string>
#include <vector>

// Everything the file at `path` holds; "" when it cannot be read.
std::string file_contents(const std::string& path);
// Makes the file at `path` hold exactly `bytes`; a file that cannot be written fails the
// test.
void write_file(const std::string& path, const std::string& bytes);
// The names in `directory`, sorted.
std::vector<std::string> names_in(const std::string& directory);

// A directory of its own for a test, in the temporary directory, removed with everything
// in it afterwards.
struct ScratchDirectory {
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string path(const std::string& name) const { return directory + "/" + name; }
    std::vector<std::string> names() const { return names_in(directory); }

    const std::string directory;
};
