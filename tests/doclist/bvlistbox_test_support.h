#pragma once

#include "doclist/bvlistbox_model.h"
#include "doclist/docrow.h"

#include <QStringList>

#include <ostream>

// Lets failing checks print Qt texts.
inline std::ostream &operator<<(std::ostream &out, const QString &text)
{
    return out << text.toStdString();
}

// Records what the list model reports, in order, as short texts
// ("Change", "CellClick 3", "readRows 17,18"), and makes the data of rows
// it was asked for from small tables (batch).
class RecordingSink : public BVListModelSink
{
public:
    QStringList log;
    QHash<QString, QImage> pictures;
    QHash<QString, qint64> pageCounts;
    bool claimKeys = false;
    int listRedraws = 0;
    std::array<int, bvlist::TimerCount> timerStarts{};

    void Change() override { log << "Change"; }
    void CellClick(qint64 row) override { log << QString("CellClick %1").arg(row); }
    void DoubleClick(qint64 row) override { log << QString("DoubleClick %1").arg(row); }
    void DragDocument(qint64 x, qint64 y) override { log << QString("DragDocument %1 %2").arg(x).arg(y); }
    void HeaderPressed(qint64 c, bool d) override { log << QString("HeaderPressed %1 %2").arg(c).arg(d); }
    void HeaderMenu(qint64 c, qint64 x, qint64 y) override { log << QString("HeaderMenu %1 %2 %3").arg(c).arg(x).arg(y); }
    void NextFocus() override { log << "NextFocus"; }
    bool KeyDown(const QString &key) override
    {
        log << QString("KeyDown %1").arg(key.isEmpty() ? 0 : key.at(0).unicode());
        return claimKeys;
    }
    void ModeChanged() override { log << "ModeChanged"; }
    void readRows(const QStringList &ids) override { log << "readRows " + ids.join(','); }
    void invalidateList() override { ++listRedraws; }
    void invalidateListRect(qint64 x, qint64 y, qint64 w, qint64 h) override
    {
        log << QString("redraw %1 %2 %3 %4").arg(x).arg(y).arg(w).arg(h);
    }
    void timerChanged(bvlist::Timer timer, int mode, bool restart) override
    {
        if (mode != bvlist::TimerOff || restart)
            ++timerStarts[size_t(timer)];
    }

    // The data of these records as a read would bring it.
    BVRowBatch batch(const QStringList &ids) const
    {
        BVRowBatch rows;
        for (const QString &id : ids)
            rows.append({id, BVRowData{pageCounts.value(id, 1), pictures.value(id), "detail " + id, std::nullopt}});
        return rows;
    }

    int count(const QString &entry) const { return int(log.count(entry)); }
    QStringList events(const QString &prefix) const
    {
        QStringList out;
        for (const QString &e : log)
            if (e.startsWith(prefix))
                out << e;
        return out;
    }
};

// A model of n rows whose record IDs (cell 20) are "100", "101", ...,
// in a control of the given size, opened as the host finds it.
inline void fillRows(BVListModel &model, qint64 n)
{
    model.DeleteAllRows();
    for (qint64 i = 0; i < n; ++i) {
        model.AddRow(QString("F%1").arg(i));
        model.setCell(model.Items.LastIndex(), DocRow::CellID, QString::number(100 + i));
    }
}

inline void openModel(BVListModel &model, qint64 width, qint64 height, qint64 rows)
{
    model.setControlSize(width, height);
    model.Open();
    model.Items.setColumnCount(9);
    fillRows(model, rows);
}
