// 8-bit RGB PNG files of the screen. The only user of libpng: its errors are taken
// here (no message of its own on stderr) and come back as a reason.
#include "emupc/screenshot_png.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "emupc/run_end.h"

namespace emupc {

namespace {

// What went wrong inside libpng, for the caller's message.
struct PngFailure {
    int error_number = 0;  // errno of a failed write, else 0
    char message[128] = "";
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void write_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, size, file) == size) return;
    static_cast<PngFailure*>(png_get_error_ptr(png))->error_number = errno;
    png_error(png, "write error");
}

void flush_bytes(png_structp) {}

// The whole PNG into an open file; false with the reason.
bool write_png(std::FILE* file, const std::uint8_t* rgb, int width, int height, std::string* why) {
    PngFailure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_set_write_fn(png, file, write_bytes, flush_bytes);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, rgb + static_cast<std::size_t>(y) * width * 3);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file) != 0 && written) {
        written = false;
        failure.error_number = errno;
    }
    if (!written)
        *why = failure.error_number ? std::strerror(failure.error_number)
                                    : !png || !info ? "out of memory" : failure.message;
    return written;
}

}  // namespace

bool write_png_file(const char* path, const std::uint8_t* rgb, int width, int height, std::string* why) {
    struct stat existing {};
    const bool exists = stat(path, &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        std::FILE* file = std::fopen(path, "wb");
        if (!file) {
            *why = std::strerror(errno);
            return false;
        }
        const bool written = write_png(file, rgb, width, height, why);
        if (std::fclose(file) != 0 && written) {
            *why = std::strerror(errno);
            return false;
        }
        return written;
    }
    // A new file beside the old one, in the same directory so that the rename
    // cannot cross file systems; it has the old file's permissions, or those of
    // any new file.
    const std::string temporary = std::string(path) + "." + std::to_string(getpid()) + ".tmp";
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        *why = std::string("couldn't create a file beside it: ") + std::strerror(errno);
        return false;
    }
    set_file_to_remove_on_signal(temporary.c_str());
    if (exists) fchmod(descriptor, existing.st_mode & 07777);
    std::FILE* file = fdopen(descriptor, "wb");
    bool written = file && write_png(file, rgb, width, height, why);
    if (!file) {
        *why = std::strerror(errno);
        close(descriptor);
    } else if (std::fclose(file) != 0 && written) {
        *why = std::strerror(errno);
        written = false;
    }
    if (written && std::rename(temporary.c_str(), path) != 0) {
        *why = std::strerror(errno);
        written = false;
    }
    if (!written) unlink(temporary.c_str());
    set_file_to_remove_on_signal(nullptr);
    return written;
}

}  // namespace emupc
