// Prints examples/vga-default.txt:
//   build/tools/make_vga_default_palette > examples/vga-default.txt
#include <cstdio>

#include "tools/vga_default_palette_text.h"

int main() {
    // The string owns the text and must live until fwrite has taken its bytes.
    const std::string text = vga_default_palette_text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
