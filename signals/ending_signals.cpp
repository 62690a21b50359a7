#include "signals/ending_signals.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int standard_ending_signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                                           SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM,
                                           SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// The real-time signals the kernel has, from the first, which the C library keeps for its
// threads below SIGRTMIN.
constexpr int first_real_time_signal = 32;

constexpr int most_cleanups = 4;
constinit EndingCleanup cleanups[most_cleanups]{};
constinit std::atomic<int> cleanup_count{0};

constinit bool handler_installed = false;
// What each signal did before the handler came: the default action, or a handler that was
// there first.
constinit struct sigaction earlier_actions[NSIG]{};

// The kernel's own record of a signal's action, for the signals the C library keeps: only
// copied whole and compared with the default's, all zeros, so its layout (the
// architecture's) does not matter here. Larger than any architecture's.
struct KernelAction {
    unsigned long words[8];
};
constexpr unsigned long kernel_signal_set_bytes = (_NSIG - 1) / 8;

bool kernel_action(int number, const KernelAction* action, KernelAction* old) {
    return syscall(SYS_rt_sigaction, number, action, old, kernel_signal_set_bytes) == 0;
}

bool is_kept_by_the_c_library(int number) {
    return number >= first_real_time_signal && number < SIGRTMIN;
}

bool has_handler(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) ? action.sa_sigaction != nullptr
                                          : action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

void on_ending_signal(int number, siginfo_t* info, void* context);

// True when the handler is installed for `number`; false when the signal is ignored and
// stays so.
bool install_for(int number) {
    struct sigaction earlier {};
    sigaction(number, nullptr, &earlier);
    if (!(earlier.sa_flags & SA_SIGINFO) && earlier.sa_handler == SIG_IGN)
        return false;
    earlier_actions[number] = earlier;
    struct sigaction own {};
    own.sa_sigaction = on_ending_signal;
    own.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&own.sa_mask);
    return sigaction(number, &own, nullptr) == 0;
}

// The signals the C library keeps take the handler as the kernel holds it for `model`, one
// it was installed for, while they have their default action: the C library gives them a
// handler of its own once it needs them.
void install_for_kept_signals(int model) {
    KernelAction handler{};
    if (!kernel_action(model, nullptr, &handler))
        return;
    const KernelAction default_action{};
    for (int number = first_real_time_signal; number < SIGRTMIN; ++number) {
        KernelAction current{};
        if (kernel_action(number, nullptr, &current) && std::memcmp(&current, &default_action, sizeof current) == 0)
            kernel_action(number, &handler, nullptr);
    }
}

void install_handler() {
    int model = 0;
    for (int number : standard_ending_signals)
        if (install_for(number) && model == 0)
            model = number;
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        if (install_for(number) && model == 0)
            model = number;
    if (model != 0)
        install_for_kept_signals(model);
}

void unblock(int number) {
    // Through the kernel: the C library's call leaves the signals it keeps as they are.
    unsigned long set[(kernel_signal_set_bytes + sizeof(unsigned long) - 1) / sizeof(unsigned long)]{};
    const auto bit = static_cast<unsigned>(number - 1);
    set[bit / (8 * sizeof(unsigned long))] |= 1ul << (bit % (8 * sizeof(unsigned long)));
    syscall(SYS_rt_sigprocmask, SIG_UNBLOCK, set, nullptr, kernel_signal_set_bytes);
}

// Async-signal-safe.
void on_ending_signal(int number, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    run_ending_cleanups();
    const struct sigaction& earlier = earlier_actions[number];
    if (!has_handler(earlier))
        end_by_signal(number);
    struct sigaction own {};
    sigaction(number, &earlier, &own);
    if (earlier.sa_flags & SA_SIGINFO)
        earlier.sa_sigaction(number, info, context);
    else
        earlier.sa_handler(number);
    // Still here: the earlier handler lets the process go on. Ours stays for the next one.
    sigaction(number, &own, nullptr);
    errno = saved_errno;
}

}  // namespace

void add_ending_cleanup(EndingCleanup cleanup) {
    const int count = cleanup_count.load();
    if (count == most_cleanups)
        std::abort();  // a mistake of the program's, found by its first run
    cleanups[count] = cleanup;
    cleanup_count.store(count + 1);
    if (!handler_installed) {
        handler_installed = true;
        install_handler();
    }
}

void run_ending_cleanups() {
    const int count = cleanup_count.load();
    for (int i = 0; i < count; ++i)
        cleanups[i]();
}

void end_by_signal(int number) {
    if (is_kept_by_the_c_library(number)) {
        const KernelAction default_action{};
        kernel_action(number, &default_action, nullptr);
    } else {
        signal(number, SIG_DFL);
    }
    unblock(number);
    // To this thread, as raise would, which refuses the signals the C library keeps.
    syscall(SYS_tgkill, getpid(), gettid(), number);
    _exit(128 + number);  // the status a shell shows for the signal, should it not end the process
}

void hold_all_signals(HeldSignals* previous) {
    HeldSignals all{};
    for (unsigned long& word : all.kernel_mask)
        word = ~0ul;
    syscall(SYS_rt_sigprocmask, SIG_BLOCK, all.kernel_mask, previous->kernel_mask, kernel_signal_set_bytes);
}

void release_signals(const HeldSignals* previous) {
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, previous->kernel_mask, nullptr, kernel_signal_set_bytes);
}
