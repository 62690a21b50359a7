/*
 * Passes the command line to glazemix_main and returns its result unchanged.
 */
#include "builder/run_sequence.h"

int main(int argc, char** argv) {
    return glazemix_main(argc, argv);
}
