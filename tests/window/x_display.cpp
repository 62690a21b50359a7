/*
 * Runs a virtual X server for the window tests and drives the windows on it through the xdotool
 * and xwd programs and one direct Xlib message. A successful start() must come first, because it
 * learns the display name that every later call hands to its tool or connection. wait_for_window()
 * then gives a window id as decimal text, which the grabbing, typing and closing calls take.
 * Pictures travel from xwd's standard output through decode_xwd() into an RgbImage. Failures come
 * back as false or an empty string, with a reason only from start() and decode_xwd().
 */
#include "tests/window/x_display.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Generous: a loaded two-core machine may take seconds to start a server or map
// a window. Nothing here measures speed.
constexpr auto server_start_timeout = 30s;
constexpr auto tool_timeout = 30s;
constexpr auto window_timeout = 60s;
// The limit is tested between grabs, so a grab under way when it passes still runs on, up to its
// own tool_timeout.
constexpr auto steady_timeout = 60s;
constexpr auto steady_interval = 100ms;
// With steady_interval between them, four equal grabs mean the picture stood still for at least
// 300 ms.
constexpr int steady_grabs = 4;  // equal grabs in a row

// The caller makes sure that four bytes exist at `at`. Each byte goes through unsigned char first,
// since a plain char of 0x80 or more may be negative and would fill the upper bits with ones.
// Bytes 00 00 05 00 give 1280.
std::uint32_t big_endian_32(const std::string& file, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + i])); };
    return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

// An 8-bit channel of a pixel value through its mask.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    // The mask must not be zero, or the shift would be by 32 bits, which is undefined;
    // decode_xwd() checks for eight set bits beforehand. Pixel 0x123456 with mask 0x00FF00 leaves
    // 0x3400, and the shift by 8 gives 0x34.
    return static_cast<std::uint8_t>((pixel & mask) >> std::countr_zero(mask));
}

// The full path of `name` in the directories of PATH, or "".
std::string find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream directories(path ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        // An empty entry in PATH, as between the colons of "/bin::/opt", stands for the current
        // directory.
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// A tool run to its end with `environment`; its standard output kept, its errors not.
ChildEnd run_tool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                  std::chrono::milliseconds timeout = tool_timeout) {
    ChildLaunch tool;
    tool.arguments = arguments;
    tool.environment = environment;
    // With the error text dropped, callers judge a tool by its status and standard output alone.
    tool.errors.kind = Stream::null_device;
    return run_child(tool, timeout);
}

}  // namespace

bool decode_xwd(const std::string& file, RgbImage* picture, std::string* why) {
    // The header: big-endian 32-bit fields, then the window's name, then the
    // colour map entries, then the pixels.
    enum Field {
        // The order is the file's layout: a field's value times four is its byte offset, so
        // bits_per_pixel, the twelfth, lies at byte 44. Fields that go unused must stay to keep
        // the later ones in place, and fields_read counts them all: 20 fields, 80 bytes.
        header_size, file_version, pixmap_format, pixmap_depth, pixmap_width, pixmap_height, x_offset, byte_order,
        bitmap_unit, bitmap_bit_order, bitmap_pad, bits_per_pixel, bytes_per_line, visual_class, red_mask,
        green_mask, blue_mask, bits_per_rgb, colormap_entries, color_count, fields_read,
    };
    constexpr std::uint32_t xwd_version = 7;
    constexpr std::uint32_t z_pixmap = 2;
    constexpr std::uint32_t true_color = 4;
    constexpr std::uint32_t direct_color = 5;  // each channel goes through the colour map
    constexpr std::uint32_t least_significant_first = 0;
    constexpr std::size_t color_entry_size = 12;  // pixel, then 16-bit red, green, blue at 4, 6, 8
    if (file.size() < 4 * static_cast<std::size_t>(fields_read)) {
        *why = "xwd output too short";
        return false;
    }
    const auto field = [&](Field index) { return big_endian_32(file, 4 * static_cast<std::size_t>(index)); };
    const std::uint32_t bits = field(bits_per_pixel);
    const std::uint32_t visual = field(visual_class);
    const std::uint32_t masks[3] = {field(red_mask), field(green_mask), field(blue_mask)};
    // Eight set bits in each mask let channel() return a full 8-bit value without rescaling. The
    // pixel size may still be 32 bits, where the masks leave the spare byte out.
    if (field(file_version) != xwd_version || field(pixmap_format) != z_pixmap ||
        (visual != true_color && visual != direct_color) || (bits != 24 && bits != 32) ||
        std::popcount(masks[0]) != 8 || std::popcount(masks[1]) != 8 || std::popcount(masks[2]) != 8) {
        *why = "xwd output is not 24-bit colour";
        return false;
    }
    const int width = static_cast<int>(field(pixmap_width));
    const int height = static_cast<int>(field(pixmap_height));
    const std::size_t line = field(bytes_per_line);
    const std::size_t colors_at = field(header_size);
    const std::size_t colors = field(color_count);
    // The header size includes the window's name, so the colour entries start right after it. A
    // header of 110 bytes with 256 colours puts the first pixel at 110 + 12 * 256 = 3182.
    const std::size_t pixels_at = colors_at + color_entry_size * colors;
    // This check covers the reads below: rows are bytes_per_line apart, which may include padding,
    // and a direct-colour lookup can ask for entries up to 255.
    if (file.size() < pixels_at + line * static_cast<std::size_t>(height) || (visual == direct_color && colors < 256)) {
        *why = "xwd output shorter than its picture";
        return false;
    }
    // The shown 8-bit value of channel value `value` (0 red, 1 green, 2 blue).
    const auto shown = [&](int channel_index, std::uint8_t value) {
        if (visual == true_color) return value;
        // The channel value picks the entry by position. Blue (2) at value 200 is read at 12 * 200
        // + 4 + 2 * 2 = 2408 bytes past the start of the colour map.
        const std::size_t entry = colors_at + color_entry_size * value + 4 + 2 * static_cast<std::size_t>(channel_index);
        return static_cast<std::uint8_t>(file[entry]);  // the high byte of the 16-bit intensity
    };
    const bool low_first = field(byte_order) == least_significant_first;
    const std::size_t pixel_bytes = bits / 8;
    picture->width = width;
    picture->height = height;
    // The size_t factor comes first so that the whole product is computed in that type rather than
    // in int.
    picture->rgb.resize(static_cast<std::size_t>(3) * width * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = pixels_at + line * static_cast<std::size_t>(y) + pixel_bytes * static_cast<std::size_t>(x);
            std::uint32_t pixel = 0;
            for (std::size_t i = 0; i < pixel_bytes; ++i) {
                const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + i]));
                // Bytes 11 22 33 become 0x332211 when the lowest comes first, and 0x112233
                // otherwise. Counting down from pixel_bytes - 1 makes the second case work for
                // three and four bytes alike.
                pixel |= low_first ? byte << (8 * i) : byte << (8 * (pixel_bytes - 1 - i));
            }
            std::uint8_t* out = &picture->rgb[3 * (static_cast<std::size_t>(y) * width + x)];
            for (int c = 0; c < 3; ++c) out[c] = shown(c, channel(pixel, masks[c]));
        }
    }
    return true;
}

bool VirtualDisplay::start(std::string* why) {
    // All tools are looked for before the server starts, so a missing one is reported here and not
    // as a failed grab or key press in the middle of a test.
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
        if (find_in_path(tool).empty()) {
            *why = std::string(tool) + " is not installed (tools/setup.sh --tests installs xvfb, xdotool, x11-apps)";
            return false;
        }
    }
    // Xvfb picks a free display number and writes it to the descriptor -displayfd names:
    // its standard output, a pipe here.
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        *why = "no pipe for Xvfb";
        return false;
    }
    ChildLaunch xvfb;
    // -noreset keeps the server from resetting when its last client disconnects, which happens
    // here whenever a short-lived tool is the only client.
    xvfb.arguments = {find_in_path("Xvfb"), "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                      "-noreset"};
    xvfb.environment = own_environment();
    xvfb.output = {Stream::descriptor, "", pipe_ends[1]};
    xvfb.errors.kind = Stream::null_device;
    server = start_child(xvfb);
    // The parent's copy of the write end has to go: while it is open, the read below could not see
    // end of file if Xvfb died without answering.
    close(pipe_ends[1]);
    if (server.pid < 0) {
        close(pipe_ends[0]);
        *why = "Xvfb does not start";
        return false;
    }
    std::string number;
    pollfd reply{pipe_ends[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + server_start_timeout;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // Waiting in slices of 100 ms lets the loop look at the deadline again even when nothing
        // arrives.
        if (poll(&reply, 1, 100) <= 0) continue;
        char buffer[16];
        const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got <= 0) break;
        // The number can come in pieces, such as "1" and then "2\n", so only the newline shows
        // that it is complete.
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    if (number.find('\n') == std::string::npos) {
        stop();
        *why = "Xvfb started but opened no display";
        return false;
    }
    // The conversion drops the newline: "99\n" becomes 99, and the display name ":99".
    display_name = std::to_string(std::atoi(number.c_str()));
    display_name.insert(display_name.begin(), ':');
    return true;
}

void VirtualDisplay::stop() {
    // A negative pid means that no server was started. It must not reach kill(), which takes
    // negative numbers as process groups, or as every process it may signal for -1.
    if (server.pid < 0) return;
    kill(server.pid, SIGTERM);
    finish_child(server);
}

std::vector<std::string> VirtualDisplay::environment() const {
    return {"DISPLAY=" + display_name, "PATH=/usr/bin:/bin"};
}

std::string VirtualDisplay::wait_for_window(const std::string& title) const {
    // --sync makes xdotool itself wait for a match, so window_timeout is what ends a search for a
    // window that never appears. The title is used as a regular expression, anchored at both ends
    // to keep longer titles from matching.
    const ChildEnd search = run_tool(
        {find_in_path("xdotool"), "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, environment(),
        window_timeout);
    if (search.status != 0) return "";
    // Ids are printed one per line; the first is taken when several windows match.
    return search.output.substr(0, search.output.find('\n'));
}

bool VirtualDisplay::wait_until_gone(const std::string& title) const {
    const auto deadline = std::chrono::steady_clock::now() + window_timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const ChildEnd search =
            run_tool({find_in_path("xdotool"), "search", "--onlyvisible", "--name", "^" + title + "$"}, environment());
        // Empty output alone does not prove that the window is gone, so a search with status -1 is
        // repeated.
        if (search.status != -1 && search.output.empty()) return true;
        std::this_thread::sleep_for(steady_interval);
    }
    return false;
}

bool VirtualDisplay::grab(const std::string& window, RgbImage* picture) const {
    const ChildEnd dump = run_tool({find_in_path("xwd"), "-id", window, "-silent"}, environment());
    std::string why;
    return dump.status == 0 && decode_xwd(dump.output, picture, &why);
}

bool VirtualDisplay::grab_steady(const std::string& window, RgbImage* picture) const {
    const auto deadline = std::chrono::steady_clock::now() + steady_timeout;
    RgbImage previous;
    int equal = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!grab(window, picture)) return false;
        // A changed picture restarts the count at 1, because the new picture is itself the first
        // of a possible run. Grabs A A B B B B succeed at the sixth.
        equal = *picture == previous ? equal + 1 : 1;
        if (equal == steady_grabs) return true;
        previous = *picture;
        std::this_thread::sleep_for(steady_interval);
    }
    return false;
}

bool VirtualDisplay::press_keys(const std::string& window, const std::vector<std::string>& keys) const {
    // The key command below names no window, so its keystrokes go to whichever has the focus.
    // --sync waits until the focus has really moved, before the first key is sent.
    const ChildEnd focus = run_tool({find_in_path("xdotool"), "windowfocus", "--sync", window}, environment());
    if (focus.status != 0) return false;
    std::vector<std::string> arguments = {find_in_path("xdotool"), "key", "--delay", "50"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    // All keys go in one call, which keeps their order; the 50 ms delays between them count
    // towards tool_timeout.
    const ChildEnd typing = run_tool(arguments, environment());
    return typing.status == 0;
}

bool VirtualDisplay::request_close(const std::string& window) const {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return false;
    const Window id = std::strtoul(window.c_str(), nullptr, 10);
    XEvent close{};
    // This is the message a window manager sends when its close button is clicked. It asks the
    // program to close the window and leaves the connection intact, unlike killing the client.
    close.xclient.type = ClientMessage;
    close.xclient.window = id;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window. Success means only
    // that the message was sent; the caller has to watch for the program's reaction.
    const Status sent = XSendEvent(display, id, False, NoEventMask, &close);
    // Closing the connection also flushes the queued event to the server.
    XCloseDisplay(display);
    return sent != 0;
}
