#include "picture/jpegDecoder.h"

#include "picture/colourConversion.h"
#include "picture/conversionBeside.h"
#include "picture/exifOrientation.h"
#include "picture/pictureBuffers.h"
#include "picture/pictureErrors.h"
#include "util/errors.h"

#include <QColor>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared first
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Format_RGB32 wants every pixel's top byte at 0xFF; libjpeg-turbo only promises that for the
// alpha layouts, which cost the same as the padded ones.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Layout = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kRgb32Layout = JCS_EXT_ARGB;
#endif

// Memory libjpeg may use beyond the picture's own bound: row buffers, tables.
constexpr qint64 kDecoderWorkingBytes = qint64(64) << 20;

// Rows handed to libjpeg per call; more than it returns at once for any sampling.
constexpr int kRowsPerCall = 16;

// Pictures of at least this many pixels are converted to sRGB on a second thread as they are
// decoded: below it, starting a thread costs more than it saves.
constexpr qint64 kConvertBesideFrom = qint64(1) << 20;

enum class Outcome { Decoded, DecoderError, TooLarge, TooManyScans, NoMemory, Cancelled };

// What the header tells about a file decoded at a given bound.
struct ScanLayout {
    bool progressive;
    bool oneEighth; // decoded at scale 1/8
    int components;
    int componentIds[MAX_COMPONENTS];
    // Whether the inverse DCT of the component reads more than the DC coefficient: at 1/8,
    // libjpeg-turbo decodes a component subsampled both ways at 2x2 instead of upsampling it
    // afterwards.
    bool needsAc[MAX_COMPONENTS];
};

#if JPEG_LIB_VERSION >= 70
int ScaledBlockSize(const jpeg_component_info& comp) {
    return std::max(comp.DCT_h_scaled_size, comp.DCT_v_scaled_size);
}
#else
int ScaledBlockSize(const jpeg_component_info& comp) {
    return comp.DCT_scaled_size;
}
#endif

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Everything the decoding run touches, in plain C data: libjpeg leaves through longjmp, which
// must not skip a destructor.
struct DecodeJob {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress;

    const uchar* data;
    std::size_t size;
    std::size_t fileBytes; // the whole file's, when `data` is a shortened copy of it
    ColourDepth depth;
    int boundWidth; // <= 0: full size
    int boundHeight;
    qint64 maxBytes;
    bool probeOnly;    // stop once the output size is known, filling in `layout`
    bool smoothBlocks; // let libjpeg estimate missing AC coefficients from the neighbours
    bool applyExifOrientation;
    QImage* image; // owned by the caller
    // The caller's copy of the file, when it may go once libjpeg has read it to the end.
    QByteArray* releasable;
    const std::atomic<bool>* cancel; // may be null
    ScanLayout layout;
    // The embedded colour profile as libjpeg gives it (malloc'd), and the conversion to sRGB
    // it asks for, kept alive by the caller; null when the picture is shown as decoded.
    JOCTET* iccProfile;
    unsigned int iccProfileSize;
    std::shared_ptr<const ColourConversion>* conversionHolder;
    const ColourConversion* conversion;
    // Converts the rows on a second thread as they are decoded; kept by the caller, which
    // stops it when the decoder leaves early.
    ConversionBeside* beside;

    Outcome outcome;
    int messageCode;
    JDIMENSION declaredWidth;
    JDIMENSION declaredHeight;
    JDIMENSION outputWidth;
    JDIMENSION outputHeight;
};

DecodeJob* JobOf(j_common_ptr cinfo) {
    // The job starts with the decompressor, so the two share an address.
    return reinterpret_cast<DecodeJob*>(cinfo);
}

void LeaveDecoder(j_common_ptr cinfo) {
    DecodeJob* job = JobOf(cinfo);
    if (job->outcome == Outcome::Decoded) {
        job->outcome = Outcome::DecoderError;
        job->messageCode = cinfo->err->msg_code;
    }
    std::longjmp(job->errors.jump, 1);
}

// Warnings (a truncated file, corrupt data) are not errors here, and the program keeps no log.
void DropMessage(j_common_ptr) {}

bool CancelRequested(const DecodeJob& job) {
    return job.cancel && job.cancel->load(std::memory_order_relaxed);
}

// Also called while a file of several scans is read whole, before the first row comes out.
void CheckProgress(j_common_ptr cinfo) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    DecodeJob* job = JobOf(cinfo);
    if (dinfo->input_scan_number > kMaxJpegScans) {
        job->outcome = Outcome::TooManyScans;
        std::longjmp(job->errors.jump, 1);
    }
    if (CancelRequested(*job)) {
        job->outcome = Outcome::Cancelled;
        std::longjmp(job->errors.jump, 1);
    }
}

// The turn the file's EXIF block asks for; None without one.
ExifTurn TurnOf(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 &&
            std::memcmp(marker->data, "Exif\0\0", 6) == 0)
            return ExifOrientation(marker->data, marker->data_length);
    }
    return ExifTurn::None;
}

// Where decoded rows land in the turned picture: the pixel at column x of row y goes to
// origin(y) + x * step.
struct Placement {
    uchar* bits;
    qsizetype stride;
    int bytesPerPixel;
    ExifTurn turn;
    qsizetype width; // of the picture as stored
    qsizetype height;

    uchar* origin(qsizetype y) const {
        const qsizetype px = bytesPerPixel;
        switch (turn) {
        case ExifTurn::None:
            return bits + y * stride;
        case ExifTurn::MirrorHorizontal:
            return bits + y * stride + (width - 1) * px;
        case ExifTurn::Rotate180:
            return bits + (height - 1 - y) * stride + (width - 1) * px;
        case ExifTurn::MirrorVertical:
            return bits + (height - 1 - y) * stride;
        case ExifTurn::Transpose:
            return bits + y * px;
        case ExifTurn::Rotate90Cw:
            return bits + (height - 1 - y) * px;
        case ExifTurn::Transverse:
            return bits + (width - 1) * stride + (height - 1 - y) * px;
        case ExifTurn::Rotate270Cw:
            return bits + (width - 1) * stride + y * px;
        }
        return bits;
    }

    qsizetype step() const {
        switch (turn) {
        case ExifTurn::MirrorHorizontal:
        case ExifTurn::Rotate180:
            return -bytesPerPixel;
        case ExifTurn::Transpose:
        case ExifTurn::Rotate90Cw:
            return stride;
        case ExifTurn::Transverse:
        case ExifTurn::Rotate270Cw:
            return -stride;
        default:
            return bytesPerPixel;
        }
    }
};

template <typename Pixel>
void PlaceRowsAs(const Placement& place, JSAMPARRAY rows, JDIMENSION count, JDIMENSION firstRow) {
    const qsizetype step = place.step();
    uchar* origins[kRowsPerCall];
    for (JDIMENSION i = 0; i < count; ++i)
        origins[i] = place.origin(qsizetype(firstRow + i));
    const auto width = JDIMENSION(place.width);
    if (SwapsSides(place.turn)) {
        // Column x of the band becomes one short run of a row of the picture: go across the
        // band so that each run is written whole.
        for (JDIMENSION x = 0; x < width; ++x) {
            for (JDIMENSION i = 0; i < count; ++i) {
                *reinterpret_cast<Pixel*>(origins[i] + qsizetype(x) * step) =
                    reinterpret_cast<const Pixel*>(rows[i])[x];
            }
        }
        return;
    }
    for (JDIMENSION i = 0; i < count; ++i) {
        const auto* from = reinterpret_cast<const Pixel*>(rows[i]);
        uchar* to = origins[i];
        for (JDIMENSION x = 0; x < width; ++x, to += step)
            *reinterpret_cast<Pixel*>(to) = from[x];
    }
}

void PlaceRows(const Placement& place, JSAMPARRAY rows, JDIMENSION count, JDIMENSION firstRow) {
    if (place.bytesPerPixel == 1)
        PlaceRowsAs<uchar>(place, rows, count, firstRow);
    else
        PlaceRowsAs<quint32>(place, rows, count, firstRow);
}

inline int Div255(int v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Adobe writes CMYK inverted (each byte is 255 minus the ink); plain CMYK stores the ink.
inline QRgb CmykToRgb(int c, int m, int y, int k, bool inverted) {
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    return qRgb(Div255(c * k), Div255(m * k), Div255(y * k));
}

void ConvertCmykRowInPlace(uchar* row, JDIMENSION width, bool inverted) {
    auto* out = reinterpret_cast<QRgb*>(row);
    for (JDIMENSION x = 0; x < width; ++x) {
        const uchar* p = row + 4 * x;
        out[x] = CmykToRgb(p[0], p[1], p[2], p[3], inverted);
    }
}

// Memory the decoder will need for the picture besides its small working buffers.
qint64 PictureBytes(const jpeg_decompress_struct& cinfo, bool quantizing) {
    const qint64 pixels = qint64(cinfo.output_width) * cinfo.output_height;
    qint64 bytes = pixels * (quantizing ? 1 : 4);
    if (quantizing && cinfo.out_color_components == 3)
        bytes += pixels * 3; // the second quantizer pass replays the whole picture
    if (cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components) {
        // Several scans: all coefficients of the full-size picture are kept until the last.
        for (int ci = 0; ci < cinfo.num_components; ++ci) {
            const jpeg_component_info& comp = cinfo.comp_info[ci];
            bytes += qint64(comp.width_in_blocks) * comp.height_in_blocks * DCTSIZE2 *
                     qint64(sizeof(JCOEF));
        }
    }
    return bytes;
}

void ChooseScale(jpeg_decompress_struct* cinfo, int boundWidth, int boundHeight) {
    for (unsigned int num = 1; num <= 8; ++num) {
        cinfo->scale_num = num;
        cinfo->scale_denom = 8;
        jpeg_calc_output_dimensions(cinfo);
        if (cinfo->output_width >= JDIMENSION(boundWidth) &&
            cinfo->output_height >= JDIMENSION(boundHeight))
            return;
    }
}

void SetPalette(QImage* image, const jpeg_decompress_struct& cinfo, bool cmyk,
                const ColourConversion* conversion) {
    image->setColorCount(cinfo.actual_number_of_colors);
    for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
        QRgb colour;
        if (cmyk && conversion) {
            const uchar inks[4] = {cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i],
                                   cinfo.colormap[3][i]};
            conversion->convert(inks, &colour, 1);
            image->setColor(i, colour);
            continue;
        }
        if (cmyk)
            colour = CmykToRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i],
                               cinfo.colormap[3][i], cinfo.saw_Adobe_marker);
        else if (cinfo.out_color_components == 1)
            colour = qRgb(cinfo.colormap[0][i], cinfo.colormap[0][i], cinfo.colormap[0][i]);
        else
            colour = qRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i]);
        image->setColor(i, conversion ? conversion->convert(colour) : colour);
    }
}

// A header may declare any size, and libjpeg fills what the data does not reach: a few
// kilobytes would take a gigabyte and seconds of work. Every 8 x 8 block of a complete file
// takes at least a bit of Huffman code, so no real photo comes near this many pixels per byte.
bool ClaimsMoreThanItHolds(const DecodeJob& job) {
    const qint64 pixels = qint64(job.declaredWidth) * job.declaredHeight;
    return pixels * 4 > kContentCheckBytes &&
           pixels > qint64(job.fileBytes) * kMaxJpegPixelsPerByte;
}

ColourInput ColourInputOf(const jpeg_decompress_struct& cinfo) {
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        return ColourInput::Grey;
    case JCS_YCCK:
        return ColourInput::CmykInverted;
    case JCS_CMYK:
        return cinfo.saw_Adobe_marker ? ColourInput::CmykInverted : ColourInput::Cmyk;
    default:
        return ColourInput::Rgb;
    }
}

// Takes over the profile libjpeg read and finds the conversion it asks for. Calls nothing of
// libjpeg, so its locals may have destructors.
void FindConversion(DecodeJob* job) {
    const std::unique_ptr<JOCTET, decltype(&std::free)> profile(job->iccProfile, &std::free);
    job->iccProfile = nullptr;
    *job->conversionHolder = ColourConversion::ToSrgb(
        QByteArray(reinterpret_cast<const char*>(profile.get()), qsizetype(job->iccProfileSize)),
        ColourInputOf(job->cinfo));
    job->conversion = job->conversionHolder->get();
}

// The one place that calls into libjpeg. No local here may have a destructor.
void RunDecoder(DecodeJob* job) {
    if (setjmp(job->errors.jump))
        return;

    jpeg_decompress_struct* cinfo = &job->cinfo;
    jpeg_create_decompress(cinfo);
    cinfo->progress = &job->progress;
    jpeg_mem_src(cinfo, job->data, static_cast<unsigned long>(job->size));
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (!job->probeOnly)
        jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    if (!job->probeOnly && jpeg_read_icc_profile(cinfo, &job->iccProfile, &job->iccProfileSize))
        FindConversion(job);
    const ExifTurn turn = job->applyExifOrientation ? TurnOf(*cinfo) : ExifTurn::None;
    const bool swapsSides = SwapsSides(turn);
    cinfo->do_block_smoothing = job->smoothBlocks ? TRUE : FALSE;

    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    const bool quantizing = job->depth == ColourDepth::Palette256;
    if (quantizing) {
        cinfo->quantize_colors = TRUE;
        cinfo->desired_number_of_colors = 256;
        if (cmyk)
            cinfo->out_color_space = JCS_CMYK; // one-pass palette, converted entry by entry
        else if (cinfo->jpeg_color_space == JCS_GRAYSCALE)
            cinfo->out_color_space = JCS_GRAYSCALE;
        else
            cinfo->out_color_space = JCS_RGB;
    } else {
        // A CMYK row has the width of an RGB32 row and is converted where it lands.
        cinfo->out_color_space = cmyk ? JCS_CMYK : kRgb32Layout;
    }

    // The bound is for the picture as shown, turned.
    if (job->boundWidth > 0 && job->boundHeight > 0 && swapsSides)
        ChooseScale(cinfo, job->boundHeight, job->boundWidth);
    else if (job->boundWidth > 0 && job->boundHeight > 0)
        ChooseScale(cinfo, job->boundWidth, job->boundHeight);
    else
        jpeg_calc_output_dimensions(cinfo);

    if (job->probeOnly) {
        ScanLayout& layout = job->layout;
        layout.progressive = cinfo->progressive_mode;
        layout.oneEighth = cinfo->scale_num == 1 && cinfo->scale_denom == 8;
        layout.components = std::min(cinfo->num_components, MAX_COMPONENTS);
        for (int ci = 0; ci < layout.components; ++ci) {
            layout.componentIds[ci] = cinfo->comp_info[ci].component_id;
            layout.needsAc[ci] = ScaledBlockSize(cinfo->comp_info[ci]) > 1;
        }
        return;
    }

    job->declaredWidth = cinfo->image_width;
    job->declaredHeight = cinfo->image_height;
    job->outputWidth = cinfo->output_width;
    job->outputHeight = cinfo->output_height;
    if (PictureBytes(*cinfo, quantizing) > job->maxBytes || ClaimsMoreThanItHolds(*job)) {
        job->outcome = Outcome::TooLarge;
        return;
    }
    // Backstop for libjpeg's own whole-picture buffers, should the estimate above miss one;
    // the allowance covers its row buffers and tables.
    cinfo->mem->max_memory_to_use = static_cast<long>(job->maxBytes + kDecoderWorkingBytes);

    const int shownWidth = int(swapsSides ? cinfo->output_height : cinfo->output_width);
    const int shownHeight = int(swapsSides ? cinfo->output_width : cinfo->output_height);
    *job->image = NewPictureImage(shownWidth, shownHeight,
                                  quantizing ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (job->image->isNull()) {
        job->outcome = Outcome::NoMemory;
        return;
    }

    jpeg_start_decompress(cinfo);
    // A file of several scans has been read to its end by now, into the coefficient buffer, and
    // its bytes are not looked at again: a big photo's file need not stay beside its pixels.
    if (job->releasable && jpeg_input_complete(cinfo))
        *job->releasable = QByteArray();
    if (quantizing)
        SetPalette(job->image, *cinfo, cmyk, job->conversion);

    uchar* const bits = job->image->bits();
    const qsizetype stride = job->image->bytesPerLine();
    const JDIMENSION height = cinfo->output_height;
    const int bytesPerPixel = quantizing ? 1 : 4;
    // A turned picture is decoded a band at a time beside it and put in place from there;
    // an upright one straight into its rows.
    const Placement placement{bits,
                              stride,
                              bytesPerPixel,
                              turn,
                              qsizetype(cinfo->output_width),
                              qsizetype(cinfo->output_height)};
    JSAMPARRAY band = nullptr;
    if (turn != ExifTurn::None)
        band = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                           cinfo->output_width * JDIMENSION(bytesPerPixel),
                                           kRowsPerCall);
    // A big upright photo is converted on a second thread as its rows come; anything else a
    // band at a time as it is decoded.
    const bool convertBeside =
        job->conversion && !quantizing && !band &&
        qint64(cinfo->output_width) * height >= kConvertBesideFrom &&
        job->beside->start(*job->conversion, bits, stride, int(cinfo->output_width));
    JSAMPROW rows[kRowsPerCall];
    while (cinfo->output_scanline < height) {
        if (CancelRequested(*job)) {
            job->outcome = Outcome::Cancelled;
            return;
        }
        const JDIMENSION first = cinfo->output_scanline;
        const JDIMENSION wanted = std::min<JDIMENSION>(kRowsPerCall, height - first);
        for (JDIMENSION i = 0; i < wanted; ++i)
            rows[i] = band ? band[i] : bits + qsizetype(first + i) * stride;
        const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, wanted);
        if (got == 0)
            break; // cannot happen with an in-memory source; never spin
        if (convertBeside) {
            job->beside->rowsReady(int(first + got));
        } else if (job->conversion && !quantizing) {
            // Each band while it is still in the cache, in place.
            for (JDIMENSION i = 0; i < got; ++i)
                job->conversion->convert(rows[i], reinterpret_cast<QRgb*>(rows[i]),
                                         qsizetype(cinfo->output_width));
        } else if (cmyk && !quantizing) {
            for (JDIMENSION i = 0; i < got; ++i)
                ConvertCmykRowInPlace(rows[i], cinfo->output_width, cinfo->saw_Adobe_marker);
        }
        if (band)
            PlaceRows(placement, rows, got, first);
    }
    if (convertBeside)
        job->beside->finish();
    // Whatever follows the last row (trailing markers, garbage) cannot change the picture, so
    // it is not read: jpeg_destroy_decompress releases the rest.
}

quint16 BigEndian16(const uchar* p) {
    return quint16(p[0] << 8 | p[1]);
}

// Where the entropy-coded data that starts at `from` ends: at the first marker that is not a
// restart marker, or at the end of the data.
std::size_t EntropyDataEnd(const uchar* data, std::size_t size, std::size_t from) {
    std::size_t i = from;
    while (i + 1 < size) {
        if (data[i] != 0xFF) {
            ++i;
            continue;
        }
        const uchar next = data[i + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
            i += 2; // a stuffed 0xFF byte, or a restart marker
        else if (next == 0xFF)
            ++i; // fill byte before a marker
        else
            return i;
    }
    return size;
}

// At 1/8 scale the inverse DCT of a full-resolution component reads nothing but each block's DC
// coefficient. A progressive file gives the DC coefficients scans of their own (those starting
// at coefficient 0), so a copy that leaves out the AC scans of such components decodes at 1/8 to
// the same pixels with much less entropy decoding. Gives that copy, or an empty array when
// nothing can be left out or the file's layout is not understood; then the whole file is decoded.
QByteArray ScansNeededAtOneEighth(const uchar* data, std::size_t size, const ScanLayout& layout) {
    const auto needsAc = [&layout](int id) {
        for (int ci = 0; ci < layout.components; ++ci) {
            if (layout.componentIds[ci] == id)
                return layout.needsAc[ci];
        }
        return true;
    };
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return {};
    QByteArray kept;
    kept.reserve(qsizetype(size / 4));
    kept.append(reinterpret_cast<const char*>(data), 2);
    bool leftOut = false;
    std::size_t i = 2;
    while (i + 1 < size) {
        if (data[i] != 0xFF)
            return {};
        const uchar marker = data[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD9)
            break;
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 ||
            (marker >= 0xD0 && marker <= 0xD7))
            return {};
        if (i + 4 > size)
            return {};
        const std::size_t length = BigEndian16(data + i + 2);
        if (length < 2 || i + 2 + length > size)
            return {};
        if (marker != 0xDA) {
            kept.append(reinterpret_cast<const char*>(data + i), qsizetype(2 + length));
            i += 2 + length;
            continue;
        }
        const uchar* header = data + i + 4;
        const int components = header[0];
        if (components < 1 || length != std::size_t(6 + 2 * components))
            return {};
        const bool dcScan = header[1 + 2 * components] == 0;
        const std::size_t end = EntropyDataEnd(data, size, i + 2 + length);
        // An AC scan holds one component only.
        if (dcScan || components != 1 || needsAc(header[1]))
            kept.append(reinterpret_cast<const char*>(data + i), qsizetype(end - i));
        else
            leftOut = true;
        i = end;
    }
    if (!leftOut)
        return {};
    kept.append("\xFF\xD9", 2);
    return kept;
}

struct DecompressorGuard {
    DecodeJob* job;
    ~DecompressorGuard() {
        jpeg_destroy_decompress(&job->cinfo);
        std::free(job->iccProfile);
    }
};

// Fills in and runs a decoding job. The job is large and plain, so it lives in the caller.
void Run(DecodeJob& job, QImage& image, const uchar* data, std::size_t size, std::size_t fileBytes,
         const JpegDecodeOptions& options, bool probeOnly, bool smoothBlocks,
         QByteArray* releasable = nullptr) {
    job = DecodeJob{};
    job.cinfo.err = jpeg_std_error(&job.errors.pub);
    job.errors.pub.error_exit = LeaveDecoder;
    job.errors.pub.output_message = DropMessage;
    job.progress.progress_monitor = CheckProgress;
    job.data = data;
    job.size = size;
    job.fileBytes = fileBytes;
    job.depth = options.depth;
    job.boundWidth = options.coverBound.isValid() ? options.coverBound.width() : 0;
    job.boundHeight = options.coverBound.isValid() ? options.coverBound.height() : 0;
    job.maxBytes = options.maxPictureBytes;
    job.probeOnly = probeOnly;
    job.smoothBlocks = smoothBlocks;
    job.image = &image;
    job.releasable = releasable;
    job.cancel = options.cancel;
    job.applyExifOrientation = options.applyExifOrientation;
    job.outcome = Outcome::Decoded;
    std::shared_ptr<const ColourConversion> conversion;
    job.conversionHolder = &conversion;
    // Stopped before the conversion it uses goes.
    ConversionBeside beside;
    job.beside = &beside;

    DecompressorGuard guard{&job};
    RunDecoder(&job);
}

QImage Decode(const uchar* data, std::size_t size, std::size_t fileBytes,
              const JpegDecodeOptions& options, bool smoothBlocks,
              QByteArray* releasable = nullptr) {
    QImage image;
    DecodeJob job;
    Run(job, image, data, size, fileBytes, options, false, smoothBlocks, releasable);

    switch (job.outcome) {
    case Outcome::Decoded:
        return image;
    case Outcome::DecoderError:
        throw PairviewError(QStringLiteral("JPEG error #%1").arg(job.messageCode));
    case Outcome::TooLarge:
        throw PictureTooLargeError(job.declaredWidth, job.declaredHeight);
    case Outcome::TooManyScans:
        throw PairviewError(
            QStringLiteral("JPEG file has more than %1 scans and is not shown").arg(kMaxJpegScans));
    case Outcome::Cancelled:
        throw PictureLoadCancelled();
    case Outcome::NoMemory:
        break;
    }
    throw PictureOutOfMemoryError(job.outputWidth, job.outputHeight);
}

} // namespace

QImage DecodeJpeg(const uchar* data, std::size_t size, const JpegDecodeOptions& options) {
    if (options.coverBound.isValid() && options.depth == ColourDepth::TrueColour) {
        QImage none;
        DecodeJob probe;
        Run(probe, none, data, size, size, options, true, true);
        if (probe.outcome == Outcome::Decoded && probe.layout.progressive &&
            probe.layout.oneEighth) {
            const QByteArray needed = ScansNeededAtOneEighth(data, size, probe.layout);
            if (!needed.isEmpty()) {
                try {
                    // Block smoothing would guess the missing AC coefficients and change the
                    // DC-only components' pixels.
                    return Decode(reinterpret_cast<const uchar*>(needed.constData()),
                                  std::size_t(needed.size()), size, options, false);
                } catch (const PairviewError&) {
                    // Whatever is wrong with the file, the whole file tells it in its own words.
                }
            }
        }
    }
    return Decode(data, size, size, options, true);
}

QImage DecodeJpeg(QByteArray&& data, const JpegDecodeOptions& options) {
    QByteArray bytes = std::move(data);
    const auto* start = reinterpret_cast<const uchar*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    if (options.coverBound.isValid())
        return DecodeJpeg(start, size, options);
    return Decode(start, size, size, options, true, &bytes);
}
