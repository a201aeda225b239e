#pragma once
// The channel filter object. Its FIR half filters one whole channel without phase shift (used by the
// conversion run); its IIR half is a causal low-pass -> high-pass -> notch cascade fed one time step
// at a time for up to 8 channels (used by the viewer). The two halves share nothing but the object.
#include <vector>

class FiltFunc {
public:
    FiltFunc();
    ~FiltFunc();

    // FIR half: store the settings, then filter whole channels with them.
    void FIRInit(double lpf, double hpf, double bsf, double bsfWidth, double sampleRate);
    std::vector<double> FIRFilt(std::vector<double> x);

    // IIR half: design the three stages and clear every memory; then one time step per call.
    void IIRInit(double lpf, double hpf, double bsf, double bsfWidth, double sampleRate);
    void IIRFilt(double* in, double* out, int count);

    // One step of one stage for one channel (0 to 7; any other channel passes unchanged).
    double butterworth_2(int channel, double x);
    double butterworthHPF_2(int channel, double x);
    double bandstop(int channel, double x);

    static constexpr int kChannels = 8;

    // FIR settings (0 = that stage off).
    double firLpf = 0;
    double firHpf = 0;
    double firBsf = 0;
    double firBsfWidth = 0;  // twice the width given to FIRInit
    double firSampleRate = 0;

    // IIR settings.
    double iirLpf;
    double iirHpf;
    double iirSampleRate;
    double iirBsf;
    double iirBsfWidth;

    // Intermediates of IIRInit; nothing reads them afterwards.
    double warpK = 0;
    double warpK2 = 0;
    double invK = 0;
    double invK2 = 0;

    // Stage memories: row 0 x[n-1], row 1 x[n-2], row 2 y[n-1], row 3 y[n-2]; one column per channel.
    double lpfState[4][kChannels] = {};
    double hpfState[4][kChannels] = {};

    double lpfC2 = 0;  // coefficient of y[n-2]
    double lpfC0 = 1;  // divisor
    double lpfC1 = 0;  // coefficient of y[n-1], enters doubled
    double hpfD2 = 0;
    double hpfD1 = 0;
    double hpfD0 = 1;

    bool iirReady;
    bool lpfOn;
    bool hpfOn;

    double bsfState[4][kChannels] = {};
    bool bsfOn;
    double bsfA1 = 0;  // coefficient of y[n-1]
    double bsfA2 = 0;  // coefficient of y[n-2]
    double bsfB1 = 0;  // coefficient of x[n-1]
    double bsfGain = 0;
};
