#pragma once

#include "decodehelper/lockdown.h"
#include "picture/decodeHelperProtocol.h"

#include <QImage>

class QFile;

// One decode: `file` is the picture file the program handed over (already at its start),
// `fd` its descriptor. Throws PairviewError for the program to show.
using DecodeStep = QImage (*)(QFile& file, int fd, const DecodeRequest& request,
                              const LockdownResult& lockdown);

// The decode helper's whole life: gets ready (Qt, its image plugins, fonts), locks itself in,
// takes one request from the program, decodes it with `step` and answers, then ends. Returns
// only when there was no request (the program went away).
int RunDecodeHelper(int argc, char** argv, DecodeStep step);

// The answers, for a step that answers itself.
void SendPictureReply(QImage picture);
void SendErrorReply(const QString& text);
