#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// Object names of the descendants of root that take the focus by Tab, in
// the order Tab visits them, starting after root.
QStringList TabFocusOrder(QWidget* root);
