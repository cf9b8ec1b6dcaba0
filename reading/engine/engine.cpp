// The mark-reading engine.
