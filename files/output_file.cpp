#include "files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "signals/ending_signals.h"

// How the open output is written (see output_file.h).
enum class OutputWay : std::uint8_t { none, direct, in_place, replacing };

static OutputWay output_way = OutputWay::none;
static std::FILE* output_stream;

// The file the output's name leads to, its links followed, and the new file beside it that
// replaces it. The signal handler removes written_name while written_file_there is set.
static char replaced_name[PATH_MAX];
static char written_name[PATH_MAX];
static volatile std::sig_atomic_t written_file_there;

// As many links as the system itself follows in a path.
constexpr int most_links_followed = 40;

// Async-signal-safe: an unlink of a name made beforehand.
static void remove_written_file_at_the_end() {
    if (written_file_there)
        unlink(written_name);
}

static void install_signal_cleanup() {
    static bool installed = false;
    if (!installed)
        add_ending_cleanup(remove_written_file_at_the_end);
    installed = true;
}

// Follows the symbolic links that `name` may be into `target`: to a name that is no
// link, or to one that does not exist yet (where a link leads nowhere). 0 with errno
// when the links go round or their names grow too long.
static int follow_links(const char* name, char* target) {
    if (std::strlen(name) >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return 0;
    }
    std::strcpy(target, name);
    for (int followed = 0; followed < most_links_followed; ++followed) {
        struct stat found {};
        if (lstat(target, &found) != 0 || !S_ISLNK(found.st_mode))
            return -1;
        char link[PATH_MAX];
        const ssize_t length = readlink(target, link, sizeof link);
        if (length < 0)
            return 0;
        // A relative link is relative to the directory that holds it.
        const char* last_slash = std::strrchr(target, '/');
        const std::size_t directory_length = link[0] == '/' || last_slash == nullptr ? 0 : static_cast<std::size_t>(last_slash - target + 1);
        if (directory_length + static_cast<std::size_t>(length) >= PATH_MAX) {
            errno = ENAMETOOLONG;
            return 0;
        }
        std::memcpy(target + directory_length, link, static_cast<std::size_t>(length));
        target[directory_length + static_cast<std::size_t>(length)] = '\0';
    }
    errno = ELOOP;
    return 0;
}

static void remove_written_file() {
    unlink(written_name);
    written_file_there = 0;
}

// Makes the new file beside replaced_name, with the owner, group and permission bits of
// the file it replaces (`old`, nullptr for a new output) or, for a new one, those a new
// file gets. -1 with its descriptor in *written; 0 when it cannot be made or cannot be
// given the old file's owner, group and bits.
static int make_written_file(const struct stat* old, int* written) {
    install_signal_cleanup();
    // Blocked while it is made, so that no signal comes between the file and the flag
    // that has it removed.
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    *written = -1;
    // The process's own number keeps two runs apart; a number after it steps over a
    // file left by an earlier process of the same number.
    const long process = static_cast<long>(getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int length = attempt == 0
                               ? std::snprintf(written_name, sizeof written_name, "%s.%ld.tmp", replaced_name, process)
                               : std::snprintf(written_name, sizeof written_name, "%s.%ld-%d.tmp", replaced_name,
                                               process, attempt);
        if (length >= static_cast<int>(sizeof written_name)) {
            errno = ENAMETOOLONG;
            break;
        }
        *written = open(written_name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (*written >= 0) {
            written_file_there = 1;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    if (*written < 0)
        return 0;
    // Owner and group first, as a change of them clears the set-ID bits. Another owner
    // takes root; a group, membership of it.
    if (old != nullptr && (fchown(*written, old->st_uid, old->st_gid) != 0 ||
                           fchmod(*written, old->st_mode & 07777) != 0)) {
        close(*written);
        remove_written_file();
        return 0;
    }
    return -1;
}

// A stream for `descriptor`, written the given way; nullptr when none can be had.
static std::FILE* stream_for(int descriptor, OutputWay way) {
    output_stream = fdopen(descriptor, "w");
    if (output_stream == nullptr) {
        const int error = errno;
        close(descriptor);
        if (way == OutputWay::replacing)
            remove_written_file();
        errno = error;
        return nullptr;
    }
    output_way = way;
    return output_stream;
}

static bool is_file_of_descriptor(const struct stat* file, int descriptor) {
    struct stat open_file {};
    return fstat(descriptor, &open_file) == 0 && open_file.st_dev == file->st_dev && open_file.st_ino == file->st_ino;
}

// The program's own standard output or error, named as /dev/stdout and the like: the
// caller means the stream it was given, not a new file in the place of the old one.
static bool is_standard_output(const struct stat* file) {
    return is_file_of_descriptor(file, STDOUT_FILENO) || is_file_of_descriptor(file, STDERR_FILENO);
}

bool names_file_of_descriptor(const char* name, int descriptor) {
    struct stat named {};
    return stat(name, &named) == 0 && is_file_of_descriptor(&named, descriptor);
}

std::FILE* open_output_file(const char* name) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct stat found {};
    const bool exists = stat(name, &found) == 0;
    if (exists && S_ISDIR(found.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    if (exists && (!S_ISREG(found.st_mode) || is_standard_output(&found))) {
        output_stream = std::fopen(name, "w");
        output_way = output_stream != nullptr ? OutputWay::direct : OutputWay::none;
        return output_stream;
    }
    if (!follow_links(name, replaced_name))
        return nullptr;
    // Opened without being emptied, to learn whether we may write it: a file we may not
    // write is not replaced behind its owner's back.
    int existing = -1;
    if (exists) {
        existing = open(replaced_name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (existing < 0)
            return nullptr;
    }
    int written = -1;
    if (make_written_file(exists ? &found : nullptr, &written)) {
        if (existing >= 0)
            close(existing);
        return stream_for(written, OutputWay::replacing);
    }
    if (existing < 0)
        existing = open(replaced_name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (existing < 0)
        return nullptr;
    return stream_for(existing, OutputWay::in_place);
}

// A file written in place is cut to what was written over it: when committed, and when
// discarded once something was written; discarded untouched, it stays as it was.
static int finish_in_place(std::FILE* stream, bool committed) {
    bool done = std::fflush(stream) == 0 && !std::ferror(stream);
    const off_t end = ftello(stream);
    if (done && (committed || end > 0))
        done = ftruncate(fileno(stream), end) == 0;
    const int error = errno;
    done = std::fclose(stream) == 0 && done;
    if (!done)
        errno = error;
    return done ? -1 : 0;
}

// The open output, handed over to be finished: none is open after it.
static OutputWay take_output(std::FILE** stream) {
    const OutputWay way = output_way;
    *stream = output_stream;
    output_stream = nullptr;
    output_way = OutputWay::none;
    return way;
}

int commit_output_file() {
    std::FILE* stream = nullptr;
    switch (take_output(&stream)) {
    case OutputWay::none:
        return -1;
    case OutputWay::direct:
        return std::fclose(stream) == 0 ? -1 : 0;
    case OutputWay::in_place:
        return finish_in_place(stream, true);
    case OutputWay::replacing:
        break;
    }
    int error = 0;
    bool written = std::fflush(stream) == 0 && !std::ferror(stream);
    if (!written)
        error = errno;
    if (std::fclose(stream) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(written_name, replaced_name) == 0) {
        written_file_there = 0;
        return -1;
    }
    if (written)
        error = errno;
    remove_written_file();
    errno = error;
    return 0;
}

void discard_output_file() {
    std::FILE* stream = nullptr;
    switch (take_output(&stream)) {
    case OutputWay::none:
        return;
    case OutputWay::direct:
        std::fclose(stream);
        return;
    case OutputWay::in_place:
        finish_in_place(stream, false);
        return;
    case OutputWay::replacing:
        std::fclose(stream);
        remove_written_file();
        return;
    }
}

int names_file_of_stream(const char* name, std::FILE* stream) {
    struct stat read_file {};
    struct stat named {};
    if (fstat(fileno(stream), &read_file) != 0 || !S_ISREG(read_file.st_mode) || stat(name, &named) != 0)
        return 0;
    return read_file.st_dev == named.st_dev && read_file.st_ino == named.st_ino ? -1 : 0;
}
