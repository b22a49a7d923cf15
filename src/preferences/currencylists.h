#pragma once

#include <QStringList>
#include <QTreeWidget>

// The two lists of the preferences window's currency page.

// The personal list: one column under a heading, several rows selectable,
// rows reordered by dragging them within the list (never one into another),
// text dropped from elsewhere handed to the host, row 0 (the default
// currency) drawn bold. A click on the heading sorts nothing.
class PersonalCurrencyList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit PersonalCurrencyList(QWidget *parent = nullptr);

    QStringList rows() const;
    void setRows(const QStringList &codes);
    void appendRows(const QStringList &codes);
    int selectedCount() const;
    // Removes the selected rows, from the last to the first; returns how many.
    int removeSelectedRows();

signals:
    // Text dropped from anywhere but this list: one entry per line.
    void DropObject(const QStringList &texts);
    // Rows were dragged to another place within the list.
    void DragReorderRows();
    // Backspace or Delete was pressed; the list takes the key in any case.
    void RemoveKey();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTreeWidgetItem *makeRow(const QString &code) const;
    // The selected rows moved, in their order, to the gap nearest the point.
    void moveSelectedRows(const QPoint &dropPoint);
    void markDefault();
};

// The list of all currencies: code and description under two headings;
// dragging selected rows carries their codes as text, one per line, in
// row order. Its rows do not change.
class CurrencyCatalogueList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CurrencyCatalogueList(QWidget *parent = nullptr);
    void setCatalogue(const QString &codeHeading, const QString &descriptionHeading, const QString &listText);
    // The codes the selected rows carry, in row order.
    QStringList selectedCodes() const;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
};
