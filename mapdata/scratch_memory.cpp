#include "mapdata/scratch_memory.h"

alignas(64) static unsigned char scratch[scratch_size];
static ScratchUser holder = ScratchUser::nobody;

void* take_scratch(ScratchUser user) {
    holder = user;
    return scratch;
}

bool scratch_held_by(ScratchUser user) {
    return holder == user;
}
