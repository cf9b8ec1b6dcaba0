#include "app/qtuihooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

MessageBoxStyle StyleOfFlags(int flags) {
  const QMessageBox::StandardButtons buttons =
      ui::AsksYesNo(flags) ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
  switch (flags & 0xF0) {
    case ui::kFlagError:
      return {QMessageBox::Critical, buttons};
    case 0x20:
      return {QMessageBox::Question, buttons};
    case ui::kFlagWarning:
      return {QMessageBox::Warning, buttons};
    default:
      return {QMessageBox::NoIcon, buttons};
  }
}

int AnswerOfButton(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Yes:
      return ui::kAnswerYes;
    case QMessageBox::No:
      return ui::kAnswerNo;
    default:
      return ui::kAnswerOk;
  }
}

QString QtFileFilter(const std::string& filter) {
  QString f = QString::fromStdString(filter);
  if (!f.contains('|')) return f;
  QStringList parts = f.split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    out << parts[i] + " (" + patterns.replace(';', ' ') + ")";
  }
  return out.join(";;");
}

ui::Hooks QtUiHooks() {
  ui::Hooks h;
  h.messageBox = [](const std::string& text, const std::string& caption, int flags) {
    MessageBoxStyle style = StyleOfFlags(flags);
    QMessageBox box(style.icon, QString::fromStdString(caption), QString::fromStdString(text), style.buttons,
                    QApplication::activeWindow());
    if (style.buttons & QMessageBox::No) box.setEscapeButton(QMessageBox::No);
    return AnswerOfButton(static_cast<QMessageBox::StandardButton>(box.exec()));
  };
  h.fileDialog = [](const std::string& title, const std::string& filter, const std::string& startPath,
                    bool forSave) {
    QWidget* parent = QApplication::activeWindow();
    QString t = QString::fromStdString(title), s = QString::fromStdString(startPath);
    QString chosen = forSave ? QFileDialog::getSaveFileName(parent, t, s, QtFileFilter(filter))
                             : QFileDialog::getOpenFileName(parent, t, s, QtFileFilter(filter));
    return chosen.toStdString();
  };
  h.openFile = [](const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  return h;
}
