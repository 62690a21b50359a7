// A small program of the emulated PC for the process tests: it creates the file
// named by its first argument (so a test sees whether main ran), then performs
// the actions its second argument spells, one letter each, and prints a line per
// keyboard result:
//   g  set mode 13h and draw the probe picture     t  set mode 03h
//   p  key_pending                                  r  read_key
//   o  write 3C4h 02h and read 3DAh                 v  wait for a vertical retrace
//   w  key_pending until a keystroke waits (one line for the lot)
//   h  a cleanup handler of its own for SIGUSR1 and SIGTERM, as a program that
//      writes a temporary file has: it removes the first argument's file, puts
//      back the handler it found and raises the signal again
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "display/pc_services.h"
#include "tests/emupc/probe_picture.h"

static void draw_probe_picture() {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            memory_write_byte(video_memory + static_cast<std::uint32_t>(y * 320 + x), probe_colour(x, y));
}

static void wait_vertical_retrace() {
    while (port_in_byte(0x3DA) & 0x08) {
    }
    while (!(port_in_byte(0x3DA) & 0x08)) {
    }
}

static const char* file_to_clean_up = "";
static struct sigaction found_actions[NSIG];

static void clean_up_and_end(int number) {
    unlink(file_to_clean_up);
    sigaction(number, &found_actions[number], nullptr);
    raise(number);
}

static void install_cleanup_handler() {
    for (int number : {SIGUSR1, SIGTERM}) {
        struct sigaction action {};
        action.sa_handler = clean_up_and_end;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, &found_actions[number]);
    }
}

int main(int argc, char** argv) {
    if (argc > 1) {
        file_to_clean_up = argv[1];
        if (std::FILE* marker = std::fopen(argv[1], "w")) std::fclose(marker);
    }
    const char* actions = argc > 2 ? argv[2] : "";
    for (const char* action = actions; *action; ++action) {
        switch (*action) {
        case 'g':
            bios_set_video_mode(0x13);
            draw_probe_picture();
            break;
        case 't': bios_set_video_mode(0x03); break;
        case 'p': std::printf("pending %d\n", key_pending()); break;
        case 'r': std::printf("read %d\n", read_key()); break;
        case 'o':
            port_out_byte(0x3C4, 0x02);
            port_in_byte(0x3DA);
            break;
        case 'v': wait_vertical_retrace(); break;
        case 'w': {
            while (key_pending() == 0) {
            }
            std::printf("pending -1\n");
            break;
        }
        case 'h': install_cleanup_handler(); break;
        default: std::printf("unknown action %c\n", *action); return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
