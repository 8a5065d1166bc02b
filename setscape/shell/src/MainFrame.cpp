// SPDX-License-Identifier: GPL-3.0-or-later
#include "setscape/MainFrame.h"

#include "engine/SettingsStore.h"
#include "setscape/ColoringMenu.h"
#include "setscape/CommandIds.h"
#include "setscape/SetscapeApp.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitSetscapeResources()
{
    // Resources linked in from a static library are not registered by themselves. This has to run
    // before a ":/setscape/" path is opened, or the icons would come up empty.
    Q_INIT_RESOURCE(setscape);
}

namespace {

// Menu 128, with Back, Forward, Go To and Copy Position added after the
// View menu's items (the Coloring submenu follows them, AddColoringMenu).
// An empty text is a separator.
struct MenuItem {
    // BuildMenu starts a new top-level menu whenever this title differs from the row before, so
    // the rows of one menu must stay together.
    const char* menu;
    // The part after the tab is display text. The working shortcuts come from the accelerator
    // tables, so a changed key has to be edited in both places.
    const char* text;
    // A separator is recognised by the id 0, not by its empty text.
    int id;
};

constexpr MenuItem kMenu128[] = {
    {"&File", "Save Spot\tF7", ID_FILE_SAVESPOT},
    {"&File", "&Load Spot\tF8", ID_FILE_LOADSPOT},
    {"&File", "", 0},
    {"&File", "&Save\tCtrl+S", ID_FILE_SAVEBMP},
    {"&File", "Copy\tCtrl+C", ID_FILE_COPY},
    {"&File", "", 0},
    {"&File", "E&xit", ID_APP_EXIT},
    {"&View", "&Start/Restart\tCtrl+R", ID_VIEW_RESTART},
    {"&View", "&Refresh\tF5", ID_VIEW_REFRESH},
    {"&View", "&Options\tCtrl+O", ID_VIEW_OPTIONS},
    {"&View", "&Back\tAlt+Left", ID_VIEW_BACK},
    {"&View", "&Forward\tAlt+Right", ID_VIEW_FORWARD},
    {"&View", "&Go To...", ID_VIEW_GOTO},
    {"&View", "Copy Posi&tion", ID_VIEW_COPYPOSITION},
    {"&Help", "&About Setscape...", ID_APP_ABOUT},
};

// Accelerator table 128.
struct Accelerator {
    QKeyCombination key;
    int id;
};

const Accelerator kAccelerators128[] = {
    {Qt::CTRL | Qt::Key_C, ID_FILE_COPY},
    {Qt::CTRL | Qt::Key_O, ID_VIEW_OPTIONS},
    {Qt::CTRL | Qt::Key_R, ID_VIEW_RESTART},
    {Qt::CTRL | Qt::Key_S, ID_FILE_SAVEBMP},
    {QKeyCombination(Qt::Key_F5), ID_VIEW_REFRESH},
    {QKeyCombination(Qt::Key_F7), ID_FILE_SAVESPOT},
    {QKeyCombination(Qt::Key_F8), ID_FILE_LOADSPOT},
};

// Keys added beside table 128.
const Accelerator kAcceleratorsAdded[] = {
    {Qt::ALT | Qt::Key_Left, ID_VIEW_BACK},
    {Qt::ALT | Qt::Key_Right, ID_VIEW_FORWARD},
};

const char* const kLargeIcons[] = {":/setscape/icons/setscape-32.png",
                                   ":/setscape/icons/setscape-48.png",
                                   ":/setscape/icons/setscape-256.png"};
const char* const kSmallIcon = ":/setscape/icons/setscape-16.png";

}  // namespace

CMainFrame::CMainFrame()
{
    // The order matters: resources before icons, and icons before OnCreate, which builds the
    // window icon from them.
    InitSetscapeResources();
    for (const char* file : kLargeIcons)
        m_hIcon.addFile(QString::fromLatin1(file));
    m_hSmallIcon.addFile(QString::fromLatin1(kSmallIcon));
    PreCreateWindow();
    OnCreate();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::PreCreateWindow()
{
    // Caption, system menu and minimise box; no sizing border, no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Setscape"));
    // The window's size is its contents': the menu bar above a view whose
    // client area is "Window Size" square.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_wndView.SetClientSize(ReadWindowSize());
}

void CMainFrame::OnCreate()
{
    // The view is a member, so it is destroyed before the QWidget base deletes its remaining
    // children, and is not deleted twice. Setting another central widget later would break this,
    // since QMainWindow deletes the one it replaces.
    m_wndView.setParent(this);
    setCentralWidget(&m_wndView);
    // The view takes the navigation keys.
    m_wndView.setFocus();
    BuildMenu();

    QIcon icon;
    // Merges the large and small icons into one, so the platform can pick a fitting size for the
    // title bar or a task switcher.
    for (const QIcon* source : {&m_hIcon, &m_hSmallIcon})
        for (const QSize& size : source->availableSizes())
            icon.addPixmap(source->pixmap(size));
    setWindowIcon(icon);

    connect(&m_wndView, &CSetscapeView::commandStatesChanged, this,
            &CMainFrame::UpdateCommandStates);
    // Sets the first states by hand, as the signal reports later changes only.
    UpdateCommandStates();
}

void CMainFrame::BuildMenu()
{
    QMenu* menu = nullptr;
    for (const MenuItem& item : kMenu128) {
        const QString title = QString::fromLatin1(item.menu);
        // Compares with the menu opened last: the first &View row after the &File rows opens a new
        // menu, and the rows that follow join it.
        if (!menu || menu->title() != title) {
            menu = menuBar()->addMenu(title);
            // Refreshes the states as the menu opens, which covers changes that were not announced
            // by commandStatesChanged.
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
        }
        if (!item.id) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
        // The map is how UpdateCommandStates and the accelerator loops reach an action, so an id
        // can belong to one item only; a second would replace the first.
        m_actions[id] = action;
    }
    // Both calls append to the View menu and so must follow the loop that creates it, or ViewMenu
    // would return null. Their order is the order of the items.
    AddColoringMenu();
    AddDeepZoomItem();
    // at() throws for an id without a menu item, so each accelerator in either table needs a
    // command that is already in m_actions.
    for (const Accelerator& accel : kAccelerators128)
        m_actions.at(accel.id)->setShortcut(QKeySequence(accel.key));
    for (const Accelerator& accel : kAcceleratorsAdded)
        m_actions.at(accel.id)->setShortcut(QKeySequence(accel.key));
}

void CMainFrame::AddColoringMenu()
{
    QMenu* view = ViewMenu();
    QMenu* coloring = view->addMenu(QString::fromLatin1(kColoringMenuTitle));
    connect(coloring, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    auto* group = new QActionGroup(coloring);
    // Checking one coloring unchecks the others, so the submenu shows a single mark.
    group->setExclusive(true);
    for (std::size_t i = 0; i < kColoringMenu.size(); ++i) {
        QAction* action = coloring->addAction(QString::fromLatin1(kColoringMenu[i].text));
        action->setCheckable(true);
        group->addAction(action);
        // The command id is derived from the position in kColoringMenu, so the table's order ties
        // each text to its coloring.
        const int id = ColoringCommand(i);
        connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
        m_actions[id] = action;
    }
}

void CMainFrame::AddDeepZoomItem()
{
    QMenu* view = ViewMenu();
    QAction* action = view->addAction(QStringLiteral("&Deep Zoom"));
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this] { OnCmdMsg(ID_VIEW_DEEPZOOM); });
    m_actions[ID_VIEW_DEEPZOOM] = action;
}

QMenu* CMainFrame::ViewMenu() const
{
    // The menu is found by its title, mnemonic included, so the string here must equal the one in
    // kMenu128.
    for (QAction* top : menuBar()->actions())
        if (top->menu() && top->menu()->title() == QStringLiteral("&View"))
            return top->menu();
    return nullptr;
}

QAction* CMainFrame::Action(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

bool CMainFrame::OnCmdMsg(int id)
{
    // Commands go to the view first, then to the frame's own Exit, and last to the application.
    // The first to handle the id ends the search, and false means that nobody did.
    if (m_wndView.OnCmdMsg(id))
        return true;
    if (id == ID_APP_EXIT) {
        // Nothing to save and no question: the window closes, the program ends.
        close();
        return true;
    }
    // The cast gives null when the program runs under another application class; the command then
    // counts as unhandled.
    if (auto* app = qobject_cast<CSetscapeApp*>(QCoreApplication::instance()))
        return app->OnCmdMsg(id);
    return false;
}

void CMainFrame::UpdateCommandStates()
{
    for (const auto& [id, action] : m_actions) {
        // The view sets the state of each command it knows, even one it disables. What remains is
        // enabled only if OnCmdMsg can carry it out: Exit, which the frame handles, and About when
        // a CSetscapeApp exists.
        if (m_wndView.OnUpdateCmdUI(id, action))
            continue;
        action->setEnabled(
            id == ID_APP_EXIT ||
            (id == ID_APP_ABOUT && qobject_cast<CSetscapeApp*>(QCoreApplication::instance())));
    }
}
