// The field viewer program: start-up, the main window and the files of the command line.
#pragma once

namespace halvix {

int runProgram(int argc, char** argv);

}  // namespace halvix
