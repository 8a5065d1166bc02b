// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ConnectAsDlg: the login that Lanscry presents to one machine: user name,
// domain, password (shown as bullets, never copied, dragged or read out) and "Remember password",
// which saves it in the Secret Service. Remember and Forget are greyed, with the reason as their
// tool tip, when the store cannot save (no D-Bus session, no service, a locked keyring). The dialog
// saves nothing itself: its caller stores the login once the machine has taken it.

#include "secrets/SavedLoginStore.h"
#include "shares/Login.h"

#include <QDialog>
#include <QString>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ConnectAsDlg : public QDialog {
    Q_OBJECT
public:
    // `server` is the host as libnetapi and the store take it (UTF-8),
    // `shownName` the machine as the user typed it. `store` may be null
    // (no Secret Service at all) and must outlive the dialog.
    ConnectAsDlg(const std::string& server, const QString& shownName, SavedLoginStore* store,
                 QWidget* parent = nullptr);
    ~ConnectAsDlg() override;

    // Puts a user name and domain in the fields; the password field stays empty.
    void SetUser(const QString& user, const QString& domain);
    // The login as typed, Kerberos use Desired. Takes the password out of its
    // field, which is empty afterwards.
    Login TakeLogin();
    bool RememberPassword() const;

    // Forgets the logins saved for the machine (the typed user's only, when
    // one is typed) and says in the dialog what happened.
    void OnForget();

    // Controls, for tests.
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* DomainEdit() const { return m_domain; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QCheckBox* RememberCheck() const { return m_remember; }
    QPushButton* ForgetButton() const { return m_forget; }
    QLabel* StatusLabel() const { return m_status; }

private:
    void UpdateOkButton();

    std::string m_server;
    SavedLoginStore* m_store = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_domain = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    QPushButton* m_forget = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_status = nullptr;
};
