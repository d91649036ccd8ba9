// The system's stop signals arrive as a Qt signal, on the object's thread, each one once; once
// the object is gone the default handling is back.
#include "system/stopSignals.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(StopSignals, EachStopSignalArrivesAsAQtSignal) {
    StopSignals stops;
    QSignalSpy spy(&stops, &StopSignals::stopRequested);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        spy.clear();
        ASSERT_EQ(std::raise(signalNumber), 0);
        ASSERT_TRUE(spy.wait(5000)) << "signal " << signalNumber;
        ASSERT_EQ(spy.size(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), signalNumber);
    }
}

TEST(StopSignals, DefaultHandlingIsBackOnceTheObjectIsGone) {
    { StopSignals stops; }
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

} // namespace
