// Proposal of a task material for a body of an imported model, from its name or the name of its
// material in the file.
#pragma once

#include "project.h"

#include <QString>

namespace quz {

struct MaterialGuess {
    bool matched = false;
    // Air or vacuum: the body is left out of the task.
    bool air = false;
    Material kind = Metal;
    // Relative permittivity; meaningful for dielectrics, 1 otherwise.
    double eps = 1.0;
    // Short name of the recognised material in the interface language.
    QString label;
};

// The first of a fixed table of English and Russian names that the lower-cased text contains;
// the default proposal (not matched) when none does.
MaterialGuess guessMaterial(const QString& text);

}  // namespace quz
