/*
 * Shares QImage pixels with OpenCV and turns them grey, either one rectangle at full size or a
 * whole picture scaled down by area averaging. The wrapped image must outlive its matrix, while
 * the grey results own their memory.
 */
#include "align/openCvPictures.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

cv::Mat WrapBgra(const QImage& picture, QImage& keep) {
    const QImage::Format f = picture.format();
    keep = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                   f == QImage::Format_ARGB32_Premultiplied
               ? picture
               : picture.convertToFormat(QImage::Format_RGB32);
    // constBits() avoids a deep copy, so when no conversion was needed, writing through this
    // matrix would change the caller's own pixels.
    return cv::Mat(keep.height(), keep.width(), CV_8UC4, const_cast<uchar*>(keep.constBits()),
                   size_t(keep.bytesPerLine()));
}

cv::Mat GreyRegion(const QImage& picture, const QRect& rect) {
    QImage keep;
    // A picture in another format is converted only where asked.
    const QImage& source = picture.depth() == 32 ? picture : (keep = picture.copy(rect), keep);
    // A copied rectangle starts at (0, 0), so its own rect replaces the caller's offsets.
    const QRect inSource = source.rect() == picture.rect() ? rect : source.rect();
    QImage wrapped;
    const cv::Mat bgra = WrapBgra(source, wrapped);
    cv::Mat grey;
    cv::cvtColor(bgra(cv::Rect(inSource.x(), inSource.y(), inSource.width(), inSource.height())),
                 grey, cv::COLOR_BGRA2GRAY);
    return grey;
}

ReducedGrey ReduceToGrey(const QImage& picture, double pixels) {
    QImage keep;
    const cv::Mat bgra = WrapBgra(picture, keep);
    const double f = std::min(1.0, std::sqrt(pixels / (double(bgra.cols) * bgra.rows)));
    ReducedGrey r;
    cv::Mat small;
    if (f < 1) {
        const cv::Size size(std::max(1, int(std::lround(bgra.cols * f))),
                            std::max(1, int(std::lround(bgra.rows * f))));
        cv::resize(bgra, small, size, 0, 0, cv::INTER_AREA);
        // Taken from the rounded size, not from f: 1001 columns at f = 0.5 become 501, so fx is
        // 501/1001 and toFull() still lands exactly on the edges.
        r.fx = double(size.width) / bgra.cols;
        r.fy = double(size.height) / bgra.rows;
    } else {
        small = bgra;
    }
    cv::cvtColor(small, r.grey, cv::COLOR_BGRA2GRAY);
    return r;
}
