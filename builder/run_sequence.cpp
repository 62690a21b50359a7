#include "builder/run_sequence.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "builder/blend_table_builder.h"
#include "builder/build_problem.h"
#include "builder/command_line.h"
#include "builder/run_judging.h"
#include "display/display_builder.h"
#include "display/pc_services.h"
#include "files/output_file.h"
#include "palette/palette_file.h"
#include "palette/palette_warnings.h"

std::FILE* source_file;
std::FILE* output_file;

// Both names as given, for messages about the files.
static const char* source_file_name;
static const char* output_file_name;

// Where the console texts go: standard output, as they always did; standard error when
// the output file is standard output itself, so that the table has that stream alone;
// nowhere in a batch run.
static std::FILE* console = stdout;

void show_usage() {
    if (console == nullptr)
        return;
    std::fputs("\n\nGLAZEMIX -- Creates palette maps for transparency.\n\n", console);
    std::fputs("Usage:  GLAZEMIX <palettefilename> <outputfilename>\n\n", console);
    std::fputs("For example:  'GLAZEMIX vantorpal.pal vantorpal.map'\n", console);
    std::fputs("would create transparent palettes based on vantorpal.pal\n", console);
    std::fputs("save them in glazemix.map.\n\n", console);
}

int show_credits() {
    if (console != nullptr)
        std::fputs("\n\n\nGLAZEMIX, by the glazemix developers.\n"
                   "Bug reports and palettes welcome: see man glazemix.\n\n",
                   console);
    return -1;
}

// The message and the usage text on the console, as they always were; the system's
// reason after them, on standard error.
static void tell_unopened(const char* name) {
    const int error = errno;
    if (console != nullptr) {
        std::fprintf(console, "Couldn't open %s.\n\n\n", name);
        show_usage();
        std::fflush(console);
    }
    std::fprintf(stderr, "glazemix: %s: %s.\n", name, std::strerror(error));
}

// True when the output, the report or its picture is the program's own standard output.
static bool writes_standard_output(const BuilderOptions* options, const char* output_name) {
    for (const char* name : {output_name, options->report_name, options->picture_name, options->suggestion_name})
        if (name != nullptr && names_file_of_descriptor(name, STDOUT_FILENO))
            return true;
    return false;
}

int check_arguments(int argc, char** argv, const BuilderOptions* options) {
    if (argc < 3) {
        if (console != nullptr)
            show_usage();
        else
            std::fprintf(stderr, "glazemix: no %s file named (see --help).\n", argc < 2 ? "palette" : "output");
        return 0;
    }
    // Neither may be the trace or the screenshot of the emulated PC.
    protect_program_file(argv[1], "the palette");
    protect_program_file(argv[2], "the output");
    source_file = std::fopen(argv[1], "r");
    if (source_file == nullptr) {
        tell_unopened(argv[1]);
        return 0;
    }
    source_file_name = argv[1];
    output_file_name = argv[2];
    // Refused before the output is opened, so that nothing is touched.
    if (const char* reason = unreadable_palette_stream(source_file); reason != nullptr) {
        note_build_problem(ProblemFile::source, reading_the_palette, "%s", reason);
        report_build_problem(source_file_name, output_file_name);
        return 0;
    }
    if (names_file_of_stream(argv[2], source_file)) {
        note_build_problem(ProblemFile::output, "write", "it is the same file as the palette %s", argv[1]);
        report_build_problem(source_file_name, output_file_name);
        return 0;
    }
    if (!judging_outputs_usable(options, argv[1], argv[2]))
        return 0;
    output_file = open_output_file(argv[2]);
    if (output_file == nullptr) {
        tell_unopened(argv[2]);
        return 0;
    }
    return -1;
}

int run_builder(const BuilderCommand* command) {
    clear_frame(0);
    present_frame();
    const int built = build_blend_table(source_file, output_file, command);
    std::fclose(source_file);
    // The output takes the table, or the header alone of a stopped text build, only now;
    // a build that failed, or a stopped one in another format, leaves it as it was. Most
    // of what a build writes is still buffered: a full disk shows here.
    if (build_problem_noted() || build_left_output_unwritten())
        discard_output_file();
    else if (!commit_output_file())
        note_write_problem(output_left_incomplete() ? output_file_name : nullptr);
    // A build that computed nothing has no picture to look at: its message follows
    // at once, once the text screen is back.
    if (built != 0)
        read_key();
    return 0;
}

int glazemix_main(int argc, char** argv) {
    int exit_status = 0;
    BuilderCommand command;
    const int first_name = read_command_line(argc, argv, &command, &exit_status);
    if (first_name == 0)
        return exit_status;
    console = stdout;
    if (command.batch) {
        console = nullptr;
        run_unattended();
    } else if (writes_standard_output(&command.options, argc - first_name >= 2 ? argv[first_name + 1] : nullptr)) {
        console = stderr;
    }
    // The names as if they came first: argv[first_name - 1] stands in for the program's.
    // 1, not 0, when nothing ran, so that a script can tell.
    if (static_cast<std::int16_t>(check_arguments(argc - first_name + 1, argv + first_name - 1, &command.options)) == 0)
        return 1;
    command.options.output_name = output_file_name;
    command.options.source_name = source_file_name;
    command.options.options_given = command.options_given.c_str();
    init_display();
    while (static_cast<std::int16_t>(run_builder(&command)) == -1) {
    }
    close_display();
    // Noted while the graphics screen was up, like the build problems.
    print_palette_warnings("glazemix", source_file_name);
    if (build_problem_noted()) {
        report_build_problem(source_file_name, output_file_name);
        return 1;
    }
    if (*output_file_notice() != '\0')
        std::fprintf(stderr, "glazemix: %s: %s.\n", output_file_name, output_file_notice());
    if (build_was_stopped())
        std::fprintf(stderr, "glazemix: %s: stopped by a keystroke; the file %s.\n", output_file_name,
                     build_left_output_unwritten() ? "is left as it was" : "holds the header alone");
    if (!write_judging(&command.options, source_file_name) || !compare_finished_table(&command.options))
        return 1;
    const int credits = show_credits();
    return command.batch ? 0 : credits;
}
