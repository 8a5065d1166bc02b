// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/OptionsDlg.h"

#include "common/DialogFont.h"
#include "common/ModalOwner.h"
#include "options/UpDownCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <functional>
#include <utility>

namespace {

// Template 130 in dialog units.
constexpr int kWidthDlu = 247;
constexpr int kHeightDlu = 108;
constexpr DialogRect kInLabel{10, 5, 25, 8};
constexpr DialogRect kInPicker{20, 15, 55, 14};
constexpr DialogRect kOutLabel{10, 40, 30, 8};
constexpr DialogRect kOutPicker{20, 50, 55, 14};
constexpr DialogRect kZoomLabel{110, 5, 36, 8};
constexpr DialogRect kZoomEdit{120, 15, 50, 14};
constexpr DialogRect kZoomSpin{170, 15, 9, 14};
constexpr DialogRect kIterLabel{110, 40, 45, 8};
constexpr DialogRect kIterEdit{120, 50, 50, 14};
constexpr DialogRect kIterSpin{170, 50, 9, 14};
constexpr DialogRect kSizeLabel{110, 75, 39, 8};
constexpr DialogRect kSizeEdit{120, 85, 50, 14};
constexpr DialogRect kSizeSpin{170, 85, 9, 14};
constexpr DialogRect kSeparator{175, 5, 1, 95};
constexpr DialogRect kOk{190, 10, 50, 14};
constexpr DialogRect kCancel{190, 30, 50, 14};
constexpr DialogRect kDefaults{190, 55, 50, 14};
constexpr DialogRect kForce24{10, 75, 70, 10};
// How far a label may grow to the right when its text needs more than its
// template width (the fonts here are wider for their average letter than
// the template's, more so at some DPIs): the left column's labels up to
// the pickers' right edge, the right column's up to the edits' right edge,
// short of the separator.
constexpr int kLeftLabelsEndDlu = 75;
constexpr int kRightLabelsEndDlu = 170;

// A number edit: right-aligned, typed characters other than digits are
// refused, and leaving it is reported. Text set by code stands as it is; a
// pasted text must be an optionally negative run of digits.
class NumberEdit : public QLineEdit {
public:
    explicit NumberEdit(QWidget* parent) : QLineEdit(parent)
    {
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), this));
    }

    std::function<void(Qt::FocusReason)> onKillFocus;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool command =
            event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!command) {
            for (const QChar c : event->text()) {
                if (c.isPrint() && (c < u'0' || c > u'9')) {
                    QApplication::beep();
                    event->accept();
                    return;
                }
            }
        }
        QLineEdit::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        if (onKillFocus)
            onKillFocus(event->reason());
    }
};

// Swallows the mouse press being delivered now and the release that ends
// it, then goes. Armed while focus moves on a press; when no press follows
// before the event loop turns, it goes without swallowing anything, and it
// goes as soon as another press or the exchange message comes.
class ClickEater : public QObject {
public:
    explicit ClickEater(QObject* parent) : QObject(parent)
    {
        qApp->installEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_button == Qt::NoButton)
                    deleteLater();
            },
            Qt::QueuedConnection);
    }
    ~ClickEater() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (m_button != Qt::NoButton) {
                // A new press: the release went elsewhere (a modal window).
                qApp->removeEventFilter(this);
                deleteLater();
                return false;
            }
            m_button = static_cast<QMouseEvent*>(event)->button();
            return true;
        case QEvent::MouseButtonRelease:
            if (m_button == Qt::NoButton || static_cast<QMouseEvent*>(event)->button() != m_button)
                return false;
            qApp->removeEventFilter(this);
            deleteLater();
            return true;
        default: return false;
        }
    }

private:
    Qt::MouseButton m_button = Qt::NoButton;
};

QLabel* MakeLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void Place(QWidget* w, DialogRect dlu, DialogBaseUnits units)
{
    const DialogRect px = DialogUnitsToPixels(dlu, units);
    w->setGeometry(px.x, px.y, px.w, px.h);
}

// A label keeps its template rectangle while its text fits; otherwise it is
// widened to the text, up to the end of its column.
void PlaceLabel(QLabel* label, DialogRect dlu, DialogBaseUnits units)
{
    Place(label, dlu, units);
    const int endDlu = dlu.x < kZoomLabel.x ? kLeftLabelsEndDlu : kRightLabelsEndDlu;
    const int room = DialogUnitsToPixelsX(endDlu, units) - label->x();
    const int wanted = qMin(label->sizeHint().width(), room);
    if (wanted > label->width())
        label->resize(wanted, label->height());
}

// A number field of the template: its label, its edit, the up-down beside
// the edit, and the handler run when the user leaves the edit.
struct NumberField {
    const char* label;
    DialogRect labelDlu;
    int editId;
    DialogRect editDlu;
    int spinId;
    DialogRect spinDlu;
    void (COptionsDlg::*onKillFocus)();
};

// In template order.
constexpr NumberField kNumberFields[] = {
    {"&Zoom Rate", kZoomLabel, IDC_ZOOM_RATE, kZoomEdit, IDC_ZOOM_SPIN, kZoomSpin,
     &COptionsDlg::OnKillFocusZoomRate},
    {"&Max Iterations", kIterLabel, IDC_MAX_ITER, kIterEdit, IDC_ITER_SPIN, kIterSpin,
     &COptionsDlg::OnKillFocusMaxIter},
    {"S&creen Size", kSizeLabel, IDC_SCREEN_SIZE, kSizeEdit, IDC_SIZE_SPIN, kSizeSpin,
     &COptionsDlg::OnKillFocusSize},
};

}  // namespace

// The controls are made in template order, which is also the tab order.
COptionsDlg::COptionsDlg(QWidget* parent)
    : QDialog(parent, kModalDialogFlags), m_inPicker(this), m_outPicker(this)
{
    setWindowTitle(QStringLiteral("Options"));
    setFont(DialogTemplateFont());
    m_units = DialogBaseUnitsOf(font());
    setFixedSize(DialogUnitsToPixelsX(kWidthDlu, m_units),
                 DialogUnitsToPixelsY(kHeightDlu, m_units));

    CreatePickers();
    QWidget* const lastEdit = CreateNumberFields(&m_outPicker);
    CreateButtons(lastEdit);
}

void COptionsDlg::CreatePickers()
{
    PlaceLabel(MakeLabel(this, QStringLiteral("In Color")), kInLabel, m_units);
    Place(&m_inPicker, kInPicker, m_units);
    PlaceLabel(MakeLabel(this, QStringLiteral("Out Color")), kOutLabel, m_units);
    Place(&m_outPicker, kOutPicker, m_units);
    setTabOrder(&m_inPicker, &m_outPicker);
    m_controls[IDC_IN_COLOR] = &m_inPicker;
    m_controls[IDC_OUT_COLOR] = &m_outPicker;
}

QWidget* COptionsDlg::CreateNumberFields(QWidget* previous)
{
    for (const NumberField& field : kNumberFields) {
        QLabel* label = MakeLabel(this, QString::fromLatin1(field.label));
        label->setTextFormat(Qt::AutoText);
        auto* edit = new NumberEdit(this);
        Place(edit, field.editDlu, m_units);
        label->setBuddy(edit);  // before measuring: the mnemonic's '&' is not shown
        PlaceLabel(label, field.labelDlu, m_units);
        const auto handler = field.onKillFocus;
        edit->onKillFocus = [this, handler](Qt::FocusReason reason) {
            EditLostFocus(reason, handler);
        };
        // The up-down takes the edit before it as its buddy and sits on the
        // buddy's right edge, whatever its own template position.
        auto* spin = new UpDownCtrl(this);
        spin->SetDlgCtrlID(field.spinId);
        spin->SetBuddy(edit, DialogUnitsToPixels(field.spinDlu, m_units).w);
        m_controls[field.editId] = edit;
        m_controls[field.spinId] = spin;
        setTabOrder(previous, edit);
        previous = edit;
    }
    return previous;
}

void COptionsDlg::CreateButtons(QWidget* previous)
{
    auto* separator = new QFrame(this);
    separator->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    const DialogRect line = DialogUnitsToPixels(kSeparator, m_units);
    separator->setGeometry(line.x, line.y, qMax(line.w, 2), line.h);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    Place(ok, kOk, m_units);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Place(cancel, kCancel, m_units);
    auto* defaults = new QPushButton(QStringLiteral("&Defaults"), this);
    Place(defaults, kDefaults, m_units);
    auto* force24 = new QCheckBox(QStringLiteral("&Force 24-bit Save"), this);
    Place(force24, kForce24, m_units);
    for (QWidget* w : {static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel),
                       static_cast<QWidget*>(defaults), static_cast<QWidget*>(force24)}) {
        setTabOrder(previous, w);
        previous = w;
    }

    m_controls[IDOK] = ok;
    m_controls[IDCANCEL] = cancel;
    m_controls[IDC_DEFAULTS] = defaults;
    m_controls[IDC_FORCE24] = force24;

    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
}

COptionsDlg::~COptionsDlg() = default;

int COptionsDlg::DoModal()
{
    m_phase = Phase::Idle;
    OnInitDialog();
    OwnByActiveWindow(*this);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool COptionsDlg::OnInitDialog()
{
    UpdateData(false);

    static_cast<UpDownCtrl*>(GetDlgItem(IDC_ZOOM_SPIN))
        ->SetRange(options::kZoomRateRange.lowest, options::kZoomRateRange.highest);
    static_cast<UpDownCtrl*>(GetDlgItem(IDC_ITER_SPIN))
        ->SetRange(options::kMaxIterRange.lowest, options::kMaxIterRange.highest);
    static_cast<UpDownCtrl*>(GetDlgItem(IDC_SIZE_SPIN))
        ->SetRange(options::kScreenSizeRange.lowest, options::kScreenSizeRange.highest);

    m_toolTip.Create(this, 0);
    m_toolTip.AddTool(GetDlgItem(IDC_IN_COLOR),
                      QStringLiteral("The \"In\" Color for the Setscape Set"));
    m_toolTip.AddTool(GetDlgItem(IDC_OUT_COLOR), QStringLiteral("The \"Out\" or Background Color"));
    m_toolTip.AddTool(
        GetDlgItem(IDC_FORCE24),
        QStringLiteral("Forces 16-bit and 32-bit bitmaps to be saved as 24-bit bitmaps"));
    m_toolTip.AddTool(GetDlgItem(IDC_ZOOM_RATE),
                      QStringLiteral("The Rate of Zoom for Mouse Clicks"));
    m_toolTip.AddTool(
        GetDlgItem(IDC_MAX_ITER),
        QStringLiteral("Iteration Count, Higher is Greater Resolution but Slower Speed"));
    m_toolTip.AddTool(GetDlgItem(IDC_SCREEN_SIZE), QStringLiteral("The Screen Size on Edge"));
    m_toolTip.AddTool(GetDlgItem(IDC_DEFAULTS), QStringLiteral("Restore The Default Values"));
    m_toolTip.SetDelayTime(TTDT_AUTOMATIC, 1000);
    m_toolTip.Activate(true);

    m_inPicker.m_color = m_inColor;
    m_inPicker.update();
    m_outPicker.m_color = m_outColor;
    m_outPicker.update();

    // The first tab stop takes the focus.
    m_inPicker.setFocus(Qt::OtherFocusReason);
    return true;
}

void COptionsDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Control(dx, IDC_IN_COLOR, m_inPicker);
    DDX_Control(dx, IDC_OUT_COLOR, m_outPicker);
    DDX_Text(dx, IDC_ZOOM_RATE, m_zoomRate);
    DDX_Text(dx, IDC_MAX_ITER, m_maxIter);
    DDX_Text(dx, IDC_SCREEN_SIZE, m_size);
    DDX_Check(dx, IDC_FORCE24, m_force24);
}

void COptionsDlg::DDX_Control(CDataExchange& dx, int id, CColorPicker& picker)
{
    if (dx.m_failed || m_pickersAttached)
        return;
    picker.SetDlgCtrlID(id);
    if (id == IDC_OUT_COLOR)
        m_pickersAttached = true;
}

void COptionsDlg::DDX_Text(CDataExchange& dx, int id, int& value)
{
    if (dx.m_failed)
        return;
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id));
    if (!edit)
        return;
    if (!dx.m_bSaveAndValidate) {
        edit->setText(QString::fromStdString(options::FormatDialogInt(value)));
        return;
    }
    const std::optional<int> parsed = options::ParseDialogInt(edit->text().toStdString());
    if (!parsed) {
        dx.m_failed = true;
        dx.m_failedId = id;
        return;
    }
    value = *parsed;
}

void COptionsDlg::DDX_Check(CDataExchange& dx, int id, int& value)
{
    if (dx.m_failed)
        return;
    auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id));
    if (!box)
        return;
    if (dx.m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

CDataExchange COptionsDlg::Exchange(bool saveAndValidate)
{
    CDataExchange dx;
    dx.m_bSaveAndValidate = saveAndValidate;
    DoDataExchange(dx);
    return dx;
}

bool COptionsDlg::UpdateData(bool saveAndValidate)
{
    const CDataExchange dx = Exchange(saveAndValidate);
    if (dx.m_failed)
        ReportExchangeFailure(dx.m_failedId);
    return !dx.m_failed;
}

void COptionsDlg::ReportExchangeFailure(int id)
{
    if (m_phase == Phase::LeavingEdit) {
        m_pending.leavingFailed = true;
        OweMessage(id);
        return;
    }
    ShowExchangeMessage(id);
}

void COptionsDlg::OweMessage(int id)
{
    // Leaving the edit is still in progress: tell the user once the focus has
    // settled, unless the dialog ended or said so meanwhile. While a message
    // is owed, another failure adds nothing to it.
    if (m_pending.message)
        return;
    m_pending.message = id;
    QMetaObject::invokeMethod(
        this, [this] { TellOwedMessage(); }, Qt::QueuedConnection);
}

void COptionsDlg::TellOwedMessage()
{
    const std::optional<int> id = std::exchange(m_pending.message, std::nullopt);
    if (id && m_phase == Phase::Idle && isVisible())
        ShowExchangeMessage(*id);
}

void COptionsDlg::ShowExchangeMessage(int id)
{
    // The message takes the mouse from a press being swallowed, and it is
    // the one a failed leaving still owes.
    delete m_pending.pressEater;
    m_pending.message.reset();
    if (m_phase != Phase::Ended)
        m_phase = Phase::ShowingMessage;
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QString::fromLatin1(kParseIntMessage), QMessageBox::Ok, this);
    box.exec();
    // A dialog that ended meanwhile stays Ended, its focus where it was.
    if (m_phase == Phase::Ended)
        return;
    // Giving the edit its focus back is no leaving of the control that had it.
    activateWindow();
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id))) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
    m_phase = Phase::Idle;
}

void COptionsDlg::ClampEdit(int id, int value, options::FieldRange range)
{
    if (const std::optional<int> bound = options::ClampTarget(value, range))
        SetDlgItemText(id, QString::fromStdString(options::FormatDialogInt(*bound)));
}

void COptionsDlg::EditLostFocus(Qt::FocusReason reason, void (COptionsDlg::*handler)())
{
    // A context menu keeps the edit in use; the message of a failed exchange,
    // a running handler and the end of the dialog are no leaving by the user.
    if (reason == Qt::PopupFocusReason || m_phase != Phase::Idle)
        return;
    // The press that moved the focus is lost with a failed exchange, as the
    // message takes the mouse from it: the control it went to is not clicked.
    if (LeaveEdit(handler) && reason == Qt::MouseFocusReason)
        m_pending.pressEater = new ClickEater(this);
}

bool COptionsDlg::LeaveEdit(void (COptionsDlg::*handler)())
{
    m_phase = Phase::LeavingEdit;
    m_pending.leavingFailed = false;
    (this->*handler)();
    m_phase = Phase::Idle;
    return std::exchange(m_pending.leavingFailed, false);
}

void COptionsDlg::OnKillFocusZoomRate()
{
    UpdateData(true);
    ClampEdit(IDC_ZOOM_RATE, m_zoomRate, options::kZoomRateRange);
}

void COptionsDlg::OnKillFocusMaxIter()
{
    UpdateData(true);
    ClampEdit(IDC_MAX_ITER, m_maxIter, options::kMaxIterRange);
}

void COptionsDlg::OnKillFocusSize()
{
    UpdateData(true);
    ClampEdit(IDC_SCREEN_SIZE, m_size, options::kScreenSizeRange);
}

void COptionsDlg::OnOK()
{
    // OK exchanges four times; only the first failure is told.
    bool told = false;
    const auto exchange = [this, &told] {
        const CDataExchange dx = Exchange(true);
        if (dx.m_failed && !std::exchange(told, true))
            ReportExchangeFailure(dx.m_failedId);
        return !dx.m_failed;
    };
    exchange();
    ClampEdit(IDC_ZOOM_RATE, m_zoomRate, options::kZoomRateRange);
    exchange();
    ClampEdit(IDC_MAX_ITER, m_maxIter, options::kMaxIterRange);
    exchange();
    ClampEdit(IDC_SCREEN_SIZE, m_size, options::kScreenSizeRange);
    m_inColor = m_inPicker.m_color;
    m_outColor = m_outPicker.m_color;
    if (exchange())
        done(QDialog::Accepted);
}

void COptionsDlg::OnDefaults()
{
    m_inColor = options::kDefaultInColor;
    m_inPicker.m_color = options::kDefaultInColor;
    m_inPicker.update();
    m_outColor = options::kDefaultOutColor;
    m_outPicker.m_color = options::kDefaultOutColor;
    m_outPicker.update();
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_FORCE24)))
        box->setChecked(options::kDefaultForce24 != 0);
    SetDlgItemText(IDC_ZOOM_RATE, QString::number(options::kZoomRateRange.defaultValue));
    SetDlgItemText(IDC_MAX_ITER, QString::number(options::kMaxIterRange.defaultValue));
    SetDlgItemText(IDC_SCREEN_SIZE, QString::number(options::kScreenSizeRange.defaultValue));
}

void COptionsDlg::done(int result)
{
    m_phase = Phase::Ended;
    QDialog::done(result);
}

QWidget* COptionsDlg::GetDlgItem(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QString COptionsDlg::GetDlgItemText(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    return {};
}

void COptionsDlg::SetDlgItemText(int id, const QString& text)
{
    QWidget* w = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
}
