// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/ShareRows.h"

#include <algorithm>
#include <numeric>

namespace {

int g_liveRecords = 0;

QString ToQString(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// One cell of a copied line: tabs and line breaks would break the line up.
QString CopyField(QString s)
{
    for (QChar& c : s)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return s;
}

}  // namespace

ShareRows::~ShareRows()
{
    Clear();
}

ShareRows::ShareRows(ShareRows&& other) noexcept : m_items(std::move(other.m_items))
{
    other.m_items.clear();
}

ShareRows& ShareRows::operator=(ShareRows&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_items = std::move(other.m_items);
        other.m_items.clear();
    }
    return *this;
}

void ShareRows::Add(std::unique_ptr<ShareItem> item)
{
    if (!item)
        return;
    m_items.push_back(std::move(item));
    ++g_liveRecords;
}

void ShareRows::Clear()
{
    g_liveRecords -= int(m_items.size());
    m_items.clear();
}

QString ShareRows::CellText(const ShareItem& item, int column)
{
    switch (column) {
    case kNameColumn: return ToQString(item.shareName);
    case kTypeColumn: return ToQString(ShareTypeText(item.shareType));
    case kUsersColumn: return ToQString(UsersCellText(item));
    case kPathColumn: return ToQString(item.sharePath);
    case kCommentColumn: return ToQString(item.shareComment);
    default: return QString();
    }
}

int ShareRows::Image(int row) const
{
    return ShareImageIndex(Item(row).shareType);
}

std::vector<int> ShareRows::Sort(int column, bool ascending)
{
    std::vector<int> before(m_items.size());
    std::iota(before.begin(), before.end(), 0);
    std::stable_sort(before.begin(), before.end(), [&](int a, int b) {
        return CompareShares(Item(a), Item(b), column, ascending) < 0;
    });
    std::vector<std::unique_ptr<ShareItem>> sorted;
    sorted.reserve(m_items.size());
    for (const int row : before)
        sorted.push_back(std::move(m_items[std::size_t(row)]));
    m_items = std::move(sorted);
    return before;
}

QString ShareRows::CopyLine(int row) const
{
    QString line;
    for (int c = 0; c < kShareColumnCount; ++c)
        line += CopyField(Text(row, c)) + (c + 1 < kShareColumnCount ? u'\t' : u'\n');
    return line;
}

QString ShareRows::ListText(const QStringList& headings) const
{
    QString text = headings.join(u'\t') + u'\n';
    for (int row = 0; row < Count(); ++row)
        text += CopyLine(row);
    return text;
}

int ShareRows::LiveRecords()
{
    return g_liveRecords;
}
