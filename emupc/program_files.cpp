// A program names its files before it writes any (protect_program_file, a service of
// display/pc_services.h); the trace and the screenshot may be none of them.
#include "emupc/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/pc_services.h"
#include "emupc/access_trace.h"
#include "emupc/machine.h"

namespace emupc {

namespace {

// As many links as the system itself follows in a path.
constexpr int most_links_followed = 40;

// Whether `a` and `b` name one file: the same file when both are there, the same name with
// links followed when neither is (a file still to be made).
bool same_file(const char* a, const char* b) {
    struct stat file_a {};
    struct stat file_b {};
    const bool a_there = stat(a, &file_a) == 0;
    const bool b_there = stat(b, &file_b) == 0;
    if (a_there || b_there)
        return a_there && b_there && file_a.st_dev == file_b.st_dev && file_a.st_ino == file_b.st_ino;
    return name_with_links_followed(a) == name_with_links_followed(b);
}

// Regular files are what a write of the trace or the screenshot would destroy; a name not
// there yet may become one.
bool may_be_destroyed(const char* name) {
    struct stat file {};
    return stat(name, &file) != 0 || S_ISREG(file.st_mode);
}

[[noreturn]] void refuse(const char* setting, const char* value, const char* role, const char* name) {
    std::fprintf(stderr, "%s: %s: '%s' is %s %s, which it would overwrite.\n", program_invocation_short_name, setting,
                 value, role, name);
    abandon_trace_file();
    std::fflush(stdout);
    _exit(1);
}

}  // namespace

std::string name_with_links_followed(const char* name) {
    std::string path = name;
    for (int followed = 0; followed < most_links_followed; ++followed) {
        struct stat found {};
        if (lstat(path.c_str(), &found) != 0 || !S_ISLNK(found.st_mode))
            break;
        char link[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
        if (length < 0)
            break;
        link[length] = '\0';
        // A relative link is relative to the directory that holds it.
        const std::size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? std::string(link) : path.substr(0, slash + 1) + link;
    }
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    char absolute[PATH_MAX];
    if (realpath(directory.c_str(), absolute) == nullptr)
        return path;
    return std::string(absolute) + "/" + last;
}

}  // namespace emupc

void protect_program_file(const char* name, const char* role) {
    using namespace emupc;
    struct stat file {};
    if (stat(name, &file) == 0 && S_ISREG(file.st_mode) && trace_file_is(&file))
        refuse("VGA_TRACE", trace_file_name(), role, name);
    if (const char* screenshot = screenshot_file(); screenshot && may_be_destroyed(name) && same_file(screenshot, name))
        refuse("VGA_SCREENSHOT", screenshot, role, name);
}
