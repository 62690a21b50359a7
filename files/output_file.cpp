#include "files/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "files/extended_attributes.h"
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

// An output written where it is: its descriptor, and the text the stream gathers in memory
// until it is committed. While the commit writes it, the signal handler cuts the file to
// what has been written, so that nothing of the old file is left after the new text.
static int in_place_file = -1;
static char* in_place_text;
static std::size_t in_place_size;
static std::atomic<int> in_place_writing{-1};
static std::atomic<off_t> in_place_written{0};

// What the last commit or the open before it has to tell (output_file.h).
static bool output_incomplete;
static char output_notice[200];

// As many links as the system itself follows in a path.
constexpr int most_links_followed = 40;

// Async-signal-safe: the unlink of a name made beforehand, or the cut of a file being
// written where it is.
static void clean_up_at_the_end() {
    if (written_file_there)
        unlink(written_name);
    if (const int file = in_place_writing.load(); file >= 0)
        ftruncate(file, in_place_written.load());
}

static void install_signal_cleanup() {
    static bool installed = false;
    if (!installed)
        add_ending_cleanup(clean_up_at_the_end);
    installed = true;
}

// Follows the symbolic links that `name` may be into `target`: to a name that is no
// link, or to one that does not exist yet (where a link leads nowhere). False with errno
// when the links go round or their names grow too long.
static bool follow_links(const char* name, char* target) {
    if (std::strlen(name) >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(target, name);
    for (int followed = 0; followed < most_links_followed; ++followed) {
        struct stat found {};
        if (lstat(target, &found) != 0 || !S_ISLNK(found.st_mode))
            return true;
        char link[PATH_MAX];
        const ssize_t length = readlink(target, link, sizeof link);
        if (length < 0)
            return false;
        // A relative link is relative to the directory that holds it.
        const char* last_slash = std::strrchr(target, '/');
        const std::size_t directory_length = link[0] == '/' || last_slash == nullptr ? 0 : static_cast<std::size_t>(last_slash - target + 1);
        if (directory_length + static_cast<std::size_t>(length) >= PATH_MAX) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(target + directory_length, link, static_cast<std::size_t>(length));
        target[directory_length + static_cast<std::size_t>(length)] = '\0';
    }
    errno = ELOOP;
    return false;
}

static void remove_written_file() {
    unlink(written_name);
    written_file_there = 0;
}

// The longest name a file may have in `directory`.
static std::size_t longest_name_in(const char* directory) {
    const long longest = pathconf(directory, _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// Puts in written_name the name of attempt `attempt` at the new file: replaced_name with
// ".<process>.tmp" after it (".<process>-<attempt>.tmp" after the first). Where that is
// longer than its directory takes, the output's own name is cut short before the ending,
// at a character's start, so that no name is too long for the new file beside it. False
// with errno when not even the ending fits.
static bool name_written_file(long process, int attempt) {
    char ending[48];
    if (attempt == 0)
        std::snprintf(ending, sizeof ending, ".%ld.tmp", process);
    else
        std::snprintf(ending, sizeof ending, ".%ld-%d.tmp", process, attempt);
    const char* last_slash = std::strrchr(replaced_name, '/');
    const std::size_t directory_length =
        last_slash == nullptr ? 0 : static_cast<std::size_t>(last_slash - replaced_name + 1);
    const char* own_name = replaced_name + directory_length;
    char directory[PATH_MAX] = ".";
    if (directory_length > 0) {
        std::memcpy(directory, replaced_name, directory_length);
        directory[directory_length] = '\0';
    }
    const std::size_t ending_length = std::strlen(ending);
    std::size_t room = longest_name_in(directory);
    if (room > PATH_MAX - 1 - directory_length)
        room = PATH_MAX - 1 - directory_length;
    if (room < ending_length) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::size_t kept = std::strlen(own_name);
    if (kept > room - ending_length) {
        kept = room - ending_length;
        while (kept > 0 && (static_cast<unsigned char>(own_name[kept]) & 0xC0) == 0x80)
            --kept;
    }
    std::memcpy(written_name, replaced_name, directory_length + kept);
    std::strcpy(written_name + directory_length + kept, ending);
    return true;
}

// Makes the new file beside replaced_name, with the owner, group, permission bits and
// extended attributes of the file it replaces (`old`, open as `old_file`; nullptr and -1
// for a new output) or, for a new one, those a new file gets. An extended attribute that
// cannot be kept leaves the new file to its owner alone, so that it is never open to
// anyone the old one was closed to, and output_notice says so. True with its descriptor
// in *written; false when it cannot be made or cannot be given the old file's owner,
// group and bits.
static bool make_written_file(const struct stat* old, int old_file, int* written) {
    install_signal_cleanup();
    // Blocked while it is made, so that no signal comes between the file and the flag
    // that has it removed.
    HeldSignals previous;
    hold_all_signals(&previous);
    *written = -1;
    // The process's own number keeps two runs apart; a number after it steps over a
    // file left by an earlier process of the same number.
    const long process = static_cast<long>(getpid());
    for (int attempt = 0; attempt < 100 && name_written_file(process, attempt); ++attempt) {
        *written = open(written_name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (*written >= 0) {
            written_file_there = 1;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    release_signals(&previous);
    errno = error;
    if (*written < 0)
        return false;
    if (old == nullptr)
        return true;
    // Owner and group first, as a change of them clears the set-ID bits. Another owner
    // takes root; a group, membership of it.
    if (fchown(*written, old->st_uid, old->st_gid) != 0 || fchmod(*written, old->st_mode & 07777) != 0) {
        close(*written);
        remove_written_file();
        return false;
    }
    if (!copy_extended_attributes(old_file, *written, output_notice, sizeof output_notice)) {
        fchmod(*written, old->st_mode & S_IRWXU);
        std::strncat(output_notice, "; the new file is its owner's alone",
                     sizeof output_notice - std::strlen(output_notice) - 1);
    }
    return true;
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

// A stream that gathers the text of an output written where it is, `existing`, in memory:
// the file is not touched until all of it is there.
static std::FILE* stream_in_place(int existing) {
    output_stream = open_memstream(&in_place_text, &in_place_size);
    if (output_stream == nullptr) {
        const int error = errno;
        close(existing);
        errno = error;
        return nullptr;
    }
    install_signal_cleanup();
    in_place_file = existing;
    output_way = OutputWay::in_place;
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
    output_notice[0] = '\0';
    output_incomplete = false;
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
    if (make_written_file(exists ? &found : nullptr, existing, &written)) {
        if (existing >= 0)
            close(existing);
        return stream_for(written, OutputWay::replacing);
    }
    // No new file beside it: a new output cannot be made either, an old one is written
    // where it is.
    if (existing < 0)
        return nullptr;
    return stream_in_place(existing);
}

// Writes the gathered text over the file from its start and cuts the file where the text
// ends. Runs that write one file so take turns, each writing the whole of its text. A
// write that fails cuts the file where it stopped: output_incomplete then tells that the
// file holds the start of the new text, unless not a byte of it was written.
static bool write_in_place(std::FILE* stream) {
    const bool gathered = std::fclose(stream) == 0;
    int error = errno;
    const int file = in_place_file;
    in_place_file = -1;
    bool written = gathered;
    if (gathered) {
        while (flock(file, LOCK_EX) != 0 && errno == EINTR) {
        }
        in_place_written.store(0);
        in_place_writing.store(file);
        off_t done = 0;
        while (written && static_cast<std::size_t>(done) < in_place_size) {
            const ssize_t wrote =
                pwrite(file, in_place_text + done, in_place_size - static_cast<std::size_t>(done), done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                written = false;
                error = wrote < 0 ? errno : EIO;
                break;
            }
            done += wrote;
            in_place_written.store(done);
        }
        if (ftruncate(file, done) != 0 && written) {
            written = false;
            error = errno;
        }
        output_incomplete = !written && done > 0;
        in_place_writing.store(-1);
    }
    if (close(file) != 0 && written) {
        written = false;
        error = errno;
    }
    std::free(in_place_text);
    in_place_text = nullptr;
    if (!written)
        errno = error;
    return written;
}

// The open output, handed over to be finished: none is open after it.
static OutputWay take_output(std::FILE** stream) {
    const OutputWay way = output_way;
    *stream = output_stream;
    output_stream = nullptr;
    output_way = OutputWay::none;
    return way;
}

bool commit_output_file() {
    std::FILE* stream = nullptr;
    switch (take_output(&stream)) {
    case OutputWay::none:
        return true;
    case OutputWay::direct:
        return std::fclose(stream) == 0;
    case OutputWay::in_place:
        return write_in_place(stream);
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
        return true;
    }
    if (written)
        error = errno;
    remove_written_file();
    output_notice[0] = '\0';
    errno = error;
    return false;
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
        std::fclose(stream);
        std::free(in_place_text);
        in_place_text = nullptr;
        close(in_place_file);
        in_place_file = -1;
        return;
    case OutputWay::replacing:
        std::fclose(stream);
        remove_written_file();
        output_notice[0] = '\0';
        return;
    }
}

bool output_left_incomplete() {
    return output_incomplete;
}

const char* output_file_notice() {
    return output_notice;
}

void tell_output_outcome(const char* program, const char* name, bool written, int error) {
    const char* reason = error != 0 ? std::strerror(error) : "the write failed";
    if (!written && output_incomplete)
        std::fprintf(stderr, "%s: %s: couldn't write: %s; %s is now incomplete.\n", program, name, reason, name);
    else if (!written)
        std::fprintf(stderr, "%s: %s: couldn't write: %s.\n", program, name, reason);
    else if (output_notice[0] != '\0')
        std::fprintf(stderr, "%s: %s: %s.\n", program, name, output_notice);
}

bool names_file_of_stream(const char* name, std::FILE* stream) {
    struct stat read_file {};
    struct stat named {};
    if (fstat(fileno(stream), &read_file) != 0 || !S_ISREG(read_file.st_mode) || stat(name, &named) != 0)
        return false;
    return read_file.st_dev == named.st_dev && read_file.st_ino == named.st_ino;
}
