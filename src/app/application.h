// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

#include "widgets/dialogs.h"

// The window's layout is drawn in pixels at 96 dots per inch and Qt scales it
// with the display: at 150 % every control, text and gap is half as large
// again. The factor is used as the display gives it, not rounded to a whole
// number. Call before the application object is created.
void UseHighDpiScaling();

// The tool's application object, with the tool's window icon. Handlers catch their own errors through
// RunHandler; this is the last safety net: an exception that still escapes an
// event handler is shown in the standard error box and the program goes on
// with the next event, so no exception crosses Qt's event loop.
class VantrelApplication : public QApplication {
public:
    VantrelApplication(int& argc, char** argv);

    // Where escaped errors are shown; not owned, must outlive its use here.
    // Without one the message goes to the debug log.
    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    Dialogs* dialogs_ = nullptr;
};
