#include "archive/winadddb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QPushButton>

#include "app/app.h"
#include "app/settings.h"
#include "archive/archivenames.h"
#include "archive/archivesession.h"
#include "archive/backup.h"
#include "archive/fileerrors.h"
#include "kit/bvmsg.h"
#include "kit/dialogparts.h"
#include "kit/languages.h"
#include "kit/pictures.h"
#include "kit/retinacanvas.h"
#include "archive/archivecontroller.h"
#include "platform/beep.h"
#include "platform/fileops.h"

namespace ArchiveName {

QString filtered(const QString &text)
{
    QString result = text;
    for (const QChar c : {u':', u';', u'/', u'\\', u'|'})
        result.replace(c, u'-');
    return result;
}

QStringList folderEntries(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString typedBase(const QString &text) { return ArchiveNames::baseName(text).trimmed(); }

QString targetFileName(const QString &text) { return typedBase(text) + ArchiveNames::extension(); }

Verdict check(const QString &text, const QString &folder, bool editMode, const QString &openArchive)
{
    const QString base = typedBase(text);
    if (folder.isEmpty() || base.isEmpty())
        return Verdict::Refused;
    // A base of dots only or with a leading dot makes a hidden file, and text
    // after the extension would be cut away unseen.
    if (base.startsWith(u'.'))
        return Verdict::Hidden;
    const QString trimmed = text.trimmed();
    const qsizetype extensionAt = trimmed.indexOf(ArchiveNames::extension(), 0, Qt::CaseInsensitive);
    if (extensionAt >= 0 && extensionAt + ArchiveNames::extension().size() != trimmed.size())
        return Verdict::AfterExtension;
    // In rename mode the open archive does not take its own name: the file
    // itself, as the file system tells files apart ("MINE" beside "Mine" is
    // another file on Linux, the same one where case is ignored).
    const QDir dir(folder);
    const QString openFile = editMode && !openArchive.isEmpty() ? dir.filePath(openArchive) : QString();
    const auto isOpenArchive = [&openFile](const QString &path) {
        return !openFile.isEmpty() && Backup::sameFile(path, openFile);
    };
    for (const QString &entry : folderEntries(folder)) {
        const QString name = entry.trimmed();
        if (!name.endsWith(ArchiveNames::extension(), Qt::CaseInsensitive))
            continue;
        // Bases compare as the file system compares names: exactly.
        if (ArchiveNames::baseName(name) != base)
            continue;
        const QString path = dir.filePath(entry);
        if (!ArchiveNames::isArchiveFile(path) || isOpenArchive(path))
            continue;
        return Verdict::Taken;
    }
    const QString target = targetFileName(text);
    if (FileOps::safeBaseName(target) != target || !FileOps::joinInside(folder, target, nullptr))
        return Verdict::Refused;
    // Whatever stands at the file's place takes the name: a folder, a pipe.
    const QString path = dir.filePath(target);
    if (ArchiveNames::placeOf(path) != ArchiveNames::Place::Free && !isOpenArchive(path))
        return Verdict::Taken;
    if (!ArchiveNames::fitsFolder(folder, target))
        return Verdict::TooLong;
    return Verdict::Usable;
}

QString warning(Verdict verdict, const QString &lang)
{
    switch (verdict) {
    case Verdict::Taken:
        return Languages::text(Languages::Cons_NameError, lang);
    case Verdict::Hidden:
        return Languages::text(WinAddDB::Cons_NameHidden, lang);
    case Verdict::AfterExtension:
        return Languages::text(WinAddDB::Cons_NameAfterExtension, lang);
    case Verdict::TooLong:
        return Languages::text(WinAddDB::Cons_NameTooLong, lang);
    case Verdict::Refused:
    case Verdict::Usable:
        break;
    }
    return {};
}

} // namespace ArchiveName

namespace {

// The title keeps its one line: a wide system font gets a smaller size.
void setTitle(QLabel *title, const QString &text)
{
    QFont font = title->font();
    font.setPixelSize(18);
    while (font.pixelSize() > 12 && QFontMetrics(font).horizontalAdvance(text) > title->width())
        font.setPixelSize(font.pixelSize() - 1);
    title->setFont(font);
    title->setText(text);
}

} // namespace

void WinAddDB::Open(ArchiveController &main, qint64 mode)
{
    // A closed window is discarded: the next opening starts afresh.
    WinAddDB window(main);
    window.Event_Open(mode);
    window.exec();
}

WinAddDB::WinAddDB(ArchiveController &main) : Owned(main.shell.dialogOwner()), m_main(main)
{
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedSize(520, 220);
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    using DialogParts::button;
    using DialogParts::label;
    using DialogParts::pixelFont;
    const QFont system = pixelFont(13);
    const QFont small = pixelFont(11);

    CanvasDB = new RetinaCanvas(this);
    CanvasDB->setBackdrop(Pictures::PicDB());
    CanvasDB->setGeometry(20, 20, 64, 64);
    LabelTitle = label(this, QString(), pixelFont(18, true), Qt::AlignLeft | Qt::AlignVCenter, QRect(150, 20, 350, 30));
    setTitle(LabelTitle, Languages::text(Languages::Cons_CreateNewDB));
    LabelInfo = label(this, Languages::lineBreaks(Languages::text(Cons_AddDBinfo)), small, Qt::AlignLeft | Qt::AlignTop,
                      QRect(150, 50, 350, 67));
    LabelInfo->setWordWrap(true);
    Label8 = label(this, Languages::text(Languages::Cons_Name), small, Qt::AlignRight | Qt::AlignVCenter,
                   QRect(20, 136, 118, 20));
    FieldName = new QLineEdit(this);
    FieldName->setFont(system);
    FieldName->setGeometry(150, 135, 350, 22);
    FieldName->setMaxLength(64);
    // The warning band: light blue with a darker rim.
    RecError = DialogParts::warningBand(this, QColor(0x3A, 0x94, 0xC0), QColor(0x66, 0xCC, 0xFF),
                                        QRect(10, 180, 286, 20));
    LabelError = label(this, Languages::text(Languages::Cons_NameError), pixelFont(11, true), Qt::AlignCenter,
                       QRect(10, 182, 286, 18));
    DialogParts::inked(LabelError, Qt::black);
    ButtonCancel = button(this, Languages::text(Languages::Cons_Cancel), QRect(308, 180, 100, 20));
    ButtonOK = button(this, QStringLiteral("OK"), QRect(420, 180, 80, 20));
    ButtonOK->setDefault(true);
    ButtonOK->setEnabled(false);
    showWarning(false);
    setWindowTitle(LabelTitle->text());
    FieldName->setFocus();

    connect(FieldName, &QLineEdit::textChanged, this, &WinAddDB::FieldName_TextChange);
    connect(ButtonOK, &QPushButton::clicked, this, &WinAddDB::ButtonOK_Action);
    connect(ButtonCancel, &QPushButton::clicked, this, &WinAddDB::ButtonCancel_Action);
}

WinAddDB::~WinAddDB() = default;

void WinAddDB::Event_Open(qint64 mode)
{
    if (mode == 0) {
        EditMode = false;
        setTitle(LabelTitle, Languages::text(Languages::Cons_CreateNewDB));
    } else if (mode == 1) {
        EditMode = true;
        setTitle(LabelTitle, Languages::text(Cons_DBedit));
        const QSignalBlocker quiet(FieldName);
        FieldName->setText(ArchiveNames::baseName(m_main.settings().LastOpenDB));
        FieldName_TextChange();
    }
    setWindowTitle(LabelTitle->text());
    showWarning(false);
}

void WinAddDB::FieldName_TextChange()
{
    const QString text = FieldName->text();
    const QString kept = ArchiveName::filtered(text);
    if (kept != text) {
        // Writing the field back runs this handler again with the kept text.
        const int cursor = FieldName->cursorPosition();
        FieldName->setText(kept);
        FieldName->setCursorPosition(cursor);
        return;
    }
    SubCheckOK();
}

void WinAddDB::SubCheckOK()
{
    showWarning(false);
    const auto verdict = ArchiveName::check(FieldName->text(), m_main.archiveFolder(), EditMode, m_main.settings().LastOpenDB);
    const QString warning = ArchiveName::warning(verdict);
    if (!warning.isEmpty())
        LabelError->setText(warning);
    showWarning(!warning.isEmpty());
    ButtonOK->setEnabled(verdict == ArchiveName::Verdict::Usable);
}

bool WinAddDB::warningShown() const { return !RecError->isHidden(); }

void WinAddDB::showWarning(bool shown)
{
    RecError->setVisible(shown);
    LabelError->setVisible(shown);
}

void WinAddDB::SubFileError(const DialogOwner &owner, qint64 code)
{
    qWarning("rename: file error %lld", static_cast<long long>(code));
    BVMsg::Error(FileErrors::title(code), FileErrors::text(code), owner);
}

void WinAddDB::ButtonOK_Action()
{
    if (!ButtonOK->isEnabled())
        return;
    // The index worker and the writes in line write to the open file: no
    // switch under them.
    if (m_main.fileBusy()) {
        Beep::sound();
        return;
    }
    const QString target = ArchiveName::targetFileName(FieldName->text());
    const QString openFile = m_main.session ? m_main.session->file() : QString();
    const QString previous = openFile.isEmpty() ? m_main.settings().LastOpenDB : QFileInfo(openFile).fileName();

    if (!EditMode) {
        // The creation reports its own failure; the archive open before
        // comes back instead of a second attempt under the new name.
        if (m_main.SubDBCreateNew(target))
            m_main.SubDBOpen(target);
        else if (!previous.isEmpty())
            m_main.SubDBOpen(previous);
        accept();
        return;
    }

    if (openFile.isEmpty()) {
        SubFileError(m_main.shell.dialogOwner(), FileOps::NotFound);
        return;
    }
    // Its own name (or one the file system does not tell from it): the
    // archive opens again as it is, and nothing moves.
    const QString targetPath = QFileInfo(openFile).dir().filePath(target);
    if (Backup::sameFile(openFile, targetPath)) {
        m_main.SubDBOpen(previous);
        accept();
        return;
    }
    // Renamed while no connection of ours is open on it, with what another
    // program committed to its log played in first: the file moves whole,
    // and one that another program keeps open in WAL stays where it is.
    m_main.session->close();
    const int code = Backup::moveArchive(openFile, targetPath, Backup::kCopyWaitMs);
    if (code != FileOps::NoError) {
        m_main.SubDBOpen(previous);
        if (code == Backup::OtherProgramOpen)
            BVMsg::Error(Languages::text(Cons_DBedit),
                         Languages::text(Cons_RenameHeldOpen) + QStringLiteral("\r")
                             + QDir::toNativeSeparators(openFile),
                         m_main.shell.dialogOwner());
        else if (code == Backup::OtherProgramWriting)
            BVMsg::Error(Languages::text(Cons_DBedit),
                         Languages::text(Backup::Cons_OtherProgramWriting) + QStringLiteral("\r")
                             + QDir::toNativeSeparators(openFile),
                         m_main.shell.dialogOwner());
        else
            SubFileError(m_main.shell.dialogOwner(), code);
        return;
    }
    m_main.SubDBOpen(target);
    accept();
}

void WinAddDB::ButtonCancel_Action() { QDialog::reject(); }

void WinAddDB::reject() { ButtonCancel_Action(); }
