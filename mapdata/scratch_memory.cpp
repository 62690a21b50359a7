/*
 * Lends out one static block; each take raises the lease number, which makes every earlier lease
 * compare unequal.
 */
#include "mapdata/scratch_memory.h"

alignas(64) static unsigned char scratch[scratch_size];
static ScratchLease current_lease = 0;

void* take_scratch(ScratchLease* lease) {
    ++current_lease;
    if (lease != nullptr)
        *lease = current_lease;
    return scratch;
}

bool scratch_held(ScratchLease lease) {
    return lease != 0 && lease == current_lease;
}
