// Working memory for the steps of a build that never overlap: the nearest-colour
// search's while the table is computed, then the table writer's while the table goes
// to its file. One block serves them all, so that a fresh process, which pays for the
// first touch of every page, touches these pages once. It is lent to one holder at a
// time: taking it ends the hold of the holder before, and a holder trusts what it left
// there only while scratch_held says its lease is still the block's.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for the colour cube with the keys of its transform, and for the whole text of
// a table of 256 colours (290,801 bytes).
constexpr std::size_t scratch_size = std::size_t{384} << 10;

// Which hold on the block: a number each take gives anew. 0 is no hold at all.
using ScratchLease = std::uint32_t;

// The block, scratch_size bytes aligned for any type, held from now on under the lease
// written to *lease (or by a holder that never comes back to it: `lease` null); its
// content is whatever the holder before left.
void* take_scratch(ScratchLease* lease);
// True while nobody has taken the block since it was taken under `lease`.
bool scratch_held(ScratchLease lease);
