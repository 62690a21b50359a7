// Checks of an output's name made before a run writes anything, so that an output that
// cannot be written stops the run while every file is still as it was. A check passed
// does not promise the write: the disk can fill, and root passes every permission.
#pragma once

// 0 when `name` looks writable: an existing file (not a directory) the process may
// write, or a new name in a directory it may write into; else the errno that tells why
// not (EISDIR, EACCES, ENOENT...).
int output_check_error(const char* name);

// true when the two names name one file: the same text, or the same existing file
// through other names (device and inode).
bool names_one_file(const char* a, const char* b);
