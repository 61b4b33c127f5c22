// STEP reading through Open CASCADE's XCAF documents: one body per placed part, with the name,
// colour and material the file gives it, in millimetres whatever unit the file declares.
// The only source file of the mesh library that sees Open CASCADE.
#include "stepio.h"

#include "cp1251.h"
#include "file_reason.h"
#include "project.h"
#include "user_file.h"

#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Message_ProgressRange.hxx>
#include <Poly_Triangulation.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <STEPControl_Controller.hxx>
#include <Standard_Failure.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDF_Label.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDataStd_TreeNode.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_MaterialTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <QByteArray>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quz {

namespace {

// Declared early because the forked child and the fallback paths below call it before its
// definition.
MeshReadResult readStepInThisProcess(const QString& path, double deflection);

// Gives the label's name attribute as text, or empty when the label is null or has no name.
QString labelName(const TDF_Label& label)
{
    if (label.IsNull())
        return QString();
    Handle(TDataStd_Name) name;
    if (!label.FindAttribute(TDataStd_Name::GetID(), name))
        return QString();
    const TCollection_ExtendedString& text = name->Get();
    // The extended string holds 16-bit characters, and Length counts characters, not bytes.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.ToExtString()), text.Length());
}

// The material is linked through a tree node whose father label holds the material. Only its name
// is returned; density and description are read and dropped.
QString labelMaterial(const Handle(XCAFDoc_MaterialTool)& tool, const TDF_Label& label)
{
    if (label.IsNull())
        return QString();
    Handle(TDF_Attribute) attribute;
    if (!label.FindAttribute(XCAFDoc::MaterialRefGUID(), attribute))
        return QString();
    Handle(TDataStd_TreeNode) node = Handle(TDataStd_TreeNode)::DownCast(attribute);
    if (node.IsNull() || !node->HasFather() || tool.IsNull())
        return QString();
    Handle(TCollection_HAsciiString) name, description, densityName, densityType;
    Standard_Real density = 0;
    if (!tool->GetMaterial(node->Father()->Label(), name, description, density, densityName, densityType)
        || name.IsNull())
        return QString();
    return QString::fromUtf8(name->ToCString());
}

unsigned int packedColor(const Quantity_Color& colour)
{
    // Each component is rounded to float precision before packing.
    return packColor(double(float(colour.Red())), double(float(colour.Green())), double(float(colour.Blue())));
}

// Walks the document's label tree depth-first, carrying placement, name, material and colour down
// from parents. Each part with triangles becomes one MeshBody. faces and untriangulated add up
// over all bodies of one reading.
struct Walker {
    Handle(XCAFDoc_ShapeTool) shapes;
    Handle(XCAFDoc_ColorTool) colours;
    Handle(XCAFDoc_MaterialTool) materials;
    Mesh* mesh = nullptr;
    double deflection = 0;
    int faces = 0;
    int untriangulated = 0;

    void walk(const TDF_Label& label, const TopLoc_Location& location, const QString& parentName,
              const QString& parentMaterial, bool hasColour, const Quantity_Color& colour)
    {
        TopLoc_Location placement = location;
        TDF_Label referred = label;
        // A reference is an instance of a part. Its own location is composed after the parent's
        // placement, and name, material and colour are then looked up on both the instance and the
        // part.
        if (XCAFDoc_ShapeTool::IsReference(label)) {
            XCAFDoc_ShapeTool::GetReferredShape(label, referred);
            placement = location * XCAFDoc_ShapeTool::GetLocation(label);
        }

        QString name = labelName(label);
        // An empty instance name, or one starting with '=', gives way to the part's name, then to
        // the parent's name.
        if (name.isEmpty() || name.startsWith(QLatin1Char('=')))
            name = labelName(referred);
        if (name.isEmpty())
            name = parentName;

        QString material = labelMaterial(materials, label);
        if (material.isEmpty())
            material = labelMaterial(materials, referred);
        if (material.isEmpty())
            material = parentMaterial;

        // An instance's colour wins over its part's, a surface colour over a generic one.
        Quantity_Color own = colour;
        bool coloured = hasColour;
        // The lookups stop at the first colour found. If none is found, the parent's colour and
        // flag carry on.
        if (colours->GetColor(label, XCAFDoc_ColorSurf, own) || colours->GetColor(label, XCAFDoc_ColorGen, own)
            || colours->GetColor(referred, XCAFDoc_ColorSurf, own)
            || colours->GetColor(referred, XCAFDoc_ColorGen, own))
            coloured = true;

        if (XCAFDoc_ShapeTool::IsAssembly(referred)) {
            TDF_LabelSequence components;
            // Only direct components are fetched. Deeper levels come from the recursion, each
            // child getting this level's placement, name, material and colour.
            XCAFDoc_ShapeTool::GetComponents(referred, components, false);
            for (Standard_Integer i = 1; i <= components.Length(); ++i)
                walk(components.Value(i), placement, name, material, coloured, own);
            return;
        }

        TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(referred);
        if (shape.IsNull())
            return;
        // Once the placement is on the shape, the location returned with each face's triangulation
        // includes it, and the nodes are moved by it below.
        shape.Location(placement * shape.Location());

        const QString bodyName = name.isEmpty() ? tr("тело", "body") : name;
        // Meshes the faces in place with the linear deflection, a non-relative tolerance, an angle
        // of 0.3 rad and parallel meshing. The triangulations stay on the faces for the loop
        // below.
        BRepMesh_IncrementalMesh(shape, deflection, false, 0.3, true);

        MeshBody body;
        body.name = bodyName;
        body.material = material.isEmpty() ? bodyName : material;
        body.hasColor = coloured;
        body.color = coloured ? packedColor(own) : kDefaultMeshColor;
        // Triangles are appended contiguously, so the body is the range from here to the end of
        // the list after its faces.
        body.firstTriangle = int(mesh->triangles.size());

        for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
            ++faces;
            const TopoDS_Face& face = TopoDS::Face(it.Current());
            TopLoc_Location faceLocation;
            const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, faceLocation);
            if (triangulation.IsNull()) {
                ++untriangulated;
                continue;
            }
            const gp_Trsf move = faceLocation.Transformation();
            const int base = int(mesh->vertices.size());
            // Node and triangle numbers are 1-based. With base 500, node 1 becomes vertex 500,
            // hence the -1 below.
            for (Standard_Integer n = 1; n <= triangulation->NbNodes(); ++n) {
                const gp_Pnt p = triangulation->Node(n).Transformed(move);
                mesh->vertices.append(Vec3{p.X(), p.Y(), p.Z()});
            }
            for (Standard_Integer t = 1; t <= triangulation->NbTriangles(); ++t) {
                Standard_Integer a = 0, b = 0, c = 0;
                triangulation->Triangle(t).Get(a, b, c);
                mesh->triangles.append({base + a - 1, base + b - 1, base + c - 1});
            }
        }
        body.triangleCount = int(mesh->triangles.size()) - body.firstTriangle;
        // A part that gave no triangle adds no body.
        if (body.triangleCount > 0)
            mesh->bodies.append(body);
    }
};

// Open CASCADE's console printers would write its diagnostics into the designer's terminal.
void silenceConsolePrinters()
{
    // The static runs the removal once per process.
    static const bool done = [] {
        Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
        return true;
    }();
    (void)done;
}

// Sizes the mesh tolerance to the model: 0.1 % of the bounding-box diagonal of the top-level
// shapes, at least 0.0001. A 200 mm diagonal gives 0.2 mm, and an empty box gives 0.1.
double automaticDeflection(const TDF_LabelSequence& free)
{
    Bnd_Box box;
    for (Standard_Integer i = 1; i <= free.Length(); ++i)
        BRepBndLib::Add(XCAFDoc_ShapeTool::GetShape(free.Value(i)), box, true);
    if (box.IsVoid())
        return 0.1;
    Standard_Real x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    const double diagonal = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
    return std::max(0.001 * diagonal, 0.0001);
}

// Open CASCADE can crash or loop on a damaged file, and it would take the user's unsaved task
// with it. The transfer therefore runs in a forked child of the designer that does only the
// reading and meshing and hands the result back through a pipe; the designer waits with a time
// limit and can stop it. The child makes no GUI calls: it reads, writes to the pipe and _exits.

// Large assemblies take minutes; the user can stop the reading sooner from its progress window.
std::atomic<int> g_timeLimitMs{600000};
// Set through setChildFaultForTests and read in the child after the fork.
std::atomic<int> g_childFault{0};

const quint32 kMagic = 0x51535450;  // "QSTP"

// Serialises the result in a fixed order that unpackResult reads back: the error, the warnings and
// the unit, then the counted vertices, triangles and bodies. A header of the magic and the body's
// byte length goes in front.
QByteArray packResult(const MeshReadResult& r)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out << r.error << r.warnings << r.mmPerUnit << qint64(r.mesh.vertices.size());
    for (const Vec3& v : r.mesh.vertices)
        out << v.x << v.y << v.z;
    out << qint64(r.mesh.triangles.size());
    for (const std::array<int, 3>& t : r.mesh.triangles)
        out << qint32(t[0]) << qint32(t[1]) << qint32(t[2]);
    out << qint64(r.mesh.bodies.size());
    for (const MeshBody& b : r.mesh.bodies)
        out << b.name << b.material << b.hasColor << quint32(b.color) << qint32(b.firstTriangle)
            << qint32(b.triangleCount);
    QByteArray packet;
    QDataStream head(&packet, QIODevice::WriteOnly);
    head << kMagic << qint64(body.size());
    return packet + body;
}

// False when the packet is cut short or does not hold what the child wrote.
bool unpackResult(const QByteArray& packet, MeshReadResult* r)
{
    QDataStream in(packet);
    quint32 magic = 0;
    qint64 size = -1;
    in >> magic >> size;
    // The header is a 4-byte magic plus an 8-byte length, so the length must match the rest of the
    // packet exactly. A packet cut short by a killed child fails here.
    if (magic != kMagic || size != packet.size() - 12)
        return false;
    qint64 count = 0;
    in >> r->error >> r->warnings >> r->mmPerUnit >> count;
    // A vertex takes three doubles, 24 bytes, so a larger count cannot fit in the packet. The
    // check keeps a damaged count from making resize allocate far too much. Triangles take 12
    // bytes each, and the body count only gets the loose bound of the packet size.
    if (in.status() != QDataStream::Ok || count < 0 || count > size / 24)
        return false;
    r->mesh.vertices.resize(count);
    for (Vec3& v : r->mesh.vertices)
        in >> v.x >> v.y >> v.z;
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0 || count > size / 12)
        return false;
    r->mesh.triangles.resize(count);
    for (std::array<int, 3>& t : r->mesh.triangles) {
        qint32 a = 0, b = 0, c = 0;
        in >> a >> b >> c;
        t = {a, b, c};
    }
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0 || count > size)
        return false;
    r->mesh.bodies.resize(count);
    for (MeshBody& b : r->mesh.bodies) {
        quint32 colour = 0;
        qint32 first = 0, triangles = 0;
        in >> b.name >> b.material >> b.hasColor >> colour >> first >> triangles;
        b.color = colour;
        b.firstTriangle = first;
        b.triangleCount = triangles;
    }
    // All bytes must be consumed, so trailing data also rejects the packet.
    return in.status() == QDataStream::Ok && in.atEnd();
}

// Runs in the forked child and never returns. It writes the packet in chunks of at most 1 MiB and
// retries a write interrupted by a signal. Exit code 3 means the write failed and 0 means all was
// sent. _exit skips the exit handlers and static destructors inherited from the designer.
[[noreturn]] void childMain(const QString& path, double deflection, int fd)
{
    // Should the reading run out of memory, the system is to end this child, not the designer.
    const int adjust = ::open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (adjust >= 0) {
        (void)!::write(adjust, "1000", 4);
        ::close(adjust);
    }
    // The child blocks forever here, so that the parent's time limit and cancelling can be
    // exercised.
    if (g_childFault.load() == int(stepio::ChildFault::Hang))
        for (;;)
            ::pause();
    const QByteArray packet = packResult(readStepInThisProcess(path, deflection));
    const char* data = packet.constData();
    qint64 left = packet.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(left, 1 << 20)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(3);
        data += n;
        left -= n;
    }
    ::_exit(0);
}

QString couldNotRead(const QString& why)
{
    return tr("не удалось прочитать этот файл STEP: %1", "could not read this STEP file: %1").arg(why);
}

}  // namespace

bool stepSupported()
{
    return true;
}

namespace {

// Does the reading itself. It runs in the child, or directly in the designer when no pipe or child
// could be made. Only Standard_Failure exceptions are caught.
MeshReadResult readStepInThisProcess(const QString& path, double deflection)
{
    MeshReadResult r;
    r.mmPerUnit = 1;
    silenceConsolePrinters();
    try {
        // The unit parameter exists only once the STEP controller is initialised.
        STEPControl_Controller::Init();
        // Coordinates then come back in millimetres, which is why mmPerUnit stays 1.
        Interface_Static::SetCVal("xstep.cascade.unit", "MM");

        Handle(TDocStd_Document) document;
        XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);

        STEPCAFControl_Reader reader;
        reader.SetNameMode(true);
        reader.SetColorMode(true);
        reader.SetMatMode(true);
        const QByteArray local = path.toLocal8Bit();
        if (reader.ReadFile(local.constData()) != IFSelect_RetDone) {
            r.error = tr("файл STEP не прочитан: он повреждён или это не STEP",
                         "STEP file not read: it is damaged or is not STEP");
            return r;
        }
        if (!reader.Transfer(document, Message_ProgressRange())) {
            r.error = tr("в файле STEP не нашлось геометрии, которую можно перевести",
                         "no geometry that can be converted was found in the STEP file");
            return r;
        }

        Walker walker;
        walker.shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
        walker.colours = XCAFDoc_DocumentTool::ColorTool(document->Main());
        walker.materials = XCAFDoc_DocumentTool::MaterialTool(document->Main());
        walker.mesh = &r.mesh;

        TDF_LabelSequence free;
        walker.shapes->GetFreeShapes(free);
        // Any deflection not above 0, negative included, selects the automatic one.
        walker.deflection = deflection > 0 ? deflection : automaticDeflection(free);

        for (Standard_Integer i = 1; i <= free.Length(); ++i)
            walker.walk(free.Value(i), TopLoc_Location(), QString(), QString(), false, Quantity_Color());

        // With no triangles at all the reading fails. Missing faces among others are only a
        // warning.
        if (r.mesh.triangles.isEmpty())
            r.error = stepio::noTrianglesError(walker.faces, walker.untriangulated);
        else if (walker.untriangulated > 0)
            r.warnings.append(tr("%1 из %2 граней не удалось разбить на треугольники — в срезе на их месте будет разрыв",
                                 "%1 of %2 faces could not be triangulated: the slice will have a gap in their place")
                                  .arg(walker.untriangulated)
                                  .arg(walker.faces));
    } catch (const Standard_Failure& failure) {
        const char* text = failure.GetMessageString();
        r.error = tr("OpenCASCADE не смог прочитать файл: %1", "OpenCASCADE could not read the file: %1")
                      .arg(QString::fromLocal8Bit(text ? text : ""));
    }
    return r;
}

}  // namespace

// Checks the file, then forks. The parent collects the child's packet from a pipe, polling every
// 100 ms, and stops the child on the time limit or when keepWaiting returns false. Once the child
// is reaped, its exit status and the packet decide the result.
MeshReadResult readStepFile(const QString& path, double deflection, const std::function<bool()>& keepWaiting)
{
    // Open CASCADE opens the file by its name: only a regular file within the bound gets to it.
    std::string reason;
    QorFileRefusal refusal = kQorFileOpened;
    if (!QorCheckUserFile(QFile::encodeName(path).constData(), kMaxModelBytes, &reason, &refusal)) {
        MeshReadResult r;
        r.mmPerUnit = 1;
        r.error = refusal == kQorFileNotRegular ? notRegularFileError(path)
                  : refusal == kQorFileTooLarge ? fileTooLargeError(path, kMaxModelBytes)
                                                : couldNotRead(userFileReason(reason));
        return r;
    }
    // The child gets a copy of the stdio buffers; whatever it flushes must not repeat ours.
    std::fflush(nullptr);
    int fds[2];
    // O_CLOEXEC keeps the pipe ends out of other programs the designer starts. Without a pipe or a
    // child, the reading runs here, without time limit or protection.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return readStepInThisProcess(path, deflection);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return readStepInThisProcess(path, deflection);
    }
    if (child == 0) {
        ::close(fds[0]);
        // childMain never returns, so the child never reaches the parent's code below.
        childMain(path, deflection, fds[1]);
    }
    ::close(fds[1]);

    MeshReadResult r;
    r.mmPerUnit = 1;
    QByteArray packet;
    QElapsedTimer clock;
    clock.start();
    const int limit = g_timeLimitMs.load();
    enum { Reading, Done, TimedOut, Cancelled } state = Reading;
    char buffer[1 << 16];
    while (state == Reading) {
        pollfd p{fds[0], POLLIN, 0};
        // The 100 ms timeout sets how often the time limit and keepWaiting are checked when the
        // child is silent.
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            // A read of 0 means the child closed its end, having finished or died. An interrupted
            // read just tries again.
            if (n > 0)
                packet.append(buffer, n);
            else if (n == 0 || errno != EINTR)
                state = Done;
        } else if (ready < 0 && errno != EINTR) {
            state = Done;
        }
        if (state != Reading)
            break;
        if (clock.elapsed() > limit)
            state = TimedOut;
        else if (keepWaiting && !keepWaiting())
            state = Cancelled;
    }
    ::close(fds[0]);
    // Only a child that closed the pipe is left to exit by itself. In every other state it is
    // killed, and waitpid reaps it either way.
    if (state != Done)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    if (state == TimedOut) {
        r.error = couldNotRead(tr("Open CASCADE не справился с ним за %1 с", "Open CASCADE did not finish it within %1 s")
                                   .arg(limit / 1000.0, 0, 'g', 3));
        return r;
    }
    if (state == Cancelled) {
        r.error = tr("чтение файла STEP прервано", "reading the STEP file was cancelled");
        return r;
    }
    // Also covers a child that closed the pipe but then died, exited with 3 or sent a bad packet.
    // The reset drops any fields a partial unpack had filled.
    if (WIFSIGNALED(status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !unpackResult(packet, &r)) {
        r = MeshReadResult();
        r.mmPerUnit = 1;
        r.error = couldNotRead(WIFSIGNALED(status)
                                   ? tr("Open CASCADE аварийно завершился на нём (сигнал %1)",
                                        "Open CASCADE crashed on it (signal %1)")
                                         .arg(WTERMSIG(status))
                                   : tr("Open CASCADE остановился, не отдав результат",
                                        "Open CASCADE stopped without handing back a result"));
    }
    return r;
}

namespace stepio {

int timeLimitMs()
{
    return g_timeLimitMs.load();
}

QString noTrianglesError(int faces, int untriangulated)
{
    // Zero faces, or faces that all triangulated, means the file gave no surface to mesh.
    if (faces > 0 && untriangulated > 0)
        return tr("%1 из %2 граней файла STEP не удалось разбить на треугольники — срезать нечего",
                  "%1 of %2 faces of the STEP file could not be triangulated: there is nothing to slice")
            .arg(untriangulated)
            .arg(faces);
    return tr("в файле STEP нет поверхностей: только кривые или точки",
              "the STEP file has no surfaces: only curves or points");
}

// Takes effect from the next readStepFile, which reads the limit once at its start.
void setTimeLimitForTests(int milliseconds)
{
    g_timeLimitMs = milliseconds;
}

void setChildFaultForTests(ChildFault fault)
{
    g_childFault = int(fault);
}

}  // namespace stepio

}  // namespace quz
