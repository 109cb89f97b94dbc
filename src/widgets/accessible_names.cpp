// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/accessible_names.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>

namespace {

// Marks a label built as a value panel.
constexpr const char* kValuePanelProperty = "vantrelValuePanel";

bool IsValuePanel(const QObject* object) {
    return object != nullptr && object->property(kValuePanelProperty).toBool();
}

// A value panel, or the focus proxy that takes the focus for it, as a reader
// sees it: the panel's name, its description (or tooltip), and its text as
// the value. The proxy has no size of its own; it is where the panel is.
class ValuePanelAccessible final : public QAccessibleWidget {
public:
    ValuePanelAccessible(QWidget* widget, QLabel* panel)
        : QAccessibleWidget(widget, QAccessible::StaticText), panel_(panel) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return panel_->accessibleName();
            case QAccessible::Description:
                return panel_->accessibleDescription().isEmpty() ? panel_->toolTip()
                                                                 : panel_->accessibleDescription();
            case QAccessible::Value:
                return panel_->text();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QRect rect() const override {
        if (!panel_->isVisible()) return {};
        return {panel_->mapToGlobal(QPoint(0, 0)), panel_->size()};
    }

private:
    QLabel* panel_;
};

// A drop-down list as a reader sees it. Qt's own view of a combo box on
// Linux gives its current item as its name whatever name it was given, so a
// reader heard "57600" where the list is the baud rate. Here the name is the
// one given, else its caption's, and the current item is the value; the
// items are read from the list that opens.
class ComboBoxAccessible final : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        const auto* box = static_cast<QComboBox*>(widget());
        switch (t) {
            case QAccessible::Name:
                return box->accessibleName().isEmpty() ? CaptionOf(box) : box->accessibleName();
            case QAccessible::Value:
                return box->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }
    // The typing field of an editable list is the list itself to a reader.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    // The text of the caption tied to the list, without its mnemonic mark.
    static QString CaptionOf(const QComboBox* box) {
        if (box->parentWidget() == nullptr) return {};
        for (const QLabel* label : box->parentWidget()->findChildren<QLabel*>()) {
            if (label->buddy() == box) return QString(label->text()).remove(QLatin1Char('&'));
        }
        return {};
    }
};

QAccessibleInterface* Factory(const QString& /*className*/, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (IsValuePanel(widget)) return new ValuePanelAccessible(widget, static_cast<QLabel*>(widget));
    QWidget* parent = widget->parentWidget();
    if (IsValuePanel(parent) && parent->focusProxy() == widget)
        return new ValuePanelAccessible(widget, static_cast<QLabel*>(parent));
    if (auto* box = qobject_cast<QComboBox*>(widget)) return new ComboBoxAccessible(box);
    return nullptr;
}

// Once per process, before any of the tool's controls is asked about.
void InstallFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

}  // namespace

void NameForReaders(QWidget* control, const QString& name, const QString& description) {
    InstallFactory();
    control->setAccessibleName(name);
    if (!description.isEmpty()) control->setAccessibleDescription(description);
}

void TieCaption(QLabel* caption, QWidget* field) {
    InstallFactory();
    caption->setBuddy(field);
}

void PresentAsValuePanel(QLabel* panel) {
    InstallFactory();
    panel->setProperty(kValuePanelProperty, true);
}
