// A job-options file as the host reads it: PostScript in the Distiller
// parameter syntax,
//
//   % comment
//   << /CompatibilityLevel 1.6 /Description << /ENU (Press) >> ... >> setdistillerparams
//   << /HWResolution [2400 2400] /PageSize [612 792] >> setpagedevice
//
// with dictionaries and arrays to any depth (up to a sane limit), strings
// "(...)" with their escapes and "<hex>", names, numbers (also radix
// numbers "16#FF"; a real too small for a double is zero, one too large
// refused), booleans and null. The parameters of every
// setdistillerparams are read in order, a later value replacing an earlier
// one; those of setpagedevice belong to a printer and are passed over.
//
// What this host honours of them: /CompatibilityLevel, the PDF version it
// writes (1.3 to 1.7, or 2.0). Every other parameter is listed as ignored,
// and so is a compatibility level that is no PDF version.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class JobOptions {
public:
    // The largest file and the deepest nesting read; anything beyond is a
    // file this host does not read.
    static constexpr int cLargestFile = 4 * 1024 * 1024;
    static constexpr int cDeepestNesting = 64;

    // A PostScript number: an integer, a real ("1.5", ".5", "-2e3") or a
    // radix number ("16#FF"). A real too small for a double, however many
    // digits it has, reads as zero; one too large for it is TooLarge. Any
    // other token is NotANumber.
    enum class NumberStatus { Number, TooLarge, NotANumber };
    static NumberStatus ReadNumber(const QByteArray& token, double& number);

    // Reads the text; false with a reason ("line 3: unbalanced ')'") when
    // it is not in the syntax, and then nothing is honoured.
    bool Read(const QByteArray& text, QString& error);

    // The PDF version the file asks for ("1.6"); empty when it asks for none.
    const QString& PdfVersion() const { return fPdfVersion; }
    // The parameters honoured, with their values as written
    // ("CompatibilityLevel 1.6"), and the keys ignored, in the file's order
    // ("AutoRotatePages", "setpagedevice HWResolution").
    const QStringList& Honoured() const { return fHonoured; }
    const QStringList& Ignored() const { return fIgnored; }

private:
    QString fPdfVersion;
    QStringList fHonoured;
    QStringList fIgnored;
};
