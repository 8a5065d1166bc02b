// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/PasswordField.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// A password field to a screen reader: named by its label, editable and
// focusable, with no text, value, text interface or editable-text interface.
class PasswordAccessible : public QAccessibleWidget {
public:
    explicit PasswordAccessible(PasswordField* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
    }

    QAccessible::State state() const override
    {
        // Starts from the widget's own state, so focus and enabled flags are kept and the two
        // password flags are added.
        QAccessible::State s = QAccessibleWidget::state();
        s.passwordEdit = true;
        s.editable = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // Blanks the value alone; the name and other texts still come from the base class.
        return t == QAccessible::Value ? QString() : QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* PasswordAccessibleFactory(const QString& className, QObject* object)
{
    // The class name is checked before the cast. A null result lets Qt go on to its other
    // factories.
    if (className == QLatin1String("PasswordField") && object && object->isWidgetType())
        return new PasswordAccessible(static_cast<PasswordField*>(object));
    return nullptr;
}

}  // namespace

PasswordField::PasswordField(QWidget* parent) : QLineEdit(parent)
{
    // The static's initialiser runs once, so creating more fields does not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(PasswordAccessibleFactory);
        return true;
    }();
    (void)installed;
    setEchoMode(QLineEdit::Password);
    // Asks input methods not to show, store or predict what is typed.
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
}
