// The picture loader against libjpeg-turbo decoding into a plain buffer in the same process,
// the list preview against a full decode, and a pair loaded at once against two loads; a JPEG
// tagged with a colour profile against the same photo untagged, a PNG and a HEIC against
// libpng's and libheif's own decode, and a raw file's preview against its JPEG alone; the PNG
// and the HEIC through the decode helper against the same decode in this process, and a tiny
// picture through a helper started ahead and through one started for it.
//
// The photo-like fixtures come from bench/makeData, whose folder is the one argument left after
// Google Benchmark's own options (bench/run passes it).
#include "picture/decodeHelper.h"
#include "picture/pictureFileDecoder.h"
#include "picture/pictureLoader.h"
#include "processCpu.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <png.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Fixture {
    const char* name;
    int width;
    int height;
};

const Fixture kFixtures[] = {
    {"1MP", 1224, 816},
    {"12MP", 4240, 2832},
    {"24MP", 6000, 4000},
    {"50MP", 8688, 5792},
};

// libjpeg-turbo's own decode of a file into a buffer of the same layout the loader produces:
// what the loader costs beyond the decoder itself. Into `reuse` when given (allocated and
// written once before the timing, so no page faults: the decode limit), otherwise into a fresh
// malloc'd buffer whose every page the kernel has to hand over and zero first.
void DecodeWithLibjpeg(const char* path, benchmark::State& state,
                       std::vector<unsigned char>* reuse = nullptr) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        state.SkipWithError("cannot open fixture");
        return;
    }
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t(cinfo.output_width) * 4;
    const std::size_t bytes = stride * cinfo.output_height;
    if (reuse && reuse->size() < bytes)
        reuse->assign(bytes, 0xFF);
    auto* pixels = reuse ? reuse->data() : static_cast<unsigned char*>(std::malloc(bytes));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    benchmark::DoNotOptimize(pixels);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    if (!reuse)
        std::free(pixels);
}

// libpng's own decode of a PNG into a buffer of the program's layout that was allocated and
// written once before the timing.
void DecodeWithLibpng(const char* path, benchmark::State& state,
                      std::vector<unsigned char>& buffer) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        state.SkipWithError("cannot read the PNG");
        return;
    }
    image.format = PNG_FORMAT_BGRA;
    const std::size_t bytes = PNG_IMAGE_SIZE(image);
    if (buffer.size() < bytes)
        buffer.assign(bytes, 0xFF);
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr))
        state.SkipWithError("cannot decode the PNG");
    benchmark::DoNotOptimize(buffer.data());
}

// libheif's own decode of the primary picture to interleaved RGB, every row read once.
void DecodeWithLibheif(const QByteArray& file, benchmark::State& state) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_memory_without_copy(context, file.constData(),
                                                   std::size_t(file.size()), nullptr)
                .code != heif_error_Ok ||
        heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok ||
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
                .code != heif_error_Ok) {
        state.SkipWithError("cannot decode the HEIC");
    } else {
        int stride = 0;
        const uint8_t* plane =
            heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        unsigned sum = 0;
        for (int y = 0; y < heif_image_get_height(image, heif_channel_interleaved); ++y)
            sum += plane[std::size_t(y) * std::size_t(stride)];
        benchmark::DoNotOptimize(sum);
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
}

// The 24 MP photo with an Adobe RGB profile (made here with Little CMS) after its start marker.
bool WriteTaggedJpeg(const QString& from, const QString& to) {
    if (QFile::exists(to))
        return true;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray jpeg = source.readAll();
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray icc(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, icc.data(), &size);
    cmsCloseProfile(profile);
    const QByteArray payload = QByteArray("ICC_PROFILE\0\1\1", 14) + icc;
    const int length = int(payload.size()) + 2;
    const QByteArray tagged = jpeg.left(2) + QByteArray("\xFF\xE2", 2) + char(length >> 8) +
                              char(length & 0xFF) + payload + jpeg.mid(2);
    QFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(tagged) == tagged.size();
}

// A pause between two pictures, untimed, as a person looks at one before asking for the next:
// the helper for the next decode gets ready in it, as it does in use.
void LookAtThePicture(benchmark::State& state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    state.ResumeTiming();
}

// LoadPicture, each after a look at the last picture.
std::function<void(benchmark::State&)> LoadEachAfterALook(const QString& path) {
    return [path](benchmark::State& state) {
        for (auto _ : state) {
            LookAtThePicture(state);
            benchmark::DoNotOptimize(LoadPicture(path));
        }
    };
}

// The same decode the helper does, done in this process, with the same pauses: what the
// helper's boundary costs.
std::function<void(benchmark::State&)> DecodeInProcess(const QString& path, PictureFormat format) {
    return [path, format](benchmark::State& state) {
        for (auto _ : state) {
            LookAtThePicture(state);
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(DecodePictureFile(file, file.size(), format));
        }
    };
}

// A tiny PNG through a helper: `ahead` takes one started ahead and ready, as the next picture
// of a user's does (the pause stands for the time between two pictures a person asks for);
// otherwise each decode starts its helper and waits for it to get ready.
std::function<void(benchmark::State&)> DecodeTinyThroughHelper(const QString& path, bool ahead) {
    return [path, ahead](benchmark::State& state) {
        DecodeHelper shared(DecodeHelper::DefaultExecutable());
        for (auto _ : state) {
            if (ahead)
                LookAtThePicture(state);
            DecodeHelper cold(DecodeHelper::DefaultExecutable());
            DecodeHelper& helper = ahead ? shared : cold;
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(
                helper.decode(fd, QFileInfo(path).size(), PictureFormat::Png, path));
            ::close(fd);
        }
    };
}

// A row timed in milliseconds of real time: the benchmark thread waits for a helper, or
// another thread shares its work.
benchmark::internal::Benchmark* RegisterRealTime(const std::string& name,
                                                 std::function<void(benchmark::State&)> run) {
    return benchmark::RegisterBenchmark(name.c_str(), std::move(run))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// A 24 MP picture of a kind the helper decodes: through the helper, and decoded in this
// process ("-in-process").
void RegisterThroughHelper(const std::string& name, const QString& path, PictureFormat format) {
    RegisterRealTime("Formats/24MP/" + name, LoadEachAfterALook(path));
    RegisterRealTime("Formats/24MP/" + name + "-in-process", DecodeInProcess(path, format));
}

constexpr int kTinyDecodes = 40;

void RegisterHelper(const QString& dir) {
    const QString tiny = dir + QStringLiteral("/tiny.png");
    if (!QFile::exists(tiny)) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(tiny);
    }
    // A fixed count: the library would otherwise repeat a decode of a tenth of a millisecond,
    // and its pause, until half a second of decoding had been timed.
    RegisterRealTime("Helper/tiny-png/in-process", DecodeInProcess(tiny, PictureFormat::Png))
        ->Iterations(kTinyDecodes);
    RegisterRealTime("Helper/tiny-png/started-ahead", DecodeTinyThroughHelper(tiny, true))
        ->Iterations(kTinyDecodes);
    RegisterRealTime("Helper/tiny-png/started-cold", DecodeTinyThroughHelper(tiny, false));
}

void RegisterFormats(const QString& dir) {
    // The colour conversion runs beside the decode: the whole process's CPU time is counted.
    const auto loadEach = [](const QString& path) {
        return [path](benchmark::State& state) {
            const std::clock_t start = std::clock();
            for (auto _ : state)
                benchmark::DoNotOptimize(LoadPicture(path));
            CountProcessCpu(state, start);
        };
    };
    const QString baseline = dir + QStringLiteral("/24MP-baseline.jpg");
    const QString tagged = dir + QStringLiteral("/24MP-adobe.jpg");
    if (WriteTaggedJpeg(baseline, tagged))
        RegisterRealTime("Formats/24MP/tagged-jpeg", loadEach(tagged));
    RegisterRealTime("Formats/24MP/untagged-jpeg", loadEach(baseline));

    const QString png = dir + QStringLiteral("/24MP.png");
    if (QFile::exists(png)) {
        RegisterThroughHelper("png", png, PictureFormat::Png);
        benchmark::RegisterBenchmark("Formats/24MP/libpng-touched", [png](benchmark::State& state) {
            const QByteArray name = QFile::encodeName(png);
            std::vector<unsigned char> buffer;
            DecodeWithLibpng(name.constData(), state, buffer);
            for (auto _ : state)
                DecodeWithLibpng(name.constData(), state, buffer);
        })->Unit(benchmark::kMillisecond);
    }
    const QString heic = dir + QStringLiteral("/24MP.heic");
    if (QFile::exists(heic)) {
        RegisterThroughHelper("heic", heic, PictureFormat::Heif);
        benchmark::RegisterBenchmark("Formats/24MP/libheif", [heic](benchmark::State& state) {
            QFile file(heic);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            for (auto _ : state)
                DecodeWithLibheif(bytes, state);
        })->Unit(benchmark::kMillisecond);
    }
    const QString dng = dir + QStringLiteral("/24MP.dng");
    if (QFile::exists(dng)) {
        RegisterThroughHelper("raw-preview", dng, PictureFormat::Raw);
        // The preview's JPEG alone, loaded the same way.
        RegisterRealTime("Formats/24MP/jpeg-alone", LoadEachAfterALook(baseline));
    }
}

void RegisterAll(const QString& dir) {
    RegisterHelper(dir);
    RegisterFormats(dir);
    for (const Fixture& f : kFixtures) {
        for (const char* kind : {"baseline", "progressive"}) {
            const QString path = QStringLiteral("%1/%2-%3.jpg").arg(dir, f.name, kind);
            const std::string suffix = std::string(f.name) + "/" + kind;
            benchmark::RegisterBenchmark(("Libjpeg/" + suffix).c_str(),
                                         [path](benchmark::State& state) {
                                             const QByteArray name = QFile::encodeName(path);
                                             for (auto _ : state)
                                                 DecodeWithLibjpeg(name.constData(), state);
                                         })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("LibjpegTouched/" + suffix).c_str(),
                                         [path](benchmark::State& state) {
                                             const QByteArray name = QFile::encodeName(path);
                                             std::vector<unsigned char> buffer;
                                             DecodeWithLibjpeg(name.constData(), state, &buffer);
                                             for (auto _ : state)
                                                 DecodeWithLibjpeg(name.constData(), state,
                                                                   &buffer);
                                         })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("LoadPicture/" + suffix).c_str(),
                                         [path](benchmark::State& state) {
                                             for (auto _ : state)
                                                 benchmark::DoNotOptimize(LoadPicture(path));
                                         })
                ->Unit(benchmark::kMillisecond);
        }
    }

    // The list's preview panel at its usual size. Compared with LoadPicture of the same file.
    for (const char* kind : {"baseline", "progressive"}) {
        const QString photo = QStringLiteral("%1/24MP-%2.jpg").arg(dir, kind);
        benchmark::RegisterBenchmark(
            (std::string("Preview245x300/24MP/") + kind + "/full-decode-then-scale").c_str(),
            [photo](benchmark::State& state) {
                for (auto _ : state) {
                    benchmark::DoNotOptimize(LoadPicture(photo).scaled(
                        245, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                }
            })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("Preview245x300/24MP/") + kind + "/LoadPicturePreview-then-scale").c_str(),
            [photo](benchmark::State& state) {
                for (auto _ : state) {
                    benchmark::DoNotOptimize(
                        LoadPicturePreview(photo, QSize(245, 300))
                            .scaled(245, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                }
            })
            ->Unit(benchmark::kMillisecond);
    }

    // ShowPair's two loads: two photos of one camera are of one kind; a mixed pair is shown too,
    // though two cores can do no better there than the longer of the two decodes.
    const struct {
        const char* name;
        const char* first;
        const char* second;
    } pairs[] = {
        {"24MP/baseline", "24MP-baseline", "24MP-baseline"},
        {"24MP/progressive", "24MP-progressive", "24MP-progressive"},
        {"12MP/baseline", "12MP-baseline", "12MP-baseline"},
        {"24MP/mixed", "24MP-baseline", "24MP-progressive"},
    };
    for (const auto& pair : pairs) {
        const QString first = QStringLiteral("%1/%2.jpg").arg(dir, pair.first);
        const QString second = QStringLiteral("%1/%2.jpg").arg(dir, pair.second);
        benchmark::RegisterBenchmark(
            (std::string("Pair/") + pair.name + "/two-LoadPicture").c_str(),
            [first, second](benchmark::State& state) {
                for (auto _ : state) {
                    benchmark::DoNotOptimize(LoadPicture(first));
                    benchmark::DoNotOptimize(LoadPicture(second));
                }
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            (std::string("Pair/") + pair.name + "/LoadPicturePair").c_str(),
            [first, second](benchmark::State& state) {
                for (auto _ : state)
                    benchmark::DoNotOptimize(LoadPicturePair(first, second));
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::cerr << "usage: benchLoader [benchmark options] <folder made by bench/makeData>\n";
        return 2;
    }
    const QString dir = QFile::decodeName(argv[1]);
    for (const Fixture& f : kFixtures) {
        for (const char* kind : {"baseline", "progressive"}) {
            const QString path = QStringLiteral("%1/%2-%3.jpg").arg(dir, f.name, kind);
            if (!QFile::exists(path)) {
                std::cerr << "missing " << path.toStdString() << ": run bench/makeData first\n";
                return 1;
            }
        }
    }
    RegisterAll(dir);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
