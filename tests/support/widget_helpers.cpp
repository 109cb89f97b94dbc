#include "support/widget_helpers.h"

QStringList TabFocusOrder(QWidget* root) {
    QStringList order;
    for (QWidget* w = root->nextInFocusChain(); w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) &&
            !w->objectName().isEmpty())
            order.append(w->objectName());
    }
    return order;
}
