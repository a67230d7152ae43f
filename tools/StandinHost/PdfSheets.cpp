#include "PdfSheets.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char PdfSheets::cDefaultPdfVersion[] = "1.4";

namespace {

const QColor cBleedTint(232, 240, 255);

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Crop marks run on from the edges of `box` (the page, or the bleed box for
// bleed marks) into the mark area at each corner.
void DrawCornerMarks(QPainter& painter, const QRectF& box, const QRectF& trim, const SheetEdges& start)
{
    const double length = PageGeometry::cMarkLength;
    const double left = trim.left() - start.fLeft;
    const double right = trim.right() + start.fRight;
    const double top = trim.top() - start.fTop;
    const double bottom = trim.bottom() + start.fBottom;
    for (double y : {box.top(), box.bottom()}) {
        painter.drawLine(QPointF(left - length, y), QPointF(left, y));
        painter.drawLine(QPointF(right, y), QPointF(right + length, y));
    }
    for (double x : {box.left(), box.right()}) {
        painter.drawLine(QPointF(x, top - length), QPointF(x, top));
        painter.drawLine(QPointF(x, bottom), QPointF(x, bottom + length));
    }
}

void DrawRegistrationMark(QPainter& painter, const QPointF& centre)
{
    const double length = PageGeometry::cMarkLength;
    painter.drawEllipse(centre, length / 4, length / 4);
    painter.drawLine(centre - QPointF(length * 0.4, 0), centre + QPointF(length * 0.4, 0));
    painter.drawLine(centre - QPointF(0, length * 0.4), centre + QPointF(0, length * 0.4));
}

void DrawMarks(QPainter& painter, const PdfSheet& sheet, const SheetSettings& settings)
{
    const PageGeometry& geometry = sheet.fGeometry;
    const QRectF trim = geometry.Trim();
    const SheetEdges& start = geometry.MarkStart();
    const double length = PageGeometry::cMarkLength;
    QPen pen(Qt::black);
    pen.setWidthF(settings.fMarkWeight > 0.0 ? settings.fMarkWeight : 0.25);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (settings.fCropMarks)
        DrawCornerMarks(painter, trim, trim, start);
    if (settings.fBleedMarks)
        DrawCornerMarks(painter, geometry.Bleed(), trim, start);
    if (settings.fRegistrationMarks) {
        const QPointF centre = trim.center();
        DrawRegistrationMark(painter, QPointF(centre.x(), trim.top() - start.fTop - length / 2));
        DrawRegistrationMark(painter, QPointF(centre.x(), trim.bottom() + start.fBottom + length / 2));
        DrawRegistrationMark(painter, QPointF(trim.left() - start.fLeft - length / 2, centre.y()));
        DrawRegistrationMark(painter, QPointF(trim.right() + start.fRight + length / 2, centre.y()));
    }
    if (settings.fColorBars) {
        // Process and overprint colours, then tints of black, along the top
        // from the left crop mark on.
        static const QColor colours[] = {Qt::cyan, Qt::magenta, Qt::yellow, Qt::black, Qt::red, Qt::green,
            Qt::blue, QColor(64, 64, 64), QColor(128, 128, 128), QColor(192, 192, 192)};
        const double side = length / 2;
        const double y = trim.top() - start.fTop - length / 2 - side / 2;
        double x = trim.left() + length;
        painter.setPen(Qt::NoPen);
        for (const QColor& colour : colours) {
            if (x + side > trim.center().x() - length / 2)
                break; // the top registration mark sits in the middle
            painter.fillRect(QRectF(x, y, side, side), colour);
            x += side;
        }
        painter.setPen(pen);
    }
    if (settings.fPageInformation && !sheet.fPageInformation.isEmpty()) {
        painter.setFont(QFont("DejaVu Sans", 6));
        painter.drawText(QPointF(trim.left() + length, trim.bottom() + start.fBottom + length * 0.6),
            sheet.fPageInformation);
    }
}

void DrawSheet(QPainter& painter, const PdfSheet& sheet, const SheetSettings& settings)
{
    const PageGeometry& geometry = sheet.fGeometry;
    const QRectF trim = geometry.Trim();
    // The page's background runs out into the bleed, as artwork does.
    painter.fillRect(geometry.Bleed(), cBleedTint);
    const int count = std::max(1, static_cast<int>(sheet.fPageTexts.size()));
    const double pageWidth = trim.width() / count;
    painter.setPen(Qt::black);
    painter.setFont(QFont("DejaVu Sans", 18));
    for (int page = 0; page < sheet.fPageTexts.size(); ++page) {
        const QPointF at(trim.left() + pageWidth * page + std::min(72.0, pageWidth / 8),
            trim.top() + std::min(120.0, trim.height() / 4));
        painter.drawText(at, sheet.fPageTexts[page]);
    }
    if (settings.AnyMark())
        DrawMarks(painter, sheet, settings);
}

bool DrawSheets(QIODevice& device, const QString& title, const SheetSettings& settings,
    const std::vector<PdfSheet>& sheets, QString& error)
{
    QPdfWriter writer(&device);
    writer.setTitle(title);
    writer.setCreator("Ostrel stand-in host");
    writer.setResolution(72);
    QPainter painter;
    for (size_t index = 0; index < sheets.size(); ++index) {
        const QSizeF size = sheets[index].fGeometry.MediaSize();
        // A custom size keeps its width and height as given: a spread wider
        // than high is still drawn "portrait".
        const QPageLayout layout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF());
        if (!writer.setPageLayout(layout)) {
            error = "the page layout of sheet " + QString::number(index + 1) + " was refused";
            return false;
        }
        if (index == 0) {
            if (!painter.begin(&writer)) {
                error = "cannot draw the PDF";
                return false;
            }
        } else if (!writer.newPage()) {
            error = "cannot begin sheet " + QString::number(index + 1);
            return false;
        }
        DrawSheet(painter, sheets[index], settings);
    }
    if (!painter.end()) {
        error = "cannot finish the PDF";
        return false;
    }
    return true;
}

QPDFObjectHandle BoxArray(const PdfBox& box)
{
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (double value : {box.fLeft, box.fBottom, box.fRight, box.fTop})
        array.appendItem(QPDFObjectHandle::newReal(value, 4));
    return array;
}

// Qt's PDF with each page's boxes set and the PDF version given.
bool SetBoxes(const QByteArray& drawn, const std::vector<PdfSheet>& sheets, const QString& pdfVersion,
    std::shared_ptr<Buffer>& result, QString& error)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("drawn sheets", drawn.constData(), static_cast<size_t>(drawn.size()));
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pages.size() != sheets.size()) {
            error = QString("the drawn PDF has %1 pages for %2 sheets").arg(pages.size()).arg(sheets.size());
            return false;
        }
        for (size_t index = 0; index < pages.size(); ++index) {
            QPDFObjectHandle page = pages[index].getObjectHandle();
            const PageGeometry& geometry = sheets[index].fGeometry;
            page.replaceKey("/MediaBox", BoxArray(geometry.MediaBox()));
            page.replaceKey("/BleedBox", BoxArray(geometry.BleedBox()));
            page.replaceKey("/TrimBox", BoxArray(geometry.TrimBox()));
            page.removeKey("/CropBox");
        }
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.forcePDFVersion(
            pdfVersion.isEmpty() ? PdfSheets::cDefaultPdfVersion : pdfVersion.toStdString());
        writer.write();
        result = writer.getBufferSharedPointer();
    } catch (const std::exception& e) {
        error = QString("qpdf: ") + e.what();
        return false;
    }
    if (!result || result->getSize() == 0) {
        error = "qpdf wrote nothing";
        return false;
    }
    return true;
}

// A file descriptor closed at the end of its scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fFd(fd)
    {
    }
    ~Descriptor()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fFd; }
    void Reset(int fd)
    {
        if (fFd >= 0)
            ::close(fFd);
        fFd = fd;
    }
    // Closes now; false with errno when the close reports an error.
    bool Close()
    {
        const int fd = fFd;
        fFd = -1;
        return ::close(fd) == 0;
    }

private:
    int fFd;
};

// Every byte to the file, flushed to disk and checked by its size; the
// error text, empty when it went well.
QString WriteAll(int file, const QString& path, const unsigned char* data, size_t size)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t count = ::write(file, data + written, size - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            return QString("cannot write %1: %2 (%3 of %4 bytes written)")
                .arg(path, count < 0 ? SystemError(errno) : QString("nothing written"),
                    QString::number(written), QString::number(size));
        }
        written += static_cast<size_t>(count);
    }
    struct stat status = {};
    if (::fsync(file) != 0)
        return "cannot write " + path + " to disk: " + SystemError(errno);
    if (::fstat(file, &status) != 0 || static_cast<size_t>(status.st_size) != size)
        return QString("%1 came out %2 bytes long, not %3")
            .arg(path, QString::number(status.st_size), QString::number(size));
    return QString();
}

// A private name beside the target for the moment before the rename.
QByteArray TemporaryName(const QString& leaf, int attempt)
{
    return QFile::encodeName(
        "." + leaf + "." + QString::number(::getpid()) + "." + QString::number(attempt) + ".part");
}

// Whether `name` in the folder still names the file open at `file`.
bool StillNamed(int folder, const QByteArray& name, int file)
{
    struct stat named = {};
    struct stat open = {};
    return ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(file, &open) == 0
        && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Writes the bytes to an unnamed file in the target's folder and links it
// in only when every byte is on disk: under a private temporary name, which
// is then renamed over the target (which may exist, also as an empty file
// that holds the name). A process killed while it writes leaves nothing, as
// the system drops an unnamed file with its last descriptor; a failure
// removes the temporary name. Where the file system has no unnamed files,
// the file is written under the temporary name instead.
//
// The file is held (an exclusive flock) from before it has a name until
// after the rename: a temporary file whose lock anybody else can take is
// one whose writer is gone, which a clean-up may remove (one killed between
// the link and the rename leaves it), and one it cannot take is still being
// put in place.
bool WriteWhole(const QString& path, const unsigned char* data, size_t size, const PdfSheets::Pauses& pauses,
    QString& failure)
{
    const QFileInfo target(path);
    const QByteArray leaf = QFile::encodeName(target.fileName());
    const Descriptor folder(
        ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        failure = "cannot open the folder of " + path + ": " + SystemError(errno);
        return false;
    }
    // The mode comes from the umask, as for any new file.
    Descriptor file(::openat(folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    QByteArray temporary;
    if (file.Get() < 0 && errno != EOPNOTSUPP && errno != EISDIR) {
        failure = "cannot create a file beside " + path + ": " + SystemError(errno);
        return false;
    }
    const bool unnamed = file.Get() >= 0;
    if (unnamed && ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        failure = "cannot lock the file beside " + path + ": " + SystemError(errno);
        return false;
    }
    for (int attempt = 0; !unnamed && attempt < 100 && file.Get() < 0; ++attempt) {
        temporary = TemporaryName(target.fileName(), attempt);
        file.Reset(
            ::openat(folder.Get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file.Get() < 0 && errno != EEXIST) {
            failure = "cannot create a temporary file beside " + path + ": " + SystemError(errno);
            return false;
        }
        // Named before it is held: a clean-up may have taken it away in
        // that moment, and the next name is tried.
        if (file.Get() >= 0
            && (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0 || !StillNamed(folder.Get(), temporary, file.Get())))
            file.Reset(-1);
    }
    if (file.Get() < 0) {
        failure = "no free temporary name beside " + path;
        return false;
    }
    QString error = WriteAll(file.Get(), path, data, size);
    if (error.isEmpty() && pauses.fBeforeLink)
        pauses.fBeforeLink();
    if (error.isEmpty() && unnamed) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.Get());
        int linked = -1;
        for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
            temporary = TemporaryName(target.fileName(), attempt);
            linked = ::linkat(
                AT_FDCWD, self.constData(), folder.Get(), temporary.constData(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST)
                break;
        }
        if (linked != 0) {
            error = "cannot link the written file into the folder of " + path + ": " + SystemError(errno);
            temporary.clear();
        }
    }
    if (error.isEmpty() && pauses.fBeforeRename)
        pauses.fBeforeRename();
    if (error.isEmpty()
        && ::renameat(folder.Get(), temporary.constData(), folder.Get(), leaf.constData()) != 0)
        error = "cannot rename the written file to " + path + ": " + SystemError(errno);
    if (!error.isEmpty()) {
        // Removed while it is still held, so nobody judges it meanwhile.
        if (!temporary.isEmpty())
            ::unlinkat(folder.Get(), temporary.constData(), 0);
        failure = error;
        return false;
    }
    // The lock goes with the descriptor only now. The file is in place,
    // every byte of it on disk and counted before the rename (WriteAll), so
    // the close has nothing left to lose.
    file.Close();
    return true;
}

} // namespace

bool PdfSheets::Write(const QString& path, const QString& title, const SheetSettings& settings,
    const QString& pdfVersion, const std::vector<PdfSheet>& sheets, QString& error,
    const Pauses& pauses)
{
    if (sheets.empty()) {
        error = "no pages to write";
        return false;
    }
    if (!QFileInfo(path).absoluteDir().exists()) {
        error = "no folder for " + path;
        return false;
    }
    QByteArray drawn;
    {
        QBuffer buffer(&drawn);
        if (!buffer.open(QIODevice::WriteOnly)) {
            error = "cannot draw the PDF";
            return false;
        }
        if (!DrawSheets(buffer, title, settings, sheets, error))
            return false;
    }
    std::shared_ptr<Buffer> boxed;
    if (!SetBoxes(drawn, sheets, pdfVersion, boxed, error))
        return false;
    return WriteWhole(path, boxed->getBuffer(), boxed->getSize(), pauses, error);
}
