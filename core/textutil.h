#pragma once
// Small text operations shared by the screens. Texts are UTF-8 in memory; every
// length and cut counts the bytes the text takes in CP949 (a Korean syllable
// takes two), the unit of the program's files, and a cut never splits a
// character.
#include <cstdint>
#include <string>
#include <string_view>

// Decimal text to integer hundredths: the integer part (read as atol reads it)
// times 100 plus the first two digits after the point ("2.5" -> 250, "1.256" ->
// 125, ".5" -> 50, "abc" -> 0). An integer part whose hundredths do not fit in
// 32 bits gives 0. A leading minus sign covers the fraction too ("-2.5" -> -250).
int32_t TextToHundredths(std::string_view text);

// How a number cell's text must read to be stored.
enum class NumberForm {
  kWhole,    // digits ("20", "-7")
  kDecimal,  // digits, then optionally '.' and more digits ("85", "-85.5")
};
// True when the text is a number of that form: blanks around it and a leading
// '-' belong to the number; another sign, an exponent, a decimal comma or any
// other character do not ("2,5", "1e3", "+5", " ", "" are no numbers). Whether
// the value fits where it goes is NumberWithin's question.
bool IsNumberText(std::string_view text, NumberForm form);

// For a text IsNumberText takes: true when its value, fraction included, lies
// within low..high ("10000.5" is above 10000, "-0.5" below 0).
bool NumberWithin(std::string_view text, int64_t low, int64_t high);

// The text without the blanks (' ') before and after it.
std::string_view TrimBlanks(std::string_view text);

// True when the text holds a control character: a line break or tab among
// them (C0 and C1 controls, DEL, and the line and paragraph separators).
bool HoldsControlChar(std::string_view utf8);

// Which control character a refusal names for a text: a line break before a
// tab before any other; kNone for a text without one.
enum class ControlKind { kNone, kLineBreak, kTab, kOther };
ControlKind ControlCharKind(std::string_view utf8);

// The text on one line: each line break (CR LF counts as one) or tab becomes
// one blank, every other control character is dropped.
std::string OneLineText(std::string_view utf8);

// Hundredths to text as "%4g" of value * 0.01; 0 gives four blanks.
std::string HundredthsToText(int64_t value);

// Bits 0 to 4 of the mask as the digits '1' to '5', ascending; higher bits are
// ignored ("135" for bits 0, 2 and 4; "" for 0).
std::string MaskToDigits(int mask);

// atol of the first n bytes of the text (fewer when it ends first): leading
// blanks and a sign allowed, digits up to the first other byte. 0 when there are
// no digits, when n is not in 0..99, or when the value does not fit in 32 bits.
int ParseLeadingInt(std::string_view text, int n);

// Field n (1-based) of a line split at sep. Line-end bytes are skipped wherever
// they stand; a field keeps at most 491 CP949 bytes. Empty when there are fewer
// than n fields.
std::string ExtractField(std::string_view line, char sep, int n);

// The text up to its first NUL, cut to n CP949 bytes without splitting a
// character, trailing blanks removed.
std::string CopyTrimmed(std::string_view source, size_t n);

// 1-based position of the first byte equal to c in the text, 0 when absent.
int FindChar(std::string_view text, char c);

// n copies of c. n above 254 gives one copy (the shared 255-byte buffer of old);
// a negative n gives an empty text.
std::string RepeatedChar(int n, char c);

// n copies of c in buf (replacing its content); returns buf.
std::string& FillChars(std::string& buf, int n, char c);

// Removes every byte equal to c, in place; returns text.
std::string& RemoveChar(std::string& text, char c);

// Removes trailing bytes equal to c, in place; returns text.
std::string& TrimTrailingChar(std::string& text, char c);
