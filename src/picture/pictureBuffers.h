#pragma once

#include <QImage>

// Pixel memory for decoded pictures. A photo-sized picture gets a buffer on huge pages, and a
// buffer its picture lets go of is kept for the next picture of about its size: memory the
// kernel has already handed over and zeroed once costs no page faults when written again,
// which for a big photo is nearly as much work as decoding it.

// A picture of that size and format, its pixels left as they are; null when memory runs out.
QImage NewPictureImage(int width, int height, QImage::Format format);

// The same for a picture made once and not followed by another of its size, such as a reduction
// of a photo: a photo-sized one is on huge pages too, but its buffer is freed when let go, so that
// it never takes the place of the spare kept for the next photo.
QImage NewUnkeptPictureImage(int width, int height, QImage::Format format);

// A memory file (memfd) that held a picture decoded in another process, kept for the next one
// decoded there, whose pages are then in place already; the previously kept one is closed. Its
// size must be sealed.
void KeepSpareMemoryFile(int fd);

// The kept memory file, now the caller's to close; -1 when none is kept.
int TakeSpareMemoryFile();

// Gives the kept buffers and memory file back to the system, when memory is wanted for
// something else.
void ReleaseSpareBuffers();

// The bytes kept for reuse now.
qint64 SpareBufferBytes();

// Where photo-sized pictures get their pixels instead, such as memory another process can map;
// null puts back the program's own buffers. The maker returns a null picture when it has no
// memory for one.
using PictureMemoryMaker = QImage (*)(int width, int height, qsizetype bytesPerLine,
                                      QImage::Format format);
void SetPictureMemoryMaker(PictureMemoryMaker maker);
