// SPDX-License-Identifier: GPL-3.0-or-later
// What an assistive technology learns of the colour pickers and the popup
// through Qt's accessibility interfaces: the pickers of the Options dialog
// named after their labels with their colour as value and description, the
// popup's 16 cells and "Other ..." as named children, and a focus event for
// each entry the arrow keys make hot. The events need Qt's accessibility
// bridge: picker_accessibility_bus_tests runs this under Xvfb with a private
// D-Bus session and accessibility bus.
#include "options/OptionsDlg.h"
#include "testsupport/PickerTestSupport.h"

#include <QAccessible>
#include <QTest>

#include <array>

namespace {

// Drives the real picker widgets and popup and checks what they report through QAccessible.
// Record, installed once as Qt's update handler, appends events to the global g_events; the event
// tests clear that list just before the input they examine, then search it or reduce it with
// FocusNames. A new PickerHost is built in init before each test row, and Open sets its picker's
// colour and clicks it to bring up the popup. Tests that need events skip when active is false,
// while those that only query interfaces run without the bridge.
struct Event {
    QAccessible::Event type;
    QString name;
    QObject* object;
};

// The handler is a plain function pointer without a context argument, so it can reach this list
// only as a global.
std::vector<Event> g_events;

// The name is read while the event is being delivered, so it is the one reported at that moment.
// An event without an interface is still kept, with an empty name.
void Record(QAccessibleEvent* event)
{
    QAccessibleInterface* iface = event->accessibleInterface();
    g_events.push_back(
        Event{event->type(), iface ? iface->text(QAccessible::Name) : QString(), event->object()});
}

// Order and repeats are kept, so comparing the result with an exact list also catches a doubled or
// missing focus event.
QStringList FocusNames()
{
    QStringList names;
    for (const Event& e : g_events) {
        if (e.type == QAccessible::Focus)
            names << e.name;
    }
    return names;
}

// Indexed by the popup's child index: the cells row by row as 0 to 15, then "Other ..." as 16.
const std::array<QString, 17> kEntryNames = {
    "White",  "Black",       "Light Grey", "Dark Grey",    "Red",       "Dark Red",
    "Yellow", "Dark Yellow", "Green",      "Dark Green",   "Cyan",      "Dark Cyan",
    "Blue",   "Dark Blue",   "Magenta",    "Dark Magenta", "Other ...",
};

}  // namespace

class PickerAccessibilityTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PickerHost> host;
    // Set once in initTestCase, after the wait for the bridge, and only read afterwards.
    bool active = false;

    // The colour is set before the click because the popup marks its selected entry from it. Null
    // means that no popup appeared or that it did not become the active window in time; callers
    // check this themselves, since QVERIFY cannot return from a function that has a result.
    CColorPopup* Open(COLORREF color)
    {
        host->picker->m_color = color;
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, host->pickerCentre());
        CColorPopup* popup = host->popup();
        return popup && QTest::qWaitForWindowActive(popup) ? popup : nullptr;
    }

private slots:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(&Record);
        // Qt hands events to the handler only while its accessibility bridge
        // is active: under a private accessibility bus (tests/support/
        // atspi-session.sh, which sets QM_ATSPI_PROBE) it must become so;
        // elsewhere the event checks skip.
        if (qEnvironmentVariableIsSet("QM_ATSPI_PROBE"))
            QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000),
                     "the accessibility bridge did not become active");
        active = QAccessible::isActive();
    }

    void init()
    {
        g_events.clear();
        host = std::make_unique<PickerHost>();
        host->show();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
    }

    void cleanup()
    {
        host.reset();
        // A plain sendPostedEvents call can leave deleteLater requests pending while no event loop
        // runs. Asking for DeferredDelete destroys such objects now, so none of them lives on into
        // the next row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void optionsPickersAreNamedAfterTheirLabels_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<quint32>("color");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("description");
        // A COLORREF holds red in its lowest byte: 0x7F123456 gives red 0x56 = 86, green 0x34 = 52
        // and blue 0x12 = 18. The value text puts red first, and the top byte 0x7F appears in
        // neither text.
        QTest::newRow("in") << true << quint32(0x7F123456u) << "In Color"
                            << "#563412"
                            << "Red 86, green 52, blue 18";
        // Red 1 and green 0 show that each component of the value is padded to two digits.
        QTest::newRow("out") << false << quint32(0x00FF0001u) << "Out Color"
                             << "#0100ff"
                             << "Red 1, green 0, blue 255";
    }

    void optionsPickersAreNamedAfterTheirLabels()
    {
        QFETCH(bool, in);
        QFETCH(quint32, color);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, description);
        // The dialog is never shown and m_color is assigned after construction, so the interface
        // has to work out its texts from the picker's current colour when asked.
        COptionsDlg dlg;
        CColorPicker* p = in ? &dlg.m_inPicker : &dlg.m_outPicker;
        p->m_color = color;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::ButtonDropDown);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Value), value);
        QCOMPARE(iface->text(QAccessible::Description), description);
        QVERIFY(iface->state().hasPopup);
        QVERIFY(iface->state().focusable);
    }

    void pickedColourIsAnnounced_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("description");
        // The popup opens with no entry hot, so the first Down goes to "Other ..." and the second
        // to White, which Return then accepts.
        QTest::newRow("accepted") << int(Qt::Key_Return) << "Red 255, green 255, blue 255";
        QTest::newRow("cancelled") << int(Qt::Key_Escape) << "Red 86, green 52, blue 18";
    }

    void pickedColourIsAnnounced()
    {
        QFETCH(int, key);
        QFETCH(QString, description);
        if (!active)
            QSKIP("needs an active accessibility bridge (picker_accessibility_bus_tests)");
        CColorPopup* popup = Open(0x7F123456u);
        QVERIFY(popup);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        // Drops the events of opening and of the two Down keys, so that a match below comes from
        // the closing key.
        g_events.clear();
        QTest::keyClick(popup, Qt::Key(key));
        // The object is compared as well, because a description change of some other object must
        // not count. The cancelled row needs the event too, although its colour ends as it began.
        const auto changed = std::find_if(g_events.begin(), g_events.end(), [&](const Event& e) {
            return e.type == QAccessible::DescriptionChanged && e.object == host->picker;
        });
        QVERIFY(changed != g_events.end());
        QCOMPARE(
            QAccessible::queryAccessibleInterface(host->picker)->text(QAccessible::Description),
            description);
    }

    void popupExposesItsEntries_data()
    {
        QTest::addColumn<quint32>("color");
        QTest::addColumn<int>("selected");  // child index
        // 0x00808000 is red 0, green 128, blue 128, which is entry 11. The next row's colour is
        // not in the table, so "Other ..." at index 16 is the selected child.
        QTest::newRow("dark cyan chosen") << quint32(0x00808000u) << 11;
        QTest::newRow("other chosen") << quint32(0x7F123456u) << 16;
    }

    void popupExposesItsEntries()
    {
        QFETCH(quint32, color);
        QFETCH(int, selected);
        CColorPopup* popup = Open(color);
        QVERIFY(popup);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(popup);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 17);
        // The application lists no popup window: a reader reaches the list
        // through its picker, whose only child it is while it shows.
        QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(host->picker);
        QVERIFY(picker);
        QCOMPARE(picker->childCount(), 1);
        QCOMPARE(picker->child(0), list);
        QCOMPARE(picker->indexOfChild(list), 0);
        QCOMPARE(list->parent(), picker);
        for (int i = 0; i < 17; ++i) {
            QAccessibleInterface* entry = list->child(i);
            QVERIFY(entry);
            QCOMPARE(entry->text(QAccessible::Name), kEntryNames[std::size_t(i)]);
            QCOMPARE(entry->role(), QAccessible::ListItem);
            // These checks compare interface pointers, so repeated queries for an entry or the
            // list must return the same object, not an equal copy.
            QCOMPARE(entry->parent(), list);
            QCOMPARE(list->indexOfChild(entry), i);
            QCOMPARE(entry->state().selected, i == selected);
            // The entry's rectangle on the screen, and the entry found there.
            const picker::PickRect r =
                i < 16 ? picker::CellRect(popup->Layout(), i) : popup->Layout().customRect;
            // Layout rectangles are relative to the popup's client area and exclude their right
            // and bottom edges, so Width and Height serve directly as the size.
            const QRect onScreen(popup->mapToGlobal(QPoint(r.left, r.top)),
                                 QSize(r.Width(), r.Height()));
            QCOMPARE(entry->rect(), onScreen);
            QCOMPARE(list->childAt(onScreen.center().x(), onScreen.center().y()), entry);
            // "Other ..." is left out as it has no table colour. Blue is shifted down without a
            // mask, which relies on the top byte of each table colour being zero.
            if (i < 16)
                QCOMPARE(entry->text(QAccessible::Description),
                         QStringLiteral("Red %1, green %2, blue %3")
                             .arg(POPUP_COLORS[std::size_t(i)] & 0xFF)
                             .arg((POPUP_COLORS[std::size_t(i)] >> 8) & 0xFF)
                             .arg(POPUP_COLORS[std::size_t(i)] >> 16));
        }
        QTest::keyClick(popup, Qt::Key_Escape);
        // Retried, since the popup may leave the picker's children only after further events are
        // processed.
        QTRY_COMPARE(picker->childCount(), 0);
    }

    void arrowsMoveTheFocusFromEntryToEntry()
    {
        if (!active)
            QSKIP("needs an active accessibility bridge (picker_accessibility_bus_tests)");
        CColorPopup* popup = Open(0x00C0C0C0u);
        QVERIFY(popup);
        g_events.clear();
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left,
                          Qt::Key_Up, Qt::Key_Up})
            QTest::keyClick(popup, k);
        // Light Grey is the chosen colour but not a hot entry, so the first Down gives "Other
        // ...". The indexes then run 0, 1, 5, 4, 0 and back to 16: one step sideways, four up or
        // down.
        QCOMPARE(FocusNames(), (QStringList{"Other ...", "White", "Black", "Dark Red", "Red",
                                            "White", "Other ..."}));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(popup);
        for (int i = 0; i < 17; ++i)
            QCOMPARE(list->child(i)->state().focused, i == 16);
        // The pointer moves the focus too.
        g_events.clear();
        const picker::PickRect cell = picker::CellRect(popup->Layout(), 13);
        // One move to the centre of cell 13 must give exactly one focus event.
        QTest::mouseMove(popup->windowHandle(),
                         QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        QCOMPARE(FocusNames(), QStringList{"Dark Blue"});
        QTest::keyClick(popup, Qt::Key_Escape);
    }
};

QTEST_MAIN(PickerAccessibilityTest)
#include "PickerAccessibilityTest.moc"
