// The picture loader against libjpeg-turbo decoding into a plain buffer in the same process,
// the list preview against a full decode, and a pair loaded at once against two loads.
//
// The photo-like fixtures come from bench/makeData, whose folder is the one argument left after
// Google Benchmark's own options (bench/run passes it).
#include "picture/pictureLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include <jpeglib.h>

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

void RegisterAll(const QString& dir) {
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
