#pragma once

#include "picture/pictureLoader.h"

#include <QByteArray>
#include <QImage>

// Renders a Windows metafile held in memory onto a white RGB32 picture at the metafile's
// natural size in screen pixels (96 per inch). Throws PairviewError "Metafile is not valid" for
// a file the renderer cannot read, and a plain text for a picture beyond maxPictureBytes.

// Placeable or plain WMF. A placeable file's size is its header frame; a plain file has none
// and takes the bounds of what it draws, one logical unit to the pixel.
QImage RenderWmf(const QByteArray& data, qint64 maxPictureBytes = kMaxPictureBytes);

// EMF. The size comes from the header's frame (hundredths of a millimetre), or from its
// device bounds when the frame is empty.
QImage RenderEmf(const QByteArray& data, qint64 maxPictureBytes = kMaxPictureBytes);
