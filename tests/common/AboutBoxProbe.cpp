// SPDX-License-Identifier: GPL-3.0-or-later
// Shows a program's About box over an owner window for the X11 session test
// and reports on stdout: the global rectangles of its parts once it is
// active, each URL the link asks to open, the clipboard after a failed open,
// and the DoModal result. QM_PROBE_OPENS=1 makes opening succeed.
#include "common/AboutDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

void PrintRect(const char* name, QWidget* widget)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    Out() << name << ' ' << origin.x() << ' ' << origin.y() << ' ' << widget->width() << ' '
          << widget->height() << Qt::endl;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Setscape");
    const bool opens = qEnvironmentVariableIntValue("QM_PROBE_OPENS") != 0;

    CHyperLink::SetOpener([opens](const QUrl& url) {
        Out() << "open " << url.toString() << Qt::endl;
        if (!opens)
            QTimer::singleShot(0, [] {
                Out() << "clipboard " << QGuiApplication::clipboard()->text() << Qt::endl;
            });
        return opens;
    });

    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Probe owner"));
    owner.resize(500, 300);
    owner.move(100, 100);
    owner.show();

    QTimer::singleShot(300, [&] {
        QPixmap pixmap(32, 32);
        pixmap.fill(QColor(0x12, 0x34, 0x56));
        const AboutBoxValues values = program == QLatin1String("Lanscry")
                                          ? LanscryAboutValues(QIcon(pixmap))
                                          : SetscapeAboutValues(QIcon(pixmap));
        CAboutDlg dlg(values);
        bool reported = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (reported || !dlg.isActiveWindow())
                return;
            reported = true;
            PrintRect("box", &dlg);
            PrintRect("link", &dlg.m_link);
            PrintRect("ok", dlg.GetDlgItem(IDOK));
            Out() << "ready" << Qt::endl;
        });
        poll.start(50);
        const int result = dlg.DoModal();
        Out() << "result " << result << Qt::endl;
        app.quit();
    });
    return app.exec();
}
