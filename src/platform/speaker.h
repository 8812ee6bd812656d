// The PC speaker: on a terminal, a tone is the bell.
#ifndef KESMOR_PLATFORM_SPEAKER_H_
#define KESMOR_PLATFORM_SPEAKER_H_

namespace kesmor {

// The PC speaker. On a terminal a tone is the bell, rung when the tone starts.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Sound(int hertz) = 0;
  virtual void NoSound() = 0;
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_SPEAKER_H_
