/*
 * Shows a modal sheet that adds a folder. prepare picks the first free code and proposes a name.
 * SubCheckOK enables OK only with an open session, a free code and a name not already in use.
 * SubAddFolder writes the folder off the window's thread through the session. While that write
 * runs, m_adding disables the controls and makes reject ignore Escape and the close button. The
 * result callback either reports the failure and checks again, or marks the new folder in the
 * navigation list and closes. SheetCanvas hands painting and clicks back to the sheet, so both
 * canvases draw from FolderColor.
 */
#include "navigation/winaddfolder.h"

#include "archive/archivesession.h"
#include "archive/writerun.h"
#include "kit/bvmodule_draw.h"
#include "kit/bvmsg.h"
#include "kit/dialogparts.h"
#include "kit/languages.h"
#include "kit/menubuilder.h"
#include "kit/pictures.h"
#include "kit/canvas.h"
#include "navigation/navigationcontroller.h"
#include "navigation/book.h"
#include "navigation/navlist.h"
#include "navigation/navmenus.h"
#include "navigation/navrows.h"
#include "doclist/doclistport.h"
#include "editor/editorport.h"
#include "kit/windowcontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// A drawn control of the sheet: its painting and its press go to the sheet.
class SheetCanvas : public QWidget
{
public:
    // The press callback is optional. Without one, a click is still consumed.
    SheetCanvas(QWidget *parent, std::function<void(QPainter &)> paint, std::function<void()> press = {})
        : QWidget(parent), m_paint(std::move(paint)), m_press(std::move(press))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        // With no focus, the tab chain skips the drawn controls.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_paint(p);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (m_press)
            m_press();
        // The press is accepted even when there is no handler, so it never reaches the sheet
        // underneath.
        event->accept();
    }

private:
    std::function<void(QPainter &)> m_paint;
    std::function<void()> m_press;
};

} // namespace

// Every control is made here once. prepare fills them for the opening.
WinAddFolder::WinAddFolder(NavigationController &main) : Owned(main.shell.dialogOwner()), m_main(main)
{
    setWindowModality(Qt::WindowModal);
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint);
    // The size is fixed because every control sits at an absolute geometry inside 580 by 272.
    setFixedSize(580, 272);
    createControls();
}

void WinAddFolder::createControls()
{
    using DialogParts::label;
    using DialogParts::pixelFont;
    const QFont small = pixelFont(11);
    const QFont system = pixelFont(13);

    // The warning banner: an orange rounded box.
    RecError = DialogParts::warningBand(this, QColor(255, 128, 0), QColor(255, 204, 102), QRect(10, 232, 280, 20));
    // The banner stays hidden until SubCheckOK finds the name taken.
    RecError->hide();
    LabelError = label(RecError, Languages::text(Languages::Cons_NameError), small, Qt::AlignLeft | Qt::AlignVCenter,
                       QRect(10, 2, 270, 18));

    ButtonCancel = new QPushButton(Languages::text(Languages::Cons_Cancel), this);
    ButtonCancel->setGeometry(368, 232, 100, 20);
    connect(ButtonCancel, &QPushButton::clicked, this, &WinAddFolder::ButtonCancel_Action);

    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setGeometry(480, 232, 80, 20);
    ButtonOK->setDefault(true);
    // OK starts disabled. It is enabled only by SubCheckOK, and by showAdding(false) when a write
    // ends.
    ButtonOK->setEnabled(false);
    connect(ButtonOK, &QPushButton::clicked, this, &WinAddFolder::ButtonOK_Action);

    CanvasColor = new SheetCanvas(
        this, [this](QPainter &g) { CanvasColor_Paint(g); }, [this] { CanvasColor_MouseDown(); });
    CanvasColor->setGeometry(260, 140, 120, 18);

    Label5 = label(this, Languages::text(Languages::Cons_ColorChoice), small, Qt::AlignCenter, QRect(20, 140, 220, 20));
    Label4 = label(this, Languages::text(Languages::Cons_Name), small, Qt::AlignCenter, QRect(20, 110, 220, 20));
    Label3 = label(this, Languages::lineBreaks(Languages::text(Languages::Cons_AddFolderText)), small,
                   Qt::AlignLeft | Qt::AlignTop, QRect(150, 50, 410, 57));
    Label3->setWordWrap(true);

    FieldName = new QLineEdit(this);
    FieldName->setFont(system);
    FieldName->setGeometry(260, 110, 300, 22);
    // Each edit runs SubCheckOK, which asks the archive whether the name is taken.
    connect(FieldName, &QLineEdit::textChanged, this, &WinAddFolder::FieldName_TextChange);

    Labelproject = label(this, Languages::text(Languages::Cons_AddFolder), pixelFont(18, true),
                         Qt::AlignLeft | Qt::AlignVCenter, QRect(150, 14, 410, 30));
    Label6 = label(this, Languages::text(Languages::Cons_CreateSubfolders), small, Qt::AlignCenter,
                   QRect(20, 170, 220, 20));
    Label7 = label(this, Languages::text(Languages::Cons_UseForTotal), small, Qt::AlignCenter, QRect(20, 200, 220, 20));

    CheckTotal = new QCheckBox(Languages::text(Languages::Cons_Yes), this);
    CheckTotal->setFont(system);
    CheckTotal->setGeometry(260, 199, 300, 20);
    CheckTotal->setChecked(true);

    PopupOption = new QComboBox(this);
    PopupOption->setFont(system);
    PopupOption->setGeometry(260, 170, 208, 20);
    // Fills the grouping choices and selects "none".
    PopupOption_Open();

    CanvasFolder = new SheetCanvas(this, [this](QPainter &g) { CanvasFolder_Paint(g); });
    CanvasFolder->setGeometry(20, 20, 64, 64);

    setTabOrder(FieldName, CheckTotal);
    setTabOrder(CheckTotal, PopupOption);
    setTabOrder(PopupOption, ButtonCancel);
    setTabOrder(ButtonCancel, ButtonOK);
}

void WinAddFolder::AddFolder(NavigationController &main)
{
    // The sheet lives on the stack. exec returns once accept or reject has ended it.
    WinAddFolder sheet(main);
    // prepare runs before exec, so the name is proposed and checked before the sheet appears.
    sheet.prepare();
    sheet.exec();
}

void WinAddFolder::prepare()
{
    Labelproject->setText(Languages::text(Languages::Cons_AddFolder));
    RecError->hide();
    // Never a code in use: "64" is looked up too, and with none free the
    // sheet offers no code and OK stays disabled.
    FolderTyp = Book::firstFreeCode(m_main.Var_Book());
    const QString proposed = Languages::text(Languages::Cons_NewFolder)
                             + (FolderTyp.isEmpty() ? QString() : QLatin1Char(' ') + FolderTyp);
    // setText with the same text emits no textChanged, so the check is run directly in that case.
    // Otherwise the connection to FieldName_TextChange runs it.
    if (FieldName->text() == proposed)
        SubCheckOK();
    else
        FieldName->setText(proposed);
    FieldName->selectAll();
    FieldName->setFocus(Qt::OtherFocusReason);
}

void WinAddFolder::FieldName_TextChange() { SubCheckOK(); }

void WinAddFolder::SubCheckOK()
{
    // Without an open session nothing can be checked, so OK is disabled and the banner hidden
    // rather than left showing a stale warning.
    const bool connected = m_main.session->open();
    const QString name = FieldName->text().trimmed();
    if (!connected || name.isEmpty() || FolderTyp.isEmpty()) {
        RecError->hide();
        ButtonOK->setEnabled(false);
        return;
    }
    const bool taken = Book::nameTaken(m_main.session->connection(), name);
    RecError->setVisible(taken);
    ButtonOK->setEnabled(!taken);
}

// The item data are the option numbers: company 1, reference 2, category 3, none 0.
// insertSeparator(3) pushes "none" to index 4, the index that setCurrentIndex selects. An entry
// added before it would shift that index.
void WinAddFolder::PopupOption_Open()
{
    PopupOption->clear();
    PopupOption->addItem(m_main.ports.docList->Var_Company(), 1);
    PopupOption->addItem(m_main.ports.docList->Var_Reference(), 2);
    PopupOption->addItem(m_main.ports.docList->Var_Category(), 3);
    PopupOption->insertSeparator(3);
    PopupOption->addItem(Languages::text(Languages::Cons_None), 0);
    PopupOption->setCurrentIndex(4);
}

void WinAddFolder::ButtonOK_Action() { SubAddFolder(); }

void WinAddFolder::SubAddFolder()
{
    NavigationController &m = m_main;
    // Ignores a second OK, such as Enter on the default button, while a write is under way.
    if (m_adding)
        return;
    // With no session or no free code, the sheet closes and writes nothing.
    if (!m.session->open() || FolderTyp.isEmpty()) {
        accept();
        return;
    }
    ArchiveSchema::Folder folder;
    folder.id = int(Book::folderId(FolderTyp));
    folder.name = FieldName->text().trimmed();
    folder.typ = FolderTyp;
    // The item data is read, not the index, so the separator does not shift the stored option.
    folder.option = PopupOption->currentData().toInt();
    folder.total = CheckTotal->isChecked();
    folder.color = int(FolderColor);

    // Written off the window's thread: a wait for another copy's write lock
    // holds no window. The sheet stays, its buttons disabled, until the run
    // ends; the folder list and the form's folder pop-up are built again from
    // the session's news of it.
    showAdding(true);
    // The write lambda captures only a copy of the folder, never the sheet, so it touches no
    // widget off the window's thread.
    m.session->writeAside(
        ArchiveSession::Folders, QDateTime(),
        [folder](Database &db) -> Result<QList<qint64>> {
            const Result<void> run = Book::addFolder(db, folder);
            if (!run)
                return run.error();
            return QList<qint64>();
        },
        this, [this, folder](const Result<void> &added) {
            showAdding(false);
            if (!added.ok()) {
                // The sheet stays for another name or a later try.
                BVMsg::Error(Languages::text(Languages::Cons_Error), WriteFailure::message(added.error()),
                             m_main.shell.dialogOwner());
                // After a failure the document list is read again and the name checked again, so a
                // name taken in the meantime shows the banner.
                m_main.ports.docList->SubReadItem();
                SubCheckOK();
                return;
            }
            // The list is marked before accept ends the sheet.
            folderAdded(folder);
            accept();
        });
}

void WinAddFolder::showAdding(bool on)
{
    // m_adding is also what SubAddFolder and reject test.
    m_adding = on;
    ButtonOK->setEnabled(!on);
    ButtonCancel->setEnabled(!on);
    FieldName->setEnabled(!on);
}

void WinAddFolder::folderAdded(const ArchiveSchema::Folder &folder)
{
    NavigationController &m = m_main;
    NavList *nav = m.navigationList();
    // The row whose code matches the new code is marked "1" and selected. Any other row marked "1"
    // is cleared.
    for (int row = 0; row < nav->rowCount(); ++row) {
        const bool isNew = NavRows::sameCode(nav->cell(row, NavRows::CellCode), FolderTyp);
        if (isNew) {
            nav->setCell(row, NavRows::CellMarker, QStringLiteral("1"));
            nav->setSelectedRow(row);
        } else if (nav->cell(row, NavRows::CellMarker) == QLatin1String("1")) {
            nav->setCell(row, NavRows::CellMarker, QString());
        }
    }
    // Only on shell page 2 does the editor's folder choice follow the new folder, by its name.
    if (m.shell.currentPage() == 2) {
        m.ports.editor->selectFolderNamed(folder.name);
    }
    m.ports.docList->SubReadItem();
}

void WinAddFolder::ButtonCancel_Action()
{
    NavigationController &m = m_main;
    // On page 2, the editor's folder choice goes back to the caption of the row marked "1", or to
    // no choice when no row is marked.
    if (m.shell.currentPage() == 2) {
        NavList *nav = m.navigationList();
        const int marked = nav->findRow(NavRows::CellMarker, QStringLiteral("1"));
        m.ports.editor->SubRestoreFolderChoice(marked >= 0 ? std::optional(nav->cell(marked, NavRows::CellCaption))
                                                           : std::nullopt);
    }
    // This calls QDialog::reject directly, since this class's reject override would call back into
    // this method.
    QDialog::reject();
}

// While a write runs, Escape and the close button do nothing and the write's callback ends the
// sheet.
void WinAddFolder::reject()
{
    // The write under way decides how the sheet ends.
    if (!m_adding)
        ButtonCancel_Action();
}

void WinAddFolder::CanvasColor_Paint(QPainter &g)
{
    const int w = CanvasColor->width();
    const int h = CanvasColor->height();
    const int code = int(FolderColor);
    const QImage mask = Pictures::PicColorMask();
    // At most the top-left 32 by 32 pixels of the mask are used, stretched over each area.
    const QRectF maskArea(0, 0, std::min(32, mask.width()), std::min(32, mask.height()));
    g.fillRect(QRect(0, 0, w, h), Pictures::paleFolderColor(code));
    g.drawImage(QRectF(0, 0, w, h), mask, maskArea);
    // The full colour covers all but the right 20 pixels, which keep the pale colour under the
    // menu arrow. On the 120-pixel swatch that makes 100 pixels of colour.
    g.fillRect(QRect(0, 0, w - 20, h), Pictures::folderColor(code));
    g.drawImage(QRectF(0, 0, w - 20, h), mask, maskArea);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(152, 152, 152));
    g.setBrush(Qt::NoBrush);
    g.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 1, 1);
    // The arrow icon changes while MenuOpen is set.
    BVModule::DrawRetina(g, MenuOpen ? Pictures::IcMenuRight() : Pictures::IcMenu(), w - 18, 2);
}

QPoint WinAddFolder::colorMenuPoint() const
{
    // The point is 2 pixels right of the swatch and 134 pixels above its top, which is (382, 6) in
    // the sheet for its geometry, then mapped to the screen.
    return mapToGlobal(QPoint(CanvasColor->x() + CanvasColor->width() + 2, CanvasColor->y() - 134));
}

// MenuOpen is set and the swatch repainted before the pop-up, and both are undone after popUp
// returns. It always returns false.
bool WinAddFolder::CanvasColor_MouseDown()
{
    MenuOpen = true;
    CanvasColor->update();
    // The predicate marks the entry of the current colour.
    const auto entries = NavMenus::colorEntries([this](int code) { return code == FolderColor; });
    const QString tag = MenuBuilder::popUp(entries, colorMenuPoint()).tag;
    // An empty tag means nothing was chosen, and the colour is kept.
    if (!tag.isEmpty()) {
        FolderColor = NavMenus::tagValue(tag);
        // The folder icon is redrawn in the new colour. The swatch is repainted below in any case.
        CanvasFolder->update();
    }
    MenuOpen = false;
    CanvasColor->update();
    return false;
}

void WinAddFolder::CanvasFolder_Paint(QPainter &g)
{
    // The picture is tinted again on each paint from FolderColor.
    const QImage folder = Pictures::tinted(Pictures::PicFolder(), Pictures::folderColor(int(FolderColor)),
                                           Pictures::PicColorMask(), true);
    BVModule::DrawRetina(g, folder, 0, 0);
}
