/*
 * Turns tone descriptions into clips. Tone goes through Sweep, and Sweep and Noise fill a ToneSpec
 * for Make, which is a Sequence of one note. Sequence adds up the lengths and, only when rendering
 * is on, has Render append each note's samples to one mono buffer. Noise draws from the synth's
 * one random generator, so its samples depend on the noise rendered before it.
 */
#include "engine/audio/AudioSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bw {

float Envelope::Level(float t, float length) const {
  if (t < 0 || t > length) return 0;
  float level;
  if (attack > 0 && t < attack) {
    level = t / attack;
  } else if (decay > 0 && t < attack + decay) {
    // Falls from 1 to sustain in a straight line. With the default envelope, t 0.03 is halfway
    // through the decay and gives 1 - 0.3 * 0.5 = 0.85.
    level = 1 - (1 - sustain) * ((t - attack) / decay);
  } else {
    level = sustain;
  }
  const float left = length - t;
  // The release scales whatever level was reached, so a sound too short for its attack or decay
  // still fades to 0. With the defaults and length 0.2, t 0.175 gives 0.7 * 0.5 = 0.35.
  if (release > 0 && left < release) level *= left / release;
  return std::clamp(level, 0.0f, 1.0f);
}

AudioSynth::AudioSynth(bool renderSamples, int sampleRate, std::uint64_t seed)
    : render_(renderSamples), rate_(std::max(1000, sampleRate)), random_(seed) {}

void AudioSynth::Render(const ToneSpec& tone, std::vector<float>& out) {
  const int frames = static_cast<int>(std::lround(static_cast<double>(std::max(0.0f, tone.seconds)) * rate_));
  const double dt = 1.0 / rate_;
  const bool glide = tone.startHz > 0 && tone.endHz > 0 && tone.startHz != tone.endHz;
  // One-pole low-pass for noise colour.
  const double alpha = tone.startHz > 0 ? 1.0 - std::exp(-2.0 * std::numbers::pi * tone.startHz * dt) : 1.0;
  double phase = 0, low = 0;
  out.reserve(out.size() + static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double t = i * dt;
    const double s = tone.seconds > 0 ? t / tone.seconds : 0;
    // Glides are exponential, so they sound even across octaves.
    const double hz = glide ? tone.startHz * std::pow(tone.endHz / static_cast<double>(tone.startHz), s) : tone.startHz;
    double v;
    switch (tone.wave) {
      case Waveform::Sine:
        v = std::sin(2.0 * std::numbers::pi * phase);
        break;
      case Waveform::Square:
        v = phase < 0.5 ? 1.0 : -1.0;
        break;
      case Waveform::Triangle:
        // Runs from 1 at phase 0 down to -1 at 0.5 and back up.
        v = 4.0 * std::fabs(phase - 0.5) - 1.0;
        break;
      case Waveform::Saw:
        v = 2.0 * phase - 1.0;
        break;
      case Waveform::Noise:
      default: {
        const double white = random_.Range(-1.0f, 1.0f);
        low += alpha * (white - low);
        v = low;
        break;
      }
    }
    // Phase counts cycles and is summed step by step, so a changing pitch bends the wave without
    // jumps; computing it as hz * t would be wrong during a glide. Only the fraction is kept, as
    // the square, triangle and saw need 0..1.
    phase += hz * dt;
    phase -= std::floor(phase);
    const float level = tone.envelope.Level(static_cast<float>(t), tone.seconds);
    out.push_back(std::clamp(static_cast<float>(v) * tone.volume * level, -1.0f, 1.0f));
  }
}

std::shared_ptr<AudioClip> AudioSynth::Make(std::string name, const ToneSpec& tone) {
  return Sequence(std::move(name), {tone});
}

std::shared_ptr<AudioClip> AudioSynth::Tone(std::string name, float hz, float seconds, Waveform wave, float volume,
                                            Envelope envelope) {
  return Sweep(std::move(name), hz, hz, seconds, wave, volume, envelope);
}

std::shared_ptr<AudioClip> AudioSynth::Sweep(std::string name, float fromHz, float toHz, float seconds, Waveform wave,
                                             float volume, Envelope envelope) {
  ToneSpec s;
  s.wave = wave;
  s.startHz = fromHz;
  s.endHz = toHz;
  s.seconds = seconds;
  s.volume = volume;
  s.envelope = envelope;
  return Make(std::move(name), s);
}

std::shared_ptr<AudioClip> AudioSynth::Noise(std::string name, float seconds, float lowPassHz, float volume,
                                             Envelope envelope) {
  ToneSpec s;
  s.wave = Waveform::Noise;
  // Equal ends rule out a glide; for noise only startHz is used, as the filter corner.
  s.startHz = s.endHz = lowPassHz;
  s.seconds = seconds;
  s.volume = volume;
  s.envelope = envelope;
  return Make(std::move(name), s);
}

std::shared_ptr<AudioClip> AudioSynth::Sequence(std::string name, const std::vector<ToneSpec>& notes) {
  float seconds = 0;
  // Negative lengths count as 0, just as Render gives them no frames.
  for (auto& n : notes) seconds += std::max(0.0f, n.seconds);
  if (!render_) return AudioClip::Create(std::move(name), seconds, 1, rate_);
  std::vector<float> samples;
  for (auto& n : notes) Render(n, samples);
  auto clip = AudioClip::FromSamples(std::move(name), std::move(samples), 1, rate_);
  // This also gives the clip the same length whether or not samples are rendered.
  clip->length = seconds;  // as asked, not rounded to whole samples
  return clip;
}

}  // namespace bw
