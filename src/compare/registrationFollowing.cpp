/*
 * Carries a view from one pane to the other through the pair's registration: the point is mapped
 * forwards or back, and the zoom is divided or multiplied by the local scale, which both
 * directions take at the point in picture 1.
 */
#include "compare/registrationFollowing.h"

#include <cmath>

namespace {

double Matched(double wanted, double now, bool match) {
    if (!match || !(wanted > 0.0) || !std::isfinite(wanted))
        return now;
    return std::abs(wanted / now - 1.0) <= RegistrationFollowing::ZoomTolerance ? now : wanted;
}

} // namespace

RegistrationFollowing::View RegistrationFollowing::paneTwoFor(View one, double zoom2,
                                                              bool matchZoom) const {
    const double scale = m_registration.localScale(one.underFrame);
    return {m_registration.map(one.underFrame), Matched(one.zoom / scale, zoom2, matchZoom)};
}

RegistrationFollowing::View RegistrationFollowing::paneOneFor(View two, double zoom1,
                                                              bool matchZoom) const {
    const QPointF underFrame1 = m_registration.mapBack(two.underFrame);
    const double scale = m_registration.localScale(underFrame1);
    return {underFrame1, Matched(two.zoom * scale, zoom1, matchZoom)};
}
