// The PC services both programs stand on: direct port I/O, stores into the first
// megabyte of the flat address space, the video BIOS (INT 10h) and the DOS keyboard
// (INT 21h). On DOS these are a port instruction, a pointer store and two software
// interrupts; here the emulated PC provides them. The programs reach the machine
// through nothing else.
#pragma once

#include <cstdint>

// Flat address of the 64 KiB VGA graphics window.
constexpr std::uint32_t video_memory = 0xA0000;

// Writes one byte to an I/O port.
void port_out_byte(std::uint16_t port, std::uint8_t value);
// One 16-bit access: the low byte reaches `port`, the high byte `port` + 1.
void port_out_word(std::uint16_t port, std::uint16_t value);
// Reads one byte from an I/O port.
std::uint8_t port_in_byte(std::uint16_t port);

// A byte store to a flat address, as `*(uint8_t*)address = value` would be.
void memory_write_byte(std::uint32_t address, std::uint8_t value);
// A 32-bit store to a flat address (little endian), as `*(uint32_t*)address = value`.
void memory_write_dword(std::uint32_t address, std::uint32_t value);

// INT 10h, AH = 0Fh: the current video mode (AL).
std::uint8_t bios_get_video_mode();
// INT 10h, AH = 00h: sets a video mode (AL), with the BIOS's register values,
// cleared video memory and, for mode 13h, the default 256-colour palette.
void bios_set_video_mode(std::uint8_t mode);

// INT 21h, AH = 0Bh: -1 while a keystroke waits, else 0. Does not consume it.
int key_pending();
// INT 21h, AH = 08h: waits for a keystroke, removes it from the queue without echo
// and returns its character code, 0-255.
int read_key();

// No DOS service: the PC is told that nobody is at it, as for a batch job. From then on
// no keystroke comes from any source (key_pending reports none, read_key returns 0 at
// once), and entering graphics opens no window unless the user asked for one.
void run_unattended();

// No DOS service: the PC is told of a file the program reads or writes (`role` says which,
// "the palette"), before the program writes any. The emulated PC's own files, the trace and
// the screenshot, may not be one of them: one that is ends the program at once, with one
// line on standard error and status 1, nothing written.
void protect_program_file(const char* name, const char* role);
