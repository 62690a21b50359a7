// The extended attributes of a file that a new one replaces, its access control list
// (system.posix_acl_access) among them: the new file takes all of them, as
// `cp --preserve=all` gives them, and none that the old one had not.
#pragma once

#include <cstddef>

// Gives the file open as `written` every extended attribute of the one open as `old`,
// and takes from it those it was given that `old` has not (the directory's default access
// control list): true; false with the first attribute that could not be kept told in
// `why` (a phrase of at most `room` bytes), the others copied all the same.
bool copy_extended_attributes(int old, int written, char* why, std::size_t room);
