// Reading a long recording's annotation file: 500,000 annotations, about 50 MB, and 1,000,000, about
// 95 MB. One iteration opens the file and reads every annotation by index, as the log loading does.
// Corrupt files: an element with 100,000 attributes (about 1 MB), the same element over 100 MB, and
// 100 MB of elements with 64 attributes each (the heaviest kind the start-tag bound lets through);
// the library's own parse of a 30,000-attribute element is the reference.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <cstdio>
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
    explicit LargeFile(int annotations = kAnnotations) : path_(dir_.Path("annotation_bench.xml"))
    {
        test_support::WriteLargeAnnotationFile(path_, annotations, kLabels);
    }
    const std::string& Path() const { return path_; }

private:
    test_support::TempDir dir_{"bench_annotation"};
    std::string path_;
};

void OpenAndReadAll(benchmark::State& state, const LargeFile& file, int annotations)
{
    state.counters["file_MB"] = double(fs::file_size(file.Path())) / 1e6;
    int64_t read = 0;
    for (auto _ : state) {
        const int n = openAnnotationinfo(file.Path());
        if (n != annotations) {
            state.SkipWithError("open did not return every annotation");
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

void BM_OpenAndReadAll(benchmark::State& state)
{
    static LargeFile file;
    OpenAndReadAll(state, file, kAnnotations);
}
BENCHMARK(BM_OpenAndReadAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// The largest legitimate file that must open within 2 s.
void BM_OpenAndReadAll_95MB(benchmark::State& state)
{
    static LargeFile file(1000000);
    OpenAndReadAll(state, file, 1000000);
}
BENCHMARK(BM_OpenAndReadAll_95MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same reads on a document already open: the cost of the indexed lookups alone.
void BM_ReadAllOpened(benchmark::State& state)
{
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

// A file made once per run in its own temporary folder.
class MadeFile {
public:
    template <class Write>
    MadeFile(const char* name, Write write) : path_(dir_.Path(name))
    {
        write(path_);
    }
    const std::string& Path() const { return path_; }

private:
    test_support::TempDir dir_{"bench_annotation"};
    std::string path_;
};

// Elements of 64 attributes each, up to about 100 MB.
bool WriteManyAttributes(const std::string& path)
{
    std::string element = "<e";
    for (int i = 0; i < 64; ++i) element += " a" + std::to_string(i) + "=\"\"";
    element += "/>\r\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fputs("<?xml version=\"1.0\"?>\r\n<data>\r\n", f);
    for (size_t written = 0; written < 100'000'000; written += element.size()) std::fputs(element.c_str(), f);
    std::fputs("<annotations><annotation><id>1</id><position>5</position></annotation></annotations></data>\r\n", f);
    return std::fclose(f) == 0;
}

void OpenOnce(benchmark::State& state, const std::string& path, int expected)
{
    state.counters["file_MB"] = double(fs::file_size(path)) / 1e6;
    for (auto _ : state) {
        const int n = openAnnotationinfo(path);
        if (n != expected) {
            state.SkipWithError("unexpected number of annotations");
            break;
        }
    }
}

void BM_OpenAttributeFlood_1MB(benchmark::State& state)
{
    static MadeFile file("flood_1MB.xml", [](const std::string& p) {
        test_support::WriteAttributeFloodFile(p, 100000);
    });
    OpenOnce(state, file.Path(), 0);
}
BENCHMARK(BM_OpenAttributeFlood_1MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenAttributeFlood_100MB(benchmark::State& state)
{
    static MadeFile file("flood_100MB.xml", [](const std::string& p) {
        test_support::WriteAttributeFloodFile(p, 100000, 101);
    });
    OpenOnce(state, file.Path(), 0);
}
BENCHMARK(BM_OpenAttributeFlood_100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenManyAttributes_100MB(benchmark::State& state)
{
    static MadeFile file("many_100MB.xml", WriteManyAttributes);
    OpenOnce(state, file.Path(), 1);
}
BENCHMARK(BM_OpenManyAttributes_100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// 30,000 attributes stay within the bound: the loader against the library's own parse.
MadeFile& Flood30k()
{
    static MadeFile file("flood_30k.xml", [](const std::string& p) {
        test_support::WriteAttributeFloodFile(p, 30000);
    });
    return file;
}

void BM_OpenAttributes30k(benchmark::State& state) { OpenOnce(state, Flood30k().Path(), 1); }
BENCHMARK(BM_OpenAttributes30k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Reference_LibraryParseAttributes30k(benchmark::State& state)
{
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadFile(Flood30k().Path().c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
        if (!doc) {
            state.SkipWithError("the library did not parse the file");
            break;
        }
        xmlFreeDoc(doc);
    }
}
BENCHMARK(BM_Reference_LibraryParseAttributes30k)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
