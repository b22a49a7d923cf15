#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The main window's menu bar: File, Edit, Window and Help, whose items are
// addressed by name. The main window owns it (Main::menu()); the other parts
// of the window reach it through the shell: the shell pulls what they enable
// and connects to what they tell. Every window that shows a menu bar gets a
// QMenuBar of its own from menuBarFor(); all of them show the same four
// QMenus and the same QActions, so an item enabled, added or removed here
// changes in every bar at once, and a shortcut works the same in whichever
// of those windows is active.
//
// A window answers an item through the handler it bound to the item's name;
// choosing an item (click or shortcut) runs the handler bound by the active
// window, and nothing when that window bound none. A shortcut works in every
// window of the application not covered by a modal dialog, a text field's
// own use of the keys notwithstanding. Before a menu opens and
// before a shortcut of an item is carried out, every item goes back to its
// default enabled state and the active window's enabling pass runs.
// The editing items (cut, copy, paste, clear, select all) have no handler:
// they act on the focused text control and are enabled as it allows.
class MainMenu : public QObject
{
    Q_OBJECT

public:
    enum class Kind {
        Plain,
        Separator,
        Submenu,        // holds the rebuilt folder or category entries
        Quit,
        Preferences,
        ApplicationMenu,
    };

    // One row of the bar's tables. A top-level menu has an empty `menu`.
    struct Item
    {
        QString menu;
        QString name;
        QString text;
        QString shortcut;         // "Cmd+Shift+S"; "" for none
        bool enabledByDefault = true;
        Kind kind = Kind::Plain;
    };

    // The four menus and their items in order, texts in the current language.
    static QVector<Item> table();

    // A shortcut text of the tables as a key sequence; Cmd is Ctrl and a
    // lone key is Ctrl with that key:
    //   "Cmd+Shift+S" -> Ctrl+Shift+S   "Cmd+," -> Ctrl+,   "1" -> Ctrl+1
    //   "Cmd+Control+F" -> Ctrl+Meta+F  "" -> none
    static QKeySequence keySequence(const QString &shortcut);

    MainMenu();
    ~MainMenu() override;

    // A top-level menu ("FileMenu") or a submenu holder's menu
    // ("FichierTypeDoc"); null for any other name.
    QMenu *menu(const QString &name) const;
    // Any item of the bar, the run-time ones included; null when none has
    // the name.
    QAction *item(const QString &name) const;
    // The item of that name directly in the menu `menuName`; null when none.
    QAction *item(const QString &menuName, const QString &name) const;
    // The default enabled flag of an item (false for an unknown name).
    bool enabledByDefault(const QString &name) const;
    // Sets an item's enabled state; an unknown name is ignored.
    void setEnabled(const QString &name, bool enabled);

    // A new menu bar for a window (its parent), showing the shared menus.
    QMenuBar *menuBarFor(QWidget *window);

    // Appends a plain item at the end of a top-level menu, enabled by
    // default. `owner` is the window the item stands for (the preferences
    // window for "WindowPrefs"); the item goes when its owner is destroyed.
    // An item of that name already in the bar is replaced. Null when
    // menuName names no top-level menu.
    QAction *appendItem(const QString &menuName, const QString &name, const QString &text,
                        const QString &shortcut, QWidget *owner = nullptr);
    // Removes a run-time item; false when the bar holds none of that name.
    bool removeItem(const QString &name);
    // The owner given to appendItem; null when there is none or it is gone.
    QWidget *owner(const QString &name) const;

    // Empties a submenu holder's menu and appends the entries in order; the
    // menu takes them over.
    void fillSubmenu(const QString &name, const QList<QAction *> &entries);

    // Handlers and enabling passes of a window; both go with the window.
    using Handler = std::function<bool()>;
    void bind(QWidget *window, const QString &name, Handler handler);
    void setEnablingPass(QWidget *window, std::function<void()> pass);
    // The handler that `window` bound to `name`, run; false when it bound none.
    bool choose(QWidget *window, const QString &name);
    // Every item back to its default, then the enabling pass of `window`.
    void enableItems(QWidget *window);

    // The window whose handlers and pass apply: the active window, or the
    // nearest of its parent windows with bindings (the tag window answers
    // with the main window's); when none has any, the window whose bar
    // opened the menu.
    QWidget *frontWindow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QAction *makeItem(const Item &row, QMenu *into);
    void editCommand(const QString &name);
    void enableEditItems();
    QAction *itemWithShortcut(const QKeySequence &keys) const;

    QHash<QString, QMenu *> m_menus;
    QHash<QString, QAction *> m_items;
    QHash<QString, bool> m_defaults;
    QHash<QString, QPointer<QWidget>> m_owners;
    struct WindowBindings
    {
        QHash<QString, Handler> handlers;
        std::function<void()> pass;
    };
    QHash<const QWidget *, WindowBindings> m_windows;
    WindowBindings &bindingsOf(QWidget *window);
    QList<QMenu *> m_topMenus;
    QList<QPointer<QMenuBar>> m_bars;
    QPointer<QWidget> m_menuWindow;   // the window whose bar last opened a menu
};
