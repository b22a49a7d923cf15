#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QVector>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "app/app.h"
#include "archive/archivesession.h"
#include "archive/schema.h"
#include "common/listwait.h"
#include "common/testsql.h"
#include "common/testwindow.h"
#include "doclist/bvlistbox.h"
#include "doclist/doclistcontroller.h"
#include "doclist/docrow.h"
#include "kit/windowcontrols.h"
#include "doclist/labelsstore.h"
#include "editor/editorcontroller.h"
#include "navigation/bookstore.h"
#include "navigation/navigationcontroller.h"

// What a window reads from its open archive, stored there first and then
// read the way the program reads it (window tests only: needs the hub).

// The archive's folders become exactly `folders`; the navigation reads its
// folders from them, as an opening does, and the list it reloads is in.
//   useFolders(m, {{0, "Factures", "IN", 0, true, 0}, {0, "Reçus", "RE", 0, true, 20}});
inline void useFolders(TestWindow &m, const QVector<ArchiveSchema::Folder> &folders)
{
    Database &db = m.session().connection();
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("DELETE FROM Book")));
    for (const ArchiveSchema::Folder &folder : folders)
        ASSERT_TRUE(Book::addFolder(db, folder).ok());
    ASSERT_TRUE(TestSql::commit(db));
    m.navigation().SubDBReadBook();
    ASSERT_TRUE(waitForList(m));
}

// The archive's field captions take `captions`; the list reads them as an
// opening does.
//   useCaptions(m, {{Labels::Company, "Fournisseur"}});
inline void useCaptions(TestWindow &m, std::initializer_list<std::pair<Labels::Field, QString>> captions)
{
    Database &db = m.session().connection();
    Labels::Captions stored = Labels::read(db);
    for (const auto &[field, caption] : captions)
        stored[size_t(field)] = caption;
    ASSERT_TRUE(Labels::save(db, stored));
    m.docList().SubInit();
}

// The editor's tag names hold `name`, which the archive no longer holds: a
// record carrying it is written, the names are read, and the record goes
// again without the window being told.
inline void holdStaleTag(TestWindow &m, const QString &name)
{
    Database &db = m.session().connection();
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("INSERT INTO Item (Typ, Name, Tags, ToDel) VALUES ('IN', ?, ?, 0)"),
                              {name, name}));
    ASSERT_TRUE(TestSql::commit(db));
    m.editor().SubDBReadTags();
    ASSERT_TRUE(QTest::qWaitFor([&m] { return m.editor().Var_TagsReady(); }, 10000) && waitForSettled());
    ASSERT_TRUE(TestSql::exec(db, QStringLiteral("DELETE FROM Item WHERE Name=? AND Tags=?"), {name, name}));
    ASSERT_TRUE(TestSql::commit(db));
    ASSERT_TRUE(m.editor().Var_Tags().contains(name));
}

// While it lives, the form holds a merge of the archive's first record
// waiting for its save (the form shows that record; its pages are written
// to a caches folder of its own). release() drops the merge and shows the
// list page again.
class HeldMerge
{
public:
    explicit HeldMerge(TestWindow &m) : m_main(m), m_caches(App::CachesPath)
    {
        App::CachesPath = m_folder.path();
        auto first = TestSql::select(m.session().connection(), QStringLiteral("SELECT min(ID) FROM Item"));
        const bool found = first && first->RowCount() && !first->text(0).isEmpty();
        EXPECT_TRUE(found) << "the archive holds a record";
        if (found)
            m.editor().SubEditMerge(first->text(0).toLongLong(), {}, [](Database &) { return true; });
        EXPECT_TRUE(m.editor().RecordGroup());
        // The merge's own read of the record runs in line with the writes;
        // once it has ended only the merge itself holds the archive.
        EXPECT_TRUE(waitForWrites(m));
    }
    ~HeldMerge() { release(); }
    HeldMerge(const HeldMerge &) = delete;
    HeldMerge &operator=(const HeldMerge &) = delete;

    void release()
    {
        if (std::exchange(m_released, true))
            return;
        m_main.editor().SubDropMerge();
        m_main.shell().changePage(0);
        App::CachesPath = m_caches;
    }

private:
    TestWindow &m_main;
    QString m_caches;
    QTemporaryDir m_folder;
    bool m_released = false;
};

// The document list holds exactly rows with these record IDs, all selected
// (marked as in the trash when `inTrash`).
inline void selectListRecords(TestWindow &m, const QVector<qint64> &ids, bool inTrash = false)
{
    m.controls().BVListItems->DeleteAllRows();
    for (const qint64 id : ids) {
        m.controls().BVListItems->AddRow(QStringLiteral("IN"));
        const qint64 r = m.controls().BVListItems->LastIndex();
        m.controls().BVListItems->setCell(r, DocRow::CellID, QString::number(id));
        m.controls().BVListItems->setCell(r, DocRow::CellInTrash, inTrash ? QStringLiteral("X") : QString());
        m.controls().BVListItems->setSelected(r, true);
    }
}

// The window on the archive at `path` as after its opening: the tags, the
// folders and the list read (the navigation's day is the clock's).
inline void openArchive(TestWindow &m, const QString &path)
{
    TestSql::setFile(m.session().connection(), path);
    TestSql::connect(m.session().connection());
    m.editor().SubDBReadTags();
    m.navigation().SubDBReadBook();
    waitForList(m);
}
