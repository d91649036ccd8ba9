#include "platform/metafile.h"

#include "platform/errors.h"

QImage RenderWmf(const QByteArray&, qint64) {
    throw PairviewError(QStringLiteral("Metafile is not valid"));
}

QImage RenderEmf(const QByteArray&, qint64) {
    throw PairviewError(QStringLiteral("Metafile is not valid"));
}
