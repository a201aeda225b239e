// The run behind the conversion window's run button: checks, filtering of whole channels, the moving
// average, and the walk over every sample that writes the rows.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/ConvertOutput.h"
#include "conversion/DataConvertForm.h"
#include "dsp/FilterValue.h"
#include "dsp/FirFilter.h"
#include "platform/core/files.h"
#include "platform/core/sysutils.h"
#include "platform/ui/Application.h"
#include "viewer/Main.h"

namespace {

// A selected channel must hold more samples than this. The FIR path needs them; runs without filters
// ask the same, so whether a log converts does not hang on the filter choice.
constexpr int kFirMinSamples = 7500;
// The message loop runs, and the bar moves, every this many samples.
constexpr int kProgressStep = 10000;
// Room for one waveform row: a stamp and eight values; longer values make the row grow.
constexpr size_t kRowReserve = 512;
// The stream's own buffer: rows go to the disk in large writes.
constexpr size_t kStreamBuffer = 1 << 20;

const char* const kInformation = "information";

void inform(const std::string& text) { Application->MessageBox(text, kInformation, MB_ICONINFORMATION); }

// The filter choice whose design cannot be made at this rate, as the lists show it; empty when every
// stage can be designed. The stages are tried on a few samples: their designs do not depend on the data.
std::string failingFilterChoice(TDataConvert_Form& form, double lpf, double hpf, double bsf, double bsfWidth,
                                double rate)
{
    if (lpf == 0 && hpf == 0 && bsf == 0)
        return "";
    const std::vector<double> probe(16, 0.0);
    try {
        FilterData(probe, rate, hpf, lpf);
    } catch (...) {
        std::string choice;
        if (lpf != 0)
            choice += "LPF " + form.C_LPF->text();
        if (hpf != 0)
            choice += std::string(choice.empty() ? "" : " ") + "HPF " + form.C_HPF->text();
        return choice.empty() ? "BSF " + form.C_BSF->text() : choice;
    }
    if (bsf > 0) {
        try {
            NotchFilter(probe, rate, bsf, 2.0 * bsfWidth);
        } catch (...) {
            return "BSF " + form.C_BSF->text() + " BSF Width " + form.C_BSF_W->text();
        }
    }
    return "";
}

// The file being written: a temporary file beside the output, renamed into place only when every byte
// reached the disk, so a failed run leaves neither a partial file nor a damaged earlier one.
class OutputFile {
public:
    ~OutputFile() { discard(); }

    bool open(const std::string& finalPath)
    {
        final_ = finalPath;
        const std::string folder = ExtractFilePath(finalPath);
        temp_ = folder + "." + ExtractFileName(finalPath) + "." + std::to_string(::getpid()) + ".part";
        file_ = OpenOutputStream(temp_);
        if (file_)
            std::setvbuf(file_, nullptr, _IOFBF, kStreamBuffer);
        return file_ != nullptr;
    }
    FILE* stream() const { return file_; }
    // True once a write has failed; the reason is kept for the message, so ask right after writing.
    bool failed()
    {
        if (file_ && ferror_unlocked(file_)) {
            if (error_ == 0)
                error_ = errno;
            return true;
        }
        return false;
    }
    // The reason of the last failure, or 0 when none is known.
    int error() const { return error_; }

    // Closes and renames into place; false (the reason in error()) on any write, close or rename error.
    bool commit()
    {
        if (failed()) {
            discard();
            return false;
        }
        FILE* f = file_;
        file_ = nullptr;
        errno = 0;
        const bool written = std::fflush(f) == 0 && !std::ferror(f);
        if (!written)
            error_ = errno;
        errno = 0;
        const bool closed = std::fclose(f) == 0;
        if (written && !closed)
            error_ = errno;
        if (written && closed && std::rename(temp_.c_str(), final_.c_str()) != 0)
            error_ = errno ? errno : EIO;
        else if (written && closed)
            return true;
        if (error_ == 0)
            error_ = EIO;
        DeleteFile(temp_);
        return false;
    }

    // Closes and removes what was written.
    void discard()
    {
        if (!file_)
            return;
        std::fclose(file_);
        file_ = nullptr;
        DeleteFile(temp_);
    }

private:
    std::string final_;
    std::string temp_;
    FILE* file_ = nullptr;
    int error_ = 0;
};

bool isValidWindowLength(int n) { return n >= 8 && n <= 1048576 && (n & (n - 1)) == 0; }

}  // namespace

bool TDataConvert_Form::filter(double lpf, double hpf, double bsf, double bsfWidth)
{
    if (lpf != 0 && hpf != 0 && hpf > lpf) {
        inform("フィルター設定の組み合わせが不正です");
        return false;
    }
    if (lpf >= 0.5 * G_Sample) {
        inform("LPFにサンプリング周波数の1/2以上の値を設定できません");
        return false;
    }
    m_filtfunc.FIRInit(lpf, hpf, bsf, bsfWidth, G_Sample);
    return true;
}

int TDataConvert_Form::getIndex(int windowLength, double frequency)
{
    return std::max(0, static_cast<int>(std::ceil(static_cast<double>(windowLength) * frequency / G_Sample) - 1));
}

void TDataConvert_Form::btn_ExecClick(TObject*)
{
    // The message loop runs during a run; a second press must wait for it.
    if (running_)
        return;

    // The output folder. Nothing is disabled yet.
    const std::string folder = e_logdir->text();
    if (folder.empty()) {
        inform("出力ディレクトリが指定されていません。");
        return;
    }
    if (!DirectoryExists(folder)) {
        if (Application->MessageBox("指定したディレクトリが存在しません。作成しますか？", "Information",
                                    MB_YESNO | MB_ICONWARNING) != IDYES) {
            inform("出力ディレクトリが無い為処理を終了します");
            return;
        }
        if (!ForceDirectories(folder)) {
            Application->MessageBox("保存フォルダが作成できませんでした", "Error", MB_ICONERROR);
            return;
        }
    }

    running_ = true;
    setBtnStatus(false);
    OutputFile out;
    bool calculatorSet = false;
    // Every way out gives the controls back; an exception also drops the partial file and the
    // calculator's buffers before it travels on to the application object.
    struct RunEnd {
        TDataConvert_Form* form;
        OutputFile& out;
        bool& calculatorSet;
        ~RunEnd()
        {
            out.discard();
            if (calculatorSet)
                m_cwaveletconv.fft.fft_term();
            form->running_ = false;
            form->setBtnStatus(true);
        }
    } runEnd{this, out, calculatorSet};
    auto refuse = [](const std::string& text) { Application->MessageBox(text, "Warning", MB_ICONWARNING); };

    // The selected channels.
    G_CHNum = 0;
    for (int& c : G_UseCH_CONV) c = 0;
    for (int c = 0; c < 8; ++c) {
        if (C_CH[c]->checked())
            G_UseCH_CONV[G_CHNum++] = c;
    }
    if (G_CHNum == 0) {
        inform("対象チャネルが選択されていません");
        return;
    }

    // Filters; a choice whose kernel cannot be designed at this rate stops the run before any file exists.
    const double lpf = get_LPF_Value(C_LPF->itemIndex());
    const double hpf = get_HPF_Value(C_HPF->itemIndex());
    const double bsf = get_BSF_Value(C_BSF->itemIndex());
    const double bsfWidth = get_BSFWidth_Value(C_BSF_W->itemIndex());
    const int movAve = get_MoveAve_Value(C_MovAve->itemIndex());
    if (!filter(lpf, hpf, bsf, bsfWidth))
        return;
    const bool firOn = lpf != 0 || hpf != 0 || bsf != 0;
    const std::string badChoice = failingFilterChoice(*this, lpf, hpf, bsf, bsfWidth, G_Sample);
    if (!badChoice.empty()) {
        refuse("選択したFIRフィルター(" + badChoice + ")はこのサンプリング周波数では設計できません");
        return;
    }

    // Annotations.
    int cursor = -1;
    bool annotationOn = false;
    if (C_isAnno->checked() && !G_AnnotationInfo.empty()) {
        cursor = 0;
        annotationOn = true;
    }

    // Window length and overlap, used in FFT mode only; the lists also take typed text.
    const bool fftMode = R_FFTSelect->checked();
    int windowLength = 0;
    int overlap = 0;
    if (fftMode) {
        if (!TryStrToInt(cmb_WindowCycle->text(), windowLength) || !isValidWindowLength(windowLength)) {
            refuse("Window Sizeには8から1048576までの2のべき乗を指定してください");
            return;
        }
        if (!TryStrToInt(cmb_Overlap->text(), overlap) || overlap < 0) {
            refuse("Overlap Sizeには0以上の整数を指定してください");
            return;
        }
        if (!WavletSettingCheck(windowLength, overlap))
            return;
    }

    // Name and file. The stamps count from the first row's instant, not its local clock time, which a
    // daylight-saving change makes skip or repeat an hour.
    TDateTime start = 0;
    std::string prefix;
    MainForm->getMeasuredDateUTC(&start);
    MainForm->getFilePrefix(&prefix);
    const std::string path = IncludeTrailingPathDelimiter(folder) +
                             outputFileName(prefix, lpf, hpf, bsf, bsfWidth, movAve, fftMode);
    if (!out.open(path)) {
        inform("出力ファイルの作成に失敗しました:" + path);
        return;
    }
    FILE* const file = out.stream();

    // Header. Row times are whole milliseconds from the first row's, so no stamp drifts.
    const int64_t startMs = DateTimeToMilliSeconds(start);
    const int64_t interval = std::llround(G_McpCnt);
    if (fftMode) {
        FFTHead(file, start, lpf, hpf, bsf, static_cast<int>(0.5 * bsfWidth), movAve);
        calculatorSet = true;
        if (!m_cwaveletconv.setFFTInfo(windowLength, overlap, G_Sample, G_CHNum)) {
            refuse("メモリ不足により処理を続行できません");
            return;
        }
    } else {
        DataHead(file);
    }

    // Progress.
    const int samples = static_cast<int>(G_RawDataCH[G_UseCH_CONV[0]]->size());
    ProgressBar1->setMax(samples);
    ProgressBar1->setPosition(0);
    ProgressBar1->setMin(0);

    // Whole channels: the FIR path, then the moving average in place of the filtered samples.
    // Without either, the rows read the raw samples themselves.
    std::vector<std::vector<double>> filtered(8);
    const std::vector<double>* source[8] = {};
    for (int k = 0; k < G_CHNum; ++k) {
        const int c = G_UseCH_CONV[k];
        const std::vector<double>& raw = *G_RawDataCH[c];
        if (raw.size() <= static_cast<size_t>(kFirMinSamples)) {
            refuse("FIRフィルターを使用するのに必要なデータ数に達していません");
            return;
        }
        if (firOn) {
            filtered[c] = m_filtfunc.FIRFilt(raw);
            if (filtered[c].size() != raw.size()) {
                refuse("選択したFIRフィルターでフィルター処理ができませんでした");
                return;
            }
        }
        if (movAve > 0) {
            std::vector<double> averaged;
            MovingAverage(firOn ? filtered[c] : raw, movAve, averaged);
            filtered[c].swap(averaged);
        }
        source[k] = (firOn || movAve > 0) ? &filtered[c] : &raw;
    }

    // Every sample. An exception ends only its own step.
    StampFormatter stamp;
    const int64_t windowMs = static_cast<int64_t>(windowLength) * interval;
    const int64_t hopMs = static_cast<int64_t>(windowLength - overlap) * interval;
    std::string row;
    row.reserve(kRowReserve);
    std::string labels;
    std::vector<fft_result> spectra;
    double sampleValues[8];
    int frames = 0;
    // One row of the spectra: the time at the end of the frame, the bands, the frame's annotations.
    auto writeFrame = [&] {
        row = stamp.format(startMs + windowMs + frames * hopMs);
        row += ',';
        std::fwrite(row.data(), 1, row.size(), file);
        outputFFTResult(file, windowLength, 0, spectra);
        outputFFTAnnotation(file, annotationOn, &labels);
    };
    for (int i = 0; i < samples; ++i) {
        try {
            if (fftMode) {
                for (int k = 0; k < 8; ++k) sampleValues[k] = 0;
                for (int k = 0; k < G_CHNum; ++k) sampleValues[k] = source[k]->at(static_cast<size_t>(i));
                chkFFTAnnotation(&cursor, i, annotationOn, &labels, samples);
                if (m_cwaveletconv.getWaveletResult(sampleValues, spectra)) {
                    writeFrame();
                    ++frames;
                }
            } else {
                row = stamp.format(startMs + static_cast<int64_t>(i) * interval);
                for (int k = 0; k < G_CHNum; ++k) {
                    row += ',';
                    AppendFixed3(row, source[k]->at(static_cast<size_t>(i)));
                }
                std::fwrite(row.data(), 1, row.size(), file);
                outputAnnotation(file, &cursor, i, annotationOn, samples);
            }
        } catch (...) {
            // As in the per-sample rule: this sample is skipped, the run goes on with the next one.
        }
        if (out.failed())
            break;  // the disk is full or gone: the file is lost anyway
        if (i % kProgressStep == 0) {
            ProgressBar1->setPosition(i);
            Application->ProcessMessages();
        }
    }

    // The frame in progress, always.
    if (fftMode && !out.failed()) {
        m_cwaveletconv.getLastResult(spectra);
        calculatorSet = false;
        writeFrame();
    }

    // Only a file that reached the disk whole is reported as saved.
    ProgressBar1->setPosition(0);
    if (!out.commit()) {
        Application->MessageBox("出力ファイルの書き込みに失敗しました:" + path + "\n" + std::strerror(out.error()),
                                "Error", MB_ICONERROR);
        return;
    }
    inform("処理が正常に終了しました");
}
