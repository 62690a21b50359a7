// The window of the emulated PC: an SDL2 window that shows the frames the screen
// hands over, at a whole-number scale with square pixels or stretched on from there
// to 4:3, and turns its key presses into keystrokes. libSDL2 is loaded with dlopen when a window is first
// wanted, so a headless run never maps it; SDL's headers give only the types and
// prototypes. Every SDL call is made on a thread of the window's own (one per
// open window, and a short one for the start-up check): the program's thread
// copies a frame into a triple buffer and goes on, it never waits for the window.
#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emupc/extended_keys.h"
#include "emupc/screen_window.h"
#include "emupc/settings.h"

namespace emupc {

namespace {

constexpr const char* sdl_library = "libSDL2-2.0.so.0";

// The SDL functions the window uses, bound by name from the loaded library.
struct SdlFunctions {
    decltype(&SDL_SetHintWithPriority) SetHintWithPriority;
    decltype(&SDL_Init) Init;
    decltype(&SDL_Quit) Quit;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_GetDisplayUsableBounds) GetDisplayUsableBounds;
    decltype(&SDL_GetWindowDisplayIndex) GetWindowDisplayIndex;
    decltype(&SDL_CreateWindow) CreateWindow;
    decltype(&SDL_DestroyWindow) DestroyWindow;
    decltype(&SDL_SetWindowSize) SetWindowSize;
    decltype(&SDL_SetWindowPosition) SetWindowPosition;
    decltype(&SDL_ShowWindow) ShowWindow;
    decltype(&SDL_CreateRenderer) CreateRenderer;
    decltype(&SDL_DestroyRenderer) DestroyRenderer;
    decltype(&SDL_RenderSetLogicalSize) RenderSetLogicalSize;
    decltype(&SDL_RenderSetIntegerScale) RenderSetIntegerScale;
    decltype(&SDL_SetRenderDrawColor) SetRenderDrawColor;
    decltype(&SDL_RenderClear) RenderClear;
    decltype(&SDL_RenderCopy) RenderCopy;
    decltype(&SDL_SetRenderTarget) SetRenderTarget;
    decltype(&SDL_GetRendererOutputSize) GetRendererOutputSize;
    decltype(&SDL_RenderPresent) RenderPresent;
    decltype(&SDL_CreateTexture) CreateTexture;
    decltype(&SDL_DestroyTexture) DestroyTexture;
    decltype(&SDL_SetTextureScaleMode) SetTextureScaleMode;
    decltype(&SDL_UpdateTexture) UpdateTexture;
    decltype(&SDL_WaitEventTimeout) WaitEventTimeout;
    decltype(&SDL_PollEvent) PollEvent;
};
constinit SdlFunctions sdl{};
constinit bool sdl_loaded = false;

template <typename Function>
bool bind(void* library, Function& function, const char* name, std::string* why) {
    void* address = dlsym(library, name);
    function = reinterpret_cast<Function>(address);
    if (!address) *why = std::string(sdl_library) + " has no " + name;
    return address != nullptr;
}

// On the program's thread, before any window thread exists.
bool load_sdl(std::string* why) {
    if (sdl_loaded) return true;
    void* library = dlopen(sdl_library, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *why = dlerror();
        return false;
    }
    sdl_loaded = bind(library, sdl.SetHintWithPriority, "SDL_SetHintWithPriority", why) &&
                 bind(library, sdl.Init, "SDL_Init", why) && bind(library, sdl.Quit, "SDL_Quit", why) &&
                 bind(library, sdl.GetError, "SDL_GetError", why) &&
                 bind(library, sdl.GetDisplayUsableBounds, "SDL_GetDisplayUsableBounds", why) &&
                 bind(library, sdl.GetWindowDisplayIndex, "SDL_GetWindowDisplayIndex", why) &&
                 bind(library, sdl.CreateWindow, "SDL_CreateWindow", why) &&
                 bind(library, sdl.DestroyWindow, "SDL_DestroyWindow", why) &&
                 bind(library, sdl.SetWindowSize, "SDL_SetWindowSize", why) &&
                 bind(library, sdl.SetWindowPosition, "SDL_SetWindowPosition", why) &&
                 bind(library, sdl.ShowWindow, "SDL_ShowWindow", why) &&
                 bind(library, sdl.CreateRenderer, "SDL_CreateRenderer", why) &&
                 bind(library, sdl.DestroyRenderer, "SDL_DestroyRenderer", why) &&
                 bind(library, sdl.RenderSetLogicalSize, "SDL_RenderSetLogicalSize", why) &&
                 bind(library, sdl.RenderSetIntegerScale, "SDL_RenderSetIntegerScale", why) &&
                 bind(library, sdl.SetRenderDrawColor, "SDL_SetRenderDrawColor", why) &&
                 bind(library, sdl.RenderClear, "SDL_RenderClear", why) &&
                 bind(library, sdl.RenderCopy, "SDL_RenderCopy", why) &&
                 bind(library, sdl.SetRenderTarget, "SDL_SetRenderTarget", why) &&
                 bind(library, sdl.GetRendererOutputSize, "SDL_GetRendererOutputSize", why) &&
                 bind(library, sdl.RenderPresent, "SDL_RenderPresent", why) &&
                 bind(library, sdl.CreateTexture, "SDL_CreateTexture", why) &&
                 bind(library, sdl.DestroyTexture, "SDL_DestroyTexture", why) &&
                 bind(library, sdl.SetTextureScaleMode, "SDL_SetTextureScaleMode", why) &&
                 bind(library, sdl.UpdateTexture, "SDL_UpdateTexture", why) &&
                 bind(library, sdl.WaitEventTimeout, "SDL_WaitEventTimeout", why) &&
                 bind(library, sdl.PollEvent, "SDL_PollEvent", why);
    if (!sdl_loaded) dlclose(library);
    return sdl_loaded;
}

// SDL's video drivers for the displays the environment names, and those names
// for a message. Left to itself SDL would try every driver it has: the Wayland
// library then complains on stderr when it finds no runtime directory, and
// where no display is there SDL settles for a driver that shows nothing.
std::string display_drivers(std::string* displays) {
    std::string drivers;
    if (const char* x11 = setting("DISPLAY")) {
        drivers = "x11";
        *displays = std::string("DISPLAY=") + x11;
    }
    if (const char* wayland = setting("WAYLAND_DISPLAY")) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
        *displays += (displays->empty() ? "WAYLAND_DISPLAY=" : " or WAYLAND_DISPLAY=") + std::string(wayland);
    }
    return drivers;
}

// SDL's own signal handlers would turn Ctrl-C into a quit event; the emulated PC
// leaves the signals to the terminal keyboard and their default actions. A
// driver the user chose with SDL_VIDEODRIVER is SDL's to try.
bool start_sdl(std::string* why) {
    sdl.SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    std::string displays;
    if (!setting("SDL_VIDEODRIVER")) {
        const std::string drivers = display_drivers(&displays);
        if (drivers.empty()) {
            *why = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
            return false;
        }
        sdl.SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    }
    if (sdl.Init(SDL_INIT_VIDEO) == 0) return true;
    *why = displays.empty() ? sdl.GetError() : "couldn't reach the display " + displays;
    sdl.Quit();
    return false;
}

// Closing the window, or Ctrl-C or Ctrl-Break in it, is the Ctrl-Break of this
// PC: the program ends as Ctrl-C in the terminal ends it, by SIGINT's default
// action (status 130 in a shell), after the terminal keyboard's handler, if
// there is one, has put the terminal's settings back. Files keep what the program had
// written. An ignored SIGINT (a job started in the background) does not keep it
// running: the user asked for the end.
void break_program() {
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    if (current.sa_handler == SIG_IGN) signal(SIGINT, SIG_DFL);
    kill(getpid(), SIGINT);  // taken by the program's thread: this one blocks it
}

// Xlib ends the process with exit(1) when the connection to its display breaks
// (the X server ends), from whichever thread notices: here that is the window's,
// which says so in one line and ends the program as closing the window does.
// The handler must not return, or Xlib would exit after all.
using XIoErrorHandler = int (*)(void* display);

int on_display_lost(void*) {
    char line[256];
    const int length = std::snprintf(line, sizeof line,
                                     "%s: the window's display has gone away: ended as when the window is closed\n",
                                     program_invocation_short_name);
    if (length > 0) write(STDERR_FILENO, line, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 1));
    break_program();
    for (;;) pause();  // the program's thread takes SIGINT and the process ends
}

// Once SDL has loaded Xlib (its X11 driver is the one in use).
void catch_display_loss() {
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    using SetHandler = XIoErrorHandler (*)(XIoErrorHandler);
    if (auto set_handler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set_handler(on_display_lost);
    dlclose(xlib);  // SDL holds it loaded
}

// Starts a thread of the window's that takes no asynchronous signals: they stay
// with the program's thread, as on the single-threaded machine emulated here.
template <typename Function, typename... Arguments>
std::thread start_thread(Function function, Arguments... arguments) {
    constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
    sigset_t held;
    sigfillset(&held);
    for (int fault : fault_signals) sigdelset(&held, fault);
    sigset_t previous;
    pthread_sigmask(SIG_SETMASK, &held, &previous);
    std::thread thread(function, arguments...);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

// Written by the window's thread after each key press, so that a program asleep in
// window_wait_for_key wakes up: an eventfd, made when the first window opens.
constinit int wake_descriptor = -1;

void wake_program() {
    if (wake_descriptor >= 0) eventfd_write(wake_descriptor, 1);
}

// Keystrokes as the DOS keyboard gives them.
constexpr std::uint8_t backspace_code = 8;
constexpr std::uint8_t tab_code = 9;
constexpr std::uint8_t enter_code = 13;
constexpr std::uint8_t escape_code = 27;
constexpr unsigned ascii_end = 0x80;

// The window's keys of extended_keys.
struct WindowExtendedKey {
    SDL_Scancode key;
    std::uint8_t scan_code;
};
constexpr WindowExtendedKey window_extended_keys[] = {
    {SDL_SCANCODE_F1, scan_code("F1")},         {SDL_SCANCODE_F2, scan_code("F2")},
    {SDL_SCANCODE_F3, scan_code("F3")},         {SDL_SCANCODE_F4, scan_code("F4")},
    {SDL_SCANCODE_F5, scan_code("F5")},         {SDL_SCANCODE_F6, scan_code("F6")},
    {SDL_SCANCODE_F7, scan_code("F7")},         {SDL_SCANCODE_F8, scan_code("F8")},
    {SDL_SCANCODE_F9, scan_code("F9")},         {SDL_SCANCODE_F10, scan_code("F10")},
    {SDL_SCANCODE_F11, scan_code("F11")},       {SDL_SCANCODE_F12, scan_code("F12")},
    {SDL_SCANCODE_HOME, scan_code("Home")},     {SDL_SCANCODE_UP, scan_code("Up")},
    {SDL_SCANCODE_PAGEUP, scan_code("PageUp")}, {SDL_SCANCODE_LEFT, scan_code("Left")},
    {SDL_SCANCODE_RIGHT, scan_code("Right")},   {SDL_SCANCODE_END, scan_code("End")},
    {SDL_SCANCODE_DOWN, scan_code("Down")},     {SDL_SCANCODE_PAGEDOWN, scan_code("PageDown")},
    {SDL_SCANCODE_INSERT, scan_code("Insert")}, {SDL_SCANCODE_DELETE, scan_code("Delete")},
};

// Keys that give no text: control codes, and the extended keys as two codes.
// Characters come with the text input events (a held key repeats both).
void key_down(const SDL_Keysym& key) {
    const bool control = (key.mod & KMOD_CTRL) != 0;
    if (control && (key.sym == SDLK_c || key.scancode == SDL_SCANCODE_PAUSE)) {
        break_program();
        return;
    }
    if (control && key.sym >= SDLK_a && key.sym <= SDLK_z) {
        push_window_key(static_cast<std::uint8_t>(key.sym - SDLK_a + 1));  // Ctrl-A is 1
        return;
    }
    switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: push_window_key(enter_code); return;
    case SDLK_ESCAPE: push_window_key(escape_code); return;
    case SDLK_BACKSPACE: push_window_key(backspace_code); return;
    case SDLK_TAB: push_window_key(tab_code); return;
    default: break;
    }
    for (const WindowExtendedKey& extended : window_extended_keys) {
        if (extended.key != key.scancode) continue;
        push_window_key(extended_key_lead);
        push_window_key(extended.scan_code);
        return;
    }
}

// Text arrives as UTF-8; the ASCII characters are the ones with the same code in
// the PC's character set, the others are dropped.
void text_input(const char* text) {
    for (const char* at = text; *at; ++at) {
        const auto code = static_cast<std::uint8_t>(*at);
        if (code < ascii_end) push_window_key(code);
    }
}

struct Frame {
    std::vector<std::uint8_t> rgb;
    int width = 0;
    int height = 0;
};

// Triple buffer: the program fills frames[back] and swaps it into `middle`; the
// window swaps `middle` with frames[front] when it is fresh and shows that. Each
// side owns its index alone, so no frame is ever read while it is written.
constexpr unsigned fresh_bit = 4;
constexpr unsigned frame_index_mask = 3;

enum class Opening : std::uint8_t { pending, opened, failed };

// One open window and its thread.
struct Window {
    std::string title;
    int width = 0;  // the picture's size when the program entered graphics
    int height = 0;
    WindowAspect aspect = WindowAspect::square;

    std::array<Frame, 3> frames{};
    unsigned back = 0;   // the program's thread only
    unsigned front = 1;  // the window's thread only
    std::atomic<unsigned> middle{2};
    std::atomic<bool> closing{false};

    std::mutex opening_mutex;
    std::condition_variable opening_done;
    Opening opening = Opening::pending;

    std::thread thread;
};

// A plain pointer: only window_close ends a window, at exit too (see window_open).
constinit Window* open_window = nullptr;

// The window's SDL objects, on its thread.
struct View {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0;  // the texture's picture size; 0 x 0 before the first picture
    int height = 0;
    WindowAspect aspect = WindowAspect::square;
    // 4:3 only: the picture at a whole-number scale, which the stretch starts from.
    SDL_Texture* scaled = nullptr;
    int scaled_width = 0;
    int scaled_height = 0;
    bool has_picture = false;  // false while the registers give no picture: black
    bool shown = false;
};

// The window's size for a picture of width x height at a whole-number scale:
// that scaled picture, or with 4:3 the smallest 4:3 shape around it (the picture
// is stretched, never squeezed).
SDL_Point shown_size(int width, int height, int scale, WindowAspect aspect) {
    const int w = width * scale;
    const int h = height * scale;
    if (aspect == WindowAspect::square) return {w, h};
    return {std::max(w, (h * 4 + 2) / 3), std::max(h, (w * 3 + 2) / 4)};
}

// The largest whole-number scale at which the picture fits a 1024 x 768 screen
// and the desktop: 360 x 360 shows at 2x, 320 x 200 at 3x, both 960 x 720 in 4:3.
int picture_scale(int display, int width, int height, WindowAspect aspect) {
    constexpr int screen_width = 1024;
    constexpr int screen_height = 768;
    SDL_Rect desktop{0, 0, screen_width, screen_height};
    if (display >= 0) sdl.GetDisplayUsableBounds(display, &desktop);
    const int room_width = std::min(desktop.w, screen_width);
    const int room_height = std::min(desktop.h, screen_height);
    int scale = 1;
    for (;;) {
        const SDL_Point next = shown_size(width, height, scale + 1, aspect);
        if (next.x > room_width || next.y > room_height) return scale;
        ++scale;
    }
}

void fit_window(View& view, int width, int height) {
    const int scale = picture_scale(sdl.GetWindowDisplayIndex(view.window), width, height, view.aspect);
    const SDL_Point size = shown_size(width, height, scale, view.aspect);
    sdl.SetWindowSize(view.window, size.x, size.y);
    if (!view.shown) sdl.SetWindowPosition(view.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    if (view.aspect == WindowAspect::square) sdl.RenderSetLogicalSize(view.renderer, width, height);
}

bool open_view(View& view, const Window& window) {
    // Hidden until the first frame: the program may yet reprogram the mode the
    // BIOS set, and the window then appears at the size the program chose.
    const int width = std::max(window.width, 1);
    const int height = std::max(window.height, 1);
    view.aspect = window.aspect;
    const SDL_Point size = shown_size(width, height, picture_scale(0, width, height, view.aspect), view.aspect);
    view.window = sdl.CreateWindow(window.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                                   size.y, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!view.window) return false;
    view.renderer = sdl.CreateRenderer(view.window, -1, 0);
    if (!view.renderer) return false;
    if (view.aspect == WindowAspect::square) {
        sdl.RenderSetLogicalSize(view.renderer, width, height);
        sdl.RenderSetIntegerScale(view.renderer, SDL_TRUE);  // a resized window gets borders, never uneven pixels
    }
    return true;
}

void close_view(View& view) {
    if (view.scaled) sdl.DestroyTexture(view.scaled);
    if (view.texture) sdl.DestroyTexture(view.texture);
    if (view.renderer) sdl.DestroyRenderer(view.renderer);
    if (view.window) sdl.DestroyWindow(view.window);
    view = View{};
}

void take_frame(View& view, const Frame& frame) {
    view.has_picture = frame.width > 0 && frame.height > 0;
    if (!view.has_picture) return;
    if (frame.width != view.width || frame.height != view.height) {
        if (view.texture) sdl.DestroyTexture(view.texture);
        view.texture = sdl.CreateTexture(view.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                         frame.width, frame.height);
        if (view.texture) sdl.SetTextureScaleMode(view.texture, SDL_ScaleModeNearest);
        view.width = frame.width;
        view.height = frame.height;
        fit_window(view, frame.width, frame.height);
    }
    if (view.texture) sdl.UpdateTexture(view.texture, nullptr, frame.rgb.data(), 3 * frame.width);
}

// 4:3: the largest 4:3 shape that the window holds, whatever its size, and in it
// the picture repeated to a whole-number scale with nearest pixels, then stretched
// the rest of the way with linear filtering: every pixel edge stays sharp but for
// one blended line where the stretch falls between two pixels.
void draw_four_by_three(View& view) {
    int room_width = 0;
    int room_height = 0;
    sdl.GetRendererOutputSize(view.renderer, &room_width, &room_height);
    SDL_Rect shape{0, 0, room_width, room_width * 3 / 4};
    if (room_width * 3 > room_height * 4) shape = {0, 0, room_height * 4 / 3, room_height};
    shape.x = (room_width - shape.w) / 2;
    shape.y = (room_height - shape.h) / 2;
    const int scale = std::max(1, std::min(shape.w / view.width, shape.h / view.height));
    if (!view.scaled || view.scaled_width != view.width * scale || view.scaled_height != view.height * scale) {
        if (view.scaled) sdl.DestroyTexture(view.scaled);
        view.scaled_width = view.width * scale;
        view.scaled_height = view.height * scale;
        view.scaled = sdl.CreateTexture(view.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                        view.scaled_width, view.scaled_height);
        if (view.scaled) sdl.SetTextureScaleMode(view.scaled, SDL_ScaleModeLinear);
    }
    if (!view.scaled || sdl.SetRenderTarget(view.renderer, view.scaled) != 0) {
        sdl.RenderCopy(view.renderer, view.texture, nullptr, &shape);  // no target textures: nearest all the way
        return;
    }
    sdl.RenderCopy(view.renderer, view.texture, nullptr, nullptr);
    sdl.SetRenderTarget(view.renderer, nullptr);
    sdl.RenderCopy(view.renderer, view.scaled, nullptr, &shape);
}

void draw(View& view) {
    sdl.SetRenderDrawColor(view.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    sdl.RenderClear(view.renderer);
    if (view.has_picture && view.texture) {
        if (view.aspect == WindowAspect::square) sdl.RenderCopy(view.renderer, view.texture, nullptr, nullptr);
        else draw_four_by_three(view);
    }
    sdl.RenderPresent(view.renderer);
}

// True when the picture must be drawn again.
bool handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: break_program(); return false;
    case SDL_KEYDOWN:
        key_down(event.key.keysym);
        wake_program();
        return false;
    case SDL_TEXTINPUT:
        text_input(event.text.text);
        wake_program();
        return false;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) break_program();
        return event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
    default: return false;
    }
}

void show_frames(Window& window, View& view) {
    // How long the window sleeps in its event wait: a new frame is on screen at
    // most this much later.
    constexpr int event_wait_ms = 4;
    while (!window.closing.load(std::memory_order_acquire)) {
        bool redraw = false;
        SDL_Event event;
        if (sdl.WaitEventTimeout(&event, event_wait_ms)) {
            do redraw |= handle_event(event);
            while (sdl.PollEvent(&event));
        }
        if (window.middle.load(std::memory_order_relaxed) & fresh_bit) {
            window.front = window.middle.exchange(window.front, std::memory_order_acq_rel) & frame_index_mask;
            take_frame(view, window.frames[window.front]);
            if (!view.shown) sdl.ShowWindow(view.window);
            view.shown = true;
            redraw = true;
        }
        if (redraw && view.shown) draw(view);
    }
}

void run_window(Window& window) {
    std::string why;
    View view;
    const bool started = start_sdl(&why);
    if (started) catch_display_loss();
    const bool opened = started && open_view(view, window);
    {
        const std::lock_guard lock(window.opening_mutex);
        window.opening = opened ? Opening::opened : Opening::failed;
    }
    window.opening_done.notify_one();
    if (opened) show_frames(window, view);
    close_view(view);
    if (started) sdl.Quit();
}

}  // namespace

bool window_supported() { return true; }

bool window_can_open(std::string* why) {
    bool started = false;
    if (load_sdl(why)) {
        std::thread check = start_thread([&] {
            started = start_sdl(why);
            if (started) sdl.Quit();
        });
        check.join();
    }
    if (!started) *why = "couldn't open a window: " + *why;
    return started;
}

bool window_open(const char* title, int width, int height, WindowAspect aspect) {
    std::string why;
    if (open_window) return true;
    if (!load_sdl(&why)) return false;
    auto window = std::make_unique<Window>();
    window->title = title;
    window->width = width;
    window->height = height;
    window->aspect = aspect;
    if (wake_descriptor < 0) wake_descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    window->thread = start_thread(run_window, std::ref(*window));
    std::unique_lock lock(window->opening_mutex);
    window->opening_done.wait(lock, [&] { return window->opening != Opening::pending; });
    const bool opened = window->opening == Opening::opened;
    lock.unlock();
    if (!opened) {
        window->thread.join();
        return false;
    }
    open_window = window.release();
    // The window's thread must be stopped before the libraries that SDL loaded
    // tear down at exit, and exit handlers run last registered first: so one
    // more after each opening, which has loaded them.
    std::atexit(window_close);
    return true;
}

void window_close() {
    // Should Xlib end the process from the window's own thread after all, the
    // exit goes on without waiting for that thread.
    if (!open_window || open_window->thread.get_id() == std::this_thread::get_id()) return;
    open_window->closing.store(true, std::memory_order_release);
    open_window->thread.join();
    delete open_window;
    open_window = nullptr;
}

void window_present(const std::uint8_t* rgb, int width, int height) {
    if (!open_window) return;
    Window& window = *open_window;
    Frame& frame = window.frames[window.back];
    frame.rgb.assign(rgb, rgb + static_cast<std::size_t>(3) * width * height);
    frame.width = width;
    frame.height = height;
    window.back = window.middle.exchange(window.back | fresh_bit, std::memory_order_acq_rel) & frame_index_mask;
}

void window_wait_for_key(const std::chrono::steady_clock::time_point* deadline, int descriptor) {
    pollfd waits[2] = {{wake_descriptor, POLLIN, 0}, {descriptor, POLLIN, 0}};
    // Without an eventfd the window's presses are looked for every few milliseconds.
    constexpr int unwoken_wait_ms = 10;
    int timeout_ms = wake_descriptor < 0 ? unwoken_wait_ms : -1;
    if (deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    if (poll(waits, 2, timeout_ms) > 0 && (waits[0].revents & POLLIN)) {
        eventfd_t presses = 0;
        eventfd_read(wake_descriptor, &presses);
    }
}

void window_sleep_until(std::chrono::steady_clock::time_point wake) { std::this_thread::sleep_until(wake); }

}  // namespace emupc
