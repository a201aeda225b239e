// The output file's name and the writers of the waveform and FFT files.
#include "conversion/ConvertOutput.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "conversion/DataConvertForm.h"
#include "platform/core/sysutils.h"
#include "viewer/Main.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
// Below this magnitude the thousandfold of a sample stays under 2^53, where doubles hold whole numbers
// exactly.
constexpr double kFastFixedLimit = 1e12;
// One ulp of a double relative to its value is at most 2^-52; twice that keeps a safe margin.
constexpr double kUlpPerUnit = 4.5e-16;

OutputStreamOpener& streamOpener()
{
    static OutputStreamOpener opener;
    return opener;
}

void put(FILE* file, const std::string& text) { std::fwrite(text.data(), 1, text.size(), file); }

std::string format1(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// "Channel number:" and the captions as one line of fields: the label shares the first caption's field,
// so when that caption needs quoting the whole field is quoted.
std::string channelLine(const std::vector<std::string>& captions)
{
    std::string line = CsvField("Channel number:" + (captions.empty() ? std::string() : captions[0]));
    for (size_t k = 1; k < captions.size(); ++k) line += "," + CsvField(captions[k]);
    return line + kLineEnd;
}

void moveCursor(int* cursor)
{
    *cursor += 1;
    if (*cursor >= static_cast<int>(G_AnnotationInfo.size()))
        *cursor = -1;
}

// Passes over every annotation at the cursor that the walk can no longer meet: one whose sample lies
// behind (negative, repeated, out of order, or its row was not written) or past the recording. Without
// this, such an annotation would hold back every annotation after it.
void passUnreachable(int* cursor, int sampleIndex, int sampleCount)
{
    while (*cursor != -1) {
        const int32_t position = G_AnnotationInfo.at(*cursor).position;
        if (position >= sampleIndex && position < sampleCount)
            return;
        moveCursor(cursor);
    }
}

}  // namespace

void AppendFixed3(std::string& out, double v)
{
    char buf[400];
    // Fast path: the thousandfold as a whole number. m carries at most half an ulp of error against the
    // exact thousandfold, so unless its fraction lies within an ulp of one half, both round alike.
    // Values near a tie, large ones, infinities and NaN take the exact printing below.
    const double a = std::fabs(v);
    if (a < kFastFixedLimit) {
        const double m = a * 1000.0;
        const double whole = std::floor(m);
        const double frac = m - whole;  // exact below 2^53
        if (std::fabs(frac - 0.5) > m * kUlpPerUnit) {
            const uint64_t n = static_cast<uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
            char* p = buf;
            if (std::signbit(v))
                *p++ = '-';  // as printf: -0.0004 gives -0.000
            p = std::to_chars(p, buf + sizeof buf, n / 1000).ptr;
            const unsigned milli = static_cast<unsigned>(n % 1000);
            p[0] = '.';
            p[1] = static_cast<char>('0' + milli / 100);
            p[2] = static_cast<char>('0' + milli / 10 % 10);
            p[3] = static_cast<char>('0' + milli % 10);
            out.append(buf, p + 4);
            return;
        }
    }
    // to_chars with a precision prints exactly as printf does in the C locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    out.append(buf, r.ptr);
}

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char ch : text) {
        if (ch == '"')
            quoted += '"';
        quoted += ch;
    }
    quoted += '"';
    return quoted;
}

const std::string& StampFormatter::format(int64_t utcMs)
{
    const int64_t second = floorDiv(utcMs, 1000) * 1000;
    if (second != second_) {
        // Offsets change on whole seconds: every millisecond of one second has the same one.
        text_ = UTCToLocalISO8601(MilliSecondsToDateTime(second));
        msPos_ = text_.find('.', text_.find('T')) + 1;
        second_ = second;
    }
    const int msec = static_cast<int>(utcMs - second);
    text_[msPos_] = static_cast<char>('0' + msec / 100);
    text_[msPos_ + 1] = static_cast<char>('0' + msec / 10 % 10);
    text_[msPos_ + 2] = static_cast<char>('0' + msec % 10);
    return text_;
}

OutputStreamOpener SetOutputStreamOpenerForTest(OutputStreamOpener opener)
{
    OutputStreamOpener old = std::move(streamOpener());
    streamOpener() = std::move(opener);
    return old;
}

FILE* OpenOutputStream(const std::string& path)
{
    if (streamOpener())
        return streamOpener()(path);
    return std::fopen(path.c_str(), "wb");
}

void printConvCHInfo(FILE* file)
{
    std::string text;
    for (int k = 0; k < G_CHNum; ++k) {
        text += CsvField(C_CH[G_UseCH_CONV[k]]->caption());
        text += ',';
    }
    if (!text.empty())
        text.pop_back();
    put(file, text);
}

std::string TDataConvert_Form::outputFileName(const std::string& prefix, double lpf, double hpf, double bsf,
                                              double bsfWidth, int movAve, bool fftMode)
{
    const bool raw = lpf == 0 && hpf == 0 && bsf == 0 && movAve == 0;
    std::string name = raw ? "raw" : "filterered";
    name += prefix;
    if (!raw) {
        bool first = true;
        auto piece = [&](const std::string& tag) {
            name += first ? "_" + tag : tag;
            first = false;
        };
        if (lpf != 0)
            piece("LPF" + FloatToStr(lpf));
        if (hpf != 0)
            piece("HPF" + FloatToStr(hpf));
        if (bsf != 0)
            piece("BSF" + FloatToStr(bsf) + "W" + FloatToStr(0.5 * bsfWidth));
        if (movAve != 0)
            piece("MOVEAVE" + std::to_string(movAve));
    }
    name += "_";
    for (int k = 0; k < G_CHNum; ++k) name += C_CH[G_UseCH_CONV[k]]->caption();
    if (fftMode)
        name += "_fft";
    name += ".csv";
    return name;
}

void TDataConvert_Form::DataHead(FILE* file, int)
{
    put(file, "datetime,");
    printConvCHInfo(file);
    put(file, std::string(",annotation") + kLineEnd);
}

void TDataConvert_Form::FFTHead(FILE* file, TDateTime start, double lpf, double hpf, double bsf, int bsfHalfWidth,
                                int movAve, int)
{
    std::string text = std::string("Measurement setup") + kLineEnd;
    std::vector<std::string> held;
    for (int k = 0; k < 8; ++k) {
        if (G_isEnabled[k])
            held.push_back(C_CH[k]->caption());
    }
    text += channelLine(held);
    text += "Sampling rate:" + format1(G_Sample) + "Hz" + kLineEnd + kLineEnd;
    text += std::string("FFT setup") + kLineEnd;
    text += "Filter setup:";
    if (lpf != 0)
        text += "LPF " + format1(lpf) + "Hz,";
    if (hpf != 0)
        text += "HPF " + format1(hpf) + "Hz,";
    if (bsf != 0)
        text += "BSF " + format1(bsf) + "Hz BSFWidth " + std::to_string(bsfHalfWidth) + ",";
    if (movAve != 0)
        text += "Movemean " + std::to_string(movAve);
    text += kLineEnd;
    std::vector<std::string> selected;
    for (int k = 0; k < G_CHNum; ++k) selected.push_back(C_CH[G_UseCH_CONV[k]]->caption());
    text += channelLine(selected);
    text += "Window Size:" + std::to_string(StrToInt(cmb_WindowCycle->text())) + kLineEnd;
    text += "Overlap Size:" + std::to_string(StrToInt(cmb_Overlap->text())) + kLineEnd;
    text += std::string("Unit:uV^2/Hz") + kLineEnd;
    text += std::string("Specific frequency :") + kLineEnd;
    std::string columns = "datetime,";
    std::string zeros;
    bool firstBand = true;
    for (int k = 0; k < 8; ++k) {
        if (!FFT_Check[k]->checked())
            continue;
        const std::string name = E_FFT_Label[k]->text();
        const std::string field = " " + name + ":" + format1(StrToFloat(E_From[k]->text())) + "Hz-" +
                                  format1(StrToFloat(E_To[k]->text())) + "Hz";
        text += CsvField(field) + kLineEnd;
        if (!firstBand) {
            columns += ",";
            zeros += ",";
        }
        columns += CsvField(name);
        zeros += "0";
        firstBand = false;
    }
    text += kLineEnd;
    text += std::string("FFT output") + kLineEnd;
    text += columns + ",annotation" + kLineEnd;
    StampFormatter stamp;
    text += stamp.format(DateTimeToMilliSeconds(start)) + "," + zeros + "," + kLineEnd;
    put(file, text);
}

void TDataConvert_Form::outputAnnotation(FILE* file, int* cursor, int sampleIndex, bool annotationOn, int sampleCount)
{
    if (annotationOn && *cursor != -1) {
        passUnreachable(cursor, sampleIndex, sampleCount);
        if (*cursor != -1 && G_AnnotationInfo.at(*cursor).position == sampleIndex) {
            char buf[32];
            const int n = std::snprintf(buf, sizeof buf, ",%d\r\n", G_AnnotationInfo.at(*cursor).id);
            std::fwrite(buf, 1, static_cast<size_t>(n), file);
            moveCursor(cursor);
            return;
        }
    }
    std::fwrite(",\r\n", 1, 3, file);
}

void TDataConvert_Form::chkFFTAnnotation(int* cursor, int sampleIndex, bool annotationOn, std::string* labels,
                                         int sampleCount)
{
    if (!annotationOn || *cursor == -1)
        return;
    passUnreachable(cursor, sampleIndex, sampleCount);
    if (*cursor != -1 && G_AnnotationInfo.at(*cursor).position == sampleIndex) {
        *labels += " ";
        *labels += G_AnnotationInfo.at(*cursor).label;
        moveCursor(cursor);
    }
}

bool TDataConvert_Form::outputFFTResult(FILE* file, int windowLength, int, std::vector<fft_result>& spectra)
{
    const int channels = G_CHNum;
    const std::vector<double>& first = spectra.at(0).power;
    const size_t bins = first.size();
    std::vector<double> average(bins);
    for (size_t j = 0; j < bins; ++j) {
        double sum = first.at(j);
        for (int c = 1; c < channels; ++c) sum += spectra.at(c).power.at(j);
        average[j] = sum / channels;
    }
    std::string text;
    const double n = static_cast<double>(windowLength);
    for (int b = 0; b < G_FreqSetCount; ++b) {
        const freq_setting band = G_FreqSetting[G_FreqSetIndex[b]];
        const int b0 = std::max(0, static_cast<int>(std::ceil(n * band.from / G_Sample) - 1));
        const int b1 = std::max(0, static_cast<int>(std::ceil(n * band.to / G_Sample) - 1));
        const int count = b1 == b0 ? 1 : b1 - b0;
        double sum = 0;
        for (int j = 0; j < count; ++j) sum += average.at(static_cast<size_t>(b0 + j));
        if (b > 0)
            text += ',';
        AppendFixed3(text, sum / (band.to - band.from));
    }
    put(file, text);
    return true;
}

void TDataConvert_Form::outputFFTAnnotation(FILE* file, bool annotationOn, std::string* labels)
{
    if (annotationOn) {
        put(file, "," + CsvField(*labels) + kLineEnd);
        labels->clear();
    } else {
        put(file, std::string(",") + kLineEnd);
    }
}
