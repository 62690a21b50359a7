// Child processes for the window tests: programs started with an environment of
// the test's choosing, waited for with a deadline, and tools whose output is read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct Launch {
    std::vector<std::string> arguments;  // the program's path first
    std::vector<std::string> environment;  // NAME=VALUE, the whole environment
    std::string directory;                 // working directory; "" for the test's own
    std::string output_path;               // standard output and error go to files here
    std::string error_path;
    int input = -1;  // standard input: this descriptor, or /dev/null when -1
    // When set, the program leads a session of its own with this terminal as its
    // controlling terminal and standard input (in place of `input`).
    std::string terminal;
};

// -1 when the program could not be started.
pid_t start_process(const Launch& launch);

// The wait status, or nothing when the process has not ended by the deadline
// (it is then killed).
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout);

struct ToolRun {
    bool ended = false;  // false: killed at the deadline
    int status = -1;     // exit status when it exited
    std::string output;  // standard output
};
ToolRun run_tool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 std::chrono::milliseconds timeout);

// The full path of `name` in the directories of PATH, or "".
std::string find_in_path(const std::string& name);

std::string read_whole_file(const std::string& path);
