// Any bytes given to the plain PDF reader: it must end within its budget,
// with no memory fault and no undefined behaviour, and never give a text
// longer than the budget allows. The work it does and the memory it takes
// stay a small multiple of the file's size: every byte it scans is
// counted, and the heap it takes is measured through the sanitizer's
// allocation hooks, not taken from the reader's own count.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "heappeak.h"
#include "intake/pdfplaintext.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    HeapPeak::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray pdf = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    HeapPeak::start();
    const PdfPlainText::Reading reading = PdfPlainText::read(pdf);
    const std::int64_t heap = HeapPeak::stop();
    const PdfPlainText::Budget budget = PdfPlainText::Budget::of(pdf.size());
    const PdfPlainText::Stats &spent = reading.stats;
    if (spent.unpackedBytes > budget.unpackedBytes || spent.contentBytes > budget.contentBytes
        || spent.objects > budget.objects || spent.entries > budget.entries || spent.textChars > budget.textChars
        || spent.scannedBytes > budget.scannedBytes || spent.heldBytes > budget.heldBytes
        || spent.textChars != reading.text.size())
        std::abort();
    // A dictionary's keys are found in constant time: a few probes a key.
    if (spent.keyProbes > 16 * spent.entries + 16)
        std::abort();
    // Every byte scanned is charged to a budget a small multiple of the size.
    const std::int64_t s = std::int64_t(size);
    if (budget.scannedBytes > 36 * s + (2 << 20))
        std::abort();
    // The heap: no more than the memory budget, the text (two bytes a
    // character, grown by doubling) and some slack; the budget is a small
    // multiple of the size.
    if (heap > budget.heldBytes + 4 * budget.textChars + (1 << 20) || budget.heldBytes > 24 * s + (33 << 20))
        std::abort();
    if ((reading.outcome == PdfPlainText::Reading::NotPlain || reading.outcome == PdfPlainText::Reading::Cancelled)
        && !reading.text.isEmpty())
        std::abort();
    return 0;
}
