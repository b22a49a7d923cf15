// JPEG files read through libjpeg (picturerows.h), at the smallest eighth
// of their size that is not below the size made, a row at a time. A file
// of several scans (progressive) keeps every coefficient of the picture
// until its last scan: here they are held packed, each row of blocks by
// itself (a block of zeros in a byte), and only the rows being decoded
// are held whole, so a 4,960 x 7,016 page takes a few megabytes where
// libjpeg's own arrays take 200.
#include "kit/picturerows.h"

#include <QIODevice>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <jerror.h>
#include <jpeglib.h>

namespace PictureRows {
namespace {

// libjpeg's own beside the coefficients: its tables, and per pixel of a
// decoded row the rows it keeps of each component for its scaling and
// colours.
constexpr qint64 kJpegLibraryBytes = qint64(512) << 10;
constexpr qint64 kJpegBytesPerColumn = 4 * 64;
// A progressive file rarely has more than a dozen scans; each scan passes
// over the whole picture, so their number is bounded.
constexpr int kJpegMostScans = 100;
// The most blocks of a picture of several scans a byte of its file may
// stand for: a scan of the first coefficients codes each block in a bit
// at least, and this leaves eight times that for arithmetic coding.
constexpr qint64 kJpegBlocksPerByte = 64;
constexpr qint64 kJpegBufferBytes = 64 * 1024;

// The coefficients of one component, rows of blocks packed, a window of
// rows held whole for libjpeg to read and write.
struct PackedBlocks
{
    JDIMENSION rows = 0;
    JDIMENSION columns = 0;
    JDIMENSION window = 0;
    JDIMENSION first = 0; // the first row in the window
    bool loaded = false;
    bool dirty = false;
    std::vector<JCOEF> coefficients; // the window's blocks
    std::vector<JBLOCKROW> pointers;
    std::vector<std::vector<uint8_t>> packed;
};

struct JpegErrors
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

struct JpegSource
{
    jpeg_source_mgr pub;
    QIODevice *device = nullptr;
    std::vector<JOCTET> buffer;
};

struct JpegProgress
{
    jpeg_progress_mgr pub;
};

// Everything a reading holds, made before libjpeg may jump back on an
// error, so that the jump skips no destructor.
struct JpegState
{
    Reading *reading = nullptr;
    JpegErrors errors{};
    JpegSource source{};
    JpegProgress progress{};
    bool exifSeen = false;
    int orientation = 0;
    // The packed coefficients and what they and the windows take.
    std::vector<std::unique_ptr<PackedBlocks>> arrays;
    qint64 storeBytes = 0;
    qint64 storeLimit = 0;
    std::vector<uint8_t> scratch;
    // libjpeg's own setting up of its arrays, for any but ours.
    void (*realize)(j_common_ptr) = nullptr;
    // Work counted while libjpeg reads the scans, before any row comes out.
    bool consuming = false;
    qint64 pixelsPerRow = 0;
    std::vector<JSAMPLE> row;
    std::vector<uint8_t> rgba;
    std::unique_ptr<Averaging> averaging;
    QImage image;
};

JpegState &stateOf(j_common_ptr cinfo) { return *static_cast<JpegState *>(cinfo->client_data); }

[[noreturn]] void jpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors *>(cinfo->err)->jump, 1); }

// libjpeg's own errors: a kind of JPEG it does not decode, or a damaged file.
[[noreturn]] void jpegError(j_common_ptr cinfo)
{
    switch (cinfo->err->msg_code) {
    case JERR_BAD_PRECISION:
    case JERR_NOTIMPL:
    case JERR_SOF_UNSUPPORTED:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_CCIR601_NOTIMPL:
    case JERR_COMPONENT_COUNT:
    case JERR_ARITH_NOTIMPL:
        stateOf(cinfo).reading->refuse(Pictures::ReadOutcome::Unsupported);
        break;
    default: stateOf(cinfo).reading->refuse(Pictures::ReadOutcome::Damaged); break;
    }
    jpegFail(cinfo);
}

// Warnings and errors are the caller's picture or null picture, not words
// on the error output.
void jpegQuiet(j_common_ptr) {}

void jpegInitSource(j_decompress_ptr) {}

boolean jpegFill(j_decompress_ptr cinfo)
{
    auto *source = reinterpret_cast<JpegSource *>(cinfo->src);
    qint64 read = source->device->read(reinterpret_cast<char *>(source->buffer.data()), qint64(source->buffer.size()));
    if (read <= 0) {
        // The file ended early: an end of picture, as libjpeg's own readers do.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        read = 2;
    }
    source->pub.next_input_byte = source->buffer.data();
    source->pub.bytes_in_buffer = size_t(read);
    return TRUE;
}

// A skip past what is buffered moves in the file, never reads the bytes.
void jpegSkip(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    auto *source = reinterpret_cast<JpegSource *>(cinfo->src);
    if (size_t(count) <= source->pub.bytes_in_buffer) {
        source->pub.next_input_byte += count;
        source->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    const qint64 beyond = qint64(count) - qint64(source->pub.bytes_in_buffer);
    source->pub.bytes_in_buffer = 0;
    QIODevice *device = source->device;
    device->seek(beyond < device->size() - device->pos() ? device->pos() + beyond : device->size());
}

void jpegTermSource(j_decompress_ptr) {}

JOCTET jpegByte(j_decompress_ptr cinfo)
{
    jpeg_source_mgr *source = cinfo->src;
    if (source->bytes_in_buffer == 0)
        source->fill_input_buffer(cinfo);
    --source->bytes_in_buffer;
    return *source->next_input_byte++;
}

// APP1: the orientation of the first EXIF block; every other APP1 is skipped.
boolean jpegApp1(j_decompress_ptr cinfo)
{
    JpegState &state = stateOf(reinterpret_cast<j_common_ptr>(cinfo));
    unsigned length = unsigned(jpegByte(cinfo)) << 8;
    length |= jpegByte(cinfo);
    if (length < 2)
        return TRUE;
    length -= 2;
    static const uint8_t exif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (state.exifSeen || length < sizeof exif) {
        cinfo->src->skip_input_data(cinfo, long(length));
        return TRUE;
    }
    state.exifSeen = true;
    // At most 65,533 bytes: the marker's length.
    uint8_t block[65536];
    for (unsigned i = 0; i < length; ++i)
        block[i] = jpegByte(cinfo);
    if (std::memcmp(block, exif, sizeof exif) == 0)
        state.orientation = exifOrientation(block + sizeof exif, length - sizeof exif);
    return TRUE;
}

// Counts the work of the scans as libjpeg reads them, a row of blocks at a
// time, and bounds their number.
void jpegProgress(j_common_ptr cinfo)
{
    JpegState &state = stateOf(cinfo);
    const auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (!state.consuming)
        return;
    if (d->input_scan_number > kJpegMostScans)
        state.reading->refuse(Pictures::ReadOutcome::OverBounds);
    if (d->input_scan_number > kJpegMostScans || !state.reading->spend(state.pixelsPerRow))
        jpegFail(cinfo);
}

// The packed form of a row of blocks: for each block, the number of its
// coefficients that are not 0, then (when there are any) a 64-bit mask of
// where they are and the coefficients themselves.
// Where a block's coefficients are not 0, a bit each.
uint64_t nonZero(const JCOEF *block)
{
    uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < DCTSIZE2; i += 8) {
        const __m128i zeros = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block + i)), zero);
        const unsigned bits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(zeros, zero))) & 0xFF;
        mask |= uint64_t(~bits & 0xFF) << i;
    }
#else
    for (int i = 0; i < DCTSIZE2; ++i)
        mask |= uint64_t(block[i] != 0) << i;
#endif
    return mask;
}

void packRow(const JBLOCK *blocks, JDIMENSION columns, std::vector<uint8_t> &out)
{
    out.resize(size_t(columns) * (1 + 8 + DCTSIZE2 * sizeof(JCOEF)));
    uint8_t *p = out.data();
    for (JDIMENSION c = 0; c < columns; ++c) {
        const JCOEF *block = blocks[c];
        const uint64_t mask = nonZero(block);
        *p++ = uint8_t(std::popcount(mask));
        if (mask == 0)
            continue;
        std::memcpy(p, &mask, 8);
        p += 8;
        for (uint64_t left = mask; left; left &= left - 1) {
            std::memcpy(p, &block[std::countr_zero(left)], sizeof(JCOEF));
            p += sizeof(JCOEF);
        }
    }
    out.resize(size_t(p - out.data()));
}

void unpackRow(const std::vector<uint8_t> &in, JBLOCK *blocks, JDIMENSION columns)
{
    std::memset(blocks, 0, sizeof(JBLOCK) * columns);
    const uint8_t *p = in.data();
    const uint8_t *end = p + in.size();
    for (JDIMENSION c = 0; c < columns && p < end; ++c) {
        if (*p++ == 0)
            continue;
        uint64_t mask;
        std::memcpy(&mask, p, 8);
        p += 8;
        JCOEF *block = blocks[c];
        for (; mask; mask &= mask - 1) {
            std::memcpy(&block[std::countr_zero(mask)], p, sizeof(JCOEF));
            p += sizeof(JCOEF);
        }
    }
}

// False when the store would go over its share of the bound.
bool charge(JpegState &state, qint64 bytes)
{
    state.storeBytes += bytes;
    return state.storeBytes <= state.storeLimit || state.reading->refuse(Pictures::ReadOutcome::OverBounds);
}

PackedBlocks *newArray(JpegState &state, JDIMENSION columns, JDIMENSION rows, JDIMENSION most)
{
    auto array = std::make_unique<PackedBlocks>();
    array->rows = rows;
    array->columns = columns;
    // Rows held whole: those libjpeg asks for at once, and as many more as
    // make some 32 kB; a row is packed once a pass whatever their number.
    const JDIMENSION rowBytes = std::max<JDIMENSION>(1, columns) * sizeof(JBLOCK);
    array->window = std::min(rows, std::max(most, JDIMENSION((32 << 10) / rowBytes)));
    const qint64 bytes = qint64(array->window) * columns * qint64(sizeof(JBLOCK))
                         + qint64(rows) * qint64(sizeof(std::vector<uint8_t>) + sizeof(JBLOCKROW));
    if (rows == 0 || columns == 0) {
        state.reading->refuse(Pictures::ReadOutcome::Damaged);
        return nullptr;
    }
    if (!charge(state, bytes))
        return nullptr;
    array->coefficients.resize(size_t(array->window) * columns * DCTSIZE2);
    array->pointers.resize(array->window);
    for (JDIMENSION r = 0; r < array->window; ++r)
        array->pointers[r] = reinterpret_cast<JBLOCKROW>(array->coefficients.data() + size_t(r) * columns * DCTSIZE2);
    array->packed.resize(rows);
    state.arrays.push_back(std::move(array));
    return state.arrays.back().get();
}

// The rows asked for, whole; null when they are out of the array or the
// store goes over its share.
JBLOCKARRAY accessRows(JpegState &state, PackedBlocks &array, JDIMENSION start, JDIMENSION count, bool writable)
{
    if (count > array.window || start > array.rows - count) {
        state.reading->refuse(Pictures::ReadOutcome::Damaged);
        return nullptr;
    }
    if (!array.loaded || start < array.first || start + count > array.first + array.window) {
        if (array.loaded && array.dirty) {
            for (JDIMENSION r = 0; r < array.window; ++r) {
                packRow(array.pointers[r], array.columns, state.scratch);
                std::vector<uint8_t> &packed = array.packed[array.first + r];
                if (!charge(state, qint64(state.scratch.size()) - qint64(packed.size())))
                    return nullptr;
                packed.assign(state.scratch.begin(), state.scratch.end());
            }
        }
        // Forward, the window starts at the first row asked; backward, it
        // ends at the last.
        JDIMENSION first = start < array.first ? start + count - std::min(start + count, array.window) : start;
        first = std::min(first, array.rows - array.window);
        for (JDIMENSION r = 0; r < array.window; ++r)
            unpackRow(array.packed[first + r], array.pointers[r], array.columns);
        array.first = first;
        array.loaded = true;
        array.dirty = false;
    }
    array.dirty = array.dirty || writable;
    return array.pointers.data() + (start - array.first);
}

// libjpeg's memory manager is told to keep its whole-picture coefficient
// arrays here. An allocation that fails ends the reading, as libjpeg's own do.
jvirt_barray_ptr requestBlocks(j_common_ptr cinfo, int, boolean, JDIMENSION columns, JDIMENSION rows, JDIMENSION most)
{
    PackedBlocks *array = nullptr;
    try {
        array = newArray(stateOf(cinfo), columns, rows, most);
    } catch (const std::bad_alloc &) {
        stateOf(cinfo).reading->refuse(Pictures::ReadOutcome::OverBounds);
        array = nullptr;
    }
    if (!array)
        jpegFail(cinfo);
    return reinterpret_cast<jvirt_barray_ptr>(array);
}

void realizeArrays(j_common_ptr cinfo)
{
    if (stateOf(cinfo).realize)
        stateOf(cinfo).realize(cinfo);
}

JBLOCKARRAY accessBlocks(j_common_ptr cinfo, jvirt_barray_ptr handle, JDIMENSION start, JDIMENSION count, boolean writable)
{
    JBLOCKARRAY rows = nullptr;
    try {
        rows = accessRows(stateOf(cinfo), *reinterpret_cast<PackedBlocks *>(handle), start, count, writable);
    } catch (const std::bad_alloc &) {
        stateOf(cinfo).reading->refuse(Pictures::ReadOutcome::OverBounds);
        rows = nullptr;
    }
    if (!rows)
        jpegFail(cinfo);
    return rows;
}

// A decoded row in 8-bit RGBA, as Averaging takes it.
void jpegToRgba(const jpeg_decompress_struct &cinfo, const JSAMPLE *in, uint8_t *out)
{
    const JDIMENSION width = cinfo.output_width;
    if (cinfo.out_color_space == JCS_GRAYSCALE) {
        for (JDIMENSION x = 0; x < width; ++x, out += 4) {
            out[0] = out[1] = out[2] = in[x];
            out[3] = 255;
        }
        return;
    }
    // CMYK as Adobe writes it, inverted; as the toolkit's reader reads it.
    const bool inverted = cinfo.saw_Adobe_marker;
    for (JDIMENSION x = 0; x < width; ++x, out += 4, in += 4) {
        const unsigned k = inverted ? in[3] : 255 - in[3];
        for (int i = 0; i < 3; ++i)
            out[i] = uint8_t((inverted ? in[i] : 255 - in[i]) * k / 255);
        out[3] = 255;
    }
}

// libjpeg reports an error by a jump back here: only plain values live in
// this frame, everything else in the state.
bool jpegRows(jpeg_decompress_struct &cinfo, JpegState &state)
{
    Reading &reading = *state.reading;
    if (setjmp(state.errors.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    state.source.pub.init_source = jpegInitSource;
    state.source.pub.fill_input_buffer = jpegFill;
    state.source.pub.skip_input_data = jpegSkip;
    state.source.pub.resync_to_restart = jpeg_resync_to_restart;
    state.source.pub.term_source = jpegTermSource;
    cinfo.src = &state.source.pub;
    state.progress.pub.progress_monitor = jpegProgress;
    cinfo.progress = &state.progress.pub;
    jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, jpegApp1);
    jpeg_read_header(&cinfo, TRUE);
    const QSize stored(int(cinfo.image_width), int(cinfo.image_height));
    const bool scans = jpeg_has_multiple_scans(&cinfo);
    const qint64 reserve = kJpegLibraryBytes + qint64(cinfo.image_width) * kJpegBytesPerColumn;
    const QImageIOHandler::Transformations turn = turnOf(state.orientation);
    reading.found(turn & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored);
    // The coefficients of a file of several scans get a quarter of the
    // bound at least, and whatever the picture made leaves.
    const QSize size = reading.target(stored, turn, reserve + (scans ? reading.bounds().heldBytes / 4 : 0));
    if (size.isEmpty())
        return false;
    if (cinfo.num_components < 1 || cinfo.num_components > 4)
        return reading.refuse(Pictures::ReadOutcome::Unsupported);
    // Each scan passes over every block of its components: a file whose
    // bytes cannot hold its first scan is cut short, or its frame claims a
    // picture its scans do not hold, and is refused before any.
    if (scans) {
        qint64 blocks = 0;
        for (int i = 0; i < cinfo.num_components; ++i)
            blocks += qint64(cinfo.comp_info[i].width_in_blocks) * cinfo.comp_info[i].height_in_blocks;
        if (blocks > kJpegBlocksPerByte * reading.fileBytes())
            return reading.refuse(Pictures::ReadOutcome::Damaged);
    }
    const qint64 store = reading.left(turn, reserve, size);
    // The smallest eighth that is not below the size made.
    for (unsigned eighths = 1; eighths <= 8; ++eighths) {
        if (qint64(cinfo.image_width) * eighths >= qint64(size.width()) * 8
            && qint64(cinfo.image_height) * eighths >= qint64(size.height()) * 8) {
            cinfo.scale_num = eighths;
            break;
        }
    }
    cinfo.scale_denom = 8;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; break;
    default: cinfo.out_color_space = JCS_EXT_RGBA; break;
    }
    if (scans) {
        state.storeLimit = store;
        state.realize = cinfo.mem->realize_virt_arrays;
        cinfo.mem->request_virt_barray = requestBlocks;
        cinfo.mem->realize_virt_arrays = realizeArrays;
        cinfo.mem->access_virt_barray = accessBlocks;
        // A row of blocks of each component, as the scans pass over them.
        state.pixelsPerRow = qint64(cinfo.image_width) * cinfo.max_v_samp_factor * DCTSIZE;
    }
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_width < JDIMENSION(size.width()) || cinfo.output_height < JDIMENSION(size.height()))
        return reading.refuse(Pictures::ReadOutcome::Damaged);
    state.row.resize(size_t(cinfo.output_width) * size_t(cinfo.output_components));
    state.rgba.resize(size_t(cinfo.output_width) * 4);
    state.averaging = std::make_unique<Averaging>(int(cinfo.output_width), int(cinfo.output_height), size);
    if (!state.averaging->ready())
        return reading.refuse(Pictures::ReadOutcome::OverBounds);
    state.consuming = scans;
    jpeg_start_decompress(&cinfo);
    state.consuming = false;
    // Each row decoded stands for this many pixels of the file.
    const qint64 perRow = qint64(cinfo.image_width) * cinfo.image_height / std::max<JDIMENSION>(1, cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        if (!reading.spend(perRow))
            return false;
        const JDIMENSION y = cinfo.output_scanline;
        JSAMPROW rows[1] = {state.row.data()};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1)
            return reading.refuse(Pictures::ReadOutcome::Damaged);
        if (cinfo.out_color_space == JCS_EXT_RGBA) {
            state.averaging->add(int(y), state.row.data());
        } else {
            jpegToRgba(cinfo, state.row.data(), state.rgba.data());
            state.averaging->add(int(y), state.rgba.data());
        }
    }
    state.image = state.averaging->finish();
    return true;
}

} // namespace

QImage jpeg(Reading &reading, QImageIOHandler::Transformations &turn)
{
    auto state = std::make_unique<JpegState>();
    state->reading = &reading;
    state->source.device = reading.device();
    state->source.buffer.resize(size_t(kJpegBufferBytes));
    jpeg_decompress_struct cinfo{};
    // Kept by jpeg_create_decompress: its own errors find the state.
    cinfo.client_data = state.get();
    cinfo.err = jpeg_std_error(&state->errors.pub);
    state->errors.pub.error_exit = jpegError;
    state->errors.pub.output_message = jpegQuiet;
    const bool read = jpegRows(cinfo, *state);
    jpeg_destroy_decompress(&cinfo);
    turn = turnOf(state->orientation);
    return read ? std::move(state->image) : QImage();
}

} // namespace PictureRows
