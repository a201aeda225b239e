#pragma once
// The conversion window: writes the whole loaded recording of the chosen channels, FIR-filtered without
// phase shift and smoothed, to one comma-separated file per run: either the samples (waveform file) or the
// band powers of framed FFT spectra (FFT file), each with an annotation column.
//
// DataConvertForm.cpp  the window, its controls and its stored settings, the FFT settings check
// ConvertRun.cpp       the run behind the run button
// ConvertOutput.cpp    the output file's name and the writers of both formats
//
// Files are UTF-8 without a byte-order mark, every line ends with CR LF, numbers use ".".
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "dsp/FftFunc.h"
#include "dsp/FiltFunc.h"
#include "platform/core/datetime.h"
#include "platform/ui/Controls.h"

class TDataConvert_Form : public TForm {
public:
    explicit TDataConvert_Form(TObject* Owner);
    ~TDataConvert_Form() override;

    TLabel* Label25;
    TLabel* Label3;
    TEdit* e_logdir;
    TSpeedButton* SpeedButton1;
    TLabel* Label26;
    TLabel* Label1;
    TPanel* P_Zorv1_CH;
    TCheckBox* C_CH1;
    TCheckBox* C_CH2;
    TCheckBox* C_CH3;
    TCheckBox* C_CH4;
    TCheckBox* C_CH5;
    TCheckBox* C_CH6;
    TCheckBox* C_CH7;
    TCheckBox* C_CH8;
    TPanel* P_Zorv2_CH;
    TCheckBox* C_ChZ;
    TCheckBox* C_ChR;
    TCheckBox* C_ChL;
    TLabel* Label5;
    TLabel* Label2;
    TComboBox* C_HPF;
    TLabel* Label4;
    TComboBox* C_LPF;
    TLabel* Label29;
    TComboBox* C_BSF;
    TLabel* Label30;
    TComboBox* C_BSF_W;
    TLabel* Label28;
    TComboBox* C_MovAve;
    TCheckBox* C_isAnno;
    TLabel* Label27;
    TRadioButton* R_DataSelect;
    TRadioButton* R_FFTSelect;
    TLabel* Label6;
    TComboBox* cmb_WindowCycle;
    TLabel* Label7;
    TComboBox* cmb_Overlap;
    TLabel* Label17;
    TCheckBox* Chk_1;
    TCheckBox* Chk_2;
    TCheckBox* Chk_3;
    TCheckBox* Chk_4;
    TCheckBox* Chk_5;
    TCheckBox* Chk_6;
    TCheckBox* Chk_7;
    TCheckBox* Chk_8;
    TEdit* E_Spec1;
    TEdit* E_Spec2;
    TEdit* E_Spec3;
    TEdit* E_Spec4;
    TEdit* E_Spec5;
    TEdit* E_Spec6;
    TEdit* E_Spec7;
    TEdit* E_Spec8;
    TEdit* E_From1;
    TEdit* E_From2;
    TEdit* E_From3;
    TEdit* E_From4;
    TEdit* E_From5;
    TEdit* E_From6;
    TEdit* E_From7;
    TEdit* E_From8;
    TEdit* E_To1;
    TEdit* E_To2;
    TEdit* E_To3;
    TEdit* E_To4;
    TEdit* E_To5;
    TEdit* E_To6;
    TEdit* E_To7;
    TEdit* E_To8;
    TProgressBar* ProgressBar1;
    TButton* btn_Exec;
    TButton* btn_Close;
    TButton* btn_Reset;

    // Each opening: the output folder, bands, names, window length, overlap and annotation switch from the
    // settings store (defaults when no bands are stored), the channels and filter positions from the main
    // window. A stored name text of fewer than eight "-"-separated parts raises EListError at the first
    // missing row; the rows before it keep their new names, the rest of the opening does not run.
    void onShow(TObject* Sender);
    // Stores the choices and writes the settings file (EFCreateError when it cannot be written). While a
    // run is going on the window stays open and nothing is stored.
    void onClose(TObject* Sender, TCloseAction& Action);
    // Window length "256", overlap "64" and the default band table.
    void btn_ResetClick(TObject* Sender);
    void btn_CloseClick(TObject* Sender);
    // Folder browser starting at the typed folder; a confirmed folder goes into e_logdir.
    void SpeedButton1Click(TObject* Sender);
    // One run (ConvertRun.cpp). Does nothing while a run is going on.
    void btn_ExecClick(TObject* Sender);

    // Enables or disables the controls a run must keep still: run button, mode buttons, window length
    // and overlap, band names and limits, reset button, filter lists.
    void setBtnStatus(bool enabled);
    // Checks the overlap against the window length and every checked band; fills G_FreqSetting,
    // G_FreqSetIndex and G_FreqSetCount. False after one "Warning" message naming the first refusal.
    bool WavletSettingCheck(int windowLength, int overlap);

    // The run's filter checks (messages as the run's) and FIRInit of the conversion's filter object.
    bool filter(double lpf, double hpf, double bsf, double bsfWidth);
    // Highest FFT bin whose frequency lies below the given one: max(0, ceil(N * f / rate) - 1).
    int getIndex(int windowLength, double frequency);

    // ---- Writers (ConvertOutput.cpp). Each writes at the stream's end and never flushes or closes it;
    // write errors stay in the stream (ferror) for the run to find.

    // The FFT file from its first line through the zero row, which is stamped at start, the first row's
    // date-time as a UTC time. bsfHalfWidth: half the band-stop width in Hz (the number its list shows).
    // The band lines follow the checked band rows.
    void FFTHead(FILE* file, TDateTime start, double lpf, double hpf, double bsf, int bsfHalfWidth, int movAve,
                 int unused = 0);
    // The waveform file's column line.
    void DataHead(FILE* file, int unused = 0);
    // The annotation column and line end of one waveform row. An annotation the walk can no longer meet
    // (position below sampleIndex, or at or past sampleCount) is passed over first; the one at the
    // cursor is written (",id") when its position is sampleIndex, and the cursor moves on (-1 after
    // the last).
    void outputAnnotation(FILE* file, int* cursor, int sampleIndex, bool annotationOn, int sampleCount = INT_MAX);
    // The same walk for the FFT file: collects " label" of the annotation at this sample; writes nothing.
    void chkFFTAnnotation(int* cursor, int sampleIndex, bool annotationOn, std::string* labels,
                          int sampleCount = INT_MAX);
    // The band values of one FFT row joined by ",", without line end. spectra: one per selected channel.
    // std::out_of_range when there are fewer spectra than selected channels, or a band's bins lie past
    // the first spectrum's. Always true.
    bool outputFFTResult(FILE* file, int windowLength, int unused, std::vector<fft_result>& spectra);
    // The FFT row's annotation column (the collected labels, quoted when needed) and line end; empties
    // the collection.
    void outputFFTAnnotation(FILE* file, bool annotationOn, std::string* labels);

    // The output file's name (no folder) for these filter values, the selection in G_UseCH_CONV and mode.
    std::string outputFileName(const std::string& prefix, double lpf, double hpf, double bsf, double bsfWidth,
                               int movAve, bool fftMode);

    bool running() const { return running_; }

private:
    void createControls();
    bool running_ = false;
};

// Captions of the selected channels (G_UseCH_CONV, G_CHNum) joined by ",", no line end.
void printConvCHInfo(FILE* file);

struct freq_setting {
    double from;
    double to;
};

extern TDataConvert_Form* DataConvert_Form;
extern TEdit* E_FFT_Label[8];
extern TCheckBox* FFT_Check[8];
extern TEdit* E_From[8];
extern TEdit* E_To[8];
extern TCheckBox* C_CH[8];
extern int G_UseCH_CONV[8];
extern int G_CHNum;
extern bool G_isChked[8];
extern bool G_isEnabled[8];
extern std::vector<double>* G_RawDataCH[8];
extern freq_setting G_FreqSetting[8];
extern int G_FreqSetCount;
extern int G_FreqSetIndex[8];
extern calcWavelet m_cwaveletconv;
extern FiltFunc m_filtfunc;
