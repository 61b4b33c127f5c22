// qormarvo: the S-matrix viewer.
#include "marvo_identity.h"

int main(int argc, char** argv) { return QorViewerMain(argc, argv, QorMarvoIdentity()); }
