/*
 * Runs a real print end to end when the machine allows it: a private CUPS server is started on a
 * socket in a temporary folder, a raw queue is added whose backend writes each job to a file, and
 * the print dialog then prints three pages of two records through it. The server object records a
 * problem instead of running when cupsd or lpadmin is missing, the process is not root, or
 * start-up fails, and the test skips with that text. For the object's life CUPS_SERVER points lp
 * and lpstat at the private server, and it is restored when the object goes.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

#include "common/testbytes.h"
#include "output/printfixture.h"
#include "output/printsystem.h"
#include "output/winprint.h"

namespace {

// A print server of the test's own, on a socket in its folder, with one
// queue "Test_Printer" whose backend writes every job into a folder. The
// documents go through the queue unchanged (a raw queue), so what lands in
// the folder is what `lp` was given.
class TestPrintServer
{
public:
    QTemporaryDir root{QStringLiteral("/tmp/kx-cups-XXXXXX")};
    QString out;
    QString problem; // why the server could not run here; "" when it runs

    TestPrintServer()
    {
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
        const QString lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin", "/sbin"});
        if (cupsd.isEmpty() || lpadmin.isEmpty()) {
            problem = QStringLiteral("cupsd or lpadmin is not installed");
            return;
        }
        if (::geteuid() != 0) {
            problem = QStringLiteral("a print server of its own needs root");
            return;
        }
        const QString r = root.path();
        // Gives group and others the rights to read and enter the root, which QTemporaryDir
        // creates for its owner alone.
        QFile::setPermissions(r, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                     | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // There is one sub-folder for each path named in the two configuration files, plus out for
        // the printed jobs and bin/backend for the queue's backend.
        for (const char *sub : {"etc", "spool", "tmp", "cache", "state", "log", "out", "bin/backend"})
            QDir().mkpath(r + "/" + sub);
        out = r + "/out";
        // ServerBin points at the private bin folder, so the server's helper programs are linked
        // in from the system's CUPS folder.
        QFile::link("/usr/lib/cups/daemon", r + "/bin/daemon");
        QFile::link("/usr/lib/cups/notifier", r + "/bin/notifier");
        // The server listens only on the socket in its root, with browsing and the web interface
        // off and every request allowed without authentication.
        TestBytes::writeFile(r + "/etc/cupsd.conf",
                             ("Listen " + r + "/cups.sock\nLogLevel warn\nBrowsing Off\nWebInterface No\n"
                              "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                                 .toUtf8());
        QString files;
        // Each key points into the root; for example, RequestRoot becomes the root path followed
        // by /spool. Only DataDir stays on the system's shared files.
        for (const auto &[key, sub] : {std::pair{"ServerRoot", "/etc"}, {"RequestRoot", "/spool"}, {"TempDir", "/tmp"},
                                       {"CacheDir", "/cache"}, {"StateDir", "/state"}, {"ServerBin", "/bin"},
                                       {"ErrorLog", "/log/error_log"}, {"AccessLog", "/log/access_log"},
                                       {"PageLog", "/log/page_log"}})
            files += QString::fromLatin1(key) + " " + r + sub + "\n";
        TestBytes::writeFile(r + "/etc/cups-files.conf", (files + "DataDir /usr/share/cups\n").toUtf8());
        const QString backend = r + "/bin/backend/kxfile";
        // Called with no arguments, the backend lists its device. For a job it takes the folder
        // from DEVICE_URI after kxfile:, then writes the file named by the sixth argument, or
        // standard input when there are fewer arguments, to job- plus the job id in that folder.
        TestBytes::writeFile(backend, "#!/bin/sh\n"
                                      "[ $# -eq 0 ] && { echo 'direct kxfile \"Unknown\" \"Test\"'; exit 0; }\n"
                                      "folder=\"${DEVICE_URI#kxfile:}\"\n"
                                      "if [ $# -ge 6 ]; then cat \"$6\"; else cat; fi > \"$folder/job-$1\"\n");
        // Owned by root and closed to others, so the server runs it as root.
        QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        m_server.setProcessChannelMode(QProcess::MergedChannels);
        // -f keeps cupsd in the foreground, so QProcess owns the process and can stop it.
        m_server.start(cupsd, {"-f", "-c", r + "/etc/cupsd.conf", "-s", r + "/etc/cups-files.conf"});
        // The appearance of the socket marks the server ready; if it never appears within 15
        // seconds, the merged output gives the reason.
        if (!m_server.waitForStarted() || !QTest::qWaitFor([&] { return QFileInfo::exists(r + "/cups.sock"); }, 15000)) {
            problem = QStringLiteral("cupsd did not start: ") + QString::fromLocal8Bit(m_server.readAll());
            return;
        }
        // The old value, and whether it was set at all, are kept before CUPS_SERVER is pointed at
        // the socket, so the destructor can restore them.
        m_oldServer = qgetenv("CUPS_SERVER");
        m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
        qputenv("CUPS_SERVER", QFile::encodeName(r + "/cups.sock"));
        QProcess admin;
        admin.setProcessChannelMode(QProcess::MergedChannels);
        // Adds and enables Test_Printer on the kxfile device for the out folder, with the raw
        // model, so documents pass through unchanged.
        admin.start(lpadmin, {"-p", "Test_Printer", "-E", "-v", "kxfile:" + out, "-m", "raw"});
        if (!admin.waitForFinished(15000) || admin.exitCode() != 0)
            problem = QStringLiteral("lpadmin failed: ") + QString::fromLocal8Bit(admin.readAll());
    }
    ~TestPrintServer()
    {
        // An earlier value is put back; when there was none, the variable is removed if it is set
        // now.
        if (m_hadServer)
            qputenv("CUPS_SERVER", m_oldServer);
        else if (!m_oldServer.isNull() || qEnvironmentVariableIsSet("CUPS_SERVER"))
            qunsetenv("CUPS_SERVER");
        // The server is asked to end and is killed if it has not ended within 10 seconds.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
        }
    }

private:
    QProcess m_server;
    QByteArray m_oldServer;
    bool m_hadServer = false;
};

} // namespace

TEST(PrintCups, EveryPageReachesAFileBackedPrinterUnchanged)
{
    TestPrintServer server;
    if (!server.problem.isEmpty())
        GTEST_SKIP() << server.problem.toStdString();

    PrintAlone f;
    ProcessRunner::setFake({}); // the real lp and lpstat
    const PrintSystem::Printers printers = PrintSystem::printers();
    // lpstat must list the private queue; if it does not, the printing system's problem is shown.
    EXPECT_TRUE(printers.names.contains("Test_Printer")) << printers.problem.toStdString();

    TestBytes::writeFile(f.app + "/PrintSetup.plist",
                         PrintJob::pageSetupText({"Test_Printer", "A4", "2", "0.9"}).toUtf8());
    const QByteArray pdf1 = TestBytes::pdf({"one"});
    const QByteArray pdf2 = TestBytes::pdf({"two"});
    const QByteArray jpeg = TestBytes::jpeg();
    // Three pages across two records: each page becomes one job, hence the three files awaited
    // below.
    f.addRecord({page(pdf1, "application/pdf"), page(jpeg, "image/jpeg")});
    f.addRecord({page(pdf2, "application/pdf")});
    f.selectAll();
    // A print folder whose path has blanks, a quote and a dollar sign.
    const QString caches = f.dir.filePath("it's a $HOME");
    QDir().mkpath(caches + "/Print");
    App::CachesPath = caches;

    WinPrint *w = new WinPrint(f.m.output());
    w->Event_Open();
    EXPECT_TRUE(w->ButtonPrint->isEnabled());
    w->SubPrint();
    // The dialog is accepted once the print has been handed on; the test deletes it afterwards.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->result() == QDialog::Accepted; }, 20000));
    delete w;
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join("\n").toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return PrintFixture::namesIn(server.out).size() == 3; }, 20000))
        << PrintFixture::namesIn(server.out).join(" ").toStdString();
    QList<QByteArray> printed;
    for (const QString &name : PrintFixture::namesIn(server.out)) {
        // The backend may still be writing: wait for the whole document.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(server.out + "/" + name).size() > 0; }, 5000)) << qPrintable(name);
        printed << PrintFixture::bytesOf(server.out + "/" + name);
    }
    // Job order is not checked: both lists are sorted, so the comparison asks only that each page
    // arrived once with its bytes unchanged.
    std::sort(printed.begin(), printed.end());
    QList<QByteArray> expected{pdf1, jpeg, pdf2};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(printed, expected);
}
