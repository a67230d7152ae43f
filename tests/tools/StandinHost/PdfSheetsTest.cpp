// The stand-in host's PDF files as readers see them: every page's boxes and
// the PDF version as pdfinfo reads them, qpdf's check, marks drawn outside
// the bleed; and a file that cannot be written whole (a real short write
// under a file-size limit) is no PDF: the target stays as it was and no
// temporary file is left.
#include "PdfSheets.h"

#include "ChildProcess.h"
#include "PdfProbes.h"
#include "QtApplication.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <QDir>

#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::PdfFacts;

const QSizeF cA4(210.0 * 72.0 / 25.4, 297.0 * 72.0 / 25.4);
const QSizeF cLetter(612.0, 792.0);

class PdfSheetsTest : public testsupport::SandboxTest {
protected:
    void SetUp() override { qttest::Application(); }

    QString Path(const std::string& name) { return QString::fromStdString(fSandbox.Path(name)); }

    static SheetPages Pages(QSizeF size, int count, bool leftmostLeftHand, bool rightmostLeftHand)
    {
        SheetPages pages;
        pages.fPageSize = size;
        pages.fPageCount = count;
        pages.fLeftmostIsLeftHand = leftmostLeftHand;
        pages.fRightmostIsLeftHand = rightmostLeftHand;
        return pages;
    }

    static std::vector<PdfSheet> Sheets(const SheetSettings& settings, int count)
    {
        std::vector<PdfSheet> sheets;
        for (int index = 0; index < count; ++index) {
            const bool spread = index % 2 == 1;
            sheets.push_back(
                {PageGeometry(Pages(spread ? cLetter : cA4, spread ? 2 : 1, spread, false), settings),
                    spread ? QStringList {"Left page", "Right page"} : QStringList {"Single page"},
                    "Sheet.indd  " + QString::number(index + 1)});
        }
        return sheets;
    }

    // The names in the sandbox's folder for the PDFs.
    QStringList Folder() { return QDir(Path("out")).entryList(QDir::Files | QDir::Hidden); }
};

void ExpectBox(const testsupport::PdfBox4& read, const PdfBox& made)
{
    EXPECT_NEAR(read.fLeft, made.fLeft, 0.006);
    EXPECT_NEAR(read.fBottom, made.fBottom, 0.006);
    EXPECT_NEAR(read.fRight, made.fRight, 0.006);
    EXPECT_NEAR(read.fTop, made.fTop, 0.006);
}

TEST_F(PdfSheetsTest, EveryPageCarriesItsBoxesAndTheFileItsVersion)
{
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    SheetSettings settings;
    settings.fBleed = {9, 9, 4, 12};
    settings.fCropMarks = true;
    settings.fPageInformation = true;
    settings.fMarkOffset = 6;
    const std::vector<PdfSheet> sheets = Sheets(settings, 2);
    for (const char* version : {"1.7", "1.3", ""}) {
        SCOPED_TRACE(version);
        const QString pdf = Path("out/Sheets.pdf");
        QString error;
        ASSERT_TRUE(PdfSheets::Write(pdf, "Sheets", settings, version, sheets, error)) << error.toStdString();
        std::string output;
        ASSERT_EQ(testsupport::RunTool("/usr/bin/qpdf", {"--check", pdf.toStdString()}, output), 0) << output;
        PdfFacts facts;
        ASSERT_TRUE(testsupport::ReadPdfFacts(pdf.toStdString(), facts, output)) << output;
        EXPECT_EQ(facts.fVersion, *version ? version : PdfSheets::cDefaultPdfVersion);
        ASSERT_EQ(facts.fPages, 2);
        for (size_t page = 0; page < sheets.size(); ++page) {
            SCOPED_TRACE(page + 1);
            const PageGeometry& geometry = sheets[page].fGeometry;
            ExpectBox(facts.fBoxes[page].fMedia, geometry.MediaBox());
            ExpectBox(facts.fBoxes[page].fCrop, geometry.MediaBox());
            ExpectBox(facts.fBoxes[page].fBleed, geometry.BleedBox());
            ExpectBox(facts.fBoxes[page].fTrim, geometry.TrimBox());
        }
        EXPECT_EQ(Folder(), QStringList {"Sheets.pdf"});
    }
    // The spread: outside bleed on both edges, the pages side by side.
    const PdfBox trim = sheets[1].fGeometry.TrimBox();
    const PdfBox bleed = sheets[1].fGeometry.BleedBox();
    EXPECT_NEAR(trim.fRight - trim.fLeft, 2 * 612.0, 1e-9);
    EXPECT_NEAR(trim.fLeft - bleed.fLeft, 12.0, 1e-9);
    EXPECT_NEAR(bleed.fRight - trim.fRight, 12.0, 1e-9);
}

TEST_F(PdfSheetsTest, MarksAreDrawnOutsideTheBleedAndNothingWithoutThem)
{
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    const struct {
        const char* what;
        bool crop;
        bool pageInformation;
    } cases[] = {{"no marks", false, false}, {"crop marks", true, false}, {"page information", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SheetSettings settings;
        settings.fBleed = {9, 9, 9, 9};
        settings.fCropMarks = c.crop;
        settings.fPageInformation = c.pageInformation;
        settings.fMarkOffset = 6;
        settings.fMarkWeight = 0.5;
        const std::vector<PdfSheet> sheets = Sheets(settings, 1);
        const QString pdf = Path("out/Marks.pdf");
        QString error;
        ASSERT_TRUE(PdfSheets::Write(pdf, "Marks", settings, "", sheets, error)) << error.toStdString();

        testsupport::GreyPage grey;
        ASSERT_TRUE(testsupport::RenderGreyPage(pdf.toStdString(), 1, fSandbox.Path("marks"), grey));
        const QRectF trim = sheets[0].fGeometry.Trim();
        const QRectF bleed = sheets[0].fGeometry.Bleed();
        // Crop marks run on from the page's top edge to the left, outside
        // the bleed.
        const int cropMark = grey.Darkest(0, trim.top() - 1, bleed.left() - 1, trim.top() + 1);
        if (c.crop)
            EXPECT_LT(cropMark, 160);
        else
            EXPECT_EQ(cropMark, 255);
        // The page information below the bleed.
        bool information = false;
        for (const testsupport::PdfWord& word : testsupport::PdfWordsOnPage(pdf.toStdString(), 1)) {
            if (word.fText == "Sheet.indd") {
                information = true;
                EXPECT_GT(word.fYMin, bleed.bottom());
            }
        }
        EXPECT_EQ(information, c.pageInformation);
        // The page's background reaches the bleed's edge and no further.
        const int middle = static_cast<int>(bleed.center().y());
        EXPECT_LT(grey.At(static_cast<int>(bleed.left()) + 2, middle), 255);
        if (c.crop || c.pageInformation)
            EXPECT_EQ(grey.At(static_cast<int>(bleed.left()) - 2, middle), 255);
        else
            EXPECT_NEAR(bleed.left(), 0.0, 1e-9);
    }
}

// A file-size limit below the PDF's size makes a real short write: the
// write is refused with the reason, a PDF already at the path stays as it
// was, and no temporary file is left beside it.
TEST_F(PdfSheetsTest, AFileThatCannotBeWrittenWholeIsNoPdf)
{
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    const QString pdf = Path("out/Full.pdf");
    ASSERT_TRUE(testsupport::WriteFile(pdf.toStdString(), "the earlier PDF"));
    SheetSettings settings;
    settings.fCropMarks = true;
    const std::vector<PdfSheet> sheets = Sheets(settings, 4);

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 4096;
    const sighandler_t previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString error;
    const bool written = PdfSheets::Write(pdf, "Full", settings, "", sheets, error);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_NE(error.indexOf("cannot write " + pdf), -1) << error.toStdString();
    EXPECT_NE(error.indexOf(" bytes written)"), -1) << error.toStdString();
    EXPECT_EQ(testsupport::ReadFile(pdf.toStdString()), "the earlier PDF");
    EXPECT_EQ(Folder(), QStringList {"Full.pdf"});

    // Without the limit the same sheets are written.
    ASSERT_TRUE(PdfSheets::Write(pdf, "Full", settings, "", sheets, error)) << error.toStdString();
    EXPECT_GT(testsupport::ReadFile(pdf.toStdString()).size(), 4096u);
    EXPECT_EQ(Folder(), QStringList {"Full.pdf"});
}

// Until the PDF is whole its bytes have no name in the folder, so that a
// process killed while writing leaves nothing; then it is linked in beside
// the target under a hidden partial name, held (another process cannot take
// its lock, as flock(1) shows), and renamed over what holds the name (here
// an empty file) in one step, with the mode the umask gives a new file.
TEST_F(PdfSheetsTest, TheFileHasNoNameUntilItIsWholeAndThenReplacesTheTarget)
{
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    const QString pdf = Path("out/Held.pdf");
    ASSERT_TRUE(testsupport::WriteFile(pdf.toStdString(), ""));
    QStringList whileWriting;
    std::string heldWhileWriting = "not seen";
    QStringList whileLinked;
    std::string partialWhileLinked;
    int takerStatus = -1;
    const QString partial = ".Held.pdf." + QString::number(::getpid()) + ".0.part";
    PdfSheets::Pauses pauses;
    pauses.fBeforeLink = [&] {
        whileWriting = Folder();
        heldWhileWriting = testsupport::ReadFile(pdf.toStdString());
    };
    pauses.fBeforeRename = [&] {
        whileLinked = Folder();
        partialWhileLinked = testsupport::ReadFile(Path("out/" + partial.toStdString()).toStdString());
        testsupport::ChildProcess taker(
            "/usr/bin/flock", {"--exclusive", "--nonblock", Path("out/" + partial.toStdString()).toStdString(),
                                  "/bin/true"});
        takerStatus = taker.Wait(20000);
    };
    QString error;
    ASSERT_TRUE(PdfSheets::Write(pdf, "Held", SheetSettings(), "", Sheets(SheetSettings(), 2), error, pauses))
        << error.toStdString();
    EXPECT_EQ(whileWriting, QStringList {"Held.pdf"});
    EXPECT_EQ(heldWhileWriting, "");
    EXPECT_EQ(whileLinked, (QStringList {partial, "Held.pdf"}));
    EXPECT_NE(takerStatus, 0);
    EXPECT_NE(takerStatus, -1);
    EXPECT_EQ(Folder(), QStringList {"Held.pdf"});
    EXPECT_EQ(testsupport::ReadFile(pdf.toStdString()), partialWhileLinked);
    PdfFacts facts;
    std::string output;
    ASSERT_TRUE(testsupport::ReadPdfFacts(pdf.toStdString(), facts, output)) << output;
    EXPECT_EQ(facts.fBoxes.size(), 2u);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat status = {};
    ASSERT_EQ(::stat(pdf.toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST_F(PdfSheetsTest, NoFolderOrNoSheetsIsNoPdf)
{
    QString error;
    EXPECT_FALSE(
        PdfSheets::Write(Path("missing/A.pdf"), "A", SheetSettings(), "", Sheets(SheetSettings(), 1), error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    EXPECT_FALSE(PdfSheets::Write(Path("out/A.pdf"), "A", SheetSettings(), "", {}, error));
    EXPECT_TRUE(Folder().isEmpty());
}

} // namespace
