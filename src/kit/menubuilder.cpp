#include "kit/menubuilder.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace MenuBuilder {

namespace {

// Captions can be record values or user names: an "&" in them is shown.
QString shown(const QString &text)
{
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

} // namespace

void fill(QMenu &menu, const QVector<MenuModel::Entry> &entries,
          const std::function<void(const MenuModel::Entry &)> &chosen)
{
    for (const MenuModel::Entry &e : entries) {
        switch (e.kind) {
        case MenuModel::Entry::Kind::Separator:
            menu.addSeparator();
            break;
        case MenuModel::Entry::Kind::Submenu:
            fill(*menu.addMenu(shown(e.text)), e.submenu, chosen);
            break;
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

MenuModel::Entry popUp(const QVector<MenuModel::Entry> &entries, const QPoint &globalPos, QWidget *parent)
{
    QMenu menu(parent);
    MenuModel::Entry picked;
    fill(menu, entries, [&picked](const MenuModel::Entry &e) { picked = e; });
    menu.exec(globalPos);
    return picked;
}

} // namespace MenuBuilder
