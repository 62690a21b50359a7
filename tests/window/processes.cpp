/*
 * Starts programs with posix_spawn, waits for them under a time limit and collects what they
 * print. Both ways of starting first list what to do with the standard streams and then hand that
 * list to one shared helper, which also destroys it. A long-running program is started with its
 * output going to files and is waited for separately; a short tool is run to its end in one call,
 * its output read through a pipe. Two small helpers look up a program in PATH and read a file
 * whole.
 */
#include "tests/window/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The pointers lead into the caller's strings, which must outlive them and stay unchanged. The
// null at the end is what marks the end of argv and envp.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Takes both lists by value because argv needs writable text that lives until the call is over.
// The first argument must be a path, as PATH is not searched. The file actions are destroyed
// whether or not the start succeeds, so callers must not use them again; a failed start gives -1.
pid_t spawn(std::vector<std::string> arguments, std::vector<std::string> environment,
            posix_spawn_file_actions_t* files, bool new_session = false) {
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (new_session) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], files, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(files);
    return failed ? -1 : pid;
}

}  // namespace

pid_t start_process(const Launch& launch) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // File actions run in the order they were added, so relative paths in the ones below are
    // resolved in this directory.
    if (!launch.directory.empty()) posix_spawn_file_actions_addchdir_np(&files, launch.directory.c_str());
    // A session leader that opens a terminal makes it its controlling terminal.
    if (!launch.terminal.empty()) posix_spawn_file_actions_addopen(&files, 0, launch.terminal.c_str(), O_RDWR, 0);
    else if (launch.input >= 0) posix_spawn_file_actions_adddup2(&files, launch.input, 0);
    else posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, launch.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, launch.error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return spawn(launch.arguments, launch.environment, &files, !launch.terminal.empty());
}

// Looks every 10 ms and returns the raw wait status, to be taken apart with WIFEXITED and its
// like. When time runs out, the process is killed and the result is empty.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // Collects the killed process, so that no zombie stays behind.
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

// Returns the tool's standard output and exit status; its error output is discarded. The time
// limit covers reading and waiting together. If the pipe or the start fails, the result is
// returned as it was created.
ToolRun run_tool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 std::chrono::milliseconds timeout) {
    ToolRun run;
    int pipe_ends[2];
    // Close-on-exec keeps both pipe ends out of the started tool. The copy made on descriptor 1
    // does not inherit the flag and stays open.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, pipe_ends[1], 1);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const pid_t pid = spawn(arguments, environment, &files);
    // As long as this process held a write end, the read below would never see the end of the
    // output.
    close(pipe_ends[1]);
    if (pid < 0) {
        close(pipe_ends[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd output{pipe_ends[0], POLLIN, 0};
        // A timeout or an interrupted wait goes back to the top, where the time left is worked out
        // afresh and ends the loop once it is used up.
        if (poll(&output, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[65536];
        const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got <= 0) break;  // end of output: the tool is ending
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The tool may close its output a little before it exits, so it gets at least 100 ms even when
    // the limit has already passed.
    const std::optional<int> status = wait_for_exit(pid, std::max(left, std::chrono::milliseconds(100)));
    // A tool that was killed, by a signal of its own or for running too long, does not count as
    // ended, and its status is -1.
    run.ended = status && WIFEXITED(*status);
    run.status = run.ended ? WEXITSTATUS(*status) : -1;
    return run;
}

// Returns the first match in PATH order, or an empty string if there is none. An empty entry in
// PATH means the current directory.
std::string find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream directories(path ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_whole_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
