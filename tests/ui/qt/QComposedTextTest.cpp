// The composed-text test: every character it calls stable comes through the
// framework's composition unchanged, next to any other stable one; characters
// that compose, decompose, reorder or are not assigned are never called
// stable.
#include "GQComposedText.h"

#include "GString.h"
#include "GUnicodeEncoding.h"

#include "EncodingsEnvironment.h"
#include "QtTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

::testing::Environment* const sEnvironment = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

std::vector<uint32_t> StableCodePoints(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> codes;
    for (uint32_t code = first; code <= last; ++code) {
        if (GQComposedText::IsStable(code))
            codes.push_back(code);
    }
    return codes;
}

QString TextOf(const std::vector<uint32_t>& codes)
{
    return QString::fromUcs4(codes.data(), static_cast<int>(codes.size()));
}

// The framework's own composition of the text.
QString Composed(const QString& text)
{
    const GString composed(reinterpret_cast<const unsigned char*>(text.constData()), text.size() * 2,
        GUnicodeEncoding::GetInstance(), true);
    const GBuffer& bytes = composed.GetEncodedBuffer();
    QString units(bytes.GetLength() / 2, Qt::Uninitialized);
    std::memcpy(units.data(), bytes.GetBytes(), static_cast<size_t>(units.size()) * 2);
    return units;
}

TEST(QComposedTextTest, StableCharactersSurviveComposition)
{
    const std::vector<uint32_t> bmp = StableCodePoints(0, 0xFFFF);
    const std::vector<uint32_t> supplementary = StableCodePoints(0x10000, 0x10FFFF);
    ASSERT_GT(bmp.size(), 50000u);
    ASSERT_GT(supplementary.size(), 100000u);

    // All of them in a row, then shuffled so that other neighbours meet.
    std::vector<uint32_t> all = bmp;
    all.insert(all.end(), supplementary.begin(), supplementary.end());
    QRandomGenerator random(7);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString text = TextOf(all);
        ASSERT_TRUE(GQComposedText::IsComposed(text.constData(), text.size()));
        EXPECT_TRUE(Composed(text) == text);
        std::shuffle(all.begin(), all.end(), random);
    }
}

// Qt's own character data, apart from the tables: no stable character has a
// combining class or is the second character of a pair that composes (a
// canonical pair whose composite is not excluded from composition), so none
// combines with what comes before it.
TEST(QComposedTextTest, StableCharactersNeverCombineWithTheCharacterBefore)
{
    std::vector<bool> second(0x110000, false);
    for (uint code = 0; code < 0x110000; ++code) {
        if (QChar::decompositionTag(code) != QChar::Canonical)
            continue;
        const QVector<uint> units = QString(QChar::decomposition(code)).toUcs4();
        const QString composite = QString::fromUcs4(&code, 1);
        if (units.size() == 2 && composite.normalized(QString::NormalizationForm_C) == composite)
            second[units.at(1)] = true;
    }
    int checked = 0;
    for (uint code = 0; code < 0x110000; ++code) {
        if (!GQComposedText::IsStable(code))
            continue;
        ++checked;
        EXPECT_EQ(QChar::combiningClass(code), 0) << std::hex << code;
        EXPECT_FALSE(second[code]) << std::hex << code;
    }
    EXPECT_GT(checked, 150000);
}

TEST(QComposedTextTest, CharactersThatCanChangeAreNotStable)
{
    const uint32_t changing[] = {
        0x0300, 0x0301,    // combining marks
        0x0340, 0x0374,    // singleton decompositions
        0x0344,            // a non-starter decomposition
        0x0958,            // composition exclusion
        0x1161, 0x11A8,    // Hangul vowel and trailing consonant that compose
        0x0CD5, 0x0B3E,    // starters that compose with what comes before
        0x2126, 0x212B,    // ohm and angstrom
        0xF900, 0x2F800,   // compatibility ideographs
        0x1D15E, 0x1D165,  // musical symbols
        0x110BA,           // a supplementary combining mark
        0x0378, 0xFDD0, 0xFFFF, 0x10FFFF, 0xE0080,  // unassigned
        0xD800, 0xDC00,    // surrogates
    };
    for (uint32_t code : changing)
        EXPECT_FALSE(GQComposedText::IsStable(code)) << std::hex << code;
    const uint32_t stable[] = {0x0041, 0x00E9, 0x02FF, 0x03A9, 0x0915, 0x3042, 0x4E00, 0xAC00, 0xD7A3, 0xE000,
        0xFFFD, 0x10000, 0x1F600, 0x20000};
    for (uint32_t code : stable)
        EXPECT_TRUE(GQComposedText::IsStable(code)) << std::hex << code;
}

TEST(QComposedTextTest, TextsWithAnyChangingCharacterAreNotComposed)
{
    const QString run(130, QLatin1Char('a'));
    const struct {
        const char* name;
        QString text;
        bool composed;
    } cases[] = {
        {"empty", QString(), true},
        {"ASCII run", run, true},
        {"mark far into a run", run + QString::fromUtf16(u"e\u0301"), false},
        {"mark in the first run", QString::fromUtf16(u"e\u0301") + run, false},
        {"precomposed letters", run + QString::fromUtf16(u"\u00E9\u65E5\uAC00"), true},
        {"Hangul syllable and trailing jamo", QString::fromUtf16(u"\uAC00\u11A8"), false},
        {"pair across the end of a run", QString(63, QLatin1Char('a')) + QString::fromUtf16(u"\U0001F600") + run, true},
        {"lone high surrogate at the end", run + QChar(0xD83D), false},
        {"lone high surrogate before a letter", QString::fromUtf16(u"\xD83D" "a"), false},
        {"lone low surrogate", QString::fromUtf16(u"a\xDE00"), false},
        {"supplementary mark", QString::fromUcs4(U"\U000110BA"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GQComposedText::IsComposed(c.text.constData(), c.text.size()), c.composed);
        // A text called composed is what the framework's composition makes.
        if (c.composed) {
            EXPECT_TRUE(Composed(c.text) == c.text);
        }
    }
}

}  // namespace
