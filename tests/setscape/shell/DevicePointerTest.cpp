// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the X server's pointer events for their device positions: core
// and XInput 2 events built byte by byte as xcb hands them over, events that
// are not pointer events, and the log's look-up by time, window and button.
#include "setscape/DevicePointer.h"

#include <QTest>

#include <cstring>
#include <vector>

namespace {

constexpr int kOpcode = 131;  // the XInput opcode the tests pretend the server gave
constexpr std::uint32_t kWindow = 0x00600006;

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    std::memcpy(b.data() + at, &v, 2);
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// A core button or motion event (type 4 press, 5 release, 6 motion).
std::vector<std::uint8_t> CoreEvent(std::uint8_t type, std::uint8_t detail, std::uint32_t time,
                                    std::int16_t x, std::int16_t y)
{
    std::vector<std::uint8_t> b(32, 0);
    b[0] = type;
    b[1] = detail;
    Put32(b, 4, time);
    Put32(b, 8, 0x111);     // root
    Put32(b, 12, kWindow);  // event
    Put16(b, 20, 0x7777);   // root_x: not the position wanted
    Put16(b, 22, 0x7777);
    Put16(b, 24, (std::uint16_t)x);
    Put16(b, 26, (std::uint16_t)y);
    return b;
}

// An XInput 2 device event (evtype 4 press, 5 release, 6 motion) with the
// position in 16.16 fixed point, as xcb lays it out (full sequence at 32).
std::vector<std::uint8_t> XiEvent(std::uint8_t extension, std::uint16_t evtype,
                                  std::uint32_t detail, std::uint32_t time, double x, double y)
{
    std::vector<std::uint8_t> b(80, 0);
    b[0] = 35;  // GenericEvent
    b[1] = extension;
    Put32(b, 4, (80 - 36) / 4);
    Put16(b, 8, evtype);
    Put16(b, 10, 2);  // device
    Put32(b, 12, time);
    Put32(b, 16, detail);
    Put32(b, 20, 0x111);                                         // root
    Put32(b, 24, kWindow);                                       // event
    Put32(b, 32, 0xABCD);                                        // full sequence
    Put32(b, 36, (std::uint32_t)(std::int32_t)(900.0 * 65536));  // root_x
    Put32(b, 40, (std::uint32_t)(std::int32_t)(900.0 * 65536));
    Put32(b, 44, (std::uint32_t)(std::int32_t)(x * 65536));
    Put32(b, 48, (std::uint32_t)(std::int32_t)(y * 65536));
    return b;
}

using Kind = DevicePointerEvent::Kind;

}  // namespace

Q_DECLARE_METATYPE(std::vector<std::uint8_t>)
Q_DECLARE_METATYPE(DevicePointerEvent::Kind)

class DevicePointerTest : public QObject {
    Q_OBJECT

private slots:
    void pointerEvents_data()
    {
        QTest::addColumn<std::vector<std::uint8_t>>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<uint>("button");
        QTest::addColumn<uint>("time");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("core release") << CoreEvent(5, 3, 4000123, 259, 42) << Kind::Release << 3u
                                      << 4000123u << 259.0 << 42.0;
        QTest::newRow("core press, sent")
            << CoreEvent(4 | 0x80, 4, 77, 21, 272) << Kind::Press << 4u << 77u << 21.0 << 272.0;
        QTest::newRow("core motion")
            << CoreEvent(6, 1, 78, -3, 5) << Kind::Motion << 0u << 78u << -3.0 << 5.0;
        QTest::newRow("XI release") << XiEvent(kOpcode, 5, 1, 0xFFFFFFF0u, 259.0, 297.0)
                                    << Kind::Release << 1u << 0xFFFFFFF0u << 259.0 << 297.0;
        QTest::newRow("XI press, fractions") << XiEvent(kOpcode, 4, 5, 19665078, 132.5, 171.25)
                                             << Kind::Press << 5u << 19665078u << 132.5 << 171.25;
        QTest::newRow("XI motion") << XiEvent(kOpcode, 6, 9, 5, 0.75, 1023.0) << Kind::Motion << 0u
                                   << 5u << 0.75 << 1023.0;
    }

    // The kind, button, time and the position in the event window, not the
    // root's.
    void pointerEvents()
    {
        QFETCH(std::vector<std::uint8_t>, bytes);
        const auto event = ParseDevicePointerEvent(bytes.data(), bytes.size(), kOpcode);
        QVERIFY(event);
        QTEST(event->kind, "kind");
        QTEST((uint)event->button, "button");
        QTEST((uint)event->time, "time");
        QCOMPARE(event->window, kWindow);
        QTEST(event->x, "x");
        QTEST(event->y, "y");
    }

    void otherEvents_data()
    {
        QTest::addColumn<std::vector<std::uint8_t>>("bytes");
        QTest::addColumn<int>("opcode");
        QTest::newRow("key press") << CoreEvent(2, 38, 1, 5, 5) << kOpcode;
        QTest::newRow("enter") << CoreEvent(7, 0, 1, 5, 5) << kOpcode;
        QTest::newRow("another extension") << XiEvent(kOpcode + 1, 5, 1, 1, 5, 5) << kOpcode;
        QTest::newRow("no XInput known") << XiEvent(kOpcode, 5, 1, 1, 5, 5) << -1;
        QTest::newRow("XI key press") << XiEvent(kOpcode, 2, 38, 1, 5, 5) << kOpcode;
        QTest::newRow("XI enter") << XiEvent(kOpcode, 7, 0, 1, 5, 5) << kOpcode;
        std::vector<std::uint8_t> cut = XiEvent(kOpcode, 5, 1, 1, 5, 5);
        cut.resize(51);
        QTest::newRow("XI cut short") << cut << kOpcode;
        std::vector<std::uint8_t> core = CoreEvent(5, 1, 1, 5, 5);
        core.resize(31);
        QTest::newRow("core cut short") << core << kOpcode;
        QTest::newRow("empty") << std::vector<std::uint8_t>() << kOpcode;
    }

    void otherEvents()
    {
        QFETCH(std::vector<std::uint8_t>, bytes);
        QFETCH(int, opcode);
        QVERIFY(
            !ParseDevicePointerEvent(bytes.empty() ? nullptr : bytes.data(), bytes.size(), opcode));
    }

    // The newest match wins; time, window, kind and the button range must
    // all match; the oldest events are forgotten first.
    void lookUp()
    {
        DevicePointerLog log;
        auto at = [](Kind kind, std::uint32_t time, std::uint32_t window, std::uint32_t button,
                     double x) { return DevicePointerEvent{kind, time, window, button, x, 0}; };
        log.Add(at(Kind::Press, 100, kWindow, 4, 1));
        log.Add(at(Kind::Release, 100, kWindow, 4, 2));
        log.Add(at(Kind::Release, 100, kWindow, 1, 3));
        log.Add(at(Kind::Release, 100, kWindow, 1, 4));
        log.Add(at(Kind::Release, 101, kWindow + 1, 1, 5));
        QCOMPARE(log.Find(Kind::Release, 100, kWindow, 1, 1)->x, 4.0);
        QCOMPARE(log.Find(Kind::Release, 100, kWindow, 4, 7)->x, 2.0);
        QCOMPARE(log.Find(Kind::Press, 100, kWindow, 4, 7)->x, 1.0);
        QVERIFY(!log.Find(Kind::Press, 100, kWindow, 1, 3));
        QVERIFY(!log.Find(Kind::Release, 101, kWindow, 1, 1));
        QVERIFY(!log.Find(Kind::Release, 99, kWindow, 1, 1));
        QVERIFY(!log.Find(Kind::Release, 100, kWindow, 2, 3));
        for (std::uint32_t t = 0; t < 31; ++t)
            log.Add(at(Kind::Motion, 200 + t, kWindow, 0, t));
        QVERIFY(!log.Find(Kind::Release, 100, kWindow, 1, 1));
        QCOMPARE(log.Find(Kind::Release, 101, kWindow + 1, 1, 1)->x, 5.0);
        QCOMPARE(log.Find(Kind::Motion, 200, kWindow, 0, 0)->x, 0.0);
    }
};

QTEST_MAIN(DevicePointerTest)
#include "DevicePointerTest.moc"
