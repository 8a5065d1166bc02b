// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/ConnectAsDlg.h"

#include "lanscry/PasswordField.h"
#include "lanscry/SecretBytes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ConnectAsDlg::ConnectAsDlg(const std::string& server, const QString& shownName,
                           SavedLoginStore* store, QWidget* parent)
    : QDialog(parent), m_server(server), m_store(store)
{
    setWindowTitle(QStringLiteral("Connect As"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Log on to %1 as:").arg(shownName), this);
    intro->setTextFormat(Qt::PlainText);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    m_user = new QLineEdit(this);
    m_domain = new QLineEdit(this);
    // Bullets, no copy, no drag, nothing of the text for a screen reader.
    m_password = new PasswordField(this);
    form->addRow(QStringLiteral("&User name:"), m_user);
    form->addRow(QStringLiteral("&Domain:"), m_domain);
    form->addRow(QStringLiteral("&Password:"), m_password);
    layout->addLayout(form);

    m_remember = new QCheckBox(QStringLiteral("&Remember password"), this);
    layout->addWidget(m_remember);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_forget =
        buttons->addButton(QStringLiteral("&Forget Saved Login"), QDialogButtonBox::ResetRole);
    m_forget->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_forget, &QPushButton::clicked, this, &ConnectAsDlg::OnForget);
    connect(m_user, &QLineEdit::textChanged, this, &ConnectAsDlg::UpdateOkButton);

    SecretServiceStatus status;
    status.reason = "There is no Secret Service to save the password in.";
    if (m_store)
        status = m_store->Status();
    const bool ready = status.state == SecretServiceState::Ready;
    for (QWidget* w : {static_cast<QWidget*>(m_remember), static_cast<QWidget*>(m_forget)}) {
        w->setEnabled(ready);
        w->setToolTip(ready ? QString() : QString::fromStdString(status.reason));
    }
    if (ready)
        m_remember->setToolTip(QStringLiteral("Saves the login in your keyring, for this machine"));
    UpdateOkButton();
    m_user->setFocus();
}

ConnectAsDlg::~ConnectAsDlg()
{
    // The field's own buffers belong to Qt; emptying it is all that can be done.
    m_password->clear();
}

void ConnectAsDlg::SetUser(const QString& user, const QString& domain)
{
    m_user->setText(user);
    m_domain->setText(domain);
    if (!user.isEmpty())
        m_password->setFocus();
}

Login ConnectAsDlg::TakeLogin()
{
    Login login;
    login.user = m_user->text().trimmed().toStdString();
    login.domain = m_domain->text().trimmed().toStdString();
    // The UTF-8 bytes are a buffer of this function's alone: they are wiped.
    // The QString that text() returns shares the field's own buffer, so it
    // is not written to (Qt would copy it first and zero only the copy).
    // Out of reach: the field's own text and its undo history, which keeps
    // each character typed. clear() only drops the text (the history stays
    // until the field ends), and Qt frees both without overwriting them.
    QByteArray utf8 = m_password->text().toUtf8();
    login.password.Assign(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    WipeOwnedBytes(utf8);
    m_password->clear();
    return login;
}

bool ConnectAsDlg::RememberPassword() const
{
    return m_remember->isEnabled() && m_remember->isChecked();
}

void ConnectAsDlg::OnForget()
{
    if (!m_store)
        return;
    const std::string user = m_user->text().trimmed().toStdString();
    bool removed = false;
    std::string reason;
    if (!m_store->Forget(m_server, user, removed, reason))
        m_status->setText(QString::fromStdString(reason));
    else if (removed)
        m_status->setText(QStringLiteral("The saved login is forgotten."));
    else
        m_status->setText(QStringLiteral("No login was saved for this machine."));
}

void ConnectAsDlg::UpdateOkButton()
{
    // An empty user name would be an anonymous login, which needs no dialog.
    m_ok->setEnabled(!m_user->text().trimmed().isEmpty());
}
