#include "picture/conversionBeside.h"

#include "picture/colourConversion.h"

#include <algorithm>
#include <system_error>

namespace {

// Rows converted at a time: a few decoder calls' worth, small enough that the last run, which
// the decoder's thread waits for, is short.
constexpr int kRowsPerRun = 16;

} // namespace

ConversionBeside::~ConversionBeside() {
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ending = true;
        // Nothing more is taken: a decode that stopped halfway leaves its rows as they are.
        m_claimed = m_ready;
    }
    m_wake.notify_all();
    m_worker.join();
}

bool ConversionBeside::start(const ColourConversion& conversion, uchar* bits,
                             qsizetype bytesPerLine, int width) noexcept {
    m_conversion = &conversion;
    m_bits = bits;
    m_bytesPerLine = bytesPerLine;
    m_width = width;
    try {
        m_worker = std::thread(&ConversionBeside::work, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void ConversionBeside::rowsReady(int end) noexcept {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ready = std::max(m_ready, end);
    }
    m_wake.notify_one();
}

void ConversionBeside::finish() noexcept {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ending = true;
    }
    m_wake.notify_one();
    for (;;) {
        int first = 0;
        int count = 0;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (!claim(first, count))
                break;
        }
        convert(first, count);
    }
    m_worker.join();
}

bool ConversionBeside::claim(int& first, int& count) {
    if (m_claimed >= m_ready)
        return false;
    first = m_claimed;
    count = std::min(kRowsPerRun, m_ready - m_claimed);
    m_claimed += count;
    return true;
}

void ConversionBeside::convert(int first, int count) const {
    for (int y = first; y < first + count; ++y) {
        uchar* row = m_bits + qsizetype(y) * m_bytesPerLine;
        m_conversion->convert(row, reinterpret_cast<QRgb*>(row), m_width);
    }
}

void ConversionBeside::work() {
    for (;;) {
        int first = 0;
        int count = 0;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_wake.wait(hold, [this] { return m_claimed < m_ready || m_ending; });
            if (!claim(first, count))
                return; // ending, and nothing left to take
        }
        convert(first, count);
    }
}
