// Any bytes given to the plain PDF reader: it must end within its budget,
// with no memory fault and no undefined behaviour, and never give a text
// longer than the budget allows.
#include <cstdint>
#include <cstdlib>

#include "intake/pdfplaintext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray pdf = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const PdfPlainText::Reading reading = PdfPlainText::read(pdf);
    const PdfPlainText::Budget budget = PdfPlainText::Budget::of(pdf.size());
    const PdfPlainText::Stats &spent = reading.stats;
    if (spent.unpackedBytes > budget.unpackedBytes || spent.contentBytes > budget.contentBytes
        || spent.objects > budget.objects || spent.entries > budget.entries || spent.textChars > budget.textChars
        || spent.textChars != reading.text.size())
        std::abort();
    // A dictionary's keys are found in constant time: a few probes a key.
    if (spent.keyProbes > 16 * spent.entries + 16)
        std::abort();
    if ((reading.outcome == PdfPlainText::Reading::NotPlain || reading.outcome == PdfPlainText::Reading::Cancelled)
        && !reading.text.isEmpty())
        std::abort();
    return 0;
}
