/*
 * Reads STL (binary or text) and OBJ with its material colour libraries, dispatches STEP
 * elsewhere, and produces a Mesh whose bodies are contiguous triangle ranges. The readers append
 * vertices and triangles while tracking one open body. closeBody fixes that body's triangle count
 * and drops it if empty, so each body boundary (a new solid, object, group or material) first
 * closes the previous body. Recoverable damage such as skipped faces becomes a warning, while an
 * empty result or a non-finite OBJ vertex becomes an error. readMeshFile picks the reader from the
 * suffix after a size-limited read, and progressText formats the waiting message shown while STEP
 * is read.
 */
#include "meshio.h"

#include "cp1251.h"
#include "project.h"
#include "stepio.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace quz {

namespace {

QList<QByteArray> tokens(const QByteArray& line)
{
    // simplified() collapses whitespace runs to single spaces and trims, so split(' ') yields the
    // words; a blank line yields one empty token.
    return line.simplified().split(' ');
}

// Rest of a trimmed line after its keyword, trimmed, as UTF-8.
QString restAfter(const QByteArray& line, int keywordLength)
{
    // Example: "usemtl  Steel" with keyword length 6 gives "Steel".
    return QString::fromUtf8(line.mid(keywordLength).trimmed());
}

// An unparseable token counts as 0 instead of failing the line.
double numberOrZero(const QByteArray& token)
{
    bool ok = false;
    const double v = token.toDouble(&ok);
    return ok ? v : 0.0;
}

MeshBody plainBody(const QString& name, const QString& material, int firstTriangle)
{
    MeshBody b;
    b.name = name;
    b.material = material;
    b.firstTriangle = firstTriangle;
    return b;
}

// Appends the body when it received a triangle since it was opened.
void closeBody(Mesh& mesh, MeshBody& body, bool& open)
{
    if (!open)
        return;
    // Every triangle appended since firstTriangle belongs to the body, so no other body may
    // receive triangles while this one is open.
    body.triangleCount = int(mesh.triangles.size()) - body.firstTriangle;
    if (body.triangleCount > 0)
        mesh.bodies.append(body);
    open = false;
}

void appendTriangle(Mesh& mesh, const Vec3& a, const Vec3& b, const Vec3& c)
{
    // Each triangle gets three new vertices and shares none with earlier triangles.
    const int n = int(mesh.vertices.size());
    mesh.vertices.append(a);
    mesh.vertices.append(b);
    mesh.vertices.append(c);
    mesh.triangles.append({n, n + 1, n + 2});
}

float floatAt(const char* p)
{
    // Binary STL stores 32-bit little-endian floats whatever the host's byte order.
    return qFromLittleEndian<float>(p);
}

MeshReadResult readAsciiStl(const QByteArray& data, const QString& name)
{
    MeshReadResult r;
    MeshBody body;
    bool open = false;
    QList<Vec3> pending;
    int skipped = 0;
    for (const QByteArray& raw : data.split('\n')) {
        const QByteArray line = raw.trimmed();
        // A solid line opens a body named by the rest of the line, or by the file name, and uses
        // that name as the material text too. "endsolid" does not start with "solid", so it
        // reaches the next branch.
        if (line.startsWith("solid")) {
            closeBody(r.mesh, body, open);
            QString bodyName = restAfter(line, 5);
            if (bodyName.isEmpty())
                bodyName = name;
            body = plainBody(bodyName, bodyName, int(r.mesh.triangles.size()));
            open = true;
        } else if (line.startsWith("endsolid")) {
            closeBody(r.mesh, body, open);
        } else if (line.startsWith("vertex")) {
            const QList<QByteArray> t = tokens(line);
            // A vertex line needs the keyword plus three coordinates. A coordinate that fails to
            // parse or is not finite leaves pending one short, so its facet is skipped.
            if (t.size() > 3) {
                bool okx = false, oky = false, okz = false;
                const Vec3 v{t[1].toDouble(&okx), t[2].toDouble(&oky), t[3].toDouble(&okz)};
                if (okx && oky && okz && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
                    pending.append(v);
            }
        } else if (line.startsWith("endloop")) {
            // Only a facet with exactly three valid vertices becomes a triangle. A facet outside
            // any solid opens a body named after the file, with empty material.
            if (pending.size() == 3) {
                if (!open) {
                    body = plainBody(name, QString(), int(r.mesh.triangles.size()));
                    open = true;
                }
                appendTriangle(r.mesh, pending[0], pending[1], pending[2]);
            } else {
                ++skipped;
            }
            // Clearing pending keeps one facet's vertices out of the next facet.
            pending.clear();
        }
    }
    closeBody(r.mesh, body, open);
    if (skipped > 0)
        r.warnings.append(tr("пропущено %1 граней не из трёх вершин", "skipped %1 faces that do not have three vertices")
                              .arg(skipped));
    return r;
}

// A material library holds a few lines per material; a larger "library" is not one.
constexpr qint64 kMaxMtlBytes = 16 * 1024 * 1024;

// A missing library only loses its colours, as before; one that is there but cannot be read
// (a device, a pipe, a huge file) is named in *warnings.
QHash<QString, unsigned int> readMtl(const QString& path, QStringList* warnings)
{
    QHash<QString, unsigned int> colors;
    if (!QFileInfo::exists(path))
        return colors;
    QByteArray bytes;
    QString error;
    if (!readRegularFile(path, kMaxMtlBytes, &bytes, &error)) {
        warnings->append(tr("библиотека материалов «%1» не прочитана: %2 — цвета из неё не взяты",
                            "material library '%1' was not read: %2 - its colours are not taken")
                             .arg(QFileInfo(path).fileName(), error));
        return colors;
    }
    QString current;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        // Only Kd lines after a newmtl count, and a repeated material name keeps the later colour.
        if (line.startsWith("newmtl")) {
            current = restAfter(line, 6);
        } else if (line.startsWith("Kd") && !current.isEmpty()) {
            const QList<QByteArray> t = tokens(line);
            if (t.size() > 3)
                colors.insert(current, packColor(numberOrZero(t[1]), numberOrZero(t[2]), numberOrZero(t[3])));
        }
    }
    return colors;
}

}  // namespace

MeshReadResult readStl(const QByteArray& data, const QString& name)
{
    MeshReadResult r;
    const quint64 size = quint64(data.size());
    quint32 count = 0;
    // Bytes 80..83 hold the triangle count after the 80-byte header, so the count is read only
    // when at least 84 bytes exist.
    if (size > 83)
        count = qFromLittleEndian<quint32>(data.constData() + 80);
    // The text is binary only when its size matches exactly: 2 triangles need 84 + 100 = 184
    // bytes, and anything else is read as text. The sum is computed in 64 bits, so a huge count
    // cannot wrap.
    if (size > 83 && size == 84ull + 50ull * count) {
        r.mesh.vertices.reserve(3 * qsizetype(count));
        r.mesh.triangles.reserve(qsizetype(count));
        int skipped = 0;
        for (quint64 k = 0; k < count; ++k) {
            // Each 50-byte record starts with a 12-byte normal, so its nine corner floats begin at
            // 84 + 12 = 96 for the first record.
            const char* p = data.constData() + 96 + 50 * k;
            double c[9];
            bool finite = true;
            for (int i = 0; i < 9; ++i) {
                c[i] = double(floatAt(p + 4 * i));
                finite = finite && std::isfinite(c[i]);
            }
            // One non-finite coordinate drops the whole triangle.
            if (!finite) {
                ++skipped;
                continue;
            }
            appendTriangle(r.mesh, Vec3{c[0], c[1], c[2]}, Vec3{c[3], c[4], c[5]}, Vec3{c[6], c[7], c[8]});
        }
        // A binary file yields one body named after the file, with empty material.
        MeshBody body = plainBody(name, QString(), 0);
        body.triangleCount = int(r.mesh.triangles.size());
        r.mesh.bodies.append(body);
        if (skipped > 0)
            r.warnings.append(tr("пропущено %1 треугольников с нечисловыми координатами",
                                 "skipped %1 triangles with non-numeric coordinates")
                                  .arg(skipped));
    } else {
        r = readAsciiStl(data, name);
    }
    // Both branches reach this test, so a file without triangles in either format gets an error
    // even though the binary branch has appended its body.
    if (r.error.isEmpty() && r.mesh.triangles.isEmpty())
        r.error = tr("в файле нет ни одного треугольника", "the file contains no triangles");
    return r;
}

MeshReadResult readObj(const QByteArray& data, const QString& name, const QString& folder, const QString& fileName)
{
    MeshReadResult r;
    Mesh& mesh = r.mesh;
    // raw holds every v line in file order. meshIndex maps a raw index to a mesh vertex, so only
    // vertices that faces refer to enter the mesh, each once, and faces share them.
    QList<Vec3> raw;
    QHash<int, int> meshIndex;
    QHash<QString, unsigned int> colors;
    QString object = name;
    QString material;
    MeshBody body;
    bool open = false;
    int skipped = 0;

    // Closes the open body and opens one named "object / material", or the object alone when the
    // material is empty or equals it. The material falls back to the object name. The colour comes
    // from libraries read so far, so an mtllib after a usemtl leaves that body uncoloured.
    auto startBody = [&]() {
        closeBody(mesh, body, open);
        body = MeshBody();
        body.name = (material.isEmpty() || material == object) ? object : QStringLiteral("%1 / %2").arg(object, material);
        body.material = material.isEmpty() ? object : material;
        const auto it = colors.constFind(material);
        if (it != colors.constEnd()) {
            body.hasColor = true;
            body.color = *it;
        }
        body.firstTriangle = int(mesh.triangles.size());
        open = true;
    };

    int lineNumber = 0;
    for (const QByteArray& rawLine : data.split('\n')) {
        ++lineNumber;
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> t = tokens(line);
        // Blank and comment lines were skipped above, so t has at least one token.
        const QByteArray& key = t.first();
        const qsizetype further = t.size() - 1;
        if (key == "v" && further >= 3) {
            const Vec3 p{numberOrZero(t[1]), numberOrZero(t[2]), numberOrZero(t[3])};
            // An infinite or undefined corner would poison the bounds, the weld and the section.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                // Aborts with a fresh result, which discards any warnings collected so far. Line
                // numbers count from 1 and include blank lines.
                MeshReadResult refused;
                refused.error = tr("%1, строка %2: координата вершины не является конечным числом",
                                   "%1, line %2: a vertex coordinate is not a finite number")
                                    .arg(fileName.isEmpty() ? name : fileName, QString::number(lineNumber));
                return refused;
            }
            raw.append(p);
        } else if ((key == "o" || key == "g") && further >= 1) {
            // A new object or group name starts a body only while one is open; otherwise it just
            // names the next body.
            object = restAfter(line, 1);
            if (open)
                startBody();
        } else if (key == "usemtl" && further >= 1) {
            material = restAfter(line, 6);
            // Each usemtl starts a body even when no face follows; closeBody drops such empty
            // bodies.
            startBody();
        } else if (key == "mtllib" && further >= 1 && !folder.isEmpty()) {
            // The library path is taken relative to the OBJ's folder, and its entries override
            // earlier colours of the same name.
            const QHash<QString, unsigned int> lib = readMtl(QDir(folder).filePath(restAfter(line, 6)), &r.warnings);
            for (auto it = lib.constBegin(); it != lib.constEnd(); ++it)
                colors.insert(it.key(), it.value());
        } else if (key == "f" && further >= 3) {
            if (!open)
                startBody();
            QList<int> corners;
            bool failed = false;
            for (qsizetype i = 1; i < t.size(); ++i) {
                const QByteArray& tok = t[i];
                const qsizetype slash = tok.indexOf('/');
                bool ok = false;
                // Only the vertex index before the first slash counts; texture and normal
                // references are ignored.
                const int v = (slash < 0 ? tok : tok.left(slash)).toInt(&ok, 10);
                // Positive indices count from 1; negative ones count back from the vertices read
                // so far, so with 10 vertices -1 is index 9. Zero maps to raw.size(), which is out
                // of range.
                const qint64 index = v >= 1 ? qint64(v) - 1 : qint64(raw.size()) + v;
                if (!ok || index < 0 || index >= raw.size()) {
                    failed = true;
                    break;
                }
                auto it = meshIndex.constFind(int(index));
                if (it == meshIndex.constEnd()) {
                    it = meshIndex.insert(int(index), int(mesh.vertices.size()));
                    mesh.vertices.append(raw.at(index));
                }
                corners.append(*it);
            }
            // One bad corner skips the whole face.
            if (failed) {
                ++skipped;
                continue;
            }
            // Fan triangulation from the first corner: a quad a b c d becomes (a, b, c) and (a, c,
            // d).
            for (qsizetype i = 2; i < corners.size(); ++i)
                mesh.triangles.append({corners[0], corners[i - 1], corners[i]});
        }
    }
    closeBody(mesh, body, open);
    if (skipped > 0)
        r.warnings.append(tr("пропущено %1 граней со ссылками мимо вершин", "skipped %1 faces referring to missing vertices")
                              .arg(skipped));
    if (mesh.triangles.isEmpty())
        r.error = tr("в файле нет ни одной грани (строк f)", "the file contains no faces (f lines)");
    return r;
}

MeshReadResult readMeshFile(const QString& path, const std::function<bool()>& keepWaiting)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    // STEP goes to readStepFile with the keepWaiting callback, before the size-limited read below.
    if (suffix == QLatin1String("step") || suffix == QLatin1String("stp"))
        return readStepFile(path, 0, keepWaiting);

    MeshReadResult r;
    QByteArray bytes;
    QString error;
    bool notOpened = false;
    if (!readRegularFile(path, kMaxModelBytes, &bytes, &error, &notOpened)) {
        // notOpened separates a file that could not be opened, which gets the prefix, from other
        // read errors passed on as they are.
        r.error = notOpened ? tr("файл не открылся: %1", "the file could not be opened: %1").arg(error) : error;
        return r;
    }
    if (suffix == QLatin1String("stl"))
        return readStl(bytes, info.completeBaseName());
    if (suffix == QLatin1String("obj"))
        return readObj(bytes, info.completeBaseName(), info.absolutePath(), info.fileName());
    // The list of supported formats names STEP only when it is available.
    r.error = tr("формат .%1 не поддерживается: нужен STL, OBJ%2", "format .%1 is not supported: STL, OBJ%2 is required")
                  .arg(suffix, stepSupported() ? tr(" или STEP", " or STEP") : QString());
    return r;
}

QString meshFileFilter()
{
    // Filters are separated by ";;" in the Qt file dialog format; the STEP patterns appear only
    // when STEP is supported.
    if (stepSupported())
        return tr("3D-модели (*.stl *.obj *.step *.stp);;STL (*.stl);;OBJ (*.obj);;STEP (*.step *.stp);;Все файлы (*)",
                  "3D models (*.stl *.obj *.step *.stp);;STL (*.stl);;OBJ (*.obj);;STEP (*.step *.stp);;All files (*)");
    return tr("3D-модели (*.stl *.obj);;STL (*.stl);;OBJ (*.obj);;Все файлы (*)",
              "3D models (*.stl *.obj);;STL (*.stl);;OBJ (*.obj);;All files (*)");
}

namespace stepio {

QString progressText(const QString& fileName, qint64 bytes, qint64 elapsedMs, int limitMs)
{
    // One decimal in MB from 1 MiB upward; below that, KB rounded up, so 1500 bytes shows as 2 KB.
    const QString size = bytes >= 1024 * 1024 ? tr("%1 МБ", "%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1)
                                              : tr("%1 КБ", "%1 KB").arg((bytes + 1023) / 1024);
    // Whole seconds: the text changes once a second, not at every look.
    auto clock = [](qint64 ms) {
        const qint64 s = ms / 1000;
        // Example: 125000 ms shows as "2:05".
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    };
    return tr("Читается «%1» (%2) — прошло %3.\nOpen CASCADE разбирает модель; если он не закончит за %4, чтение "
              "будет остановлено.\n«Отмена» остановит его сейчас.",
              "Reading '%1' (%2): %3 so far.\nOpen CASCADE is analysing the model; should it not finish "
              "within %4, the reading is stopped.\n\"Cancel\" stops it now.")
        .arg(fileName, size, clock(elapsedMs), clock(limitMs));
}

}  // namespace stepio

}  // namespace quz
