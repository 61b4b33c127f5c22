// A catalogue list kept once per interface language.
#pragma once

#include "project.h"

#include <QList>

namespace quz::samples {

// The list of the current language, made by Make on first use. Make is part of the
// template, so every list has statics of its own. A function-local static whose
// initialiser throws counts as not built and is tried again on the next call; its
// initialisation is thread-safe.
template <class T, QList<T> (*Make)()>
const QList<T>& perLanguage()
{
    if (quz::english()) {
        static const QList<T> en = Make();
        return en;
    }
    static const QList<T> ru = Make();
    return ru;
}

}  // namespace quz::samples
