#include "reading/cardreader.h"

#include "reading/currentcard.h"

void AddCardError(CardReadingHost& host, const std::string& text) {
  ++host.CardErrorCount;
  if (host.CardErrorCount > 1) CurrentCard.errorText += ", ";
  CurrentCard.errorText += text;
}

void ClearCardErrors(CardReadingHost& host) {
  host.CardErrorCount = 0;
  CurrentCard.errorText = " ";
}

bool HasBlankOrDoubleMark(const std::string& text) { return text.find_first_of(" *") != std::string::npos; }

bool HasDoubleMark(const std::string& text) { return text.find('*') != std::string::npos; }

char MarkCharacter(int r, int count, int first) {
  if (r == -1) return ' ';
  if (r < 0 || r >= count || first + r > 9) return '*';
  return static_cast<char>('0' + first + r);
}
