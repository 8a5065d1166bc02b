// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CToolTipCtrl: tool tips for a set of controls of one window. Each tool is
// a whole control with its text; the delay before a tip appears comes from a
// style given to the tools (SH_ToolTip_WakeUpDelay), the time it stays from
// the tip itself. An inactive control shows no tips.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QProxyStyle;
class QWidget;

// Kinds of delay (TTM_SETDELAYTIME).
inline constexpr int TTDT_AUTOMATIC = 0;
inline constexpr int TTDT_RESHOW = 1;
inline constexpr int TTDT_AUTOPOP = 2;
inline constexpr int TTDT_INITIAL = 3;

class CToolTipCtrl : public QObject {
    Q_OBJECT
public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;

    // Makes the control for the tools of `parent`; the style bits are unused.
    bool Create(QWidget* parent, unsigned style = 0);
    // Adds `tool` with `text`; tips then appear over all of the tool.
    bool AddTool(QWidget* tool, const QString& text);
    // TTDT_AUTOMATIC sets the initial delay to `ms` and the display time to
    // ten times that; TTDT_INITIAL and TTDT_AUTOPOP set one of them. Moving
    // from one tip to the next follows the style (TTDT_RESHOW has no effect).
    void SetDelayTime(int kind, int ms);
    void Activate(bool active);

    int GetToolCount() const { return static_cast<int>(m_tools.size()); }
    // The tools in the order they were added, and a tool's text.
    QWidget* GetTool(int index) const;
    QString GetText(const QWidget* tool) const;
    int GetInitialDelay() const { return m_initial; }
    int GetAutoPopDelay() const { return m_autoPop; }
    bool IsActive() const { return m_active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool {
        QPointer<QWidget> widget;
        QString text;
    };
    class DelayStyle;

    QWidget* m_parent = nullptr;
    std::unique_ptr<DelayStyle> m_style;
    std::vector<Tool> m_tools;
    int m_initial = 500;
    int m_autoPop = 5000;
    bool m_active = true;
};
