/*
 * Hands the command line to shademaps_main and returns its status.
 */
#include "shades/run_sequence.h"

int main(int argc, char** argv) {
    return shademaps_main(argc, argv);
}
