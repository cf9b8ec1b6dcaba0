#include "app/qtuihooks.h"

#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <csignal>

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

bool OpenWithDesktop(const std::string& path) {
  // Run the opener ourselves: Qt's openUrl counts the opener's start as success,
  // even when it then finds no program for the file and exits with an error.
  auto* opener = new QProcess(qApp);
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  // An ignored signal stays ignored across exec: the opened program gets the
  // file-size signal back, which this program ignores only for itself.
  opener->setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_DFL); });
  opener->start(QStringLiteral("xdg-open"), {QString::fromStdString(path)});
  if (!opener->waitForStarted()) {
    delete opener;
    return false;
  }
  if (opener->waitForFinished(kOpenerWaitMs)) {
    const bool opened = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    delete opener;
    return opened;
  }
  // Without a desktop environment xdg-open waits for the program it started:
  // the file is open, and the opener is left to finish on its own.
  QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
  return true;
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
    // Qt's own dialog: a desktop theme's native one would follow the desktop's language.
    const auto own = QFileDialog::DontUseNativeDialog;
    QString chosen = forSave ? QFileDialog::getSaveFileName(parent, t, s, QtFileFilter(filter), nullptr, own)
                             : QFileDialog::getOpenFileName(parent, t, s, QtFileFilter(filter), nullptr, own);
    return chosen.toStdString();
  };
  h.openFile = OpenWithDesktop;
  return h;
}
