/*
 * Turns a tree of MenuModel entries into QMenu items, recursing into submenus, and reports a
 * triggered action by handing a copy of its entry to a callback. fill builds the items. fillLater
 * empties and refills a named submenu after the menu already exists. popUp builds a menu, records
 * whichever entry is triggered into a local value, and runs an optional hook before the blocking
 * exec. It then returns the recorded entry, or a default entry with an empty tag when nothing was
 * chosen.
 */
#include "kit/menubuilder.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace MenuBuilder {

namespace {

// Captions can be record values or user names: an "&" in them is shown.
QString shown(const QString &text)
{
    // QString::replace changes the string in place, hence the copy. Doubling makes QMenu show a
    // literal ampersand, so "R&D" becomes "R&&D" and shows as "R&D" with no shortcut.
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

} // namespace

void fill(QMenu &menu, const QVector<MenuModel::Entry> &entries, const Chosen &chosen)
{
    for (const MenuModel::Entry &e : entries) {
        switch (e.kind) {
        case MenuModel::Entry::Kind::Separator:
            menu.addSeparator();
            break;
        case MenuModel::Entry::Kind::Submenu: {
            QMenu *submenu = menu.addMenu(shown(e.text));
            submenu->setObjectName(e.name);
            submenu->menuAction()->setEnabled(e.enabled);
            // The same callback goes down every level, so nested actions report exactly like
            // top-level ones.
            fill(*submenu, e.submenu, chosen);
            break;
        }
        case MenuModel::Entry::Kind::Action: {
            QAction *a = menu.addAction(shown(e.text));
            a->setData(e.tag);
            a->setEnabled(e.enabled);
            if (e.checked) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            if (!e.icon.isNull())
                a->setIcon(QIcon(QPixmap::fromImage(e.icon)));
            if (chosen)
                QObject::connect(a, &QAction::triggered, &menu, [chosen, e] { chosen(e); });
            break;
        }
        }
    }
}

void fillLater(QMenu &menu, const QString &name, const QVector<MenuModel::Entry> &entries, const Chosen &chosen)
{
    // findChild with an empty name would match any child menu, so an empty name counts as no
    // match.
    QMenu *submenu = name.isEmpty() ? nullptr : menu.findChild<QMenu *>(name);
    if (!submenu)
        return;
    // Clearing first makes a repeated call replace the earlier entries instead of appending to
    // them.
    submenu->clear();
    fill(*submenu, entries, chosen);
    submenu->menuAction()->setVisible(!entries.isEmpty());
    submenu->menuAction()->setEnabled(!entries.isEmpty());
}

MenuModel::Entry popUp(const QVector<MenuModel::Entry> &entries, const QPoint &globalPos, const DialogOwner &owner,
                       const std::function<void(QMenu &menu, const Chosen &chosen)> &shown)
{
    Owned<QMenu> menu(owner);
    MenuModel::Entry picked;
    // Captures picked by reference, so it is valid only while popUp runs. The hook gets this same
    // callback, so submenus filled later write into the same result.
    const Chosen chosen = [&picked](const MenuModel::Entry &e) { picked = e; };
    fill(menu, entries, chosen);
    if (shown)
        shown(menu, chosen);
    menu.exec(globalPos);
    return picked;
}

} // namespace MenuBuilder
