/*
 * Judges output names through stat and access alone, without opening or creating anything.
 */
#include "files/output_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

int output_check_error(const char* name) {
    if (name[0] == '\0')
        return ENOENT;
    struct stat found {};
    if (stat(name, &found) == 0) {
        if (S_ISDIR(found.st_mode))
            return EISDIR;
        return access(name, W_OK) == 0 ? 0 : errno;
    }
    if (errno != ENOENT)
        return errno;
    const std::string path = name;
    const std::size_t slash = path.find_last_of('/');
    // A new name is judged by its directory: "out" by ".", "/out" by "/", "a/b/out" by "a/b".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool names_one_file(const char* a, const char* b) {
    if (std::strcmp(a, b) == 0)
        return true;
    struct stat first {}, second {};
    // Inode numbers are unique only within one file system, so the device must match too.
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
