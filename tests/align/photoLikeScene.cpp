/*
 * Makes repeatable random scenes and turns views of them into imitation photos. The constructor
 * draws everything random from the seed and sorts the shapes by area; rendering then just reads
 * that state, so views taken through different transforms show the same scene. AsPhoto works on a
 * finished picture and has a seed of its own, so two views can be given different noise.
 */
#include "align/photoLikeScene.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <random>

PhotoLikeScene::PhotoLikeScene(QSize size, unsigned seed)
    : size_(size) {
    // The order of the draws decides the scene: one draw added, removed or moved changes the
    // values that follow it, and with them what a given seed looks like.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto colour = [&] {
        return qRgb(int(unit(random) * 255), int(unit(random) * 255), int(unit(random) * 255));
    };
    background1_ = colour();
    background2_ = colour();
    // Every octave of sizes covers about the same share of the scene, so that detail survives
    // any reduction to half and enlargement to twice.
    const double smallest = 4, largest = std::max(size.width(), size.height()) / 3.0;
    const double area = double(size.width()) * size.height();
    for (double octave = smallest; octave < largest; octave *= 2) {
        // A side lies between the octave and twice that and the aspect averages 1, so 2.25 *
        // octave^2 is about the mean area of a shape. For 800 x 600 the octave of 4 gets
        // int(192000 / 36) + 1 = 5334 shapes, the octave of 8 gets 1334. The + 1 leaves no octave
        // empty in a small scene.
        const int count = int(0.4 * area / (2.25 * octave * octave)) + 1;
        for (int i = 0; i < count; ++i) {
            const double side = octave * std::pow(2.0, unit(random));
            Shape s;
            // Gives 0 to 3, the kinds that the switch in render() tells apart; 3 is drawn by its
            // default branch.
            s.kind = int(unit(random) * 4);
            const double aspect = 0.3 + unit(random) * 1.4;
            s.rect = QRectF(0, 0, side, side * aspect);
            s.rect.moveCenter(QPointF(unit(random) * size.width(), unit(random) * size.height()));
            s.angle = unit(random) * 180;
            s.colour1 = colour();
            s.colour2 = colour();
            shapes_.push_back(s);
        }
    }
    // Large shapes first, so the small ones stay visible on top.
    std::stable_sort(shapes_.begin(), shapes_.end(), [](const Shape& a, const Shape& b) {
        // The comparison has to be strict to be a valid ordering for the sort. Shapes of equal
        // area keep the order they were made in, so the overlaps are the same in each run.
        return a.rect.width() * a.rect.height() > b.rect.width() * b.rect.height();
    });
}

QImage PhotoLikeScene::render(QSize pictureSize, const QTransform& sceneToPicture) const {
    QImage picture(pictureSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(sceneToPicture);
    // The gradient is in scene coordinates, so it moves and turns with the view; past its ends the
    // end colours go on.
    QLinearGradient grade(0, 0, size_.width(), size_.height());
    grade.setColorAt(0, QColor(background1_));
    grade.setColorAt(1, QColor(background2_));
    // The background reaches well beyond the scene, so a view never shows an undrawn edge.
    painter.fillRect(QRectF(-size_.width(), -size_.height(), 3 * size_.width(), 3 * size_.height()),
                     grade);
    // Under a rotation mapRect() gives the box around the turned picture, so this may be larger
    // than what is seen but not smaller. The transform has to be invertible.
    const QRectF visible = sceneToPicture.inverted().mapRect(QRectF(QPointF(0, 0), pictureSize));
    painter.setPen(Qt::NoPen);
    for (const Shape& s : shapes_) {
        // The whole diagonal is twice what a shape can reach from its centre at any angle: 50 for
        // a 30 x 40 shape, whose corners are 25 away. The test below thus skips shapes that cannot
        // touch the picture.
        const double reach = std::hypot(s.rect.width(), s.rect.height());
        if (!visible.adjusted(-reach, -reach, reach, reach).contains(s.rect.center()))
            continue;
        // The shape's own move and turn are added to the view's transform, and restore() takes
        // them off again before the next shape.
        painter.save();
        painter.translate(s.rect.center());
        painter.rotate(s.angle);
        const QRectF r(-s.rect.width() / 2, -s.rect.height() / 2, s.rect.width(), s.rect.height());
        switch (s.kind) {
        case 0:
            painter.setBrush(QColor(s.colour1));
            painter.drawRect(r);
            break;
        case 1:
            painter.setBrush(QColor(s.colour1));
            painter.drawEllipse(r);
            break;
        case 2: {
            QRadialGradient soft(QPointF(0, 0), r.width() / 2);
            soft.setColorAt(0, QColor(s.colour1));
            soft.setColorAt(1, QColor(s.colour2));
            painter.setBrush(soft);
            painter.drawEllipse(r);
            break;
        }
        default: {
            QLinearGradient stripe(r.topLeft(), r.topRight());
            stripe.setColorAt(0, QColor(s.colour1));
            stripe.setColorAt(1, QColor(s.colour2));
            painter.setBrush(stripe);
            // The rectangle is centred on the origin, so halving its bottom left corner pulls it
            // towards the centre: 40 x 20 gives (-20, -10), (20, -10), (-10, 5), a triangle
            // without symmetry.
            const QPointF triangle[] = {r.topLeft(), r.topRight(), r.bottomLeft() * 0.5};
            painter.drawPolygon(triangle, 3);
            break;
        }
        }
        painter.restore();
    }
    return picture;
}

QImage AsPhoto(const QImage& view, double gain, double noiseSigma, int quality, unsigned seed) {
    QImage photo = view.convertToFormat(QImage::Format_RGB32);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, noiseSigma);
    const auto level = [&](int v) {
        // Noise is added before rounding, and the clamp holds bright values at 255 as an
        // overexposed photo would: 250 at gain 1.1 is 275, stored as 255.
        return std::clamp(int(std::lround(v * gain + noise(random))), 0, 255);
    };
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = qRgb(level(qRed(row[x])), level(qGreen(row[x])), level(qBlue(row[x])));
    }
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", quality);
    return QImage::fromData(file, "JPEG").convertToFormat(QImage::Format_RGB32);
}
