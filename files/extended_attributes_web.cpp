// In a web page files have no extended attributes: there is never one to keep.
#include "files/extended_attributes.h"

bool copy_extended_attributes(int, int, char*, std::size_t) {
    return true;
}
