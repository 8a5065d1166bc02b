// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CLanscryDlg: Lanscry's one dialog (template 102): the share list, the
// Machine field, Refresh and Close. It lays the controls out and wires them;
// the rows and their order are a ShareRows, the logins and the listings a
// ListingController.

#include "common/DialogUnits.h"
#include "lanscry/ShareRows.h"
#include "shares/EnumerateShares.h"
#include "shares/ListingController.h"
#include "shares/Login.h"
#include "shares/MachineName.h"
#include "shares/RecentMachines.h"
#include "shares/ShareSource.h"

#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class FoundMachinesFeed;
class MachineEdit;
class MachineFinder;
class ShareListCtrl;
class ShareRow;
class QCloseEvent;
class QLabel;
class QMenu;
class QModelIndex;
class QPushButton;
class QUrl;
class SavedLoginStore;

class CLanscryDlg : public QDialog {
    Q_OBJECT
public:
    // Asks `source` for the local computer's name; the dialog keeps using
    // `source` for every enumeration, so it must outlive the dialog.
    explicit CLanscryDlg(ShareSource& source, QWidget* parent = nullptr);
    ~CLanscryDlg() override;

    // The machines found on the network join the Machine field's list; a
    // round starts each time the dialog opens. `finder` must outlive the
    // dialog; without one the list holds the recent machines only.
    void SetMachineFinder(MachineFinder* finder);

    // Where the credentials of a fill come from besides Connect As: whether
    // the source's own choice is a Kerberos ticket (asked at every fill), and
    // the saved logins (null: none; must outlive the dialog). Without this
    // call a fill presents a Connect As login or goes anonymous.
    void SetCredentialSources(SavedLoginStore* store, std::function<bool()> hasTicket);

    // Template 102 in dialog units.
    static constexpr int kWidthDlu = 362;
    static constexpr int kHeightDlu = 151;
    // Room for a 253-character host in every form the field accepts.
    static constexpr int kMachineLimit = int(kMachineTextMax);

    // Members in the template's manner.
    ShareListCtrl* m_list = nullptr;
    QString m_machine;
    QString m_computerName;
    QPixmap m_hIcon;       // icon 128, large
    QPixmap m_hSmallIcon;  // icon 128, small
    bool m_ascending = true;
    int m_sortColumn = 0;
    // The most records one fill takes (EnumerateShares' bound).
    std::size_t m_shareLimit = kShareRecordLimit;

    // Data exchange: `save` reads the Machine field into m_machine; otherwise
    // the field is loaded from it whole.
    bool UpdateData(bool save = true);
    bool OnInitDialog();
    void UpdateRefreshButton();
    void OnChangeMachine();
    void OnRefresh();
    // The About entry's command is IDM_ABOUTBOX (16); commands 16 to 31 all open it.
    void OnSysCommand(unsigned id);
    void DestroyWindow();

    // The list.
    void SetupList();
    void FillList();
    void ClearList();
    // The line below the rows for how the fill ended: "No shares", the
    // cause of a failure, or none.
    void ShowListing(const ShareListing& listing);
    void SortList();
    void SetSortArrow(int column);
    void ClearSortArrow(int column);
    void OnColumnClick(int column);
    void OnSysColorChange();

    // The rows the list shows, in its order.
    const ShareRows& Rows() const { return m_rows; }
    // The selected row as one tab-separated line, or the whole list in its
    // order under a header line; each line ends with a newline. Tabs and line
    // breaks inside a field become spaces.
    QString SelectedRowText() const;
    QString ListText() const;
    void OnCopyRow();
    void OnCopyList();

    // Opening a disk share in the desktop's file manager: a double-click on
    // its row, or the row's context menu. The address names the machine
    // that the list was filled for.
    QUrl ShareAddress(const ShareRow* row) const;
    void OnDblClkShareList(const QModelIndex& index);
    void OnOpenShare(const ShareRow* row);
    void OnCopyAddress(const ShareRow* row);

    // "Connect As...": asks for a login for the machine in the field, keeps
    // it for this machine (A-Z folded) for the rest of the run and fills the
    // list with it alone; with Remember, a login the machine took is saved
    // in the Secret Service.
    void OnConnectAs();
    const MachineLogins& Logins() const { return m_listing.Logins(); }
    // Whether a fill is running (it waits for the listing helper).
    bool Filling() const { return m_filling; }
    // How the last fill ended.
    const ShareListing& LastListing() const { return m_listing.LastListing(); }

    // Controls by template id (IDC_SHARE_LIST, IDC_MACHINE, IDC_REFRESH, 2), or null.
    QWidget* GetDlgItem(int id) const;
    DialogBaseUnits BaseUnits() const { return m_units; }

signals:
    // Emitted right before the About box runs (it is modal).
    void aboutOpening();
    // Emitted right before the Connect As dialog runs (it is modal).
    void connectAsOpening();

protected:
    void setVisible(bool visible) override;
    // While a fill runs, closing is held back and happens after it, as it
    // would after a blocking call: the rows are never freed under it.
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The context menu, by the mouse, the Menu key or Shift+F10: Open and
    // Copy Address on a disk share's row, Connect As, Sort By, a separator
    // and About.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The constructor's steps: the controls in tab order, placed by the
    // template's dialog units; then their signals.
    void CreateControls();
    void ConnectControls();
    // One fill, under the wait cursor.
    void FillOnce();
    // Puts one list row per record of m_rows into the list, in its order.
    void ShowRows();
    // The machine just listed joins the recent machines of the field's list.
    void AddRecentMachine();
    // The headings of the five columns, left to right.
    static QStringList Headings();
    // The address a machine named so was found at, or "": where its name
    // does not resolve, the fill lists that address.
    std::string FoundAddress(const std::u16string& machine) const;
    // The "Sort By" submenu: one entry a column, each as a click on its heading.
    void AddSortMenu(QMenu& menu);
    // The disk share's row that a context menu is for, or null.
    const ShareRow* ContextMenuRow(const QContextMenuEvent* event) const;

    ShareSource& m_source;
    DialogBaseUnits m_units;
    MachineEdit* m_machineEdit = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QLabel* m_sharesLabel = nullptr;
    QLabel* m_machineLabel = nullptr;
    std::vector<QIcon> m_images;
    QString m_listedMachine;  // m_machine at the last fill
    RecentMachines m_recentMachines;
    FoundMachinesFeed* m_foundMachines = nullptr;
    MachineFinder* m_finder = nullptr;
    SavedLoginStore* m_store = nullptr;
    ListingController m_listing;
    ShareRows m_rows;
    bool m_filling = false;
    bool m_refillAfter = false;
    std::optional<int> m_doneAfter;  // a done() held back during a fill
    bool m_closeAfter = false;       // a close request held back during a fill
    bool m_initialised = false;
    bool m_inDataExchange = false;
};
