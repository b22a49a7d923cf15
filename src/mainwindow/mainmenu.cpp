/*
 * Builds the shared File, Edit, Window and Help menus once from table() and files every menu, item
 * and default enabled flag under its row name in hashes that the lookups, enabling and run-time
 * items all go through. Windows register handlers and an enabling pass by item name; a click or
 * shortcut on an ordinary item runs the front window's handler, while the five editing items act
 * directly on the focused line, plain or rich text control. Before a menu shows, and before a
 * matching shortcut is processed (through the application-wide event filter installed by the
 * constructor), every item is reset to its default and the front window's pass then adjusts it.
 */
#include "mainwindow/mainmenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "kit/languages.h"

namespace {

// The editing items the toolkit carries out on the focused text control.
bool isEditItem(const QString &name)
{
    // makeItem sends the items named here to editCommand instead of a window handler, and the
    // event filter leaves their keys to the focused control.
    return name == QLatin1String("EditCut") || name == QLatin1String("EditCopy") || name == QLatin1String("EditPaste")
        || name == QLatin1String("EditClear") || name == QLatin1String("EditSelectAll");
}

// The focused text control, seen through what the editing items need.
struct TextTarget
{
    // QLineEdit, QPlainTextEdit and QTextEdit are unrelated classes, so the casts in focused() set
    // at most one of these pointers; all null means no text control has the focus.
    QLineEdit *line = nullptr;
    QPlainTextEdit *plain = nullptr;
    QTextEdit *rich = nullptr;

    // An editable combo box counts through its inner line edit; a non-editable one yields an empty
    // target, so the editing items turn off while it has the focus.
    static TextTarget focused()
    {
        TextTarget t;
        QWidget *w = QApplication::focusWidget();
        if (auto *combo = qobject_cast<QComboBox *>(w))
            w = combo->isEditable() ? combo->lineEdit() : nullptr;
        t.line = qobject_cast<QLineEdit *>(w);
        t.plain = qobject_cast<QPlainTextEdit *>(w);
        t.rich = qobject_cast<QTextEdit *>(w);
        return t;
    }
    // exists() guards the callers in enableEditItems, since editable() and hasSelection() are also
    // false on an empty target.
    bool exists() const { return line || plain || rich; }
    bool editable() const
    {
        return (line && !line->isReadOnly()) || (plain && !plain->isReadOnly()) || (rich && !rich->isReadOnly());
    }
    // Only one pointer is set, so the first non-null one decides.
    bool hasSelection() const
    {
        if (line)
            return line->hasSelectedText();
        if (plain)
            return plain->textCursor().hasSelection();
        return rich && rich->textCursor().hasSelection();
    }
    // A password field gives nothing away.
    bool mayCopy() const { return hasSelection() && (!line || line->echoMode() == QLineEdit::Normal); }
    // The text documents are checked with isEmpty() rather than by building their whole text.
    bool hasText() const
    {
        if (line)
            return !line->text().isEmpty();
        if (plain)
            return !plain->document()->isEmpty();
        return rich && !rich->document()->isEmpty();
    }
};

// The items answer their keys in every window of the application that no
// modal dialog covers: the tag and preferences windows have no bar of their
// own, and their keys go to the main window's handlers (frontWindow).
void setShortcut(QAction *action, const QString &shortcut)
{
    // ApplicationShortcut makes the key fire in any window, not only the one whose bar holds the
    // action.
    action->setShortcut(MainMenu::keySequence(shortcut));
    action->setShortcutContext(Qt::ApplicationShortcut);
}

// mimeData() can be null, for instance when the clipboard is empty, so that case counts as no
// text.
bool clipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

// Rows are in display order, and each top-level row must come before its items, because build()
// finds an item's menu with m_menus.value(row.menu) at the moment it makes that item; the same
// holds for a Submenu row and any rows placed inside it. Texts are read from Languages each time
// this is called.
QVector<MainMenu::Item> MainMenu::table()
{
    using K = Kind;
    const QString file = QStringLiteral("FileMenu");
    const QString edit = QStringLiteral("EditMenu");
    const QString window = QStringLiteral("WindowMenu");
    const QString help = QStringLiteral("HelpMenu");
    // The "-" text is never shown: makeItem makes separators with addSeparator() and ignores
    // row.text.
    const QString sep = QStringLiteral("-");
    return {
        {{}, file, Languages::text(Languages::Cons_File), {}, true, K::Plain},
        {file, QStringLiteral("FichierAdd"), Languages::text(Languages::Cons_AddToDB), QStringLiteral("Cmd+N"), true,
         K::Plain},
        {file, QStringLiteral("UntitledSeparator"), sep, {}, true, K::Separator},
        {file, QStringLiteral("FichierDisplay"), Languages::text(Languages::Cons_Display), {}, false, K::Plain},
        {file, QStringLiteral("FichierEdit"), Languages::text(Languages::Cons_Edit), {}, false, K::Plain},
        {file, QStringLiteral("FichierRemove"), Languages::text(Languages::Cons_Delete), {}, false, K::Plain},
        {file, QStringLiteral("FichierTypeDoc"), Languages::text(Languages::Cons_TypeDoc), {}, true, K::Submenu},
        {file, QStringLiteral("FichierCategory"), Languages::text(Languages::Cons_Category), {}, true, K::Submenu},
        {file, QStringLiteral("FichierTags"), Languages::text(Languages::Cons_Tags) + QStringLiteral("..."), {}, true, K::Plain},
        {file, QStringLiteral("FichierGroup"), Languages::text(Languages::Cons_Group), {}, true, K::Plain},
        {file, QStringLiteral("UntitledSeparator0"), sep, {}, true, K::Separator},
        {file, QStringLiteral("FichierBackup"), Languages::text(Languages::Cons_Backup), QStringLiteral("Cmd+Shift+S"),
         true, K::Plain},
        {file, QStringLiteral("FichierRestore"), Languages::text(Languages::Cons_Restore),
         QStringLiteral("Cmd+Shift+R"), true, K::Plain},
        {file, QStringLiteral("FichierSync"), Languages::text(Languages::Cons_Sync), QStringLiteral("Cmd+S"), true,
         K::Plain},
        {file, QStringLiteral("FichierExport"), Languages::text(Languages::Cons_Export), QStringLiteral("Cmd+E"), false,
         K::Plain},
        {file, QStringLiteral("FichierEmptyTrash"), Languages::text(Languages::Cons_EmptyTrash), {}, true, K::Plain},
        {file, QStringLiteral("UntitledSeparator1"), sep, {}, true, K::Separator},
        {file, QStringLiteral("FichierPrint"), Languages::text(Languages::Cons_Print), QStringLiteral("Cmd+P"), false,
         K::Plain},
        {file, QStringLiteral("FileQuit"), Languages::text(Languages::Cons_Quit), QStringLiteral("Cmd+Q"), true,
         K::Quit},

        {{}, edit, Languages::text(Languages::Cons_EditM), {}, true, K::Plain},
        {edit, QStringLiteral("EditCut"), Languages::text(Languages::Cons_Cut), QStringLiteral("Cmd+X"), true,
         K::Plain},
        {edit, QStringLiteral("EditCopy"), Languages::text(Languages::Cons_Copy), QStringLiteral("Cmd+C"), true,
         K::Plain},
        {edit, QStringLiteral("EditPaste"), Languages::text(Languages::Cons_Paste), QStringLiteral("Cmd+V"), true,
         K::Plain},
        {edit, QStringLiteral("EditClear"), Languages::text(Languages::Cons_Delete), {}, true, K::Plain},
        {edit, QStringLiteral("UntitledMenu0"), sep, {}, true, K::Separator},
        {edit, QStringLiteral("EditSelectAll"), Languages::text(Languages::Cons_SelectAll), QStringLiteral("Cmd+A"),
         true, K::Plain},
        {edit, QStringLiteral("EditPrefs"), Languages::text(Languages::Cons_Preferences), QStringLiteral("Cmd+,"), true,
         K::Preferences},

        {{}, window, Languages::text(Languages::Cons_WindowM), {}, true, K::Plain},
        {window, QStringLiteral("WindowDock"), Languages::text(Languages::Cons_WindowDock), QStringLiteral("Cmd+M"),
         true, K::Plain},
        {window, QStringLiteral("WindowZoom"), Languages::text(Languages::Cons_WindowZoom), {}, true, K::Plain},
        {window, QStringLiteral("UntitledSeparator2"), sep, {}, true, K::Separator},
        {window, QStringLiteral("WindowFullScreen"), Languages::text(Languages::Cons_WindowFullScreenOn),
         QStringLiteral("Cmd+Control+F"), true, K::Plain},
        {window, QStringLiteral("UntitledSeparator3"), sep, {}, true, K::Separator},
        {window, QStringLiteral("WindowMain"), QStringLiteral("Brovik Kartovex"), QStringLiteral("Cmd+0"), true,
         K::Plain},

        {{}, help, Languages::text(Languages::Cons_Help), {}, true, K::Plain},
        {help, QStringLiteral("HelpAbout"), Languages::text(Languages::Cons_About), {}, true, K::ApplicationMenu},
        {help, QStringLiteral("HelpResetMSG"), Languages::text(Languages::Cons_ResetMSG), {}, true, K::ApplicationMenu},
        {help, QStringLiteral("HelpSep"), sep, {}, true, K::Separator},
        {help, QStringLiteral("HelpOnWeb"), Languages::text(Languages::Cons_WebSite), {}, true, K::Plain},
        {help, QStringLiteral("HelpUserGuide"), Languages::text(Languages::Cons_HelpItem), {}, true, K::Plain},
    };
}

// Example: "Cmd+Control+F" splits into Cmd, Control and F; F is the key, Cmd sets command and
// Control becomes Meta, giving "Ctrl+Meta+F". With PortableText, Qt reads Ctrl as the Command key
// and Meta as the Control key on macOS, which is why Cmd maps to Ctrl.
QKeySequence MainMenu::keySequence(const QString &shortcut)
{
    if (shortcut.isEmpty())
        return {};
    QStringList parts = shortcut.split(QLatin1Char('+'));
    // "Cmd++" would name the plus key; no item has it.
    const QString key = parts.takeLast();
    QStringList words;
    // With no modifier words, as in "1", the key alone gets Ctrl, giving Ctrl+1.
    bool command = parts.isEmpty();
    for (const QString &part : parts) {
        if (part == QLatin1String("Cmd"))
            command = true;
        else if (part == QLatin1String("Control"))
            words << QStringLiteral("Meta");
        else
            words << part;
    }
    if (command)
        words.prepend(QStringLiteral("Ctrl"));
    words << key;
    // An unparsable text yields an empty sequence, which itemWithShortcut never matches.
    return QKeySequence::fromString(words.join(QLatin1Char('+')), QKeySequence::PortableText);
}

MainMenu::MainMenu()
{
    // The menus and their actions must exist before the filter can start matching shortcuts
    // against m_items.
    build();
    qApp->installEventFilter(this);
}

MainMenu::~MainMenu()
{
    // The application object may already be gone when this is destroyed after it.
    if (qApp)
        qApp->removeEventFilter(this);
    // Top-level menus are created without a parent and menu bars do not take ownership of added
    // menus, so they are deleted here; submenus and actions go with them as their children.
    for (QMenu *menu : std::as_const(m_topMenus))
        delete menu;
}

void MainMenu::build()
{
    for (const Item &row : table()) {
        // An empty menu field marks a top-level menu; it is also filed in m_items and enabled by
        // default so enableItems resets it like any item.
        if (row.menu.isEmpty()) {
            auto *menu = new QMenu(row.text);
            menu->setObjectName(row.name);
            menu->menuAction()->setObjectName(row.name);
            // Recording the window whose bar holds the opening menu lets frontWindow fall back to
            // it when the active window has no bindings.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                // Bars are QPointers, so one destroyed with its window reads as null and is
                // skipped.
                for (const QPointer<QMenuBar> &bar : std::as_const(m_bars))
                    if (bar && bar->activeAction() == menu->menuAction())
                        m_menuWindow = bar->window();
                enableItems(frontWindow());
            });
            m_topMenus << menu;
            m_menus.insert(row.name, menu);
            m_items.insert(row.name, menu->menuAction());
            m_defaults.insert(row.name, true);
        } else {
            // Depends on the menu row having come earlier in table().
            makeItem(row, m_menus.value(row.menu));
        }
    }
}

QAction *MainMenu::makeItem(const Item &row, QMenu *into)
{
    QAction *action = nullptr;
    switch (row.kind) {
    case Kind::Separator:
        // A separator still gets a role, name and default below and is filed in m_items, so each
        // separator row needs a distinct name or it would replace another entry.
        action = into->addSeparator();
        break;
    case Kind::Submenu: {
        // The submenu is a child of its menu and starts empty; fillSubmenu supplies its entries
        // later.
        auto *submenu = new QMenu(row.text, into);
        submenu->setObjectName(row.name);
        action = into->addMenu(submenu);
        m_menus.insert(row.name, submenu);
        break;
    }
    // Plain, Quit, Preferences and ApplicationMenu rows all become ordinary actions with the row's
    // shortcut.
    default:
        action = new QAction(row.text, into);
        setShortcut(action, row.shortcut);
        into->addAction(action);
        break;
    }
    // The roles place items in the application menu where a platform has one.
    switch (row.kind) {
    case Kind::Quit: action->setMenuRole(QAction::QuitRole); break;
    case Kind::Preferences: action->setMenuRole(QAction::PreferencesRole); break;
    case Kind::ApplicationMenu:
        // Only HelpAbout takes the About role; other ApplicationMenu rows such as HelpResetMSG
        // take the application-specific role.
        action->setMenuRole(row.name == QLatin1String("HelpAbout") ? QAction::AboutRole
                                                                    : QAction::ApplicationSpecificRole);
        break;
    // Setting NoRole explicitly keeps Qt from guessing a role from the item's text, its default
    // heuristic.
    default: action->setMenuRole(QAction::NoRole); break;
    }
    action->setObjectName(row.name);
    action->setEnabled(row.enabledByDefault);
    // Separators and submenu holders run nothing when chosen, so they get no connection.
    if (row.kind != Kind::Separator && row.kind != Kind::Submenu) {
        const QString name = row.name;
        if (isEditItem(name))
            connect(action, &QAction::triggered, this, [this, name] { editCommand(name); });
        else
            connect(action, &QAction::triggered, this, [this, name] { choose(frontWindow(), name); });
    }
    // Table items go into m_items and m_defaults but never into m_owners, which is what keeps
    // removeItem from deleting them.
    m_items.insert(row.name, action);
    m_defaults.insert(row.name, row.enabledByDefault);
    return action;
}

QMenu *MainMenu::menu(const QString &name) const { return m_menus.value(name); }

QAction *MainMenu::item(const QString &name) const { return m_items.value(name); }

// Only the menu's direct actions are searched, by object name; entries inside its submenus are not
// found.
QAction *MainMenu::item(const QString &menuName, const QString &name) const
{
    const QMenu *menu = m_menus.value(menuName);
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

// Top-level menus and separators report true, as build and makeItem store them.
bool MainMenu::enabledByDefault(const QString &name) const { return m_defaults.value(name, false); }

void MainMenu::setEnabled(const QString &name, bool enabled)
{
    if (QAction *action = m_items.value(name))
        action->setEnabled(enabled);
}

// Each call makes a new bar that shares the same QMenu objects, so enabling, adding or removing an
// item shows in every bar.
QMenuBar *MainMenu::menuBarFor(QWidget *window)
{
    // The bar stays in its window on every desktop: the window's layout
    // counts its height, and looking for a desktop-wide menu would ask the
    // session's message bus first, a wait of up to tens of milliseconds at
    // every start.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    auto *bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MainMenu"));
    for (QMenu *menu : std::as_const(m_topMenus))
        bar->addMenu(menu);
    // Dropping bars already destroyed keeps the list from growing with each window opened.
    m_bars.removeAll(nullptr);
    m_bars << bar;
    return bar;
}

QAction *MainMenu::appendItem(const QString &menuName, const QString &name, const QString &text,
                              const QString &shortcut, QWidget *owner)
{
    // Only a top-level menu is accepted; a submenu holder or unknown name yields null.
    QMenu *menu = m_topMenus.contains(m_menus.value(menuName)) ? m_menus.value(menuName) : nullptr;
    if (!menu || name.isEmpty())
        return nullptr;
    // A name already present is replaced only when it is a run-time item; a table item cannot be
    // removed, so the call returns null. For example, appending "WindowPrefs" twice deletes the
    // first action before making the second.
    if (m_items.contains(name) && !removeItem(name))
        return nullptr;
    auto *action = new QAction(text, menu);
    action->setObjectName(name);
    setShortcut(action, shortcut);
    action->setMenuRole(QAction::NoRole);
    menu->addAction(action);
    // Appended items always go through choose, even under a name isEditItem would match.
    connect(action, &QAction::triggered, this, [this, name] { choose(frontWindow(), name); });
    m_items.insert(name, action);
    m_defaults.insert(name, true);
    // A null owner is stored too, so the item is still marked as run-time and removeItem can
    // delete it later.
    m_owners.insert(name, owner);
    if (owner) {
        // The action is the context object, so the connection ends with the action; the comparison
        // skips removal when the name has since been given to a newer action.
        connect(owner, &QObject::destroyed, action, [this, name, action] {
            if (m_items.value(name) == action)
                removeItem(name);
        });
    }
    return action;
}

bool MainMenu::removeItem(const QString &name)
{
    // Only items added at run time may go; the tables stay whole.
    if (!m_owners.contains(name))
        return false;
    QAction *action = m_items.take(name);
    m_defaults.remove(name);
    m_owners.remove(name);
    // Deleting the action also takes it out of its menu.
    delete action;
    return true;
}

// The owner is held in a QPointer, so a destroyed window reads as null.
QWidget *MainMenu::owner(const QString &name) const { return m_owners.value(name); }

void MainMenu::fillSubmenu(const QString &name, const QList<QAction *> &entries)
{
    QMenu *submenu = m_menus.value(name);
    // Top-level menus are refused so their table items are never deleted here.
    if (!submenu || m_topMenus.contains(submenu))
        return;
    const QList<QAction *> old = submenu->actions();
    // The old entries are deleted, so any pointer to them held elsewhere must not outlive the next
    // fill.
    for (QAction *action : old) {
        submenu->removeAction(action);
        delete action;
    }
    for (QAction *entry : entries) {
        // The entries become children of the submenu and are deleted by the next fill or with the
        // menu; they are not filed in m_items, so name lookups and enableItems do not reach them.
        entry->setParent(submenu);
        submenu->addAction(entry);
    }
}

MainMenu::WindowBindings &MainMenu::bindingsOf(QWidget *window)
{
    // The destroyed connection is made only on a window's first binding; operator[] then creates
    // its empty entry.
    if (!m_windows.contains(window))
        connect(window, &QObject::destroyed, this, [this, window] { m_windows.remove(window); });
    return m_windows[window];
}

void MainMenu::bind(QWidget *window, const QString &name, Handler handler)
{
    // A null window is ignored.
    if (window)
        bindingsOf(window).handlers.insert(name, std::move(handler));
}

void MainMenu::setEnablingPass(QWidget *window, std::function<void()> pass)
{
    if (window)
        bindingsOf(window).pass = std::move(pass);
}

bool MainMenu::choose(QWidget *window, const QString &name)
{
    // The lookup with a null window finds nothing, so no handler runs in that case.
    const auto bindings = m_windows.constFind(window);
    if (!window || bindings == m_windows.cend())
        return false;
    const Handler handler = bindings->handlers.value(name);
    // An unbound name or an empty handler gives false.
    return handler ? handler() : false;
}

void MainMenu::enableItems(QWidget *window)
{
    // Defaults first, then the editing items from the focus, then the window's pass last, so the
    // pass can override even the editing items.
    for (auto it = m_defaults.cbegin(); it != m_defaults.cend(); ++it)
        if (QAction *action = m_items.value(it.key()))
            action->setEnabled(it.value());
    enableEditItems();
    const auto bindings = m_windows.constFind(window);
    if (window && bindings != m_windows.cend() && bindings->pass)
        bindings->pass();
}

// Example: when the active tag window has no bindings, the walk goes through its parent widget's
// top-level window and returns the main window.
QWidget *MainMenu::frontWindow() const
{
    QWidget *active = QApplication::activeWindow();
    // Each step jumps from a window to the top-level window of its parent widget, so widgets
    // inside a window are never returned.
    for (QWidget *w = active; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (m_windows.contains(w))
            return w;
    // Without any bound window the menu's window is used, and otherwise the active window, which
    // may be null.
    return m_menuWindow ? m_menuWindow.data() : active;
}

void MainMenu::enableEditItems()
{
    // Copy needs only a selection, so it stays on in read-only controls; cut, paste and clear also
    // need the control to be editable, and a password field disables copy and cut through mayCopy.
    const TextTarget target = TextTarget::focused();
    const bool editable = target.exists() && target.editable();
    setEnabled(QStringLiteral("EditCut"), editable && target.mayCopy());
    setEnabled(QStringLiteral("EditCopy"), target.exists() && target.mayCopy());
    setEnabled(QStringLiteral("EditPaste"), editable && clipboardHasText());
    setEnabled(QStringLiteral("EditClear"), editable && target.hasSelection());
    setEnabled(QStringLiteral("EditSelectAll"), target.exists() && target.hasText());
}

// Each control type gets its own branch since the three classes share no editing interface.
void MainMenu::editCommand(const QString &name)
{
    const TextTarget t = TextTarget::focused();
    if (t.line) {
        if (name == QLatin1String("EditCut")) t.line->cut();
        else if (name == QLatin1String("EditCopy")) t.line->copy();
        else if (name == QLatin1String("EditPaste")) t.line->paste();
        else if (name == QLatin1String("EditClear")) t.line->del();
        else if (name == QLatin1String("EditSelectAll")) t.line->selectAll();
    } else if (t.plain) {
        if (name == QLatin1String("EditCut")) t.plain->cut();
        else if (name == QLatin1String("EditCopy")) t.plain->copy();
        else if (name == QLatin1String("EditPaste")) t.plain->paste();
        else if (name == QLatin1String("EditClear")) t.plain->textCursor().removeSelectedText();
        else if (name == QLatin1String("EditSelectAll")) t.plain->selectAll();
    } else if (t.rich) {
        if (name == QLatin1String("EditCut")) t.rich->cut();
        else if (name == QLatin1String("EditCopy")) t.rich->copy();
        else if (name == QLatin1String("EditPaste")) t.rich->paste();
        else if (name == QLatin1String("EditClear")) t.rich->textCursor().removeSelectedText();
        else if (name == QLatin1String("EditSelectAll")) t.rich->selectAll();
    } else {
        // No text has the focus: the front window's own content may (the
        // document view's copy).
        choose(frontWindow(), name);
    }
}

// Items without a shortcut are skipped so an empty sequence never matches.
QAction *MainMenu::itemWithShortcut(const QKeySequence &keys) const
{
    for (QAction *action : m_items)
        if (!action->shortcut().isEmpty() && action->shortcut() == keys)
            return action;
    return nullptr;
}

bool MainMenu::eventFilter(QObject *watched, QEvent *event)
{
    // A shortcut is looked up right after this event reaches the focused
    // control: the states set now decide whether the item answers it. The
    // event climbs the parent chain, so only its first stop counts; an open
    // menu is left as it is.
    if (event->type() == QEvent::ShortcutOverride && !QApplication::activePopupWidget()) {
        // The event climbs the parent chain, and comparing with the focus object makes only its
        // first stop count; with no focus object every stop is checked.
        const QObject *focus = QGuiApplication::focusObject();
        if (!focus || watched == focus) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Only the four modifiers are kept, so extras such as the keypad flag do not stop a
            // match.
            const Qt::KeyboardModifiers mods =
                key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            // Key codes 0 and Key_unknown, which carry no key, are not looked up.
            QAction *item = key->key() != 0 && key->key() != Qt::Key_unknown
                                ? itemWithShortcut(QKeySequence(QKeyCombination(mods, Qt::Key(key->key()))))
                                : nullptr;
            if (item) {
                // The refresh comes before the check so the item's state reflects the current
                // focus and window.
                enableItems(frontWindow());
                // A text field claims keys such as Ctrl+E (the end of the
                // line) for itself; an enabled item goes first. The editing
                // items are the field's own commands and stay with it.
                if (item->isEnabled() && !isEditItem(item->objectName())) {
                    // An ignored ShortcutOverride lets Qt run the shortcut instead of the control,
                    // and returning true keeps the event from the control.
                    key->ignore();
                    return true;
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
