// Sound effects and music are synthesized here into wave files; voice messages are spoken by
// espeak-ng and cleaned up by sox; lame encodes everything to mp3. All of it is deterministic.
#include "Sounds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Content.h"

namespace fs = std::filesystem;

namespace assetgen {

namespace {

// Renders short sounds sample by sample from decaying sine waves and filtered noise, then shells
// out to turn them and the spoken messages into mp3. Each effect function fills its own Buffer,
// fades the edges, normalizes and returns it; the music mixes notes that wrap round the end of the
// buffer. writeSounds writes these buffers as wave files and the voice texts as text files,
// collecting one shell command per clip. Only then does runAll execute the commands on several
// threads, because they read those files. Noise runs from fixed seeds, so the samples repeat from
// run to run.
constexpr int kRate = 44100;
constexpr double kTau = 2 * M_PI;

// Xorshift generator whose whole state is the seed. The seed must not be zero: the shifts would
// keep it at zero and next() would return -1 for ever.
struct Noise {
    uint32_t s;
    double next() {  // uniform in -1 .. 1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (s / 4294967295.0) * 2 - 1;
    }
};

// RBJ band-pass biquad (constant peak gain).
struct BandPass {
    // The b1 coefficient is zero for this filter, so it is left out here and in run(). The x and y
    // values are the last two inputs and outputs.
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Only the coefficients change; the history stays, so a caller can retune on every sample to
    // sweep the filter without a restart. A larger q gives a narrower band.
    void set(double f, double q) {
        const double w = kTau * f / kRate, al = std::sin(w) / (2 * q), a0 = 1 + al;
        b0 = al / a0;
        b2 = -al / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - al) / a0;
    }
    double run(double x) {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

struct Buffer {
    int channels;
    std::vector<double> s;  // interleaved
    // The frame count is cut to a whole number before it is multiplied by the channels, so the
    // buffer never ends in half a frame.
    Buffer(double seconds, int ch) : channels(ch), s(static_cast<size_t>(seconds * kRate) * ch) {}
    size_t frames() const { return s.size() / channels; }
    // Adds a mono sample at frame i (wrapping when `wrap`) with a pan of -1 .. 1.
    void add(long i, double v, double pan = 0, bool wrap = false) {
        // The length is made signed so that negative positions work. With n = 100, wrapping sends
        // 105 to 5 and -1 to 99; the second modulo is needed because C++ keeps the sign of a
        // negative remainder.
        const long n = static_cast<long>(frames());
        if (wrap)
            i = ((i % n) + n) % n;
        else if (i < 0 || i >= n)
            return;
        const size_t at = static_cast<size_t>(i) * channels;
        if (at + channels > s.size()) return;
        double* d = s.data() + at;
        if (channels == 1) {
            d[0] += v;
        } else {
            // Equal-power panning: the squares of the two gains add up to 1, so loudness holds as
            // a sound moves. Pan 0 gives about 0.707 on each side, and -1 gives the left side
            // only. Mono buffers ignore the pan.
            d[0] += v * std::sqrt(0.5 * (1 - pan));
            d[channels - 1] += v * std::sqrt(0.5 * (1 + pan));
        }
    }
    void normalize(double peakDb) {
        // The tiny starting value keeps a silent buffer from dividing by zero. The target is in
        // decibels below full scale, so -3 puts the loudest sample at about 0.708.
        double peak = 1e-9;
        for (double v : s) peak = std::max(peak, std::fabs(v));
        const double g = std::pow(10, peakDb / 20) / peak;
        for (double& v : s) v *= g;
    }
    // Ramps both ends linearly, with the first and last frames exactly zero so playback starts and
    // stops without a click. The effects call this before normalize, so the peak is measured on
    // the faded samples.
    void fadeEdges(double seconds) {
        const size_t n = static_cast<size_t>(seconds * kRate);
        for (size_t i = 0; i < n && i < frames(); ++i) {
            const double g = double(i) / n;
            for (int c = 0; c < channels; ++c) {
                s[i * channels + c] *= g;
                s[(frames() - 1 - i) * channels + c] *= g;
            }
        }
    }
};

void writeWav(const Buffer& b, const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    // Values are written in the machine's own byte order. The format is little-endian, so this
    // relies on a little-endian host.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(b.s.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(b.channels));
    u32(kRate);
    u32(kRate * b.channels * 2);
    u16(static_cast<uint16_t>(b.channels * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (double v : b.s) {
        // Clamping comes before scaling because a value above 1 would not fit in 16 bits. The
        // range is symmetric: 1.0 becomes 32767 and -1.0 becomes -32767.
        const auto q = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        u16(static_cast<uint16_t>(q));
    }
    // A failed open leaves the stream in a failed state that later writes do not clear, so this
    // one test after the loop still sees it.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Both times are time constants in seconds, not total lengths. With a decay of 0.02 the level has
// dropped to about 5 % after 0.06 s. The value is zero at t = 0, so a sound starts without a jump.
double env(double t, double attack, double decay) {
    if (t < 0) return 0;
    return (1 - std::exp(-t / attack)) * std::exp(-t / decay);
}

// --- effects ----------------------------------------------------------------------------------

Buffer buttonPop() {
    Buffer b(0.11, 1);
    Noise n{11};
    BandPass bp;
    bp.set(3200, 2);
    double ph = 0;
    for (size_t i = 0; i < b.frames(); ++i) {
        const double t = double(i) / kRate;
        const double f = 420 + 380 * std::exp(-t / 0.015);
        // The pitch glides from 800 Hz down towards 420 Hz, so the phase is summed step by step.
        // Multiplying the current frequency by t would bend the pitch wrongly.
        ph += kTau * f / kRate;
        b.s[i] = 0.8 * env(t, 0.0015, 0.02) * std::sin(ph) +
                 0.5 * env(t, 0.0003, 0.003) * bp.run(n.next());
    }
    b.fadeEdges(0.002);
    b.normalize(-3);
    return b;
}

Buffer buttonTick() {
    Buffer b(0.07, 1);
    Noise n{12};
    BandPass bp;
    bp.set(5000, 1.5);
    for (size_t i = 0; i < b.frames(); ++i) {
        const double t = double(i) / kRate;
        const double e = env(t, 0.0008, 0.011);
        b.s[i] = e * (0.6 * std::sin(kTau * 1850 * t) + 0.3 * std::sin(kTau * 2790 * t)) +
                 0.6 * env(t, 0.0002, 0.002) * bp.run(n.next());
    }
    b.fadeEdges(0.002);
    b.normalize(-4);
    return b;
}

// Mixes one contact into b starting at the given second, on top of what is there. Samples past the
// end are dropped by Buffer::add.
void clack(Buffer& b, double at, double gain, uint32_t seed) {
    Noise n{seed};
    BandPass bp;
    bp.set(2600, 2.5);
    for (size_t i = 0; i < static_cast<size_t>(0.09 * kRate); ++i) {
        const double t = double(i) / kRate;
        const double v = 0.9 * env(t, 0.0002, 0.004) * bp.run(n.next()) +
                         0.35 * env(t, 0.0003, 0.025) * std::sin(kTau * 2930 * t) +
                         0.22 * env(t, 0.0003, 0.018) * std::sin(kTau * 4370 * t) +
                         0.5 * env(t, 0.001, 0.02) * std::sin(kTau * 190 * t);
        b.add(static_cast<long>(at * kRate) + static_cast<long>(i), gain * v);
    }
}

Buffer chipPlace() {
    Buffer b(0.22, 1);
    // The hit and two bounces: the gaps shrink from 48 to 32 ms and each one is quieter. Separate
    // seeds keep the noise from repeating. The last one ends at 0.17 s, inside the 0.22 s buffer.
    clack(b, 0.0, 1.0, 21);
    clack(b, 0.048, 0.33, 22);
    clack(b, 0.08, 0.1, 23);
    b.fadeEdges(0.002);
    b.normalize(-2);
    return b;
}

Buffer cardPlay() {
    Buffer b(0.26, 1);
    Noise n{31};
    BandPass bp;
    for (size_t i = 0; i < b.frames(); ++i) {
        const double t = double(i) / kRate;
        // The band is retuned for each sample, rising from 1400 to 4400 Hz over the first 0.12 s
        // and then holding.
        bp.set(1400 + 3000 * std::min(1.0, t / 0.12), 1.2);
        const double swish = (t < 0.13) ? std::sin(M_PI * t / 0.13) : 0;
        // This assigns and does not add, so the swish has to be written before the snap is mixed
        // in below.
        b.s[i] = 0.5 * swish * swish * bp.run(n.next());
    }
    // The snap as the card lands.
    Noise m{32};
    for (size_t i = 0; i < static_cast<size_t>(0.08 * kRate); ++i) {
        const double t = double(i) / kRate;
        b.add(static_cast<long>(0.125 * kRate) + static_cast<long>(i),
              0.8 * env(t, 0.0002, 0.003) * m.next() +
                  0.45 * env(t, 0.001, 0.025) * std::sin(kTau * 240 * t));
    }
    b.fadeEdges(0.003);
    b.normalize(-3);
    return b;
}

// The overtone and the noise band are multiples of f, so both tickTock strokes keep the same
// character at different pitches.
void woodBlock(Buffer& b, double at, double f, double gain, uint32_t seed) {
    Noise n{seed};
    BandPass bp;
    bp.set(f * 2.2, 3);
    for (size_t i = 0; i < static_cast<size_t>(0.12 * kRate); ++i) {
        const double t = double(i) / kRate;
        const double v = env(t, 0.0005, 0.03) * std::sin(kTau * f * t) +
                         0.3 * env(t, 0.0005, 0.012) * std::sin(kTau * f * 2.76 * t) +
                         0.4 * env(t, 0.0002, 0.003) * bp.run(n.next());
        b.add(static_cast<long>(at * kRate) + static_cast<long>(i), gain * v);
    }
}

Buffer tickTock() {
    Buffer b(0.72, 1);
    woodBlock(b, 0.0, 1380, 1.0, 41);
    woodBlock(b, 0.5, 930, 0.85, 42);
    b.fadeEdges(0.002);
    b.normalize(-5);
    return b;
}

Buffer shuffle() {
    Buffer b(1.45, 1);
    // This generator only varies tone, loudness and timing; each click takes its noise from its
    // own seed. The order of the draws matters, since swapping two of them changes the whole
    // shuffle.
    Noise r{51};
    double t = 0.02, gap = 0.03;
    uint32_t seed = 52;
    while (t < 1.0) {
        Noise n{seed++};
        BandPass bp;
        bp.set(3200 + 1500 * (r.next() * 0.5 + 0.5), 2);
        const double g = 0.5 + 0.4 * (r.next() * 0.5 + 0.5);
        for (size_t i = 0; i < static_cast<size_t>(0.02 * kRate); ++i) {
            const double tt = double(i) / kRate;
            b.add(static_cast<long>(t * kRate) + static_cast<long>(i),
                  g * (env(tt, 0.0002, 0.0035) * bp.run(n.next()) +
                       0.15 * env(tt, 0.0004, 0.006) * std::sin(kTau * 1250 * tt)));
        }
        t += gap * (0.8 + 0.4 * (r.next() * 0.5 + 0.5));
        // Clicks speed up by 4.5 % each until the gap reaches 11 ms, after about 22 clicks. The
        // floor also keeps t moving by at least 8.8 ms, so the loop ends.
        gap = std::max(0.011, gap * 0.955);
    }
    // The bridge: the cards fall together.
    Noise n{99};
    BandPass bp;
    for (size_t i = 0; i < static_cast<size_t>(0.38 * kRate); ++i) {
        const double tt = double(i) / kRate;
        // The band falls from 2500 to 1000 Hz while a half sine swells and fades the noise, from
        // 1.02 s to 1.40 s.
        bp.set(2500 - 1500 * tt / 0.38, 0.9);
        b.add(static_cast<long>(1.02 * kRate) + static_cast<long>(i),
              0.55 * std::sin(M_PI * tt / 0.38) * bp.run(n.next()));
    }
    b.fadeEdges(0.004);
    b.normalize(-3);
    return b;
}

// --- music ------------------------------------------------------------------------------------

double midiHz(double m) {
    return 440.0 * std::pow(2.0, (m - 69) / 12.0);
}

// A mallet note (marimba-like: the fundamental and a quickly fading fourth partial).
void mallet(Buffer& b, double at, double midi, double dur, double gain, double pan) {
    const double f = midiHz(midi);
    const double len = dur + 1.2;
    for (size_t i = 0; i < static_cast<size_t>(len * kRate); ++i) {
        const double t = double(i) / kRate;
        const double v = env(t, 0.002, 0.42) * std::sin(kTau * f * t) +
                         0.28 * env(t, 0.001, 0.07) * std::sin(kTau * f * 4 * t) +
                         0.06 * env(t, 0.0005, 0.015) * std::sin(kTau * f * 9.9 * t);
        b.add(static_cast<long>(at * kRate) + static_cast<long>(i), gain * v, pan, true);
    }
}

void pad(Buffer& b, double at, double midi, double dur, double gain, double pan) {
    const double f = midiHz(midi);
    const double rel = 0.8;
    for (size_t i = 0; i < static_cast<size_t>((dur + rel) * kRate); ++i) {
        const double t = double(i) / kRate;
        double e = std::min(1.0, t / 0.35);
        // The release factor is 1 at t = dur, so the level does not jump there, and it has dropped
        // to about 7 % when rendering stops.
        if (t > dur) e *= std::exp(-(t - dur) / 0.3);
        // Two oscillators 0.3 % below and above the pitch beat slowly against each other, about
        // 2.6 times a second at 440 Hz. The phase offsets cause no click because the envelope
        // starts at zero.
        const double v = std::sin(kTau * f * 0.997 * t) + std::sin(kTau * f * 1.003 * t + 1.3) +
                         0.35 * std::sin(kTau * f * 2 * t + 0.4) +
                         0.12 * std::sin(kTau * f * 3 * t + 2.1);
        b.add(static_cast<long>(at * kRate) + static_cast<long>(i), gain * e * v, pan, true);
    }
}

void bass(Buffer& b, double at, double midi, double dur, double gain) {
    const double f = midiHz(midi);
    for (size_t i = 0; i < static_cast<size_t>((dur + 0.3) * kRate); ++i) {
        const double t = double(i) / kRate;
        double e = env(t, 0.004, 0.6);
        if (t > dur) e *= std::exp(-(t - dur) / 0.06);
        const double v = std::sin(kTau * f * t) + 0.25 * std::sin(kTau * 2 * f * t);
        b.add(static_cast<long>(at * kRate) + static_cast<long>(i), gain * e * v, 0, true);
    }
}

void shaker(Buffer& b, double at, double gain, uint32_t seed) {
    Noise n{seed};
    BandPass bp;
    bp.set(7500, 1.2);
    for (size_t i = 0; i < static_cast<size_t>(0.06 * kRate); ++i) {
        const double t = double(i) / kRate;
        b.add(static_cast<long>(at * kRate) + static_cast<long>(i),
              gain * env(t, 0.004, 0.014) * bp.run(n.next()), 0.3, true);
    }
}

void kick(Buffer& b, double at, double gain) {
    double ph = 0;
    for (size_t i = 0; i < static_cast<size_t>(0.25 * kRate); ++i) {
        const double t = double(i) / kRate;
        // The pitch drops from 118 to 48 Hz, with the phase summed as in buttonPop.
        ph += kTau * (48 + 70 * std::exp(-t / 0.03)) / kRate;
        b.add(static_cast<long>(at * kRate) + static_cast<long>(i),
              gain * env(t, 0.001, 0.12) * std::sin(ph), 0, true);
    }
}

Buffer music() {
    const double beat = 60.0 / 100;  // 100 beats per minute, 16 bars of 4/4
    const int bars = 16;
    Buffer b(bars * 4 * beat, 2);
    // F major: F, Dm, Bb, C, one chord per bar.
    const double chords[4][3] = {{65, 69, 72}, {62, 65, 69}, {58, 62, 65}, {60, 64, 67}};
    // MIDI notes of the bass, in the same order as the chords; bar % 4 indexes both tables, so
    // they must stay in step.
    const double roots[4] = {41, 38, 34, 36};
    // Position and length are in beats, counted from the start of a 16-beat phrase. The melody
    // loop turns them into seconds.
    struct Note {
        double beat, len, midi;
    };
    const std::vector<Note> phraseA = {
        {0, 1, 69}, {1, 1, 72}, {2, 1, 77},  {3, 1, 76},  {4, 2, 74},  {6, 1, 72}, {7, 1, 69},
        {8, 1, 70}, {9, 1, 74}, {10, 1, 77}, {11, 1, 74}, {12, 3, 72}, {15, 1, 76}};
    const std::vector<Note> phraseB = {
        {0, 1, 69}, {1, 1, 72}, {2, 1, 77},  {3, 1, 79},  {4, 2, 81},  {6, 1, 77},  {7, 1, 74},
        {8, 1, 70}, {9, 1, 74}, {10, 1, 77}, {11, 1, 81}, {12, 2, 79}, {14, 1, 76}, {15, 1, 72}};
    const std::vector<Note> phraseC = {{0, 4, 77}, {4, 3, 74},  {7, 1, 72},
                                       {8, 4, 77}, {12, 2, 76}, {14, 2, 79}};
    const std::vector<Note> phraseD = {{0, 1, 69}, {1, 1, 72},  {2, 1, 77},  {3, 1, 76},
                                       {4, 2, 74}, {6, 1, 72},  {7, 1, 69},  {8, 1, 70},
                                       {9, 1, 74}, {10, 1, 72}, {11, 1, 70}, {12, 4, 72}};
    const std::vector<Note>* phrases[4] = {&phraseA, &phraseB, &phraseC, &phraseD};
    uint32_t seed = 700;
    for (int bar = 0; bar < bars; ++bar) {
        const int c = bar % 4;
        const double t0 = bar * 4 * beat;
        for (int k = 0; k < 3; ++k) pad(b, t0, chords[c][k], 4 * beat, 0.028, (k - 1) * 0.5);
        bass(b, t0, roots[c], 1.5 * beat, 0.22);
        // Seven semitones up is the fifth and twelve is the octave, which hold for major and minor
        // chords alike.
        bass(b, t0 + 2.5 * beat, roots[c] + 7, 0.5 * beat, 0.14);
        bass(b, t0 + 3 * beat, roots[c] + 12, 0.9 * beat, 0.12);
        // Arpeggio in eighths, one octave up.
        const int order[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int e = 0; e < 8; ++e)
            mallet(b, t0 + e * beat / 2, chords[c][order[e]] + 12, beat / 2, 0.045,
                   (e % 2) ? 0.45 : -0.45);
        for (int e = 0; e < 8; ++e) shaker(b, t0 + e * beat / 2, (e % 2) ? 0.05 : 0.03, seed++);
        // The first four bars have no kick, so the drum enters at 9.6 s and drops out again when
        // the loop restarts.
        if (bar >= 4) {
            kick(b, t0, 0.3);
            kick(b, t0 + 2 * beat, 0.22);
        }
    }
    // Each phrase covers four bars. The note at beat 4 of the third phrase starts at (32 + 4) *
    // 0.6 = 21.6 s.
    for (int p = 0; p < 4; ++p)
        for (const Note& n : *phrases[p])
            mallet(b, p * 16 * beat + n.beat * beat, n.midi, n.len * beat, 0.2, 0.1);
    // Soft saturation, then normalize.
    for (double& v : b.s) v = std::tanh(v * 1.6) / 1.6;
    b.normalize(-1.5);
    return b;
}

// Makes one shell word. Nothing can be escaped inside single quotes, so a quote closes the string,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty string still gives a
// word.
std::string quote(const std::string& s) {
    std::string o = "'";
    for (char ch : s) o += (ch == '\'') ? std::string("'\\''") : std::string(1, ch);
    return o + "'";
}

// Commands run in no fixed order and side by side, so none may need another's output; steps that
// do are chained inside one command. A job count below 1 still gives one worker.
void runAll(const std::vector<std::string>& commands, int jobs) {
    std::atomic<size_t> next{0};
    std::mutex m;
    std::string failure;
    auto worker = [&] {
        // The atomic increment hands each index to exactly one thread.
        for (size_t i; (i = next++) < commands.size();) {
            if (std::system(commands[i].c_str()) != 0) {
                std::lock_guard<std::mutex> lock(m);
                // Only the first failure is kept and the other commands still run. The exception
                // is thrown after the joins, since one escaping from a worker thread would end the
                // program.
                if (failure.empty()) failure = commands[i];
            }
        }
    };
    std::vector<std::thread> pool;
    for (int j = 0; j < std::max(1, jobs); ++j) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
    if (!failure.empty()) throw std::runtime_error("command failed: " + failure);
}

}  // namespace

void writeSounds(const std::string& srcDir, const std::string& assetRoot,
                 const std::string& workDir, int jobs) {
    const fs::path root(assetRoot), work(workDir);
    fs::create_directories(work);
    std::vector<std::string> commands;
    const std::string lame = "lame --quiet --noreplaygain ";

    const std::pair<const char*, std::function<Buffer()>> effects[] = {
        {"button1", buttonPop},  {"button2", buttonTick}, {"chip1", chipPlace},
        {"playcard2", cardPlay}, {"tickTock", tickTock},  {"cardsShuffle1", shuffle},
    };
    for (const auto& [name, make] : effects) {
        const fs::path wav = work / (std::string(name) + ".wav");
        writeWav(make(), wav);
        // The encoder needs this folder to exist; the music command below relies on it too.
        fs::create_directories(root / "sounds");
        commands.push_back(lame + "-m m -b 64 " + quote(wav.string()) + " " +
                           quote((root / "sounds" / (std::string(name) + ".mp3")).string()));
    }
    {
        const fs::path wav = work / "bgMusic.wav";
        writeWav(music(), wav);
        commands.push_back(lame + "-m j -b 96 " + quote(wav.string()) + " " +
                           quote((root / "sounds/bgMusic.mp3").string()));
    }

    // Voice messages: each variant is one espeak-ng voice at its speed and pitch.
    for (const VoiceAccent& a :
         loadVoiceCatalogue((fs::path(srcDir) / "voice_messages.json").string())) {
        for (const auto& m : a.messages) {
            for (size_t v = 0; v < a.variants.size(); ++v) {
                // Variants are numbered from 1 in the clip path. The same relative path is used
                // under the work folder, so clips with different paths keep separate intermediate
                // files.
                const std::string rel = voiceClipPath(a, m, static_cast<int>(v + 1));
                const fs::path stem = work / fs::path(rel).replace_extension("");
                fs::create_directories(stem.parent_path());
                fs::create_directories((root / rel).parent_path());
                {
                    // The text goes through a file, so its quotes and line breaks never reach the
                    // shell. The block closes the stream, and the text is complete before runAll
                    // starts.
                    std::ofstream t(stem.string() + ".txt", std::ios::binary);
                    t << m.spoken;
                }
                const auto& var = a.variants[v];
                // The && chain stops at the first failing tool and passes its status to runAll.
                // sox trims silence from the start, reverses to trim the other end, and reverses
                // back; padding must follow or it would be trimmed too. -R and -D keep its output
                // repeatable by fixing the random seed and turning dither off.
                commands.push_back(
                    "espeak-ng -v " + quote(var.voice) + " -s " + std::to_string(var.speed) +
                    " -p " + std::to_string(var.pitch) + " -w " +
                    quote(stem.string() + ".raw.wav") + " -f " + quote(stem.string() + ".txt") +
                    " && sox -R -D " + quote(stem.string() + ".raw.wav") + " -r 22050 " +
                    quote(stem.string() + ".wav") +
                    " silence 1 0.02 -42d reverse silence 1 0.02 -42d reverse pad 0.04 0.08 "
                    "norm -1 && " +
                    lame + "-m m -b 40 " + quote(stem.string() + ".wav") + " " +
                    quote((root / rel).string()));
            }
        }
    }
    runAll(commands, jobs);
}

}  // namespace assetgen
