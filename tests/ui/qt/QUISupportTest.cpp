// The widget helpers: artwork names, pixmaps and tool buttons (their hover
// style sheet readable by Qt), minimum widths, what is kept in the
// window-geometry file under which keys, tree paths, widgets from a text with
// placeholders and the grey cross.
#include "GQUISupport.h"

#include "GFileSystem.h"
#include "GPathName.h"

#include "QtTestSupport.h"
#include "ToolkitTest.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QPalette>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

// Each test gets its own artwork directory in the sandbox, registered as the artwork path and
// holding four solid 32 by 16 images, one colour per image.
class SupportTest : public qttest::ToolkitTest {
protected:
    void SetUp() override
    {
        qttest::ToolkitTest::SetUp();
        fArtwork = QString::fromStdString(fSandbox.Path("Artwork"));
        ::mkdir(fArtwork.toUtf8().constData(), 0755);
        // Registered before the images are written. Relative artwork names are resolved against
        // this directory.
        GFileSystem::AddSpecialPath(GFileSystem::cArtworkPathID, GPathName(fArtwork.toUtf8().constData()));
        Image(QStringLiteral("wide.png"), 32, 16, Qt::red);
        Image(QStringLiteral("off.png"), 32, 16, Qt::green);
        Image(QStringLiteral("hover on.png"), 32, 16, Qt::blue);
        // Names with a space and with parentheses check that the hover style sheet still quotes
        // paths that need it.
        Image(QStringLiteral("hover(off).png"), 32, 16, Qt::yellow);
    }

    void TearDown() override
    {
        // Unregistered, so no later test resolves artwork names into this fixture's directory.
        GFileSystem::RemoveSpecialPath(GFileSystem::cArtworkPathID);
        qttest::ToolkitTest::TearDown();
    }

    // A failed save stops the test through the assertion, but it returns only from this helper, so
    // SetUp goes on to the next image.
    void Image(const QString& name, int width, int height, Qt::GlobalColor color)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(fArtwork + QLatin1Char('/') + name));
    }

    // Lists every key in the geometry file, read as INI, so a test can check exactly which keys
    // were written.
    QStringList Keys() const
    {
        QSettings settings(QString::fromStdString(GeometryFile()), QSettings::IniFormat);
        return settings.allKeys();
    }

    QString fArtwork;
};

TEST_F(SupportTest, ColoursRoundTripWithoutAlpha)
{
    const GScreenColor color {0.25, 0.5, 1.0};
    const QColor q = GQUISupport::ConvertToQColor(color);
    // QColor keeps 16 bits per component.
    const double step = 1.0 / 65535;
    // The colour has no alpha of its own, so the converted colour is always fully opaque.
    EXPECT_EQ(q.alphaF(), 1.0);
    EXPECT_NEAR(q.redF(), 0.25, step);
    EXPECT_NEAR(q.greenF(), 0.5, step);
    EXPECT_NEAR(q.blueF(), 1.0, step);
    // The target starts red at half alpha. The overload overwrites every component, alpha
    // included, so the result equals the plain conversion.
    QColor into(Qt::red);
    into.setAlphaF(0.5);
    GQUISupport::ConvertToQColor(color, into);
    EXPECT_EQ(into, q);
    // The 0.1 alpha is dropped on the way back. Only the three colour components are compared.
    const GScreenColor back = GQUISupport::ConvertToGScreenColor(QColor::fromRgbF(0.25, 0.5, 1.0, 0.1));
    EXPECT_NEAR(back.fRed, 0.25, step);
    EXPECT_NEAR(back.fGreen, 0.5, step);
    EXPECT_NEAR(back.fBlue, 1.0, step);
}

TEST_F(SupportTest, ArtworkNamesKeepTheirBytes)
{
    // Written as decomposed "cafe" + combining acute; a composed name would
    // name a file that does not exist here.
    const QString decomposed = QString::fromUtf8("cafe\xCC\x81.png");
    Image(decomposed, 8, 4, Qt::black);
    // The UTF-8 bytes are compared, so a name normalised to its composed form would fail even
    // where QString comparison might not.
    EXPECT_EQ(GQUISupport::CreateIconString(decomposed).toUtf8(), (fArtwork + QLatin1Char('/')).toUtf8() + "cafe\xCC\x81.png");
    EXPECT_EQ(GQUISupport::CreatePixmap(decomposed, -1, -1).size(), QSize(8, 4));
}

TEST_F(SupportTest, ArtworkNamesAndPixmapSizes)
{
    // A relative name is joined to the artwork directory, while an absolute path comes back
    // unchanged.
    EXPECT_EQ(GQUISupport::CreateIconString(QStringLiteral("wide.png")), fArtwork + QStringLiteral("/wide.png"));
    EXPECT_EQ(GQUISupport::CreateIconString(QStringLiteral("/elsewhere/x.png")), QStringLiteral("/elsewhere/x.png"));

    struct Case {
        int fWidth;
        int fHeight;
        QSize fSize;
    };
    // If either size is zero or negative, the image keeps its natural 32 by 16. If both are
    // positive, the image is scaled to exactly that size, even when this changes its shape, as 64
    // by 8 does.
    const Case cases[] = {
        {-1, -1, QSize(32, 16)},
        {0, 16, QSize(32, 16)},
        {16, -3, QSize(32, 16)},
        {16, 16, QSize(16, 16)},
        {64, 8, QSize(64, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fWidth << " x " << c.fHeight);
        EXPECT_EQ(GQUISupport::CreatePixmap(QStringLiteral("wide.png"), c.fWidth, c.fHeight).size(), c.fSize);
    }
    // A missing file gives a null pixmap rather than a failure.
    EXPECT_TRUE(GQUISupport::CreatePixmap(QStringLiteral("missing.png"), 16, 16).isNull());

    QLabel label;
    GQUISupport::SetIcon(&label, QStringLiteral("wide.png"));
    EXPECT_EQ(label.pixmap(Qt::ReturnByValue).size(), QSize(32, 16));
}

TEST_F(SupportTest, ToolButtonsGetTheirImagesAndAReadableStyleSheet)
{
    QWidget parent;
    // The button is parented to the given widget, pops up its menu at once and takes its icon size
    // from the image.
    QToolButton* plain = GQUISupport::CreateToolButton(QStringLiteral("wide.png"), &parent);
    EXPECT_EQ(plain->parent(), &parent);
    EXPECT_EQ(plain->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(plain->iconSize(), QSize(32, 16));

    QToolButton only(&parent);
    // With only the first image, the style sheet is just ";" and the button is fixed at the
    // image's size.
    GQUISupport::SetIcon(&only, QStringLiteral("wide.png"), QString(), QString(), QString());
    EXPECT_EQ(only.styleSheet(), QStringLiteral(";"));
    EXPECT_EQ(only.minimumSize(), QSize(32, 16));
    EXPECT_EQ(only.maximumSize(), QSize(32, 16));

    // The guard fails the test on any "Could not parse stylesheet".
    QToolButton four(&parent);
    four.setCheckable(true);
    GQUISupport::SetIcon(&four, QStringLiteral("wide.png"), QStringLiteral("off.png"),
        QStringLiteral("hover on.png"), QStringLiteral("hover(off).png"));
    const QString sheet = four.styleSheet();
    // The hover rule for checked buttons must come before the one for unchecked buttons, and each
    // must name its image by full path.
    const int checked = sheet.indexOf(QStringLiteral("QToolButton:hover:checked"));
    const int unchecked = sheet.indexOf(QStringLiteral("QToolButton:hover:!checked"));
    EXPECT_GE(checked, 0) << sheet.toStdString();
    EXPECT_GT(unchecked, checked) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(fArtwork + QStringLiteral("/hover on.png")));
    EXPECT_TRUE(sheet.contains(fArtwork + QStringLiteral("/hover(off).png")));
    four.resize(32, 16);
    parent.show();
    // Grabbing paints the shown button, which makes Qt parse the style sheet.
    four.grab();
    parent.hide();

    // The icon's images by mode and state.
    const QImage normalOff = four.icon().pixmap(QSize(32, 16), QIcon::Normal, QIcon::Off).toImage();
    const QImage normalOn = four.icon().pixmap(QSize(32, 16), QIcon::Normal, QIcon::On).toImage();
    const QImage activeOn = four.icon().pixmap(QSize(32, 16), QIcon::Active, QIcon::On).toImage();
    // The first image is the normal On state, the second the normal Off state and the third the
    // active On state, so the argument order is not off then on.
    EXPECT_EQ(normalOn.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(normalOff.pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(activeOn.pixelColor(1, 1), QColor(Qt::blue));
}

TEST_F(SupportTest, MinimumWidthsOfListsAndComboBoxes)
{
    QListWidget list;
    // An empty list is 50 wide. With entries, the width is the advance of the widest text plus the
    // same 50.
    EXPECT_EQ(GQUISupport::ComputeListViewMinimumWidth(&list), 50);
    list.addItem(QStringLiteral("short"));
    list.addItem(QStringLiteral("a much longer entry"));
    const QFontMetrics listMetrics(list.font());
    EXPECT_EQ(GQUISupport::ComputeListViewMinimumWidth(&list),
        listMetrics.horizontalAdvance(QStringLiteral("a much longer entry")) + 50);

    QComboBox combo;
    combo.resize(10, 20);
    // An empty combo box narrower than 40 reports 40, and a wider one reports its own width. With
    // an entry, a narrow box reports that entry's text advance plus 40.
    EXPECT_EQ(GQUISupport::ComputeComboBoxMinimumWidth(&combo), 40);
    combo.resize(300, 20);
    EXPECT_EQ(GQUISupport::ComputeComboBoxMinimumWidth(&combo), 300);
    combo.addItem(QStringLiteral("an entry"));
    const QFontMetrics comboMetrics(combo.font());
    combo.resize(10, 20);
    EXPECT_EQ(GQUISupport::ComputeComboBoxMinimumWidth(&combo),
        comboMetrics.horizontalAdvance(QStringLiteral("an entry")) + 40);
}

TEST_F(SupportTest, GeometryAndHeaderStatesUnderTheirKeys)
{
    // The helpers use the same file that the fixture reads the geometry keys from.
    EXPECT_EQ(GQUISupport::GetPrefsFile(), QString::fromStdString(GeometryFile()));

    QWidget first;
    first.setObjectName(QStringLiteral("panel"));
    first.setGeometry(10, 20, 300, 200);
    QWidget second;
    second.setObjectName(QStringLiteral("panel"));
    second.setGeometry(30, 40, 310, 210);
    QWidget unnamed;
    // Keys are built from the class name, an underscore and the object name. Both "panel" widgets
    // therefore share one key, and the unnamed widget gets "QWidget_".
    GQUISupport::SaveGeometry(&first);
    GQUISupport::SaveGeometry(&second);
    GQUISupport::SaveGeometry(&unnamed);

    QWidget parent;
    parent.setObjectName(QStringLiteral("files"));
    // The header has no name, so its key takes the parent's name "files". The lone header uses its
    // own name.
    QHeaderView childHeader(Qt::Horizontal, &parent);
    QHeaderView lone(Qt::Horizontal);
    lone.setObjectName(QStringLiteral("hdr"));
    GQUISupport::SaveState(&childHeader);
    GQUISupport::SaveState(&lone);

    QStringList keys = Keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList {QStringLiteral("Geometry/QWidget_"), QStringLiteral("Geometry/QWidget_panel"),
                        QStringLiteral("State/QHeaderView_files"), QStringLiteral("State/QHeaderView_hdr")}));

    // The last of the two same keys wins, and loading restores it.
    QWidget again;
    again.setObjectName(QStringLiteral("panel"));
    GQUISupport::LoadGeometry(&again);
    // Only the size is checked after loading.
    EXPECT_EQ(again.geometry().size(), QSize(310, 210));

    // A missing key changes nothing.
    QWidget other;
    other.setObjectName(QStringLiteral("other"));
    other.resize(123, 45);
    GQUISupport::LoadGeometry(&other);
    EXPECT_EQ(other.size(), QSize(123, 45));
}

TEST_F(SupportTest, HeaderStateIsRestored)
{
    QTreeWidget tree;
    tree.setObjectName(QStringLiteral("tree"));
    tree.setColumnCount(3);
    // Changes one section width and one column's visual position, both of which a fresh tree would
    // not have by default.
    tree.header()->resizeSection(1, 77);
    tree.header()->moveSection(2, 0);
    GQUISupport::SaveState(tree.header());

    QTreeWidget fresh;
    fresh.setObjectName(QStringLiteral("tree"));
    fresh.setColumnCount(3);
    GQUISupport::LoadState(fresh.header());
    EXPECT_EQ(fresh.header()->sectionSize(1), 77);
    EXPECT_EQ(fresh.header()->visualIndex(2), 0);
}

// A tree of top-level items a, b, c; each has one child, b's child b0 has
// one of its own (b00).
class TreeFixture {
public:
    // Items are made in pre-order, and the two top-level children without pointers are kept alive
    // by their parents.
    TreeFixture()
    {
        fTree.setObjectName(QStringLiteral("outline"));
        fA = new QTreeWidgetItem(&fTree, QStringList {QStringLiteral("a")});
        fB = new QTreeWidgetItem(&fTree, QStringList {QStringLiteral("b")});
        fC = new QTreeWidgetItem(&fTree, QStringList {QStringLiteral("c")});
        new QTreeWidgetItem(fA, QStringList {QStringLiteral("a0")});
        fB0 = new QTreeWidgetItem(fB, QStringList {QStringLiteral("b0")});
        fB00 = new QTreeWidgetItem(fB0, QStringList {QStringLiteral("b00")});
        new QTreeWidgetItem(fC, QStringList {QStringLiteral("c0")});
    }

    // One flag per item, in the iterator's pre-order: a, a0, b, b0, b00, c, c0.
    std::vector<bool> Expanded()
    {
        std::vector<bool> flags;
        for (QTreeWidgetItemIterator it(&fTree); *it != nullptr; ++it)
            flags.push_back((*it)->isExpanded());
        return flags;
    }

    QTreeWidget fTree;
    QTreeWidgetItem* fA;
    QTreeWidgetItem* fB;
    QTreeWidgetItem* fC;
    QTreeWidgetItem* fB0;
    QTreeWidgetItem* fB00;
};

TEST_F(SupportTest, ExpandStateIsKeptByPosition)
{
    // Order: a, a0, b, b0, b00, c, c0.
    TreeFixture saved;
    saved.fB->setExpanded(true);
    saved.fB0->setExpanded(true);
    GQUISupport::SaveExpandState(&saved.fTree);
    // The expand flags go under their own group, as the only key written.
    EXPECT_EQ(Keys(), QStringList {QStringLiteral("ExpandState/QTreeWidget_outline")});

    TreeFixture same;
    // a was expanded before loading and comes out collapsed. The saved flags overwrite every
    // position they cover, whatever the item's state was before.
    same.fA->setExpanded(true);
    GQUISupport::LoadExpandState(&same.fTree);
    EXPECT_EQ(same.Expanded(), (std::vector<bool> {false, false, true, true, false, false, false}));

    // Two items added at the front: the flags fall two items later, and
    // the items beyond the saved flags are left alone.
    TreeFixture shifted;
    // After these insertions the order is x, x0, y, a, a0, b, b0, b00, c, c0.
    auto* x = new QTreeWidgetItem(QStringList {QStringLiteral("x")});
    auto* y = new QTreeWidgetItem(QStringList {QStringLiteral("y")});
    new QTreeWidgetItem(x, QStringList {QStringLiteral("x0")});
    shifted.fTree.insertTopLevelItem(0, y);
    shifted.fTree.insertTopLevelItem(0, x);
    shifted.fB->setExpanded(true);
    shifted.fC->setExpanded(true);
    GQUISupport::LoadExpandState(&shifted.fTree);
    // Order now: x, x0, y, a, a0, b, b0, b00, c, c0; flags for the first 7.
    EXPECT_EQ(shifted.Expanded(), (std::vector<bool> {false, false, true, true, false, false, false, false,
                                      true, false}));
    // c lies past the seven saved flags, so it keeps its own expansion. b now falls at position
    // five, whose saved flag is false, so it is collapsed.
    EXPECT_TRUE(shifted.fC->isExpanded());
    EXPECT_FALSE(shifted.fB->isExpanded());

    // No key: nothing changes.
    TreeFixture unnamed;
    // No key is stored under this name, so loading leaves the tree as it is.
    unnamed.fTree.setObjectName(QStringLiteral("unsaved"));
    unnamed.fA->setExpanded(true);
    GQUISupport::LoadExpandState(&unnamed.fTree);
    EXPECT_TRUE(unnamed.fA->isExpanded());
}

TEST_F(SupportTest, TreePathsLeadBackToTheirItems)
{
    TreeFixture tree;
    GTable<unsigned int> path;
    // Each entry is a child index: b is top-level item 1, b0 is child 0 of b and b00 is child 0 of
    // b0, which gives 1, 0, 0.
    GQUISupport::ConvertToGTreePath(&tree.fTree, tree.fB00, path);
    ASSERT_EQ(path.GetCount(), 3);
    EXPECT_EQ(path[0], 1u);
    EXPECT_EQ(path[1], 0u);
    EXPECT_EQ(path[2], 0u);
    EXPECT_EQ(GQUISupport::ConvertToTreeWidgetItem(path, &tree.fTree), tree.fB00);

    // Every item, at every depth, converts to a path and back to itself.
    for (QTreeWidgetItemIterator it(&tree.fTree); *it != nullptr; ++it) {
        GQUISupport::ConvertToGTreePath(&tree.fTree, *it, path);
        EXPECT_EQ(GQUISupport::ConvertToTreeWidgetItem(path, &tree.fTree), *it);
    }

    // A null item gives an empty path, and an empty path gives a null item.
    GQUISupport::ConvertToGTreePath(&tree.fTree, nullptr, path);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(GQUISupport::ConvertToTreeWidgetItem(path, &tree.fTree), nullptr);

    // An item of another tree is not found at the top level.
    TreeFixture other;
    GQUISupport::ConvertToGTreePath(&tree.fTree, other.fB0, path);
    ASSERT_EQ(path.GetCount(), 2);
    // The item's depth still sets the path length, but its top entry is 0xFFFFFFFF because its
    // top-level item is not in this tree.
    EXPECT_EQ(path[0], 0xFFFFFFFFu);

    // Paths with a top index that is not found, a child index out of range, one level too many or
    // a very large index all give null rather than a wrong item.
    const std::vector<std::vector<unsigned int>> nowhere = {
        {0xFFFFFFFFu}, {1, 0xFFFFFFFFu}, {1, 1}, {3}, {1, 0, 0, 0}, {0x80000000u},
    };
    for (const auto& entries : nowhere) {
        GTable<unsigned int> bad;
        for (unsigned int entry : entries)
            bad.AddItem(entry);
        EXPECT_EQ(GQUISupport::ConvertToTreeWidgetItem(bad, &tree.fTree), nullptr);
    }
}

TEST_F(SupportTest, PlaceholdersBecomeWidgetsBetweenLabels)
{
    QWidget one;
    QWidget two;
    GTable<QWidget*> params;
    params.AddItem(&one);
    params.AddItem(&two);
    // "L:" marks a label with that text, "#n" parameter n.
    struct Case {
        const char* fText;
        std::vector<QString> fOut;
    };
    // The text is split at each %n. One space next to a placeholder is dropped from the label
    // text, so "%1  x" leaves " x". A % not followed by a digit, or followed by 0, stays literal.
    // %3 has no parameter, and no widget or label is made for it. Empty text gives nothing.
    const Case cases[] = {
        {"Use %1 for %2.", {"L:Use", "#1", "L:for", "#2", "L:."}},
        {"%3", {}},
        {"50% of %1", {"L:50% of", "#1"}},
        {"no placeholders", {"L:no placeholders"}},
        {"", {}},
        {"%2%1", {"#2", "#1"}},
        {"%1  x", {"#1", "L: x"}},
        {"100%", {"L:100%"}},
        {"%0 and %", {"L:%0 and %"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fText);
        GTable<QWidget*> out;
        GQUISupport::SubstituteWidgetsToParams(QString::fromUtf8(c.fText), params, out);
        std::vector<QString> seen;
        for (QWidget* widget : out) {
            if (widget == &one) {
                seen.push_back(QStringLiteral("#1"));
            } else if (widget == &two) {
                seen.push_back(QStringLiteral("#2"));
            } else {
                auto* label = qobject_cast<QLabel*>(widget);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->parent(), nullptr);
                seen.push_back(QStringLiteral("L:") + label->text());
                // The labels have no parent, so whoever receives them owns them and must delete
                // them.
                delete label;
            }
        }
        EXPECT_EQ(seen, c.fOut);
    }
}

TEST_F(SupportTest, TheCrossIsGreyOnMidlight)
{
    const QColor midlight = QGuiApplication::palette().midlight().color();
    const QColor grey(128, 128, 128);

    QPixmap thin;
    // The pixmap is one pixel smaller than the given size each way. A width of 1 is too narrow for
    // a cross, so the pixmap is all midlight.
    GQUISupport::DrawCross(GSizeBase<int>(2, 20), thin);
    ASSERT_EQ(thin.size(), QSize(1, 19));
    const QImage thinImage = thin.toImage();
    for (int y = 0; y < 19; ++y)
        EXPECT_EQ(thinImage.pixelColor(0, y).rgb(), midlight.rgb());

    QPixmap square;
    GQUISupport::DrawCross(GSizeBase<int>(20, 20), square);
    ASSERT_EQ(square.size(), QSize(19, 19));
    const QImage image = square.toImage();
    // The lines run from (5,5) to (13,13) and from (13,5) to (5,13); their
    // smoothed pixels lie between the pen's grey and the midlight colour.
    int darkest = 255;
    // Every pixel is grey, with red, green and blue equal. The darkest pixel is no darker than the
    // pen's grey but darker than midlight, which shows the lines are smoothed.
    for (int y = 0; y < 19; ++y) {
        for (int x = 0; x < 19; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            EXPECT_EQ(pixel.red(), pixel.green());
            EXPECT_EQ(pixel.red(), pixel.blue());
            darkest = std::min(darkest, pixel.red());
        }
    }
    EXPECT_GE(darkest, grey.red());
    EXPECT_LT(darkest, midlight.red());
    // The two sampled pixels lie on the two lines. Those checked below lie outside the inset
    // cross, in the corners and at the edge.
    EXPECT_NE(image.pixelColor(7, 7).rgb(), midlight.rgb());
    EXPECT_NE(image.pixelColor(10, 7).rgb(), midlight.rgb());
    EXPECT_EQ(image.pixelColor(3, 3).rgb(), midlight.rgb());
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), midlight.rgb());
    EXPECT_EQ(image.pixelColor(16, 16).rgb(), midlight.rgb());
    EXPECT_EQ(image.pixelColor(9, 2).rgb(), midlight.rgb());

    // Small: the cross reaches nearly to the edges (inset 8 / 2 - 1 = 3).
    QPixmap small;
    // An 8 by 8 pixmap gives an inset of 3, so pixel (3,3) is on the cross while the corner pixel
    // stays midlight.
    GQUISupport::DrawCross(GSizeBase<int>(9, 9), small);
    ASSERT_EQ(small.size(), QSize(8, 8));
    EXPECT_NE(small.toImage().pixelColor(3, 3).rgb(), midlight.rgb());
    EXPECT_EQ(small.toImage().pixelColor(0, 0).rgb(), midlight.rgb());

    QPixmap none;
    // A width of 1 leaves no pixmap width after the one-pixel cut, so the result is null.
    GQUISupport::DrawCross(GSizeBase<int>(1, 5), none);
    EXPECT_TRUE(none.isNull());
}

} // namespace
