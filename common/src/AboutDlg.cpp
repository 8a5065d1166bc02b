// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AboutDlg.h"

#include "common/DialogFont.h"
#include "common/DialogResult.h"
#include "common/ModalOwner.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Builds the About box in code from template geometry in dialog units and runs it modally. The two
// value functions supply what differs between the programs; the constructor sets the font, derives
// the base units from it and places each control through one helper. The units must therefore be
// known before anything is sized or placed.
void Place(QWidget& widget, DialogRect dlu, DialogBaseUnits units)
{
    const DialogRect px = DialogUnitsToPixels(dlu, units);
    widget.setGeometry(px.x, px.y, px.w, px.h);
}

}  // namespace

AboutBoxValues SetscapeAboutValues(const QIcon& icon)
{
    // The values follow the field order of AboutBoxValues: link id, cursor id, title, first line,
    // height, icon.
    return {1032, 132, QStringLiteral("About Setscape"), QStringLiteral("Setscape version 1.5"),
            52,   icon};
}

AboutBoxValues LanscryAboutValues(const QIcon& icon)
{
    return {1003, 131, QStringLiteral("About Lanscry"), QStringLiteral("Lanscry version 1.1"),
            57,   icon};
}

CAboutDlg::CAboutDlg(const AboutBoxValues& values, QWidget* parent)
    : QDialog(parent, kModalDialogFlags), m_link(values.linkCursorId, this)
{
    setWindowTitle(values.title);
    setFont(DialogTemplateFont());
    // Must follow setFont, as each size below depends on it. With units of 6 by 13 pixels, a box
    // of 212 by 52 becomes 318 by 84, the half pixel being cut off.
    m_units = DialogBaseUnitsOf(font());
    setFixedSize(DialogUnitsToPixelsX(kAboutWidthDlu, m_units),
                 DialogUnitsToPixelsY(values.heightDlu, m_units));

    m_iconLabel = new QLabel(this);
    m_iconLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    Place(*m_iconLabel, kAboutIconDlu, m_units);
    // Read after the frame style and geometry are set, so the icon is fitted inside the frame, as
    // a square of the shorter side.
    const QSize inside = m_iconLabel->contentsRect().size();
    const int side = qMin(inside.width(), inside.height());
    if (!values.icon.isNull() && side > 0)
        m_iconLabel->setPixmap(values.icon.pixmap(QSize(side, side)));

    m_textLabel = new QLabel(this);
    // Plain text keeps QLabel from guessing at markup, and the newline stays a line break.
    m_textLabel->setTextFormat(Qt::PlainText);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_textLabel->setWordWrap(true);
    m_textLabel->setText(values.firstLine + QLatin1Char('\n') +
                         QString::fromLatin1(kAboutMakerLine));
    Place(*m_textLabel, kAboutTextDlu, m_units);

    m_link.SetDlgCtrlID(values.linkId);
    m_link.SetStyle(SS_LEFT);
    m_link.setText(QString::fromLatin1(kAboutMakerUrl));
    Place(m_link, kAboutLinkDlu, m_units);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setDefault(true);
    Place(*m_okButton, kAboutOkDlu, m_units);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    // The link is reached by Tab after OK, which keeps the first focus and
    // stays the default button; Space or Enter on the link opens it.
    m_link.setFocusPolicy(Qt::TabFocus);
    setTabOrder(m_okButton, &m_link);
    m_okButton->setFocus();
}

// The link is a member, so it is destroyed before the QDialog base and leaves its child list; the
// base then deletes the controls made with new.
CAboutDlg::~CAboutDlg() = default;

int CAboutDlg::DoModal()
{
    OwnByActiveWindow(*this);
    // Any result other than Accepted counts as a cancel.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QWidget* CAboutDlg::GetDlgItem(int id)
{
    // IDOK is tested first, so a link id must differ from 1 to be found. Other ids, IDCANCEL
    // included, give null.
    if (id == IDOK)
        return m_okButton;
    if (id == m_link.GetDlgCtrlID())
        return &m_link;
    return nullptr;
}
