/*
 * Tests the crash-report path: ErrorReport builds a report body from a Facts record, wraps it with
 * a subject into a mailto link, reads system uptime from a file and captures the active exception.
 * App::Event_UnhandledException asks the user and, on yes, hands the link on. The fixture replaces
 * the question and link-opening steps through ErrorReport::setScript, so tests record what would
 * be asked and opened instead of showing anything. mailtoField decodes a link back, so assertions
 * compare text rather than encoding.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <stdexcept>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/errorreport.h"

namespace {

// The value of one field of a mailto link, decoded back to the text it
// carries (CRLF line breaks back to "\n").
QString mailtoField(const QUrl &link, const QString &name)
{
    // The query is split on raw '&', so a field is found correctly only when the body encodes its
    // own '&' characters.
    const QString query = link.query(QUrl::FullyEncoded);
    for (const QString &pair : query.split(QLatin1Char('&'))) {
        if (pair.section(QLatin1Char('='), 0, 0) == name) {
            // The value is everything after the first '=', percent-decoded as UTF-8.
            QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toLatin1()));
            return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        }
    }
    // The marker lets a test assert that a field, such as an injected cc, is absent.
    return QStringLiteral("<missing>");
}

ErrorReport::Facts someFacts()
{
    ErrorReport::Facts f;
    f.executable = QStringLiteral("kartovex");
    f.fullVersion = QStringLiteral("4.6.0 (160)");
    f.upSeconds = 75;
    // The '%' here must reach the body unchanged, unlike a '%' inside the stack.
    f.systemVersion = QStringLiteral("Debian 100% GNU/Linux 12");
    f.systemUptime = QStringLiteral("3600 sec.");
    f.typeName = QStringLiteral("std::out_of_range");
    return f;
}

TEST(ErrorReport, BodyHasTheReportLinesInOrder)
{
    ErrorReport::Facts f = someFacts();
    // cleanStack replaces the given executable path with "App", turns '%' into a space and ends
    // every line with "\n". So "/opt/k/kartovex(+0x1f) 50%" becomes "App(+0x1f) 50 ".
    f.stack = ErrorReport::cleanStack({QStringLiteral("/opt/k/kartovex(+0x1f) 50%"), QStringLiteral("libc.so")},
                                      {QStringLiteral("/opt/k/kartovex")});
    // "Version" is followed directly by the version text, the up time of 75 becomes "75 sec.", and
    // the system uptime string is copied as given.
    const QString expected = QStringLiteral(
        "Please comment on this error and tell us what you did as operations before the error occurs."
        "\n\n\n\n\n"
        "_____________________________________________________\n"
        "Auto report from kartovex Version4.6.0 (160) :\n\n"
        "Kartovex up time: 75 sec.\n"
        "System version: Debian 100% GNU/Linux 12\n"
        "System up time: 3600 sec.\n\n"
        "std::out_of_range\n"
        "App(+0x1f) 50 \n"
        "libc.so\n");
    EXPECT_EQ(ErrorReport::body(f), expected);
}

TEST(ErrorReport, BodyWithoutStackEndsWithTheTypeName)
{
    EXPECT_TRUE(ErrorReport::body(someFacts()).endsWith(QStringLiteral("\n\nstd::out_of_range\n")));
}

TEST(ErrorReport, MailtoCarriesTheExactTextAndNothingElse)
{
    ErrorReport::Facts f = someFacts();
    // Characters that would end the body or add a field if not encoded.
    f.stack = QStringLiteral("a&cc=evil@example.com?x=1#frag+plus é\n\tnext");
    const QString body = ErrorReport::body(f);
    const QUrl link = ErrorReport::mailto(QStringLiteral("support@example.com"), ErrorReport::subject(), body);

    ASSERT_TRUE(link.isValid());
    // The address is the link's path and the subject and body are query fields, so anything left
    // unencoded would show up as an extra field or fragment.
    EXPECT_EQ(link.scheme(), "mailto");
    EXPECT_EQ(link.path(), "support@example.com");
    EXPECT_EQ(mailtoField(link, QStringLiteral("subject")), "Brovik Kartovex Debug report");
    EXPECT_EQ(mailtoField(link, QStringLiteral("body")), body);
    EXPECT_EQ(mailtoField(link, QStringLiteral("cc")), "<missing>");
    EXPECT_TRUE(link.fragment().isEmpty());
    // Line breaks in the body travel as CRLF; mailtoField turns them back into "\n" before
    // comparing.
    EXPECT_TRUE(link.toEncoded().contains("%0D%0A"));
}

TEST(ErrorReport, MailtoWithoutAddressLeavesTheRecipientOpen)
{
    const QUrl link = ErrorReport::mailto(QString(), ErrorReport::subject(), QStringLiteral("x"));
    ASSERT_TRUE(link.isValid());
    EXPECT_TRUE(link.path().isEmpty());
    // With no recipient the path is empty and the subject is the first query field.
    EXPECT_TRUE(link.toEncoded().startsWith("mailto:?subject="));
}

TEST(ErrorReport, SystemUptimeFromProc)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("uptime"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345.67 54321.00\n");
    file.close();
    // Only the first number counts, and its fraction is dropped: 12345.67 gives "12345 sec.".
    EXPECT_EQ(ErrorReport::systemUptime(path), "12345 sec.");
    // A file that cannot be read gives an empty string.
    EXPECT_EQ(ErrorReport::systemUptime(dir.filePath(QStringLiteral("missing"))), "");
}

TEST(ErrorReport, CurrentErrorNamesTheExceptionType)
{
    try {
        throw std::out_of_range("index");
    } catch (...) {
        // Called inside the catch block, where the thrown exception is still the current one.
        const App::UnhandledError error = ErrorReport::currentError();
        EXPECT_EQ(error.typeName, "std::out_of_range");
        EXPECT_FALSE(error.stack.isEmpty());
    }
}

class UnhandledExceptionTest : public ::testing::Test
{
protected:
    // Both callbacks are reset because the lambdas capture this; a later test must not call into a
    // destroyed fixture.
    void TearDown() override { ErrorReport::setScript({}, {}); }

    void answer(bool yes)
    {
        ErrorReport::setScript(
            [this, yes](const QString &question) {
                questions << question;
                return yes;
            },
            [this](const QUrl &link) { links << link; });
    }

    QStringList questions;
    QList<QUrl> links;
};

TEST_F(UnhandledExceptionTest, WithoutAnErrorNothingIsShown)
{
    answer(true);
    // A null error returns true and asks nothing.
    EXPECT_TRUE(App::Event_UnhandledException(nullptr));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(links.isEmpty());
}

TEST_F(UnhandledExceptionTest, NoSendsNothing)
{
    answer(false);
    const App::UnhandledError error{QStringLiteral("std::bad_alloc"), {}};
    // Whenever an error is given the result is false, whatever the answer.
    EXPECT_FALSE(App::Event_UnhandledException(&error));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(), "An error occurred during the last operation!\n\n"
                                 "Do you want to send the report to Brovik support?");
    EXPECT_TRUE(links.isEmpty());
}

TEST_F(UnhandledExceptionTest, YesOpensTheReport)
{
    answer(true);
    const App::UnhandledError error{QStringLiteral("std::bad_alloc"), {QStringLiteral("frame 1%")}};
    EXPECT_FALSE(App::Event_UnhandledException(&error));
    ASSERT_EQ(links.size(), 1);
    const QString body = mailtoField(links.first(), QStringLiteral("body"));
    // The stack passes through the same cleaning as cleanStack, so "frame 1%" ends as "frame 1 ".
    EXPECT_TRUE(body.endsWith(QStringLiteral("std::bad_alloc\nframe 1 \n"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral(" Version") + App::BVVersion.FullVersion + QStringLiteral(" :")));
}

} // namespace
