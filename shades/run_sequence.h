// The shademaps program from command line to exit status: the palette read, the maps
// (and for palette-data the blend table) made, the output written.
#pragma once

// The program's entry: 0 when the output was written or after --help and --version; 1
// after a mistake on the command line, a palette it cannot read or a failed write, each
// told in one line on standard error.
int shademaps_main(int argc, char** argv);
