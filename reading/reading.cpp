// Page reading and storing, the reading screen, correction dialogs, settings.
