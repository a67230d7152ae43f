// Reading PDFs back with Debian's own tools (poppler-utils): the version and
// every page's boxes (pdfinfo -box), the words with their places
// (pdftotext -bbox) and a page rendered to grey pixels (pdftoppm), so that
// tests judge a PDF as a reader sees it.
#pragma once

#include "ChildProcess.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Runs a tool to its end; its standard output in `output`.
inline int RunTool(const std::string& program, const std::vector<std::string>& args, std::string& output)
{
    ChildProcess child(program, args);
    std::string line;
    output.clear();
    while (child.ReadLine(line, 60000))
        output += line + "\n";
    return child.Wait(60000);
}

// A box as pdfinfo prints it: left, bottom, right, top, to two decimals.
struct PdfBox4 {
    double fLeft = 0, fBottom = 0, fRight = 0, fTop = 0;
};

struct PdfPageBoxes {
    PdfBox4 fMedia, fCrop, fBleed, fTrim;
};

struct PdfFacts {
    std::string fVersion;
    int fPages = 0;
    std::vector<PdfPageBoxes> fBoxes; // page 1 first
};

// False (with pdfinfo's output) when pdfinfo cannot read the file.
inline bool ReadPdfFacts(const std::string& pdf, PdfFacts& facts, std::string& output)
{
    facts = PdfFacts();
    if (RunTool("/usr/bin/pdfinfo", {"-box", "-f", "1", "-l", "100000", pdf}, output) != 0)
        return false;
    static const QRegularExpression boxLine(
        R"(^Page +(\d+) (MediaBox|CropBox|BleedBox|TrimBox): +([-\d.]+) +([-\d.]+) +([-\d.]+) +([-\d.]+))");
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const QRegularExpressionMatch match = boxLine.match(QString::fromStdString(line));
        if (line.rfind("PDF version:", 0) == 0) {
            facts.fVersion = QString::fromStdString(line.substr(12)).trimmed().toStdString();
        } else if (line.rfind("Pages:", 0) == 0) {
            facts.fPages = std::stoi(line.substr(6));
        } else if (match.hasMatch()) {
            const int page = match.captured(1).toInt();
            if (page < 1)
                continue;
            if (facts.fBoxes.size() < static_cast<size_t>(page))
                facts.fBoxes.resize(static_cast<size_t>(page));
            PdfPageBoxes& boxes = facts.fBoxes[static_cast<size_t>(page - 1)];
            const QString kind = match.captured(2);
            PdfBox4& box = kind == "MediaBox" ? boxes.fMedia
                : kind == "CropBox"           ? boxes.fCrop
                : kind == "BleedBox"          ? boxes.fBleed
                                              : boxes.fTrim;
            box = {match.captured(3).toDouble(), match.captured(4).toDouble(), match.captured(5).toDouble(),
                match.captured(6).toDouble()};
        }
    }
    return facts.fPages > 0 && facts.fBoxes.size() == static_cast<size_t>(facts.fPages);
}

// A word on a page, measured in points from the page's upper left corner.
struct PdfWord {
    std::string fText;
    double fXMin = 0, fYMin = 0, fXMax = 0, fYMax = 0;
};

inline std::vector<PdfWord> PdfWordsOnPage(const std::string& pdf, int page)
{
    std::string output;
    const std::string number = std::to_string(page);
    std::vector<PdfWord> words;
    if (RunTool("/usr/bin/pdftotext", {"-bbox", "-f", number, "-l", number, pdf, "-"}, output) != 0)
        return words;
    static const QRegularExpression word(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    auto matches = word.globalMatch(QString::fromStdString(output));
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        words.push_back({m.captured(5).toStdString(), m.captured(1).toDouble(), m.captured(2).toDouble(),
            m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

// A page rendered in grey, by default at 72 dots per inch: one pixel a
// point, from the upper left corner of the page's media; 255 is white.
struct GreyPage {
    int fWidth = 0;
    int fHeight = 0;
    std::vector<unsigned char> fPixels;

    int At(int x, int y) const { return fPixels[static_cast<size_t>(y) * fWidth + x]; }
    // The darkest pixel in a rectangle (clipped to the page).
    int Darkest(double left, double top, double right, double bottom) const
    {
        int darkest = 255;
        for (int y = std::max(0, static_cast<int>(top)); y < std::min(fHeight, static_cast<int>(bottom));
             ++y) {
            for (int x = std::max(0, static_cast<int>(left)); x < std::min(fWidth, static_cast<int>(right));
                 ++x)
                darkest = std::min(darkest, At(x, y));
        }
        return darkest;
    }
};

// `prefix` names the file pdftoppm writes (prefix + ".pgm"). With a
// resolution above 72, `area` (left, top, width, height in points) limits
// the rendering to a part of the page, which then begins at its pixel 0.
inline bool RenderGreyPage(const std::string& pdf, int page, const std::string& prefix, GreyPage& grey,
    int dpi = 72, const std::vector<double>& area = {})
{
    std::string output;
    const std::string number = std::to_string(page);
    std::vector<std::string> args
        = {"-gray", "-r", std::to_string(dpi), "-f", number, "-l", number, "-singlefile"};
    if (area.size() == 4) {
        const double scale = dpi / 72.0;
        for (size_t index = 0; index < 4; ++index) {
            static const char* const switches[] = {"-x", "-y", "-W", "-H"};
            args.insert(args.end(), {switches[index], std::to_string(static_cast<int>(area[index] * scale))});
        }
    }
    args.insert(args.end(), {pdf, prefix});
    if (RunTool("/usr/bin/pdftoppm", args, output) != 0)
        return false;
    std::ifstream file(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int maximum = 0;
    file >> magic >> grey.fWidth >> grey.fHeight >> maximum;
    file.get();
    if (!file || magic != "P5" || maximum != 255 || grey.fWidth <= 0 || grey.fHeight <= 0)
        return false;
    grey.fPixels.resize(static_cast<size_t>(grey.fWidth) * grey.fHeight);
    file.read(
        reinterpret_cast<char*>(grey.fPixels.data()), static_cast<std::streamsize>(grey.fPixels.size()));
    return static_cast<size_t>(file.gcount()) == grey.fPixels.size();
}

} // namespace testsupport
