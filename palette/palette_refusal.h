// Why a palette reader refused its file, kept for the caller's message.
#pragma once

// Keeps the first reason given since the last forget_palette_refusal.
void note_palette_refusal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void forget_palette_refusal();
// The reason, as a phrase without a full stop ("the colour count 300 is outside 0 to
// 256"); empty when none was noted.
const char* palette_refusal();
