// Working memory for the steps of a build that never overlap: the nearest-colour
// search's while the table is computed, then the table writer's while the table goes
// to its file. One block serves them all, so that a fresh process, which pays for the
// first touch of every page, touches these pages once. It is lent to one user at a
// time: taking it ends the hold of the user before, and a user trusts what it left
// there only while scratch_held_by says it still holds the block.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ScratchUser : std::uint8_t { nobody, nearest_search, table_writer };

// Room for the colour cube with the keys of its transform, and for the whole text of
// a table of 256 colours (290,801 bytes).
constexpr std::size_t scratch_size = std::size_t{384} << 10;

// The block, scratch_size bytes aligned for any type, held by `user` from now on; its
// content is whatever the user before left.
void* take_scratch(ScratchUser user);
// True while `user` holds the block: nobody has taken it since `user` did.
bool scratch_held_by(ScratchUser user);
