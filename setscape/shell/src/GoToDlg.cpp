// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/GoToDlg.h"

#include "common/DialogFont.h"
#include "common/ModalOwner.h"
#include "engine/PositionText.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// The labels, with their mnemonics, in the order of go_to::Field.
constexpr const char* kFieldTexts[go_to::kFieldCount] = {"Center &Re", "Center &Im", "&Half-width",
                                                         "&Max Iterations"};

// Room for the longest texts a field shows ("-2.2250738585072014e-308",
// "nan(0x8000000000001)").
constexpr int kFieldChars = 26;

// A field that hands a pasted text of more than one line to `onPosition`
// instead of inserting it.
class FieldEdit : public QLineEdit {
public:
    explicit FieldEdit(QWidget* parent) : QLineEdit(parent) {}

    // May be empty, in which case Paste declines and the field pastes like a plain line edit.
    std::function<void(const QString&)> onPosition;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // When Paste declines, the key goes on to QLineEdit, which inserts the text as usual.
        if (event->matches(QKeySequence::Paste) && Paste(QClipboard::Clipboard)) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The middle button pastes the mouse selection, which not every platform has, so support
        // is checked before the selection is read.
        if (event->button() == Qt::MiddleButton &&
            QGuiApplication::clipboard()->supportsSelection() && Paste(QClipboard::Selection)) {
            event->accept();
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // The caller owns the standard menu. The pointer keeps it alive until exec returns and
        // then deletes it.
        const std::unique_ptr<QMenu> menu(createStandardContextMenu());
        if (QAction* action = PasteAction(*menu)) {
            // Without this the action's built-in paste would run beside the new handler and insert
            // the position text into the field as well.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] {
                if (!Paste(QClipboard::Clipboard))
                    paste();
            });
        }
        menu->exec(event->globalPos());
    }

private:
    // The standard menu's Paste: named "edit-paste" by newer Qt versions,
    // otherwise known by its text (translated as Qt translates it).
    static QAction* PasteAction(const QMenu& menu)
    {
        const QString text = QCoreApplication::translate("QLineEdit", "&Paste");
        // An action's text may carry its shortcut after a tab; only the part before it is
        // compared, so "&Paste\tCtrl+V" matches as "&Paste".
        for (QAction* action : menu.actions())
            if (action->objectName() == QLatin1String("edit-paste") ||
                action->text().section(QLatin1Char('\t'), 0, 0) == text)
                return action;
        return nullptr;
    }

    // True when the clipboard's text was a position text, taken whole.
    bool Paste(QClipboard::Mode mode)
    {
        const QString text = QGuiApplication::clipboard()->text(mode);
        if (isReadOnly() || !onPosition || !go_to::IsPositionPaste(text.toStdString()))
            return false;
        // The result is true even if the dialog then refuses the position. The text has been dealt
        // with by a message and must not be inserted into the field too.
        onPosition(text);
        return true;
    }
};

QString ColorsText(const SpotRecord& record)
{
    return QStringLiteral("In Color %1, Out Color %2")
        .arg(QString::fromStdString(FormatPositionColor(record.inColor)),
             QString::fromStdString(FormatPositionColor(record.outColor)));
}

}  // namespace

CGoToDlg::CGoToDlg(QWidget* parent) : QDialog(parent, kModalDialogFlags)
{
    setWindowTitle(QStringLiteral("Go To"));
    setFont(DialogTemplateFont());
    auto* grid = new QGridLayout;
    // One index serves as the label, the grid row and the slot in m_edits, so all three follow the
    // order of go_to::Field.
    for (std::size_t i = 0; i < go_to::kFieldCount; ++i) {
        auto* label = new QLabel(QString::fromLatin1(kFieldTexts[i]), this);
        auto* edit = new FieldEdit(this);
        // The edit is a child of the dialog and inherits the font set above, so setFont has to
        // come before this measurement.
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * kFieldChars);
        edit->onPosition = [this](const QString& text) { TakePositionText(text); };
        label->setBuddy(edit);
        grid->addWidget(label, (int)i, 0);
        grid->addWidget(edit, (int)i, 1);
        m_edits[i] = edit;
    }
    m_colors = new QLabel(this);
    // Plain text keeps QLabel from guessing that the string is rich text.
    m_colors->setTextFormat(Qt::PlainText);
    grid->addWidget(m_colors, (int)go_to::kFieldCount, 0, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The dialog keeps to the size its contents ask for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CGoToDlg::~CGoToDlg() = default;

std::optional<SpotRecord> CGoToDlg::DoModal(const SpotRecord& current)
{
    // An empty m_deepHalfSize selects the ordinary mode in TakePositionText and OnOK. It must be
    // cleared here because an earlier DoModalDeep on the same dialog leaves it set.
    m_deepHalfSize.reset();
    // OnOK fills the result only when the fields can be read, so after Cancel the caller gets
    // nullopt and not the answer of an earlier run.
    m_result.reset();
    ShowRecord(current);
    RunModal();
    return m_result;
}

std::optional<DeepSpot> CGoToDlg::DoModalDeep(const DeepSpot& current, std::int32_t halfSize)
{
    // A set value switches pasting and OK to the deep parsers, which also need the half size
    // itself.
    m_deepHalfSize = halfSize;
    m_deepResult.reset();
    ShowDeepSpot(current);
    RunModal();
    return m_deepResult;
}

void CGoToDlg::RunModal()
{
    // The first field starts focused and selected, so typing replaces its text at once.
    Edit(go_to::Field::CenterRe)->setFocus(Qt::OtherFocusReason);
    Edit(go_to::Field::CenterRe)->selectAll();
    OwnByActiveWindow(*this);
    exec();
}

void CGoToDlg::ShowDeepSpot(const DeepSpot& spot)
{
    // Deep mode uses m_record for its two colors alone. The other members may be left over from an
    // earlier run and are not read, since the position comes from the field texts.
    m_record.inColor = spot.inColor;
    m_record.outColor = spot.outColor;
    const go_to::FieldTexts texts = go_to::FormatDeepFields(spot);
    for (std::size_t i = 0; i < go_to::kFieldCount; ++i) {
        m_edits[i]->setText(QString::fromStdString(texts[i]));
        // setText leaves the cursor at the end, which would scroll a long number to its last
        // digits; moving it to 0 shows the sign and leading digits.
        m_edits[i]->setCursorPosition(0);
    }
    m_colors->setText(ColorsText(m_record));
}

void CGoToDlg::ShowRecord(const SpotRecord& record)
{
    // The colors have no edit field, so they are kept here for OnOK to pass on with the texts.
    m_record = record;
    const go_to::FieldTexts texts = go_to::FormatFields(record);
    for (std::size_t i = 0; i < go_to::kFieldCount; ++i)
        m_edits[i]->setText(QString::fromStdString(texts[i]));
    m_colors->setText(ColorsText(record));
}

bool CGoToDlg::TakePositionText(const QString& text)
{
    // Text that cannot be parsed leaves the fields and colors as they were, in this mode and in
    // the ordinary one below.
    if (m_deepHalfSize) {
        const DeepTextResult deep = ParseDeepPositionText(text.toStdString(), *m_deepHalfSize);
        if (deep.spot)
            ShowDeepSpot(*deep.spot);
        else
            ShowMessage(QStringLiteral("The pasted position cannot be used: %1.")
                            .arg(QString::fromStdString(deep.error)));
        return deep.spot.has_value();
    }
    const PositionTextResult read = ParsePositionText(text.toStdString());
    if (!read.record) {
        ShowMessage(QStringLiteral("The pasted position cannot be used: %1.")
                        .arg(QString::fromStdString(read.error)));
        return false;
    }
    ShowRecord(*read.record);
    return true;
}

void CGoToDlg::OnOK()
{
    go_to::FieldTexts texts;
    for (std::size_t i = 0; i < go_to::kFieldCount; ++i)
        texts[i] = m_edits[i]->text().toStdString();
    if (m_deepHalfSize) {
        const go_to::DeepReadResult deep =
            go_to::ReadDeepFields(texts, m_record.inColor, m_record.outColor, *m_deepHalfSize);
        // Returning without accept keeps the dialog open with the user's texts in place.
        if (!deep.spot) {
            RefuseField(deep.field, deep.message);
            return;
        }
        m_deepResult = deep.spot;
        accept();
        return;
    }
    const go_to::ReadResult read = go_to::ReadFields(texts, m_record.inColor, m_record.outColor);
    if (!read.record) {
        RefuseField(read.field, read.message);
        return;
    }
    // The result has to be stored before accept, which ends exec and lets DoModal return it.
    m_result = read.record;
    accept();
}

void CGoToDlg::RefuseField(go_to::Field field, const std::string& message)
{
    ShowMessage(QString::fromStdString(message));
    // The field is selected after the message box has closed, so the user can retype the refused
    // value straight away.
    QLineEdit* edit = Edit(field);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void CGoToDlg::ShowMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Setscape"), text, QMessageBox::Ok, this);
    box.exec();
    activateWindow();
}
