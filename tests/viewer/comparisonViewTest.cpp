// A pane's comparison layer on its own: how it draws a reduced view while picture 2 is dragged
// and after.
#include "viewer/comparisonView.h"

#include "align/pairRegistration.h"
#include "picture/picturePyramid.h"

#include "support/randomTexture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// While the registration keeps changing at a reduced zoom, the layer shows the quick drawing; a
// moment after the last change, the fine one, with nothing else asked of it.
TEST(ComparisonViewSettling, AReducedViewIsDrawnQuickWhileDraggedAndFineOnceSettled) {
    const QImage picture = RandomTexture({800, 600}, 3);
    PicturePyramid one(picture), two(picture);
    one.setReductions(PicturePyramid::BuildReductions(picture));
    two.setReductions(PicturePyramid::BuildReductions(picture));
    // Turned a little and moved by fractions of a pixel, and inside picture 2 all over the view.
    const PairRegistration dragged =
        PairRegistration::automatic(QTransform().translate(60.3, 41.7).rotate(0.7),
                                    PairRegistration::Kind::Similarity, {}, 0.0, 0);
    constexpr double zoom = 0.5;
    const QSize shown(300, 200);

    auto expected = [&](ComparisonRenderer::Quality quality) {
        ComparisonRenderer renderer;
        renderer.setPictures(&one, &two);
        renderer.setMode(ComparisonRenderer::Mode::PictureTwo, 1);
        renderer.setRegistration(dragged);
        return renderer.render(zoom, QRect(QPoint(0, 0), shown), quality)
            .image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage quick = expected(ComparisonRenderer::Quality::Quick);
    const QImage fine = expected(ComparisonRenderer::Quality::Fine);
    ASSERT_FALSE(quick == fine) << "the two drawings must differ for the test to tell them apart";

    QWidget panel;
    panel.resize(shown);
    ComparisonView layer(&panel);
    layer.setGeometry(QRect(QPoint(0, 0), shown));
    layer.setPictures(&one, &two);
    layer.setMode(ComparisonView::Mode::PictureTwo, 1);
    layer.show();
    panel.show();
    auto drawn = [&] {
        return layer.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };

    layer.setPlacement(QPoint(0, 0), zoom, dragged);
    EXPECT_TRUE(drawn() == quick);
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawn() == fine; }));
}

} // namespace
