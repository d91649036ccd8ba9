#include "align/pairRegistration.h"

#include <QtMath>

namespace {

// The transform's derivative at `point`: how a small step of picture 1 maps into picture 2.
struct Jacobian {
    double xx, xy, yx, yy;
};

Jacobian JacobianAt(const QTransform& t, QPointF point) {
    // QTransform maps row vectors: x' = m11 x + m21 y + m31, y' = m12 x + m22 y + m32,
    // w = m13 x + m23 y + m33.
    const double x = point.x(), y = point.y();
    const double u = t.m11() * x + t.m21() * y + t.m31();
    const double v = t.m12() * x + t.m22() * y + t.m32();
    const double w = t.m13() * x + t.m23() * y + t.m33();
    const double w2 = w * w;
    return {(t.m11() * w - u * t.m13()) / w2, (t.m21() * w - u * t.m23()) / w2,
            (t.m12() * w - v * t.m13()) / w2, (t.m22() * w - v * t.m23()) / w2};
}

} // namespace

PairRegistration PairRegistration::manual(QPointF under1, QPointF under2, double scale) {
    PairRegistration r;
    r.m_oneToTwo = QTransform::fromTranslate(-under1.x(), -under1.y()) *
                   QTransform::fromScale(scale, scale) *
                   QTransform::fromTranslate(under2.x(), under2.y());
    r.m_wholeFit = r.m_oneToTwo;
    r.m_kind = scale == 1.0 ? Kind::Shift : Kind::Similarity;
    r.m_source = Source::Manual;
    return r;
}

PairRegistration PairRegistration::automatic(const QTransform& oneToTwo, Kind kind,
                                             QPointF measuredAt, double accuracy, int matches,
                                             std::optional<QTransform> wholeFit) {
    PairRegistration r;
    r.m_oneToTwo = oneToTwo;
    r.m_wholeFit = wholeFit.value_or(oneToTwo);
    r.m_kind = kind;
    r.m_source = Source::Automatic;
    r.m_measuredAt = measuredAt;
    r.m_accuracy = accuracy;
    r.m_matches = matches;
    return r;
}

double PairRegistration::localScale(QPointF point1) const {
    const Jacobian j = JacobianAt(m_oneToTwo, point1);
    return std::sqrt(std::abs(j.xx * j.yy - j.xy * j.yx));
}

double PairRegistration::localRotationDegrees(QPointF point1) const {
    // The rotation part of the derivative: the angle of its conformal half.
    const Jacobian j = JacobianAt(m_oneToTwo, point1);
    return qRadiansToDegrees(std::atan2(j.yx - j.xy, j.xx + j.yy));
}

PairRegistration PairRegistration::shiftedInTwo(QPointF offset) const {
    PairRegistration r = *this;
    r.m_oneToTwo = m_oneToTwo * QTransform::fromTranslate(offset.x(), offset.y());
    r.m_changedByHand = true;
    return r;
}

PairRegistration PairRegistration::shiftedInOne(QPointF offset) const {
    PairRegistration r = *this;
    r.m_oneToTwo = QTransform::fromTranslate(offset.x(), offset.y()) * m_oneToTwo;
    r.m_changedByHand = true;
    return r;
}
