// The parametric sample families that are not built yet. Each family that is written
// replaces its function here by its own source file; the catalogue calls all four in
// catalogue order and needs nothing else from them.
#include "catalogue.h"

namespace quz::samples {

void addWaveguides(QList<Sample>*) {}
void addAntennas(QList<Sample>*) {}
void addMicrostrip(QList<Sample>*) {}

}  // namespace quz::samples
