// Shared helpers of the catalogue tests.
#pragma once

#include "project.h"

namespace samplestest {

// Sets the interface language for one scope.
struct Language {
    bool was = quz::english();
    explicit Language(bool english) { quz::setEnglish(english); }
    ~Language() { quz::setEnglish(was); }
};

}  // namespace samplestest
