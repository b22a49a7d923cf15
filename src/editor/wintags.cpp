#include "editor/wintags.h"

#include <QAbstractItemDelegate>
#include <QCloseEvent>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

#include "app/bvmodule.h"
#include "archive/archiveport.h"
#include "doclist/doclistport.h"
#include "archive/archivesession.h"
#include "archive/readworker.h"
#include "editor/editorstate.h"
#include "editor/tagruns.h"
#include "editor/tagrunsstore.h"
#include "archive/tagdictionary.h"
#include "kit/bvmsg.h"
#include "kit/dialogparts.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "kit/windowkeys.h"
#include "editor/editorcontroller.h"
#include "platform/beep.h"
#include "kit/windowcontrols.h"

namespace {


const QColor kBackground(209, 215, 226);
// Cell 2 of a row: its state as shown ("1", "0", "2" mixed), and the state
// the refresh showed it with.
constexpr int kStateRole = Qt::UserRole;
constexpr int kFirstRole = Qt::UserRole + 1;
// How long the selection stays as it is before the window reads it.
constexpr int kSettleMs = 20;

// Rows are checked by a click and never selected: a focus frame on a cell
// would only be an empty box beside a tag.
class NoFocusFrame : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

// The tag icon at half its pixel size, as every interface picture is drawn.
QPixmap tagIcon(TagRuns::Check check)
{
    QPixmap picture = QPixmap::fromImage(check == TagRuns::Check::On      ? Pictures::IcTagON()
                                         : check == TagRuns::Check::Mixed ? Pictures::IcTagMixed()
                                                                          : Pictures::IcTagOFF());
    picture.setDevicePixelRatio(2);
    return picture;
}

} // namespace

WinTags *WinTags::Open(EditorController &main)
{
    QPointer<WinTags> &window = main.m_winTags;
    if (!window) {
        window = new WinTags(main);
        const QRect parent = main.shell.windowFrame();
        window->move(parent.center() - QPoint(window->width() / 2, window->height() / 2));
        window->show();
        window->SubRefresh();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
    return window.data();
}

WinTags::WinTags(EditorController &main)
    : Owned(main.shell.dialogOwner(), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                         | Qt::WindowMaximizeButtonHint),
      m(main)
{
    setObjectName(QStringLiteral("WinTags"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Languages::text(Languages::Cons_TagsSelection));
    resize(240, 380);
    setMinimumSize(240, 300);
    setMaximumSize(420, 1200);
    setFocusPolicy(Qt::ClickFocus);

    Label1 = new QLabel(Languages::text(Languages::Cons_TagsSelInfo), this);
    Label1->setWordWrap(true);
    Label1->setFont(DialogParts::pixelFont(11));

    ListTags = new QTreeWidget(this);
    ListTags->setObjectName(QStringLiteral("ListTags"));
    ListTags->setColumnCount(2);
    ListTags->setHeaderHidden(true);
    ListTags->setRootIsDecorated(false);
    ListTags->setFrameShape(QFrame::NoFrame);
    ListTags->setAttribute(Qt::WA_MacShowFocusRect, false);
    ListTags->setSelectionMode(QAbstractItemView::NoSelection);
    ListTags->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListTags->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListTags->setUniformRowHeights(true);
    ListTags->setIconSize(QSize(16, 16));
    ListTags->header()->setStretchLastSection(true);
    ListTags->setColumnWidth(0, 32);
    QPalette palette = ListTags->palette();
    palette.setColor(QPalette::Base, kBackground);
    palette.setColor(QPalette::AlternateBase, kBackground);
    ListTags->setPalette(palette);
    ListTags->viewport()->installEventFilter(this);
    ListTags->setItemDelegate(new NoFocusFrame(ListTags));
    connect(ListTags->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        const int row = m_editedRow;
        m_editedRow = -1;
        ListTags_CellLostFocus(row);
    });

    ButtonAdd = new QPushButton(QStringLiteral("+"), this);
    ButtonAdd->setEnabled(false);
    LabelAdd = new QLabel(Languages::text(Languages::Cons_AddToDB), this);
    LabelAdd->setFont(DialogParts::pixelFont(11));
    ButtonApply = new QPushButton(Languages::text(Languages::Cons_Apply), this);
    ButtonApply->setEnabled(false);
    ButtonApply->setAutoDefault(false);
    connect(ButtonAdd, &QPushButton::clicked, this, &WinTags::ButtonAdd_Action);
    connect(ButtonApply, &QPushButton::clicked, this, &WinTags::ButtonApply_Action);
    // A list read before a change of the archive is never applied: the news
    // of a record the window shows reads it again, and a read of the tag
    // names (the news of the tags asks for one) empties it until they are in.
    connect(m.session, &ArchiveSession::recordsChanged, this, [this](const QList<qint64> &ids) {
        if (reading()
            || (m_shownIds && std::any_of(ids.cbegin(), ids.cend(), [this](qint64 id) { return m_shownIds->contains(id); })))
            SubRefresh();
    });
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &WinTags::readSelection);
    m_reads = std::make_unique<ReadWorker>();
    // Checks not applied yet would be lost: the keys then leave the window open.
    WindowKeys::closeWith(this, [this] {
        if (!holdsChanges())
            return true;
        Beep::sound();
        return false;
    });
}

WinTags::~WinTags() = default;

bool WinTags::reading() const { return m_settle.isActive() || m_reads->pending(); }

bool WinTags::holdsChanges() const
{
    if (rowCount() != m_shownRows)
        return true;
    for (int row = 0; row < rowCount(); ++row)
        if (rowCheck(row) != firstCheck(row))
            return true;
    return false;
}

int WinTags::rowCount() const { return ListTags->topLevelItemCount(); }

QString WinTags::rowName(int row) const
{
    const QTreeWidgetItem *item = ListTags->topLevelItem(row);
    return item ? item->text(1) : QString();
}

bool WinTags::rowChecked(int row) const { return rowCheck(row) == TagRuns::Check::On; }

TagRuns::Check WinTags::rowCheck(int row) const
{
    const QTreeWidgetItem *item = ListTags->topLevelItem(row);
    return item ? TagRuns::fromCell(item->data(1, kStateRole).toString()) : TagRuns::Check::Off;
}

TagRuns::Check WinTags::firstCheck(int row) const
{
    const QTreeWidgetItem *item = ListTags->topLevelItem(row);
    return item ? TagRuns::fromCell(item->data(1, kFirstRole).toString()) : TagRuns::Check::Off;
}

void WinTags::setCheck(QTreeWidgetItem *item, TagRuns::Check check)
{
    item->setData(1, kStateRole, TagRuns::cellText(check));
    item->setData(0, Qt::DecorationRole, tagIcon(check));
}

QTreeWidgetItem *WinTags::addRow(const QString &name, TagRuns::Check first, TagRuns::Check check)
{
    auto *item = new QTreeWidgetItem(ListTags);
    item->setText(1, name);
    item->setSizeHint(1, QSize(0, 24));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
    item->setData(1, kFirstRole, TagRuns::cellText(first));
    setCheck(item, check);
    return item;
}

void WinTags::SubRefresh()
{
    ListTags->clear();
    m_shownRows = 0;
    m_shownIds.reset();
    ButtonAdd->setEnabled(false);
    ButtonApply->setEnabled(false);
    // A read for an earlier selection or archive shows nothing.
    m_reads->cancel();
    // The selection is taken once it has settled: a reload of the list puts
    // it back a batch of rows at a time, each a change of the selection, and
    // with every record of a large archive selected each taking of it is a
    // pass over them on the window's thread.
    m_settle.start();
}

void WinTags::readSelection()
{
    if (m.ports.docList->rowsComing()) {
        m_settle.start();
        return;
    }
    if (!m.session->open())
        return;
    // While the tag names are read again after a change, the window shows
    // nothing and applies nothing: a list without the newest names would
    // take them from the records on Apply. The names' arrival refreshes it.
    const QVector<qint64> ids = m.ports.docList->selectedIds();
    if (ids.isEmpty() || !m.Var_TagsReady())
        return;
    // The rows' states and the records' set are made on the reader's
    // thread: with every record of a large archive selected, the window's
    // thread only puts the rows in.
    const QStringList keys = m.m_Var_Tags.keys();
    m_reads->submit(*m.session, this, [this, ids, keys](Database &reader, quint64) -> ReadWorker::Delivery {
        auto shown = std::make_shared<Shown>();
        const Result<TagRuns::CarriedCount> carried = TagRuns::carriedCount(reader, ids);
        if (carried) {
            shown->states = TagRuns::checkStates(keys, carried.value());
            shown->ids = std::make_shared<const QSet<qint64>>(ids.cbegin(), ids.cend());
        } else {
            shown->failure = carried.error();
        }
        return [this, keys, shown] { showCarried(keys, std::move(*shown)); };
    });
}

void WinTags::showCarried(const QStringList &keys, Shown shown)
{
    if (!shown.ids) {
        m.ports.archive->SubArchiveReadFailed(shown.failure);
        return;
    }
    // Read for the names as they were asked: a newer read of them has
    // refreshed the window and dropped this one.
    for (int i = 0; i < keys.size(); ++i)
        addRow(keys.at(i), shown.states.at(i), shown.states.at(i));
    m_shownRows = int(keys.size());
    m_shownIds = std::move(shown.ids);
    ButtonAdd->setEnabled(true);
    ButtonApply->setEnabled(true);
}

void WinTags::ListTags_CellClick(int row, bool contextual)
{
    QTreeWidgetItem *item = ListTags->topLevelItem(row);
    if (!item)
        return;
    if (!contextual) {
        setCheck(item, TagRuns::nextCheck(rowCheck(row), firstCheck(row)));
        return;
    }
    QMenu menu(this);
    QAction *remove = menu.addAction(Languages::text(Languages::Cons_DelTag));
    remove->setData(QStringLiteral("DelTag"));
    if (menu.exec(QCursor::pos()) == remove)
        m.SubDeleteTAG(item->text(1));
}

void WinTags::ButtonAdd_Action()
{
    raise();
    activateWindow();
    const int count = rowCount();
    if (count > 0 && rowName(count - 1).trimmed().isEmpty())
        return;
    ListTags->setFocus();
    // A new name is carried by no record yet: checked, it is added to all.
    QTreeWidgetItem *item = addRow(QString(), TagRuns::Check::Off, TagRuns::Check::On);
    m_editedRow = rowCount() - 1;
    ListTags->scrollToItem(item);
    ListTags->editItem(item, 1);
}

void WinTags::ListTags_CellLostFocus(int row)
{
    m_editedRow = -1;
    if (row >= 0 && row < rowCount()) {
        const QString name = rowName(row).trimmed();
        if (Tags::holdsSeparator(name)) {
            delete ListTags->takeTopLevelItem(row);
            ListTags->setCurrentItem(nullptr);
            BVMsg::Warning(Languages::text(Tags::Cons_NameRefused), Tags::refusalText(name), DialogOwner(this));
            return;
        }
        if (name.isEmpty() || m.m_Var_Tags.contains(name)) {
            Beep::sound();
            delete ListTags->takeTopLevelItem(row);
        }
    }
    ListTags->setCurrentItem(nullptr);
}

void WinTags::ButtonApply_Action()
{
    if (!ButtonApply->isEnabled())
        return;
    QStringList names;
    QVector<TagRuns::Check> first;
    QVector<TagRuns::Check> now;
    for (int row = 0; row < rowCount(); ++row) {
        names.append(rowName(row));
        first.append(firstCheck(row));
        now.append(rowCheck(row));
    }
    // The checks stay as they are until the run ended; the window may be
    // gone by then.
    ButtonApply->setEnabled(false);
    m.SubUpdateTag(TagRuns::appliedChange(names, first, now), [window = QPointer<WinTags>(this)] {
        if (window && window->m.m_winTags == window)
            window->SubRefresh();
    });
}

void WinTags::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The designed places in a 240 x 380 window, kept at their edges.
    const int dw = width() - 240;
    const int dh = height() - 380;
    Label1->setGeometry(10, 10, 220 + dw, 30);
    ListTags->setGeometry(10, 50, 220 + dw, 245 + dh);
    ButtonAdd->setGeometry(20, 305 + dh, 24, 24);
    LabelAdd->setGeometry(48, 305 + dh, 182 + dw, 24);
    ButtonApply->setGeometry(20, 340 + dh, 200 + dw, 20);
}

void WinTags::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.fillRect(rect(), kBackground);
}

void WinTags::mousePressEvent(QMouseEvent *event)
{
    // Ends an edit of a name, so its end rule runs.
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void WinTags::closeEvent(QCloseEvent *event)
{
    // The next opening makes a new window, even before this one is deleted.
    if (m.m_winTags == this)
        m.m_winTags.clear();
    QWidget::closeEvent(event);
}

bool WinTags::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListTags->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const QModelIndex index = ListTags->indexAt(press->position().toPoint());
        const bool contextual =
            press->button() == Qt::RightButton
            || (press->button() == Qt::LeftButton && (press->modifiers() & Qt::MetaModifier));
        if (index.isValid())
            ListTags_CellClick(index.row(), contextual);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
