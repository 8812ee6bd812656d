// The PC keyboard: key codes as the BIOS gives them, and the break in their place.
#ifndef KESMOR_PLATFORM_KEYBOARD_H_
#define KESMOR_PLATFORM_KEYBOARD_H_

namespace kesmor {

// ReadKey's answer when the keyboard break (Ctrl+C, Ctrl+Break, or SIGINT, SIGTERM, SIGHUP) is
// pending instead of a key.
inline constexpr int kKeyBreak = -1;

// The PC keyboard: key codes as the BIOS gives them. An ASCII key is its code (a code page 437
// byte); an extended key is two codes, 0 and then its PC scan code, read by two ReadKey calls.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits, without using the processor, for the next key code (0 to 255) or kKeyBreak.
  virtual int ReadKey() = 0;
  // True when ReadKey would answer at once.
  virtual bool KeyAvailable() = 0;
  // True when a keyboard break is pending; it stays pending until the program ends.
  virtual bool BreakPending() = 0;
  // Drops every key typed but not yet read.
  virtual void DiscardTypeahead() = 0;
  // For work that reads no keys for a while: takes in, without waiting, what was typed so far, as
  // ReadKey's wait would have (keys hidden from the operator dropped, the others kept in order, a
  // break recorded). A keyboard that needs no serving does nothing.
  virtual void TakeTypedKeys() {}
};

}  // namespace kesmor

#endif  // KESMOR_PLATFORM_KEYBOARD_H_
