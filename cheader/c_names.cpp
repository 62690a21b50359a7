// The names an array of a header must not take: the keywords of C (to C23) and C++ (to
// C++20), the names the C library and POSIX declare in the headers an engine includes,
// and the forms they keep for themselves.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "cheader/c_header.h"

// c_name_problem and taken both search this table, so a word added here is refused when given and
// gets a suffix when made from a file name. Matching is exact, capitals included: int is listed,
// Int is not.
static constexpr std::string_view keywords[] = {
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32", "_Decimal64",
    "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "alignas", "alignof", "and", "and_eq",
    "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char", "char16_t", "char32_t", "char8_t",
    "class", "co_await", "co_return", "co_yield", "compl", "concept", "const", "const_cast", "consteval", "constexpr",
    "constinit", "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private",
    "protected", "public", "register", "reinterpret_cast", "requires", "restrict", "return", "short", "signed",
    "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
    "throw", "true", "try", "typedef", "typeid", "typename", "typeof", "typeof_unqual", "union", "unsigned", "using",
    "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
};

// Functions, objects and macros of the C library's headers and of the POSIX headers
// most programs include (unistd.h, fcntl.h, sys/stat.h, strings.h, dirent.h, poll.h),
// and main. Type names end in "_t", a form POSIX keeps whole; the errno, signal and
// locale macros have forms of their own (reserved_form below).
static constexpr std::string_view library_names[] = {
    // stdio.h
    "BUFSIZ", "EOF", "FILE", "FILENAME_MAX", "FOPEN_MAX", "L_tmpnam", "NULL", "SEEK_CUR", "SEEK_END", "SEEK_SET",
    "TMP_MAX", "clearerr", "ctermid", "dprintf", "fclose", "fdopen", "feof", "ferror", "fflush", "fgetc", "fgetpos",
    "fgets", "fileno", "flockfile", "fmemopen", "fopen", "fprintf", "fputc", "fputs", "fread", "freopen", "fscanf",
    "fseek", "fseeko", "fsetpos", "ftell", "ftello", "funlockfile", "fwrite", "getc", "getc_unlocked", "getchar",
    "getdelim", "getline", "gets", "open_memstream", "pclose", "perror", "popen", "printf", "putc", "putc_unlocked",
    "putchar", "puts", "remove", "rename", "renameat", "rewind", "scanf", "setbuf", "setvbuf", "snprintf", "sprintf",
    "sscanf", "stderr", "stdin", "stdout", "tempnam", "tmpfile", "tmpnam", "ungetc", "vdprintf", "vfprintf",
    "vfscanf", "vprintf", "vscanf", "vsnprintf", "vsprintf", "vsscanf",
    // stdlib.h
    "EXIT_FAILURE", "EXIT_SUCCESS", "MB_CUR_MAX", "RAND_MAX", "a64l", "abort", "abs", "aligned_alloc", "at_quick_exit",
    "atexit", "atof", "atoi", "atol", "atoll", "bsearch", "calloc", "div", "drand48", "erand48", "exit", "free",
    "getenv", "getsubopt", "grantpt", "initstate", "jrand48", "l64a", "labs", "lcong48", "ldiv", "llabs", "lldiv",
    "lrand48", "malloc", "mblen", "mbstowcs", "mbtowc", "mkdtemp", "mkstemp", "mktemp", "mrand48", "nrand48",
    "posix_memalign", "posix_openpt", "ptsname", "putenv", "qsort", "quick_exit", "rand", "random", "realloc",
    "realpath", "seed48", "setenv", "setstate", "srand", "srand48", "srandom", "strtod", "strtof", "strtol",
    "strtold", "strtoll", "strtoul", "strtoull", "system", "unlockpt", "unsetenv", "wcstombs", "wctomb",
    // string.h, strings.h
    "bcmp", "bcopy", "bzero", "ffs", "index", "memccpy", "memchr", "memcmp", "memcpy", "memmove", "memset", "rindex",
    "stpcpy", "stpncpy", "strcasecmp", "strcat", "strchr", "strcmp", "strcoll", "strcpy", "strcspn", "strdup",
    "strerror", "strerror_r", "strlen", "strncasecmp", "strncat", "strncmp", "strncpy", "strndup", "strnlen",
    "strpbrk", "strrchr", "strsignal", "strspn", "strstr", "strtok", "strtok_r", "strxfrm",
    // ctype.h
    "isalnum", "isalpha", "isascii", "isblank", "iscntrl", "isdigit", "isgraph", "islower", "isprint", "ispunct",
    "isspace", "isupper", "isxdigit", "toascii", "tolower", "toupper",
    // math.h, complex.h
    "HUGE_VAL", "I", "INFINITY", "M_1_PI", "M_2_PI", "M_2_SQRTPI", "M_E", "M_LN10", "M_LN2", "M_LOG10E", "M_LOG2E",
    "M_PI", "M_PI_2", "M_PI_4", "M_SQRT1_2", "M_SQRT2", "NAN", "acos", "acosh", "asin", "asinh", "atan", "atan2",
    "atanh", "cbrt", "ceil", "complex", "copysign", "cos", "cosh", "erf", "erfc", "exp", "exp2", "expm1", "fabs",
    "fdim", "floor", "fma", "fmax", "fmin", "fmod", "fpclassify", "frexp", "gamma", "hypot", "ilogb", "imaginary",
    "isfinite", "isgreater", "isgreaterequal", "isinf", "isless", "islessequal", "islessgreater", "isnan",
    "isnormal", "isunordered", "j0", "j1", "jn", "ldexp", "lgamma", "llrint", "llround", "log", "log10", "log1p",
    "log2", "logb", "lrint", "lround", "modf", "nan", "nearbyint", "nextafter", "nexttoward", "pow", "remainder",
    "remquo", "rint", "round", "scalbln", "scalbn", "signbit", "signgam", "sin", "sinh", "sqrt", "tan", "tanh",
    "tgamma", "trunc", "y0", "y1", "yn",
    // time.h
    "CLOCKS_PER_SEC", "asctime", "clock", "clock_getres", "clock_gettime", "clock_settime", "ctime", "daylight",
    "difftime", "getdate", "gmtime", "localtime", "mktime", "nanosleep", "strftime", "strptime", "time",
    "timespec_get", "timezone", "tzname", "tzset",
    // signal.h, setjmp.h, locale.h, errno.h, assert.h, stdarg.h, stddef.h, limits.h
    "CHAR_BIT", "CHAR_MAX", "CHAR_MIN", "INT_MAX", "INT_MIN", "LLONG_MAX", "LLONG_MIN", "LONG_MAX", "LONG_MIN",
    "MB_LEN_MAX", "PATH_MAX", "SCHAR_MAX", "SCHAR_MIN", "SHRT_MAX", "SHRT_MIN", "UCHAR_MAX", "UINT_MAX", "ULLONG_MAX",
    "ULONG_MAX", "USHRT_MAX", "alarm", "assert", "errno", "kill", "killpg", "localeconv", "longjmp", "offsetof",
    "pause", "raise", "setjmp", "setlocale", "sigaction", "sigaddset", "sigdelset", "sigemptyset", "sigfillset",
    "sigismember", "siglongjmp", "signal", "sigpending", "sigprocmask", "sigsetjmp", "sigsuspend", "sigwait",
    "unreachable", "va_arg", "va_copy", "va_end", "va_start",
    // unistd.h, fcntl.h, sys/stat.h, dirent.h, poll.h, sys/select.h
    "access", "chdir", "chmod", "chown", "close", "closedir", "confstr", "creat", "crypt", "dup", "dup2", "environ",
    "execl", "execle", "execlp", "execv", "execve", "execvp", "faccessat", "fchdir", "fchmod", "fchown", "fcntl",
    "fdatasync", "fork", "fstat", "fsync", "ftruncate", "getcwd", "getegid", "geteuid", "getgid", "getgroups",
    "gethostname", "getlogin", "getopt", "getpgid", "getpgrp", "getpid", "getppid", "getsid", "getuid", "isatty",
    "lchown", "link", "lseek", "lstat", "main", "mkdir", "mkfifo", "mknod", "nice", "open", "openat", "opendir",
    "optarg", "opterr", "optind", "optopt", "pathconf", "pipe", "poll", "pread", "pwrite", "read", "readdir",
    "readlink", "rewinddir", "rmdir", "seekdir", "select", "setegid", "seteuid", "setgid", "setpgid", "setsid",
    "setuid", "sleep", "stat", "swab", "symlink", "sync", "sysconf", "tcgetpgrp", "tcsetpgrp", "telldir", "truncate",
    "ttyname", "umask", "unlink", "usleep", "write",
};

// Equality covers the whole name, so printf2 does not match printf; find returns last when nothing
// matches.
static bool listed(std::string_view name, const std::string_view* first, const std::string_view* last) {
    return std::find(first, last, name) != last;
}

// These three tests compare plain ASCII ranges, so the answer does not change with the locale and
// a negative char needs no cast. The bytes of an accented UTF-8 letter fail them all:
// c_name_problem refuses such a name and c_array_name treats the bytes as separators.
static bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
static bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
static bool is_letter(char c) {
    return is_upper(c) || (c >= 'a' && c <= 'z');
}

// What the C library keeps at the start of a name for its own macros, and why; nullptr
// for a name free of them.
static const char* reserved_form(std::string_view name) {
    // The length is tested first because name[1] is read. E alone is free, and so is Echo with its
    // small second letter; EGA and E2 are not.
    if (name.size() >= 2 && name[0] == 'E' && (is_upper(name[1]) || is_digit(name[1])))
        return "E and a capital or a digit begin errno.h's macros";
    // The size test ensures the fourth character that is read next. SIG alone and SIGma pass,
    // while SIGNAL and SIG_map are caught.
    if (name.starts_with("SIG") && name.size() > 3 && (is_upper(name[3]) || name[3] == '_'))
        return "SIG and a capital or an underscore begin signal.h's macros";
    if (name.starts_with("LC_") && name.size() > 3 && is_upper(name[3]))
        return "LC_ and a capital begin locale.h's macros";
    return nullptr;
}

// A name POSIX keeps for a type, or one the library or the languages take.
static bool taken(std::string_view name) {
    // reserved_form is not asked here because c_array_name, the only caller, has already put
    // table_ before such names. c_name_problem makes these three tests one by one instead, to give
    // each its own reason.
    return name.ends_with("_t") || listed(name, std::begin(keywords), std::end(keywords)) ||
           listed(name, std::begin(library_names), std::end(library_names));
}

// The first test that fails gives the message, so a name with several problems reports one. `name`
// must not be null, since the string_view measures its length.
std::string c_name_problem(const char* name) {
    const std::string_view text = name;
    // The empty test comes first because text[0] and back() need a character. The letter test also
    // rules out a leading underscore, back() a trailing one and find a double one: vga_blend
    // passes, while _vga, vga_ and vga__blend fail.
    const bool identifier = !text.empty() && is_letter(text[0]) && text.back() != '_' &&
                            text.find("__") == std::string_view::npos &&
                            std::all_of(text.begin(), text.end(), [](char c) { return is_letter(c) || is_digit(c) || c == '_'; });
    const std::string quoted = "'" + std::string(text) + "'";
    if (!identifier)
        return quoted + " is not a C identifier of letters, digits and single underscores that begins with a letter";
    // This comes before the _t test because char8_t, char16_t, char32_t and wchar_t are in the
    // keyword table too and are to be reported as keywords.
    if (listed(text, std::begin(keywords), std::end(keywords)))
        return quoted + " is a C or C++ keyword";
    if (text.ends_with("_t"))
        return quoted + " ends in _t, which POSIX keeps for its types";
    // This comes before the reserved forms because EOF and EXIT_FAILURE are listed names that also
    // begin with E and a capital; here they get the more exact reason.
    if (listed(text, std::begin(library_names), std::end(library_names)))
        return quoted + " is declared by the C library or POSIX";
    if (const char* why = reserved_form(text))
        return quoted + " is kept by the C library: " + why;
    return "";
}

// Cuts the path down to a base name, reduces that to letters, digits and single underscores, then
// adds a prefix or suffix where it would clash. Any result but `fallback` passes c_name_problem,
// so a new rule there needs its counterpart here.
std::string c_array_name(const char* output_name, const char* fallback) {
    std::string_view base = output_name != nullptr ? output_name : "";
    // Folders go before the extension, or a dot in a folder would be taken for one: out.d/blend
    // would shrink to out. A path that ends in a slash leaves an empty base and so gives
    // `fallback`.
    if (const std::size_t slash = base.find_last_of('/'); slash != std::string_view::npos)
        base.remove_prefix(slash + 1);
    // A dot at the very start is no extension, so .blend gives blend. Only the last dot cuts:
    // vga.blend.h becomes vga.blend, whose dot the loop below turns into an underscore.
    if (const std::size_t dot = base.find_last_of('.'); dot != std::string_view::npos && dot > 0)
        base = base.substr(0, dot);
    std::string name;
    // An underscore is added only after a letter or digit, so leading separators vanish and a run
    // of them leaves one: --vga--16 gives vga_16.
    for (const char c : base) {
        if (is_letter(c) || is_digit(c))
            name.push_back(c);
        else if (!name.empty() && name.back() != '_')
            name.push_back('_');
    }
    // One pop is enough, since the loop never puts two underscores in a row. Without it blend-.h
    // would give blend_, which c_name_problem refuses.
    if (!name.empty() && name.back() == '_')
        name.pop_back();
    // A name such as ---.h ends here. `fallback` skips the checks below, so the caller must pass a
    // name that is already usable.
    if (name.empty())
        return fallback;
    // This comes before the test for taken names: EOF.h becomes table_EOF here, which is on no
    // list and so gets no suffix.
    if (is_digit(name[0]) || reserved_form(name) != nullptr)
        name.insert(0, "table_");
    // The name is tested with its prefix, so both can be added: 1_t.h becomes table_1_t and then,
    // as it still ends in _t, table_1_t_table. One suffix suffices, since no list entry ends in
    // _table.
    if (taken(name))
        name += "_table";
    return name;
}
