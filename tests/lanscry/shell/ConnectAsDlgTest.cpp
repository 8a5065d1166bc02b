// SPDX-License-Identifier: GPL-3.0-or-later
// The Connect As dialog offscreen: its mnemonics, a password field that
// shows bullets, copies nothing and tells a screen reader nothing, Remember and Forget against a
// store that can or cannot save, and once against the real keyring of a private D-Bus session.

#include "lanscry/ConnectAsDlg.h"
#include "lanscry/SecretBytes.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// A store whose state the test sets and whose calls it sees.
class ScriptedStore final : public SavedLoginStore {
public:
    SecretServiceStatus status;
    bool forgetOk = true;
    bool forgetRemoves = true;
    std::vector<std::pair<std::string, std::string>> forgets;

    SecretServiceStatus Status() override { return status; }
    SavedLoginLookup Lookup(const std::string&) override { return {}; }
    bool Store(const std::string&, const Login&, std::string&) override { return false; }
    bool Forget(const std::string& server, const std::string& user, bool& removed,
                std::string& reason) override
    {
        forgets.emplace_back(server, user);
        removed = forgetOk && forgetRemoves;
        if (!forgetOk)
            reason = "the store said no";
        return forgetOk;
    }
};

// Whether `needle` stands anywhere in this process's writable memory (its
// heap, stacks and data), read in place.
bool InWritableMemory(std::string_view needle)
{
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    bool found = false;
    char line[512];
    while (!found && std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, perms) != 3 || perms[0] != 'r' ||
            perms[1] != 'w')
            continue;
        found = memmem(reinterpret_cast<const void*>(start), end - start, needle.data(),
                       needle.size()) != nullptr;
    }
    std::fclose(maps);
    return found;
}

QString Mnemonic(const QString& text)
{
    const int at = text.indexOf(u'&');
    return at >= 0 && at + 1 < text.size() ? text.mid(at + 1, 1).toLower() : QString();
}

}  // namespace

class ConnectAsDlgTest : public QObject {
    Q_OBJECT
private slots:
    void MnemonicsDoNotCollide();
    void PasswordShowsBulletsAndCopiesNothing();
    void PasswordHasNoAccessibleText();
    void PasswordStartsNoDrag();
    void TakeLoginEmptiesThePasswordField();
    void TakeLoginLeavesNoUtf8CopyBehind();
    void WipeReachesOnlyABufferOfItsOwn();
    void RememberAndForgetFollowTheStore_data();
    void RememberAndForgetFollowTheStore();
    void ForgetSaysWhatHappened();
    void KeyringRemember();
};

void ConnectAsDlgTest::MnemonicsDoNotCollide()
{
    ScriptedStore store;
    store.status.state = SecretServiceState::Ready;
    ConnectAsDlg dlg("filer", "FILER", &store);
    QStringList texts;
    for (const QLabel* label : dlg.findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : dlg.findChildren<QAbstractButton*>())
        texts << button->text();
    QSet<QString> seen;
    int count = 0;
    for (const QString& text : texts) {
        const QString key = Mnemonic(text);
        if (key.isEmpty())
            continue;
        ++count;
        QVERIFY2(!seen.contains(key), qPrintable("mnemonic used twice: " + text));
        seen.insert(key);
    }
    // User name, Domain, Password, Remember password, Forget Saved Login.
    QCOMPARE(seen, (QSet<QString>{"u", "d", "p", "r", "f"}));
    // Each label's mnemonic moves to its field.
    for (const QLabel* label : dlg.findChildren<QLabel*>())
        if (!Mnemonic(label->text()).isEmpty())
            QVERIFY(label->buddy() != nullptr);
}

void ConnectAsDlgTest::PasswordShowsBulletsAndCopiesNothing()
{
    ConnectAsDlg dlg("filer", "FILER", nullptr);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QLineEdit* password = dlg.PasswordEdit();
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    password->setFocus();
    const QString typed = QStringLiteral("Dlg-secret-7");
    QTest::keyClicks(password, typed);
    QCOMPARE(password->text(), typed);
    // One bullet a character, none of the characters themselves.
    const QString shown = password->displayText();
    QCOMPARE(shown.size(), typed.size());
    for (const QChar c : typed)
        QVERIFY2(!shown.contains(c), qPrintable(QStringLiteral("shows '%1'").arg(c)));
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText("before");
    if (clipboard->supportsSelection())
        clipboard->setText("before", QClipboard::Selection);
    QTest::keySequence(password, QKeySequence::SelectAll);
    QTest::keySequence(password, QKeySequence::Copy);
    QCOMPARE(clipboard->text(), QStringLiteral("before"));
    if (clipboard->supportsSelection())
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("before"));
    QCOMPARE(password->text(), typed);
    // Cut deletes the selection without copying it.
    QTest::keySequence(password, QKeySequence::Cut);
    QCOMPARE(clipboard->text(), QStringLiteral("before"));
}

// The field as a screen reader gets it: a password field named by its
// label, with no text and no text interface, through which the typed
// characters would reach the reader.
void ConnectAsDlgTest::PasswordHasNoAccessibleText()
{
    ConnectAsDlg dlg("filer", "FILER", nullptr);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QLineEdit* password = dlg.PasswordEdit();
    password->setFocus();
    QTest::keyClicks(password, "Dlg-secret-7");
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(password);
    QVERIFY(field);
    QCOMPARE(field->role(), QAccessible::EditableText);
    QVERIFY(field->state().passwordEdit);
    QVERIFY(field->state().focusable);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Password:"));
    QCOMPARE(field->text(QAccessible::Value), QString());
    QVERIFY(!field->textInterface());
    QVERIFY(!field->editableTextInterface());
    QVERIFY(!field->valueInterface());
    // The other fields keep Qt's own interface, text and all.
    QAccessibleInterface* user = QAccessible::queryAccessibleInterface(dlg.UserEdit());
    QVERIFY(user && user->textInterface());
    QCOMPARE(user->text(QAccessible::Name), QStringLiteral("User name:"));
}

// A press on the selected password and a move start no drag, even with
// dragging allowed on the field: the mouse selects instead. A drag would
// leave its QDrag, a child of the field, behind.
void ConnectAsDlgTest::PasswordStartsNoDrag()
{
    ConnectAsDlg dlg("filer", "FILER", nullptr);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QLineEdit* password = dlg.PasswordEdit();
    password->setDragEnabled(true);
    password->setFocus();
    QTest::keyClicks(password, "Dlg-secret-7");
    password->selectAll();
    const QRect text = password->rect();
    const QPoint from(text.left() + 8, text.center().y());
    QTest::mousePress(password, Qt::LeftButton, {}, from);
    QTest::mouseMove(password, from + QPoint(QApplication::startDragDistance() + 20, 0));
    QTest::mouseRelease(password, Qt::LeftButton, {},
                        from + QPoint(QApplication::startDragDistance() + 20, 0));
    QCOMPARE(password->findChildren<QDrag*>().size(), 0);
    QVERIFY(password->selectedText().size() < password->text().size());
    QCOMPARE(password->text(), QStringLiteral("Dlg-secret-7"));
}

void ConnectAsDlgTest::TakeLoginEmptiesThePasswordField()
{
    ScriptedStore store;
    store.status.state = SecretServiceState::Ready;
    ConnectAsDlg dlg("filer", "FILER", &store);
    QPushButton* ok = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QVERIFY(!ok->isEnabled());  // no user name yet
    dlg.SetUser(" alice ", "OFFICE");
    QVERIFY(ok->isEnabled());
    dlg.PasswordEdit()->setText(QString::fromUtf8("pässwörd"));
    QVERIFY(!dlg.RememberPassword());
    dlg.RememberCheck()->setChecked(true);
    QVERIFY(dlg.RememberPassword());
    const Login login = dlg.TakeLogin();
    QCOMPARE(QString::fromStdString(login.user), QStringLiteral("alice"));
    QCOMPARE(QString::fromStdString(login.domain), QStringLiteral("OFFICE"));
    QCOMPARE(QString::fromUtf8(login.password.c_str()), QString::fromUtf8("pässwörd"));
    QCOMPARE(login.kerberos, KerberosUse::Desired);
    QCOMPARE(dlg.PasswordEdit()->text(), QString());
}

// The UTF-8 bytes TakeLogin makes on the way are its own, and wiped: once
// the login ends, the password's UTF-8 form is nowhere in writable memory.
// (The field's UTF-16 text is Qt's, and out of reach.) The needle is the
// password's tail, which no allocator bookkeeping overwrites in a freed
// buffer, and it is read from the literal in read-only memory.
void ConnectAsDlgTest::TakeLoginLeavesNoUtf8CopyBehind()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("a scan of all writable memory reads the sanitizer's poisoned and shadow memory");
#endif
    static const char kPassword[] = "Utf8-copy-secret-0123456789-abcdefghijklmnopqrstuv";
    const std::string_view tail(kPassword + 16);
    ScriptedStore store;
    ConnectAsDlg dlg("filer", "FILER", &store);
    dlg.SetUser("alice", "");
    dlg.PasswordEdit()->setText(QLatin1String(kPassword));
    {
        const Login login = dlg.TakeLogin();
        QVERIFY(login.password.view() == kPassword);
        QVERIFY(InWritableMemory(tail));  // the login's own copy: the scan sees it
    }
    QVERIFY(!InWritableMemory(tail));
}

// WipeOwnedBytes zeroes a buffer the array holds alone, in place, and
// leaves alone one it shares or does not own, making no copy of it.
void ConnectAsDlgTest::WipeReachesOnlyABufferOfItsOwn()
{
    static const char kRaw[] = "raw-secret-bytes";
    const QByteArray text("shared-secret-bytes");
    const struct {
        const char* what;
        QByteArray bytes;
        bool owned;
    } cases[] = {
        {"owned", QString::fromUtf8("owned-secret-bytes").toUtf8(), true},
        {"shared", text, false},
        {"raw data", QByteArray::fromRawData(kRaw, qsizetype(std::strlen(kRaw))), false},
        {"empty", QByteArray(), true},
    };
    for (const auto& c : cases) {
        QByteArray bytes = c.bytes;  // shares the case's buffer...
        if (c.owned)
            bytes.detach();  // ...unless it is to be the only holder
        const QByteArray before = QByteArray(bytes.constData(), bytes.size());
        const char* data = bytes.constData();
        QCOMPARE(WipeOwnedBytes(bytes), c.owned);
        QVERIFY2(bytes.constData() == data, c.what);  // no copy was made
        QCOMPARE(bytes.size(), before.size());
        const bool zero = std::all_of(bytes.begin(), bytes.end(), [](char b) { return b == 0; });
        QVERIFY2(c.owned ? zero : bytes == before, c.what);
    }
    QCOMPARE(text, QByteArray("shared-secret-bytes"));
    QCOMPARE(std::string_view(kRaw), std::string_view("raw-secret-bytes"));
}

void ConnectAsDlgTest::RememberAndForgetFollowTheStore_data()
{
    QTest::addColumn<bool>("haveStore");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("no store") << false << 0 << "There is no Secret Service to save the password in."
                              << false;
    QTest::newRow("no bus") << true << int(SecretServiceState::Absent)
                            << "There is no D-Bus session bus, so no Secret Service." << false;
    QTest::newRow("locked") << true << int(SecretServiceState::Locked)
                            << "The default keyring is locked; unlock it to save a password."
                            << false;
    QTest::newRow("ready") << true << int(SecretServiceState::Ready) << QString() << true;
}

void ConnectAsDlgTest::RememberAndForgetFollowTheStore()
{
    QFETCH(bool, haveStore);
    QFETCH(int, state);
    QFETCH(QString, reason);
    QFETCH(bool, enabled);
    ScriptedStore store;
    store.status.state = SecretServiceState(state);
    store.status.reason = reason.toStdString();
    ConnectAsDlg dlg("filer", "FILER", haveStore ? &store : nullptr);
    QCOMPARE(dlg.RememberCheck()->isEnabled(), enabled);
    QCOMPARE(dlg.ForgetButton()->isEnabled(), enabled);
    if (!enabled) {
        QCOMPARE(dlg.RememberCheck()->toolTip(), reason);
        QCOMPARE(dlg.ForgetButton()->toolTip(), reason);
        // A greyed Remember is never taken as checked.
        dlg.RememberCheck()->setChecked(true);
        QVERIFY(!dlg.RememberPassword());
    }
}

void ConnectAsDlgTest::ForgetSaysWhatHappened()
{
    ScriptedStore store;
    store.status.state = SecretServiceState::Ready;
    ConnectAsDlg dlg("filer", "FILER", &store);
    dlg.SetUser("bob", "");
    QTest::mouseClick(dlg.ForgetButton(), Qt::LeftButton);
    QCOMPARE(store.forgets.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(store.forgets[0].first), QStringLiteral("filer"));
    QCOMPARE(QString::fromStdString(store.forgets[0].second), QStringLiteral("bob"));
    QCOMPARE(dlg.StatusLabel()->text(), QStringLiteral("The saved login is forgotten."));
    store.forgetRemoves = false;
    dlg.OnForget();
    QCOMPARE(dlg.StatusLabel()->text(), QStringLiteral("No login was saved for this machine."));
    store.forgetOk = false;
    dlg.OnForget();
    QCOMPARE(dlg.StatusLabel()->text(), QStringLiteral("the store said no"));
}

// Under tests/support/secret-session.sh unlocked: Remember leaves an item
// that secret-tool finds, Forget removes it, and the password is in no file
// of the private home (keyrings included: gnome-keyring encrypts them).
void ConnectAsDlgTest::KeyringRemember()
{
    if (qgetenv("LANSCRY_SECRET_MODE") != "unlocked")
        QSKIP("runs under tests/support/secret-session.sh unlocked");
    const QString secret = QStringLiteral("Remember-secret-8");
    std::unique_ptr<SavedLoginStore> store = CreateSecretServiceLoginStore();
    {
        ConnectAsDlg dlg("nas.example", "NAS.EXAMPLE", store.get());
        QVERIFY(dlg.RememberCheck()->isEnabled());
        dlg.SetUser("erin", "HOME");
        dlg.PasswordEdit()->setText(secret);
        dlg.RememberCheck()->setChecked(true);
        QVERIFY(dlg.RememberPassword());
        const Login login = dlg.TakeLogin();
        std::string reason;
        QVERIFY2(store->Store("nas.example", login, reason), reason.c_str());
    }
    QProcess lookup;
    lookup.start("secret-tool", {"lookup", "protocol", "smb", "server", "nas.example", "user",
                                 "erin", "domain", "HOME"});
    QVERIFY(lookup.waitForFinished(20000));
    QCOMPARE(QString::fromUtf8(lookup.readAllStandardOutput()), secret);

    QDirIterator files(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    int searched = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++searched;
        QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
    }
    QVERIFY(searched > 0);  // the keyring file at least

    {
        ConnectAsDlg dlg("nas.example", "NAS.EXAMPLE", store.get());
        dlg.SetUser("erin", "");
        QTest::mouseClick(dlg.ForgetButton(), Qt::LeftButton);
        QCOMPARE(dlg.StatusLabel()->text(), QStringLiteral("The saved login is forgotten."));
    }
    lookup.start("secret-tool",
                 {"lookup", "protocol", "smb", "server", "nas.example", "user", "erin"});
    QVERIFY(lookup.waitForFinished(20000));
    QCOMPARE(lookup.readAllStandardOutput(), QByteArray());
}

QTEST_MAIN(ConnectAsDlgTest)
#include "ConnectAsDlgTest.moc"
