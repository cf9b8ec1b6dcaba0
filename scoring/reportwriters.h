#pragma once
// The report writers by ReportMode: 1 score list, 2 report cards, 3 item
// analysis, 4 grade cuts. Each writer fills its workbook from the form's
// scoring data (TFormPrint1::Scores) through the writer frame (writerframe.h).
class TFormPrint1;

using ReportWriter = void (*)(TFormPrint1& form);

// The writer of the mode; null while that writer is not part of the program.
// Mode 2 writes the report cards, then their archive (ReportArchiver).
ReportWriter ReportWriterFor(int mode);
ReportWriter ReportArchiver();
