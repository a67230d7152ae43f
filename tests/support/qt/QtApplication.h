// The QApplication of widget tests that do not start the toolkit layer
// (which makes its own): created on first use, with no arguments, and kept
// until the end of the run. Tests that need no application, or one of their
// own, never call it.
#pragma once

class QApplication;

namespace qttest {

QApplication* Application();
// Deletes the application Application() made, if any.
void DestroyApplication();

} // namespace qttest
