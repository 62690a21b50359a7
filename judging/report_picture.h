// A judgement's errors as a picture: every cell a square of pixels whose colour tells
// its error on a scale from none (black) to the largest (pale yellow), with the scale
// and its figures in a strip below.
#pragma once

#include <cstdio>
#include <vector>

// `errors` holds `rows` x `columns` values, row after row: a blend table's cells, or a
// map a row. Written as an 8-bit indexed PNG to `stream`; true when written, else false,
// errno telling why where a write failed.
bool write_error_picture(std::FILE* stream, const std::vector<double>& errors, int rows, int columns);
