// Reading a long recording's annotation file: 500,000 annotations, about 50 MB. One iteration
// opens the file and reads every annotation by index, as the log loading does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "measurement/Annotation.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAnnotations = 500000;
constexpr int kLabels = 50;

// About 100 bytes per annotation: indented, CR LF line ends, as a file made on Windows.
void WriteFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>\r\n  <xsd_version>2.0.0</xsd_version>\r\n"
                    "  <annotation_labels>\r\n");
    for (int l = 1; l <= kLabels; ++l)
        std::fprintf(f, "    <annotation_label>\r\n        <id>%d</id>\r\n"
                        "        <label>label %d</label>\r\n    </annotation_label>\r\n", l, l);
    std::fprintf(f, "  </annotation_labels>\r\n  <annotations>\r\n");
    for (int i = 0; i < kAnnotations; ++i)
        std::fprintf(f, "    <annotation>\r\n        <id>%d</id>\r\n        <position>%d</position>\r\n"
                        "    </annotation>\r\n", i % kLabels + 1, i * 7);
    std::fprintf(f, "  </annotations>\r\n</data>\r\n");
    std::fclose(f);
}

class LargeFile {
public:
    LargeFile() {
        dir_ = fs::temp_directory_path() / ("bench_annotation_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = (dir_ / "annotation_bench.xml").string();
        WriteFile(path_);
    }
    ~LargeFile() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    fs::path dir_;
    std::string path_;
};

void BM_OpenAndReadAll(benchmark::State& state) {
    static LargeFile file;
    state.counters["file_MB"] = double(fs::file_size(file.Path())) / 1e6;
    int64_t read = 0;
    for (auto _ : state) {
        const int n = openAnnotationinfo(file.Path());
        if (n != kAnnotations) {
            state.SkipWithError("open did not return 500,000 annotations");
            break;
        }
        anno_pos_info info;
        for (int i = 0; i < n; ++i) read += get_Annotationinfo(&info, i) ? 1 : 0;
        closeAnnotationinfo();
        benchmark::DoNotOptimize(info);
    }
    state.counters["annotations"] = double(read) / double(state.iterations());
    state.SetItemsProcessed(read);
}
BENCHMARK(BM_OpenAndReadAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same reads on a document already open: the cost of the indexed lookups alone.
void BM_ReadAllOpened(benchmark::State& state) {
    static LargeFile file;
    if (openAnnotationinfo(file.Path()) != kAnnotations) {
        state.SkipWithError("open failed");
        return;
    }
    anno_pos_info info;
    for (int i = 0; i < kAnnotations; ++i) get_Annotationinfo(&info, i);  // node objects made once
    for (auto _ : state) {
        for (int i = 0; i < kAnnotations; ++i) get_Annotationinfo(&info, i);
        benchmark::DoNotOptimize(info);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAnnotations);
}
BENCHMARK(BM_ReadAllOpened)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
