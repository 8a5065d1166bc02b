// SPDX-License-Identifier: GPL-3.0-or-later
// ShareRows without a widget: the cells and images of its rows, the order
// by each column both ways (level-1 rows, which have no path and no users
// count, among them), the records it owns, and the copy text.
#include "lanscry/ShareRows.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<ShareItem> Item(const char16_t* name, std::uint32_t type, std::uint32_t uses,
                                const char16_t* path, const char16_t* comment, std::uint32_t level)
{
    auto item = std::make_unique<ShareItem>();
    item->shareName = name;
    item->shareType = type;
    item->currentUses = uses;
    item->sharePath = path;
    item->shareComment = comment;
    item->level = level;
    return item;
}

// Six rows in server order; "old" and "Apps" were listed at level 1.
void AddServerRows(ShareRows& rows)
{
    rows.Add(Item(u"public", STYPE_DISKTREE, 10, u"C:\\srv\\public", u"Everyone's files", 2));
    rows.Add(Item(u"IPC$", STYPE_IPC | STYPE_SPECIAL, 1, u"", u"IPC Service", 2));
    rows.Add(Item(u"Printer", STYPE_PRINTQ, 9, u"C:\\spool", u"Laser", 2));
    rows.Add(Item(u"_backup", STYPE_DISKTREE | STYPE_SPECIAL, 0, u"C:\\backup", u"Admin share", 2));
    rows.Add(Item(u"old", STYPE_DISKTREE, 0, u"", u"from a level-1 server", 1));
    rows.Add(Item(u"Apps", STYPE_DEVICE, 0, u"", u"Programs", 1));
}

QStringList Names(const ShareRows& rows)
{
    QStringList names;
    for (int i = 0; i < rows.Count(); ++i)
        names << rows.Text(i, kNameColumn);
    return names;
}

const QStringList kHeadings{"Share Name", "Share Type", "Users", "Path", "Comment"};

}  // namespace

class ShareRowsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(ShareRows::LiveRecords(), 0); }

    // What each column shows, and the image of each type.
    void cellsAndImages()
    {
        ShareRows rows;
        AddServerRows(rows);
        rows.Add(nullptr);  // no row
        QCOMPARE(rows.Count(), 6);
        const QStringList want[] = {
            {"public", "Disk Drive", "10", "C:\\srv\\public", "Everyone's files"},
            {"IPC$", "Interprocess Communication", "1", "", "IPC Service"},
            {"Printer", "Print Queue", "9", "C:\\spool", "Laser"},
            {"_backup", "Disk Drive", "0", "C:\\backup", "Admin share"},
            {"old", "Disk Drive", "", "", "from a level-1 server"},  // level 1: no count
            {"Apps", "Communication Device", "", "", "Programs"},
        };
        for (int row = 0; row < rows.Count(); ++row) {
            for (int c = 0; c < kShareColumnCount; ++c)
                QCOMPARE(rows.Text(row, c), want[row][c]);
            QCOMPARE(rows.Text(row, kShareColumnCount), QString());
            QCOMPARE(rows.Image(row), ShareImageIndex(rows.Item(row).shareType));
        }
        QCOMPARE(rows.Image(1), 7);  // special IPC
        QCOMPARE(rows.Image(3), 1);  // special disk
        QCOMPARE(rows.Image(5), 4);  // device
    }

    void sortByEachColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("names");
        // Names ignore case, '_' before letters. Types by code: plain kinds,
        // then the specials. Users and paths: the level-1 rows count as 0
        // and as an empty path. Rows that compare equal keep their order,
        // in either direction.
        QTest::newRow("name, ascending")
            << int(kNameColumn) << true
            << QStringList{"_backup", "Apps", "IPC$", "old", "Printer", "public"};
        QTest::newRow("name, descending")
            << int(kNameColumn) << false
            << QStringList{"public", "Printer", "old", "IPC$", "Apps", "_backup"};
        QTest::newRow("type, ascending")
            << int(kTypeColumn) << true
            << QStringList{"public", "old", "Printer", "Apps", "_backup", "IPC$"};
        QTest::newRow("type, descending")
            << int(kTypeColumn) << false
            << QStringList{"IPC$", "_backup", "Apps", "Printer", "public", "old"};
        QTest::newRow("users, ascending")
            << int(kUsersColumn) << true
            << QStringList{"_backup", "old", "Apps", "IPC$", "Printer", "public"};
        QTest::newRow("users, descending")
            << int(kUsersColumn) << false
            << QStringList{"public", "Printer", "IPC$", "_backup", "old", "Apps"};
        QTest::newRow("path, ascending")
            << int(kPathColumn) << true
            << QStringList{"IPC$", "old", "Apps", "_backup", "Printer", "public"};
        QTest::newRow("path, descending")
            << int(kPathColumn) << false
            << QStringList{"public", "Printer", "_backup", "IPC$", "old", "Apps"};
        QTest::newRow("comment, ascending")
            << int(kCommentColumn) << true
            << QStringList{"_backup", "public", "old", "IPC$", "Printer", "Apps"};
        QTest::newRow("comment, descending")
            << int(kCommentColumn) << false
            << QStringList{"Apps", "Printer", "IPC$", "old", "public", "_backup"};
    }

    // The order, where each row came from, and the records staying where
    // they are (the list's rows point at them).
    void sortByEachColumn()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QStringList, names);
        ShareRows rows;
        AddServerRows(rows);
        const QStringList before = Names(rows);
        std::vector<const ShareItem*> records;
        for (int i = 0; i < rows.Count(); ++i)
            records.push_back(&rows.Item(i));

        const std::vector<int> from = rows.Sort(column, ascending);
        QCOMPARE(Names(rows), names);
        QCOMPARE(from.size(), size_t(rows.Count()));
        for (int i = 0; i < rows.Count(); ++i) {
            QCOMPARE(before[from[size_t(i)]], names[i]);
            QCOMPARE(&rows.Item(i), records[size_t(from[size_t(i)])]);
        }
    }

    // A sort starts from the order the rows have: ties keep the last order.
    void aSortKeepsTheLastOrderOfTies()
    {
        ShareRows rows;
        AddServerRows(rows);
        rows.Sort(kNameColumn, false);
        rows.Sort(kUsersColumn, true);
        QCOMPARE(Names(rows), (QStringList{"old", "Apps", "_backup", "IPC$", "Printer", "public"}));
        rows.Sort(kNameColumn, true);
        rows.Sort(kPathColumn, false);
        QCOMPARE(Names(rows), (QStringList{"public", "Printer", "_backup", "Apps", "IPC$", "old"}));
        QVERIFY(ShareRows().Sort(kNameColumn, true).empty());
    }

    void copyText()
    {
        ShareRows rows;
        rows.Add(Item(u"two\nlines", STYPE_DISKTREE, 3, u"C:\\a\rb", u"Programs\tand tools", 2));
        rows.Add(Item(u"old", STYPE_DISKTREE, 0, u"", u"level\r\n1", 1));
        rows.Add(Item(u"Printer", STYPE_PRINTQ, 9, u"C:\\spool", u"Laser", 2));
        QCOMPARE(rows.CopyLine(0), QStringLiteral("two lines\tDisk Drive\t3\tC:\\a b\tPrograms and "
                                                  "tools\n"));
        QCOMPARE(rows.CopyLine(1), QStringLiteral("old\tDisk Drive\t\t\tlevel  1\n"));
        // The cells the list shows keep their characters.
        QCOMPARE(rows.Text(0, kCommentColumn), QStringLiteral("Programs\tand tools"));

        const QString header = QStringLiteral("Share Name\tShare Type\tUsers\tPath\tComment\n");
        QCOMPARE(ShareRows().ListText(kHeadings), header);
        rows.Sort(kUsersColumn, false);
        QCOMPARE(rows.ListText(kHeadings),
                 header + QStringLiteral("Printer\tPrint Queue\t9\tC:\\spool\tLaser\n") +
                     rows.CopyLine(1) + QStringLiteral("old\tDisk Drive\t\t\tlevel  1\n"));
        QCOMPARE(rows.ListText(kHeadings).count(u'\n'), 4);
    }

    // The records live as long as the rows that hold them.
    void recordsLiveWithTheirRows()
    {
        {
            ShareRows rows;
            AddServerRows(rows);
            QCOMPARE(ShareRows::LiveRecords(), 6);
            ShareRows moved(std::move(rows));
            QCOMPARE(ShareRows::LiveRecords(), 6);
            QCOMPARE(moved.Count(), 6);
            ShareRows other;
            other.Add(Item(u"x", 0, 0, u"", u"", 2));
            QCOMPARE(ShareRows::LiveRecords(), 7);
            other = std::move(moved);  // the old record goes
            QCOMPARE(ShareRows::LiveRecords(), 6);
            QCOMPARE(Names(other).first(), QStringLiteral("public"));
            other.Clear();
            QCOMPARE(ShareRows::LiveRecords(), 0);
            AddServerRows(other);
        }
        QCOMPARE(ShareRows::LiveRecords(), 0);
    }
};

QTEST_APPLESS_MAIN(ShareRowsTest)
#include "ShareRowsTest.moc"
