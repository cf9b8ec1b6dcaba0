#include <QtTest>

#include <QDir>
#include <QXmlStreamReader>

// Each screen module says on its first line which screen it is, by the
// caption a teacher sees, so that a screen can be found by its title.
class TestModules : public QObject {
  Q_OBJECT

  static QString SourceDir() { return qEnvironmentVariable("OMR_SOURCE_DIR", OMR_SOURCE_DIR); }

  // The title of the form's window, as its Designer file gives it.
  static QString Caption(const QString& module) {
    QFile ui(SourceDir() + "/forms/" + module + ".ui");
    if (!ui.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&ui);
    int widgets = 0;
    bool title = false;
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement() && xml.name() == u"widget") ++widgets;
      if (xml.isEndElement() && xml.name() == u"widget") --widgets;
      if (xml.isStartElement() && xml.name() == u"property")
        title = widgets == 1 && xml.attributes().value("name") == u"windowTitle";
      if (title && xml.isStartElement() && xml.name() == u"string") return xml.readElementText().trimmed();
    }
    return {};
  }

  // Windows whose title the code gives, not a Designer file: the one it shows.
  static QString CaptionSetInCode(const QString& module) {
    if (module == "im_edit2") return " N번째 답안지";  // N: the page number, set on every show
    if (module == "scanoptions") return "장치 설정 구성";
    return {};
  }

 private slots:
  void screenModulesNameTheirScreen_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("module");
    for (const char* folder : {"app", "examdata", "reading", "scoring"}) {
      const QDir dir(SourceDir() + "/" + folder);
      for (const QString& name : dir.entryList({"ns_*.cpp", "ns_*.h", "im_*.cpp", "im_*.h", "scanoptions.*"},
                                               QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(QString(folder) + "/" + name))
            << dir.filePath(name) << QFileInfo(name).completeBaseName();
    }
  }
  void screenModulesNameTheirScreen() {
    QFETCH(QString, file);
    QFETCH(QString, module);
    const QString caption = CaptionSetInCode(module).isEmpty() ? Caption(module) : CaptionSetInCode(module);
    QVERIFY2(!caption.isEmpty(), qPrintable("no caption in forms/" + module + ".ui"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString first = QString::fromUtf8(f.readLine()).trimmed();
    QVERIFY2(first.startsWith("// \"" + caption + "\""), qPrintable(first));
    QVERIFY2(first.size() > caption.size() + 12, "and says what it edits");
  }
};

QTEST_MAIN(TestModules)
#include "tst_modules.moc"
