/*
 * Reads and writes single fields of an answer-key record, and opens and closes the shared key file
 * whose record buffer is AnswerKeyRecord.
 */
#include "core/answerkey.h"

#include "core/recordtext.h"
#include "core/workcontext.h"

AnswerKeyData AnswerKeyRecord;
RecordFile AnswerKeyFile(sizeof(AnswerKeyData), &AnswerKeyRecord);

std::string KeyAnswer(const AnswerKeyData& rec, int q) {
  return ReadFieldText(rec.Answers[q], sizeof rec.Answers[q], kKeyAnswerBytes);
}

void SetKeyAnswer(AnswerKeyData& rec, int q, std::string_view utf8) {
  WriteFieldText(rec.Answers[q], kKeyAnswerBytes, utf8);
}

int32_t KeyPoint(const AnswerKeyData& rec, int q) {
  const unsigned char* b = rec.Points[q];
  // Assembled little-endian whatever the host order. Bytes 2C 01 00 00 give 300, which is 3
  // points; 9C FF FF FF gives -100.
  return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void SetKeyPoint(AnswerKeyData& rec, int q, int32_t hundredths) {
  const auto v = static_cast<uint32_t>(hundredths);
  // The inverse of KeyPoint: the low byte goes first, and negatives are stored in two's
  // complement.
  for (int i = 0; i < 4; ++i) rec.Points[q][i] = static_cast<unsigned char>(v >> (8 * i));
}

bool OpenAnswerKeyFile() {
  return OpenOrCreateRecordFile(AnswerKeyFile, Work.AnswerKeyPath, kAnswerKeyRecords);
}

int CloseAnswerKeyFile() { return RecordFileClose(AnswerKeyFile); }
