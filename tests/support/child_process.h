// Child processes for the test suites: a program started with the arguments, the whole
// environment, the working directory, the standard streams and the limits of the test's
// choosing, and waited for with a deadline.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Where a standard stream of the child comes from or goes to.
enum class Stream {
    null_device,  // /dev/null
    closed,       // not open at all
    file,         // the file named: read from, or written from its start (made when missing)
    descriptor,   // a descriptor of the test's
    terminal,     // the child's controlling terminal (ChildLaunch::terminal)
    captured,     // output only: kept in a temporary file, and given back when the child ends
    inherited,    // the test's own
};

struct StandardStream {
    Stream kind = Stream::null_device;
    std::string path;     // with Stream::file, as the test's working directory sees it
    int descriptor = -1;  // with Stream::descriptor
};

// The user an unprivileged child runs as.
constexpr uid_t unprivileged_user = 65534;  // nobody

struct ChildLaunch {
    std::vector<std::string> arguments;    // the program's path first
    std::vector<std::string> environment;  // NAME=VALUE: the child's whole environment
    std::string directory;                 // its working directory; "" for the test's own
    StandardStream input;
    StandardStream output{Stream::captured, "", -1};
    StandardStream errors{Stream::captured, "", -1};
    // When set, the child leads a session of its own with the terminal at this path as
    // its controlling terminal.
    std::string terminal;
    // With a terminal: the program runs as a background job, in a process group of its
    // own under the session's leader; the leader ends with the program's exit status,
    // or with 100 once the program has been stopped (and killed).
    bool background = false;
    rlim_t file_size_limit = RLIM_INFINITY;  // RLIMIT_FSIZE in bytes
    bool ignore_file_size_signal = false;    // SIGXFSZ ignored, as a program may do itself
    bool unprivileged = false;               // as unprivileged_user when the tests run as root
};

// A started child; what it writes to captured streams is in `output` and `errors`.
struct Child {
    pid_t pid = -1;  // -1: not started (the test has failed)
    int output = -1;
    int errors = -1;
};

struct ChildEnd {
    int status = -1;  // its exit status; -1 when it did not exit
    int signal = 0;   // the signal that ended it; 0 when none did
    bool killed_at_deadline = false;
    std::string output;  // its captured standard output
    std::string errors;  // its captured standard error
};

constexpr std::chrono::milliseconds child_deadline{std::chrono::minutes(2)};  // nothing is timed

// Starts the child; a program that cannot be started fails the test, with the reason.
Child start_child(const ChildLaunch& launch);
// Waits for the child to end, for `deadline` at the most, when it is killed; then reads
// what it wrote to captured streams.
ChildEnd finish_child(Child& child, std::chrono::milliseconds deadline = child_deadline);
ChildEnd run_child(const ChildLaunch& launch, std::chrono::milliseconds deadline = child_deadline);

// How it ended, in words, for a failure's message.
std::string describe(const ChildEnd& end);

// The test's own environment, less the settings whose names begin with `left_out` when
// that is given.
std::vector<std::string> own_environment(const std::string& left_out = "");
