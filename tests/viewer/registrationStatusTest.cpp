// The status line's account of the registration in force.
#include "viewer/registrationStatus.h"

#include "align/pairRegistration.h"

#include <QTransform>

#include <gtest/gtest.h>

namespace {

// `changedByHand` is passed beside the registration, since the text depends on both; `expected` is
// UTF-8, which is what toStdString() yields.
struct StatusCase {
    const char* name;
    PairRegistration registration;
    bool changedByHand;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the failing case instead
// of dumping the struct's bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistrationStatusTest : public ::testing::TestWithParam<StatusCase> {};

// Scale and turn are taken at (100, 100), which matters where they vary over the picture, as under
// perspective.
TEST_P(RegistrationStatusTest, TellsWhoMadeItAndItsScaleAndTurnAtFrameOne) {
    const StatusCase& c = GetParam();
    EXPECT_EQ(RegistrationStatus(c.registration, {100, 100}, c.changedByHand).toStdString(),
              c.expected);
}

PairRegistration Found(const QTransform& oneToTwo, PairRegistration::Kind kind) {
    return PairRegistration::automatic(oneToTwo, kind, {100, 100}, 0.3, 500);
}

// Scales have four significant digits (1,000 and 0,7140), turns one decimal with the sign told in
// words, so -2.25 reads 2,3° anticlockwise. In the perspective case w = 1 + 0,0001 x 100 = 1,01;
// the area factor there is 1 / w^3, and its square root gives 0,9852.
INSTANTIATE_TEST_SUITE_P(
    Registrations, RegistrationStatusTest,
    ::testing::Values(
        StatusCase{"byHand", PairRegistration::manual({10, 10}, {20, 30}, 1.0), false,
                   "Выравнивание вручную: точки под рамками, масштаб 1,000"},
        StatusCase{"byHandChanged", PairRegistration::manual({10, 10}, {20, 30}, 0.714), true,
                   "Выравнивание изменено вручную: точки под рамками, масштаб 0,7140"},
        StatusCase{"foundAndMovedClockwise",
                   Found(QTransform().rotate(1.0).scale(0.8002, 0.8002),
                         PairRegistration::Kind::Similarity),
                   true,
                   "Выравнивание изменено вручную: масштаб 0,8002, поворот 1,0° по часовой "
                   "стрелке"},
        StatusCase{
            "foundAndMovedAnticlockwise",
            Found(QTransform().rotate(-2.25).scale(2, 2), PairRegistration::Kind::Similarity), true,
            "Выравнивание изменено вручную: масштаб 2,000, поворот 2,3° против "
            "часовой стрелки"},
        StatusCase{
            "foundWithPerspective",
            Found(QTransform(1, 0, 0.0001, 0, 1, 0, 0, 0, 1), PairRegistration::Kind::Perspective),
            // At (100, 100), w = 1,01: 0,9852 by the area, turned 0,28° back.
            true,
            "Выравнивание изменено вручную: перспектива, масштаб 0,9852, поворот 0,3° против "
            "часовой стрелки"}),
    [](const auto& info) { return std::string(info.param.name); });

// The direction depends on the rounded turn: -0.04 becomes 0,0 and gets no direction, whereas
// -12.04 becomes 12,0 and keeps its side.
TEST(TurnText, DirectionInWordsAndNoNegativeZero) {
    EXPECT_EQ(TurnText(0.3), QStringLiteral("поворот 0,3° по часовой стрелке"));
    EXPECT_EQ(TurnText(-12.04), QStringLiteral("поворот 12,0° против часовой стрелки"));
    EXPECT_EQ(TurnText(-0.04), QStringLiteral("поворот 0,0°"));
    EXPECT_EQ(TurnText(0.0), QStringLiteral("поворот 0,0°"));
}

} // namespace
