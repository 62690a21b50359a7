/*
 * Makes the extended attributes of one open file match another's, in two passes. The first copies
 * every listed attribute of the old file, going on past a failure but remembering the first one.
 * The second runs only when all were copied, and removes names the old file lacks.
 */
#include "files/extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The names of the extended attributes of `descriptor`, each ending in a null, into
// *names (allocated, to be freed): their length, or -1 with errno. A file system without
// extended attributes has none.
static ssize_t attribute_names(int descriptor, char** names) {
    *names = nullptr;
    // The size is asked first and the list read second, so it may have grown in between; four
    // tries bound the loop.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = flistxattr(descriptor, nullptr, 0);
        if (size < 0 && errno == ENOTSUP)
            return 0;
        if (size <= 0)
            return size;
        std::free(*names);
        *names = static_cast<char*>(std::malloc(static_cast<std::size_t>(size)));
        if (*names == nullptr)
            return -1;
        // A list that grew between the two calls is asked for again.
        const ssize_t got = flistxattr(descriptor, *names, static_cast<std::size_t>(size));
        if (got >= 0 || errno != ERANGE)
            return got;
    }
    errno = ERANGE;
    return -1;
}

static bool is_among(const char* name, const char* names, ssize_t length) {
    // Each step skips a name and its null: in "a\0bc\0", length 5, `at` stands at 0, then 2, and
    // stops at 5.
    for (const char* at = names; at < names + length; at += std::strlen(at) + 1)
        if (std::strcmp(at, name) == 0)
            return true;
    return false;
}

// Gives `written` the extended attribute `name` of `old`: true, or false with errno.
static bool copy_attribute(int old, int written, const char* name) {
    const ssize_t size = fgetxattr(old, name, nullptr, 0);
    if (size < 0)
        return false;
    // An empty value still gets one byte, as malloc(0) may return null and would pass for a
    // failure.
    void* value = std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1);
    if (value == nullptr)
        return false;
    const ssize_t got = fgetxattr(old, name, value, static_cast<std::size_t>(size));
    // Flags of 0 create the attribute or replace one already there.
    const bool copied = got >= 0 && fsetxattr(written, name, value, static_cast<std::size_t>(got), 0) == 0;
    // Kept across the free, which may change errno before the caller reads it.
    const int error = errno;
    std::free(value);
    errno = error;
    return copied;
}

bool copy_extended_attributes(int old, int written, char* why, std::size_t room) {
    char* names = nullptr;
    const ssize_t length = attribute_names(old, &names);
    if (length < 0) {
        std::snprintf(why, room, "its extended attributes could not be read (%s)",
                      std::strerror(errno));
        std::free(names);
        return false;
    }
    const char* failed = nullptr;
    int error = 0;
    for (const char* name = names; name < names + length; name += std::strlen(name) + 1)
        if (!copy_attribute(old, written, name) && failed == nullptr) {
            // Points into the list rather than copying the name, so both lists are freed only
            // after the message is made.
            failed = name;
            error = errno;
        }
    char* given = nullptr;
    const ssize_t given_length = failed == nullptr ? attribute_names(written, &given) : 0;
    for (const char* name = given; name != nullptr && name < given + given_length && failed == nullptr;
         name += std::strlen(name) + 1)
        if (!is_among(name, names, length) && fremovexattr(written, name) != 0) {
            failed = name;
            error = errno;
        }
    if (failed != nullptr)
        std::snprintf(why, room, "its extended attribute %s could not be kept (%s)", failed,
                      std::strerror(error));
    std::free(given);
    std::free(names);
    return failed == nullptr;
}
