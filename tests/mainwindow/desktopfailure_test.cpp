#include "kit/menubutton.h"
#include "app/app.h"
#include "archive/archivesession.h"
#include "common/listcontrols.h"
#include "common/listwait.h"
#include "common/popupmenus.h"
#include "common/temparchive.h"
#include "common/testsql.h"
#include "common/viewercontrols.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "kit/desktopfailure.h"
#include "kit/languages.h"
#include "kit/canvas.h"
#include "common/testwindow.h"
#include <QMainWindow>
#include "mainwindow/mainmenu.h"
#include "common/messagelog.h"
#include "platform/desktop.h"
#include "platform/processrunner.h"
#include "viewer/docview.h"
#include "kit/windowcontrols.h"
#include "output/outputcontroller.h"
#include "viewer/viewercontroller.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// xdg-open and xdg-email as a desktop without a handler answers them: each
// call writes its program name to a log, then the program ends with `exitCode` (3 is
// xdg-open's "no method available"). They come first on PATH while the
// object lives.
class FakeDesktop
{
public:
    explicit FakeDesktop(int exitCode = 3) : m_path(qgetenv("PATH"))
    {
        for (const char *name : {"xdg-open", "xdg-email"}) {
            QFile script(m_dir.filePath(QLatin1String(name)));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\necho \"$0\" >> '%1'\nexit %2\n")
                             .arg(log(), QString::number(exitCode))
                             .toUtf8());
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    ~FakeDesktop() { qputenv("PATH", m_path); }
    FakeDesktop(const FakeDesktop &) = delete;
    FakeDesktop &operator=(const FakeDesktop &) = delete;

    QString log() const { return m_dir.filePath(QStringLiteral("calls.log")); }
    int calls() const
    {
        QFile file(log());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

// A main window on an archive of one record with one PDF page, caches in a
// temporary folder.
struct DesktopMain
{
    TempArchive a;
    QTemporaryDir caches;
    QString savedCaches = App::CachesPath;
    TestWindow m;
    DesktopMain()
    {
        ArchiveRecord r;
        r.name = QStringLiteral("Garage");
        r.pages = {pdfPage(QStringLiteral("Facture"), QStringLiteral("facture.pdf"))};
        a.add(r);
        App::CachesPath = caches.path();
        TestSql::setFile(m.session().connection(), a.path);
        TestSql::connect(m.session().connection());
        m.widget().resize(1200, 800);
        m.widget().show();
    }
    ~DesktopMain() { App::CachesPath = savedCaches; }
};

// The record shared by e-mail from the share menu: its page is copied, then
// handed to the mail composer.
void mailTheRecord(DesktopMain &d)
{
    d.m.docList().SubReadItem();
    ASSERT_TRUE(waitForList(d.m));
    d.m.controls().BVListItems->setSelected(0, true);
    ListControls::selectionChanged(d.m);
    PopupMenus::choose([&d] { emit d.m.controls().ButtonShare->Action(); }, QStringLiteral("Email"));
}

} // namespace

// Each request that no application took is told, naming what it was about.
TEST(DesktopFailure, WhatNoApplicationTookIsToldByName)
{
    FakeDesktop desktop;
    DesktopMain d;
    const QString folder = d.caches.path();
    const struct
    {
        const char *what;
        std::function<void()> request;
        QString title;
    } cases[] = {
        {"a document's pages", [&] { d.m.viewer().SubOpenInPreview(QStringLiteral("1")); },
         QString::fromUtf8("Aucune application n'a pu ouvrir «\u00a0facture.pdf\u00a0».")},
        {"the file manager", [&] { Desktop::openFolder(folder); },
         Languages::fillFirst(Languages::text(Languages::Cons_NoApplication), u"$$", QDir(folder).dirName())},
        {"an address", [&] { Desktop::openAddress(QUrl(QStringLiteral("https://example.org/a"))); },
         Languages::fillFirst(Languages::text(Languages::Cons_NoApplication), u"$$",
                              QStringLiteral("https://example.org/a"))},
        {"a new message", [&] { mailTheRecord(d); }, Languages::text(Languages::Cons_NoMailApplication)},
    };
    for (const auto &c : cases) {
        MessageLog messages;
        const int before = desktop.calls();
        c.request();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.isEmpty(); }, 10000)) << c.what;
        EXPECT_EQ(desktop.calls(), before + 1) << c.what;
        EXPECT_EQ(messages.shown.first().operation, QStringLiteral("Warning")) << c.what;
        EXPECT_EQ(messages.shown.first().title, c.title) << c.what;
        EXPECT_EQ(messages.shown.first().text, Languages::text(Languages::Cons_NoApplicationInfo)) << c.what;
    }
}

// A handler that took the request, or is still busy with it, leaves nothing
// to say.
TEST(DesktopFailure, AnOpeningTheDesktopTookSaysNothing)
{
    DesktopMain d;
    MessageLog messages;
    for (const ProcessRunner::Result &answer : {ProcessRunner::Result{true, 0, false, {}},
                                                ProcessRunner::Result{true, -1, true, {}}}) {
        QStringList calls;
        ProcessRunner::setFake([&](const ProcessRunner::Call &call) {
            calls << call.program;
            return answer;
        });
        d.m.viewer().SubOpenInPreview(QStringLiteral("1"));
        // The pages are written off the window's thread first.
        ASSERT_TRUE(waitForSettled());
        mailTheRecord(d);
        // The answers come from the event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }, 10000)) << calls.join(u' ').toStdString();
        QCoreApplication::processEvents();
        ProcessRunner::setFake({});
        EXPECT_EQ(calls, QStringList({"xdg-open", "xdg-email"}));
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

// Without a viewer for it, the user guide is shown on the document page.
TEST(DesktopFailure, UserGuideShowsInTheDocumentPageWhenNoViewerOpensIt)
{
    FakeDesktop desktop;
    DesktopMain d;
    MessageLog messages;
    ASSERT_TRUE(d.m.menu().choose(&d.m.widget(), QStringLiteral("HelpUserGuide")));
    const QString guide = QDir(d.caches.path()).filePath(QStringLiteral("UserGuide.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.m.controls().MainPage->Value() == 1; }, 10000));
    EXPECT_EQ(desktop.calls(), 1);
    EXPECT_EQ(d.m.controls().HTMLScan->file(), guide);
    ASSERT_TRUE(waitForSettled());
    EXPECT_EQ(d.m.controls().HTMLScan->kind(), DocView::Kind::Pdf);
    // The bar titles the guide as it titles a record of that name, and
    // another name otherwise.
    const QImage guideTitle = ViewerDrive::titleBar(d.m);
    d.m.controls().BVListItems->AddRow(QStringLiteral("IN"));
    const qint64 row = d.m.controls().BVListItems->LastIndex();
    d.m.controls().BVListItems->setCell(row, DocRow::CellCompany, Languages::text(Languages::Cons_HelpItem));
    d.m.controls().BVListItems->setListIndex(row);
    d.m.viewer().SubReadView(QString());
    EXPECT_EQ(ViewerDrive::titleBar(d.m), guideTitle);
    d.m.controls().BVListItems->setCell(row, DocRow::CellCompany, QStringLiteral("Garage"));
    EXPECT_NE(ViewerDrive::titleBar(d.m), guideTitle);
    EXPECT_TRUE(messages.shown.isEmpty());

    // While a record is being added, the form stays: the failure is told.
    d.m.controls().MainPage->setValue(2);
    ASSERT_TRUE(d.m.menu().choose(&d.m.widget(), QStringLiteral("HelpUserGuide")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.isEmpty(); }, 10000));
    EXPECT_EQ(d.m.controls().MainPage->Value(), 2);
    EXPECT_EQ(messages.shown.first().title, Languages::fillFirst(Languages::text(Languages::Cons_NoApplication), u"$$",
                                                                 QStringLiteral("UserGuide.pdf")));
}

TEST(DesktopFailure, MessageNamesAFileByItsNameAndAnAddressWhole)
{
    const struct
    {
        Error failure;
        const char *fr;
        const char *en;
    } cases[] = {
        {{"/tmp/Caches/UserGuide.pdf", Desktop::OpenFailed}, "Aucune application n'a pu ouvrir «\u00a0UserGuide.pdf\u00a0».",
         "No application could open “UserGuide.pdf”."},
        {{"/tmp/Caches/KartovexFiles", Desktop::OpenFailed}, "Aucune application n'a pu ouvrir «\u00a0KartovexFiles\u00a0».",
         "No application could open “KartovexFiles”."},
        {{"mailto:a@b.org", Desktop::OpenFailed}, "Aucune application n'a pu ouvrir «\u00a0mailto:a@b.org\u00a0».",
         "No application could open “mailto:a@b.org”."},
        {{"", Desktop::MailFailed}, "Aucune application de messagerie n'a pu préparer le message.",
         "No mail application could prepare the message."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DesktopFailure::message(c.failure, QStringLiteral("fr")).title, QString::fromUtf8(c.fr));
        EXPECT_EQ(DesktopFailure::message(c.failure, QStringLiteral("en")).title, QString::fromUtf8(c.en));
    }
}
