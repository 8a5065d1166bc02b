// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// COptionsDlg: the viewer's modal Options dialog (template 130). It fills its
// controls from six members, keeps the three numbers inside their ranges by
// clamping the edits' texts, and hands the members back; it knows nothing of
// the view.

#include "common/DialogResult.h"
#include "common/DialogUnits.h"
#include "engine/Colorref.h"
#include "options/OptionsRules.h"
#include "options/ToolTipCtrl.h"
#include "picker/ColorPicker.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <map>
#include <optional>

class QLineEdit;

inline constexpr int IDD_OPTIONS = 130;
inline constexpr int IDC_ZOOM_RATE = 1000;
inline constexpr int IDC_MAX_ITER = 1001;
inline constexpr int IDC_IN_COLOR = 1008;
inline constexpr int IDC_OUT_COLOR = 1009;
inline constexpr int IDC_ZOOM_SPIN = 1010;
inline constexpr int IDC_ITER_SPIN = 1011;
inline constexpr int IDC_SCREEN_SIZE = 1024;
inline constexpr int IDC_SIZE_SPIN = 1026;
inline constexpr int IDC_DEFAULTS = 1027;
inline constexpr int IDC_FORCE24 = 1031;

// The message of a number edit whose text is not an integer.
inline constexpr char kParseIntMessage[] = "Please enter an integer.";

// One data exchange between the controls and the members. The first field
// that cannot be exchanged stops it: the fields after it are not exchanged.
struct CDataExchange {
    bool m_bSaveAndValidate = false;  // true: controls to members
    bool m_failed = false;
    int m_failedId = 0;  // the edit that stopped the exchange
};

class COptionsDlg : public QDialog {
    Q_OBJECT
public:
    // `parent` may be null: the active window then owns the dialog while it runs.
    explicit COptionsDlg(QWidget* parent = nullptr);
    ~COptionsDlg() override;

    // Initialises the controls from the members and runs the dialog modally:
    // IDOK when it ended through OK, IDCANCEL otherwise.
    int DoModal();

    CColorPicker m_inPicker;   // control 1008
    CColorPicker m_outPicker;  // control 1009
    int m_zoomRate = 0;        // edit 1000
    int m_maxIter = 0;         // edit 1001
    int m_size = 0;            // edit 1024
    int m_force24 = 0;         // check box 1031, 0 or 1 after an exchange
    COLORREF m_inColor = 0;    // set from m_inPicker at OK
    COLORREF m_outColor = 0;   // set from m_outPicker at OK
    CToolTipCtrl m_toolTip;

    // Exchanges all controls with the members (true: into the members).
    // False when a number edit's text is not an integer; that member keeps
    // its value, the user is told once and the edit gets the focus back.
    bool UpdateData(bool saveAndValidate = true);

    // The control with template id `id`, or null.
    QWidget* GetDlgItem(int id) const;
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);

    // Pixel geometry from dialog units with this dialog's font.
    DialogBaseUnits BaseUnits() const { return m_units; }

    // Message handlers.
    void OnDefaults();
    void OnKillFocusZoomRate();
    void OnKillFocusMaxIter();
    void OnKillFocusSize();
    void OnOK();

protected:
    virtual void DoDataExchange(CDataExchange& dx);
    // Fills the controls, sets the ranges and tips and the pickers' colours.
    virtual bool OnInitDialog();
    void done(int result) override;

private:
    // The steps of the constructor: the colour pickers with their labels,
    // the number fields after `previous` in the tab order (the last edit is
    // returned), then the separator, the buttons and the check box.
    void CreatePickers();
    QWidget* CreateNumberFields(QWidget* previous);
    void CreateButtons(QWidget* previous);
    void DDX_Control(CDataExchange& dx, int id, CColorPicker& picker);
    void DDX_Text(CDataExchange& dx, int id, int& value);
    void DDX_Check(CDataExchange& dx, int id, int& value);
    // One exchange, its failure not yet reported.
    CDataExchange Exchange(bool saveAndValidate);
    // Sets edit `id` to the nearest bound when `value` lies outside `range`.
    void ClampEdit(int id, int value, options::FieldRange range);
    // The edit lost the focus: runs `handler` when the user left it.
    void EditLostFocus(Qt::FocusReason reason, void (COptionsDlg::*handler)());
    // Runs a kill-focus handler; true when its exchange failed.
    bool LeaveEdit(void (COptionsDlg::*handler)());
    void ReportExchangeFailure(int id);
    // A failure found while leaving an edit is told once the focus has settled.
    void OweMessage(int id);
    void TellOwedMessage();
    void ShowExchangeMessage(int id);

    // What the dialog is doing, as far as a lost focus and the exchange
    // message are concerned. Only Idle takes a lost focus for the user's.
    enum class Phase {
        Idle,            // the user works in the dialog
        LeavingEdit,     // a kill-focus handler runs
        ShowingMessage,  // the exchange message is up and has the focus
        Ended,           // done() was called; DoModal() starts at Idle again
    };
    // What a phase leaves for later.
    struct Pending {
        bool leavingFailed = false;    // the running kill-focus handler's exchange failed
        std::optional<int> message;    // the edit a posted message is to be about
        QPointer<QObject> pressEater;  // swallows the press that left a failed edit
    };

    DialogBaseUnits m_units;
    std::map<int, QWidget*> m_controls;
    bool m_pickersAttached = false;
    Phase m_phase = Phase::Idle;
    Pending m_pending;
};
