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

// The template of the mode's writer is there and loads (TemplateUsable);
// true for a mode without a writer.
bool ReportTemplateUsable(int mode);

// Removes what writes of an earlier run, killed before their rename, left
// under the program's temporary mark in the folders a report run writes: the
// exam folder (its workbooks) and the report-card folder (the cards and their
// archive). Never in the card-image folder: its leftovers are the reading
// run's to put in place.
void RemoveReportLeftovers();
