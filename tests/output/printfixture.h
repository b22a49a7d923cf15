#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "kit/menubutton.h"
#include "app/app.h"
#include "archive/archivesession.h"
#include "common/archivebuilder.h"
#include "common/controllerhost.h"
#include "common/listwait.h"
#include "common/popupmenus.h"
#include "common/standinports.h"
#include "doclist/bvlistbox.h"
#include "doclist/docrow.h"
#include "kit/bvmsg.h"
#include "common/testwindow.h"
#include "platform/processrunner.h"
#include "viewer/viewstore.h"
#include "kit/windowcontrols.h"
#include "output/outputcontroller.h"

// A main window (or what stands for one: the session, the controls, the
// output controller) over an archive in a temporary folder, with the
// application and caches folders there too; messages, programs and the
// opener are recorded instead of shown or run. Programs succeed unless
// `answer` says otherwise.
template <class Window>
struct PrintFixtureOn
{
    QTemporaryDir dir;
    QString app;
    QString caches;
    TestWindow m;

    QStringList messages; // "Operation|title|text"
    QVector<ProcessRunner::Call> calls;
    std::function<ProcessRunner::Result(const ProcessRunner::Call &)> answer;
    QStringList opened;

    PrintFixtureOn()
    {
        app = dir.filePath(QStringLiteral("Kartovex"));
        caches = app + QStringLiteral("/Caches");
        QDir().mkpath(caches + QStringLiteral("/Print"));
        QDir().mkpath(caches + QStringLiteral("/KartovexFiles"));
        App::AppPath = app;
        App::CachesPath = caches;
        const QString file = dir.filePath(QStringLiteral("a.kartovexdb"));
        EXPECT_TRUE(ArchiveBuilder().write(file));
        m.session().setFile(file);
        EXPECT_TRUE(m.session().open());
        BVMsg::setScript([this](const BVMsg::Shown &s) {
            messages << s.operation + u'|' + s.title + u'|' + s.text;
            return QStringLiteral("yes");
        });
        ProcessRunner::setFake([this](const ProcessRunner::Call &call) {
            calls << call;
            if (answer)
                return answer(call);
            ProcessRunner::Result ok;
            ok.started = true;
            ok.exitCode = 0;
            return ok;
        });
        ViewStore::setOpener([this](const QString &path) {
            opened << path;
            return true;
        });
    }
    ~PrintFixtureOn()
    {
        BVMsg::setScript({});
        ProcessRunner::setFake({});
        ViewStore::setOpener({});
        App::AppPath.clear();
        App::CachesPath.clear();
    }

    // A record with its pages, listed as the last row of the list.
    qint64 addRecord(const QVector<ArchivePage> &pages)
    {
        ArchiveRecord record;
        record.name = QStringLiteral("ACME");
        record.pages = pages;
        ArchiveWriter writer(m.session().file());
        const qint64 id = writer.add(record);
        EXPECT_TRUE(writer.commit());
        m.controls().BVListItems->AddRow(QStringLiteral("IN"));
        m.controls().BVListItems->setCell(m.controls().BVListItems->LastIndex(), DocRow::CellID, QString::number(id));
        return id;
    }
    // n records of one page each, all selected.
    void addSelectedRecords(int n, const ArchivePage &page)
    {
        for (int i = 0; i < n; ++i)
            addRecord({page});
        selectAll();
    }
    void selectAll()
    {
        for (qint64 r = 0; r < m.controls().BVListItems->ListCount(); ++r)
            m.controls().BVListItems->setSelected(r, true);
    }

    QString print() const { return caches + QStringLiteral("/Print"); }
    QString share() const { return caches + QStringLiteral("/KartovexFiles"); }
    static QStringList namesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The calls as "program arg arg ..." lines, paths relative to the caches folder.
    QStringList callLines() const
    {
        QStringList lines;
        for (const ProcessRunner::Call &c : calls) {
            QStringList parts{c.program};
            for (QString a : c.arguments)
                parts << a.replace(caches + u'/', QString());
            lines << parts.join(u' ');
        }
        return lines;
    }
};

using PrintFixture = PrintFixtureOn<TestWindow>;

// The selected rows shared by the row `tag` ("Email", "ShowDoc", "ShowZip")
// of the toolbar's share menu, as the user picks it.
inline void share(TestWindow &m, const QString &tag)
{
    // The list's selection enables the button, as the list tells its owner.
    m.output().enablePrintShare(true, true);
    PopupMenus::choose([&m] { emit m.controls().ButtonShare->Action(); }, tag);
}

// The output controller alone, on the controller host: the list it reads is
// the host's list control, handed out by the list's stand-in port; the
// preferences' choices are a stand-in's.
struct OutputAlone
{
    ControllerHost host;
    StandIn::DocList docList;
    StandIn::Preferences preferences;
    OutputController controller{host, host.ui, host.session, host.ports};

    OutputAlone()
    {
        docList.list = host.ui.BVListItems;
        host.ports.docList = &docList;
        host.ports.preferences = &preferences;
    }
    ArchiveSession &session() { return host.session; }
    WindowControls &controls() { return host.ui; }
    // The settings of the output controller and of the preferences, as the
    // test window's are read and changed.
    const SettingsValues settings()
    {
        SettingsValues values;
        static_cast<OutputSettings &>(values) = controller.settings();
        static_cast<PreferencesSettings &>(values) = preferences.settings();
        return values;
    }
    void changeSettings(const std::function<void(SettingsValues &)> &change)
    {
        SettingsValues values = settings();
        change(values);
        controller.settingsRead(values);
        preferences.settingsRead(values);
    }
    OutputController &output() { return controller; }
};

using PrintAlone = PrintFixtureOn<OutputAlone>;

inline ArchivePage page(const QByteArray &bytes, const QString &typ, const QString &fileName = {})
{
    ArchivePage p;
    p.image = bytes;
    p.typ = typ;
    p.fileName = fileName;
    return p;
}
