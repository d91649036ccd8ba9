#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>

class ColourConversion;

// Converts the rows of a picture to sRGB on a second thread while a decoder is still making the
// rows below them, so that a photo with a colour profile takes little longer to show than one
// without: the decoder hands over each run of rows it has finished, and at the end converts
// whatever is left beside the second thread. Rows are converted in place, each exactly once.
class ConversionBeside {
public:
    ConversionBeside() = default;
    // Stops the second thread and waits for it, whatever has been converted.
    ~ConversionBeside();
    ConversionBeside(const ConversionBeside&) = delete;
    ConversionBeside& operator=(const ConversionBeside&) = delete;

    // Starts the second thread for a picture whose rows of `width` pixels (Format_RGB32 layout)
    // begin at `bits`. False when no thread could be started: the caller converts itself.
    bool start(const ColourConversion& conversion, uchar* bits, qsizetype bytesPerLine,
               int width) noexcept;

    // Rows up to `end` (not included) are decoded.
    void rowsReady(int end) noexcept;

    // Every row is decoded: converts what is left on this thread too, and returns once each
    // row is converted.
    void finish() noexcept;

private:
    // The next run of rows nobody converts yet, taken; false when none is ready. Called with
    // the lock held.
    bool claim(int& first, int& count);
    void convert(int first, int count) const;
    void work();

    const ColourConversion* m_conversion{nullptr};
    uchar* m_bits{nullptr};
    qsizetype m_bytesPerLine{0};
    int m_width{0};

    std::mutex m_lock;
    std::condition_variable m_wake;
    int m_ready{0};   // rows decoded
    int m_claimed{0}; // rows taken for conversion
    bool m_ending{false};
    std::thread m_worker;
};
