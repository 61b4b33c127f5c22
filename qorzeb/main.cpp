// qorzeb: the port signal viewer.
#include "zeb_identity.h"

int main(int argc, char** argv) { return QorViewerMain(argc, argv, QorZebIdentity()); }
