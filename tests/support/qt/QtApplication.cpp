/*
 * Creates a QApplication lazily and remembers only the one it made itself, so DestroyApplication
 * never deletes an application that other code created.
 */
#include "QtApplication.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace qttest {

namespace {

QApplication* sApplication = nullptr;
// Kept in static storage because QApplication needs argc and argv to stay valid for its whole
// lifetime.
int sArgc = 1;
char sProgram[] = "qttest";
char* sArgv[] = {sProgram, nullptr};

} // namespace

QApplication* Application()
{
    if (QCoreApplication::instance() == nullptr) {
        sApplication = new QApplication(sArgc, sArgv);
        return sApplication;
    }
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        ADD_FAILURE() << "a Qt application without widgets is running";
    return app;
}

void DestroyApplication()
{
    if (sApplication != nullptr && QCoreApplication::instance() == sApplication)
        delete sApplication;
    sApplication = nullptr;
}

} // namespace qttest
