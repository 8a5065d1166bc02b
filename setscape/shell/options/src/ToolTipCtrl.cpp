// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/ToolTipCtrl.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

// The application's style with the tool-tip delays of one CToolTipCtrl.
class CToolTipCtrl::DelayStyle : public QProxyStyle {
public:
    // A proxy style takes ownership of its base style, so it gets a fresh instance made by name;
    // given the application's own style object, it would delete that one with itself.
    explicit DelayStyle(const CToolTipCtrl& owner)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), m_owner(owner)
    {
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Read from the owner at each query, so a delay set after the tools were added still
        // counts.
        if (hint == SH_ToolTip_WakeUpDelay)
            return m_owner.m_initial;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    const CToolTipCtrl& m_owner;
};

CToolTipCtrl::CToolTipCtrl() = default;

CToolTipCtrl::~CToolTipCtrl()
{
    // The tools outlive this object: give them back the application style
    // before the delay style goes.
    for (Tool& tool : m_tools) {
        if (tool.widget) {
            tool.widget->removeEventFilter(this);
            tool.widget->setStyle(nullptr);
        }
    }
}

bool CToolTipCtrl::Create(QWidget* parent, unsigned)
{
    // A second call is refused: a new style would destroy the one that tools already added are
    // using.
    if (!parent || m_parent)
        return false;
    m_parent = parent;
    m_style = std::make_unique<DelayStyle>(*this);
    return true;
}

bool CToolTipCtrl::AddTool(QWidget* tool, const QString& text)
{
    if (!m_parent || !tool)
        return false;
    m_tools.push_back({tool, text});
    tool->setToolTip(text);
    // The widget does not own its style; m_style must stay alive until the destructor has reset
    // the tools.
    tool->setStyle(m_style.get());
    tool->installEventFilter(this);
    return true;
}

void CToolTipCtrl::SetDelayTime(int kind, int ms)
{
    switch (kind) {
    case TTDT_AUTOMATIC:
        m_initial = ms;
        // The tip stays ten times as long as it takes to appear: 1000 ms gives 10000 ms.
        m_autoPop = ms * 10;
        break;
    case TTDT_INITIAL: m_initial = ms; break;
    case TTDT_AUTOPOP: m_autoPop = ms; break;
    default: break;
    }
}

void CToolTipCtrl::Activate(bool active)
{
    m_active = active;
    if (!active)
        QToolTip::hideText();
}

QWidget* CToolTipCtrl::GetTool(int index) const
{
    if (index < 0 || index >= GetToolCount())
        return nullptr;
    return m_tools[static_cast<std::size_t>(index)].widget;
}

QString CToolTipCtrl::GetText(const QWidget* tool) const
{
    // For a widget added twice the first entry answers, here as in eventFilter.
    for (const Tool& t : m_tools)
        if (t.widget == tool)
            return t.text;
    return {};
}

bool CToolTipCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    for (const Tool& tool : m_tools) {
        if (tool.widget != watched)
            continue;
        if (m_active) {
            const auto* help = static_cast<QHelpEvent*>(event);
            QToolTip::showText(help->globalPos(), tool.text, tool.widget, QRect(), m_autoPop);
        } else {
            QToolTip::hideText();
        }
        // Consumed even while inactive, as the widget would otherwise show the text given to
        // setToolTip by itself.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
