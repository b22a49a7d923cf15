// Renders the user guide from its Markdown source to a PDF:
//   makeguide <guide.md> <UserGuide.pdf>
// Run at build time; the PDF goes into the application's resources.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: makeguide <guide.md> <output.pdf>\n");
        return 2;
    }
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "makeguide: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString text = QString::fromUtf8(source.readAll());

    QPdfWriter writer(args.at(2));
    writer.setTitle(QStringLiteral("Brovik Kartovex — Guide de l’utilisateur"));
    writer.setCreator(QStringLiteral("Brovik Kartovex"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                     QPageLayout::Millimeter));

    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    document.setMarkdown(text);
    document.print(&writer);
    return QFile::exists(args.at(2)) ? 0 : 1;
}
