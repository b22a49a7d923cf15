#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "platform/childprogram.h"

// Our helper programs (kartovex-pdftext, kartovex-pdfview) stood in for by
// shell scripts of the test: while this lives the program finds them where
// it looks for its helpers (ChildProgram::find), the built ones again after.
// A stand-in speaks the helper's protocol (docs/childprograms.md) and ends
// as the helper would: one that reaches its memory cap aborts. A program
// finds its helper as it makes the object that runs it (a document view, a
// reading of picked files): make this before.
//   StandInPrograms programs;
//   programs.add("kartovex-pdftext", PdfTextStandIn{.preview = jpeg, .overBound = "/X Do"}.script());
class StandInPrograms
{
public:
    StandInPrograms() { ChildProgram::setFolder(m_dir.path()); }
    // The scripts in a folder made inside `parentFolder`: a process killed
    // before its end leaves them there, not in the system's temporary folder.
    explicit StandInPrograms(const QString &parentFolder)
        : m_dir(parentFolder + QStringLiteral("/programs-XXXXXX"))
    {
        ChildProgram::setFolder(m_dir.path());
    }
    ~StandInPrograms() { ChildProgram::setFolder(QStringLiteral(KARTOVEX_PROGRAMS_DIR)); }
    StandInPrograms(const StandInPrograms &) = delete;
    StandInPrograms &operator=(const StandInPrograms &) = delete;

    // The script `name`, after the line "#!/bin/sh"; false when it could not be written.
    bool add(const QString &name, const QByteArray &body)
    {
        QFile script(m_dir.filePath(name));
        if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body + '\n') < 0)
            return false;
        script.close();
        return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A path beside the scripts, for a file they read or look for.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// kartovex-pdftext --files as a stand-in: every preview asked is the JPEG
// file `preview`, every text is none. A file whose bytes hold `overBound`
// aborts it, as the PDF library does at the program's memory cap (once the
// file `gate` exists, when one is named); so does every text asked when
// `textOverBound` (a file of 200,000 pages).
struct PdfTextStandIn
{
    QString preview{};
    QByteArray overBound{};
    bool textOverBound = false;
    QString gate{};

    QByteArray script() const
    {
        const QByteArray waits = gate.isEmpty() ? QByteArray()
                                                : "    while [ ! -e '" + QFile::encodeName(gate) + "' ]; do sleep 0.01; done\n";
        QByteArray body = "while read -r what n; do\n"
                          "  name=$(dd bs=\"$n\" count=1 iflag=fullblock 2>/dev/null)\n";
        if (!overBound.isEmpty())
            body += "  if grep -qF -e '" + overBound + "' \"$name\"; then\n" + waits + "    kill -ABRT $$\n  fi\n";
        if (textOverBound)
            body += "  case \"$what\" in *t*) kill -ABRT $$ ;; esac\n";
        body += "  case \"$what\" in\n"
                "    *p*) printf '0 %s 0\\n' \"$(wc -c < '" + QFile::encodeName(preview) + "')\"; cat '"
                + QFile::encodeName(preview) + "' ;;\n"
                "    *) printf '0 0 0\\n' ;;\n"
                "  esac\n"
                "done";
        return body;
    }
};
