// SPDX-License-Identifier: GPL-3.0-or-later
// Listing a server that refuses anonymous listing with the user's own
// credentials, against the real parts: smbd with "restrict anonymous = 2"
// (tests/support/smbd-fixture.sh refused) and gnome-keyring in a private
// D-Bus session (tests/support/secret-session.sh unlocked), the fixture's
// login saved there with secret-tool. lanscry-list and the dialog over
// libnetapi and libsecret; the test password is looked for in standard
// error, the clipboard and every file under the private home.
#include "lanscry/ConnectAsDlg.h"
#include "lanscry/LanscryDlg.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "netapi/NetapiShareSource.h"
#include "secrets/SavedLoginStore.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Lists one server through two front ends, the command line program and the dialog, and checks
// that the right login was used and that its password leaks nowhere. The helpers start child
// processes in a controlled environment, and SaveLogin and SavedPassword set and read the keyring
// through secret-tool, independently of the code under test. initTestCase reads the user, password
// and program path that the tests share and skips them all outside the two fixtures. The tests
// also share one keyring, so each one sets the item it needs first instead of relying on what the
// test before left.
struct Run {
    // Stays -1 when the program did not start, and RunProcess gives -1 for a crash too, so neither
    // can pass for an expected 0 or 3.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program with `input` on its standard input and returns its exit code and both streams,
// kept apart so that a test can demand that one of them is empty.
Run RunProcess(const QString& program, const QStringList& args,
               const QMap<QString, QString>& extraEnv = {}, const QByteArray& input = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A PASSWD in the environment of whoever runs the tests would hand the program a password that
    // the table row does not mention.
    env.remove(QStringLiteral("PASSWD"));
    // Points Kerberos at a cache file that is not expected to exist, so a ticket of the person
    // running the tests cannot be what makes a listing succeed.
    env.insert(QStringLiteral("KRB5CCNAME"), QStringLiteral("FILE:/nonexistent/lanscry-ccache"));
    // Added after the removal above, so a caller can put PASSWD back with a value of its own.
    for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    // Ends the child's input. secret-tool store reads a piped password up to end of file and would
    // otherwise go on waiting.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // Qt gives no meaningful exit code for a crashed process, so the crash is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// Alternating attribute names and values, as secret-tool takes them. Store and lookup share this
// list, so a lookup addresses exactly the item that a store for the same user wrote. The dialog
// test types the same domain, which is how its saved item is found here too.
QStringList ItemAttributes(const QString& user)
{
    return {QStringLiteral("xdg:schema"), QStringLiteral("org.gnome.keyring.NetworkPassword"),
            QStringLiteral("protocol"),   QStringLiteral("smb"),
            QStringLiteral("server"),     QStringLiteral("127.0.0.1"),
            QStringLiteral("user"),       user,
            QStringLiteral("domain"),     QStringLiteral("WORKGROUP")};
}

// The cast is unchecked: it relies on the dialog having created the control with this id as a
// ShareListCtrl.
ShareListCtrl* List(CLanscryDlg& dlg)
{
    return static_cast<ShareListCtrl*>(dlg.GetDlgItem(IDC_SHARE_LIST));
}

// Compares the text of column 0 exactly, letter case included.
bool HasRow(CLanscryDlg& dlg, const QString& name)
{
    for (int i = 0; i < List(dlg)->GetItemCount(); ++i)
        if (List(dlg)->GetRow(i)->text(0) == name)
            return true;
    return false;
}

}  // namespace

// QtTest runs the private slots in the order they are declared, initTestCase first, and calls
// toolSources once for each row of toolSources_data.
class ProtectedListingTest : public QObject {
    Q_OBJECT

    QString m_user;
    // Both the login's password and the text searched for in output, clipboard and files. It must
    // not be empty, since an empty string is found in any text; initTestCase checks that.
    QString m_password;
    QString m_tool;

    // The keyring holds one item for 127.0.0.1: the fixture's user with
    // `password`, or none when it is empty.
    void SaveLogin(const QString& password)
    {
        // Matches by protocol and server only, so items of any user or domain go. The exit code is
        // not looked at, because having nothing to clear is a valid start.
        RunProcess(QStringLiteral("secret-tool"),
                   {QStringLiteral("clear"), QStringLiteral("protocol"), QStringLiteral("smb"),
                    QStringLiteral("server"), QStringLiteral("127.0.0.1")});
        if (password.isEmpty())
            return;
        // The password travels over standard input without a newline added, so the stored secret
        // is exactly these bytes and compares equal in SavedPassword.
        const Run stored = RunProcess(
            QStringLiteral("secret-tool"),
            QStringList{QStringLiteral("store"), QStringLiteral("--label=lanscry test")} +
                ItemAttributes(m_user),
            {}, password.toUtf8());
        // A failed QCOMPARE marks the running test as failed but returns from this helper only;
        // the caller goes on.
        QCOMPARE(stored.exitCode, 0);
    }

    // Gives an empty string when the lookup fails, which the tests read as "no item". The output
    // is not trimmed: secret-tool adds a newline only when it writes to a terminal.
    QString SavedPassword()
    {
        const Run lookup =
            RunProcess(QStringLiteral("secret-tool"),
                       QStringList{QStringLiteral("lookup")} + ItemAttributes(m_user));
        return lookup.exitCode == 0 ? QString::fromUtf8(lookup.out) : QString();
    }

    // Shows `dlg` with saved logins from `store` and no ticket, and lists
    // the fixture's server as Refresh does.
    static void ListTheServer(CLanscryDlg& dlg, SavedLoginStore* store)
    {
        dlg.SetCredentialSources(store, [] { return false; });
        dlg.show();
        dlg.m_machine = QStringLiteral("127.0.0.1");
        dlg.UpdateData(false);
        // The callers look at the rows and the note right after this, so they rely on the listing
        // being finished when OnRefresh returns.
        dlg.OnRefresh();
    }

    void NoPasswordUnderHome()
    {
        const QByteArray secret = m_password.toUtf8();
        // Hidden entries are included because settings, caches and keyrings usually live in dot
        // directories, which the iterator would otherwise not enter.
        QDirIterator it(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // Searches the whole content for the password's UTF-8 bytes. A file that cannot be
            // opened is passed over.
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains(secret), qPrintable("password in " + path));
        }
    }

private slots:
    void initTestCase()
    {
        // QSKIP in initTestCase skips the whole class, so a plain run without the fixtures reports
        // a skip and no failures.
        if (qEnvironmentVariable("LANSCRY_FIXTURE") != QLatin1String("refused") ||
            qEnvironmentVariable("LANSCRY_SECRET_MODE") != QLatin1String("unlocked"))
            QSKIP("runs under tests/support/smbd-fixture.sh refused "
                  "tests/support/secret-session.sh unlocked");
        m_user = qEnvironmentVariable("LANSCRY_USER");
        m_password = qEnvironmentVariable("LANSCRY_PASSWORD");
        m_tool = qEnvironmentVariable("LANSCRY_LIST");
        QVERIFY(!m_user.isEmpty() && !m_password.isEmpty() && !m_tool.isEmpty());
        // secret-session.sh stored the fixture's login.
        QCOMPARE(SavedPassword(), m_password);
    }

    void toolSources_data()
    {
        // The columns hold keywords, not secrets: toolSources replaces "right", "PASSWD" and
        // "AUTHFILE" with the real password or path, so no row contains the password.
        QTest::addColumn<QString>("saved");  // "right", "wrong" or "" (no item)
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("passwd");  // PASSWD, "" unset
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errStart");
        const QString right = QStringLiteral("right");
        // Only the start of the message is compared. Both refusals exit with 3, so this text is
        // what tells a refused listing from a refused logon.
        const QString denied = QStringLiteral("access denied: NT_STATUS_ACCESS_DENIED: ");
        const QString logon = QStringLiteral("logon failure: NT_STATUS_LOGON_FAILURE: ");
        const QStringList machine{QStringLiteral("127.0.0.1")};
        QTest::newRow("saved login") << right << machine << QString() << 0 << QString();
        QTest::newRow("saved login, Kerberos off")
            << right << (QStringList{QStringLiteral("--use-kerberos=off")} + machine) << QString()
            << 0 << QString();
        QTest::newRow("no item: anonymous, refused")
            << QString() << machine << QString() << 3 << denied;
        // The message is that of the last attempt: anonymous is tried after the wrong login, hence
        // "access denied" and not "logon failure".
        QTest::newRow("a wrong saved password, then anonymous")
            << QStringLiteral("wrong") << machine << QString() << 3 << denied;
        // The saved login would list and exit with 0, so exit code 3 shows that it was not used.
        QTest::newRow("-N: anonymous only, the saved login unused")
            << right << (QStringList{QStringLiteral("-N")} + machine) << QString() << 3 << denied;
        // With no item saved, only the login from the command line can make this succeed.
        QTest::newRow("-U with PASSWD")
            << QString() << (QStringList{QStringLiteral("-U"), m_user} + machine)
            << QStringLiteral("PASSWD") << 0 << QString();
        QTest::newRow("-U WORKGROUP\\user with PASSWD")
            << QString() << (QStringList{QStringLiteral("--user=WORKGROUP\\") + m_user} + machine)
            << QStringLiteral("PASSWD") << 0 << QString();
        // The right login is in the keyring on purpose: falling back to it would exit with 0, and
        // falling back to anonymous would report "access denied". The logon failure shows that
        // neither was tried.
        QTest::newRow("-U with a wrong password: alone, the saved login not tried")
            << right
            << (QStringList{QStringLiteral("-U"), m_user + QStringLiteral("%wrong-1")} + machine)
            << QString() << 3 << logon;
        QTest::newRow("-A file") << QString()
                                 << (QStringList{QStringLiteral("-A"), QStringLiteral("AUTHFILE")} +
                                     machine)
                                 << QString() << 0 << QString();
    }

    void toolSources()
    {
        QFETCH(QString, saved);
        QFETCH(QStringList, args);
        QFETCH(QString, passwd);
        QFETCH(int, exitCode);
        QFETCH(QString, errStart);
        SaveLogin(saved == QLatin1String("right")   ? m_password
                  : saved == QLatin1String("wrong") ? QStringLiteral("not-the-password")
                                                    : QString());
        QTemporaryDir dir;
        const QString authFile = dir.filePath(QStringLiteral("auth"));
        {
            // The block closes the file, and so flushes it, before the program reads it. The
            // permissions are narrowed to the owner before the password is written.
            QFile file(authFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            file.write(("username = " + m_user + "\npassword = " + m_password + "\n").toUtf8());
        }
        // Changes only arguments that contain the placeholder, so the other rows pass through as
        // they are.
        args.replaceInStrings(QStringLiteral("AUTHFILE"), authFile);
        QMap<QString, QString> env;
        // The column is only a flag; the value handed over is the real password.
        if (!passwd.isEmpty())
            env.insert(QStringLiteral("PASSWD"), m_password);
        const Run run = RunProcess(m_tool, args, env);
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode == 0) {
            // Name and type separated by tabs; what follows them on the line is left open.
            QVERIFY2(run.out.contains("private\tDisk Drive\t"), run.out.constData());
            QCOMPARE(run.err, QByteArray());
        } else {
            QCOMPARE(run.out, QByteArray());
            QVERIFY2(run.err.startsWith(errStart.toUtf8()), run.err.constData());
        }
        QVERIFY(!run.err.contains(m_password.toUtf8()));
        QVERIFY(!run.out.contains(m_password.toUtf8()));
    }

    void dialogWithTheSavedLogin()
    {
        SaveLogin(m_password);
        // The store and the source are declared before the dialog that uses them, so they are
        // destroyed after it.
        const std::unique_ptr<SavedLoginStore> store = CreateSecretServiceLoginStore();
        NetapiShareSource source;
        CLanscryDlg dlg(source);
        ListTheServer(dlg, store.get());
        QVERIFY(HasRow(dlg, QStringLiteral("private")));
        QCOMPARE(List(dlg)->Note(), QString());
    }

    void dialogConnectAsRemembers()
    {
        SaveLogin(QString());
        const std::unique_ptr<SavedLoginStore> store = CreateSecretServiceLoginStore();
        NetapiShareSource source;
        CLanscryDlg dlg(source);
        ListTheServer(dlg, store.get());
        QCOMPARE(List(dlg)->GetItemCount(), 0);
        QCOMPARE(List(dlg)->Note(),
                 QStringLiteral("No shares: the machine refused to list its shares (access "
                                "denied). To log on, choose Connect As... in the context menu."));

        // A wrong password: the logon failure, and nothing is saved.
        QString typed = QStringLiteral("not-the-password");
        // Set while the modal dialog is open. It starts as false, so the check after OnConnectAs
        // also fails if the dialog was never filled in.
        bool rememberEnabled = false;
        // Runs when the dialog announces itself. The zero timer puts the typing off until the
        // modal event loop runs and the dialog is the active modal widget. `typed` is captured by
        // reference, so the same hook enters the right password the second time.
        auto fill = [&] {
            QTimer::singleShot(0, [&] {
                auto* connectAs = qobject_cast<ConnectAsDlg*>(QApplication::activeModalWidget());
                QVERIFY(connectAs);
                connectAs->UserEdit()->setText(m_user);
                connectAs->DomainEdit()->setText(QStringLiteral("WORKGROUP"));
                connectAs->PasswordEdit()->setText(typed);
                rememberEnabled = connectAs->RememberCheck()->isEnabled();
                connectAs->RememberCheck()->setChecked(true);
                // Ends the modal loop, which lets the OnConnectAs call below return.
                connectAs->accept();
            });
        };
        const QMetaObject::Connection hook =
            connect(&dlg, &CLanscryDlg::connectAsOpening, this, fill);
        dlg.OnConnectAs();
        QVERIFY(rememberEnabled);
        QCOMPARE(List(dlg)->GetItemCount(), 0);
        QVERIFY2(List(dlg)->Note().startsWith(QStringLiteral("No shares: the machine refused "
                                                             "the logon")),
                 qPrintable(List(dlg)->Note()));
        // Remember was ticked, yet a login that the server refused must not reach the keyring.
        QCOMPARE(SavedPassword(), QString());

        // The right one: listed, and saved where secret-tool finds it.
        typed = m_password;
        dlg.OnConnectAs();
        // The connection's context is the test object, which outlives the local variables that
        // `fill` refers to, so the hook is removed once it has served.
        disconnect(hook);
        QVERIFY(HasRow(dlg, QStringLiteral("private")));
        QCOMPARE(List(dlg)->Note(), QString());
        QCOMPARE(SavedPassword(), m_password);

        // Kept for the machine in this run: a refresh lists again without
        // the saved item.
        SaveLogin(QString());
        dlg.OnRefresh();
        QVERIFY(HasRow(dlg, QStringLiteral("private")));

        // Nothing of the password on the clipboard or in a file.
        dlg.OnCopyList();
        QVERIFY(!QGuiApplication::clipboard()->text().contains(m_password));
        // Shows that the copy did put the list on the clipboard; without this the check above
        // would also pass on an empty clipboard.
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("private")));
        // Comes last, so that it covers whatever the logon, the saving and the refresh wrote.
        NoPasswordUnderHome();
    }
};

// Creates the QApplication that the widgets need. The .moc include below supplies the meta-object
// code for a Q_OBJECT class defined in a source file.
QTEST_MAIN(ProtectedListingTest)
#include "ProtectedListingTest.moc"
