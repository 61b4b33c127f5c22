// STEP reading for builds without Open CASCADE: the format is refused with the
// same text as any other unsupported suffix.
#include "stepio.h"

#include "project.h"

#include <QFileInfo>

namespace quz {

bool stepSupported()
{
    return false;
}

MeshReadResult readStepFile(const QString& path, double, const std::function<bool()>&)
{
    MeshReadResult r;
    r.mmPerUnit = 1;
    r.error = tr("формат .%1 не поддерживается: нужен STL, OBJ%2", "format .%1 is not supported: STL, OBJ%2 is required")
                  .arg(QFileInfo(path).suffix().toLower(), QString());
    return r;
}

namespace stepio {

int timeLimitMs()
{
    return 0;
}

QString noTrianglesError(int, int)
{
    return QString();
}

void setTimeLimitForTests(int) {}
void setChildFaultForTests(ChildFault) {}

}  // namespace stepio

}  // namespace quz
