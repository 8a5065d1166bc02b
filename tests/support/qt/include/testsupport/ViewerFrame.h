// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's main frame and its settings file as widget tests use them
// (needs setscape_shell): the file written under $XDG_CONFIG_HOME, the frame
// shown and waited for, and mouse releases stamped on a clock of the test's.

#include "setscape/MainFrame.h"
#include "setscape/SetscapeView.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QString>
#include <QTest>

#include <memory>

namespace view_test {

inline QString ViewerSettingsPath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quillmoor/Setscape.conf");
}

// Writes `ini` as the settings file the store reads. Each file gets a
// modification time of its own, a second after the last one's, so that the
// store never keeps an older one cached; the bytes are written out first,
// as a write still buffered would reset the time at close.
inline void WriteViewerSettings(const QByteArray& ini)
{
    static qint64 generation = 0;
    QDir().mkpath(QFileInfo(ViewerSettingsPath()).path());
    QFile file(ViewerSettingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(ini), ini.size());
    QVERIFY(file.flush());
    file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 + ++generation),
                     QFileDevice::FileModificationTime);
    file.close();
}

// What a frame is waited for before the test has it.
enum class FrameReady { Exposed, Active };

// `frame` shown; null when it never became `ready`.
inline std::unique_ptr<CMainFrame> ShowFrame(std::unique_ptr<CMainFrame> frame,
                                             FrameReady ready = FrameReady::Exposed)
{
    frame->show();
    const bool ok = ready == FrameReady::Active ? QTest::qWaitForWindowActive(frame.get())
                                                : QTest::qWaitForWindowExposed(frame.get());
    if (!ok)
        return nullptr;
    return frame;
}

// A new main frame, shown; null when it never became `ready`.
inline std::unique_ptr<CMainFrame> OpenViewerFrame(FrameReady ready = FrameReady::Exposed)
{
    return ShowFrame(std::make_unique<CMainFrame>(), ready);
}

// The test's event clock: monotonic milliseconds since the first call plus
// `offset`, so that nothing depends on the two clocks agreeing.
inline quint64 EventClockNow(qint64 offset)
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return (quint64)(clock.elapsed() + offset);
}

// A release of `button` at picture pixel `p` stamped `time`.
inline QMouseEvent* MakeRelease(const CSetscapeView& view, Qt::MouseButton button, QPoint p,
                                quint64 time)
{
    const QPointF local = view.PictureRect().topLeft() + p;
    auto* e = new QMouseEvent(QEvent::MouseButtonRelease, local, view.mapToGlobal(local), button,
                              Qt::NoButton, Qt::NoModifier);
    e->setTimestamp(time);
    return e;
}

}  // namespace view_test
