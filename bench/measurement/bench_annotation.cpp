// Reading a long recording's annotation file: 500,000 annotations, about 50 MB. One iteration
// opens the file and reads every annotation by index, as the log loading does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "measurement/Annotation.h"
#include "tests/support/AnnotationFiles.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAnnotations = 500000;
constexpr int kLabels = 50;

// The file lives in a fresh temporary folder for the whole run.
class LargeFile {
public:
    LargeFile() : path_(dir_.Path("annotation_bench.xml"))
    {
        test_support::WriteLargeAnnotationFile(path_, kAnnotations, kLabels);
    }
    const std::string& Path() const { return path_; }

private:
    test_support::TempDir dir_{"bench_annotation"};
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
