// kartovex-pdftext: the text of PDF files for the rebuild of the text
// index, in a process of its own (see pdftextprocess.h). Reads one path per
// line; answers each with the byte count of the folded text in UTF-8, a new
// line and the text. Ends at the end of its input.

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "app/bvmodule.h"
#include "intake/docfiles.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 1;
    for (;;) {
        QByteArray line = in.readLine();
        if (line.isEmpty())
            return 0;
        if (line.endsWith('\n'))
            line.chop(1);
        const QByteArray text = BVModule::SubStringReplace(DocFiles::pdfText(QFile::decodeName(line))).toUtf8();
        if (out.write(QByteArray::number(text.size()) + '\n' + text) < 0 || !out.flush())
            return 1;
    }
}
