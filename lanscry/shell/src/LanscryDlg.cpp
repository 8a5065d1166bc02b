// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanscry/LanscryDlg.h"

#include "common/AboutDlg.h"
#include "common/ContextMenuKey.h"
#include "common/DialogFont.h"
#include "common/WaitCursor.h"
#include "discovery/MachineFinder.h"
#include "lanscry/ConnectAsDlg.h"
#include "lanscry/FoundMachinesFeed.h"
#include "lanscry/LanscryResources.h"
#include "lanscry/MachineEdit.h"
#include "lanscry/ShareListCtrl.h"
#include "lanscry/ShareRow.h"
#include "lanscry/ShareUrl.h"
#include "lanscry/SortHeader.h"
#include "secrets/SavedLoginStore.h"
#include "shares/ColumnWidths.h"
#include "shares/CompareShares.h"
#include "shares/CredentialEnumeration.h"
#include "shares/EnumerateShares.h"
#include "shares/ShareAddress.h"
#include "shares/Utf.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

QString ToQString(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

constexpr int kHeadingIds[kShareColumnCount] = {IDS_SHARE_NAME, IDS_SHARE_TYPE, IDS_USERS, IDS_PATH,
                                                IDS_COMMENT};
constexpr int kSortMenuIds[kShareColumnCount] = {
    IDS_SORT_BY_NAME, IDS_SORT_BY_TYPE, IDS_SORT_BY_USERS, IDS_SORT_BY_PATH, IDS_SORT_BY_COMMENT};

// A label's text as a screen reader names its control: without the
// mnemonic's ampersand.
QString AccessibleLabel(const QString& text)
{
    QString name = text;
    return name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

}  // namespace

CLanscryDlg::CLanscryDlg(ShareSource& source, QWidget* parent)
    // A normal top-level window, not a transient dialog: it has its own
    // taskbar entry. No maximize button and no sizing.
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_source(source), m_listing(source)
{
    InitLanscryResources();
    setObjectName(QStringLiteral("CLanscryDlg"));
    setWindowTitle(QStringLiteral("Lanscry"));
    setFont(DialogTemplateFont());
    m_units = DialogBaseUnitsOf(font());

    m_hIcon = LoadProgramIcon(32);
    m_hSmallIcon = LoadProgramIcon(16);
    m_ascending = true;
    m_sortColumn = kNameColumn;
    m_computerName = ToQString(QueryComputerName(m_source));

    CreateControls();
    const DialogRect size = DialogUnitsToPixels({0, 0, kWidthDlu, kHeightDlu}, m_units);
    setFixedSize(size.w, size.h);
    ConnectControls();
}

void CLanscryDlg::CreateControls()
{
    auto place = [this](QWidget* w, DialogRect r) {
        const DialogRect px = DialogUnitsToPixels(r, m_units);
        w->setGeometry(px.x, px.y, px.w, px.h);
    };
    m_sharesLabel = new QLabel(QStringLiteral("&Shares:"), this);
    place(m_sharesLabel, {5, 5, 350, 8});
    m_list = new ShareListCtrl(this);
    m_list->setObjectName(QStringLiteral("IDC_SHARE_LIST"));
    place(m_list, {5, 15, 350, 100});
    m_machineLabel = new QLabel(QStringLiteral("&Machine:"), this);
    place(m_machineLabel, {5, 120, 130, 8});
    m_machineEdit = new MachineEdit(this);
    m_machineEdit->setObjectName(QStringLiteral("IDC_MACHINE"));
    place(m_machineEdit, {5, 130, 130, 14});
    m_refreshButton = new QPushButton(QStringLiteral("&Refresh"), this);
    m_refreshButton->setObjectName(QStringLiteral("IDC_REFRESH"));
    place(m_refreshButton, {140, 130, 45, 14});
    m_closeButton = new QPushButton(QStringLiteral("&Close"), this);
    m_closeButton->setObjectName(QStringLiteral("IDCANCEL"));
    place(m_closeButton, {310, 130, 45, 14});
    for (QLabel* label : {m_sharesLabel, m_machineLabel}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setContextMenuPolicy(Qt::DefaultContextMenu);
    }
    m_sharesLabel->setBuddy(m_list);
    // Qt names a line edit after its label, but not an item view.
    m_list->setAccessibleName(AccessibleLabel(m_sharesLabel->text()));
    m_machineLabel->setBuddy(m_machineEdit);
    m_refreshButton->setDefault(true);
    setTabOrder(m_list, m_machineEdit);
    setTabOrder(m_machineEdit, m_refreshButton);
    setTabOrder(m_refreshButton, m_closeButton);
}

void CLanscryDlg::ConnectControls()
{
    connect(m_refreshButton, &QPushButton::clicked, this, &CLanscryDlg::OnRefresh);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_machineEdit, &QLineEdit::textChanged, this, [this] {
        if (!m_inDataExchange)
            OnChangeMachine();
    });
    connect(m_list->GetHeaderCtrl(), &QHeaderView::sectionClicked, this,
            &CLanscryDlg::OnColumnClick);
    connect(m_list, &ShareListCtrl::copyRowRequested, this, &CLanscryDlg::OnCopyRow);
    connect(m_list, &ShareListCtrl::copyListRequested, this, &CLanscryDlg::OnCopyList);
    // doubleClicked, not activated: activated also comes with Enter, which
    // presses the default button.
    connect(m_list, &QAbstractItemView::doubleClicked, this, &CLanscryDlg::OnDblClkShareList);
    m_machineEdit->SetExtraMenuText(LoadString(IDS_ABOUTBOX));
    // A machine picked from the field's list is listed at once, as Refresh does.
    connect(m_machineEdit, &MachineEdit::machineChosen, this, [this] { OnRefresh(); });
    m_machineEdit->SetConnectMenuText(LoadString(IDS_CONNECT_AS));
    connect(m_machineEdit, &MachineEdit::connectMenuTriggered, this, &CLanscryDlg::OnConnectAs);
    connect(m_machineEdit, &MachineEdit::extraMenuTriggered, this,
            [this] { OnSysCommand(IDM_ABOUTBOX); });
    AddContextMenuKey(*this);
}

CLanscryDlg::~CLanscryDlg()
{
    ClearList();
}

void CLanscryDlg::SetMachineFinder(MachineFinder* finder)
{
    delete m_foundMachines;
    m_finder = finder;
    m_foundMachines = finder ? new FoundMachinesFeed(m_machineEdit, finder, this) : nullptr;
    // The feed starts a round whenever the list opens.
    m_machineEdit->SetSearchingText(finder ? LoadString(IDS_SEARCHING) : QString());
}

QWidget* CLanscryDlg::GetDlgItem(int id) const
{
    switch (id) {
    case IDC_SHARE_LIST: return m_list;
    case IDC_MACHINE: return m_machineEdit;
    case IDC_REFRESH: return m_refreshButton;
    case IDCANCEL_BUTTON: return m_closeButton;
    default: return nullptr;
    }
}

bool CLanscryDlg::UpdateData(bool save)
{
    m_inDataExchange = true;
    if (save) {
        m_machine = m_machineEdit->text();
    } else {
        m_machineEdit->SetWindowText(m_machine);
        m_machineEdit->SetLimitText(kMachineLimit);
    }
    m_inDataExchange = false;
    return true;
}

void CLanscryDlg::setVisible(bool visible)
{
    // The first fill happens before the dialog is first shown.
    if (visible && !m_initialised) {
        m_initialised = true;
        OnInitDialog();
        if (m_foundMachines)
            m_foundMachines->Start();
    }
    QDialog::setVisible(visible);
}

bool CLanscryDlg::OnInitDialog()
{
    UpdateData(false);
    QIcon icon;
    icon.addPixmap(m_hIcon);
    icon.addPixmap(m_hSmallIcon);
    setWindowIcon(icon);
    m_machine = m_computerName;
    UpdateData(false);
    SetupList();
    FillList();
    UpdateData(true);
    UpdateRefreshButton();
    m_machineEdit->setFocus(Qt::OtherFocusReason);
    return false;
}

void CLanscryDlg::UpdateRefreshButton()
{
    const bool enable = !m_machine.isEmpty();
    if (!enable && m_refreshButton->hasFocus())
        focusNextChild();
    m_refreshButton->setEnabled(enable);
    // Setting Refresh as the default again when it already is one gives the
    // re-enabled button its default-button frame back; a disabled button
    // loses that frame.
    if (enable && m_refreshButton->isDefault())
        m_refreshButton->setDefault(true);
}

void CLanscryDlg::OnChangeMachine()
{
    UpdateData(true);
    UpdateRefreshButton();
}

void CLanscryDlg::OnRefresh()
{
    WaitCursor wait;
    UpdateData(true);
    FillList();
}

void CLanscryDlg::OnSysCommand(unsigned id)
{
    if ((id & 0xFFF0u) != IDM_ABOUTBOX)
        return;
    CAboutDlg about(LanscryAboutValues(windowIcon()));
    emit aboutOpening();
    about.DoModal();
}

const ShareRow* CLanscryDlg::ContextMenuRow(const QContextMenuEvent* event) const
{
    const ShareRow* row = nullptr;
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QPoint at = m_list->viewport()->mapFromGlobal(event->globalPos());
        if (m_list->viewport()->rect().contains(at))
            row = static_cast<const ShareRow*>(m_list->itemAt(at));
    } else if (m_list->hasFocus()) {
        row = m_list->GetSelectedRow();
    }
    if (!row || !row->GetItemData() || !IsDiskShare(row->GetItemData()->shareType))
        return nullptr;
    return row;
}

void CLanscryDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const ShareRow* row = ContextMenuRow(event);
    QAction* open = nullptr;
    QAction* copyAddress = nullptr;
    if (row) {
        open = menu.addAction(LoadString(IDS_OPEN_SHARE));
        copyAddress = menu.addAction(LoadString(IDS_COPY_ADDRESS));
    }
    QAction* connectAs = menu.addAction(LoadString(IDS_CONNECT_AS));
    AddSortMenu(menu);
    menu.addSeparator();
    QAction* about = menu.addAction(LoadString(IDS_ABOUTBOX));
    QPoint at = event->globalPos();
    if (row && event->reason() != QContextMenuEvent::Mouse)
        at = m_list->viewport()->mapToGlobal(m_list->visualItemRect(row).bottomLeft());
    QAction* chosen = menu.exec(at);
    if (!chosen)
        return;
    if (chosen == about)
        OnSysCommand(IDM_ABOUTBOX);
    else if (chosen == open)
        OnOpenShare(row);
    else if (chosen == copyAddress)
        OnCopyAddress(row);
    else if (chosen == connectAs)
        OnConnectAs();
}

void CLanscryDlg::AddSortMenu(QMenu& menu)
{
    // The keyboard's way to what a click on a heading does; the column the
    // list is sorted by is checked.
    QMenu* sortBy = menu.addMenu(LoadString(IDS_SORT_BY));
    for (int c = 0; c < kShareColumnCount; ++c) {
        QAction* entry = sortBy->addAction(LoadString(kSortMenuIds[c]));
        entry->setCheckable(true);
        entry->setChecked(c == m_sortColumn);
        connect(entry, &QAction::triggered, this, [this, c] { OnColumnClick(c); });
    }
}

void CLanscryDlg::SetCredentialSources(SavedLoginStore* store, std::function<bool()> hasTicket)
{
    m_store = store;
    SavedLoginFinder find;
    LoginSaver save;
    if (store) {
        find = SavedLoginFinderFor(*store);
        save = [store](const std::string& server, const Login& login, std::string& reason) {
            return store->Store(server, login, reason);
        };
    }
    m_listing.SetCredentialSources(std::move(find), std::move(save), std::move(hasTicket));
}

void CLanscryDlg::OnConnectAs()
{
    UpdateData(true);
    const std::u16string machine = m_machine.toStdU16String();
    const std::string server = Utf16ToUtf8(MachineHost(machine));
    ConnectAsDlg dlg(server, m_machine, m_store, this);
    if (const Login* known = m_listing.Logins().Find(machine))
        dlg.SetUser(QString::fromStdString(known->user), QString::fromStdString(known->domain));
    emit connectAsOpening();
    if (dlg.exec() != QDialog::Accepted)
        return;
    const bool remember = dlg.RememberPassword();
    m_listing.GiveLogin(machine, dlg.TakeLogin());
    FillList();
    std::string reason;
    if (remember && !m_listing.SaveGivenLogin(machine, reason))
        m_list->SetNote(ToQString(Utf8ToUtf16(reason)));
}

QUrl CLanscryDlg::ShareAddress(const ShareRow* row) const
{
    if (!row || !row->GetItemData())
        return QUrl();
    const std::u16string host =
        ShareAddressHost(m_listedMachine.toStdU16String(), m_computerName.toStdU16String());
    return ShareUrl(ToQString(host), ToQString(row->GetItemData()->shareName));
}

void CLanscryDlg::OnDblClkShareList(const QModelIndex& index)
{
    const ShareRow* row = m_list->GetRow(index.row());
    if (row && row->GetItemData() && IsDiskShare(row->GetItemData()->shareType))
        OnOpenShare(row);
}

void CLanscryDlg::OnOpenShare(const ShareRow* row)
{
    const QUrl url = ShareAddress(row);
    if (url.isValid() && QDesktopServices::openUrl(url))
        return;
    const QString share =
        row && row->GetItemData() ? ToQString(row->GetItemData()->shareName) : QString();
    const QString address =
        url.isValid() ? url.toDisplayString() : QStringLiteral("\"%1\"").arg(share);
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("No program could open %1.").arg(address));
}

void CLanscryDlg::OnCopyAddress(const ShareRow* row)
{
    const QUrl url = ShareAddress(row);
    if (url.isValid())
        QGuiApplication::clipboard()->setText(url.toString(QUrl::FullyEncoded));
}

void CLanscryDlg::done(int result)
{
    if (m_filling) {
        m_doneAfter = result;
        return;
    }
    DestroyWindow();
    QDialog::done(result);
}

void CLanscryDlg::closeEvent(QCloseEvent* event)
{
    if (m_filling) {
        m_closeAfter = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CLanscryDlg::DestroyWindow()
{
    ClearList();
    // A later showing initialises the dialog again, as a new window would be.
    m_initialised = false;
}

void CLanscryDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_list && m_initialised)
        OnSysColorChange();
}

void CLanscryDlg::SetupList()
{
    // Rows are selected whole (ShareListCtrl); the strip follows the screen depth.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int strip = (screen && screen->depth() >= 8) ? IDB_SHARES256 : IDB_SHARES16;
    m_images = LoadShareImages(strip);

    // The client width is the list's inside, less its frame; the users width
    // is measured in the system font, not the list's own.
    const int clientWidth = m_list->contentsRect().width();
    const int scrollWidth =
        m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    const QFontMetrics systemMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    const ColumnWidths widths =
        ListColumnWidths(clientWidth, scrollWidth, LoadString(IDS_USERS).toStdU16String(),
                         [&](std::u16string_view text) {
                             return systemMetrics.horizontalAdvance(
                                 QString::fromUtf16(text.data(), qsizetype(text.size())));
                         });

    m_list->setColumnCount(kShareColumnCount);
    QTreeWidgetItem* heading = m_list->headerItem();
    for (int c = 0; c < kShareColumnCount; ++c) {
        heading->setText(c, LoadString(kHeadingIds[c]));
        heading->setTextAlignment(c, (c == kUsersColumn ? Qt::AlignRight : Qt::AlignLeft) |
                                         Qt::AlignVCenter);
        m_list->GetHeaderCtrl()->setSectionResizeMode(c, QHeaderView::Interactive);
        m_list->GetHeaderCtrl()->resizeSection(c, std::max(0, widths.widths[c]));
    }
    SetSortArrow(m_sortColumn);
}

void CLanscryDlg::ClearList()
{
    // The rows first: they point at the records.
    m_list->clear();
    m_rows.Clear();
}

void CLanscryDlg::FillList()
{
    // A timer or a socket can run while the listing helper is waited for;
    // a fill it asks for follows this one.
    if (m_filling) {
        m_refillAfter = true;
        return;
    }
    m_filling = true;
    FillOnce();
    m_filling = false;
    if (m_refillAfter) {
        m_refillAfter = false;
        QMetaObject::invokeMethod(this, &CLanscryDlg::FillList, Qt::QueuedConnection);
    }
    if (m_doneAfter) {
        const int result = *m_doneAfter;
        m_doneAfter.reset();
        QMetaObject::invokeMethod(
            this, [this, result] { done(result); }, Qt::QueuedConnection);
    } else if (m_closeAfter) {
        m_closeAfter = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void CLanscryDlg::FillOnce()
{
    WaitCursor wait;
    // The list's redrawing stays off for the whole fill, the wait for the
    // listing included: the window repaints meanwhile from what the list
    // showed last, and the new rows appear at once.
    const bool visible = m_list->isVisible();
    if (visible)
        m_list->setUpdatesEnabled(false);
    ClearList();
    m_listedMachine = m_machine;
    m_list->SetNote(QString());
    // The records gather apart from m_rows, which the list shows, until the
    // listing has ended.
    ShareRows rows;
    const ShareReceiver addRow = [&rows](std::unique_ptr<ShareItem> item) {
        rows.Add(std::move(item));
    };
    const std::u16string machine = m_machine.toStdU16String();
    m_listing.List(machine, addRow, FoundAddress(machine), m_shareLimit);
    m_rows = std::move(rows);
    ShowRows();
    if (ListedSuccessfully(std::size_t(m_rows.Count())))
        AddRecentMachine();
    SortList();
    ShowListing(m_listing.LastListing());
    if (visible) {
        m_list->setUpdatesEnabled(true);
        m_list->viewport()->update();
    }
}

void CLanscryDlg::ShowRows()
{
    QList<QTreeWidgetItem*> items;
    items.reserve(m_rows.Count());
    for (int i = 0; i < m_rows.Count(); ++i) {
        auto* row = new ShareRow;
        for (int c = 0; c < kShareColumnCount; ++c)
            row->setText(c, m_rows.Text(i, c));
        const int image = m_rows.Image(i);
        if (image >= 0 && image < int(m_images.size()))
            row->setIcon(kNameColumn, m_images[size_t(image)]);
        row->setTextAlignment(kUsersColumn, Qt::AlignRight | Qt::AlignVCenter);
        row->SetItemData(&m_rows.Item(i));
        items.append(row);
    }
    m_list->addTopLevelItems(items);
}

void CLanscryDlg::AddRecentMachine()
{
    m_recentMachines.Add(m_machine.toStdU16String());
    QStringList recent;
    for (const std::u16string& machine : m_recentMachines.Items())
        recent << ToQString(machine);
    m_machineEdit->SetRecentMachines(recent);
}

std::string CLanscryDlg::FoundAddress(const std::u16string& machine) const
{
    if (!m_finder)
        return {};
    const std::string key = MachineKey(Utf16ToUtf8(MachineHost(machine)));
    for (const DiscoveredMachine& found : m_finder->Machines().Items())
        if (!found.addresses.empty() && MachineKey(found.name) == key)
            return found.addresses.front();
    return {};
}

void CLanscryDlg::ShowListing(const ShareListing& listing)
{
    QString note = ToQString(ShareListingText(listing));
    const QString triedUser = QString::fromStdString(m_listing.TriedUser());
    if (WasRefused(listing) && !triedUser.isEmpty() && note.endsWith(u'.'))
        note = note.chopped(1) + QStringLiteral(", for the user %1.").arg(triedUser);
    if (WasRefused(listing))
        note += LoadString(IDS_CONNECT_AS_HINT);
    m_list->SetNote(note);
}

void CLanscryDlg::SortList()
{
    // The list shows m_rows in its order: its rows are put in the order that
    // m_rows takes, and keep their selection and current row.
    const int count = m_list->GetItemCount();
    if (count == 0 || count != m_rows.Count())
        return;
    QTreeWidgetItem* current = m_list->currentItem();
    QTreeWidgetItem* selected = m_list->GetSelectedRow();
    std::vector<QTreeWidgetItem*> shown(size_t(count), nullptr);
    for (int i = count - 1; i >= 0; --i)
        shown[size_t(i)] = m_list->takeTopLevelItem(i);
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(count);
    for (const int before : m_rows.Sort(m_sortColumn, m_ascending))
        sorted.append(shown[size_t(before)]);
    m_list->addTopLevelItems(sorted);
    if (current)
        m_list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    if (selected)
        selected->setSelected(true);
}

void CLanscryDlg::SetSortArrow(int column)
{
    SortHeader* header = m_list->GetHeaderCtrl();
    const int id = m_ascending ? IDB_SORT_ASCENDING : IDB_SORT_DESCENDING;
    header->SetItemBitmap(column, {id, LoadHeaderArrow(id, palette())});
}

void CLanscryDlg::ClearSortArrow(int column)
{
    m_list->GetHeaderCtrl()->SetItemBitmap(column, {});
}

void CLanscryDlg::OnColumnClick(int column)
{
    ClearSortArrow(m_sortColumn);
    if (column == m_sortColumn) {
        m_ascending = !m_ascending;
    } else {
        m_ascending = true;
        m_sortColumn = column;
    }
    SortList();
    SetSortArrow(m_sortColumn);
}

void CLanscryDlg::OnSysColorChange()
{
    SetSortArrow(m_sortColumn);
}

QStringList CLanscryDlg::Headings()
{
    QStringList headings;
    for (const int id : kHeadingIds)
        headings << LoadString(id);
    return headings;
}

QString CLanscryDlg::SelectedRowText() const
{
    ShareRow* row = m_list->GetSelectedRow();
    const int index = row ? m_list->indexOfTopLevelItem(row) : -1;
    if (index < 0 || index >= m_rows.Count())
        return QString();
    return m_rows.CopyLine(index);
}

QString CLanscryDlg::ListText() const
{
    return m_rows.ListText(Headings());
}

void CLanscryDlg::OnCopyRow()
{
    const QString text = SelectedRowText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void CLanscryDlg::OnCopyList()
{
    QGuiApplication::clipboard()->setText(ListText());
}
