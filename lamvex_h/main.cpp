/*
 * Entry point of the H program, which passes its identity and resource installer to the kernel's
 * main.
 */
#include "dialogs.h"
#include "program_info.h"

int main(int argc, char** argv) { return QorKernelMain(argc, argv, QorLamvexHInfo(), QorLamvexInstallResources); }
