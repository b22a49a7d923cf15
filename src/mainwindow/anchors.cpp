/*
 * Moves or stretches anchored children by how much their parent's size changed since the last
 * resize it saw.
 */
#include "mainwindow/anchors.h"

#include <QEvent>
#include <QWidget>

void Anchors::add(QWidget *child, int edges)
{
    QWidget *parent = child->parentWidget();
    if (!parent)
        return;
    // A parent's first child records its size and installs the filter. Destroying the parent
    // removes its entry.
    if (!m_parents.contains(parent)) {
        m_parents.insert(parent, Parent{parent->size(), {}});
        parent->installEventFilter(this);
        connect(parent, &QObject::destroyed, this,
                [this, parent] { m_parents.remove(parent); });
    }
    m_parents[parent].children.append(Entry{child, edges});
}

bool Anchors::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        apply(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

void Anchors::apply(QWidget *parent)
{
    auto it = m_parents.find(parent);
    if (it == m_parents.end())
        return;
    const QSize now = parent->size();
    const int dw = now.width() - it->size.width();
    const int dh = now.height() - it->size.height();
    it->size = now;
    if (dw == 0 && dh == 0)
        return;
    for (const Entry &e : std::as_const(it->children)) {
        if (!e.child)
            continue;
        QRect g = e.child->geometry();
        // With both edges set, the size grows. With only the far edge set, the child moves.
        // Example: parent width from 800 to 850, an L|R child 100 wide becomes 150, and an R
        // child's left moves 50.
        if ((e.edges & L) && (e.edges & R))
            g.setWidth(g.width() + dw);
        else if (e.edges & R)
            g.moveLeft(g.left() + dw);
        if ((e.edges & T) && (e.edges & B))
            g.setHeight(g.height() + dh);
        else if (e.edges & B)
            g.moveTop(g.top() + dh);
        e.child->setGeometry(g);
    }
}
