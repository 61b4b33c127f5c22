// qor_wq: the directional pattern viewer.
#include "wq_main_window.h"

int main(int argc, char** argv) { return qMain(argc, argv); }
