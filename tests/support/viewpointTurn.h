#pragma once

#include <QSizeF>
#include <QTransform>

#include <cmath>

// The homography that turning the camera makes of a picture `size` large: a turn by `yaw`
// degrees about the vertical axis and `pitch` degrees about the horizontal one, through the
// picture's centre, with a focal length as long as the picture is wide (a normal lens). Points
// are counted from the picture's top-left edge.
inline QTransform ViewpointTurn(QSizeF size, double yaw, double pitch) {
    const double f = size.width();
    const double cx = size.width() / 2, cy = size.height() / 2;
    const double a = yaw * M_PI / 180, b = pitch * M_PI / 180;
    // R = Rx(pitch) x Ry(yaw), acting on column vectors.
    const double r[3][3] = {{std::cos(a), 0, std::sin(a)},
                            {std::sin(b) * std::sin(a), std::cos(b), -std::sin(b) * std::cos(a)},
                            {-std::cos(b) * std::sin(a), std::sin(b), std::cos(b) * std::cos(a)}};
    // H = K R K^-1 with K = [f 0 cx; 0 f cy; 0 0 1].
    const double k[3][3] = {{f, 0, cx}, {0, f, cy}, {0, 0, 1}};
    const double kInverse[3][3] = {{1 / f, 0, -cx / f}, {0, 1 / f, -cy / f}, {0, 0, 1}};
    double kr[3][3] = {}, h[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int n = 0; n < 3; ++n)
                kr[i][j] += k[i][n] * r[n][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int n = 0; n < 3; ++n)
                h[i][j] += kr[i][n] * kInverse[n][j];
    // QTransform maps row vectors: its matrix is H transposed.
    return QTransform(h[0][0], h[1][0], h[2][0], h[0][1], h[1][1], h[2][1], h[0][2], h[1][2],
                      h[2][2]);
}
