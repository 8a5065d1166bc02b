// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CAboutDlg: the About box of both programs, built from template 100. OK has
// the first focus and is the default button; Tab goes on to the link.

#include "common/DialogResult.h"
#include "common/DialogUnits.h"
#include "common/HyperLink.h"

#include <QDialog>
#include <QIcon>
#include <QString>

class QLabel;
class QPushButton;

// The maker's line of the text and the web address the link opens, the same
// in both programs.
inline constexpr char kAboutMakerLine[] = "Quillmoor";
inline constexpr char kAboutMakerUrl[] = "https://www.quillmoor.example/";

inline constexpr int IDD_ABOUTBOX = 100;

// What differs between the programs' About boxes.
struct AboutBoxValues {
    int linkId = 0;        // IDC_LINK, control id of the link
    int linkCursorId = 0;  // IDC_LINK_CURSOR, cursor resource of the hand
    QString title;         // window title
    QString firstLine;     // first line of the text: name and version
    int heightDlu = 0;     // template height in dialog units
    QIcon icon;            // the program icon (icon resource 128)
};

// Setscape: link 1032, cursor 132, "About Setscape", "Setscape version 1.5", 52.
AboutBoxValues SetscapeAboutValues(const QIcon& icon);
// Lanscry: link 1003, cursor 131, "About Lanscry", "Lanscry version 1.1", 57.
AboutBoxValues LanscryAboutValues(const QIcon& icon);

// Template geometry in dialog units.
inline constexpr int kAboutWidthDlu = 212;
inline constexpr DialogRect kAboutIconDlu{10, 10, 20, 20};
inline constexpr DialogRect kAboutTextDlu{40, 10, 130, 20};
inline constexpr DialogRect kAboutLinkDlu{40, 35, 125, 8};
inline constexpr DialogRect kAboutOkDlu{175, 10, 30, 14};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // `parent` may be null: the active window then owns the box while it runs.
    explicit CAboutDlg(const AboutBoxValues& values, QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // Runs the box modally: IDOK for OK, IDCANCEL for Escape or the close box.
    int DoModal();

    // The control with template id `id` (IDC_LINK, IDOK), or null.
    QWidget* GetDlgItem(int id);

    // Pixel geometry from dialog units with this box's font.
    DialogBaseUnits BaseUnits() const { return m_units; }

    CHyperLink m_link;

private:
    DialogBaseUnits m_units;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_okButton = nullptr;
};
