#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "archive/archiveport.h"
#include "doclist/doclistport.h"

// Stand-ins for the ports a controller on the controller host asks: they
// keep what they were asked, and answer what the test sets.
namespace StandIn {

// The list: reloads, the heading sort and the cleared selections.
class DocList : public DocListPort
{
public:
    void setDefaultCurrency(const QString &code) override { defaultCurrency = code; }
    void SubReadItem() override { ++reloads; }
    void SubReadItemAfterRun() override { ++reloads; }
    void giveBackAfterRun() override {}
    void afterListShown(std::function<void()> step) override { step(); }
    void afterRowsDrawn(std::function<void()> step) override { step(); }
    void SubClearUserSort() override { sort.clear(); }
    const QString &Var_Company() const override { return caption; }
    const QString &Var_Reference() const override { return caption; }
    const QString &Var_Category() const override { return caption; }
    const QString &Var_Date() const override { return caption; }
    const QString &Var_Date2() const override { return caption; }
    void SubCurrencyTotal() override {}
    void PopupCurrency_Change() override {}
    void SubInit() override {}
    void SubDBSaveLabel(int, const QString &) override {}
    void SubSelectView(int) override {}
    const BVListBox *documentList() const override { return list; }
    QVector<qint64> selectedIds() const override { return {}; }
    QVector<QPair<qint64, QString>> selectedIdsWith(qint64) const override { return {}; }
    bool rowsComing() const override { return false; }
    void clearSelection() override { ++selectionsCleared; }
    void selectRecord(const QString &) override {}
    void SubFocusList() override {}
    void setViewMode(qint64) override {}
    void SubRedrawViewButtons() override {}
    void SubResetList() override {}
    void forgetPicture(const QString &) override {}
    void setFolderIcon(const QString &, const QImage &) override {}
    QString currency() const override { return {}; }
    void setCurrency(const QString &) override {}
    void resetCurrency() override {}
    QStringList currencyRows() const override { return {}; }
    void setCurrencyRows(const QStringList &) override {}
    void applyHeldSettings() override {}
    void takeHeldSettings() override {}
    void setDragWriting(bool) override {}
    void startListDrag(QMimeData *, const QPixmap &) override {}
    void SubDragEnded() override {}
    void SubHideRename() override {}

    // The list control handed out to read; none unless the test sets one.
    const BVListBox *list = nullptr;
    int reloads = 0;
    int selectionsCleared = 0;
    QString sort;
    QString defaultCurrency;
    QString caption;
};

// The archive controller: the files it is asked to open, the failed reads
// it is told of; every version check passes.
class Archive : public ArchivePort
{
public:
    void SubDBOpen(const QString &name, std::function<void()>) override { opened << name; }
    void SubCheckLastOpenDB(const QString &) override {}
    void SubDBCheckVersion(const QString &, std::function<void(bool)> then) override { then(true); }
    void SubUpdateDBIndex(std::function<void()>) override {}
    bool indexRebuildRunning() const override { return false; }
    bool archiveChecking() const override { return false; }
    bool archiveBusy() const override { return false; }
    bool closeAfterFileWork() override { return false; }
    void SubEnableArchiveButton() override {}
    void SubArchiveReadFailed(const Error &error) override { readFailures << error.text; }
    void SubArchiveDamaged(const Error &) override {}
    const QString &ArchiveReadError() const override { return readError; }

    QStringList opened;
    QStringList readFailures;
    QString readError;
};

} // namespace StandIn
