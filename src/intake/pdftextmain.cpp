// kartovex-pdftext: the text of PDF files for the rebuild of the text
// index, in a process of its own (see pdftextprocess.h). Reads each file as
// its byte count, a new line and its bytes; answers each with the byte
// count of the folded text in UTF-8, a new line and the text. Ends at the
// end of its input.

#include <QCoreApplication>
#include <QFile>

#include "app/bvmodule.h"
#include "intake/docfiles.h"

namespace {

// `size` bytes of the input; fewer only at its end.
QByteArray readBytes(QFile &in, qint64 size)
{
    QByteArray bytes;
    while (bytes.size() < size) {
        const QByteArray part = in.read(size - bytes.size());
        if (part.isEmpty())
            break;
        bytes += part;
    }
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 1;
    for (;;) {
        const QByteArray line = in.readLine();
        if (line.isEmpty())
            return 0;
        bool counted = false;
        const qint64 size = line.trimmed().toLongLong(&counted);
        if (!counted || size < 0)
            return 1;
        const QByteArray pdf = readBytes(in, size);
        if (pdf.size() != size)
            return 1;
        const QByteArray text = BVModule::SubStringReplace(DocFiles::pdfTextOf(pdf)).toUtf8();
        if (out.write(QByteArray::number(text.size()) + '\n' + text) < 0 || !out.flush())
            return 1;
    }
}
