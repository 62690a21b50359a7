/*
 * Decodes PNG bytes with libpng's simplified API into 8-bit RGB, and fetches the palette indexes
 * in a second pass when the file has a colour map. A failure in either pass is recorded as a test
 * failure and gives an empty image. read_png feeds a file's contents through the same path.
 */
#include "tests/support/png_reader.h"

#include <gtest/gtest.h>
#include <png.h>

#include "tests/support/files.h"

RgbImage decode_png(const std::string& bytes) {
    // Starts a read from a cleared png_image; the second pass needs this again, since finishing a
    // read frees the first one's state.
    const auto begin = [&](png_image* png) {
        *png = png_image{};
        png->version = PNG_IMAGE_VERSION;
        return png_image_begin_read_from_memory(png, bytes.data(), bytes.size()) != 0;
    };
    if (bytes.empty()) {
        ADD_FAILURE() << "no PNG file: it is missing or empty";
        return {};
    }
    png_image png;
    if (!begin(&png)) {
        ADD_FAILURE() << "not a PNG file: " << png.message;
        return {};
    }
    RgbImage image;
    // The stored format is looked at here, before png.format is overwritten with the format asked
    // for.
    if (png.format & PNG_FORMAT_FLAG_COLORMAP)
        image.storage = PngStorage::indexed;
    else if (png.format == PNG_FORMAT_RGB)
        image.storage = PngStorage::rgb_8bit;
    png.format = PNG_FORMAT_RGB;
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "a broken PNG file: " << png.message;
        return {};
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    if (image.storage != PngStorage::indexed)
        return image;
    // Read as a colour-mapped picture, a PNG with a palette keeps its own indexes.
    if (!begin(&png)) {
        ADD_FAILURE() << "not a PNG file: " << png.message;
        return {};
    }
    png.format = PNG_FORMAT_RGB_COLORMAP;
    image.indexes.resize(PNG_IMAGE_SIZE(png));
    std::vector<std::uint8_t> colormap(PNG_IMAGE_COLORMAP_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.indexes.data(), 0, colormap.data())) {
        ADD_FAILURE() << "a broken PNG file: " << png.message;
        return {};
    }
    return image;
}

RgbImage read_png(const std::string& path) {
    // Puts the path on failures raised inside decode_png, which is given the bytes alone.
    SCOPED_TRACE(path);
    return decode_png(file_contents(path));
}
