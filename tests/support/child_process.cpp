/*
 * Runs a program as a child process with chosen streams, directory, limits and user, and collects
 * how it ended and what it wrote. start_child forks, and the child arranges itself and then
 * replaces itself with the program. A pipe that closes at the exec tells the parent whether that
 * worked: end of file means started, a StartFailure means not. finish_child then waits up to a
 * deadline and reads the captured streams; it must follow start_child, since it also reaps the
 * child and closes its files. run_child does both in turn.
 */
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

// fail_start, stream_source and become_program run in the child between fork and exec,
// where only calls that are safe there may be made: every string is made before the fork.

// What the child tells the test when it cannot start the program.
struct StartFailure {
    // Both processes run the same image until the exec, so an index is enough to pick the message;
    // the order of start_steps must match StartStep.
    int step;  // an index into start_steps
    int error;
};
constexpr const char* start_steps[] = {"cannot take the terminal", "cannot open a standard stream",
                                       "cannot change to the directory", "cannot set the file size limit",
                                       "cannot become the unprivileged user", "cannot start the program"};
enum StartStep { take_terminal, open_stream, change_directory, limit_file_size, drop_privileges, execute };

// errno is saved first, before write can change it. _exit ends the child without flushing the
// stdio buffers or running the exit handlers it inherited from the test.
[[noreturn]] void fail_start(int report, StartStep step) {
    const StartFailure failure{step, errno};
    [[maybe_unused]] const ssize_t written = write(report, &failure, sizeof failure);
    _exit(127);
}

// The descriptor that stream `number` is to be; -1 for a closed stream.
int stream_source(const StandardStream& stream, int number, int terminal, int captured, int report) {
    const int access = number == 0 ? O_RDONLY : O_WRONLY;
    // An inherited stream keeps its own number, which tells the caller to leave it as it is.
    int source = number;
    switch (stream.kind) {
    case Stream::null_device: source = open("/dev/null", access); break;
    case Stream::closed: return -1;
    case Stream::file:
        source = number == 0 ? open(stream.path.c_str(), O_RDONLY)
                             : open(stream.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
    case Stream::descriptor: source = stream.descriptor; break;
    case Stream::terminal: source = terminal; break;
    case Stream::captured: source = captured; break;
    case Stream::inherited: break;
    }
    if (source < 0)
        fail_start(report, open_stream);
    return source;
}

[[noreturn]] void become_program(const ChildLaunch& launch, char* const* argv, char* const* envp, int captured_output,
                                 int captured_errors, int report) {
    int terminal = -1;
    if (!launch.terminal.empty()) {
        // A session leader that opens a terminal may take it as its controlling terminal.
        if (setsid() < 0 || (terminal = open(launch.terminal.c_str(), O_RDWR)) < 0 ||
            ioctl(terminal, TIOCSCTTY, 0) != 0)
            fail_start(report, take_terminal);
    }
    const StandardStream* streams[] = {&launch.input, &launch.output, &launch.errors};
    // Standard input cannot be captured; its -1 would make stream_source report a failure.
    const int captured[] = {-1, captured_output, captured_errors};
    int sources[3];
    // All sources are found before any standard stream is replaced.
    for (int number = 0; number < 3; ++number)
        sources[number] = stream_source(*streams[number], number, terminal, captured[number], report);
    // Closed streams last, so that no descriptor opened above takes their number.
    for (int number = 0; number < 3; ++number)
        if (sources[number] >= 0 && sources[number] != number && dup2(sources[number], number) < 0)
            fail_start(report, open_stream);
    for (int number = 0; number < 3; ++number) {
        const Stream kind = streams[number]->kind;
        // Only descriptors opened for this launch are closed here; one passed in by the caller
        // stays open. Numbers up to 2 are standard streams themselves.
        if ((kind == Stream::null_device || kind == Stream::file) && sources[number] > 2)
            close(sources[number]);
        if (sources[number] < 0)
            close(number);
    }
    if (terminal > 2)
        close(terminal);
    if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0)
        fail_start(report, change_directory);
    // Sets the soft and the hard limit alike, so an unprivileged program cannot raise it again.
    if (launch.file_size_limit != RLIM_INFINITY) {
        const rlimit limit{launch.file_size_limit, launch.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            fail_start(report, limit_file_size);
    }
    // An ignored signal stays ignored across execve, so a write beyond the limit fails with an
    // error in the program instead of killing it.
    if (launch.ignore_file_size_signal) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, nullptr);
    }
    // The order matters: once setuid has given up root, the groups could no longer be changed. A
    // test not run as root skips this step.
    if (launch.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(unprivileged_user) != 0 || setuid(unprivileged_user) != 0))
        fail_start(report, drop_privileges);
    if (launch.background) {
        const pid_t job = fork();
        if (job == 0) {
            // In a process group of its own the program is not in the terminal's foreground, so
            // the terminal can stop it, for instance when it reads from there.
            setpgid(0, 0);
            execve(argv[0], argv, envp);
            fail_start(report, execute);
        }
        // This process stays alive without an exec, so its copy of the pipe would keep the parent
        // waiting until the job ended.
        close(report);
        int status = 0;
        // WUNTRACED also returns when the job is stopped. A stopped job is killed and reported as
        // 100, as is one ended by a signal; otherwise its own status is passed on.
        waitpid(job, &status, WUNTRACED);
        if (WIFSTOPPED(status))
            kill(job, SIGKILL);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
    }
    // execve returns only when it fails, so the line after it is reached only then.
    execve(argv[0], argv, envp);
    fail_start(report, execute);
}

// The result points into `strings` and ends with the null that execve needs; the strings must
// outlive it unchanged.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// An unnamed temporary file for a captured stream; -1 when the stream is not captured.
int capture_file(const StandardStream& stream) {
    if (stream.kind != Stream::captured)
        return -1;
    // A file, not a pipe: the program can write any amount without blocking while the parent only
    // waits for its end.
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return -1;
    // The duplicate keeps the file alive after fclose. It closes at the exec, while the copy dup2
    // makes as the program's stream stays open.
    const int descriptor = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    std::fclose(file);
    return descriptor;
}

std::string captured_text(int* descriptor) {
    std::string text;
    if (*descriptor < 0)
        return text;
    // The child shared this file offset, so it stands behind the last byte written.
    lseek(*descriptor, 0, SEEK_SET);
    char buffer[65536];
    for (ssize_t got; (got = read(*descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(*descriptor);
    *descriptor = -1;
    return text;
}

}  // namespace

Child start_child(const ChildLaunch& launch) {
    // Copies, because argv and envp need writable characters and the launch is const.
    std::vector<std::string> arguments = launch.arguments;
    std::vector<std::string> environment = launch.environment;
    const std::vector<char*> argv = pointers(arguments);
    const std::vector<char*> envp = pointers(environment);
    Child child;
    if (arguments.empty()) {
        ADD_FAILURE() << "no program to start";
        return child;
    }
    child.output = capture_file(launch.output);
    child.errors = capture_file(launch.errors);
    int report[2];
    if ((launch.output.kind == Stream::captured && child.output < 0) ||
        (launch.errors.kind == Stream::captured && child.errors < 0) || pipe2(report, O_CLOEXEC) != 0) {
        ADD_FAILURE() << arguments[0] << ": no file or pipe for the child: " << std::strerror(errno);
        finish_child(child);
        return child;
    }
    child.pid = fork();
    // Saved at once, as the calls below may change errno before the message is made.
    const int fork_error = errno;
    if (child.pid == 0)
        become_program(launch, argv.data(), envp.data(), child.output, child.errors, report[1]);
    // The parent's own writing end must go, or the read below would never see the end of the pipe.
    close(report[1]);
    // The report's end closes at the exec; before it, the child writes why it failed.
    StartFailure failure{};
    ssize_t got = 0;
    do
        got = read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (child.pid < 0 || got > 0) {
        ADD_FAILURE() << arguments[0] << ": "
                      << (child.pid < 0 ? "cannot fork" : start_steps[failure.step]) << ": "
                      << std::strerror(child.pid < 0 ? fork_error : failure.error);
        // The child that reported a failure has exited or is about to; waiting for it leaves no
        // zombie.
        if (child.pid > 0)
            waitpid(child.pid, nullptr, 0);
        // With no process left, finish_child skips its loop and just closes the capture files.
        child.pid = -1;
        finish_child(child);
    }
    return child;
}

ChildEnd finish_child(Child& child, std::chrono::milliseconds deadline) {
    ChildEnd end;
    const auto last = std::chrono::steady_clock::now() + deadline;
    while (child.pid > 0) {
        int status = 0;
        // Does not block, so the deadline can be checked between polls a millisecond apart.
        const pid_t waited = waitpid(child.pid, &status, WNOHANG);
        if (waited == child.pid) {
            end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            child.pid = -1;
        } else if (waited < 0 && errno != EINTR) {
            ADD_FAILURE() << "child " << child.pid << " cannot be waited for: " << std::strerror(errno);
            child.pid = -1;
        } else if (std::chrono::steady_clock::now() > last) {
            // SIGKILL cannot be caught, so the blocking wait after it ends. status and signal keep
            // their defaults; killed_at_deadline tells this case apart.
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
            end.killed_at_deadline = true;
            child.pid = -1;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Read only after the loop, when the child has ended and its output is complete.
    end.output = captured_text(&child.output);
    end.errors = captured_text(&child.errors);
    return end;
}

ChildEnd run_child(const ChildLaunch& launch, std::chrono::milliseconds deadline) {
    Child child = start_child(launch);
    return finish_child(child, deadline);
}

std::string describe(const ChildEnd& end) {
    // Tested first, because a child killed at the deadline has neither a status nor a signal
    // recorded.
    if (end.killed_at_deadline)
        return "still running at the deadline";
    if (end.status >= 0)
        return "exit status " + std::to_string(end.status);
    if (end.signal != 0)
        return "killed by signal " + std::to_string(end.signal) + " (" + strsignal(end.signal) + ")";
    return "not started";
}

std::vector<std::string> own_environment(const std::string& left_out) {
    std::vector<std::string> settings;
    // The empty prefix needs its own test: every string starts with it, so all settings would be
    // left out. With "VGA_", a setting such as VGA_VIDEO=headless is dropped.
    for (char** setting = environ; *setting != nullptr; ++setting)
        if (left_out.empty() || !std::string_view(*setting).starts_with(left_out))
            settings.emplace_back(*setting);
    return settings;
}
