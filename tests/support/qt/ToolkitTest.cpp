/*
 * Brings the toolkit layer up before each widget test, pointed at the sandbox's geometry file, and
 * takes it down afterwards, failing the test for each top-level window it left behind.
 */
#include "ToolkitTest.h"

#include "GPathName.h"
#include "GQUILayer.h"
#include "GQUIWidgetWrapper.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace qttest {

void ToolkitTest::SetUp()
{
    GQUILayer::Initialize();
    GQUILayer::SetPrefFileName(GPathName(GeometryFile().c_str()));
}

void ToolkitTest::TearDown()
{
    // Widgets queued with deleteLater() are destroyed first, so they are not counted as leftovers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The layer's own wrapper goes with the layer.
        if (dynamic_cast<GQUIWidgetWrapper*>(widget) != nullptr || widget->parent() != nullptr)
            continue;
        ADD_FAILURE() << "a window outlived its test: " << widget->metaObject()->className();
        delete widget;
    }
    GQUILayer::SetPrefFileName(GPathName());
    GQUILayer::Finalize();
}

} // namespace qttest
