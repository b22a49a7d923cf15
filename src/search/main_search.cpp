// The main window's share of the search: the search field's events, the
// menu of the magnifier (search modes and other archive files).

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "app/app.h"
#include "archive/archivesession.h"
#include "archive/worker.h"
#include "doclist/bvlistbox.h"
#include "kit/languages.h"
#include "mainwindow/main.h"
#include "search/bvsearchfield.h"
#include "search/otherarchives.h"

void Main::SubConnectSearch()
{
    if (BVSearchField1->property("searchConnected").toBool())
        return;
    BVSearchField1->setProperty("searchConnected", true);
    connect(BVSearchField1, &BVSearchField::Search, this, &Main::BVSearchField1_Search);
    connect(BVSearchField1, &BVSearchField::Delete, this, &Main::BVSearchField1_Delete);
    connect(BVSearchField1, &BVSearchField::Menu, this, [this] { BVSearchField1_Menu(BVSearchField1); });
}

void Main::BVSearchField1_Search() { SubReadItem(); }

void Main::BVSearchField1_Delete()
{
    BVListItems->setListIndex(-1);
    BVListItems->SortReset();
    UserItemsSort.clear();
    if (BVSearchField1->Text().isEmpty())
        SubReadItem();
}

void Main::BVSearchField1_Menu(BVSearchField *field)
{
    if (!field || !field->isEnabled())
        return;
    QMenu menu(this);
    QAction *meta = menu.addAction(Languages::text(Languages::Cons_SearchMetaData));
    meta->setData(QStringLiteral("Meta"));
    meta->setCheckable(true);
    meta->setChecked(!settings.SearchAll);
    QAction *all = menu.addAction(Languages::text(Languages::Cons_SearchAll));
    all->setData(QStringLiteral("All"));
    all->setCheckable(true);
    all->setChecked(settings.SearchAll);
    menu.addSeparator();
    QMenu *others = menu.addMenu(Languages::text(Languages::Cons_SearchAlsoFindIn));
    others->menuAction()->setEnabled(false);
    // The other archive files are searched off the window's thread: the
    // menu opens at once, and the header takes its files, enabled, when the
    // search ends. The search goes with the menu.
    Worker *search = nullptr;
    if (!field->Text().trimmed().isEmpty()) {
        search = new Worker(&menu);
        search->start(
            [dbPath = App::DBPath, openName = settings.LastOpenDB, openPath = session->file(),
             // The text exactly as typed, blanks kept: they are part of the pattern.
             typed = field->Text(), fullText = settings.SearchAll](const Worker::Cancel &cancel) {
                return OtherArchives::matchingEntries(dbPath, openName, openPath, typed, fullText, &cancel);
            },
            [others](const QStringList &entries) {
                for (const QString &entry : entries) {
                    QAction *item = others->addAction(OtherArchives::caption(entry));
                    item->setData(QStringLiteral("File"));
                    // Opened by its exact name: the caption is not a file name.
                    item->setProperty("fileName", entry);
                }
                others->menuAction()->setEnabled(!others->isEmpty());
            });
    }

    const QAction *chosen = menu.exec(field->mapToGlobal(QPoint(0, 28)));
    if (search)
        search->cancel();
    if (!chosen)
        return;
    const QString tag = chosen->data().toString();
    if (tag == QLatin1String("Meta")) {
        settings.SearchAll = false;
        SubReadItem();
        field->UseSearchIcon();
    } else if (tag == QLatin1String("All")) {
        settings.SearchAll = true;
        SubReadItem();
        field->UseSearchPlus();
    } else if (tag == QLatin1String("File")) {
        const QString name = chosen->property("fileName").toString();
        // Gone since the menu was built: no archive is made in its place.
        if (!QFileInfo(QDir(App::DBPath).filePath(name)).isFile()) {
            QApplication::beep();
            return;
        }
        SubDBOpen(name);
    }
}
