/*
 * Runs pending Qt events during a wait, leaving user input queued.
 */
#include "platform/event_pump.h"

#include <QCoreApplication>

void QtEventPump::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
