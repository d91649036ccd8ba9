#include "decodehelper/decodeHelperProcess.h"
#include "picture/pictureFileDecoder.h"
#include "picture/pictureFormats.h"

#include <QFile>

namespace {

QImage Decode(QFile& file, int, const DecodeRequest& request, const LockdownResult&) {
    PictureDecodeLimits limits;
    limits.maxPictureBytes = request.maxPictureBytes;
    return DecodePictureFile(file, request.fileSize, PictureFormat(request.format), limits);
}

} // namespace

// pairview-decode: started by pairview, decodes one picture handed over on descriptor 3.
int main(int argc, char** argv) {
    return RunDecodeHelper(argc, argv, Decode);
}
