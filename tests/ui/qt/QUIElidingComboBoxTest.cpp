// The combo box that can be narrower than its longest item: it asks for
// exactly the width Qt's own box takes for the same items, gives the width of
// a long item back when the item goes (a window laid out around it shrinks
// again), may be squeezed down to the start of a name, and then shows its
// current text elided as its open list does.
#include "GQUIElidingComboBox.h"

#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace {

const QStringList cShortNames = {QStringLiteral("Proof Desk"), QStringLiteral("Épreuve"), QStringLiteral("Web")};

QString LongName()
{
    QString name;
    while (name.size() < 320)
        name += QStringLiteral("PDF/X-4 für Druckerei Müller & Söhne, fond perdu 3 mm – ");
    name.truncate(320);
    return name;
}

using ElidingComboBoxTest = qttest::ToolkitTest;

TEST_F(ElidingComboBoxTest, ItAsksForTheWidthQtsBoxTakesAndGivesBackTheWidthOfALongItem)
{
    // Qt's own box, as the dialogs had it: its width is taken at its first
    // show.
    QComboBox plain;
    plain.addItems(cShortNames);
    plain.show();
    GQUIElidingComboBox box;
    box.addItems(cShortNames);
    box.show();
    const QSize shortHint = box.sizeHint();
    EXPECT_EQ(shortHint, plain.sizeHint());
    EXPECT_LE(box.minimumSizeHint().width(), shortHint.width());

    box.addItem(LongName());
    EXPECT_GT(box.sizeHint().width(), 2 * shortHint.width());
    EXPECT_LT(box.minimumSizeHint().width(), shortHint.width());
    EXPECT_GT(box.minimumSizeHint().width(), 0);
    EXPECT_EQ(box.minimumSizeHint().height(), shortHint.height());

    box.removeItem(box.count() - 1);
    EXPECT_EQ(box.sizeHint(), shortHint);

    // It never asks for less than its items need when they are short.
    GQUIElidingComboBox tiny;
    tiny.addItem(QStringLiteral("Web"));
    EXPECT_EQ(tiny.minimumSizeHint(), tiny.sizeHint());
}

TEST_F(ElidingComboBoxTest, AWindowAroundItShrinksWhenTheLongItemGoes)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(QStringLiteral("PDF Settings:"), &window));
    auto* box = new GQUIElidingComboBox(&window);
    box->addItems(cShortNames);
    layout->addWidget(box);
    window.show();
    const int narrow = window.width();

    box->addItem(LongName());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_GT(window.width(), 2 * narrow);
    // Bounded, the box gives way and the window stays within the bound.
    box->setMaximumWidth(300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(box->width(), 300);
    EXPECT_LT(window.width(), 300 + narrow);

    box->removeItem(box->count() - 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(window.width(), narrow);
    window.hide();
}

TEST_F(ElidingComboBoxTest, TheClosedBoxElidesWhatDoesNotFitAsItsListDoes)
{
    struct Case {
        const char* fLabel;
        QString fText;
        int fWidth;
        bool fWhole;
    };
    const Case cases[] = {
        {"a short name in a wide box", QStringLiteral("Proof Desk"), 400, true},
        {"a long name in a wide box", LongName(), 400, false},
        {"a long name in a narrow box", LongName(), 120, false},
        {"nothing", QString(), 120, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fLabel);
        GQUIElidingComboBox box;
        if (!c.fText.isNull())
            box.addItem(c.fText);
        box.setFixedWidth(c.fWidth);
        box.show();
        const QString shown = box.GetShownText();
        if (c.fWhole) {
            EXPECT_EQ(shown, c.fText);
            continue;
        }
        ASSERT_EQ(box.view()->textElideMode(), Qt::ElideMiddle);
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(c.fText.left(3))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.fText.right(2))) << shown.toStdString();
        EXPECT_LT(box.fontMetrics().horizontalAdvance(shown), c.fWidth);
        // The item keeps its whole text.
        EXPECT_EQ(box.currentText(), c.fText);
    }
}

} // namespace
