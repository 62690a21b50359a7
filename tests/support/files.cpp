/*
 * Reads and writes whole files in binary, lists directories, and ties a scratch directory to an
 * object's lifetime; a failed write is a test failure, while a directory that cannot be made or
 * listed throws.
 */
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

std::string file_contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    // Closed before the check, so that an error in flushing the last buffered bytes counts too.
    file.close();
    if (!file)
        ADD_FAILURE() << path << ": could not be written";
}

std::vector<std::string> names_in(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

std::string made_directory() {
    // mkdtemp replaces the six X's in pattern's own buffer, so pattern is the finished path
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "glazemix-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "no scratch directory in " + pattern);
    return pattern;
}

}  // namespace

ScratchDirectory::ScratchDirectory() : directory(made_directory()) {}

ScratchDirectory::~ScratchDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}
