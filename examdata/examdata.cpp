// Exam schedule, rosters, answer keys, expected grade cuts and downloads.
