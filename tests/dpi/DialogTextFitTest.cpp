// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the Options dialog, both About boxes and Lanscry's dialog
// fits its control at the font DPI this run was started with (QT_FONT_DPI:
// the tests run it at 96, 120, 144 and 192). A text fits when the space the
// style draws it in holds it whole: a label's size hint within its
// rectangle, a button's and a check box's text within the style's contents
// rectangle, and the widest number within a number edit. The colour popup's
// caption fits its entry, and its cells and the picker's arrow grow with the
// DPI.
#include "common/AboutDlg.h"
#include "common/DialogFont.h"
#include "lanscry/LanscryDlg.h"
#include "options/OptionsDlg.h"
#include "picker/ColorPicker.h"
#include "picker/ColorPopup.h"
#include "testsupport/ScriptedShareSource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>
#include <QTest>

namespace {

// Empty when the text of `w` fits; otherwise what does not.
QString Misfit(QWidget* w)
{
    const QFontMetrics fm(w->font());
    const QRect r = w->geometry();
    const QString where =
        QStringLiteral("%1x%2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty())
            return {};
        if (label->wordWrap()) {
            // Each line on one line of its own, all lines within the height.
            const QStringList lines = label->text().split(u'\n');
            const QRect inside = label->contentsRect();
            for (const QString& line : lines)
                if (fm.horizontalAdvance(line) > inside.width())
                    return QStringLiteral("\"%1\" needs %2 px, has %3 in %4")
                        .arg(line)
                        .arg(fm.horizontalAdvance(line))
                        .arg(inside.width())
                        .arg(where);
            if (fm.lineSpacing() * (lines.size() - 1) + fm.height() > inside.height())
                return QStringLiteral("%1 lines need %2 px of height, have %3 in %4")
                    .arg(lines.size())
                    .arg(fm.lineSpacing() * (lines.size() - 1) + fm.height())
                    .arg(inside.height())
                    .arg(where);
            return {};
        }
        const QSize hint = label->sizeHint();
        if (hint.width() > r.width() || hint.height() > r.height())
            return QStringLiteral("\"%1\" wants %2x%3 in %4")
                .arg(label->text())
                .arg(hint.width())
                .arg(hint.height())
                .arg(where);
        return {};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            if (push->isDefault())
                option.features |= QStyleOptionButton::DefaultButton;
            if (push->autoDefault())
                option.features |= QStyleOptionButton::AutoDefaultButton;
        }
        const QRect inside = button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
        const QSize text = fm.size(Qt::TextShowMnemonic, button->text());
        // A check box's text is drawn after its indicator, from its own left edge.
        if (text.width() > inside.width() || text.height() > inside.height())
            return QStringLiteral("\"%1\" needs %2x%3, has %4x%5 in %6")
                .arg(button->text())
                .arg(text.width())
                .arg(text.height())
                .arg(inside.width())
                .arg(inside.height())
                .arg(where);
        return {};
    }
    return {};
}

// A number edit shows up to five digits (32767, or 40000 handed in).
QString EditMisfit(QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    QRect inside = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    inside = inside.marginsRemoved(margins);
    constexpr int kHorizontalMargin = 2;  // QLineEdit's own, each side
    const int room = inside.width() - 2 * kHorizontalMargin;
    const int need = QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("32767"));
    if (need > room)
        return QStringLiteral("edit needs %1 px for 32767, has %2").arg(need).arg(room);
    return {};
}

// The misfits among the children of `dialog`, and of controls outside it.
QStringList Misfits(QWidget& dialog, const QList<QLineEdit*>& numberEdits = {})
{
    QStringList out;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&dialog))
            continue;
        if (const QString m = Misfit(w); !m.isEmpty())
            out << m;
        if (!dialog.rect().contains(w->geometry()) && w->parentWidget() == &dialog)
            out << QStringLiteral("%1 leaves the dialog").arg(w->metaObject()->className());
    }
    for (QLineEdit* edit : numberEdits)
        if (const QString m = EditMisfit(edit); !m.isEmpty())
            out << m;
    return out;
}

}  // namespace

class DialogTextFitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QByteArray dpi = qgetenv("QT_FONT_DPI");
        QVERIFY2(!dpi.isEmpty(), "run with QT_FONT_DPI set");
        QCOMPARE(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()), dpi.toInt());
        const QFontInfo info(DialogTemplateFont());
        // 8 points at this DPI: the font follows it.
        QCOMPARE(info.pixelSize(), qRound(8.0 * dpi.toInt() / 72.0));
        qInfo("dialog font %s at %d px, base units %dx%d", qPrintable(info.family()),
              info.pixelSize(), DialogBaseUnitsOf(DialogTemplateFont()).avgCharWidth,
              DialogBaseUnitsOf(DialogTemplateFont()).charHeight);
    }

    void optionsDialog()
    {
        COptionsDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QList<QLineEdit*> edits;
        for (int id : {IDC_ZOOM_RATE, IDC_MAX_ITER, IDC_SCREEN_SIZE})
            edits << qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
        const QStringList misfits = Misfits(dlg, edits);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
    }

    // The colour popup and the picker's face grow with the DPI: the arrow's
    // rows of 5, 3 and 1 blocks and the cells (24 px at 96 dpi), each cell's
    // swatch painted up to its edge where the hit test finds that cell, and
    // "Other ..." fits its entry.
    void colourPopup()
    {
        const int dpi = qEnvironmentVariableIntValue("QT_FONT_DPI");
        COptionsDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CColorPicker* picker = &dlg.m_inPicker;
        picker->m_color = 0x7F123456u;
        const QImage face = picker->grab().toImage();
        const int h = face.height();
        // The arrow lies right of the swatch's black frame.
        int swatchEnd = 0;
        for (int x = 0; x < face.width(); ++x) {
            if (face.pixel(x, h / 2) == qRgb(0x56, 0x34, 0x12))
                swatchEnd = x + 2;
        }
        QVERIFY(swatchEnd > face.width() / 2);
        // The first run of black pixels there (the frame's own edge follows).
        const auto blackRun = [&](int y) {
            int x = swatchEnd;
            while (x < face.width() - 3 && face.pixel(x, y) != qRgb(0, 0, 0))
                ++x;
            int run = 0;
            while (x + run < face.width() - 3 && face.pixel(x + run, y) == qRgb(0, 0, 0))
                ++run;
            return run;
        };
        const int n = qRound(dpi / 96.0);
        QCOMPARE(blackRun(h / 2 - n), 5 * n);
        QCOMPARE(blackRun(h / 2 - 1), 5 * n);
        QCOMPARE(blackRun(h / 2), 3 * n);
        QCOMPARE(blackRun(h / 2 + n), n);
        QCOMPARE(blackRun(h / 2 + 2 * n), 0);

        QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, picker->geometry().center());
        auto* popup = picker->findChild<CColorPopup*>();
        QVERIFY(popup);
        const picker::PopupLayout& layout = popup->Layout();
        QVERIFY2(qAbs(layout.cellSize - 24.0 * dpi / 96.0) <= 0.5,
                 qPrintable(QStringLiteral("%1 px cells at %2 dpi").arg(layout.cellSize).arg(dpi)));
        const QImage img = popup->grab().toImage();
        const int m = layout.margin;
        for (int i = 0; i < 16; ++i) {
            const picker::PickRect c = picker::CellRect(layout, i);
            const QRgb want = QColor::fromRgb(ColorrefToArgb(POPUP_COLORS[std::size_t(i)])).rgb();
            for (const QPoint q :
                 {QPoint(c.left + m + 2, c.top + m + 2), QPoint(c.right - m - 3, c.bottom - m - 3),
                  QPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2)}) {
                QCOMPARE(img.pixel(q), want);
                QCOMPARE(picker::HitTest(layout, picker::PickPoint{q.x(), q.y()}), i);
            }
        }
        const QFontMetrics fm(QApplication::font("QMessageBox"));
        const QSize text = fm.size(Qt::TextSingleLine, QStringLiteral("Other ..."));
        const picker::PickRect cr = layout.customRect;
        const QRect inside =
            QRect(cr.left, cr.top + 2 * m, cr.Width(), cr.Height() - 2 * m).adjusted(1, 1, -1, -1);
        QVERIFY2(text.width() <= inside.width() && text.height() <= inside.height(),
                 qPrintable(QStringLiteral("\"Other ...\" needs %1x%2, has %3x%4")
                                .arg(text.width())
                                .arg(text.height())
                                .arg(inside.width())
                                .arg(inside.height())));
        QVERIFY(popup->rect().contains(QRect(cr.left, cr.top, cr.Width(), cr.Height())));
        QTest::keyClick(popup, Qt::Key_Escape);
    }

    void aboutBoxes()
    {
        for (const AboutBoxValues& values :
             {SetscapeAboutValues(QIcon()), LanscryAboutValues(QIcon())}) {
            CAboutDlg dlg(values);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            const QStringList misfits = Misfits(dlg);
            QVERIFY2(misfits.isEmpty(), qPrintable(values.title + QStringLiteral(": ") +
                                                   misfits.join(QStringLiteral("; "))));
        }
    }

    void lanscryDialog()
    {
        ScriptedShareSource source;
        CLanscryDlg dlg(source);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QStringList misfits = Misfits(dlg);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    DialogTextFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DialogTextFitTest.moc"
