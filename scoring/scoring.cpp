// Scoring, statistics, report writers and the report form.
