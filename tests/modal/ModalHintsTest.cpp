// SPDX-License-Identifier: GPL-3.0-or-later
// The modal windows of Setscape and Lanscry offer no minimise or maximise
// and are owned by the window they block (offscreen): Options, both About
// boxes, the Options dialog's message and a file error's message box, each
// inspected while it runs.
#include "common/AboutDlg.h"
#include "common/ModalOwner.h"
#include "options/OptionsDlg.h"
#include "setscape/MainFrame.h"
#include "setscape/SetscapeApp.h"
#include "setscape/SetscapeView.h"

#include "testsupport/ViewerTestMain.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// Empty when `w` is a dialog with a title, window menu and close button and
// neither a minimise nor a maximise button; otherwise what is wrong.
QString FlagsProblem(const QWidget& w)
{
    const Qt::WindowFlags f = w.windowFlags();
    QStringList problems;
    if (w.windowType() != Qt::Dialog)
        problems << QStringLiteral("type 0x%1").arg((int)w.windowType(), 0, 16);
    for (const auto& [flag, name] : {std::pair{Qt::WindowMinimizeButtonHint, "minimise"},
                                     std::pair{Qt::WindowMaximizeButtonHint, "maximise"},
                                     std::pair{Qt::WindowFullscreenButtonHint, "full screen"}})
        if (f & flag)
            problems << QStringLiteral("has a %1 button").arg(QLatin1String(name));
    for (const auto& [flag, name] :
         {std::pair{Qt::WindowTitleHint, "title"}, std::pair{Qt::WindowSystemMenuHint, "menu"},
          std::pair{Qt::WindowCloseButtonHint, "close button"}})
        if (!(f & flag))
            problems << QStringLiteral("no %1").arg(QLatin1String(name));
    return problems.join(QStringLiteral(", "));
}

// What a modal window showed while it ran.
struct SeenModal {
    QString className;
    QString title;
    QString flagsProblem = QStringLiteral("never seen");
    QWindow* transientParent = nullptr;
};

// Inspects the next modal window that becomes active, then closes it with
// `close` (Escape when empty).
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(QWidget* ignore = nullptr, std::function<void(QWidget*)> close = {})
        : m_ignore(ignore), m_close(std::move(close))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_ignore || !modal->isVisible() || done)
                return;
            done = true;
            seen.className = QString::fromLatin1(modal->metaObject()->className());
            seen.title = modal->windowTitle();
            seen.flagsProblem = FlagsProblem(*modal);
            seen.transientParent =
                modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
            if (m_close)
                m_close(modal);
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        m_timer.start(10);
    }

    SeenModal seen;
    bool done = false;

private:
    QWidget* m_ignore;
    std::function<void(QWidget*)> m_close;
    QTimer m_timer;
};

}  // namespace

class ModalHintsTest : public QObject {
    Q_OBJECT

    // A shown main window, active when `active`.
    static std::unique_ptr<QWidget> Owner(bool active)
    {
        auto owner = std::make_unique<QWidget>();
        owner->setWindowTitle(QStringLiteral("owner"));
        owner->resize(300, 200);
        owner->show();
        if (!QTest::qWaitForWindowExposed(owner.get()))
            return nullptr;
        if (active) {
            owner->activateWindow();
            if (!QTest::qWaitForWindowActive(owner.get()))
                return nullptr;
        }
        return owner;
    }

private slots:
    void dialogsAndTheirOwners_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<bool>("ownerActive");
        for (bool active : {true, false}) {
            const char* a = active ? "active owner" : "owner not active";
            QTest::addRow("Options, %s", a) << 0 << active;
            QTest::addRow("About Setscape, %s", a) << 1 << active;
            QTest::addRow("About Lanscry, %s", a) << 2 << active;
        }
    }

    // Options and the About boxes, run as the programs run them (no parent
    // widget), are dialogs without minimise and maximise, owned by the
    // active window or, with none active, by the shown main window.
    void dialogsAndTheirOwners()
    {
        QFETCH(int, dialog);
        QFETCH(bool, ownerActive);
        auto owner = Owner(ownerActive);
        QVERIFY(owner);
        if (!ownerActive) {
            QApplication::setActiveWindow(nullptr);
            QTRY_VERIFY(!QApplication::activeWindow());
        }
        ModalWatcher watcher;
        std::unique_ptr<QDialog> dlg;
        if (dialog == 0) {
            auto* options = new COptionsDlg;
            dlg.reset(options);
            QCOMPARE(FlagsProblem(*options), QString());
            options->DoModal();
        } else {
            auto* about = new CAboutDlg(dialog == 1 ? SetscapeAboutValues(QIcon())
                                                    : LanscryAboutValues(QIcon()));
            dlg.reset(about);
            QCOMPARE(FlagsProblem(*about), QString());
            about->DoModal();
        }
        QVERIFY(watcher.done);
        QCOMPARE(watcher.seen.flagsProblem, QString());
        QVERIFY(watcher.seen.transientParent);
        QCOMPARE(watcher.seen.transientParent, owner->windowHandle());
    }

    // The Options dialog's message about a field that is not a number is
    // owned by the dialog, and the frame's file error box by the frame.
    void messageBoxes()
    {
        auto owner = Owner(true);
        QVERIFY(owner);
        COptionsDlg options;
        options.m_zoomRate = 3;
        options.m_maxIter = 200;
        options.m_size = 400;
        ModalWatcher message(&options, [](QWidget* box) { box->close(); });
        QTimer::singleShot(0, &options, [&] {
            options.SetDlgItemText(IDC_ZOOM_RATE, QString());
            options.OnOK();  // the message runs inside
            options.reject();
        });
        options.DoModal();
        QVERIFY(message.done);
        QCOMPARE(message.seen.className, QStringLiteral("QMessageBox"));
        QCOMPARE(message.seen.flagsProblem, QString());
        QCOMPARE(message.seen.transientParent, options.windowHandle());

        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.m_wndView.SetFileChooser([](QWidget*, const FileDialogRequest&) {
            return QStringLiteral("/nonexistent/x.spt");
        });
        ModalWatcher error;
        QTimer::singleShot(0, &frame, [&] { frame.m_wndView.OnFileSaveSpot(); });
        QTRY_VERIFY(error.done);
        QCOMPARE(error.seen.className, QStringLiteral("QMessageBox"));
        QCOMPARE(error.seen.flagsProblem, QString());
        QCOMPARE(error.seen.transientParent, frame.windowHandle());
    }
};

int main(int argc, char** argv)
{
    return RunViewerTest<ModalHintsTest>(argc, argv, "modal-hints-tests");
}

#include "ModalHintsTest.moc"
