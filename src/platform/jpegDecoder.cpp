#include "platform/jpegDecoder.h"

#include "platform/errors.h"
#include "platform/pictureErrors.h"

#include <QColor>

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE declared first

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

enum class Outcome { Decoded, DecoderError, TooLarge, TooManyScans, NoMemory };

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
    ColourDepth depth;
    int boundWidth; // <= 0: full size
    int boundHeight;
    qint64 maxBytes;
    QImage* image; // owned by the caller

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

void CheckScanCount(j_common_ptr cinfo) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxJpegScans) {
        JobOf(cinfo)->outcome = Outcome::TooManyScans;
        std::longjmp(JobOf(cinfo)->errors.jump, 1);
    }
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

void SetPalette(QImage* image, const jpeg_decompress_struct& cinfo, bool cmyk) {
    image->setColorCount(cinfo.actual_number_of_colors);
    for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
        QRgb colour;
        if (cmyk)
            colour = CmykToRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i],
                               cinfo.colormap[3][i], cinfo.saw_Adobe_marker);
        else if (cinfo.out_color_components == 1)
            colour = qRgb(cinfo.colormap[0][i], cinfo.colormap[0][i], cinfo.colormap[0][i]);
        else
            colour = qRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i]);
        image->setColor(i, colour);
    }
}

// The one place that calls into libjpeg. No local here may have a destructor.
void RunDecoder(DecodeJob* job) {
    if (setjmp(job->errors.jump))
        return;

    jpeg_decompress_struct* cinfo = &job->cinfo;
    jpeg_create_decompress(cinfo);
    cinfo->progress = &job->progress;
    jpeg_mem_src(cinfo, job->data, static_cast<unsigned long>(job->size));
    jpeg_read_header(cinfo, TRUE);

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

    if (job->boundWidth > 0 && job->boundHeight > 0)
        ChooseScale(cinfo, job->boundWidth, job->boundHeight);
    else
        jpeg_calc_output_dimensions(cinfo);

    job->declaredWidth = cinfo->image_width;
    job->declaredHeight = cinfo->image_height;
    job->outputWidth = cinfo->output_width;
    job->outputHeight = cinfo->output_height;
    if (PictureBytes(*cinfo, quantizing) > job->maxBytes) {
        job->outcome = Outcome::TooLarge;
        return;
    }
    // Backstop for libjpeg's own whole-picture buffers, should the estimate above miss one;
    // the allowance covers its row buffers and tables.
    cinfo->mem->max_memory_to_use = static_cast<long>(job->maxBytes + kDecoderWorkingBytes);

    *job->image = QImage(int(cinfo->output_width), int(cinfo->output_height),
                         quantizing ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (job->image->isNull()) {
        job->outcome = Outcome::NoMemory;
        return;
    }

    jpeg_start_decompress(cinfo);
    if (quantizing)
        SetPalette(job->image, *cinfo, cmyk);

    uchar* const bits = job->image->bits();
    const qsizetype stride = job->image->bytesPerLine();
    const JDIMENSION height = cinfo->output_height;
    JSAMPROW rows[kRowsPerCall];
    while (cinfo->output_scanline < height) {
        const JDIMENSION first = cinfo->output_scanline;
        const JDIMENSION wanted = std::min<JDIMENSION>(kRowsPerCall, height - first);
        for (JDIMENSION i = 0; i < wanted; ++i)
            rows[i] = bits + qsizetype(first + i) * stride;
        const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, wanted);
        if (got == 0)
            break; // cannot happen with an in-memory source; never spin
        if (cmyk && !quantizing) {
            for (JDIMENSION i = 0; i < got; ++i)
                ConvertCmykRowInPlace(rows[i], cinfo->output_width, cinfo->saw_Adobe_marker);
        }
    }
    // Whatever follows the last row (trailing markers, garbage) cannot change the picture, so
    // it is not read: jpeg_destroy_decompress releases the rest.
}

struct DecompressorGuard {
    jpeg_decompress_struct* cinfo;
    ~DecompressorGuard() { jpeg_destroy_decompress(cinfo); }
};

} // namespace

QImage DecodeJpeg(const uchar* data, std::size_t size, const JpegDecodeOptions& options) {
    QImage image;
    DecodeJob job{};
    job.cinfo.err = jpeg_std_error(&job.errors.pub);
    job.errors.pub.error_exit = LeaveDecoder;
    job.errors.pub.output_message = DropMessage;
    job.progress.progress_monitor = CheckScanCount;
    job.data = data;
    job.size = size;
    job.depth = options.depth;
    job.boundWidth = options.coverBound.isValid() ? options.coverBound.width() : 0;
    job.boundHeight = options.coverBound.isValid() ? options.coverBound.height() : 0;
    job.maxBytes = options.maxPictureBytes;
    job.image = &image;
    job.outcome = Outcome::Decoded;

    {
        DecompressorGuard guard{&job.cinfo};
        RunDecoder(&job);
    }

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
    case Outcome::NoMemory:
        break;
    }
    throw PictureOutOfMemoryError(job.outputWidth, job.outputHeight);
}
