/*
 * Passes argc and argv to runProgram and returns its exit code.
 */
#include "halvix_program.h"

int main(int argc, char** argv) { return halvix::runProgram(argc, argv); }
